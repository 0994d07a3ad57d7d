// QXTRHD: one header array copied between Header Array files.
#include "datafiles/header_transfer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/real_reader_parts.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/real_writer.h"
#include "datafiles/record_checks.h"
#include "datafiles/set_info.h"
#include "datafiles/stored_texts.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/work_arrays.h"

namespace morvick {

namespace {

// Copies one array in a single pass: the header is searched for on the source, its description
// records are read, and the type found there picks the branch that reads the values and hands them
// to a writer on the target. Each read starts where the one before it left the source file, so the
// order of calls is fixed. Sizes, counts and positions come off the file, so they are checked
// before values are stored by them. Dense numbers pass through the shared work arrays, and a
// failure travels back in the status.
constexpr std::string_view kTransferName = "QXTRHD";
constexpr int32_t kLongestString = 1024;
constexpr std::size_t kNameSlot = 40;  // element, set and coefficient names

// The bytes the description promises must still be in the file before
// anything is allocated for them; otherwise the end-of-file failure.
// count items of width bytes each.
bool promised_bytes_there(int32_t unit, int64_t count, int64_t width, Status& st) {
  int64_t left = 0;
  if (const int32_t r = io::bytes_left(unit, left)) {
    report_read_failure(unit, r, st);
    PERET(kTransferName);
    return false;
  }
  // Dividing the bytes left by the width avoids the product count * width, which could overflow
  // for a count taken from the file. With 100 bytes left and a width of 4, a count of 25 passes
  // and 26 fails. The width must not be 0; the string branch checks its length before it calls.
  if (count < 0 || count > left / width) {
    report_read_failure(unit, io::kEndOfFile, st);
    PERET(kTransferName);
    return false;
  }
  return true;
}

// Two calls are needed because the element store can be sized only once the first has filled
// s.tpstel. A negative tpstel counts as 0 and one slot is added, so the store has at least one
// slot.
bool read_set_info(int32_t unit, const Extents7& sizes, const HaExtraInfo& info,
                   SetElementInfo& s, Status& st) {
  RDHSET(unit, sizes, true, info, s.targets(), st);
  if (trace_failed(st, kTransferName)) return false;
  // The element store sized by the record, then the blocks into it.
  s.stel.reset(static_cast<std::size_t>(std::max(s.tpstel, 0)) + 1, kNameSlot);
  RDHSEB(unit, sizes, true, info, s.targets(), st);
  return !trace_failed(st, kTransferName);
}

// The writer's declared extents, starts and sizes for the sizes read.
struct Window {
  Extents7 d{};
  Extents7 start{1, 1, 1, 1, 1, 1, 1};
  Extents7 n{};
  explicit Window(const Extents7& sizes) : n(sizes) {
    // A size of 0 is declared as 1 while n keeps the 0: sizes 3, 0, 2 give extents 3, 1, 2 and n
    // 3, 0, 2.
    for (std::size_t k = 0; k < 7; ++k) d[k] = std::max(sizes[k], 1);
  }
};

void write_dense(int32_t target, std::string_view header, bool re, const SetElementInfo& s,
                 std::span<const float> values, const Extents7& sizes, std::string_view long_name,
                 bool echo, Status& st) {
  // The window covers the whole array: it starts at 1 in each dimension and the extents follow the
  // sizes, so values must be packed without gaps.
  const Window w(sizes);
  if (re) {
    PUT7RE(target, header, values, w.d, w.start, w.n, true, s.dim_check, s.acdim, s.coef_name,
           s.set_info, s.set_names, s.codes(), s.elt_positions, s.elad, s.mmel(), s.stel,
           long_name, echo, st);
  } else {
    PUT7R(target, header, values, w.d, w.start, w.n, long_name, echo, st);
  }
  trace_failed(st, kTransferName);
}

// The records the real-array writer makes of an SPSE array, from its
// position and value lists (increasing positions, no zeros).
void write_sparse(int32_t target, std::string_view header, bool re, const SetElementInfo& s,
                  const std::vector<int32_t>& pos, const std::vector<float>& val, int32_t nnz,
                  const Extents7& sizes, std::string_view long_name, bool echo, Status& st) {
  int32_t n_blocks = 0;
  int32_t total_names = 0;
  // An RL array skips the set information, so the starting values of these four (no blocks, no
  // names, longest lengths of 1) are what goes into its description records.
  int32_t longest_set = 1;
  int32_t longest_elt = 1;
  const WrittenSetInfo info = s.written();
  if (re) {
    // The set information is handled in two calls. This one, with its flag false, supplies the
    // counts and longest lengths that the description records need; the one after those records
    // has the flag true and gets the version as WRITER2HA7 left it.
    WRITESETELTINFO(target, header, 1, sizes, info, false, n_blocks, total_names, longest_set,
                    longest_elt, st);
    if (trace_failed(st, kTransferName)) return;
  }
  // An RL array is written with a blank coefficient name of 12.
  const int32_t lc = re ? KRSLL(s.coef_name) : KRSLL(std::string(12, ' '));
  int32_t version = 1;
  WRITER2HA7(target, header, re ? "RE" : "RL", "SPSE", long_name, 7, sizes, n_blocks, total_names,
             longest_set, longest_elt, lc, version, st);
  if (trace_failed(st, kTransferName)) return;
  if (re) {
    WRITESETELTINFO(target, header, version, sizes, info, true, n_blocks, total_names,
                    longest_set, longest_elt, st);
    if (trace_failed(st, kTransferName)) return;
  }
  if (qxbas1().sparse_echo) {
    QXTO1(R"( [Writing sparse header "%t".])", header, 0, st);
    if (trace_failed(st, kTransferName)) return;
  }
  const int32_t kind = 4;
  const std::string blanks80(80, ' ');
  // The count record that precedes the entries. It opens with four blanks because a record that
  // does not would be taken for a header record by a later search.
  if (const int32_t r = io::write_record(
          target, {io::bytes_of(kBlanks4), io::bytes_of(nnz), io::bytes_of(kind),
                   io::bytes_of(kind), io::bytes_of(std::string_view(blanks80))})) {
    QXWERR(target, r, st);
    PERET(kTransferName);
    return;
  }
  // The lists can be longer than nnz, since nonzero_entries moves entries forward without
  // shortening them; nnz says how many count.
  WR1IRB(target, static_cast<int64_t>(pos.size()), pos, val, 1, nnz, st);
  if (trace_failed(st, kTransferName)) return;
  if (echo) {
    RPRWHS("w", "r", 7, sizes, true, header, 78, st);
    trace_failed(st, kTransferName);
  }
}

// The entries in increasing order of position, the last of equal ones
// kept (as placing them one after another into an array would leave
// them).  Returns the count kept.
int64_t ordered_entries(std::vector<int32_t>& pos, std::vector<float>& val, int64_t count) {
  // A list already in strictly increasing order is returned untouched, which saves the sort and
  // its copies. Two equal neighbours also end the scan, because they still have to be merged.
  bool increasing = true;
  for (int64_t k = 1; k < count && increasing; ++k)
    increasing = pos[static_cast<std::size_t>(k)] > pos[static_cast<std::size_t>(k - 1)];
  if (increasing) return count;
  std::vector<uint32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0u);
  // The sort must be stable: equal positions then stay in the order they were read, and the last
  // of a run is the one to keep. Positions 5, 2, 5 with values 1, 3, 4 come out as positions 2, 5
  // with values 3, 4.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return pos[a] < pos[b]; });
  std::vector<int32_t> p2;
  std::vector<float> v2;
  p2.reserve(order.size());
  v2.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && pos[order[k + 1]] == pos[order[k]]) continue;
    p2.push_back(pos[order[k]]);
    v2.push_back(val[order[k]]);
  }
  pos.swap(p2);
  val.swap(v2);
  return static_cast<int64_t>(pos.size());
}

// The entries that are not zero (+0.0 and -0.0), moved to the front;
// returns their count.
int64_t nonzero_entries(std::vector<int32_t>& pos, std::vector<float>& val, int64_t count) {
  // kept never passes k, so an entry is not overwritten before it has been looked at. The vectors
  // keep their size, and what lies beyond the returned count is left over from before.
  int64_t kept = 0;
  for (int64_t k = 0; k < count; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!real_walk::nonzero(val[kk])) continue;
    pos[static_cast<std::size_t>(kept)] = pos[kk];
    val[static_cast<std::size_t>(kept)] = val[kk];
    ++kept;
  }
  return kept;
}

void copy_real(int32_t source, int32_t target, std::string_view header, bool re,
               std::string_view storage, int32_t ndim, const Extents7& sizes,
               const HaExtraInfo& info, std::string_view long_name, bool echo, Status& st) {
  for (int32_t k = 0; k < std::clamp(ndim, 0, 7); ++k) {
    if (!file_value_holds(0 <= sizes[static_cast<std::size_t>(k)], source, header, "E 3 360",
                          kTransferName, st))
      return;
  }
  // Saturating: the sizes come off the file.
  const int64_t p = real_walk::prefix_product_sat(sizes, std::clamp(ndim, 0, 7));
  // The smaller value is taken before 1 is added, so a saturated product ends at INT64_MAX instead
  // of overflowing. The extra element also gives an empty array a work array of length 1.
  const int64_t p_and_one = std::min<int64_t>(p, INT64_MAX - 1) + 1;
  SetElementInfo s(kNameSlot);
  // The set and element records come before the values on the file, so they are read here for both
  // storage forms; skipping them would leave the file in the wrong place for the value records.
  if (re && !read_set_info(source, sizes, info, s, st)) return;
  const bool full = storage == "FULL";
  if (!full && storage != "SPSE")
    return fail_damaged(source, header, "E-Invalid STMETH: " + std::string(storage), kTransferName,
                        st);

  if (full) {
    if (!promised_bytes_there(source, p, 4, st)) return;
    RealWorkArray work(p_and_one, st);
    if (trace_failed(st, kTransferName)) return;
    auto& values = qxrwk().RWORK;
    Extents7 got{};
    RD7RB1(source, kBlanks4, p_and_one, values, 1, got, st);
    if (trace_failed(st, kTransferName)) return;
    // The value records carry sizes of their own. They must agree with the description, because
    // the writer is given the described sizes and would otherwise take the values in the wrong
    // shape.
    for (int32_t k = 0; k < std::clamp(ndim, 0, 7); ++k) {
      if (!file_value_holds(got[static_cast<std::size_t>(k)] == sizes[static_cast<std::size_t>(k)],
                            source, header, "E 3 510", kTransferName, st))
        return;
    }
    return write_dense(target, header, re, s, values, sizes, long_name, echo, st);
  }

  if (qxbas1().sparse_echo) {
    QXTO1(R"( [Reading sparse header "%t".])", header, 0, st);
    if (trace_failed(st, kTransferName)) return;
  }
  int32_t nnz = 0;
  if (!real_read::read_sparse_count(source, kTransferName, nnz, st)) return;
  std::vector<int32_t> pos;
  std::vector<float> val;
  if (!real_read::allocate_lists(source, nnz, pos, val, kTransferName, st)) return;
  // Checks the k positions of one record, from index b of the list on. Valid positions run from 1
  // to p, so with p = 12 both 0 and 13 fail. The dense branch below stores at position - 1 without
  // a test of its own and relies on this one.
  const real_read::RecordHook inside = [&](int32_t krec, int64_t b, int64_t k, Status& s2) {
    for (int64_t j = b; j < b + k; ++j) {
      const int32_t q = pos[static_cast<std::size_t>(j)];
      if (q < 1 || q > p) {
        real_read::position_outside(source, krec, q, kTransferName, s2);
        return false;
      }
    }
    return true;
  };
  int32_t ntot = nnz;
  real_read::read_sparse_lists(source, static_cast<int64_t>(pos.size()), pos, val, 1, ntot,
                               &inside, st);
  if (st.failed()) return PERET(kTransferName);
  if (!file_value_holds(ntot == nnz, source, header, "E 4 270", kTransferName, st)) return;
  // Ordering comes before counting, so an entry replaced by a later one at the same position does
  // not add to the nonzero count. A negative nnz is treated as an empty list.
  const int64_t entries = ordered_entries(pos, val, std::max(nnz, 0));
  int64_t nonzero = 0;
  for (int64_t k = 0; k < entries; ++k) nonzero += real_walk::nonzero(val[static_cast<std::size_t>(k)]) ? 1 : 0;

  // Stored SPSE again by the writer's rule: the sparse option on, at most
  // the density share nonzero, fewer than 2^31 elements.
  const QXBAS1& bas = qxbas1();
  const double size = static_cast<double>(p);
  // The test for size 0 must stand before the division. With 1000 elements, 300 of them nonzero
  // and a density limit of 0.5, the share is 0.3 and the array stays SPSE if sparse_write is on;
  // with 600 nonzero it becomes dense.
  const bool sparse_again =
      bas.sparse_write && size != 0.0 && size < 2147483648.0 &&
      static_cast<double>(nonzero) / size <= static_cast<double>(bas.sparse_density);
  if (sparse_again) {
    const int64_t kept = nonzero_entries(pos, val, entries);
    return write_sparse(target, header, re, s, pos, val, static_cast<int32_t>(kept), sizes,
                        long_name, echo, st);
  }
  RealWorkArray work(p_and_one, st);
  if (trace_failed(st, kTransferName)) return;
  auto& values = qxrwk().RWORK;
  // The lists name only some of the elements, so the rest must be set to zero here; the work array
  // is not assumed to be clear.
  std::fill_n(values.begin(), p, 0.0f);
  for (int64_t k = 0; k < entries; ++k)
    values[static_cast<std::size_t>(pos[static_cast<std::size_t>(k)] - 1)] =
        val[static_cast<std::size_t>(k)];
  // Swapping with an empty vector gives the memory back before the writer runs, which clear()
  // would not do.
  std::vector<int32_t>().swap(pos);
  std::vector<float>().swap(val);
  write_dense(target, header, re, s, values, sizes, long_name, echo, st);
}

}  // namespace

void QXTRHD(std::string_view header, int32_t source, int32_t target, Status& st) {
  bool found = false;
  PS4BFS(source, header, found, st);
  if (trace_failed(st, kTransferName)) return;
  // A failed search leaves the source rewound, so its earlier position is lost to the caller.
  if (!found) {
    QXTO2(R"(\n \%\% while searching unit number %i,)", R"( unable to find header "%s".\n)", header,
          "", source, 0, st);
    if (trace_failed(st, kTransferName)) return;
    return fail_naming_file(source, R"(E-header ")" + std::string(header) + R"(" not found)",
                            kTransferName, st);
  }
  std::string type(2, ' ');
  std::string storage(4, ' ');
  std::string long_name(70, ' ');
  int32_t ndim = 0;
  Extents7 sizes{1, 1, 1, 1, 1, 1, 1};
  bool version2 = false;
  HaExtraInfo info;
  // A declared length of 40 or more is what allows long headers, whatever the text in the header
  // is.
  RDR2HAV2(source, type, storage, 7, ndim, sizes, long_name, "", header.size() >= 40, false,
           version2, info, st);
  if (trace_failed(st, kTransferName)) return;
  bool echo = false;
  header_echo_wanted(header, echo, st);
  if (trace_failed(st, kTransferName)) return;
  std::string buffer(4, ' ');

  if (type == "2I" || type == "2R") {
    const bool integer = type == "2I";
    if (!file_value_holds(0 <= sizes[0], source, header, integer ? "E 3 130" : "E 3 330",
                          kTransferName, st))
      return;
    if (!file_value_holds(0 <= sizes[1], source, header, integer ? "E 3 140" : "E 3 340",
                          kTransferName, st))
      return;
    // The product is formed in 64 bits, since two valid sizes can exceed 32: 50000 by 50000 is
    // 2,500,000,000.
    const int64_t n = int64_t{sizes[0]} * sizes[1];
    if (!promised_bytes_there(source, n, 4, st)) return;
    int32_t rows = 0;
    int32_t columns = 0;
    if (integer) {
      IntegerWorkArray work(n + 1, st);
      if (trace_failed(st, kTransferName)) return;
      auto& values = qxiwk().IWORK;
      XR2I1B(source, sat32(n + 1), values, 1, rows, columns, kBlanks4, buffer, st);
      if (trace_failed(st, kTransferName)) return;
      // As for real arrays, the sizes in the value records must equal the described ones before
      // anything is written to the target.
      if (!file_value_holds(rows == sizes[0], source, header, "E 3 110", kTransferName, st)) return;
      if (!file_value_holds(columns == sizes[1], source, header, "E 3 120", kTransferName, st))
        return;
      PUTIV(target, header, values, sat32(n + 1), 1, rows, columns, long_name, st);
    } else {
      RealWorkArray work(n + 1, st);
      if (trace_failed(st, kTransferName)) return;
      auto& values = qxrwk().RWORK;
      XR2R1B(source, n + 1, values, 1, rows, columns, kBlanks4, buffer, st);
      if (trace_failed(st, kTransferName)) return;
      if (!file_value_holds(rows == sizes[0], source, header, "E 3 310", kTransferName, st)) return;
      if (!file_value_holds(columns == sizes[1], source, header, "E 3 320", kTransferName, st))
        return;
      PUTRV(target, header, values, sat32(n + 1), 1, rows, columns, long_name, st);
    }
    trace_failed(st, kTransferName);
    return;
  }
  if (type == "1C") {
    const int32_t count = sizes[0];
    const int32_t length = sizes[1];
    // Only the upper limit is tested here; a length of 0 or less passes and is caught below,
    // before it is used as a divisor or as a slot width.
    if (length > kLongestString) {
      QXTO2(R"(\n \%\% This routine cannot handle strings of length %i.)",
            R"(\n  [Maximum length is %i at present.])", "", "", length, kLongestString, st);
      if (trace_failed(st, kTransferName)) return;
      return fail_damaged(source, header,
                          "E-Cannot handle strings of length " + std::to_string(length),
                          kTransferName, st);
    }
    if (!file_value_holds(0 <= count, source, header, "E 3 530", kTransferName, st)) return;
    if (!file_value_holds(1 <= length, source, header, "E 3 540", kTransferName, st)) return;
    if (!promised_bytes_there(source, count, length, st)) return;
    // The strings are held at their length on the file.
    TextArray strings(static_cast<std::size_t>(count) + 1, static_cast<std::size_t>(length));
    int32_t got = 0;
    read_described_block(source, count, count + 1, "DCWORK", strings, 1, length, got, kBlanks4,
                         buffer, st);
    if (trace_failed(st, kTransferName)) return;
    if (!file_value_holds(got == count, source, header, "E 3 520", kTransferName, st)) return;
    put_strings_as_declared(target, header, strings, count, length, kLongestString, long_name, st);
    trace_failed(st, kTransferName);
    return;
  }
  if (type == "RL" || type == "RE") {
    return copy_real(source, target, header, type == "RE", storage, ndim, sizes, info, long_name,
                     echo, st);
  }
  // Reached for a type that no branch above handles; no writer has been called by then.
  fail_damaged(source, header, "E-unexpectedDTYPE", kTransferName, st);
}

}  // namespace morvick
