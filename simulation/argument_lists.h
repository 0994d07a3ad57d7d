// Argument lists of variables and coefficients: "(COM,REG)",
// "(COM,\"c1\")", with set names, element names in double quotes and
// qualifiers.
#ifndef MORVICK_SIMULATION_ARGUMENT_LISTS_H
#define MORVICK_SIMULATION_ARGUMENT_LISTS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Parses the list in brackets in mode mode ('w' here) against the nsets
// set names; elements_allowed lets an argument be an element name in
// double quotes.  At most max_args arguments: nargs gets their number,
// arg_sets the set of each and arg_elements (12 characters) the element
// names given; syntax_ok, names_ok (every set known) and bracket_ok
// (closing bracket found) tell what was right; writes its own messages.
void CLAS(char mode, std::string_view list, int32_t set_table_size, int32_t nsets,
          TextArrayView set_names, bool elements_allowed, int32_t max_args, int32_t& nargs,
          std::span<int32_t, 7> arg_sets, TextArraySpan arg_elements, bool& syntax_ok,
          bool& names_ok, bool& bracket_ok, bool& qualifiers_ok, Status& st);

}  // namespace morvick

#endif
