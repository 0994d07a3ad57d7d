/*
 * Turns failed checks on data files and on callers' arguments into terminal lines, a stored status
 * and a trace. The Status passed in carries the outcome: each message that can fail is followed by
 * a test of it, and the bool results tell the caller whether to go on. A small table kept in the
 * run context remembers the last header noted for a unit, so that code which knows only the unit
 * number can still name the header in its report. That works only if note_header_read is called as
 * headers are read, before the records after them.
 */
#include "datafiles/record_checks.h"

#include <array>
#include <limits>
#include <string>

#include "datafiles/array_descriptions.h"
#include "datafiles/header_records.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

void write_damaged_line(int32_t unit, std::string_view header) {
  write_data_file_line(unit, header, "is damaged or not a file of this kind.");
}

void write_data_file_line(int32_t unit, std::string_view header, std::string_view what) {
  std::string name;
  // A unit whose file name cannot be had is still identified by its number, as "unit 12", so the
  // line is written either way.
  if (!io::full_name(unit, name)) name = "unit " + std::to_string(unit);
  const std::size_t used = header.find_last_not_of(' ');
  // Trailing blanks are dropped: for "AB  " the last non-blank is at 1, so 2 characters stay. A
  // header of blanks gives npos, becomes empty, and its part of the line is left out.
  header = header.substr(0, used == std::string_view::npos ? 0 : used + 1);
  std::string line = " %% Data file '" + name + "'";
  if (!header.empty()) line += ": header '" + std::string(header) + "'";
  line += ' ';
  line += what;
  QXTOWE('t', 0, 'x', line);
}

void fail_table_damaged(int32_t unit, std::string_view header, std::string_view what,
                        std::string_view status_text, std::string_view routine, Status& st) {
  write_table_damaged_line(unit, header, what);
  fail_traced(status_text, routine, st);
}

void write_table_damaged_line(int32_t unit, std::string_view header, std::string_view what) {
  std::string name;
  if (!io::full_name(unit, name)) name = "unit " + std::to_string(unit);
  std::string line = " %% The Auxiliary Table file '" + name + "' is damaged: ";
  line += header;
  line += ' ';
  line += what;
  line += '.';
  QXTOWE('t', 0, 'x', line);
}

namespace {

// The header record read last on each unit, with the file it was read from.
// Noted at every header of every walk: the strings keep their room, so a
// note copies a few bytes and allocates nothing once warm.
struct HeadersRead {
  // The file name is kept beside the header because a unit can be connected to another file later;
  // a header noted for the earlier file must not be reported for the new one.
  struct Entry {
    std::string file;
    std::string header;
  };
  std::array<Entry, 291> by_unit;  // units 0 to 290
};

// A unit outside the table has no entry. Callers must test for null: noting then does nothing and
// looking up answers an empty string.
HeadersRead::Entry* entry_of(int32_t unit) {
  auto& by_unit = ctx().part<HeadersRead>().by_unit;
  if (unit < 0 || static_cast<std::size_t>(unit) >= by_unit.size()) return nullptr;
  return &by_unit[static_cast<std::size_t>(unit)];
}

}  // namespace

void note_header_read(int32_t unit, std::string_view header) {
  HeadersRead::Entry* e = entry_of(unit);
  if (e == nullptr) return;
  // When the name cannot be had, the old one is cleared, so the new header is not paired with the
  // file noted before it.
  if (!io::full_name(unit, e->file)) e->file.clear();
  e->header.assign(header);
}

std::string header_read_on(int32_t unit) {
  const HeadersRead::Entry* e = entry_of(unit);
  std::string now;
  // The name is asked for again at lookup and compared with the noted one; a closed or reconnected
  // unit therefore yields no header rather than a stale one.
  if (e == nullptr || e->header.empty() || !io::full_name(unit, now) || now != e->file) return {};
  return e->header;
}

void fail_damaged(int32_t unit, std::string_view status_text, std::string_view routine,
                  Status& st) {
  // The string returned by header_read_on lives until the whole call ends, so the view taken of it
  // stays valid inside the longer form.
  fail_damaged(unit, header_read_on(unit), status_text, routine, st);
}

bool file_value_holds(bool holds, int32_t unit, std::string_view code, std::string_view routine,
                      Status& st) {
  // The header is looked up only after a failure, so a check that holds costs no string copies.
  return holds || file_value_holds(false, unit, header_read_on(unit), code, routine, st);
}

void fail_damaged(int32_t unit, std::string_view header, std::string_view status_text,
                  std::string_view routine, Status& st) {
  write_damaged_line(unit, header);
  fail_traced(status_text, routine, st);
}

bool file_value_holds(bool holds, int32_t unit, std::string_view header, std::string_view code,
                      std::string_view routine, Status& st) {
  if (holds) return true;
  // DCDEV puts its text in a status of its own; st is set only by fail_damaged, after the terminal
  // line is written.
  Status coded;
  DCDEV(code, coded);
  fail_damaged(unit, header, coded.significant(), routine, st);
  return false;
}

void check_not_greater(int64_t a, int64_t b, std::string_view code, Status& st) {
  if (a <= b) return;
  // Values beyond the 32-bit range are shown at its ends; the check must
  // fail all the same.
  int32_t shown_a = sat32(a), shown_b = sat32(b);
  // Since a > b, this is true only when both were cut to the same end. With a = 5000000000 and b =
  // 3000000000 both show 2147483647, and b is then shown as 2147483646. At the low end a is first
  // raised by one, as subtracting from the minimum would overflow.
  if (shown_a <= shown_b) {
    if (shown_a == std::numeric_limits<int32_t>::min()) ++shown_a;
    shown_b = shown_a - 1;
  }
  TSTLEI(shown_a, shown_b, code, st);
}

void check_equal(int64_t a, int64_t b, std::string_view code, Status& st) {
  if (a == b) return;
  int32_t shown_a = sat32(a), shown_b = sat32(b);
  // Two different values cut to the same end would pass TSTEQI: 5000000000 and 3000000000 both
  // become 2147483647, so the second is shown as 0.
  if (shown_a == shown_b) shown_b = shown_a == 0 ? 1 : 0;
  TSTEQI(shown_a, shown_b, code, st);
}

bool explain_parameters(std::string_view routine, Status& st) {
  QXTO1(R"(   (You may be able to do this by increasing one or more\n%s)",
        "    parameter values, as declared in the main program.)", 0, st);
  return !trace_failed(st, routine);
}

void matrix_sizes_differ(int32_t unit, std::string_view header, std::string_view on_file, int32_t file_rows,
                         int32_t file_cols, int32_t nrows, int32_t ncols,
                         std::string_view routine, Status& st) {
  // If one of these messages cannot be written, that failure is what st keeps and the size
  // mismatch is not stored.
  QXTO1(R"(\n  ** Unable to read matrix with header '%s'.)", header, 0, st);
  if (trace_failed(st, routine)) return;
  QXTO2I(on_file, R"(\n    %i rows and %i columns.)", file_rows, file_cols, st);
  if (trace_failed(st, routine)) return;
  QXTO2I(R"(  This does not match the specified size of)", R"(\n    %i rows and %i columns.)",
         nrows, ncols, st);
  if (trace_failed(st, routine)) return;
  fail_naming_file(unit, "E-SIZES DO NOT MATCH", routine, st);
}

bool arguments_hold(std::initializer_list<ArgumentCheck> checks, std::string_view routine,
                    Status& st) {
  for (const ArgumentCheck& c : checks) {
    TSTLEI(c.low, c.high, c.code, st);
    if (trace_failed(st, routine)) return false;
  }
  return true;
}

bool buffer_matches(std::string_view expected, std::string_view buffer, std::string_view code,
                    std::string_view routine, Status& st) {
  // Only the lengths are compared, not the characters.
  TSTEQI(static_cast<int32_t>(expected.size()), static_cast<int32_t>(buffer.size()), code, st);
  return !trace_failed(st, routine);
}

bool block_call_holds(int32_t row0, int32_t col0, std::string_view expected,
                      std::string_view buffer, std::string_view routine, Status& st) {
  // The buffer is looked at only when both positions hold, so st keeps the first failure. A row0
  // of 0 fails as 1 <= 0.
  return arguments_hold({{1, row0, "E 1 110"}, {1, col0, "E 1 120"}}, routine, st) &&
         buffer_matches(expected, buffer, "E 1 150", routine, st);
}

bool storage_holds(int64_t declared, std::size_t held, std::string_view routine, Status& st) {
  // A declared size of zero or less asks for no entries and holds. It must be tested before the
  // cast, which would turn -1 into a huge unsigned number.
  if (declared <= 0 || static_cast<uint64_t>(declared) <= held) return true;
  fail_internal("E-Storage smaller than its declared size", routine, st);
  return false;
}

void name_failed_read(int32_t unit, std::string_view header) {
  if (!all_blank(header)) {
    // A separate status keeps a failure to write this line away from the caller, who is about to
    // store the read failure itself.
    Status mine;
    QXTO1(R"(\n Error when header is: %t)", header, 0, mine);
  }
  QXTUN(unit);
}

void fail_naming_file(int32_t unit, std::string_view status_text, std::string_view routine,
                      Status& st) {
  QXTUN(unit);
  fail_traced(status_text, routine, st);
}

void report_record_read_failure(int32_t unit, int32_t iostat, std::string_view routine,
                                Status& st) {
  // Both branches keep one order: explanation, header and file, then the stored status with its
  // trace. QXTIOS is called only for errors, not for the end of the file.
  if (iostat == io::kEndOfFile) {
    QXTO2I(R"(\n  **STOP since end of file reached during)",
           R"(\n    a read statement from unit number %i.)", unit, 0, st);
    if (trace_failed(st, routine)) return;
    name_failed_read(unit, header_read_on(unit));
    fail_traced("E--END OF FILE DURING READ", routine, st);
  } else {
    QXTO2I(R"(\n  **STOP since error during read from unit number %i.)",
           R"(\n     (IOSTAT value is %i.))", unit, iostat, st);
    if (trace_failed(st, routine)) return;
    name_failed_read(unit, header_read_on(unit));
    QXTIOS(iostat);
    fail_traced("E--READ ERROR", routine, st);
  }
}

void report_read_failure(int32_t unit, int32_t iostat, Status& st) {
  report_read(unit, iostat, st);
  const std::string header = header_read_on(unit);
  if (!header.empty()) {
    // By now st holds the outcome of report_read, so the extra line gets its own status.
    Status mine;
    QXTO1(R"(\n Error when header is: %t)", header, 0, mine);
  }
}

bool read_ok(int32_t unit, int32_t iostat, std::string_view routine, Status& st) {
  if (iostat == 0) return true;
  report_read_failure(unit, iostat, st);
  PERET(routine);
  return false;
}

bool find_described(int32_t unit, std::string_view header, std::string& long_name,
                    std::string& type, std::string& storage, Extents7& sizes,
                    std::string_view routine, Status& st) {
  int32_t ndim = 0;
  HaExtraInfo info;
  // The size counts trailing blanks too, so a short name padded to 40 characters also allows a
  // long header. The ndim and info read here are dropped.
  return find_described(unit, header, header.size() >= 40, long_name, type, storage, ndim, sizes,
                        info, routine, st);
}

bool find_described(int32_t unit, std::string_view header, bool long_allowed,
                    std::string& long_name, std::string& type, std::string& storage, int32_t& ndim,
                    Extents7& sizes, HaExtraInfo& info, std::string_view routine, Status& st) {
  bool found = false;
  // A search that fails and a search that finds nothing are different outcomes: the first shows in
  // st, the second only in found.
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, routine)) return false;
  if (!found) {
    QXTO1(R"(\n There is no header '%s' on the file.)", header, 0, st);
    if (trace_failed(st, routine)) return false;
    QXTUN(unit);
    fail_traced("E-HEADER NOT FOUND", routine, st);
    return false;
  }
  // Both strings are set to their fixed lengths before RDR2HAV2 gets them, whatever the caller
  // passed; long_name goes in at the length the caller gave it.
  type.assign(2, ' ');
  storage.assign(4, ' ');
  bool version2 = false;
  RDR2HAV2(unit, type, storage, 7, ndim, sizes, long_name, header, long_allowed, false, version2,
           info, st);
  return !trace_failed(st, routine);
}

bool explain_type_found(std::string_view line, std::string_view header, std::string_view routine,
                        Status& st) {
  QXTO(line, st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"(  at header '%s'.)", header, 0, st);
  return !trace_failed(st, routine);
}

void expected_other_data(int32_t unit, std::string_view header, std::string_view wanted,
                         std::string_view found, std::string_view routine, Status& st) {
  // One text serves both the message and the status, so they cannot disagree: wanted "integer" and
  // found "real" store "E-Expected integer data, found real data".
  const std::string what =
      "Expected " + std::string(wanted) + " data, found " + std::string(found) + " data";
  if (!explain_type_found(R"(\n )" + what, header, routine, st)) return;
  fail_naming_file(unit, "E-" + what, routine, st);
}

}  // namespace morvick
