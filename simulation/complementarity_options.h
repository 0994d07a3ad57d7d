// The complementarity tolerance statements of the Command file.
#ifndef MORVICK_SIMULATION_COMPLEMENTARITY_OPTIONS_H
#define MORVICK_SIMULATION_COMPLEMENTARITY_OPTIONS_H

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// Applies the complementarity tolerance statements of the store.
void KVCPBT(bool command_file, QXCM& cm, Status& st);

}  // namespace morvick

#endif
