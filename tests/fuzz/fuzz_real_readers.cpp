// Arbitrary bytes as the data records of a real array, read by each of the
// data-record readers on its own.  The first byte chooses the reader, the
// next ones the caller's array (extents, start of the window, sizes
// asked for, sizes described), whether subset maps are used and whether
// even this small window is read with helper threads; the rest is the
// file.  Whatever the records hold, no value may land outside the
// part of the caller's storage that the reader was given to fill.
// The array and window stand for the caller's: a window outside the array
// fails the coded checks, an internal error (the corpus replay allows it).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the array and window stand for the caller's")

namespace {

constexpr float kUntouchedRead = -123456.0f;
using I7 = std::array<int32_t, 7>;

// Entries of the array (extents d) outside the elements `inside` names
// still hold their first value.
template <class Inside>
void outside_untouched(const std::vector<float>& a, const I7& d, Inside inside) {
  std::size_t k = 0;
  for (int32_t i3 = 1; i3 <= d[2]; ++i3)
    for (int32_t i2 = 1; i2 <= d[1]; ++i2)
      for (int32_t i1 = 1; i1 <= d[0]; ++i1, ++k) {
        if (!inside(i1, i2, i3)) check(a[k] == kUntouchedRead);
      }
}

void vector_untouched(const std::vector<float>& v, int64_t first, int64_t count) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    const int64_t place = static_cast<int64_t>(k) + 1;
    if (place < first || place >= first + std::max<int64_t>(count, 0)) check(v[k] == kUntouchedRead);
  }
}

// Whether the element (i1, i2, i3) lies in the window of `sizes` at
// `start`, worked out in 64 bits: sizes a reader returns come off the file
// and may be as large as 2147483647.
bool in_read_window(const I7& start, const I7& sizes, int32_t i1, int32_t i2, int32_t i3) {
  const std::array<int32_t, 3> i{i1, i2, i3};
  for (std::size_t k = 0; k < 3; ++k) {
    if (i[k] < start[k] || i[k] >= int64_t{start[k]} + sizes[k]) return false;
  }
  return true;
}

// The sizes of the window that a box reader (RD7RM) may have filled,
// given the sizes it returned: those of the size record, returned before
// the window is checked.  A window that does not lie inside the extents d
// is refused before any value is placed, so nothing may have changed; one
// that does may hold values even when a later record failed.
I7 filled_box_window(const I7& d, const I7& start, const I7& got) {
  for (std::size_t k = 0; k < 7; ++k) {
    const int64_t end = int64_t{start[k]} + got[k] - 1;
    if (end > d[k] || (got[k] > 0 && start[k] < 1)) return I7{};
  }
  return got;
}

int32_t open_direct(const std::string& path, int32_t record_bytes) {
  Status st;
  int32_t unit = 0;
  std::string desc = "FUZZIN";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.form = io::Form::unformatted;
  how.access = io::Access::direct;
  how.action = io::Action::read;
  how.record_length = record_bytes;
  check(io::open(unit, path, how) == 0);
  return unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 16) return 0;
  fuzzing::fresh_run();
  const int reader = data[0] % 11;
  I7 d{1, 1, 1, 1, 1, 1, 1}, start = d, n = d, f = d;
  for (std::size_t k = 0; k < 3; ++k) {
    d[k] = 1 + data[1 + k] % 8;
    start[k] = 1 + data[4 + k] % 3;
    n[k] = data[7 + k] % 9;
    f[k] = data[10 + k] % 9;
  }
  const bool maps = (data[13] & 1) != 0;
  if ((data[13] & 2) != 0) real_walk::real_walk_tuning().large = 1;
  const int32_t offset = data[14] % 3;
  const int32_t record_bytes = 4 * (15 + data[15] % 40);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 16, size - 16));
  const std::size_t count = static_cast<std::size_t>(d[0] * d[1] * d[2]);
  std::vector<float> a(count, kUntouchedRead);
  Status st;
  I7 got{0, 0, 0, 0, 0, 0, 0};

  auto inside = [&](const I7& sizes) {
    return [&, sizes](int32_t i1, int32_t i2, int32_t i3) {
      return in_read_window(start, sizes, i1, i2, i3);
    };
  };
  if (reader == 4) {
    // RD7RM on a record-mode (direct-access) file.
    const int32_t unit = open_direct(scratch.path, record_bytes);
    int32_t recno = 1;
    RD7RM(unit, "dir", "", recno, d, a, start, got, st);
    outside_untouched(a, d, inside(filled_box_window(d, start, got)));
    fuzzing::close_input(unit);
    return 0;
  }

  const int32_t unit = fuzzing::open_input(scratch.path, true, true);
  switch (reader) {
    case 0:
    case 1:
    case 2: {
      // RD7RBSS: FULL, SPSE or 2R; with maps dimension 1 runs backwards
      // through its set and dimension 2 is shifted by an offset.
      std::vector<int32_t> ssmp;
      for (int32_t j = d[0]; j >= 1; --j) ssmp.push_back(j);
      const std::vector<int32_t> ssmpst{1};
      const std::vector<int32_t> subsets{1, 1};
      const std::vector<int32_t> offsets{offset};
      I7 map_count{0, 0, 0, 0, 0, 0, 0};
      I7 from = start;
      if (maps) {
        map_count[0] = 1;
        map_count[1] = -1;
        from[0] = 1;
        from[1] = 1;
      }
      RD7RBSS(unit, "seq", d, a, from, n, f, reader == 1, reader == 2, map_count, subsets, ssmp,
              ssmpst, offsets, st);
      outside_untouched(a, d, [&](int32_t i1, int32_t i2, int32_t i3) {
        if (!maps) return in_read_window(start, n, i1, i2, i3);
        // Storage index i1 comes from loop index d1 - i1 + 1.
        const int32_t l1 = d[0] - i1 + 1;
        return l1 >= 1 && l1 <= n[0] && i2 - offset >= 1 && i2 - offset <= n[1] &&
               i3 >= start[2] && i3 < start[2] + n[2];
      });
      break;
    }
    case 3: {
      int32_t recno = 0;
      RD7RM(unit, "seq", "    ", recno, d, a, start, got, st);
      outside_untouched(a, d, inside(filled_box_window(d, start, got)));
      break;
    }
    case 5:
      RD7RSP(unit, d, a, start, n, st);
      outside_untouched(a, d, inside(n));
      break;
    case 6: {
      RD7RB1(unit, "    ", static_cast<int64_t>(count), a, start[0], got, st);
      int64_t p = 1;
      for (int32_t x : got) p = x <= 0 ? 0 : (p > (int64_t{1} << 40) / x ? int64_t{1} << 40 : p * x);
      vector_untouched(a, start[0], p);
      break;
    }
    case 7: {
      RD7RS1(unit, static_cast<int64_t>(count), a, f, start[0], got, st);
      vector_untouched(a, start[0], int64_t{f[0]} * f[1] * f[2]);
      break;
    }
    case 8: {
      int32_t rows = 0, cols = 0;
      std::string buffer(4, ' ');
      XR2R2B(unit, d[0], d[1] * d[2], a, start[0], start[1], rows, cols, "    ", buffer, st);
      const int32_t d1 = d[0];
      for (std::size_t k = 0; k < a.size(); ++k) {
        const int32_t r = static_cast<int32_t>(k % static_cast<std::size_t>(d1)) + 1;
        const int32_t c = static_cast<int32_t>(k / static_cast<std::size_t>(d1)) + 1;
        // The matrix's sizes come off the file.
        const bool placed = r >= start[0] && r < int64_t{start[0]} + rows && c >= start[1] &&
                            c < int64_t{start[1]} + cols;
        if (!placed) check(a[k] == kUntouchedRead);
      }
      break;
    }
    case 9: {
      int32_t rows = 0, cols = 0;
      std::string buffer(4, ' ');
      XR2R1B(unit, static_cast<int64_t>(count), a, start[0], rows, cols, "    ", buffer, st);
      vector_untouched(a, start[0], int64_t{rows} * cols);
      break;
    }
    default: {
      std::vector<int32_t> pos(count, -1);
      int32_t ntot = data[13] % 2;
      RD1IRB(unit, static_cast<int64_t>(count), pos, a, start[0], ntot, st);
      break;
    }
  }
  fuzzing::close_input(unit);
  return 0;
}
