// The counters of the range-check and assertion warnings, and the
// accuracy summaries of a simulation, set at the start of the run.
#ifndef MORVICK_SIMULATION_WARNING_COUNTERS_H
#define MORVICK_SIMULATION_WARNING_COUNTERS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The print limits of the range-check warnings on initial, updated and
// extrapolated values (KVRCW1) become 5 and their counts 0; the assertion
// warnings of KVBAS1: print limit 5, count 0, second limit 20.  KVRCW1's
// automatic_accuracy stays.
void KVIRWA(Status& st);

// The summary of the range-check warnings (initial, updated and
// extrapolated values) and of the assertion warnings at the end of a run;
// silent when there were none.
void KVERWA(Status& st);

// The accuracy-summary texts (QXACCSUM): action "i" empties them; "w"
// writes them to the Header Array file on out_unit as headers "ACSV"
// (variables) and "ACSD" (updated data); "rw" copies those headers, where
// present, from the file on in_unit to the one on out_unit.  The echo of
// header writes is off meanwhile.
void QXWIACS(std::string_view action, int32_t out_unit, int32_t in_unit, Status& st);

}  // namespace morvick

#endif
