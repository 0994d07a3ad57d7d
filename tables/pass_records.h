// The running total of element names that the SET statements keep (the
// totals of the coefficient memories and of the subset maps are in
// tables/run_sizes.h, the pass flags in tables/pass_flags.h).
// One context record, zero (false) at load; the main program sets it per
// pass, tests per case.
#ifndef MORVICK_TABLES_PASS_RECORDS_H
#define MORVICK_TABLES_PASS_RECORDS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

struct KVTPEI {
  int32_t NEL = 0;           // word 1: element-name positions handed out so far
  bool counted = false;      // word 2: names are counted on the preliminary pass
  bool all_counted = false;  // word 3: every run-time total is counted, so declared
                             //         maximum sizes need not be respected now
};
inline KVTPEI& kvtpei() { return ctx().part<KVTPEI>(); }

}  // namespace morvick

#endif
