// Helpers of the message writers: the control-character filter, the
// diagnostic lines about units and I/O status values, integer lists.
#include <cstdio>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"

namespace morvick {

// Blanking comes before the control-character test, so a character in to_blank becomes a blank and
// is never counted. What is then below 32 or equal to 127, unless allowed, gives way to
// replacement: a, tab, b with '?' and both sets empty gives "a?b", first 2, count 1. With copy
// false the text is only examined and out stays untouched.
void QXRMCC2(std::string_view text, std::string_view to_blank, std::string_view allowed,
             char replacement, bool copy, std::string& out, bool& found, int32_t& first,
             int32_t& count, Status& st) {
  found = false;
  first = 0;
  count = 0;
  // out is written by index and never grown, so it must already be as long as text; whatever it
  // has beyond that is blanked at the end.
  if (copy && out.size() < text.size()) {
    st.set("E-OUTSTR not long enough");
    QXPGER(0);
    PERETM("QXRMCC2", st);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (to_blank.find(c) != std::string_view::npos) c = ' ';
    // Taken as unsigned, so that bytes above 127 do not come out negative and pass for control
    // characters where char is signed.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 32 || u == 127) && allowed.find(c) == std::string_view::npos) {
      c = replacement;
      ++count;
      if (!found) first = static_cast<int32_t>(i + 1);
      found = true;
    }
    if (copy) out[i] = c;
  }
  if (copy) std::fill(out.begin() + static_cast<std::ptrdiff_t>(text.size()), out.end(), ' ');
}

void QXRMCC(std::string_view text, std::string_view to_blank, std::string_view allowed,
            std::string& out, bool& found, int32_t& first, Status& st) {
  int32_t count = 0;
  QXRMCC2(text, to_blank, allowed, ' ', true, out, found, first, count, st);
  if (trace_failed(st, "QXRMCC")) return;
}

void QXTIOS(int32_t iostat) {
  const std::string text = io::iostat_text(iostat);
  if (all_blank(text)) return;
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', "%% Tarnu error message is:");
  QXTOWE('t', 0, 'x', text.substr(0, 1024));
  QXTOWE('t', 0, 'x', " ");
}

void QXTUN(int32_t unit) {
  // The description lookup has its own status, so a failure there costs only the unit line and
  // leaves the caller's error state alone.
  Status private_st;
  std::string description(6, ' ');
  int32_t u = unit;
  QXUNI2("desc", u, description, private_st);
  if (!private_st.failed() && !all_blank(description))
    QXTOWE('t', 0, 'x', "  [Unit is " + description + "]");
  std::string name;
  if (!io::full_name(unit, name)) return;
  if (name.size() > 512) name.resize(512);
  QXTOWE('t', 0, 'x', "  File is: " + name);
  QXTOWE('t', 0, 'x', " ");
}

void QXFLATUN(int32_t unit, bool report, std::string_view kind, bool& connected, Status& st) {
  connected = io::connected(unit);
  if (connected || !report) return;
  char line[80];
  // When st has already failed only the lines are written: st keeps the earlier error instead of
  // having it replaced by this one.
  if (QXISTP() || st.failed()) {
    std::snprintf(line, sizeof line, " [QXFLATUN. %%%% There is no file connected to unit %6d]",
                  unit);
    QXTOWE('t', 0, 'x', line);
    QXTUN(unit);
    return;
  }
  std::snprintf(line, sizeof line, " [ %%%% There is no file connected to unit %6d]", unit);
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', line);
  QXTUN(unit);
  st.set("E-No file connected to unit");
  if (!fequal(kind.substr(0, 5), "fatal")) QXPGER(0);
  PERETM("QXFLATUN", st);
}

// The values read before a stop stay in values, with count telling how many. "3,5" gives count 2
// and all_read true; "3,5," gives count 2 as well, but the empty item after the last comma leaves
// all_read false without an error status.
void QXPLI(std::string_view text, int32_t max_count, int32_t& count, std::span<int32_t> values,
           bool& all_read, Status& st) {
  count = 0;
  all_read = false;
  const std::string_view t = sig(text);
  if (t.size() > 128) {
    st.set("E-TempString is not long enough");
    QXPGER(0);
    PERETM("QXPLI", st);
    return;
  }
  std::size_t p = 0;
  for (;;) {
    std::size_t comma = t.find(',', p);
    if (comma == std::string_view::npos) comma = t.size();
    const std::string_view item = t.substr(p, comma - p);
    if (item.empty()) return;  // "," at the start of what is left
    // Tested only once a further item is there, so a list of exactly max_count items passes.
    if (count >= max_count || static_cast<std::size_t>(count) >= values.size()) {
      st.set("E-MaxNumValues is not large enough");
      QXPGER(0);
      PERETM("QXPLI", st);
      return;
    }
    bool valid = false;
    int32_t value = -1;
    QXCTIP(item, valid, value, st);
    if (trace_failed(st, "QXPLI")) return;
    if (!valid) return;
    values[static_cast<std::size_t>(count++)] = value;
    if (comma == t.size()) break;
    p = comma + 1;
  }
  all_read = true;
}

}  // namespace morvick
