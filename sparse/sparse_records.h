// Named records of the sparse linear solution that the main program
// shares: the run's count of equations not satisfied accurately, the
// singular-matrix flag, the minimum and present lengths of the LU work
// arrays, and the iteration record of the solves.
//
// Each is one struct in the process context; member initialisers are the
// load values, the main program's first phase sets the starting values
// (includes/initial_values.cpp).
//
//   plwens().word1 += count;   // equations not satisfied very accurately
//   kvsin1().word1 = 1;        // the LHS matrix is singular
#ifndef MORVICK_SPARSE_SPARSE_RECORDS_H
#define MORVICK_SPARSE_SPARSE_RECORDS_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// Warnings about equations not satisfied accurately: word 1 counts, over
// the whole run, the equations the residual check found not satisfied
// very accurately (also those whose warning was suppressed).
struct PLWENS {
  int32_t word1 = 0;
  int32_t word2 = 0;
};
inline PLWENS& plwens() { return ctx().part<PLWENS>(); }

// The singular-LHS flag: 1 once a singular left-hand-side matrix has been
// reported.
struct KVSIN1 {
  int32_t word1 = 0;
};
inline KVSIN1& kvsin1() { return ctx().part<KVSIN1>(); }

// Minimum lengths of the sparse-LU work arrays for successful completion.
struct PLNZ2 {
  int32_t MINNZ = 0;
  int32_t MINNZ1 = 0;
  int32_t MINNZ2 = 0;
};

// The lengths of the sparse-LU work arrays actually used, and the nonzero
// count of the second MA48 phase, in word order; the memory report takes
// them.  Nothing here sets them: they stay at their start values.
struct KVNZBG {
  int32_t MMNZUSE = 0;   // 1 of the row indices
  int32_t MMNZ1USE = 0;  // 2 of the values
  int32_t MMNZ2USE = 0;  // 3 of the column indices
  int32_t LHSNZBIG = 0;  // 4
};

// The iteration record of the solves (MA28H): the iteration limit of
// the program's refinement, the corrections accepted and the largest
// element of the last correction in the last solve, and XGIVEN (1: the
// solution vector already holds a starting solution; honoured in M28
// mode only).
struct MA28H {
  int32_t ITRLIM = 10;
  int32_t ITRDONE = 0;
  float CORRMAX = 0.0f;
  int32_t XGIVEN = 0;
};
inline MA28H& ma28h() { return ctx().part<MA28H>(); }

}  // namespace morvick

#endif
