// Text data files: the how-much-data line.
//
// Every array of a text data file is introduced by its how-much-data line:
//
//   3 4 real row_order header "ABCD" longname "Some values" ;
//   4 strings length 12 ;
//
// sizes (1 to 7 unsigned integers, before anything else), the type ("real"
// or "integer"; character data is "<n> strings length <m>"), the order
// ("row_order", "col_order" or "spreadsheet"), optionally a header, a long
// name and a coefficient with its set list; words separated by blanks, tabs
// and commas, keywords in any case, over as many lines as needed, ended by
// ";".  The values start on the line after the ";".  "!" begins a comment.
//
// A fault in the line is explained (what was wrong, the expected format,
// the manual reference and the line) and then, in recovery mode, passed
// over with ok false and the status unchanged; otherwise it is the fatal
// "E-Unexpected input in non-recovery mode".
#ifndef MORVICK_DATAFILES_HOW_MUCH_DATA_H
#define MORVICK_DATAFILES_HOW_MUCH_DATA_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The parser of a coefficient's argument list that TXHMDF checks set lists
// with: CLAS (simulation/argument_lists.h), installed at start-up.
struct ArgumentListServices {
  Hook<"CLAS", void(char, std::string_view, const SetTableView&, bool, int32_t, int32_t&,
                    std::span<int32_t>, TextArraySpan, bool&, bool&, bool&, int32_t&, bool,
                    Status&)>
      parse;
};
inline ArgumentListServices& argument_list_services() {
  return installed_hooks<ArgumentListServices>;
}

// Reads the how-much-data line of the next array of the text file on unit
// (not the terminal).  sizes gets the sizes (1 beyond nsizes); with
// type_test the type ('r', 'i' or 'c') is the one expected and is only
// compared, otherwise it receives the type ('x' after a fault).  order (3
// characters) gets "row", "col" or "sso" ("xxx" after a fault).
// nothing_found: the file ended before any word (no more arrays).  header
// and long_name keep their declared lengths, which are the longest
// accepted.  With set_check the coefficient's set list is parsed against
// the nsets set names (CLAS); coefficient_name (12 characters) is set only
// when a coefficient is given; arg_sets and arg_elements (7 entries of 12)
// receive CLAS's results.
void TXHMDF(int32_t unit, std::span<int32_t, 7> sizes, int32_t& nsizes, bool type_test, char& type,
            std::string& order, bool& nothing_found, bool& ok, bool& header_found,
            std::string& header, bool& long_name_found, std::string& long_name, bool set_check,
            bool& coefficient_found, int32_t set_table_size, int32_t nsets,
            TextArrayView set_names, std::string& coefficient_name,
            std::span<int32_t, 7> arg_sets, TextArraySpan arg_elements, Status& st);

// The how-much-data information of one real, integer or character array:
// action 'r' reads and checks it (from a file; from the terminal only a
// note of the size expected), 'w' writes the comment lines and the line.
// order: "row", "col", "sso", "sse" or "sho"; reading from a file it
// receives the file's order.  The sizes shown are derived from expected
// (sizes of 1 dropped unless keep_all); dimnum gives each one's place
// among the expected sizes.  Reading from a file, sizes and nsizes receive
// the file's sizes; with sizes_given they are compared with expected
// (match).  ok is false when the information could not be read or did not
// match (explained; the status stays as it was).
void TXPHMD(char action, int32_t unit, char type, bool sizes_given, bool keep_all,
            std::string& order, char separator, bool solution_style, bool show_size,
            std::span<const int32_t, 7> expected, bool& reading, bool& writing, bool& terminal,
            std::span<int32_t, 7> sizes, int32_t& nsizes, std::span<int32_t, 7> dimnum,
            bool labelled, bool& match, bool& ok, bool header_flag, std::string_view header,
            std::string_view long_name, Status& st);

// Asks at the terminal whether an array of nsizes sizes will be typed in
// row order (the default) or column order; "col" without asking for fewer
// than 2 sizes.  order keeps its 3 characters.
void TXORTR(int32_t nsizes, std::string& order, Status& st);

// The heading of one matrix of an array shown as a series of matrices.
// The matrix's dimensions row_dim and col_dim (1-based, of sizes size1 and
// size2) are marked free in indexes (-1); the heading line is written when
// heading is set: with labels " ! The matrix X(%1,%2,"c1") with %1 in COM
// and %2 in REG. +++", without " ! The (%1,%2,3) submatrix with %1=1-2,
// %2=1-3. +++".  With labels expression (at its declared length) receives
// the array's name and its argument text with the two dimensions as their
// sets (indexes 0), such as X(COM,REG,"c1"), and length its length.
// separator goes between the arguments of argument texts.
void TXSMHD(bool heading, int32_t unit, int32_t ndim, bool labels, std::string_view name,
            char separator, std::span<const int32_t, 7> sets, std::span<int32_t, 7> indexes,
            int32_t row_dim, int32_t col_dim, int32_t size1, int32_t size2,
            TextArrayView set_names, std::string_view set_flags,
            std::span<const int32_t> set_first, TextArrayView element_names,
            std::string& expression, int32_t& length, Status& st);
void TXSMHD(bool heading, int32_t unit, int32_t ndim, bool labels, std::string_view name,
            char separator, std::span<const int32_t, 7> sets, std::span<int32_t, 7> indexes,
            int32_t row_dim, int32_t col_dim, int32_t size1, int32_t size2,
            const SetTableView& tables, std::string& expression, int32_t& length, Status& st);

}  // namespace morvick

#endif
