// The run's option records that the data statements read.
#ifndef MORVICK_CMDFILE_RUN_OPTIONS_H
#define MORVICK_CMDFILE_RUN_OPTIONS_H

#include <array>

#include "runenv/context.h"

namespace morvick {

// The check-on-read letters: sets, elements, coefficients, exact names.
// Each is 'f' fatal, 'w' warn, 'n' no check ('y' where the options still
// give it: the exact check).  Zero until the options menu sets them.
struct KVCHEL {
  std::array<char, 4> letter{};
};
inline KVCHEL& kvchel() { return ctx().part<KVCHEL>(); }

}  // namespace morvick

#endif
