#include "datafiles/text_values.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXINI2(int32_t, std::string_view, int32_t, std::span<int32_t>, int32_t, int32_t, int32_t,
            bool& ok, Status& st) {
  ok = false;
  not_yet_built("QXINI2", st);
}

}  // namespace morvick
