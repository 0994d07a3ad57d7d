// The benchmarks of the model's formula routines, on arrays filled from a
// fixed seed:
//
//   - BM_S0000k: routine k, its protocol included;
//   - BM_StreamingLoopk: the baseline, a plain loop that reads each of the
//     formula's operand arrays once in storage order and does the
//     formula's arithmetic on every element (an addition, a fused
//     multiply-add with the processor's own instruction where it has one,
//     or a product, quotient and addition), each term into a partial sum of
//     a small row; the mappings are not looked at;
//   - BM_LiteralLoopk: the formula's literal loop order
//     (tests/model/formula_literal_loops.h), the slow reference, shown so
//     that the gain stays visible.
//
// The routine must take at most 2 times the streaming loop.  The literal
// loop is checked once to give the routine's bits before anything is
// timed.
//
//   int main(int argc, char** argv) { return bench::formula_main(argc, argv, 4); }
#ifndef MORVICK_BENCH_FORMULA_BENCH_H
#define MORVICK_BENCH_FORMULA_BENCH_H

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_check.h"
#include "model/coefficient_storage.h"
#include "model/formulas.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/model/formula_literal_loops.h"

namespace bench {

using namespace morvick;

// Sizes of sets 5 to 8 for formulas 1-4 and 5-8.
inline constexpr std::array<int32_t, 8> kTradeSizes{3, 8, 4, 4, 200, 100, 20, 25};
inline constexpr std::array<int32_t, 8> kShareSizes{3, 8, 4, 4, 20000, 2, 50, 2};

inline uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The tables and arrays of the model at the given set sizes, the data
// random from a fixed seed, and a file of one stored array that each call
// reads past (rewound before each call).
struct FormulaSetup {
  int32_t unit = 0;
  std::filesystem::path file;

  FormulaSetup(const std::array<int32_t, 8>& sizes, std::initializer_list<int32_t> coefficients) {
    Status st;
    QXSCMP(st);
    ZXINC5_ALLST('p', 8, st);
    ZXINC5_ALLSS('p', 2, st);
    ZXINC1_ALLCS(14, st);
    ZXINC1_ALLCSS(40, st);
    ZXINC6_ALLSSM('p', 9, st);
    ZXINC5& z = zxinc5();
    z.NUMST = 8;
    for (std::size_t s = 0; s < 8; ++s) z.SSZ[s] = sizes[s];
    const std::vector<std::vector<int32_t>> args = {
        {6}, {5}, {6, 5, 5}, {1, 6, 5, 5}, {5, 2}, {5, 2}, {5}, {5}, {8, 7, 7}, {1, 8, 7, 7},
        {7, 4}, {7, 4}, {7, 3}, {7, 3}};
    ZXINC1& c = zxinc1();
    c.NUMCS = 14;
    int32_t next = 1;
    for (std::size_t k = 0; k < 14; ++k) {
      c.CSNIND[k] = static_cast<int32_t>(args[k].size());
      c.CSSTNP[k] = next;
      c.CSPOSTSIM[k] = 'n';
      for (int32_t a : args[k]) c.CSSTN[static_cast<std::size_t>(next++ - 1)] = a;
    }
    const int32_t maps[8] = {3, 4, 6, 7, 8, 2, 5, 1};
    for (int k = 0; k < 8; ++k) zxinc6().SSMP[static_cast<std::size_t>(k)] = maps[k];
    z.SSMPST[0] = 1;
    z.SSMPST[1] = 5;
    for (int32_t csno : coefficients) allocate_coefficient(csno, model_set_view(), st);
    if (st.failed()) std::abort();

    uint64_t seed = 2026;
    auto com = integer_coefficient(1).flat();
    for (std::size_t k = 0; k < com.size(); ++k) com[k] = static_cast<int32_t>(k % static_cast<std::size_t>(sizes[7])) + 1;
    auto regd = integer_coefficient(2).flat();
    for (std::size_t k = 0; k < regd.size(); ++k) regd[k] = static_cast<int32_t>(next_random(seed) % static_cast<uint64_t>(sizes[6])) + 1;
    for (int32_t n : {3, 4, 5, 6, 7, 8}) {
      for (float& v : real_coefficient(n).flat())
        v = 0.5f + static_cast<float>(next_random(seed) & 0xFFFFFF) / 16777216.0f;
    }

    // One stored array: a record of a blank name, 1, 0, 0.
    file = std::filesystem::temp_directory_path() / ("morvick_bench_" + std::to_string(::getpid()));
    std::string payload(4, ' ');
    for (int32_t v : {1, 0, 0}) payload.append(reinterpret_cast<const char*>(&v), 4);
    const auto len = static_cast<int32_t>(payload.size());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&len), 4);
    out << payload;
    out.write(reinterpret_cast<const char*>(&len), 4);
    out.close();
    std::string desc = "BENCH ";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.form = io::Form::unformatted;
    how.action = io::Action::read;
    if (st.failed() || io::open(unit, file.string(), how) != 0) std::abort();
  }
  ~FormulaSetup() {
    io::close(unit);
    std::filesystem::remove(file);
  }

  FormulaCall call() const {
    return FormulaCall{.report = false,
                       .sets = {.sizes = zxinc5().SSZ,
                                .map_starts = zxinc5().SSMPST,
                                .maps = {zxinc6().SSMP.data(), zxinc6().SSMP.size()}},
                       .AXSUN = unit,
                       .DOIG = 'y'};
  }

  // Routine k (1..8), the file rewound first.
  void run(int k) const {
    io::rewind(unit);
    Status st;
    auto r = [](int32_t n) { return real_coefficient(n); };
    auto i = [](int32_t n) { return integer_coefficient(n); };
    const FormulaCall f = call();
    switch (k) {
      case 1: S00001(f, r(3), r(7), st); break;
      case 2: S00002(f, r(3), r(8), st); break;
      case 3: S00003(f, i(1), i(2), r(3), r(9), st); break;
      case 4: S00004(f, i(1), i(2), r(3), r(4), r(9), r(10), 0.0f, 0.0f, st); break;
      case 5: S00005(f, i(2), r(5), r(7), r(11), 0.0f, 0.0f, st); break;
      case 6: S00006(f, i(2), r(6), r(7), r(12), 0.0f, 0.0f, st); break;
      case 7: S00007(f, i(2), r(5), r(8), r(13), 0.0f, 0.0f, st); break;
      default: S00008(f, i(2), r(6), r(8), r(14), 0.0f, 0.0f, st); break;
    }
    if (st.failed()) std::abort();
  }
};

// ---- The baselines -------------------------------------------------------

// The coefficient formula k computes.
inline int32_t result_of(int k) { return k + 6; }

inline int64_t n(int s) { return zxinc5().SSZ[static_cast<std::size_t>(s - 1)]; }

// Formula k into out in its literal loop order.
inline void literal(int k, std::vector<float>& out) {
  const int32_t* com = integer_coefficient(1).data();
  const int32_t* regd = integer_coefficient(2).data();
  const float* c3 = real_coefficient(3).data();
  const formula_kernels::TradeSizes z{n(1), n(5), n(6), n(7), n(8)};
  formula_kernels::Divisions d;
  out.assign(static_cast<std::size_t>(real_coefficient(result_of(k)).size()), 0.0f);
  switch (k) {
    case 1:
    case 2: return test::literal::flow_sums(c3, z.n6, z.n5, k == 2, out.data());
    case 3: return test::literal::regional_sums(com, regd, c3, z, out.data());
    case 4:
      return test::literal::regional_shares(com, regd, c3, real_coefficient(4).data(),
                                            real_coefficient(9).data(), z, 0.0f, out.data(), d);
    default: break;
  }
  const float* share = real_coefficient(k == 5 || k == 7 ? 5 : 6).data();
  const float* flows = real_coefficient(k <= 6 ? 7 : 8).data();
  const int32_t* map = zxinc6().SSMP.data() + (k <= 6 ? 4 : 0);
  test::literal::destination_shares(regd, share, flows, map, {n(5), n(7), 4, n(2)}, 0.0f,
                                    out.data(), d);
}

// row(t, k) = fma(a(t, k), b(k), row(t, k)) for every (r, s) in storage
// order: the fused multiply-adds of formula 4, once per element of its two
// arrays.
template <int Dummy>
inline void fused_stream(const float* c4, const float* c3, int64_t n1, int64_t n6, int64_t slabs,
                         float* row) {
  for (int64_t rs = 0; rs < slabs; ++rs) {
    const float* a = c4 + n1 * n6 * rs;
    const float* b = c3 + n6 * rs;
    for (int64_t k = 0; k < n6; ++k)
      for (int64_t t = 0; t < n1; ++t)
        row[t + n1 * k] = std::fmaf(a[t + n1 * k], b[k], row[t + n1 * k]);
  }
}
__attribute__((target("avx2,fma"))) inline void fused_stream_fma(const float* c4, const float* c3,
                                                                 int64_t n6, int64_t slabs,
                                                                 float* row) {
  fused_stream<3>(c4, c3, 3, n6, slabs, row);
}

// Formula k's arithmetic over its operand arrays, read once in storage order.
inline void streaming(int k, std::vector<float>& out) {
  const int32_t* regd = integer_coefficient(2).data();
  const float* c3 = real_coefficient(3).data();
  const int64_t n1 = n(1), n5 = n(5), n6 = n(6), n7 = n(7);
  if (k == 1 || k == 2) {
    // The sums over c of each (r, s), added to r's total or over r to s's.
    out.assign(static_cast<std::size_t>(n5), 0.0f);
    for (int64_t s = 0; s < n5; ++s) {
      float over_r = 0.0f;
      for (int64_t r = 0; r < n5; ++r) {
        float over_c = 0.0f;
        for (int64_t c = 0; c < n6; ++c) over_c += c3[c + n6 * (r + n5 * s)];
        if (k == 1) out[static_cast<std::size_t>(r)] += over_c;
        over_r += over_c;
      }
      if (k == 2) out[static_cast<std::size_t>(s)] = over_r;
    }
    return;
  }
  if (k == 3) {
    out.assign(static_cast<std::size_t>(n6), 0.0f);
    for (int64_t rs = 0; rs < n5 * n5; ++rs)
      for (int64_t c = 0; c < n6; ++c) out[static_cast<std::size_t>(c)] += c3[c + n6 * rs];
    return;
  }
  if (k == 4) {
    out.assign(static_cast<std::size_t>(n1 * n6), 0.0f);
    const float* c4 = real_coefficient(4).data();
    if (n1 == 3 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
      fused_stream_fma(c4, c3, n6, n5 * n5, out.data());
    else
      fused_stream<0>(c4, c3, n1, n6, n5 * n5, out.data());
    return;
  }
  // The totals of the aggregates, then every term of the subset's columns
  // divided by its total and added to its (a, p).
  const float* share = real_coefficient(k == 5 || k == 7 ? 5 : 6).data();
  const float* flows = real_coefficient(k <= 6 ? 7 : 8).data();
  const int32_t* map = zxinc6().SSMP.data() + (k <= 6 ? 4 : 0);
  std::vector<float> totals(static_cast<std::size_t>(n7), 0.0f);
  for (int64_t i = 0; i < n5; ++i) totals[static_cast<std::size_t>(regd[i] - 1)] += flows[i];
  out.assign(static_cast<std::size_t>(n7 * 4), 0.0f);
  for (int64_t p = 0; p < 4; ++p) {
    const float* column = share + n5 * (map[p] - 1);
    float* to = out.data() + n7 * p;
    for (int64_t i = 0; i < n5; ++i) {
      const auto a = static_cast<std::size_t>(regd[i] - 1);
      to[a] += column[i] * flows[i] / totals[a];
    }
  }
}

// Registers routine k and its two baselines; checks the routine's bits
// against the literal loop once.
inline int formula_main(int argc, char** argv, int k) {
  // Formulas 1 to 4 run in order (each gives the next its inputs); the
  // share formulas take random flows.
  static FormulaSetup setup = k <= 4 ? FormulaSetup(kTradeSizes, {1, 2, 3, 4, 7, 8, 9, 10})
                                     : FormulaSetup(kShareSizes, {2, 5, 6, 7, 8, 11, 12, 13, 14});
  for (int j = 1; j <= k; ++j)
    if (k <= 4 || j == k) setup.run(j);
  std::vector<float> literal_out;
  literal(k, literal_out);
  const auto got = real_coefficient(result_of(k)).flat();
  if (got.size() != literal_out.size() ||
      std::memcmp(got.data(), literal_out.data(), got.size() * sizeof(float)) != 0) {
    std::printf("formula %d: the literal loop does not give the routine's values\n", k);
    return 1;
  }
  const std::string ours = "BM_S0000" + std::to_string(k);
  const std::string base = "BM_StreamingLoop" + std::to_string(k);
  const std::string slow = "BM_LiteralLoop" + std::to_string(k);
  benchmark::RegisterBenchmark(ours.c_str(), [k](benchmark::State& state) {
    for (auto _ : state) setup.run(k);
  })->Unit(benchmark::kMillisecond)->Repetitions(5);
  benchmark::RegisterBenchmark(base.c_str(), [k](benchmark::State& state) {
    std::vector<float> out;
    for (auto _ : state) {
      streaming(k, out);
      benchmark::DoNotOptimize(out.data());
    }
  })->Unit(benchmark::kMillisecond)->Repetitions(5);
  benchmark::RegisterBenchmark(slow.c_str(), [k](benchmark::State& state) {
    std::vector<float> out;
    for (auto _ : state) {
      literal(k, out);
      benchmark::DoNotOptimize(out.data());
    }
  })->Unit(benchmark::kMillisecond)->Repetitions(1);
  // Within 2 times the streaming loop's time.
  return run_with_ratio_checks(argc, argv, {{ours, base, 1.0 / 2.0}});
}

}  // namespace bench

#endif
