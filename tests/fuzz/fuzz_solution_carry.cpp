// Arbitrary bytes as the end-of-subinterval solution file that KVCEPS
// copies to the previous-solution file: byte 0 gives the number of
// subtotals (0..3) and the switches, byte 1 the values per solution
// (0..63); the rest is the file.  No crash, no allocation the file does
// not back; a failure is a status.  A carry that succeeds leaves on the
// previous-solution file exactly one group per solution (the subtotals,
// then the cumulative one as 0): its marker record (4 blanks, the
// subtotal, the subinterval it is marked with) and its values, zeros at
// the first subinterval, else the values of that solution on the
// end-solution file; nothing when a complementarity run carries nothing.
// The end-solution file is the run's own work file, so a damaged one may
// end as an internal error (the corpus replay allows it).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/chunk_records.h"
#include "simulation/step_results.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the end-solution file is a work file the run writes itself")

namespace {

struct Marker {
  int32_t subtotal = -1;
  int32_t subinterval = -1;
};

// A marker record: 4 blanks, the subtotal, the subinterval.  The blanks
// are checked on the file KVCEPS writes; on the end-solution file it reads
// only the subtotal, so the blanks there are not looked at.
Marker read_marker(int32_t unit, bool blanks_checked) {
  char blanks[4] = {};
  Marker m;
  check(io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(m.subtotal),
                               io::bytes_into(m.subinterval)}) == 0);
  check(!blanks_checked || std::string_view(blanks, 4) == "    ");
  return m;
}

std::vector<float> read_values(int32_t unit) {
  std::vector<float> v(64);
  int32_t count = -1;
  std::string work(4, ' ');
  Status st;
  R1R1BD(unit, 64, "MBNCOL", v, 1, count, "    ", work, st);
  check(!st.failed() && count >= 0 && count <= 64);
  v.resize(static_cast<std::size_t>(count));
  return v;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
           return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
         });
}

}  // namespace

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
  fuzzing::close_input(en);
  io::close(pn);
  Status sc;
  int32_t unit = pn;
  QXUNIT("end", unit, sc);
  if (st.failed()) return 0;
  check(st.blank());

  // The previous-solution file read back against the end-solution file.
  const int32_t out = fuzzing::open_input(pns.path, true, false);
  const int32_t in = fuzzing::open_input(ens.path, true, false);
  const bool zeros = subinterval == 1 && !copy_always;
  if (zeros || !(complementarities && !copy_always)) {
    const int32_t mark = zeros ? 0 : complementarities ? subinterval : subinterval - 1;
    for (int32_t i = 1; i <= subtotals + 1; ++i) {
      const int32_t number = i <= subtotals ? i : 0;
      const Marker m = read_marker(out, /*blanks_checked=*/true);
      check(m.subtotal == number && m.subinterval == mark);
      std::vector<float> expected(static_cast<std::size_t>(per_solution), 0.0f);
      if (!zeros) {
        check(read_marker(in, /*blanks_checked=*/false).subtotal == number);
        expected = read_values(in);
      }
      check(same_bits(read_values(out), expected));
    }
  }
  int64_t length = 0;
  check(io::peek_record_length(out, length) == io::kEndOfFile);
  fuzzing::close_input(in);
  fuzzing::close_input(out);
  return 0;
}
