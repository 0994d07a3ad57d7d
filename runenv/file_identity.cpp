#include "runenv/file_identity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace morvick {

FileIdentity identity_of(const struct stat& sb, int fd) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(sb.st_dev);
  id.inode = static_cast<uint64_t>(sb.st_ino);
  id.kind = static_cast<uint32_t>(sb.st_mode & S_IFMT);
  if (fd >= 0) {
    long generation = 0;  // the system writes 32 bits of it
    id.generation_known = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    if (id.generation_known) id.generation = static_cast<uint32_t>(generation);
  }
  return id;
}

bool identity_of_open(int fd, FileIdentity& id) {
  struct stat sb {};
  if (fd < 0 || ::fstat(fd, &sb) != 0) return false;
  id = identity_of(sb, fd);
  return true;
}

bool identity_of_file(std::string_view path, FileIdentity& id) {
  struct stat sb {};
  if (::stat(std::string(path).c_str(), &sb) != 0) return false;
  id = identity_of(sb);
  return true;
}

bool identity_of_link(std::string_view path, FileIdentity& id) {
  struct stat sb {};
  if (::lstat(std::string(path).c_str(), &sb) != 0) return false;
  id = identity_of(sb);
  return true;
}

FileNameKey file_name_key(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) full = fs::path(std::string(path));
  fs::path folder = full.parent_path();
  FileNameKey key;
  key.leaf = full.filename().string();
  if (key.leaf.empty() || key.leaf == "." || key.leaf == "..") {
    folder = full;
    key.leaf.clear();
  }
  // The folder with its generation, so that a folder made later on the
  // inode number of a removed one is another folder; one that cannot be
  // opened is known by its device and inode alone.
  const std::string folder_name = folder.empty() ? "/" : folder.native();
  const int fd = ::open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  key.folder_known = fd >= 0 && identity_of_open(fd, key.folder);
  if (fd >= 0) ::close(fd);
  if (key.folder_known || identity_of_file(folder_name, key.folder)) {
    key.folder_known = true;
    return key;
  }
  key.folder = FileIdentity{};
  fs::path physical = fs::weakly_canonical(folder, ec);
  key.folder_path = (ec ? folder.lexically_normal() : physical).string();
  return key;
}

}  // namespace morvick
