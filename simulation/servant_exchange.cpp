// The exchange files of master and servant runs.
#include "runenv/placeholder.h"
#include "simulation/servants.h"

namespace morvick {

void KVRJSL(std::string_view, std::string&, Status& st) { not_yet_built("KVRJSL", st); }

}  // namespace morvick
