#include "datafiles/set_tables.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

constexpr std::string_view kBlanks4 = "    ";
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kLabelWidth = 80;

// The header of the element names of known set `set` on a "4b" file:
// "E" and the set number in three digits.  Sets beyond 999 have none.
bool element_header(int32_t set, std::string& header, std::string_view name, Status& st) {
  if (set > 999) {
    QXTO1("Unable to write header Eddd for set %i", "", set, st);
    if (trace_failed(st, name)) return false;
    fail_internal("E - too many sets ", name, st);
    return false;
  }
  header = "E000";
  for (int k = 3, v = set; k >= 1; --k, v /= 10)
    header[static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
  return true;
}

bool write_header_record(int32_t unit, std::string_view header, std::string_view name, Status& st) {
  if (int32_t r = io::write_record(unit, {io::bytes_of(header)})) {
    QXWERR(unit, r, st);
    PERET(name);
    return false;
  }
  return true;
}

// PS4BFS: the file stands just after the header record when found.
bool find_header(int32_t unit, std::string_view header, bool& found, std::string_view name,
                 Status& st) {
  PS4BFS(unit, header, found, st);
  if (trace_failed(st, name)) return false;
  return true;
}

// Back over the header record just found, so that a reader that searches
// again meets it at once.
bool back_over_header(int32_t unit, std::string_view name, Status& st) {
  QXBSP(unit, 1, st);
  return !trace_failed(st, name);
}

// The number of element names of the known sets among 1..numst.
int64_t known_names(int32_t numst, std::span<const int32_t> ssz, std::span<const char> stelst) {
  int64_t total = 0;
  for (int32_t i = 0; i < numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (ssz[k] >= 0 && stelst[k] == 'k') total += ssz[k];
  }
  return total;
}

TextArraySpan codes_span(std::span<char> codes) { return {codes.data(), codes.size(), 1}; }

}  // namespace

// The write type a reader uses: the one given (its first two characters)
// or the file's own.
bool reader_write_type(int32_t unit, bool given, std::string_view write_type, std::string& wt,
                       std::string_view name, Status& st) {
  wt.assign(2, ' ');
  if (given) {
    fassign(wt, write_type.substr(0, std::min<std::size_t>(2, write_type.size())));
    return true;
  }
  QXFLWT("rd", unit, wt, st);
  return !trace_failed(st, name);
}

void WRSTEL(int32_t unit, std::string_view write_type, int32_t mmnst, int32_t numst,
            std::span<const int32_t> ssz, std::string_view stelst, int32_t mmel, TextArrayView stel,
            bool postsim_known, bool leave_out, int32_t dim_postsim, std::string_view stpostsim,
            bool write_elad, std::span<const int32_t> elad, Status& st) {
  constexpr std::string_view kName = "WRSTEL";
  const bool four_b = fequal(write_type, "4b");
  if (!four_b && !fequal(write_type, "ha"))
    return fail_internal("E-Unexpected WriteType:" + std::string(write_type), kName, st);
  int32_t limit = 0;
  if (four_b) {
    QXBNF1("mmrlch", limit, st);
    if (trace_failed(st, kName)) return;
  }
  if (!storage_holds(numst, ssz.size(), kName, st) ||
      !storage_holds(std::max(mmnst, numst), stelst.size(), kName, st) ||
      !storage_holds(mmel, stel.size(), kName, st) ||
      (write_elad && !storage_holds(std::max(mmnst, numst), elad.size(), kName, st)))
    return;

  bool leaving = false;
  int32_t ordinary = 0;
  if (postsim_known && leave_out) {
    if (dim_postsim < numst) return fail_internal("E-DimSTPostsim error", kName, st);
    if (!storage_holds(numst, stpostsim.size(), kName, st)) return;
    for (int32_t i = 0; i < numst; ++i) {
      const char c = stpostsim[static_cast<std::size_t>(i)];
      if (c == 'n') {
        ++ordinary;
      } else if (c == 'y') {
        leaving = true;
      } else {
        return fail_internal("E-Unexpected STPostsim value:" + std::string(1, c), kName, st);
      }
    }
  }
  auto kept = [&](int32_t i) { return !leaving || stpostsim[static_cast<std::size_t>(i)] == 'n'; };

  // ELST.
  std::string stelst2;
  TextArrayView codes(stelst.data(), stelst.size(), 1);
  int32_t ncodes = numst, dim_codes = mmnst;
  if (leaving) {
    stelst2.assign(static_cast<std::size_t>(std::max(ordinary, 1)), ' ');
    int32_t n = 0;
    for (int32_t i = 0; i < numst; ++i)
      if (kept(i)) stelst2[static_cast<std::size_t>(n++)] = stelst[static_cast<std::size_t>(i)];
    if (n != ordinary) return fail_internal("E-NumOrdSets problem", kName, st);
    codes = TextArrayView(stelst2.data(), stelst2.size(), 1);
    ncodes = ordinary;
    dim_codes = static_cast<int32_t>(stelst2.size());
  }
  if (four_b) {
    if (!write_header_record(unit, "ELST", kName, st)) return;
    WR1C1B(unit, dim_codes, codes, 1, ncodes, limit, kBlanks4, st);
  } else {
    PUTCV(unit, "ELST", codes, dim_codes, 1, ncodes, 1,
          fixed("STELST(NUMST) - whether sets have known elements (k means known)", 70), st);
  }
  if (trace_failed(st, kName)) return;

  // The number of names to write.
  int64_t count = 0;
  for (int32_t i = 0; i < numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (ssz[k] >= 0 && stelst[k] == 'k' && kept(i)) count += ssz[k];
  }

  if (four_b) {
    int64_t p = 1;
    for (int32_t i = 0; i < numst; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (ssz[k] < 0 || stelst[k] != 'k') continue;
      std::string header;
      if (!element_header(i + 1, header, kName, st)) return;
      if (!write_header_record(unit, header, kName, st)) return;
      WR1C1B(unit, mmel, stel, sat32(p), ssz[k], limit, kBlanks4, st);
      if (trace_failed(st, kName)) return;
      p += ssz[k];
    }
  }

  if (mmel > 0 && stel.width() != kNameWidth)
    return fail_internal("E-Unexpected size of STEL(1)", kName, st);
  if (!leaving) {
    PUTCV(unit, "STEL", stel, mmel, 1, sat32(count), static_cast<int32_t>(kNameWidth),
          fixed("STEL array", 70), st);
    if (trace_failed(st, kName)) return;
  } else {
    TextArray stel2(static_cast<std::size_t>(std::max<int64_t>(count, 1)), kNameWidth);
    int64_t n = 0;
    for (int32_t i = 0; i < numst; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (stelst[k] != 'k' || !kept(i)) continue;
      if (ssz[k] < 0) return fail_internal("E-STSZ should not be negative here", kName, st);
      if (!storage_holds(int64_t{elad[k]} + ssz[k] - 1, static_cast<std::size_t>(mmel), kName, st))
        return;
      for (int32_t m = 0; m < ssz[k]; ++m) {
        if (n >= count) return fail_internal("E-NumEltToWrite2 problem", kName, st);
        stel2.assign(static_cast<std::size_t>(n++),
                     stel[static_cast<std::size_t>(elad[k] - 1 + m)]);
      }
    }
    if (n != count) return fail_internal("E-NumEltToWrite2 problem", kName, st);
    PUTCV(unit, "STEL", stel2, static_cast<int32_t>(stel2.size()), 1, sat32(count),
          static_cast<int32_t>(kNameWidth), fixed("STEL array", 70), st);
    if (trace_failed(st, kName)) return;
  }

  if (!write_elad) return;
  if (!leaving) {
    PUTIV(unit, "ELAD", elad, mmnst, 1, numst, 1, fixed("ELAD array", 70), st);
    trace_failed(st, kName);
    return;
  }
  std::vector<int32_t> elad2(static_cast<std::size_t>(std::max(ordinary, 1)), 0);
  int32_t n = 0;
  int64_t next = 1;
  for (int32_t i = 0; i < numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!kept(i)) continue;
    if (n >= ordinary) return fail_internal("E-NumOrdSets3 problem", kName, st);
    elad2[static_cast<std::size_t>(n++)] = sat32(next);
    if (stelst[k] == 'k' && ssz[k] > 0) next += ssz[k];
  }
  if (n != ordinary) return fail_internal("E-NumOrdSets3 problem", kName, st);
  PUTIV(unit, "ELAD", elad2, static_cast<int32_t>(elad2.size()), 1, ordinary, 1,
        fixed("ELAD array", 70), st);
  trace_failed(st, kName);
}

void RDSTE2(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
            std::string_view mmnst_name, int32_t& numst, std::span<const int32_t> ssz,
            std::span<int32_t> elad, bool& elad_found, bool& names_read, std::span<char> stelst,
            int32_t mmel, std::string_view mmel_name, TextArraySpan stel, int32_t& n_read,
            Status& st) {
  constexpr std::string_view kName = "RDSTE2";
  std::string wt;
  if (!reader_write_type(unit, wt_given, write_type, wt, kName, st)) return;
  elad_found = false;
  names_read = false;
  n_read = 0;
  if (!storage_holds(mmnst, stelst.size(), kName, st) ||
      !storage_holds(mmnst, elad.size(), kName, st) || !storage_holds(mmel, stel.size(), kName, st))
    return;
  std::string long_name(70, ' ');

  // ELST.
  if (wt == "4b") {
    bool found = false;
    if (!find_header(unit, "ELST", found, kName, st) || !found) return;
    int32_t count = 0;
    std::string work(4, ' ');
    R1C1BD(unit, mmnst, mmnst_name, codes_span(stelst), 1, count, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!file_value_holds(count == numst, unit, "ELST", "E 1 110", kName, st)) return;
  } else if (wt == "ha") {
    int32_t count = 0, length = 0;
    GETCVN(unit, "ELST", codes_span(stelst), mmnst, 1, count, length, long_name, st);
    if (trace_failed(st, kName)) return;
    numst = count;
    if (length != 1) return fail_damaged(unit, "ELST", "E-NCRead problem", kName, st);
  }
  if (!storage_holds(numst, ssz.size(), kName, st) ||
      !storage_holds(numst, stelst.size(), kName, st) ||
      !storage_holds(numst, elad.size(), kName, st))
    return;

  // ELAD: read, or rebuilt from the sizes (known sets packed from 1).
  if (!find_header(unit, "ELAD", elad_found, kName, st)) return;
  if (elad_found) {
    if (!back_over_header(unit, kName, st)) return;
    GETIMC(unit, "ELAD", elad, mmnst, 1, numst, 1, long_name, st);
    if (trace_failed(st, kName)) return;
  } else {
    int64_t next = 1;
    for (int32_t i = 0; i < numst; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (ssz[k] < 0) return fail_internal("E-Expect STSZ at least zero", kName, st);
      if (stelst[k] == 'k') {
        elad[k] = sat32(next);
        next += ssz[k];
      } else if (stelst[k] == 'u') {
        elad[k] = 0;
      } else {
        return fail_damaged(unit, "ELST", "E-Unexpected STELST:" + std::string(1, stelst[k]), kName,
                            st);
      }
    }
  }

  // STEL.
  bool present = true;
  if (wt == "4b") {
    if (!find_header(unit, "STEL", present, kName, st)) return;
    if (present && !back_over_header(unit, kName, st)) return;
  }
  if (present) {
    int64_t amount = 0;
    HAHMD1(unit, "STEL", amount, st);
    if (trace_failed(st, kName)) return;
    const int64_t expected = known_names(numst, ssz, stelst);
    if (expected > amount) {
      QXTO2I("NEltExpect=%i, NEltFound=%i", R"(\x)", sat32(expected), sat32(amount), st);
      if (trace_failed(st, kName)) return;
      return fail_damaged(unit, "STEL", "E-NEltExpect too large", kName, st);
    }
    if (mmel < amount) {
      QXTO2I("MMEL=%i, NEltFound=%i", R"(\x)", mmel, sat32(amount), st);
      if (trace_failed(st, kName)) return;
      return fail_internal("E-MMEL not large enough", kName, st);
    }
    GETCVC(unit, "STEL", stel, mmel, 1, sat32(amount), static_cast<int32_t>(kNameWidth), long_name,
           st);
    if (trace_failed(st, kName)) return;
    n_read = sat32(amount);
    names_read = true;
    return;
  }
  // A "4b" file without STEL: one element header per known set.
  for (int32_t i = 0; i < numst; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (stelst[k] != 'k' || ssz[k] < 0) continue;
    std::string header;
    if (!element_header(i + 1, header, kName, st)) return;
    bool found = false;
    if (!find_header(unit, header, found, kName, st)) return;
    if (!found) return;
    INCPAR(sat32(int64_t{elad[k]} + ssz[k] - 1), mmel, mmel_name, st);
    if (trace_failed(st, kName)) return;
    int32_t count = 0;
    std::string work(4, ' ');
    R1C1BD(unit, mmel, mmel_name, stel, elad[k], count, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!file_value_holds(count == ssz[k], unit, header, "E 1 210", kName, st)) return;
    n_read = sat32(int64_t{n_read} + ssz[k]);
  }
  names_read = true;
}

void QXHMEL(int32_t unit, int32_t mmnst, int32_t numst, std::span<const int32_t> ssz, bool& found,
            std::span<char> stelst, int32_t& n_names, Status& st) {
  constexpr std::string_view kName = "QXHMEL";
  n_names = 0;
  if (!find_header(unit, "STEL", found, kName, st)) return;
  if (found) {
    if (!back_over_header(unit, kName, st)) return;
    int64_t amount = 0;
    HAHMD1(unit, "STEL", amount, st);
    if (trace_failed(st, kName)) return;
    n_names = sat32(amount);
    return;
  }
  if (!find_header(unit, "ELST", found, kName, st) || !found) return;
  if (!storage_holds(mmnst, stelst.size(), kName, st)) return;
  int32_t count = 0;
  std::string work(4, ' ');
  R1C1BD(unit, mmnst, "MMNST", codes_span(stelst), 1, count, kBlanks4, work, st);
  if (trace_failed(st, kName)) return;
  if (count != numst) return fail_damaged(unit, "ELST", "E-NUMST problem", kName, st);
  if (!storage_holds(numst, ssz.size(), kName, st)) return;
  n_names = sat32(known_names(numst, ssz, stelst));
}

void RDSTS(int32_t unit, bool wt_given, std::string_view write_type, int32_t mmnst,
           std::string_view mmnst_name, bool& found, int32_t& nsets, TextArraySpan stnm,
           std::span<int32_t> ssz, TextArraySpan stlb, Status& st) {
  constexpr std::string_view kName = "RDSTS";
  std::string wt;
  if (!reader_write_type(unit, wt_given, write_type, wt, kName, st)) return;
  found = false;
  if (!storage_holds(mmnst, stnm.size(), kName, st) ||
      !storage_holds(mmnst, ssz.size(), kName, st) || !storage_holds(mmnst, stlb.size(), kName, st))
    return;
  if (wt == "4b") {
    std::string work(4, ' ');
    bool here = false;
    if (!find_header(unit, "STNM", here, kName, st) || !here) return;
    R1C1BD(unit, mmnst, mmnst_name, stnm, 1, nsets, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!find_header(unit, "STSZ", here, kName, st) || !here) return;
    int32_t sizes = 0;
    R1I1BD(unit, mmnst, mmnst_name, ssz, 1, sizes, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!find_header(unit, "STLB", here, kName, st) || !here) return;
    int32_t labels = 0;
    R1C1BD(unit, mmnst, mmnst_name, stlb, 1, labels, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    if (!file_value_holds(sizes == nsets, unit, "STSZ", "E 1 110", kName, st)) return;
    if (!file_value_holds(labels == nsets, unit, "STLB", "E 1 120", kName, st)) return;
    found = true;
    return;
  }
  if (wt == "ha") {
    std::string long_name(70, ' ');
    int32_t length = 0;
    GETCVN(unit, "STNM", stnm, mmnst, 1, nsets, length, long_name, st);
    if (trace_failed(st, kName)) return;
    if (length != static_cast<int32_t>(kNameWidth))
      return fail_damaged(unit, "STNM", "E-NCRead/LLST problem", kName, st);
    GETIMC(unit, "SSZ", ssz, mmnst, 1, nsets, 1, long_name, st);
    if (trace_failed(st, kName)) return;
    GETCVN(unit, "STLB", stlb, mmnst, 1, nsets, length, long_name, st);
    if (trace_failed(st, kName)) return;
    if (length != static_cast<int32_t>(kLabelWidth))
      return fail_damaged(unit, "STLB", "E-NCRead/LLABEL problem", kName, st);
  }
  found = true;
}

}  // namespace morvick
