// The complementarity tolerance statements: not built yet, fails loudly.
#include "simulation/complementarity_options.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVCPBT(bool, QXCM&, Status& st) { not_yet_built("KVCPBT", st); }

}  // namespace morvick
