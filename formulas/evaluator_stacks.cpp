// The allocators of the evaluator's stacks: one implementation for every
// group, which differ only in their arrays, capacity and trace name.
#include "formulas/evaluator_stacks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "runenv/allocation.h"

namespace morvick {

namespace {

// Chosen for the vector members of a group; the overload below takes the text arrays, so one fold
// can size a mixed group.
template <class T>
void size_entries(std::vector<T>& array, int32_t n) {
  make_array(array, n);
}
// The array is replaced whole, so its width is read back from the old one: the width set in the
// group's declaration, such as 4 for VESK, carries over.
void size_entries(TextArray& array, int32_t n) { array = make_texts(n, array.width()); }

// Both arrays must hold at least n entries; the caller ensures this by never building fewer than
// it copies.
template <class T>
void copy_entries(const std::vector<T>& from, std::vector<T>& to, int32_t n) {
  std::copy_n(from.begin(), n, to.begin());
}
// Text entries lie end to end, so 3 entries of width 4 are one copy of 12 bytes. With n zero the
// call is skipped, as the data pointers may then be null.
void copy_entries(const TextArray& from, TextArray& to, int32_t n) {
  if (n > 0)
    std::memcpy(to.data(), from.data(), static_cast<std::size_t>(n) * from.width());
}

// A group of `size` entries in `fresh` (false when memory ran out; fresh
// is then of no use).
template <class Group>
bool build_entries(Group& fresh, int32_t size) {
  try {
    // The arrays are sized in the order of arrays(); a throw midway leaves the earlier ones
    // already sized.
    std::apply([size](auto&... array) { (size_entries(array, size), ...); }, fresh.arrays());
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Both handlers are empty and fall through to here; any other exception passes on to the caller.
  return false;
}

// The new group is built beside the old one, which stays intact until the final move, so a "d"
// briefly needs memory for both. Pointers or views into the old arrays must not be used
// afterwards.
template <class Group>
void allocate_stack_group(Group& group, char action, int32_t size, int32_t minimum,
                          std::string_view trace, Status& st) {
  if (!group_state_ok(group, action, "pd", trace, st)) return;
  // The entries present: on "d" both sizes are raised to hold them all.
  const int32_t present = group.allocated ? group.capacity() : 0;
  int32_t wanted = std::max(size, 0);
  int32_t fallback = std::max(minimum, 0);
  if (action == 'd') {
    // With C = 10, size 4 and minimum 0 give 10 and 10; size 40 and minimum 12 give 40, then 12 as
    // second try.
    wanted = std::max(wanted, present);
    fallback = std::max(fallback, present);
  }
  Group fresh;
  bool built = build_entries(fresh, wanted);
  // Only "d" gets a second try; "p" ignores the minimum.
  if (!built && action == 'd') {
    wanted = fallback;
    built = build_entries(fresh, wanted);
  }
  if (!built) {
    // After a failed "d" the old entries are gone too, while the unit's tops keep their values.
    group = Group{};
    report_no_memory(trace, st);
    return;
  }
  if (action == 'd') {
    auto from = group.arrays();
    auto to = fresh.arrays();
    // Pairs the k-th array of both groups; arrays() ties references, so the copies land in fresh
    // itself.
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (copy_entries(std::get<k>(from), std::get<k>(to), present), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(to)>>{});
  }
  fresh.allocated = true;
  // This is the size really obtained, which may be the fallback.
  fresh.capacity() = wanted;
  group = std::move(fresh);
}

template <class Group, class Unit>
void allocate_in(Unit& unit, char action, int32_t size, int32_t minimum, std::string_view trace,
                 Status& st) {
  // Each group has its own `allocated`, so the cast picks the one base to work on; the unit's tops
  // and other groups stay untouched.
  allocate_stack_group(static_cast<Group&>(unit), action, size, minimum, trace, st);
}

}  // namespace

void KRAVTK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ValueStackGroup>(krstack(), action, size, minimum, "KRAVTK", st);
}
void KRAOPK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<OperatorStackGroup>(krstack(), action, size, minimum, "KRAOPK", st);
}
void KRAMOK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ConstructStackGroup>(krstack(), action, size, minimum, "KRAMOK", st);
}
void KRANCK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<NcskGroup>(krstack(), action, size, minimum, "KRANCK", st);
}
// One call resizes all five index arrays together, under MMINSK.
void KRAINK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<IndexStackGroup>(krstack(), action, size, minimum, "KRAINK", st);
}
void KRALBK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<LabelStackGroup>(krstack(), action, size, minimum, "KRALBK", st);
}
void KRAVEK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<VeskGroup>(krstack(), action, size, minimum, "KRAVEK", st);
}
void KRAVNK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<VnskGroup>(krstack(), action, size, minimum, "KRAVNK", st);
}
void KRAOEK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<OeskGroup>(krstack(), action, size, minimum, "KRAOEK", st);
}
void KRAXVK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<XveskGroup>(krstack(), action, size, minimum, "KRAXVK", st);
}

// From here on the groups belong to KRZXIM.
void KRAGOP(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ZxopGroup>(krzxim(), action, size, minimum, "KRAGOP", st);
}
void KRAGIN(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ZxintGroup>(krzxim(), action, size, minimum, "KRAGIN", st);
}
void KRAGRC(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ZxrcGroup>(krzxim(), action, size, minimum, "KRAGRC", st);
}
void KRAGIC(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ZxicGroup>(krzxim(), action, size, minimum, "KRAGIC", st);
}
void KRAGSK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<ZxskGroup>(krzxim(), action, size, minimum, "KRAGSK", st);
}
void KRAFSK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<FunctionStackGroup>(krzxim(), action, size, minimum, "KRAFSK", st);
}
// Its capacity MMFXSK is separate from MMFNSK, so growing one function group does not grow the
// other.
void KRAFXK(char action, int32_t size, int32_t minimum, Status& st) {
  allocate_in<FunctionValueGroup>(krzxim(), action, size, minimum, "KRAFXK", st);
}

}  // namespace morvick
