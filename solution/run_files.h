// The run's non-data files: their open and keep flags, and closing them
// at the end of the run.
//
// The Equations file, the Solution file and its companions, the Display
// file, the extrapolation accuracy file and the work files share their
// state through named records, all zero when the program starts; the main
// program clears the flags of KVLG1 again at start-up (KVIPFL).
//
//   KVIPFL();                 // first call of the main program
//   kvlg1(10) = true;         // the Solution file is open
#ifndef MORVICK_SOLUTION_RUN_FILES_H
#define MORVICK_SOLUTION_RUN_FILES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "tables/run_file_records.h"

namespace morvick {

// Clears all 29 flags of KVLG1.
void KVIPFL();

// Closes the run's non-data files at the end of the run and on the fatal
// path, deciding which stay; an incomplete new Equations file is deleted.
// The inputs, in their order: the run reuses an existing Equations file
// (USOEBC), it solves the model, it produces updated values, the Solution
// file is not to be kept, a Command file drives the run, the solution
// method, the RDT work file's unit and open flag, levels results are
// produced, the number of subtotal statements, the numbers of subintervals
// and of multi-step calculations with their step counts, the number of
// complementarities, automatic accuracy.  The caller does not test the
// status.
void KVCMF(bool reuses_equations, bool doing_simulation, bool doing_updates,
           bool discard_solution, bool command_file, std::string_view method, int32_t rdt_unit,
           bool rdt_open, bool levels_results, int32_t subtotals, int32_t subintervals,
           int32_t calculations, std::span<const int32_t> steps, int32_t complementarities,
           bool automatic_accuracy, Status& st);

}  // namespace morvick

#endif
