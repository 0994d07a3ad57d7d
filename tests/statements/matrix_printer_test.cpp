// The matrix table printer: blocks, headings, identical rows, number
// forms, totals, page breaks and pauses, against pages written by hand.
#include <cmath>
#include <limits>
#include <numeric>

#include "runenv/error_reports.h"
#include "runenv/run_control.h"
#include "statements/display_numbers.h"
#include "statements/matrix_printer.h"
#include "tests/statements/display_fixture.h"

namespace morvick {
namespace {

class MatrixPrinter : public test::DisplayTest {
 protected:
  // Prints a real matrix (rows x columns, first index fastest) to a file;
  // answers its lines.
  std::vector<std::string> print(const std::vector<float>& values, int32_t rows, int32_t columns,
                                 int32_t width, int32_t decimals, int32_t totals = 1,
                                 int32_t identical = 1, Status* status = nullptr) {
    const int32_t unit = display_unit();
    MatrixSource m;
    m.reals = values;
    m.real_rows = std::max(rows, 1);
    m.real_columns = std::max(columns, 1);
    m.rows = rows;
    m.columns = columns;
    page.width = width;
    layout.totals = totals;
    numbers.decimals = decimals;
    numbers.identical = identical;
    out.unit = unit;
    Status st;
    WR2DMT(m, 1, page, layout, numbers, headings, out, labels, st);
    if (status != nullptr) {
      *status = st;
    } else {
      EXPECT_FALSE(st.failed()) << st;
    }
    return display_lines(unit);
  }
  PageGroup page;
  LayoutGroup layout;
  NumberGroup numbers{9, 3, 1, 1, 1};
  DisplayHeadings headings;
  PrinterOutput out;
  MatrixLabels labels;
};

// A matrix whose element (i, j) is (i - 1) * columns + j.
std::vector<float> counting(int32_t rows, int32_t columns) {
  std::vector<float> v(static_cast<std::size_t>(rows * columns));
  for (int32_t j = 1; j <= columns; ++j) {
    for (int32_t i = 1; i <= rows; ++i) {
      v[static_cast<std::size_t>((i - 1) + rows * (j - 1))] = static_cast<float>((i - 1) * columns + j);
    }
  }
  return v;
}

TEST_F(MatrixPrinter, ThreeByFourWithAllTotals) {
  expect_lines(golden("wr2dmt_3x4_totals.txt"), print(counting(3, 4), 3, 4, 80, 3));
  EXPECT_EQ(page.used, 3 + 3 + 3);  // headings, rows, totals
  EXPECT_EQ(layout.totals, 1);
}

// Column blocks at width 80: blocks of 6 columns, a last partial block that
// carries the row-totals column, or a totals-only block.
TEST_F(MatrixPrinter, ColumnBlocksAtWidthEighty) {
  struct Case {
    int32_t columns;
    const char* golden;
  } cases[] = {{10, "wr2dmt_2x10_totals.txt"}, {12, "wr2dmt_2x12_totals.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    expect_lines(golden(c.golden), print(counting(2, c.columns), 2, c.columns, 80, 3));
  }
}

TEST_F(MatrixPrinter, IdenticalRowsAreOneMessageUnlessThresholdIsZero) {
  const std::vector<float> same{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  expect_lines(golden("wr2dmt_identical_t1.txt"), print(same, 6, 2, 80, 3, 2, 1));
  EXPECT_EQ(page.used, 3 + 1 + 1);
  page = PageGroup{};
  expect_lines(golden("wr2dmt_identical_t0.txt"), print(same, 6, 2, 80, 3, 2, 0));
}

// The F and G forms, the zero mark and the totals each shape allows.
TEST_F(MatrixPrinter, NumberFormsAndTotalsByShape) {
  struct Case {
    std::vector<float> values;
    int32_t rows, columns, decimals, totals;
    const char* golden;
  } cases[] = {
      {{123456.7f, -12345.6f, 0.0f, 1.5f}, 1, 4, 3, 2, "wr2dmt_numbers.txt"},
      {{-0.0f, 2.0f}, 1, 2, 0, 2, "wr2dmt_numbers_d0.txt"},
      {{1, 2, 3}, 1, 3, 3, 1, "wr2dmt_one_row.txt"},
      {{1, 2, 3}, 3, 1, 3, 1, "wr2dmt_one_column.txt"},
      {{7}, 1, 1, 3, 1, "wr2dmt_one_by_one.txt"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 8, 3, 2, "wr2dmt_last_short_block.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    page = PageGroup{};
    expect_lines(golden(c.golden), print(c.values, c.rows, c.columns, 80, c.decimals, c.totals));
    EXPECT_EQ(layout.totals, c.totals);  // restored
  }
}

// Integer totals are exact 64-bit sums, written with I11.
TEST_F(MatrixPrinter, IntegerTotalsAreExact) {
  const std::vector<int32_t> v{2147483647, 1, 2147483647, 2};
  const int32_t unit = display_unit();
  MatrixSource m;
  m.type = 'i';
  m.integers = v;
  m.integer_rows = 2;
  m.integer_columns = 2;
  m.rows = 2;
  m.columns = 2;
  page.width = 80;
  out.unit = unit;
  Status st;
  WR2DMT(m, 1, page, layout, numbers, headings, out, labels, st);
  ASSERT_FALSE(st.failed()) << st;
  expect_lines(golden("wr2dmt_integers.txt"), display_lines(unit));
}

TEST_F(MatrixPrinter, RowAndColumnNamesFromTheSets) {
  test::ThreeSets sets;
  labels.set_labels = true;
  labels.row_set = 1;
  labels.column_set = 2;
  labels.sets = SetTableView{.first_positions = sets.first,
                             .element_status = std::string_view(sets.flags),
                             .elements = sets.elements};
  expect_lines(golden("wr2dmt_labels.txt"), print(counting(2, 3), 2, 3, 80, 3, 2));
}

TEST_F(MatrixPrinter, PageLengthTooSmallFailsBeforeAnyLine) {
  headings.leadin_count = 5;
  page.length = 15;  // 13 lines for the table: fewer than 5 + 9
  Status st;
  EXPECT_TRUE(print(counting(3, 4), 3, 4, 80, 3, 1, 1, &st).empty());
  EXPECT_EQ(st, "E-Page length too small");
  EXPECT_EQ(sig(out.message), "E-Page length too small");
}

// Printing on the terminal with pauses: at each full page the answer "f"
// ends the table, "n" ends the pauses and the footers.
TEST_F(MatrixPrinter, PauseAnswersFromTheStoredInputFile) {
  struct Case {
    const char* answer;
    int32_t rows_printed;
    int32_t pages;
  } cases[] = {{"f", 13, 1}, {"n", 30, 2}, {"c", 30, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const int32_t sti = text_in(std::string("run") + c.answer + ".sti",
                                std::string(c.answer) + "\n" + c.answer + "\n");
    Status st;
    QXSSTI('u', sti, st);
    ASSERT_FALSE(st.failed());
    std::vector<float> values(30);
    std::iota(values.begin(), values.end(), 1.0f);
    MatrixSource m;
    m.reals = values;
    m.real_rows = 30;
    m.rows = 30;
    m.columns = 1;
    PageGroup pg{20, 80, 0, 0, 0, 2};
    LayoutGroup lay{2, 1, 1, 1};
    NumberGroup num{9, 3, 1, 0, 1};
    DisplayHeadings h;
    h.page[0] = std::string("Page %1") + std::string(193, ' ');
    h.page_count = 1;
    h.footer[0] = std::string("-- end of page --") + std::string(183, ' ');
    h.footer_count = 1;
    PrinterOutput o;
    o.pause = true;
    clear_terminal();
    WR2DMT(m, 1, pg, lay, num, h, o, labels, st);
    ASSERT_FALSE(st.failed()) << st;
    const std::string all = terminal_text();
    int32_t rows = 0;
    for (int32_t i = 1; i <= 30; ++i) {
      char field[10];
      edit_f(static_cast<float>(i), 9, 3, field);
      if (all.find(std::string(field, 9)) != std::string::npos) ++rows;
    }
    EXPECT_EQ(rows, c.rows_printed);
    EXPECT_EQ(pg.page, c.pages);
    const auto footers = [&] {
      std::size_t n = 0;
      for (std::size_t at = all.find("-- end"); at != std::string::npos; at = all.find("-- end", at + 1)) ++n;
      return n;
    }();
    // "f" and "n" answer at the first break, whose footer is written;
    // with "c" the second break writes a footer too.
    EXPECT_EQ(footers, std::string(c.answer) == "c" ? 2u : 1u);
    EXPECT_EQ(o.pause_answer, std::string(c.answer) == "c" ? ' ' : c.answer[0]);
    QXSSTI('n', sti, st);
    close(sti);
  }
}

TEST_F(MatrixPrinter, FailuresOfTheInputs) {
  std::vector<float> v(12, 1.0f);
  struct Case {
    char type;
    int32_t rows, columns, first_row, real_rows;
    const char* status;
    bool internal;
  } cases[] = {
      {'x', 3, 4, 1, 3, "E-Unexpected DTYPE", true},
      {'r', -1, 4, 1, 3, "E - Sub array dimensions non positive", false},
      {'r', 3, 4, 0, 3, "E - Start positions non positive", false},
      {'r', 3, 4, 2, 3, "E - End positions outside real array bounds", true},
      {'r', 3, 4, 1, 0, "E - Array dimensions non positive", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    MatrixSource m;
    m.type = c.type;
    m.reals = v;
    m.real_rows = c.real_rows;
    m.real_columns = 4;
    m.rows = c.rows;
    m.columns = c.columns;
    m.first_row = c.first_row;
    Status st;
    WR2DMT(m, 1, page, layout, numbers, headings, out, labels, st);
    EXPECT_EQ(st, c.status);
  }
}

TEST_F(MatrixPrinter, ZeroRowsWriteTheNoDataLines) {
  // The template "\n\n %s%s\n": its closing line end leaves a blank line.
  const std::vector<std::string> want{
      " ", " ", " This array has a zero dimension and hence contains no data.", " "};
  expect_lines(want, print(std::vector<float>(4), 0, 4, 80, 3));
}

}  // namespace
}  // namespace morvick
