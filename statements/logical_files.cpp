// The logical data files of the run.
#include "statements/logical_files.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVCDFE(int32_t, int32_t, int32_t, int32_t, bool, Status& st) {
  not_yet_built("KVCDFE", st);
}

}  // namespace morvick
