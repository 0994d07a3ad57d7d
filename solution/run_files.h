// The run's non-data files: their records, and closing them at the end of
// the run.
//
// The Equations file, the Solution file and its companions, the Display
// file, the extrapolation accuracy file and the work files share their
// state through named records, all zero when the program starts; the main
// program clears the flags of KVLG1 again at start-up (KVIPFL).  The units
// (KVUN1), flags (KVLG1), the SLC records and the E2K and RDT records sit in
// tables/run_file_records.h; the records below are read only by this
// subsystem.  The run set-up opens the files (KVONDF,
// solution/simulation_options.h), the writers mark them complete, and
// KVCMF closes them, keeping or deleting each:
//
//   KVIPFL();                 // first call of the main program
//   ...
//   const KVPF1& d = kvpf1();
//   KVCMF(d.existing_equations_and_bcv, sim, updates, d.discard_solution, cmf, method,
//         rdti().unit, rdti().open, levels, subtotals, d.subintervals, d.calculations, steps,
//         comps, aa, st);
#ifndef MORVICK_SOLUTION_RUN_FILES_H
#define MORVICK_SOLUTION_RUN_FILES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "tables/run_file_records.h"

namespace morvick {

// The AAL file of an automatic-accuracy simulation: its name (512
// characters, blank when there is none) and whether it exists.
struct KVAAL1 {
  std::string name = std::string(512, ' ');
};
inline KVAAL1& kvaal1() { return ctx().part<KVAAL1>(); }
struct KVAAL2 {
  bool exists = false;
};
inline KVAAL2& kvaal2() { return ctx().part<KVAAL2>(); }

// Clears all 29 flags of KVLG1.
void KVIPFL();

// Closes the run's non-data files at the end of the run and on the fatal
// path, deciding which stay; an incomplete new Equations file is deleted.
// The inputs, in their order: the run starts from an existing Equations
// file and its SLC file as base values (USOEBC), it solves the model, it
// produces updated values, the Solution file is not to be kept, a Command
// file drives the run, the solution method, the RDT work file's unit and
// open flag, levels results are produced, the number of subtotal
// statements, the numbers of subintervals and of multi-step calculations
// with their step counts, the number of complementarities, automatic
// accuracy.  The caller does not test the status.
//
// Entered with an "E" status (the fatal path), incomplete files are
// deleted quietly and no internal error is reported.  A step that fails
// does not stop the later ones; its status stays.  Each file whose open
// flag is clear is left alone, so a second call closes nothing again.
void KVCMF(bool existing_equations_and_bcv, bool doing_simulation, bool doing_updates,
           bool discard_solution, bool command_file, std::string_view method, int32_t rdt_unit,
           bool rdt_open, bool levels_results, int32_t subtotals, int32_t subintervals,
           int32_t calculations, std::span<const int32_t> steps, int32_t complementarities,
           bool automatic_accuracy, Status& st);

}  // namespace morvick

#endif
