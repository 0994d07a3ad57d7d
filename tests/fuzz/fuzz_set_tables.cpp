// Arbitrary bytes as a file of set and element tables: RDSTE2, QXHMEL and
// RDSTS read it with the write type given ("ha" or "4b") or taken from the
// file.  The first byte chooses the write type and the Header Array flag,
// the next three the declared sizes MMNST and MMEL and the caller's NUMST,
// the next 24 the caller's set sizes and codes; the rest is the file.
// Nothing may crash, and the number of sets read fits the tables.
// The declared sizes stand for the caller's tables: tables too small for the
// file's sets are the parameter problem, an internal error (the corpus
// replay allows it).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/set_tables.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the declared sizes stand for the caller's tables")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  constexpr std::size_t kHead = 4 + 24;
  if (size < kHead) return 0;
  fuzzing::fresh_run();
  const int mode = data[0] % 3;
  const bool given = mode != 2;
  const std::string wt = mode == 0 ? "ha" : "4b";
  const bool flagged = (data[0] & 4) != 0;
  const int32_t mmnst = 1 + data[1] % 12;
  const int32_t mmel = 1 + data[2] % 64;
  int32_t numst = data[3] % (mmnst + 1);
  std::vector<int32_t> ssz(static_cast<std::size_t>(mmnst));
  std::vector<char> codes(static_cast<std::size_t>(mmnst));
  for (std::size_t i = 0; i < ssz.size(); ++i) {
    ssz[i] = static_cast<int8_t>(data[4 + i]) % 8;
    const uint8_t c = data[16 + i];
    codes[i] = c % 3 == 0 ? 'k' : c % 3 == 1 ? 'u' : static_cast<char>(c);
  }
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + kHead, size - kHead));
  const int32_t unit = fuzzing::open_input(scratch.path, true, flagged);

  std::vector<int32_t> elad(static_cast<std::size_t>(mmnst), -1);
  TextArray stel(static_cast<std::size_t>(mmel), 12);
  bool elad_found = false, names_read = false;
  int32_t n_read = 0;
  Status st;
  RDSTE2(unit, given, wt, mmnst, "MMNST", numst, ssz, elad, elad_found, names_read, codes, mmel,
         "MMEL", stel, n_read, st);
  if (!st.failed()) check(numst >= 0 && numst <= mmnst && n_read >= 0);

  bool found = false;
  int32_t n_names = 0;
  Status sh;
  QXHMEL(unit, mmnst, numst, ssz, found, codes, n_names, sh);

  TextArray names(static_cast<std::size_t>(mmnst), 12), labels(static_cast<std::size_t>(mmnst), 80);
  std::vector<int32_t> sizes(static_cast<std::size_t>(mmnst));
  int32_t nsets = 0;
  Status ss;
  RDSTS(unit, given, wt, mmnst, "MMNST", found, nsets, names, sizes, labels, ss);
  if (!ss.failed() && found && given && wt == "ha") check(nsets >= 0 && nsets <= mmnst);
  fuzzing::close_input(unit);
  return 0;
}
