// Quantifiers of the write and display statements: "(ALL, index, set)".
// Each makes its index active for the rest of the statement (the active
// indices of the checking context) and gives it its number in the checking
// pass's index-name table, one number per name in all statements of a run.
//
//   QuantifierRead q;
//   KRSGQ("wr", q, false, st);
//   if (trace_failed(st, "KRSDEM")) return;
//   if (q.end_of_statement || q.bad) ...   // reported; abandon the statement
#ifndef MORVICK_EXTRA_QUANTIFIERS_H
#define MORVICK_EXTRA_QUANTIFIERS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Activates the index `name` (as read, at store position `position`):
// reports a name not beginning with a letter, one over 12 characters and
// one already active in the statement, pushes it onto the active indices
// and gives its number in the index-name table (appending a new name).
// An eighth active index is the user's error " At most 7 quantifiers are
// allowed in one statement."; it is not pushed and index_number is 0.
void KRSMIX(std::string_view name, int64_t position, int32_t& index_number, Status& st);

// What one quantifier gave.
struct QuantifierRead {
  bool end_of_statement = false;
  bool bad = false;  // wrong (reported unless quiet)
  std::string index_name;
  int32_t index_number = 0;
  std::string set_name;
  int32_t set_number = 0;  // 0 for an unknown set
  bool condition_follows = false;
  bool pushed = false;  // the index took an active entry
};

// Reads one quantifier of a statement of kind IGTYPE from the "(" on.
// With quiet nothing is reported.  A correct quantifier, in a checking run
// without errors and a statement kind that keeps tokens, appends "op" ALL,
// "in" and "st" to the token records.
void KRSGQ(std::string_view IGTYPE, QuantifierRead& q, bool quiet, Status& st);

}  // namespace morvick

#endif
