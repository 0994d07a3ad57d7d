// One read-only view of the model's set tables: the columns of the set
// table (one entry per set), the element names of all sets one after
// another, and the subset declarations with their maps.
//
// Every routine that reads the set tables takes this view instead of the
// columns one by one.  The view holds plain spans, so it costs nothing to
// pass and any layer may take it; tables/model_set_view.h builds it from
// the loaded model, tests build small ones by hand.  A caller that lacks a
// column leaves it empty.
//
// Sets, elements and subsets are numbered from 1.  The accessors are
// checked: a set outside a column reads as empty (size 0, a name "", not
// known), an element of a set whose names are not known, outside its set
// or outside the element names as "" and a subset outside its columns as
// 0, never past an array.  Whether
// a number names a set of the model is `valid(s)` (1..count).
//
//   const SetTableView sets = model_set_view();
//   if (sets.valid(s) && sets.known(s))
//     for (int32_t k = 1; k <= sets.size(s); ++k) use(sets.element(s, k));
#ifndef MORVICK_RUNENV_SET_TABLE_VIEW_H
#define MORVICK_RUNENV_SET_TABLE_VIEW_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/text_array.h"

namespace morvick {

struct SetTableView {
  int32_t count = 0;                           // sets in use (NUMST)
  TextArrayView names{};                       // STNM (12)
  TextArrayView labels{};                      // STLB (80)
  std::span<const int32_t> sizes{};            // SSZ; -1 not yet known
  std::span<const int32_t> size_bounds{};      // SZUB
  std::span<const int32_t> starts{};           // STIST: start of an intertemporal set
  std::span<const int32_t> first_positions{};  // ELAD: the set's first element in elements
  std::span<const char> element_status{};      // STELST: 'k' elements known
  std::span<const char> types{};               // STTP: 'i' intertemporal
  std::span<const char> postsim_flags{};       // STPOSTSIM: 'y' post-simulation set
  TextArrayView element_headers{};             // STELHD (4)
  TextArrayView elements{};                    // STEL (12)

  int32_t subset_count = 0;                    // declarations in use (NUMSS)
  std::span<const int32_t> small_sets{};       // SSLTSN: the subset of each declaration
  std::span<const int32_t> big_sets{};         // SSBGSN: its superset
  std::span<const int32_t> offsets{};          // SSIOS: offset in the superset
  std::span<const int32_t> map_starts{};       // SSMPST: start of each map in maps
  std::span<const int32_t> maps{};             // SSMP

  // ---- Sets
  bool valid(int32_t s) const { return s >= 1 && s <= count; }
  std::string_view name(int32_t s) const { return text(names, s); }
  std::string_view label(int32_t s) const { return text(labels, s); }
  std::string_view header(int32_t s) const { return text(element_headers, s); }
  int32_t size(int32_t s) const { return entry(sizes, s, 0); }
  int32_t size_bound(int32_t s) const { return entry(size_bounds, s, 0); }
  int32_t start(int32_t s) const { return entry(starts, s, 0); }
  int32_t first(int32_t s) const { return entry(first_positions, s, 0); }
  char status(int32_t s) const { return entry(element_status, s, ' '); }
  bool known(int32_t s) const { return status(s) == 'k'; }
  char type(int32_t s) const { return entry(types, s, ' '); }
  bool intertemporal(int32_t s) const { return type(s) == 'i'; }
  bool postsim(int32_t s) const { return entry(postsim_flags, s, ' ') == 'y'; }

  // ---- Elements
  // Position in elements of element k of set s, first(s) + k - 1 in 64
  // bits, whatever k; 0 (no position) for a set outside its column.
  int64_t position(int32_t s, int64_t k) const {
    if (s < 1 || static_cast<std::size_t>(s) > first_positions.size()) return 0;
    return int64_t{first(s)} + k - 1;
  }
  // The element name at position p of elements; "" outside.
  std::string_view element_at(int64_t p) const {
    if (p < 1 || p > static_cast<int64_t>(elements.size())) return {};
    return elements[static_cast<std::size_t>(p - 1)];
  }
  // Element k of set s: "" unless the set's names are known, 1 <= k <=
  // size(s) and its position lies within elements.
  std::string_view element(int32_t s, int64_t k) const {
    if (!known(s) || k < 1 || k > size(s)) return {};
    return element_at(position(s, k));
  }

  // ---- Subset declarations
  bool valid_subset(int32_t d) const { return d >= 1 && d <= subset_count; }
  int32_t small_set(int32_t d) const { return entry(small_sets, d, 0); }
  int32_t big_set(int32_t d) const { return entry(big_sets, d, 0); }
  int32_t offset(int32_t d) const { return entry(offsets, d, 0); }
  int32_t map_start(int32_t d) const { return entry(map_starts, d, 0); }
  // Entry k of the map of declaration d, maps(map_start(d) + k - 1): the
  // position in the big set of the small set's k-th element; 0 outside
  // the maps.
  int32_t map(int32_t d, int64_t k) const {
    return entry(maps, int64_t{map_start(d)} + k - 1, 0);
  }

 private:
  template <class T>
  static T entry(std::span<const T> column, int64_t i, T outside) {
    if (i < 1 || i > static_cast<int64_t>(column.size())) return outside;
    return column[static_cast<std::size_t>(i - 1)];
  }
  static std::string_view text(TextArrayView column, int32_t i) {
    if (i < 1 || static_cast<std::size_t>(i) > column.size()) return {};
    return column[static_cast<std::size_t>(i - 1)];
  }
};

// The first `declared` entries of a column (all it holds when it holds
// fewer): what a routine sees of an array that a fixed argument list
// declares with that many entries.  The thin entries of those lists build
// their view's columns with it.
template <class T>
std::span<const T> declared_column(std::span<const T> column, int32_t declared) {
  return column.first(std::min(column.size(), static_cast<std::size_t>(std::max(declared, 0))));
}
inline TextArrayView declared_column(TextArrayView column, int32_t declared) {
  return column.slice(0, std::min(column.size(), static_cast<std::size_t>(std::max(declared, 0))));
}

}  // namespace morvick

#endif
