// The model's own hooks: the services a lower layer reaches in this
// model's code (its coefficient storage for the data statements, its
// equation descriptions for the residual checks).  `includes/` lies below
// `model/`, so the common `install_hooks()` cannot name them: the main
// program (`KVPROG`), the test fixture, bench programs and the fuzz targets
// that need them call `install_model_hooks()` beside it.
#ifndef MORVICK_MODEL_MODEL_HOOKS_H
#define MORVICK_MODEL_MODEL_HOOKS_H

namespace morvick {

void install_model_hooks();

}  // namespace morvick

#endif
