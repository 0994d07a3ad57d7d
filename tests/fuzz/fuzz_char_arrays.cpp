// Arbitrary bytes as a file of 1C arrays: GETCVN looks for a header taken
// from the input and reads it into a small array; XMRCBD reads the file's
// records from its start as one character block.  The first byte chooses
// the unit's Header Array flag and the first entry, the next four are the
// header, then the array's number of entries and declared length; the
// rest is the file.  Nothing may crash or reach beyond the array, and
// entries before the first one stay untouched.
#include <cstdint>
#include <string>

#include "datafiles/char_arrays.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 7) return 0;
  fuzzing::fresh_run();
  const bool flagged = (data[0] & 1) != 0;
  const int32_t first = 1 + ((data[0] >> 1) & 3);
  const std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  const int32_t dim = data[5] % 40;
  const std::size_t width = 1 + data[6] % 80;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 7, size - 7));
  const int32_t unit = fuzzing::open_input(scratch.path, true, flagged);

  TextArray array(static_cast<std::size_t>(dim), width);
  for (std::size_t i = 0; i < array.size(); ++i) array.assign(i, "#");
  int32_t count = -1, length = -1;
  std::string long_name(70, ' ');
  Status st;
  GETCVN(unit, header, array, dim, first, count, length, long_name, st);
  if (!st.failed()) {
    check(count >= 0 && first + count - 1 <= dim);
    check(length >= 1 && (count == 0 || static_cast<std::size_t>(length) <= width));
  }
  for (int32_t i = 0; i < first - 1 && i < dim; ++i)
    check(array[static_cast<std::size_t>(i)][0] == '#');

  Status block;
  if (io::rewind(unit) == 0) {
    std::string prefix(4, ' ');
    int32_t got = 0;
    XMRCBD(unit, dim, "DIMARR", array, first, static_cast<int32_t>(1 + data[6] % width), got,
           "    ", prefix, block);
    for (int32_t i = 0; i < first - 1 && i < dim; ++i)
      check(array[static_cast<std::size_t>(i)][0] == '#');
  }
  fuzzing::close_input(unit);
  return 0;
}
