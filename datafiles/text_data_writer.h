// Writing values to text data files and the terminal.
//
// Rows of numbers (QXOARE reals, QXOAIE integers) are formatted whole into
// one 80-column text per line and written with one call of the message
// writer: to the terminal as they are, to a file with one more blank in
// front (the text shifts one column and loses its 80th, always blank).
//
//   reals     value k in columns 16k-15..16k-1, 5 a line (4 with labels);
//   integers  value k in columns 11k-9..11k; with labels three blanks, then
//             value k in columns 12k-7..12k+3; 5 a line.
//
// With labels a row gets a comment line of column labels ("!%c=...") before
// its numbers when it needs more than one line (or when asked), and a
// comment with its own label (" !%r=...") after its first line of numbers.
// Spreadsheet rows of integers (TXWISS) and character data (TXWCAR) are
// written as whole lines, however long.
//
// Set arguments follow the model tables: set numbers are 1-based; set_flags
// (STELST) holds one character per set, 'k' when its element names are
// known; set_first (ELAD) the position (1-based) of each set's first
// element in element_names (STEL).
#ifndef MORVICK_DATAFILES_TEXT_DATA_WRITER_H
#define MORVICK_DATAFILES_TEXT_DATA_WRITER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

struct NumberRow;

// One row of reals (float: 5 to a line, 4 with labels) or integers
// (int32_t: 5 to a line) as lines of numbers; the sets' element status,
// first positions and element names come from `sets`.  Destination as for
// QXTOG: 't' terminal, 'f' the unit, 'b' both, 'u' the unit or the
// terminal when the unit is 0.  Routine names in failures are QXOARE and
// QXOAIE.
template <class T>
void write_numbers(char dest, int32_t unit, std::span<const T> values, const NumberRow& row,
                   const SetTableView& sets, Status& st);

// The form of one row: values[first-1], then every stride-th, count of
// them.  labelled: the labelled form (label lines and row labels);
// element_names_ok: element names may be used as labels; always_label: a
// label line even when the row fits on one line.
struct NumberRow {
  int32_t first = 1;
  int32_t count = 0;
  int32_t stride = 1;
  bool labelled = false;
  bool element_names_ok = false;
  bool always_label = false;
  char row_name = ' ';
  char column_name = ' ';
  int32_t row_set = 0;
  int32_t row_index = 0;
  int32_t column_set = 0;
};

// write_numbers in the fixed argument list of QXOARE and QXOAIE: the row's
// form one argument at a time and three of the set tables' columns.  One
// call form for both value types; QXOARE and QXOAIE are its two objects.
template <class T>
struct FixedNumbers {
  void operator()(char dest, int32_t unit, int32_t /*unused1*/, std::span<const T> values,
                  int32_t first, int32_t count, int32_t stride, bool labelled,
                  bool element_names_ok, bool always_label, char row_name, char column_name,
                  int32_t row_set, int32_t row_index, int32_t column_set, int32_t /*unused2*/,
                  std::string_view set_flags, std::span<const int32_t> set_first,
                  int32_t /*unused3*/, TextArrayView element_names, Status& st) const {
    write_numbers(dest, unit, values,
                  {first, count, stride, labelled, element_names_ok, always_label, row_name,
                   column_name, row_set, row_index, column_set},
                  {.first_positions = set_first, .element_status = set_flags,
                   .elements = element_names},
                  st);
  }
};
inline constexpr FixedNumbers<float> QXOARE{};
inline constexpr FixedNumbers<int32_t> QXOAIE{};

// count reals, 5 to a line, as a plain row of QXOARE.
void QXTOAR(char dest, int32_t unit, int32_t count, std::span<const float> reals, Status& st);

// One row of an integer matrix in spreadsheet form: lines of one blank and
// n values, each right-justified in 10 columns and followed by separator
// (at its full length); n is (longest - 1) / 12, or the whole row when
// longest is 0 or less.  A failed write is reported and gives ok false.
void TXWISS(int32_t unit, int32_t unused, std::span<const int32_t> values, int32_t first,
            int32_t count, int32_t stride, int32_t longest, std::string_view separator, bool& ok,
            Status& st);

// Character data: the how-much-data line (" 3 strings length 12 ;", with
// header and long name when asked) and one line for each of strings
// first..first+count-1 (1-based; nstrings is the array's declared number),
// its first `length` characters.
void TXWCAR(int32_t unit, TextArrayView strings, int32_t nstrings, int32_t first, int32_t count,
            int32_t length, bool header_flag, std::string_view header, std::string_view long_name,
            Status& st);

// The index text of a block of an array: "(" and, per dimension, "%k" for
// the k-th negative index, the index when its range is 1, "0" for range 0,
// "i-j" for a longer range; then ")" and a blank.  length counts up to ")".
void QXCPSZ(int32_t ndim, std::span<const int32_t, 7> indexes, std::span<const int32_t, 7> ranges,
            std::string& text, int32_t& length, Status& st);

// The argument text of an array: "(" and, per argument, the set's name
// (index 0), "%k" (negative index), the element name in double quotes
// (positive index, set with known elements) or the index, separated by
// separator; then ")".  text keeps its declared length; length is used.
void QXSES2(int32_t nargs, char separator, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> indexes, TextArrayView set_names,
            std::string_view set_flags, std::span<const int32_t> set_first,
            TextArrayView element_names, std::string& text, int32_t& length, Status& st);
void QXSES2(int32_t nargs, char separator, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> indexes, const SetTableView& tables, std::string& text,
            int32_t& length, Status& st);

// One line of a unit (unit 0: the terminal), trailing blanks dropped (at
// least one character), as the template "%t" writes it; a line wider than
// the unit's record width goes out whole instead of being broken.
void write_whole_line(int32_t unit, std::string_view text, Status& st);

}  // namespace morvick

#endif
