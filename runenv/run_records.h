// Named records of the run environment.  Each is one struct in the process
// context (runenv/context.h); member initialisers are the load values.
#ifndef MORVICK_RUNENV_RUN_RECORDS_H
#define MORVICK_RUNENV_RUN_RECORDS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// Process-wide flags of the run environment.
struct QXBAS1 {
  int32_t internal_error = 0;      // set by QXPGER, never cleared; exit code 4
  int32_t integer_overflow = 0;    // set by QXINTOP / QXRINTOP
  int32_t arith_fatal = 0;         // arithmetic problems are fatal
  int32_t arith_count = 0;         // arithmetic problems reported so far
};

inline QXBAS1& qxbas1() { return ctx().part<QXBAS1>(); }

}  // namespace morvick

#endif
