! Writes the records of the layout cross-check with the compiler's own
! unformatted sequential I/O (4-byte record markers):
!   "ABCD"; an integer, a real, a logical and a 6-character text; an empty
!   record; 10000 reals; "XXNB" and its version-1 2I description.
program record_writer
  implicit none
  character(len=1024) :: path
  character(len=70) :: long_name
  real :: values(10000)
  integer :: i

  call get_command_argument(1, path)
  do i = 1, 10000
    values(i) = real(i) * 0.25 - 7.0
  end do
  long_name = 'How many blanks before each non-header record on this file'
  open(10, file=trim(path), form='unformatted', access='sequential', status='replace')
  write(10) 'ABCD'
  write(10) 123456789, 1.5, .true., 'abcdef'
  write(10)
  write(10) values
  write(10) 'XXNB'
  write(10) '    ', '2I', 'FULL', long_name, 2, 1, 1
  close(10)
end program record_writer
