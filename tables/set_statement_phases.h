// The two halves of KVST (tables/set_statements.cpp: records, pass gate,
// size and completion; tables/set_element_names.cpp: the element phase)
// and what the first hands to the second.  Not for other callers.
#ifndef MORVICK_TABLES_SET_STATEMENT_PHASES_H
#define MORVICK_TABLES_SET_STATEMENT_PHASES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/set_statements.h"

namespace morvick::set_statement {

inline constexpr std::string_view kName = "KVST";

// The set record of one SET statement, as read.
struct SetRecord {
  char tag[4];
  int32_t N1;
  char SETNAME[12];
  int32_t SZUB0;
  char TYPE;
  char SZST;
  char ELST;
  int32_t ELFN;
  char ELHD[4];
  int32_t ISIN;
  int32_t IEIN;
  int32_t SZCN;
  int32_t ISCN;
  int32_t IECN;
  char ISTEM[6];
  char SETCND;
  int32_t OPSET1;
  int32_t OPSET2;
  int32_t ISCOMP;
  char POSTSIM;

  std::string_view name() const { return {SETNAME, sizeof SETNAME}; }
  std::string_view header() const { return {ELHD, sizeof ELHD}; }
  std::string_view stem() const { return {ISTEM, sizeof ISTEM}; }
};

// KVST's arguments and the values its size phase leaves for the element
// phase.
// SETNO holds the statement's set number once the records are checked.
struct Statement : SetStatementCall {
  explicit Statement(const SetStatementCall& call) : SetStatementCall(call) {}

  int32_t unit = 0;   // the Auxiliary Statement file the records are read from
  int32_t nsets = 0;  // set numbers 1..nsets are valid in every set array
  SetRecord r{};
  bool prelim = false;     // this is the preliminary pass
  bool postsim2 = false;   // this is post-simulation pass 2
  int32_t OLD = -1;        // SSZ(SETNO) on entry
  int32_t FIRST = 0;       // first element number of an intertemporal set
  int64_t NFOUND = 0;      // names at the header (ELST "r")

  bool valid_set(int32_t s) const { return s >= 1 && s <= nsets; }
  // The set tables as the set expressions read them.
  SetTableView sets() const {
    return {.count = NUMST, .names = STNM, .sizes = SSZ, .first_positions = ELAD};
  }
  int32_t& ssz(int32_t s) const { return SSZ[static_cast<std::size_t>(s - 1)]; }
  int32_t& elad(int32_t s) const { return ELAD[static_cast<std::size_t>(s - 1)]; }
};

// For the generated program's fetch of the values of object C named by the
// record (C > 0 coefficient C, C < 0 variable -C): one beyond the table's
// room or the model's objects is the statement file's fault ("E - csno out
// of range" / "E - vcno out of range").  False on failure (status set).
bool object_on_file(const Statement& s, int32_t C, Status& st);

// The set's expression evaluated (KVSTEXP, with the element names when
// names): whether it was done and the size it gives.  False on failure
// (status set, trace written).
bool evaluate_expression(Statement& s, bool names, bool& done, int32_t& size, Status& st);

// The element phase: the set's position in the element store and its
// names.  False on failure (status set, trace written).
bool element_phase(Statement& s, Status& st);

}  // namespace morvick::set_statement

#endif
