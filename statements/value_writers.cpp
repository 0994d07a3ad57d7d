#include "statements/value_writers.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVWCVVA(std::string_view, std::string_view, int32_t, bool, std::string_view, int32_t,
             std::string_view, std::string_view, bool, bool, int64_t, std::span<float>, int64_t,
             bool, std::span<const int32_t, 7>, std::span<const int32_t, 7>, bool, int32_t,
             Status& st) {
  not_yet_built("KVWCVVA", st);
}

void KVWCVV(std::string_view, std::string_view, int32_t, std::string_view, int32_t,
            std::string_view, std::string_view, bool, bool, Status& st) {
  not_yet_built("KVWCVV", st);
}

void KVUTCA(std::string_view, int32_t, bool, std::span<const int32_t, 7>,
            std::span<const int32_t, 7>, bool, int32_t, Status& st) {
  not_yet_built("KVUTCA", st);
}

}  // namespace morvick
