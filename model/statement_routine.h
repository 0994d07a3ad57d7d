// The model's statement routine M00001: every executable statement of
// morvick once, in model order, each as one call with the statement's
// constants written in.  The statements' own data are records of the
// auxiliary statement file, which the main program positions just after
// its marker "BCBC" before each pass; every call reads (or skips) exactly
// its own records, so that the file is consumed front to back once per
// pass.  Which statements act on a pass follows from the pass flags
// (KVPREI, KVPOSTSIM1), FSTPAS and DOIG.
//
//   StatementRoutineArgs a;                 // built by the main program
//   a.AXSUN = axs_unit;
//   a.run.first_pass = FSTPAS;              // and the rest of the pass
//   M00001(a, errmes);
//   if (trace_failed(errmes, "KVPROG")) ...
#ifndef MORVICK_MODEL_STATEMENT_ROUTINE_H
#define MORVICK_MODEL_STATEMENT_ROUTINE_H

#include <array>
#include <cstdint>

#include "runenv/calls.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "statements/statement_executor.h"

namespace morvick {

// What the main program hands the statement routine on every pass.  The
// values it passes through to the data statements are grouped as the
// executor takes them; the read unit, the file open on it, the version
// slot of reads and the first-pass flag are theirs too, and the set,
// subset and mapping statements read them there, so that a file opened by
// one statement is the one the next finds open.
struct StatementRoutineArgs {
  int32_t AXSUN = 0;        // the auxiliary statement file
  bool SERWEP = false;      // element names read follow the language's rules
  DataStatementRun run;     // RDUN read_unit, LFNORD read_file, RDFSNO read_kind,
                            // FSTPAS first_pass
};

// The data-statement executor the routine calls: it starts as KVSCRS on
// the statement's records.  Tests put a double here (the record is reset
// with the context).
struct StatementRoutineCalls {
  StatementRoutineCalls();
  Call<void(int32_t unit, DataStatementRun& run, Status& st)> data_statement;
};
inline StatementRoutineCalls& statement_routine_calls() {
  return ctx().part<StatementRoutineCalls>();
}

// The statement numbers of the model's formulas, formula 1 first: the
// statements whose DOIG the routine tests before each formula routine.
inline constexpr std::array<int32_t, 8> kFormulaStatements{31, 33, 35, 37, 39, 41, 43, 45};

// Whether the tables loaded from the Auxiliary Table file on unit AXTUN
// describe the statements this routine runs: each formula statement of
// kFormulaStatements of kind "fm" (IGTP) with its formula number (IGTN);
// and, as the model has no post-simulation part, no statement, coefficient,
// set or subset marked as one ("n" in IGPS, CSPI, STPS, SSPS).  Any other
// value is a damaged table file (fail_table_damaged).
void check_statement_table(int32_t AXTUN, Status& ERRMES);

// Runs the statements of one pass.  On a failure the callee's report
// stands, the trace "M00001" is added and no later statement runs.
void M00001(StatementRoutineArgs& args, Status& ERRMES);

}  // namespace morvick

#endif
