// Skipping stored arrays of chunk records that carry a leading name.
#ifndef MORVICK_DATAFILES_SKIP_ARRAYS_H
#define MORVICK_DATAFILES_SKIP_ARRAYS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Reads and discards n whole arrays from the unit's present position: each
// record of an array begins with the expected name and the count of the
// array's records still to come (this one included).  work (same declared
// length as expected) receives the names read.  Only the name and count of
// each record are transferred.
void SKARB(int32_t unit, int32_t n, std::string_view expected, std::string& work, Status& st);

}  // namespace morvick

#endif
