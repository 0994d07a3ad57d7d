// Number fields of the Display file (and of other print-style texts): the
// fixed-form F, G and I edits, each written right-justified into exactly
// its width.
//
//   F w.d   the value rounded to d decimals; "0" before the point when
//           |v| < 1 (dropped only when the field has no room for it); "-"
//           for every negative value, also one that rounds to zero; -0.0
//           is 0.
//   G w.d   F form in w - 4 characters with d significant digits and then
//           4 blanks when the value rounded to d significant digits lies
//           in [0.1, 10^d); otherwise "0.", d digits, "E", the exponent's
//           sign and two digits (the "0" dropped when the field is too
//           narrow).
//   I w     the integer.
//
// Digits are those of the exact single-precision value rounded to nearest
// (exact ties to even, as the formatted output of the compiled libraries
// gives them).  A number too wide for its field fills it with "*".  NaN is
// "NaN"; the infinities "Infinity" and "-Infinity", or "Inf" and "-Inf" in
// a narrower field.
//
//   char field[12];
//   edit_f(-12.5f, 12, 6, field);   // "  -12.500000"
//   edit_g(123456.7f, 9, 3, field); // "0.123E+06"
#ifndef MORVICK_STATEMENTS_DISPLAY_NUMBERS_H
#define MORVICK_STATEMENTS_DISPLAY_NUMBERS_H

#include <cstdint>

namespace morvick {

// Widths up to kMaxEditWidth; decimals 0 to 30.
inline constexpr int kMaxEditWidth = 64;

// Each writes exactly w characters at field (no terminating NUL).
void edit_f(float v, int w, int d, char* field);
// The F edit of a double, its digits exact as for a float.
void edit_f(double v, int w, int d, char* field);
void edit_g(float v, int w, int d, char* field);
void edit_i(int64_t v, int w, char* field);

}  // namespace morvick

#endif
