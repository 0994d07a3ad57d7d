/*
 * Prints part of a real or integer matrix as a paged text table, with optional row and column
 * totals and runs of equal rows told in one line. WR2DMT checks the matrix, brings the caller's
 * settings into range and hands over to MatrixPrinter, which must run set_up, sums and print in
 * that order. print cuts the columns into blocks that fit the page width; for each block, rows
 * asks CHKNPG for room before a row is written, and CHKNPG writes footers, page headings and
 * column headings as needed. WR2DRS builds the label of a row and WR2D1R writes its values. The
 * count of used lines, page.used, is shared by these steps and lives in the caller's PageGroup, so
 * it carries over from one table to the next.
 */
#include "statements/matrix_printer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/text_helpers.h"
#include "statements/display_numbers.h"
#include "statements/page_headings.h"

namespace morvick {
namespace {

// Size of the line buffer in WR2D1R; set_up refuses a layout whose label and columns would need
// more.
constexpr int kLineWidth = 200;
// The label, the column headings and the names line are all laid out to this width, so that the
// first value column starts at the same position in each of them.
constexpr int kRowLabelWidth = 17;
// A column takes at least 7 positions (w is 6 or more, plus a separator), so the line width
// already limits a block to (200 - 17) / 7 = 26 columns.
constexpr int32_t kMaxColumns = 100;  // MMNC

// Right-justifies the decimal digits of v so that they end at position
// end (0-based, exclusive) of line; a number wider than its field takes
// the blanks to its left.
void put_number_ending_at(std::string& line, int64_t v, int end) {
  // A line that is too short is first filled with blanks: 7 ending at position 3 of an empty line
  // gives two blanks and the 7.
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  const int n = static_cast<int>(r.ptr - text);
  const int start = std::max(0, end - n);
  if (static_cast<int>(line.size()) < start + n) line.resize(static_cast<std::size_t>(start + n), ' ');
  std::copy_n(text + (n - (end - start)), end - start, line.begin() + start);
}

// The state of one table that the page check and the row printer share.
struct Table {
  Table(const MatrixSource& m_, PageGroup& p, LayoutGroup& l, NumberGroup& n,
        DisplayHeadings& h, PrinterOutput& o, const MatrixLabels& lab)
      : m(m_), page(p), layout(l), numbers(n), headings(h), out(o), labels(lab) {}

  // The groups are held by reference: changes to the page number, the used lines or the footer
  // count reach the caller, and the objects must outlive the table.
  const MatrixSource& m;
  PageGroup& page;
  LayoutGroup& layout;
  NumberGroup& numbers;
  DisplayHeadings& headings;
  PrinterOutput& out;
  const MatrixLabels& labels;

  int32_t w = 0;          // column width
  int32_t block = 0;      // columns per block
  int32_t r = 0;          // columns of the last partial block (modes 1, 5)
  int32_t a = 0, b = 0;   // blanks around a column number
  // Derived in set_up and compared with page.used, which counts the lines already written on the
  // page.
  int32_t available = 0;  // lines per page for the table
  // 1 when the current page is one that has a footer due; CHKNPG writes a footer only then.
  int32_t page_open = 0;
  char ff = '\f';

  // The current block: first and last column (relative, 1-based), whether
  // it carries the row-totals column, whether it is the totals-only block.
  int32_t c1 = 0, c2 = 0;
  bool with_totals = false;
  bool totals_only = false;
  bool last_block = false;
  // Being empty is itself the signal that there is no names line; CHKNPG uses it both when
  // reckoning the room and when printing.
  std::string names_line;

  // Value of the table element (row i, column j), both relative 1-based.
  int64_t at(int32_t i, int32_t j) const {
    // Answers a 0-based index into an array stored column by column. With first_row 2,
    // first_column 3 and 10 real rows, element (1, 1) is at 1 + 10 * 2 = 21. The column part is
    // reckoned in 64 bits so that a large array does not overflow it.
    if (m.type == 'r') {
      return (m.first_row - 1 + i - 1) + int64_t{m.real_rows} * (m.first_column - 1 + j - 1);
    }
    return (m.first_row - 1 + i - 1) + int64_t{m.integer_rows} * (m.first_column - 1 + j - 1);
  }
  // The numbers printed need not be the positions in the array: with first_row_number 5, relative
  // row 1 is shown as 5. The same shown numbers select the set elements for the names.
  int32_t shown_row(int32_t i) const { return i - 1 + layout.first_row_number; }
  int32_t shown_column(int32_t j) const { return j - 1 + layout.first_column_number; }

  bool row_names() const {
    return labels.set_labels && labels.row_set > 0 && labels.row_fixed == 0 &&
           labels.sets.known(labels.row_set);
  }
  bool column_names() const {
    return labels.set_labels && labels.column_set > 0 && labels.column_fixed == 0 &&
           labels.sets.known(labels.column_set);
  }

  void line(std::string_view text, Status& st) const { display_line(out.unit, text, st); }

  // The heading values: page number, row number, empty, first and last
  // column of the block.
  void heading_values(int32_t row, std::string (&v)[5], int32_t (&len)[5]) const {
    // The last column is held to m.columns because a block with row totals has c2 one beyond the
    // last real column.
    const int64_t nums[5] = {page.page, shown_row(row), 0, shown_column(c1),
                             shown_column(std::min(c2, m.columns))};
    for (int k = 0; k < 5; ++k) {
      v[k].assign(kTemplateWidth, ' ');
      if (k == 2) {
        len[k] = 0;
        continue;
      }
      // The digits go to the front of a blank-filled text, and len tells how many of them count.
      const auto res = std::to_chars(v[k].data(), v[k].data() + v[k].size(), nums[k]);
      len[k] = static_cast<int32_t>(res.ptr - v[k].data());
    }
  }

  void write_templates(const std::vector<std::string>& lines, int32_t first, int32_t last,
                       int32_t row, Status& st) const {
    std::string v[5];
    int32_t len[5];
    // Rebuilt on each call, since the page number, the row and the block change between calls.
    heading_values(row, v, len);
    WRPARL(out.unit, 0, lines, first, last, v, 5, len, page.width, st);
  }

  // The two column-heading lines of the current block.
  void column_headings(std::string& l1, std::string& l2) const {
    l1.assign(totals_only ? "" : "  COLUMN");
    l1.resize(kRowLabelWidth, ' ');
    l2.assign("  ROW");
    l2.resize(kRowLabelWidth, ' ');
    const int32_t ncols = totals_only ? 0 : std::min(c2, m.columns) - c1 + 1;
    for (int32_t j = 0; j < ncols; ++j) {
      // A column takes a + 4 + b = w + 1 positions, the same step as the values in WR2D1R. With w
      // = 6, a is 1 and b is 2: one blank, four positions for the number, two blanks.
      const int end = static_cast<int>(l1.size()) + a + 4;
      l1.resize(static_cast<std::size_t>(end), ' ');
      put_number_ending_at(l1, shown_column(c1 + j), end);
      l1.resize(l1.size() + static_cast<std::size_t>(b), ' ');
    }
    if (with_totals || totals_only) {
      l1.append(static_cast<std::size_t>(a), ' ');
      l1.append("ROW");
      // Skips the columns that l1 has filled with numbers, so that TOTALS begins directly under
      // ROW.
      l2.append(static_cast<std::size_t>(ncols * (w + 1) + a), ' ');
      l2.append("TOTALS");
    }
  }

  // The column-name line of the current block (blank when there is none).
  void build_names_line(Status& st) {
    names_line.clear();
    if (!column_names() || totals_only) return;
    // The two forms match the labels WR2DRS makes: a number of three digits after one blank, then
    // the name.
    names_line = row_names() ? " No. Name" : " No.";
    names_line.resize(kRowLabelWidth, ' ');
    // One position wider than the values, so that each name spans a full column step.
    std::string cell(static_cast<std::size_t>(w + 1), ' ');
    const int32_t last = std::min(c2, m.columns);
    for (int32_t j = c1; j <= last; ++j) {
      const int64_t e = labels.sets.position(labels.column_set, shown_column(j));
      QXPTCS('c', sig(labels.sets.element_at(e)), cell, st);
      if (trace_failed(st, "WR2DMT")) return;
      names_line += cell;
    }
  }

  // CHKNPG: before row `row` (relative); state 0 none, 1 new page needed, 2
  // close the last page.  started tells that a page was started.
  void CHKNPG(int32_t row, int32_t& state, bool& started, Status& st) {
    // The room is judged first, then the old page is closed and a new one begun if needed, and
    // last the headings are written. A forced state of 1 or 2 skips the judging. An 'f' answer to
    // the pause returns without a failure status, so callers must test out.pause_answer as well as
    // st.
    constexpr std::string_view me = "CHKNPG";
    started = false;
    // The number of lead-in lines left out: none for the first table, display_heading_count of
    // them once first_table has been cleared.
    const int32_t skip = out.first_table != 0 ? 0 : out.display_heading_count;
    const int32_t names_flag = names_line.empty() ? 0 : 1;
    const int32_t last = m.rows;
    if (state == 0) {
      if (row == 1) {
        // The 3 stands for the blank line and the two column-heading lines. With 50 available
        // lines, min_data 2, four lead-in lines and no names, a table may start after 40 used
        // lines (47 against 49) but not after 43 (50 against 49).
        if (page.used + headings.leadin_count + names_flag - skip + 3 >
            available - page.min_data + 1) {
          state = 1;
        }
      } else if (last - row < available - page.used) {
        // the rest of the table fits
      } else if (page.used >= available - page.min_data &&
                 last - (available + row - page.used) < page.min_data) {
        // Breaks early rather than leave a few rows alone on the next page. With 50 available, 48
        // used, min_data 3 and row 20 of 24, two more rows would fit and rows 22 to 24 would be
        // left over; 24 - 22 = 2 is below 3, so rows 20 to 24 move together.
        state = 1;
      } else if (page.used >= available) {
        state = 1;
      }
    }
    if (state == 1 || state == 2) {
      // The footer comes before the page number is raised, so it still carries the number of the
      // page it closes.
      if (page_open == 1 && headings.footer_count > 0) {
        if (out.unit != 0) {
          // On a unit other than 0 blank lines push the footer down: with 50 available and 48
          // used, four are written.
          for (int32_t k = 0; k < available - page.used + 1 + 1; ++k) {
            line(" ", st);
            if (trace_failed(st, me)) return;
          }
        } else {
          line(" ", st);
          if (trace_failed(st, me)) return;
        }
        write_templates(headings.footer, 1, headings.footer_count, row, st);
        if (trace_failed(st, me)) return;
      }
      if (state == 2) {
        // Marks the page as full, for whatever is printed next with the same PageGroup.
        page.used = available;
        return;
      }
      // Raised before the page heading is written, which takes its number from here.
      page.page += 1;
      if (out.unit == 0) {
        if (out.pause) {
          std::string answer(1, ' ');
          QXPAUS(answer, st);
          if (trace_failed(st, me)) return;
          const char c = answer.empty() ? ' ' : answer[0];
          if (c == 'f' || c == 'F') {
            out.pause_answer = 'f';
            // Leaves before a new page is opened; rows and handle_run see the 'f' and end the
            // printing.
            return;
          }
          if (c == 'n' || c == 'N') {
            // No more pauses, and no footers from here on. The room set aside for footers in
            // available is not reckoned again.
            out.pause_answer = 'n';
            out.pause = false;
            headings.footer_count = 0;
          }
        } else {
          line(" ", st);
          if (trace_failed(st, me)) return;
        }
      } else {
        line(std::string_view(&ff, 1), st);
        if (trace_failed(st, me)) return;
      }
      page_open = 1;
      write_templates(headings.page, 1, headings.page_count, row, st);
      if (trace_failed(st, me)) return;
      // Starts the count afresh: the heading just written is what the new page holds so far.
      page.used = headings.page_count;
      started = true;
    }
    // Column headings are due on a new page and at the first row of each block, even when the
    // block continues on the same page.
    if (!started && row != 1) return;
    if (skip < headings.leadin_count) {
      line("", st);
      if (trace_failed(st, me)) return;
      write_templates(headings.leadin, skip + 1, headings.leadin_count, row, st);
      if (trace_failed(st, me)) return;
      // The lead-in lines written plus the blank line before them.
      page.used += headings.leadin_count - skip + 1;
      out.first_table = 0;
    }
    line("", st);
    if (trace_failed(st, me)) return;
    page.used += 1;
    std::string l1, l2;
    column_headings(l1, l2);
    line(l1, st);
    if (trace_failed(st, me)) return;
    line(l2, st);
    if (trace_failed(st, me)) return;
    page.used += 2;
    if (!names_line.empty()) {
      line(names_line, st);
      if (trace_failed(st, me)) return;
      page.used += 1;
    }
  }
};

}  // namespace

// Uses the fixed form while the value fits the field, the general form otherwise. With valwid 8
// and d 2 the limits are 99999 and -9999.9, the lower one being a tenth because the sign takes a
// position: 12345.67 is fixed, -12345.67 is not. A NaN fails both comparisons and takes the
// general form.
void display_real_field(float v, int32_t valwid, int32_t d, char* field) {
  const double h = std::pow(10.0, valwid - d - 1) - 1.0;
  const double l = -h / 10.0;
  const double x = v;
  if (x > l && x < h) {
    edit_f(v, valwid, d, field);
  } else {
    edit_g(v, valwid, d, field);
  }
  // An exact zero is marked with an asterisk, to tell it from a small value that rounds to zero.
  // With decimals it replaces the last digit; without them it goes one position past the field, so
  // the caller must provide valwid + 1 characters.
  if (v == 0.0f) {
    if (d >= 1) {
      field[valwid - 1] = '*';
    } else {
      field[valwid] = '*';
    }
  }
}

// Writes one line: the label, cut to 17 characters, then count values from reals or integers as
// type says. The span for that type must hold at least count values.
void WR2D1R(char type, int32_t unit, int32_t decimals, int32_t valwid, std::string_view label,
            std::span<const float> reals, std::span<const int64_t> integers, int32_t count,
            Status& st) {
  constexpr std::string_view me = "WR2D1R";
  if (valwid >= 40) return fail_internal("E-VALWID problem", me, st);
  if (type != 'r' && type != 'i') return fail_internal("E-Unexpected DTYPE", me, st);
  // Integers ignore valwid; set_up gives their columns the same width of 11, which keeps headings
  // and values aligned.
  const int32_t width = type == 'r' ? valwid : 11;
  if (kRowLabelWidth + int64_t{count} * (width + 1) > kLineWidth) {
    return fail_internal("E-TMPLIN too short", me, st);
  }
  char line[kLineWidth + 1];
  std::memset(line, ' ', sizeof line);
  const std::size_t nl = std::min(label.size(), static_cast<std::size_t>(kRowLabelWidth));
  std::memcpy(line, label.data(), nl);
  char* p = line + kRowLabelWidth;
  for (int32_t k = 0; k < count; ++k) {
    if (type == 'r') {
      display_real_field(reals[static_cast<std::size_t>(k)], width, decimals, p);
    } else {
      edit_i(integers[static_cast<std::size_t>(k)], width, p);
    }
    // Steps over one extra position, which stays blank from the fill above unless an exact zero
    // without decimals put its asterisk there.
    p += width + 1;
  }
  display_line(unit, std::string_view(line, static_cast<std::size_t>(p - line)), st);
  trace_failed(st, me);
}

void WR2DRS(std::string& label, int32_t row, int32_t row_set, int32_t row_fixed, bool set_labels,
            std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, Status& st) {
  // Packs the separate set columns into a SetTableView, so that both forms share one way of
  // building labels.
  WR2DRS(label, row, row_set, row_fixed, set_labels,
         SetTableView{.first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names},
         st);
}

// Takes the shown row number, not the position in the array, since it is both printed and used to
// find the element name.
void WR2DRS(std::string& label, int32_t row, int32_t row_set, int32_t row_fixed, bool set_labels,
            const SetTableView& sets, Status& st) {
  if (row < 1) return fail_internal("E-ROWINT problem", "WR2DRS", st);
  label.assign(kRowLabelWidth, ' ');
  const bool names = set_labels && row_set > 0 && row_fixed == 0 && sets.known(row_set);
  if (!names) {
    // Without names the number ends at position 10: row 7 gives nine blanks, the 7 and seven
    // blanks.
    put_number_ending_at(label, row, 10);
    label.resize(std::max<std::size_t>(label.size(), kRowLabelWidth), ' ');
    return;
  }
  std::string number;
  put_number_ending_at(number, row, 3);
  // With names, row 12 gives a blank, the number in three positions and a blank, which leaves 12
  // of the 17 positions for the name.
  label = " " + number + " ";
  const std::size_t room = label.size() < kRowLabelWidth ? kRowLabelWidth - label.size() : 0;
  std::string name(room, ' ');
  if (room > 0) {
    QXPTCS('l', sig(sets.element_at(sets.position(row_set, row))), name, st);
    if (trace_failed(st, "WR2DRS")) return;
  }
  label += name;
}

void QXPAUS(std::string& answer, Status& st) {
  QXINCS(answer, st);
  trace_failed(st, "QXPAUS");
}

namespace {

// The failures of WR2DMT's checks; false, to end the printing.
bool refused(std::string_view text, Status& st) {
  fail_traced(text, "WR2DMT", st);
  return false;
}
bool internal_fault(std::string_view text, Status& st) {
  fail_internal(text, "WR2DMT", st);
  return false;
}

// The matrix's type, its dimensions, and the part shown inside the array.
bool matrix_in_bounds(const MatrixSource& m, Status& st) {
  if (m.type != 'r' && m.type != 'i') return internal_fault("E-Unexpected DTYPE", st);
  // Both pairs of dimensions must be positive, even though only the pair for the matrix's type is
  // used later.
  if (m.real_rows < 1 || m.real_columns < 1 || m.integer_rows < 1 || m.integer_columns < 1) {
    return refused("E - Array dimensions non positive", st);
  }
  // Zero rows or columns pass here; WR2DMT answers them with a message instead of an error.
  if (m.rows < 0 || m.columns < 0) {
    return refused("E - Sub array dimensions non positive", st);
  }
  if (m.first_row < 1 || m.first_column < 1) {
    return refused("E - Start positions non positive", st);
  }
  // Reckoned in 64 bits so that a large start plus a large count cannot wrap round and pass the
  // test. Start 3 with 4 rows ends at row 6.
  const int64_t last_row = int64_t{m.first_row} + m.rows - 1;
  const int64_t last_col = int64_t{m.first_column} + m.columns - 1;
  if (m.type == 'r') {
    // The last test makes sure the span holds the whole declared array, which the indexes from
    // at() rely on.
    if (last_row > m.real_rows || last_col > m.real_columns ||
        int64_t{m.real_rows} * m.real_columns > static_cast<int64_t>(m.reals.size())) {
      return internal_fault("E - End positions outside real array bounds", st);
    }
  } else if (last_row > m.integer_rows || last_col > m.integer_columns ||
             int64_t{m.integer_rows} * m.integer_columns >
                 static_cast<int64_t>(m.integers.size())) {
    return internal_fault("E - End positions outside integer array bounds", st);
  }
  return true;
}

// The parameter groups brought into their ranges.
void clamp_groups(PageGroup& page, LayoutGroup& layout, NumberGroup& numbers) {
  // The corrected values are written into the caller's groups and stay there after the printing.
  page.length = std::max(page.length, 15);
  page.width = std::max(page.width, 40);
  page.page = std::max(page.page, 0);
  // The mode is two bits: 1 starts the table on a new page, 2 closes the last page after it.
  if (page.mode < 0 || page.mode > 3) page.mode = 0;
  page.used = std::clamp(page.used, 0, page.length);
  page.min_data = std::max(page.min_data, 2);
  if (layout.totals < 1 || layout.totals > 5) layout.totals = 1;
  layout.first_row_number = std::max(layout.first_row_number, 1);
  layout.first_column_number = std::max(layout.first_column_number, 1);
  layout.fourth = 1;
  numbers.field_width = std::max(numbers.field_width, 3);
  numbers.decimals = std::max(numbers.decimals, 0);
  if (numbers.unused1 != 1 && numbers.unused1 != 2) numbers.unused1 = 1;
  // Zero is kept and turns the joining of identical rows off; a negative value becomes the
  // threshold 2.
  if (numbers.identical < 0) numbers.identical = 2;
  if (numbers.unused2 != 0 && numbers.unused2 != 1) numbers.unused2 = 1;
}

// The totals shown for the matrix's shape: a single row has no column
// totals, a single column no row totals.
int32_t totals_mode(const MatrixSource& m, int32_t mode) {
  // Mode 1 shows both kinds of totals, 2 none, 3 the totals alone, 4 column totals and 5 row
  // totals. The two steps build on each other: a single element in mode 1 becomes 5 here and then
  // 2 below. Mode 3 is left as it is.
  if (m.rows == 1) {
    if (mode == 1) mode = 5;
    if (mode == 4) mode = 2;
  }
  if (m.columns == 1) {
    if (mode == 1) mode = 4;
    if (mode == 5) mode = 2;
  }
  return mode;
}

// The printing of one table: its layout on the page, its totals, then one
// block of columns after another, row by row, a run of rows identical to
// the one above told in one line.
struct MatrixPrinter : Table {
  using Table::Table;

  int32_t mode = 1;
  bool row_totals = false, column_totals = false;
  bool is_real = false;
  int32_t state = 0;  // the page check's state before the first row
  // Row totals (all columns of the table) and column totals, in double.
  std::vector<double> row_sum, col_sum;
  // Integer totals are kept apart in 64 bits, so they do not pass through floating point.
  std::vector<int64_t> row_isum, col_isum;
  double matrix_sum = 0.0;
  int64_t matrix_isum = 0;
  // One line's values and label.
  std::vector<float> rvals = std::vector<float>(static_cast<std::size_t>(kMaxColumns + 1));
  std::vector<int64_t> ivals = std::vector<int64_t>(static_cast<std::size_t>(kMaxColumns + 1));
  std::string label;

  // The lines of a page, the column width and the columns of a block;
  // false on failure (status set, trace written).
  bool set_up(Status& st) {
    constexpr std::string_view me = "WR2DMT";
    // Rows still need room after the headings, hence the check below against the lead-in lines
    // plus min_data.
    available = page.length - headings.page_count - headings.footer_count - 2;
    if (available < headings.leadin_count + page.min_data) {
      out.message.assign("E-Page length too small");
      out.message.resize(70, ' ');
      return refused("E-Page length too small", st);
    }
    // Forces a new page at the first row, with page_open at 0 so that no footer is written ahead
    // of it. Without the bit the table goes on down a page taken to be open already.
    if (page.mode & 1) {
      state = 1;
      page.used = 0;
      page_open = 0;
    } else {
      page_open = 1;
    }
    // Real columns leave at least six positions besides the decimals: field width 8 with 3
    // decimals gives 9.
    w = m.type == 'i' ? 11 : std::max({6, numbers.field_width, numbers.decimals + 6});
    const int32_t fit = (page.width - kRowLabelWidth) / (w + 1);
    row_totals = mode == 1 || mode == 3 || mode == 5;
    column_totals = mode == 1 || mode == 3 || mode == 4;
    // Row totals count as one more column. With page width 80 and w = 9, (80 - 17) / 10 = 6
    // columns fit. The check for a block below 1 must come before the block is used, as it is a
    // divisor here and the loop step in print.
    block = std::min(fit, row_totals ? m.columns + 1 : m.columns);
    INCPAR(block, kMaxColumns, "MMNC", st);
    if (trace_failed(st, me)) return false;
    // A real field too wide for any column on the page.
    if (block < 1) return internal_fault("E-VALWID problem", st);
    // A page wider than the printer's lines.
    if (kRowLabelWidth + int64_t{block} * (w + 1) > kLineWidth) {
      return internal_fault("E-TMPLIN too short", st);
    }
    r = (mode == 1 || mode == 5) ? m.columns % block : 0;
    // Splits what a three-digit number leaves of the width, the odd blank going to the right.
    a = (w - 3) / 2;
    b = w - 3 - a;
    // Starts from 12, the ASCII form feed, and is kept as a character only after QXBNF1 has had
    // it.
    int32_t form_feed = 12;
    QXBNF1("ff", form_feed, st);
    if (trace_failed(st, me)) return false;
    ff = static_cast<char>(form_feed);
    return true;
  }

  // Runs once over the whole shown part before any block is printed, because row totals cover
  // columns from every block. Vectors for totals that are not wanted stay empty.
  void sums() {
    is_real = m.type == 'r';
    if (row_totals) {
      if (is_real) {
        row_sum.assign(static_cast<std::size_t>(m.rows), 0.0);
      } else {
        row_isum.assign(static_cast<std::size_t>(m.rows), 0);
      }
    }
    if (column_totals) {
      if (is_real) {
        col_sum.assign(static_cast<std::size_t>(m.columns), 0.0);
      } else {
        col_isum.assign(static_cast<std::size_t>(m.columns), 0);
      }
    }
    if (row_totals || column_totals) {
      for (int32_t j = 1; j <= m.columns; ++j) {
        // Rows of one column lie next to each other, so the index is worked out once per column
        // and then only stepped.
        const int64_t base = at(1, j);
        for (int32_t i = 1; i <= m.rows; ++i) {
          const std::size_t k = static_cast<std::size_t>(base + i - 1);
          if (is_real) {
            const double v = m.reals[k];
            if (row_totals) row_sum[static_cast<std::size_t>(i - 1)] += v;
            if (column_totals) col_sum[static_cast<std::size_t>(j - 1)] += v;
          } else {
            const int64_t v = m.integers[k];
            if (row_totals) row_isum[static_cast<std::size_t>(i - 1)] += v;
            if (column_totals) col_isum[static_cast<std::size_t>(j - 1)] += v;
          }
        }
      }
    }
    // Built from the column sums, so it is filled only when column totals are on, the one case in
    // which it is printed.
    for (const double v : col_sum) matrix_sum += v;
    for (const int64_t v : col_isum) matrix_isum += v;
  }

  // One row of the current block into rvals / ivals; answers the count.
  int32_t gather(int32_t i) {
    int32_t n = 0;
    if (!totals_only) {
      const int32_t last = std::min(c2, m.columns);
      for (int32_t j = c1; j <= last; ++j) {
        const std::size_t k = static_cast<std::size_t>(at(i, j));
        if (is_real) {
          rvals[static_cast<std::size_t>(n)] = m.reals[k];
        } else {
          ivals[static_cast<std::size_t>(n)] = m.integers[k];
        }
        ++n;
      }
    }
    if (with_totals || totals_only) {
      if (is_real) {
        // The sum is narrowed to float only for display. row_sum is filled whenever a block
        // carries totals, as both flags require row_totals.
        rvals[static_cast<std::size_t>(n)] =
            static_cast<float>(row_sum[static_cast<std::size_t>(i - 1)]);
      } else {
        ivals[static_cast<std::size_t>(n)] = row_isum[static_cast<std::size_t>(i - 1)];
      }
      ++n;
    }
    return n;
  }

  // Must not be called for the first row: k - 1 is the row above only from row 2 on. Just the
  // columns of the current block are compared, so rows may be joined in one block and printed in
  // full in another.
  bool same_as_above(int32_t i) const {
    if (!totals_only) {
      const int32_t last = std::min(c2, m.columns);
      for (int32_t j = c1; j <= last; ++j) {
        const std::size_t k = static_cast<std::size_t>(at(i, j));
        // Written as a negated equality so that a NaN counts as different and its row is printed.
        if (is_real ? !(m.reals[k] == m.reals[k - 1]) : m.integers[k] != m.integers[k - 1]) {
          return false;
        }
      }
    }
    if (with_totals || totals_only) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      if (is_real ? !(row_sum[k] == row_sum[k - 1]) : row_isum[k] != row_isum[k - 1]) return false;
    }
    return true;
  }

  // Counts its line but does not check the room; callers run CHKNPG first.
  void print_row(int32_t i, Status& st) {
    WR2DRS(label, shown_row(i), labels.row_set, labels.row_fixed, labels.set_labels,
           labels.sets, st);
    if (st.failed()) return;
    const int32_t n = gather(i);
    WR2D1R(m.type, out.unit, numbers.decimals, w, label, rvals, ivals, n, st);
    if (st.failed()) return;
    page.used += 1;
  }

  // The run of c skipped rows after the printed row `printed`: one line
  // from the threshold of identical rows on, else the rows themselves.
  void handle_run(int32_t& c, int32_t printed, Status& st) {
    if (c == 0) return;
    // With a threshold of 2, a single repeated row is printed in full and two or more become one
    // line.
    if (c >= numbers.identical) {
      QXTOG(/*dest=*/'u', out.unit, "%s %i %s %i.", R"(\x)", R"(\x)",
            "                      NEXT", "ROWS ARE IDENTICAL WITH ROW", " ", c,
            shown_row(printed), /*real1=*/0.0f, /*real2=*/0.0f, st);
      if (st.failed()) return;
      page.used += 1;
    } else {
      // Rows held back were not counted in page.used, so each gets its own page check when it is
      // printed after all.
      for (int32_t k = printed + 1; k <= printed + c; ++k) {
        int32_t s = 0;
        bool started = false;
        CHKNPG(k, s, started, st);
        if (st.failed() || out.pause_answer == 'f') return;
        print_row(k, st);
        if (st.failed()) return;
      }
    }
    // Clears the caller's counter, so that the next run starts from nothing.
    c = 0;
  }

  // The rows of the current block; false when the printing ends.
  bool rows(Status& st) {
    int32_t run = 0;
    int32_t printed = 0;
    for (int32_t i = 1; i <= m.rows; ++i) {
      bool started = false;
      CHKNPG(i, state, started, st);
      // A forced new page applies to the table's first row only; later rows and blocks are judged
      // by the room left.
      state = 0;
      if (st.failed() || out.pause_answer == 'f') return false;
      // The order matters: i == 1 keeps same_as_above from looking before the first row. A row
      // that opens a page is printed even when it repeats the one above, so that no page begins
      // without values.
      const bool print = i == 1 || started || numbers.identical <= 0 || !same_as_above(i);
      if (!print) {
        ++run;
        continue;
      }
      // The pending run is told before the new row, while printed still names the row it repeats.
      handle_run(run, printed, st);
      if (st.failed() || out.pause_answer == 'f') return false;
      print_row(i, st);
      if (st.failed()) return false;
      printed = i;
    }
    // A run that reaches the last row has no following row to trigger its line.
    handle_run(run, printed, st);
    return !st.failed() && out.pause_answer != 'f';
  }

  // The column totals of the current block, or the matrix total in the
  // totals-only block.
  void column_totals_lines(Status& st) {
    line("", st);
    if (st.failed()) return;
    if (totals_only) {
      line("   MATRIX", st);
      if (st.failed()) return;
      // Both arrays are filled; WR2D1R reads the one that matches the type.
      rvals[0] = static_cast<float>(matrix_sum);
      ivals[0] = matrix_isum;
      WR2D1R(m.type, out.unit, numbers.decimals, w, "   TOTAL", rvals, ivals, /*count=*/1, st);
    } else {
      line("   COLUMN", st);
      if (st.failed()) return;
      int32_t n = 0;
      for (int32_t j = c1; j <= std::min(c2, m.columns); ++j, ++n) {
        if (is_real) {
          rvals[static_cast<std::size_t>(n)] =
              static_cast<float>(col_sum[static_cast<std::size_t>(j - 1)]);
        } else {
          ivals[static_cast<std::size_t>(n)] = col_isum[static_cast<std::size_t>(j - 1)];
        }
      }
      // The matrix total stands under the row totals, in the slot after the last column of the
      // block.
      if (with_totals) {
        rvals[static_cast<std::size_t>(n)] = static_cast<float>(matrix_sum);
        ivals[static_cast<std::size_t>(n)] = matrix_isum;
        ++n;
      }
      WR2D1R(m.type, out.unit, numbers.decimals, w, "   TOTALS", rvals, ivals, n, st);
    }
    if (st.failed()) return;
    // The blank line, the heading and the totals.
    page.used += 3;
  }

  // The blocks of columns, then the last page closed when asked; the
  // status tells whether it failed.
  void print(Status& st) {
    // The row totals are treated as one position after the last column. Eight columns in blocks of
    // 6 give columns 1-6, then 7, 8 and the totals; six columns give a second block with the
    // totals alone.
    const int32_t positions = row_totals ? m.columns + 1 : m.columns;
    for (int32_t s = 1; s <= positions; s += block) {
      const int32_t e = std::min(s + block - 1, positions);
      c1 = s;
      c2 = e;
      totals_only = row_totals && s == m.columns + 1;
      // Shows no matrix columns: c1 and c2 both point at the totals position, and the loop ends
      // after this one block.
      if (mode == 3) {
        totals_only = true;
        c1 = m.columns + 1;
        c2 = m.columns + 1;
      }
      with_totals = row_totals && !totals_only && e == m.columns + 1;
      last_block = e == positions || mode == 3;
      // Must come before rows, since CHKNPG counts and prints this line.
      build_names_line(st);
      if (st.failed() || !rows(st)) return;
      if (column_totals) {
        column_totals_lines(st);
        if (st.failed()) return;
      }
      if (mode == 3) break;
    }
    if (page.mode & 2) {
      // State 2 makes CHKNPG write the footer, if one is due, without opening another page.
      int32_t s2 = 2;
      bool started = false;
      CHKNPG(m.rows, s2, started, st);
    }
  }
};

}  // namespace

void WR2DMT(const MatrixSource& m, int32_t, PageGroup& page, LayoutGroup& layout,
            NumberGroup& numbers, DisplayHeadings& headings, PrinterOutput& out,
            const MatrixLabels& labels, Status& st) {
  constexpr std::string_view me = "WR2DMT";
  if (!matrix_in_bounds(m, st)) return;
  if (m.rows == 0 || m.columns == 0) {
    QXTOG(/*dest=*/'u', out.unit, R"(\n\n %s%s\n)", R"(\x)", R"(\x)",
          "This array has a zero dimension and hence", " contains no data.", " ", /*int1=*/0,
          /*int2=*/0, /*real1=*/0.0f, /*real2=*/0.0f, st);
    trace_failed(st, me);
    return;
  }
  clamp_groups(page, layout, numbers);
  // Saved after the clamping and put back at the end: the change for a single row or column
  // belongs to this matrix only, and the next one should get the totals that were asked for.
  const int32_t totals_on_entry = layout.totals;
  layout.totals = totals_mode(m, layout.totals);
  MatrixPrinter p(m, page, layout, numbers, headings, out, labels);
  p.mode = layout.totals;
  // set_up traces its own failures, so only those from print are traced here.
  if (p.set_up(st)) {
    p.sums();
    p.print(st);
    trace_failed(st, me);
  }
  layout.totals = totals_on_entry;
}

}  // namespace morvick
