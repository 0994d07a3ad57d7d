// The test hook read from MORVICK_TEST_CHECKPOINT.
#include "runenv/test_checkpoints.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace morvick {

void test_checkpoint(std::string_view point) {
  const char* setting = std::getenv("MORVICK_TEST_CHECKPOINT");
  if (setting == nullptr) return;
  const std::string_view value(setting);
  // The split is at the first '=', so the path may hold further ones but a point's name cannot.
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos || value.substr(0, equals) != point) return;
  const std::string path(value.substr(equals + 1));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char bytes[64];
  for (;;) {
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    // What is read is thrown away; an interrupted read is tried again, so a signal does not let
    // the run go on early.
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  ::close(fd);
}

}  // namespace morvick
