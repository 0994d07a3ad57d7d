#include "statements/coefficient_copies.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVCUVTV(std::string_view, std::string_view, int32_t, bool, int64_t, std::span<float>, int64_t,
             int64_t, std::span<int32_t>, int64_t, Status& st) {
  not_yet_built("KVCUVTV", st);
}

void SSCTRI(int32_t, int64_t, std::span<float>, int64_t, std::span<int32_t>, Status& st) {
  not_yet_built("SSCTRI", st);
}

void KV1DATCV(std::string_view, std::string_view, int32_t, int64_t, std::span<const float>,
              int64_t, int64_t, std::span<const int32_t>, int64_t, Status& st) {
  not_yet_built("KV1DATCV", st);
}

void SSRITC(int32_t, int64_t, std::span<const float>, int64_t, std::span<const int32_t>,
            Status& st) {
  not_yet_built("SSRITC", st);
}

void SSCTU(int32_t, int64_t, std::span<float>, Status& st) { not_yet_built("SSCTU", st); }

}  // namespace morvick
