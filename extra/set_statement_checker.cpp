#include "extra/set_statement_checker.h"

#include "runenv/placeholder.h"

namespace morvick {

void KRSST(bool&, CheckedSet&, Status& st) { not_yet_built("KRSST", st); }
void KRCDST(int32_t, int32_t, Status& st) { not_yet_built("KRCDST", st); }

}  // namespace morvick
