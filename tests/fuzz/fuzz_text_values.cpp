// Arbitrary bytes as lines of values read by QXINRA and QXINI2 in the free
// format (and, for one choice, as one unformatted record): the first byte
// chooses recovery mode, reals or integers and the style, the next three
// the count, the first place and the stride; the rest is the file.  Reads
// go on until one fails.  A value may land only on the places of the read,
// a read that succeeds fills all of them with numbers, and no text may
// end in an internal error.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/text_values.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

constexpr int32_t kSize = 96;
constexpr int32_t kUntouchedValueInt = -123456789;
constexpr float kUntouchedValueReal = -1.25e-30f;

bool on_a_place(int32_t i, int32_t first, int32_t count, int32_t stride) {
  const int32_t off = i - (first - 1);
  return off >= 0 && off % stride == 0 && off / stride < count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 4) return 0;
  const bool recovery = (data[0] & 1) != 0;
  const bool reals = (data[0] & 2) != 0;
  const bool record = (data[0] & 12) == 12;  // one in four: the "ft" style
  const int32_t count = data[1] % 24;
  const int32_t first = 1 + data[2] % 8;
  const int32_t stride = 1 + data[3] % 4;
  fuzzing::text_run(recovery);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));
  const int32_t unit = fuzzing::open_input(scratch.path, record, false);
  const char* style = record ? "ft" : "qx";

  for (int read = 0; read < 40; ++read) {
    bool ok = false;
    Status st;
    if (reals) {
      std::vector<float> v(kSize, kUntouchedValueReal);
      QXINRA(unit, style, kSize, v, first, count, stride, ok, st);
      for (int32_t i = 0; i < kSize; ++i) {
        const float x = v[static_cast<std::size_t>(i)];
        if (!on_a_place(i, first, count, stride)) check(x == kUntouchedValueReal);
        else if (ok && !record) check(std::isfinite(x));
      }
    } else {
      std::vector<int32_t> v(kSize, kUntouchedValueInt);
      QXINI2(unit, style, kSize, v, first, count, stride, ok, st);
      for (int32_t i = 0; i < kSize; ++i)
        if (!on_a_place(i, first, count, stride)) check(v[static_cast<std::size_t>(i)] == kUntouchedValueInt);
    }
    fuzzing::note(st, ok);
    fuzzing::no_internal_error();
    if (st.failed()) {
      check(!recovery);
      break;
    }
    if (!ok) break;
  }
  fuzzing::close_input(unit);
  return 0;
}
