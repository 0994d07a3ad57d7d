// Arbitrary bytes given to the readers of the closure and the shocks.  The
// first byte chooses:
//   0  the rest is a shock work file read by KVRESL into the unit tables;
//   1  the rest is a shock work file read by KVCPSI;
//   2  the rest is a subtotals file read by KVPRS (with two subtotals),
//      beside a sound shock work file.
// Only statuses result: the arrays' guards are never touched and counts
// stay within their arrays.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/file_io.h"
#include "simulation/closure_shocks.h"
#include "simulation/pass_shocks.h"
#include "solution/shock_work_file.h"
#include "tables/model_tables.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;

using fuzzing::kGuard;
using fuzzing::kGuardValue;
using fuzzing::kGuardReal;

// Components of each of the three variables, 4 + 3 + 1 = 8 in all; the lists and sizes below are
// worked out from these, so a change here means changing them too.
const std::vector<int32_t> kNcp{4, 3, 1};

// KVRESL is passed only the unit, so the model reaches it through the shared tables: they are
// allocated here for 3 variables, 6 list entries and 5 shocks, and filled with kNcp, before the
// read.
void read_closure(const std::string& path) {
  Status st;
  ZXINC1_ALLCVC(3, st);
  ZXINC5_ALLMLI(6, st);
  ZXINC5_ALLSH(5, st);
  check(!st.failed());
  ZXINC1& z1 = zxinc1();
  ZXINC5& z5 = zxinc5();
  z1.NUMCVC = 3;
  std::copy(kNcp.begin(), kNcp.end(), z1.CVCNCP.begin());
  // Room beyond the declared sizes, to see that nothing is written there.
  for (auto* v : {&z5.EXLST, &z5.ENDLST, &z5.SHLST}) v->resize(6 + kGuard, kGuardValue);
  // resize fills only the elements it adds, so the guard starts at index 5, right after the five
  // shocks allocated above.
  z5.SHOCK.resize(5 + kGuard, kGuardReal);
  const int32_t unit = fuzzing::open_input(path, true, true);
  float u_parameter = 0.0f;
  KVRESL(unit, u_parameter, st);
  // The guards are checked before the status is looked at, because a read that fails halfway must
  // not have written past the end either.
  for (auto* v : {&z5.EXLST, &z5.ENDLST, &z5.SHLST})
    for (std::size_t i = 6; i < v->size(); ++i) check((*v)[i] == kGuardValue);
  for (std::size_t i = 5; i < z5.SHOCK.size(); ++i) check(z5.SHOCK[i] == kGuardReal);
  if (!st.failed()) check(closure_counts().TSHOCK >= 0 && closure_counts().TSHOCK <= 5);
  fuzzing::close_input(unit);
}

void subinterval(const std::string& path) {
  // One, three and no shocked components make 1 + 3 + 0 = 4, the size passed for the shock array
  // and the upper bound on nread.
  const std::vector<int32_t> shcomp{1, 3, 0};
  const std::string types = "pcn";
  std::vector<float> shock(4 + kGuard, kGuardReal);
  const int32_t unit = fuzzing::open_input(path, true, true);
  // Starting at -1 makes the check below fail if KVCPSI reports success without setting the count.
  int32_t nread = -1;
  Status st;
  KVCPSI(unit, 3, shcomp, {types.data(), 3}, 4, nread, std::span<float>(shock).first(4), 0.25,
         0.5, st);
  for (std::size_t i = 4; i < shock.size(); ++i) check(shock[i] == kGuardReal);
  if (!st.failed()) check(nread >= 0 && nread <= 4);
  fuzzing::close_input(unit);
}

// A sound shock work file beside the subtotals.
void write_shock_work(const std::string& path) {
  Status st;
  const int32_t unit = fuzzing::new_unit("SWK");
  io::OpenRequest how;
  // The path is the same for every input of the process, so the file left by an earlier one is
  // replaced.
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  how.action = io::Action::read_write;
  check(io::open(unit, path, how) == 0);
  QXBAS1_SETQXISHAFILE(unit, true, st);
  // Only a partly chosen variable has list entries. The first has 2 of 4 exogenous, listed as 1
  // and 3, and the other two are wholly exogenous with no entries; endogenous are the remaining 2
  // and 4 of the first.
  const std::vector<int32_t> exo{2, 3, 1}, exlst{1, 3}, endo{2, 0, 0}, endlst{2, 4};
  // Component 3 of the first variable, which is exogenous, and all three of the second are
  // shocked, hence four shock values.
  const std::vector<int32_t> shocked{1, 3, 0}, shlst{3};
  const std::vector<float> shocks{10.0f, 4.0f, 8.0f, 12.0f};
  write_shock_work_file(unit,
                        {.ncp = kNcp, .exogenous = {exo, exlst}, .endogenous = {endo, endlst},
                         .shocked = {shocked, shlst}, .u_parameter = 0.1f, .shocks = shocks},
                        st);
  // Nothing from the input goes into this file, so a failure here is not caused by the fuzzed
  // bytes.
  check(!st.failed());
  fuzzing::close_input(unit);
}

// The closure lists repeat those of write_shock_work, so the work record agrees with the file at
// swk_path and only the subtotals file is arbitrary.
void subtotals(const std::string& swk_path, const std::string& path) {
  const std::vector<int32_t> exo{2, 3, 1}, exlst{1, 3}, endo{2, 0, 0}, shocked{1, 3, 0},
      shlst{3};
  const std::string types = "pcn", vcstat = "cbcc";
  TextArray names(3, 15);
  std::vector<float> shock(4 + kGuard, kGuardReal);
  std::vector<std::string> shenv(3, std::string(8, '?'));
  std::vector<int32_t> sbcomp(3 + kGuard, kGuardValue), sblist(4 + kGuard, kGuardValue);
  PassShockWork w;
  w.swk_unit = fuzzing::open_input(swk_path, true, true);
  w.sbt_unit = fuzzing::open_input(path, true, false);
  w.nsubtotals = 2;
  w.nrows = 2;
  w.ncomp = 8;
  w.lists.ncvc = 3;
  w.lists.cvcncp = kNcp;
  w.cvctp = {types.data(), 3};
  w.cvcnam = names.view();
  w.lists.mmlist = 4;
  w.lists.excmp = exo;
  w.lists.exlst = exlst;
  w.lists.endcmp = endo;
  w.lists.shcomp = shocked;
  w.lists.shlst = shlst;
  w.mmshk = 4;
  w.tshock = 4;
  // The span ends before the guard, which lies in the same vector, so a small overrun shows up as
  // a changed guard value.
  w.shock = std::span<float>(shock).first(4);
  w.shenv = shenv;
  w.sbcomp = std::span<int32_t>(sbcomp).first(3);
  w.sblist = std::span<int32_t>(sblist).first(4);
  w.cumcol_rows = 2;
  const PassPlace place{.position = {.pass = 1, .steps = 4}, .pass_counter = 1,
                        .calc_steps = {4, 1, 1}};
  Status st;
  KVPRS(place, 1, w, st);
  for (std::size_t i = 3; i < sbcomp.size(); ++i) check(sbcomp[i] == kGuardValue);
  for (std::size_t i = 4; i < sblist.size(); ++i) check(sblist[i] == kGuardValue);
  for (std::size_t i = 4; i < shock.size(); ++i) check(shock[i] == kGuardReal);
  // Each column must keep its 8 characters, one per component.
  for (const std::string& col : shenv) check(col.size() == 8);
  fuzzing::close_input(w.sbt_unit);
  fuzzing::close_input(w.swk_unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  static const fuzzing::ScratchFile shock_work;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzing::put_bytes(scratch.path, rest);
  // The remainder picks the reader: a first byte of 5 gives 2 and so the subtotals case.
  switch (data[0] % 3) {
    case 0:
      read_closure(scratch.path);
      break;
    case 1:
      subinterval(scratch.path);
      break;
    default:
      // The sound file has to be written and closed before subtotals opens it for reading.
      write_shock_work(shock_work.path);
      subtotals(shock_work.path, scratch.path);
      break;
  }
  fuzzing::reset_after_input();
  return 0;
}
