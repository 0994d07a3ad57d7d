#include "tables/result_positions.h"

#include <algorithm>
#include <limits>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "tables/object_sizes.h"

namespace morvick {

namespace {

void internal_error(std::string_view text, Status& st) {
  st.set(text);
  QXPGER(0);
  PERETM("KVAPR3", st);
}

bool fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// TSTEQI for totals held in 64 bits: the same report, with values beyond
// the 32-bit range written out in full.
void check_equal(int64_t a, int64_t b, std::string_view code, Status& st) {
  if (a == b) return;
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

bool counted_in_results(char status) { return status == 'c' || status == 'b' || status == 'B'; }

}  // namespace

void KVAPR3(std::string_view caller, bool didpre, bool counts_sizes, int32_t numcs,
            std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
            std::span<const char> cstp, std::span<const char> csiufm, std::span<int64_t> ucwkst,
            std::span<int32_t> dwkpos, std::span<const int64_t> cswkst,
            std::span<const char> cspostsim, std::span<const int32_t> csstn, int32_t numvc,
            std::span<int64_t> vcwkst, std::span<const int32_t> vcnind,
            std::span<const int32_t> vcstnp, std::span<const char> vcstat,
            std::span<const int32_t> vcstn, std::span<const int32_t> ssz, bool planning,
            bool ucshm, int64_t e, int64_t& updated_length, int64_t& results_length,
            int64_t& solution_length, int64_t& backsolve_count, int64_t& largest_updated,
            Status& st) {
  updated_length = 0;
  results_length = 0;
  solution_length = 0;
  backsolve_count = 0;
  largest_updated = 0;
  if (!planning) return;
  const bool zx = caller == "zx";
  if (!zx && caller != "kv") {
    internal_error("E-Unexpected CALLER", st);
    return;
  }
  // The tables must hold the objects in use (and the entry after the last).
  const std::size_t coefficient_rows =
      std::min({csnind.size(), csstnp.size(), cstp.size(), csiufm.size(), dwkpos.size(),
                cswkst.size(), cspostsim.size(), ucwkst.empty() ? 0 : ucwkst.size() - 1});
  INCPAR(std::max(numcs, 0), static_cast<int32_t>(coefficient_rows), "MMNCS", st);
  if (trace_failed(st, "KVAPR3")) return;
  const std::size_t variable_rows = std::min(
      {vcnind.size(), vcstnp.size(), vcstat.size(), vcwkst.empty() ? 0 : vcwkst.size() - 1});
  INCPAR(std::max(numvc, 0), static_cast<int32_t>(variable_rows), "MMNVC", st);
  if (trace_failed(st, "KVAPR3")) return;

  const ObjectSizeServices& sizes = object_size_services();
  auto size_of = [&](const char* kind, int32_t number, int64_t& size) {
    int32_t s = 0;
    sizes.cvsiz(kind, number, s, st);
    size = s;
    return !trace_failed(st, "KVAPR3");
  };

  // Updated-values length.
  for (int32_t c = 1; c <= numcs; ++c) {
    if (cspostsim[c - 1] == 'y') continue;
    int64_t size = 0;
    if (!size_of("cs", c, size)) return;
    if (cswkst[c - 1] > 0 && cstp[c - 1] != 'r' && cstp[c - 1] != 'i') {
      internal_error("E-Unexpected CSTP", st);
      return;
    }
    if (csiufm[c - 1] == 'y') {
      if (ucshm) {
        internal_error("E-Expect UCSHM to be false", st);
        return;
      }
      updated_length += size;
    }
  }
  // Results-store length.
  for (int32_t v = 1; v <= numvc; ++v) {
    if (!counted_in_results(vcstat[v - 1])) continue;
    int64_t size = 0;
    if (!size_of("vc", v, size)) return;
    results_length += size;
  }
  if (!zx && !counts_sizes) return;
  if (!didpre) {
    internal_error("E-Expect DIDPRE to be true here", st);
    return;
  }

  if (counts_sizes) {
    if (zx) {
      int64_t u = 1;
      for (int32_t c = 1; c <= numcs; ++c) {
        if (csiufm[c - 1] == 'y') {
          int64_t size = 0;
          if (!size_of("cs", c, size)) return;
          ucwkst[c - 1] = u;
          u += size;
        } else {
          ucwkst[c - 1] = 0;
        }
      }
      ucwkst[numcs] = u - 1;
    }

    int64_t a = 0;
    for (int32_t v = 1; v <= numvc; ++v) {
      if (counted_in_results(vcstat[v - 1])) {
        int64_t size = 0;
        if (!size_of("vc", v, size)) return;
        vcwkst[v - 1] = a + 1;
        a += size;
      } else {
        vcwkst[v - 1] = 0;
      }
    }
    check_equal(a, results_length, "E 1 100", st);
    if (trace_failed(st, "KVAPR3")) return;
    vcwkst[numvc] = a + 1;

    int64_t r = 1;
    int64_t z = 0;
    for (int32_t c = 1; c <= numcs; ++c) {
      if (csiufm[c - 1] != 'y') {
        dwkpos[c - 1] = 0;
        continue;
      }
      int64_t size = 0;
      if (!size_of("cs", c, size)) return;
      dwkpos[c - 1] = static_cast<int32_t>(r);
      const int32_t records = sizes.csmr(c, csnind, csstnp, csstn, ssz, st);
      if (trace_failed(st, "KVAPR3")) return;
      r += records;
      z += size;
      largest_updated = std::max(largest_updated, size);
    }
    check_equal(z, updated_length, "E 1 110", st);
    if (trace_failed(st, "KVAPR3")) return;
  }
  if (!counts_sizes) return;

  // Solution counts, from the set sizes directly.
  solution_length = 0;
  const int64_t remembered = results_length;
  results_length = 0;
  backsolve_count = e;
  for (int32_t v = 1; v <= numvc; ++v) {
    const char status = vcstat[v - 1];
    if (!counted_in_results(status)) continue;
    int64_t components = 1;
    for (int32_t k = 0; k < vcnind[v - 1]; ++k) {
      const int64_t at = int64_t{vcstnp[v - 1]} + k;
      const int32_t set =
          (at >= 1 && static_cast<uint64_t>(at) <= vcstn.size()) ? vcstn[at - 1] : 0;
      if (set < 1 || static_cast<std::size_t>(set) > ssz.size()) {
        internal_error("E-Argument set out of range", st);
        return;
      }
      if (__builtin_mul_overflow(components, int64_t{ssz[set - 1]}, &components))
        components = std::numeric_limits<int64_t>::max();
    }
    results_length += components;
    if (status == 'c' || status == 'b') solution_length += components;
    if (status == 'b') backsolve_count += components;
  }
  if (zx && results_length != remembered) internal_error("E-XXSMRS problem", st);
}

}  // namespace morvick
