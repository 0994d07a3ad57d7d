// The complementarity tolerance statements of the Command file.
//
// Each complementarity has an expression tolerance (CPEACTOL) and a
// variable tolerance (CPBACTOL).  Three statement kinds set them:
//   complementarity tolerance = <real> [name] ;            both
//   complementarity expression_tolerance = <real> [name] ; expression only
//   complementarity variable_tolerance = <real> [name] ;   variable only
// Without a name a statement sets the default of every complementarity
// that no named statement sets.  Plain statements are taken first, then
// expression statements, then variable statements, so a conflict is always
// reported on the later kind whatever the order in the file.
#ifndef MORVICK_SIMULATION_COMPLEMENTARITY_OPTIONS_H
#define MORVICK_SIMULATION_COMPLEMENTARITY_OPTIONS_H

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// Sets CPEACTOL and CPBACTOL of every complementarity of zxcomp() from the
// statements of the store (2.0E-5 where none applies, and everywhere
// without a Command file).
void KVCPBT(bool command_file, QXCM& cm, Status& st);

}  // namespace morvick

#endif
