// The complementarity stages (KVCPSC) at the end of a simulation over
// complementarity descriptions taken from arbitrary bytes, on the synthetic
// tables of tests/simulation/complementarity_tables.h.
//
// Input: one byte for the number of complementarities (1 to 3), per
// complementarity its 63-character description (bound type, kinds, name,
// constant bound texts) and two bytes choosing the bound coefficients
// (0 to 11, so also none and numbers of coefficients that do not hold a
// bound); the bytes left are the levels and extrapolated values, four
// bytes per real.  The descriptions are put straight into the tables,
// past the reader of the auxiliary table file that checks them, so an
// inconsistent one may end as an internal error (the corpus replay allows
// it); whatever the input nothing crashes, and a call that
// succeeds raises no internal-error flag and leaves every component's
// three components counted once in the table of state changes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runenv/process_exit.h"
#include "runenv/run_records.h"
#include "simulation/complementarity_changes.h"
#include "simulation/complementarity_states.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/simulation/complementarity_tables.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::Exited;
using fuzzing::throw_exit;

void run_changes(std::string_view in) {
  fuzzing::fresh_run();
  if (in.empty()) return;
  const int32_t n = 1 + static_cast<unsigned char>(in[0]) % 3;
  in.remove_prefix(1);
  test::ComplementarityTablesFixture t;
  Status st;
  test::ComplementarityTablesFixture::complementarities(n, st);
  check(st.blank());
  for (int32_t i = 1; i <= n; ++i) {
    std::string text(63, ' ');
    const std::size_t take = std::min<std::size_t>(63, in.size());
    text.replace(0, take, in.substr(0, take));
    in.remove_prefix(take);
    std::array<int32_t, 9> words = test::ComplementarityTablesFixture::kDefaultWords;
    for (const std::size_t w : {5u, 6u}) {
      if (in.empty()) break;
      words[w] = static_cast<unsigned char>(in[0]) % 12;
      in.remove_prefix(1);
    }
    test::ComplementarityTablesFixture::complementarity(i, text, words);
  }
  std::vector<float> extrap = t.ucmem;
  for (std::size_t k = 0; in.size() >= 4 && k < t.levels.size() + extrap.size(); ++k) {
    float v = 0.0f;
    std::memcpy(&v, in.data(), 4);
    in.remove_prefix(4);
    (k < t.levels.size() ? t.levels[k] : extrap[k - t.levels.size()]) = v;
  }
  test::ComplementarityTablesFixture::extrapolated(extrap);
  ComplementarityCall call = t.call("end");
  call.states_may_change = (n % 2) == 0;
  KVCPSC(call, st);
  if (st.failed()) return;
  check(qxbas1().internal_error == 0);
  // Each of the three components of the last complementarity was counted
  // once, by its states before and after.
  const auto& counts = complementarity_states().counts;
  int32_t total = 0;
  for (const auto& row : counts)
    for (const int32_t c : row) total += c;
  check(total == 3);
  check(zxcomp().CPCST.size() == static_cast<std::size_t>(3 * n));
}

}  // namespace

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED(
    "the complementarity descriptions go into the tables past the reader that checks them")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    set_exit_hook(&throw_exit);
    return true;
  }();
  (void)ready;
  try {
    run_changes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exited&) {
  }
  fuzzing::reset_after_input();
  return 0;
}
