#include "statements/display_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace morvick {
namespace {

void stars(int w, char* field) { std::memset(field, '*', static_cast<std::size_t>(w)); }

// Right-justifies text (n characters) into the field, or stars it.
void place(const char* text, int n, int w, char* field) {
  if (n > w) return stars(w, field);
  std::memset(field, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(field + (w - n), text, static_cast<std::size_t>(n));
}

// NaN and the infinities; true when v is one of them.
bool special(double v, int w, char* field) {
  if (std::isnan(v)) {
    place("NaN", 3, w, field);
    return true;
  }
  if (!std::isinf(v)) return false;
  const bool neg = std::signbit(v);
  const char* longer = neg ? "-Infinity" : "Infinity";
  const char* shorter = neg ? "-Inf" : "Inf";
  const int nl = neg ? 9 : 8;
  if (nl <= w) {
    place(longer, nl, w, field);
  } else {
    place(shorter, nl - 5, w, field);
  }
  return true;
}

// The fixed form of magnitude m with d decimals, sign neg, into the field.
void fixed(double m, bool neg, int w, int d, char* field) {
  char digits[400];
  const auto r = std::to_chars(digits, digits + sizeof digits, m, std::chars_format::fixed, d);
  int n = static_cast<int>(r.ptr - digits);
  // to_chars gives "ddd" for d = 0 and "ddd.fff" otherwise.
  char text[420];
  int k = 0;
  if (neg) text[k++] = '-';
  const int int_digits = d == 0 ? n : n - d - 1;
  const bool zero_int = int_digits == 1 && digits[0] == '0';
  const int needed = (neg ? 1 : 0) + int_digits + 1 + d;
  const bool drop_zero = zero_int && needed > w;
  if (!drop_zero) {
    std::memcpy(text + k, digits, static_cast<std::size_t>(int_digits));
    k += int_digits;
  }
  text[k++] = '.';
  if (d > 0) {
    std::memcpy(text + k, digits + int_digits + 1, static_cast<std::size_t>(d));
    k += d;
  }
  place(text, k, w, field);
}

}  // namespace

void edit_f(float v, int w, int d, char* field) {
  if (special(v, w, field)) return;
  const bool neg = v < 0.0f;
  fixed(std::fabs(static_cast<double>(v)), neg, w, d, field);
}

void edit_f(double v, int w, int d, char* field) {
  if (special(v, w, field)) return;
  fixed(std::fabs(v), v < 0.0, w, d, field);
}

void edit_g(float v, int w, int d, char* field) {
  if (special(v, w, field)) return;
  const bool neg = v < 0.0f;
  const double m = std::fabs(static_cast<double>(v));
  if (m == 0.0) {
    // Zero: the fixed form with d - 1 decimals in w - 4, then 4 blanks.
    if (w < 4) return stars(w, field);
    fixed(0.0, false, w - 4, d > 0 ? d - 1 : 0, field);
    std::memset(field + (w - 4), ' ', 4);
    return;
  }
  // The exponent of the value rounded to d significant digits (at least
  // one): it reads 0.ddd x 10^e.
  char sci[64];
  const int p = d > 0 ? d - 1 : 0;
  const auto r = std::to_chars(sci, sci + sizeof sci, m, std::chars_format::scientific, p);
  const char* epos =
      static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(r.ptr - sci)));
  int x = 0;
  std::from_chars(epos + (epos[1] == '+' ? 2 : 1), r.ptr, x);
  const int e = x + 1;
  // Fixed or exponent form, and the digits before the point of the fixed
  // form: the bounds of the ranges (10^(k-1) - 5 x 10^(k-d-2)) are formed
  // in single precision, as the compiled libraries form them, so values
  // within a rounding of a bound fall on the same side as in their output.
  if (d > 0) {
    const float fv = static_cast<float>(m);
    float scale = 1.0f;
    for (int i = 0; i < d; ++i) scale *= 10.0f;
    const float rexp = 1.0f / scale;
    const bool below = fv < 0.1f - 0.1f * 0.5f / scale;
    const bool above = rexp * (fv + 0.5f) >= 1.0f;
    if (!below && !above) {
      const float factor = 1.0f - 0.5f * rexp;
      int k = 0;
      float bound = factor;  // 10^k x factor
      while (k < d && fv >= bound) {
        ++k;
        bound = bound * 10.0f;
      }
      if (w < 4) return stars(w, field);
      fixed(m, neg, w - 4, d - k, field);
      std::memset(field + (w - 4), ' ', 4);
      return;
    }
  }
  // Exponent form.
  char text[80];
  int k = 0;
  const int needed = (neg ? 1 : 0) + 2 + d + 4;
  if (neg) text[k++] = '-';
  if (needed <= w) text[k++] = '0';
  text[k++] = '.';
  if (d > 0) {
    text[k++] = sci[0];
    if (d > 1) {
      std::memcpy(text + k, sci + 2, static_cast<std::size_t>(d - 1));
      k += d - 1;
    }
  }
  text[k++] = 'E';
  text[k++] = e < 0 ? '-' : '+';
  const int ae = e < 0 ? -e : e;
  if (ae > 99) return stars(w, field);
  text[k++] = static_cast<char>('0' + ae / 10);
  text[k++] = static_cast<char>('0' + ae % 10);
  place(text, k, w, field);
}

void edit_i(int64_t v, int w, char* field) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  place(text, static_cast<int>(r.ptr - text), w, field);
}

}  // namespace morvick
