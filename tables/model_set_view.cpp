/*
 * Joins the set, subset, element-name and map tables of three global records into one view that
 * holds no table data of its own.
 */
#include "tables/model_set_view.h"

#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {

// Loops over the view end at count and subset_count, the entries in use, since the arrays may be
// allocated longer. The designated initializers must keep the member order of SetTableView.
SetTableView model_set_view() {
  const ZXINC5& z = zxinc5();
  const ZXINC6& m = zxinc6();
  return {.count = z.NUMST,
          .names = z.STNM,
          .labels = z.STLB,
          .sizes = z.SSZ,
          .size_bounds = z.SZUB,
          .starts = z.STIST,
          .first_positions = z.ELAD,
          .element_status = z.STELST,
          .types = z.STTP,
          .postsim_flags = z.STPOSTSIM,
          .element_headers = z.STELHD,
          .elements = zxinc3().STEL,
          .subset_count = z.NUMSS,
          .small_sets = z.SSLTSN,
          .big_sets = z.SSBGSN,
          .offsets = z.SSIOS,
          .map_starts = z.SSMPST,
          .maps = {m.SSMP.data(), m.SSMP.size()}};
}

}  // namespace morvick
