// Arbitrary bytes as the base analyse-closure file of a policy-closure
// analysis: policy_closure_shocks reads its closure (RDENSL, RDVARS, RPTRD
// "SHCK") and shock values ("SHOC") and makes the new shocks of the run.
// Only statuses result: nothing is written beyond the declared sizes of
// SHCOMP, SHLST and SHOCK, and the counts stay within them.
// The base file is a Solution file an earlier run wrote: a file of another
// form is an internal error of its readers (the corpus replay allows it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/closure_shocks.h"
#include "solution/simulation_start.h"
#include "tables/model_tables.h"
#include "tests/fuzz/datafile_fuzzing.h"

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED("the base file is a Solution file an earlier run wrote")

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::kGuard;
using fuzzing::kGuardValue;
using fuzzing::kGuardReal;
constexpr std::size_t kLists = 6;
constexpr std::size_t kShocks = 5;

TextArray texts(const std::vector<std::string>& values, std::size_t width) {
  TextArray t(values.size(), width);
  for (std::size_t i = 0; i < values.size(); ++i) t.assign(i, values[i]);
  return t;
}

// Variables x(4) and v(1) condensed, y(3) backsolved, z and w neither;
// x1 and x3 shocked, x2, x4 and v exogenous.
void tables() {
  ZXINC1& z = zxinc1();
  z.NUMVC = 5;
  z.VCNAM = texts({"x", "y", "z", "w", "v"}, 15);
  z.VCSTAT = {'c', 'b', 'B', 'o', 'c'};
  z.NCP = {4, 3, 1, 12, 1};
  z.NUMCVC = 2;
  z.CVCNCP = {4, 1};
  z.EXCMP = {4, 1};
  z.ENDCMP = {0, 0};
  z.SHCOMP = {2, 0};
  z.SHCOMP.resize(2 + kGuard, kGuardValue);
  ZXINC5& s = zxinc5();
  s.MMNLI = static_cast<int32_t>(kLists);
  s.EXLST.assign(kLists, 0);
  s.ENDLST.assign(kLists, 0);
  s.SHLST = {1, 3, 0, 0, 0, 0};
  s.SHLST.resize(kLists + kGuard, kGuardValue);
  s.MMNSH = static_cast<int32_t>(kShocks);
  s.SHOCK = {1.5f, -2.0f, 0.0f, 0.0f, 0.0f};
  s.SHOCK.resize(kShocks + kGuard, kGuardReal);
  closure_counts() = ClosureCounts{0, 0, 2, 2};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  fuzzing::fresh_run();
  fuzzing::put_bytes(scratch.path, std::string_view(reinterpret_cast<const char*>(data), size));
  tables();
  const int32_t unit = fuzzing::open_input(scratch.path, true, true);
  Status st;
  policy_closure_shocks(unit, st);
  const ZXINC1& z = zxinc1();
  const ZXINC5& s = zxinc5();
  for (std::size_t i = 2; i < z.SHCOMP.size(); ++i) check(z.SHCOMP[i] == kGuardValue);
  for (std::size_t i = kLists; i < s.SHLST.size(); ++i) check(s.SHLST[i] == kGuardValue);
  for (std::size_t i = kShocks; i < s.SHOCK.size(); ++i) check(s.SHOCK[i] == kGuardReal);
  const ClosureCounts& n = closure_counts();
  check(n.TSHOCK >= 0 && n.TSHOCK <= static_cast<int32_t>(kShocks));
  check(n.nshlst >= 0 && n.nshlst <= static_cast<int32_t>(kLists));
  fuzzing::close_input(unit);
  fuzzing::reset_after_input();
  return 0;
}
