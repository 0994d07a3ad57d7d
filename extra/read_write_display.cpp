#include "extra/read_write_display.h"

#include "runenv/placeholder.h"

namespace morvick {

void KRSRWD(std::string_view, bool&, CheckedWrite&, Status& st) { not_yet_built("KRSRWD", st); }
void KRCD3T(int32_t, std::string_view, Status& st) { not_yet_built("KRCD3T", st); }

}  // namespace morvick
