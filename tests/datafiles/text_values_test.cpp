// Reading values: the free format of files and the terminal (QXINRA,
// QXINI2, QXCTMR), spreadsheet rows read as lists, and whole arrays and
// matrices (R7RVTX, R2IATX).
#include "datafiles/text_values.h"

#include <gtest/gtest.h>

#include <cfenv>

#include <string>
#include <vector>

#include "tests/datafiles/text_files.h"

namespace morvick {
namespace {

using Lines = std::vector<std::string>;
using test::I7;

// Each helper puts a text on a unit, reads it with one reader, closes the unit and returns the
// array. The outcome comes back through ok and st, so a test can check a refused read as well as a
// good one.
class TextValues : public test::TextFileTest {
 protected:
  // Reads count reals from a file holding `file`.
  std::vector<float> reals(const std::string& file, int32_t count, bool& ok, Status& st,
                           int32_t stride = 1) {
    // With a stride the array holds count * stride places, and -1 marks those the reader did not
    // touch: 3 values with stride 2 use places 1, 3 and 5 of six.
    std::vector<float> v(static_cast<std::size_t>(count * stride), -1.0f);
    const int32_t unit = text_in("v.txt", file);
    QXINRA(unit, "qx", static_cast<int32_t>(v.size()), v, 1, count, stride, ok, st);
    close(unit);
    return v;
  }
  std::vector<int32_t> integers(const std::string& file, int32_t count, bool& ok, Status& st) {
    std::vector<int32_t> v(static_cast<std::size_t>(count), -1);
    const int32_t unit = text_in("v.txt", file);
    QXINI2(unit, "qx", count, v, 1, count, 1, ok, st);
    close(unit);
    return v;
  }
  // The two lines that show a fault and its explanation (the last three).
  Lines fault_report() const {
    // The minimum keeps the start of the range inside the vector when the terminal shows fewer
    // than three lines.
    const Lines all = test::trimmed(terminal_lines());
    return Lines(all.end() - std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(all.size())),
                 all.end());
  }
};

TEST_F(TextValues, FreeFormatReals) {
  struct Case {
    std::string file;
    int32_t count;
    std::vector<float> values;
  };
  // Blanks, commas and tabs separate values, and a line end does too. In the first row 3*4.0
  // stands for three values, which makes up the count of 5; in the third 0*5 stands for none, so
  // 1.5e1 is the first value stored. D works as an exponent letter, a '!' hides the rest of its
  // line, and a count of 0 succeeds on an empty file.
  const Case cases[] = {
      {"1 2\n3*4.0\n", 5, {1, 2, 4, 4, 4}},
      {"1, 2 ,3\t4\n", 4, {1, 2, 3, 4}},
      {"0*5 1.5e1 -2D-1\n", 2, {15, -0.2f}},
      {"+1. .5 1E+2 ! comment\n", 3, {1, 0.5f, 100}},
      {"\n! comment line\n 7\n", 1, {7}},
      {"1\r\n2\r\n", 2, {1, 2}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    bool ok = false;
    Status st;
    EXPECT_EQ(reals(c.file, c.count, ok, st), c.values);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st.blank()) << st;
  }
  // With a stride: every other place.
  bool ok = false;
  Status st;
  EXPECT_EQ(reals("1 2 3\n", 3, ok, st, 2), (std::vector<float>{1, -1, 2, -1, 3, -1}));

  // Reading numbers (inexact, underflowing ones too) leaves the run's
  // floating-point flags as they were, raised or not.
  for (const int before : {0, FE_OVERFLOW | FE_INEXACT}) {
    std::vector<float> v(5, -1.0f);
    const int32_t unit = text_in("v.txt", "0.1 1e-50 3.4e38 2*0.3\n");
    // Clearing comes before raising, so flags left by earlier work, such as the previous round,
    // cannot add to the expected set.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (before != 0) std::feraiseexcept(before);
    QXINRA(unit, "qx", 5, v, 1, 5, 1, ok, st);
    // The flags are looked at straight after the read, before closing the unit or comparing values
    // could change them.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), before);
    close(unit);
    EXPECT_TRUE(ok);
    // 1e-50 is too small for a float and is accepted as 0. Too large a number is treated
    // differently: 1e99 is a fault in the next test.
    EXPECT_EQ(v, (std::vector<float>{0.1f, 0.0f, 3.4e38f, 0.3f, 0.3f}));
  }
  // The last round leaves flags raised; they are cleared so that they do not reach later tests in
  // the same process.
  std::feclearexcept(FE_ALL_EXCEPT);
}

// A faulty line is shown behind one blank, with the mark under the place of the fault. For a
// repeat the mark moves to the broken part: in 1 2*x it stands under the x, in 1 3* under the star
// that has no value after it.
TEST_F(TextValues, FaultyRealsAreShownUnderTheirLine) {
  struct Case {
    std::string file;
    int32_t count;
    Lines report;
  };
  // Excess is counted in values, not items: 1 2*3 holds two items but three values, one more than
  // the 2 asked for. Special values such as NaN and Infinity are refused, and so is a number
  // beyond the float range. In the last row the fault lies past column 78, and the mark then
  // stands under the last character of the item.
  const Case cases[] = {
      {"1 2 3\n", 2, {" 1 2 3", "     ?", " Expecting 2 real numbers but found (at least) 3."}},
      {"1 2*3\n", 2, {" 1 2*3", "     ?", " Expecting 2 real numbers but found (at least) 3."}},
      {",1 2\n", 2, {" ,1 2", " ?", " Expecting one or more real numbers."}},
      {"1,,2\n", 2, {" 1,,2", "   ?", " Expecting one or more real numbers."}},
      {"1 3*\n", 4, {" 1 3*", "    ?", " Expecting one or more real numbers."}},
      {"1 *3\n", 4, {" 1 *3", "   ?", " Expecting one or more real numbers."}},
      {"1 2*x\n", 4, {" 1 2*x", "     ?", " Expecting one or more real numbers."}},
      {"1e+\n", 1, {" 1e+", " ?", " Expecting one or more real numbers."}},
      {".\n", 1, {" .", " ?", " Expecting one or more real numbers."}},
      {"1e99\n", 1, {" 1e99", " ?", " Expecting one or more real numbers."}},
      {"NaN\n", 1, {" NaN", " ?", " Expecting one or more real numbers."}},
      {"Infinity\n", 1, {" Infinity", " ?", " Expecting one or more real numbers."}},
      {"1 /\n", 2, {" 1 /", "   ?", " Expecting one or more real numbers."}},
      {std::string(70, '1') + "\n", 1,
       {" " + std::string(70, '1'), " ?", " Expecting one or more real numbers."}},
      // A fault beyond column 78: the item alone.
      {std::string(80, ' ') + "1.2.3\n", 1, {" 1.2.3", "     ?", " Expecting one or more real numbers."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Without this, a case that showed nothing could pass on the report of the case before it.
    clear_terminal();
    // Starts true, so a reader that forgets to set it fails the test.
    bool ok = true;
    Status st;
    reals(c.file, c.count, ok, st);
    EXPECT_FALSE(ok);
    // In recovery mode a fault in the data is reported on the terminal and through ok alone; the
    // status stays blank. RecoveryAndTheEndOfTheFile covers the other mode.
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(fault_report(), c.report);
  }
}

TEST_F(TextValues, IntegerRules) {
  bool ok = false;
  Status st;
  // 0*9 adds nothing, so the four values are -3, the repeated -4 and the largest int32_t.
  EXPECT_EQ(integers("-3 2*-4 0*9 2147483647\n", 4, ok, st),
            (std::vector<int32_t>{-3, -4, -4, 2147483647}));
  EXPECT_TRUE(ok);
  struct Case {
    std::string file;
    Lines report;
  };
  // Integers are stricter than reals: a leading plus is a fault, and 2147483648 is one past the
  // largest value. The wording depends on the part at fault, with "(positive)" for a bad count
  // before the star. In 2 3* the broken item is reported although one value was wanted and already
  // found, so a malformed item comes before the complaint about excess.
  const Case cases[] = {
      {"+3\n", {" +3", " ?", " Expecting an integer."}},
      {"1.5\n", {" 1.5", " ?", " Expecting an integer."}},
      {"2147483648\n", {" 2147483648", " ?", " Expecting an integer."}},
      {"x*3\n", {" x*3", " ?", " Expecting a (positive) integer."}},
      {"-1*3\n", {" -1*3", " ?", " Expecting a (positive) integer."}},
      {"*3\n", {" *3", " ?", " Expecting a (positive) integer."}},
      {"2 3*\n", {" 2 3*", "    ?", " Expecting an integer."}},
      {"2*+3\n", {" 2*+3", "   ?", " Expecting an integer."}},
      {"1 2\n", {" 1 2", "   ?", " Expecting 1 integers but found (at least) 2."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clear_terminal();
    Status fault;
    integers(c.file, 1, ok, fault);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fault_report(), c.report);
  }
}

// The fault number is the position in the item, from 1, where the bad part starts: 1 for a bad or
// missing count, 2 for the star of 2* and 3 for the x of 2*x. It is 0 for a good item. A count of
// zero is good, as 0*1 shows.
TEST_F(TextValues, RepeatItems) {
  struct Case {
    const char* item;
    bool ok;
    int32_t count;
    float value;
    int32_t fault;
  };
  for (const Case& c : {Case{"2.5", true, 1, 2.5f, 0}, Case{"3*2.5", true, 3, 2.5f, 0},
                        Case{"0*1", true, 0, 1.0f, 0}, Case{"*2", false, 0, 0, 1},
                        Case{"2*", false, 0, 0, 2}, Case{"a*2", false, 0, 0, 1},
                        Case{"2*x", false, 0, 0, 3}, Case{"2*3*4", false, 0, 0, 3},
                        Case{"x", false, 0, 0, 1}}) {
    SCOPED_TRACE(c.item);
    bool ok = false;
    int32_t count = -1, fault = -1;
    float value = -1;
    Status st;
    QXCTMR(c.item, ok, count, value, fault, st);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(fault, c.fault);
    // Count and value are compared for good items only; what a refused item leaves in them is not
    // fixed here.
    if (c.ok) {
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(value, c.value);
    }
  }
}

// The limit applies to the values on a line and not to its raw length. A line of more than 600
// characters passes when only blanks or a comment lie beyond column 500, while a single value in
// column 501 has the line refused.
TEST_F(TextValues, LongLinesAreRefused) {
  struct Case {
    std::string line;
    bool refused;
  };
  const std::string blanks600(600, ' ');
  const Case cases[] = {
      {"1" + std::string(498, ' ') + "2", false},    // 500 characters
      {"1" + std::string(499, ' ') + "2", true},     // a value in column 501
      {"1" + std::string(509, ' ') + "2", true},     // 511: past the 510 kept
      {"1" + blanks600 + "2", true},                 // far beyond
      {"1 2" + blanks600 + "! a comment", false},
      {"1 2 ! " + blanks600 + "3", false},
      {"1 2" + blanks600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    clear_terminal();
    bool ok = false;
    Status st;
    reals(c.line + "\n", 2, ok, st);
    EXPECT_EQ(ok, !c.refused);
    // Both messages are compared with the refused flag, so an accepted line must also show neither
    // of them.
    EXPECT_EQ(test::has_line(terminal_lines(),
                             "  %% Line is too long. Line length should not exceed 500."),
              c.refused);
    EXPECT_EQ(test::has_line(terminal_lines(), "  (Reading real data from a text file.)"),
              c.refused);
  }
}

TEST_F(TextValues, RecoveryAndTheEndOfTheFile) {
  bool ok = true;
  Status st;
  // One value where two are wanted: the reader meets the end of the file, which counts as a
  // recoverable fault and leaves the status blank.
  reals("1\n", 2, ok, st);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Error reading from file."));
  // From here a fault fills the status. The mode need not be put back, since SetUp sets the
  // start-up defaults before each test.
  QXSREC(false);
  reals("x\n", 1, ok, st);
  EXPECT_EQ(text(st), "E-Unexpected input in non-recovery mode");
  EXPECT_FALSE(internal_error());
}

TEST_F(TextValues, TheTerminalAsksAgain) {
  // The first answer starts with a good number, but the whole line is given up: the result is 4
  // and 5, not 1 and 4.
  type_line("1 x");
  type_line("4 5");
  std::vector<float> v(2, 0.0f);
  bool ok = false;
  Status st;
  // Unit 0 is the terminal, so the typed lines are the input.
  QXINRA(0, "qx", 2, v, 1, 2, 1, ok, st);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, (std::vector<float>{4, 5}));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the 2 numbers again."));
  type_line("2*");
  type_line("7");
  std::vector<int32_t> one(1, 0);
  QXINI2(0, "qx", 1, one, 1, 1, 1, ok, st);
  EXPECT_EQ(one[0], 7);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the integer again."));
  EXPECT_TRUE(st.blank());

  // The terminal takes the free format only.
  QXINRA(0, "ft", 2, v, 1, 2, 1, ok, st);
  EXPECT_EQ(text(st), "E-Bad terminal STYLE");
  // A fresh status, since st already holds the error of the call before.
  Status other;
  QXINRA(0, "zz", 2, v, 1, 2, 1, ok, other);
  EXPECT_EQ(text(other), "E-Unexpected STYLE");
}

TEST_F(TextValues, PlacesAreChecked) {
  std::vector<float> v(4, 0.0f);
  bool ok = false;
  struct Case {
    int32_t size, first, count, stride;
    const char* status;
  };
  // Places count from 1. The third row would end at place 3 + 2 = 5 and the fourth at 1 + 2 * 2 =
  // 5, both past the size of 4. No line is typed in this test, so the status must come from the
  // check and not from reading.
  for (const Case& c : {Case{4, 0, 1, 1, "E--TYPE: 1  POSITION: 110"},
                        Case{4, 1, -1, 1, "E--TYPE: 1  POSITION: 120"},
                        Case{4, 3, 3, 1, "E--TYPE: 1  POSITION: 130"},
                        Case{4, 1, 3, 2, "E--TYPE: 1  POSITION: 130"}}) {
    Status st;
    QXINRA(0, "qx", c.size, v, c.first, c.count, c.stride, ok, st);
    EXPECT_EQ(text(st), c.status);
  }
}

TEST_F(TextValues, OneUnformattedRecord) {
  // Two records on the file, the first with two values and the second with one.
  const int32_t unit = open_bytes("ft.bin", test::framed(test::le32f(1.5f) + test::le32f(-2.0f)) +
                                                test::framed(test::le32f(3.0f)), false);
  std::vector<float> v(2, 0.0f);
  bool ok = false;
  Status st;
  QXINRA(unit, "ft", 2, v, 1, 2, 1, ok, st);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, (std::vector<float>{1.5f, -2.0f}));
  QXINRA(unit, "ft", 2, v, 1, 2, 1, ok, st);  // a record of one value
  EXPECT_FALSE(ok);
  EXPECT_TRUE(test::has_line(terminal_lines(), "   There was an error reading data from a text file."));
  // The failed read has used up the short record, so this call finds the end of the file and not
  // the same error again.
  QXINRA(unit, "ft", 2, v, 1, 2, 1, ok, st);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "   End of file reached unexpectedly while reading data from a text file."));
  close(unit);
}

// ---- Whole arrays ---------------------------------------------------------------

class TextArraysRead : public TextValues {
 protected:
  // The array has as many places as the first nsizes sizes multiply to; later entries of sizes
  // only fill up the I7.
  std::vector<float> array(const std::string& file, const std::string& order, I7 sizes,
                           int32_t nsizes, bool& ok, Status& st) {
    int64_t n = 1;
    for (int32_t k = 0; k < nsizes; ++k) n *= sizes[static_cast<std::size_t>(k)];
    std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
    const int32_t unit = text_in("a.txt", file);
    R7RVTX(unit, order, sizes, nsizes, v, n, 1, ok, st);
    close(unit);
    return v;
  }
};

TEST_F(TextArraysRead, RowsColumnsAndSpreadsheets) {
  struct Case {
    std::string file;
    const char* order;
    I7 sizes;
    int32_t nsizes;
    std::vector<float> values;
  };
  // The expected values are in storage order, first index fastest. In the first row the 2 is
  // element (1,2) of a 2 x 3 matrix and lands in the third place. With "col" a line holds a
  // column, so the values keep the order of the file. With "sso" a row may run over several lines,
  // and what follows its last value is dropped: 1*0 xx is never judged, though xx is no number.
  const Case cases[] = {
      {"1 2 3\n4 5 6\n", "row", {2, 3, 1, 1, 1, 1, 1}, 2, {1, 4, 2, 5, 3, 6}},
      {"1 2\n3 4\n5 6\n", "col", {2, 3, 1, 1, 1, 1, 1}, 2, {1, 2, 3, 4, 5, 6}},
      {"1,2,3,\n4,5,6,\n", "sso", {2, 3, 1, 1, 1, 1, 1}, 2, {1, 4, 2, 5, 3, 6}},
      // List reading: values over lines, repeats, the rest of a line skipped.
      {" 1.0000000    , 2.0000000    ,\n 3.0000000    ,\n 4 ,\n 5 6 ! ignored\n", "sso",
       {2, 3, 1, 1, 1, 1, 1}, 2, {1, 4, 2, 5, 3, 6}},
      {"2*7 ,\n 8, 9, 1*0 xx\n", "sso", {2, 2, 1, 1, 1, 1, 1}, 2, {7, 8, 7, 9}},
      {"1\n2\n3\n", "row", {3, 1, 1, 1, 1, 1, 1}, 1, {1, 2, 3}},
      {"1,\n2, 3,\n", "sso", {3, 1, 1, 1, 1, 1, 1}, 1, {1, 2, 3}},
      // Two matrices of 2x2, the third index slowest.
      {"1 2\n3 4\n\n5 6\n7 8\n", "row", {2, 2, 2, 1, 1, 1, 1}, 3, {1, 3, 2, 4, 5, 7, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    bool ok = false;
    Status st;
    const std::vector<float> got = array(c.file, c.order, c.sizes, c.nsizes, ok, st);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.values.size())), c.values);
  }
  // A size of 0 reads nothing.
  bool ok = false;
  Status st;
  // The file is empty as well, so success shows that the end of the file is not taken for a fault
  // when no values are wanted.
  array("", "row", {0, 3, 1, 1, 1, 1, 1}, 2, ok, st);
  EXPECT_TRUE(ok);
}

TEST_F(TextArraysRead, SpreadsheetFaults) {
  struct Case {
    std::string file;
    Lines report;
  };
  // Fortran's own list-directed input would take ,, as a null value and a slash as the end of the
  // list, leaving places of the array unset. Here both are faults. The second row shows that the
  // report gives the line with the fault, not the one where reading began.
  const Case cases[] = {
      {"1,,2,\n", {" 1,,2,", "   ?", " Expecting one or more real numbers."}},
      {"1,\n,2,\n", {" ,2,", " ?", " Expecting one or more real numbers."}},
      {"1 2*\n", {" 1 2*", "    ?", " Expecting one or more real numbers."}},
      {"1 / 2\n", {" 1 / 2", "   ?", " Expecting one or more real numbers."}},
      {"1 x 2\n", {" 1 x 2", "   ?", " Expecting one or more real numbers."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clear_terminal();
    bool ok = true;
    Status st;
    array(c.file, "sso", {3, 1, 1, 1, 1, 1, 1}, 1, ok, st);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(fault_report(), c.report);
  }
  // A fault in a line too long to show: the item alone.
  clear_terminal();
  bool ok = true;
  Status st;
  // The 100 blanks push zz past the columns that can be shown.
  array(std::string(100, ' ') + "1 2 zz 4\n", "sso", {3, 1, 1, 1, 1, 1, 1}, 1, ok, st);
  EXPECT_EQ(fault_report(), (Lines{" zz", "  ?", " Expecting one or more real numbers."}));
  // The end of the file.
  array("1, 2,\n", "sso", {3, 1, 1, 1, 1, 1, 1}, 1, ok, st);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "   End of file reached unexpectedly while reading data from a text file."));
  QXSREC(false);
  array("1,,2\n", "sso", {3, 1, 1, 1, 1, 1, 1}, 1, ok, st);
  EXPECT_EQ(text(st), "E-Unexpected input in non-recovery mode");
}

TEST_F(TextArraysRead, LongSpreadsheetLines) {
  // 100000 values on one line, each with its separator.
  std::string line;
  // The line grows to nearly 790000 characters, far past the 500 allowed in the free format. Whole
  // numbers up to 100000 are exact as floats, so the comparisons below can be exact.
  for (int k = 1; k <= 100000; ++k) line += std::to_string(k) + ".0,";
  bool ok = false;
  Status st;
  const std::vector<float> v = array(line + "\n", "sso", {1, 100000, 1, 1, 1, 1, 1}, 2, ok, st);
  EXPECT_TRUE(ok);
  EXPECT_EQ(v.front(), 1.0f);
  EXPECT_EQ(v.back(), 100000.0f);
}

TEST_F(TextArraysRead, TerminalPrompts) {
  // One line is typed for each column: 2 columns in each of 2 matrices make four reads of 4
  // values. The "row" call below needs 2 * 3 = 6 lines of 5 values.
  for (int k = 1; k <= 4; ++k) type_line("1 2 3 4");
  bool ok = false;
  Status st;
  std::vector<float> v(16, 0.0f);
  R7RVTX(0, "col", I7{4, 2, 2, 1, 1, 1, 1}, 3, v, 16, 1, ok, st);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the (1-4,2,1) entries."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the (1-4,1,2) entries."));
  for (int k = 1; k <= 6; ++k) type_line("1 2 3 4 5");
  std::vector<float> w(30, 0.0f);
  R7RVTX(0, "row", I7{2, 5, 3, 1, 1, 1, 1}, 3, w, 30, 1, ok, st);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the (2,1-5,3) entries."));
  Status bad;
  R7RVTX(0, "xyz", I7{2, 5, 3, 1, 1, 1, 1}, 3, w, 30, 1, ok, bad);
  EXPECT_EQ(text(bad), "E- Bad value of data format option DFTOPT on file");
}

TEST_F(TextArraysRead, IntegerMatrices) {
  // A 2 x 3 matrix into the block from (2, 2) of a 4 x 4 array.
  auto matrix = [&](const std::string& file, const std::string& order, int32_t rows,
                    int32_t columns, int32_t nfile, int32_t size1, int32_t size2, bool& ok) {
    // Zeros around the block show a value written outside it. The 6 in row 2, column 3 of the
    // matrix belongs at 4 * 3 + 2 = 14.
    std::vector<int32_t> m(16, 0);
    const int32_t unit = text_in("m.txt", file);
    Status st;
    R2IATX(unit, 4, 4, m, 2, 2, rows, columns, nfile, size1, size2, order, ok, st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return m;
  };
  bool ok = false;
  // Element (r, c) of the block at 4 * c + r (0-based, c and r from 1).
  const std::vector<int32_t> full{0, 0, 0, 0, 0, 1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0};
  EXPECT_EQ(matrix("1 2 3\n4 5 6\n", "row", 2, 3, 2, 2, 3, ok), full);
  EXPECT_TRUE(ok);
  EXPECT_EQ(matrix("1 4\n2 5\n3 6\n", "col", 2, 3, 2, 2, 3, ok), full);
  EXPECT_EQ(matrix("1, 2, 3,\n4,5,6,\n", "sso", 2, 3, 2, 2, 3, ok), full);
  // One size on the file: a column, or a row.
  EXPECT_EQ(matrix("1 2\n", "row", 2, 1, 1, 2, 1, ok),
            (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(matrix("1 2 3\n", "col", 1, 3, 1, 3, 1, ok),
            (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0}));
  // A row given as a column on the file (sizes 3 x 1): one value a read.
  EXPECT_EQ(matrix("1\n2\n3\n", "row", 1, 3, 2, 3, 1, ok),
            (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0}));
  EXPECT_TRUE(ok);
  // A fault stops the reading.
  matrix("1 2 x\n4 5 6\n", "row", 2, 3, 2, 2, 3, ok);
  EXPECT_FALSE(ok);

  std::vector<int32_t> m(16, 0);
  struct Bad {
    const char* order;
    int32_t first_row, rows, nfile, size1, size2;
    const char* status;
  };
  // Each row is meant to trip one check. In the second, two rows from row 4 would need a fifth row
  // in an array of 4. In the last, a file size of 5 matches neither the 2 rows nor the 3 columns
  // of the block.
  for (const Bad& b : {Bad{"xyz", 1, 2, 2, 2, 3, "E-Unexpected DFTOPT"},
                       Bad{"row", 4, 2, 2, 2, 3, "E-Not enough room in array"},
                       Bad{"row", 1, 2, 1, 2, 3, "E-Unexpected FLSZ2"},
                       Bad{"row", 1, 2, 1, 5, 1, "E-FLSZ1 problem"}}) {
    const int32_t unit = text_in("m.txt", "1 2 3\n");
    Status st;
    R2IATX(unit, 4, 4, m, b.first_row, 1, b.rows, 3, b.nfile, b.size1, b.size2, b.order, ok, st);
    EXPECT_EQ(text(st), b.status);
    close(unit);
  }
}

TEST_F(TextArraysRead, IntegerMatricesFromTheTerminal) {
  type_line("1 2 3");
  type_line("4 5 6");
  std::vector<int32_t> m(6, 0);
  bool ok = false;
  Status st;
  // The terminal has no file sizes, so zeros are passed for them; the shape asked for decides how
  // many lines are read, here one for each row.
  R2IATX(0, 2, 3, m, 1, 1, 2, 3, 0, 0, 0, "row", ok, st);
  EXPECT_TRUE(ok);
  EXPECT_EQ(m, (std::vector<int32_t>{1, 4, 2, 5, 3, 6}));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the 3 entries in row 2 of this matrix."));
  type_line("7 8");
  R2IATX(0, 2, 3, m, 1, 1, 2, 1, 0, 0, 0, "row", ok, st);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the 2 integers."));
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[1], 8);
}

}  // namespace
}  // namespace morvick
