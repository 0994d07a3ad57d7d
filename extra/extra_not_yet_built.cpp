// The extra-statement routines the run set-up calls, until they are
// built: each fails loudly.
#include "extra/extra_checking.h"
#include "extra/extra_counts.h"
#include "runenv/placeholder.h"

namespace morvick {

void KVCEXS(bool, const QXCM&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&,
            int32_t&, std::span<const int32_t>, Status& st) {
  not_yet_built("KVCEXS", st);
}
void KVPEAC(int32_t&, bool&, bool&, bool, int32_t&, int32_t, QXCM&, bool, int32_t&, int32_t,
            Status& st) {
  not_yet_built("KVPEAC", st);
}

}  // namespace morvick
