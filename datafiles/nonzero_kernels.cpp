// Counting and gathering the nonzero values of a run of reals, the inner
// loops of the real-array writer's counting and sparse walks.  A value is
// nonzero when its bits other than the sign are not all 0 (so a NaN is
// nonzero and -0.0 is zero); the tests work on the bits and raise no
// floating-point flags.  Wider instructions are used where the processor
// has them; the portable loops give the same results.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "datafiles/real_walk.h"

namespace morvick::real_walk {

namespace {

constexpr uint32_t kMagnitude = 0x7fffffffu;
constexpr int64_t kBlock = 1 << 16;  // a 32-bit count cannot overflow within a block

// The loop body is written so that the compiler turns it into vector
// compares and adds; the target attribute widens the vectors.
template <int Dummy>
inline int64_t count_blocks(const float* v, int64_t n) {
  int64_t total = 0;
  for (int64_t b = 0; b < n; b += kBlock) {
    const int64_t e = std::min(n, b + kBlock);
    uint32_t c = 0;
    for (int64_t j = b; j < e; ++j) {
      uint32_t bits;
      std::memcpy(&bits, v + j, 4);
      c += (bits & kMagnitude) != 0;
    }
    total += c;
  }
  return total;
}

__attribute__((target("avx2"))) int64_t count_avx2(const float* v, int64_t n) {
  return count_blocks<1>(v, n);
}

int64_t count_portable(const float* v, int64_t n) { return count_blocks<0>(v, n); }

__attribute__((target("avx512f"))) int64_t gather_avx512(const float* v, int64_t n, int64_t first,
                                                         int32_t* pos, float* val) {
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i magnitude = _mm512_set1_epi32(static_cast<int>(kMagnitude));
  int64_t k = 0;
  int64_t j = 0;
  // Compressed in registers and stored whole (a compressing store to
  // memory is slow on some processors): the 16 lanes from k stay within the
  // n entries the lists hold, as k <= j.
  for (; j + 16 <= n; j += 16) {
    const __m512i x = _mm512_loadu_si512(v + j);
    const __mmask16 m = _mm512_test_epi32_mask(x, magnitude);
    const __m512i p = _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int>(first + j)));
    _mm512_storeu_si512(val + k, _mm512_maskz_compress_epi32(m, x));
    _mm512_storeu_si512(pos + k, _mm512_maskz_compress_epi32(m, p));
    k += __builtin_popcount(m);
  }
  for (; j < n; ++j) {
    const bool nz = nonzero(v[j]);
    pos[k] = static_cast<int32_t>(first + j);
    val[k] = v[j];
    k += nz;
  }
  return k;
}

int64_t gather_portable(const float* v, int64_t n, int64_t first, int32_t* pos, float* val) {
  int64_t k = 0;
  for (int64_t j = 0; j < n; ++j) {
    // Written every time, kept when nonzero: no branch on the data.
    const bool nz = nonzero(v[j]);
    pos[k] = static_cast<int32_t>(first + j);
    val[k] = v[j];
    k += nz;
  }
  return k;
}

}  // namespace

int64_t count_nonzero(const float* v, int64_t n) {
  return __builtin_cpu_supports("avx2") ? count_avx2(v, n) : count_portable(v, n);
}

int64_t gather_nonzero(const float* v, int64_t n, int64_t first, int32_t* pos, float* val) {
  return __builtin_cpu_supports("avx512f") ? gather_avx512(v, n, first, pos, val)
                                           : gather_portable(v, n, first, pos, val);
}

}  // namespace morvick::real_walk
