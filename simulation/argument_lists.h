// Argument lists of variables and coefficients: "(COM,REG)",
// "(COM,\"c1\")", and, where element qualifiers are allowed,
// "(\"c1\":COM,REG)".
//
// CLAS is a small state machine over the words of a text that may come
// whole ('w') or word by word over several calls ('s' then 'c'); its state
// between the calls of one list lives in the context.  A user's fault is
// shown with the text, a "?" under the word and the reason, and reported
// through the ok flag (the text cannot be read further) and the valid flag
// (readable, but something in it is not acceptable); the status is left for
// the caller's own faults.
#ifndef MORVICK_SIMULATION_ARGUMENT_LISTS_H
#define MORVICK_SIMULATION_ARGUMENT_LISTS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Reads the argument list in text against the nsets set names (dim is the
// set table's dimension, not read).  action 's' starts a list that goes on
// in later calls, 'w' is a whole list, 'c' continues the list started.
// elements_allowed: an argument may be an element name in double quotes;
// qualifiers: every element is followed by ":" and a set.  At most max_args
// arguments (arg_sets and arg_texts hold at least max_args entries, texts
// of 12 characters).  narg gets the number of arguments, arg_sets(k) the
// set number, 0 for an element, minus the set for a qualified element, and
// arg_texts(k) the element name.  ended is set, with end_pos the column of
// the ")", when the list has been closed.
void CLAS(char action, std::string_view text, int32_t nsets, int32_t dim, TextArrayView set_names,
          bool elements_allowed, int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets,
          TextArraySpan arg_texts, bool& ok, bool& valid, bool& ended, int32_t& end_pos,
          bool qualifiers, Status& st);
// CLAS against the names of sets 1..sets.count of the set tables (the form
// the program calls; the one above builds the view).
void CLAS(char action, std::string_view text, const SetTableView& sets, bool elements_allowed,
          int32_t max_args, int32_t& narg, std::span<int32_t> arg_sets, TextArraySpan arg_texts,
          bool& ok, bool& valid, bool& ended, int32_t& end_pos, bool qualifiers, Status& st);

}  // namespace morvick

#endif
