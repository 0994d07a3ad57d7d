// The zero-division report of a formula (or another statement that may
// divide by zero): how many divisions of zero by zero, and of a nonzero
// number by zero, were given a default value, and which.  The counting is
// the formula routine's; this only writes.
//
//   KREDZ(zero_by_zero, zxinc1().zero_by_zero, 0, zxinc1().nonzero_by_zero, "fm", st);
//   if (trace_failed(st, "S00004")) return;
#ifndef MORVICK_FORMULAS_ZERO_DIVISION_REPORT_H
#define MORVICK_FORMULAS_ZERO_DIVISION_REPORT_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Writes nothing for a count below 1.  kind "fm" (a formula) gives the
// bracketed lines, any other kind the "%%WARNING." form; a failed write
// ends the report.
void KREDZ(int32_t zero_count, float zero_default, int32_t nonzero_count, float nonzero_default,
           std::string_view kind, Status& st);

}  // namespace morvick

#endif
