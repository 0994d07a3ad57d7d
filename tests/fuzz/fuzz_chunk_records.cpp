// Arbitrary bytes as a file of chunk records, read by every chunk-record
// reader and skipped by SKAR and SKARB.  The first byte chooses the reader,
// the second the declared size of its array (0 to 63) and the start
// position; the rest is the file.  Each array is followed by a guard that
// no reader may touch, whatever the file says.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/skip_arrays.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::kGuard;

// Numbers: dim values and a guard of kGuard values.
template <class T>
void read_numbers(int which, int32_t unit, int32_t dim, int32_t start, T fill, Status& st) {
  std::vector<T> array(static_cast<std::size_t>(dim) + kGuard, fill);
  const std::span<T> declared = std::span<T>(array).first(static_cast<std::size_t>(dim));
  int32_t count = 0;
  std::string work(4, ' ');
  if constexpr (std::is_same_v<T, float>) {
    if (which == 0)
      R1R1BD(unit, dim, "MMFUZZ", declared, start, count, "    ", work, st);
    else
      RD1R1(unit, dim, declared, start, count, st);
  } else {
    if (which == 0)
      R1I1BD(unit, dim, "MMFUZZ", declared, start, count, "    ", work, st);
    else if (which == 1)
      RD1I1B(unit, dim, declared, start, count, "    ", work, st);
    else
      RD1I1(unit, dim, declared, start, count, st);
  }
  for (std::size_t i = static_cast<std::size_t>(dim); i < array.size(); ++i)
    check(array[i] == fill);
  if (!st.failed()) check(count >= 0 && int64_t{start} + count - 1 <= dim);
}

void read_strings(int which, int32_t unit, int32_t dim, int32_t start, std::size_t width,
                  Status& st) {
  TextArray array(static_cast<std::size_t>(dim) + kGuard, width);
  const TextArraySpan declared(array.data(), static_cast<std::size_t>(dim), width);
  int32_t count = 0;
  std::string work(4, ' ');
  if (which == 0)
    R1C1BD(unit, dim, "MMFUZZ", declared, start, count, "    ", work, st);
  else if (which == 1)
    RD1C1B(unit, dim, declared, start, count, "    ", work, st);
  else
    RD1C1(unit, dim, declared, start, count, st);
  for (std::size_t i = static_cast<std::size_t>(dim); i < array.size(); ++i)
    check(array[i].find_first_not_of(' ') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);
  Status st;
  const int32_t dim = data[1] & 63;
  const int32_t start = 1 + (data[1] >> 6);
  switch (data[0] % 10) {
    case 0: read_numbers<float>(0, unit, dim, start, -7.0f, st); break;
    case 1: read_numbers<float>(1, unit, dim, start, -7.0f, st); break;
    case 2: read_numbers<int32_t>(0, unit, dim, start, -7, st); break;
    case 3: read_numbers<int32_t>(1, unit, dim, start, -7, st); break;
    case 4: read_numbers<int32_t>(2, unit, dim, start, -7, st); break;
    case 5: read_strings(0, unit, dim, start, 1 + (data[0] / 10) % 13, st); break;
    case 6: read_strings(1, unit, dim, start, 1 + (data[0] / 10) % 13, st); break;
    case 7: read_strings(2, unit, dim, start, 1 + (data[0] / 10) % 13, st); break;
    case 8: SKAR(unit, dim, st); break;
    default: {
      std::string work(4, ' ');
      SKARB(unit, dim, "    ", work, st);
      break;
    }
  }
  check(st.blank() || st.failed() || st.first() == 'W');
  fuzzing::close_input(unit);
  fuzzing::reset_after_input();
  return 0;
}
