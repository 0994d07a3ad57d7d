// Starting lengths of the three nonzero arrays of the sparse LU
// decomposition, from the Command file's statements
//
//   start with MMNZ = 5000 ;
//   start with MMNZ1 = 8000 ;
//   start with MMNZ2 = 5000 ;
//
// KVSNZ reaches the Command-file store through the three lookups in
// statement_lookups(), hooks that tests replace.
#ifndef MORVICK_TABLES_SPARSE_START_SIZES_H
#define MORVICK_TABLES_SPARSE_START_SIZES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// Caller "kv" (a generated program), "zx" (the interpreting solver) or
// "pl" (the Johansen-only program).  use_ma48 tells whether the LU
// decomposition uses MA48 (else MA28).  mmnz, mmnz1, mmnz2 become the
// starting lengths, -1 where the Command file sets none; a report line
// gives them when a statement was found.  A "start with" statement that
// no lookup took fails with "E-Unexpected \"start with\" statement".
void KVSNZ(std::string_view caller, bool use_ma48, int32_t& mmnz, int32_t& mmnz1, int32_t& mmnz2,
           QXCM& cm, Status& st);

// The Command-file lookups KVSNZ calls: CMPSC, CMGNCK and CMSEP
// (cmdfile/statement_lookups.h), installed at start-up.
struct StatementLookups {
  Hook<"CMPSC", void(std::string_view, char, int32_t, bool&, std::string&, int32_t&, float&, QXCM&,
                     Status&)>
      cmpsc;
  Hook<"CMGNCK", void(std::string_view, int64_t&, QXCM&, Status&)> cmgnck;
  Hook<"CMSEP", void(std::string_view, const QXCM&, int64_t, int64_t, Status&)> cmsep;
};
inline StatementLookups& statement_lookups() { return installed_hooks<StatementLookups>; }

}  // namespace morvick

#endif
