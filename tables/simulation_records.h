// The simulation run records that layers below the simulation driver read
// or set: the complementarity switches of the option reader and of the data
// statements, and the automatic-accuracy and range-check record.
//
//   CPLOG1   accurate_run (CPAccurateRun): the accurate run of the
//            current subinterval is being done; approximate_run
//            (CPApproxRun): its approximate run is being done;
//   CPLOG1A  CPAccuratePassDone: the accurate run has completed its first
//            pass (true from start-up in a servant);
//   CPLOG5   CPRedoSteps: steps of the approximate run may be redone;
//   CPLOG6   CPStateErrFatal: state or bound errors after the accurate run
//            stop the run;
//   CPLOG7   CPNoAccurateRun: no accurate run follows the approximate one;
//   CPLOG8   CPSubtotApprox: subtotals are calculated on the approximate run;
//   KVRCW1   the automatic-accuracy switch; the print limit and the count
//            of range-check warnings for initial, updated and
//            extrapolated values.
//
// The other records of the family (CPLOG2 to CPLOG4, CPLOG9, CPCH1, CPCH2,
// CPIN1, CPDBL1 to CPDBL3, KVRCW2) are read only from the simulation driver
// upwards and sit in simulation/run_records.h, which includes this file.
//
// Every record is zero (false) at load; the main program gives them their
// starting values at start-up (includes/initial_values.cpp).
//
//   if (cplog1().accurate_run && !cplog1a()) ...  // first pass of the accurate run
//   kvrcw1().initial.count += 1;        // one more warning on initial values
#ifndef MORVICK_TABLES_SIMULATION_RECORDS_H
#define MORVICK_TABLES_SIMULATION_RECORDS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// The run of the current subinterval of a complementarity simulation, in
// word order (the word number first).
struct CPLOG1 {
  bool accurate_run = false;     // 1 CPAccurateRun
  bool approximate_run = false;  // 2 CPApproxRun
};
inline CPLOG1& cplog1() { return ctx().part<CPLOG1>(); }

struct CPLOG1A : OneSwitch {};
// CPAccuratePassDone.
inline bool& cplog1a() { return ctx().part<CPLOG1A>().word1; }

struct CPLOG5 : OneSwitch {};
// CPRedoSteps.
inline bool& cplog5() { return ctx().part<CPLOG5>().word1; }

struct CPLOG6 : OneSwitch {};
// CPStateErrFatal.
inline bool& cplog6() { return ctx().part<CPLOG6>().word1; }

struct CPLOG7 : OneSwitch {};
// CPNoAccurateRun.
inline bool& cplog7() { return ctx().part<CPLOG7>().word1; }

struct CPLOG8 : OneSwitch {};
// CPSubtotApprox.
inline bool& cplog8() { return ctx().part<CPLOG8>().word1; }

// The print limit and the count of the range-check warnings on one kind
// of value.
struct RangeCheckWarnings {
  int32_t print_limit = 0;
  int32_t count = 0;

  bool operator==(const RangeCheckWarnings&) const = default;
};

// The automatic-accuracy switch and the range-check warnings, in word
// order (the word number first).  The simulation options set the switch;
// KVIRWA sets the print limits to 5 and the counts to 0.
struct KVRCW1 {
  bool automatic_accuracy = false;  // 1
  RangeCheckWarnings initial;       // 2 and 3 on initial values
  RangeCheckWarnings updated;       // 4 and 5 on updated values
  RangeCheckWarnings extrapolated;  // 6 and 7 on extrapolated values

  bool operator==(const KVRCW1&) const = default;
};
inline KVRCW1& kvrcw1() { return ctx().part<KVRCW1>(); }

}  // namespace morvick

#endif
