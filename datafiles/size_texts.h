// Size texts of arrays, such as 3x1x4.
#ifndef MORVICK_DATAFILES_SIZE_TEXTS_H
#define MORVICK_DATAFILES_SIZE_TEXTS_H

#include <cstdint>
#include <span>
#include <string>

#include "runenv/status.h"

namespace morvick {

// The size text of an array with acdim arguments (0 to 7): the first acdim
// sizes joined by "x" ("1" for none).  buffer keeps its declared length
// (blank padded); used is the number of characters written.
void QXCXSZ(int32_t acdim, std::span<const int32_t, 7> sizes, std::string& buffer, int32_t& used,
            Status& st);
// The worker: sizes 1..count; a negative count first becomes the position
// of the last size that is not 1 (0 when all are 1); count 0 gives "1" and
// count 1.
void QXCXSZ2(int32_t& count, std::span<const int32_t, 7> sizes, std::string& buffer,
             int32_t& used, Status& st);

}  // namespace morvick

#endif
