// Placeholders of the model's statement routine and of the allocation in
// its coefficient storage unit, which are not built yet.
#include "model/coefficient_storage.h"
#include "model/statement_routine.h"
#include "runenv/placeholder.h"

namespace morvick {

bool coefficient_allocated(int32_t) { return false; }
void MORVICK_C5_SSAL1C(int32_t, int32_t, std::span<const int32_t>, Status& st) {
  not_yet_built("MORVICK_C5_SSAL1C", st);
}
void MORVICK_C0_SSALAC(int32_t, std::span<const char>, int32_t, std::span<const int32_t>,
                       Status& st) {
  not_yet_built("MORVICK_C0_SSALAC", st);
}
void MORVICK_C6_SSDAAC(Status& st) { not_yet_built("MORVICK_C6_SSDAAC", st); }
void SSDAUC(Status& st) { not_yet_built("SSDAUC", st); }
void M00001(StatementRoutineArgs&, Status& st) { not_yet_built("M00001", st); }

}  // namespace morvick
