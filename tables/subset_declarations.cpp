// Intertemporal subset declarations (KVISS) and subsets declared as the
// complement of one set in another (KVSSC).
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/record_checks.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/text_helpers.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/statement_file.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

namespace {

// Set numbers read from a record must lie in the caller's tables.
bool set_in(int32_t set, std::size_t held) {
  return set >= 1 && static_cast<std::size_t>(set) <= held;
}

// Writes "'<small>' as a subset of '<big>'".
bool announce(std::string_view small, std::string_view big, std::string_view routine,
              Status& st) {
  QXTO2(R"('%t' as a subset of '%t')", R"(\x)", small, big, 0, 0, st);
  return !trace_failed(st, routine);
}

}  // namespace

void KVISS(std::string_view caller, int32_t unit, int32_t SSNO, std::span<int32_t> SSIOS,
           std::span<const int32_t> SSZ, std::span<const int32_t> STIST,
           std::span<const int32_t> ELAD, int64_t MMEL, TextArrayView STEL, bool FSTPAS,
           Status& st) {
  const auto names = static_cast<std::size_t>(
      std::clamp<int64_t>(MMEL, 0, static_cast<int64_t>(STEL.size())));
  KVISS(caller, unit, SSNO, SSIOS,
        SetTableView{.sizes = SSZ, .starts = STIST, .first_positions = ELAD,
                     .elements = STEL.slice(0, names)},
        FSTPAS, st);
}

void KVISS(std::string_view caller, int32_t unit, int32_t SSNO, std::span<int32_t> SSIOS,
           const SetTableView& sets, bool FSTPAS, Status& st) {
  constexpr std::string_view kName = "KVISS";
  if (!read_statement_marker(caller, unit, "ss", kName, st)) return;
  char tag[4];
  int32_t ssno = 0, small = 0, big = 0;
  char kind = ' ';
  std::string small_name(12, ' '), big_name(12, ' ');
  char postsim = ' ';
  if (!read_statement_record(unit,
                             {io::bytes_into(tag), io::bytes_into(ssno), io::bytes_into(small),
                              io::bytes_into(big), io::bytes_into(kind), io::bytes_into(small_name),
                              io::bytes_into(big_name), io::bytes_into(postsim)},
                             nullptr, kName, st))
    return;
  if (!subset_declaration_acts(postsim, FSTPAS)) return;
  if (!announce(small_name, big_name, kName, st)) return;
  if (!set_in(SSNO, SSIOS.size())) return fail_internal("E-N1 unexpected value", kName, st);
  // The numbers of the record come off the statement file.
  if (ssno != SSNO) return fail_statement_damaged(unit, 0, "E-N1 unexpected value", kName, st);
  const std::size_t held =
      std::min({sets.sizes.size(), sets.starts.size(), sets.first_positions.size()});
  if (!set_in(small, held) || !set_in(big, held))
    return fail_statement_damaged(unit, 0, "E-Unexpected set number", kName, st);
  int32_t& offset = SSIOS[static_cast<std::size_t>(SSNO - 1)];

  if (kind == 'i') {
    const int64_t d = int64_t{sets.start(small)} - sets.start(big);
    offset = static_cast<int32_t>(static_cast<uint32_t>(d));
    if (d < 0) {
      QXTO2(R"(\n The first element of '%t' is not in '%t'.)", R"(\x)", small_name, big_name, 0,
            0, st);
      if (trace_failed(st, kName)) return;
      return fail_traced("E-Not a subset", kName, st);
    }
    if (int64_t{sets.size(small)} + d > sets.size(big)) {
      QXTO2(R"(\n The last element of '%t' is not in '%t'.)", R"(\x)", small_name, big_name, 0,
            0, st);
      if (trace_failed(st, kName)) return;
      return fail_traced("E-Not a subset", kName, st);
    }
    return;
  }
  if (kind == 'f' || kind == '=') {
    const auto names = static_cast<int64_t>(sets.elements.size());
    const int32_t first = sets.first(small);
    if (first < 1 || first > names) return fail_internal("E-Element not found", kName, st);
    bool found = false;
    int32_t p = 0;
    GICFD(sets.element_at(first), sat32(names), sets.elements, sets.first(big), sets.size(big),
          found, p, st);
    if (trace_failed(st, kName)) return;
    if (!found) return fail_internal("E-Element not found", kName, st);
    offset = p - sets.first(big);
    return;
  }
  fail_internal(std::string("E-Unexpected ELST:") + kind, kName, st);
}

namespace {

constexpr std::string_view kKvssc = "KVSSC";

bool chain_problem(Status& st) {
  fail_internal("E-NSSMAP problem", kKvssc, st);
  return false;
}

// The record of a subset declaration's chain: the sets I1 and I2, the
// declarations of the chain (in the integer work array) and the names.
struct SubsetChain {
  int32_t i1 = 0, i2 = 0, nssmap = 0;
  std::string small_name = std::string(12, ' '), big_name = std::string(12, ' ');
};

// The head tells how long the chain is; the record must hold it and the
// names after it before the work array is sized from it.
bool read_chain_head(std::string_view caller, int32_t unit, SubsetChain& c, Status& st) {
  if (!read_statement_marker(caller, unit, "ss", kKvssc, st)) return false;
  char tag[4];
  int64_t length = 0;
  if (!read_statement_record(unit,
                             {io::bytes_into(tag), io::bytes_into(c.i1), io::bytes_into(c.i2),
                              io::bytes_into(c.nssmap)},
                             &length, kKvssc, st))
    return false;
  if (c.nssmap < 0 || length < 16 + 4 * int64_t{c.nssmap} + 24) return chain_problem(st);
  return true;
}

// The whole record again, the chain into the work array (sized for it).
bool read_chain(int32_t unit, SubsetChain& c, Status& st) {
  auto& iwork = qxiwk().IWORK;
  QXBSP(unit, 1, st);
  if (trace_failed(st, kKvssc)) return false;
  char tag[4];
  const std::size_t chained = std::min(static_cast<std::size_t>(c.nssmap), iwork.size());
  if (!read_statement_record(unit,
                             {io::bytes_into(tag), io::bytes_into(c.i1), io::bytes_into(c.i2),
                              io::bytes_into(c.nssmap),
                              io::bytes_into(std::span<int32_t>(iwork).first(chained)),
                              io::bytes_into(c.small_name), io::bytes_into(c.big_name)},
                             nullptr, kKvssc, st))
    return false;
  if (static_cast<std::size_t>(c.nssmap) != iwork.size()) return chain_problem(st);
  return true;
}

// Every element of I2 carried up the chain marks its image in I1 (image
// has n1 + 1 entries); images counts the distinct ones.
bool mark_images(const SubsetChain& c, const SetTableView& sets, std::span<const int32_t> SSMP,
                 int64_t held, std::vector<uint8_t>& image, int64_t& images, Status& st) {
  const auto& iwork = qxiwk().IWORK;
  const int32_t n1 = sets.size(c.i1);
  const int32_t n2 = sets.size(c.i2);
  std::vector<int64_t> starts;
  if (!allocate_or_report(kKvssc, st, [&] {
        make_array(starts, c.nssmap);
        make_array(image, int64_t{n1} + 1, 0);
      }))
    return false;
  for (std::size_t m = 0; m < starts.size(); ++m) {
    // A declaration beyond those in use, or without a map start in the
    // column, has no map.
    const int32_t d = iwork[m];
    if (!sets.valid_subset(d)) return chain_problem(st);
    starts[m] = sets.map_start(d);
    if (starts[m] <= 0) return chain_problem(st);
  }
  const auto mark = [&](int64_t p) {
    if (p < 1 || p > n1) return false;
    uint8_t& m = image[static_cast<std::size_t>(p)];
    images += 1 - m;
    m = 1;
    return true;
  };
  if (starts.size() == 1) {
    // One declaration: the images are its map's n2 entries in a row.
    const int64_t first = starts[0];
    if (n2 > 0 && first + n2 - 1 > held) return chain_problem(st);
    for (int32_t k = 0; k < n2; ++k)
      if (!mark(SSMP[static_cast<std::size_t>(first - 1 + k)])) return chain_problem(st);
    return true;
  }
  for (int32_t k = 1; k <= n2; ++k) {
    int64_t p = k;
    for (const int64_t first : starts) {
      const int64_t at = first + p - 1;
      if (at < 1 || at > held) return chain_problem(st);
      p = SSMP[static_cast<std::size_t>(at - 1)];
    }
    if (!mark(p)) return chain_problem(st);
  }
  return true;
}

}  // namespace

void KVSSC(std::string_view caller, int32_t unit, bool FSTPAS, int32_t SSNO,
           std::span<const int32_t> SSMPST, int32_t small, std::span<const int32_t> SSZ,
           int64_t DSSMP, std::string_view dssmp_name, std::span<int32_t> SSMP, Status& st) {
  KVSSC(caller, unit, FSTPAS, SSNO,
        SetTableView{.sizes = SSZ, .subset_count = zxinc5().NUMSS, .map_starts = SSMPST}, small,
        DSSMP, dssmp_name, SSMP, st);
}

void KVSSC(std::string_view caller, int32_t unit, bool FSTPAS, int32_t SSNO,
           const SetTableView& sets, int32_t small, int64_t DSSMP, std::string_view dssmp_name,
           std::span<int32_t> SSMP, Status& st) {
  SubsetChain c;
  if (!read_chain_head(caller, unit, c, st)) return;
  IntegerWorkArray work(c.nssmap, st);
  if (trace_failed(st, kKvssc)) return;
  if (!read_chain(unit, c, st)) return;
  if (!subset_declaration_acts('n', FSTPAS)) return;
  if (!announce(c.small_name, c.big_name, kKvssc, st)) return;

  INCPAR(c.nssmap, static_cast<int32_t>(qxiwk().IWORK.size()), "DSSMAP", st);
  if (trace_failed(st, kKvssc)) return;
  if (!set_in(SSNO, sets.map_starts.size()) || !set_in(small, sets.sizes.size())) {
    chain_problem(st);
    return;
  }
  const int32_t start = sets.map_start(SSNO);
  const int32_t nsmall = sets.size(small);
  if (start <= 0) {
    chain_problem(st);
    return;
  }
  INCPAR(sat32(int64_t{start} + nsmall - 1), sat32(DSSMP), dssmp_name, st);
  if (trace_failed(st, kKvssc)) return;
  if (!storage_holds(DSSMP, SSMP.size(), kKvssc, st)) return;
  if (!set_in(c.i1, sets.sizes.size()) || !set_in(c.i2, sets.sizes.size()) ||
      sets.size(c.i1) < 0 || sets.size(c.i2) < 0) {
    chain_problem(st);
    return;
  }
  std::vector<uint8_t> image;
  int64_t images = 0;  // distinct images marked
  if (!mark_images(c, sets, SSMP, DSSMP, image, images, st)) return;

  // The positions of I1 that are no image, in increasing order; no more
  // than the subset's map holds (when there are more, the check below
  // fails).
  const int32_t n1 = sets.size(c.i1);
  const auto count = static_cast<int32_t>(n1 - images);
  const int32_t listed = std::min(count, nsmall);
  // The marks are looked at eight at a time: the unmarked ones of a group
  // are the zero bytes of its word (each mark is 0 or 1), taken lowest
  // first; nothing is written past `listed`.
  int32_t* const out = SSMP.data() + (start - 1);
  const uint8_t* const marks = image.data();
  constexpr uint64_t kLowBits = 0x0101010101010101ull;
  int32_t next = 0;
  int32_t i = 1;
  for (; next < listed && i <= n1 - 7; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, marks + i, 8);
    for (uint64_t free = ~word & kLowBits; free != 0 && next < listed; free &= free - 1) {
      out[next++] = i + std::countr_zero(free) / 8;
    }
  }
  for (; next < listed && i <= n1; ++i) {
    if (marks[i] == 0) out[next++] = i;
  }
  TSTEQI(count, nsmall, "E 1 100", st);
  trace_failed(st, kKvssc);
}

}  // namespace morvick
