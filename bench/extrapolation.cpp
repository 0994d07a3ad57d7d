// The extrapolation of the updated values at size: KVUCMEXT over 10^7
// values with two calculations (Euler 2 and 4 steps) against a plain loop
// applying the two-point formula, and with three (2, 4, 6) against a plain
// loop applying the three-point formula; ours includes the classification
// of every value.  The copies are refilled outside the timing.
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "simulation/extrapolation.h"
#include "tables/stores.h"

namespace {

using namespace morvick;

constexpr int64_t kValues = 10000000;

// Values that converge like S = 2 - 2/n + 1/n^2 times a varying level.
float value(int64_t i, int32_t steps) {
  // The level repeats every 1000 values and runs from 1.0 up to about 1.999, so neighbouring
  // elements differ while their size stays near 2.
  const float level = 1.0f + static_cast<float>(i % 1000) * 0.001f;
  const float h = 1.0f / static_cast<float>(steps);
  return level * (2.0f - 2.0f * h + h * h);
}

// Fills one copy per calculation, for 2, 4 and 6 steps in that order, and marks each as present.
// With ncalc 2 the third copy is left untouched.
void fill_copies(int32_t ncalc) {
  ZXINC7& z = zxinc7();
  static_cast<UpdatedValues&>(z).DUCMEM = kValues;
  StoreArray<float>* copies[] = {&z.UCMEMUD5, &z.UCMEMUD6, &z.UCMEMUD7};
  const int32_t steps[] = {2, 4, 6};
  for (int32_t k = 0; k < ncalc; ++k) {
    copies[k]->resize(static_cast<std::size_t>(kValues));
    for (int64_t i = 0; i < kValues; ++i) (*copies[k])[static_cast<std::size_t>(i)] = value(i, steps[k]);
    z.present[static_cast<std::size_t>(k)] = true;
  }
}

void ours(benchmark::State& state, int32_t ncalc) {
  bench::fresh_run();
  for (auto _ : state) {
    state.PauseTiming();
    fill_copies(ncalc);
    state.ResumeTiming();
    Status st;
    KVUCMEXT(ncalc, {2, 4, 6}, "euler", 0, st);
    if (!st.blank()) {
      // SkipWithError does not leave the loop by itself, so the break is needed to stop the
      // remaining iterations.
      state.SkipWithError("KVUCMEXT failed");
      break;
    }
    benchmark::DoNotOptimize(zxinc7().UCMEMExtrap.data());
  }
}

void plain(benchmark::State& state, int32_t ncalc) {
  // All three inputs are filled even for the two-point run. The loop only reads them, so one fill
  // before the timing serves every iteration.
  std::vector<std::vector<float>> in(3, std::vector<float>(static_cast<std::size_t>(kValues)));
  const int32_t steps[] = {2, 4, 6};
  for (int32_t k = 0; k < 3; ++k)
    for (int64_t i = 0; i < kValues; ++i) in[k][static_cast<std::size_t>(i)] = value(i, steps[k]);
  std::vector<float> out(static_cast<std::size_t>(kValues));
  const double x1 = 2, x2 = 4, x3 = 6;
  for (auto _ : state) {
    if (ncalc == 2) {
      // With 2 and 4 steps the weights are 2 and -1, which cancel the 1/n term: at level 1 the
      // inputs 1.25 and 1.5625 give 1.875.
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(x2 / (x2 - x1) * in[1][i] - x1 / (x2 - x1) * in[0][i]);
    } else {
      // The weights come to 0.5, -4 and 4.5. They sum to 1 and cancel both the 1/n and 1/n^2
      // terms, so at level 1 the inputs 1.25, 1.5625 and 1.6944 give the limit 2.
      const double a = x1 * x1 / ((x1 - x2) * (x1 - x3));
      const double b = x2 * x2 / ((x2 - x1) * (x2 - x3));
      const double c = x3 * x3 / ((x3 - x1) * (x3 - x2));
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(a * in[0][i] + b * in[1][i] + c * in[2][i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ExtrapolateTwo(benchmark::State& state) { ours(state, 2); }
void BM_PlainTwoPoint(benchmark::State& state) { plain(state, 2); }
void BM_ExtrapolateThree(benchmark::State& state) { ours(state, 3); }
void BM_PlainThreePoint(benchmark::State& state) { plain(state, 3); }

BENCHMARK(BM_ExtrapolateTwo)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PlainTwoPoint)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ExtrapolateThree)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PlainThreePoint)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Each number is the least allowed baseline time over routine time: 1 / 1.5 lets the routine
  // take 1.5 times the plain loop, 1 / 8.0 eight times.
  return bench::run_with_ratio_checks(argc, argv,
                                      {{"BM_ExtrapolateTwo", "BM_PlainTwoPoint", 1 / 1.5},
                                       {"BM_ExtrapolateThree", "BM_PlainThreePoint", 1 / 8.0}});
}
