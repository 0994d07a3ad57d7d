// The loops of the model's formula routines (model/formulas.h), as pure
// kernels over raw arrays: no status, context or messages.  Arrays are flat
// with the first index fastest and 0-based here; mapping values, subset
// positions and the indices of a failing division are 1-based, as stored.
//
// Each result element is the sum its formula defines, added in the formula's
// own order: ascending k, within it ascending r, within it ascending s, each
// partial sum a float rounded at every addition, a nested sum finished
// before it is added to the sum around it, S00004's product formed exactly
// and rounded with its addition (std::fmaf).  What the kernels choose is
// only how they find the terms: the elements that map onto each aggregate
// are listed once, and the big arrays are read slab by slab in storage
// order, so the cost grows with the data and not with data x aggregates.
// The same additions are made as the literal loops make them, so results,
// zero-division counts, the first failing division and the floating-point
// flags raised are the same too.  (Where two different NaNs meet in one
// operation, which of them goes on follows the operand order the compiler
// gives the instruction, in any loop; a NaN stays a NaN.)
//
// The kernels hold work arrays of partial sums (for S00004 at most 256 KiB
// of partial sums over s, one sum over r per (t, k, q) and the results of
// one destination); when they cannot be had, a kernel throws
// std::bad_alloc (check_allocation, runenv/allocation.h) and has written
// nothing.
//
//   formula_kernels::Divisions d;
//   formula_kernels::regional_shares(com, regd, c3, c4, c9, {n1, n5, n6, n7, n8},
//                                    zero_default, c10, d);
//   if (d.error) ...  // d.at: t, c, q, n of the first division of nonzero by zero
#ifndef MORVICK_MODEL_FORMULA_KERNELS_H
#define MORVICK_MODEL_FORMULA_KERNELS_H

#include <array>
#include <cstdint>

namespace morvick::formula_kernels {

// The divisions of one call: how many were of zero by zero, and the first
// of a nonzero number (or NaN) by zero in the order of the result elements.
struct Divisions {
  int64_t zero_by_zero = 0;
  bool error = false;
  float numerator = 0.0f;
  float denominator = 0.0f;
  std::array<int32_t, 4> at{};  // the active indices, 1-based
};

// a / b by the formulas' rule: a / b when b is not zero (a NaN is not
// zero); zero divided by zero gives the default and is counted; a nonzero
// number (or NaN) divided by zero gives 1.0, and the first such division
// of the call is recorded, `where` writing its active indices.  Compared
// only with == and !=, which raise no flag for a NaN.  `where` captures the
// loop indices by value, so that their addresses never escape the loops.
template <class Where>
inline float divide(float a, float b, float zero_default, Divisions& d, Where&& where) {
  if (b != 0.0f) return a / b;
  if (a == 0.0f) {
    ++d.zero_by_zero;
    return zero_default;
  }
  if (!d.error) {
    d.error = true;
    d.numerator = a;
    d.denominator = b;
    where(d.at);
  }
  return 1.0f;
}

// Sizes of sets 1 (RATE), 5 (DREG), 6 (DTRAD_COMM), 7 (REG), 8 (TRAD_COMM).
struct TradeSizes {
  int64_t n1, n5, n6, n7, n8;
};

// Sizes of set 5, set 7, the subset p runs over, and set 2.
struct ShareSizes {
  int64_t n5, n7, np, n2;
};

// S00001 (by_source false): out(r) = sum over s of [sum over c of
// c3(c, r, s)]; S00002 (by_source true): out(s) = sum over r of the same.
void flow_sums(const float* c3, int64_t n6, int64_t n5, bool by_source, float* out);

// S00003: c9(c, q, n) = sum over k with com(k) = c of [sum over r with
// regd(r) = q of [sum over s with regd(s) = n of c3(k, r, s)]].
void regional_sums(const int32_t* com, const int32_t* regd, const float* c3, TradeSizes z,
                   float* c9);

// S00004: c10(t, c, q, n) = the same sums of c4(t, k, r, s) x c3(k, r, s),
// divided by c9(c, q, n); d.at = t, c, q, n.
void regional_shares(const int32_t* com, const int32_t* regd, const float* c3, const float* c4,
                     const float* c9, TradeSizes z, float zero_default, float* c10, Divisions& d);

// S00005 to S00008: out(a, p) = sum over i with regd(i) = a of
// share(i, p') x flows(i) / [sum over i2 with regd(i2) = a of flows(i2)],
// p' = superset[p - 1] (1-based in set 2); d.at = a, p, i.
void destination_shares(const int32_t* regd, const float* share, const float* flows,
                        const int32_t* superset, ShareSizes z, float zero_default, float* out,
                        Divisions& d);

}  // namespace morvick::formula_kernels

#endif
