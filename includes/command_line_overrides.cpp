// The command-line switches that overrule the options.
#include "includes/main_program.h"
#include "cmdfile/run_options.h"
#include "tables/main_records.h"
#include "runenv/messages.h"
#include "tables/solution_arrays.h"

namespace morvick {

// Lets switches stored in the settings overrule the run options and shared records set before this
// call. A switch that is on changes one flag and prints a line saying so. Once a print fails, the
// later switches are skipped and the failed status goes back to the caller.
Next main_program_command_line_overrides() {
  Status& st = errmes();
  MainProgram& m = main_program();
  RunOptions& o = run_options();
  const CommandLineSettings& s = m.settings;
  if (s.tr) {
    o.transpose = true;
    QXTO("[Will LU decompose transpose (command line)]", st);
  }
  if (s.shm && !st.failed()) {
    kvmemwf().SHAREMEM = true;
    QXTO("[Will share memory (command line)]", st);
  }
  if (s.nrp && !st.failed()) {
    kvpf1().reuse_pivots = false;
    QXTO("[Will not reuse pivots (command line)]", st);
  }
  if (s.m28 && !st.failed()) {
    o.use_ma48 = false;
    QXTO("[Will use MA28 (command line)]", st);
  }
  if (s.nosim && !st.failed()) {
    o.not_doing_simulation = true;
    QXTO("[Not doing a simulation (command line)]", st);
  }
  if (st.failed()) return Next::failed_callee;
  // Tested after the switches, on the final values, so "-tr" is refused whether MA28 came from
  // "-m28" or was already chosen.
  if (o.transpose && !o.use_ma48) {
    QXTO2(R"(\n \%\% Sorry. You cannot LU decompose the tranpose %t  )",
          R"(\n   when using the MA28 routines.)", "of the LHS Matrix", " ", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
    st.set("E-Cannot LU decomp tranpose if using MA28");
    return Next::own_error;
  }
  return Next::go_on;
}

}  // namespace morvick
