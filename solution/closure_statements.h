// The closure and the shocks of a simulation from the statements of the
// Command file, written as the shock work file that the simulation reads
// (solution/shock_work_file.h).
//
// Closure statements, over the condensed variables:
//   exogenous p_x y(COM,"r1") z 1 3-5 ;     endogenous q ;
//   rest exogenous ;            (or rest endogenous: every component not named)
//   swap p_x = q(COM) ;         (as many exogenous components for endogenous ones)
//   take closure from environment file base ;     (the file's closure, unchanged)
//   modify closure from solution file sim1 ;      (the file's closure, then the
//                                                  statements above change it)
//   use environment file base ;                   (as "take closure from")
// An item is a variable (all its components), a variable followed by
// component numbers (each one of its components, no more of them than it
// has), or a variable with an argument list of sets, subsets and quoted
// elements.  The statements are applied in this order: the file's
// closure, "exogenous" and "endogenous", "rest", then each "swap".
//
// Shock statements, one item each, on exogenous components only, and only
// with a closure statement:
//   shock p_x = 10 ;                    (every component selected)
//   shock y(COM,"r1") = 1 2.5 -3 4 ;    (one value per component, in component order)
//   shock z = select from file SHK header "ZSHK" ;
// The last takes, from the Header Array file bound to the logical file
// SHK, an array of the whole variable's sizes (those of its sets, in
// order; set and element names stored with it must be the variable's),
// and shocks the exogenous ones among those selected (a selection with
// none exogenous is refused unless the option statement "statements to
// shock variable with none exogenous are ok = yes ;" was given).  Every
// other form of shock (on a coefficient, of a rate, a levels target,
// "ashock", "tshock") is refused, naming the form.
//
//   Harwell parameter = 0.25 ;          (the U parameter, 0 < u <= 1; 0.1 without it)
//
// Every fault ends with a message and an "E-" status; nothing is written.
//
//   ClosureVariables vars{.names = z1.CVCNAM, .ncp = ncp, .arguments = args,
//                           .equations = nrow};
//   float u = 0.0f;
//   write_closure_and_shocks(kvun1().swkun, vars, {.files = files}, qxcm(), u, st);
#ifndef MORVICK_SOLUTION_CLOSURE_STATEMENTS_H
#define MORVICK_SOLUTION_CLOSURE_STATEMENTS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "simulation/component_lists.h"
#include "solution/shock_work_file.h"
#include "tables/stores.h"

namespace morvick {

// The condensed variables in their order: names (15 characters), their
// components, their argument sets with the set tables (for items with
// argument lists), and the number of components of the condensed
// equations, which the endogenous components must match.
struct ClosureVariables {
  TextArrayView names;
  std::span<const int32_t> ncp;
  ArgumentTables arguments;
  int64_t equations = 0;
};

// A logical data file that a shock may read, and its actual name.
struct NamedDataFile {
  std::string logical;
  std::string actual;
};

// What the statements may draw on besides the Command-file store.
struct ClosureSources {
  std::span<const NamedDataFile> files;
  bool none_exogenous_ok = false;  // the shock option SH0X
  // The run's check-on-read letters (KVCHEL): the set and element names
  // stored with a shock array must be the variable's unless the set or
  // element check is turned off ('n').
  std::array<char, 4> check_on_read{'f', 'f', 'n', 'n'};
};

// The U parameter of the sparse solver written when the Command file has no
// "Harwell parameter = <u> ;" statement.
inline constexpr float kDefaultUParameter = 0.1f;

// The closure and the shocks: pointer lists over the condensed variables
// (counts per variable; lists with entries for the partly chosen ones
// only) and one shock per shocked component in list order.
struct SimulationClosure {
  std::vector<int32_t> exo_counts, exo_list;
  std::vector<int32_t> endo_counts, endo_list;
  std::vector<int32_t> shock_counts, shock_list;
  std::vector<float> shocks;
  float u_parameter = kDefaultUParameter;  // of the sparse solver

  // The record the shock work file is written from.
  ShockWorkFile work_file(std::span<const int32_t> ncp) const;
};

// Reads the closure, the shock statements and the U parameter ("Harwell
// parameter = <u> ;", 0 < u <= 1) of the store (marking them used) into
// closure.
void read_closure_and_shocks(const ClosureVariables& vars, const ClosureSources& sources,
                             QXCM& cm, SimulationClosure& closure, Status& st);

// read_closure_and_shocks, then the shock work file on unit; u_parameter
// receives the U parameter written.
void write_closure_and_shocks(int32_t unit, const ClosureVariables& vars,
                              const ClosureSources& sources, QXCM& cm, float& u_parameter,
                              Status& st);

// Shocks need a closure: when the store holds a statement of any kind of
// shock but no closure statement, the first such statement is shown and
// refused ("E-Shocks without a closure").  No statement is marked used.
void refuse_shocks_without_closure(const QXCM& cm, Status& st);

}  // namespace morvick

#endif
