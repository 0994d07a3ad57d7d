// The checking pass of the extra statements on the Command file: checks
// every extra statement and compiles each correct one into actions on the
// EXS file, or stops the run when errors were found.
#ifndef MORVICK_EXTRA_EXTRA_CHECKING_H
#define MORVICK_EXTRA_EXTRA_CHECKING_H

#include <cstdint>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The whole checking pass.  actions comes back true when an action was
// written (the main program sets it false before the call); allowed is the
// auxiliary statement file's flag that extra statements may be used;
// NUMFL (in and out) the logical files in use; csrig_used (in and out) the
// entries of CSRIG in use; el2_unit the element-name scratch file.
void KVPEAC(int32_t& exs_unit, bool& exs_open, bool& actions, bool allowed, int32_t& NUMFL,
            int32_t displays, QXCM& cm, bool EXTRAS, int32_t& csrig_used, int32_t el2_unit,
            Status& st);

}  // namespace morvick

#endif
