// Storage positions of results and updated values, planned once after the
// preliminary pass.
#ifndef MORVICK_TABLES_RESULT_POSITIONS_H
#define MORVICK_TABLES_RESULT_POSITIONS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick {

// Lays out the results store (VCWKST), the updated values (DWKPOS; and
// UCWKST for caller "zx") and returns the lengths the stores are
// re-allocated with: updated values (DUCMEM), results store (DSMRES),
// solution length, backsolve count (e plus the "b" components) and the
// largest coefficient with updated values.  The coefficient and variable
// tables are those of ZXINC1; numcs and numvc are the counts in use.
// CSWKST positions were placed by the memory planning and are only
// checked here.  With the planning switch off all five totals are 0.
// The sizes of the sets come from set_table.
void KVAPR3(const SetTableView& set_table, std::string_view caller, bool didpre,
            bool counts_sizes, int32_t numcs, std::span<const int32_t> csnind,
            std::span<const int32_t> csstnp, std::span<const char> cstp,
            std::span<const char> csiufm, std::span<int64_t> ucwkst, std::span<int32_t> dwkpos,
            std::span<const int64_t> cswkst, std::span<const char> cspostsim,
            std::span<const int32_t> csstn, int32_t numvc, std::span<int64_t> vcwkst,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstnp,
            std::span<const char> vcstat, std::span<const int32_t> vcstn, bool planning,
            bool ucshm, int64_t e, int64_t& updated_length, int64_t& results_length,
            int64_t& solution_length, int64_t& backsolve_count, int64_t& largest_updated,
            Status& st);

// KVAPR3 with its arguments one by one, the set sizes as their column.
inline void KVAPR3(std::string_view caller, bool didpre, bool counts_sizes, int32_t numcs,
                   std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
                   std::span<const char> cstp, std::span<const char> csiufm,
                   std::span<int64_t> ucwkst, std::span<int32_t> dwkpos,
                   std::span<const int64_t> cswkst, std::span<const char> cspostsim,
                   std::span<const int32_t> csstn, int32_t numvc, std::span<int64_t> vcwkst,
                   std::span<const int32_t> vcnind, std::span<const int32_t> vcstnp,
                   std::span<const char> vcstat, std::span<const int32_t> vcstn,
                   std::span<const int32_t> ssz, bool planning, bool ucshm, int64_t e,
                   int64_t& updated_length, int64_t& results_length, int64_t& solution_length,
                   int64_t& backsolve_count, int64_t& largest_updated, Status& st) {
  KVAPR3(SetTableView{.sizes = ssz}, caller, didpre, counts_sizes, numcs, csnind, csstnp, cstp,
         csiufm, ucwkst, dwkpos, cswkst, cspostsim, csstn, numvc, vcwkst, vcnind, vcstnp, vcstat,
         vcstn, planning, ucshm, e, updated_length, results_length, solution_length,
         backsolve_count, largest_updated, st);
}

}  // namespace morvick

#endif
