// The set and subset headers of a Solution file, in the write types "ha"
// and "4b" of the model-description headers (solution/description_writers.h).
//
// Sets: STNM (12-character names), SSZ ("ha") / STSZ ("4b") sizes, STLB
// (80-character labels), STTP (type letters).  Subsets: SSLS, SSBS, SSIO,
// SSMS ("ha"; in "4b" the four lists of one group "SSI1") and SSMP, the
// subset mappings one after the other.
//
// With know_postsim and ignore_postsim both true the post-simulation part
// is left out: sets whose STPOSTSIM letter is "y" (the others renumbered
// 1, 2, ...), and subsets whose SSPOSTSIM letter is "y".  Subsets are
// filtered whenever any set or subset is a post-simulation one, so a file
// without the post-simulation part never keeps a post-simulation subset.
#ifndef MORVICK_SOLUTION_SET_HEADERS_H
#define MORVICK_SOLUTION_SET_HEADERS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

void WRSTS(int32_t unit, std::string_view write_type, int32_t mmnst, int32_t numst,
           TextArrayView stnm, std::span<const int32_t> ssz, TextArrayView stlb,
           bool know_postsim, bool ignore_postsim, int32_t dim_postsim,
           std::string_view stpostsim, Status& st);
// WRSTS of sets 1..sets.count, declared with as many entries as the names
// column holds.
void WRSTS(int32_t unit, std::string_view write_type, const SetTableView& sets,
           bool know_postsim, bool ignore_postsim, Status& st);

// WRSSMP of the set tables and their subset declarations: the types, sizes
// and post-simulation flags of sets 1..sets.count, the subset columns of
// declarations 1..sets.subset_count, nssmp entries of the maps in use,
// sspostsim the post-simulation letter of each declaration; every column
// declared with the entries it holds.
void WRSSMP(int32_t unit, std::string_view write_type, const SetTableView& sets, int32_t nssmp,
            std::string_view sspostsim, bool know_postsim, bool ignore_postsim, Status& st);
// The same with the tables one by one: the subset columns declared with
// mmnss entries, STTP and SSZ with mmnst, SSMP with dim_ssmp and
// stpostsim with dim_postsim.
inline void WRSSMP(int32_t unit, std::string_view write_type, int32_t mmnss, int32_t numss,
                   std::span<const int32_t> ssltsn, std::span<const int32_t> ssbgsn,
                   std::span<const int32_t> ssios, std::span<const int32_t> ssmpst,
                   int32_t mmnst, int32_t numst, std::string_view sttp,
                   std::span<const int32_t> ssz, int32_t dim_ssmp, int32_t nssmp,
                   std::span<const int32_t> ssmp, bool know_postsim, bool ignore_postsim,
                   int32_t dim_postsim, std::string_view stpostsim, std::string_view sspostsim,
                   Status& st) {
  WRSSMP(unit, write_type,
         {.count = numst,
          .sizes = declared_column(ssz, mmnst),
          .types = declared_column(std::span(sttp), mmnst),
          .postsim_flags = declared_column(std::span(stpostsim), dim_postsim),
          .subset_count = numss,
          .small_sets = declared_column(ssltsn, mmnss),
          .big_sets = declared_column(ssbgsn, mmnss),
          .offsets = declared_column(ssios, mmnss),
          .map_starts = declared_column(ssmpst, mmnss),
          .maps = declared_column(ssmp, dim_ssmp)},
         nssmp, sspostsim, know_postsim, ignore_postsim, st);
}

}  // namespace morvick

#endif
