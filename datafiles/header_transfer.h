// Copying one header array from one Header Array file to another.
#ifndef MORVICK_DATAFILES_HEADER_TRANSFER_H
#define MORVICK_DATAFILES_HEADER_TRANSFER_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Copies the array at header (declared 4 or 40 characters) of any type
// (1C, 2I, 2R, RL, RE; FULL or SPSE) from the Header Array file on source
// to the one on target (written at its present position), with its long
// name and, for RE, its set and element information.  Real arrays are
// written by the real-array writer's own rules; an SPSE array that would
// be stored SPSE again goes straight from its position and value lists to
// the same records, without the dense array.  A missing header fails with
// "E-header "<header>" not found".
void QXTRHD(std::string_view header, int32_t source, int32_t target, Status& st);

}  // namespace morvick

#endif
