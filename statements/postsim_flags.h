// The post-simulation letters of sets, subset statements and coefficients:
// "y" for an object of post-simulation work, "n" for an ordinary one.  Any
// other stored letter is a broken table (an internal error); the output then
// holds the letter found.  A number of 0 or less stands for no object and
// gives "n".
#ifndef MORVICK_STATEMENTS_POSTSIM_FLAGS_H
#define MORVICK_STATEMENTS_POSTSIM_FLAGS_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// STPOSTSIM of set setno.
void KRSSTP(int32_t setno, char& letter, Status& st);
// SSPOSTSIM of subset statement ssno.
void KRSSSP(int32_t ssno, char& letter, Status& st);
// CSPOSTSIM of coefficient csno.
void KRSCSP(int32_t csno, char& letter, Status& st);

}  // namespace morvick

#endif
