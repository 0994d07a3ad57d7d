// The post-simulation letters of sets, subset statements and coefficients.
#ifndef MORVICK_STATEMENTS_POSTSIM_FLAGS_H
#define MORVICK_STATEMENTS_POSTSIM_FLAGS_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// The post-simulation letter ("y" or "n") of subset statement ssno; "n" for
// a number of 0 or less.
void KRSSSP(int32_t ssno, char& letter, Status& st);

}  // namespace morvick

#endif
