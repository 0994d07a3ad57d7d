// The logical data files of the run.
#include "statements/logical_files.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVCFN(int32_t, TextArrayView, int32_t, int32_t, Status& st) { not_yet_built("KVCFN", st); }

void KVCOFL(std::string_view, int32_t, int32_t&, char, char, char, int32_t, int32_t, int32_t,
            std::span<char>, int32_t&, Status& st) {
  not_yet_built("KVCOFL", st);
}

void KVCDFE(int32_t, int32_t, int32_t, int32_t, bool, Status& st) {
  not_yet_built("KVCDFE", st);
}

}  // namespace morvick
