// Holds on the names of a run's files: read locks on a byte of their folder.
#include "runenv/file_holds.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "runenv/file_name_rules.h"
#include "runenv/fixed_text.h"

namespace morvick {

namespace {

// The byte of the folder that stands for a file's name: 64-bit FNV-1a of
// the name's bytes, cut to 62 bits so that the byte lies well inside the
// offsets a lock can take.
off_t name_byte(std::string_view leaf) {
  uint64_t h = 14695981039346656037ULL;
  for (const char c : leaf) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return static_cast<off_t>(h & ((uint64_t{1} << 62) - 1));
}

// The run's descriptor of a folder it holds names in; -1 when none.
int held_folder(const FileHolds& h, const FileIdentity& folder) {
  for (const FileHolds::Folder& f : h.folders)
    if (f.identity.same_as(folder)) return f.descriptor;
  return -1;
}

// The run's descriptor of the folder keyed as folder_id at path, opened at
// the first name held there; -1 when the folder cannot be opened.
int folder_descriptor(FileHolds& h, const FileIdentity& folder_id,
                      const std::filesystem::path& path) {
  if (const int held = held_folder(h, folder_id); held >= 0) return held;
  const int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  FileIdentity opened;
  if (!identity_of_open(fd, opened)) {
    ::close(fd);
    return -1;
  }
  // Another folder put at the path since it was keyed may be one held.
  if (const int held = held_folder(h, opened); held >= 0) {
    ::close(fd);
    return held;
  }
  h.folders.push_back(FileHolds::Folder{opened, fd});
  return fd;
}

// A lock of one byte of the folder.
struct flock byte_lock(short type, off_t at) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = at;
  l.l_len = 1;
  return l;
}

// Ends the holds.  They are undone before the descriptor is closed: a
// process forked from this one (a test's child that starts afresh) shares
// the folder's open description, and a close alone would leave the holds
// standing while the other process keeps its copy of the descriptor.
void close_folders(FileHolds& h) {
  for (const FileHolds::Folder& f : h.folders) {
    struct flock all = byte_lock(F_UNLCK, 0);
    all.l_len = 0;  // to the end of the offsets
    (void)::fcntl(f.descriptor, F_OFD_SETLK, &all);
    ::close(f.descriptor);
  }
  h.folders.clear();
  h.names.clear();
}

}  // namespace

FileHolds::FileHolds(FileHolds&& other) noexcept
    : folders(std::exchange(other.folders, {})), names(std::exchange(other.names, {})) {}

FileHolds& FileHolds::operator=(FileHolds&& other) noexcept {
  if (this != &other) {
    close_folders(*this);
    folders = std::exchange(other.folders, {});
    names = std::exchange(other.names, {});
  }
  return *this;
}

FileHolds::~FileHolds() { close_folders(*this); }

NameHold hold_file_name(std::string_view name) {
  const std::string_view given = sig(name);
  if (all_blank(given) || io::bad_file_name(given)) return NameHold::held;
  FileHolds& h = file_holds();
  const FileNameKey key = file_name_key(given);
  // A name that is no file of a folder is left to the opener to refuse; a
  // folder that cannot be looked at now may be made later: asked again then.
  if (key.leaf.empty() || !key.folder_known) return NameHold::held;
  if (std::find(h.names.begin(), h.names.end(), key) != h.names.end()) return NameHold::held;
  const std::filesystem::path path(io::absolute_name(given));
  const int folder = folder_descriptor(h, key.folder, path.parent_path());
  if (folder < 0) return NameHold::held;
  const off_t at = name_byte(key.leaf);
  struct flock mine = byte_lock(F_RDLCK, at);
  if (::fcntl(folder, F_OFD_SETLK, &mine) == 0) {
    struct flock asked = byte_lock(F_WRLCK, at);
    if (::fcntl(folder, F_OFD_GETLK, &asked) == 0 && asked.l_type != F_UNLCK) {
      struct flock undone = byte_lock(F_UNLCK, at);
      (void)::fcntl(folder, F_OFD_SETLK, &undone);
      return NameHold::other_run;
    }
  } else if (errno == EAGAIN || errno == EACCES) {
    // Only a write lock there refuses a read lock: not one of ours.
    return NameHold::other_run;
  }
  // Held, or on a file system that takes no such locks: not asked again.
  h.names.push_back(key);
  return NameHold::held;
}

}  // namespace morvick
