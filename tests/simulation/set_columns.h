// The set-table view over the set-table columns a test fixture holds
// under the names of the model's tables: set_names, ssz, elad, stel,
// stelst and sttp for the sets, ssltsn, ssbgsn, ssios, ssmpst and ssmp for
// the subset declarations.  Every set and declaration held is in use.
//
//   tables = ArgumentTables{..., .sets = set_view_of(*this)};
#ifndef MORVICK_TESTS_SIMULATION_SET_COLUMNS_H
#define MORVICK_TESTS_SIMULATION_SET_COLUMNS_H

#include "runenv/positions.h"
#include "runenv/set_table_view.h"

namespace morvick::test {

template <class Columns>
SetTableView set_view_of(const Columns& c) {
  return {.count = dim_of(c.set_names.size()),
          .names = c.set_names,
          .sizes = c.ssz,
          .first_positions = c.elad,
          .element_status = c.stelst,
          .types = c.sttp,
          .elements = c.stel,
          .subset_count = dim_of(c.ssltsn.size()),
          .small_sets = c.ssltsn,
          .big_sets = c.ssbgsn,
          .offsets = c.ssios,
          .map_starts = c.ssmpst,
          .maps = c.ssmp};
}

}  // namespace morvick::test

#endif
