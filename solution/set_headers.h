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

// The subset tables are declared for mmnss entries, the set tables for
// mmnst, SSMP for dim_ssmp.
struct SubsetTables {
  int32_t mmnss = 0;
  int32_t numss = 0;
  std::span<const int32_t> ssltsn, ssbgsn, ssios, ssmpst;
  int32_t dim_ssmp = 0;
  int32_t nssmp = 0;
  std::span<const int32_t> ssmp;
  std::string_view sspostsim;
};

void WRSSMP(int32_t unit, std::string_view write_type, const SubsetTables& subsets,
            int32_t mmnst, int32_t numst, std::string_view sttp, std::span<const int32_t> ssz,
            bool know_postsim, bool ignore_postsim, int32_t dim_postsim,
            std::string_view stpostsim, Status& st);
// WRSSMP of the set tables and their subset declarations: nssmp entries of
// the maps in use, sspostsim the post-simulation letter of each
// declaration; every column declared with the entries it holds.
void WRSSMP(int32_t unit, std::string_view write_type, const SetTableView& sets, int32_t nssmp,
            std::string_view sspostsim, bool know_postsim, bool ignore_postsim, Status& st);

}  // namespace morvick

#endif
