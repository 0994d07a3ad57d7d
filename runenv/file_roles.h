// The files of a run by their roles, so that no output of the run is made
// on a file the run reads, or on another of its outputs.
//
// Every file the run reads (the Command file, the Stored-input file, the
// program's own file, the auxiliary files, the original data files) and
// every file it writes (the LOG, the Display file, new and updated data
// files, the scratch and result files) is noted with its role and its
// group (FileGroup) as soon as its name is known.  Before an output is
// created or deleted, and before an input is taken on, it is compared
// (`same_file`: one name, one path, or one file on disk through a symbolic
// or hard link) with every file noted in another group; the first that
// matches, when either of the two is an output, ends the run with a message
// naming both roles and the file.  Files of one group (two data files, say) are left
// to the rules of their own kind.  The scratch files named after a
// temporary stem are noted when the stem is chosen, and forgotten again
// where the stem is passed over before they are made
// (make_at_temporary_stem, runenv/temporary_names.h): what was found at
// their names is no file of the run.
//
// An output that passes that check is also held for the run's whole life
// (`hold_file_name`, runenv/file_holds.h), so that no other run of the
// program writes or deletes it meanwhile; one another run holds ends the
// run in the same way, with "E-File in use by another run", before
// anything is written or deleted.
//
//   note_run_file("Command file", cmf, FileUse::input, FileGroup::command_file);
//   if (!run_file_is_free("Display file", name, FileUse::output, FileGroup::display, "KVONDF",
//                         st))
//     return;
//
// An output named before the run knows every file it reads (a LOG named on
// the command line or at the options menu, the file that stores the
// inputs, the report file) waits under a staging name until it does
// (runenv/staged_outputs.h).
#ifndef MORVICK_RUNENV_FILE_ROLES_H
#define MORVICK_RUNENV_FILE_ROLES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// input: read only; output: written; data: a data file named before the
// run knows whether it is read or written (it clashes with outputs only).
enum class FileUse : char { input = 'i', output = 'o', data = 'd' };

// The kinds of the run's files.  Files of one group are left to the rules
// of their own kind; only files of different groups are checked against
// each other.
enum class FileGroup : char {
  none,          // a file the opener does not place (a name typed for a new file)
  command_file,  // the Command file
  stored_input,  // the Stored-input file
  program,       // the program's own file
  auxiliary,     // the auxiliary statement and table files
  data,          // data files, original, updated and new
  log,           // the LOG
  display,       // the Display file
  store_inputs,  // the file that stores the inputs
  report,        // the report file
  scratch,       // the run's scratch and result files
};

// Whether the run keeps the outputs of the group when it ends (data files,
// the Display file, the LOG, the store-inputs and report files): the
// outputs the end of the run checks against their names.  The scratch and
// result files are not kept.
constexpr bool kept_output_group(FileGroup group) {
  switch (group) {
    case FileGroup::data:
    case FileGroup::display:
    case FileGroup::log:
    case FileGroup::store_inputs:
    case FileGroup::report: return true;
    default: return false;
  }
}

struct RunFile {
  std::string role;  // "LOG file", "original data file with logical name 'DETAIL'", ...
  std::string name;  // as given
  FileUse use = FileUse::input;
  FileGroup group = FileGroup::none;
};

struct RunFileRoles {
  std::vector<RunFile> files;
};
inline RunFileRoles& run_file_roles() { return ctx().part<RunFileRoles>(); }

// Notes a file of the run (a blank name is not noted; the same role and
// name twice is noted once).
void note_run_file(std::string_view role, std::string_view name, FileUse use, FileGroup group);

// The file noted in another group (and not in group also_skipped) that is
// the same file as name, where one of the two is an output; nullptr when
// there is none.
const RunFile* clashing_run_file(std::string_view name, FileUse use, FileGroup group,
                                 FileGroup also_skipped = FileGroup::none);

// True when a file of group is noted under name itself (the same text, as
// file names compare), not merely the same file by another path or link.
bool noted_by_name(std::string_view name, FileGroup group);

// True when this run holds the name of an output of its (hold_file_name);
// otherwise the report that another run of the program is using the file,
// and false.  The status changes only when the report cannot be written.
bool held_for_this_run(std::string_view role, std::string_view name, Status& st);

// True when name clashes with no file of the run and, for an output, no
// other run holds it; otherwise the report, the status "E-One file in two
// roles" (or "E-File in use by another run") traced under routine, and
// false.  The file is noted (and an output held) when it is free.
bool run_file_is_free(std::string_view role, std::string_view name, FileUse use, FileGroup group,
                      std::string_view routine, Status& st);

// For a file typed at a prompt (OPSFL): true when it clashes with no file
// of the run noted so far in another group, taken as use, and, for an
// output, no other run holds it (it is held then); otherwise the report,
// with role ("new file" where the opener does not know it), and false.
// The status changes only when the report cannot be written.
bool typed_file_is_free(std::string_view name, std::string_view role, FileUse use, FileGroup group,
                        Status& st);
inline bool new_file_is_free(std::string_view name, Status& st) {
  return typed_file_is_free(name, "new file", FileUse::output, FileGroup::none, st);
}

// The report of a file found in two roles (role and name, and the file
// noted before), the status "E-One file in two roles" traced under routine:
// what run_file_is_free says of a clash, for a caller that must act before
// it (an output dropped first).
void refuse_clash(std::string_view role, std::string_view name, const RunFile& other,
                  std::string_view routine, Status& st);

// An output of the run deleted again (a file chosen at the options menu
// and then deselected): it is no longer a file of the run.
void forget_run_output(std::string_view role);
// The output noted in role under name no longer a file of the run (a
// scratch file's temporary stem passed over before its file was made; an
// output that did not take its name).
void forget_run_output(std::string_view role, std::string_view name);

// Before the closing status of a run that has not failed: each output the
// run made and keeps (data files, the Display file, the LOG, the
// store-inputs and report files) is checked against its name.  One removed
// or replaced since it was made (a link or another file put at its name,
// the file or its folder removed) is reported, naming it and saying what
// happened, and the status becomes "E-Output file removed or replaced":
// the run has not made that output.  A LOG so found is given up first
// (closed as it stands; output goes on to the terminal alone), so that the
// report and the closing lines reach the terminal.  Nothing is written
// into a file found at an output's name.
void check_kept_outputs(Status& st);

}  // namespace morvick

#endif
