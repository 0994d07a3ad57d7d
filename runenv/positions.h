// 1-based positions and the seven extents of an array.
//
// The tables, records and files number their entries from 1; the
// containers that hold them count from 0.  at(k) is the offset of entry k,
// so that table[at(k)] is entry k:
//
//   const char form = files.FLFM[at(file)];        // file numbered from 1
//   std::vector<int32_t> counts(count_of(n));       // none when n < 0
//   TSTLEI(sat32(int64_t{first} + n - 1), dim, "E 1 140", st);   // no wrap-around
//
// An array of up to seven dimensions carries its extents (or its first
// indices, or its counts) in one Extents7; a dimension not used is 1.
//
//   const Extents7 sizes{3, 2, 1, 1, 1, 1, 1};     // a 3 x 2 array
#ifndef MORVICK_RUNENV_POSITIONS_H
#define MORVICK_RUNENV_POSITIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morvick {

// The offset of entry k (k from 1).
constexpr std::size_t at(int64_t k) { return static_cast<std::size_t>(k - 1); }

// A count, or an offset from 0, as a size; a negative count is none.
constexpr std::size_t count_of(int64_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// A size as a 32-bit dimension or count: at most 2^31-1.
constexpr int32_t dim_of(std::size_t n) {
  return n < static_cast<std::size_t>(INT32_MAX) ? static_cast<int32_t>(n) : INT32_MAX;
}

// A 64-bit position, size or count as the 32-bit integer a coded check, a
// message or a 32-bit field takes, saturated: a value beyond the 32-bit
// range becomes its nearer end (never wrapped).
constexpr int32_t sat32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The seven extents, first indices or counts of an array, and a read-only
// view of seven such numbers held elsewhere.
using Extents7 = std::array<int32_t, 7>;
using Extents7View = std::span<const int32_t, 7>;

}  // namespace morvick

#endif
