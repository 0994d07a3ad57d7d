// Growth of the dynamic stores (KVINCP) against hand-written baselines:
// a store grown one entry at a time, and one large growth.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/ratio_check.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "tables/store_growth.h"
#include "tables/stores.h"

namespace morvick {
namespace {

// ---- i = 1 to 50,000,000: grow the real coefficient memory to i entries
// and store a value at i, against std::vector<float>::push_back.

constexpr int64_t kEntries = 50'000'000;

// A fresh context whose real coefficient memory has n entries.
ZXINC4& real_memory(int64_t n) {
  reset_context();
  Status st;
  ZXINC4_ALLRCM('p', n, st);
  return zxinc4();
}

void BM_GrowByOne(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ZXINC4& z = real_memory(1);
    Status st;
    state.ResumeTiming();
    for (int64_t i = 1; i <= kEntries; ++i) {
      KVINCP(i, z.DRCMEM, "DRCMEM", st);
      z.RCMEM[static_cast<std::size_t>(i - 1)] = static_cast<float>(i);
    }
    benchmark::DoNotOptimize(z.RCMEM.data());
    if (st.failed() || z.DRCMEM < kEntries) state.SkipWithError("the growth went wrong");
    state.PauseTiming();
    reset_context();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GrowByOne)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_GrowByOneBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<float> v;
    for (int64_t i = 1; i <= kEntries; ++i) v.push_back(static_cast<float>(i));
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    std::vector<float>().swap(v);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GrowByOneBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

// ---- One growth of a real memory of 64,000,000 entries to 96,000,000,
// against allocating the new array, copying the old part with memcpy and
// filling the new part.

constexpr int64_t kOld = 64'000'000;
constexpr int64_t kNew = 96'000'000;

void BM_OneGrowth(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ZXINC4& z = real_memory(kOld);
    Status st;
    state.ResumeTiming();
    KVINCP(kOld + 1, z.DRCMEM, "DRCMEM", st);
    benchmark::DoNotOptimize(z.RCMEM.data());
    if (st.failed() || z.DRCMEM != kNew) state.SkipWithError("the growth went wrong");
    state.PauseTiming();
    reset_context();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OneGrowth)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_OneGrowthBaseline(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    float* old = static_cast<float*>(std::malloc(kOld * sizeof(float)));
    std::memset(old, 0, kOld * sizeof(float));
    state.ResumeTiming();
    float* grown = static_cast<float*>(std::malloc(kNew * sizeof(float)));
    std::memcpy(grown, old, kOld * sizeof(float));
    std::fill(grown + kOld, grown + kNew, 0.0f);
    std::free(old);
    benchmark::DoNotOptimize(grown);
    state.PauseTiming();
    std::free(grown);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OneGrowthBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

}  // namespace
}  // namespace morvick

int main(int argc, char** argv) {
  // "At most 2.0x" and "at most 1.5x" the baseline's time.
  return bench::run_with_ratio_checks(argc, argv,
                                      {{"BM_GrowByOne", "BM_GrowByOneBaseline", 0.5},
                                       {"BM_OneGrowth", "BM_OneGrowthBaseline", 1.0 / 1.5}});
}
