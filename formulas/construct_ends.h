// The pieces of the end-of-construct handler KRRWOE
// (formulas/operator_handlers.h) that live in their own files.
#ifndef MORVICK_FORMULAS_CONSTRUCT_ENDS_H
#define MORVICK_FORMULAS_CONSTRUCT_ENDS_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// What the sum-condition rearrangement did.
enum class SumConditionOutcome {
  rearranged,     // the value is rebuilt and the sum popped
  general_close,  // nothing changed: KRRWOE closes the sum as any other
  failed,         // the status holds the failure
};

// With EIFLAG on, a real sum ("RSUM" on top of OPSK, `nb` records) whose
// body is a closed IN construct: a condition that does not depend on the
// sum's index moves the sum inside the IN construct; a conjunction whose
// parts do not all depend on it is split between an IN construct around
// the sum and one inside it.  `n1` is the records of the "ESUM" just read.
SumConditionOutcome rearrange_sum_condition(int32_t nb, int32_t n1, Status& st);

}  // namespace morvick

#endif
