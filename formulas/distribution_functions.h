// The model language's zero guards and distribution functions.
//
// Each takes and answers single-precision reals; the work in between is
// done in long double, and the points where a value is rounded to float
// are fixed, since they decide the last bits of the results:
//
//   float p = KVFCMN(x);        // CUMNORMAL(x) = (erf(x / sqrt 2) + 1) / 2
//   float d = KVFLNOR(x);       // LOGNORMAL(x) = NORMAL(ln x) / x, x > 0
//
// None checks its argument: LOGNORMAL and CUMLOGNORMAL of a non-positive
// number are arithmetic errors the calling formula detects first.
#ifndef MORVICK_FORMULAS_DISTRIBUTION_FUNCTIONS_H
#define MORVICK_FORMULAS_DISTRIBUTION_FUNCTIONS_H

namespace morvick {

// "ID01": x, or 1 when x is zero (either sign).
float ID01(float x);
// "ID0V": x, or v when x is zero.
float ID0V(float x, float v);
// erfc(x), the Chebyshev fit with fractional error below 1.2e-7.
float KVERFCC(float x);
// erf(x) = 1 - erfc(x).
float KVERF(float x);
// "NORMAL": the standard normal density.
float KVFNOR(float x);
// "CUMNORMAL": the standard normal distribution function.
float KVFCMN(float x);
// "LOGNORMAL": the density of a variable whose logarithm is standard
// normal (x > 0).
float KVFLNOR(float x);
// "CUMLOGNORMAL": its distribution function (x > 0).
float KVFCMLN(float x);

}  // namespace morvick

#endif
