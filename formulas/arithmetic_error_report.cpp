#include "formulas/arithmetic_error_report.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVIER(int32_t, int32_t, Status& st) { not_yet_built("KVIER", st); }

}  // namespace morvick
