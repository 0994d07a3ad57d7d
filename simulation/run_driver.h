// The simulation driver's operations that the main program calls around
// its passes.  KVUCWKST is built; the others belong to runs with a
// simulation or complementarities, which are not built yet, and fail
// loudly ("Not yet built").  The reset before the preliminary pass, the
// closure and the shocks of each pass are simulation/closure_shocks.h and
// simulation/pass_shocks.h.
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

// Not yet built: runs with a simulation or complementarities.  (The
// master's and servant's routines are simulation/servants.h and
// simulation/servant_exchange.h.)
void KVCPEP(Status& st);
void KVCPPR(std::string_view action, Status& st);

}  // namespace morvick

#endif
