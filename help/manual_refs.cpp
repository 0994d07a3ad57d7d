#include "help/manual_refs.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXMANREF_MANREFTT(std::string_view, std::string_view, Status& st) {
  not_yet_built("QXMANREF.MANREFTT", st);
}

}  // namespace morvick
