// The matrix table printer of the Display file: one 2-dimensional array of
// reals or integers as a labelled table, its columns cut into blocks that
// fit the page width, each block printed row by row under column headings,
// with page breaks, identical-row messages and totals.
//
// A block of a 3 x 4 real table at width 80 with 3 decimals and all totals:
//
//     COLUMN               1         2         3         4      ROW
//     ROW                                                       TOTALS
//        1     1.000     2.000     3.000     4.000    10.000
//   ...
//
//     COLUMN
//     TOTALS   ...
//
// Tables are formatted in fixed 200-character lines and read the values in
// place (first index fastest) without copying the matrix.
#ifndef MORVICK_STATEMENTS_MATRIX_PRINTER_H
#define MORVICK_STATEMENTS_MATRIX_PRINTER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The three heading line sets of a display (200-character template lines;
// "%1" is the page number): the page heading (at most 5 lines), the page
// footer (at most 2) and the table lead-in (at most 8).  Only the first
// count lines of each are used.
struct DisplayHeadings {
  std::vector<std::string> page = std::vector<std::string>(5, std::string(200, ' '));
  std::vector<std::string> footer = std::vector<std::string>(2, std::string(200, ' '));
  std::vector<std::string> leadin = std::vector<std::string>(8, std::string(200, ' '));
  int32_t page_count = 0;
  int32_t footer_count = 0;
  int32_t leadin_count = 0;
};

// Page group (clamped in place): page length (>= 15), page width (>= 40),
// page number (>= 0), page-control mode (0..3: 1 start a new page before
// the first row, 2 close the last page with its footer), lines used on the
// current page (0..length), minimum data lines per page (>= 2).
struct PageGroup {
  int32_t length = 58;
  int32_t width = 132;
  int32_t page = 0;
  int32_t mode = 0;
  int32_t used = 0;
  int32_t min_data = 9;
};

// Layout group (clamped in place): totals mode (1 all, 2 none, 3 row
// totals and matrix total only, 4 column totals only, 5 row totals only),
// the numbers shown for the first row and column, a fourth entry (1).
struct LayoutGroup {
  int32_t totals = 1;
  int32_t first_row_number = 1;
  int32_t first_column_number = 1;
  int32_t fourth = 1;
};

// Number group (clamped in place): real field width (>= 3), decimals
// (>= 0), an entry without effect (1 or 2), the identical-row threshold T
// (negative: 2), an entry without effect (0 or 1).
struct NumberGroup {
  int32_t field_width = 9;
  int32_t decimals = 6;
  int32_t unused1 = 1;
  int32_t identical = 1;
  int32_t unused2 = 1;
};

// The matrix: the value type ('r' or 'i'), the real and the integer matrix
// with their declared rows and columns (only the one of the type is read),
// the table's rows and columns and its first row and column (1-based).
struct MatrixSource {
  char type = 'r';
  std::span<const float> reals;
  int32_t real_rows = 1;
  int32_t real_columns = 1;
  std::span<const int32_t> integers;
  int32_t integer_rows = 1;
  int32_t integer_columns = 1;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t first_row = 1;
  int32_t first_column = 1;
};

// Row and column labels: with set_labels, the row and column sets (0 for
// none) and their fixed elements (0 when none); the set tables (element
// status, first positions and element names are read).
struct MatrixLabels {
  bool set_labels = false;
  int32_t row_set = 0;
  int32_t column_set = 0;
  int32_t row_fixed = 0;
  int32_t column_fixed = 0;
  SetTableView sets;
};

// Where the table goes and how it talks back: the Display unit (0 the
// terminal), the 70-character message buffer, the pause switch and answer,
// the first-table flag (1 while the display heading has not been written)
// and the number of display-heading lines at the start of the lead-in.
struct PrinterOutput {
  int32_t unit = 0;
  std::string message = std::string(70, ' ');
  bool pause = false;
  char pause_answer = ' ';
  int32_t first_table = 1;
  int32_t display_heading_count = 0;
};

// Prints one table.  Updates the page number and lines used of the page
// group; the totals mode is restored on return.
void WR2DMT(const MatrixSource& m, int32_t version, PageGroup& page, LayoutGroup& layout,
            NumberGroup& numbers, DisplayHeadings& headings, PrinterOutput& out,
            const MatrixLabels& labels, Status& st);

// One row: the 17-character label, then each value right-justified in
// valwid characters and a blank.  Reals in the F or G edit with the given
// decimals (an exact zero marked "*"), integers in I11.
void WR2D1R(char type, int32_t unit, int32_t decimals, int32_t valwid, std::string_view label,
            std::span<const float> reals, std::span<const int64_t> integers, int32_t count,
            Status& st);

// The 17-character row label of row number row (see the header comment).
void WR2DRS(std::string& label, int32_t row, int32_t row_set, int32_t row_fixed, bool set_labels,
            std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, Status& st);
void WR2DRS(std::string& label, int32_t row, int32_t row_set, int32_t row_fixed, bool set_labels,
            const SetTableView& sets, Status& st);

// One answer line from the terminal or the Stored-input file; no prompt.
void QXPAUS(std::string& answer, Status& st);

// The real field of the printer: value v in valwid characters with d
// decimals into field, and the "*" of an exact zero (at field[valwid], the
// blank after the number, when d is 0).  field has room for valwid + 1.
void display_real_field(float v, int32_t valwid, int32_t d, char* field);

}  // namespace morvick

#endif
