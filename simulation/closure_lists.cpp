/*
 * Selects the counts, list and length that belong to a mark and hands them to SSCTL together with
 * the flags.
 */
#include "simulation/closure_lists.h"

#include "simulation/component_lists.h"

namespace morvick {

void list_flagged(char mark, std::string_view flags, ClosureLists& l, Status& st) {
  const bool exogenous = mark == 'x', endogenous = mark == 'n';
  // A mark other than 'x' or 'n' selects the shocked lists.
  const std::span<int32_t> counts = exogenous ? l.excmp : endogenous ? l.endcmp : l.shcomp;
  const std::span<int32_t> list = exogenous ? l.exlst : endogenous ? l.endlst : l.shlst;
  int32_t& used = exogenous ? l.nexlst : endogenous ? l.nendlst : l.nshlst;
  SSCTL(mark, 1, flags, l.ncvc, l.cvcncp, 0, counts, l.mmlist, "MMLIST", 0, list, used, st);
}

}  // namespace morvick
