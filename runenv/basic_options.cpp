#include "runenv/basic_options.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXIBOP(std::string&, int32_t, std::string&, int32_t&, int32_t&, Status& st) {
  not_yet_built("QXIBOP", st);
}
void QXBHM(std::string_view, std::string_view, int32_t, TextArray&, Status& st) {
  not_yet_built("QXBHM", st);
}
void QXBBM(int32_t&, Status& st) { not_yet_built("QXBBM", st); }
void QXBHOP(std::string_view, int32_t, Status& st) { not_yet_built("QXBHOP", st); }

}  // namespace morvick
