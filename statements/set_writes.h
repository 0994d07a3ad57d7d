// Writing sets and GAMS text.
//
//   KVWSE   one set: its element names to a Header Array file (a
//           character array at a header), a text file (character data)
//           or a GAMS text file (a SET statement);
//   KVWASE  every set whose elements are known to one Header Array file,
//           each at its own header;
//   KVWSEG  the GAMS SET statement of one set:
//             SET COM /
//             food
//             mfg
//             /;
//   KVWRIG  a coefficient as a GAMS SCALAR or PARAMETER statement, one
//           line per nonzero value (first argument fastest):
//             PARAMETER EXPTS( COM, REG)  /
//             "food"."usa"    0.150000000000E+01
//             /;
#ifndef MORVICK_STATEMENTS_SET_WRITES_H
#define MORVICK_STATEMENTS_SET_WRITES_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The writers read the set tables' names, labels, sizes, element status,
// post-simulation flags, element headers, first positions and element
// names (model_set_view() for the loaded model).
// form 'h', 't' or 'g'.
void KVWSE(char form, int32_t unit, int32_t setno, const SetTableView& t,
           std::string_view header, std::string_view long_name, Status& st);

void KVWASE(char form, int32_t unit, bool first_pass, bool postsim_pass3,
            const SetTableView& t, Status& st);

void KVWSEG(int32_t unit, int32_t setno, const SetTableView& t, Status& st);

// The values of a GAMS write: type 'r' reads reals, 'i' integers; both
// flat with the first argument fastest, of the counts SSZ of the
// argument sets.
struct GamsValues {
  char type = 'r';
  int32_t nargs = 0;
  Extents7 sets{};
  std::span<const float> reals;
  std::span<const int32_t> integers;
};

// SETDN: one letter per set, 'n' until the set's SET statement is on the
// file, then 'w'.  text: placed before the opening "/".
void KVWRIG(int32_t unit, const GamsValues& v, std::string_view name, const SetTableView& t,
            bool echo, bool sets_first, std::string& SETDN, bool parentheses,
            std::string_view text, Status& st);

// A value as GAMS reads it: exponent form with 12 decimals, the leading
// "0." shown, right-justified in 20 characters ("  0.150000000000E+01").
std::string gams_number(double value);

// The done letters of each logical file written as GAMS text this run.
struct GamsSetsDone {
  std::vector<std::pair<int32_t, std::string>> files;  // logical file, SETDN
};
inline GamsSetsDone& gams_sets_done() { return ctx().part<GamsSetsDone>(); }
// The letters of logical file `file`, all 'n' the first time it is asked.
std::string& gams_sets_done_of(int32_t file, int32_t numst);

}  // namespace morvick

#endif
