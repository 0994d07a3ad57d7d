// The writer of the shock work file: the closure and shocks of a
// simulation in the records its readers expect.
//
// Records, in this order: the pointer lists "OREX" (exogenous), "ORND"
// (endogenous) and "SHCK" (shocked) over the condensed variables as Header
// Array headers; "UVAL", one real (the U parameter of the sparse solver);
// the record "SHOC" followed by the shock values as one-dimensional real
// chunk records; and last the record "SHCI" followed by the same values.
// "SHCI" is last because the accurate complementarity run rewrites the
// values after it, and a sequential write ends the file there.
//
// The lists and shocks come from the Command file's closure and shock
// statements (solution/closure_statements.h), or from a caller that
// makes them itself.
//
//   ShockWorkFile swk{.ncp = ncp, .exogenous = {exo_counts, exo_list}, ...};
//   write_shock_work_file(unit, swk, st);
#ifndef MORVICK_SOLUTION_SHOCK_WORK_FILE_H
#define MORVICK_SOLUTION_SHOCK_WORK_FILE_H

#include <cstdint>
#include <span>

#include "runenv/status.h"

namespace morvick {

// One pointer list over the condensed variables: counts per variable and
// its list entries.
struct ShockWorkList {
  std::span<const int32_t> counts;
  std::span<const int32_t> list;
};

// The closure and shocks written: ncp components per condensed variable
// (the size of ncp is their number), the three lists, the U parameter and
// the shock values, one per shocked component in list order.
struct ShockWorkFile {
  std::span<const int32_t> ncp;
  ShockWorkList exogenous;
  ShockWorkList endogenous;
  ShockWorkList shocked;
  float u_parameter = 0.0f;
  std::span<const float> shocks;
};

// Writes the records on unit, a new unformatted file flagged as a Header
// Array file.  The lists are checked first: a count beyond its variable's
// components or a list shorter than its counts is refused before anything
// is written ("E-Shock work lists inconsistent").
void write_shock_work_file(int32_t unit, const ShockWorkFile& swk, Status& st);

}  // namespace morvick

#endif
