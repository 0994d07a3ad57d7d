// Conversions between integers, reals and their texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

// Runs the number conversions in both directions over tables of texts and values: integers to text
// and back, texts to reals, and reals to text under an edit such as F, E or G. Variables that
// receive a result mostly start with a value the case does not expect, so an output left unwritten
// shows up. Besides the result, the tests look at the Status and at internal_error in qxbas1(),
// which separate a text that is merely no number from a wrong call. The real reader is also
// compared bit by bit with strtof, and must leave the floating-point flags as it found them.
class NumberText : public test::MorvickTest {};

TEST_F(NumberText, IntegerToText) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {1234567, "1234567"}, {INT32_MAX, "2147483647"}};
  for (const auto& c : cases) {
    // The text starts full of z, so the sig comparison below passes only if the routine also
    // overwrites what lies beyond the count characters it reports.
    std::string text(12, 'z');
    int32_t count = 0;
    Status st;
    QXPITC(c.value, text, count, st);
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(count)), c.text);
    EXPECT_EQ(sig(text), c.text);
    // The negated values reuse the same table, so INT32_MIN cannot be in it and is tried on its
    // own below. Zero stays zero when negated and must come out without a sign.
    QXAITC(-c.value, text, count, st);
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(count)),
              c.value == 0 ? std::string("0") : std::string("-") + c.text);
    EXPECT_TRUE(st.blank());
  }
  std::string text(12, ' ');
  int32_t count = 0;
  Status st;
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negates the
  // value first would overflow. Its text is the longest there is: a sign and ten digits, 11
  // characters.
  QXAITC(INT32_MIN, text, count, st);
  EXPECT_EQ(sig(text), "-2147483648");
  EXPECT_EQ(count, 11);

  // QXPITC takes no negative values: it sets the status and also raises internal_error, because
  // such a call is a mistake of the calling code.
  QXPITC(-1, text, count, st);
  EXPECT_TRUE(st == "E-Negative integer not allowed here");
  EXPECT_EQ(qxbas1().internal_error, 1);
  st.clear();
  std::string three(3, ' ');
  // -123 needs four characters and is refused for a text of three, while 123 below fills the same
  // text exactly and is accepted.
  QXAITC(-123, three, count, st);
  EXPECT_TRUE(st == "E-CHAR not long enough");
  st.clear();
  QXPITC(123, three, count, st);
  EXPECT_EQ(three, "123");
  EXPECT_TRUE(st.blank());
}

TEST_F(NumberText, DigitsToInteger) {
  // No digits at all read as 0, and leading zeros are ignored. Going past the range is no error
  // here: 4294967296 is 2^32 and wraps round to 0.
  const struct {
    const char* digits;
    int32_t value;
  } cases[] = {{"", 0},
               {"0", 0},
               {"123", 123},
               {"0042", 42},
               {"2147483647", INT32_MAX},
               {"2147483648", INT32_MIN},  // 32-bit arithmetic wraps
               {"4294967296", 0}};
  for (const auto& c : cases) {
    int32_t value = -5;
    Status st;
    QXCHTI(c.digits, value, st);
    EXPECT_EQ(value, c.value) << c.digits;
    EXPECT_TRUE(st.blank());
  }
  int32_t value = -5;
  Status st;
  // The caller's value keeps its -5, although two good digits come before the bad character.
  QXCHTI("12a", value, st);
  EXPECT_TRUE(st == "E-Character is not a digit");
  EXPECT_EQ(value, -5);
}

TEST_F(NumberText, TextToInteger) {
  const std::string digits70(70, '9');
  // Both readers share this table. A refused text gives -1. Blanks after the digits are accepted
  // but not before them, and a plus sign is refused. 4294967301 is 2^32 + 5 and would wrap to a
  // harmless looking 5, so the range has to be checked before the value is cut to 32 bits; 70
  // nines do not fit 64 bits either. A blank message is expected as one blank, which is what sig
  // gives for it.
  const struct {
    std::string text;
    bool valid;
    int32_t value;
    bool all_digits;
    bool too_large;
    const char* message;
  } cases[] = {
      {"2147483647", true, INT32_MAX, true, false, " "},
      {"2147483647   ", true, INT32_MAX, true, false, " "},
      {"00000000002147483647", true, INT32_MAX, true, false, " "},
      {"2147483648", false, -1, true, true, "largest integer allowed is 2147483647"},
      {"2147483776", false, -1, true, true, "largest integer allowed is 2147483647"},
      {"4294967301", false, -1, true, true, "largest integer allowed is 2147483647"},
      {digits70, false, -1, true, true, "largest integer allowed is 2147483647"},
      {"12a", false, -1, false, false, "found a which is not a digit"},
      {"   ", false, -1, false, false, "found   which is not a digit"},
      {"+5", false, -1, false, false, "found + which is not a digit"},
      {" 5", false, -1, false, false, "found   which is not a digit"},
      {"0", true, 0, true, false, " "},
  };
  for (const auto& c : cases) {
    // Starting from the opposite of the expected answer makes the check fail if the routine never
    // sets the flag.
    bool valid = !c.valid;
    int32_t value = -5;
    Status st;
    QXCTIP(c.text, valid, value, st);
    EXPECT_EQ(valid, c.valid) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    bool all_digits = !c.all_digits;
    bool too_large = !c.too_large;
    std::string message(128, 'z');
    QXCTIP2(c.text, all_digits, too_large, message, value, st);
    EXPECT_EQ(all_digits, c.all_digits) << c.text;
    EXPECT_EQ(too_large, c.too_large) << c.text;
    EXPECT_EQ(sig(message), c.message) << c.text;
    EXPECT_EQ(message.size(), 128u);
    EXPECT_TRUE(st.blank()) << c.text;
  }
  // Text that is no number is an ordinary answer of these readers, so none of the refusals above
  // may count as an internal error.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(NumberText, TextToSignedInteger) {
  // One minus is allowed, and what follows must be a number from 0 to INT32_MAX. So -2147483648 is
  // refused although it would fit in 32 bits, and a second sign is refused too. A lone minus
  // leaves the caller's 99 in place, where the other refusals give -1.
  const struct {
    const char* text;
    bool valid;
    int32_t value;
  } cases[] = {{"-17", true, -17},           {"17", true, 17},        {"-0", true, 0},
               {"-2147483647", true, -INT32_MAX}, {"-2147483648", false, -1},
               {"+5", false, -1},            {" -5", false, -1},      {"--5", false, -1},
               {"-", false, 99}};
  for (const auto& c : cases) {
    bool valid = !c.valid;
    int32_t value = 99;
    Status st;
    QXCTAI(c.text, valid, value, st);
    EXPECT_EQ(valid, c.valid) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_TRUE(st.blank());
  }
}

TEST_F(NumberText, TextToReal) {
  // Underflow and overflow are treated differently: 1e-50 is a valid 0, but 3.5e38 is refused.
  // Refused texts give 0. Reals near 123456789 lie 8 apart, so it reads as 123456792. The last two
  // rows sit on either side of the length limit: 65 characters are refused, while "1." with 62
  // zeros makes 64 and is read.
  const struct {
    std::string text;
    bool valid;
    float value;
  } cases[] = {
      {"1.5e3", true, 1500.0f},   {"-.5", true, -0.5f},       {"1d2", true, 100.0f},
      {"2.5D-1", true, 0.25f},    {"+5", true, 5.0f},         {"5.", true, 5.0f},
      {"1E+2  ", true, 100.0f},   {"0.1", true, 0.1f},        {"3.4e38", true, 3.4e38f},
      {"1e-50", true, 0.0f},      {"123456789", true, 123456792.0f},
      {"1.2.3", false, 0.0f},     {"1e", false, 0.0f},        {"1e5.0", false, 0.0f},
      {"+", false, 0.0f},         {"-", false, 0.0f},         {"1e+", false, 0.0f},
      {".", false, 0.0f},         {"-e5", false, 0.0f},       {"1 2", false, 0.0f},
      {"1e5e2", false, 0.0f},     {"1-2", false, 0.0f},       {"abc", false, 0.0f},
      {"   ", false, 0.0f},       {"", false, 0.0f},          {"3.5e38", false, 0.0f},
      {"inf", false, 0.0f},       {"0x10", false, 0.0f},
      {std::string(65, '1'), false, 0.0f},  // too long to be a number here
      {"1." + std::string(62, '0'), true, 1.0f},
  };
  // Reading a number leaves the flags exactly as they were: none raised
  // by it (inexact, underflow, overflow), none cleared.
  for (const int before : {0, FE_OVERFLOW | FE_INEXACT}) {
    for (const auto& c : cases) {
      std::feclearexcept(FE_ALL_EXCEPT);
      // Whether raising overflow also raises inexact is left to the platform; setting both
      // together makes the expected set the same either way.
      if (before != 0) std::feraiseexcept(before);
      bool valid = !c.valid;
      float value = -7.0f;
      Status st;
      QXCHTR(c.text, valid, value, st);
      EXPECT_EQ(valid, c.valid) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_TRUE(st.blank()) << c.text;
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), before) << c.text;
    }
  }
  // The flags belong to the thread and outlast the test, so they are cleared before another test
  // runs.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(qxbas1().internal_error, 0);
}

// strtof's reading of a text the real reader accepts (its exponent letter
// D as e): false where strtof stops short or overflows.
bool strtof_reading(std::string text, float& value) {
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'e';
  char* end = nullptr;
  // strtof does not reset errno when it succeeds, so an old ERANGE would look like a new one. It
  // may also report ERANGE for a result too small, which is accepted here; only an infinite result
  // counts as overflow.
  errno = 0;
  value = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size() && !(errno == ERANGE && std::isinf(value));
}

// Comparing bits tells -0 from +0, which == treats as equal.
uint32_t bits_of(float x) {
  uint32_t b = 0;
  std::memcpy(&b, &x, 4);
  return b;
}

// Every number text is read to the bit as strtof reads it: rounding ties,
// subnormals, the edges of overflow and underflow, signed zeros, more
// digits than a real holds, and printed reals of every magnitude.
TEST_F(NumberText, TextToRealReadsAsStrtof) {
  // Several texts lie next to a rounding edge. 16777217 is 2^24 + 1, halfway between two reals,
  // and goes to the even one, 16777216. 7.00649232e-46 is just under half the smallest subnormal
  // and becomes 0, while 7.0064924e-46 is just over and becomes that subnormal. 3.40282356e38
  // still rounds to the largest real, but 3.40282357e38 overflows.
  std::vector<std::string> texts = {
      "1e-45",          "1.4e-45",         "7.00649232e-46", "7.0064924e-46",
      "7.00649e-46",    "1.17549421e-38",  "1.17549435E-38", "1.1754942e-38",
      "16777217",       "16777219",        "0.100000001",    "3.40282347e+38",
      "3.40282356e38",  "3.40282357e38",   "3.4028236e38",   "-3.4028235e38",
      "-0",             "-0.0e5",          "+0",             "-1e-50",
      "+1.5",           "+.5E-3",          "+7.D+2",         "1D-3",
      "-2.5d+2",        "000012.5e0001",   "1e+00",          "1e38",
      "1e-38",          "123456789",       "987654321e-9",   "0.000000000000000000000000000001",
      "1.00000005960464477539062500",      "1.000000059604644775390625000001",
      "0.30000001192092895507812500000001",
      "1234567890123456789012345678901234567890",
      "-9.99999999999999999999999999999999e-39",
  };
  // The fixed seed repeats the same texts on each run of a build, so a failure can be reproduced.
  // Drawing the bits rather than the value spreads the reals over the whole range of exponents,
  // subnormals included.
  std::mt19937 gen(20261215);
  std::uniform_int_distribution<uint32_t> any;
  const char* const forms[] = {"%.9g", "%.8E", "%.17g", "%.6e", "%.3e", "%.12f"};
  for (int k = 0; k < 20000; ++k) {
    float x = 0.0f;
    const uint32_t b = any(gen);
    std::memcpy(&x, &b, 4);
    if (!std::isfinite(x)) continue;
    char text[128];
    const int n = std::snprintf(text, sizeof text, forms[k % 6], static_cast<double>(x));
    std::string t(text, static_cast<std::size_t>(n));
    if (t.size() > 64) continue;  // too long to be read as a number
    // Six forms and a step of 7 share no factor, so the added plus sign moves from form to form.
    if (k % 7 == 0 && t[0] != '-') t.insert(0, 1, '+');
    if (k % 5 == 0) {
      const std::size_t e = t.find_first_of("eE");
      if (e != std::string::npos) t[e] = k % 2 == 0 ? 'D' : 'd';
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    float expected = 0.0f;
    // strtof may raise flags itself, so it runs before the flags are set up for the reader under
    // test.
    const bool accepted = strtof_reading(t, expected);
    for (const int before : {0, FE_UNDERFLOW | FE_INEXACT}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      if (before != 0) std::feraiseexcept(before);
      bool valid = !accepted;
      float value = -7.0f;
      Status st;
      QXCHTR(t, valid, value, st);
      ASSERT_EQ(valid, accepted) << t;
      if (accepted) {
        ASSERT_EQ(bits_of(value), bits_of(expected)) << t;
      }
      EXPECT_TRUE(st.blank()) << t;
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), before) << t;
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(NumberText, RealToTextWithAnEdit) {
  const float inf = std::numeric_limits<float>::infinity();
  // The expected texts start at the first character, without the field's leading blanks. As the
  // width shrinks, -1234.56 with four decimals first drops its leading zero and then turns into
  // asterisks. EN picks its exponent after rounding: 999.96 with one decimal becomes 1000.0 and so
  // 1.0E+03. G does likewise: 99999 rounds to 100000, too large for four digits, and takes the E
  // form. Infinity is shortened to Inf in a narrow field.
  const struct {
    float value;
    const char* edit;
    int32_t width, decimals, exponent;
    const char* text;
  } cases[] = {
      {3.14159f, "F", 8, 3, 0, "3.142"},
      {0.5f, "F", 6, 3, 0, "0.500"},
      {-0.5f, "F", 6, 3, 0, "-0.500"},
      {-0.001f, "F", 5, 2, 0, "-0.00"},
      {12345.0f, "F", 6, 1, 0, "******"},
      {7.0f, "F", 4, 0, 0, "7."},
      {1234.56f, "E", 12, 4, 0, "0.1235E+04"},
      {-1234.56f, "E", 11, 4, 0, "-0.1235E+04"},
      {-1234.56f, "E", 10, 4, 0, "-.1235E+04"},
      {-1234.56f, "E", 9, 4, 0, "*********"},
      {0.0f, "E", 10, 3, 0, "0.000E+00"},
      {1.5e-20f, "E", 10, 3, 3, "0.150E-019"},
      {1.5e-20f, "E", 9, 3, 1, "*********"},
      {1234.56f, "D", 12, 4, 0, "0.1235D+04"},
      {1234.56f, "ES", 10, 3, 0, "1.235E+03"},
      {0.0f, "ES", 10, 3, 0, "0.000E+00"},
      {12345.6f, "EN", 12, 3, 0, "12.346E+03"},
      {0.00123f, "EN", 12, 3, 0, "1.230E-03"},
      {99.96f, "EN", 12, 1, 0, "100.0E+00"},
      {999.96f, "EN", 12, 1, 0, "1.0E+03"},
      {123.456f, "G", 12, 4, 0, "123.5"},
      {0.0001234f, "G", 12, 4, 0, "0.1234E-03"},
      {0.0f, "G", 10, 3, 0, "0.00"},
      {99999.0f, "G", 12, 4, 0, "0.1000E+06"},
      {0.1f, "G", 12, 4, 2, "0.1000"},
      {std::nanf(""), "F", 8, 2, 0, "NaN"},
      {inf, "E", 12, 3, 0, "Infinity"},
      {-inf, "F", 5, 1, 0, "-Inf"},
  };
  for (const auto& c : cases) {
    std::string text(20, 'z');
    int32_t length = -1;
    Status st;
    KVR2DNC(c.value, c.edit, c.width, c.decimals, c.exponent, text, length, st);
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.text)
        << c.value << " " << c.edit << c.width << "." << c.decimals << "E" << c.exponent;
    EXPECT_EQ(sig(text), c.text);
    EXPECT_TRUE(st.blank()) << st;
  }
  // Wide fields with many decimals.
  std::string wide(200, ' ');
  int32_t wide_length = 0;
  Status wide_st;
  // The digits are those of the exact binary value, not zeros after the ninth. The length is 39
  // digits, the point and 150 decimals, 190 in a field of 200.
  KVR2DNC(3.0e38f, "F", 200, 150, 0, wide, wide_length, wide_st);
  EXPECT_EQ(wide_length, 39 + 1 + 150);
  EXPECT_EQ(wide.substr(0, 40), "300000000549775575777803994281145270272.");
  KVR2DNC(0.1f, "E", 200, 150, 0, wide, wide_length, wide_st);
  EXPECT_EQ(wide.substr(0, 20), "0.100000001490116119");
  EXPECT_EQ(sig(wide).substr(sig(wide).size() - 4), "E+00");
  EXPECT_TRUE(wide_st.blank());

  // The first three rows are wrong calls and raise internal_error. The last, an E edit with no
  // decimals, gives only a status.
  const struct {
    const char* edit;
    int32_t width, decimals, exponent;
    std::size_t size;
    const char* status;
    bool internal;
  } failures[] = {
      {"F", 8, 2, 0, 5, "E-char string too small for field width", true},
      {"E", 6, 3, 2, 20, "E-ndecimal+nexponents too big", true},
      {"X", 8, 2, 0, 20, "E-illegal formattype", true},
      {"E", 8, 0, 0, 20, "E-Internal write error", false},
  };
  for (const auto& f : failures) {
    // Without this reset, the 1 left by one row would still be there when the next is checked.
    qxbas1().internal_error = 0;
    std::string text(f.size, ' ');
    int32_t length = 0;
    Status st;
    KVR2DNC(1.0f, f.edit, f.width, f.decimals, f.exponent, text, length, st);
    EXPECT_TRUE(st == f.status) << f.edit << " gave " << st;
    EXPECT_EQ(qxbas1().internal_error, f.internal ? 1 : 0) << f.status;
  }
}

}  // namespace
}  // namespace morvick
