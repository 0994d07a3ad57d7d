// Conversions between integers, reals and their texts.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Decimal digits of a magnitude.
std::string digits_of(uint32_t v) { return std::to_string(v); }

// Copies digits left-justified into text (blank padded); internal error
// when text is shorter.
void put_digits(std::string_view digits, std::string& text, int32_t& count,
                std::string_view routine, Status& st) {
  if (text.size() < digits.size()) return fail_internal("E-CHAR not long enough", routine, st);
  fassign(text, digits);
  count = static_cast<int32_t>(digits.size());
}

}  // namespace

void QXPITC(int32_t value, std::string& text, int32_t& count, Status& st) {
  if (value < 0) return fail_internal("E-Negative integer not allowed here", "QXPITC", st);
  put_digits(digits_of(static_cast<uint32_t>(value)), text, count, "QXPITC", st);
}

void QXAITC(int32_t value, std::string& text, int32_t& count, Status& st) {
  if (value >= 0) {
    put_digits(digits_of(static_cast<uint32_t>(value)), text, count, "QXAITC", st);
    return;
  }
  // The magnitude in unsigned arithmetic, so that -2147483648 has one.
  const uint32_t magnitude = 0u - static_cast<uint32_t>(value);
  std::string digits(1, '-');
  digits += digits_of(magnitude);
  put_digits(digits, text, count, "QXAITC", st);
}

void QXCHTI(std::string_view digits, int32_t& value, Status& st) {
  uint32_t total = 0;
  uint32_t scale = 1;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const char c = digits[i];
    if (!QXISDG(c)) return fail_internal("E-Character is not a digit", "QXCHTI", st);
    total += static_cast<uint32_t>(c - '0') * scale;
    scale *= 10u;
  }
  value = static_cast<int32_t>(total);
}

void QXCTIP2(std::string_view text, bool& all_digits, bool& too_large, std::string& message,
             int32_t& value, Status& st) {
  value = -1;
  too_large = false;
  fassign(message, " ");
  const std::string_view s = text.substr(0, static_cast<std::size_t>(KRSLL(text)));
  for (const char c : s) {
    if (!QXISDG(c)) {
      all_digits = false;
      fassign(message, std::string("found ") + c + " which is not a digit");
      return;
    }
  }
  all_digits = true;
  std::string max_text(11, ' ');
  int32_t max_length = 0;
  QXBNFC("max int", max_text, max_length, st);
  if (trace_failed(st, "QXCTIP2")) return;
  const std::string_view max_int = std::string_view(max_text).substr(0, max_length);
  if (s.size() >= max_int.size()) {
    bool ok = false;
    float max_real = 0.0f;
    QXCHTR(max_int, ok, max_real, st);
    if (trace_failed(st, "QXCTIP2")) return;
    if (!ok) return fail_internal("E-Error converting MaxInt to real", "QXCTIP2", st);
    float real = 0.0f;
    QXCHTR(s, ok, real, st);
    if (trace_failed(st, "QXCTIP2")) return;
    // A text of digits that cannot be read as a real is too long to be
    // an integer.
    if (!ok || std::isgreater(real, max_real)) too_large = true;
  }
  if (!too_large) {
    int32_t v = 0;
    QXCHTI(s, v, st);
    if (trace_failed(st, "QXCTIP2")) return;
    if (v < 0) {
      too_large = true;
    } else {
      value = v;
    }
  }
  if (too_large) {
    value = -1;
    fassign(message, "largest integer allowed is " + std::string(max_int));
  }
}

void QXCTIP(std::string_view text, bool& valid, int32_t& value, Status& st) {
  bool all_digits = false;
  bool too_large = false;
  std::string message(128, ' ');
  QXCTIP2(text, all_digits, too_large, message, value, st);
  if (trace_failed(st, "QXCTIP")) return;
  valid = all_digits && !too_large;
  if (!valid) value = -1;
}

void QXCTAI(std::string_view text, bool& valid, int32_t& value, Status& st) {
  if (!text.empty() && text[0] == '-') {
    if (text.size() < 2) {
      valid = false;
      return;
    }
    QXCTIP(text.substr(1), valid, value, st);
    if (trace_failed(st, "QXCTAI")) return;
    if (valid) value = -value;
    return;
  }
  QXCTIP(text, valid, value, st);
  trace_failed(st, "QXCTAI");
}

void QXCHTR(std::string_view text, bool& valid, float& value, Status&) {
  // Reading a number is no arithmetic of the run's formulas.
  const KeepSseFlags keep;
  text_to_real(text, valid, value);
}

void text_to_real(std::string_view text, bool& valid, float& value) {
  valid = false;
  value = 0.0f;
  const std::size_t length = static_cast<std::size_t>(KRSLL(text));
  if (length == 0) return;
  const std::string_view s = text.substr(0, length);
  bool point = false;
  bool letter_d = false;
  std::size_t exponent_at = std::string_view::npos;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = s[i];
    if (c == '+' || c == '-') {
      const bool leading = i == 0 && length > 1;
      const bool after_exponent = exponent_at != std::string_view::npos && i == exponent_at + 1;
      if (!leading && !after_exponent) return;
    } else if (c == '.') {
      if (point || exponent_at != std::string_view::npos) return;
      point = true;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (exponent_at != std::string_view::npos || i + 1 == length) return;
      exponent_at = i;
      letter_d = c == 'D' || c == 'd';
    } else if (c < '0' || c > '9') {  // QXISDG, inline: once per character read
      return;
    }
  }
  // Texts of more than 64 characters, and texts that pass the check above
  // but are no number ("-e5", "1e+"), are not valid: user input never ends
  // in an internal error here.
  if (length > 64) return;
  char work[65];
  std::memcpy(work, s.data(), length);
  if (letter_d) work[exponent_at] = 'e';
  work[length] = '\0';
  // The usual number is converted by from_chars, correctly rounded to
  // nearest like strtof but several times faster; from_chars takes no
  // leading '+'.  Whatever it leaves (an underflow to zero, an overflow,
  // text it stops short of) goes to strtof, whose verdict stands.
  const char* from = work[0] == '+' ? work + 1 : work;
  float fast = 0.0f;
  const auto r = std::from_chars(from, work + length, fast, std::chars_format::general);
  if (r.ec == std::errc{} && r.ptr == work + length) {
    valid = true;
    value = fast;
    return;
  }
  // A sign after the exponent letter is the only place strtof would
  // accept something the check above has not seen; a lone point is no
  // number.
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(work, &end);
  if (end != work + length) return;
  if (errno == ERANGE && std::isinf(v)) return;
  valid = true;
  value = v;
}

// ---- Real to text with an edit ------------------------------------------

namespace {

// The I/O value of an edit that cannot be carried out: the system's
// "invalid argument".
constexpr int32_t kBadEditIostat = EINVAL;

std::string stars(std::size_t w) { return std::string(w, '*'); }

// |x| printed with a printf conversion taking a precision; the digits are
// those of the exact binary value, correctly rounded.
std::string printed(const char* conversion, int precision, float x) {
  const double v = std::fabs(static_cast<double>(x));
  const int n = std::snprintf(nullptr, 0, conversion, precision, v);
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion, precision, v);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Mantissa digits and decimal exponent of |x| rounded to `significant`
// digits: |x| = 0.d1d2...dn x 10^exp10 (d1 != 0 unless x is zero).
void decimal_digits(float x, int significant, std::string& digits, int& exp10) {
  const std::string buf = printed("%.*e", significant - 1, x);
  digits.clear();
  const char* p = buf.c_str();
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  exp10 = std::atoi(p + 1) + 1;
  if (x == 0.0f) exp10 = 0;
}

// The exponent field: "E+dd" (or "+ddd" past 99) without exponent digits
// given; "E" and e digits with them.  Empty when it does not fit.
std::string exponent_field(char letter, int exp10, int exponent_digits) {
  const int magnitude = exp10 < 0 ? -exp10 : exp10;
  const char sign = exp10 < 0 ? '-' : '+';
  std::string digits = std::to_string(magnitude);
  if (exponent_digits <= 0) {
    if (magnitude <= 99) {
      if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
      return std::string(1, letter) + sign + digits;
    }
    return std::string(1, sign) + digits;
  }
  if (digits.size() > static_cast<std::size_t>(exponent_digits)) return "";
  digits.insert(0, static_cast<std::size_t>(exponent_digits) - digits.size(), '0');
  return std::string(1, letter) + sign + digits;
}

// Right-justifies body in w columns, dropping an optional leading zero
// when it does not fit; stars when nothing fits.
std::string right_justify(bool negative, std::string body, std::size_t w,
                          bool optional_zero = true) {
  std::string out = negative ? "-" + body : body;
  if (optional_zero && out.size() > w && body.size() > 1 && body[0] == '0' && body[1] == '.') {
    body.erase(0, 1);
    out = negative ? "-" + body : body;
  }
  if (out.size() > w) return stars(w);
  return std::string(w - out.size(), ' ') + out;
}

std::string edit_not_finite(float x, std::size_t w) {
  if (std::isnan(x)) return w < 3 ? stars(w) : std::string(w - 3, ' ') + "NaN";
  const bool negative = std::signbit(x);
  std::string word = w >= 8 + (negative ? 1u : 0u) ? "Infinity" : "Inf";
  if (negative) word.insert(0, 1, '-');
  if (word.size() > w) return stars(w);
  return std::string(w - word.size(), ' ') + word;
}

std::string edit_f(float x, int w, int d) {
  return right_justify(std::signbit(x), printed("%#.*f", d, x), static_cast<std::size_t>(w));
}

// E and D editing: 0.ddd with the exponent letter.
std::string edit_e(char letter, float x, int w, int d, int e) {
  if (d <= 0) return "";
  std::string digits;
  int exp10 = 0;
  decimal_digits(x, d, digits, exp10);
  const std::string ex = exponent_field(letter, exp10, e);
  if (ex.empty()) return stars(static_cast<std::size_t>(w));
  return right_justify(std::signbit(x), "0." + digits + ex, static_cast<std::size_t>(w));
}

// ES editing: d.ddd with the exponent letter E.
std::string edit_es(float x, int w, int d, int e) {
  std::string digits;
  int exp10 = 0;
  decimal_digits(x, d + 1, digits, exp10);
  const int shown = x == 0.0f ? 0 : exp10 - 1;
  const std::string ex = exponent_field('E', shown, e);
  if (ex.empty()) return stars(static_cast<std::size_t>(w));
  std::string body = digits.substr(0, 1) + "." + digits.substr(1) + ex;
  return right_justify(std::signbit(x), body, static_cast<std::size_t>(w), false);
}

// EN editing: 1 to 3 digits before the point, exponent a multiple of 3.
std::string edit_en(float x, int w, int d, int e) {
  std::string digits;
  int exp10 = 0;
  int e3 = 0;
  int before = 1;
  if (x == 0.0f) {
    digits = std::string(static_cast<std::size_t>(d + 1), '0');
  } else {
    // The decimal exponent of the unrounded value: 17 digits never round a
    // single-precision value up to the next power of ten.
    decimal_digits(x, 17, digits, exp10);
    const int shown = exp10 - 1;
    e3 = shown - ((shown % 3) + 3) % 3;
    before = shown - e3 + 1;
    decimal_digits(x, before + d, digits, exp10);
    if (exp10 - 1 > shown) {
      // Rounding carried into a new leading digit: 1 followed by zeros.
      if (++before > 3) {
        before = 1;
        e3 += 3;
      }
      digits.assign(static_cast<std::size_t>(before + d), '0');
      digits[0] = '1';
    }
  }
  const std::string ex = exponent_field('E', e3, e);
  if (ex.empty()) return stars(static_cast<std::size_t>(w));
  const std::string body = digits.substr(0, static_cast<std::size_t>(before)) + "." +
                           digits.substr(static_cast<std::size_t>(before)) + ex;
  return right_justify(std::signbit(x), body, static_cast<std::size_t>(w), false);
}

// G editing: F editing with blanks after it for moderate magnitudes, E
// editing otherwise.
std::string edit_g(float x, int w, int d, int e) {
  if (d <= 0) return edit_e('E', x, w, d, e);
  std::string digits;
  int exp10 = 0;
  decimal_digits(x, d, digits, exp10);
  // |x| rounded to d digits is 0.d1.. x 10^exp10; F editing serves
  // 0.1 <= |x| < 10^d, and zero.
  if (x == 0.0f || (exp10 >= 0 && exp10 <= d)) {
    const int n = e > 0 ? e + 2 : 4;
    const int decimals = x == 0.0f ? d - 1 : d - exp10;
    if (w - n <= 0) return stars(static_cast<std::size_t>(w));
    return edit_f(x, w - n, decimals) + std::string(static_cast<std::size_t>(n), ' ');
  }
  return edit_e('E', x, w, d, e);
}

}  // namespace

void KVR2DNC(float value, std::string_view edit, int32_t width, int32_t decimals,
             int32_t exponent_digits, std::string& text, int32_t& length, Status& st) {
  if (static_cast<int64_t>(text.size()) < width)
    return fail_internal("E-char string too small for field width", "KVR2DNC", st);
  if (static_cast<int64_t>(decimals) + exponent_digits + 2 >= width)
    return fail_internal("E-ndecimal+nexponents too big", "KVR2DNC", st);
  const std::string_view type = sig(edit);
  const bool f = type == "F";
  if (!f && type != "E" && type != "D" && type != "G" && type != "EN" && type != "ES")
    return fail_internal("E-illegal formattype", "KVR2DNC", st);
  if (width < 0 || decimals < 0 || exponent_digits < 0) {
    fail_internal("E-Negative integer not allowed here", "QXPITC", st);
    PERET("KVR2DNC");
    return;
  }
  const int e = f ? 0 : exponent_digits;
  std::string field;
  if (!std::isfinite(value)) {
    field = edit_not_finite(value, static_cast<std::size_t>(width));
  } else if (f) {
    field = edit_f(value, width, decimals);
  } else if (type == "E" || type == "D") {
    field = edit_e(type[0], value, width, decimals, e);
  } else if (type == "ES") {
    field = edit_es(value, width, decimals, e);
  } else if (type == "EN") {
    field = edit_en(value, width, decimals, e);
  } else {
    field = edit_g(value, width, decimals, e);
  }
  if (field.empty()) {
    // The edit cannot be carried out (no decimals where they are needed).
    QXIWER(kBadEditIostat, st);
    PERET("KVR2DNC");
    return;
  }
  const std::size_t lead = field.find_first_not_of(' ');
  field.erase(0, lead == std::string::npos ? field.size() : lead);
  fassign(text, field);
  length = KRSLL(field);
  if (length > width) return fail_internal("E-charstring too long", "KVR2DNC", st);
}

}  // namespace morvick
