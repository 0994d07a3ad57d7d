/*
 * Lays out the stores by running totals of object sizes: where each updated coefficient and each
 * counted variable starts, and at which work file record each updated coefficient begins. KVAPR3
 * gathers its arguments in one record and passes it through the steps in a fixed order, stopping
 * at the first failure in st. store_lengths comes first, because the later steps add the sizes up
 * again and compare their sums with the lengths it left. Sizes come through object_size_services,
 * except in solution_counts, which multiplies the set sizes itself.
 */
#include "tables/result_positions.h"

#include <algorithm>
#include <limits>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "tables/object_sizes.h"

namespace morvick {

namespace {

bool fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// TSTEQI for totals held in 64 bits: the same report, with values beyond
// the 32-bit range written out in full.
void check_equal_in_full(int64_t a, int64_t b, std::string_view code, Status& st) {
  if (a == b) return;
  // Totals that fit go to TSTEQI itself; only the wider ones need the text form below, since
  // casting them would report wrong values.
  if (fits32(a) && fits32(b)) {
    TSTEQI(static_cast<int32_t>(a), static_cast<int32_t>(b), code, st);
    return;
  }
  QXTO2(R"(\n \%\% Two unequal integers should have been equal.)",
        R"(\n  Their values are %t and %t.\n)", std::to_string(a), std::to_string(b), 0, 0, st);
  if (trace_failed(st, "TSTEQI")) return;
  DCDEV(code, st);
  QXPGER(0);
  PERETM("TSTEQI", st);
}

// The same test is used for the store length, the positions and the solution counts. A letter
// added in one place only would make their totals disagree.
bool counted_in_results(char status) { return status == 'c' || status == 'b' || status == 'B'; }

// KVAPR3's arguments, as given.
struct ResultPositionArgs {
  bool zx;  // called by the model compiler's side ("zx"), not the run ("kv")
  bool didpre;
  bool counts_sizes;
  int32_t numcs;
  std::span<const int32_t> csnind, csstnp;
  std::span<const char> cstp, csiufm;
  std::span<int64_t> ucwkst;
  std::span<int32_t> dwkpos;
  std::span<const int64_t> cswkst;
  std::span<const char> cspostsim;
  std::span<const int32_t> csstn;
  int32_t numvc;
  std::span<int64_t> vcwkst;
  std::span<const int32_t> vcnind, vcstnp;
  std::span<const char> vcstat;
  std::span<const int32_t> vcstn;
  SetTableView set_table;
  bool ucshm;
  int64_t e;
  // These refer to the caller's own totals, so the steps add into them although they take the
  // record as const.
  int64_t& updated_length;
  int64_t& results_length;
  int64_t& solution_length;
  int64_t& backsolve_count;
  int64_t& largest_updated;
};

// The size of object number of the kind ("cs" or "vc").
bool size_of(const char* kind, int32_t number, int64_t& size, Status& st) {
  // Starts at 0 because KVCVSIZ leaves its answer untouched when it fails.
  int32_t s = 0;
  object_size_services().cvsiz(kind, number, s, st);
  size = s;
  return !trace_failed(st, "KVAPR3");
}

// The tables must hold the objects in use (and the entry after the last).
bool result_tables_fit(const ResultPositionArgs& a, Status& st) {
  // ucwkst needs numcs + 1 entries, so it counts for one row less than its length. The test for
  // empty keeps 0 - 1 from wrapping to a huge size. vcwkst is treated the same way below.
  const std::size_t coefficient_rows =
      std::min({a.csnind.size(), a.csstnp.size(), a.cstp.size(), a.csiufm.size(), a.dwkpos.size(),
                a.cswkst.size(), a.cspostsim.size(), a.ucwkst.empty() ? 0 : a.ucwkst.size() - 1});
  INCPAR(std::max(a.numcs, 0), static_cast<int32_t>(coefficient_rows), "MMNCS", st);
  if (trace_failed(st, "KVAPR3")) return false;
  const std::size_t variable_rows =
      std::min({a.vcnind.size(), a.vcstnp.size(), a.vcstat.size(),
                a.vcwkst.empty() ? 0 : a.vcwkst.size() - 1});
  INCPAR(std::max(a.numvc, 0), static_cast<int32_t>(variable_rows), "MMNVC", st);
  return !trace_failed(st, "KVAPR3");
}

// The lengths of the updated values and of the results store.
bool store_lengths(const ResultPositionArgs& a, Status& st) {
  for (int32_t c = 1; c <= a.numcs; ++c) {
    // Post-simulation coefficients are left out here but not in record_positions. One that also
    // has csiufm 'y' and a nonzero size would therefore fail the comparison "E 1 110" there.
    if (a.cspostsim[c - 1] == 'y') continue;
    int64_t size = 0;
    if (!size_of("cs", c, size, st)) return false;
    if (a.cswkst[c - 1] > 0 && a.cstp[c - 1] != 'r' && a.cstp[c - 1] != 'i')
      return (fail_internal("E-Unexpected CSTP", "KVAPR3", st), false);
    if (a.csiufm[c - 1] == 'y') {
      if (a.ucshm) return (fail_internal("E-Expect UCSHM to be false", "KVAPR3", st), false);
      a.updated_length += size;
    }
  }
  for (int32_t v = 1; v <= a.numvc; ++v) {
    if (!counted_in_results(a.vcstat[v - 1])) continue;
    int64_t size = 0;
    if (!size_of("vc", v, size, st)) return false;
    a.results_length += size;
  }
  return true;
}

// The start of each updated coefficient among the updated values.
bool updated_positions(const ResultPositionArgs& a, Status& st) {
  // Sizes 10 and 5 with a coefficient between them that is not updated give starts 1, 0, 11 and a
  // closing entry of 15, the last position in use.
  int64_t u = 1;
  for (int32_t c = 1; c <= a.numcs; ++c) {
    if (a.csiufm[c - 1] == 'y') {
      int64_t size = 0;
      if (!size_of("cs", c, size, st)) return false;
      a.ucwkst[c - 1] = u;
      u += size;
    } else {
      a.ucwkst[c - 1] = 0;
    }
  }
  a.ucwkst[a.numcs] = u - 1;
  return true;
}

// The start of each variable's results in the results store.
bool variable_positions(const ResultPositionArgs& a, Status& st) {
  // Counted variables of sizes 4 and 6 with an uncounted one between them give starts 1, 0, 5. The
  // closing entry is 11, one past the end, unlike the one in ucwkst.
  int64_t at = 0;
  for (int32_t v = 1; v <= a.numvc; ++v) {
    if (counted_in_results(a.vcstat[v - 1])) {
      int64_t size = 0;
      if (!size_of("vc", v, size, st)) return false;
      a.vcwkst[v - 1] = at + 1;
      at += size;
    } else {
      a.vcwkst[v - 1] = 0;
    }
  }
  check_equal_in_full(at, a.results_length, "E 1 100", st);
  if (trace_failed(st, "KVAPR3")) return false;
  a.vcwkst[a.numvc] = at + 1;
  return true;
}

// The first record of each updated coefficient on its work file, and the
// largest one.
bool record_positions(const ResultPositionArgs& a, Status& st) {
  // Each start is the previous one plus the records csmr answers: answers 2 and 61 put the first
  // two updated coefficients at records 1 and 3 and the next at 64.
  int64_t r = 1;
  int64_t z = 0;
  for (int32_t c = 1; c <= a.numcs; ++c) {
    if (a.csiufm[c - 1] != 'y') {
      a.dwkpos[c - 1] = 0;
      continue;
    }
    int64_t size = 0;
    if (!size_of("cs", c, size, st)) return false;
    a.dwkpos[c - 1] = static_cast<int32_t>(r);
    const int32_t records =
        object_size_services().csmr(c, a.csnind, a.csstnp, a.csstn, a.set_table, st);
    if (trace_failed(st, "KVAPR3")) return false;
    r += records;
    z += size;
    a.largest_updated = std::max(a.largest_updated, size);
  }
  check_equal_in_full(z, a.updated_length, "E 1 110", st);
  return !trace_failed(st, "KVAPR3");
}

// Solution counts, from the set sizes directly.
void solution_counts(const ResultPositionArgs& a, Status& st) {
  a.solution_length = 0;
  // The total is counted afresh, so the earlier one is kept for the comparison at the end. With e
  // 3 and sizes 4 for 'c', 6 for 'b' and 5 for 'B', the results come to 15, the solution to 10 and
  // the backsolve count to 9.
  const int64_t remembered = a.results_length;
  a.results_length = 0;
  a.backsolve_count = a.e;
  for (int32_t v = 1; v <= a.numvc; ++v) {
    const char status = a.vcstat[v - 1];
    if (!counted_in_results(status)) continue;
    int64_t components = 1;
    for (int32_t k = 0; k < a.vcnind[v - 1]; ++k) {
      const int64_t at = int64_t{a.vcstnp[v - 1]} + k;
      // A place outside vcstn gives set 0, which the next test refuses together with bad set
      // numbers.
      const int32_t set =
          (at >= 1 && static_cast<uint64_t>(at) <= a.vcstn.size()) ? a.vcstn[at - 1] : 0;
      if (set < 1 || static_cast<std::size_t>(set) > a.set_table.sizes.size())
        return fail_internal("E-Argument set out of range", "KVAPR3", st);
      if (__builtin_mul_overflow(components, int64_t{a.set_table.size(set)}, &components))
        components = std::numeric_limits<int64_t>::max();
    }
    a.results_length += components;
    if (status == 'c' || status == 'b') a.solution_length += components;
    if (status == 'b') a.backsolve_count += components;
  }
  // Only "zx" must match the earlier total; for "kv" the recount stands.
  if (a.zx && a.results_length != remembered) fail_internal("E-XXSMRS problem", "KVAPR3", st);
}

}  // namespace

void KVAPR3(const SetTableView& set_table, std::string_view caller, bool didpre, bool counts_sizes,
            int32_t numcs, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
            std::span<const char> cstp, std::span<const char> csiufm, std::span<int64_t> ucwkst,
            std::span<int32_t> dwkpos,
            std::span<const int64_t> cswkst, std::span<const char> cspostsim,
            std::span<const int32_t> csstn, int32_t numvc, std::span<int64_t> vcwkst,
            std::span<const int32_t> vcnind, std::span<const int32_t> vcstnp,
            std::span<const char> vcstat, std::span<const int32_t> vcstn, bool planning, bool ucshm,
            int64_t e, int64_t& updated_length, int64_t& results_length, int64_t& solution_length,
            int64_t& backsolve_count, int64_t& largest_updated, Status& st) {
  // Cleared before any test, so a call that is not planning answers zeros.
  updated_length = 0;
  results_length = 0;
  solution_length = 0;
  backsolve_count = 0;
  largest_updated = 0;
  if (!planning) return;
  const bool zx = caller == "zx";
  if (!zx && caller != "kv") return fail_internal("E-Unexpected CALLER", "KVAPR3", st);
  const ResultPositionArgs a{zx, didpre, counts_sizes, numcs, csnind, csstnp, cstp, csiufm,
                             ucwkst, dwkpos, cswkst, cspostsim, csstn, numvc, vcwkst, vcnind,
                             vcstnp, vcstat, vcstn, set_table, ucshm, e, updated_length,
                             results_length, solution_length, backsolve_count, largest_updated};
  if (!result_tables_fit(a, st) || !store_lengths(a, st)) return;
  // "kv" without counts_sizes needs the two lengths only and may come before the preliminary pass.
  // "zx" must pass the didpre test even when it then stops at the next line.
  if (!zx && !counts_sizes) return;
  if (!didpre) return fail_internal("E-Expect DIDPRE to be true here", "KVAPR3", st);
  if (!counts_sizes) return;
  if (zx && !updated_positions(a, st)) return;
  // solution_counts has to stay last: it overwrites results_length, which variable_positions
  // compares with its own sum.
  if (!variable_positions(a, st) || !record_positions(a, st)) return;
  solution_counts(a, st);
}

}  // namespace morvick
