// Writing values to text data files and the terminal.
#ifndef MORVICK_DATAFILES_TEXT_DATA_WRITER_H
#define MORVICK_DATAFILES_TEXT_DATA_WRITER_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// One row of reals as lines of numbers, 5 to a line (4 with labels).
// Destination as for QXTOG: 't' terminal, 'f' the unit, 'b' both, 'u' the
// unit or the terminal when the unit is 0.  values[first-1], then every
// stride-th, count of them.  set_flags holds one character per set ('k'
// when its element names are known); set_first the position of each set's
// first element in element_names.
void QXOARE(char dest, int32_t unit, int32_t unused1, std::span<const float> values,
            int32_t first, int32_t count, int32_t stride, bool labelled, bool element_names_ok,
            bool always_label, char row_name, char column_name, int32_t row_set,
            int32_t row_index, int32_t column_set, int32_t unused2, std::string_view set_flags,
            std::span<const int32_t> set_first, int32_t unused3, TextArrayView element_names,
            Status& st);

}  // namespace morvick

#endif
