// Closing files and positioning them: CLFILE, CLSEQ, rewind, backspace,
// end-of-file record, positioning after the last record.
#include <cstdio>
#include <string>
#include <system_error>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr int kCloseTries = 4;
constexpr int32_t kClosePauseMs = 15;

// "<text><value right-justified in 6 characters><tail>".
std::string with_number(const char* text, int32_t value, const char* tail) {
  char line[120];
  std::snprintf(line, sizeof line, "%s%6d%s", text, value, tail);
  return line;
}

// Closes the unit; when an earlier try already disconnected it, a
// deletion is retried on the file itself.
int32_t close_once(int32_t unit, bool remove, const std::string& path) {
  if (io::connected(unit))
    return io::close(unit, remove ? io::Disposition::remove : io::Disposition::keep);
  if (!remove || path.empty()) return 0;
  std::error_code ec;
  io::remove_file(path, ec);
  return ec ? static_cast<int32_t>(ec.value()) : 0;
}

// A step on a unit failed with r: when a write of the unit's file has
// failed (the bytes the unit still held, which go out at a rewind or a
// close, or an earlier write), the failure is that write's, reported as a
// failed write of the file; true then.  A failure reported before is not
// reported again: the status alone says it.  False for a failure of the
// step itself, which the caller reports.
bool failed_on_write(int32_t unit, int32_t r, std::string_view routine, Status& st) {
  bool told = false;
  if (io::failed_write(unit, &told) == 0) return false;
  if (told) {
    st.set("E-WRITE ERROR");
  } else {
    QXWERR(unit, r, st);
    PERETM(routine, st);
  }
  return true;
}

}  // namespace

void CLFILE(int32_t unit, std::string_view action, Status& st) {
  const bool stopping = QXISTP();
  bool fatal = st.failed();
  Status quiet;  // the status of the steps in a fatal situation

  bool connected = false;
  QXFLATUN(unit, true, "internal", connected, st);
  if (!connected) {
    if (!fatal && !stopping) {
      PERET("CLFILE");
      return;
    }
    fatal = true;
  }
  Status& step = fatal ? quiet : st;

  bool remove = false;
  if (fequal(action, "keep")) {
    remove = false;
  } else if (fequal(action, "delete")) {
    remove = true;
  } else if (fatal) {
    QXTOWE('t', 0, 'x', " (In subroutine CLFILE,");
    QXTOWE('t', 0, 'x', "  status set to 'keep' for file in fatal error situation.)");
  } else {
    QXPGER(0);
    QXTOWE('t', 0, 'x', " Status must be lowercase 'keep' or 'delete'");
    st.set("E-Unexpected status");
    PERETM("CLFILE", st);
    return;
  }

  if (!remove) {
    std::string answer(6, ' ');
    int32_t u = unit;
    Status asked;
    QXUNI2("tempc?", u, answer, asked);
    if (asked.failed()) {
      if (!fatal) {
        st = asked;
        PERET("CLFILE");
        return;
      }
    } else if (answer[0] == 'y') {
      remove = true;  // a temporary converted copy goes with its unit
    }
  }

  int32_t tries = 0;
  if (connected && !remove) {
    // What the unit still holds goes out first, so that a failure there is
    // told as the kept file's failed write.  The file is closed all the
    // same, and stays incomplete.
    const int32_t w = io::flush(unit);
    if (w != 0 && io::failed_write(unit) != 0) {
      if (!fatal) failed_on_write(unit, w, "CLFILE", st);
      (void)io::close(unit);
      return;
    }
  }
  if (connected) {
    std::string path;
    (void)io::full_name(unit, path);
    int32_t r = 0;
    for (tries = 1; tries <= kCloseTries; ++tries) {
      if (tries > 1) QXJOBS_QXSLEEP(kClosePauseMs);
      r = close_once(unit, remove, path);
      if (r == 0) break;
      // A close that failed on the file's last writes has closed it all
      // the same: another try would find nothing to close and hide the
      // failure.  (A file being deleted is retried: only its removal counts.)
      if (!remove && !io::connected(unit)) break;
    }
    if (r != 0) {
      if (fatal) return;
      QXTOWE('t', 0, 'x', " ");
      QXTOWE('t', 0, 'x',
             with_number("   ** ERROR closing file attached to unit number ", unit, "."));
      if (!path.empty()) QXTOWE('t', 0, 'x', "  File is: " + path);
      QXTOWE('t', 0, 'x', with_number("      (IOSTAT value is ", r, ".)"));
      QXTIOS(r);
      fail_traced("E-Error closing unit", "CLFILE", st);
      return;
    }
  }

  int32_t u = unit;
  std::string unused(6, ' ');
  QXUNI2("nottempc", u, unused, step);
  if (step.failed()) {
    if (!fatal) PERET("CLFILE");
    return;
  }
  if (tries > 1) {
    char line[80];
    std::snprintf(line, sizeof line, " [CLFILE. Success with ThisTry=%d. UNIT=%d.]", tries, unit);
    QXTOWE('t', 0, 'x', line);
  }
}

void CLSEQ(int32_t unit, std::string_view action, Status& st) {
  // After an error, or while stopping, every step is still attempted and
  // none of them adds to the report.
  const bool fatal = st.failed() || QXISTP();
  Status quiet;
  Status& step = fatal ? quiet : st;

  bool connected = false;
  QXFLATUN(unit, true, "internal", connected, st);
  if (!fatal && trace_failed(st, "CLSEQ")) return;
  if (connected) {
    QXREW(unit, step);
    if (!fatal && trace_failed(st, "CLSEQ")) return;
  }
  CLFILE(unit, action, st);
  if (!fatal && trace_failed(st, "CLSEQ")) return;
  QXBAS1_SETQXISHAFILE(unit, false, step);
  if (!fatal) trace_failed(st, "CLSEQ");
}

void QXREW(int32_t unit, Status& st) {
  const int32_t r = io::rewind(unit);
  if (r == 0 || failed_on_write(unit, r, "QXREW", st)) return;
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x',
         with_number("   ** ERROR rewinding file attached to unit number ", unit, "."));
  QXTUN(unit);
  QXTOWE('t', 0, 'x', with_number("      (IOSTAT value is ", r, ".)"));
  QXTIOS(r);
  fail_traced("E-ERROR REWINDING FILE", "QXREW", st);
}

void QXBSP(int32_t unit, int32_t count, Status& st) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = io::backspace(unit);
    if (r == 0) continue;
    if (failed_on_write(unit, r, "QXBSP", st)) return;
    Status mine;
    QXTO2(R"(\n  ** ERROR backspacing file attached to unit number %i.)",
          R"(\n     (IOSTAT value is %i.))", "", "", unit, r, mine);
    QXTUN(unit);
    QXTIOS(r);
    fail_traced("E-ERROR backspacing file", "QXBSP", st);
    return;
  }
}

void QXWNDF(int32_t unit, Status& st) {
  const int32_t r = io::end_file(unit);
  if (r == 0 || failed_on_write(unit, r, "QXWNDF", st)) return;
  QXEFER(unit, r, st);
  PERETM("QXWNDF", st);
}

void ENDSEQ(int32_t unit, std::string_view type_word, bool& done, Status& st) {
  done = false;
  const bool binary = word_is(type_word, "header") || word_is(type_word, "unformatted");
  if (!binary && !word_is(type_word, "formatted"))
    return fail_internal("E-UNEXPECTED FILE TYPE", "ENDSEQ", st);

  // One record (or line) passed over; its data is not kept.
  auto pass_one = [&]() {
    if (binary) return io::skip_record(unit);
    char none[1];
    return io::read_line(unit, std::span<char>(none, 0));
  };
  auto read_error = [&](int32_t r) {
    Status mine;
    QXTO2(R"(\n  **STOP since error during read from unit number %i.)",
          R"(\n     (IOSTAT value is %i.))", "", "", unit, r, mine);
    fail_traced("E-Read error", "ENDSEQ", st);
  };

  QXREW(unit, st);
  if (trace_failed(st, "ENDSEQ")) return;
  if (binary) {
    // Records are hopped by their length fields; their data is never read.
    int64_t records = 0;
    if (const int32_t r = io::skip_to_end(unit, records); r != 0) return read_error(r);
    done = true;
    return;
  }
  int64_t count = 0;
  for (;;) {
    const int32_t r = pass_one();
    if (r == io::kEndOfFile) break;
    if (r != 0) return read_error(r);
    ++count;
  }
  QXREW(unit, st);
  if (trace_failed(st, "ENDSEQ")) return;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t r = pass_one();
    if (r == io::kEndOfFile) {
      Status mine;
      QXTO2(R"(\n Premature end-of-file on second pass)",
            R"(  (Unit number is %i, IOSTAT value is %i.))", "", "", unit, r, mine);
      fail_traced("E-Premature EOF", "ENDSEQ", st);
      return;
    }
    if (r != 0) return read_error(r);
  }
  done = true;
}

}  // namespace morvick
