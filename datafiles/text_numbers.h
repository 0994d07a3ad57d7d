// The number fields of text data files.
//
// Every field is written into the caller's characters in one step, without
// allocation.  A value too wide for its field fills it with '*'; NaN and the
// infinities are the words "NaN", "Infinity" and "-Infinity", right-justified.
#ifndef MORVICK_DATAFILES_TEXT_NUMBERS_H
#define MORVICK_DATAFILES_TEXT_NUMBERS_H

#include <cstddef>
#include <cstdint>

namespace morvick {

inline constexpr std::size_t kRealField = 15;

// The rows' E form in 15 characters: a blank or "-", one digit, the point,
// 8 digits, "E", the exponent's sign and 2 digits (1.5 is " 1.50000000E+00").
void put_real_e(float value, char* field);

// The spreadsheet form 1PG15.8E2 in 15 characters: decided on the value
// rounded to 8 significant digits, 0 and magnitudes from 0.1 up to (not
// including) 10^8 in fixed notation with 8 - k digits after the point (k
// the decimal exponent; 7 for 0), right-justified in 11 characters and
// followed by 4 blanks; any other value as put_real_e.
void put_real_g(float value, char* field);

// value right-justified in width characters.
void put_integer(int32_t value, std::size_t width, char* field);

}  // namespace morvick

#endif
