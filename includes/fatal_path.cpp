// The fatal path of the main program.
#include "includes/main_program.h"
#include "tables/main_records.h"
#include "runenv/error_reports.h"
#include "runenv/log_file.h"
#include "runenv/start_stop.h"
#include "simulation/servants.h"
#include "solution/run_files.h"
#include "statements/logical_files.h"

namespace morvick {

// Ends a failed run: reports the error, closes the files and stops through QXSTOP. The way in
// selects the report, PERET for a failed call and PERETM otherwise, with QXPGER first for an
// internal error. One status runs through the closing calls to the stop.
void main_program_fatal(Next way) {
  Status& st = errmes();
  MainProgram& m = main_program();
  m.fatal_entered = true;
  // A status that already failed keeps its text: go_on with a failed status is reported as
  // internal under its own message.
  if (way == Next::go_on || !st.failed()) {
    // Only a failure leads here.
    if (!st.failed()) st.set("E-Unexpected way into the fatal path");
    way = Next::internal_error;
  }
  if (way == Next::failed_callee) {
    if (!m.log_name_reported) QXLFRP(st);
    PERET(kMainProgramName);
  } else {
    if (way == Next::internal_error) QXPGER(0);
    if (!m.log_name_reported) QXLFRP(st);
    PERETM(kMainProgramName, st);
  }

  // A failure can come before the file table is ready.
  if (m.file_table_ready)
    KVCDFE(m.read_unit, m.read_file, m.write_unit, m.write_file, m.extra_calculation, st);
  KVCMF(kvpf1().existing_equations_and_bcv, m.doing_simulation, m.doing_updates,
        kvpf1().discard_solution, m.command_file, m.method, rdti().unit, rdti().open,
        m.levels_results, m.subtotals, kvpf1().subintervals, kvpf1().calculations,
        m.calculation_steps, m.complementarities, m.automatic_accuracy, st);
  if (mslave().servant) {
    KVCMSF("fatal", st);
    MSLAVE_WRITESLAVEFINISHEDFILE(st);
  }
  QXSTOP(st);
}

}  // namespace morvick
