// The model's coefficient storage unit: the views of one coefficient's or
// variable's array that the data statements take (statements/
// model_storage.h); install_model_hooks() (model/model_hooks.h) puts them
// into the program's hooks.
#ifndef MORVICK_MODEL_COEFFICIENT_STORAGE_H
#define MORVICK_MODEL_COEFFICIENT_STORAGE_H

#include <cstdint>
#include <span>

#include "runenv/status.h"
#include "statements/model_storage.h"

namespace morvick {

void MORVICK_C3_SSCTP(int32_t CSNO, RealViews& R, IntegerViews& I, Status& ERRMES);
void MORVICK_C3_SSUTP(int32_t N, RealViews& R, Status& ERRMES);
void MORVICK_C3_SSVTP(int32_t N, RealViews& R, Status& ERRMES);

// Not yet built here (the coefficient storage unit's allocation):
// model/storage_not_yet_built.cpp.
bool coefficient_allocated(int32_t csno);
void MORVICK_C5_SSAL1C(int32_t CSNO, int32_t MMNST, std::span<const int32_t> SSZ,
                       Status& ERRMES);
void MORVICK_C0_SSALAC(int32_t count, std::span<const char> CSPOSTSIM, int32_t MMNST,
                       std::span<const int32_t> SSZ, Status& ERRMES);
void MORVICK_C6_SSDAAC(Status& ERRMES);
void SSDAUC(Status& ERRMES);

}  // namespace morvick

#endif
