#include "statements/statement_executor.h"

#include "runenv/placeholder.h"

namespace morvick {

void KVSCRS(std::string_view, int32_t, int32_t, DataStatementRun&, bool&, int32_t&, Status& st) {
  not_yet_built("KVSCRS", st);
}

}  // namespace morvick
