// The coefficient-value files of a run (SLC, CVL, UDC), the stored
// Equations file and the coefficient values of a BCV file.  Not built yet:
// each fails loudly ("Not yet built").
#ifndef MORVICK_SOLUTION_COEFFICIENT_VALUE_FILES_H
#define MORVICK_SOLUTION_COEFFICIENT_VALUE_FILES_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Writes the coefficient-value files of kind ("slc     ", "udctmp  ") with
// the post-simulation choice ("all     ", "notstss ") for calculation
// kmstsl.
void KVWACV(std::string_view caller, std::string_view choice, std::string_view kind, int32_t kmstsl,
            Status& st);
// Reads the stored Equations file on unit: the variables of the condensed
// model, its rows, nonzeros and columns.
void RDNEQ(int32_t unit, int32_t kind, std::string_view text, int32_t& variables, int32_t& rows,
           int32_t& nonzeros, int32_t& columns, Status& st);
// Reads the coefficient values from the BCV file on unit.
void KVRWCV(int32_t unit, Status& st);

}  // namespace morvick

#endif
