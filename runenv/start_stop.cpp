// Start-up and stop of the run.
#include "runenv/start_stop.h"

#include <cstdio>
#include <string>

#include "runenv/answers.h"
#include "runenv/arithmetic.h"
#include "runenv/basic_options.h"
#include "runenv/clocks.h"
#include "runenv/command_line.h"
#include "runenv/context.h"
#include "runenv/duplicate_headers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_roles.h"
#include "runenv/file_names.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/os_services.h"
#include "runenv/process_exit.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/staged_outputs.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr std::string_view kStartName = "QXSTRT";

// How far QXSTOP has gone: a second entry (a writer meeting the final
// error status, an exception on the way out) ends the process at once.
struct StopState {
  StopStage stage = StopStage::not_begun;
};


// The exit code of a final status.
int exit_code_of(const Status& st) {
  if (qxbas1().internal_error != 0) return 4;
  if (st.at(1) == 'E' && st.at(2) == '2') return 2;
  if (st.failed()) return 1;
  return 0;
}

[[noreturn]] void end_process(const Status& st) {
  ctx().part<StopState>().stage = StopStage::exiting;
  process_exit(exit_code_of(st));
}

// Writes the lines of the stop.  Each is written with a private status,
// blank before the write, so that a final status holding "E" never stops
// a writer; a failed write turns a final status that is not "E" into its
// error, so a stop that could not report is not taken for a success.
class StopWriter {
 public:
  explicit StopWriter(Status& final_status) : final_(final_status) {}

  // A line written as it stands (a bare "%%" stays as it is).
  void line(std::string_view text) {
    Status mine;
    QXTOW('t', 0, 'x', text, mine);
    keep(mine);
  }
  // A template through the formatter.
  void format(std::string_view tmpl, std::string_view text = " ", int32_t number = 0) {
    Status mine;
    QXTO1(tmpl, text, number, mine);
    keep(mine);
  }
  // A line written straight to a file unit, without a leading blank.
  void to_file(int32_t unit, std::string_view text) {
    Status mine;
    QXTOW('f', unit, 'a', text, mine);
    keep(mine);
  }
  // Any other call made with a private status.
  void keep(const Status& mine) {
    if (mine.failed() && !final_.failed()) final_ = mine;
  }

 private:
  Status& final_;
};

// Floating-point problems still pending at the stop.
void pending_arithmetic(StopWriter& out, Status& st) {
  bool problem = false;
  std::string list(128, ' ');
  QXAPRB(1, problem, list);
  if (!problem) return;
  if (qxbas1().arith_fatal != 0) {
    out.line("%% Have encountered the arithmetic problem:");
    out.line(sig(list));
    if (!st.failed()) st.set("E-Arithmetic problem");
  } else {
    out.line("%%WARNING. Have encountered the arithmetic problem:");
    out.line(sig(list));
    if (!st.failed()) st.set("W-Arithmetic problem");
  }
}

// The summary of arithmetic problems reported as warnings.
void arithmetic_summary(StopWriter& out, Status& st) {
  const QXBAS1& b = qxbas1();
  if (b.arith_fatal != 0 || b.arith_count <= 0) return;
  char text[80];
  std::snprintf(text, sizeof text,
                b.arith_count > 9999 ? " %%%%WARNING. There have been %9d arithmetic problems."
                                     : " %%%%WARNING. There have been %4d arithmetic problems.",
                static_cast<int>(b.arith_count));
  out.format(R"(\x)");
  out.line(text);
  if (b.arith_count <= 20) {
    out.line(R"( Search for "arithmetic problem" in your LOG file to see them.)");
  } else {
    out.line(R"( Search for "arithmetic problem" in your LOG file)");
    std::snprintf(text, sizeof text, "  to see the first %5d of these.", 20);
    out.line(text);
  }
  if (!st.failed()) {
    QXWRN("in", 1);
    st.set("W-Have been arithmetic problems");
  }
}

// A file registered for deletion when the run ends without (on_success) or
// with an error.
void registered_deletion(bool on_success, StopWriter& out, Status& st) {
  bool registered = false;
  int32_t unit = 0;
  std::string name(512, ' ');
  QXDFRO(on_success ? "?o" : "?e", registered, unit, name, st);
  if (!registered) return;
  if (on_success != st.failed()) {
    out.format(R"(\x)");
    out.line(on_success ? "(Ran ok so deleting specified file)"
                        : "(Ran with error so deleting specified file)");
    out.format("(Specified file is %t", name);
    CLSEQ(unit, "delete", st);
  } else {
    CLSEQ(unit, "keep", st);
  }
}

// The warnings of the run.
void warning_summary(StopWriter& out, const Status& st) {
  const int32_t count = QXWRN("hm", 0);
  if (count <= 0) return;
  char text[80];
  const int n = std::snprintf(text, sizeof text, " (There were %9d warnings.)", count);
  out.line(n > 0 && n < static_cast<int>(sizeof text) ? text : " (There have been warnings.)");
  out.line(" (If you have a LOG file, search for '%%W' to see them.)");
  if (QXAPN() == 'T') out.line(" (Alternatively, search the Information file for '%%W'.)");
  if (st.first() == 'W') {
    out.line(" (The last was:");
    std::string last = "  '";
    const std::string_view text_of = st.significant();
    if (text_of.size() > 2) last += text_of.substr(2, 72);
    last += "')";
    out.line(last);
  }
}

// Closes with "keep" a file the stop writes to (the store-inputs file, the
// report file).  A write of it that failed, shown at the latest by the
// close (which reports it), leaves it announced as possibly incomplete.
void close_kept(int32_t unit, Status& st) {
  std::string name;
  const bool named = io::full_name(unit, name);
  (void)io::flush(unit);  // a failure stays noted on the unit for the close
  const bool incomplete = io::failed_write(unit) != 0;
  CLSEQ(unit, "keep", st);
  if (named && incomplete) echo_file_name(0, kRetainedIncomplete, name, /*quiet=*/false);
}

// The LOG's lines reach its file as they are written; a failure that no
// report has met yet (the plain writer's lines ignore theirs) shows here,
// and the LOG is given up as at any failed write of it.
void check_log_written(char state, int32_t log_unit, StopWriter& out) {
  if (state != 'l' && state != 'b') return;
  const int32_t r = io::flush(log_unit);
  if (r == 0) return;
  Status mine;
  log_write_failed(log_unit, r, mine);
  out.keep(mine);
}

// The LOG is closed with its trailer.  The trailer is written while the LOG
// is still the LOG, so that a failure there is the LOG's.
void finish_log(int32_t log_unit, bool log_only, StopWriter& out, Status& st) {
  char state = 'n';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  if ((state != 'l' && state != 'b') || unit != log_unit) return;
  std::string when(40, ' ');
  QXTDC(when, st);
  for (const std::string& line : {std::string(), " This run ended " + std::string(sig(when))}) {
    out.to_file(log_unit, line);
    QXLOG(state, unit, st);
    if (state != 'l' && state != 'b') return;  // given up at a failed write
  }
  QXSLOG(false, log_unit, 'n', st);
  if (!log_only) QXIEFN(0, log_unit, "Output has also been written to log file", st);
  CLSEQ(log_unit, "keep", st);
}

// The report file's closing lines.
void finish_report(StopWriter& out, Status& st) {
  bool open = false;
  int32_t unit = 0;
  QXRPT(open, unit, st);
  if (!open) return;
  const QXBAS1& b = qxbas1();
  if (b.exe_known) {
    out.to_file(unit, "Full path name of EXE known = yes");
    out.to_file(unit, "Full path name of EXE = " + std::string(sig(b.exe_path)));
  } else {
    out.to_file(unit, "Full path name of EXE known = no");
  }
  if (b.directory_known) {
    out.to_file(unit, "Current directory known = yes");
    out.to_file(unit, "CurrentDirectory = " + std::string(sig(b.directory)));
  } else {
    out.to_file(unit, "Current directory known = no");
  }
  out.to_file(unit, b.internal_error != 0 ? "Internal error = yes" : "Internal error = no");
  if (st.failed()) {
    out.to_file(unit, "Status = error");
    out.to_file(unit, "Error = " + std::string(st.text()));
  } else {
    out.to_file(unit, "Status = ok");
  }
  close_kept(unit, st);
}

// Today: the day of the year and the year, in the start-date run integers.
bool record_today(Status& st) {
  std::string date(11, ' ');
  QXDATE(date, st);
  if (trace_failed(st, kStartName)) return false;
  bool day_ok = false, year_ok = false, month_ok = false;
  int32_t day = 0, year = 0, month = 0;
  QXCTIP(std::string_view(date).substr(0, 2), day_ok, day, st);
  if (trace_failed(st, kStartName)) return false;
  QXCMN(std::string_view(date).substr(3, 3), month, month_ok);
  QXCTIP(std::string_view(date).substr(7, 4), year_ok, year, st);
  if (trace_failed(st, kStartName)) return false;
  if (day_ok && month_ok && year_ok) {
    qxruni(run_integer::start_day) = QXDNO(month, day, year);
    qxruni(run_integer::start_year) = year;
  }
  return true;
}

// The run's settings at their starting values: units, LOG, recovery,
// terminal, Stored-input file, echo, report and file checks, the standard
// output and error not redirected, the compiler and its handling of
// arithmetic problems.
bool starting_settings(Status& st) {
  QXSSTP(false);
  QXWRN("st", 0);
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  if (trace_failed(st, kStartName)) return false;
  QXSLOG(false, 0, 'n', st);
  if (trace_failed(st, kStartName)) return false;
  QXSREC(true);
  QXSSCC(false);
  QXSFPR(true);
  QXSCMF(false);
  QXSSTI('n', 0, st);
  if (trace_failed(st, kStartName)) return false;
  QXSSIF(false, 0);
  QXSEHA("on", st);
  if (trace_failed(st, kStartName)) return false;
  QXSEFO(true);
  QXSECI(true);
  QXSRPT(false, 0);
  QXSWER(false);
  QXSTLF(true);
  QXSCLF(true, true);

  bool registered = false;
  int32_t none = -100;
  std::string blank_name(512, ' ');
  QXDFRO("so", registered, none, blank_name, st);
  if (trace_failed(st, kStartName)) return false;
  QXDFRO("se", registered, none, blank_name, st);
  if (trace_failed(st, kStartName)) return false;
  QXSCMP(st);
  if (trace_failed(st, kStartName)) return false;
  char policy = 'd', occurred = 'n';
  QXDPHS("s", policy, occurred, 0, st);
  return !trace_failed(st, kStartName);
}

// The program's first lines: the LOG and the command line, the options
// menu when asked for, the program's identity and notice, the compiler and
// the operating system.
bool first_lines(std::string_view identity, std::string_view years, int32_t notice, int32_t menu,
                 std::string_view program_kind, Status& st) {
  const QXBAS1& b = qxbas1();
  QXTLOG(identity, st);
  if (trace_failed(st, kStartName)) return false;
  QXPCML(program_kind, st);
  if (trace_failed(st, kStartName)) return false;
  if (menu != 0 || b.sti_given || b.log_given || b.lon_given) {
    const bool finish = menu == 0 || b.in_count > 0 || b.out_count > 0 || b.extra_count > 0;
    QXCBOP(identity, true, finish, st);
    if (trace_failed(st, kStartName)) return false;
  }
  ECHPRV(identity, st);
  if (trace_failed(st, kStartName)) return false;
  if (notice != 0) {
    QXTO1(kNoticeTemplate, years, 0, st);
    if (trace_failed(st, kStartName)) return false;
  }
  QXPNCD(st);
  if (trace_failed(st, kStartName)) return false;
  std::string code(6, ' ');
  QXCCMP(code, st);
  if (trace_failed(st, kStartName)) return false;
  std::string version_text(44, ' ');
  QXCCVER(version_text);
  QXTO1(" Pelmar compiler = %t", code + version_text, 0, st);
  if (trace_failed(st, kStartName)) return false;
  QXEOPSYS(st);
  return !trace_failed(st, kStartName);
}

}  // namespace

void QXSTRT(std::string_view identity, std::string_view years, int32_t notice, int32_t menu,
            std::string_view program_kind, int32_t version, Status& st) {
  st.clear();
  fill_run_control_at_start();
  QXSPVI(version);
  QXSAPN(" ");
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("b", 'n', c, line, position, count, st);
  if (trace_failed(st, kStartName)) return;
  if (!record_today(st)) return;
  QXBAS1& b = qxbas1();
  QXIELAPS(b.start_year, b.start_day, b.start_seconds, st);
  if (trace_failed(st, kStartName)) return;
  QXSPRN(program_kind, st);
  if (trace_failed(st, kStartName)) return;
  if (!starting_settings(st) || !first_lines(identity, years, notice, menu, program_kind, st))
    return;
  b.arith_fatal = 1;
  b.arith_count = 0;
}

void ECHPRV(std::string_view identity, Status& st) {
  QXTO1(R"(\n%t)", identity, 0, st);
  if (trace_failed(st, "ECHPRV")) return;
  QXTO1("  This program accesses some of the routines in the %s", "QUORLAX software release", 0,
        st);
  if (trace_failed(st, "ECHPRV")) return;
  std::string release(70, ' ');
  RELINF(release);
  QXTO1(R"(%t\n)", release, 0, st);
  trace_failed(st, "ECHPRV");
}

void QXPNCD(Status& st) {
  QXBAS1& b = qxbas1();
  b.directory_known = false;
  b.exe_known = false;
  fassign(b.directory, "");
  fassign(b.exe_path, "");

  QXJOBS_QXGETCURRENTDIRECTORY(b.directory, b.directory_known);
  if (b.directory_known) {
    QXTO1(R"(\n Current directory is: %t\n)", b.directory, 0, st);
  } else {
    fassign(b.directory, "");
    QXTO(R"(\n Cannot find current directory.\n)", st);
  }
  if (trace_failed(st, "QXPNCD")) return;

  std::string path(512, ' ');
  bool found = false, relative = false;
  QXJOBS_QXGETPROGRAMPATHNAME(path, found, relative);
  if (found && !relative) {
    b.exe_path = path;
    b.exe_known = true;
  } else if (found && b.directory_known) {
    QXFLPN(b.directory, sig(path), b.exe_path, st);
    if (trace_failed(st, "QXPNCD")) return;
    b.exe_known = true;
  }
  if (b.exe_known) {
    QXTO1(R"(\n Full path name of running EXE is: %t)", b.exe_path, 0, st);
  } else {
    QXTO(R"(\n Cannot find full pathname of running EXE.)", st);
  }
  trace_failed(st, "QXPNCD");
}

void QXSTOP(Status& st) {
  StopState& state = ctx().part<StopState>();
  if (state.stage != StopStage::not_begun) end_process(st);
  state.stage = StopStage::stopping;

  QXSSTP(true);
  StopWriter out(st);

  // Duplicate headers: the warning is written with a private status, so
  // that it never meets a final error in the writers.
  {
    Status mine;
    char policy = ' ', occurred = ' ';
    QXDPHS("m", policy, occurred, 0, mine);
    out.keep(mine);
  }
  pending_arithmetic(out, st);
  arithmetic_summary(out, st);

  // An output still under its staging name takes its own now, unless the
  // run failed before every file it names was checked against it; before
  // the closing lines name the files.
  settle_waiting_outputs_at_stop(st);
  // Each output the run keeps is still at its name, or the run has not
  // made it, whether or not the run failed: before the closing lines,
  // which would name it.  Its failure ends with the status line, as every
  // other stop's does.
  const bool failed_before = st.failed();
  check_kept_outputs(st);
  if (st.failed() && !failed_before) PERETM("QXSTOP", st);

  // The Stored-input file and the store-inputs file.
  char sti_state = 'n';
  int32_t unit = 0;
  QXSTI(sti_state, unit, st);
  if (sti_state != 'n') CLSEQ(unit, "keep", st);
  bool storing = false;
  QXSIF(storing, unit, st);
  if (storing) {
    QXIEFN(0, unit, "Inputs are stored on file", st);
    close_kept(unit, st);
  }

  registered_deletion(true, out, st);
  registered_deletion(false, out, st);

  // The closing lines reach the terminal unless LOG-only output was asked
  // for on the command line.
  char log_state = 'n';
  int32_t log_unit = 0;
  QXLOG(log_state, log_unit, st);
  bool log_only = false;
  QXSIL(log_only, st);
  if (log_state == 'l' && !log_only) {
    log_state = 'b';
    QXSLOG(true, log_unit, 'b', st);
  }

  check_log_written(log_state, log_unit, out);
  // A LOG given up after a failed write is announced as any output a
  // failure left possibly incomplete, and the run has not succeeded, even
  // where the write that failed was of a line whose failure its writer
  // does not pass on.
  if (announce_failed_log() && !st.failed()) st.set("E-Cannot write LOG file");
  // An output whose staging name no longer held its file is in no file the
  // run knows; the run has failed already.
  announce_lost_outputs();
  const bool told_success = !st.failed();
  out.format(st.failed() ? R"(\n (The program terminated with an error.))"
                         : R"(\n (The program has completed without error.))");
  warning_summary(out, st);
  const QXBAS1& b = qxbas1();
  QXRELAPS(" Total elapsed time is:", " ", " ", " ", b.start_year, b.start_day, b.start_seconds,
           st);
  out.format(R"(\x)");

  finish_log(log_unit, log_only, out, st);
  finish_report(out, st);
  // The LOG and the report file are finished after the closing lines.  A
  // LOG given up there, or at a closing line (their last writes on a full
  // disk), is announced now, so that no LOG is left without a word of it,
  // and the run's end is told again: the failed write may have cut the
  // line that told it, or it told a success.
  if (announce_failed_log() || (told_success && st.failed()))
    out.format(R"(\n (The program terminated with an error.))");
  end_process(st);
}

StopStage stop_stage() { return ctx().part<StopState>().stage; }

}  // namespace morvick
