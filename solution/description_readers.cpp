// Reading model descriptions back.  Not built yet.
#include "solution/description_readers.h"

#include "runenv/placeholder.h"

namespace morvick {

void RMODEL(int32_t, bool, std::string_view, std::string&, int32_t&, std::string&, Status& st) {
  not_yet_built("RMODEL", st);
}

void TMODEL(int32_t, std::string_view, int32_t, std::string_view, Status& st) {
  not_yet_built("TMODEL", st);
}

void RDVARS(int32_t, bool, std::string_view, int32_t, std::string_view, int32_t&, int32_t&,
            TextArraySpan, std::span<int32_t>, Status& st) {
  not_yet_built("RDVARS", st);
}

void OPPTR(int32_t, std::span<const int32_t>, std::span<const int32_t>, std::span<const int32_t>,
           int32_t, std::span<int32_t>, int32_t&, std::span<int32_t>, std::span<int32_t>,
           Status& st) {
  not_yet_built("OPPTR", st);
}

}  // namespace morvick
