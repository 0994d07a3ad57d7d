#include "datafiles/text_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace morvick {

namespace {

// text right-justified in width characters; '*' everywhere when it does
// not fit.
void right_justify(std::string_view text, std::size_t width, char* field) {
  if (text.size() > width) {
    std::memset(field, '*', width);
    return;
  }
  const std::size_t pad = width - text.size();
  std::memset(field, ' ', pad);
  std::memcpy(field + pad, text.data(), text.size());
}

// NaN and the infinities as words; false for a finite value.
bool put_word(float value, std::size_t width, char* field) {
  if (std::isnan(value)) {
    right_justify("NaN", width, field);
    return true;
  }
  if (std::isinf(value)) {
    right_justify(value < 0 ? "-Infinity" : "Infinity", width, field);
    return true;
  }
  return false;
}

}  // namespace

void put_real_e(float value, char* field) {
  if (put_word(value, kRealField, field)) return;
  // The digits of |value| rounded to 9 significant digits: d.ddddddddE+xx
  // (a float's exponent never needs a third digit).
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                               std::chars_format::scientific, 8);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  field[0] = std::signbit(value) ? '-' : ' ';
  std::memcpy(field + 1, digits, 10);  // d.dddddddd
  field[11] = 'E';
  std::memcpy(field + 12, digits + 11, n - 11);  // sign and exponent digits
}

void put_real_g(float value, char* field) {
  if (put_word(value, kRealField, field)) return;
  const float magnitude = std::fabs(value);
  int decimals = 7;  // zero
  if (magnitude != 0.0f) {
    // The decimal exponent k of the magnitude rounded to 8 significant
    // digits: 10^(k-1) <= rounded < 10^k.
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude,
                                 std::chars_format::scientific, 7);
    int exponent = 0;
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<std::size_t>(r.ptr - digits)));
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    const int k = exponent + 1;
    if (k < 0 || k > 8) {
      put_real_e(value, field);
      return;
    }
    decimals = 8 - k;
  }
  char text[32];
  char* p = text;
  if (std::signbit(value)) *p++ = '-';
  p = std::to_chars(p, text + sizeof text - 1, magnitude, std::chars_format::fixed, decimals).ptr;
  if (decimals == 0) *p++ = '.';
  right_justify(std::string_view(text, static_cast<std::size_t>(p - text)), 11, field);
  std::memset(field + 11, ' ', 4);
}

void put_integer(int32_t value, std::size_t width, char* field) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, value);
  right_justify(std::string_view(text, static_cast<std::size_t>(r.ptr - text)), width, field);
}

}  // namespace morvick
