// The extended precision that some results are defined in.
//
// The RAS balancing, the distribution functions and the extrapolation of
// multi-step results sum, divide and round in "extended precision": the
// x87 80-bit format, a 64-bit significand and a 15-bit exponent.  Their
// files compute in long double and include this header, so a build where
// long double is another format (plain double, or 128-bit quad) fails here
// instead of giving other bits.
#ifndef MORVICK_RUNENV_EXTENDED_PRECISION_H
#define MORVICK_RUNENV_EXTENDED_PRECISION_H

#include <limits>

static_assert(std::numeric_limits<long double>::is_iec559 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "long double must be the x87 80-bit extended format (64-bit significand)");

#endif
