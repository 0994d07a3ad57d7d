// One-dimensional chunk records: built with the binary record layer.
#include "datafiles/chunk_records.h"

#include "runenv/placeholder.h"

namespace morvick {

void WR1R1(int32_t, int32_t, std::span<const float>, int32_t, int32_t, int32_t, Status& st) {
  not_yet_built("WR1R1", st);
}
void WR1I1(int32_t, int32_t, std::span<const int32_t>, int32_t, int32_t, int32_t, Status& st) {
  not_yet_built("WR1I1", st);
}
void WR1C1(int32_t, int32_t, TextArrayView, int32_t, int32_t, int32_t, Status& st) {
  not_yet_built("WR1C1", st);
}
void RD1R1(int32_t, int32_t, std::span<float>, int32_t, int32_t& count, Status& st) {
  count = 0;
  not_yet_built("RD1R1", st);
}
void RD1I1(int32_t, int32_t, std::span<int32_t>, int32_t, int32_t& count, Status& st) {
  count = 0;
  not_yet_built("RD1I1", st);
}
void RD1C1(int32_t, int32_t, TextArraySpan, int32_t, int32_t& count, Status& st) {
  count = 0;
  not_yet_built("RD1C1", st);
}

}  // namespace morvick
