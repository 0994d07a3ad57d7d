// The register of the files this process made, so that nothing the run
// writes for a file of its own goes into another file put at its name.
//
// A file is made by name when an open creates it (io::open with new_file
// or replace_file, runenv/file_io.h).  The register keeps each under the
// key of its name (its folder and last component, runenv/file_identity.h,
// so that every spelling of the name is one) with the file it was made as:
// device, inode and, where the file system keeps one, the inode's
// generation, which tells the made file from a file made later on the same
// inode number once the made one has been deleted.  The I/O layer keeps the
// register true as the run goes: an open that makes a file notes it, a
// close that deletes the file and io::remove_file forget it (a folder
// removed takes its files along), io::rename_connected and io::rename_file
// move it to its new name.  Before the I/O layer opens a made name again it
// asks the register: another file found there since (one moved into its
// place, a link to another file) is neither opened, emptied nor deleted
// (kNotTheFileMade).  At the end of the run, made_file_at tells what has
// become of each output the run made (runenv/file_roles.h,
// check_kept_outputs).
//
// Each made file keeps the folder it was made in (in its key) beside its
// full name, so that a name whose folder has been replaced since (made
// again, renamed and replaced by another, a link put at its path) is still
// known as the name of a made file: nothing found in the folder there now
// is opened or emptied (kNotTheFileMade), and the check at the end reports
// the file replaced with its folder.  Only a file made where nothing is
// (new_file), which touches nothing found, becomes the name's made file.
//
// A name is keyed only while the register keeps any file, so that a run's
// opens of its inputs before it makes a file cost nothing.
//
//   MadeFiles& made = made_files();
//   made.note(file_name_key(name), absolute_name(name), made_as);
//   if (const MadeFiles::Made* m = made.find(file_name_key(name)); m != nullptr &&
//       !found.same_as(m->file))
//     ... another file is at the name of one the run made: leave it alone
//   if (made_file_at("aggdata.har") == MadeName::removed) ... report it
#ifndef MORVICK_RUNENV_MADE_FILES_H
#define MORVICK_RUNENV_MADE_FILES_H

#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/file_identity.h"

namespace morvick::io {

// The files made and not removed since, in the order they were made.
struct MadeFiles {
  struct Made {
    FileNameKey name;
    std::string full;  // the absolute name it was last made or renamed under
    FileIdentity file;
  };
  std::vector<Made> files;

  // The made file of the name of key; nullptr when there is none.
  Made* find(const FileNameKey& key);
  // The same for a name (keyed only when the register keeps any file).
  Made* find(std::string_view path);
  // The made file of the name of key, whose full name is full; where none
  // has that key, the one made under that full name in a folder that is no
  // longer at its path (removed, made again, renamed and replaced by
  // another, a link put there): other_folder tells that.  nullptr when
  // there is neither.
  Made* find(const FileNameKey& key, std::string_view full, bool& other_folder);
  // The file was made under full, the name of key (a file made again under
  // a name the register has, or under the full name of one whose folder has
  // been replaced, replaces the one it had).
  void note(const FileNameKey& key, const std::string& full, const FileIdentity& file);
  // The file of that name has been removed.
  void forget(std::string_view path);
  // The empty folder has been removed, and with it the names of the files
  // made in it.
  void forget_folder(const FileIdentity& folder);
  // The made file of one name is now under another (one made under the
  // other name before is no longer at its name).
  void moved(std::string_view from, std::string_view to);
};
inline MadeFiles& made_files() { return ctx().part<MadeFiles>(); }

// What is now at the name of a file this process made (and has not
// removed since): for the check of a run's outputs before it ends.
enum class MadeName {
  not_made,          // no file this process made and kept has that name
  in_place,          // the file made
  removed,           // nothing: the file has been removed
  folder_removed,    // nothing: the folder it was made in is gone
  folder_replaced,   // its folder's path leads to another folder now
  replaced_by_link,    // a symbolic link has been put at its name
  replaced_by_folder,  // a folder has been put at its name
  replaced,            // another file has been put at its name
};
// made_as gets the made file's identity (two names of one file tell the same).
MadeName made_file_at(std::string_view path, FileIdentity* made_as = nullptr);
// The same for the made file found under full (MadeFiles::find, which
// tells other_folder).
MadeName made_name_at(const MadeFiles::Made& made, const std::string& full, bool other_folder);

}  // namespace morvick::io

#endif
