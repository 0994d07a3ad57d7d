/*
 * Connects this model's own code to the layers below it, which reach it only through function
 * tables. One call to install_model_hooks fills three such tables, for model storage, equation
 * descriptions and model routines; the small functions above it adapt signatures where the table's
 * form differs.
 */
#include "model/model_hooks.h"

#include "includes/model_routines.h"
#include "model/coefficient_storage.h"
#include "model/equation_descriptions.h"
#include "model/statement_routine.h"
#include "sparse/residual_checks.h"
#include "statements/model_storage.h"

namespace morvick {

namespace {

void statement_routine(int32_t axsun, bool serwep, DataStatementRun& run, Status& st) {
  StatementRoutineArgs args;
  args.AXSUN = axsun;
  args.SERWEP = serwep;
  args.run = run;
  // The routine works on a copy of the run, so it must be copied back, which happens after a
  // failure too; otherwise changes to the run would be lost.
  M00001(args, st);
  run = args.run;
}

bool allocated(int32_t csno, Status&) { return coefficient_allocated(csno); }

// The tables describe this program's coefficients and statements.
void check_model_tables(int32_t axtun, Status& st) {
  check_coefficient_table(axtun, st);
  // Skipped after a failed coefficient check, so the first report stands.
  if (!st.failed()) check_statement_table(axtun, st);
}

}  // namespace

void install_model_hooks() {
  model_storage_services() = {.coefficient = &MORVICK_C3_SSCTP,
                              .updated = &MORVICK_C3_SSUTP,
                              .variable = &MORVICK_C3_SSVTP};
  equation_services() = {.describe = &QXEQN1};
  model_routines() = {.statement_routine = &statement_routine,
                      .allocate_all = &allocate_coefficients,
                      .allocate_one = &allocate_coefficient,
                      .check_model_tables = &check_model_tables,
                      .allocated = &allocated,
                      .release_all = &MORVICK_C6_SSDAAC,
                      .release_updated = &SSDAUC};
}

}  // namespace morvick
