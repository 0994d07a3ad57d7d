#include "extra/semantic_errors.h"

#include "runenv/placeholder.h"

namespace morvick {

void KRSME2(const CheckedStatement&, Status& st) { not_yet_built("KRSME2", st); }

}  // namespace morvick
