// The loops of the formula routines.  Every accumulator is a float stored
// after each addition, and each result element receives its terms in the
// formula's order; the arrangement only decides where the terms are found
// (model/formula_kernels.h).  The fused multiply-adds of S00004 use the
// processor's own instruction where it has one, so that they can be done
// several at a time; std::fmaf gives the same bits everywhere else.
#include "model/formula_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "runenv/allocation.h"

namespace morvick::formula_kernels {

namespace {

// `count` reals of work space, 0.
std::vector<float> work_reals(int64_t count) {
  check_allocation(count, sizeof(float));
  return std::vector<float>(static_cast<std::size_t>(count), 0.0f);
}

// The elements 0 .. n-1 of a mapping listed by the aggregate 1 .. count
// they map onto, ascending within each aggregate.  A value outside
// 1 .. count maps nowhere, as no condition MAP(x) = y holds for it.
class Preimages {
 public:
  Preimages(const int32_t* map, int64_t n, int64_t count)
      : start_(static_cast<std::size_t>(count + 1), 0) {
    for (int64_t i = 0; i < n; ++i)
      if (map[i] >= 1 && map[i] <= count) ++start_[static_cast<std::size_t>(map[i])];
    for (std::size_t a = 1; a < start_.size(); ++a) start_[a] += start_[a - 1];
    members_.resize(static_cast<std::size_t>(start_.back()));
    std::vector<int64_t> next(start_.begin(), start_.end() - 1);
    for (int64_t i = 0; i < n; ++i)
      if (map[i] >= 1 && map[i] <= count)
        members_[static_cast<std::size_t>(next[static_cast<std::size_t>(map[i] - 1)]++)] = i;
  }

  // The elements that map onto aggregate a (1-based).
  std::span<const int64_t> of(int64_t a) const {
    const auto first = static_cast<std::size_t>(start_[static_cast<std::size_t>(a - 1)]);
    const auto last = static_cast<std::size_t>(start_[static_cast<std::size_t>(a)]);
    return std::span<const int64_t>(members_).subspan(first, last - first);
  }

 private:
  std::vector<int64_t> start_;  // count + 1 entries
  std::vector<int64_t> members_;
};

// The elements 0 .. n-1 whose mapping value lies in 1 .. count, ascending.
std::vector<int64_t> mapped_elements(const int32_t* map, int64_t n, int64_t count) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < n; ++i)
    if (map[i] >= 1 && map[i] <= count) out.push_back(i);
  return out;
}

// ---- S00001 and S00002 --------------------------------------------------

// sums[j] = the sum over c of column j, in order of c, for `count` columns
// of n6 reals lying one after another from `first`.  Eight columns are
// summed side by side, each in its own accumulator, so that the additions
// of one column do not wait for each other.
void column_sums(const float* first, int64_t n6, int64_t count, float* sums) {
  constexpr int64_t kSide = 8;
  int64_t j = 0;
  for (; j + kSide <= count; j += kSide) {
    const float* col = first + n6 * j;
    float acc[kSide] = {};
    for (int64_t c = 0; c < n6; ++c)
      for (int64_t u = 0; u < kSide; ++u) acc[u] += col[n6 * u + c];
    std::copy(acc, acc + kSide, sums + j);
  }
  for (; j < count; ++j) {
    const float* col = first + n6 * j;
    float acc = 0.0f;
    for (int64_t c = 0; c < n6; ++c) acc += col[c];
    sums[j] = acc;
  }
}

// ---- S00003 and S00004 --------------------------------------------------

// The terms of a row of `count` pairs (t, k) x n1 into their partial sums
// over s: p(t, k) += a(t, k) x b(k), formed exactly and rounded with the
// addition; for S00003 p(k) += b(k).  A row is one (r, s) or several of
// consecutive r.  With `first` the partial sums start here from 0: the
// addition to 0 is made, not skipped, as the formula's accumulator makes it
// (0 + -0 is +0).  N is n1 when it is known when compiling (0: read n1).
template <int N>
inline void fused_row_body(float* __restrict p, const float* __restrict a,
                           const float* __restrict b, int64_t n1, int64_t count, bool first) {
  const int64_t m = N > 0 ? N : n1;
  if (first) {
    for (int64_t k = 0; k < count; ++k)
      for (int64_t t = 0; t < m; ++t) p[t + m * k] = std::fmaf(a[t + m * k], b[k], 0.0f);
    return;
  }
  for (int64_t k = 0; k < count; ++k)
    for (int64_t t = 0; t < m; ++t) p[t + m * k] = std::fmaf(a[t + m * k], b[k], p[t + m * k]);
}

inline void add_row_body(float* __restrict p, const float* __restrict b, int64_t count,
                         bool first) {
  if (first) {
    for (int64_t k = 0; k < count; ++k) p[k] = 0.0f + b[k];
    return;
  }
  for (int64_t k = 0; k < count; ++k) p[k] += b[k];
}

// The row for n1 = 3, the three kinds of rate: eight values of b spread
// over the 24 terms (t, k) they multiply by three permutations.
__attribute__((target("avx2,fma"))) void fused_row3_avx2(float* p, const float* a, const float* b,
                                                         int64_t count, bool first) {
  const __m256i spread0 = _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2);
  const __m256i spread1 = _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5);
  const __m256i spread2 = _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7);
  int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 bk = _mm256_loadu_ps(b + k);
    float* q = p + 3 * k;
    const float* x = a + 3 * k;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 p0 = first ? zero : _mm256_loadu_ps(q);
    const __m256 p1 = first ? zero : _mm256_loadu_ps(q + 8);
    const __m256 p2 = first ? zero : _mm256_loadu_ps(q + 16);
    _mm256_storeu_ps(
        q, _mm256_fmadd_ps(_mm256_loadu_ps(x), _mm256_permutevar8x32_ps(bk, spread0), p0));
    _mm256_storeu_ps(
        q + 8, _mm256_fmadd_ps(_mm256_loadu_ps(x + 8), _mm256_permutevar8x32_ps(bk, spread1), p1));
    _mm256_storeu_ps(q + 16, _mm256_fmadd_ps(_mm256_loadu_ps(x + 16),
                                             _mm256_permutevar8x32_ps(bk, spread2), p2));
  }
  fused_row_body<3>(p + 3 * k, a + 3 * k, b + k, 3, count - k, first);
}

__attribute__((target("avx2,fma"))) void fused_row_avx2(float* p, const float* a, const float* b,
                                                        int64_t n1, int64_t count, bool first) {
  if (n1 == 3) return fused_row3_avx2(p, a, b, count, first);
  fused_row_body<0>(p, a, b, n1, count, first);
}
__attribute__((target("avx2"))) void add_row_avx2(float* p, const float* b, int64_t count,
                                                  bool first) {
  add_row_body(p, b, count, first);
}

void fused_row_portable(float* p, const float* a, const float* b, int64_t n1, int64_t count,
                        bool first) {
  fused_row_body<0>(p, a, b, n1, count, first);
}
void add_row_portable(float* p, const float* b, int64_t count, bool first) {
  add_row_body(p, b, count, first);
}

// For each k of ks, the place n1 x (COM(k) - 1).
std::vector<int64_t> places_of(const int32_t* com, const std::vector<int64_t>& ks, int64_t n1) {
  std::vector<int64_t> out;
  out.reserve(ks.size());
  for (int64_t k : ks) out.push_back(n1 * (com[k] - 1));
  return out;
}

// The row kernels this processor runs best.
struct RowKernels {
  void (*fused)(float* p, const float* a, const float* b, int64_t n1, int64_t count, bool first);
  void (*add)(float* p, const float* b, int64_t count, bool first);
};

RowKernels row_kernels() {
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return {fused_row_avx2, add_row_avx2};
  return {fused_row_portable, add_row_portable};
}

// The triple sums of S00003 (c4 unused: the term is c3(k, r, s)) and of the
// numerator of S00004 (the term c4(t, k, r, s) x c3(k, r, s)), one
// destination n at a time.
//
// For n, the r are taken a block at a time, so that the block's partial
// sums over s, one per (t, k, r), stay in the processor's cache (256 KiB);
// for the block, the rows (r, s) of every s that maps onto n are read in
// ascending s, each term added to its partial sum; after the last s each
// partial sum is added to its (t, k, q), in ascending r.  Once every block
// is done, those are added over k in ascending k to the results (t, c, q).
// Each slab s is read once in all, in runs of whole rows.
class RegionalSums {
 public:
  RegionalSums(const int32_t* com, const int32_t* regd, const float* c3, const float* c4,
               bool fused, TradeSizes z)
      : com_(com),
        regd_(regd),
        c3_(c3),
        c4_(c4),
        fused_(fused),
        z_(z),
        row_(z.n1 * z.n6),
        block_(std::max<int64_t>(1, kBlockReals / std::max<int64_t>(1, row_))),
        ks_(mapped_elements(com, z.n6, z.n8)),
        rs_(mapped_elements(regd, z.n5, z.n7)),
        to_c_(places_of(com, ks_, z.n1)),
        every_k_(static_cast<int64_t>(ks_.size()) == z.n6),
        sources_(regd, z.n5, z.n7),
        over_s_(work_reals(row_ * std::min(block_, z.n5))),
        over_r_(work_reals(row_ * z.n7)),
        over_k_(work_reals(z.n1 * z.n8 * z.n7)),
        kernels_(row_kernels()) {}

  // The sums for destination n (1-based): (t, c, q), t fastest.
  const float* for_destination(int64_t n) {
    // With no s for n every partial sum over s is 0, and so is every sum
    // over r: nothing is added.
    std::fill(over_r_.begin(), over_r_.end(), 0.0f);
    const std::span<const int64_t> sources = sources_.of(n);
    const auto rows = static_cast<int64_t>(rs_.size());
    for (int64_t b0 = 0; b0 < rows && !sources.empty(); b0 += block_) {
      const int64_t b1 = std::min(rows, b0 + block_);
      const int64_t first_r = rs_[static_cast<std::size_t>(b0)];
      // Rows of consecutive r lie one after another in the arrays: one
      // long row.
      const bool run = rs_[static_cast<std::size_t>(b1 - 1)] - first_r == b1 - 1 - b0;
      for (std::size_t j = 0; j < sources.size(); ++j) {
        if (run) {
          add_terms(over_s_.data(), first_r, sources[j], b1 - b0, j == 0);
        } else {
          for (int64_t x = b0; x < b1; ++x)
            add_terms(over_s_.data() + row_ * (x - b0), rs_[static_cast<std::size_t>(x)],
                      sources[j], 1, j == 0);
        }
      }
      for (int64_t x = b0; x < b1; ++x)
        add_to_region(over_s_.data() + row_ * (x - b0), rs_[static_cast<std::size_t>(x)]);
    }
    sum_over_k();
    return over_k_.data();
  }

 private:
  static constexpr int64_t kBlockReals = 65536;  // 256 KiB of partial sums

  // The terms of the rows (r .. r + rows - 1, s) into the partial sums p
  // over s.
  void add_terms(float* p, int64_t r, int64_t s, int64_t rows, bool first) const {
    const int64_t kr = z_.n6 * (r + z_.n5 * s);  // (k = 0, r, s) in c3
    const float* b = c3_ + kr;
    const float* a = c4_ + z_.n1 * kr;
    if (every_k_) {
      if (fused_) {
        kernels_.fused(p, a, b, z_.n1, z_.n6 * rows, first);
      } else {
        kernels_.add(p, b, z_.n6 * rows, first);
      }
      return;
    }
    for (int64_t x = 0; x < rows; ++x)
      for (int64_t k : ks_)
        for (int64_t t = 0; t < z_.n1; ++t) {
          const int64_t tk = t + z_.n1 * (k + z_.n6 * x);
          const float before = first ? 0.0f : p[tk];
          p[tk] = fused_ ? std::fmaf(a[tk], b[k + z_.n6 * x], before) : before + b[k + z_.n6 * x];
        }
  }

  // The finished partial sums over s of r, added to their sums over r.
  void add_to_region(const float* p, int64_t r) {
    float* to = over_r_.data() + row_ * (regd_[r] - 1);
    if (every_k_) {
      for (int64_t j = 0; j < row_; ++j) to[j] += p[j];
      return;
    }
    for (int64_t k : ks_)
      for (int64_t t = 0; t < z_.n1; ++t) to[t + z_.n1 * k] += p[t + z_.n1 * k];
  }

  // The sums over r, added over k in ascending k to their c.
  void sum_over_k() {
    std::fill(over_k_.begin(), over_k_.end(), 0.0f);
    const std::size_t count = ks_.size();
    for (int64_t q = 0; q < z_.n7; ++q) {
      float* to = over_k_.data() + z_.n1 * z_.n8 * q;
      const float* from = over_r_.data() + row_ * q;
      if (z_.n1 == 1) {
        for (std::size_t x = 0; x < count; ++x) to[to_c_[x]] += from[ks_[x]];
        continue;
      }
      for (std::size_t x = 0; x < count; ++x)
        for (int64_t t = 0; t < z_.n1; ++t) to[to_c_[x] + t] += from[z_.n1 * ks_[x] + t];
    }
  }

  const int32_t* com_;
  const int32_t* regd_;
  const float* c3_;
  const float* c4_;
  bool fused_;  // S00004: the term is c4 x c3
  TradeSizes z_;
  int64_t row_;                // n1 x n6: the terms of one (r, s)
  int64_t block_;              // rows r taken together
  std::vector<int64_t> ks_;    // the k with COM(k) in set 8
  std::vector<int64_t> rs_;    // the r with REGD(r) in set 7
  std::vector<int64_t> to_c_;  // for each of ks_, the place of (1, COM(k)) in a row of over_k_
  bool every_k_;
  Preimages sources_;          // the s of each destination
  std::vector<float> over_s_;  // (t, k, r) for the r of one block
  std::vector<float> over_r_;  // (t, k, q)
  std::vector<float> over_k_;  // (t, c, q)
  RowKernels kernels_;
};

// ---- S00005 to S00008 ---------------------------------------------------

// The terms of one p: share(i, p') x flows(i) / totals(REGD(i)).
struct ShareColumn {
  const float* share;  // the column p'
  const float* flows;
  const int32_t* regd;
  const float* totals;  // per a
  int64_t n5, n7;
  float zero_default;
};

// The first failing division of one p in the order of the results: of the
// least a, the first i.  a = n7 + 1: none.
struct FailedShare {
  int64_t a = 0;
  int64_t i = 0;
  float numerator = 0.0f;
};

// The sums of one p, over[a - 1], taking the i in ascending order and
// adding each term to the sum of its a: the terms of every (a, p) arrive in
// ascending i.  Checked: some REGD(i) lie outside 1 .. n7 and are passed.
template <bool Checked>
FailedShare share_column(const ShareColumn& c, float* over, Divisions& d) {
  std::fill(over, over + c.n7, 0.0f);
  FailedShare failed{c.n7 + 1, 0, 0.0f};
  for (int64_t i = 0; i < c.n5; ++i) {
    const int32_t a = c.regd[i];
    if (Checked && (a < 1 || a > c.n7)) continue;
    const float numerator = c.share[i] * c.flows[i];
    const float total = c.totals[a - 1];
    float quotient = 1.0f;
    if (total != 0.0f) {
      quotient = numerator / total;
    } else if (numerator == 0.0f) {
      ++d.zero_by_zero;
      quotient = c.zero_default;
    } else if (a < failed.a) {
      failed = {a, i, numerator};
    }
    over[a - 1] += quotient;
  }
  return failed;
}

}  // namespace

void flow_sums(const float* c3, int64_t n6, int64_t n5, bool by_source, float* out) {
  // Each slab s is read once: its column sums over c, then added to the
  // total of r (S00001, ascending s) or over r to the total of s (S00002).
  std::vector<float> sums = work_reals(n5);
  std::vector<float> totals = work_reals(n5);
  for (int64_t s = 0; s < n5; ++s) {
    column_sums(c3 + n6 * n5 * s, n6, n5, sums.data());
    if (by_source) {
      float over_r = 0.0f;
      for (int64_t r = 0; r < n5; ++r) over_r += sums[static_cast<std::size_t>(r)];
      totals[static_cast<std::size_t>(s)] = over_r;
    } else {
      for (int64_t r = 0; r < n5; ++r)
        totals[static_cast<std::size_t>(r)] += sums[static_cast<std::size_t>(r)];
    }
  }
  std::copy(totals.begin(), totals.end(), out);
}

void regional_sums(const int32_t* com, const int32_t* regd, const float* c3, TradeSizes z,
                   float* c9) {
  z.n1 = 1;
  RegionalSums sums(com, regd, c3, nullptr, /*fused=*/false, z);
  const int64_t per_n = z.n8 * z.n7;
  for (int64_t n = 1; n <= z.n7; ++n) {
    const float* o = sums.for_destination(n);
    std::copy(o, o + per_n, c9 + per_n * (n - 1));
  }
}

void regional_shares(const int32_t* com, const int32_t* regd, const float* c3, const float* c4,
                     const float* c9, TradeSizes z, float zero_default, float* c10, Divisions& d) {
  RegionalSums sums(com, regd, c3, c4, /*fused=*/true, z);
  for (int64_t n = 1; n <= z.n7; ++n) {
    const float* o = sums.for_destination(n);
    for (int64_t q = 1; q <= z.n7; ++q)
      for (int64_t c = 1; c <= z.n8; ++c) {
        const int64_t cq = (c - 1) + z.n8 * (q - 1);
        const int64_t cqn = cq + z.n8 * z.n7 * (n - 1);
        for (int64_t t = 1; t <= z.n1; ++t)
          c10[(t - 1) + z.n1 * cqn] =
              divide(o[(t - 1) + z.n1 * cq], c9[cqn], zero_default, d,
                     [t, c, q, n](std::array<int32_t, 4>& at) {
                       at = {static_cast<int32_t>(t), static_cast<int32_t>(c),
                             static_cast<int32_t>(q), static_cast<int32_t>(n)};
                     });
      }
  }
}

void destination_shares(const int32_t* regd, const float* share, const float* flows,
                        const int32_t* superset, ShareSizes z, float zero_default, float* out,
                        Divisions& d) {
  if (z.np == 0) return;  // no result element: no sum is formed
  // The denominator of (a, p) is the same sum for every p and every i: it
  // is formed once for each a, adding the flows of its i in ascending i.
  std::vector<float> totals = work_reals(z.n7);
  bool every_i = true;
  for (int64_t i = 0; i < z.n5; ++i) {
    if (regd[i] >= 1 && regd[i] <= z.n7) {
      totals[static_cast<std::size_t>(regd[i] - 1)] += flows[i];
    } else {
      every_i = false;
    }
  }
  for (int64_t p = 1; p <= z.np; ++p) {
    const ShareColumn column{
        share + z.n5 * (superset[p - 1] - 1), flows, regd, totals.data(), z.n5, z.n7, zero_default};
    float* over_i = out + z.n7 * (p - 1);
    const FailedShare failed =
        every_i ? share_column<false>(column, over_i, d) : share_column<true>(column, over_i, d);
    if (!d.error && failed.a <= z.n7) {
      d.error = true;
      d.numerator = failed.numerator;
      d.denominator = totals[static_cast<std::size_t>(failed.a - 1)];
      d.at = {static_cast<int32_t>(failed.a), static_cast<int32_t>(p),
              static_cast<int32_t>(failed.i + 1), 0};
    }
  }
}

}  // namespace morvick::formula_kernels
