// The phases of the main program after its run set-up.  Not built yet:
// each fails loudly, so a run that passes the set-up ends at the loops
// with exit code 4.
#include "includes/main_program.h"
#include "tables/main_records.h"
#include "runenv/placeholder.h"

namespace morvick {

Next main_program_loops() {
  not_yet_built("KVPROG_LOOPS", errmes());
  return Next::failed_callee;
}

Next main_program_end_of_run() {
  not_yet_built("KVPROG_ENDRUN", errmes());
  return Next::failed_callee;
}

}  // namespace morvick
