// The temporary LOG, its copy into the LOG chosen later, and the report
// file's file-name lines.
#include "runenv/log_file.h"

#include <cerrno>
#include <cstdio>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/open_failures.h"
#include "runenv/run_control.h"
#include "runenv/suffixes.h"
#include "runenv/temporary_names.h"
#include "runenv/terminal.h"
#include "runenv/test_checkpoints.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr int kTemporaryLogTries = 200;
constexpr std::size_t kCopyLineLength = 1024;
constexpr std::size_t kReportLineMax = 612;

// The line buffer of the LOG copy, kept in the context.
struct LogCopyBuffer {
  char line[kCopyLineLength];
};

// The trace of a clock or report routine under the quiet rule: a failure
// inside it is traced only when the status was not "E" on entry and the
// program is not stopping.
bool stop_unless_quiet(const Status& st, bool quiet, std::string_view routine) {
  if (!st.failed()) return false;
  if (!quiet) PERET(routine);
  return true;
}

// The report file's unit into unit; false when no report file is open or
// asking failed (traced for routine unless quiet).
bool report_open(bool quiet, std::string_view routine, int32_t& unit, Status& st) {
  bool open = false;
  QXRPT(open, unit, st);
  return !stop_unless_quiet(st, quiet, routine) && open;
}

// Copies the temporary LOG into the new LOG up to the end marker.
void copy_temporary_log(int32_t temp_unit, int32_t new_unit, Status& st) {
  if (const int32_t r = io::write_line(temp_unit, kLogEndMarker)) {
    QXWERR(temp_unit, r, st);
    PERETM("QXPLOG", st);
    return;
  }
  QXREW(temp_unit, st);
  if (trace_failed(st, "QXPLOG")) return;

  char* line = ctx().part<LogCopyBuffer>().line;
  for (;;) {
    std::size_t n = 0;
    const int32_t r = io::read_line(temp_unit, std::span<char>(line, kCopyLineLength), &n);
    if (r != 0) {
      if (r == io::kEndOfFile) {
        QXTO2(R"(\n  **STOP since end of file reached during)",
              R"(\n    a read statement from unit number %i.)", "", "", temp_unit, 0, st);
        if (trace_failed(st, "QXPLOG")) return;
        st.set("E--END OF FILE DURING READ");
      } else {
        QXTO2(R"(\n  **STOP since error during read from unit number %i.)",
              R"(\n     (IOSTAT value is %i.))", "", "", temp_unit, r, st);
        if (trace_failed(st, "QXPLOG")) return;
        st.set("E--READ ERROR");
      }
      PERETM("QXPLOG", st);
      return;
    }
    const std::string_view text(line, kCopyLineLength);
    if (fequal(text, kLogEndMarker)) {
      // The copy goes out whole before the new file becomes the LOG.
      if (const int32_t w = io::flush(new_unit)) {
        QXWERR(new_unit, w, st);
        PERETM("QXPLOG", st);
      }
      return;
    }
    std::size_t keep = n;
    while (keep > 0 && line[keep - 1] == ' ') --keep;
    if (const int32_t w = io::write_line(new_unit, std::string_view(line, keep))) {
      QXWERR(new_unit, w, st);
      PERETM("QXPLOG", st);
      return;
    }
  }
}

// The temporary LOG could not be copied into the new LOG: the new LOG would
// hold only part of the run, so it is closed, removed and the removal said.
// The failure stays the copy's own, and the temporary LOG stays the LOG.
void drop_unfinished_log(int32_t new_unit) {
  std::string name;
  if (!io::full_name(new_unit, name)) name = "(unknown)";
  // The close may fail on what was still buffered; what counts is the file.
  (void)io::close(new_unit, io::Disposition::remove);
  bool found = true;
  const bool removed = io::exists(name, found) == 0 && !found;
  Status said;
  QXTO2(R"(\n \%\% The LOG file '%t')",
        removed ? R"(\n    was not completed; it has been deleted.)"
                : R"(\n    was not completed and could not be deleted.)",
        name, "", 0, 0, said);
}

// No file can be made in the current folder: the folder and why, on the
// terminal (no LOG is open yet).  No name was tried, so none is given.
void temporary_log_refused_by_folder(const std::string& folder, int32_t why) {
  Status said;
  const std::string shown = folder.empty() ? std::string("(unknown)") : folder;
  if (why == ENOENT) {
    QXTO2(R"(\n \%\% Unable to create the temporary LOG file: the current folder)",
          R"(\n  \b'%t'\b has been removed.)", shown, "", 0, 0, said);
    return;
  }
  if (why == ENAMETOOLONG) {
    QXTO2(R"(\n \%\% Unable to create the temporary LOG file: the name of the current)",
          R"(\n  folder is too long for the names of the files in it.)", "", "", 0, 0, said);
    if (!folder.empty()) QXTO1(R"(\n  The current folder is \b'%t'.)", folder, 0, said);
    QXTIOS(why);
    return;
  }
  QXTO2(R"(\n \%\% Unable to create the temporary LOG file: no file can be made in)",
        R"(\n  the current folder \b'%t'.)", shown, "", 0, 0, said);
  QXTIOS(why);
}

// The temporary LOG could not be made in the folder, on the terminal (no
// LOG is open yet): that every name tried was taken, that the folder is
// locked, or the system's reason, when known.  A file the last try made
// before it failed is removed, or named with the reason why it stays.
void temporary_log_not_made(const std::string& folder, std::string_view name, TemporaryEnd why) {
  temporary_file_not_made("temporary LOG file", folder, why);
  if (why != TemporaryEnd::refused) return;
  Status said;
  const OSEQ& o = oseq();
  if (o.iostat_known != 0) QXTIOS(o.iostat);
  if (!io::something_at(name)) return;
  std::error_code ec;
  if (io::remove_file(name, ec) && !io::something_at(name)) return;
  QXTO1(R"(\n \%\% The file '%t' made while trying could not be removed.)", name, 0, said);
  if (ec) QXTIOS(ec.value());
}

}  // namespace

void QXTLOG(std::string_view identity, Status& st) {
  int32_t unit = 0;
  QXUNIT("new", unit, st);
  if (trace_failed(st, "QXTLOG")) return;
  std::string suffix(30, ' ');
  int32_t suffix_length = 0;
  QXSUF("log", suffix, suffix_length, st);
  if (trace_failed(st, "QXTLOG")) return;
  const std::string_view log_suffix =
      std::string_view(suffix).substr(0, static_cast<std::size_t>(suffix_length));

  // A folder that is gone, that takes no new file, or whose files cannot
  // be named, is refused before any name is tried: every name would fail
  // alike.  No name tried is longer than the stem and the suffix.
  std::string folder;
  if (const int32_t why =
          current_folder_takes_files(folder, kTemporaryStem.size() + log_suffix.size())) {
    temporary_log_refused_by_folder(folder, why);
    return fail_traced("E-Unable to open temporary log file", "QXTLOG", st);
  }

  // The temporary LOG is not echoed when it opens.
  QXSEFO(false);
  std::string name(30, ' ');
  bool opened = false;
  // The file is made only where none is, so that a file made at the name
  // meanwhile by anyone is never deleted.
  const auto make = [&](const std::string& candidate) {
    test_checkpoint("temporary-log");
    bool taken = false;
    make_sequential_file(unit, candidate, "formatted", io::Making::replace_own, opened, taken,
                         st);
    // Another name helps only where this one was taken; a free name that
    // fails has met a refusal of the disk (full, over a size limit) or of
    // the system, which any other name meets as well.
    return name_try(opened, taken);
  };
  const TemporaryEnd end =
      find_temporary_name({log_suffix, {}, kTemporaryLogTries}, name, make, st);
  if (trace_failed(st, "QXTLOG")) return;
  if (end != TemporaryEnd::free) {
    temporary_log_not_made(folder, sig(name), end);
    return fail_traced("E-Unable to open temporary log file", "QXTLOG", st);
  }
  QXSEFO(true);

  QXSLOG(true, unit, 'b', st);
  if (trace_failed(st, "QXTLOG")) return;

  write_log_heading(unit, identity, st);
  trace_failed(st, "QXTLOG");
}

void write_log_heading(int32_t unit, std::string_view program, Status& st) {
  std::string when(40, ' ');
  QXTDC(when, st);
  if (st.failed()) return;
  std::string release(70, ' ');
  RELINF(release);
  QXTOG('f', unit, R"(\n This QUORLAX log file was created %t by the program)",
        R"(\n  %t\n which accesses some of the routines in)",
        R"( the QUORLAX software release\n  %t\n)", when, program, release, 0, 0, 0.0f, 0.0f,
        st);
}

bool log_in_state(char expected, std::string_view routine, int32_t& unit, Status& st) {
  char state = 'n';
  QXLOG(state, unit, st);
  if (trace_failed(st, routine)) return false;
  if (state == expected) return true;
  fail_internal("E-Unexpected TLOGCH", routine, st);
  return false;
}

void QXPLOG(int32_t new_unit, Status& st) {
  if (!failed_log().name.empty()) {
    // The temporary LOG was given up at a failed write whose writer did
    // not pass the failure on: there is no record of the run so far to
    // copy, and the failure reported then ends the run here.
    st.set("E-Cannot write LOG file");
    PERET("QXPLOG");
    return drop_unfinished_log(new_unit);
  }
  bool log_only = false;
  QXSIL(log_only, st);
  if (trace_failed(st, "QXPLOG")) return;
  int32_t temp_unit = 0;
  if (!log_in_state(log_only ? 'l' : 'b', "QXPLOG", temp_unit, st)) return;

  copy_temporary_log(temp_unit, new_unit, st);
  if (st.failed()) return drop_unfinished_log(new_unit);
  CLSEQ(temp_unit, "delete", st);
  trace_failed(st, "QXPLOG");
}

void QXTLG(bool& temporary_log, bool keep, Status& st) {
  // A temporary LOG given up at a failed write is kept as it stands for the
  // closing lines, which announce it.
  if (!failed_log().name.empty()) temporary_log = false;
  if (temporary_log) {
    int32_t unit = 0;
    if (!log_in_state('b', "QXTLG", unit, st)) return;
    if (!keep) {
      CLSEQ(unit, "delete", st);
      if (trace_failed(st, "QXTLG")) return;
      QXSLOG(false, unit, 'n', st);
      if (trace_failed(st, "QXTLG")) return;
    }
    temporary_log = false;
  }
  QXLFRP(st);
  trace_failed(st, "QXTLG");
}

namespace {

// The unit of the LOG while output goes to it (state 'l' or 'b'), or, with
// alone, while it goes to the LOG alone (state 'l'); 0 otherwise.
int32_t written_log_unit(bool alone = false) {
  Status mine;
  char state = 'n';
  int32_t unit = 0;
  QXLOG(state, unit, mine);
  if (mine.failed()) return 0;
  return state == 'l' || (state == 'b' && !alone) ? unit : 0;
}

// Output goes on to the terminal alone.
void log_off(int32_t unit) {
  Status mine;
  QXSLOG(false, unit, 'n', mine);
}

}  // namespace

void stop_log_on(int32_t unit) {
  if (unit != 0 && written_log_unit() == unit) log_off(unit);
}

void give_up_log() {
  const int32_t unit = written_log_unit();
  if (unit == 0) return;
  log_off(unit);
  (void)io::close(unit);
}

namespace {

// Whether a line of the LOG says the run met an error: the program marks
// each error with "%%" (a warning "%%WARNING" or "%% WARNING", a note
// "%%Information"), a stop or a failed read or write with "**" (but for
// "** END OF WARNING" and the debug lines "** DEBG"), and its error trace
// with "(ERROR RETURN FROM ROUTINE:".
bool says_error(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view text = line.substr(first);
  if (text.starts_with("(ERROR RETURN FROM ROUTINE:")) return true;
  if (text.starts_with("**"))
    return text.find("WARNING") == std::string_view::npos &&
           text.find("DEBG") == std::string_view::npos;
  if (!text.starts_with("%%")) return false;
  const std::size_t word = text.find_first_not_of(' ', 2);
  if (word == std::string_view::npos) return true;
  const char c = ascii_upper(text[word]);
  return c != 'W' && c != 'I';
}

}  // namespace

LogOnlyWatch::LogOnlyWatch() {
  const int32_t unit = written_log_unit(/*alone=*/true);
  int64_t length = 0;
  if (unit == 0 || io::written_size(unit, length) != 0) return;
  unit_ = unit;
  from_ = length;
}

LogOnlyWatch LogOnlyWatch::from_first_error() {
  LogOnlyWatch watch;
  watch.from_ = 0;
  watch.from_first_error_ = true;
  return watch;
}

namespace {

// The lines of a LOG read back from its first error line (from the start
// when all is true): an error trace that comes first follows the lines
// that said what went wrong (" Invalid option code"), so the paragraph
// before it is shown with it.
class LinesFromAnError {
 public:
  explicit LinesFromAnError(bool all) : showing_(all) {}
  void operator()(std::string_view line) {
    if (!showing_ && says_error(line)) {
      showing_ = true;
      if (line.find("(ERROR RETURN FROM ROUTINE:") != std::string_view::npos)
        for (const std::string& l : paragraph_) (void)terminal().write_line(l);
    }
    if (showing_) {
      (void)terminal().write_line(line);
      return;
    }
    const bool blank = line.find_first_not_of(' ') == std::string_view::npos;
    if (!blank && ended_) paragraph_.clear();
    ended_ = blank;
    if (paragraph_.size() < kParagraphLines) paragraph_.emplace_back(line);
  }

 private:
  static constexpr std::size_t kParagraphLines = 40;
  bool showing_;
  bool ended_ = false;  // the last line was blank: the next begins a paragraph
  std::vector<std::string> paragraph_;  // the last paragraph, blank lines after it too
};

}  // namespace

void LogOnlyWatch::tell_terminal() {
  if (unit_ != 0) {
    LinesFromAnError show(!from_first_error_);
    (void)io::read_back_lines(unit_, from_, show);
  }
  end_log_only();
}

bool keep_as_temporary_log(int32_t unit) {
  std::string suffix(30, ' ');
  int32_t length = 0;
  Status mine;
  QXSUF("log", suffix, length, mine);
  if (mine.failed()) return false;
  // A name is taken where anything stands, even what another program put
  // there after the search found it free (the rename never replaces): the
  // next name is tried.
  const auto move = [unit](const std::string& candidate) {
    test_checkpoint("temporary-log-rename");
    const int32_t r = io::rename_connected(unit, sig(candidate));
    return name_try(/*opened=*/r == 0, /*taken=*/r == EEXIST);
  };
  std::string name(30, ' ');
  return find_temporary_name({sig(suffix), {}, 0}, name, move, mine) == TemporaryEnd::free;
}

void end_log_only() {
  const int32_t unit = written_log_unit(/*alone=*/true);
  if (unit == 0) return;
  Status mine;
  QXSLOG(true, unit, 'b', mine);
  QXSSIL(false);
}

bool announce_failed_log() {
  FailedLog& log = failed_log();
  if (log.name.empty() || log.announced) return false;
  log.announced = true;
  echo_file_name(0, kRetainedIncomplete, log.name, /*quiet=*/false);
  return true;
}

void QXFNRP(std::string_view label, int32_t unit, Status& st) {
  const bool quiet = st.failed() || QXISTP();
  int32_t report_unit = 0;
  if (!report_open(quiet, "QXFNRP", report_unit, st)) return;
  std::string name;
  if (!io::full_name(unit, name) || name.empty()) {
    if (quiet) return;
    char line[80];
    QXTOWE('t', 0, 'x', " ");
    std::snprintf(line, sizeof line, "   ** INQUIRE ERROR on unit number %6d.", unit);
    QXTOWE('t', 0, 'x', line);
    std::snprintf(line, sizeof line, "      (IOSTAT value is %6d.)", io::kNotConnected);
    QXTOWE('t', 0, 'x', line);
    return fail_traced("E-INQUIRE ERROR", "QXFNRP", st);
  }
  std::string line(label.substr(0, kReportLineMax));
  line += " = ";
  line += name;
  if (line.size() > kReportLineMax) line.resize(kReportLineMax);
  QXTOWE('f', report_unit, 'a', line);
}

void QXLFRP(Status& st) {
  const bool quiet = st.failed() || QXISTP();
  int32_t report_unit = 0;
  if (!report_open(quiet, "QXLFRP", report_unit, st)) return;
  char state = 'n';
  int32_t log_unit = 0;
  QXLOG(state, log_unit, st);
  if (stop_unless_quiet(st, quiet, "QXLFRP")) return;
  if (state == 'n') return;
  QXFNRP("Log file", log_unit, st);
  stop_unless_quiet(st, quiet, "QXLFRP");
}

}  // namespace morvick
