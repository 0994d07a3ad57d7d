#include "statements/postsim_flags.h"

#include "runenv/placeholder.h"

namespace morvick {

void KRSSSP(int32_t, char&, Status& st) { not_yet_built("KRSSSP", st); }

}  // namespace morvick
