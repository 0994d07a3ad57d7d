// Counting the extra statements of the Command file before the model's
// tables are sized, so that each table has room for the extra entries.
#ifndef MORVICK_EXTRA_EXTRA_COUNTS_H
#define MORVICK_EXTRA_EXTRA_COUNTS_H

#include <cstdint>
#include <span>

#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// The counts of the unused statements of the store by keyword: xfile
// (NEXFL), xset (NEXST), xsubset statements plus the subsets xset
// statements imply (NEXSS), xwrite (NEXWR), xdisplay (NEXDS), xtransfer
// (NEXTR) and NEXIG, the sum of the other six and the number of xpostsim
// statements (each takes an entry of the statement table).  All 0 without a Command
// file.  Nothing is taken from the store.  With DEBG(81) (debg[80]) on the
// counts are written.
void KVCEXS(bool command_file, const QXCM& cm, int32_t& NEXFL, int32_t& NEXST, int32_t& NEXSS,
            int32_t& NEXWR, int32_t& NEXDS, int32_t& NEXIG, int32_t& NEXTR,
            std::span<const int32_t> debg, Status& st);

}  // namespace morvick

#endif
