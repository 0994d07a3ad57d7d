// Reading values in the system's free format from text files and the
// terminal.
#ifndef MORVICK_DATAFILES_TEXT_VALUES_H
#define MORVICK_DATAFILES_TEXT_VALUES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Reads count integers from unit (0: the terminal or Stored-input file) in
// style "qx" (free format) or "ft" (one unformatted record) into
// values[first-1], values[first-1+stride], ...; size is the array's
// declared size.  ok is true when all values were read.
void QXINI2(int32_t unit, std::string_view style, int32_t size, std::span<int32_t> values,
            int32_t first, int32_t count, int32_t stride, bool& ok, Status& st);

}  // namespace morvick

#endif
