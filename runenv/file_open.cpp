#include "runenv/file_open.h"

#include "runenv/placeholder.h"

namespace morvick {

void OPSEQ(int32_t, std::string_view, std::string_view, std::string_view, int32_t,
           int32_t& width_used, bool& opened, Status& st) {
  width_used = 0;
  opened = false;
  not_yet_built("OPSEQ", st);
}

void CLSEQ(int32_t, std::string_view, Status& st) { not_yet_built("CLSEQ", st); }

}  // namespace morvick
