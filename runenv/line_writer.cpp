// The line writers QXTOW and QXTOWE: terminal, LOG and file units.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace morvick {

namespace {

constexpr std::size_t kTerminalCopyMax = 4096;

// The terminal copy of a line (control characters shown as "?") and the
// form's leading blank, kept in the context: nothing is allocated per line.
struct LineWriterBuffers {
  char copy[kTerminalCopyMax + 1];
  char file_line[kTerminalCopyMax + 1];
};

bool is_control(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

// "     (IOSTAT value is <n>.)" with n in 12 columns.
std::string iostat_line(int32_t iostat) {
  char line[64];
  std::snprintf(line, sizeof line, "     (IOSTAT value is %12d.)", iostat);
  return line;
}

void terminal_write_failed(int32_t iostat, Status& st) {
  QXTOWE('t', 0, 'x', "  **ERROR during write to unit *");
  QXTOWE('t', 0, 'x', iostat_line(iostat));
  QXTIOS(iostat);
  st.set("E-WRITE ERROR in QXTOW ");
  PERETM("QXTOW", st);
}

void file_write_failed(int32_t unit, int32_t iostat, Status& st) {
  io::note_failed_write_told(unit);
  char line[80];
  std::snprintf(line, sizeof line, "  ** ERROR during write to unit number%12d", unit);
  QXTOWE('f', 0, 'x', line);
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', " ?? Is the disk full?");
  QXTOWE('f', 0, 'x', iostat_line(iostat));
  QXTUN(unit);
  QXTIOS(iostat);
  st.set("E-WRITE ERROR in QXTOW ");
  PERETM("QXTOW", st);
}

// Whether unit is the LOG's while the LOG is written.
bool is_log_unit(int32_t unit) {
  const char state = qxrcon(run_control::output_state);
  return (state == 'l' || state == 'b') && qxruni(run_integer::log_unit) == unit;
}

// The width check of the LOG and of file units: false after an error.
bool fits(int32_t unit, char form, std::size_t length, Status& st) {
  int32_t width = 0;
  QXWIDE(unit, width, st);
  if (trace_failed(st, "QXTOW")) return false;
  if (width <= 1) {
    fail_internal("E - Output line length too short", "QXTOW", st);
    return false;
  }
  if (form == 'x') --width;
  if (length > static_cast<std::size_t>(width)) {
    fail_internal("E - Character string too long", "QXTOW", st);
    return false;
  }
  return true;
}

// The text with the form's leading blank, in buf (length at most
// kTerminalCopyMax, checked by the callers).
std::string_view with_form(char form, std::string_view text, char* buf) {
  std::size_t n = 0;
  if (form == 'x') buf[n++] = ' ';
  std::memcpy(buf + n, text.data(), text.size());
  return {buf, n + text.size()};
}

}  // namespace

void QXTOW(char dest, int32_t unit, char form, std::string_view text, Status& st) {
  bool to_terminal = false;
  bool to_file = false;
  switch (dest) {
    case 't': to_terminal = true; break;
    case 'u': (unit == 0 ? to_terminal : to_file) = true; break;
    case 'f': to_file = true; break;
    case 'b': to_terminal = to_file = true; break;
    default: fail_internal("E-Unexpected ACT", "QXTOW", st); return;
  }
  if (form != 'a' && form != 'x') {
    fail_internal("E-Unexpected SPACE", "QXTOW", st);
    return;
  }
  if (to_file && !to_terminal) {
    bool connected = false;
    QXFLATUN(unit, true, "internal", connected, st);
    if (st.failed() || !connected) {
      PERET("QXTOW");
      return;
    }
  }
  text = text.substr(0, static_cast<std::size_t>(KRSLL(text)));
  LineWriterBuffers& b = ctx().part<LineWriterBuffers>();
  if (to_terminal) {
    char letter = 'n';
    int32_t log_unit = 0;
    QXLOG(letter, log_unit, st);
    if (trace_failed(st, "QXTOW")) return;
    if (text.size() > kTerminalCopyMax) {
      QXTOWE('t', 0, 'x', " N1=" + std::to_string(text.size()));
      fail_internal("E-TempString is too short", "QXTOW", st);
      return;
    }
    int32_t replaced = 0;
    std::size_t n = 0;
    if (form == 'x') b.copy[n++] = ' ';
    for (char c : text) {
      if (is_control(c)) {
        c = '?';
        ++replaced;
      }
      b.copy[n++] = c;
    }
    qxtoxx().count += replaced;
    const std::string_view line(b.copy, n);
    if (letter == 'n' || letter == 'b') {
      if (!terminal().write_line(line)) {
        terminal_write_failed(io::kTerminalFailed, st);
        return;
      }
    }
    if (letter == 'l' || letter == 'b') {
      if (!fits(log_unit, form, text.size(), st)) return;
      if (const int32_t r = io::write_line(log_unit, line)) {
        log_write_failed(log_unit, r, st);
        return;
      }
    }
  }
  if (to_file) {
    if (!fits(unit, form, text.size(), st)) return;
    if (const int32_t r = io::write_line(unit, with_form(form, text, b.file_line))) {
      if (is_log_unit(unit)) {
        log_write_failed(unit, r, st);
      } else {
        file_write_failed(unit, r, st);
      }
      return;
    }
  }
}

void log_write_failed(int32_t unit, int32_t iostat, Status& st) {
  Status mine;
  QXSLOG(false, unit, 'n', mine);
  std::string name;
  if (io::full_name(unit, name)) {
    failed_log().name = name;
    failed_log().announced = false;
  }
  file_write_failed(unit, iostat, st);
  // What reached the file stays: the run up to the line before.
  (void)io::close(unit);
}

void QXTOWE(char dest, int32_t unit, char form, std::string_view text) {
  const std::size_t keep = std::max<std::size_t>(static_cast<std::size_t>(KRSLL(text)), 1);
  std::string line;
  if (form == 'x') line = " ";
  line += text.empty() ? std::string_view(" ") : text.substr(0, keep);
  if (dest == 'f' || (dest == 'u' && unit != 0)) {
    (void)io::write_line(unit, line);
    return;
  }
  // The terminal, and the LOG as the output state says.  Any letter but 'l'
  // reaches the terminal, so that no report is lost before start-up has
  // set the position.
  const char letter = qxrcon(run_control::output_state);
  if (letter != 'l') (void)terminal().write_line(line);
  if (letter == 'l' || letter == 'b') (void)io::write_line(qxruni(run_integer::log_unit), line);
}

void QXWIDE(int32_t unit, int32_t& width, Status& st) {
  int32_t u = unit;
  QXUNIT("width", u, st);
  if (trace_failed(st, "QXWIDE")) return;
  width = u;
}

}  // namespace morvick
