// What a file is on disk, and what a file's name is, whatever its spelling.
//
// A file is known by its device and inode and, where the file system keeps
// one, the inode's generation, which changes each time an inode number is
// given to a new file: a file made later on the inode number of a removed
// one is another file.  Its kind (a regular file, a folder, a link, ...)
// tells the same where the generation cannot be had: a link made at once
// on the inode number of the file removed from its name is not that file.
// Every comparison of two files by what they are on disk goes through
// FileIdentity::same_as.
//
// A name is known by the folder that holds it (the folder's identity, with
// its generation where the folder can be opened, or its physical path
// where the folder cannot be looked at at all) and its last
// component, so that every spelling of one name is one key: "x.har",
// "./x.har", "sub/../x.har", "here/x.har" with `here` a link to ".", and an
// absolute name through a linked working folder.  A link as the last
// component is a name of its own: the key is of the name, not of what the
// link leads to.
//
//   FileIdentity made, found;
//   if (identity_of_open(fd, made) && identity_of_link("x.har", found) && !found.same_as(made))
//     ... another file has taken the name
//   if (file_name_key("sub/../x.har") == file_name_key("x.har")) ...  // true
#ifndef MORVICK_RUNENV_FILE_IDENTITY_H
#define MORVICK_RUNENV_FILE_IDENTITY_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace morvick {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t kind = 0;  // the S_IFMT bits of its mode
  bool generation_known = false;
  uint32_t generation = 0;

  // One file: the same device, inode and kind, and the same generation
  // where both know theirs.
  bool same_as(const FileIdentity& other) const {
    if (device != other.device || inode != other.inode || kind != other.kind) return false;
    return !generation_known || !other.generation_known || generation == other.generation;
  }
};

// The identity in sb; with the descriptor fd of that file (not -1), also
// its generation where the file system keeps one.
FileIdentity identity_of(const struct stat& sb, int fd = -1);
// The file open on fd, with its generation; false when it cannot be asked.
bool identity_of_open(int fd, FileIdentity& id);
// The file the name leads to (links followed), without a generation;
// false when there is none.
bool identity_of_file(std::string_view path, FileIdentity& id);
// What the name itself is (a link as the last component is the link),
// without a generation; false when the name is no file.
bool identity_of_link(std::string_view path, FileIdentity& id);

// A file's name keyed by the file system: its folder and its last
// component.  A name whose last component is no file's ("dir/", "dir/.",
// "dir/..") is keyed by the folder it names, with an empty leaf.
struct FileNameKey {
  bool folder_known = false;  // folder holds the folder's identity
  FileIdentity folder;
  std::string folder_path;  // else the folder's physical path, as far as it exists
  std::string leaf;

  bool operator==(const FileNameKey& other) const {
    if (folder_known != other.folder_known || leaf != other.leaf) return false;
    return folder_known ? folder.same_as(other.folder) : folder_path == other.folder_path;
  }
};

// The key of a name, relative names taken from the current folder.
FileNameKey file_name_key(std::string_view path);

}  // namespace morvick

#endif
