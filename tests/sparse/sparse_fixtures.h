// Fixtures of the sparse-solution tests: generated matrices as triplets, a
// scriptable fake LU backend (a small dense float LU whose solutions can
// be pushed off by a chosen amount, call by call), and a factor object
// made on it.
#ifndef MORVICK_TESTS_SPARSE_SPARSE_FIXTURES_H
#define MORVICK_TESTS_SPARSE_SPARSE_FIXTURES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runenv/text_array.h"
#include "sparse/column_descriptions.h"
#include "sparse/lu_factors.h"
#include "sparse/residual_checks.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick::test {

// True when the terminal shows the line as a template writes it (the
// terminal puts one blank before every line).
inline bool written(const std::vector<std::string>& lines, const std::string& text) {
  return has_line(lines, " " + text);
}

// A square matrix as 1-based triplets.
struct Triplets {
  int32_t n = 0;
  std::vector<float> a;
  std::vector<int32_t> row, col;
  void add(int32_t r, int32_t c, float v) {
    row.push_back(r);
    col.push_back(c);
    a.push_back(v);
  }
  LhsTriplets view() const {
    return LhsTriplets{n, 1, static_cast<int32_t>(a.size()), a, row, col};
  }
  LhsMatrix memory() const {
    LhsMatrix m;
    m.NZ = static_cast<int32_t>(a.size());
    m.A = a;
    m.IRN = row;
    m.JCN = col;
    return m;
  }
  // y = A x in double precision.
  std::vector<double> times(std::span<const double> x) const {
    std::vector<double> y(static_cast<std::size_t>(n), 0.0);
    for (std::size_t k = 0; k < a.size(); ++k) y[row[k] - 1] += a[k] * x[col[k] - 1];
    return y;
  }
};

// 2-D convection-diffusion on a k x k grid (5-point stencil, upwind
// convection, a small shift keeping it well conditioned).
inline Triplets convection_diffusion(int32_t k) {
  Triplets t;
  t.n = k * k;
  for (int32_t y = 0; y < k; ++y)
    for (int32_t x = 0; x < k; ++x) {
      const int32_t i = y * k + x + 1;
      t.add(i, i, 4.4f);
      if (x > 0) t.add(i, i - 1, -1.3f);
      if (x + 1 < k) t.add(i, i + 1, -0.7f);
      if (y > 0) t.add(i, i - k, -1.1f);
      if (y + 1 < k) t.add(i, i + k, -0.9f);
    }
  return t;
}

// A diagonally dominant tridiagonal matrix whose rows are shifted
// cyclically by two: its diagonal is zero, so the factorisation must
// interchange rows.
inline Triplets zero_diagonal(int32_t n) {
  Triplets t;
  t.n = n;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t r = (i + 1) % n + 1;  // row i goes to row i + 2 (cyclically)
    t.add(r, i, 3.0f + 0.01f * static_cast<float>(i % 7));
    if (i > 1) t.add(r, i - 1, -1.0f);
    if (i < n) t.add(r, i + 1, 0.5f);
  }
  return t;
}

// Block lower triangular: dense diagonally dominant blocks of size b on the
// diagonal, each coupled to the block before it.
inline Triplets block_triangular(int32_t blocks, int32_t b) {
  Triplets t;
  t.n = blocks * b;
  for (int32_t k = 0; k < blocks; ++k)
    for (int32_t i = 0; i < b; ++i) {
      const int32_t r = k * b + i + 1;
      for (int32_t j = 0; j < b; ++j)
        t.add(r, k * b + j + 1, i == j ? 2.0f * b : 0.5f + 0.1f * static_cast<float>((i + j) % 3));
      if (k > 0) t.add(r, (k - 1) * b + i + 1, -1.5f);
    }
  return t;
}

// A small dense float LU with partial pivoting.  Solution number c (0-based
// over every solve of the object) is pushed off by push[c] when given; a
// refined solve answers the scripted steps and backward error.
class FakeBackend final : public LuBackend {
 public:
  std::map<int32_t, std::vector<float>> push;
  int32_t refined_steps = 0;
  float berr = 0.0f;
  int32_t solves = 0;

  LibraryResult factorise(const CompressedColumns& m, float) override {
    n_ = m.n;
    lu_.assign(static_cast<std::size_t>(n_) * n_, 0.0f);
    for (int32_t j = 0; j < n_; ++j)
      for (int32_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) at(m.rowind[p], j) = m.values[p];
    piv_.resize(static_cast<std::size_t>(n_));
    LibraryResult r;
    for (int32_t k = 0; k < n_; ++k) {
      int32_t best = k;
      for (int32_t i = k + 1; i < n_; ++i)
        if (std::fabs(at(i, k)) > std::fabs(at(best, k))) best = i;
      piv_[k] = best;
      for (int32_t j = 0; j < n_; ++j) std::swap(at(k, j), at(best, j));
      if (at(k, k) == 0.0f) {
        if (r.info == 0) r.info = k + 1;
        continue;
      }
      ++r.nonzero_pivots;
      for (int32_t i = k + 1; i < n_; ++i) {
        at(i, k) /= at(k, k);
        for (int32_t j = k + 1; j < n_; ++j) at(i, j) -= at(i, k) * at(k, j);
      }
    }
    return r;
  }

  int32_t solve(std::span<float> x, bool transpose) override {
    if (!transpose) {
      for (int32_t k = 0; k < n_; ++k) std::swap(x[k], x[piv_[k]]);
      for (int32_t i = 0; i < n_; ++i)
        for (int32_t j = 0; j < i; ++j) x[i] -= at(i, j) * x[j];
      for (int32_t i = n_ - 1; i >= 0; --i) {
        for (int32_t j = i + 1; j < n_; ++j) x[i] -= at(i, j) * x[j];
        x[i] /= at(i, i);
      }
    } else {
      for (int32_t i = 0; i < n_; ++i) {
        for (int32_t j = 0; j < i; ++j) x[i] -= at(j, i) * x[j];
        x[i] /= at(i, i);
      }
      for (int32_t i = n_ - 1; i >= 0; --i)
        for (int32_t j = i + 1; j < n_; ++j) x[i] -= at(j, i) * x[j];
      for (int32_t k = n_ - 1; k >= 0; --k) std::swap(x[k], x[piv_[k]]);
    }
    if (auto p = push.find(solves); p != push.end())
      for (std::size_t i = 0; i < p->second.size(); ++i) x[i] += p->second[i];
    ++solves;
    return 0;
  }

  LibraryResult solve_refined(const CompressedColumns&, std::span<const float> b,
                              std::span<float> x, bool transpose) override {
    std::copy(b.begin(), b.end(), x.begin());
    LibraryResult r;
    r.info = solve(x, transpose);
    r.refinement_steps = refined_steps;
    r.BERR = berr;
    return r;
  }

 private:
  float& at(int32_t i, int32_t j) { return lu_[static_cast<std::size_t>(i) * n_ + j]; }
  int32_t n_ = 0;
  std::vector<float> lu_;
  std::vector<int32_t> piv_;
};

// A factor object on the fake backend, factorised from t.
inline FakeBackend* fake_factors(const Triplets& t, LuFactors& f, bool transpose, Status& st) {
  auto backend = std::make_unique<FakeBackend>();
  FakeBackend* raw = backend.get();
  f.backend = std::move(backend);
  FactoriseSettings s;
  s.transpose = transpose;
  factorise_lhs(t.view(), s, f, st);
  return raw;
}

// Column tables of nvar variables without arguments, each with all its
// `per` components as LHS columns, of the given types.
struct SimpleColumns {
  TextArray names;
  std::vector<int32_t> ncp, ncol, nind;
  std::vector<char> types;
  std::vector<int32_t> none;
  TextArray no_texts{0, 12};
  ColumnTables tables() const {
    ColumnTables t;
    t.NVAR = static_cast<int32_t>(ncp.size());
    t.VCNAM = names;
    t.NCP = ncp;
    t.NCOL = ncol;
    t.CVCTP = types;
    t.VCNIND = nind;
    t.VCSTN = none;
    t.sets.elements = no_texts;
    return t;
  }
};

inline SimpleColumns simple_columns(const std::vector<std::string>& names,
                                    const std::vector<char>& types, int32_t per = 1) {
  SimpleColumns c;
  c.names.reset(names.size(), 15);
  for (std::size_t i = 0; i < names.size(); ++i) c.names.assign(i, names[i]);
  c.ncp.assign(names.size(), per);
  c.ncol.assign(names.size(), per);
  c.nind.assign(names.size(), 0);
  c.types = types;
  return c;
}

}  // namespace morvick::test

#endif
