// The opening of the logical data files, until it is built: each routine
// fails loudly.
#include "statements/data_file_opening.h"
#include "runenv/placeholder.h"

namespace morvick {

void KVOADF(DataFileSetup&, DataFileUnits&, Status& st) { not_yet_built("KVOADF", st); }
void KVNTDS(int32_t, int32_t, TextArrayView, TextArrayView, TextArrayView, bool,
            std::string_view, int32_t, Status& st) {
  not_yet_built("KVNTDS", st);
}

}  // namespace morvick
