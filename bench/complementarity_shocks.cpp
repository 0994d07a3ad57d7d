// The accurate run's closure and shocks at size: KVCPS1 "acc" on one
// complementarity of 10^5 components, each of which gains a shock (every
// other one on the complementarity variable, the rest on the expression
// variable), among 10^6 existing shocks (half before, half after the
// complementarity's variables), against a plain merge of two sorted arrays
// of the same sizes.
//
//   - KVCPS1 "acc" within 3 x the plain merge.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "simulation/complementarity_states.h"

namespace {

using namespace morvick;

constexpr int32_t kComponents = 100000;
constexpr int32_t kExisting = 1000000;

// Condensed variables: A (5 x 10^5, exogenous and shocked), X, E, D (10^5
// each), B (5 x 10^5, exogenous and shocked).
struct AccurateRun {
  std::vector<int32_t> cvcncp{kExisting / 2, kComponents, kComponents, kComponents, kExisting / 2};
  std::vector<int32_t> before, excmp, endcmp, shcomp, map;
  std::string xflags, shflags;
  std::vector<float> shocks, x0, e0, x1, e1, l0;
  std::vector<char> cpcst = std::vector<char>(kComponents);
  ComplementarityStep c;

  AccurateRun() {
    before = {0};
    for (std::size_t v = 1; v < cvcncp.size(); ++v) before.push_back(before[v - 1] + cvcncp[v - 1]);
    map.resize(kComponents);
    std::iota(map.begin(), map.end(), 1);
    x0.resize(kComponents);
    e0.resize(kComponents);
    x1.resize(kComponents);
    e1.assign(kComponents, 0.0f);
    l0.assign(kComponents, 0.0f);
    for (int32_t k = 0; k < kComponents; ++k) {
      const auto o = static_cast<std::size_t>(k);
      x0[o] = 1.0f + static_cast<float>(k % 7);
      e0[o] = 0.25f;
      x1[o] = k % 2 == 0 ? -1.0f : 1.0f;  // state 1, state 2
    }
    c.action = "acc";
    c.name = "C1";
    c.bound_type = 'L';
    c.sizes = {kComponents, 1, 1, 1, 1, 1, 1};
    c.var = 2;
    c.exp = 3;
    c.dummy = 4;
    c.x0 = x0;
    c.e0 = e0;
    c.x1 = x1;
    c.e1 = e1;
    c.l0 = l0;
    c.l1 = l0;
    c.map = map;
    reset();
  }

  // The approximate run's closure again.
  void reset() {
    const auto half = static_cast<std::size_t>(kExisting / 2), n = static_cast<std::size_t>(kComponents);
    xflags = std::string(half, 'x') + std::string(2 * n, 'n') + std::string(n, 'x') + std::string(half, 'x');
    shflags = std::string(half, 'y') + std::string(3 * n, 'n') + std::string(half, 'y');
    excmp = {kExisting / 2, 0, 0, kComponents, kExisting / 2};
    endcmp = {0, kComponents, kComponents, 0, 0};
    shcomp = {kExisting / 2, 0, 0, 0, kExisting / 2};
    shocks.resize(static_cast<std::size_t>(kExisting + kComponents));
    for (std::size_t k = 0; k < static_cast<std::size_t>(kExisting); ++k) shocks[k] = static_cast<float>(k);
  }

  bool run() {
    ComplementarityClosure cl;
    cl.lists.ncvc = 5;
    cl.lists.cvcncp = cvcncp;
    cl.before = before;
    cl.lists.excmp = excmp;
    cl.lists.endcmp = endcmp;
    cl.lists.shcomp = shcomp;
    cl.xflags = xflags;
    cl.shflags = shflags;
    cl.mmshk = static_cast<int32_t>(shocks.size());
    cl.nshock = kExisting;
    cl.shocks = shocks;
    cl.cpcst = cpcst;
    Status st;
    KVCPS1(c, cl, {}, st);
    return !st.failed() && cl.nshock == kExisting + kComponents;
  }
};

void BM_AccurateRunShocks(benchmark::State& state) {
  bench::fresh_run();
  AccurateRun a;
  for (auto _ : state) {
    state.PauseTiming();
    a.reset();
    state.ResumeTiming();
    if (!a.run()) state.SkipWithError("KVCPS1 failed");
    benchmark::DoNotOptimize(a.shocks.data());
  }
}
BENCHMARK(BM_AccurateRunShocks)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_PlainMerge(benchmark::State& state) {
  std::vector<float> existing(static_cast<std::size_t>(kExisting)), added(static_cast<std::size_t>(kComponents));
  std::iota(existing.begin(), existing.end(), 0.0f);
  for (std::size_t k = 0; k < added.size(); ++k) added[k] = static_cast<float>(k) * 10.0f + 0.5f;
  std::vector<float> out(existing.size() + added.size());
  for (auto _ : state) {
    std::merge(existing.begin(), existing.end(), added.begin(), added.end(), out.begin());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainMerge)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratio_checks(argc, argv, {{"BM_AccurateRunShocks", "BM_PlainMerge", 1.0 / 3.0}});
}
