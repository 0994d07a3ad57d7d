// Reading model descriptions back.  Not built yet.
#include "solution/description_readers.h"

#include "runenv/placeholder.h"

namespace morvick {

void RMODEL(int32_t, bool, std::string_view, std::string&, int32_t&, std::string&, Status& st) {
  not_yet_built("RMODEL", st);
}

}  // namespace morvick
