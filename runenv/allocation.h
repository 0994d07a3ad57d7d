// Allocation of the model tables and stores.
//
// Every table unit (ZXINC5, ZXINC1, ZXINC4 ...) is a context record made of
// one plain struct per allocation group; each group carries its arrays, its
// recorded dimension and an `allocated` flag:
//
//   struct SetTable { bool allocated = false; int32_t MMNST = 0;
//                     std::vector<int32_t> SSZ; TextArray STNM; ... };
//   struct ZXINC5 : SetTable, SubsetTable, ... { int32_t NUMST = 0; ... };
//
// An allocator checks its action letter against the group's state
// (group_action), then builds a fresh group and moves it in (build_group).
// A failed allocation leaves the group freed, reported through QXAERR with
// the allocator's trace name.  Nothing is left indeterminate: arrays are
// built with their fill value, or zeros and blanks.
// The large stores are StoreArrays (below).
#ifndef MORVICK_RUNENV_ALLOCATION_H
#define MORVICK_RUNENV_ALLOCATION_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Test seam: when fail_above_bytes is not negative, every table allocation
// of more bytes than that fails as if memory had run out.
struct AllocationLimit {
  int64_t fail_above_bytes = -1;
};
inline AllocationLimit& allocation_limit() { return ctx().part<AllocationLimit>(); }

// Throws std::bad_alloc when an array of `bytes` bytes may not be
// allocated (the seam above); std::length_error for a size that does not
// fit in memory at all.
void check_allocation(int64_t count, std::size_t element_bytes);

// a x b for an array length; throws std::length_error when it does not
// fit in 64 bits.
int64_t checked_product(int64_t a, int64_t b);

// Large arrays (the flat stores and the solution arrays) come straight
// from the operating system, on huge pages where it offers them, so that
// touching a fresh store of hundreds of megabytes costs a fraction of the
// page faults; small ones come from the ordinary heap.
void* allocate_large(std::size_t bytes);
void free_large(void* p, std::size_t bytes);
bool is_large(std::size_t bytes);

template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (is_large(bytes)) return static_cast<T*>(allocate_large(bytes));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    if (is_large(n * sizeof(T)))
      free_large(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const {
    return true;
  }
};

// The array type of the flat stores and the solution arrays.
template <class T>
using StoreArray = std::vector<T, LargeArrayAllocator<T>>;

// A work array of max(n, 1) values left as the system gives them, for
// arrays that are filled whole before they are read: a fresh array of a
// hundred megabytes is not written twice (zeros, then its values), and a
// large one comes on huge pages like the stores.  The constructor throws
// like make_array.
//
//   UninitializedArray<float> work(n);
//   read_into(work.values());
template <class T>
class UninitializedArray {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

 public:
  UninitializedArray() = default;
  explicit UninitializedArray(int64_t n) {
    const int64_t count = std::max<int64_t>(n, 1);
    check_allocation(count, sizeof(T));
    const auto size = static_cast<std::size_t>(count);
    if (size > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    data_ = is_large(size * sizeof(T)) ? static_cast<T*>(allocate_large(size * sizeof(T)))
                                       : static_cast<T*>(::operator new(size * sizeof(T)));
    size_ = size;
  }
  UninitializedArray(UninitializedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  UninitializedArray& operator=(UninitializedArray&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  UninitializedArray(const UninitializedArray&) = delete;
  UninitializedArray& operator=(const UninitializedArray&) = delete;
  ~UninitializedArray() { release(); }

  std::span<T> values() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  // Frees the values; size() becomes 0.
  void release() {
    if (data_ == nullptr) return;
    if (is_large(size_ * sizeof(T)))
      free_large(data_, size_ * sizeof(T));
    else
      ::operator delete(data_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// array becomes max(n, 0) entries, each `fill`.  Throws like
// check_allocation, or std::bad_alloc when memory runs out; the array is
// then untouched.
template <class V>
void make_array(V& array, int64_t n, const typename V::value_type& fill = typename V::value_type{}) {
  const int64_t count = n > 0 ? n : 0;
  check_allocation(count, sizeof(typename V::value_type));
  V fresh(static_cast<std::size_t>(count), fill);
  array = std::move(fresh);
}

// max(n, 0) blank texts of the given width.
TextArray make_texts(int64_t n, std::size_t width);

// The I/O status values that the table allocators hand to QXAERR and
// QXDERR for the three failures they can meet.
int32_t iostat_no_memory();
int32_t iostat_already_allocated();
int32_t iostat_not_allocated();

// Reports a failed allocation (QXAERR with the no-memory value) and adds
// the trace of `trace`.
void report_no_memory(std::string_view trace, Status& st);

// The action letter of an allocator.  `allowed` lists the letters the
// allocator takes.  A letter not listed: "E-Unexpected ACTION" (internal
// error).  "p" on an allocated group: QXAERR "already allocated".  "d" on a
// group that is not allocated: QXDERR "not allocated".  On any of these
// the trace of `trace` follows and the answer is false.  "d" frees the
// group (the caller allocates it anew).
template <class Group>
bool group_action(Group& group, char action, std::string_view allowed, std::string_view trace,
                  Status& st);

// Builds a fresh group with `fill_in(Group&)` (which sizes every array
// through make_array / make_texts and records the dimension) and moves it
// into `group`, marked allocated.  On a failed allocation the group is
// left freed, the failure is reported with `trace` and the answer is false.
template <class Group, class FillIn>
bool build_group(Group& group, std::string_view trace, Status& st, FillIn&& fill_in) {
  try {
    Group fresh;
    fill_in(fresh);
    fresh.allocated = true;
    group = std::move(fresh);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  group = Group{};
  report_no_memory(trace, st);
  return false;
}

// A whole table allocator: the action letter checked as group_action does,
// then the group built by fill_in(Group&, n) with n = max(count, 0).  The
// first form is for the allocators that take no letter ("p" only).
//
//   void ZXINC5_ALLFM(int32_t n, Status& st) {
//     FormulaTable& g = zxinc5();
//     allocate_group(g, n, "ALLFM", st, [](auto& t, int32_t n) {
//       make_array(t.FMHasRAS, n, ' ');
//       t.MMNFM = n;
//     });
//   }
template <class Group, class Count, class FillIn>
void allocate_group(Group& group, char action, std::string_view allowed, Count count,
                    std::string_view trace, Status& st, FillIn&& fill_in) {
  if (!group_action(group, action, allowed, trace, st)) return;
  const Count n = std::max<Count>(count, 0);
  build_group(group, trace, st, [&](Group& t) { fill_in(t, n); });
}
template <class Group, class Count, class FillIn>
void allocate_group(Group& group, Count count, std::string_view trace, Status& st,
                    FillIn&& fill_in) {
  allocate_group(group, 'p', "p", count, trace, st, std::forward<FillIn>(fill_in));
}

// Runs `build`, which allocates (and may throw as make_array does).  On a
// failed allocation the failure is reported with `trace` and the answer is
// false; whatever `build` had not yet replaced stays as it was.
template <class Build>
bool allocate_or_report(std::string_view trace, Status& st, Build&& build) {
  try {
    build();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  report_no_memory(trace, st);
  return false;
}

// Frees the group when it is allocated; nothing otherwise.
template <class Group>
void free_group(Group& group) {
  group = Group{};
}

// Frees one array and gives back its memory.
template <class T, class A>
void free_array(std::vector<T, A>& v) {
  std::vector<T, A>().swap(v);
}
inline void free_array(TextArray& t) { t = TextArray(0, t.width()); }

// The checks of group_action without the free, for allocators that keep
// the old contents aside first.
template <class Group>
bool group_state_ok(const Group& group, char action, std::string_view allowed,
                    std::string_view trace, Status& st);

// ----------------------------------------------------------------------

bool action_letter_ok(char action, std::string_view allowed, std::string_view trace, Status& st);
void report_already_allocated(std::string_view trace, Status& st);
void report_not_allocated(std::string_view trace, Status& st);

template <class Group>
bool group_state_ok(const Group& group, char action, std::string_view allowed,
                    std::string_view trace, Status& st) {
  if (!action_letter_ok(action, allowed, trace, st)) return false;
  if (action == 'p' && group.allocated) {
    report_already_allocated(trace, st);
    return false;
  }
  if (action == 'd' && !group.allocated) {
    report_not_allocated(trace, st);
    return false;
  }
  return true;
}

template <class Group>
bool group_action(Group& group, char action, std::string_view allowed, std::string_view trace,
                  Status& st) {
  if (!group_state_ok(group, action, allowed, trace, st)) return false;
  if (action == 'd') free_group(group);
  return true;
}

// A group of one store array: checks the action ("?", when allowed, keeps
// an allocated store of at least n entries untouched), then allocates n
// entries of `fill` and records n in `dim`.
template <class Group, class T>
void allocate_store(Group& g, StoreArray<T> Group::*array, int64_t Group::*dim, char action,
                    std::string_view allowed, int64_t n, const T& fill, std::string_view trace,
                    Status& st) {
  if (action == '?' && allowed.find('?') != std::string_view::npos) {
    if (g.allocated && static_cast<int64_t>((g.*array).size()) >= n) return;
    free_group(g);
  } else if (!group_action(g, action, allowed, trace, st)) {
    return;
  }
  n = std::max<int64_t>(n, 0);
  build_group(g, trace, st, [&](Group& t) {
    make_array(t.*array, n, fill);
    t.*dim = n;
  });
}

}  // namespace morvick

#endif
