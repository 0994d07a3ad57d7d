// The simulation driver's operations that the main program calls around
// its passes.  KVBPRE and KVUCWKST are built; the others belong to runs
// with a simulation or complementarities, which are not built yet, and
// fail loudly ("Not yet built").
#ifndef MORVICK_SIMULATION_RUN_DRIVER_H
#define MORVICK_SIMULATION_RUN_DRIVER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Before the preliminary pass: the totals of KVTPRI (words 1 and 2) and
// KVTPSI (word 1) become 0; every coefficient gets CSWKST 0 when its
// letter in counted is "y", else -1, and CSDIM slots 1..CSNIND -1 (size
// not yet known) and the rest 1; SSMPST of every subset becomes 0.  The
// tables are the coefficient and subset tables of the context.
void KVBPRE(int32_t numcs, std::string_view counted, int32_t numss, Status& st);

// The start of every updated coefficient in the updated-value memory
// (UCWKST), when the run has a preliminary pass (KVTPRI word 3).
void KVUCWKST(Status& st);

// Not yet built: runs with a simulation or complementarities.  (The
// master's and servant's routines are simulation/servants.h and
// simulation/servant_exchange.h.)
void KVCPEP(Status& st);
void KVCPPR(std::string_view action, Status& st);
void KVPREQ(Status& st);
void KVCVC(char code, Status& st);
void KVBVC1(Status& st);
void KVRESL(Status& st);
void KVPRS(int32_t pass, Status& st);
void KVNEWT(Status& st);
void KVCEPS(Status& st);
void KVCSHS(std::string_view code, int32_t unit, int32_t kmstsl, double start, double length,
            Status& st);
void KVWMVE(Status& st);
void PLRENS(Status& st);

}  // namespace morvick

#endif
