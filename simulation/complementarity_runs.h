// The two runs of a subinterval of a model with complementarities: the
// approximate Euler run that watches the components' states and the
// accurate run with the closure those states imply.
//
// KVCPEP rebuilds the approximate run's closure lists from its flag
// strings (the accurate run of the previous subinterval changed them);
// KVCPPR switches the main program's settings into the approximate run
// ("approx") and back to the user's ("accurate").
//
//   KVCPEP(z5.CPXNAP, z5.CPSHAP, lists, st);
//   KVCPPR("approx", inputs, settings, st);
#ifndef MORVICK_SIMULATION_COMPLEMENTARITY_RUNS_H
#define MORVICK_SIMULATION_COMPLEMENTARITY_RUNS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "simulation/closure_lists.h"

namespace morvick {

// cpxnap: "x" exogenous / "n" endogenous, cpshap: "y" shocked / "n" not,
// one character per component of the condensed model, variables in order.
// Any other character is an internal error ("E-Unexpected CPXNAP
// character X" / "... CPSHAP ..."); SSCTL's errors come back in st.
void KVCPEP(std::string_view cpxnap, std::string_view cpshap, ClosureLists& lists, Status& st);

// The main program's settings that KVCPPR changes in place.
struct ComplementarityRunSettings {
  std::string method = std::string(6, ' ');
  int32_t nsteps = 0;                 // step counts in use (kvpf1().calculations)
  std::array<int32_t, 3> steps{};
  int32_t calculations = 1;           // rounds of the multi-step loop
  bool final_one_pass = false;        // the extra final calculation is one pass
  bool auto_accuracy = false;         // KVRCW1's automatic_accuracy
  bool first_calculation = false;     // the first-calculation switch
  bool writes = false;                // this run does the model's writes
  bool displays = false;              // ... and displays
};

// What KVCPPR reads only.
struct ComplementarityRunInputs {
  int32_t approx_steps = -1;          // "complementarity steps_approx_run"
  bool no_accurate_run = false;       // CPNoAccurateRun
  bool displays_all_steps = false;
  bool terminal_writes_all_steps = false;
  bool levels_results = true;         // DOLEVL
  bool existing_equations_and_bcv = false;  // kvpf1().existing_equations_and_bcv
  int32_t subinterval_entries = 1;
};

// The user's settings KVCPPR "approx" saves on the first subinterval, kept
// for the whole run.
struct ComplementaritySaved {
  int32_t calculations = 0;
  bool final_one_pass = false;
  bool writes = false;
  bool displays = false;
  int32_t total_steps = 0;
};
inline ComplementaritySaved& complementarity_saved() {
  return ctx().part<ComplementaritySaved>();
}

// which "approx" or "accurate"; anything else "E-Unexpected WHICH"
// (internal).  "accurate" takes the method, step counts and automatic
// accuracy from CPUserMethod, CPIN1 and CPUserAutoAcc.
void KVCPPR(std::string_view which, const ComplementarityRunInputs& in,
            ComplementarityRunSettings& s, Status& st);

}  // namespace morvick

#endif
