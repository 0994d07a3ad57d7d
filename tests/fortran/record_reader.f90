! Reads a file of the layout cross-check written by the other side, with
! partial reads, BACKSPACE and REWIND, and checks every value.  Exits with
! code 0 when all is as expected, 1 otherwise (with a line saying why).
program record_reader
  use, intrinsic :: iso_fortran_env, only: iostat_end
  implicit none
  character(len=1024) :: path
  character(len=4) :: head, blanks
  character(len=6) :: text
  character(len=2) :: dtype
  character(len=70) :: long_name
  integer :: n, ios, ndim, rows, columns, extra, i
  real :: r, values(10000), first(5)
  logical :: flag

  call get_command_argument(1, path)
  open(10, file=trim(path), form='unformatted', access='sequential', status='old')

  read(10) head
  call check(head == 'ABCD', 'first record')
  ! A partial read skips the rest of the record; BACKSPACE goes back to it.
  read(10) n
  call check(n == 123456789, 'leading integer')
  backspace(10)
  read(10) n, r, flag, text
  call check(n == 123456789 .and. r == 1.5 .and. flag .and. text == 'abcdef', 'mixed record')
  read(10)
  read(10) first
  do i = 1, 5
    call check(first(i) == real(i) * 0.25 - 7.0, 'leading reals')
  end do
  backspace(10)
  read(10) values
  do i = 1, 10000
    call check(values(i) == real(i) * 0.25 - 7.0, 'all reals')
  end do
  ! Asking a record for more than it holds is an error.
  read(10, iostat=ios) head, extra
  call check(ios > 0, 'read past the end of a record')

  rewind(10)
  do i = 1, 5
    read(10)
  end do
  read(10) blanks, dtype, head, long_name, ndim, rows, columns
  call check(blanks == '    ' .and. dtype == '2I' .and. head == 'FULL', 'description kinds')
  call check(long_name == 'How many blanks before each non-header record on this file', &
             'long name')
  call check(ndim == 2 .and. rows == 1 .and. columns == 1, 'description sizes')
  read(10, iostat=ios) head
  call check(ios == iostat_end, 'end of file after the last record')
  close(10)

contains

  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      write(*, '(2a)') 'record_reader: wrong ', what
      stop 1
    end if
  end subroutine check

end program record_reader
