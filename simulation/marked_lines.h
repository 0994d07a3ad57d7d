// A user's line shown back with a "?" under the column in error.
#ifndef MORVICK_SIMULATION_MARKED_LINES_H
#define MORVICK_SIMULATION_MARKED_LINES_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Writes line (trailing blanks cut) and below it a marker line: a tab where
// line holds one, a blank elsewhere, and "?" in column.  Coded check
// column <= most ("E 1 410"), traced under routine.
void show_marker(std::string_view line, int32_t column, int32_t most, std::string_view routine,
                 Status& st);

// show_marker with the limit 512, then the reason (trailing blanks cut).
void show_marked_line(std::string_view line, int32_t column, std::string_view reason,
                      std::string_view routine, Status& st);

}  // namespace morvick

#endif
