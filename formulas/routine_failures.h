// The two ways a step of a routine written as a class gives up, each
// answering false so that the step can `return fail("E-...");`.
//
//   class Walk : RoutineFailures {
//    public:
//     explicit Walk(Status& st) : RoutineFailures{"KRRWOV2", st}, st_(st) {}
//     bool step() { if (bad) return fail("E-Bad step"); ... }
//   };
#ifndef MORVICK_FORMULAS_ROUTINE_FAILURES_H
#define MORVICK_FORMULAS_ROUTINE_FAILURES_H

#include <string_view>

#include "runenv/error_reports.h"
#include "runenv/status.h"

namespace morvick {

struct RoutineFailures {
  std::string_view routine;
  Status& failure_status;

  // The internal error `text` of the routine.
  bool fail(std::string_view text) {
    fail_internal(text, routine, failure_status);
    return false;
  }
  // A callee failed: the routine's name joins the trace.
  bool failed_callee() {
    PERET(routine);
    return false;
  }
};

}  // namespace morvick

#endif
