// Lookups of set, coefficient and variable names for the checkers of extra
// statements.  Names are compared without regard to case, trailing blanks
// not counting; the first match in table order wins.
#ifndef MORVICK_EXTRA_NAME_LOOKUPS_H
#define MORVICK_EXTRA_NAME_LOOKUPS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The set named `name` (standing at store position `position` of the
// statement being checked) among STNM(1..NUMST): setno, 0 when unknown.
// Unknown: a semantic error and " Unknown set.".  A post-simulation set
// while current_postsim is "n": a semantic error and the post-simulation
// message, setno still given.  With `record` on, list[list_index - 1]
// receives setno (-1 when unknown).  A current_postsim other than "y" or
// "n": "E-Unexpected value of CurrentPostsim:" and the letter (internal).
void KRSMST(std::string_view name, int64_t position, int32_t MMNST, int32_t NUMST,
            TextArrayView STNM, bool record, int32_t list_index, std::span<int32_t> list,
            char current_postsim, int32_t& setno, Status& st);

// The coefficient, else the variable, named `name`: kind 'c' or 'v' (' '
// when neither, number 0, found false, nothing reported); postsim the
// coefficient's letter (blank for a variable or an unknown name).
void KRSMCV(std::string_view name, bool& found, char& kind, int32_t& number, int32_t MMNCS,
            int32_t NUMCS, TextArrayView CSNAM, int32_t MMNVC, int32_t NUMVC,
            TextArrayView VCNAM, char& postsim, Status& st);

// What KRSMCV finds in the loaded model's tables (ZXINC1).
struct ModelObject {
  bool found = false;
  char kind = ' ';  // 'c' a coefficient, 'v' a variable
  int32_t number = 0;
  char postsim = ' ';
};
ModelObject model_object(std::string_view name, Status& st);

}  // namespace morvick

#endif
