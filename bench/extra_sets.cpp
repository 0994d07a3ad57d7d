// Checking xset statements on the Command file: `xset s (e1 - e1000000);`
// writes a million names on the element-name scratch file, and
// `xset t = s;` copies them.  Checking the range must take at most twice a
// loop that writes the same 1 000 000 twelve-character records through
// the record layer's direct-access writes; checking the range and the copy
// at most twice that loop followed by one that reads each record back and
// writes it again (all reads first, then all writes).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "extra/checking_context.h"
#include "extra/extra_checking.h"
#include "extra/extra_counts.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"
#include "tests/support/store_statements.h"

namespace {

using namespace morvick;

constexpr int32_t kNames = 1000000;

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = bench::make_scratch_dir("extra-sets");
  return dir;
}

// A fresh run whose Command file holds the statements, its tables sized
// for them, and an element-name scratch file on a new unit.
int32_t start_run(const std::vector<std::string>& statements) {
  bench::fresh_run();
  Status st;
  test::put_statements(statements);
  int32_t fl = 0, ns = 0, ss = 0, wr = 0, ds = 0, ig = 0, tr = 0;
  KVCEXS(true, qxcm(), fl, ns, ss, wr, ds, ig, tr, ctx().part<KVDEBG>().DEBG, st);
  ZXINC5_ALLIG(1 + ig, st);
  ZXINC5_ALLRIG(2 * ns + 2, st);
  ZXINC5_ALLST('p', 1 + ns, st);
  ZXINC5_ALLSS('p', 1 + ss, st);
  ZXINC5_ALLWR(1, st);
  ZXINC5_ALLTR(1, st);
  ZXINC5_ALLFL(1, st);
  ZXINC1_ALLCS(1, st);
  ZXINC1_ALLVC(1, st);
  KVBAS1_KVANTERMNSING(1 + ns, st);
  KVBAS1_KVASETEXPARRAY(1, st);
  KVBAS1_KVASETSINGLETONARRAY(1, st);
  KVBAS1_KVASETEXPSTACK(false, st);
  ZXINC5& z = zxinc5();
  z.NUMIG = 1;
  z.IGTP.assign(0, "st");
  z.IGPOSTSIM[0] = 'n';
  z.NUMST = 1;
  z.STNM.assign(0, "COM");
  z.STTP[0] = 'n';
  z.STELST[0] = 'u';
  z.STPOSTSIM[0] = 'n';
  qxbas1().cmf_name = std::string(512, ' ');
  fassign(qxbas1().cmf_name, (work_dir() / "run.cmf").string());
  int32_t unit = 0;
  std::string desc = "EL2UN ";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  std::error_code ec;
  std::filesystem::remove(work_dir() / "run.el2", ec);
  OPDIR(unit, (work_dir() / "run.el2").string(), "new", "unformatted", 12, 0, 0, opened, st);
  if (!opened || st.failed()) std::fprintf(stderr, "extra_sets: set-up failed\n");
  return unit;
}

void check(int32_t el2, int32_t want_sets, benchmark::State& state) {
  Status st;
  bool actions = false;
  int32_t numfl = 0;
  int32_t csrig = 0;
  KVPEAC(run_file_unit(kExsFile), run_file_open(kExsFile), actions, true, numfl, 0, qxcm(), true,
         csrig, el2, st);
  if (!st.blank() || zxinc5().NUMST != 1 + want_sets || kvtpei().NEL != want_sets * kNames)
    state.SkipWithError("the statements were not checked as expected");
  io::close(kvun1().exsun);
  io::close(el2);
}

void BM_CheckRange(benchmark::State& state) {
  const std::vector<std::string> statements = {"xset s (e1 - e1000000) ;"};
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t el2 = start_run(statements);
    state.ResumeTiming();
    check(el2, 1, state);
    if (state.error_occurred()) break;
  }
}

void BM_CheckRangeAndCopy(benchmark::State& state) {
  // Sets of different types imply no subsets.
  const std::vector<std::string> statements = {"xset (intertemporal) s (e1 - e1000000) ;",
                                               "xset (non_intertemporal) t = s ;"};
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t el2 = start_run(statements);
    state.ResumeTiming();
    check(el2, 2, state);
    if (state.error_occurred()) break;
  }
}

// The baselines: the same records through KRPTRC, then read back through
// KRGTRC and written again after them.
void write_records(int32_t unit, benchmark::State& state) {
  Status st;
  std::string name(12, ' ');
  for (int32_t k = 1; k <= kNames; ++k) {
    const std::string digits = std::to_string(k);
    name.assign(12, ' ');
    name[0] = 'e';
    name.replace(1, digits.size(), digits);
    KRPTRC(unit, k, name, st);
  }
  if (st.failed()) state.SkipWithError("write failed");
}

void BM_WriteRecords(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t el2 = start_run({});
    state.ResumeTiming();
    write_records(el2, state);
    io::close(el2);
    if (state.error_occurred()) break;
  }
}

void BM_WriteAndCopyRecords(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t el2 = start_run({});
    state.ResumeTiming();
    write_records(el2, state);
    // Read all, then write all: one switch between reading and writing.
    Status st;
    std::vector<std::string> names(kNames, std::string(12, ' '));
    for (int32_t k = 1; k <= kNames; ++k) KRGTRC(el2, k, names[static_cast<std::size_t>(k - 1)], st);
    for (int32_t k = 1; k <= kNames; ++k) KRPTRC(el2, kNames + k, names[static_cast<std::size_t>(k - 1)], st);
    if (st.failed()) state.SkipWithError("copy failed");
    io::close(el2);
    if (state.error_occurred()) break;
  }
}

BENCHMARK(BM_CheckRange)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_CheckRangeAndCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_WriteAndCopyRecords)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_CheckRange", "BM_WriteRecords", 0.5},
       {"BM_CheckRangeAndCopy", "BM_WriteAndCopyRecords", 0.5}});
  std::error_code ec;
  std::filesystem::remove_all(work_dir(), ec);
  return rc;
}
