#include "runenv/command_line.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXGNW3(std::string_view, int32_t, bool, std::string_view, bool, bool& found, int32_t&,
            int32_t&, Status& st) {
  found = false;
  not_yet_built("QXGNW3", st);
}

}  // namespace morvick
