// The number fields beyond what the gfortran check covers: zeros, signs,
// NaN and the infinities, G with no decimals, fields too narrow, and row
// and column numbers that never turn into stars.
#include <bit>
#include <limits>

#include "statements/display_numbers.h"
#include "statements/matrix_printer.h"
#include "tests/statements/display_fixture.h"

namespace morvick {
namespace {

std::string f(float v, int w, int d) {
  char field[kMaxEditWidth];
  edit_f(v, w, d, field);
  return std::string(field, static_cast<std::size_t>(w));
}
std::string g(float v, int w, int d) {
  char field[kMaxEditWidth];
  edit_g(v, w, d, field);
  return std::string(field, static_cast<std::size_t>(w));
}
std::string printed(float v, int w, int d) {
  char field[kMaxEditWidth + 1];
  field[w] = ' ';
  display_real_field(v, w, d, field);
  return std::string(field, static_cast<std::size_t>(w + 1));
}

TEST(DisplayNumbers, EditsOutsideTheCheckedRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string got, want;
  } cases[] = {
      {f(0.0f, 9, 3), "    0.000"},
      {f(-0.0f, 9, 3), "    0.000"},           // -0.0 is 0
      {f(-0.0004f, 9, 3), "   -0.000"},         // a negative value keeps its sign
      {f(0.5f, 4, 3), ".500"},                  // the "0" goes when there is no room
      {f(123456.0f, 5, 1), "*****"},
      {f(nan, 9, 3), "      NaN"},
      {f(inf, 9, 3), " Infinity"},
      {f(-inf, 9, 3), "-Infinity"},
      {f(inf, 6, 0), "   Inf"},
      {f(-inf, 8, 3), "    -Inf"},
      {g(123456789.0f, 9, 0), "   0.E+09"},     // G with no decimals: "0." and no digits
      {g(0.0f, 12, 6), " 0.00000    "},
      {g(999999.7f, 12, 6), "0.100000E+07"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  char field[11];
  edit_i(123456, 3, field);
  EXPECT_EQ(std::string(field, 3), "***");
  edit_i(-42, 11, field);
  EXPECT_EQ(std::string(field, 11), "        -42");
}

// The printer's choice between F and G and its zero mark; NaN and the
// infinities are never starred nor marked.
TEST(DisplayNumbers, PrinterFieldsAndMarks) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float v;
    int w, d;
    std::string want;
  } cases[] = {
      {99998.0f, 9, 3, "99998.000 "},   // just below h = 10^5 - 1: fixed
      {99999.0f, 9, 3, "0.100E+06 "},   // at h: the general form, rounded
      {-9999.8f, 9, 3, "-9999.800 "},   // above l = -9999.9: fixed
      {-9999.9f, 9, 3, "-.100E+05 "},
      {0.0f, 9, 3, "    0.00* "},
      {0.0f, 9, 0, "       0.*"},
      {std::numeric_limits<float>::quiet_NaN(), 9, 3, "      NaN "},
      {-inf, 12, 6, "   -Infinity "},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.v, c.w, c.d), c.want) << c.v;
}

class RowLabels : public test::DisplayTest {};

// Row numbers take the blanks to their left instead of turning into stars.
TEST_F(RowLabels, WideNumbersAreNeverStarred) {
  std::string label;
  Status st;
  const TextArray none;
  struct Case {
    int32_t row;
    std::string want;
  } cases[] = {{7, "         7       "},
               {99999, "     99999       "},
               {1234567, "   1234567       "},
               {2147483647, "2147483647       "}};
  for (const Case& c : cases) {
    WR2DRS(label, c.row, 0, 0, false, "", {}, none, st);
    EXPECT_EQ(label, c.want);
  }
  WR2DRS(label, 0, 0, 0, false, "", {}, none, st);
  EXPECT_EQ(st, "E-ROWINT problem");
}

}  // namespace
}  // namespace morvick
