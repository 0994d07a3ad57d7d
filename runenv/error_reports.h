// Internal-error banner, standard failure reports and coded checks.
#ifndef MORVICK_RUNENV_ERROR_REPORTS_H
#define MORVICK_RUNENV_ERROR_REPORTS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Sets the internal-error flag (exit code 4) and writes the fatal-error
// banner to the unit (0 = terminal).  Does not touch any status.
void QXPGER(int32_t unit);

}  // namespace morvick

#endif
