// The command line of the run environment and its words.
#ifndef MORVICK_RUNENV_COMMAND_LINE_H
#define MORVICK_RUNENV_COMMAND_LINE_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The next word of line from position pos: blanks and tabs separate; with
// use_separators each character of separators is a word of its own; with
// quotes a word that begins with a double quote runs to the next one.
void QXGNW3(std::string_view line, int32_t pos, bool use_separators,
            std::string_view separators, bool quotes, bool& found, int32_t& first,
            int32_t& last, Status& st);

}  // namespace morvick

#endif
