// The sparse solution against SuperLU called directly, on a 2-D
// convection-diffusion matrix of 250 x 250 = 62,500 rows, and the
// residual check against a hand-written loop:
// - factorise plus one solve through our interface, starting from the
//   entries in EQROW/EQCOEF/EQCOL, at most 1.1 x sgstrf and sgstrs called
//   with the same options on the matrix already in compressed columns;
// - 200 solves with existing factors through our plain solve, at most
//   1.1 x sgstrs;
// - PLRSID (check off) over 12 million entries, at most 1.3 x a loop
//   forming the same sums.
#include <benchmark/benchmark.h>
#include <slu_sdefs.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "runenv/status.h"
#include "sparse/lu_factors.h"
#include "sparse/lu_work_arrays.h"
#include "sparse/residual_checks.h"

using namespace morvick;

namespace {

constexpr int32_t kGrid = 250;
constexpr int kSolves = 200;

// The grid's entries as 1-based triplets.
struct Entries {
  int32_t n = 0;
  std::vector<float> a;
  std::vector<int32_t> row, col;
};

Entries convection_diffusion() {
  Entries e;
  e.n = kGrid * kGrid;
  auto add = [&](int32_t r, int32_t c, float v) {
    e.row.push_back(r);
    e.col.push_back(c);
    e.a.push_back(v);
  };
  for (int32_t y = 0; y < kGrid; ++y)
    for (int32_t x = 0; x < kGrid; ++x) {
      const int32_t i = y * kGrid + x + 1;
      add(i, i, 4.4f);
      if (x > 0) add(i, i - 1, -1.3f);
      if (x + 1 < kGrid) add(i, i + 1, -0.7f);
      if (y > 0) add(i, i - kGrid, -1.1f);
      if (y + 1 < kGrid) add(i, i + kGrid, -0.9f);
    }
  return e;
}

const Entries& grid() {
  static const Entries e = convection_diffusion();
  return e;
}

std::vector<float> right_hand_side(int32_t n) {
  std::vector<float> b(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) b[i] = 1.0f + 0.001f * static_cast<float>(i % 997);
  return b;
}

// SuperLU called directly: the factors of a matrix in compressed columns.
struct DirectFactors {
  explicit DirectFactors(const CompressedColumns& m) {
    StatInit(&stat);
    superlu_options_t options;
    set_default_options(&options);
    options.ColPerm = COLAMD;
    options.Equil = NO;
    options.DiagPivotThresh = 1.0;
    options.PrintStat = NO;
    NCformat store{static_cast<int>(m.values.size()), const_cast<float*>(m.values.data()),
                   const_cast<int*>(m.rowind.data()), const_cast<int*>(m.colptr.data())};
    SuperMatrix a{SLU_NC, SLU_S, SLU_GE, m.n, m.n, &store};
    n = m.n;
    perm_c.assign(static_cast<std::size_t>(n), 0);
    perm_r.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> etree(static_cast<std::size_t>(n));
    get_perm_c(options.ColPerm, &a, perm_c.data());
    SuperMatrix ac;
    sp_preorder(&options, &a, perm_c.data(), etree.data(), &ac);
    GlobalLU_t glu{};
    int info = 0;
    sgstrf(&options, &ac, sp_ienv(2), sp_ienv(1), etree.data(), nullptr, 0, perm_c.data(),
           perm_r.data(), &l, &u, &glu, &stat, &info);
    Destroy_CompCol_Permuted(&ac);
  }
  ~DirectFactors() {
    Destroy_SuperNode_Matrix(&l);
    Destroy_CompCol_Matrix(&u);
    StatFree(&stat);
  }
  void solve(std::vector<float>& x) {
    DNformat store{n, x.data()};
    SuperMatrix b{SLU_DN, SLU_S, SLU_GE, n, 1, &store};
    int info = 0;
    sgstrs(NOTRANS, &l, &u, perm_c.data(), perm_r.data(), &b, &stat, &info);
  }
  SuperLUStat_t stat{};
  SuperMatrix l{}, u{};
  std::vector<int> perm_c, perm_r;
  int n = 0;
};

// The entries in the LU work arrays, as the factorisation finds them.
bool fill_work_arrays(const Entries& e) {
  bench::fresh_run();
  Status st;
  const auto nz = static_cast<int32_t>(e.a.size());
  KVMNZ_ALLMNZ2('p', nz, nz, nz, st);
  if (st.failed()) return false;
  KVMNZ& k = kvmnz();
  std::copy(e.a.begin(), e.a.end(), k.EQCOEF.begin());
  std::copy(e.row.begin(), e.row.end(), k.EQROW.begin());
  std::copy(e.col.begin(), e.col.end(), k.EQCOL.begin());
  return true;
}

void BM_FactoriseSolveOurs(benchmark::State& state) {
  const Entries& e = grid();
  if (!fill_work_arrays(e)) return state.SkipWithError("the work arrays could not be made");
  const KVMNZ& k = kvmnz();
  const auto nz = static_cast<int32_t>(e.a.size());
  std::vector<float> x = right_hand_side(e.n);
  for (auto _ : state) {
    LuFactors f;
    Status st;
    factorise_lhs(LhsTriplets{e.n, 1, nz, k.EQCOEF, k.EQROW, k.EQCOL}, FactoriseSettings{}, f, st);
    f.solve(x, false);
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_FactoriseSolveDirect(benchmark::State& state) {
  const Entries& e = grid();
  CompressedColumns m;
  build_columns(e.n, e.a, e.row, e.col, false, m);
  std::vector<float> x = right_hand_side(e.n);
  for (auto _ : state) {
    DirectFactors f(m);
    f.solve(x);
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_SolvesOurs(benchmark::State& state) {
  const Entries& e = grid();
  LuFactors f;
  Status st;
  factorise_lhs(LhsTriplets{e.n, 1, static_cast<int32_t>(e.a.size()), e.a, e.row, e.col},
                FactoriseSettings{}, f, st);
  const std::vector<float> b = right_hand_side(e.n);
  std::vector<float> x;
  for (auto _ : state) {
    for (int s = 0; s < kSolves; ++s) {
      x = b;
      f.solve(x, false);
    }
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_SolvesDirect(benchmark::State& state) {
  const Entries& e = grid();
  CompressedColumns m;
  build_columns(e.n, e.a, e.row, e.col, false, m);
  DirectFactors f(m);
  const std::vector<float> b = right_hand_side(e.n);
  std::vector<float> x;
  for (auto _ : state) {
    for (int s = 0; s < kSolves; ++s) {
      x = b;
      f.solve(x);
    }
    benchmark::DoNotOptimize(x.data());
  }
}

// 12 million entries: a million equations of twelve terms each, columns
// spread over the whole solution.
struct BigSystem {
  BigSystem() {
    const int32_t per = 12;
    a.resize(static_cast<std::size_t>(n) * per);
    row.resize(a.size());
    col.resize(a.size());
    uint64_t s = 0x9E3779B97F4A7C15ull;
    for (std::size_t k = 0; k < a.size(); ++k) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      row[k] = static_cast<int32_t>(k / per) + 1;
      col[k] = static_cast<int32_t>((s >> 33) % static_cast<uint64_t>(n)) + 1;
      a[k] = static_cast<float>(static_cast<int32_t>(s >> 50) % 7 - 3) * 0.5f;
    }
    x.assign(static_cast<std::size_t>(n), 0.75f);
    rhs.assign(static_cast<std::size_t>(n), 1.0f);
  }
  int32_t n = 1000000;
  std::vector<float> a, x, rhs;
  std::vector<int32_t> row, col;
};

const BigSystem& big() {
  static const BigSystem s;
  return s;
}

void BM_ResidualOurs(benchmark::State& state) {
  const BigSystem& s = big();
  std::vector<float> res(s.x.size()), sabs(res), xmax(res);
  std::vector<double> lhs(s.x.size());
  for (auto _ : state) {
    LhsMatrix m;
    m.NZ = static_cast<int32_t>(s.a.size());
    m.A = s.a;
    m.IRN = s.row;
    m.JCN = s.col;
    Status st;
    PLRSID(s.n, m, false, "", s.rhs, s.x, ResidualVectors{res, lhs, sabs, xmax}, false, st);
    benchmark::DoNotOptimize(res.data());
  }
}

void BM_ResidualLoop(benchmark::State& state) {
  const BigSystem& s = big();
  std::vector<float> res(s.x.size()), sabs(res), xmax(res);
  std::vector<double> lhs(s.x.size());
  for (auto _ : state) {
    std::fill(lhs.begin(), lhs.end(), 0.0);
    std::fill(sabs.begin(), sabs.end(), 0.0f);
    std::fill(xmax.begin(), xmax.end(), 0.0f);
    for (std::size_t k = 0; k < s.a.size(); ++k) {
      const int32_t r = s.row[k] - 1;
      const float v = s.x[static_cast<std::size_t>(s.col[k] - 1)];
      const double t = static_cast<double>(s.a[k]) * static_cast<double>(v);
      lhs[r] += t;
      sabs[r] += static_cast<float>(std::fabs(t));
      if (s.a[k] != 0.0f && v > xmax[r]) xmax[r] = v;
    }
    for (std::size_t i = 0; i < res.size(); ++i)
      res[i] = static_cast<float>(static_cast<double>(s.rhs[i]) - lhs[i]);
    benchmark::DoNotOptimize(res.data());
  }
}

}  // namespace

// Five rounds, each running every benchmark once in this order, so that
// ours and its baseline alternate and see the same state of the machine
// (bench/ratio_check.h).  The residual check takes some 70 ms: ten passes
// a round.
BENCHMARK(BM_FactoriseSolveOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FactoriseSolveDirect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolvesOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolvesDirect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResidualOurs)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ResidualLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  return bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_FactoriseSolveOurs", "BM_FactoriseSolveDirect", 1 / 1.1},
       {"BM_SolvesOurs", "BM_SolvesDirect", 1 / 1.1},
       {"BM_ResidualOurs", "BM_ResidualLoop", 1 / 1.3}},
      bench::Rounds{5});
}
