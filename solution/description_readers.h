// Reading model descriptions back from an existing Equations, Environment
// or Solution file.
#ifndef MORVICK_SOLUTION_DESCRIPTION_READERS_H
#define MORVICK_SOLUTION_DESCRIPTION_READERS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Reads header MODL of the file on unit (written as read_type says, "ha"
// or "4b") into the model name (8 characters), its version number and the
// model identifier (60 characters).
void RMODEL(int32_t unit, bool read_type_known, std::string_view read_type,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st);

}  // namespace morvick

#endif
