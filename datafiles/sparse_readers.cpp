// RD7RSP, RD7RS1 and RD1IRB: SPSE storage read whole into the position
// and value lists, then placed into a window or a vector.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datafiles/real_reader_parts.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

using namespace real_walk;

// The count record and all chunk records into the lists (NNZ entries).
// Every failure is traced under routine, but one the hook reported itself
// (hook_failed).
bool read_all_entries(int32_t unit, std::string_view routine, std::vector<int32_t>& ipos,
                      std::vector<float>& values, int32_t& nnz,
                      const real_read::RecordHook* hook, const bool& hook_failed, Status& st) {
  if (!real_read::read_sparse_count(unit, routine, nnz, st)) return false;
  if (!real_read::allocate_lists(unit, nnz, ipos, values, routine, st)) return false;
  int32_t ntot = nnz;
  real_read::read_sparse_lists(unit, static_cast<int64_t>(ipos.size()), ipos, values, 1, ntot,
                               hook, st);
  if (!st.failed()) return true;
  if (!hook_failed) PERET(routine);
  return false;
}

}  // namespace

void RD1IRB(int32_t unit, int64_t dim, std::span<int32_t> ipos, std::span<float> values,
            int64_t first, int32_t& ntot, Status& st) {
  real_read::read_sparse_lists(unit, dim, ipos, values, first, ntot, nullptr, st);
}

void RD7RSP(int32_t unit, std::span<const int32_t, 7> d, std::span<float> array,
            std::span<const int32_t, 7> start, std::span<const int32_t, 7> n, Status& st) {
  constexpr std::string_view me = "RD7RSP";
  if (!real_read::window_fits(me, d, start, n, st)) return;
  WindowIndex w;
  if (!plain_window(me, d, start, n, array.size(), w, st)) return;
  const Strides7 strides = strides_of(d);

  std::vector<int32_t> ipos;
  std::vector<float> values;
  int32_t nnz = 0;
  const bool no_hook = false;
  if (!read_all_entries(unit, me, ipos, values, nnz, nullptr, no_hook, st)) return;
  // Entry j goes to the element whose place is its position; the others
  // get 0.  A position not after the one before it is never used.
  int64_t used = 0;
  if (w.total > 0) {
    const Layout to(w, strides);
    WriteCursor dst(array.data(), to);
    const real_read::CursorSink sink{dst};
    int64_t next = 1;
    bool stuck = false;
    used = real_read::place_entries(sink, ipos.data(), values.data(), std::max(nnz, 0), w.total,
                                    next, stuck);
    if (next <= w.total) sink.zero(next, w.total - next + 1);
  }
  if (used != nnz) return fail_damaged(unit, "E-Have not used all NumNZThisHA values", me, st);
}

void RD7RS1(int32_t unit, int64_t dim, std::span<float> vector, std::span<const int32_t, 7> sizes,
            int64_t start, std::span<int32_t, 7> n_out, Status& st) {
  constexpr std::string_view me = "RD7RS1";
  const int64_t p = product_sat(sizes);
  // Each record's positions must lie in 1..P before any value is placed.
  bool outside = false;
  std::vector<int32_t> ipos;
  std::vector<float> values;
  const real_read::RecordHook hook = [&](int32_t krec, int64_t b, int64_t k, Status& s) {
    for (int64_t j = b; j < b + k; ++j) {
      const int32_t q = ipos[static_cast<std::size_t>(j)];
      if (q < 1 || q > p) {
        outside = true;
        real_read::position_outside(unit, krec, q, me, s);
        return false;
      }
    }
    return true;
  };
  int32_t nnz = 0;
  if (!read_all_entries(unit, me, ipos, values, nnz, &hook, outside, st)) return;
  std::copy(sizes.begin(), sizes.end(), n_out.begin());
  if (!real_read::vector_fits(me, dim, start, sizes, p, st)) return;
  if (p <= 0) return;
  if (!storage_holds(dim, vector.size(), me, st)) return;
  float* out = vector.data() + (start - 1);
  std::fill_n(out, p, 0.0f);
  for (int64_t k = 0; k < nnz; ++k) {
    out[ipos[static_cast<std::size_t>(k)] - 1] = values[static_cast<std::size_t>(k)];
  }
}

}  // namespace morvick
