// The arithmetic-error report of a formula.
#ifndef MORVICK_FORMULAS_ARITHMETIC_ERROR_REPORT_H
#define MORVICK_FORMULAS_ARITHMETIC_ERROR_REPORT_H

#include <cstdint>

#include "runenv/status.h"

namespace morvick {

// Reports the arithmetic error of the formula (or statement) whose stored
// records key identifies; ier is the error code (-100 and -120 from the
// run-time arithmetic-problem check).  Leaves a fatal status.
void KVIER(int32_t ier, int32_t key, Status& st);

}  // namespace morvick

#endif
