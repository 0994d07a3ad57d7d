// The states of the components of one complementarity and what follows
// from them.
//
// A complementarity ties a variable X (its levels values) with a lower
// bound L, an upper bound U or both to an expression E.  With D = X - E a
// component is in state 1 (X at its lower bound, D < L), state 2 (the
// expression is zero, L <= D <= U) or state 3 (X at its upper bound,
// D > U); a component exactly on a boundary is in state 2.
//
// KVCPS1 judges one complementarity for one action of KVCPSC: it finds the
// state of every component before and after the stretch being judged,
// counts and reports the changes, decides at the last complementarity of
// an "end-step" whether the step is redone, and at "acc" makes the closure
// swaps and new shocks of the accurate run.  KVCTRI, KVUTV and KVCPLV copy
// the values KVCPSC gathers for it.
//
//   ComplementarityStep c{.action = "end-step", .name = name, ...};
//   KVCPS1(c, closure, texts, st);
#ifndef MORVICK_SIMULATION_COMPLEMENTARITY_STATES_H
#define MORVICK_SIMULATION_COMPLEMENTARITY_STATES_H

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/closure_lists.h"
#include "simulation/component_lists.h"

namespace morvick {

// A new shock of the accurate run (see merge_new_shocks).
struct NewShock {
  int64_t position;
  int32_t before;
  float value;
};

// What KVCPS1 keeps between calls, and the two flags of KVCPSC that it
// sets and reads.
struct ComplementarityStateRecord {
  int32_t change_count = 0;                          // over the complementarities of one call
  std::array<std::array<int32_t, 3>, 3> counts{};    // [pre state - 1][post state - 1]
  std::vector<char> closeness;                       // 3 per component at "end-subint"
  bool errors = false;                               // a state or bound error was found
  bool summary = false;                              // "end-subint" writes the summaries
  // "acc": the new shocks of each of the four variables that may gain
  // them, kept between calls so that their room is reused.
  std::array<std::vector<NewShock>, 4> new_shocks;
};
inline ComplementarityStateRecord& complementarity_states() {
  return ctx().part<ComplementarityStateRecord>();
}

// One complementarity as KVCPSC hands it over.  The value sections hold one
// value per component in the complementarity's order (first set fastest):
// x0/e0/l0/u0 before, x1/e1/l1/u1 after the stretch judged; l and u are
// read only when the bound type has that bound.  Condensed numbers are
// 1-based ranks among the condensed variables, 0 for none.
struct ComplementarityStep {
  std::string_view action;
  std::string_view name;                  // 20 characters
  int32_t i = 1;                          // this complementarity
  int32_t ncomp = 1;                      // the number of complementarities
  char bound_type = 'L';                  // "L", "U" or "B"
  bool lower_is_var = false;              // the bound is a levels variable
  bool upper_is_var = false;
  int32_t lower_var = 0;                  // condensed number of that variable
  int32_t upper_var = 0;
  int32_t lower_diff = 0;                 // condensed number of the difference variable
  int32_t upper_diff = 0;
  Extents7 sizes{1, 1, 1, 1, 1, 1, 1};  // of the complementarity's sets
  std::span<const float> x0, e0, x1, e1, l0, l1, u0, u1;
  int32_t var = 0;                        // condensed numbers of the complementarity,
  int32_t exp = 0;                        // expression and dummy variables
  int32_t dummy = 0;
  int32_t var_number = 0;                 // the complementarity variable in the variable tables
  std::string_view var_name;
  char var_type = 'c';                    // 'p' a percentage-change variable
  char exp_type = 'c';
  float target = 0.0f;                    // for the expression
  std::span<const int32_t> map;           // components' positions in the complementarity variable
  std::span<const int32_t> lower_map;     // ... in a bound variable (when it is one)
  std::span<const int32_t> upper_map;
  int32_t step = 1;                       // within the approximate run
  bool states_may_change = false;
  float eactol = 2.0E-5f;                 // CPEACTOL
  float bactol = 2.0E-5f;                 // CPBACTOL
};

// The closure and shocks of the condensed system (flags one character per
// component, condensed variable v from position before(v) + 1), CPCST with
// the offset of this complementarity, and STARR for the CPINFO values.
struct ComplementarityClosure {
  ClosureLists lists;                     // counts per variable change; lists unread
  std::span<const int32_t> before;
  std::span<char> xflags;                 // "x" exogenous, "n" endogenous
  std::span<char> shflags;                // "y" shocked, "n" not
  int32_t mmshk = 0;                      // allocated size of the shocks
  int32_t nshock = 0;                     // shocks in use (in and out)
  std::span<float> shocks;
  std::span<char> cpcst;
  int64_t cpcst_offset = 0;
  std::span<float> starr;                 // components x CPINFO elements
};

// The variable tables that give a component's element text, and the set
// tables of their arguments (sizes, first positions, element names and
// status).  Empty vcnam: no element texts.
struct ElementTextTables {
  int32_t nvc = 0;
  TextArrayView vcnam{};
  std::span<const int32_t> vcnind{};
  std::span<const int32_t> vcstn{};
  SetTableView sets{};
};

void KVCPS1(const ComplementarityStep& c, ComplementarityClosure& cl, const ElementTextTables& et,
            Status& st);

// The CPINFO elements of a bound type, in order (debug option 181 its own
// order); 8 for "L" and "U", 10 for "B".
std::vector<std::string_view> cpinfo_elements(char bound_type, bool debug_order);

// New shocks of one complementarity into the shock values: each new shock
// is (its flag position, the number of existing shocks before it, value);
// entries sorted by flag position, or given as runs that one after another
// are.  The existing values move up in one pass from the back; the result
// is the order of the shocked components.
void merge_new_shocks(std::span<const NewShock> added, std::span<float> shocks, int32_t& nshock);
void merge_new_shocks(std::span<const std::span<const NewShock>> runs, std::span<float> shocks,
                      int32_t& nshock);

// The current (KVCTRI) or updated (KVUTV) values of coefficient csno into
// vector from position; in a generated program only, else nothing.  The
// three settings of KVCTRI are passed on to the copy (KVCPSC gives 1, 0, 1).
void KVCTRI(int32_t csno, int64_t length, std::span<float> vector, int64_t position,
            int64_t integer_length, std::span<int32_t> integer_vector, int64_t integer_first,
            Status& st);
void KVUTV(int32_t csno, int64_t length, std::span<float> vector, int64_t position, Status& st);

// The levels values of the variable whose levels coefficient is csno out of
// the pre-simulation levels vector (variables with status "c" or "b" and a
// levels coefficient, in variable order): destination(p + k) for k = 1..n
// from component map(k) (with use_map) or k of that variable.
struct LevelsTables {
  std::span<const int32_t> csdif;
  int32_t numvc = 0;
  std::span<const char> vcstat;
  std::span<const int32_t> ncp;
  std::span<const int32_t> vclev;
};
void KVCPLV(int32_t csno, bool use_map, int32_t n, std::span<const float> levels,
            int64_t dest_size, std::span<float> dest, int64_t p, const LevelsTables& t,
            std::span<const int32_t> map, Status& st);

}  // namespace morvick

#endif
