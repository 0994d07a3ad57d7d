/*
 * Remembers files by name key, full path and identity, and tells whether what now stands at a path
 * is still the recorded file. Records are added by note, follow renames through moved and are
 * dropped by the forget methods. made_file_at finds the record for a path, and made_name_at then
 * compares it with the disk.
 */
#include "runenv/made_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runenv/file_name_rules.h"

namespace morvick::io {

// The pointer leads into the files vector, so adding or erasing a record can invalidate it.
MadeFiles::Made* MadeFiles::find(const FileNameKey& key) {
  for (Made& m : files)
    if (m.name == key) return &m;
  return nullptr;
}

MadeFiles::Made* MadeFiles::find(std::string_view path) {
  return files.empty() ? nullptr : find(file_name_key(path));
}

MadeFiles::Made* MadeFiles::find(const FileNameKey& key, std::string_view full,
                                 bool& other_folder) {
  // Becomes true only when the key misses but the full path matches: the same path text now leads
  // to a different key.
  other_folder = false;
  if (Made* m = find(key)) return m;
  for (Made& m : files) {
    if (m.full != full) continue;
    other_folder = true;
    return &m;
  }
  return nullptr;
}

void MadeFiles::note(const FileNameKey& key, const std::string& full, const FileIdentity& file) {
  bool other_folder = false;
  // A match by key or by path is overwritten, so making a file again at a path does not add a
  // second record.
  if (Made* m = find(key, full, other_folder)) {
    m->name = key;
    m->full = full;
    m->file = file;
    return;
  }
  files.push_back(Made{key, full, file});
}

void MadeFiles::forget(std::string_view path) {
  if (files.empty()) return;
  const FileNameKey key = file_name_key(path);
  std::erase_if(files, [&](const Made& m) { return m.name == key; });
}

void MadeFiles::forget_folder(const FileIdentity& folder) {
  std::erase_if(files, [&](const Made& m) {
    // Records whose folder is not known stay, since they cannot be compared.
    return m.name.folder_known && m.name.folder.same_as(folder);
  });
}

void MadeFiles::moved(std::string_view from, std::string_view to) {
  if (files.empty()) return;
  const FileNameKey to_key = file_name_key(to);
  // The record of a file formerly at the target goes first; after the renaming below, this erase
  // would remove the moved record as well.
  std::erase_if(files, [&](const Made& m) { return m.name == to_key; });
  if (Made* m = find(from)) {
    m->name = to_key;
    m->full = absolute_name(to);
  }
}

MadeName made_file_at(std::string_view path, FileIdentity* made_as) {
  MadeFiles& made = made_files();
  if (made.files.empty() || bad_file_name(path)) return MadeName::not_made;
  const std::string full = absolute_name(path);
  bool other_folder = false;
  const MadeFiles::Made* m = made.find(file_name_key(path), full, other_folder);
  if (m == nullptr) return MadeName::not_made;
  if (made_as != nullptr) *made_as = m->file;
  return made_name_at(*m, full, other_folder);
}

MadeName made_name_at(const MadeFiles::Made& made, const std::string& full, bool other_folder) {
  // Whether a folder is at the path of the one the file was made in.
  const auto folder_there = [&full] {
    struct stat folder {};
    const std::string parent = std::filesystem::path(full).parent_path().string();
    return ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
  };
  // Found by the name it was made under: the folder it was made in is gone
  // from its path, and whatever the folder there now holds is not the file.
  if (other_folder) return folder_there() ? MadeName::folder_replaced : MadeName::folder_removed;
  struct stat sb {};
  // lstat looks at a link itself, so a link put at the name is not mistaken for the file it leads
  // to.
  if (::lstat(full.c_str(), &sb) != 0)
    return folder_there() ? MadeName::removed : MadeName::folder_removed;
  if (S_ISLNK(sb.st_mode)) return MadeName::replaced_by_link;
  if (S_ISDIR(sb.st_mode)) return MadeName::replaced_by_folder;
  if (!identity_of(sb).same_as(made.file)) return MadeName::replaced;
  // The same inode number: its generation tells a file made on it later.
  const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  FileIdentity there;
  const bool known = fd >= 0 && identity_of_open(fd, there);
  if (fd >= 0) ::close(fd);
  // When the file cannot be opened or its identity read that way, the match already made through
  // lstat decides.
  return !known || there.same_as(made.file) ? MadeName::in_place : MadeName::replaced;
}

}  // namespace morvick::io
