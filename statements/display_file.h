// Displays on the Display file: KVDSP writes one display of a coefficient
// (or of part of one) as headed pages of tables; WR7DMT cuts an array of up
// to 7 dimensions into 2-dimensional submatrices and prints each with the
// matrix table printer (statements/matrix_printer.h).
//
// New-page mode (KVDSPL new_page) starts every display on a page of its
// own, headed
//   Page 1 of Display of (all of) 'EXPTS(COM,REG)'.
//    This coefficient is of size 3x4.
//   ----------...
// and closes each page with a footer; continuous mode runs the displays on
// the pages of the file ("Page 3 of this Display file"), each display
// headed by a line of "+", its heading lines and a blank line.
#ifndef MORVICK_STATEMENTS_DISPLAY_FILE_H
#define MORVICK_STATEMENTS_DISPLAY_FILE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdfile/display_options.h"
#include "runenv/positions.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "statements/matrix_printer.h"
#include "tables/array_view.h"

namespace morvick {

// One display.  The real and integer values are 7-dimensional arrays of the
// given extents, first index fastest (only the one of `type` is read).
// Per argument position: start of the displayed part (>= 1), its size
// (>= 0), the size of the argument's whole set, the declared set, the set
// the display runs over and the fixed element (0 when none); positions
// beyond acdim have start 1, sizes 1, equal sets and no fixed element.
struct DisplayRequest {
  std::string_view caller = "kv";  // "kv", or "du" for the sibling program
  int32_t unit = 0;                // 0: the terminal
  char type = 'r';
  std::span<const float> reals;
  Extents7 real_extents{1, 1, 1, 1, 1, 1, 1};
  std::span<const int32_t> integers;
  Extents7 integer_extents{1, 1, 1, 1, 1, 1, 1};
  std::string_view name;  // up to 15 characters
  int32_t acdim = 0;
  Extents7 start{1, 1, 1, 1, 1, 1, 1};
  Extents7 size{1, 1, 1, 1, 1, 1, 1};
  Extents7 set_size{1, 1, 1, 1, 1, 1, 1};
  Extents7 declared_set{0, 0, 0, 0, 0, 0, 0};
  Extents7 display_set{0, 0, 0, 0, 0, 0, 0};
  Extents7 fixed{0, 0, 0, 0, 0, 0, 0};
  SetTableView sets;  // the set tables of the argument texts and labels
  // Description lines (80 characters; blank ones are skipped).
  std::span<const std::string> description;
  // Each submatrix is copied into the work vector of its type first.
  bool use_work = false;
  std::span<float> real_work;
  std::string_view real_work_name = "?";
  std::span<int32_t> integer_work;
  std::string_view integer_work_name = "?";
};

// Writes one display; clamps the decimals of `settings` and, in continuous
// mode, keeps the page number and lines used there.
void KVDSP(const DisplayRequest& r, const KVDSPL& switches, KVDSPI& settings, Status& st);

// The submatrices of one display.  first_table: 1 until the display
// heading has been written; heading counts are restored on return.
struct SubmatrixPrint {
  PageGroup page;
  LayoutGroup layout;
  NumberGroup numbers;
  DisplayHeadings headings;
  PrinterOutput out;
  bool set_labels = true;
};
void WR7DMT(const DisplayRequest& r, SubmatrixPrint& p, const KVDSPL& switches, Status& st);

}  // namespace morvick

#endif
