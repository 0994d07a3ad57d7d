// Arbitrary bytes as a file of 2I matrices: GETISC reads a header taken
// from the input into a section of a small array, GETIVN into a vector,
// and XR2I1B / XR2I2B read the file's records from its start.  The first
// byte gives the unit's Header Array flag, the next four the header, then
// the array's extents, the section's first row and column and the size
// asked for; the rest is the file.  No value may land outside the place of
// the matrix read.
// The matrix's extents stand for the caller's: one too small for the data is
// the parameter problem, an internal error (the corpus replay allows it).
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/matrices.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the matrix extents stand for the caller's")

namespace {

constexpr int32_t kUntouchedMatrix = -123456789;

// Every entry outside rows row0..row0+rows-1 and columns col0..col0+cols-1
// of a dim1 x dim2 array still holds its first value.
void outside_untouched(const std::vector<int32_t>& a, int32_t dim1, int32_t dim2, int32_t row0,
                       int32_t col0, int32_t rows, int32_t cols) {
  for (int32_t c = 1; c <= dim2; ++c)
    for (int32_t r = 1; r <= dim1; ++r) {
      const bool inside = r >= row0 && r < row0 + rows && c >= col0 && c < col0 + cols;
      if (!inside) check(a[static_cast<std::size_t>((r - 1) + (c - 1) * dim1)] == kUntouchedMatrix);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 11) return 0;
  fuzzing::fresh_run();
  const bool flagged = (data[0] & 1) != 0;
  const std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  const int32_t dim1 = data[5] % 12, dim2 = data[6] % 12;
  const int32_t row0 = 1 + data[7] % 4, col0 = 1 + data[8] % 4;
  const int32_t rows = data[9] % 10, cols = data[10] % 10;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 11, size - 11));
  const int32_t unit = fuzzing::open_input(scratch.path, true, flagged);
  const std::size_t n = static_cast<std::size_t>(dim1) * static_cast<std::size_t>(dim2);
  std::string long_name(70, ' ');

  std::vector<int32_t> grid(n, kUntouchedMatrix);
  Status st;
  GETISC(unit, header, grid, dim1, dim2, row0, col0, rows, cols, long_name, st);
  if (!st.failed()) outside_untouched(grid, dim1, dim2, row0, col0, rows, cols);

  std::vector<int32_t> vector(n, kUntouchedMatrix);
  int32_t nrows = -1, ncols = -1;
  Status sv;
  GETIVN(unit, header, vector, static_cast<int32_t>(n), row0, nrows, ncols, long_name, sv);
  if (!sv.failed()) {
    const int64_t last = int64_t{row0} - 1 + int64_t{nrows} * ncols;
    check(nrows >= 0 && ncols >= 0 && last <= static_cast<int64_t>(n));
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<int64_t>(i) < row0 - 1 || static_cast<int64_t>(i) >= last)
        check(vector[i] == kUntouchedMatrix);
  }

  // The records from the start of the file: a section read places values
  // only inside the size its first record announces.
  std::string filler(4, ' ');
  if (io::rewind(unit) == 0) {
    std::vector<int32_t> section(n, kUntouchedMatrix);
    Status s2;
    nrows = ncols = 0;
    XR2I2B(unit, dim1, dim2, section, row0, col0, nrows, ncols, "    ", filler, s2);
    if (!s2.failed()) outside_untouched(section, dim1, dim2, row0, col0, nrows, ncols);
  }
  if (io::rewind(unit) == 0) {
    std::vector<int32_t> flat(n, kUntouchedMatrix);
    Status s1;
    XR2I1B(unit, static_cast<int32_t>(n), flat, col0, nrows, ncols, "    ", filler, s1);
    for (int32_t i = 0; i < col0 - 1 && static_cast<std::size_t>(i) < n; ++i)
      check(flat[static_cast<std::size_t>(i)] == kUntouchedMatrix);
  }
  fuzzing::close_input(unit);
  return 0;
}
