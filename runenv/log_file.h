// The LOG file's life and the report file's file-name lines.
//
// Start-up opens a temporary LOG in the current folder (QXTLOG) and from
// then on every terminal line is also written to it.  When a LOG file is
// chosen, QXPLOG copies the temporary LOG into it and deletes it; when the
// selection of options ends without one, QXTLG deletes it (or keeps it as
// the run's LOG).  QXFNRP writes "<label> = <full name>" into the report
// file, QXLFRP the line of the LOG.
#ifndef MORVICK_RUNENV_LOG_FILE_H
#define MORVICK_RUNENV_LOG_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// The line that ends the copy of the temporary LOG.
inline constexpr std::string_view kLogEndMarker = "$$$XYXYXY$$$";

// Opens and heads the temporary LOG; the LOG output state becomes 'b'.
// identity is the program's identity text.
void QXTLOG(std::string_view identity, Status& st);
// The heading of a new LOG on unit: when it was created, by which program
// (program), and the release of the libraries.  A failure is left in the
// status for the caller to trace.
void write_log_heading(int32_t unit, std::string_view program, Status& st);
// Copies the temporary LOG (everything written so far) into the LOG newly
// opened on new_unit and deletes it.  The LOG state is left to the caller.
void QXPLOG(int32_t new_unit, Status& st);
// While temporary_log is true: deletes the temporary LOG (state 'n') or,
// with keep, keeps it as the run's LOG; temporary_log becomes false.  Then
// QXLFRP.
void QXTLG(bool& temporary_log, bool keep, Status& st);

// A write of the LOG on unit failed with iostat: the LOG is given up (from
// then on output reaches the terminal only, so that the report and the rest
// of the run are seen rather than failing again), the failure is reported
// as the line writer's failed write, naming the file, and the file is closed
// as it stands and kept for the closing lines (announce_failed_log).
// Defined with the line writer.
void log_write_failed(int32_t unit, int32_t iostat, Status& st);
// The LOG stops, when it is open on unit: output goes on to the terminal
// alone (an output of the run refused while it waits for its name, which
// was the LOG).  The file is left to the caller.
void stop_log_on(int32_t unit);
// Renames the file open on unit to a temporary LOG's name ("qxxx1.log": the
// first such name in the current folder that is free, renamed only where
// nothing is, so that nothing found there is replaced); false when none can
// be taken.  A LOG refused its own name while it waited for it is kept
// there (runenv/file_roles.h).
bool rename_to_temporary_log_name(int32_t unit);
// The LOG, found away from its name at the end of the run, is given up:
// closed as it stands, and output goes on to the terminal alone, so that
// the report and the closing lines are seen there.
void give_up_log();

// A run whose output goes to its LOG alone (LOG-only output: "-los", or the
// LOG's destination "l") says nothing on the terminal while its LOG works.
// When a LOG the user named is not made, or is refused its name, that LOG
// holds none of the run: the lines that said why (written meanwhile to the
// LOG in use, the temporary LOG or the file written under a staging name)
// are shown on the terminal too, and from then on output goes to both and
// the closing lines name the file that holds the run's record ("Output has
// also been written to log file ...").
//
//   LogOnlyWatch watch;              // before the LOG is made or renamed
//   if (!made) watch.tell_terminal();
class LogOnlyWatch {
 public:
  LogOnlyWatch();
  // The named LOG failed: what the LOG got since the watch began is written
  // to the terminal, and LOG-only output ends.
  void tell_terminal();

 private:
  int32_t unit_ = 0;      // the LOG written alone; 0 when output reaches the terminal
  std::uintmax_t from_ = 0;  // its length when the watch began
};

// LOG-only output ends: output goes to the terminal and the LOG, and the
// closing lines name the LOG.  Nothing when output reaches the terminal.
void end_log_only();

// The closing lines' note of a LOG given up after a failed write, as for any
// output a failure left possibly incomplete; written once, false when there
// was nothing to say.
bool announce_failed_log();

// The LOG's unit, when the LOG is in the expected state ('b' the temporary
// LOG, also on the terminal; 'l' the LOG alone); any other state is the
// internal error "E-Unexpected TLOGCH".  False on a failure, traced for
// routine.
bool log_in_state(char expected, std::string_view routine, int32_t& unit, Status& st);
// When a report file is open: "<label> = <full name of the file on unit>".
void QXFNRP(std::string_view label, int32_t unit, Status& st);
// When a report file is open and a LOG exists: the "Log file" line.
void QXLFRP(Status& st);

// The LOG given up after a failed write: its full name, until the closing
// lines have announced it.
struct FailedLog {
  std::string name;
  bool announced = false;
};
inline FailedLog& failed_log() { return ctx().part<FailedLog>(); }

}  // namespace morvick

#endif
