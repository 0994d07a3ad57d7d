// The program's entry.
#include <csignal>
#include <cstdio>

#include "model/main_program.h"
#include "runenv/command_line.h"
#include "runenv/os_services.h"

int main(int argc, char** argv) {
  // Before any file is opened, so that none takes the number of a
  // standard stream the process was started without.
  morvick::open_closed_standard_streams();
  // A closed standard output is a write error of the program, not a signal;
  // lines go out as they are written, so that it is met at the first one.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file-size limit: it fails with EFBIG and the
  // writer names the file, instead of the process dying unannounced with
  // its scratch files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  morvick::set_program_arguments(argc, argv);
  morvick::enter_main_program();
}
