// Named records the main program shares with the subsystems and gives
// their starting values at the start of every run.
//
// They sit in this low layer so that every subsystem that reads or sets
// them (the simulation driver, the run's files, the data statements) can
// reach them by calling down.
//
// Each record is one struct in the process context; member initialisers
// are the load values (zero, false, blank) and the main program's first
// phase sets the starting values.  A record of several words is a struct
// of named fields in word order, the word number first in the comment
// beside each field (NEWTL's word 1 is ask_at_terminal); a word is read by
// its name, never by its number.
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

// The run driver: where the run stands in its subintervals, calculations,
// passes and steps, the record-length limits and the run switches; its
// words in their order (the word number first):
struct KVPF1 {
  int32_t subinterval = 0;             // 1 KSINT, the current subinterval
  int32_t subintervals = 0;            // 2 NSUBINT, the number of subintervals
  int32_t pass = 0;                    // 3 the current pass; 0 is the preliminary pass
  int32_t steps = 0;                   // 4 the steps of the current calculation
  int32_t passes = 0;                  // 5 NPASS, its number of passes
  int32_t calculation = 0;             // 6 KMSTSL, the current multi-step calculation
  int32_t calculations = 0;            // 7 NMSTSL, the number of multi-step calculations
  int32_t integer_record_limit = 0;    // 8 MMRLI, set with the options; nothing reads it
  int32_t real_record_limit = 0;       // 9 MMRLR, given to the data statements
  int32_t character_record_limit = 0;  // 10 MMRLCH, set with the options; nothing reads it
  bool report_cpu_times = false;       // 11 the CPU and elapsed-time lines (CPU)
  bool select_xac_later = false;       // 12 XAC-retained variables chosen at the terminal (SVX)
  bool discard_solution = false;       // 13 the Solution file is not kept (nothing sets it)
  bool reuse_pivots = false;           // 14 (NRP clears it)
  bool iterative_refinement = false;   // 15 of the solutions (NIR clears it)
  bool warn_equations_solved = false;  // 16 how well the equations are solved (NWE clears it)
  bool existing_equations_and_bcv = false;  // 17 USOEBC: the run starts from existing
                                            // Equations and BCV (existing SLC) files
  float u_parameter = 0.0f;            // 18 the U parameter of the sparse solver
};
inline KVPF1& kvpf1() { return ctx().part<KVPF1>(); }

// Where the run driver stands, as a value a pass hands down: subinterval K
// of NSUB, pass p of the current calculation (0 is the preliminary pass)
// and its steps, multi-step calculation k of the run's number of
// calculations.  The load values are the first pass of a run of one step.
struct PassPosition {
  int32_t subinterval = 1;
  int32_t subintervals = 1;
  int32_t pass = 1;
  int32_t steps = 1;
  int32_t calculation = 1;
  int32_t calculations = 1;
};
inline PassPosition pass_position() {
  return {.subinterval = kvpf1().subinterval,
          .subintervals = kvpf1().subintervals,
          .pass = kvpf1().pass,
          .steps = kvpf1().steps,
          .calculation = kvpf1().calculation,
          .calculations = kvpf1().calculations};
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

// Whether the run makes a preliminary pass, in word order (the word number
// first); the second is always the negation of the first.
struct CD9077 {
  bool no_preliminary = false;      // 1 nothing reads it
  bool preliminary_wanted = false;  // 2 gives KVPREI's wanted and E2WK's wanted
};
inline CD9077& cd9077() { return ctx().part<CD9077>(); }
// A copy of the interpreting-solver flag.
struct CINRIL : OneSwitch {};
struct SH0X : OneSwitch {};
// Levels results are wanted.
struct DOLEVL : OneSwitch {};
// PLWENS, PLNZ2 and KVNZBG, the records of the sparse LU solution, are in
// sparse/sparse_records.h.

// Two switches of the multi-step loop and the solver, in word order (the
// word number first).
struct ORSNG {
  bool final_one_pass = false;              // 1 the extra final calculation is one pass
                                            //   (KVCPPR); the loop skips a calculation
                                            //   beyond the run's number when it is set
  bool solve_modified_if_singular = false;  // 2 "structurally singular solve modified
                                            //   equations = yes"
};
inline ORSNG& orsng() { return ctx().part<ORSNG>(); }

// KVINCF, the initialisation of coefficients, is in tables/stores.h.

// Single switches of the solution and closure options.
struct KVMKOW : OneSwitch {};
struct KVLOWACC : OneSwitch {};
struct KVCLOSPLUSZEROS : OneSwitch {};
struct KVANALPOLCLOSURE : OneSwitch {};
struct KVPIV2LH2 : OneSwitch {};

// Newton's method: its switches, in word order (the word number first).
struct NEWTL {
  bool ask_at_terminal = false;  // 1 ask the Newton questions at the terminal (else the
                                 //   answers of NEWTC and NEWTI)
  bool newton_option = false;    // 2 the run's Newton option, set by the main program
  bool nwt_statement = false;    // 3 "nwt = yes" among the Command file's options
  bool method_newton = false;    // 4 "method = newton"

  bool operator==(const NEWTL&) const = default;
};
inline NEWTL& newtl() { return ctx().part<NEWTL>(); }
struct NEWTC {
  char word1 = ' ';
};
// The Newton corrections of a run without terminal questions, in word
// order (the word number first).
struct NEWTI {
  int32_t steps_per_euler = 0;     // 1 after each Euler step ("newton steps-per-euler")
  int32_t extra_steps_at_end = 0;  // 2 more after the last one ("newton extra-steps-at-end")

  bool operator==(const NEWTI&) const = default;
};
inline NEWTI& newti() { return ctx().part<NEWTI>(); }
struct NEWTR {
  float word1 = 0.0f;
};
// When the Newton errors are reported, in word order (the word number
// first); "report newton errors =" sets the first four.
struct NEWTRPTLOG {
  bool at_start = false;                // 1 on the first pass of the first subinterval
  bool after_each_subinterval = false;  // 2 on the first pass of every later one
  bool after_simulation = false;        // 3 after the simulation
  bool at_all_stages = false;           // 4 on every pass
  bool solution_stage = false;          // 5 the solution stage's own; nothing here sets it,
                                        //   the loops clear it from pass 2 on

  bool operator==(const NEWTRPTLOG&) const = default;
};
inline NEWTRPTLOG& newtrptlog() { return ctx().part<NEWTRPTLOG>(); }
// The Newton errors of the variable "$del_Newton", in word order (the word
// number first).
struct DELNEWTL {
  bool newton_variable = false;   // 1 the model has the variable and its error array
                                  //   its full length (the set-up clears it; nothing
                                  //   here sets it)
  bool report_this_pass = false;  // 2 the Newton errors are reported on this pass
};
inline DELNEWTL& delnewtl() { return ctx().part<DELNEWTL>(); }

// The model has post-simulation statements; post-simulation processing
// will be done; post-simulation passes 1 to 3 are to be done (DoPostsim).
struct PSIMMOD1 {
  bool has_postsim = false;
  bool do_postsim = false;
  std::array<bool, 3> DoPostsim{};
};

}  // namespace morvick

#endif
