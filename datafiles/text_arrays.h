// Arrays and set mappings on text data files and the terminal.
//
// RWR7TX reads or writes one real array of up to 7 dimensions, RWI2TX one
// integer matrix, each with its how-much-data information, in one of the
// orders "row" and "col" (rows or columns of each matrix, written by
// QXOARE / QXOAIE), "sso" (spreadsheet rows of values only) and "sse"
// (spreadsheet rows with element labels; written only, never read back, no
// how-much-data line).  An array of more than two sizes is shown as a
// series of matrices of its first two sizes, the third index fastest.
// Spreadsheets never go to the terminal; reading takes the order from the
// file (or asks at the terminal).  WRMPTX writes a set mapping as element
// numbers or element names, each line with a comment.
//
// Set arguments are those of the model tables: set_names (STNM), set_flags
// (STELST, 'k' for a set with known elements), set_first (ELAD) and
// element_names (STEL); sets are 1-based numbers.
#ifndef MORVICK_DATAFILES_TEXT_ARRAYS_H
#define MORVICK_DATAFILES_TEXT_ARRAYS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The view of the four set-table columns the element labels are read
// from: set names (STNM), statuses (STELST), first positions (ELAD) and
// element names (STEL).
inline SetTableView label_columns(TextArrayView set_names, std::string_view set_flags,
                                  std::span<const int32_t> set_first,
                                  TextArrayView element_names) {
  return SetTableView{.names = set_names,
                      .first_positions = set_first,
                      .element_status = set_flags,
                      .elements = element_names};
}

// What every text transfer hands on for its how-much-data line (the
// header flag, header and long name) and for its echo line (echo).
struct HeaderEcho {
  bool echo;
  bool header_flag;
  std::string_view header;
  std::string_view long_name;
};

// One call of RWR7TX by name.  action 'r' or 'w'; unit 0 (or less) the
// terminal.  array_or_vector 'a': the values lie in the section of array
// (declared extents d) from start; 'v': in vector (declared length
// vector_length, named length_name in the report when too short) from
// vector_start, which writing from 'a' also uses.  sizes: the data's 7
// sizes (given, or received when reading with sizes_given false).
// record_length: the longest spreadsheet line (0 or less: a row a line);
// plain_rows turns off the labelled form of the rows; labelled: element
// labels are known.  dim_sets: the set of each argument; fixed: the
// element an argument is fixed to (0 or less when it ranges over its set).
//
//   RWR7TX(RealTextCall{.action = 'w', .unit = unit, ..., .header_echo = {...}},
//          model_set_view(), ok, st);
struct RealTextCall {
  char action;
  int32_t unit;
  char array_or_vector;
  bool sizes_given;
  bool keep_all;
  int32_t nargs;
  std::span<const int32_t, 7> d;
  std::span<float> array;
  std::span<const int32_t, 7> start;
  int64_t vector_length;
  std::string_view length_name;
  std::span<float> vector;
  int64_t vector_start;
  std::span<int32_t, 7> sizes;
  std::string_view order;
  char separator;
  bool solution_style;
  int32_t record_length;
  bool plain_rows;
  bool labelled;
  std::string_view name;
  std::span<const int32_t, 7> dim_sets;
  std::span<const int32_t, 7> fixed;
  HeaderEcho header_echo;
};

// Reads or writes the array of the call, its element labels from sets.  ok
// is false when the data could not be read or written (the reason written;
// the status stays blank).
void RWR7TX(const RealTextCall& call, const SetTableView& sets, bool& ok, Status& st);

// RWR7TX with its arguments one by one, the set tables as four columns.
inline void RWR7TX(char action, int32_t unit, char array_or_vector, bool sizes_given, bool keep_all,
                   int32_t nargs, std::span<const int32_t, 7> d, std::span<float> array,
                   std::span<const int32_t, 7> start, int64_t vector_length,
                   std::string_view length_name, std::span<float> vector, int64_t vector_start,
                   std::span<int32_t, 7> sizes, std::string_view order, char separator,
                   bool solution_style, int32_t record_length, bool plain_rows, bool labelled,
                   std::string_view name, std::span<const int32_t, 7> dim_sets,
                   std::span<const int32_t, 7> fixed, TextArrayView set_names,
                   std::string_view set_flags, std::span<const int32_t> set_first,
                   TextArrayView element_names, bool echo, bool& ok, bool header_flag,
                   std::string_view header, std::string_view long_name, Status& st) {
  RWR7TX(RealTextCall{action, unit, array_or_vector, sizes_given, keep_all, nargs, d, array, start,
                      vector_length, length_name, vector, vector_start, sizes, order, separator,
                      solution_style, record_length, plain_rows, labelled, name, dim_sets, fixed,
                      HeaderEcho{echo, header_flag, header, long_name}},
         label_columns(set_names, set_flags, set_first, element_names), ok, st);
}

// One call of RWI2TX by name: an integer matrix of rows x columns in the
// block from (start_row, start_column) of matrix (declared_rows x
// declared_columns, first index fastest).  arg_sets: the sets of the two
// arguments; the others as in RealTextCall.
struct IntegerTextCall {
  char action;
  int32_t unit;
  std::string_view order;
  int32_t nargs;
  std::span<int32_t> matrix;
  char separator;
  int32_t record_length;
  int32_t declared_rows;
  int32_t declared_columns;
  int32_t start_row;
  int32_t start_column;
  int32_t rows;
  int32_t columns;
  bool plain_rows;
  bool labelled;
  std::string_view name;
  std::span<const int32_t, 2> arg_sets;
  HeaderEcho header_echo;
};

void RWI2TX(const IntegerTextCall& call, const SetTableView& sets, bool& ok, Status& st);

// RWI2TX with its arguments one by one, the set tables as four columns.
inline void RWI2TX(char action, int32_t unit, std::string_view order, int32_t nargs,
                   std::span<int32_t> matrix, char separator, int32_t record_length,
                   int32_t declared_rows, int32_t declared_columns, int32_t start_row,
                   int32_t start_column, int32_t rows, int32_t columns, bool plain_rows,
                   bool labelled, std::string_view name, std::span<const int32_t, 2> arg_sets,
                   TextArrayView set_names, std::string_view set_flags,
                   std::span<const int32_t> set_first, TextArrayView element_names, bool echo,
                   bool& ok, bool header_flag, std::string_view header, std::string_view long_name,
                   Status& st) {
  RWI2TX(IntegerTextCall{action, unit, order, nargs, matrix, separator, record_length,
                         declared_rows, declared_columns, start_row, start_column, rows, columns,
                         plain_rows, labelled, name, arg_sets,
                         HeaderEcho{echo, header_flag, header, long_name}},
         label_columns(set_names, set_flags, set_first, element_names), ok, st);
}

// The mapping `mapping` from set domain to set codomain: values[first-1 ..]
// (one per element of the domain); type 'i' writes element numbers, 'c'
// element names.  set_sizes and set_first are indexed by set.
void WRMPTX(char type, int32_t unit, std::string_view mapping, std::span<const int32_t> values,
            int32_t first, int32_t domain, int32_t codomain, std::span<const int32_t> set_sizes,
            TextArrayView set_names, std::span<const int32_t> set_first,
            TextArrayView element_names, Status& st);
void WRMPTX(char type, int32_t unit, std::string_view mapping, std::span<const int32_t> values,
            int32_t first, int32_t domain, int32_t codomain, const SetTableView& sets,
            Status& st);

}  // namespace morvick

#endif
