// The pass plan on the first pass of a large synthetic model, against a
// plain loop that walks the same statements once, reads each entry of
// their coefficient lists once and writes one flag per statement and per
// coefficient.  The plan must take at most 5 times as long.
//
// The model: 100,000 coefficients; 50,000 reads of coefficients 1 to
// 50,000, every second one with a link value shared by ten reads; 100,000
// formulas, each assigning one of the coefficients 50,001 to 100,000 and
// using three coefficients before it; 50,000 writes of coefficients spread
// over all of them.
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "runenv/run_control.h"
#include "runenv/status.h"
#include "simulation/pass_plan.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"

namespace morvick {
namespace {

constexpr int32_t kCoefficients = 100'000;
constexpr int32_t kReads = 50'000;
constexpr int32_t kFormulas = 100'000;
constexpr int32_t kWrites = 50'000;
constexpr int32_t kStatements = kReads + kFormulas + kWrites;
constexpr int32_t kReadCoefficients = kReads;  // coefficients 1..50,000 are read

// Fills the model tables in a fresh run state.
bool make_model() {
  bench::fresh_run();
  std::vector<int32_t> lists;
  std::vector<int32_t> lengths;
  std::vector<const char*> kinds;
  lists.reserve(600'000);
  for (int32_t r = 1; r <= kReads; ++r) {
    kinds.push_back("rd");
    lists.push_back(r);
    if (r % 2 == 0) {
      lists.push_back(1 + (r / 2) % (kReads / 20));
      lengths.push_back(2);
    } else {
      lengths.push_back(1);
    }
  }
  const int32_t assigned = kCoefficients - kReadCoefficients;
  for (int32_t f = 0; f < kFormulas; ++f) {
    const int32_t c = kReadCoefficients + 1 + f % assigned;
    kinds.push_back("fm");
    lists.push_back(c);
    for (uint64_t k = 0; k < 3; ++k) {
      lists.push_back(1 + static_cast<int32_t>(bench::mix(3 * static_cast<uint64_t>(f) + k) %
                                               static_cast<uint64_t>(c - 1)));
    }
    lengths.push_back(4);
  }
  for (int32_t w = 0; w < kWrites; ++w) {
    kinds.push_back("wr");
    lists.push_back(1 + static_cast<int32_t>(bench::mix(0x5eed + static_cast<uint64_t>(w)) %
                                             kCoefficients));
    lengths.push_back(1);
  }

  Status st;
  QXSEHA("off", st);
  ZXINC5_ALLIG(kStatements, st);
  ZXINC5_ALLRIG(static_cast<int32_t>(lists.size()), st);
  ZXINC5_ALLWR(kWrites, st);
  ZXINC5_ALLFM(kFormulas, st);
  ZXINC1_ALLCS(kCoefficients, st);
  ZXINC1_ALLVC(1, st);
  ZXINC1_ALLCMV(1, st);
  if (st.failed()) return false;
  ZXINC5& z5 = zxinc5();
  ZXINC1& z1 = zxinc1();
  z5.NUMIG = kStatements;
  z5.NUMWR = kWrites;
  z1.NUMCS = kCoefficients;
  int32_t formula = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    z5.IGTP.assign(i, kinds[i]);
    z5.NCSRIG[i] = lengths[i];
    z5.IGPOSTSIM[i] = 'n';
    if (kinds[i][0] == 'f') z5.IGTBN[i] = ++formula;
  }
  std::copy(lists.begin(), lists.end(), z5.CSRIG.begin());
  std::fill(z5.WRVLTP.begin(), z5.WRVLTP.end(), 'c');
  std::fill(z5.FMHasRAS.begin(), z5.FMHasRAS.end(), 'n');
  std::fill(z1.CSPOSTSIM.begin(), z1.CSPOSTSIM.end(), 'n');
  std::fill(z1.CSNUD.begin(), z1.CSNUD.end(), 'n');
  kvprei().wanted = true;
  return true;
}

PassPlanInput first_pass() {
  PassPlanInput in;
  in.pass = in.calculation = in.subinterval = 1;
  in.range_check = 'n';
  in.writes_wanted = in.displays_wanted = in.assertions_wanted = true;
  in.model_displays_wanted = in.model_writes_wanted = true;
  in.model_statements = in.NUMIG;
  in.declared_before_postsim = in.NUMCS;
  return in;
}

void BM_PassPlanFirstPass(benchmark::State& state) {
  if (!make_model()) {
    state.SkipWithError("tables not allocated");
    return;
  }
  const PassPlanInput in = first_pass();
  for (auto _ : state) {
    Status st;
    KVRFTD(in, st);
    if (st.failed()) {
      state.SkipWithError("KVRFTD failed");
      return;
    }
    benchmark::DoNotOptimize(zxinc5().DOIG.data());
    benchmark::ClobberMemory();
  }
  int64_t done = 0;
  for (int32_t i = 0; i < kStatements; ++i) done += zxinc5().DOIG[static_cast<std::size_t>(i)] == 'y';
  state.counters["statements_done"] = static_cast<double>(done);
}

void BM_PlainWalk(benchmark::State& state) {
  if (!make_model()) {
    state.SkipWithError("tables not allocated");
    return;
  }
  ZXINC5& z5 = zxinc5();
  ZXINC1& z1 = zxinc1();
  for (auto _ : state) {
    std::size_t at = 0;
    for (int32_t i = 0; i < kStatements; ++i) {
      const int32_t n = z5.NCSRIG[static_cast<std::size_t>(i)];
      int32_t sum = 0;
      for (int32_t k = 0; k < n; ++k) sum += z5.CSRIG[at++];
      z5.DOIG[static_cast<std::size_t>(i)] = (sum & 1) != 0 ? 'y' : 'n';
    }
    for (int32_t c = 0; c < kCoefficients; ++c) z1.CSCALC[static_cast<std::size_t>(c)] = 'n';
    benchmark::DoNotOptimize(z5.DOIG.data());
    benchmark::DoNotOptimize(z1.CSCALC.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PassPlanFirstPass)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
}  // namespace morvick

int main(int argc, char** argv) {
  return bench::run_with_ratio_checks(argc, argv, {{"BM_PassPlanFirstPass", "BM_PlainWalk", 0.2}});
}
