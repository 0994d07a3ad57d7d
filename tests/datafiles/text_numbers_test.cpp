// The number fields of text data files: the E form of rows, the
// spreadsheet form 1PG15.8E2 around its switch points, integer fields.
#include "datafiles/text_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morvick {
namespace {

// The field starts as '#' characters, so a place that put_real_e leaves unwritten shows up in the
// comparison instead of passing as a blank.
std::string e_form(float v) {
  std::string f(kRealField, '#');
  put_real_e(v, f.data());
  return f;
}
std::string g_form(float v) {
  std::string f(kRealField, '#');
  put_real_g(v, f.data());
  return f;
}

struct Case {
  float value;
  const char* field;
};

// Nine significant digits tell neighbouring floats apart, so the fields show the stored value and
// not the literal: 1e-5f reads 9.99999975E-06 and 123456789.0f reads 1.23456792E+08. Negative zero
// keeps its sign.
TEST(TextNumbers, RowsInTheEForm) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{1.5f, " 1.50000000E+00"}, Case{-1.5f, "-1.50000000E+00"},
                        Case{0.0f, " 0.00000000E+00"}, Case{-0.0f, "-0.00000000E+00"},
                        Case{1e-5f, " 9.99999975E-06"}, Case{123456789.0f, " 1.23456792E+08"},
                        Case{std::numeric_limits<float>::max(), " 3.40282347E+38"},
                        Case{-std::numeric_limits<float>::max(), "-3.40282347E+38"},
                        Case{std::numeric_limits<float>::denorm_min(), " 1.40129846E-45"},
                        Case{std::numeric_limits<float>::quiet_NaN(), "            NaN"},
                        Case{inf, "       Infinity"}, Case{-inf, "      -Infinity"}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(e_form(c.value), c.field);
  }
}

TEST(TextNumbers, SpreadsheetFormSwitchesOnEightDigits) {
  // The two sides of the lower switch: this value takes an exponent, while 0.1f itself is written
  // as 0.10000000.
  const float below_tenth = std::nextafter(0.1f, 0.0f);  // 0.099999994
  // At the upper switch 99999992 still fits in eight digits, with its point last, but 1e8 would
  // need nine and takes the exponent. Fixed values end in four blanks, where the others have their
  // exponent.
  for (const Case& c : {
           Case{0.0f, "  0.0000000    "},
           Case{-0.0f, " -0.0000000    "},
           Case{below_tenth, " 9.99999940E-02"},
           Case{0.1f, " 0.10000000    "},
           Case{-0.1f, "-0.10000000    "},
           Case{0.5f, " 0.50000000    "},
           Case{1.0f, "  1.0000000    "},
           Case{-1.0f, " -1.0000000    "},
           Case{12345.678f, "  12345.678    "},
           Case{9999999.0f, "  9999999.0    "},
           Case{99999992.0f, "  99999992.    "},
           Case{-99999992.0f, " -99999992.    "},
           Case{1e8f, " 1.00000000E+08"},
           Case{-1e8f, "-1.00000000E+08"},
           Case{std::numeric_limits<float>::max(), " 3.40282347E+38"},
           Case{std::numeric_limits<float>::min(), " 1.17549435E-38"},
           Case{std::numeric_limits<float>::denorm_min(), " 1.40129846E-45"},
           Case{std::numeric_limits<float>::quiet_NaN(), "            NaN"},
       }) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(g_form(c.value), c.field);
  }
}

TEST(TextNumbers, IntegersRightJustifiedOrStars) {
  std::string f(10, '#');
  put_integer(42, 10, f.data());
  EXPECT_EQ(f, "        42");
  // The smallest int32_t fills 11 characters exactly, sign included. It is written as a difference
  // because 2147483648 does not fit an int.
  std::string g(11, '#');
  put_integer(-2147483647 - 1, 11, g.data());
  EXPECT_EQ(g, "-2147483648");
  // One place too few: the stars must also replace the 42 left in f by the first call.
  put_integer(-2147483647 - 1, 10, f.data());
  EXPECT_EQ(f, "**********");
}

}  // namespace
}  // namespace morvick
