/*
 * Reads back the name, variables, sets and array sizes that describe a model, from files in either
 * of two forms, "ha" or "4b". RDNEQ builds on RDNEQSL, which builds on RDVARS; the outermost call
 * settles the form and hands it down as known, so it is not worked out again. Data are found by
 * searching for four-character headers, and an absent one gives the amount -1. Failures are left
 * in st and end the routine early, so sizes may then be only partly filled. TMODEL prints what
 * RMODEL reads, and OPPTR works on arrays alone.
 */
#include "solution/description_readers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "datafiles/record_checks.h"
#include "datafiles/set_tables.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// The amount of data at a header (-1 when absent; absence is an error only
// when required).  An amount that storage is sized from (sizes) must not
// exceed the file's length: it is checked from the start of the file, as
// every reader here finds its headers by searching.
bool amount_at(int32_t unit, std::string_view type, std::string_view header, bool required,
               int32_t& amount, bool& found, std::string_view routine, Status& st,
               bool sizes = false) {
  int64_t n = -1;
  RHMDV2(unit, type, header, required, found, n, st);
  if (trace_failed(st, routine)) return false;
  if (found && sizes) {
    // bytes_left counts from the current position, so the file is rewound to measure its whole
    // length. The position after the search is lost, and the next read must search again.
    QXREW(unit, st);
    if (trace_failed(st, routine)) return false;
    int64_t length = 0;
    // No entry takes less than a byte, so an amount above the file's length cannot be real.
    // Refusing it here keeps a damaged count from sizing a huge allocation.
    if (io::bytes_left(unit, length) != 0 || n < 0 || n > length) {
      fail_internal("E-Amount at " + std::string(header) + " beyond the file", routine, st);
      return false;
    }
  }
  amount = found ? sat32(n) : -1;
  return true;
}

// Absent (-1) and empty (0) amounts both give room for one entry, so the arrays are never empty;
// 25 gives 25.
std::size_t room_for(int32_t n) { return static_cast<std::size_t>(std::max(n, 1)); }

// The file's read type into type, which must be "ha" or "4b": another is an
// internal error, its message `unexpected` followed by the type.
bool ha_or_4b(int32_t unit, bool read_type_known, std::string_view read_type, std::string& type,
              std::string_view unexpected, std::string_view routine, Status& st) {
  if (!reader_write_type(unit, read_type_known, read_type, type, routine, st)) return false;
  if (type == "ha" || type == "4b") return true;
  fail_internal(std::string(unexpected) + type, routine, st);
  return false;
}

}  // namespace

// Both branches read into local variables and assign the results only once everything has
// succeeded, so a failure leaves the caller's values as they were.
void RMODEL(int32_t unit, bool read_type_known, std::string_view read_type,
            std::string& model_name, int32_t& version, std::string& identifier, Status& st) {
  constexpr std::string_view kName = "RMODEL";
  std::string type;
  if (!reader_write_type(unit, read_type_known, read_type, type, kName, st)) return;
  if (type == "4b") {
    std::string work(4, ' ');
    POSFIL(unit, "MODL", work, st);
    if (trace_failed(st, kName)) return;
    // The lengths of the caller's strings decide how many bytes are read, so they must match the
    // file: with 8 and 60 the record is 4 + 8 + 4 + 60 = 76 bytes.
    std::string lead(4, ' '), name(model_name.size(), ' '), id(identifier.size(), ' ');
    int32_t v = 0;
    const int32_t r = io::read_record(
        unit, {io::bytes_into(lead), io::bytes_into(name), io::bytes_into(v), io::bytes_into(id)});
    if (!read_ok(unit, r, kName, st)) return;
    model_name = name;
    version = v;
    identifier = id;
    return;
  }
  if (type != "ha") return fail_internal("E-Unexpected ReadType:" + type, kName, st);
  // In this form the header holds three strings of 60: the name, the version number as text and
  // the identifier. The version must therefore be converted, and text that is no number is an
  // error.
  TextArray lines(3, 60);
  std::string long_name(70, ' ');
  GETCVC(unit, "MODL", lines, 3, 1, 3, 60, long_name, st);
  if (trace_failed(st, kName)) return;
  bool valid = false;
  int32_t v = 0;
  QXCTAI(sig(lines[1]), valid, v, st);
  if (trace_failed(st, kName)) return;
  if (!valid) return fail_internal("E-Problem getting model version number", kName, st);
  fassign(model_name, lines[0]);
  version = v;
  fassign(identifier, lines[2]);
}

void TMODEL(int32_t unit, std::string_view model_name, int32_t version,
            std::string_view identifier, Status& st) {
  constexpr std::string_view kName = "TMODEL";
  TSTLEI(0, unit, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  // The first text takes model_name, the second version and the third identifier; the empty string
  // and the zeros fill arguments that no text uses.
  QXTOG('u', unit, R"(\n THE UNDERLYING MODEL IS '%t'.)", R"(\n  VERSION NUMBER IS %i)",
        R"(\n   IDENTIFIER IS \b'%t')", model_name, identifier, "", version, 0, 0.0f, 0.0f, st);
  trace_failed(st, kName);
}

void RDVARS(int32_t unit, bool read_type_known, std::string_view read_type, int32_t dim,
            std::string_view dim_name, int32_t& largest, int32_t& nvars, TextArraySpan names,
            std::span<int32_t> counts, Status& st) {
  constexpr std::string_view kName = "RDVARS";
  std::string type;
  if (!ha_or_4b(unit, read_type_known, read_type, type, "E-Unexpected ReadType:", kName, st))
    return;
  // The readers below rely on dim as the room available, so both arrays are checked against it
  // first.
  if (!storage_holds(dim, names.size(), kName, st) || !storage_holds(dim, counts.size(), kName, st))
    return;
  int32_t n = 0;
  if (type == "4b") {
    std::string work(4, ' ');
    POSFIL(unit, "VARS", work, st);
    if (trace_failed(st, kName)) return;
    // The names and the counts follow each other after the one header VARS, so they must be read
    // in this order without a new search.
    R1C1BD(unit, dim, dim_name, names, 1, n, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    int32_t ncounts = 0;
    R1I1BD(unit, dim, dim_name, counts, 1, ncounts, kBlanks4, work, st);
    if (trace_failed(st, kName)) return;
    // Each array carries its own length; unequal ones would pair names with the wrong counts.
    TSTEQI(n, ncounts, "E 2 110", st);
    if (trace_failed(st, kName)) return;
  } else {
    std::string long_name(70, ' ');
    int32_t length = 0;
    GETCVN(unit, "VARS", names, dim, 1, n, length, long_name, st);
    if (trace_failed(st, kName)) return;
    // The names must be 15 characters wide on the file, the width this module gives its name
    // arrays.
    if (length != 15) return fail_internal("E-NCRead/LLVC problem", kName, st);
    // VNCP is a header of its own here, and exactly as many counts are asked for as names were
    // found.
    GETIMC(unit, "VNCP", counts, dim, 1, n, 1, long_name, st);
    if (trace_failed(st, kName)) return;
  }
  nvars = n;
  // Starts from 0, which is also the result when there are no variables.
  largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = std::max(largest, counts[static_cast<std::size_t>(i)]);
}

void RDNEQSL(int32_t unit, bool read_type_known, std::string_view read_type, ModelSizes& sizes,
             Status& st) {
  constexpr std::string_view kName = "RDNEQSL";
  std::string type;
  if (!ha_or_4b(unit, read_type_known, read_type, type, "E-Unexpected ThisReadType:", kName, st))
    return;
  const bool ha = type == "ha";
  bool found = false;

  // The variables, read whole for their largest component count.
  if (!amount_at(unit, type, "VARS", true, sizes.nvars, found, kName, st, true)) return;
  {
    // Sized from the amount just checked against the file's length; the names and counts are
    // dropped at the end of the block and only the largest count is kept.
    TextArray names(room_for(sizes.nvars), 15);
    std::vector<int32_t> counts(room_for(sizes.nvars), 0);
    int32_t nread = 0;
    RDVARS(unit, true, type, static_cast<int32_t>(counts.size()), "MMNVC - local to this routine",
           sizes.largest_count, nread, names, counts, st);
    if (trace_failed(st, kName)) return;
  }

  // The sets, and their elements when the file knows them.
  if (!amount_at(unit, type, "STNM", true, sizes.nsets, found, kName, st, true)) return;
  sizes.stnm_present = found;
  int32_t elst_amount = 0;
  if (!amount_at(unit, type, "ELST", false, elst_amount, sizes.elst_present, kName, st)) return;
  sizes.nelements = 0;
  // Elements are counted only when both headers are there; otherwise nelements keeps the 0 set
  // above.
  if (sizes.stnm_present && sizes.elst_present) {
    const std::size_t room = room_for(sizes.nsets);
    TextArray names(room, 12), labels(room, 80);
    std::vector<int32_t> ssz(room, 0);
    int32_t nread = 0;
    bool all_three = false;
    RDSTS(unit, true, type, static_cast<int32_t>(room), "MMNST - local to this routine", all_three,
          nread, names, ssz, labels, st);
    if (trace_failed(st, kName)) return;
    // RDSTS has the last word: its finding and the number of sets it read replace what the header
    // search gave.
    sizes.stnm_present = all_three;
    sizes.nsets = nread;
    std::vector<char> codes(room, ' ');
    bool have_elements = false;
    QXHMEL(unit, static_cast<int32_t>(room), nread, ssz, have_elements, codes, sizes.nelements, st);
    if (trace_failed(st, kName)) return;
  }

  // The variables' arguments and labels.
  sizes.labels_present = false;
  // VCAR may be missing from a "4b" file. Then nargs is -1 and the labels are not looked for.
  if (!amount_at(unit, type, "VCAR", ha, sizes.nargs, found, kName, st)) return;
  if (found) {
    int32_t unused = 0;
    if (!amount_at(unit, type, "VCLB", false, unused, sizes.labels_present, kName, st)) return;
  }

  // The subsets.
  if (!amount_at(unit, type, ha ? "SSLS" : "SSI1", false, sizes.nsubsets, sizes.subsets_present,
                 kName, st))
    return;
  if (sizes.subsets_present) {
    bool maps = false;
    // Subsets without SSMP give -1 here; without subsets nmaps is not touched.
    if (!amount_at(unit, type, "SSMP", false, sizes.nmaps, maps, kName, st)) return;
  }
}

void RDNEQ(int32_t unit, bool read_type_known, std::string_view read_type, ModelSizes& sizes,
           EquationSizes& eq, Status& st) {
  constexpr std::string_view kName = "RDNEQ";
  std::string type;
  if (!ha_or_4b(unit, read_type_known, read_type, type, "E-Unexpected ThisReadType:", kName, st))
    return;
  const bool ha = type == "ha";
  RDNEQSL(unit, true, type, sizes, st);
  if (trace_failed(st, kName)) return;

  if (ha) {
    std::string long_name(70, ' ');
    int32_t rows = 0;
    // The single number is stored as an integer array, so a span of length one over rows receives
    // it.
    GETIMC(unit, "NROW", std::span<int32_t>(&rows, 1), 1, 1, 1, 1, long_name, st);
    if (trace_failed(st, kName)) return;
    eq.nrows = rows;
  } else {
    std::string work(4, ' ');
    POSFIL(unit, "NROW", work, st);
    if (trace_failed(st, kName)) return;
    // In this form the record has four lead characters before the number, which must be read to
    // reach it.
    char lead[4];
    int32_t rows = 0;
    const int32_t r = io::read_record(unit, {io::bytes_into(lead), io::bytes_into(rows)});
    if (!read_ok(unit, r, kName, st)) return;
    eq.nrows = rows;
  }
  bool found = false;
  if (!amount_at(unit, type, "NONZ", true, eq.nonzeros, found, kName, st)) return;
  if (!amount_at(unit, type, "CPTR", true, eq.column_pointers, found, kName, st)) return;
  // Set before the early returns below, so a structure used again keeps no labels or arguments
  // from an earlier file.
  eq.labels_present = false;
  eq.nargs = 0;
  if (!amount_at(unit, type, "EQNM", ha, eq.nequations, found, kName, st)) return;
  // Reached with found false only on a "4b" file, since EQNM is required on "ha". This is a normal
  // end, with nequations at -1.
  if (!found) return;
  if (!amount_at(unit, type, "EQAR", ha, eq.nargs, found, kName, st)) return;
  if (!found) return;
  int32_t unused = 0;
  amount_at(unit, type, "EQLB", false, unused, eq.labels_present, kName, st);
}

// Example: vncp 3, 2, 4 with counts 1, 2, 2 and positions 2, 1, 4. Variable 1 leaves 1 and 3,
// variable 2 is fully listed and variable 3 leaves 2 and 3. The result is comp_counts 2, 0, 2,
// comp_length 4 and comp_positions 1, 3, 2, 3.
void OPPTR(int32_t nvar, std::span<const int32_t> vncp, std::span<const int32_t> counts,
           std::span<const int32_t> positions, int32_t dim, std::span<int32_t> comp_counts,
           int32_t& comp_length, std::span<int32_t> comp_positions, std::span<int32_t> work,
           Status& st) {
  constexpr std::string_view kName = "OPPTR";
  const std::size_t nv = static_cast<std::size_t>(std::max(nvar, 0));
  if (vncp.size() < nv || counts.size() < nv || comp_counts.size() < nv ||
      !storage_holds(dim, comp_positions.size(), kName, st))
    return fail_internal("E-Storage smaller than its declared size", kName, st);
  comp_length = 0;
  std::size_t next = 0;  // the next position of the list to consume
  for (std::size_t v = 0; v < nv; ++v) {
    const int32_t n = vncp[v], c = counts[v];
    comp_counts[v] = n - c;
    // A variable with none or all of its components listed takes nothing from positions and adds
    // nothing to comp_positions; its count alone tells which it is. Positions given for such a
    // variable would be taken for the next one's.
    if (c == 0 || c == n) continue;
    const std::size_t nn = static_cast<std::size_t>(std::max(n, 0));
    if (work.size() < nn) return fail_internal("E-Work array too small", kName, st);
    // work is shared by all variables, so the marks of the previous one must be cleared first.
    std::fill_n(work.begin(), nn, 0);
    // Positions beyond the variable, or missing from the list, mark
    // nothing: the addition check below then finds the fault.
    for (int32_t k = 0; k < c && next < positions.size(); ++k, ++next) {
      const int32_t p = positions[next];
      if (p >= 1 && p <= n) work[static_cast<std::size_t>(p - 1)] = 1;
    }
    const int32_t before = comp_length;
    for (std::size_t k = 0; k < nn; ++k) {
      if (work[k] != 0) continue;
      // The length needed is checked against dim before the store, so comp_positions is never
      // written past its end.
      INCPAR(comp_length + 1, dim, "MMLIST", st);
      if (trace_failed(st, kName)) return;
      comp_positions[static_cast<std::size_t>(comp_length++)] = static_cast<int32_t>(k + 1);
    }
    // Also catches duplicates: with n = 4 and positions 2, 2, only one component is marked, so 3
    // are left where 4 - 2 = 2 are expected.
    if (comp_length - before != n - c) return fail_traced("E-addition check failed", kName, st);
  }
}

}  // namespace morvick
