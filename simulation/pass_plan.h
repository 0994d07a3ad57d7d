// The pass plan: which of the model's statements run on this pass and which
// coefficients must be available.
//
// KVRFTD runs once at the start of every pass, before the model's statement
// routine, and fills two flag arrays of the model tables: DOIG ("y" the
// statement is carried out on this pass) and CSCALC ("y" the coefficient's
// values must be read or calculated).  It works backwards from what the
// pass must deliver (writes, displays, requested coefficient values, the
// simulation's coefficients): a statement that is done marks the
// coefficients it uses, and the read or formula that produces a marked
// coefficient, examined later because it comes earlier in model order, is
// then done too.  On the preliminary pass and on post-simulation pass 2 a
// forward step adds the assertions and writes whose inputs are available,
// and the plan is worked out again until nothing changes.
//
// KVLSSW finds the last write to a new file, after which the run's new
// files are complete.
//
//   PassPlanInput plan;                 // the model's tables and counts
//   const PassPosition at = pass_position();
//   plan.pass = at.pass; plan.calculation = at.calculation; plan.subinterval = at.subinterval;
//   plan.writes_wanted = true; ...
//   KVRFTD(plan, st);
//   if (trace_failed(st, "KVPROG")) ...
//
// The pass classes come from the run records: KVPREI's wanted (a
// preliminary pass is made) and running (this is it), KVPOSTSIM1's pass1 to
// pass3 (post-simulation passes 1 to 3); the accurate complementarity run from
// CPLOG1's accurate_run and CPLOG1A; the DOIG listing from debug option 176.
//
// The tables come from files and from the extra statements, so every
// position taken from them is checked before it indexes a table; a
// failure is an internal error (coded check, banner, trace "KVRFTD").
#ifndef MORVICK_SIMULATION_PASS_PLAN_H
#define MORVICK_SIMULATION_PASS_PLAN_H

#include <cstdint>
#include <string>

#include "runenv/status.h"
#include "tables/model_tables.h"

namespace morvick {

// What KVRFTD reads.  Made from the model's tables (zxinc5(), zxinc1())
// and their counts, with every statement counted as one of the model file;
// the caller sets the run's flags.
struct PassPlanInput {
  PassPlanInput();

  // The statements: IGTP, NCSRIG, IGPOSTSIM, IGTBN read, DOIG written.
  StatementTable& statements;
  const StatementCoefficients& statement_lists;  // CSRIG
  // The coefficients: CSNUD, CSMPDM, CSMPCD, CSOW, CSPOSTSIM, CSMPTP read,
  // CSCALC written.
  CoefficientTable& coefficients;
  const VariableTable& variables;                // SMND, NCSMVC, VCLEV
  const EquationCoefficients& variable_lists;    // CSMVC
  const WriteTable& writes;                      // WRVLTP
  const FormulaTable& formulas;                  // FMHasRAS
  int32_t NUMIG = 0;
  int32_t NUMCS = 0;
  int32_t NUMVC = 0;

  bool do_all_reads = false;  // debug option 14: every read and formula of a coefficient not fixed
  int32_t table_unit = 0;     // the auxiliary table file (kvun1().axtun)
  char range_check = ' ';     // KVRCW2's initial_range_test; "n" range checks off
  int32_t pass = 0;           // of the run driver, kvpf1()
  int32_t calculation = 0;    // likewise
  int32_t subinterval = 0;    // likewise
  bool writes_wanted = false;
  bool displays_wanted = false;
  bool assertions_wanted = false;
  bool terminal_writes_all_steps = false;
  bool displays_all_steps = false;
  bool simulating = false;
  bool equations_done = false;
  // Statements above this number are extra statements of the Command file.
  int32_t model_statements = 0;
  bool model_displays_wanted = false;
  bool model_writes_wanted = false;
  // Coefficient-value requests of this pass.
  bool presim_requested = false;
  bool all_requested = false;
  // NUCS, the coefficients declared before the post-simulation part.
  int32_t declared_before_postsim = 0;
  // Requests cover coefficients 1..NUMCS (else 1..declared_before_postsim).
  bool requests_cover_all = false;
  bool levels_wanted = false;    // DOLEVL
  char assertion_setting = 'y';  // "assertions =": "n" ignores every assertion
};

// Fills DOIG(1..NUMIG) and CSCALC(1..NUMCS) for this pass; on pass 1 of
// calculation 1 of subinterval 1 reads header "CSRC" of the auxiliary table
// file into CSCALC unless range checks are off.  The header echo is off
// during the call.
void KVRFTD(const PassPlanInput& in, Status& st);

// What KVLSSW reads: the model's tables (zxinc5()) and NUMIG, every
// statement counted as one of the model file; the caller sets the rest.
struct LastWriteInput {
  LastWriteInput();

  const StatementTable& statements;  // IGTP, IGPOSTSIM
  const WriteTable& writes;          // WRFLN
  const FileTable& files;            // FLTYP
  int32_t NUMIG = 0;
  int32_t model_statements = 0;
  bool after_all = false;
};

// The last write to a new file that is not post-simulation: code "wr" and
// its statement number, or "1 " and 0 when there is none.  no_extra_write
// is true when no extra statement writes to a new file; then, with the
// after-all flag, code "eu" and NUMIG + 1.  code has 2 characters.
void KVLSSW(const LastWriteInput& in, std::string& code, int32_t& index, bool& no_extra_write,
            Status& st);

}  // namespace morvick

#endif
