// The checker and action writer of the xset statement.
#ifndef MORVICK_EXTRA_SET_STATEMENT_CHECKER_H
#define MORVICK_EXTRA_SET_STATEMENT_CHECKER_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/status.h"

namespace morvick {

// What the checker of an xset statement gives back for the new set.
struct CheckedSet {
  std::array<int32_t, 3> coefficients{};  // used by the definition (0: none)
  int32_t STISCN = 0;
  int32_t STIECN = 0;
  int32_t STISIN = 0;
  int32_t STIEIN = 0;
  std::string STISTM = std::string(6, ' ');
  std::string STELHD = std::string(4, ' ');
  int32_t STELFN = 0;
  char STFORM = ' ';  // "=" expression, "r" ranked, "e" explicit, ...
  char SSIMPL = ' ';  // form letter of the subsets it implies
};

// Checks an xset statement; when it is correct the set is entry NUMST + 1
// (and NUMST raised), with the subsets and statement entries it implies.
void KRSST(bool& eof, CheckedSet& set, Status& st);

// Writes the action of set setno on the EXS unit.
void KRCDST(int32_t exs_unit, int32_t setno, Status& st);

}  // namespace morvick

#endif
