// File names.
#ifndef MORVICK_RUNENV_FILE_NAMES_H
#define MORVICK_RUNENV_FILE_NAMES_H

#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The full name of a file from a folder and a relative name.
void QXFLFN(std::string_view directory, std::string_view relative, std::string& full,
            Status& st);

}  // namespace morvick

#endif
