// The files of a run by their roles, so that no output of the run is made
// on a file the run reads, or on another of its outputs.
//
// Every file the run reads (the Command file, the Stored-input file, the
// program's own file, the auxiliary files, the original data files) and
// every file it writes (the LOG, the Display file, new and updated data
// files, the scratch and result files) is noted with its role and a group
// letter as soon as its name is known.  Before an output is created or
// deleted, and before an input is taken on, it is compared (`same_file`:
// one name, one path, or one file on disk through a symbolic or hard link)
// with every file noted in another group; the first that matches, when
// either of the two is an output, ends the run with a message naming both
// roles and the file.  Files of one group (two data files, say) are left
// to the rules of their own kind.
//
//   note_run_file("Command file", cmf, FileUse::input, 'c');
//   if (!run_file_is_free("Display file", name, FileUse::output, 'v', "KVONDF", st)) return;
//
// A LOG named on the command line is opened before the Command file names
// the data files, so a LOG whose file exists is written under a staging
// name beside it (`log_staging_name`) and takes its own name only once it is
// known to replace no file of the run: after the Command file is read
// (`settle_log_file`), or at the end of a run without one
// (`settle_log_file_at_stop`).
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

struct RunFile {
  std::string role;  // "LOG file", "original data file with logical name 'DETAIL'", ...
  std::string name;  // as given
  FileUse use = FileUse::input;
  // One letter per kind of file: 'c' Command file, 's' Stored-input file,
  // 'p' the program, 'a' auxiliary files, 'd' data files, 'l' LOG, 'v'
  // Display file, 'w' the run's scratch and result files.
  char group = ' ';
};

// A LOG written under a staging name until it may take its own.
struct PendingLog {
  bool pending = false;
  int32_t unit = 0;
  std::string name;  // the LOG's own name
};

struct RunFileRoles {
  std::vector<RunFile> files;
  PendingLog log;
};
inline RunFileRoles& run_file_roles() { return ctx().part<RunFileRoles>(); }

// Notes a file of the run (a blank name is not noted; the same role and
// name twice is noted once).
void note_run_file(std::string_view role, std::string_view name, FileUse use, char group);

// The file noted in another group that is the same file as name, where one
// of the two is an output; nullptr when there is none.
const RunFile* clashing_run_file(std::string_view name, FileUse use, char group);

// True when name clashes with no file of the run; otherwise the report,
// the status "E-One file in two roles" traced under routine, and false.
// The file is noted when it is free.
bool run_file_is_free(std::string_view role, std::string_view name, FileUse use, char group,
                      std::string_view routine, Status& st);

// For a new file whose role its opener does not know (a name typed at a
// prompt or given to OPSFL): true when it is no file of the run noted so
// far; otherwise the report, with the role "new file", and false.  The
// status changes only when the report cannot be written.
bool new_file_is_free(std::string_view name, Status& st);

// The name a LOG is written under while it waits: the first of
// "<name>.qxnew", "<name>.qxnew2", ... "<name>.qxnew99" that names no
// file; empty when each of them does.
std::string log_staging_name(std::string_view name);

// Once the Command file has named the run's files: gives a waiting LOG its
// own name when it clashes with no file of the run (the staging file is
// renamed over the file of that name); otherwise the report and status of
// run_file_is_free, and the LOG stays under its staging name.  Nothing
// happens when no LOG waits.  A failure is traced under routine.
void settle_log_file(std::string_view routine, Status& st);

// At the stop, silently: a LOG still waiting takes its own name only when
// the run ended without error (every file it named was checked against it
// by then) and it clashes with no file of the run.  Otherwise it stays
// under its staging name, which the closing lines name, and the file of
// its own name is left as it was.
void settle_log_file_at_stop(bool run_failed);

}  // namespace morvick

#endif
