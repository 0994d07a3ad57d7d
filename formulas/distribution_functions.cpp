/*
 * Computes the error function and the normal and log-normal densities and cumulative
 * probabilities, and offers two replacements for a zero argument. KVERFCC holds the only
 * approximation; KVERF is built on it, and both cumulative functions on KVERF. The work is done in
 * long double, but several intermediate values are rounded to float, so moving a cast can change
 * the last digits.
 */
#include "formulas/distribution_functions.h"

#include <array>
#include <cmath>

#include "runenv/extended_precision.h"

namespace morvick {

namespace {

// 1/sqrt(2), and 1/sqrt(2 pi) as the single-precision value 0.39894229.
constexpr double kInvSqrt2 = 0.7071067811865475;
constexpr double kInvSqrt2Pi = static_cast<double>(0.39894229F);

// The erfc fit's polynomial in t, constant term first, each coefficient
// held as a float.
constexpr std::array<float, 10> kErfcFit{-1.26551223F, 1.00002368F, 0.37409196F, 0.09678418F,
                                         -0.18628806F, 0.27886807F, -1.13520398F, 1.48851587F,
                                         -0.82215223F, 0.17087277F};

}  // namespace

float ID01(float x) { return x == 0.0F ? 1.0F : x; }

float ID0V(float x, float v) { return x == 0.0F ? v : x; }

float KVERFCC(float x) {
  const long double z = std::fabs(static_cast<long double>(x));
  const long double t = 1.0L / (1.0L + 0.5L * z);
  long double p = kErfcFit[9];
  // Horner's scheme from the highest coefficient down. The fit uses |x|, and a negative x is
  // mirrored afterwards through erfc(-z) = 2 - erfc(z).
  for (int k = 8; k >= 0; --k) p = p * t + static_cast<long double>(kErfcFit[static_cast<std::size_t>(k)]);
  const long double ans = t * std::exp(-z * z + p);
  return static_cast<float>(x < 0.0F ? 2.0L - ans : ans);
}

float KVERF(float x) {
  return static_cast<float>(1.0L - static_cast<long double>(KVERFCC(x)));
}

float KVFCMN(float x) {
  const auto v = static_cast<float>(static_cast<long double>(x) * kInvSqrt2);
  // Maps the range -1 to 1 onto 0 to 1; x = 0 gives about 0.5.
  return static_cast<float>((static_cast<long double>(KVERF(v)) + 1.0L) * 0.5L);
}

float KVFNOR(float x) {
  const long double xl = x;
  const auto e = static_cast<float>(std::exp(-(0.5L * xl) * xl));
  return static_cast<float>(static_cast<long double>(e) * kInvSqrt2Pi);
}

float KVFLNOR(float x) {
  // x must be positive, for the logarithm and for the division by x.
  const auto y = static_cast<float>(std::log(static_cast<long double>(x)));
  const long double yl = y;
  return static_cast<float>(std::exp(-(0.5L * yl) * yl) * kInvSqrt2Pi /
                            static_cast<long double>(x));
}

float KVFCMLN(float x) {
  const auto y = static_cast<float>(std::log(static_cast<long double>(x)));
  const auto v = static_cast<float>(static_cast<long double>(y) * kInvSqrt2);
  return static_cast<float>((static_cast<long double>(KVERF(v)) + 1.0L) * 0.5L);
}

}  // namespace morvick
