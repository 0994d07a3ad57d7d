// Outputs named before the run knows every file it reads, written under a
// staging name beside their own until they may take it.
//
// A LOG named on the command line or chosen at the options menu, the file
// that stores the inputs and the report file are named before the Command
// file is read, so before the run knows the files it reads.  Where a file
// stands at such an output's name, the output is written under a staging
// name beside it (the first of "<stem>.qxnew", "<stem>.qxnew2", ...
// "<stem>.qxnew99" that an exclusive create makes: nothing an earlier run
// left there is deleted) and waits.  A Display file given the very name of
// a data file waits the same way, until the data files are named.  Where
// no staging name can be made the output is refused, saying why, and the
// file at its name is left as it was.
//
// Once the run knows its inputs (settle_waiting_outputs), each waiting
// output that is no file of the run in another role takes its name as a
// new file does (rename_as_new_file, runenv/file_open.h), only while its
// staging name still holds the very file the run wrote; then its progress
// lines ("Opened new text file ...") are written, naming it.  At the stop
// (settle_waiting_outputs_at_stop) every output still under its staging
// name is followed to its end, so that no staging file is left that
// nothing names:
//   - the LOG stays there as the run's record and the closing lines name
//     it; a LOG written alone ("-los", or the destination "l") first shows
//     on the terminal the lines that say why the run stopped;
//   - the store-inputs file stays there, named by the closing lines
//     ("Inputs are stored on file ...");
//   - the report file, which holds no part of the record, is deleted as
//     the run's own file.
// A LOG refused its name because the name is a file the run reads is kept
// under a temporary LOG's name ("qxxx1.log", keep_as_temporary_log,
// runenv/log_file.h), or under its staging name where none is free.  An
// output whose staging name no longer holds its file (another program
// removed or replaced it) is closed as it stands, nothing is renamed, and
// the closing lines say that no file holds it (announce_lost_outputs).
//
//   open_early_output({.unit = unit, .name = "x.log", .status_word = "nwk",
//                      .role = "LOG file", .group = FileGroup::log}, opened, st);
//   ...the Command file read and its file names noted...
//   settle_waiting_outputs("KVRCMF", st);
#ifndef MORVICK_RUNENV_STAGED_OUTPUTS_H
#define MORVICK_RUNENV_STAGED_OUTPUTS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/file_roles.h"
#include "runenv/status.h"

namespace morvick {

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

// The outputs waiting for their names, in the order they were staged.
struct WaitingOutputs {
  std::vector<WaitingOutput> list;
};
inline WaitingOutputs& waiting_outputs() { return ctx().part<WaitingOutputs>(); }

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

// An output to write under a staging name (stage_output): its unit, its
// own name, role and group, whether it is noted under its name while it
// waits (WaitingOutput::noted), and the progress lines to write once it
// takes its name after the opener's own ("Display file is").
struct StagedOutput {
  int32_t unit = 0;
  std::string_view name;
  std::string_view role;
  FileGroup group = FileGroup::none;
  bool noted = true;
  std::vector<std::string> then_echo = {};
};
// The one way an output is staged: its file made under a staging name
// (make_staging_file), the opener's echo held back until the output takes
// its name ("Opened new text file", when the echo of opened files is on),
// and the output recorded as waiting.  False when no staging name can be
// made: why says why, nothing is said and nothing is open.
bool stage_output(const StagedOutput& out, StagingRefusal& why, Status& st);

// A new text output of the run named before the run knows every file it
// reads (a LOG named on the command line or chosen at the options menu, the
// file that stores the inputs, the report file), opened on unit with
// OPFLPN's status word.  Where a file stands at its name (a file, or a link
// to one: what the one look at the name, io::on_disk, finds) it is staged
// and waits for its own name, or is refused, saying why
// (explain_staging_refused); any other name is opened as it is by OPFLPN,
// which refuses what it cannot replace, and noted in its role.
struct EarlyOutput {
  int32_t unit = 0;
  std::string_view name;
  std::string_view status_word;  // "new" or "nwk"
  std::string_view role;
  FileGroup group = FileGroup::none;
};
void open_early_output(const EarlyOutput& out, bool& opened, Status& st);

// An output chosen at the options menu and then deselected (its file closed
// and deleted by the caller): it is no longer a file of the run, nor waits.
void forget_early_output(std::string_view role);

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
// and the reason; nothing at either name is touched where the staging name
// no longer holds the run's file), and then writes its progress lines,
// naming it, when echo is on.  A clash drops the output (drop_waiting_output;
// a LOG, the run's record so far, is kept instead under a temporary LOG's
// name, "qxxx1.log", or under its staging name where no such name is free,
// and goes on there, output reaching the terminal too), then the report and
// status of run_file_is_free follow, and the answer is true.  A name
// refused ends with "E-Unable to open log file" for a LOG, else "E-Unable
// to open <role>": a LOG or store-inputs file stays the run's file under
// its staging name, which the closing lines name; a report file is deleted.
// A LOG refused either way, in a run whose output goes to the LOG alone, is
// told on the terminal too (LogOnlyWatch, runenv/log_file.h).  A failure is
// traced under routine.
bool settle_waiting_outputs(std::string_view routine, Status& st,
                            FileGroup group = FileGroup::none, bool echo = true);

// At the stop, with no progress line: when the run has not failed (st), the
// waiting outputs are settled as above.  Each output still under its
// staging name then (the run failed before it took its name, or it was
// refused) is followed to its end: the report file is deleted; the LOG and
// the store-inputs file stay, named by the closing lines, a LOG written
// alone first showing on the terminal the lines that say why the run
// stopped.  What stands at an output's own name is left as it was.
void settle_waiting_outputs_at_stop(Status& st);

// The closing lines' note of each output that no file holds any longer
// (its staging name no longer held its file when it was to take its name):
// " (No file holds the <role> of this run: the file at '<name>' is no
// longer this run's.)"; written once.
void announce_lost_outputs();

}  // namespace morvick

#endif
