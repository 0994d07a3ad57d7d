#include "statements/subarray_copies.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVHWCT(int32_t, std::string_view, int32_t, std::span<const int32_t, 7>,
            std::span<const int32_t, 7>, char, std::string_view, std::span<const int32_t, 7>,
            std::span<const int32_t, 7>, int32_t, TextArrayView, std::string_view,
            std::span<const int32_t>, int64_t, TextArrayView, Status& st) {
  not_yet_built("KVHWCT", st);
}

void KVTISS(char, int64_t, std::string_view, std::span<int32_t>, std::span<const int32_t, 7>,
            std::span<const int32_t, 7>, std::span<int32_t>, std::span<const int32_t, 7>,
            std::span<const int32_t>, std::span<const int32_t, 7>, std::span<const int32_t>,
            std::span<const int32_t>, Status& st) {
  not_yet_built("KVTISS", st);
}

void KVTRSS(char, int64_t, std::string_view, std::span<float>, std::span<const int32_t, 7>,
            std::span<const int32_t, 7>, std::span<float>, std::span<const int32_t, 7>,
            std::span<const int32_t>, std::span<const int32_t, 7>, std::span<const int32_t>,
            std::span<const int32_t>, Status& st) {
  not_yet_built("KVTRSS", st);
}

}  // namespace morvick
