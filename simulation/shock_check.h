// The check that a calculation's solution reproduces the shocks (KVCSHS).
#ifndef MORVICK_SIMULATION_SHOCK_CHECK_H
#define MORVICK_SIMULATION_SHOCK_CHECK_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// when: "endmstsl" (end of multi-step calculation kmstsl: MSTSOL's totals
// checked against the subinterval's shocks), "endint" (end of subinterval
// ksint: ENDSOL against the shocks so far) or "end" (ENDSOL against the
// whole shocks; each shocked component's ENDSOL value becomes its shock).
// start and length are the subinterval's place in the whole shock.  The
// shock work file is on swkun.  Every shocked component must come out at
// its shock (ratio within 1%, or a difference of at most 0.0002 for shocks
// below 0.0002 in size), every exogenous unshocked one at exactly 0.  A
// disagreement is recorded in SHSOLCHECK1/SHSOLCHECK2 (the first one kept)
// and counted; the status stays blank: the end of the run reports it.
void KVCSHS(std::string_view when, int32_t swkun, int32_t kmstsl, int32_t ksint, double start,
            double length, Status& st);

}  // namespace morvick

#endif
