// Element names in double quotes as arguments of a written or displayed
// coefficient.  For a set with fixed elements the name must be one of
// them; for a set whose elements come only at run time the element stands
// as a set of one element (reused, or made with a name "S@...") declared a
// subset of the argument's set.  The new sets and subset relations take
// statement entries "st" and "ss", whose actions the statement's driver
// writes before the statement's own.
//
//   int32_t element = 0, set = 0;
//   KRSCEN(name, declared_set, element, set, x.STMPOSTSIM, position, st);
//   // element 0: refused (reported)
#ifndef MORVICK_EXTRA_ELEMENT_ARGUMENTS_H
#define MORVICK_EXTRA_ELEMENT_ARGUMENTS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// name: the text between the quotes.  s: the argument's set (1..NUMST).
// The names of the sets with fixed elements are on the EL2 file (unit
// ELTUN of the checking context), record r for element r of the store; a
// made set appends its element there.  position: the name's store position
// for the reports.
void KRSCEN(std::string_view name, int32_t s, int32_t& element, int32_t& result_set,
            char current_postsim, int64_t position, Status& st);

}  // namespace morvick

#endif
