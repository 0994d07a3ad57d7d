// Around the steps of a multi-step calculation: the results of the last
// step into the simulation results (KVETSP), the end-of-subinterval
// solutions carried to the previous-solution work file (KVCEPS) and the
// Newton decision before each step (KVNEWT).
#ifndef MORVICK_SIMULATION_STEP_RESULTS_H
#define MORVICK_SIMULATION_STEP_RESULTS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"
#include "simulation/pass_shocks.h"

namespace morvick {

// The end-of-step solution ENDSOL (the condensed "c" and backsolved "b"
// variables' components in variable order) into SIMRES from each
// variable's VCWKST; "B" variables get zeros in the interpreting solver,
// "o" and other variables are skipped.  numvc variables.
void KVETSP(int32_t numvc, std::span<const char> vcstat, std::span<const int64_t> vcwkst,
            std::span<const float> endsol, std::span<float> simres, Status& st);

// At the start of a subinterval: PNSUN gets zero solutions at the first
// subinterval (unless copy_always), else a copy of the solutions on ENSUN
// (subtotals 1..nsubtotals then the cumulative one, numbered 0), marked
// with the subinterval (current one with complementarities, else the one
// before).  values is the work array (at least values_per_solution).
void KVCEPS(std::span<float> values, int32_t ensun, int32_t pnsun, bool ensun_open,
            bool pnsun_open, int32_t values_per_solution, int32_t nsubtotals,
            bool complementarities, bool copy_always, int32_t subinterval, Status& st);

// KVNEWT's answer: 'u' the usual shocks, 'c' the usual shocks with a
// Newton correction, 'n' no Newton step on this pass.
struct NewtonAnswer {
  char letter = ' ';
};

struct NewtonDecision {
  bool this_step = true;  // do Newton this step
  NewtonAnswer answer;
  int32_t corrections = 0;  // further Newton corrections
};

// no_newton: the no-Newton switch; wanted: Newton is wanted; active: the
// Newton-active flag; newton_run: the run's Newton flag.  planned_passes
// grows by the corrections.  kmstsl/nmstsl: the calculation and their
// number (beyond the last is the extrapolating pass).
void KVNEWT(bool no_newton, bool wanted, bool active, int32_t pass, int32_t& planned_passes,
            std::string_view method, int32_t kmstsl, int32_t nmstsl, bool preliminary,
            bool newton_run, NewtonDecision& decision, Status& st);

// The shock mode of a pass from KVNEWT's answer: "u" and "n" give the usual
// shocks, "c" the usual shocks with the correction.  The correction alone
// (mode 'n') is chosen by the pass loop for the further correction passes,
// never from an answer.
NewtonMode shock_mode_of(NewtonAnswer answer);

}  // namespace morvick

#endif
