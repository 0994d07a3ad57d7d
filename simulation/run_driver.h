// The start of every updated coefficient in the updated-value memory, which
// the main program computes after the preliminary pass.  The simulation's
// other operations around the passes are in their own headers: the reset
// before the preliminary pass, the closure and the shocks of each pass
// (simulation/closure_shocks.h, simulation/pass_shocks.h), the step results
// and shock check (simulation/step_results.h, simulation/shock_check.h),
// the complementarity runs (simulation/complementarity_runs.h).
#ifndef MORVICK_SIMULATION_RUN_DRIVER_H
#define MORVICK_SIMULATION_RUN_DRIVER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The start of every updated coefficient in the updated-value memory
// (UCWKST), when the run has a preliminary pass (KVTPRI word 3).
void KVUCWKST(Status& st);

}  // namespace morvick

#endif
