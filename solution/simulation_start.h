// The start of a simulation: the top of its Solution file.
//
// The top holds, in this order, the model's variables (VCNM, VCNI, VCSP,
// VCSN, VCS0, VCT0, VCL0), the model's identity (MODL), the verbal
// description (VDSC), the closure of the condensed and backsolved
// variables (VARS/VNCP, OREX, ORND, UVAL, SHCK, PSHK, SHOC), the answers
// (CINA), the cumulatively-retained endogenous components (CMND, PCUM)
// and, in a closure analysis, a zero cumulative solution (CUMS).  The set
// and subset headers follow (STNM ... SSMP), then the argument
// description of the condensed and backsolved variables (VCNA ... VCST).
//
// KVSSIM's actions: "all" everything, "notstss" everything but the set
// and subset headers, "juststss" only those.  Each part is written once
// per run: writing it again is an internal error.
//
//   KVSSIM("juststss", false, 'y', {}, st);   // the set and subset headers
#ifndef MORVICK_SOLUTION_SIMULATION_START_H
#define MORVICK_SOLUTION_SIMULATION_START_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "solution/verbal_description.h"

namespace morvick {

// Which parts of the top of the Solution file this run has written: the
// top ("all", "notstss") and the set headers ("all", "juststss").
// Also whether the CND work file holds the XAC-retained components
// ("SLXR").
struct SolutionTopWritten {
  bool top = false;
  bool sets = false;
  bool slxr = false;
};
inline SolutionTopWritten& solution_top_written() { return ctx().part<SolutionTopWritten>(); }

// One component list over the condensed and backsolved variables: counts
// per variable and list entries (only for variables some but not all of
// whose components are listed).
struct TopList {
  std::span<const int32_t> counts;
  std::span<const int32_t> list;
};

// What the top holds besides the unit tables: the model's identity, the
// closure of the nvar condensed and backsolved variables (names, ncp),
// the U parameter, the shock values (one per shocked component, in list
// order), the cumulative answer, the number of subtotals, the
// cumulatively-retained components and whether this is a closure
// analysis (CUMS is written).
struct SolutionTop {
  std::string_view model_name;
  int32_t version = 0;
  std::string_view model_id;
  int32_t nvar = 0;
  TextArrayView names;
  std::span<const int32_t> ncp;
  TopList exogenous, endogenous, shocked, cumulative;
  float u_parameter = 0.0f;
  std::span<const float> shocks;
  char cum_answer = 'y';
  int32_t subtotals = 0;
  bool closure_analysis = false;
};

// The headers of the top, from VCNM to CUMS, in write type "ha" or "4b".
// The variables come from the unit tables, the description from
// verbal_description().
void write_solution_top(int32_t unit, std::string_view write_type, const SolutionTop& top,
                        Status& st);

// The set and subset headers, with the echo of written headers off (put
// back on every way out).  With ignore_postsim the post-simulation sets
// and subsets are left out.
void write_solution_sets(int32_t unit, std::string_view write_type, bool ignore_postsim,
                         Status& st);

// A policy-closure analysis: the shocks become, component by component of
// the condensed variables, with the current closure (s shocked, y
// exogenous, n endogenous) against the base closure read from the
// Solution file on base_unit:
//   s/n 222, s/s 333, s/y the current shock, y/n 111, y/s the base shock,
//   otherwise not shocked.
// SHCOMP, SHLST, SHOCK and the counts of closure_counts() take them.
void policy_closure_shocks(int32_t base_unit, Status& st);

// What the start of a simulation writes besides the tables: the model's
// identity and how the run solves (for the verbal description).
struct SimulationStartInputs {
  SolutionSummary how;
  std::string_view model_name;
  int32_t version = 0;
  std::string_view model_id;
};

// Start of a simulation on the Solution-file unit (kvun1().slnun) in the
// run's Solution write type.  shocks_on_file: the shock values are read
// from the shock work file (kvun1().swkun) into SHOCK.  cum_answer:
// "y" cumulative results only, "n" none (subtotals may still be kept).
// The closure comes from the unit tables as KVRESL left it.  "all" and
// "notstss" let the user choose the cumulatively-retained (and, when
// extrapolating, the XAC-retained) components, take the verbal
// description, write the top and then, in a closure analysis, end the run
// with "E-Solution contains closure and zero endogenous values", else
// write the CND work file.
void KVSSIM(std::string_view action, bool shocks_on_file, char cum_answer,
            const SimulationStartInputs& in, Status& st);

}  // namespace morvick

#endif
