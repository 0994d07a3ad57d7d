#include "datafiles/text_data_writer.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXOARE(char, int32_t, int32_t, std::span<const float>, int32_t, int32_t, int32_t, bool,
            bool, bool, char, char, int32_t, int32_t, int32_t, int32_t, std::string_view,
            std::span<const int32_t>, int32_t, TextArrayView, Status& st) {
  not_yet_built("QXOARE", st);
}

}  // namespace morvick
