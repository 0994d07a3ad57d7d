#include "runenv/file_names.h"

#include "runenv/placeholder.h"

namespace morvick {

void QXFLFN(std::string_view, std::string_view, std::string&, Status& st) {
  not_yet_built("QXFLFN", st);
}

}  // namespace morvick
