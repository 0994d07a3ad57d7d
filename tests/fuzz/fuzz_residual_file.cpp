// Arbitrary bytes as the LHS work file of the residual check (PLRSID's
// file form).  Byte 0: bit 0 the file has the header "LIW " and the count
// record, bit 1 the accuracy check is on (with statistics); byte 1 gives N
// (1 to 8); byte 2 the number of entries of a file without header; the
// rest is the file.  Every outcome is a status: the sums are formed only
// in the N entries of each vector, and every row and column read is
// checked.
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_hooks.h"
#include "sparse/residual_checks.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 3) return 0;
  fuzzing::fresh_run();
  install_model_hooks();
  const bool header = (data[0] & 1) != 0, with_check = (data[0] & 2) != 0;
  const int32_t n = 1 + data[1] % 8;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
  const int32_t unit = fuzzing::open_input(scratch.path, true, false);

  // Each vector exactly N long, so ASan sees any write beyond it.
  std::vector<float> rhs(static_cast<std::size_t>(n), 1.0f), x(static_cast<std::size_t>(n), 0.5f);
  std::vector<float> res(static_cast<std::size_t>(n)), sabs(res), xmax(res);
  std::vector<double> lhs(static_cast<std::size_t>(n));
  LhsMatrix m;
  m.FROMFILE = true;
  m.UNIT = unit;
  m.HASHDR = header;
  m.HEADER = "LIW ";
  m.NZ = header ? 0 : data[2];
  Status st;
  PLRSID(n, m, with_check, "Cumulative solution", rhs, x, ResidualVectors{res, lhs, sabs, xmax},
         with_check, st);
  check(st.blank() || st.failed() || st.significant()[0] == 'W');
  fuzzing::close_input(unit);
  return 0;
}
