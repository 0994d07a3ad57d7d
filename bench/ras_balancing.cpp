// RAS_MATRIX on a 2000 x 2000 matrix with 20 iterations against a plain
// loop doing the same long double sums and scalings (the matrix's sums,
// the iterations, the balanced matrix and its sums), measured in the same
// run: the report, its checks and its tables may cost at most 30%.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "formulas/ras_balancing.h"

namespace {

constexpr int32_t kN = 2000;
// In the plain loop this makes ten row scalings and ten column scalings, ending on the columns.
constexpr int32_t kIterations = 20;

struct Fixture {
  std::vector<float> m, rt, ct, out, rm, cm;
  // out takes its size from m, which works because m is declared first and so is built first.
  Fixture() : m(std::size_t{kN} * kN), rt(kN), ct(kN), out(m.size()), rm(kN), cm(kN) {
    uint64_t s = 7;
    for (float& v : m) {
      s = bench::mix(s);
      // Entries run from 0.5 to 10.49, all positive, so no row or column sum used as a divisor can
      // be zero.
      v = 0.5F + static_cast<float>(s % 1000) / 100.0F;
    }
    double total = 0;
    for (float& v : rt) {
      s = bench::mix(s);
      v = 5000.0F + static_cast<float>(s % 10000);
      total += v;
    }
    // Every column target is the mean row target, so both sets of targets add up to the same total
    // apart from rounding; no balanced matrix could meet both otherwise.
    for (float& v : ct) v = static_cast<float>(total / kN);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RasMatrix(benchmark::State& state) {
  bench::fresh_run();
  Fixture& f = fixture();
  for (auto _ : state) {
    morvick::Status st;
    const float r = morvick::KVFRAS(kN, kN, f.m, f.rt, f.ct, f.out, f.rm, f.cm, kIterations, st);
    if (st.failed()) state.SkipWithError("RAS_MATRIX failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RasMatrix)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_HandLoop(benchmark::State& state) {
  Fixture& f = fixture();
  const std::size_t n = kN;
  std::vector<long double> sums(n);
  std::vector<float> tot(n);
  for (auto _ : state) {
    const float* m = f.m.data();
    std::fill(sums.begin(), sums.end(), 0.0L);
    // The matrix is stored column by column. One walk in storage order gives the row sums in sums
    // and each column's sum in s.
    for (std::size_t j = 0; j < n; ++j) {
      long double s = 0;
      for (std::size_t i = 0; i < n; ++i) {
        sums[i] += m[j * n + i];
        s += m[j * n + i];
      }
      tot[j] = static_cast<float>(s);
    }
    for (std::size_t i = 0; i < n; ++i) f.rm[i] = f.cm[i] = 1.0F;
    for (int it = 1; it <= kIterations; ++it) {
      // Odd iterations recompute the row factors and even ones the column factors, always from the
      // unchanged matrix and the other side's latest factors. A row with target 6000 and weighted
      // sum 12000 gets the factor 0.5, replacing its old one.
      if (it % 2 == 1) {
        std::fill(sums.begin(), sums.end(), 0.0L);
        for (std::size_t j = 0; j < n; ++j) {
          const long double c = f.cm[j];
          for (std::size_t i = 0; i < n; ++i) sums[i] += c * m[j * n + i];
        }
        for (std::size_t i = 0; i < n; ++i) f.rm[i] = static_cast<float>(f.rt[i] / sums[i]);
      } else {
        for (std::size_t j = 0; j < n; ++j) {
          long double t = 0;
          for (std::size_t i = 0; i < n; ++i) t += static_cast<long double>(f.rm[i]) * m[j * n + i];
          f.cm[j] = static_cast<float>(f.ct[j] / t);
        }
      }
    }
    // sums still holds the weighted row sums of the last odd iteration, so it is cleared before
    // adding up the balanced matrix.
    std::fill(sums.begin(), sums.end(), 0.0L);
    for (std::size_t j = 0; j < n; ++j) {
      const long double c = f.cm[j];
      long double s = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // Rounded to float once, after the full product; the sums below add this rounded value and
        // so describe the matrix as stored.
        const auto v = static_cast<float>(static_cast<long double>(f.rm[i]) * m[j * n + i] * c);
        f.out[j * n + i] = v;
        sums[i] += v;
        s += v;
      }
      tot[j] = static_cast<float>(s);
    }
    benchmark::DoNotOptimize(f.out.data());
    benchmark::DoNotOptimize(tot.data());
  }
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // At least 1 / 1.3, about 0.77: if the plain loop takes 1000 ms, RAS_MATRIX may take 1300 ms.
  return bench::run_with_ratio_checks(argc, argv, {{"BM_RasMatrix", "BM_HandLoop", 1.0 / 1.3}});
}
