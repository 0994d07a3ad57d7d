// The intertemporal rules for an argument of a written or displayed
// coefficient: the set the argument ranges over against the set its
// position requires.  Refusals are semantic errors with their explanation;
// sets that are not intertemporal on both sides are left to the
// argument-list checker's subset check.
//
//   KRSITCH(index_set, declared_set, 'i', index_name, x.STMPOSTSIM, position, st);
#ifndef MORVICK_EXTRA_INDEX_RANGES_H
#define MORVICK_EXTRA_INDEX_RANGES_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// ranging and required are set numbers (below 1: nothing is checked).
// kind 'i' an index (named by index_name), 'e' an index expression, 'E' the
// first argument of $POS.  current_postsim "n": subset declarations of the
// post-simulation part do not count.  position: the token's store position.
void KRSITCH(int32_t ranging, int32_t required, char kind, std::string_view index_name,
             char current_postsim, int64_t position, Status& st);

}  // namespace morvick

#endif
