// The argument list of a written or displayed coefficient or variable:
// active indices and element names in double quotes, checked against the
// quantifiers and against the object's declared sets; one or two token
// records per argument; then the list as a whole (number of arguments, use
// of every quantifier's index, whether the whole object is covered).
//
//   ArgumentList list;
//   KRSGA("wr", coefficient, 'c', true, true, list, st);
//   if (trace_failed(st, "KRSDEM")) return;
//   if (list.end_of_statement || list.bad) ...   // reported; abandon
#ifndef MORVICK_EXTRA_ARGUMENT_LISTS_H
#define MORVICK_EXTRA_ARGUMENT_LISTS_H

#include <array>
#include <cstdint>
#include <string_view>

#include "runenv/status.h"
#include "tables/model_tables.h"

namespace morvick {


struct ArgumentList {
  bool end_of_statement = false;
  bool bad = false;  // a syntax error or a bad token: abandon the statement
  int32_t count = 0;  // arguments read (0 without a list; may exceed 7)
  // Arguments 1..min(count, 7): 'i' an index (its index number, 0 when not
  // active) or 'e' an element (its position in the set that stands for it,
  // that set in sets; 0 when the element was refused).
  std::array<char, kMaxArguments> kinds{};
  std::array<int32_t, kMaxArguments> numbers{};
  std::array<int32_t, kMaxArguments> sets{};
  char coverage = 's';  // 'a' the whole object, 's' a part
};

// IGTYPE: "wr" or "ds" (the other statement kinds of the model language
// are known by name).  WHICH: 'c' a coefficient, 'v' a variable, ' ' an
// unknown name (CVNO 0).
void KRSGA(std::string_view IGTYPE, int32_t CVNO, char WHICH, bool coverage_switch,
           bool quantifier_use_switch, ArgumentList& list, Status& st);

}  // namespace morvick

#endif
