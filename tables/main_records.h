// Named records the main program shares with the subsystems and gives
// their starting values at the start of every run.
//
// They sit in this low layer so that every subsystem that reads or sets
// them (the simulation driver, the run's files, the data statements) can
// reach them by calling down.
//
// Each record is one struct in the process context; member initialisers
// are the load values (zero, false, blank) and the main program's first
// phase sets the starting values.  Words are 1-based where a record is an
// array of words (kvpf1(14) is word 14).
#ifndef MORVICK_TABLES_MAIN_RECORDS_H
#define MORVICK_TABLES_MAIN_RECORDS_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "tables/pass_flags.h"     // KVPREI, KVPOSTSIM1
#include "tables/run_sizes.h"      // KV48OR
#include "tables/set_expressions.h"  // KVBAS1
#include "tables/stores.h"         // KVINCF
#include "tables/simulation_records.h"  // CPLOG1, CPLOG1A, CPLOG5 to CPLOG8, KVRCW1

namespace morvick {

// The main program's status text (ERRMES of unit QXMAIN1).
struct QXMAIN1 {
  Status ERRMES;
};
inline Status& errmes() { return ctx().part<QXMAIN1>().ERRMES; }

// The run driver: current and number of subintervals, pass, steps,
// passes, current and number of multi-step calculations, record-length
// limits and run switches (word 14: reuse pivots).
struct KVPF1 {
  std::array<int32_t, 18> word{};
};
inline int32_t& kvpf1(int w) { return ctx().part<KVPF1>().word[static_cast<std::size_t>(w - 1)]; }

// Where the run driver stands, its words read by name: subinterval K of
// NSUB (words 1 and 2), pass p of the current calculation (word 3; 0 is the
// preliminary pass) and its steps (word 4), multi-step calculation k (word
// 6) of the run's number of calculations (word 7).  The load values are the
// first pass of a run of one step.
struct PassPosition {
  int32_t subinterval = 1;
  int32_t subintervals = 1;
  int32_t pass = 1;
  int32_t steps = 1;
  int32_t calculation = 1;
  int32_t calculations = 1;
};
inline PassPosition pass_position() {
  return {.subinterval = kvpf1(1),
          .subintervals = kvpf1(2),
          .pass = kvpf1(3),
          .steps = kvpf1(4),
          .calculation = kvpf1(6),
          .calculations = kvpf1(7)};
}


// The shock/solution check of the multi-step solution: a problem occurred
// (word 1), the size of the first error (word 2) and the number of errors
// (word 3); the five lines that describe the first problem.
struct SHSOLCHECK1 {
  bool problem = false;
  float error_size = 0.0f;
  int32_t count = 0;
};
struct SHSOLCHECK2 {
  TextArray lines{5, 80};
};

// Word 2 is always the negation of word 1; it gives the preliminary pass.
struct CD9077 {
  std::array<bool, 2> word{};
};
// A copy of the interpreting-solver flag.
struct CINRIL : OneSwitch {};
struct SH0X : OneSwitch {};
// Levels results are wanted.
struct DOLEVL : OneSwitch {};
// PLWENS, PLNZ2 and KVNZBG, the records of the sparse LU solution, are in
// sparse/sparse_records.h.

struct ORSNG {
  std::array<bool, 2> word{};
};

// KVINCF, the initialisation of coefficients, is in tables/stores.h.

// Single switches of the solution and closure options.
struct KVMKOW : OneSwitch {};
struct KVLOWACC : OneSwitch {};
struct KVCLOSPLUSZEROS : OneSwitch {};
struct KVANALPOLCLOSURE : OneSwitch {};
struct KVPIV2LH2 : OneSwitch {};

// Newton's method.
struct NEWTL {
  std::array<bool, 4> word{};
};
struct NEWTC {
  char word1 = ' ';
};
struct NEWTI {
  std::array<int32_t, 2> word{};
};
struct NEWTR {
  float word1 = 0.0f;
};
struct NEWTRPTLOG {
  std::array<bool, 5> word{};
};
struct DELNEWTL {
  std::array<bool, 2> word{};
};

// The model has post-simulation statements; post-simulation processing
// will be done; post-simulation passes 1 to 3 are to be done (DoPostsim).
struct PSIMMOD1 {
  bool has_postsim = false;
  bool do_postsim = false;
  std::array<bool, 3> DoPostsim{};
};

}  // namespace morvick

#endif
