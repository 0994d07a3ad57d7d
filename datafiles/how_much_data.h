// Text data files: the how-much-data line that introduces each array.
#ifndef MORVICK_DATAFILES_HOW_MUCH_DATA_H
#define MORVICK_DATAFILES_HOW_MUCH_DATA_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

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

}  // namespace morvick

#endif
