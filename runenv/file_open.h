// Opening and closing files on units of the unit table.
#ifndef MORVICK_RUNENV_FILE_OPEN_H
#define MORVICK_RUNENV_FILE_OPEN_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The sequential opener with retries (form "formatted" or "unformatted");
// opened false when no file was opened.
void OPSEQ(int32_t unit, std::string_view name, std::string_view status_word,
           std::string_view form_word, int32_t width_request, int32_t& width_used,
           bool& opened, Status& st);

// Closes a sequential file: rewind, close, Header Array flag false.
void CLSEQ(int32_t unit, std::string_view action, Status& st);

}  // namespace morvick

#endif
