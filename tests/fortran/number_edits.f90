! Writes F, G and I edits as the compiled libraries give them: each input
! line is "K WW DD XXXXXXXX" (K the edit letter, WW the width, DD the
! decimals, XXXXXXXX the 32-bit pattern of a single-precision value, or of
! an integer for I); each output line is the field between brackets.
program number_edits
  implicit none
  character(len=512) :: inname, outname
  character(len=1) :: kind
  character(len=40) :: fmt
  character(len=80) :: field
  integer :: w, d, bits, ios
  real :: x
  call get_command_argument(1, inname)
  call get_command_argument(2, outname)
  open(10, file=trim(inname), status='old', action='read')
  open(11, file=trim(outname), status='replace', action='write')
  do
    read(10, '(A1,1X,I2,1X,I2,1X,Z8)', iostat=ios) kind, w, d, bits
    if (ios /= 0) exit
    x = transfer(bits, x)
    field = ' '
    if (kind == 'F') then
      write(fmt, '("(F",I0,".",I0,")")') w, d
      write(field, fmt) x
    else if (kind == 'G') then
      write(fmt, '("(G",I0,".",I0,")")') w, d
      write(field, fmt) x
    else
      write(fmt, '("(I",I0,")")') w
      write(field, fmt) bits
    end if
    write(11, '(A,A,A)') '[', field(1:w), ']'
  end do
  close(10)
  close(11)
end program number_edits
