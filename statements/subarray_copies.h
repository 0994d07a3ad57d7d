// The "!" comment block ahead of an array on a text data file, and copies
// between a flat work vector and a part of a 7-dimensional array.
//
// KVHWCT writes, for EXPTS over COM (3) and REG (4):
//
//    !
//    ! Values of EXPTS(COM,REG) - an array of size 3x4
//    !-------------------------
//    !
//
// KVTISS (integers) and KVTRSS (reals) move the values of a part of an
// array of declared bounds BD(1..7) to or from a vector in storage order
// of N(1) x ... x N(7), first dimension fastest.  Along each dimension the
// part is a leading range of N(d) positions or the single position BS(d);
// positions may be carried through subset maps (positive step counts: p
// becomes map(p + L) for each list entry L) or intertemporal offsets
// (negative counts: p + offset(L)).  Every position is resolved and checked
// before any value moves, so a failing call changes nothing.
#ifndef MORVICK_STATEMENTS_SUBARRAY_COPIES_H
#define MORVICK_STATEMENTS_SUBARRAY_COPIES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// The comment block of an array named `name` with nargs arguments: sizes
// along each argument, separator between argument texts, the long name
// (blank for none), the set and element numbers of the arguments and the
// set tables.  begins are not used.
void KVHWCT(int32_t unit, std::string_view name, int32_t nargs, std::span<const int32_t, 7> begins,
            std::span<const int32_t, 7> sizes, char separator, std::string_view long_name,
            std::span<const int32_t, 7> sets, std::span<const int32_t, 7> elements, int32_t MMNST,
            TextArrayView STNM, std::string_view STELST, std::span<const int32_t> ELAD,
            int64_t MMEL, TextArrayView STEL, Status& st);
void KVHWCT(int32_t unit, std::string_view name, int32_t nargs, std::span<const int32_t, 7> sizes,
            char separator, std::string_view long_name, std::span<const int32_t, 7> sets,
            std::span<const int32_t, 7> elements, const SetTableView& tables, Status& st);

// The part of an array a copy takes: per dimension its size N, the
// array's extent BD, the part's start BS and its steps (positive: that many
// subset maps, negative: that many offset positions), the steps' entries
// one dimension after another in list.
struct SubarrayPart {
  std::span<const int32_t, 7> N, BD, BS, steps;
  std::span<const int32_t> list;
};

// The copy of KVTISS (T int32_t) and KVTRSS (T float), the maps and
// offsets those of the subset declarations of `subsets`.  act 't' vector
// to array, 'f' array to vector.  dsvect: the vector's declared length,
// vect_name its parameter name ("?" for none).  The lengths of the maps,
// the list and the offsets are their spans'.
template <class T>
void copy_subarray(char act, int64_t dsvect, std::string_view vect_name, std::span<T> vect,
                   const SubarrayPart& part, std::span<T> array, const SetTableView& subsets,
                   Status& st);

// KVTISS and KVTRSS, whose argument lists pass the maps (map) and the
// offsets as columns: one implementation, over the view of those columns.
template <class T>
void copy_subarray_columns(char act, int64_t dsvect, std::string_view vect_name,
                           std::span<T> vect, std::span<const int32_t, 7> N,
                           std::span<const int32_t, 7> BD, std::span<T> array,
                           std::span<const int32_t, 7> BS, std::span<const int32_t> map,
                           std::span<const int32_t, 7> subset_steps,
                           std::span<const int32_t> step_list, std::span<const int32_t> offsets,
                           Status& st) {
  copy_subarray(act, dsvect, vect_name, vect,
                SubarrayPart{.N = N, .BD = BD, .BS = BS, .steps = subset_steps, .list = step_list},
                array, SetTableView{.offsets = offsets, .maps = map}, st);
}
inline constexpr auto& KVTISS = copy_subarray_columns<int32_t>;
inline constexpr auto& KVTRSS = copy_subarray_columns<float>;

}  // namespace morvick

#endif
