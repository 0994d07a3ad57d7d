// Start-up and stop of the run.
#ifndef MORVICK_RUNENV_START_STOP_H
#define MORVICK_RUNENV_START_STOP_H

#include "runenv/status.h"

namespace morvick {

// The last call of every run: reports what is pending, closes the side
// files and ends the process with its exit code.  Never returns.
[[noreturn]] void QXSTOP(Status& st);

}  // namespace morvick

#endif
