// An independent reference of morvick's eight formulas, written from the
// formula table: every stored value (each partial sum, numerator,
// denominator and quotient) is formed exactly in rational arithmetic (GMP)
// and rounded once to the nearest single-precision value, ties to even.
// Infinities and NaNs, which rationals do not hold, take IEEE's own
// (exact) rules.  Shares nothing with the product's loops: the
// denominators of the share formulas are summed again for every term, as
// the table writes them.
#ifndef MORVICK_TESTS_MODEL_FORMULA_REFERENCE_H
#define MORVICK_TESTS_MODEL_FORMULA_REFERENCE_H

#include <gmp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace morvick::test {

class Rational {
 public:
  Rational() { mpq_init(q_); }
  explicit Rational(float f) : Rational() { mpq_set_d(q_, f); }
  ~Rational() { mpq_clear(q_); }
  Rational(const Rational&) = delete;
  Rational& operator=(const Rational&) = delete;
  mpq_ptr get() { return q_; }
  mpq_srcptr get() const { return q_; }

 private:
  mpq_t q_;
};

inline uint32_t bits_of(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, 4);
  return b;
}

// The single-precision value nearest to q, ties to the even significand;
// beyond the largest finite value by half a unit or more: infinity.
inline float nearest(mpq_srcptr q) {
  if (mpq_sgn(q) == 0) return 0.0f;
  const auto guess = static_cast<float>(mpq_get_d(q));
  const float inf = std::numeric_limits<float>::infinity();
  const float candidates[3] = {std::nextafter(guess, -inf), guess, std::nextafter(guess, inf)};
  float best = guess;
  Rational best_gap;
  bool have = false;
  for (float c : candidates) {
    Rational value;
    if (std::isinf(c)) {
      mpz_t two128;
      mpz_init(two128);
      mpz_ui_pow_ui(two128, 2, 128);
      mpq_set_z(value.get(), two128);
      mpz_clear(two128);
      if (c < 0) mpq_neg(value.get(), value.get());
    } else {
      mpq_set_d(value.get(), c);
    }
    Rational gap;
    mpq_sub(gap.get(), q, value.get());
    mpq_abs(gap.get(), gap.get());
    const int cmp = have ? mpq_cmp(gap.get(), best_gap.get()) : -1;
    const bool even = std::isinf(c) || (bits_of(c) & 1U) == 0;
    if (cmp < 0 || (cmp == 0 && even)) {
      best = c;
      mpq_set(best_gap.get(), gap.get());
      have = true;
    }
  }
  if (best == 0.0f) return mpq_sgn(q) < 0 ? -0.0f : 0.0f;
  return best;
}

inline bool finite(float a) { return std::isfinite(a); }

// round(a + b)
inline float add(float a, float b) {
  if (!finite(a) || !finite(b)) return a + b;
  Rational x(a), y(b), s;
  mpq_add(s.get(), x.get(), y.get());
  if (mpq_sgn(s.get()) == 0) return a + b;  // an exact zero: IEEE's sign
  return nearest(s.get());
}

// round(a x b)
inline float mul(float a, float b) {
  if (!finite(a) || !finite(b) || a == 0.0f || b == 0.0f) return a * b;
  Rational x(a), y(b), p;
  mpq_mul(p.get(), x.get(), y.get());
  return nearest(p.get());
}

// round(a x b + c), one rounding
inline float fused(float a, float b, float c) {
  if (!finite(a) || !finite(b) || !finite(c))
    return static_cast<float>(static_cast<double>(a) * b + c);
  Rational x(a), y(b), z(c), p;
  mpq_mul(p.get(), x.get(), y.get());
  mpq_add(p.get(), p.get(), z.get());
  if (mpq_sgn(p.get()) == 0) return (a == 0.0f || b == 0.0f) ? a * b + c : 0.0f;
  return nearest(p.get());
}

// round(a / b), b not zero
inline float quo(float a, float b) {
  if (!finite(a) || !finite(b) || a == 0.0f) return a / b;
  Rational x(a), y(b), r;
  mpq_div(r.get(), x.get(), y.get());
  return nearest(r.get());
}

// ---- The formulas -----------------------------------------------------

// Sizes of sets 1..8 and the data, first index fastest.
struct ModelData {
  std::array<int64_t, 9> n{};  // n[s] for set s
  std::vector<int32_t> com, regd, set3, set4;
  std::vector<float> c3, c4, c5, c6;
};

// The first division of a nonzero number by zero: its active indices.
struct FirstError {
  bool found = false;
  std::array<int32_t, 4> at{};
  float numerator = 0.0f, denominator = 0.0f;
};

struct Division {
  int64_t zero_by_zero = 0;
  FirstError first;
  float zero_default = 0.0f;
  float operator()(float a, float b, std::array<int32_t, 4> at) {
    if (b != 0.0f) return quo(a, b);
    if (a == 0.0f) {
      ++zero_by_zero;
      return zero_default;
    }
    if (!first.found) first = {true, at, a, b};
    return 1.0f;
  }
};

struct Reference {
  const ModelData& d;
  int64_t n(int s) const { return d.n[static_cast<std::size_t>(s)]; }
  float C3(int64_t c, int64_t r, int64_t s) const {
    return d.c3[static_cast<std::size_t>((c - 1) + n(6) * ((r - 1) + n(5) * (s - 1)))];
  }
  float C4(int64_t t, int64_t k, int64_t r, int64_t s) const {
    return d.c4[static_cast<std::size_t>((t - 1) + n(1) * ((k - 1) + n(6) * ((r - 1) + n(5) * (s - 1))))];
  }
  int32_t COM(int64_t k) const { return d.com[static_cast<std::size_t>(k - 1)]; }
  int32_t REGD(int64_t r) const { return d.regd[static_cast<std::size_t>(r - 1)]; }

  // EXPTS(r) = sum over s of [sum over c of C3(c, r, s)]; IMPTS with r, s
  // swapped.
  std::vector<float> flows(bool imports) const {
    std::vector<float> out(static_cast<std::size_t>(n(5)));
    for (int64_t x = 1; x <= n(5); ++x) {
      float outer = 0.0f;
      for (int64_t y = 1; y <= n(5); ++y) {
        float inner = 0.0f;
        for (int64_t c = 1; c <= n(6); ++c) inner = add(inner, imports ? C3(c, y, x) : C3(c, x, y));
        outer = add(outer, inner);
      }
      out[static_cast<std::size_t>(x - 1)] = outer;
    }
    return out;
  }

  // The triple sum of CVIWS (t = 0) or of ATAU's numerator (t >= 1).
  float triple(int64_t t, int64_t c, int64_t q, int64_t nn) const {
    float over_k = 0.0f;
    for (int64_t k = 1; k <= n(6); ++k) {
      if (COM(k) != c) continue;
      float over_r = 0.0f;
      for (int64_t r = 1; r <= n(5); ++r) {
        if (REGD(r) != q) continue;
        float over_s = 0.0f;
        for (int64_t s = 1; s <= n(5); ++s)
          if (REGD(s) == nn)
            over_s = t == 0 ? add(over_s, C3(k, r, s)) : fused(C4(t, k, r, s), C3(k, r, s), over_s);
        over_r = add(over_r, over_s);
      }
      over_k = add(over_k, over_r);
    }
    return over_k;
  }

  std::vector<float> cviws() const {
    std::vector<float> out;
    for (int64_t nn = 1; nn <= n(7); ++nn)
      for (int64_t q = 1; q <= n(7); ++q)
        for (int64_t c = 1; c <= n(8); ++c) out.push_back(triple(0, c, q, nn));
    return out;
  }

  // ATAU from the CVIWS values stored.
  std::vector<float> atau(const std::vector<float>& c9, Division& div) const {
    std::vector<float> out;
    for (int64_t nn = 1; nn <= n(7); ++nn)
      for (int64_t q = 1; q <= n(7); ++q)
        for (int64_t c = 1; c <= n(8); ++c)
          for (int64_t t = 1; t <= n(1); ++t) {
            const float den = c9[static_cast<std::size_t>((c - 1) + n(8) * ((q - 1) + n(7) * (nn - 1)))];
            out.push_back(div(triple(t, c, q, nn), den,
                              {static_cast<int32_t>(t), static_cast<int32_t>(c),
                               static_cast<int32_t>(q), static_cast<int32_t>(nn)}));
          }
    return out;
  }

  // AEXPDB07 and the like: share (C5 or C6) over sets 5 and 2, flows
  // (EXPTS or IMPTS), p over the subset whose map is `map`.
  std::vector<float> shares(const std::vector<float>& share, const std::vector<float>& flow,
                            const std::vector<int32_t>& map, Division& div) const {
    std::vector<float> out;
    for (std::size_t p = 1; p <= map.size(); ++p)
      for (int64_t a = 1; a <= n(7); ++a) {
        float over_i = 0.0f;
        for (int64_t i = 1; i <= n(5); ++i) {
          if (REGD(i) != a) continue;
          const float numerator =
              mul(share[static_cast<std::size_t>((i - 1) + n(5) * (map[p - 1] - 1))],
                  flow[static_cast<std::size_t>(i - 1)]);
          float den = 0.0f;
          for (int64_t i2 = 1; i2 <= n(5); ++i2)
            if (REGD(i2) == a) den = add(den, flow[static_cast<std::size_t>(i2 - 1)]);
          over_i = add(over_i, div(numerator, den,
                                   {static_cast<int32_t>(a), static_cast<int32_t>(p),
                                    static_cast<int32_t>(i), 0}));
        }
        out.push_back(over_i);
      }
    return out;
  }
};

}  // namespace morvick::test

#endif
