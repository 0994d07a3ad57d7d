// The largest integer that sizes and totals are checked against, and
// products and sums of sizes held in 64 bits that cannot overflow.
#ifndef MORVICK_TABLES_SIZE_LIMITS_H
#define MORVICK_TABLES_SIZE_LIMITS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick {

// The basic fact "max int" as an integer.  A fact that does not convert is
// the internal error "E-Expect integer from max int call" reported for
// `routine`; the answer is then false.
bool largest_integer(std::string_view routine, int32_t& value, Status& st);

// The largest number of components of one array or total (the 32-bit
// range).
inline constexpr int64_t kLargestSize = 2147483647;

// Products and sums of sizes are exact while their magnitude stays below
// kSizeCap; beyond it they stay at +-kSizeCap, so a result compares with
// the largest integer as the exact one would (a zero factor still gives 0).
inline constexpr int64_t kSizeCap = int64_t{1} << 62;

// The sizes of the n argument sets of an object whose set numbers start at
// position first (1-based) of set_numbers, read from the set sizes of
// set_table, into out.  An object whose sets the tables do not hold (n
// outside 0 to out.size(), positions beyond set_numbers, set numbers beyond
// the sizes column) is the internal error "E-Argument set out of range"
// reported for `routine`; the answer is then false.
bool argument_sizes(int32_t n, int32_t first, std::span<const int32_t> set_numbers,
                    const SetTableView& set_table, std::span<int32_t> out,
                    std::string_view routine, Status& st);

// Refuses an array of n argument sizes whose product is known to lie
// beyond the largest integer: KVTARSZ's message and "E-One array too
// large", then the trace of `routine`.
void refuse_array(int32_t n, std::span<const int32_t> sizes, std::string_view description,
                  std::string_view routine, Status& st);

inline int64_t capped_product(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r) || r > kSizeCap || r < -kSizeCap)
    return (a < 0) != (b < 0) ? -kSizeCap : kSizeCap;
  return r;
}

inline int64_t capped_sum(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? -kSizeCap : kSizeCap;
  return r > kSizeCap ? kSizeCap : r < -kSizeCap ? -kSizeCap : r;
}

}  // namespace morvick

#endif
