// The main program's loops: the subinterval block, the multi-step loop
// over the calculations and the pass loop, each pass's preparations, the
// pass body (the model's statements, the extra statements, the switch-over
// of the data files, the range check), the storage planning after the
// preliminary pass and the end of each calculation.
//
//   Next next = main_program_loops();          // after the run set-up
//   if (next == Next::go_on) next = main_program_end_of_run();
//
// The jumps of the generated text are named outcomes of the steps (Step
// below); the loops are structured.  Only the first subinterval is carried
// out: the end of the multi-step loop ends the run; only a servant's skips
// begin another subinterval.
#ifndef MORVICK_INCLUDES_RUN_LOOPS_H
#define MORVICK_INCLUDES_RUN_LOOPS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "includes/main_program.h"
#include "runenv/calls.h"
#include "runenv/context.h"
#include "simulation/pass_shocks.h"
#include "simulation/run_driver.h"
#include "simulation/servant_exchange.h"
#include "simulation/servants.h"
#include "solution/description_readers.h"
#include "statements/statement_executor.h"

namespace morvick {

// Where a step of the loops leads.
enum class Step {
  go_on,             // the next step of the pass
  another_pass,      // the pass-loop head: the next pass
  extra_pass,        // the pass-loop head after its clearing: the extra pass
  statements,        // the pass body from the model's statements
  extra_loop,        // the pass body from the extra statements' loop
  planning,          // the storage planning, then the pass-loop test
  pass_test,         // the end of the pass: the pass-loop test
  calculation_end,   // the end of the multi-step calculation
  next_calculation,  // the next round of the multi-step loop
  new_subinterval,   // the head of the subinterval block
  end_of_run,        // the end of the run from its start (the total CPU time)
  servant_stop,      // the end of the run after its reports (the master told a servant to stop)
  failed,            // into the fatal path, as `way` says
};

// The main program's values of the loops, kept for the whole run.
struct LoopRecord {
  int32_t pass = 0;                // the pass counter (kvpf1().pass kept alongside)
  int32_t planned_passes = 0;      // starts as NPASS; the statement routine's pass count
  int32_t first_pass = 1;          // 0 when the calculation begins with the preliminary pass
  bool extra_calculation = false;  // the extra calculation that extrapolates
  bool extra_pass = false;         // this pass is the extra pass for updated values
  bool extra_pass_done = false;    // one extra pass per calculation at most
  bool FSTPAS = false;
  bool not_first_pass = false;
  int32_t RDFSNO = 1;
  bool first_switch = false;      // pass 1 of calculation 1
  bool first_switch_bcv = false;  // the same unless the run starts from a BCV file
  bool range_ok = true;           // the range-check flag
  bool SZENDN = false;
  bool rewind_equations = false;  // the equations work file is rewound
  bool copy_solutions = false;
  bool end_at_servant_stop = false;  // the end of the run skips the CPU time and reports
  std::string master_jumps_to = std::string(10, ' ');
  int32_t warnings_at_subinterval = 0;  // NWENSStartThisSubint
  // Warnings about equations not satisfied accurately raised in
  // subintervals that were kept (NWENSAllOKSubint); only automatic accuracy
  // redoes subintervals.
  int32_t warnings_in_kept_subintervals = 0;
  // The shock mode of the coming step pass, from the Newton decision.
  NewtonMode newton_mode;
  // The current action: kind and number ("1 " and 0 for the statements).
  std::string action_kind = "??";
  int32_t action_number = -4;
  // KVLSSW's two answers.
  std::string last_write_code = "1 ";
  int32_t last_write_index = 0;
  std::string last_write_code_all = "1 ";
  int32_t last_write_index_all = 0;
  // Clocks: CPU at the start of the pass's reads and formulas and of the
  // calculation; elapsed-time points (year, day, seconds) of the same and
  // of the part after the first LU decomposition.
  float cpu_pass = 0.0f;
  float cpu_calculation = 0.0f;
  std::array<int32_t, 3> elapsed_pass{};
  std::array<int32_t, 3> elapsed_calculation{};
  std::array<int32_t, 3> elapsed_after_lu{};
  // The sparse-LU work arrays have been planned (NWNZ word 3); the
  // component length read when a simulation starts.
  bool lu_planned = false;
  int32_t component_length = 1;
  // The rows and columns of the condensed system as the storage planning
  // sized them (MMNROW, MMNCOL); a servant's closure is checked against
  // them.
  int32_t MMNROW = 0;
  int32_t MMNCOL = 0;
  // The fraction of the approximate run done at the last pass-loop test.
  double approx_done = -1.0;
  // The data statements' values of the pass.
  DataStatementRun run;
};
inline LoopRecord& loop_record() { return ctx().part<LoopRecord>(); }

// The master's and servant's calls of each pass and the reading of the
// Equations file, one member each, named for
// the routine; every member starts as the real routine and tests put
// doubles there (the record is reset with the context).
struct LoopCalls {
  Call<void(bool, ServantStops&, Status&)> KVMSSE = &morvick::KVMSSE;
  Call<void(int32_t, bool, bool, ServantStops&, Status&)> KVMWSF = &morvick::KVMWSF;
  Call<void(int32_t, int32_t, Status&)> KVRSLO = &morvick::KVRSLO;
  Call<void(bool&, Status&)> KVSLST = &morvick::KVSLST;
  // The stored Equations file of a run that starts from existing files.
  Call<void(int32_t, bool, std::string_view, ModelSizes&, EquationSizes&, Status&)> RDNEQ =
      &morvick::RDNEQ;
};
inline LoopCalls& loop_calls() { return ctx().part<LoopCalls>(); }

// ---- Rules of the loop heads, for tests ---------------------------------

// NPASS of calculation kmstsl (sets extra_calculation when it is the extra
// calculation that extrapolates).
int32_t passes_of_calculation(bool equations_and_simulation, int32_t kmstsl, int32_t calculations,
                              bool extrapolating, int32_t nmstsl, int32_t steps,
                              std::string_view method, bool& extra_calculation);
// Start, length and end of subinterval ksint of nsubint (the last ends at
// exactly 1.0).
void subinterval_fractions(int32_t ksint, int32_t nsubint, double& start, double& length,
                           double& end);
// Automatic accuracy: the end fraction decides whether ksint is the last
// subinterval (NSUBINT and the end change).
void automatic_accuracy_end(int32_t ksint, double& end, int32_t& nsubint);
// RDFSNO of a pass.
int32_t read_kind_of_pass(bool preliminary, int32_t pass, int32_t ksint);
// The per-pass report switch.
bool pass_report(bool preliminary, bool doing_simulation, bool servant, int32_t entries,
                 int32_t pass, int32_t kmstsl, bool report_every_pass);
// After a call: true, with way set to failed_callee, when the routine called
// failed (its error is recorded).
bool failed(Next& way);

// ---- The steps, for tests -------------------------------------------------

// Whether the run's status (errmes()) has failed; way is then
// failed_callee.  Every step checks its callees with it.
bool failed(Next& way);

// The head of the subinterval block (go_on, new_subinterval, failed).
Step subinterval_head(Next& way);
// The preparations of a pass, from the head's count to the model's
// statements (statements) or to the step they lead to.
Step pass_preparations(Next& way);
// The pass body from the model's statements (from the extra statements'
// loop with from_extra_loop) to the pass-loop test or the end of the
// calculation.
Step pass_body(bool from_extra_loop, Next& way);
// The storage planning after the preliminary pass.
Step storage_planning(Next& way);
// The shock work file of a simulation from the Command file's closure and
// shock statements (includes/shock_work_preparation.cpp), after the
// storage planning has counted the components of the variables and the
// rows of the condensed system; false, with way set, when it failed.
bool prepare_shock_work_file(int32_t rows, Next& way);
// The pass-loop test: another pass, the extra pass or the end of the
// calculation.
Step pass_loop_test(Next& way);
// The end of a multi-step calculation (next_calculation, end_of_run).
Step calculation_end(Next& way);

}  // namespace morvick

#endif
