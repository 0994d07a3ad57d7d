/*
 * Writes the set and subset headers on one unit, either as named n x 1 arrays ("ha") or as chunk
 * records ("4b"). WRSTS puts out names, sizes and labels; WRSSMP puts out set types, subset
 * declarations and mappings. Both check the column lengths first and, when filtering is asked for,
 * count the post-simulation letters, so those faults come before any output. If a "y" turns up,
 * compacted copies are written, otherwise the tables go out as held. Failures travel in st:
 * helpers return false and the writers then return at once.
 */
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

// Keeps a buffer at one entry or more, so a filter that leaves nothing still has storage behind
// its views.
std::size_t at_least_1(int64_t n) { return static_cast<std::size_t>(std::max<int64_t>(n, 1)); }
// A view of the column's own letters, not a copy, so the table behind it must outlive the result.
std::string_view column_letters(std::span<const char> column) {
  return {column.data(), column.size()};
}

// The number of the n letters "n" (ordinary) and whether any is "y"
// (post-simulation); false after a failure (another letter: the fault
// names the array, as in "STPostsim").
bool count_postsim(std::string_view letters, int32_t n, std::string_view array, int32_t& ordinary,
                   bool& any_postsim, std::string_view routine, Status& st) {
  // The length is tested before the loop indexes the letters; entries beyond n are not looked at.
  if (letters.size() < count_of(n)) {
    fail_internal(kStorage, routine, st);
    return false;
  }
  for (std::size_t i = 0; i < count_of(n); ++i) {
    const char c = letters[i];
    if (c == 'n') {
      // Adds to the caller's count without clearing it, so the caller must start it at zero.
      ++ordinary;
    } else if (c == 'y') {
      any_postsim = true;
    } else {
      // The match is exact: a blank or a capital "N" also ends here, not just an unrelated letter.
      fail_internal("E-Unexpected " + std::string(array) + " value:" + c, routine, st);
      return false;
    }
  }
  return true;
}

// Under both flags: the number of sets whose letter is "n" and whether any
// is "y".  False after a failure.
bool ordinary_sets(int32_t numst, int32_t dim_postsim, std::string_view stpostsim,
                   int32_t& ordinary, bool& any_postsim, std::string_view routine, Status& st) {
  ordinary = 0;
  any_postsim = false;
  // Tested before the letters are read, so a flags column that is too short is reported under its
  // own name and not as a general storage fault.
  if (dim_postsim < numst) {
    fail_internal("E-DimSTPostsim error", routine, st);
    return false;
  }
  return count_postsim(stpostsim, numst, "STPostsim", ordinary, any_postsim, routine, st);
}

// A list of integers: "ha" an n x 1 header, "4b" a chunk-record list.
bool int_header(int32_t unit, std::string_view write_type, std::string_view header,
                std::span<const int32_t> values, int32_t n, std::string_view long_name,
                std::string_view routine, Status& st) {
  // No header record is written here in "4b", and the header name goes unused: the caller writes
  // the record first, which lets several lists follow one header.
  if (write_type == "4b") return write_int_list(unit, values.first(count_of(n)), n, routine, st);
  PUTIV(unit, header, values, static_cast<int32_t>(std::max<std::size_t>(values.size(), 0)), 1, n,
        1, fixed(long_name, 70), st);
  return !trace_failed(st, routine);
}

// A list of texts of `length` characters.
bool text_header(int32_t unit, std::string_view write_type, std::string_view header,
                 TextArrayView values, int32_t n, int32_t length, std::string_view long_name,
                 std::string_view routine, Status& st) {
  // Unlike int_header, this writes its own "4b" header record, so callers must not write one
  // before it.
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
  // Names and flags are cut to their declared sizes, while labels and sizes go in with the entries
  // they hold; the other overload then checks them all against numst.
  WRSTS(unit, write_type,
        {.count = numst,
         .names = declared_column(stnm, mmnst),
         .labels = stlb,
         .sizes = ssz,
         .postsim_flags = declared_column(std::span(stpostsim), dim_postsim)},
        know_postsim, ignore_postsim, st);
}

void WRSTS(int32_t unit, std::string_view write_type, const SetTableView& sets,
           bool know_postsim, bool ignore_postsim, Status& st) {
  constexpr std::string_view kName = "WRSTS";
  if (!known_write_type(write_type, kName, st)) return;
  const int32_t numst = sets.count;
  const TextArrayView stnm = sets.names, stlb = sets.labels;
  const std::span<const int32_t> ssz = sets.sizes;
  const std::string_view stpostsim = column_letters(sets.postsim_flags);
  const int32_t dim_postsim = dim_of(stpostsim.size());
  const std::size_t ns = count_of(numst);
  // The slices and first() calls below rely on these lengths.
  if (stnm.size() < ns || ssz.size() < ns || stlb.size() < ns)
    return fail_internal(kStorage, kName, st);
  int32_t ordinary = 0;
  bool any_postsim = false;
  // The letters are read only when both flags are true. Otherwise any_postsim stays false, every
  // set is written, and the flags column may be empty.
  if (know_postsim && ignore_postsim &&
      !ordinary_sets(numst, dim_postsim, stpostsim, ordinary, any_postsim, kName, st))
    return;

  // These own the compacted copies. The w_ views may point into them, so they have to live until
  // the last write.
  TextArray names, labels;
  std::vector<int32_t> sizes;
  TextArrayView w_names = stnm.slice(0, ns), w_labels = stlb.slice(0, ns);
  std::span<const int32_t> w_sizes = ssz.first(ns);
  int32_t s = numst;
  // Packs the ordinary sets to the front in their old order. With letters "nyn", ordinary is 2,
  // sets 1 and 3 land in entries 0 and 1, and s becomes 2. With every letter "y", the buffers hold
  // one entry but s is 0, so the views are empty.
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
  // The sizes have a header of their own in "4b", STSZ; the name "SSZ " below is used in "ha"
  // only.
  if (b4 && !write_header_record4(unit, "STSZ", kName, st)) return;
  if (!int_header(unit, write_type, "SSZ ", w_sizes, s, "SSZ(NUMST) - sizes of the sets", kName,
                  st))
    return;
  // The result can be dropped because nothing follows; a failure stays in st.
  text_header(unit, write_type, "STLB", w_labels, s, 80,
              "STLB(NUMST) - labelling information for the sets", kName, st);
}

namespace {

constexpr std::string_view kWrssmp = "WRSSMP";
// These long names are shared by the filtered and unfiltered writers, so both label the headers
// alike.
constexpr std::string_view kSmall = "SSLTSN(NUMSS) - Subsets. Small set numbers";
constexpr std::string_view kBig = "SSBGSN(NUMSS) - Subsets. Big set numbers";
constexpr std::string_view kOffsets = "SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal";
constexpr std::string_view kStarts = "SSMPST(NUMSS) - Start position in SSMP of subset mappings";
constexpr std::string_view kMaps =
    "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS";

// The number of subsets whose letter is "n" and whether any is "y".  False
// after a failure.
bool ordinary_subsets(const SetTableView& sets, std::string_view sspostsim, int32_t& ordinary,
                      bool& any_postsim, Status& st) {
  return count_postsim(sspostsim, sets.subset_count, "SSPostsim", ordinary, any_postsim, kWrssmp,
                       st);
}

// STTP: the types of the numst sets, or of the ordinary ones (ordinary of
// them, letter "n" in stpostsim) when some are left out.
bool write_set_types(int32_t unit, std::string_view write_type, std::string_view sttp,
                     int32_t numst, bool leaving, std::string_view stpostsim, int32_t ordinary,
                     Status& st) {
  const std::size_t ns = count_of(numst);
  std::string types;
  std::string_view w_types = sttp.substr(0, ns);
  // Gathers the letters of the ordinary sets: types "nin" with flags "nyn" give "nn", written with
  // a count of 2.
  if (leaving) {
    for (std::size_t i = 0; i < ns; ++i)
      if (stpostsim[i] == 'n') types.push_back(sttp[i]);
    if (types.empty()) types.assign(1, ' ');
    w_types = std::string_view(types).substr(0, count_of(ordinary));
  }
  const int32_t s = leaving ? ordinary : numst;
  // The copy gives the view at least one character to point at, even when the count is zero. Each
  // type is then a text of length 1.
  const std::string type_store = w_types.empty() ? std::string(" ") : std::string(w_types);
  return text_header(unit, write_type, "STTP", TextArrayView(type_store.data(), count_of(s), 1),
                     s, 1, "STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal)",
                     kWrssmp, st);
}

// Every subset declaration of the view and nssmp entries of its maps, as
// held.
void write_all_subsets(int32_t unit, std::string_view write_type, const SetTableView& sets,
                       int32_t nssmp, Status& st) {
  const bool b4 = write_type == "4b";
  const std::size_t nu = count_of(sets.subset_count), np = count_of(nssmp);
  const int32_t u = sets.subset_count, p = nssmp;
  if (b4 && !write_header_record4(unit, "SSI1", kWrssmp, st)) return;
  // In "4b" the four lists carry no names of their own, so this order is what tells them apart.
  // The chain stops at the first failure.
  if (!int_header(unit, write_type, "SSLS", sets.small_sets.first(nu), u, kSmall, kWrssmp, st) ||
      !int_header(unit, write_type, "SSBS", sets.big_sets.first(nu), u, kBig, kWrssmp, st) ||
      !int_header(unit, write_type, "SSIO", sets.offsets.first(nu), u, kOffsets, kWrssmp, st) ||
      !int_header(unit, write_type, "SSMS", sets.map_starts.first(nu), u, kStarts, kWrssmp, st))
    return;
  if (b4 && !write_header_record4(unit, "SSMP", kWrssmp, st)) return;
  int_header(unit, write_type, "SSMP", sets.maps.first(np), p, kMaps, kWrssmp, st);
}

// The ordinary subset declarations (ordinary of them, letter "n" in
// sspostsim), their sets renumbered among the ordinary sets (ord), and
// their mappings gathered from the first nssmp entries of the maps.
void write_ordinary_subsets(int32_t unit, std::string_view write_type, const SetTableView& sets,
                            int32_t nssmp, std::string_view sspostsim,
                            std::span<const int32_t> ord, int32_t ordinary, Status& st) {
  const bool b4 = write_type == "4b";
  const int32_t numst = sets.count;
  const std::size_t np = count_of(nssmp);
  std::vector<int32_t> small, big, offsets, starts;
  // Summed in 64 bits so that many large subsets cannot overflow before the total is compared with
  // nssmp.
  int64_t p64 = 0;
  // First pass: checks and renumbers the declarations and totals their mapping lengths, before
  // anything is written here.
  for (int32_t d = 1; d <= sets.subset_count; ++d) {
    if (sspostsim[at(d)] != 'n') continue;
    const int32_t a = sets.small_set(d), b = sets.big_set(d);
    // Both numbers index ord just below, so they must lie in 1..numst.
    if (a < 1 || a > numst || b < 1 || b > numst)
      return fail_internal("E-Unexpected subset set number", kWrssmp, st);
    small.push_back(ord[at(a)]);
    big.push_back(ord[at(b)]);
    offsets.push_back(sets.offset(d));
    // A subset has one mapping entry for each element of its small set, so that set's size is the
    // mapping's length.
    p64 += std::max(sets.size(a), 0);
  }
  if (static_cast<int32_t>(small.size()) != ordinary)
    return fail_internal("E-NumOrdSubsets2 problem", kWrssmp, st);
  // Bounds the allocation below, and keeps the total within int32_t for the later cast.
  if (p64 > static_cast<int64_t>(np))
    return fail_internal("E-Subset mappings beyond SSMP", kWrssmp, st);
  const int32_t u = ordinary;
  if (b4 && !write_header_record4(unit, "SSI1", kWrssmp, st)) return;
  if (!int_header(unit, write_type, "SSLS", small, u, kSmall, kWrssmp, st) ||
      !int_header(unit, write_type, "SSBS", big, u, kBig, kWrssmp, st) ||
      !int_header(unit, write_type, "SSIO", offsets, u, kOffsets, kWrssmp, st))
    return;
  std::vector<int32_t> maps(at_least_1(p64), 0);
  std::size_t r = 0;
  // Second pass, over the same declarations in the same order, so that starts lines up with the
  // small, big and offsets lists.
  for (int32_t d = 1; d <= sets.subset_count; ++d) {
    if (sspostsim[at(d)] != 'n') continue;
    const std::size_t size = count_of(sets.size(sets.small_set(d)));
    // Map starts count from 1. With nssmp 5, a start of 4 and size 3 give from = 3, and 3 + 3
    // passes 5, so the copy is refused.
    const int64_t from = int64_t{sets.map_start(d)} - 1;
    if (from < 0 || from + static_cast<int64_t>(size) > static_cast<int64_t>(np))
      return fail_internal("E-Subset mappings beyond SSMP", kWrssmp, st);
    // The old start no longer holds once mappings are packed. If subsets of sizes 2, 3 and 4 have
    // letters "nyn", the starts become 1 and 3 and six entries are written.
    starts.push_back(static_cast<int32_t>(r + 1));
    std::copy_n(sets.maps.begin() + from, size, maps.begin() + static_cast<std::ptrdiff_t>(r));
    r += size;
  }
  const int32_t p = static_cast<int32_t>(p64);
  // Written after the second pass because the starts are known only then; in "4b" it is still the
  // fourth list of group SSI1.
  if (!int_header(unit, write_type, "SSMS", starts, u, kStarts, kWrssmp, st)) return;
  if (b4 && !write_header_record4(unit, "SSMP", kWrssmp, st)) return;
  int_header(unit, write_type, "SSMP", std::span<const int32_t>(maps).first(r), p, kMaps,
             kWrssmp, st);
}

}  // namespace

void WRSSMP(int32_t unit, std::string_view write_type, const SetTableView& sets, int32_t nssmp,
            std::string_view sspostsim, bool know_postsim, bool ignore_postsim, Status& st) {
  constexpr std::string_view kName = kWrssmp;
  if (!known_write_type(write_type, kName, st)) return;
  const int32_t numst = sets.count, numss = sets.subset_count;
  const std::string_view sttp = column_letters(sets.types);
  const std::string_view stpostsim = column_letters(sets.postsim_flags);
  const std::size_t ns = count_of(numst), nu = count_of(numss), np = count_of(nssmp);
  // Covers the columns used with and without filtering. The length of sspostsim is tested later,
  // and only when its letters are counted.
  if (sttp.size() < ns || sets.sizes.size() < ns || numss > dim_of(sets.small_sets.size()) ||
      sets.small_sets.size() < nu || sets.big_sets.size() < nu || sets.offsets.size() < nu ||
      sets.map_starts.size() < nu || nssmp > dim_of(sets.maps.size()) || sets.maps.size() < np)
    return fail_internal(kStorage, kName, st);

  int32_t ordinary = 0, ordinary_subs = 0;
  bool set_postsim = false, subset_postsim = false;
  if (know_postsim && ignore_postsim &&
      (!ordinary_sets(numst, dim_of(stpostsim.size()), stpostsim, ordinary, set_postsim, kName,
                      st) ||
       !ordinary_subsets(sets, sspostsim, ordinary_subs, subset_postsim, st)))
    return;
  // Types are filtered on the set letters alone; a post-simulation subset does not shorten this
  // list.
  if (!write_set_types(unit, write_type, sttp, numst, set_postsim, stpostsim, ordinary, st))
    return;
  // Either kind of "y" leads to the filtered path. With all sets "n" and one subset "y", the types
  // go out whole but that subset is dropped.
  if (!set_postsim && !subset_postsim) return write_all_subsets(unit, write_type, sets, nssmp, st);

  // Filtered subsets: the ordinary ones, their sets renumbered.
  std::vector<int32_t> ord(at_least_1(std::max(dim_of(sttp.size()), numst)), 0);
  // Fills ord, which the subset writer indexes by old set number to get the number to write, so it
  // must succeed first.
  KVORDS(sets, ord, st);
  if (trace_failed(st, kName)) return;
  write_ordinary_subsets(unit, write_type, sets, nssmp, sspostsim, ord, ordinary_subs, st);
}

}  // namespace morvick
