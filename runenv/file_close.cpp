// Closing and positioning files: built by a later piece of work.
#include "runenv/file_open.h"
#include "runenv/placeholder.h"

namespace morvick {

void QXREW(int32_t, Status& st) { not_yet_built("QXREW", st); }

}  // namespace morvick
