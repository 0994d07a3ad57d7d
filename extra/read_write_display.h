// The checker and action writer of the xwrite and xdisplay statements.
#ifndef MORVICK_EXTRA_READ_WRITE_DISPLAY_H
#define MORVICK_EXTRA_READ_WRITE_DISPLAY_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// What the checker of an xwrite or xdisplay statement gives back.
struct CheckedWrite {
  int32_t file = 0;                         // logical file (-1 terminal)
  std::string header = std::string(4, ' ');
  char value_type = ' ';
  int32_t coefficient = 0;  // the coefficient written or displayed
  char postsim = 'n';       // "y" for the post-simulation qualifier
};

// Checks an xwrite ("wr") or xdisplay ("ds") statement and keeps its
// tokens; a correct write is entry NUMWR + 1 of the write table (NUMWR
// raised); the sets and subsets it implies are entered after the
// statement's own entry in the statement table.
void KRSRWD(std::string_view kind, bool& eof, CheckedWrite& write, Status& st);

// Writes the action of the statement checked last on the EXS unit.
void KRCD3T(int32_t exs_unit, std::string_view kind, Status& st);

}  // namespace morvick

#endif
