// Growth of the named dynamic stores, keeping their contents.
//
// The grown array is built beside the old one (its kept part copied once,
// the rest filled) and swapped in only when complete, so a failed
// allocation leaves the store, its contents and its size variable as they
// were.
#include "tables/store_growth.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// A new array of n entries: entries 1 to keep of old, then fill.
template <class T, class A>
std::vector<T, A> grown(const std::vector<T, A>& old, int64_t keep, int64_t n, const T& fill) {
  check_allocation(n, sizeof(T));
  std::vector<T, A> fresh;
  fresh.reserve(static_cast<std::size_t>(n));
  const std::size_t kept = static_cast<std::size_t>(
      std::clamp<int64_t>(keep, 0, static_cast<int64_t>(old.size())));
  fresh.insert(fresh.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept));
  fresh.resize(static_cast<std::size_t>(n), fill);
  return fresh;
}

TextArray grown(const TextArray& old, int64_t keep, int64_t n) {
  TextArray fresh = make_texts(n, old.width() == 0 ? kNameWidth : old.width());
  const std::size_t kept = static_cast<std::size_t>(
      std::clamp<int64_t>(keep, 0, static_cast<int64_t>(old.size())));
  if (kept > 0 && fresh.width() == old.width())
    std::memcpy(fresh.data(), old.data(), kept * old.width());
  return fresh;
}

// Grows one store: `make` builds the new array (throwing on a failed
// allocation), `install` swaps it in.  The size variable is set last.
template <class Group, class Make>
void grow_store(Group& group, int64_t& size, int64_t n, std::string_view allocator, Make&& make,
                Status& st) {
  if (!group.allocated) {
    report_not_allocated(allocator, st);
    PERET("KVINCP");
    return;
  }
  if (!allocate_or_report(allocator, st, make)) {
    PERET("KVINCP");
    return;
  }
  size = n;
}

}  // namespace

int64_t grown_length(int64_t needed, int64_t current) {
  // The three halves rule, capped, never below needed.
  return std::max(needed, std::min(current + current / 2, kMaxStoreEntries));
}

void KVINCP(int64_t needed, int64_t current, std::string_view name, Status& st) {
  if (needed <= current) return;

  static constexpr std::string_view kNames[] = {"MMEL",     "DRCMEM", "DICMEM",
                                                "DRCMEMPS", "DICMEMPS", "DSSMP",
                                                "Dim_IINS_Values_Stack"};
  std::size_t which = std::size(kNames);
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (fequal(name, kNames[k])) {
      which = k;
      break;
    }
  }
  if (which == std::size(kNames))
    return fail_internal("E-Unexpected DNAME '" + std::string(name) + "'", "KVINCP", st);

  int64_t* const sizes[] = {&zxinc3().MMEL,          &zxinc4().DRCMEM,   &zxinc4().DICMEM,
                            &psimmod2().DRCMEMPS,    &psimmod2().DICMEMPS, &zxinc6().DSSMP,
                            &zxinc3().Dim_IINS_Values_Stack};
  int64_t& size = *sizes[which];
  if (size != current)
    return fail_internal("E-curval/" + std::string(kNames[which]) + " problem", "KVINCP", st);
  if (needed > kMaxStoreEntries) {
    QXAERR(iostat_no_memory(), st);
    PERETM("KVINCP", st);
    return;
  }

  if (which == 6) {
    // That allocator keeps the contents itself and falls back to needed
    // when twice needed cannot be had.
    ZXINC3_KVAIINSVSK('d', 2 * needed, needed, st);
    trace_failed(st, "KVINCP");
    return;
  }

  const int64_t n = grown_length(needed, current);
  switch (which) {
    case 0: {
      ElementNames& g = zxinc3();
      return grow_store(g, g.MMEL, n, "ALLEL", [&] { g.STEL = grown(g.STEL, current, n); }, st);
    }
    case 1: {
      RealCoefficientMemory& g = zxinc4();
      return grow_store(
          g, g.DRCMEM, n, "ALLRCM", [&] { g.RCMEM = grown(g.RCMEM, current, n, real_fill()); },
          st);
    }
    case 2: {
      IntegerCoefficientMemory& g = zxinc4();
      return grow_store(
          g, g.DICMEM, n, "ALLICM",
          [&] { g.ICMEM = grown(g.ICMEM, current, n, integer_coefficient_fill()); }, st);
    }
    case 3: {
      PostSimRealMemory& g = psimmod2();
      return grow_store(
          g, g.DRCMEMPS, n, "ALLRCMPS",
          [&] { g.RCMEMPS = grown(g.RCMEMPS, current, n, real_fill()); }, st);
    }
    case 4: {
      PostSimIntegerMemory& g = psimmod2();
      return grow_store(
          g, g.DICMEMPS, n, "ALLICMPS",
          [&] { g.ICMEMPS = grown(g.ICMEMPS, current, n, integer_coefficient_fill()); }, st);
    }
    default: {
      ZXINC6& g = zxinc6();
      return grow_store(g, g.DSSMP, n, "ALLSSM", [&] { g.SSMP = grown(g.SSMP, current, n, 0); },
                        st);
    }
  }
}

}  // namespace morvick
