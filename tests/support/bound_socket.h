// A socket left at a name, for the tests of what stands at a name: bound
// and its descriptor closed, the socket file stays.  A socket's address
// holds only about a hundred characters, so it is bound by its last
// component from its folder, whatever the length of TMPDIR.
//
//   ASSERT_TRUE(morvick::test::leave_socket_at(dir / "special.out"));
#ifndef MORVICK_TESTS_SUPPORT_BOUND_SOCKET_H
#define MORVICK_TESTS_SUPPORT_BOUND_SOCKET_H

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace morvick::test {

// True when a socket file now stands at name.
inline bool leave_socket_at(const std::filesystem::path& name) {
  std::error_code ec;
  const std::filesystem::path saved = std::filesystem::current_path(ec);
  if (ec) return false;
  std::filesystem::current_path(name.parent_path(), ec);
  if (ec) return false;
  const std::string last = name.filename().string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  last.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool bound = fd >= 0 && last.size() < sizeof address.sun_path &&
                     ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  std::filesystem::current_path(saved, ec);
  return bound && !ec;
}

}  // namespace morvick::test

#endif
