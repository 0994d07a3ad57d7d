// The model's equation descriptions (QXEQN1), generated with each model
// program: the name of an equation (a row of the LHS matrix) with the
// elements of its arguments.  This model has no equations, so QXEQN1
// leaves the text, the length and the status as they were, unless a test
// has given descriptions through the seam below.
//
//   install_model_hooks();            // model/model_hooks.h: describe = &QXEQN1
//   equation_description_seam().text = {"eq1(a)", "eq2"};   // tests only
#ifndef MORVICK_MODEL_EQUATION_DESCRIPTIONS_H
#define MORVICK_MODEL_EQUATION_DESCRIPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// Test seam: description i-1 is that of equation i.  Empty in the program.
struct EquationDescriptionSeam {
  std::vector<std::string> text;
};
inline EquationDescriptionSeam& equation_description_seam() {
  return ctx().part<EquationDescriptionSeam>();
}

void QXEQN1(int32_t row, std::string& description, int32_t& length, Status& st);

}  // namespace morvick

#endif
