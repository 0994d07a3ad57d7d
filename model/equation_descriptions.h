// The model's equation descriptions (QXEQN1), generated with each model
// program: the name of an equation (a row of the LHS matrix) with the
// elements of its arguments.  This model has no equations, so QXEQN1
// leaves the text, the length and the status as they were.  The sparse
// layer reaches it through its hook, where tests put descriptions of their
// own.
//
//   install_model_hooks();            // model/model_hooks.h: describe = &QXEQN1
#ifndef MORVICK_MODEL_EQUATION_DESCRIPTIONS_H
#define MORVICK_MODEL_EQUATION_DESCRIPTIONS_H

#include <cstdint>
#include <string>

#include "runenv/status.h"

namespace morvick {

void QXEQN1(int32_t row, std::string& description, int32_t& length, Status& st);

}  // namespace morvick

#endif
