// The closure of the condensed model as lists: the group of columns that the
// pass's shock preparation (KVPRS), the complementarity stages (KVCPSC,
// KVCPS1) and the approximate run's rebuild (KVCPEP) all read or fill, held
// in one record so that each of them takes it whole.
//
// Per condensed variable v (1..ncvc, cvcncp(v) components each) the number
// of its components that are exogenous, endogenous and shocked; then the
// three pointer lists of those components, each of room mmlist, with the
// number of entries in use.
//
//   ClosureLists lists{.ncvc = z1.NUMCVC, .cvcncp = z1.CVCNCP, .mmlist = z5.MMNLI, ...};
//   KVCPEP(cpxnap, cpshap, lists, st);   // fills the counts and the lists
#ifndef MORVICK_SIMULATION_CLOSURE_LISTS_H
#define MORVICK_SIMULATION_CLOSURE_LISTS_H

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "runenv/status.h"

namespace morvick {

// Int is int32_t for lists that are filled, const int32_t for lists that
// are only read (ClosureListsView; a ClosureLists converts to one).
template <typename Int>
struct BasicClosureLists {
  int32_t ncvc = 0;                 // condensed variables
  std::span<const int32_t> cvcncp;  // components per condensed variable
  int32_t mmlist = 0;               // room of each list
  std::span<Int> excmp;             // exogenous components per variable
  std::span<Int> endcmp;            // endogenous
  std::span<Int> shcomp;            // shocked
  std::span<Int> exlst;             // the lists of those components
  std::span<Int> endlst;
  std::span<Int> shlst;
  int32_t nexlst = 0;               // entries in use
  int32_t nendlst = 0;
  int32_t nshlst = 0;

  operator BasicClosureLists<const Int>() const
    requires(!std::is_const_v<Int>)
  {
    return {ncvc,  cvcncp, mmlist, excmp,  endcmp,  shcomp,
            exlst, endlst, shlst,  nexlst, nendlst, nshlst};
  }
};
using ClosureLists = BasicClosureLists<int32_t>;
using ClosureListsView = BasicClosureLists<const int32_t>;

// One list from a flag string (one character per component of the
// condensed model, variables in order): mark 'x' the exogenous list, 'n'
// the endogenous, 'y' the shocked one (SSCTL over that list's counts,
// which must match the flags; its length set).
void list_flagged(char mark, std::string_view flags, ClosureLists& l, Status& st);

}  // namespace morvick

#endif
