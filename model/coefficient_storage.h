// The model's coefficient storage unit: the views of one coefficient's or
// variable's array that the data statements take (statements/
// model_storage.h), and their installation in the program's hooks.
#ifndef MORVICK_MODEL_COEFFICIENT_STORAGE_H
#define MORVICK_MODEL_COEFFICIENT_STORAGE_H

#include <cstdint>

#include "runenv/status.h"
#include "statements/model_storage.h"

namespace morvick {

void MORVICK_C3_SSCTP(int32_t CSNO, RealViews& R, IntegerViews& I, Status& ERRMES);
void MORVICK_C3_SSUTP(int32_t N, RealViews& R, Status& ERRMES);
void MORVICK_C3_SSVTP(int32_t N, RealViews& R, Status& ERRMES);

// Puts the three routines above into model_storage_services().
void install_model_hooks();

}  // namespace morvick

#endif
