// Arrays and set mappings on text files: the drivers RWR7TX, RWI2TX and
// WRMPTX, with round trips through the writers and readers.
#include "datafiles/text_arrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/how_much_data.h"
#include "datafiles/text_data_writer.h"
#include "datafiles/text_numbers.h"
#include "runenv/file_io.h"
#include "runenv/units.h"
#include "tests/datafiles/text_files.h"

namespace morvick {
namespace {

using Lines = std::vector<std::string>;
using test::I7;
using test::split_lines;

// Sizes of an array with a single element. Unused trailing places hold 1 and not 0, so the product
// of the seven sizes stays the element count: {2, 3, 1, 1, 1, 1, 1} is 6 values.
constexpr I7 kTextOnes{1, 1, 1, 1, 1, 1, 1};
constexpr I7 kNoElements{0, 0, 0, 0, 0, 0, 0};

// What a call of RWR7TX takes beyond the values.
struct RealCall {
  char action = 'w';
  std::string order = "row";
  // Works both ways: a write takes the sizes from here, while a read with sizes_given false
  // replaces them by those found in the file.
  I7 sizes = kTextOnes;
  int32_t nargs = 2;
  char separator = ',';
  int32_t record_length = 0;
  bool plain_rows = true;
  bool labelled = false;
  bool sizes_given = true;
  bool keep_all = false;
  bool echo = false;
  bool header = false;
  // Set numbers by argument position, counted from 1 into ThreeSets: 1 is COM, 2 is REG and 3 is
  // IND. For a matrix the first entry labels the rows and the second the columns.
  I7 sets{1, 2, 3, 3, 3, 3, 3};
  // Zero leaves an argument free. A nonzero entry goes with size 1 in the same position; BadCalls
  // pairs a 2 with size 3 and gets an error status.
  I7 fixed = kNoElements;
};

// Funnels the real array tests through one long call, so that a test sets just the fields that
// differ from a plain write in row order.
class TextArrays : public test::TextFileTest {
 protected:
  // RWR7TX on the vector v (from place 1) and the unit.
  bool call(int32_t unit, RealCall& c, std::vector<float>& v, Status& st) {
    // Starts false, so a true result must have been set by the driver.
    bool ok = false;
    // The room handed over is the length of v, and NVEC is the name under which the driver's
    // messages report that room. A test therefore provokes "too little room" simply by passing a
    // short vector.
    RWR7TX(c.action, unit, 'v', c.sizes_given, c.keep_all, c.nargs, kTextOnes, {}, kTextOnes,
           static_cast<int64_t>(v.size()), "NVEC", v, 1, c.sizes, c.order, c.separator, false,
           c.record_length, c.plain_rows, c.labelled, test::pad("X", 12), c.sets, c.fixed,
           sets.names, sets.flags, sets.first, sets.elements, c.echo, ok, c.header, "XVAL",
           test::pad("Values of X", 70), st);
    return ok;
  }
  // Takes the call and the values by copy, so a test can change one field and write again without
  // side effects from the write before. Also checks success and a blank status, then returns the
  // whole file text.
  std::string written(RealCall c, std::vector<float> v) {
    const int32_t unit = text_out("x.txt");
    Status st;
    EXPECT_TRUE(call(unit, c, v, st));
    EXPECT_TRUE(st.blank()) << st;
    return finish(unit, "x.txt");
  }
  test::ThreeSets sets;
};

// Each value equals its 1-based place in storage, so a number seen in the output tells where it
// came from. With sizes 2x3 the first subscript runs fastest and row 1 shows 1, 3, 5.
std::vector<float> one_to(int n) {
  std::vector<float> v;
  for (int k = 1; k <= n; ++k) v.push_back(static_cast<float>(k));
  return v;
}

// put_real_g gets a bare pointer and no length, so the 15 places must exist before the call.
// Expected lines are built from the same formatter, which leaves the layout around the values as
// the thing under test.
std::string g(float v) {
  std::string f(15, ' ');
  put_real_g(v, f.data());
  return f;
}

TEST_F(TextArrays, LabelledSpreadsheetExample) {
  RealCall c;
  c.order = "sse";
  c.sizes = {2, 3, 1, 1, 1, 1, 1};
  c.labelled = true;
  c.plain_rows = false;
  // No how-much-data line; column labels under the name of the matrix,
  // then one labelled line per row; each value in 15 and a comma.
  EXPECT_EQ(written(c, {1, 2, 3, 4, 5, 6}),
            " X(COM:REG),r1             ,r2             ,r3             ,\n"
            " c1          ,  1.0000000    ,  3.0000000    ,  5.0000000    ,\n"
            " c2          ,  2.0000000    ,  4.0000000    ,  6.0000000    ,\n"
            " \n");
  // Record length 80: (80 - 52) / 16 = 1 value a line.
  c.record_length = 80;
  // With one value a line the three column labels need three heading lines, each repeating the
  // matrix name. The row label stands on the first line of its row, and the continuation lines
  // have blanks in its place.
  EXPECT_EQ(written(c, {1, 2, 3, 4, 5, 6}),
            " X(COM:REG),r1             ,\n"
            " X(COM:REG),r2             ,\n"
            " X(COM:REG),r3             ,\n"
            " c1          ,  1.0000000    ,\n"
            "             ,  3.0000000    ,\n"
            "             ,  5.0000000    ,\n"
            " c2          ,  2.0000000    ,\n"
            "             ,  4.0000000    ,\n"
            "             ,  6.0000000    ,\n"
            " \n");
  // Rows over a set without known elements are numbered.
  c.sets = {3, 2, 0, 0, 0, 0, 0};
  // Back to no limit, so a row is one line again and index 1 below is the first row, right after
  // the single heading line.
  c.record_length = 0;
  EXPECT_EQ(split_lines(written(c, {1, 2, 3, 4, 5, 6}))[1],
            " #1          ,  1.0000000    ,  3.0000000    ,  5.0000000    ,");
}

TEST_F(TextArrays, SpreadsheetOfValuesOnly) {
  RealCall c;
  c.order = "sso";
  c.sizes = {2, 3, 1, 1, 1, 1, 1};
  c.record_length = 80;  // (80 - 1) / 16 = 4: a row a line
  // Before the rows come two blank lines, the how-much-data line and another blank line; one more
  // blank line ends the matrix.
  EXPECT_EQ(written(c, {1, 2, 3, 4, 5, 6}),
            " \n \n 2,3, real spreadsheet;\n \n" + (" " + g(1) + "," + g(3) + "," + g(5) + ",\n") +
                (" " + g(2) + "," + g(4) + "," + g(6) + ",\n") + " \n");
  // (40 - 1) / 16 = 2, so a row of three values breaks into a line of two and a line of one.
  c.record_length = 40;  // 2 a line
  const Lines lines = split_lines(written(c, {1, 2, 3, 4, 5, 6}));
  // The first four lines, 0 to 3, come before the data, so the first row starts at index 4.
  EXPECT_EQ(lines[4], " " + g(1) + "," + g(3) + ",");
  EXPECT_EQ(lines[5], " " + g(5) + ",");
}

TEST_F(TextArrays, RowsMatricesAndHeadings) {
  RealCall c;
  c.order = "row";
  c.sizes = {2, 3, 4, 1, 1, 1, 1};
  c.nargs = 3;
  // 2 x 3 x 4 = 24 values. The third argument picks the matrix, which gives four of them.
  const Lines lines = split_lines(written(c, one_to(24)));
  // The how-much-data information, then 4 matrices of 2 rows, each after
  // its heading and followed by a blank line.
  std::vector<std::size_t> headings;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(" ! The (%1,%2,", 0) == 0) headings.push_back(i);
  // An assertion that stops the test, because headings[2] is read next.
  ASSERT_EQ(headings.size(), 4u);
  // The third heading belongs to third subscript 3. The expected text is exactly 47 characters
  // long, so whatever follows it on the line is left out of the comparison.
  EXPECT_EQ(lines[headings[2]].substr(0, 47), " ! The (%1,%2,3) submatrix with %1=1-2, %2=1-3.");
  for (std::size_t h : headings) {
    // Rows 1 and 2 are at h + 1 and h + 2, which puts the blank line at h + 3.
    EXPECT_EQ(lines[h + 3], " ");
    // One leading blank, three fields of 15 and two blanks between them: 1 + 45 + 2 = 48, the same
    // as 1 + 3 * 16 - 1.
    EXPECT_EQ(lines[h + 1].size(), 1u + 3 * 16 - 1);  // three values
  }
  EXPECT_TRUE(test::has_line(lines, " ! (This array is shown as 4 matrices - each of size 2x3.)"));
  EXPECT_TRUE(test::has_line(lines, " 2 3 4  real row_order;"));
}

TEST_F(TextArrays, NoDataAndTooLittleRoom) {
  RealCall c;
  // A zero size makes the product zero. The sizes are still written, followed by a note in place
  // of the rows.
  c.sizes = {2, 0, 1, 1, 1, 1, 1};
  const Lines lines = split_lines(written(c, {0}));
  EXPECT_TRUE(test::has_line(lines, " 2 0  real row_order;"));
  EXPECT_TRUE(test::has_line(lines, " ! (Is no data to show.)"));

  c.sizes = {2, 3, 1, 1, 1, 1, 1};
  // One place short of the 6 that a 2x3 array needs.
  std::vector<float> v(5, 0.0f);
  const int32_t unit = text_out("y.txt");
  Status st;
  EXPECT_FALSE(call(unit, c, v, st));
  // Too little room is told through ok and the terminal, not through the status, so callers must
  // look at ok as well.
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  For this to succeed, the value of the parameter 'NVEC' would need to"));
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "   be increased from its present value of 5 to at least 6."));
  close(unit);

  // Sizes read off a file whose product passes 64 bits: too little room,
  // told as such, nothing read.
  RealCall r;
  r.action = 'r';
  r.sizes_given = false;
  // The first two sizes give 4e18, which still fits in 64 bits; the third takes the product to
  // 8e27, far past the limit near 9.2e18.
  const int32_t in = text_in("huge.txt",
                             "2000000000 2000000000 2000000000 real row_order ;\n1 2 3\n");
  clear_terminal();
  Status rs;
  EXPECT_FALSE(call(in, r, v, rs));
  EXPECT_TRUE(rs.blank()) << rs;
  EXPECT_FALSE(internal_error());
  // The needed room is shown as 2147483647, the largest 32-bit integer, in place of a product that
  // cannot be held.
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "   be increased from its present value of 5 to at least 2147483647."));
  EXPECT_EQ(v, std::vector<float>(5, 0.0f));
  close(in);
}

// A spreadsheet line that cannot be written (the disk is full) is reported
// on the terminal and ends the write: ok false, the status blank, no echo.
TEST_F(TextArrays, SpreadsheetLineOnAFullDisk) {
  // On Linux each write to this device fails with "no space left". Where the device does not exist
  // the test is skipped.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string desc = "FULLUN";
  int32_t unit = 0;
  Status st;
  QXSEHA("on", st);
  // The description given here comes back in the error report as the unit's name.
  QXUNI2("new", unit, desc, st);
  ASSERT_TRUE(st.blank()) << st;
  io::OpenRequest how;
  // With a large buffer the write would seem to succeed and the failure would show up later, at a
  // flush or at the close.
  how.buffer_bytes = 16;  // the first row's line goes to the device at once
  ASSERT_EQ(io::open(unit, "/dev/full", how), 0);
  RealCall c;
  c.order = "sse";  // no how-much-data line and, unlabelled, no heading
  c.sizes = {2, 3, 1, 1, 1, 1, 1};
  // The echo is asked for, so that its absence at the end shows it was held back by the failure.
  c.echo = true;
  std::vector<float> v = one_to(6);
  EXPECT_FALSE(call(unit, c, v, st));
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(internal_error());
  const Lines& lines = terminal_lines();
  EXPECT_TRUE(test::has_line(lines, "   ** ERROR during write to unit number " +
                                        std::to_string(unit) + "."));
  // 28 is ENOSPC on Linux, passed on from the system as the IOSTAT value.
  EXPECT_TRUE(test::has_line(lines, "      (IOSTAT value is 28.)"));
  EXPECT_TRUE(test::has_line(lines, "   [Unit is FULLUN]"));
  // Looks through the whole terminal output, since an echo could stand before or after the error
  // report.
  for (const std::string& line : lines)
    EXPECT_EQ(line.find("Written real array"), std::string::npos) << line;
  io::close(unit);
}

TEST_F(TextArrays, BadCalls) {
  RealCall c;
  c.order = "sso";
  std::vector<float> v(1, 0.0f);
  Status st;
  // Unit 0 is the terminal. The returned ok is ignored here because the status carries the error.
  call(0, c, v, st);
  EXPECT_EQ(text(st), "E - bad call to RWR7TX");
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  Terminal writes (unit 0) are not allowed for DFTOPT = 'sso'"));
  c.order = "abc";
  // A fresh status for each bad call, so that an earlier error cannot pass for the one expected.
  Status other;
  call(0, c, v, other);
  EXPECT_EQ(text(other), "E - bad call to RWR7TX");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Allowed values of DFTOPT are row, col, sse or sso"));
  RealCall labels;
  labels.labelled = true;
  labels.sizes = {2, 3, 1, 1, 1, 1, 1};
  // The second argument is fixed at 2 although its size is 3, which breaks the rule that a fixed
  // argument has size 1.
  labels.fixed = {0, 2, 0, 0, 0, 0, 0};
  Status fixed;
  call(0, labels, v, fixed);
  EXPECT_EQ(text(fixed), "E-Expect ORSZ=1");
}

TEST_F(TextArrays, EchoNeverNamesTheHeader) {
  Status st;
  QXSEHA("on", st);
  RealCall c;
  c.sizes = {3, 4, 1, 1, 1, 1, 1};
  c.echo = true;
  c.header = true;
  const std::string file = written(c, one_to(12));
  // The header name does reach the file; the echo checked next gives just the kind of array and
  // its size.
  EXPECT_TRUE(test::has_line(split_lines(file), " 3 4  real row_order header \"XVAL\" longname"));
  EXPECT_EQ(terminal_lines().back(), " (Written real array, size 3x4.)");
}

TEST_F(TextArrays, TerminalWritesAndReads) {
  RealCall c;
  c.order = "col";
  c.sizes = {2, 2, 1, 1, 1, 1, 1};
  std::vector<float> v{1, 2, 3, 4};
  Status st;
  EXPECT_TRUE(call(0, c, v, st));
  // In column order a line holds a column, so the first one shows 1 and 2, the first two values in
  // storage.
  EXPECT_TRUE(test::has_line(terminal_lines(), "  1.00000000E+00  2.00000000E+00"));
  // Reading from the terminal: the order is asked, then each column.
  c.action = 'r';
  // The answers are queued before the call, in the order in which the driver asks: first the
  // order, then column 1, then column 2. The sizes are not asked, because sizes_given is still
  // true.
  type_line("c");
  type_line("5 6");
  type_line("7 8");
  EXPECT_TRUE(call(0, c, v, st));
  EXPECT_EQ(v, (std::vector<float>{5, 6, 7, 8}));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Expecting input of an array of size 2x2"));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Please input the (1-2,2) entries."));
}

// ---- Round trips -------------------------------------------------------------

// Values of every magnitude and sign.
std::vector<float> varied(int64_t n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    // The exponent runs from -6 to 6 and starts again after 13 values. With the 288 values of the
    // largest array the magnitudes stay below 4e7, inside the limit of 1e8 used in carried().
    const float m = static_cast<float>(k + 1) * 0.123456789f * std::pow(10.0f, static_cast<float>(k % 13 - 6));
    v[static_cast<std::size_t>(k)] = k % 3 == 1 ? -m : m;
  }
  // One exact zero, in place of the third value, for arrays long enough to have one.
  if (n > 2) v[2] = 0.0f;
  return v;
}

// The value a spreadsheet carries: 8 significant digits in its fixed form.
float carried(float v) {
  const float a = std::fabs(v);
  // Zero and magnitudes outside 0.1 to 1e8 are expected back unchanged; within that range the
  // value is rounded.
  if (a == 0.0f || a < 0.1f || a >= 1e8f) return v;
  char text[32];
  // One digit before the point and seven after it make 8 significant digits. A float can need 9 to
  // come back exactly, so the last bits may differ from v.
  std::snprintf(text, sizeof text, "%.7e", static_cast<double>(v));
  return std::strtof(text, nullptr);
}

TEST_F(TextArrays, RealArraysReadBackInEveryOrder) {
  // The running products are 3, 6, 12, 36, 72, 144 and 288, one for each number of arguments from
  // 1 to 7.
  const I7 full{3, 2, 2, 3, 2, 2, 2};
  for (const std::string order : {"row", "col", "sso"}) {
    for (int32_t ndim = 1; ndim <= 7; ++ndim) {
      SCOPED_TRACE(order + " " + std::to_string(ndim));
      RealCall c;
      c.order = order;
      c.sizes = kTextOnes;
      int64_t n = 1;
      for (int32_t k = 0; k < ndim; ++k) {
        c.sizes[static_cast<std::size_t>(k)] = full[static_cast<std::size_t>(k)];
        n *= full[static_cast<std::size_t>(k)];
      }
      c.nargs = ndim;
      c.record_length = 50;
      // Even numbers of arguments are written with a header and odd ones without, so both forms of
      // the how-much-data line are read back.
      c.header = ndim % 2 == 0;
      const std::vector<float> values = varied(n);
      const int32_t out = text_out("rt.txt");
      std::vector<float> copy = values;
      Status st;
      ASSERT_TRUE(call(out, c, copy, st));
      close(out);

      RealCall r;
      r.action = 'r';
      r.sizes_given = false;
      r.sizes = kTextOnes;
      // Filled with a marker, so that a place the read leaves out shows up as a mismatch.
      std::vector<float> back(static_cast<std::size_t>(n), -99.0f);
      const int32_t in = open_text("rt.txt", io::OpenStatus::old_file);
      ASSERT_TRUE(call(in, r, back, st)) << st;
      close(in);
      EXPECT_EQ(r.sizes, c.sizes);
      for (int64_t k = 0; k < n; ++k) {
        // Row and column orders write 9 significant digits, enough to restore any float exactly,
        // so they are compared with the original. The spreadsheet form is compared with its
        // rounded value.
        const float want = order == "sso" ? carried(values[static_cast<std::size_t>(k)])
                                          : values[static_cast<std::size_t>(k)];
        ASSERT_EQ(back[static_cast<std::size_t>(k)], want) << k;
      }
    }
  }
}

TEST_F(TextArrays, LabelledRowsReadBack) {
  for (const std::string order : {"row", "col"}) {
    RealCall c;
    c.order = order;
    c.sizes = {2, 3, 1, 1, 1, 1, 1};
    c.labelled = true;
    c.plain_rows = false;
    const std::vector<float> values = varied(6);
    const int32_t out = text_out("lab.txt");
    std::vector<float> copy = values;
    Status st;
    ASSERT_TRUE(call(out, c, copy, st)) << st;
    close(out);
    const Lines lines = split_lines(test::file_bytes(path("lab.txt")));
    // The text up to the plus signs takes 53 columns, and 25 plus signs fill the heading to 78.
    EXPECT_TRUE(test::has_line(lines, " ! The matrix X(%1,%2) with %1 in COM and %2 in REG. " +
                                          std::string(25, '+')));
    RealCall r;
    r.action = 'r';
    std::vector<float> back(6, 0.0f);
    // The sizes are given this time, and the read does not ask for labels. The labels in the file
    // follow a "!" and must not disturb the values.
    r.sizes = {2, 3, 1, 1, 1, 1, 1};
    const int32_t in = open_text("lab.txt", io::OpenStatus::old_file);
    ASSERT_TRUE(call(in, r, back, st)) << st;
    close(in);
    EXPECT_EQ(back, values);
  }
}

TEST_F(TextArrays, IntegerMatricesReadBackInEveryOrder) {
  // A 3 x 4 block from (2, 1) of a 5 x 4 array; rows and columns alone too.
  struct Shape {
    int32_t rows, columns;
  };
  for (const std::string order : {"row", "col", "sso"}) {
    for (const Shape s : {Shape{3, 4}, Shape{1, 4}, Shape{3, 1}}) {
      SCOPED_TRACE(order + " " + std::to_string(s.rows) + "x" + std::to_string(s.columns));
      std::vector<int32_t> m(20);
      // Runs from -86415 through 0 at k = 7 to 148140, so both signs and zero are written.
      for (int32_t k = 0; k < 20; ++k) m[static_cast<std::size_t>(k)] = (k - 7) * 12345;
      const I7 set_pair{1, 2};
      // The same argument list serves both directions: a 5 x 4 array with the block starting at
      // row 2, column 1. Sharing it keeps the write and the read from drifting apart.
      auto run = [&](char action, int32_t unit, std::vector<int32_t>& matrix, Status& st) {
        bool ok = false;
        RWI2TX(action, unit, order, 2, matrix, ',', 30, 5, 4, 2, 1, s.rows, s.columns, false,
               false, test::pad("N", 12), std::span<const int32_t, 2>(set_pair.data(), 2),
               sets.names, sets.flags, sets.first, sets.elements, false, ok, true, "NNNN",
               test::pad("Counts", 70), st);
        return ok;
      };
      Status st;
      const int32_t out = text_out("m.txt");
      ASSERT_TRUE(run('w', out, m, st)) << st;
      close(out);
      std::vector<int32_t> back(20, 0);
      const int32_t in = open_text("m.txt", io::OpenStatus::old_file);
      ASSERT_TRUE(run('r', in, back, st)) << st;
      close(in);
      for (int32_t c = 1; c <= s.columns; ++c)
        for (int32_t r = 2; r < 2 + s.rows; ++r) {
          // Columns are stored one after another, 5 places each: (2, 1) is at index 1 and (4, 4)
          // at 3 + 15 = 18. Places outside the block are not compared.
          const auto at = static_cast<std::size_t>(r - 1 + 5 * (c - 1));
          EXPECT_EQ(back[at], m[at]);
        }
    }
  }
}

TEST_F(TextArrays, IntegerMatrixLayouts) {
  std::vector<int32_t> m{1, 2, 3, 4, 5, 6};  // 2 x 3
  const I7 set_pair{1, 2};
  auto written = [&](const std::string& order, bool labelled, int32_t record_length) {
    const int32_t unit = text_out("i.txt");
    bool ok = false;
    Status st;
    RWI2TX('w', unit, order, 2, m, ',', record_length, 2, 3, 1, 1, 2, 3, false, labelled,
           test::pad("N", 12), std::span<const int32_t, 2>(set_pair.data(), 2), sets.names,
           sets.flags, sets.first, sets.elements, false, ok, false, "    ", "", st);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st.blank()) << st;
    return split_lines(finish(unit, "i.txt"));
  };
  // After one leading blank each integer is right-justified in 10 columns and followed by the
  // separator. Storage by columns makes the first row 1, 3, 5.
  EXPECT_EQ(written("sso", false, 0),
            (Lines{" ", " ", " 2,3, integer spreadsheet;", " ", "          1,         3,         5,",
                   "          2,         4,         6,"}));
  const Lines labelled = written("row", true, 0);
  EXPECT_TRUE(test::has_line(labelled, " ! The matrix N(%1,%2) with %1 in COM and %2 in REG. " +
                                           std::string(25, '+')));
  EXPECT_TRUE(test::has_line(labelled, " !%2=         r1          r2          r3"));
  EXPECT_TRUE(test::has_line(labelled, "               1           3           5  !%1=c1"));

  std::vector<int32_t> small(6);
  bool ok = false;
  Status st;
  RWI2TX('w', 0, "sso", 2, small, ',', 0, 2, 3, 1, 1, 2, 3, false, false, "N", std::span<const int32_t, 2>(set_pair.data(), 2),
         sets.names, sets.flags, sets.first, sets.elements, false, ok, false, "    ", "", st);
  EXPECT_EQ(text(st), "E-Spreadsheet to terminal not allowed");
  Status end;
  // Two rows starting at row 2 would end at row 3 of an array with 2 rows, so the block is
  // refused.
  RWI2TX('w', 0, "row", 2, small, ',', 0, 2, 3, 2, 1, 2, 3, false, false, "N", std::span<const int32_t, 2>(set_pair.data(), 2),
         sets.names, sets.flags, sets.first, sets.elements, false, ok, false, "    ", "", end);
  EXPECT_EQ(text(end), "E-End pos error");
  Status order;
  RWI2TX('w', 0, "xyz", 2, small, ',', 0, 2, 3, 1, 1, 2, 3, false, false, "N", std::span<const int32_t, 2>(set_pair.data(), 2),
         sets.names, sets.flags, sets.first, sets.elements, false, ok, false, "    ", "", order);
  EXPECT_EQ(text(order), "E-Unexpected DFTOPT:xyz");
}

TEST_F(TextArrays, CharacterDataReadsBackAsCharacterData) {
  const int32_t out = text_out("c.txt");
  Status st;
  TXWCAR(out, sets.elements, 5, 1, 5, 12, true, "ELTS", test::pad("Element names", 70), st);
  close(out);
  const int32_t in = open_text("c.txt", io::OpenStatus::old_file);
  I7 sizes{};
  int32_t n = 0;
  char type = 'c';
  // The texts are given their full widths beforehand: 3 for the order, 4 for the header, 70 for
  // the long name and 12 for the coefficient.
  std::string order(3, ' '), header(4, ' '), long_name(70, ' '), coefficient(12, ' ');
  bool nothing = false, ok = false, hf = false, lf = false, cf = false;
  std::array<int32_t, 7> args{};
  TextArray elements(7, 12);
  TXHMDF(in, sizes, n, true, type, order, nothing, ok, hf, header, lf, long_name, false, cf, 0, 0,
         {}, coefficient, args, elements, st);
  EXPECT_TRUE(ok);
  // Character data counts as two sizes, the number of strings and their length, here 5 and 12.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(sizes[0], 5);
  EXPECT_EQ(sizes[1], 12);
  EXPECT_EQ(header, "ELTS");
  EXPECT_EQ(long_name, test::pad("Element names", 70));
  std::string line(20, ' ');
  std::size_t got = 0;
  // Reading the how-much-data information leaves the unit at the first line of data, so the next
  // line is the first element. It comes back without the blanks that pad it to 12.
  ASSERT_EQ(io::read_line(in, line, &got), 0);
  EXPECT_EQ(line.substr(0, got), "c1");
  close(in);
}

// ---- Set mappings -------------------------------------------------------------

TEST_F(TextArrays, MappingLines) {
  auto mapping = [&](char type, std::vector<int32_t> values, int32_t from, int32_t to,
                     Status& st) {
    const int32_t unit = text_out("map.txt");
    WRMPTX(type, unit, test::pad("M", 12), values, 1, from, to, sets.sizes, sets.names,
           sets.first, sets.elements, st);
    return split_lines(finish(unit, "map.txt"));
  };
  Status st;
  // COM (known) to REG (known), element numbers; a value out of range.
  EXPECT_EQ(mapping('i', {2, 0}, 1, 2, st),
            (Lines{" 2 integer longname", " \"Mapping M from COM(2) to REG(3)\" ;",
                   "2         ! c1 maps to r2",
                   "0         ! %% Value not in the required range 1 to 3"}));
  // IND (unknown) to REG: numbers for the domain.
  EXPECT_EQ(mapping('i', {1, 3, 2, 1}, 3, 2, st)[2], "1         ! Element number 1 of set IND maps to r1");
  // COM to IND (unknown): the domain's element in its 12 columns.
  EXPECT_EQ(mapping('i', {4, 1}, 1, 3, st)[2],
            "4         ! c1           maps to element number 4 of set IND");
  // The number is left-justified in 10 columns and the comment starts in column 11. With names
  // known for neither set, both sides are described by element number.
  EXPECT_EQ(mapping('i', {4, 1, 1, 1}, 3, 3, st)[2],
            "4         ! Element number 1 of set IND maps to element number 4 of set IND");
  // Element names: the name in columns 1-12, the comment from column 16.
  EXPECT_EQ(mapping('c', {3, 9}, 1, 2, st),
            (Lines{" 2 strings length 12 longname", " \"Mapping M from COM(2) to REG(3)\" ;",
                   "r3             ! c1 maps to r3",
                   "9              ! %% Value not in the required range 1 to 3"}));
  EXPECT_EQ(mapping('c', {2, 1, 1, 1}, 3, 2, st)[2],
            "r2             ! Element number 1 of set IND maps to r2");
  EXPECT_TRUE(st.blank());
  Status bad;
  // Type 'c' writes names of the target set, and IND has no known ones, so the call ends with an
  // error status.
  mapping('c', {1, 1}, 1, 3, bad);
  EXPECT_EQ(text(bad), "E-Unexpected CODESK for WRTP c");
  Status type;
  mapping('x', {1, 1}, 1, 2, type);
  EXPECT_EQ(text(type), "E-Unexpected WRTP");
}

}  // namespace
}  // namespace morvick
