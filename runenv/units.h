// The file-unit table: units 51 to 290 handed out to the program's files.
//
// Every file is opened on a unit from QXUNI2 "new" and given back with
// "end" by its owner after closing.  Each unit carries a six-character
// description (for messages), a record width (80 when handed out, at most
// 999), a temporary-copy mark and the Header Array flag.
#ifndef MORVICK_RUNENV_UNITS_H
#define MORVICK_RUNENV_UNITS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// The table; position p (0-based here) holds unit p + 51.
struct UnitTable {
  static constexpr int32_t kFirst = 51;
  static constexpr int32_t kCount = 240;
  struct Entry {
    int32_t in_use = 0;
    std::array<char, 6> description{' ', ' ', ' ', ' ', ' ', ' '};
    int32_t width = 0;
    char temp_copy = '?';  // 'y', 'n'; '?' when free
    bool header_array = false;
  };
  std::array<Entry, kCount> entries{};
};

inline UnitTable& unit_table() { return ctx().part<UnitTable>(); }

// Actions "begin", "new", "end", "width", "w<digits>", "desc", "tempcopy",
// "nottempc", "tempc?".  The description is read by "new" (cut or padded to
// six characters) and written by "desc" and "tempc?" (declared length kept).
void QXUNI2(std::string_view action, int32_t& unit, std::string& description, Status& st);
// QXUNI2 for the actions that need no description.
void QXUNIT(std::string_view action, int32_t& unit, Status& st);

// The Header Array flag of a unit that is handed out.
void QXBAS1_SETQXISHAFILE(int32_t unit, bool flag, Status& st);
void QXBAS1_GETQXISHAFILE(int32_t unit, bool& flag, Status& st);

}  // namespace morvick

#endif
