// The description of an LHS column for messages (EQDVLH): the variable and
// component the column stands for, as the variable's name with the
// elements of the component's arguments ("x(e1,e2)"), or as plain text
// ("Variable \"x\", component number 3").
//
// Columns are numbered from 1 in the order of the variables, and within a
// variable in the order of its components that are columns: NCOL(i) of
// its NCP(i) components; a variable only partly in the LHS lists the
// component numbers of its columns in CMPLIST, after the lists of the
// earlier partly included variables.
//
//   ColumnTables t{...};
//   std::string d(160, ' ');  int32_t len = 0;
//   EQDVLH(7, t, true, true, true, d, len, st);
#ifndef MORVICK_SPARSE_COLUMN_DESCRIPTIONS_H
#define MORVICK_SPARSE_COLUMN_DESCRIPTIONS_H

#include <cstdint>
#include <span>
#include <string>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The variables of the LHS columns, with the set and element tables that
// the element form of a description reads.  CVCTP is each variable's type
// letter ('p' or 'c'), which the refinement warnings read.
struct ColumnTables {
  int32_t NVAR = 0;
  TextArrayView VCNAM;
  std::span<const int32_t> NCP;
  std::span<const int32_t> NCOL;
  std::span<const int32_t> CMPLIST;
  std::span<const char> CVCTP;
  std::span<const int32_t> VCNIND;
  std::span<const int32_t> VCSTN;
  SetTableView sets{};  // sizes, first positions, element status and names
};

// The element form when the three switches are all true, else the plain
// form.  COLDESC keeps its declared length (its size).
void EQDVLH(int32_t COLNO, const ColumnTables& t, bool switch1, bool switch2, bool switch3,
            std::string& COLDESC, int32_t& COLDESCLEN, Status& st);

}  // namespace morvick

#endif
