// Pure kernels of the residual check: the terms of the LHS matrix added to
// their equations.  No status, context or messages here.
#include <cmath>
#include <cstdint>

#include "sparse/residual_checks.h"

namespace morvick {

namespace {

// One term a x v of equation r (0-based): formed exactly in double
// precision, added to LHS in double and its magnitude to SABS in single
// precision; v enters XMAX only for a nonzero coefficient.
inline void add_term(float a, float v, int32_t r, TermSums& s) {
  const double t = static_cast<double>(a) * static_cast<double>(v);
  s.lhs[r] += t;
  s.sabs[r] += static_cast<float>(std::fabs(t));
  if (a != 0.0f && v > s.xmax[r]) s.xmax[r] = v;
}

inline float unscaled(float a, int32_t r, int32_t c, const EntryScales& sc) {
  return a / (sc.col[c] * sc.row[r]);
}

template <bool Scaled>
int64_t entry_terms(int32_t n, const float* a, const int32_t* rows, const int32_t* cols, int64_t nz,
                    const float* x, EntryScales sc, TermSums s) {
  const uint32_t un = static_cast<uint32_t>(n);
  for (int64_t k = 0; k < nz; ++k) {
    // The 1-based row and column become 0-based in unsigned arithmetic: an
    // index read off a file may be any 32-bit value (the smallest one has
    // no predecessor), and 0 or a negative one then lies outside 0..n-1.
    const uint32_t ur = static_cast<uint32_t>(rows[k]) - 1u;
    const uint32_t uc = static_cast<uint32_t>(cols[k]) - 1u;
    if (ur >= un || uc >= un) return k;
    const int32_t r = static_cast<int32_t>(ur), c = static_cast<int32_t>(uc);
    add_term(Scaled ? unscaled(a[k], r, c, sc) : a[k], x[c], r, s);
  }
  return -1;
}

template <bool Scaled>
int64_t column_terms(const CompressedColumns& m, bool transposed, const float* x, EntryScales sc,
                     TermSums s) {
  const uint32_t un = static_cast<uint32_t>(m.n);
  for (int32_t j = 0; j < m.n; ++j) {
    for (int32_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      const int32_t i = m.rowind[p];
      if (static_cast<uint32_t>(i) >= un) return p;
      // Not transposed: stored row i is the equation, j the LHS column;
      // transposed: stored column j is the equation, i the LHS column.
      const int32_t r = transposed ? j : i, c = transposed ? i : j;
      add_term(Scaled ? unscaled(m.values[p], r, c, sc) : m.values[p], x[c], r, s);
    }
  }
  return -1;
}

}  // namespace

int64_t add_entry_terms(int32_t n, const float* a, const int32_t* rows, const int32_t* cols,
                        int64_t nz, const float* x, EntryScales scales, TermSums sums) {
  return scales.row ? entry_terms<true>(n, a, rows, cols, nz, x, scales, sums)
                    : entry_terms<false>(n, a, rows, cols, nz, x, scales, sums);
}

int64_t add_column_terms(const CompressedColumns& m, bool transposed, const float* x,
                         EntryScales scales, TermSums sums) {
  return scales.row ? column_terms<true>(m, transposed, x, scales, sums)
                    : column_terms<false>(m, transposed, x, scales, sums);
}

}  // namespace morvick
