// The maps of ordinary subset declarations, built from element names
// (KVSSEL) or from element numbers on a data file (KVSSEN), and the store
// of kept set-mapping values.
#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "help/manual_refs.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "tables/logical_file_services.h"
#include "tables/model_tables.h"
#include "tables/name_index.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// The case-folded index of the big set's names, kept between calls.
struct SubsetMapScratch {
  FoldedNameIndex index;
};

// Entries first..first+count-1 of a list must lie in it (the coded checks
// of the list search).
bool list_range_ok(int32_t first, int32_t count, int64_t held, std::string_view routine,
                   Status& st) {
  // The first entry must be at position 1 or later. This runs before the upper check, so a bad
  // start is reported under its own code.
  TSTLEI(1, first, "E 1 110", st);
  if (trace_failed(st, routine)) return false;
  // The last position is summed in 64 bits and then saturated, so a huge count cannot wrap round
  // to a small number and pass. A count of zero gives last = first - 1: with 10 entries held, an
  // empty range starting at 11 ends at 10 and is accepted.
  TSTLEI(sat32(int64_t{first} + std::max(count, 0) - 1), sat32(held), "E 1 120", st);
  return !trace_failed(st, routine);
}

// The explanation of an element of the small set that the big set lacks.
void explain_not_subset(std::string_view small_set, std::string_view big_set,
                        std::string_view element, bool one_element, Status& st) {
  // A failed write ends the explanation at once. No trace is added here because KVSSEL adds its
  // own straight after the call.
  QXTO1(R"(\n Must stop because set '%t' is not)", small_set, 0, st);
  if (st.failed()) return;
  QXTO1(R"(  a subset of the set '%t'. This is because)", big_set, 0, st);
  if (st.failed()) return;
  QXTO2(R"(   element '%t' of set '%t' is not)", R"(\x)", element, small_set, 0, 0, st);
  if (st.failed()) return;
  QXTO1(R"(          an element of set '%t'.)", big_set, 0, st);
  if (st.failed()) return;
  // A one-element set that the model compiler made for a quoted element.
  bool marked = false;
  // The name must go on after the two-character prefix, so "S@" alone does not count as a marked
  // set.
  if (one_element && KRSLL(small_set) > 2) {
    ICCHEQ(small_set.substr(0, 2), "S@", marked, st);
    if (st.failed()) return;
  }
  if (!marked) return;
  QXTOG('t', 0, R"( Please note that the set '%t' is probably a set)",
        R"(\n  introduced by KOVRA to handle the quoted element)",
        R"(\n  "%t" in a statement in your KOVRA Input file.)", small_set, element, "", 0, 0, 0.0f,
        0.0f, st);
  if (st.failed()) return;
  QXMANREF_MANREFTT("qxd2.4.2.4", "[See section 4.2.4 of QXD-2.]", st);
}

}  // namespace

void KVSSEL(int32_t small, int32_t big, int32_t DIMMAP, std::span<int32_t> map, int64_t MMEL,
            TextArrayView STEL, TextArrayView STNM, std::span<const int32_t> SSZ,
            std::span<const int32_t> ELAD, Status& st) {
  // Only the first MMEL names count as held, and never more than STEL has: MMEL = 500 with 300
  // names gives 300, a negative MMEL gives 0. The range checks of the other overload then work
  // against this cut list.
  const std::size_t held = static_cast<std::size_t>(
      std::clamp<int64_t>(MMEL, 0, static_cast<int64_t>(STEL.size())));
  KVSSEL(small, big, DIMMAP, map,
         SetTableView{.names = STNM,
                      .sizes = SSZ,
                      .first_positions = ELAD,
                      .elements = STEL.slice(0, held)},
         st);
}

// Indexes the big set's names once, then looks up each name of the small set. With a big set
// (wheat, rice, oil) and a small set (Oil, wheat) the map becomes 3, 1; the two sets need not
// share an order. On a missing element the entries before it have already been written to map.
void KVSSEL(int32_t small, int32_t big, int32_t DIMMAP, std::span<int32_t> map,
            const SetTableView& sets, Status& st) {
  constexpr std::string_view kName = "KVSSEL";
  // The shortest column sets the limit, so a set number that passes can be used in all three
  // columns.
  const std::size_t nsets =
      std::min({sets.sizes.size(), sets.first_positions.size(), sets.names.size()});
  if (small < 1 || big < 1 || static_cast<std::size_t>(std::max(small, big)) > nsets)
    return fail_internal("E-Unexpected set number", kName, st);
  const int32_t nsmall = sets.size(small);
  if (nsmall > DIMMAP) return fail_traced("E-DIMMAP is too small", kName, st);
  if (!storage_holds(DIMMAP, map.size(), kName, st)) return;
  // An empty small set is a subset of anything: map stays untouched and the index is not built.
  if (nsmall < 1) return;

  const TextArrayView STEL = sets.elements;
  const int64_t held = static_cast<int64_t>(STEL.size());
  const int32_t first_small = sets.first(small);
  const int32_t first_big = sets.first(big);
  // An empty big set is not refused here; the lookup then reports the small set's first element as
  // missing.
  const int32_t nbig = std::max(sets.size(big), 0);
  if (!list_range_ok(first_small, nsmall, held, kName, st)) return;
  if (!list_range_ok(first_big, nbig, held, kName, st)) return;

  FoldedNameIndex& index = ctx().part<SubsetMapScratch>().index;
  if (!allocate_or_report(kName, st, [&] {
        index.build(
            STEL.slice(static_cast<std::size_t>(first_big - 1), static_cast<std::size_t>(nbig)));
      }))
    return;
  for (int32_t k = 0; k < nsmall; ++k) {
    // first_small counts from 1: with first_small = 5 the element for k = 0 is STEL[4].
    const std::string_view element = STEL[static_cast<std::size_t>(first_small - 1 + k)];
    const int32_t p = index.find(element);
    // Positions in the index count from 1, which leaves 0 free to mean "not found".
    if (p == 0) {
      explain_not_subset(sets.name(small), sets.name(big), element, nsmall == 1, st);
      if (trace_failed(st, kName)) return;
      return fail_traced("E-Subset declaration not satisfied", kName, st);
    }
    map[static_cast<std::size_t>(k)] = p;
  }
}

// Checks in a fixed order: shape from the description, the read itself, shape as read, range, then
// distinctness. A failure after the read leaves the values read in numbers.
void KVSSEN(int32_t file, int32_t& open_file, int32_t kind, int32_t MMNFL, TextArrayView AFN,
            std::span<char> AFS, int32_t unit, std::string_view header, int32_t N, int32_t U,
            int32_t DIM, std::span<int32_t> numbers, Status& st) {
  constexpr std::string_view kName = "KVSSEN";
  if (!open_logical_file(file, 'h', unit, open_file, kind, MMNFL, AFN, AFS, kName, st)) return;
  if (!storage_holds(DIM, numbers.size(), kName, st)) return;

  // The shape and the count are judged from the description first, so that
  // a header holding more numbers than the map has room for is explained
  // as a mismatch before anything is read.
  const auto shape_ok = [&](int32_t rows, int32_t cols) {
    if (rows != 1 && cols != 1) {
      QXTO1(R"(\n  At header '%s' expected vector of %i integers but)", header, N, st);
      if (trace_failed(st, kName)) return false;
      QXTO2I(R"(   found a matrix of size %i by %i.)", R"(\x)", rows, cols, st);
      if (trace_failed(st, kName)) return false;
      fail_traced("E-Matrix found when vector expected", kName, st);
      return false;
    }
    // With N = 5 both 5 by 1 and 1 by 5 pass; 1 by 4 fails and is reported as 4 integers found.
    if (!((rows == N && cols == 1) || (rows == 1 && cols == N))) {
      QXTO2(R"(\n  At header '%s' expected %i integers but found %i.)", R"(\x)", header, "", N,
            std::max(rows, cols), st);
      if (trace_failed(st, kName)) return false;
      fail_traced("E-Size mismatch", kName, st);
      return false;
    }
    return true;
  };
  const auto [letter, ndim, sizes, amount] = describe_array(unit, header, st);
  if (trace_failed(st, kName)) return;
  // Only an integer array is judged here; another type letter goes on to GETIVN.
  if (letter == 'i' && !shape_ok(sizes[0], sizes[1])) return;

  int32_t rows = 0, cols = 0;
  std::string long_name(70, ' ');
  GETIVN(unit, header, numbers, DIM, 1, rows, cols, long_name, st);
  if (trace_failed(st, kName)) return;
  // Judged again on the extents GETIVN returned, which also covers arrays the earlier test let
  // through.
  if (!shape_ok(rows, cols)) return;

  const std::span<const int32_t> got = numbers.first(static_cast<std::size_t>(std::max(N, 0)));
  // The range check must come before the distinctness check, which uses each value as an index
  // into seen.
  for (const int32_t v : got) {
    if (v >= 1 && v <= U) continue;
    QXTO2(R"(\n  At header '%s' expected numbers between one and %i)",
          R"(\n    but one is equal to %i.)", header, "", U, v, st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-Value out of range", kName, st);
  }
  // Looks for a neighbour pair that does not rise. 2, 5, 9 has none, so the values are distinct
  // and no table is needed; 5, 2, 9 goes on to the full check.
  if (std::adjacent_find(got.begin(), got.end(), std::greater_equal<int32_t>()) == got.end())
    return;  // strictly increasing
  // The first value, from the start, that repeats an earlier one.
  std::vector<uint8_t> seen;
  // One entry more than U, so a value v indexes its own mark directly; entry 0 is unused. The sum
  // is in 64 bits so that the largest U does not overflow.
  if (!allocate_or_report(kName, st, [&] { make_array(seen, int64_t{U} + 1, 0); })) return;
  // For 3, 1, 3, 1 the value reported is 3. Values out of order but distinct run through the loop
  // and are accepted in the order read.
  for (const int32_t v : got) {
    uint8_t& mark = seen[static_cast<std::size_t>(v)];
    if (mark == 0) {
      mark = 1;
      continue;
    }
    QXTO2(R"(\n  At header '%s' expected numbers to be distinct,but)",
          R"(\n   found two equal to %i.)", header, "", v, 0, st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-Values not distinct", kName, st);
  }
}

void KVSMVL_ALLSMV(char action, int32_t n, Status& st) {
  constexpr std::string_view kName = "ALLSMV";
  KVSMVL& m = kvsmvl();
  if (action == 'p') {
    if (m.allocated) return report_already_allocated(kName, st);
    m.DSTMVAL = n;
    allocate_or_report(kName, st, [&] {
      make_array(m.STMVAL, n, 0);
      m.allocated = true;
    });
    return;
  }
  // Tested before the allocation check, so a "d" that needs no growth returns quietly even when
  // nothing is allocated.
  if (action != 'd' || n <= m.DSTMVAL) return;
  if (!m.allocated) return report_not_allocated(kName, st);
  allocate_or_report(kName, st, [&] {
    // The larger array is completed before it replaces the old one, so a failed allocation leaves
    // the kept values and DSTMVAL as they were.
    std::vector<int32_t> fresh;
    make_array(fresh, n, 0);
    // With DSTMVAL = 100, NSTMVAL = 40 and n = 150, 40 values are copied and the other 110 entries
    // are zero.
    const auto used = static_cast<std::size_t>(std::clamp(m.NSTMVAL, 0, m.DSTMVAL));
    std::copy_n(m.STMVAL.begin(), std::min(used, m.STMVAL.size()), fresh.begin());
    m.STMVAL = std::move(fresh);
    m.DSTMVAL = n;
  });
}

}  // namespace morvick
