// The units of the statement checkers (UNITS1).
//
// The checkers of the extra statements on the Command file keep here the
// units their output goes to; the token writers and readers of this folder
// and the expression text writer read them.  Words that this folder reads:
//   3  the checkers' information (INF) file: messages of the checkers and
//      the second internal-error banner of KRTOIX;
//   4  the direct-access scratch unit that receives a statement's token
//      records, 0 when they go into the in-memory record array (MMREC);
//  11  the direct-access scratch unit of element names, one 12-character
//      record per element position.
// The checkers own and set the words; all are 0 at load.
//
//   const int32_t token_unit = units1(4);
#ifndef MORVICK_FORMULAS_CHECKER_UNITS_H
#define MORVICK_FORMULAS_CHECKER_UNITS_H

#include <array>
#include <cstdint>

#include "runenv/context.h"
#include "runenv/positions.h"

namespace morvick {

struct UNITS1 {
  std::array<int32_t, 16> word{};
};
// Word w (1..16).
inline int32_t& units1(int w) { return ctx().part<UNITS1>().word[at(w)]; }

}  // namespace morvick

#endif
