// The checker and action writer of the xwrite and xdisplay statements (and
// of the model language's READ statement, which only the model compiler
// gives).  The checker reads the statement after its keyword, reports the
// user's errors and, while the checking run has none, keeps the statement
// as token records (extra_checking().records, NREC); the action writer
// compiles those records into the statement's "3t" action on the EXS unit.
//
//   CheckedWrite w;
//   KRSRWD("wr", eof, w, st);              // NREC reset by the caller first
//   ...
//   KRCD3T(exs_unit, own_entry, "wr", w, st);
#ifndef MORVICK_EXTRA_READ_WRITE_DISPLAY_H
#define MORVICK_EXTRA_READ_WRITE_DISPLAY_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// What the checker of a write, display or read statement gives back.
struct CheckedWrite {
  int32_t file = 0;  // logical file (-1 terminal; 0 for a display)
  std::string header = std::string(4, ' ');
  std::string long_name = std::string(70, ' ');
  std::string labelling = std::string(80, ' ');
  char value_type = 'c';
  // The object: a coefficient or variable number; minus a set number for
  // a write of a set, -1 for a write of all sets, minus the variable's
  // number for a displayed variable; 0 when refused.
  int32_t coefficient = 0;
  char argument_kind = '?';  // "a" the whole object, "s" a part
  char postsim = ' ';        // "y" for a post-simulation statement
  int32_t first_record = 0;  // the statement's token records
  int32_t last_record = 0;
  int32_t ordinal = 0;       // the new NUMWR, display or read count
  // READ only (the model compiler's): BY_ELEMENTS "e", IfHeaderExists "y",
  // the read kind ("y" an ordinary read), the read's number, and per
  // argument the set of its quantifier (an index) or minus the element's
  // number (an element); without an argument list the coefficient's sets.
  char by_elements = ' ';
  char if_header_exists = ' ';
  char read_kind = '?';
  int32_t read_number = 0;
  std::array<int32_t, 7> descriptors{};
};

// Checks an xwrite ("wr"), xdisplay ("ds") or READ ("rd") statement.  A
// write that reaches its ";" raises NUMWR (a display the checking run's
// display count); eof comes back true when the statement ended too early.
void KRSRWD(std::string_view kind, bool& eof, CheckedWrite& write, Status& st);

// Writes the action of the statement checked last (its token records) on
// the EXS unit: the "3t" header, the statement record with entry `entry`,
// the main record and the records that follow it.  postsim is the
// statement's resolved letter, "y" or "n".
void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, Status& st);

}  // namespace morvick

#endif
