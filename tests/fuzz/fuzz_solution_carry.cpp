// Arbitrary bytes as the end-of-subinterval solution file that KVCEPS
// copies to the previous-solution file: byte 0 gives the number of
// subtotals (0..3) and the switches, byte 1 the values per solution
// (0..63); the rest is the file.  No crash, no allocation the file does
// not back; a failure is a status.
#include <cstdint>
#include <string>
#include <vector>

#include "simulation/step_results.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile ens;
  static const fuzzing::ScratchFile pns;
  if (size < 2) return 0;
  fuzzing::text_run(false);
  const int32_t subtotals = data[0] & 3;
  const bool complementarities = (data[0] & 4) != 0;
  const bool copy_always = (data[0] & 8) != 0;
  const int32_t subinterval = 1 + ((data[0] >> 4) & 3);
  const int32_t per_solution = data[1] & 63;
  fuzzing::put_bytes(ens.path, std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const int32_t en = fuzzing::open_input(ens.path, true, false);
  const int32_t pn = fuzzing::open_output(pns.path, true);
  std::vector<float> values(64);
  Status st;
  KVCEPS(values, en, pn, true, true, per_solution, subtotals, complementarities, copy_always,
         subinterval, st);
  check(st.blank() || st.failed());
  fuzzing::close_input(en);
  io::close(pn);
  Status sc;
  int32_t unit = pn;
  QXUNIT("end", unit, sc);
  return 0;
}
