// The built-in manual-reference table: for each section of the suite's
// manual its reference id, its section number and its title, with the
// number of rows and the date of the manual the table describes.
//
// The data is generated (tools/make_manual_table.py writes
// help/manual_table.cpp and the readable help/manual_table.txt).  The five
// operations hold literal data only: they take no decisions, write no
// messages and cannot fail.  The fill operations write rows 1 to the row
// count of their column in full, blank padded, whatever count they are
// given, and nothing else; the column types fix the capacity of 2000 rows,
// so a fill cannot overrun its caller's storage.
#ifndef MORVICK_HELP_MANUAL_TABLE_H
#define MORVICK_HELP_MANUAL_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvick {

// Rows of every manual-reference column, and the largest row count a table
// may have.
inline constexpr int32_t kManRefCapacity = 2000;

template <std::size_t W>
using ManRefColumn = std::array<std::array<char, W>, kManRefCapacity>;
using ManRefIdColumn = ManRefColumn<20>;       // reference ids
using ManRefSectionColumn = ManRefColumn<12>;  // section numbers
using ManRefTextColumn = ManRefColumn<70>;     // section titles

void GETNHELPID(int32_t& nrows);
void GETHELPDATE(int32_t& date);
void SETMANREF_ID(ManRefIdColumn& ids, int32_t nrows);
void SETMANREF_SECTIONNO(ManRefSectionColumn& numbers, int32_t nrows);
void SETMANREF_TEXT(ManRefTextColumn& titles, int32_t nrows);

}  // namespace morvick

#endif
