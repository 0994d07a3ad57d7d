// The table allocators whose group holds one array and its dimension.
//
//   void ZXINC5_ALLFM(int32_t n, Status& st) {
//     allocate_array(zxinc5(), &FormulaTable::FMHasRAS, &FormulaTable::MMNFM, n, "ALLFM", st,
//                    ' ');
//   }
#ifndef MORVICK_TABLES_GROUP_ARRAYS_H
#define MORVICK_TABLES_GROUP_ARRAYS_H

#include <string_view>
#include <type_traits>

#include "runenv/allocation.h"
#include "runenv/status.h"

namespace morvick {

// Allocates the group as allocate_group does ("p" only): max(count, 0)
// entries of fill in array, their count recorded in dim.  The group may be
// given as the unit that holds it (zxinc5() for a FormulaTable).
template <class Group, class Array, class Count>
void allocate_array(std::type_identity_t<Group>& group, Array Group::*array, Count Group::*dim,
                    std::type_identity_t<Count> count, std::string_view trace, Status& st,
                    const typename Array::value_type& fill = typename Array::value_type{}) {
  allocate_group(group, count, trace, st, [&](Group& t, Count n) {
    make_array(t.*array, n, fill);
    t.*dim = n;
  });
}

}  // namespace morvick

#endif
