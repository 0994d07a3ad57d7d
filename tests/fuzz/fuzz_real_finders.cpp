// Arbitrary bytes as a Header Array file, searched and read by the finders
// of real arrays: FGR7CESS (with and without subset maps), FGTR7C (straight
// into the window or through the work vector), GTRVAD and GETRMC/GETRSC.
// The first byte chooses the finder and the unit's Header Array flag, the
// next four are the header, then the caller's array (extents, start of the
// window, sizes expected) and the work vector's length; the rest is the
// file.  No value may land outside the window (the vector's or matrix's
// place) the finder was given.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/real_finders.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

constexpr float kUntouchedFound = -654321.0f;
using I7 = std::array<int32_t, 7>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 16) return 0;
  fuzzing::fresh_run();
  const int finder = data[0] % 6;
  const bool flagged = (data[0] & 0x80) != 0;
  const std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  I7 d{1, 1, 1, 1, 1, 1, 1}, start = d, n = d;
  for (std::size_t k = 0; k < 3; ++k) {
    d[k] = 1 + data[5 + k] % 8;
    start[k] = 1 + data[8 + k] % 3;
    n[k] = data[11 + k] % 9;
  }
  const int64_t dwork_dim = data[14] % 64;
  qxbas1().sparse_echo = (data[15] & 1) != 0;
  Status es;
  QXSEHA((data[15] & 2) != 0 ? "on" : "off", es);
  const bool echo = (data[15] & 4) != 0;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 16, size - 16));
  const int32_t unit = fuzzing::open_input(scratch.path, true, flagged);
  const std::size_t count = static_cast<std::size_t>(d[0] * d[1] * d[2]);
  std::vector<float> a(count, kUntouchedFound);
  std::vector<float> dwork(static_cast<std::size_t>(dwork_dim), 0.0f);
  std::string long_name(70, ' ');
  Status st;

  // The set and element storage of a caller.
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, blocks_read = 0, tpstel = 0;
  std::string coef(12, ' ');
  TextArray set_names(7, 12), stel(16, 12);
  std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
  std::array<char, 7> stelst{};

  auto in_window = [&](std::size_t k, const I7& from, const I7& sizes) {
    const int32_t i1 = static_cast<int32_t>(k % static_cast<std::size_t>(d[0])) + 1;
    const int32_t i2 = static_cast<int32_t>(k / static_cast<std::size_t>(d[0]) %
                                            static_cast<std::size_t>(d[1])) + 1;
    const int32_t i3 = static_cast<int32_t>(k / static_cast<std::size_t>(d[0] * d[1])) + 1;
    return i1 >= from[0] && i1 < from[0] + sizes[0] && i2 >= from[1] && i2 < from[1] + sizes[1] &&
           i3 >= from[2] && i3 < from[2] + sizes[2];
  };
  switch (finder) {
    case 0:
    case 1: {
      // With maps: dimension 1 backwards through its set, dimension 2
      // shifted by one.
      std::vector<int32_t> ssmp;
      for (int32_t j = d[0]; j >= 1; --j) ssmp.push_back(j);
      const std::vector<int32_t> ssmpst{1};
      const std::vector<int32_t> subsets{1, 1};
      const std::vector<int32_t> offsets{1};
      I7 maps{0, 0, 0, 0, 0, 0, 0};
      I7 from = start;
      if (finder == 1) {
        maps[0] = 1;
        maps[1] = -1;
        from[0] = 1;
        from[1] = 1;
      }
      FGR7CESS(unit, header, a, d, from, n, maps, subsets, ssmp, ssmpst, offsets, echo, long_name,
               true, dim_check, acdim, coef, set_info, 7, set_names, first_arg, stelst, positions,
               elad, blocks_read, block_sizes, 16, "MMEL", stel, tpstel, st);
      for (std::size_t k = 0; k < count; ++k) {
        bool inside = in_window(k, start, n);
        if (finder == 1) {
          const int32_t i1 = static_cast<int32_t>(k % static_cast<std::size_t>(d[0])) + 1;
          const int32_t l1 = d[0] - i1 + 1;
          const int32_t i2 = static_cast<int32_t>(k / static_cast<std::size_t>(d[0]) %
                                                  static_cast<std::size_t>(d[1])) + 1;
          const int32_t i3 =
              static_cast<int32_t>(k / static_cast<std::size_t>(d[0] * d[1])) + 1;
          inside = l1 >= 1 && l1 <= n[0] && i2 - 1 >= 1 && i2 - 1 <= n[1] && i3 >= 1 &&
                   i3 <= n[2];
        }
        if (!inside) check(a[k] == kUntouchedFound);
      }
      break;
    }
    case 2:
      FGTR7C(unit, header, a, d, start, n, echo, long_name, dwork_dim, dwork, 1 + data[14] % 3,
             st);
      for (std::size_t k = 0; k < count; ++k) {
        if (!in_window(k, start, n)) check(a[k] == kUntouchedFound);
      }
      break;
    case 3: {
      I7 sizes{};
      const int64_t first = start[0];
      GTRVAD(unit, header, a, static_cast<int64_t>(count), first, sizes, 7, long_name, echo, st);
      // sizes stay 0 unless the description was read.
      int64_t p = 1;
      for (int32_t x : sizes) p = x <= 0 ? 0 : (p > (int64_t{1} << 40) / x ? int64_t{1} << 40 : p * x);
      for (std::size_t k = 0; k < count; ++k) {
        const int64_t place = static_cast<int64_t>(k) + 1;
        if (place < first || place >= first + p) check(a[k] == kUntouchedFound);
      }
      break;
    }
    default: {
      const int32_t rows = d[0], cols = d[1] * d[2];
      const int32_t r0 = finder == 4 ? 1 : start[0];
      const int32_t c0 = finder == 4 ? 1 : start[1];
      if (finder == 4) {
        GETRMC(unit, header, a, rows, cols, n[0], n[1], long_name, st);
      } else {
        GETRSC(unit, header, a, rows, cols, r0, c0, n[0], n[1], long_name, st);
      }
      for (std::size_t k = 0; k < count; ++k) {
        const int32_t r = static_cast<int32_t>(k % static_cast<std::size_t>(rows)) + 1;
        const int32_t c = static_cast<int32_t>(k / static_cast<std::size_t>(rows)) + 1;
        const bool inside = r >= r0 && r < r0 + n[0] && c >= c0 && c < c0 + n[1];
        if (!inside) check(a[k] == kUntouchedFound);
      }
      break;
    }
  }
  fuzzing::close_input(unit);
  return 0;
}
