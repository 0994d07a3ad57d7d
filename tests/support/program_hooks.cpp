// The hooks of a test program that links every layer: the program's own.
#include "includes/hooks.h"
#include "model/coefficient_storage.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

void install_program_hooks() {
  install_hooks();
  install_model_hooks();
}

}  // namespace morvick::test
