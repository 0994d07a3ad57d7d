// Placeholders for operations that a later piece of work builds.
//
// A call to an operation that is not built yet goes through its real name
// and signature; the body is one call of not_yet_built(), which writes
//   " %% <NAME> is not yet built in this program."
// sets the status "E-Not yet built: <NAME>", raises the internal-error
// flag (the run ends with exit code 4) and writes the trace.  Never a
// silent no-op.
//
//   void QXCVBF(int32_t unit, ..., Status& st) { not_yet_built("QXCVBF", st); }
#ifndef MORVICK_RUNENV_PLACEHOLDER_H
#define MORVICK_RUNENV_PLACEHOLDER_H

#include <string_view>

#include "runenv/status.h"

namespace morvick {

void not_yet_built(std::string_view name, Status& st);

}  // namespace morvick

#endif
