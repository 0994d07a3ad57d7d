#include "statements/display_file.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVDSP(const DisplayRequest&, const KVDSPL&, KVDSPI&, Status& st) { not_yet_built("KVDSP", st); }

}  // namespace morvick
