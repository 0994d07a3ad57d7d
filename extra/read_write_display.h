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
#include "runenv/positions.h"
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
  Extents7 descriptors{};
};

// What the model compiler gives the checker beside the statement; the
// extra statements of the Command file take the defaults.  A READ that
// initializes a coefficient (a FORMULA(INITIAL) turned into a read) has no
// location: it reads from `file` at `header`, with `text` as its long
// name, when from_file, and from nowhere (file -1) otherwise; its
// statement ends at the first token after the object.  extras: the
// statement is an extra statement (a coefficient written or displayed must
// have values assigned and be in memory).
struct StatementInputs {
  bool extras = true;
  bool initialize = false;
  bool from_file = false;
  int32_t file = 0;
  std::string header = std::string(4, ' ');
  std::string text = std::string(80, ' ');
};

// Checks an xwrite ("wr"), xdisplay ("ds") or READ ("rd") statement.  A
// write that reaches its ";" raises NUMWR (a display the checking run's
// display count, a read the checked reads); eof comes back true when the
// statement ended too early.  Two reads from one text file must not have a
// read from another file between them, nor differ in being post-simulation
// reads: the earlier reads are those of the read table (RDFLN), placed by
// the statement table (kind "rd", IGTBN the read's number, IGLNO its line,
// IGPOSTSIM its letter).
void KRSRWD(std::string_view kind, const StatementInputs& in, bool& eof, CheckedWrite& write,
            Status& st);
// An extra statement of the Command file.
void KRSRWD(std::string_view kind, bool& eof, CheckedWrite& write, Status& st);

// How the model compiler has the action written; the extra statements of
// the Command file take the defaults.  actions_file: the action's header
// record ("3t" or "me") is written (off, a read of a set mapping by
// element names would become program lines, which no routine of this
// program takes).  update_mode: a READ ("rd") is compiled as the WRITE of
// its coefficient's updated values ("wr", or "wm" for a set mapping read
// BY_ELEMENTS): long name "Updated value", no labelling.
struct ActionSwitches {
  bool extras = true;
  bool actions_file = true;
  bool update_mode = false;
};

// Writes the action of the statement checked last (its token records) on
// the EXS unit: the "3t" header, the statement record with entry `entry`,
// the main record and the records that follow it.  postsim is the
// statement's resolved letter, "y" or "n".  A READ also gives back how its
// arguments are addressed, per argument (0 beyond the last): a whole
// object its argument sets; otherwise an index its declared set and an
// element minus its number, or, through subset maps, an index its
// quantifier's set and an element its number.
void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, const ActionSwitches& switches, Extents7& descriptors, Status& st);
// An extra statement of the Command file.
void KRCD3T(int32_t exs_unit, int32_t entry, std::string_view kind, const CheckedWrite& write,
            char postsim, Status& st);

}  // namespace morvick

#endif
