/*
 * Every routine here only calls not_yet_built with its unit and routine name. QXDUP1_QXELFHSH has
 * no Status parameter, so it passes a local one and returns 1, the lowest slot number.
 */
#include "tables/duplicate_names.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXDUP1_ALLHST(char, int32_t, Status& st) { not_yet_built("QXDUP1.ALLHST", st); }
void QXDUP1_DALLHST(Status& st) { not_yet_built("QXDUP1.DALLHST", st); }
int32_t QXDUP1_QXELFHSH(std::string_view, int32_t) {
  Status st;
  not_yet_built("QXDUP1.QXELFHSH", st);
  return 1;
}
void QXDUP1_QXHASHPR(std::string_view, TextArrayView, bool, int32_t&, bool&, int32_t&,
                     Status& st) {
  not_yet_built("QXDUP1.QXHASHPR", st);
}

void QXDUP1_SETSLOT(int32_t, int32_t, Status& st) { not_yet_built("QXDUP1.SETSLOT", st); }

}  // namespace morvick
