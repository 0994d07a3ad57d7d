// The run set-up of the main program: from the options to the logical data
// files, in seven phases run in this order by main_program_run_setup():
//
//   options and the Command file      run_setup_options()
//   random numbers and the CPU clock  run_setup_clock()
//   counts and tables                 run_setup_tables()
//   stamps of the auxiliary files     run_setup_stamps()
//   the model's tables                run_setup_model_tables()
//   extra statements, decisions       run_setup_decisions()
//   simulation options, post-simulation processing, master and servants,
//   the logical data files            run_setup_simulation()
//
// Each phase works on the main program's records in the context
// (main_program(), errmes(), setup_record() and the shared records) and
// answers how the run goes on; every call passes ERRMES last and is
// followed by the status test.  Every outside routine is called through
// setup_calls() (includes/run_setup_calls.h), whose members are the real
// routines unless a test put a double there.  The groups of steps below the
// phases are declared so that tests can run one group on values they set.
#ifndef MORVICK_INCLUDES_RUN_SETUP_H
#define MORVICK_INCLUDES_RUN_SETUP_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/auxiliary_files.h"
#include "cmdfile/startup_decisions.h"
#include "includes/main_program.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "solution/simulation_options.h"
#include "statements/data_file_opening.h"

namespace morvick {

// The extra statements of the Command file by kind (KVCEXS).
struct ExtraCounts {
  int32_t files = 0;
  int32_t sets = 0;
  int32_t subsets = 0;
  int32_t writes = 0;
  int32_t displays = 0;
  int32_t statements = 0;
  int32_t transfers = 0;
};

// The spare rows of the tables that take the extra statements.
struct SpareRows {
  int64_t sets = 0;        // S: sets for extra writes and displays
  int64_t subsets = 0;     // U: subsets for them
  int64_t statements = 0;  // I = S + U
};

// The set-up's values, kept for the later phases.
struct SetupRecord {
  // run_setup_options.
  int32_t cmf_unit = 0;
  bool menu_cleared = false;  // the switch the options menu clears
  bool report_file = false;   // QXRPT: a report file is open, on this unit
  int32_t report_unit = 0;
  ExtraCounts extra;
  std::string statement_stem = std::string(512, ' ');
  std::string table_stem = std::string(512, ' ');
  std::string name_version = std::string(70, ' ');  // KVIPNV's line
  bool approx_run = false;       // the first approximate-run switch
  bool approx_run_copy = false;  // its copy for the subinterval phase

  // run_setup_clock.
  float cpu_start = 0.0f;

  // run_setup_tables.  head holds the counts and the generation flags as
  // KVRAXS read them; run_setup_decisions changes them: NUMFL, NUMDS, NUMWR
  // and NUMTR take in the extra statements, and the start-up decisions
  // (KVPOP) set the flags (flag 2 the model has equations, flag 5 a
  // simulation is done) and count the statements to carry out.
  AuxiliaryHead head;
  bool complementarities = true;  // cleared by KVRAXS when there are none
  int32_t NUMST_read = 0;
  int32_t NUMSS_read = 0;
  bool doing_simulation = false;  // the doing-a-simulation flag
  SpareRows spare;

  // run_setup_stamps and run_setup_model_tables.
  std::string table_creation = std::string(40, ' ');
  int32_t updates = 0;  // the number of updates (PGCN word 11)
  int32_t NUCS = 0;
  int32_t el2_unit = 0;

  // run_setup_decisions.
  int32_t csrig_used = 0;
  bool extra_actions = false;       // KVPEAC wrote actions
  StartupDecisions decisions;       // KVPOP's, KVCLOS's results
  bool multi_step_as_read = false;  // head flag 5 before KVPOP
  bool report_stop = false;         // KRCDPD stops a run with nothing to do

  // run_setup_simulation.
  RunSetup sim;
  OptionWords words;
  DataFileSetup data;
  DataFileUnits units;
  bool automatic_accuracy_copy = false;  // CPLOG4 as set here
  bool ens_open_at_setup = false;        // the ENS and PNS open flags of KVLG1,
  bool pns_open_at_setup = false;        // kept aside
  int32_t calculations = 1;  // rounds of the multi-step loop
  double subinterval_length = 0.0;
  double subinterval_start = 0.0;
  double subinterval_end = 0.0;
  int32_t subinterval_entries = 0;
};
// Out of line: the record's constructor and destructor (strings and the
// records of run_setup_simulation) are compiled once, not in every file
// that reads it.
SetupRecord& setup_record();

struct SetupCalls;

// What every phase works on, bound at its top:
//   auto [st, m, r, call] = phase_records();
struct PhaseRecords {
  Status& st;  // ERRMES
  MainProgram& m;
  SetupRecord& r;
  SetupCalls& call;
};
PhaseRecords phase_records();

// The phases.
Next run_setup_options();
Next run_setup_clock();
Next run_setup_tables();
Next run_setup_stamps();
Next run_setup_model_tables();
Next run_setup_decisions();
Next run_setup_simulation();

// ---- Groups of steps ----------------------------------------------------

// From the head and the extra counts: the spare rows, then every table
// allocated in order, each size at least 1.  A size that does not fit in 32
// bits, or a failed allocation of CSPOS, is "insufficient memory" (own
// error).
SpareRows spare_rows(const ExtraCounts& extra, bool no_spare_fifty);
Next allocate_model_tables();

// After KVPEAC: the subset-map total and the update letters of the
// files that the extra statements added (model_files: the model's own).
// pseudo_letter is the letter of the row after the model's files as it was
// before KVPEAC (which writes "n" for each file it adds there): that row
// moves behind the added files with its letter.
void after_extra_statements(int32_t model_files, int32_t NUMFL, char pseudo_letter);

// After the start-up decisions: a run that would solve equations is
// refused.  The program has no code that forms a step's linear system from
// the model's equations and factorises it (nothing sets SZENDN), so the
// first pass of such a run would stop at the pass body's SZENDN check with
// an internal error.
Next refuse_equations();

// The subtotal letter of the approximate run and NSUBTO.
void approximate_subtotal();

// The capability report; a run with nothing to do stops after it.
Next capability_report();

// Post-simulation processing: statements the run cannot do are ignored;
// the updated data they need; no post-simulation sets when starting from
// existing files; the command line's switch.
Next settle_postsim();

// The master decision and the servants' folders.
Next decide_master();

// Levels results, the approximate run, Newton's variable.
Next levels_and_newton();

// SSL and SUP checked (before the data files are opened); the number of
// calculations of the multi-step loop and the subintervals.
Next check_ssl_sup();
void settle_calculations();
void settle_subintervals();

}  // namespace morvick

#endif
