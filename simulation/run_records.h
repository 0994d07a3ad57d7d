// The simulation run records: the state a simulation carries between the
// main program and the operations of the simulation driver.
//
// Complementarity records (the first six also in tables/simulation_records.h,
// which the option reader and the data statements read from below):
//
//   CPLOG2   redoing_step (CPRDOS): the current step of the approximate
//            run is being redone; variable_step_length (CPVRSL): the
//            approximate run controls its own step lengths;
//   CPLOG3   CPRedoLonger: redo the step once more, slightly longer;
//   CPLOG4   CPUserAutoAcc: automatic accuracy as the user set it;
//   CPLOG9   change_this_step (CPChangeThisStep), change_last_step
//            (CPChangeLastStep): a state change was reported in this or the
//            previous step;
//   CPCH1    CPUserMethod: the method as the user chose it ("euler ", ...);
//   CPCH2    CPApproxAsSubtot: " " no, "f" first or "l" last subtotal;
//   CPIN1    user_calculations (CPUserNSteps), user_steps (CPUserSteps):
//            the user's step counts;
//   CPDBL1   CPChangeFraction: the smallest part of the step at which a
//            component changed state (1.0 when none did);
//   CPDBL2   step_fraction (CPStepFraction), done_fraction
//            (CPDoneFraction), end_fraction (CPEndFraction): fractions of
//            the approximate run;
//   CPDBL3   CPNominalStep: CPStepFraction at the head of the calculation.
//
// Range-check record: KVRCW2's initial_range_test is the range test of
// initial values ("n" when range checks are off; the pass plan reads it),
// its updated_range_test that of updated values.  KVRCW1 is in tables/.
//
// Every record is zero, false or blank at load; the main program gives them
// their starting values at start-up (includes/initial_values.cpp).  No
// operation keeps a copy: each reads the current values when called.
//
//   if (cplog9().change_this_step) ...                 // a state change in this step
//   cpdbl2().done_fraction += cpdbl2().step_fraction;  // the step is done
#ifndef MORVICK_SIMULATION_RUN_RECORDS_H
#define MORVICK_SIMULATION_RUN_RECORDS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "tables/simulation_records.h"

namespace morvick {

// The steps of the approximate run, in word order (the word number first).
struct CPLOG2 {
  bool redoing_step = false;          // 1 CPRDOS
  bool variable_step_length = false;  // 2 CPVRSL
};
inline CPLOG2& cplog2() { return ctx().part<CPLOG2>(); }

struct CPLOG3 : OneSwitch {};
// CPRedoLonger.
inline bool& cplog3() { return ctx().part<CPLOG3>().word1; }

struct CPLOG4 : OneSwitch {};
// CPUserAutoAcc.
inline bool& cplog4() { return ctx().part<CPLOG4>().word1; }

// The state changes of the approximate run's steps, in word order (the
// word number first).
struct CPLOG9 {
  bool change_this_step = false;  // 1 CPChangeThisStep
  bool change_last_step = false;  // 2 CPChangeLastStep
};
inline CPLOG9& cplog9() { return ctx().part<CPLOG9>(); }

struct CPCH1 {
  std::string word1 = std::string(6, ' ');
};
// CPUserMethod, 6 characters.
inline std::string& cpch1() { return ctx().part<CPCH1>().word1; }

struct CPCH2 {
  char word1 = ' ';
};
// CPApproxAsSubtot.
inline char& cpch2() { return ctx().part<CPCH2>().word1; }

// The step counts the user gave, in word order (the word number first):
// filled at set-up, restored by KVCPPR "accurate".
struct CPIN1 {
  int32_t user_calculations = 0;         // 1 CPUserNSteps: how many step counts (1 to 3)
  std::array<int32_t, 3> user_steps{};  // 2 to 4 CPUserSteps: the step counts, in order
};
inline CPIN1& cpin1() { return ctx().part<CPIN1>(); }

struct CPDBL1 {
  double word1 = 0.0;
};
// CPChangeFraction.
inline double& cpdbl1() { return ctx().part<CPDBL1>().word1; }

// The fractions of an approximate run that controls its own step lengths,
// in word order (the word number first).
struct CPDBL2 {
  double step_fraction = 0.0;  // 1 CPStepFraction: the length of the current step
  double done_fraction = 0.0;  // 2 CPDoneFraction: done before the current step
  double end_fraction = 0.0;   // 3 CPEndFraction: done at the end of the current step
                               //   when it is not redone
};
inline CPDBL2& cpdbl2() { return ctx().part<CPDBL2>(); }

struct CPDBL3 {
  double word1 = 0.0;
};
// CPNominalStep.
inline double& cpdbl3() { return ctx().part<CPDBL3>().word1; }

// The range tests of the simulation options, in character order (the
// character number first).
struct KVRCW2 {
  char initial_range_test = ' ';  // 1 'y' yes, 'n' no, 'w' warn
  char updated_range_test = ' ';  // 2 'u' updated, 'e' extrapolated, 'b' both, 'n', 'w'
};
inline KVRCW2& kvrcw2() { return ctx().part<KVRCW2>(); }

}  // namespace morvick

#endif
