// Linked into every bench program: the hooks are installed when the program
// is loaded, as the main program's start-up installs them, so that the
// routines measured call the same operations they call in a run.
#include "includes/hooks.h"
#include "model/model_hooks.h"

namespace {

struct InstallAtLoad {
  InstallAtLoad() {
    morvick::install_hooks();
    morvick::install_model_hooks();
  }
} install_at_load;

}  // namespace
