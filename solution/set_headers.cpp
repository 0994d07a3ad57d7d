#include "solution/set_headers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"
#include "solution/description_writers.h"

namespace morvick {

namespace {

constexpr std::string_view kStorage = "E-Storage smaller than its declared size";

std::size_t at_least_1(int64_t n) { return static_cast<std::size_t>(std::max<int64_t>(n, 1)); }

// Under both flags: the number of sets whose letter is "n" and whether any
// is "y".  False after a failure.
bool ordinary_sets(int32_t numst, int32_t dim_postsim, std::string_view stpostsim,
                   int32_t& ordinary, bool& any_postsim, std::string_view routine, Status& st) {
  ordinary = 0;
  any_postsim = false;
  if (dim_postsim < numst) {
    fail_internal("E-DimSTPostsim error", routine, st);
    return false;
  }
  if (stpostsim.size() < count_of(numst)) {
    fail_internal(kStorage, routine, st);
    return false;
  }
  for (std::size_t i = 0; i < count_of(numst); ++i) {
    const char c = stpostsim[i];
    if (c == 'n') {
      ++ordinary;
    } else if (c == 'y') {
      any_postsim = true;
    } else {
      fail_internal(std::string("E-Unexpected STPostsim value:") + c, routine, st);
      return false;
    }
  }
  return true;
}

// A list of integers: "ha" an n x 1 header, "4b" a chunk-record list.
bool int_header(int32_t unit, std::string_view write_type, std::string_view header,
                std::span<const int32_t> values, int32_t n, std::string_view long_name,
                std::string_view routine, Status& st) {
  if (write_type == "4b") return write_int_list(unit, values.first(count_of(n)), n, routine, st);
  PUTIV(unit, header, values, static_cast<int32_t>(std::max<std::size_t>(values.size(), 0)), 1, n,
        1, fixed(long_name, 70), st);
  return !trace_failed(st, routine);
}

// A list of texts of `length` characters.
bool text_header(int32_t unit, std::string_view write_type, std::string_view header,
                 TextArrayView values, int32_t n, int32_t length, std::string_view long_name,
                 std::string_view routine, Status& st) {
  if (write_type == "4b") {
    if (!write_header_record4(unit, header, routine, st)) return false;
    return write_text_list(unit, values.slice(0, count_of(n)), n, routine, st);
  }
  PUTCV(unit, header, values, static_cast<int32_t>(values.size()), 1, n, length,
        fixed(long_name, 70), st);
  return !trace_failed(st, routine);
}

}  // namespace

void WRSTS(int32_t unit, std::string_view write_type, int32_t mmnst, int32_t numst,
           TextArrayView stnm, std::span<const int32_t> ssz, TextArrayView stlb,
           bool know_postsim, bool ignore_postsim, int32_t dim_postsim,
           std::string_view stpostsim, Status& st) {
  constexpr std::string_view kName = "WRSTS";
  if (!known_write_type(write_type, kName, st)) return;
  const std::size_t ns = count_of(numst);
  if (numst > mmnst || stnm.size() < ns || ssz.size() < ns || stlb.size() < ns)
    return fail_internal(kStorage, kName, st);
  int32_t ordinary = 0;
  bool any_postsim = false;
  if (know_postsim && ignore_postsim &&
      !ordinary_sets(numst, dim_postsim, stpostsim, ordinary, any_postsim, kName, st))
    return;

  TextArray names, labels;
  std::vector<int32_t> sizes;
  TextArrayView w_names = stnm.slice(0, ns), w_labels = stlb.slice(0, ns);
  std::span<const int32_t> w_sizes = ssz.first(ns);
  int32_t s = numst;
  if (any_postsim) {
    names.reset(at_least_1(ordinary), 12);
    labels.reset(at_least_1(ordinary), 80);
    sizes.assign(at_least_1(ordinary), 0);
    int32_t copied = 0;
    for (std::size_t i = 0; i < ns; ++i) {
      if (stpostsim[i] != 'n') continue;
      if (copied >= ordinary) break;
      names.assign(static_cast<std::size_t>(copied), stnm[i]);
      labels.assign(static_cast<std::size_t>(copied), stlb[i]);
      sizes[static_cast<std::size_t>(copied)] = ssz[i];
      ++copied;
    }
    if (copied != ordinary) return fail_internal("E-NumOrdSets problem", kName, st);
    s = ordinary;
    w_names = TextArrayView(names).slice(0, count_of(s));
    w_labels = TextArrayView(labels).slice(0, count_of(s));
    w_sizes = std::span<const int32_t>(sizes).first(count_of(s));
  }
  const bool b4 = write_type == "4b";
  if (!text_header(unit, write_type, "STNM", w_names, s, 12, "STNAM(NUMST) - names of the sets",
                   kName, st))
    return;
  if (b4 && !write_header_record4(unit, "STSZ", kName, st)) return;
  if (!int_header(unit, write_type, "SSZ ", w_sizes, s, "SSZ(NUMST) - sizes of the sets", kName,
                  st))
    return;
  text_header(unit, write_type, "STLB", w_labels, s, 80,
              "STLB(NUMST) - labelling information for the sets", kName, st);
}

void WRSSMP(int32_t unit, std::string_view write_type, const SubsetTables& sub, int32_t mmnst,
            int32_t numst, std::string_view sttp, std::span<const int32_t> ssz, bool know_postsim,
            bool ignore_postsim, int32_t dim_postsim, std::string_view stpostsim, Status& st) {
  constexpr std::string_view kName = "WRSSMP";
  if (!known_write_type(write_type, kName, st)) return;
  const std::size_t ns = count_of(numst), nu = count_of(sub.numss), np = count_of(sub.nssmp);
  if (numst > mmnst || sttp.size() < ns || ssz.size() < ns || sub.numss > sub.mmnss ||
      sub.ssltsn.size() < nu || sub.ssbgsn.size() < nu || sub.ssios.size() < nu ||
      sub.ssmpst.size() < nu || sub.nssmp > sub.dim_ssmp || sub.ssmp.size() < np)
    return fail_internal(kStorage, kName, st);

  int32_t ordinary = 0, ordinary_subsets = 0;
  bool set_postsim = false, subset_postsim = false;
  if (know_postsim && ignore_postsim) {
    if (!ordinary_sets(numst, dim_postsim, stpostsim, ordinary, set_postsim, kName, st)) return;
    if (sub.sspostsim.size() < nu) return fail_internal(kStorage, kName, st);
    for (std::size_t i = 0; i < nu; ++i) {
      const char c = sub.sspostsim[i];
      if (c == 'n') {
        ++ordinary_subsets;
      } else if (c == 'y') {
        subset_postsim = true;
      } else {
        return fail_internal(std::string("E-Unexpected SSPostsim value:") + c, kName, st);
      }
    }
  }
  const bool b4 = write_type == "4b";

  // Set types.
  std::string types;
  std::string_view w_types = sttp.substr(0, ns);
  if (set_postsim) {
    for (std::size_t i = 0; i < ns; ++i)
      if (stpostsim[i] == 'n') types.push_back(sttp[i]);
    if (types.empty()) types.assign(1, ' ');
    w_types = std::string_view(types).substr(0, count_of(ordinary));
  }
  const int32_t s = set_postsim ? ordinary : numst;
  const std::string type_store = w_types.empty() ? std::string(" ") : std::string(w_types);
  if (!text_header(unit, write_type, "STTP", TextArrayView(type_store.data(), count_of(s), 1), s,
                   1, "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)", kName, st))
    return;

  constexpr std::string_view kSmall = "SSLTSN(NUMSS) - Subsets. Small set numbers";
  constexpr std::string_view kBig = "SSBGSN(NUMSS) - Subsets. Big set numbers";
  constexpr std::string_view kOffsets = "SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal";
  constexpr std::string_view kStarts = "SSMPST(NUMSS) - Start position in SSMP of subset mappings";
  constexpr std::string_view kMaps =
      "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS";

  if (!set_postsim && !subset_postsim) {
    const int32_t u = sub.numss, p = sub.nssmp;
    if (b4 && !write_header_record4(unit, "SSI1", kName, st)) return;
    if (!int_header(unit, write_type, "SSLS", sub.ssltsn.first(nu), u, kSmall, kName, st) ||
        !int_header(unit, write_type, "SSBS", sub.ssbgsn.first(nu), u, kBig, kName, st) ||
        !int_header(unit, write_type, "SSIO", sub.ssios.first(nu), u, kOffsets, kName, st) ||
        !int_header(unit, write_type, "SSMS", sub.ssmpst.first(nu), u, kStarts, kName, st))
      return;
    if (b4 && !write_header_record4(unit, "SSMP", kName, st)) return;
    int_header(unit, write_type, "SSMP", sub.ssmp.first(np), p, kMaps, kName, st);
    return;
  }

  // Filtered subsets: the ordinary ones, their sets renumbered.
  std::vector<int32_t> ord(at_least_1(std::max(mmnst, numst)), 0);
  KVORDS(numst, stpostsim, ord, st);
  if (trace_failed(st, kName)) return;
  std::vector<int32_t> small, big, offsets, starts;
  int64_t p64 = 0;
  for (std::size_t i = 0; i < nu; ++i) {
    if (sub.sspostsim[i] != 'n') continue;
    const int32_t a = sub.ssltsn[i], b = sub.ssbgsn[i];
    if (a < 1 || a > numst || b < 1 || b > numst)
      return fail_internal("E-Unexpected subset set number", kName, st);
    small.push_back(ord[static_cast<std::size_t>(a - 1)]);
    big.push_back(ord[static_cast<std::size_t>(b - 1)]);
    offsets.push_back(sub.ssios[i]);
    p64 += std::max(ssz[static_cast<std::size_t>(a - 1)], 0);
  }
  if (static_cast<int32_t>(small.size()) != ordinary_subsets)
    return fail_internal("E-NumOrdSubsets2 problem", kName, st);
  if (p64 > static_cast<int64_t>(np)) return fail_internal("E-Subset mappings beyond SSMP", kName, st);
  const int32_t u = ordinary_subsets;
  if (b4 && !write_header_record4(unit, "SSI1", kName, st)) return;
  if (!int_header(unit, write_type, "SSLS", small, u, kSmall, kName, st) ||
      !int_header(unit, write_type, "SSBS", big, u, kBig, kName, st) ||
      !int_header(unit, write_type, "SSIO", offsets, u, kOffsets, kName, st))
    return;
  std::vector<int32_t> maps(at_least_1(p64), 0);
  std::size_t r = 0;
  for (std::size_t i = 0; i < nu; ++i) {
    if (sub.sspostsim[i] != 'n') continue;
    const std::size_t size = count_of(ssz[static_cast<std::size_t>(sub.ssltsn[i] - 1)]);
    const int64_t from = int64_t{sub.ssmpst[i]} - 1;
    if (from < 0 || from + static_cast<int64_t>(size) > static_cast<int64_t>(np))
      return fail_internal("E-Subset mappings beyond SSMP", kName, st);
    starts.push_back(static_cast<int32_t>(r + 1));
    std::copy_n(sub.ssmp.begin() + from, size, maps.begin() + static_cast<std::ptrdiff_t>(r));
    r += size;
  }
  const int32_t p = static_cast<int32_t>(p64);
  if (!int_header(unit, write_type, "SSMS", starts, u, kStarts, kName, st)) return;
  if (b4 && !write_header_record4(unit, "SSMP", kName, st)) return;
  int_header(unit, write_type, "SSMP", std::span<const int32_t>(maps).first(r), p, kMaps, kName,
             st);
}

}  // namespace morvick
