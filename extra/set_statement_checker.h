// The checker and action writer of the xset statement.
//
//   bool eof = false;
//   CheckedSet set;
//   KRSST(eof, set, st);          // the read position is after "xset"
//   if (!st.failed() && extra_checking().QXOK) ... set.new_set == NUMST
//   KRCDST(exs_unit, set_number, CURPOSTSIM, set.SZST, size_coefficient, st);
#ifndef MORVICK_EXTRA_SET_STATEMENT_CHECKER_H
#define MORVICK_EXTRA_SET_STATEMENT_CHECKER_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/status.h"

namespace morvick {

// The most element positions one xset statement may form or reserve (an
// expanded range, a copy, a product, the names of an expression, an
// intertemporal reservation): checking a statement never writes more.
inline constexpr int64_t kMaxFormedElements = 10'000'000;
// The most digits after the common stem of a numbered range.
inline constexpr int32_t kMaxRangeDigits = 9;

// What the checker of an xset statement gives back for the new set.
struct CheckedSet {
  // The coefficients the definition uses (0: none): the size coefficient
  // (for a ranked set the coefficient ranked by), then the start and end
  // codes when they are coefficient numbers.
  std::array<int32_t, 3> coefficients{};
  int32_t STISCN = -1;  // start code
  int32_t STIECN = -1;  // end code
  int32_t STISIN = 0;
  int32_t STIEIN = 0;
  std::string STISTM = std::string(6, ' ');
  std::string STELHD = std::string(4, ' ');
  int32_t STELFN = 0;
  char STFORM = ' ';  // "=" equality, "p" product, "r" ranked, "e" expression
  char SSIMPL = ' ';  // form letter of the subsets it implies
  char SZST = 'u';    // size status
  int32_t new_set = 0;      // NUMST after the statement, 0 when none entered
  int32_t last_subset = 0;  // NUMSS after the implied subsets
  bool condition = false;   // the form SET name = (ALL,...)
  int32_t name_count = 0;   // counting mode: set names of an expression
};

// Checks an xset statement (extra_checking() holds the statement, the read
// position after "xset", QXOK and the units); when it is correct the set is
// entry NUMST + 1 (and NUMST raised), its names are on the element-name
// scratch file from ELAD on and TPSTEL (kvtpei().NEL) has grown by its
// size.  eof is true when the statement ended where a token was expected.
void KRSST(bool& eof, CheckedSet& set, Status& st);
// The same in counting mode when COUNTO is true: only the statement's form
// (STFORM, the condition flag) and, for an expression, the number of its
// set names are learnt; no table is touched.  The Command file never
// counts.
void KRSST(bool& eof, CheckedSet& set, bool COUNTO, Status& st);

// Writes the action of set setno on the EXS unit: a marker record (four
// blanks, "st") and the set record that KVST reads, from the set tables
// and the given post-simulation letter, size status and size coefficient.
void KRCDST(int32_t exs_unit, int32_t setno, char postsim, char SZST, int32_t SZCN, Status& st);
// The same for a set that the checking of a write or display added, the
// one-element set of a quoted element: the block's letter, a fixed size
// and no size coefficient.
void KRCDST(int32_t exs_unit, int32_t setno, Status& st);

}  // namespace morvick

#endif
