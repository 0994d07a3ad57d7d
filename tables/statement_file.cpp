/*
 * Turns bad statement records into a console report plus a failed status. For caller "kv" the
 * marker is a record of its own, so read_statement_marker has to run before read_statement_record
 * fetches the data record that follows it. subset_sets_agree comes after that, once the two set
 * numbers are known. The readers and the comparison answer with a bool, and the fail_ functions
 * write the explanation first and store the status last.
 */
#include "tables/statement_file.h"

#include <algorithm>
#include <string>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "tables/run_file_records.h"

namespace morvick {

bool read_statement_marker(std::string_view caller, int32_t unit, std::string_view kind,
                           std::string_view routine, Status& st) {
  if (caller == "zx") return true;
  if (caller != "kv") {
    fail_internal("E-Unexpected CALLER", routine, st);
    return false;
  }
  char tag[4];
  char found[2];
  if (!read_statement_record(unit, {io::bytes_into(tag), io::bytes_into(found)}, nullptr, routine,
                             st))
    return false;
  // The tag is read just to reach the kind behind it and is not tested.
  if (std::string_view(found, 2) == kind) return true;
  std::string text = "E-Expected ";
  for (char c : kind) text.push_back(ascii_upper(c));
  // Number 0 because the marker carries no statement number to name.
  fail_statement_damaged(unit, 0, text, routine, st);
  return false;
}

bool read_statement_record(int32_t unit, std::span<const io::InBytes> items,
                           int64_t* record_length, std::string_view routine, Status& st) {
  const int32_t r = io::read_record(unit, items, record_length);
  if (r == 0) return true;
  report_record_read_failure(unit, r, routine, st);
  return false;
}

void fail_statement_damaged(int32_t unit, int32_t number, std::string_view status_text,
                            std::string_view routine, Status& st) {
  const std::string which = number != 0 ? "Statement " + std::to_string(number) : "A statement";
  QXTOWE('t', 0, 'x', " %% " + which + " on the Auxiliary Statement file is damaged.");
  QXTUN(unit);
  fail_traced(status_text, routine, st);
}

void fail_statement_disagrees(int32_t number, std::string_view status_text,
                              std::string_view routine, Status& st) {
  const std::string which = number != 0 ? "Statement " + std::to_string(number) : "A statement";
  QXTOWE('t', 0, 'x',
         " %% " + which +
             " of the Auxiliary Statement file disagrees with the Auxiliary Table file."
             " One of them is damaged.");
  QXTUN(kvun1().axsun);
  QXTUN(kvun1().axtun);
  fail_traced(status_text, routine, st);
}

bool subset_sets_agree(int32_t unit, int32_t SSNO, int32_t small, int32_t big,
                       const SetTableView& sets, std::string_view routine, Status& st) {
  // SSNO is tested for being below 1 before the cast to an unsigned type, and against the shorter
  // column, so both lookups below stay in range. With columns of 5 and 4 entries, declaration 5
  // counts as not held.
  if (unit != kvun1().axsun || SSNO < 1 ||
      static_cast<std::size_t>(SSNO) > std::min(sets.small_sets.size(), sets.big_sets.size()))
    return true;
  if (small == sets.small_set(SSNO) && big == sets.big_set(SSNO)) return true;
  QXTO2I(R"( [Subset declaration %i: its sets differ from the tables' SSLS/SSBS.])", R"(\x)",
         SSNO, 0, st);
  if (trace_failed(st, routine)) return false;
  // SSNO numbers a subset declaration, not a statement, so it appears in the line above and 0 is
  // passed here.
  fail_statement_disagrees(0, "E-Unexpected set number", routine, st);
  return false;
}

}  // namespace morvick
