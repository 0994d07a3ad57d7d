#include "model/model_hooks.h"

#include "model/coefficient_storage.h"
#include "model/equation_descriptions.h"
#include "sparse/residual_checks.h"
#include "statements/model_storage.h"

namespace morvick {

void install_model_hooks() {
  model_storage_services() = {.coefficient = &MORVICK_C3_SSCTP,
                              .updated = &MORVICK_C3_SSUTP,
                              .variable = &MORVICK_C3_SSVTP};
  equation_services() = {.describe = &QXEQN1};
}

}  // namespace morvick
