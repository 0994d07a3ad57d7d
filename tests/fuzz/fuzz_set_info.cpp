// Arbitrary bytes as the set and element information of an RE array:
// RDHASE, and RDHSET followed by RDHSEB, read it with the read flag on or
// off, under version-1 or version-2 information whose name lengths come
// from the input (above 40 included).  The first byte gives the flags, the
// next three LS, LC and LE, one the size of the element store, seven the
// array's sizes; the rest is the file.  Nothing may crash, and a store
// filled says so through TPSTEL within its size.
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/set_info.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 12) return 0;
  fuzzing::fresh_run();
  const bool read = (data[0] & 1) != 0;
  HaExtraInfo info;
  if ((data[0] & 2) != 0) {
    info.version = 2;
    info.set_name_length = data[1] % 48;
    info.coefficient_name_length = data[2] % 48;
    info.element_name_length = data[3] % 48;
  }
  const int32_t mmel = data[4] % 64;
  std::array<int32_t, 7> ardim{};
  for (std::size_t k = 0; k < 7; ++k) ardim[k] = data[5 + k] % 16;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 12, size - 12));
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);

  TextArray sets(7, 12), elt_names(7, 40), stel(static_cast<std::size_t>(mmel), 12);
  std::string coef(12, ' '), codes(7, ' ');
  std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, n_blocks = 0, neltrd = 0, tpstel = 0, blocks_read = 0;

  Status st;
  RDHASE(unit, ardim, read, info, dim_check, acdim, coef, set_info, 7, sets, first_arg, codes,
         positions, elad, blocks_read, block_sizes, mmel, "MMEL", stel, tpstel, st);
  if (!st.failed() && read && set_info) {
    check(acdim >= 0 && acdim <= 7);
    check(tpstel >= 0 && tpstel <= mmel);
  }

  if (io::rewind(unit) == 0) {
    Status s2;
    RDHSET(unit, ardim, read, info, dim_check, acdim, coef, n_blocks, neltrd, elt_names, set_info,
           7, sets, first_arg, codes, positions, tpstel, s2);
    if (!s2.failed())
      RDHSEB(unit, ardim, read, info, acdim, n_blocks, neltrd, elt_names, set_info, 7, sets,
             first_arg, codes, positions, elad, blocks_read, block_sizes, mmel, "MMEL", stel,
             tpstel, s2);
  }
  fuzzing::close_input(unit);
  return 0;
}
