// The model's own coefficient storage as the data statements reach it.
//
// In a generated program every coefficient has an array of its own, of
// rank equal to its number of arguments (model/).  The routines of the
// model's storage unit hand out views of one object's array: all fourteen
// views (real and integer, rank 1 to 7) are cleared, then the one of the
// object's type and rank is set.  The data statements lie below model/,
// so they call those routines through these hooks, installed by the
// program (install_model_hooks(), model/coefficient_storage.h); tests put
// a small store of their own behind them.
//
//   CoefficientViews v;
//   model_storage_services().coefficient(csno, v.real, v.integer, st);
//   const View7<float>& c = v.real[rank - 1];   // rank 0 uses rank 1
#ifndef MORVICK_STATEMENTS_MODEL_STORAGE_H
#define MORVICK_STATEMENTS_MODEL_STORAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "runenv/allocation.h"
#include "runenv/hooks.h"
#include "runenv/positions.h"
#include "runenv/status.h"
#include "tables/array_view.h"

namespace morvick {

// R1..R7 and I1..I7.
using RealViews = std::array<View7<float>, 7>;
using IntegerViews = std::array<View7<int32_t>, 7>;

struct CoefficientViews {
  RealViews real;
  IntegerViews integer;
};

struct ModelStorageServices {
  // The current values of coefficient CSNO (MORVICK_C3.SSCTP).
  Hook<"MORVICK_C3_SSCTP", void(int32_t, RealViews&, IntegerViews&, Status&)> coefficient;
  // The updated values of coefficient N (MORVICK_C3.SSUTP).
  Hook<"MORVICK_C3_SSUTP", void(int32_t, RealViews&, Status&)> updated;
  // The values of variable N (MORVICK_C3.SSVTP).
  Hook<"MORVICK_C3_SSVTP", void(int32_t, RealViews&, Status&)> variable;
};
inline ModelStorageServices& model_storage_services() {
  return installed_hooks<ModelStorageServices>;
}

// Seven extents of 1: an object or copy with no gaps.
inline constexpr Extents7 kUnitExtents{1, 1, 1, 1, 1, 1, 1};

// A span of `size` values of a flat memory from `start` (1-based), or false
// when they do not all lie in it.
template <class T>
bool flat_part(StoreArray<T>& memory, int64_t start, int64_t size, std::span<T>& part) {
  if (start < 1 || start - 1 + size > static_cast<int64_t>(memory.size())) return false;
  part = std::span<T>(memory.data() + (start - 1), static_cast<std::size_t>(size));
  return true;
}

}  // namespace morvick

#endif
