// The formulas of morvick in their literal loop order, kept as the reference
// for the kernels that stream their data (model/formula_kernels.h) and as
// the slow reference of the formula benchmarks: for every result element
// the loops scan every k, r and s and test the mappings, exactly as the
// formula table writes them.  Float accumulators stored after each
// addition, the product of ATAU formed exactly and rounded with its
// addition (std::fmaf), the denominator of the share formulas summed again
// for every term.  Same arrays and records as the kernels.
//
//   formula_kernels::Divisions d;
//   test::literal::regional_shares(com, regd, c3, c4, c9, z, 0.0f, c10, d);
#ifndef MORVICK_TESTS_MODEL_FORMULA_LITERAL_LOOPS_H
#define MORVICK_TESTS_MODEL_FORMULA_LITERAL_LOOPS_H

#include <array>
#include <cmath>
#include <cstdint>

#include "model/formula_kernels.h"

namespace morvick::test::literal {

using formula_kernels::divide;
using formula_kernels::Divisions;
using formula_kernels::ShareSizes;
using formula_kernels::TradeSizes;

// S00001 (r, s, c) and S00002 (s, r, c).
inline void flow_sums(const float* c3, int64_t n6, int64_t n5, bool by_source, float* out) {
  for (int64_t outer = 0; outer < n5; ++outer) {
    float over_middle = 0.0f;
    for (int64_t middle = 0; middle < n5; ++middle) {
      const int64_t r = by_source ? middle : outer;
      const int64_t s = by_source ? outer : middle;
      float over_c = 0.0f;
      for (int64_t c = 0; c < n6; ++c) over_c += c3[c + n6 * (r + n5 * s)];
      over_middle += over_c;
    }
    out[outer] = over_middle;
  }
}

// The triple sum of (t, c, q, n), 1-based: of c3 (S00003) or of c4 x c3.
inline float triple_sum(const int32_t* com, const int32_t* regd, const float* c3, const float* c4,
                        bool fused, const TradeSizes& z, int64_t t, int64_t c, int64_t q,
                        int64_t n) {
  float over_k = 0.0f;
  for (int64_t k = 0; k < z.n6; ++k) {
    if (com[k] != c) continue;
    float over_r = 0.0f;
    for (int64_t r = 0; r < z.n5; ++r) {
      if (regd[r] != q) continue;
      float over_s = 0.0f;
      for (int64_t s = 0; s < z.n5; ++s) {
        if (regd[s] != n) continue;
        const int64_t krs = k + z.n6 * (r + z.n5 * s);
        over_s = fused ? std::fmaf(c4[(t - 1) + z.n1 * krs], c3[krs], over_s) : over_s + c3[krs];
      }
      over_r += over_s;
    }
    over_k += over_r;
  }
  return over_k;
}

// S00003: n, q, c, then k, r, s.
inline void regional_sums(const int32_t* com, const int32_t* regd, const float* c3, TradeSizes z,
                          float* c9) {
  for (int64_t n = 1; n <= z.n7; ++n)
    for (int64_t q = 1; q <= z.n7; ++q)
      for (int64_t c = 1; c <= z.n8; ++c)
        c9[(c - 1) + z.n8 * ((q - 1) + z.n7 * (n - 1))] =
            triple_sum(com, regd, c3, nullptr, /*fused=*/false, z, 1, c, q, n);
}

// S00004: n, q, c, t, then k, r, s; the quotient by c9(c, q, n).
inline void regional_shares(const int32_t* com, const int32_t* regd, const float* c3,
                            const float* c4, const float* c9, TradeSizes z, float zero_default,
                            float* c10, Divisions& d) {
  for (int64_t n = 1; n <= z.n7; ++n)
    for (int64_t q = 1; q <= z.n7; ++q)
      for (int64_t c = 1; c <= z.n8; ++c) {
        const int64_t cqn = (c - 1) + z.n8 * ((q - 1) + z.n7 * (n - 1));
        for (int64_t t = 1; t <= z.n1; ++t)
          c10[(t - 1) + z.n1 * cqn] =
              divide(triple_sum(com, regd, c3, c4, /*fused=*/true, z, t, c, q, n), c9[cqn],
                     zero_default, d, [t, c, q, n](std::array<int32_t, 4>& at) {
                       at = {static_cast<int32_t>(t), static_cast<int32_t>(c),
                             static_cast<int32_t>(q), static_cast<int32_t>(n)};
                     });
      }
}

// S00005 to S00008: p, a, then i, the denominator summed for every i.
inline void destination_shares(const int32_t* regd, const float* share, const float* flows,
                               const int32_t* superset, ShareSizes z, float zero_default,
                               float* out, Divisions& d) {
  for (int64_t p = 1; p <= z.np; ++p) {
    const float* column = share + z.n5 * (superset[p - 1] - 1);
    for (int64_t a = 1; a <= z.n7; ++a) {
      float over_i = 0.0f;
      for (int64_t i = 0; i < z.n5; ++i) {
        if (regd[i] != a) continue;
        const float numerator = column[i] * flows[i];
        float total = 0.0f;
        for (int64_t i2 = 0; i2 < z.n5; ++i2)
          if (regd[i2] == a) total += flows[i2];
        over_i += divide(numerator, total, zero_default, d, [a, p, i](std::array<int32_t, 4>& at) {
          at = {static_cast<int32_t>(a), static_cast<int32_t>(p), static_cast<int32_t>(i + 1), 0};
        });
      }
      out[(a - 1) + z.n7 * (p - 1)] = over_i;
    }
  }
}

}  // namespace morvick::test::literal

#endif
