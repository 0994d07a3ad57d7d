// Sizes of coefficients and variables: built by a later piece of work.
#include "tables/object_sizes.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVCVSIZ(std::string_view, int32_t, int32_t& size, Status& st) {
  size = 0;
  not_yet_built("KVCVSIZ", st);
}

int32_t KVCSMR(int32_t, std::span<const int32_t>, std::span<const int32_t>,
               std::span<const int32_t>, std::span<const int32_t>, Status& st) {
  not_yet_built("KVCSMR", st);
  return 0;
}

}  // namespace morvick
