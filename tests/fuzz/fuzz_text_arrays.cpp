// Arbitrary bytes as a text data file read array after array by the
// drivers: RWR7TX into a vector (sizes taken from the file, or given by the
// input and compared) and RWI2TX into a block of an integer matrix.  The
// first byte chooses recovery mode, the driver and whether the sizes are
// given, the next four the sizes or the block; the rest is the file, in
// whatever order its how-much-data lines say.  Values may land only where
// the read puts them, and no text may end in an internal error.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datafiles/text_arrays.h"
#include "runenv/text_array.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

constexpr int64_t kLength = 400;
constexpr int32_t kRows = 7, kColumns = 6;
constexpr float kUntouchedReal = -1.25e-30f;
constexpr int32_t kUntouchedInt = -123456789;

struct Sets {
  TextArray names{2, 12};
  std::string flags = "kk";
  std::vector<int32_t> first{1, 3};
  TextArray elements{5, 12};
  Sets() {
    names.assign(0, "COM");
    names.assign(1, "REG");
    const char* e[] = {"c1", "c2", "r1", "r2", "r3"};
    for (std::size_t i = 0; i < 5; ++i) elements.assign(i, e[i]);
  }
};

void read_reals(int32_t unit, bool given, const uint8_t* shape, bool recovery) {
  const Sets sets;
  const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1};
  const std::array<int32_t, 7> sets_of{1, 2, 1, 1, 1, 1, 1};
  const std::array<int32_t, 7> fixed{};
  for (int array = 0; array < 20; ++array) {
    std::array<int32_t, 7> sizes{shape[0] % 9, shape[1] % 7, 1 + shape[2] % 3, 1, 1, 1, 1};
    std::vector<float> v(static_cast<std::size_t>(kLength) + 8, kUntouchedReal);
    bool ok = false;
    Status st;
    RWR7TX('r', unit, 'v', given, false, 3, ones, {}, ones, kLength, "NVEC", v, 1, sizes, "row",
           ',', false, 0, true, false, "X           ", sets_of, fixed, sets.names, sets.flags,
           sets.first, sets.elements, false, ok, false, "    ", std::string(70, ' '), st);
    fuzzing::note(st, ok);
    fuzzing::no_internal_error();
    if (st.failed()) {
      check(!recovery);
      return;
    }
    for (std::size_t i = kLength; i < v.size(); ++i) check(v[i] == kUntouchedReal);
    if (!ok) return;
    double product = 1;
    for (int32_t s : sizes) {
      check(s >= 0);
      product *= s;
    }
    check(product <= kLength);
    const auto total = static_cast<int64_t>(product);
    for (int64_t i = 0; i < kLength; ++i) {
      const float x = v[static_cast<std::size_t>(i)];
      check(i < total ? std::isfinite(x) : x == kUntouchedReal);
    }
  }
}

void read_integers(int32_t unit, const uint8_t* shape, bool recovery) {
  const Sets sets;
  const std::array<int32_t, 2> pair{1, 2};
  const int32_t row0 = 1 + shape[0] % 3, col0 = 1 + shape[1] % 3;
  const int32_t rows = shape[2] % (kRows - row0 + 2), columns = shape[3] % (kColumns - col0 + 2);
  for (int array = 0; array < 20; ++array) {
    std::vector<int32_t> m(static_cast<std::size_t>(kRows) * kColumns, kUntouchedInt);
    for (const char* order : {"row", "col", "sso"}) {
      bool ok = false;
      Status st;
      RWI2TX('r', unit, order, 2, m, ',', 0, kRows, kColumns, row0, col0, rows, columns, true,
             false, "N           ", std::span<const int32_t, 2>(pair.data(), 2), sets.names,
             sets.flags, sets.first, sets.elements, false, ok, false, "    ",
             std::string(70, ' '), st);
      fuzzing::note(st, ok);
      fuzzing::no_internal_error();
      for (int32_t c = 1; c <= kColumns; ++c)
        for (int32_t r = 1; r <= kRows; ++r) {
          const bool inside = r >= row0 && r < row0 + rows && c >= col0 && c < col0 + columns;
          if (!inside) check(m[static_cast<std::size_t>((r - 1) + (c - 1) * kRows)] == kUntouchedInt);
        }
      if (st.failed()) {
        check(!recovery);
        return;
      }
      if (!ok) return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 5) return 0;
  const bool recovery = (data[0] & 1) != 0;
  const bool integers = (data[0] & 2) != 0;
  const bool given = (data[0] & 4) != 0;
  fuzzing::text_run(recovery);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));
  const int32_t unit = fuzzing::open_input(scratch.path, false, false);
  if (integers) {
    read_integers(unit, data + 1, recovery);
  } else {
    read_reals(unit, given, data + 1, recovery);
  }
  fuzzing::close_input(unit);
  return 0;
}
