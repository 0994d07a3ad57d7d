// Opening, closing and positioning files: built by a later piece of work.
#ifndef MORVICK_RUNENV_FILE_OPEN_H
#define MORVICK_RUNENV_FILE_OPEN_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// Rewinds the file on unit; "E-ERROR REWINDING FILE" when that fails.
void QXREW(int32_t unit, Status& st);

}  // namespace morvick

#endif
