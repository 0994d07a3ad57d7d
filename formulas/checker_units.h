// The units of the statement checkers (UNITS1).
//
// The checkers of the extra statements on the Command file keep here the
// units their output goes to; the token writers and readers of this folder
// and the expression text writer read them.  The words this folder reads
// are named; the others have no use here.  The checkers own and set the
// words; all are 0 at load.
//
//   const int32_t token_unit = units1().token_unit;
#ifndef MORVICK_FORMULAS_CHECKER_UNITS_H
#define MORVICK_FORMULAS_CHECKER_UNITS_H

#include <array>
#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// The words in their order (the word number first), named as the
// checking pass's own copy of them (ExtraChecking) names them.
struct UNITS1 {
  std::array<int32_t, 2> unused1_to_2{};    // 1 and 2 not used
  int32_t inf_unit = 0;                     // 3 the checkers' information (INF) file:
                                            //   messages of the checkers and the second
                                            //   internal-error banner of KRTOIX
  int32_t token_unit = 0;                   // 4 the direct-access scratch unit that
                                            //   receives a statement's token records, 0
                                            //   when they go into the in-memory record
                                            //   array (MMREC)
  std::array<int32_t, 6> unused5_to_10{};   // 5 to 10 not used
  int32_t ELTUN = 0;                        // 11 the direct-access scratch unit of element
                                            //   names, one 12-character record per
                                            //   element position
  std::array<int32_t, 5> unused12_to_16{};  // 12 to 16 not used
};
inline UNITS1& units1() { return ctx().part<UNITS1>(); }

}  // namespace morvick

#endif
