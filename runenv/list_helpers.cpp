// Searching lists, totals, sorting with positions, and duplicate names.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runenv/duplicate_names.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Sizes the key buffer in GICFD. A name of 200 characters is still searched for; one of 201 is
// reported as an error, provided the elements are wide enough to hold it.
constexpr int32_t kLongestSearchName = 200;

}  // namespace

// Looks for name, ignoring ASCII case, in count elements from the 1-based place first; the lowest
// matching place wins. index is written only on a hit, so callers must test found before using it.
void GICFD(std::string_view name, int32_t dim, TextArrayView list, int32_t first, int32_t count,
           bool& found, int32_t& index, Status& st) {
  found = false;
  TSTLEI(1, first, "E 1 110", st);
  if (trace_failed(st, "GICFD")) return;
  const int64_t usable = std::min<int64_t>(dim, static_cast<int64_t>(list.size()));
  TSTLEI(sat32(static_cast<int64_t>(first) + count - 1), sat32(usable), "E 1 120", st);
  if (trace_failed(st, "GICFD")) return;
  if (count < 1) return;
  const std::size_t width = list.width();
  const std::size_t last = static_cast<std::size_t>(first) + static_cast<std::size_t>(count) - 1;
  if (name.empty()) {
    for (std::size_t i = static_cast<std::size_t>(first); i <= last; ++i) {
      if (all_blank(list[i - 1])) {
        found = true;
        index = static_cast<int32_t>(i);
        return;
      }
    }
    return;
  }
  const std::size_t length = static_cast<std::size_t>(KRSLL(name));
  // A longer name cannot match, and leaving here also keeps element[length - 1] inside the element
  // below.
  if (length > width) return;
  if (length > static_cast<std::size_t>(kLongestSearchName)) {
    QXTO2(R"(\n Must increase parameter MMLEN )", R"(declared locally in subroutine '%t'.)",
          "GICFD ", "", 0, 0, st);
    if (trace_failed(st, "GICFD")) return;
    INCPAR(static_cast<int32_t>(length), kLongestSearchName, "MMLEN", st);
    PERET("GICFD");
    return;
  }
  char key[kLongestSearchName];
  for (std::size_t k = 0; k < length; ++k) key[k] = ascii_upper(name[k]);
  for (std::size_t i = static_cast<std::size_t>(first); i <= last; ++i) {
    const std::string_view element = list[i - 1];
    // Only an element that ends exactly where the name does is compared. For the name "ab", "A
    // " stops here on its blank second character and "ABC  " stops at the next test, while "AB   "
    // passes both.
    if (element[length - 1] == ' ') continue;
    if (element.find_first_not_of(' ', length) != std::string_view::npos) continue;
    std::size_t k = 0;
    while (k < length && ascii_upper(element[k]) == key[k]) ++k;
    if (k == length) {
      found = true;
      index = static_cast<int32_t>(i);
      return;
    }
  }
}

// Returns the lowest matching place, with index 0 on a miss. The upper bound is tested even for an
// empty range: first 10 with count 0 gives end 9, which fails against a dim of 5.
void IARFD(int32_t value, int32_t dim, std::span<const int32_t> array, int32_t first,
           int32_t count, bool& found, int32_t& index, Status& st) {
  found = false;
  const int64_t end = static_cast<int64_t>(first) + count - 1;
  if (end > std::min<int64_t>(dim, static_cast<int64_t>(array.size())))
    return fail_internal("E-END too large", "IARFD", st);
  index = 0;
  if (count < 1) return;
  TSTLEI(1, first, "E 1 110", st);
  if (trace_failed(st, "IARFD")) return;
  for (int64_t i = first; i <= end; ++i) {
    if (array[static_cast<std::size_t>(i - 1)] == value) {
      found = true;
      index = static_cast<int32_t>(i);
      return;
    }
  }
}

void INTTOT(int32_t, int32_t n, std::span<const int32_t> array, int32_t& total, Status& st) {
  total = 0;
  TSTLEI(0, n, "E 1 110", st);
  if (trace_failed(st, "INTTOT")) return;
  const std::size_t count = std::min(static_cast<std::size_t>(n), array.size());
  // Unsigned addition wraps where signed overflow would be undefined: 2147483647 plus 1 gives a
  // total of -2147483648.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<uint32_t>(array[i]);
  total = static_cast<int32_t>(sum);
}

namespace {

// Keys and their positions move together.  Comparisons are the quiet
// ones, so a key that is not a number raises no floating-point flag.
void exchange(std::span<float> keys, std::span<int32_t> positions, std::size_t a,
              std::size_t b) {
  std::swap(keys[a], keys[b]);
  std::swap(positions[a], positions[b]);
}

void interchange_sort(std::span<float> keys, std::span<int32_t> positions, std::size_t l,
                      std::size_t r) {
  for (std::size_t i = l; i < r; ++i)
    for (std::size_t k = i + 1; k <= r; ++k)
      if (std::isless(keys[k], keys[i])) exchange(keys, positions, i, k);
}

// Quicksort with the middle key as pivot and an exchange sort for pieces
// of fewer than seven keys.  Pieces wait on an explicit stack, so the
// depth of the input's worst case costs memory, not the call stack.
void quick_sort(std::span<float> keys, std::span<int32_t> positions, std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> pending;
  pending.emplace_back(0, n - 1);
  while (!pending.empty()) {
    const auto [l, r] = pending.back();
    pending.pop_back();
    if (r < l + 6) {
      interchange_sort(keys, positions, l, r);
      continue;
    }
    // The pivot is a copy, because the exchanges below may move the key it came from.
    const float pivot = keys[l + (r - l) / 2];
    // i and j start one outside the piece; indices are kept one above
    // the place so that "l - 1" needs no negative value.
    std::size_t i = l;      // place i - 1
    std::size_t j = r + 2;  // place j - 1
    for (;;) {
      // Neither scan needs a bounds test: the pivot stops both the first time, and later the keys
      // just exchanged do.
      do ++i;
      while (std::isless(keys[i - 1], pivot));
      do --j;
      while (std::isgreater(keys[j - 1], pivot));
      // Keys equal to the pivot stop both scans and are exchanged too, so equal keys may change
      // their order.
      if (i < j) {
        exchange(keys, positions, i - 1, j - 1);
      } else {
        break;
      }
    }
    // Both scans stopped on one place, which goes to the left piece alone. With i and j both 4 in
    // a piece from 0 to 6, the left becomes 0 to 3 and the right 4 to 6.
    if (i == j) ++i;
    // Now place i - 1 starts the right piece and place j - 1 ends the left.
    if (l < j - 1) pending.emplace_back(l, j - 1);
    if (i - 1 < r) pending.emplace_back(i - 1, r);
  }
}

}  // namespace

// Sorts keys in place and records in positions the 1-based place each came from. Keys 5, 2, 9
// become 2, 5, 9 with positions 2, 1, 3; descending then reverses both, to 9, 5, 2 and 3, 1, 2.
void QXQSORT(int32_t n, bool descending, std::span<float> keys, std::span<int32_t> positions) {
  if (n <= 0) return;
  const std::size_t count = std::min({static_cast<std::size_t>(n), keys.size(), positions.size()});
  // quick_sort takes n - 1 as its last place, which would wrap for 0.
  if (count == 0) return;
  for (std::size_t k = 0; k < count; ++k) positions[k] = static_cast<int32_t>(k + 1);
  quick_sort(keys, positions, count);
  if (descending) {
    std::reverse(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    std::reverse(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(count));
  }
}

void QXRANK(int32_t n, bool descending, std::span<const float> keys_in,
            std::span<float> keys_out, std::span<int32_t> positions) {
  if (n <= 0) return;
  const std::size_t count = std::min({static_cast<std::size_t>(n), keys_in.size(), keys_out.size()});
  std::copy_n(keys_in.begin(), count, keys_out.begin());
  QXQSORT(static_cast<int32_t>(count), descending, keys_out, positions);
}

// ---- Duplicate names ------------------------------------------------------

namespace {

// What QXCDA keeps between calls.
struct DuplicateSearch {
  // Blanks match neither action that may precede "allcontinue", so a search cannot be continued
  // before one has begun.
  std::string last_action = std::string(20, ' ');
  int32_t last_second = 0;
  int32_t probes = 0;
};

}  // namespace

// Looks names up in order in a hash table of the earlier ones. On a hit, result is the earlier
// name's place; on a miss it is the slot that then receives h. "first" wants one pair, while
// "allfirst" starts a walk that "allcontinue" resumes. For A, B, A, B the walk stops at second 3,
// then resumes at 4 and stops there.
void QXCDA(std::string_view action, int32_t n, TextArrayView names, bool upper, bool& found,
           int32_t& first, int32_t& second, Status& st) {
  DuplicateSearch& kept = ctx().part<DuplicateSearch>();
  const bool first_only = fequal(action, "first");
  const bool all_first = fequal(action, "allfirst");
  const bool all_continue = fequal(action, "allcontinue");
  if (!first_only && !all_first && !all_continue)
    return fail_internal("E-Unexpected Action: " + std::string(sig(action)), "QXCDA", st);
  if (all_continue && !fequal(kept.last_action, "allfirst") &&
      !fequal(kept.last_action, "allcontinue"))
    return fail_internal("E-PreviousAction problem", "QXCDA", st);
  found = false;
  first = 0;
  second = 0;
  const int32_t count = std::min<int32_t>(n, dim_of(names.size()));
  if (count > 0) {
    int32_t start = 1;
    // A continued search relies on the table filled by the earlier calls, so the caller must pass
    // the same names again.
    if (all_continue) {
      start = kept.last_second + 1;
    } else {
      QXDUP1_ALLHST('p', sat32(3 * static_cast<int64_t>(count)), st);
      if (trace_failed(st, "QXCDA")) return;
      kept.probes = 0;
    }
    const TextArrayView list = names.slice(0, static_cast<std::size_t>(count));
    for (int32_t h = start; h <= count; ++h) {
      int32_t result = 0;
      bool hit = false;
      QXDUP1_QXHASHPR(list[static_cast<std::size_t>(h - 1)], list, upper, result, hit,
                      kept.probes, st);
      if (trace_failed(st, "QXCDA")) return;
      if (hit) {
        found = true;
        first = result;
        second = h;
        break;
      }
      QXDUP1_SETSLOT(result, h, st);
      if (trace_failed(st, "QXCDA")) return;
    }
    if (debg(185) != 0) {
      QXTO1(R"( [%t. SKIPS=%i])", "QXCDA ", kept.probes, st);
      if (trace_failed(st, "QXCDA")) return;
    }
    // The table is given up once nothing can follow: no pair was found, only one was wanted, or
    // the pair ended at the last name. Otherwise it stays for "allcontinue".
    if (!found || first_only || second == count) {
      QXDUP1_DALLHST(st);
      if (trace_failed(st, "QXCDA")) return;
    }
  }
  fassign(kept.last_action, sig(action));
  if (count > 0 && (all_first || all_continue)) {
    if (found) {
      kept.last_second = second;
    } else {
      kept.last_second = 0;
      kept.probes = 0;
    }
  }
}

}  // namespace morvick
