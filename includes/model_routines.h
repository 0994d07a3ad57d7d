// The model's own routines that the common main-program text calls: its
// statement routine and the allocation of its coefficients.  `includes/`
// lies below `model/`, so they are hooks, installed by
// install_model_hooks() (model/model_hooks.h) with the rest of the model's
// own hooks.
//
//   model_routines().statement_routine(axsun, serwep, run, errmes());  // M00001
#ifndef MORVICK_INCLUDES_MODEL_ROUTINES_H
#define MORVICK_INCLUDES_MODEL_ROUTINES_H

#include <cstdint>
#include <span>

#include "runenv/hooks.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "statements/statement_executor.h"

namespace morvick {

struct ModelRoutines {
  // M00001: the model's statements of one pass (the auxiliary statement
  // file, element names by the language's rules, the data statements'
  // values of the pass, which come back with the files now open).
  Hook<"M00001", void(int32_t, bool, DataStatementRun&, Status&)> statement_routine;
  // MORVICK_C0.SSALAC: every coefficient that is not a post-simulation one,
  // with the set sizes of the view.
  Hook<"MORVICK_C0_SSALAC", void(int32_t, std::span<const char>, const SetTableView&, Status&)>
      allocate_all;
  // MORVICK_C5.SSAL1C: one coefficient.
  Hook<"MORVICK_C5_SSAL1C", void(int32_t, const SetTableView&, Status&)> allocate_one;
  // Whether the tables loaded from the Auxiliary Table file describe the
  // model's own coefficients and statements (a damaged table file
  // otherwise).
  Hook<"check_model_tables", void(int32_t, Status&)> check_model_tables;
  // Whether a coefficient is allocated now.
  Hook<"coefficient_allocated", bool(int32_t, Status&)> allocated;
  // MORVICK_C6.SSDAAC: releases every coefficient.
  Hook<"MORVICK_C6_SSDAAC", void(Status&)> release_all;
  // SSDAUC: releases the updated-coefficient storage.
  Hook<"SSDAUC", void(Status&)> release_updated;
};
inline ModelRoutines& model_routines() { return installed_hooks<ModelRoutines>; }

}  // namespace morvick

#endif
