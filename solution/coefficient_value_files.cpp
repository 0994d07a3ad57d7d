#include "solution/coefficient_value_files.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVWACV(std::string_view, std::string_view, std::string_view, int32_t, Status& st) {
  not_yet_built("KVWACV", st);
}
void RDNEQ(int32_t, int32_t, std::string_view, int32_t&, int32_t&, int32_t&, int32_t&, Status& st) {
  not_yet_built("RDNEQ", st);
}
void KVRWCV(int32_t, Status& st) { not_yet_built("KVRWCV", st); }

}  // namespace morvick
