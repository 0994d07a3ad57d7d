#include "model/coefficient_storage.h"

#include "runenv/placeholder.h"

namespace morvick {

void MORVICK_C3_SSCTP(int32_t, RealViews&, IntegerViews&, Status& ERRMES) {
  not_yet_built("MORVICK_C3_SSCTP", ERRMES);
}

void MORVICK_C3_SSUTP(int32_t, RealViews&, Status& ERRMES) {
  not_yet_built("MORVICK_C3_SSUTP", ERRMES);
}

void MORVICK_C3_SSVTP(int32_t, RealViews&, Status& ERRMES) {
  not_yet_built("MORVICK_C3_SSVTP", ERRMES);
}

void install_model_hooks() {
  model_storage_services() = {.coefficient = &MORVICK_C3_SSCTP,
                              .updated = &MORVICK_C3_SSUTP,
                              .variable = &MORVICK_C3_SSVTP};
}

}  // namespace morvick
