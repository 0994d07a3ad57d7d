#include "extra/file_subset_transfer.h"

#include "runenv/placeholder.h"

namespace morvick {

void KRSFL(bool&, Status& st) { not_yet_built("KRSFL", st); }
void KRSSS(bool&, int32_t&, std::string&, Status& st) { not_yet_built("KRSSS", st); }
void KRSTR(bool&, int32_t&, Status& st) { not_yet_built("KRSTR", st); }
void KRSWTR(int32_t, std::string_view, char, bool&, Status& st) { not_yet_built("KRSWTR", st); }
void KRCDSS(int32_t, int32_t, char, int32_t, int32_t, int32_t, Status& st) {
  not_yet_built("KRCDSS", st);
}
void KRCDTR(int32_t, int32_t, Status& st) { not_yet_built("KRCDTR", st); }

}  // namespace morvick
