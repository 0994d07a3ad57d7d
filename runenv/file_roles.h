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
// inputs, the report file) would delete a file of its name that the
// Command file may later name as an input.  Such an output, when its file
// exists, is written under a staging name beside it (`open_early_output`,
// `make_staging_file`, `wait_for_name`) and takes its own name only once
// it is known to replace no file of the run: after the Command file is
// read (`settle_waiting_outputs`), or at the end of a run without one
// (`settle_waiting_outputs_at_stop`).  It never opens its own name before
// then: a staging name is made only where nothing stands (so that no file
// an earlier run left there is deleted), and where none can be made the
// output is refused, the file at its name left as it was.  A Display file
// given the very name of a data file waits the same way, unnoted, until the
// data files are named, where the check of their names against it refuses
// it.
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

// An output written under a staging name until it may take its own.
struct WaitingOutput {
  int32_t unit = 0;
  std::string role;  // "LOG file", "store-inputs file", "Display file", ...
  std::string name;  // its own name
  FileGroup group = FileGroup::none;
  // Noted under its own name while it waits, so that no file named later
  // as an input is that file.  A Display file named like a data file is
  // not: the data files' own check against it comes first.
  bool noted = true;
  // The progress lines that name the file (QXIEFN's texts: "Opened new
  // text file", "Display file is"), written once it takes its own name and
  // naming that: no line names a staging file, which does not stay.
  std::vector<std::string> echoes = {};
};

// The echo of an opening under a staging name waits: while one lives, the
// echo of opened files is off when staged; at its end it is as before.
//
//   StagedOpening quiet(true);
//   if (make_staging_file(unit, name, staging, why, st))
//     wait_for_name({..., .echoes = quiet.echoes("Opened new text file")});
class StagedOpening {
 public:
  explicit StagedOpening(bool staged);
  ~StagedOpening();
  StagedOpening(const StagedOpening&) = delete;
  StagedOpening& operator=(const StagedOpening&) = delete;
  // The echo lines of the opening for WaitingOutput::echoes: text when the
  // opening would have been echoed.
  std::vector<std::string> echoes(std::string_view text) const;

 private:
  bool staged_ = false;
  bool echo_ = true;
};

struct RunFileRoles {
  std::vector<RunFile> files;
  std::vector<WaitingOutput> waiting;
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

// Why no staging name could be made (an OSEQ message of the staging
// names, runenv/file_open.h), with the system's error where one was met,
// and the first and last names tried.
struct StagingRefusal {
  int32_t omess = 0;
  int32_t iostat = 0;
  std::string first;
  std::string last;
};

// Makes the text file an output of the run is written under while it
// waits, on unit: the first of "<stem>.qxnew", "<stem>.qxnew2", ...
// "<stem>.qxnew99" in name's folder that an exclusive create makes (stem:
// the last part of name, shortened where a name would not fit the folder's
// limit on a name or 512 characters; the folder never).  A name where
// anything stands, or where another program makes a file meanwhile, is
// passed over and left as it is.  True when made, staging holding the name;
// otherwise why says why (nothing is said) and nothing is open.
bool make_staging_file(int32_t unit, std::string_view name, std::string& staging,
                       StagingRefusal& why, Status& st);

// The refusal of an output for which no staging name could be made: the
// lines of a new file that cannot be made, under the output's own name, and
// why (each name taken, named; its folder may not be written; the system's
// reason).
void explain_staging_refused(std::string_view name, const StagingRefusal& why, Status& st);

// A new text output of the run named before the run knows every file it
// reads (a LOG named on the command line or chosen at the options menu, the
// file that stores the inputs, the report file), opened on unit with
// OPFLPN's status word.  Where a file stands at its name it is made under a
// staging name and waits for its own (wait_for_name, its progress lines
// waiting too), or is refused, saying why (explain_staging_refused); any
// other name is opened as it is by OPFLPN, which refuses what it cannot
// replace, and noted in its role.
struct EarlyOutput {
  int32_t unit = 0;
  std::string_view name;
  std::string_view status_word;  // "new" or "nwk"
  std::string_view role;
  FileGroup group = FileGroup::none;
};
void open_early_output(const EarlyOutput& out, bool& opened, Status& st);

// Records an output opened on w.unit that waits for its name.
void wait_for_name(WaitingOutput w);

// An output of the run deleted again (a file chosen at the options menu
// and then deselected): it is no longer a file of the run, nor waits.
void forget_run_output(std::string_view role);
// The output noted in role under name no longer a file of the run (a
// scratch file's temporary stem passed over before its file was made).
void forget_run_output(std::string_view role, std::string_view name);

// An output of group refused while it waits for its name: its staging file
// is closed and removed, it is no longer a file of the run, and what it
// recorded stops (a LOG: output goes on to the terminal alone, so that the
// refusal is seen there whatever -lon or -los asked; the store-inputs
// file; the report file).  False when no output of group waits.
bool drop_waiting_output(FileGroup group);

// Once the run knows its inputs (the Command file read, or for the Display
// file the data files named): gives each waiting output (of group only,
// unless it is none) its own name when it clashes with no file of the run,
// as a new file takes it (rename_as_new_file, runenv/file_open.h: what
// stands at the name is deleted first, "(Existing file ... has been
// deleted.)", or refused with the lines of a new file that cannot be made
// and the reason), and then writes its progress lines, naming it.  A clash
// drops the output (drop_waiting_output; a LOG, the run's record so far, is
// kept instead under a temporary LOG's name, "qxxx1.log", and goes on
// there), then the report and status of run_file_is_free follow, and the
// answer is true.  A name refused ends with "E-Unable to open log file"
// for a LOG, else "E-Unable to open <role>", the output staying the run's
// file under its staging name, which the closing lines name.  A LOG refused
// either way, in a run whose output goes to the LOG alone, is told on the
// terminal too (LogOnlyWatch, runenv/log_file.h).  A failure is traced
// under routine.
bool settle_waiting_outputs(std::string_view routine, Status& st,
                            FileGroup group = FileGroup::none);

// At the stop, with no progress line: an output still waiting takes its
// own name as above only when the run has not failed (st; every file it
// named was checked against it by then) and it clashes with no file of the
// run; a name refused then fails the run as above.  Otherwise it stays
// under its staging name, which the closing lines name, and what stands
// at its own name is left as it was.
void settle_waiting_outputs_at_stop(Status& st);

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
