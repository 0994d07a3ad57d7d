// The names of the files a run writes or deletes, held for as long as the
// run lives, so that a second run of the program (of the same Command file,
// or of another that names one of the same outputs) never writes or deletes
// a file that another run is using.
//
// A hold is on the name, not on the file: a run deletes and makes its files
// again (a new file replaces an existing one, a scratch file goes between
// uses), and a file may not exist yet when the run must already keep
// others from it.  So the hold is a lock on the folder the file is in:
// a read lock on one byte of the folder, at an offset worked out from the
// file's name (62 bits of a fixed hash, the same in every build), placed on
// a descriptor of the folder that the run keeps open (an open file
// description lock).  The kernel drops it when the process ends, however it
// ends, so a killed run leaves nothing behind, and no file is made for it.
// The folder is known by its identity (runenv/file_identity.h), and a name
// by its folder and last component, so that every spelling of one name
// (through "..", a linked folder, a linked working folder) is one hold.
//
// A folder can only be opened for reading, which allows only read locks,
// which do not exclude each other; so after placing its own, a run asks
// whether a write lock there would meet another's: if so, another run holds
// the name (or is taking it at this very moment: then both see each other
// and neither goes on).  A run's own holds never meet each other: it keeps
// one descriptor per folder.
//
//   if (hold_file_name("aggdata.har") == NameHold::other_run) {
//     ... report that another run is using the file; write and delete nothing
//   }
#ifndef MORVICK_RUNENV_FILE_HOLDS_H
#define MORVICK_RUNENV_FILE_HOLDS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/file_identity.h"

namespace morvick {

enum class NameHold { held, other_run };

// Holds the name (without trailing blanks) for this run, until the process
// ends.  held also where no hold can be placed (a folder that does not
// exist or cannot be read, a file system without such locks): the run then
// goes on as it would without holds, and its opener meets the folder's
// faults itself.
NameHold hold_file_name(std::string_view name);

// The holds of the run: the folders' descriptors and the names held (or
// that cannot be held).  Ending the record (the end of the process, a
// reset of the context) closes the descriptors, which ends every hold.
struct FileHolds {
  struct Folder {
    FileIdentity identity;
    int descriptor = -1;
  };
  std::vector<Folder> folders;
  std::vector<FileNameKey> names;

  FileHolds() = default;
  FileHolds(const FileHolds&) = delete;
  FileHolds& operator=(const FileHolds&) = delete;
  FileHolds(FileHolds&& other) noexcept;
  FileHolds& operator=(FileHolds&& other) noexcept;
  ~FileHolds();
};
inline FileHolds& file_holds() { return ctx().part<FileHolds>(); }

}  // namespace morvick

#endif
