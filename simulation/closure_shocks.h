// Closure and shocks of a simulation: the reset before the preliminary
// pass, the sizes of the condensed system, the lists of condensed and
// backsolved variables, and the closure and shocks read from the shock
// work file.
//
// The shock work file holds, in this order, the pointer lists "OREX"
// (exogenous), "ORND" (endogenous) and "SHCK" (shocked) over the condensed
// variables, the one-real header "UVAL" (the U parameter of the sparse
// solver), the record "SHOC" followed by the shock values as chunk
// records, and last the record "SHCI" followed by the shock values of the
// accurate complementarity run.
//
//   KVBPRE({.ncoef = numcs, .letters = letters, ..., .map_starts = z5.SSMPST}, st);
//   KVRESL(swk_unit, kvpf1().u_parameter, st);   // the closure into the unit tables
#ifndef MORVICK_SIMULATION_CLOSURE_SHOCKS_H
#define MORVICK_SIMULATION_CLOSURE_SHOCKS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The number of subtotal results of the simulation (set by the main
// program from the subtotal statements counted at start-up).
struct KVSUBT1 {
  int32_t word1 = 0;
};
inline int32_t& kvsubt1() { return ctx().part<KVSUBT1>().word1; }

// The used lengths of the closure's lists in the unit tables (EXLST,
// ENDLST, SHLST of ZXINC5) and TSHOCK, the number of shocked components
// (entries of SHOCK in use).
struct ClosureCounts {
  int32_t nexlst = 0;
  int32_t nendlst = 0;
  int32_t nshlst = 0;
  int32_t TSHOCK = 0;
};
inline ClosureCounts& closure_counts() { return ctx().part<ClosureCounts>(); }

// What is reset before the preliminary pass, which counts it again: the
// size information of coefficients 1..ncoef in the coefficient table and
// the map starts of subsets 1..nsubsets in the set table.  CSDIM runs its
// first index fastest with first dimension csdim_rows.
struct PreliminaryReset {
  int32_t ncoef = 0;
  std::span<const char> letters;  // "y": the coefficient's size is counted
  std::span<int64_t> cswkst;      // CSWKST
  std::span<const int32_t> csnind;
  int32_t csdim_rows = 0;
  std::span<int32_t> csdim;
  int32_t nsubsets = 0;
  std::span<int32_t> map_starts;  // SSMPST
};

// Before the preliminary pass: the totals of KVTPRI and KVTPSI become 0;
// coefficient c gets CSWKST 0 when letters(c) is "y", else -1, and
// CSDIM(c, 1..CSNIND(c)) -1 (size not yet known), the slots above up to 7
// become 1; the map start of every subset becomes 0.
void KVBPRE(const PreliminaryReset& reset, Status& st);
// KVBPRE with the tables' columns one by one.
inline void KVBPRE(int32_t ncoef, std::span<const char> letters, std::span<int64_t> cswkst,
                   std::span<const int32_t> csnind, int32_t csdim_rows,
                   std::span<int32_t> csdim, int32_t nsubsets, std::span<int32_t> ssmpst,
                   Status& st) {
  KVBPRE(PreliminaryReset{.ncoef = ncoef,
                          .letters = letters,
                          .cswkst = cswkst,
                          .csnind = csnind,
                          .csdim_rows = csdim_rows,
                          .csdim = csdim,
                          .nsubsets = nsubsets,
                          .map_starts = ssmpst},
         st);
}

// The variables or the equations of the model as KVPREQ sizes them:
// n objects with nind arguments each, their argument sets one object after
// another in sets, a "y"/"n" letter telling whether the size is computed,
// the status letter ("c" condensed), and the outputs sizes (NCP or NEQ)
// and before (COLBF or ROWBF).
struct CondensedObjects {
  int32_t n = 0;
  std::span<const int32_t> nind;
  std::span<const int32_t> sets;
  std::span<const char> flags;
  std::span<const char> status;
  std::span<int32_t> sizes;
  std::span<int32_t> before;
};

// Sizes of all variables and equations (their sets' sizes from
// set_table), their start positions in the condensed system, its number
// of columns and rows, and the check of both against the matrix
// dimensions mmncol and mmnrow.
void KVPREQ(const CondensedObjects& vars, const CondensedObjects& eqs,
            const SetTableView& set_table, int32_t mmncol, int32_t mmnrow, int32_t& ncol,
            int32_t& nrow, Status& st);
// KVPREQ with the set sizes ssz.
inline void KVPREQ(const CondensedObjects& vars, const CondensedObjects& eqs,
                   std::span<const int32_t> ssz, int32_t mmncol, int32_t mmnrow, int32_t& ncol,
                   int32_t& nrow, Status& st) {
  KVPREQ(vars, eqs, SetTableView{.sizes = ssz}, mmncol, mmnrow, ncol, nrow, st);
}

// Start positions (components of the condensed objects before each) and
// the totals: columns from the variables, rows from the equations.
void KVRCBF(int32_t numvc, std::span<const int32_t> ncp, std::span<const char> vcstat,
            int32_t numeq, std::span<const int32_t> neq, std::span<const char> eqstat,
            std::span<int32_t> colbf, std::span<int32_t> rowbf, int32_t& ncol, int32_t& nrow,
            Status& st);

// Names and component counts of the condensed variables (action "c") or
// of the condensed and backsolved ones ("b"), in variable order; there
// must be expected of them.
void KVCVC(char action, int32_t numvc, TextArrayView vcnam, std::span<const int32_t> ncp,
           std::span<const char> vcstat, int32_t expected, TextArraySpan names,
           std::span<int32_t> counts, Status& st);

// Argument counts (BVCNIN) and argument sets (BVCSTN, at most DBVCSTN) of
// the condensed and backsolved variables, from the variable tables.
void KVBVC1(Status& st);

// Reads the closure and shocks from the shock work file on unit into the
// unit tables (EXCMP, ENDCMP, SHCOMP of the NUMCVC condensed variables
// with CVCNCP components; EXLST, ENDLST, SHLST at most MMNLI entries;
// SHOCK at most MMNSH values) and closure_counts(); the "UVAL" real goes
// to u_parameter.
void KVRESL(int32_t unit, float& u_parameter, Status& st);

}  // namespace morvick

#endif
