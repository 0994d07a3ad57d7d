// The finders of real arrays: FGR7CESS, FGTR7C/FGR7CE, GTRVAD/GRVADE
// (GRVDET, GRVDEB) and GETRMC/GETRSC.
#include "datafiles/real_finders.h"

#include <algorithm>
#include <array>
#include <string>

#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/header_records.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "datafiles/set_info.h"
#include "datafiles/size_texts.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"

namespace morvick {

namespace {

using namespace real_walk;

// What a description says.
struct Found {
  // The type and storage codes start as blanks of their full width, two and four characters. The
  // tests below compare whole strings, so a padded or shortened code would match nothing.
  std::string type = std::string(2, ' ');
  std::string storage = std::string(4, ' ');
  int32_t ndim = 0;
  Extents7 sizes{1, 1, 1, 1, 1, 1, 1};
  HaExtraInfo info;
  bool is(std::string_view t) const { return type == t; }
  bool stored(std::string_view s) const { return storage == s; }
};

// Finds the header and reads its description; sizes beyond ndim are 1.
bool find_and_describe(int32_t unit, std::string_view header, bool long_allowed,
                       std::string& long_name, Found& f, std::string_view routine, Status& st) {
  // A false return means the failure is already in st, so callers just return.
  if (!find_described(unit, header, long_allowed, long_name, f.type, f.storage, f.ndim, f.sizes,
                      f.info, routine, st)) {
    return false;
  }
  // The clamp keeps the index inside the seven sizes even if ndim from the file is negative or
  // above 7. With ndim 2, indices 2 to 6 become 1, so later code can treat the array as
  // seven-dimensional.
  for (int32_t k = std::clamp(f.ndim, 0, 7); k < 7; ++k) f.sizes[static_cast<std::size_t>(k)] = 1;
  return true;
}

// The lines of a type that is not real, ending with the header.
bool explain_type(std::string_view header, const Found& f, std::string_view other,
                  std::string_view routine, Status& st) {
  // Integer and character data get their own wording; for other types the caller supplies the
  // line. This prints only the explanation: on true the caller must still raise the error itself.
  const std::string_view line = f.is("2I")   ? R"(\n Expected real data, found integer data)"
                                : f.is("1C") ? R"(\n Expected real data, found character data)"
                                             : other;
  return explain_type_found(line, header, routine, st);
}

// Steps shared by FGR7CESS and FGR7CE: the header, its description, the
// type and storage, and the sizes expected.
bool find_real_array(int32_t unit, std::string_view header, std::span<const int32_t, 7> n,
                     std::string& long_name, Found& f, bool& exact, std::string_view routine,
                     Status& st) {
  // These finders take four-character headers alone, which is also why long_allowed is passed as
  // false below.
  if (header.size() != 4) {
    fail_internal("E-UNEXPECTED HEADER LENGTH", routine, st);
    return false;
  }
  if (!find_and_describe(unit, header, false, long_name, f, routine, st)) return false;
  // A 2R matrix is described with two dimensions. After that is confirmed, ndim is raised to 7 so
  // it passes the common check further down; sizes 2 to 6 are already 1 from find_and_describe.
  if (f.is("2R")) {
    if (f.ndim != 2) {
      fail_damaged(unit, header, "E-Expected NSUM=2", routine, st);
      return false;
    }
    f.ndim = 7;
  }
  const bool real = f.is("RL") || f.is("2R") || f.is("RE");
  if (!real || !(f.stored("FULL") || f.stored("SPSE"))) {
    if (!explain_type(header, f, R"(\n Unexpected data type and storage method)", routine, st))
      return false;
    // Integer and character arrays are valid data of the wrong kind, so the error names the file.
    // Other codes are reported as damage at this header.
    if (f.is("2I") || f.is("1C")) {
      fail_naming_file(unit, "E-Unexpected data type", routine, st);
    } else {
      fail_damaged(unit, header, "E-Unexpected data type and/or storage method", routine, st);
    }
    return false;
  }
  // The test above lets SPSE through for the three real types; for 2R it is refused here, so both
  // callers may take a 2R to be FULL.
  if (f.is("2R") && !f.stored("FULL")) {
    fail_damaged(unit, header, "E-Unexpected STMETH for 2R", routine, st);
    return false;
  }
  if (f.ndim != 7) {
    fail_damaged(unit, header, "E-Not implemented", routine, st);
    return false;
  }
  bool match = false;
  // The sizes the caller expects, n, are compared with those on the file. A false match ends the
  // read, while exact is handed back: FGR7CE uses it to choose between reading straight into the
  // array and going through its work space. FGR7CESS ignores it.
  QXCHMD(n, f.ndim, f.sizes, match, exact, st);
  if (trace_failed(st, routine)) return false;
  if (!match) {
    QXTO1(R"( Amount of data at header '%s' is not as expected.)", header, 0, st);
    if (trace_failed(st, routine)) return false;
    fail_naming_file(unit, "E-Unexpected amount of data", routine, st);
    return false;
  }
  return true;
}

// The window must fit the caller's array.
bool window_room(std::string_view header, std::span<const int32_t, 7> d,
                 std::span<const int32_t, 7> start, std::span<const int32_t, 7> n,
                 std::string_view routine, Status& st) {
  bool fits = true;
  for (std::size_t k = 0; k < 7; ++k) {
    // Start positions count from 1, so with d = 10 and n = 7 a start of 4 ends at 10 and fits,
    // while 5 ends at 11 and does not. The sum is made in 64 bits so that large values cannot
    // overflow. A start below 1 is refused only where n is positive, since an empty extent touches
    // no element.
    if (static_cast<int64_t>(start[k]) + n[k] - 1 > d[k] || (n[k] > 0 && start[k] < 1)) {
      fits = false;
    }
  }
  if (fits) return true;
  QXTO1(R"(\n  ** Unable to read array with header '%s'.)", header, 0, st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( because insufficient memory has been allocated %s)", "to read this array.", 0, st);
  if (trace_failed(st, routine)) return false;
  fail_traced("E-INSUFFICIENT MEMORY TO READ DATA", routine, st);
  return false;
}

// Clearing these first keeps values of an earlier array from being taken for this one when the
// type carries no set information.
void reset_set_outputs(bool& dim_check, int32_t& acdim, std::string& coef_name, bool& set_info) {
  dim_check = false;
  set_info = false;
  acdim = 0;
  fassign(coef_name, " ");
}

// The set and element outputs reset, then, for an "RE" array, read.
bool set_information(int32_t unit, const Found& f, const SetInfoTargets& info,
                     std::string_view routine, Status& st) {
  // Both callers run this after the window check and before any values are read, so the outputs
  // are reset even for RL and 2R arrays.
  reset_set_outputs(info.dim_check, info.acdim, info.coef_name, info.to.set_info);
  if (!f.is("RE")) return true;
  RDHASE(unit, f.sizes, f.info, info, st);
  return !trace_failed(st, routine);
}

// Returns true when the echo is switched off as well as when the line was written; false means
// that writing it failed.
bool sparse_echo(std::string_view header, std::string_view routine, Status& st) {
  if (!qxbas1().sparse_echo) return true;
  QXTO1(R"( [Reading sparse header "%t".])", header, 0, st);
  return !trace_failed(st, routine);
}

// Seven sizes are passed whatever the array's own dimension count, which works because the
// trailing ones have been set to 1.
bool echo_read(std::string_view header, std::span<const int32_t, 7> sizes,
               std::string_view routine, Status& st) {
  RPRWHS("r", "r", 7, sizes, true, header, 78, st);
  return !trace_failed(st, routine);
}

// The room of the coefficient, set and element-store names of the callers
// that skip the set information.
constexpr std::size_t kSkippedNameWidth = 12;

}  // namespace

// Every check comes before RD7RBSS, so a wrong type, size or window leaves the array untouched.
// The subset maps go to that reader unchanged, and one call serves full, sparse and 2R data, told
// apart by the two flags. No work space is needed, unlike in FGR7CE.
void FGR7CESS(int32_t unit, std::string_view header, std::span<float> array,
              std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
              std::span<const int32_t, 7> n, std::span<const int32_t, 7> map_count,
              std::span<const int32_t> map_subsets, const SetTableView& subsets, bool echo,
              std::string& long_name, const SetInfoTargets& info, Status& st) {
  constexpr std::string_view me = "FGR7CESS";
  Found f;
  bool exact = false;
  if (!find_real_array(unit, header, n, long_name, f, exact, me, st)) return;
  if (!window_room(header, d, start, n, me, st)) return;
  if (!set_information(unit, f, info, me, st)) return;
  const bool is_sparse = f.stored("SPSE");
  const bool is_2r = f.is("2R") && f.stored("FULL");
  if (is_sparse && !sparse_echo(header, me, st)) return;
  RD7RBSS(unit, "seq", d, array, start, n, f.sizes, is_sparse, is_2r, map_count, map_subsets,
          subsets, st);
  if (trace_failed(st, me)) return;
  if (echo) echo_read(header, f.sizes, me, st);
}

// There are two routes. If exact holds, the reader writes into the array at the window's start;
// otherwise the values go into dwork from dwork_start on and are copied into the window at the
// end. The sizes found in full and 2R records are compared with the description before that copy,
// so on the second route a mismatch leaves the array unchanged.
void FGR7CE(int32_t unit, std::string_view header, std::span<float> array,
            std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
            std::span<const int32_t, 7> n, bool echo, std::string& long_name,
            const SetInfoTargets& info, int64_t dwork_dim, std::span<float> dwork,
            int64_t dwork_start, Status& st) {
  constexpr std::string_view me = "FGR7CE";
  Found f;
  bool exact = false;
  if (!find_real_array(unit, header, n, long_name, f, exact, me, st)) return;
  // A 2R matrix goes straight into the array only as its first two
  // dimensions.
  if (f.is("2R")) {
    // XR2R2B is given only d[0], d[1] and the first two starts, so it writes at the beginning of
    // the array. With start[2] = 2 the matrix would land in the first plane instead of the second;
    // clearing exact sends such a read through dwork.
    for (std::size_t k = 2; k < 7; ++k) exact = exact && start[k] == 1;
  }
  if (!window_room(header, d, start, n, me, st)) return;
  if (!set_information(unit, f, info, me, st)) return;
  const bool sparse = f.stored("SPSE");
  const int64_t p = product_sat(n);
  // Positions in dwork count from 1: 24 values from dwork_start 5 end at 28, so dwork_dim must be
  // at least 28. The saturating sum keeps a huge product from wrapping round and passing the test.
  // An exact read does not use dwork and needs no room there.
  if (!sparse && !exact && add_sat(p, dwork_start) - 1 > dwork_dim) {
    QXTO(R"(\n Must increase dimension of WORK array.)", st);
    if (trace_failed(st, me)) return;
    return fail_traced("E-DWORK too small", me, st);
  }
  // The declared dimension is checked against the span really passed, because the readers below
  // are told dwork_dim. With p = 0 there is nothing to copy and the check is skipped.
  if (!exact && p > 0 && !storage_holds(dwork_dim, dwork.size(), me, st)) return;

  Extents7 got{};
  int32_t recno = 1;
  if (f.is("2R")) {
    int32_t totrow = 0;
    int32_t totcol = 0;
    std::string buffer(4, ' ');
    if (exact) {
      XR2R2B(unit, d[0], d[1], array, start[0], start[1], totrow, totcol, kBlanks4, buffer, st);
    } else {
      XR2R1B(unit, dwork_dim, dwork, dwork_start, totrow, totcol, kBlanks4, buffer, st);
    }
    if (trace_failed(st, me)) return;
    // The counts come from the matrix records and the sizes from the description; a difference
    // means the two parts of the file disagree.
    if (totrow != f.sizes[0] || totcol != f.sizes[1]) {
      return fail_damaged(unit, header, "E-Size mismatch", me, st);
    }
  } else if (sparse) {
    if (!sparse_echo(header, me, st)) return;
    if (exact) {
      // Sparse readers receive the described sizes as input, so no comparison follows as it does
      // for full arrays.
      RD7RSP(unit, d, array, start, f.sizes, st);
    } else {
      RD7RS1(unit, dwork_dim, dwork, f.sizes, dwork_start, got, st);
    }
    if (trace_failed(st, me)) return;
  } else {
    if (exact) {
      RD7RM(unit, "seq", kBlanks4, recno, d, array, start, got, st);
    } else {
      RD7RB1(unit, kBlanks4, dwork_dim, dwork, dwork_start, got, st);
    }
    if (trace_failed(st, me)) return;
    // All seven sizes are compared, including the trailing ones.
    if (got != f.sizes) return fail_damaged(unit, header, "E-Size mismatch", me, st);
  }

  if (!exact && p > 0) {
    // The values in file order, first index fastest, into the window.
    WindowIndex w;
    // The window is worked out from d, start and n and held against the real length of the array;
    // on failure nothing has been copied yet.
    if (!plain_window(me, d, start, n, array.size(), w, st)) return;
    const Layout to(w, strides_of(d));
    WriteCursor dst(array.data(), to);
    // The subtraction turns the 1-based dwork_start into a pointer offset, so a start of 1 reads
    // from the first element of dwork.
    dst.put(dwork.data() + (dwork_start - 1), w.total);
  }
  if (echo) echo_read(header, f.sizes, me, st);
}

// FGR7CE writes its set outputs for every array it accepts, so this caller, which has no use for
// them, supplies local ones that are dropped on return.
void FGTR7C(int32_t unit, std::string_view header, std::span<float> array,
            std::span<const int32_t, 7> d, std::span<const int32_t, 7> start,
            std::span<const int32_t, 7> n, bool echo, std::string& long_name, int64_t dwork_dim,
            std::span<float> dwork, int64_t dwork_start, Status& st) {
  SetElementInfo s(kSkippedNameWidth);
  FGR7CE(unit, header, array, d, start, n, echo, long_name, s.info_targets(false), dwork_dim,
         dwork, dwork_start, st);
  trace_failed(st, "FGTR7C");
}

// First half of GRVADE: it finds and checks the description but reads no array values. The sizes,
// type, storage and info it hands back are what GRVDEB needs. They are assigned only after all
// checks have passed, so on an earlier failure the caller's copies keep their old contents.
void GRVDET(int32_t unit, std::string_view header, std::span<int32_t, 7> sizes,
            std::string& long_name, const VectorSetTargets& targets, std::string& type,
            std::string& storage, HaExtraInfo& info, Status& st) {
  constexpr std::string_view me = "GRVDET";
  Found f;
  if (!find_and_describe(unit, header, header.size() > 39, long_name, f, me, st)) return;
  if (!(f.is("2R") || f.is("RL") || f.is("RE"))) {
    if (!explain_type(header, f, R"(\n Unexpected data type)", me, st)) return;
    return fail_damaged(unit, header, "E--UNEXPECTED DATA TYPE", me, st);
  }
  if (f.stored("FULL") && f.is("2R")) {
    // The dimension count of a 2R is not tested here, so the sizes past the second are forced to 1
    // whatever the description held.
    std::fill(f.sizes.begin() + 2, f.sizes.end(), 1);
    // Zero is accepted as an empty matrix; only negative sizes are refused.
    if (!file_value_holds(0 <= f.sizes[0], unit, header, "E 3 340", me, st)) return;
    if (!file_value_holds(0 <= f.sizes[1], unit, header, "E 3 350", me, st)) return;
  } else if ((f.stored("FULL") || f.stored("SPSE")) && !f.is("2R")) {
    // The code tells full from sparse storage in the error; the test on the sizes is the same.
    const std::string_view code = f.stored("FULL") ? "E 3 360" : "E 3 370";
    for (int32_t x : f.sizes) {
      if (!file_value_holds(0 <= x, unit, header, code, me, st)) return;
    }
  } else {
    // A 2R that is not FULL also ends here, since the branch above excludes it.
    return fail_damaged(unit, header, "E-UNEXPECTED STORAGE METHOD: " + f.storage, me, st);
  }
  std::copy(f.sizes.begin(), f.sizes.end(), sizes.begin());
  fassign(type, f.type);
  fassign(storage, f.storage);
  info = f.info;
  const SetElementTargets& set = targets.set;
  reset_set_outputs(set.dim_check, set.acdim, set.coef_name, set.to.set_info);
  if (f.is("RE")) {
    RDHSET(unit, f.sizes, targets.read, f.info, set, st);
    trace_failed(st, me);
  }
}

// Second half of GRVADE, to be given the description from GRVDET unchanged. The values go into
// consecutive places of vector from the 1-based position start, and dim is the last position that
// may be used. A size mismatch in full or 2R records is found after the read, so the vector may
// already be overwritten when the error is raised.
void GRVDEB(int32_t unit, std::string_view header, const HaExtraInfo& info,
            std::span<float> vector, int64_t dim, int64_t start, std::span<const int32_t, 7> sizes,
            int32_t ndim, const VectorSetTargets& targets, bool echo, std::string_view type,
            std::string_view storage, Status& st) {
  constexpr std::string_view me = "GRVDEB";
  const int counted = std::clamp(ndim, 0, 7);
  // Only the first ndim sizes count: sizes 5, 4, 3 give 60 values with ndim 3 but 20 with ndim 2.
  // The clamp keeps a wrong ndim from reaching past the seven sizes.
  const int64_t values = prefix_product_sat(sizes, counted);
  // 60 values from start 11 end at position 70, so dim 69 is refused and 70 accepted. An array
  // without values passes with any start.
  if (values > 0 && (start < 1 || add_sat(start, values) - 1 > dim)) {
    std::string text(100, ' ');
    int32_t used = 0;
    int32_t count = -1;  // the sizes up to the last that is not 1
    QXCXSZ2(count, sizes, text, used, st);
    if (trace_failed(st, me)) return;
    // The 64-bit counts are cut to the 32-bit range for the message alone; the test above used the
    // full values.
    QXTO2(R"(\n \%\% Found array of size %t [ie, %i values] at header "%t".)",
          R"(\n    You are attempting to read this into an array in memory)",
          std::string_view(text).substr(0, static_cast<std::size_t>(std::max(used, 0))), header,
          sat32(values), 0, st);
    if (trace_failed(st, me)) return;
    QXTO2(R"(     of size %i starting from position %i.)",
          R"(\n    There is not enough room allocated in memory.\n%t)",
          "    [Is the amount of data at this header as expected?]", "", sat32(dim), sat32(start),
          st);
    if (trace_failed(st, me)) return;
    return fail_internal("E-Insufficient room allocated in memory", me, st);
  }
  // The readers get no more of the vector than the description promises,
  // so records that disagree with it cannot write past the array's place.
  const int64_t room = std::min(dim, add_sat(start, std::max<int64_t>(values, 0)) - 1);
  // The set information is read before the values, the same order as in FGR7CE.
  if (type == "RE") {
    RDHSEB(unit, sizes, targets.read, info, targets.set, st);
    if (trace_failed(st, me)) return;
  }
  const bool rl_re = type == "RL" || type == "RE";
  // Sparse storage is accepted for RL and RE alone; a sparse 2R or an unknown storage code stops
  // here.
  if (storage != "FULL") {
    if (storage != "SPSE" || !rl_re) {
      return fail_internal("E-Unexpected STMETH: " + std::string(storage), me, st);
    }
    if (!sparse_echo(header, me, st)) return;
    Extents7 got{};
    RD7RS1(unit, room, vector, sizes, start, got, st);
    if (trace_failed(st, me)) return;
  } else if (rl_re) {
    Extents7 got{};
    RD7RB1(unit, kBlanks4, room, vector, start, got, st);
    if (trace_failed(st, me)) return;
    // Only the dimensions the caller counted are compared, in line with the room worked out from
    // them.
    for (int k = 0; k < counted; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (!file_value_holds(got[i] == sizes[i], unit, header, "E 3 510", me, st)) return;
    }
  } else if (type == "2R") {
    int32_t totrow = 0;
    int32_t totcol = 0;
    std::string buffer(4, ' ');
    XR2R1B(unit, room, vector, start, totrow, totcol, kBlanks4, buffer, st);
    if (trace_failed(st, me)) return;
    if (!file_value_holds(totrow == sizes[0], unit, header, "E 3 510", me, st)) return;
    if (!file_value_holds(totcol == sizes[1], unit, header, "E 3 520", me, st)) return;
  } else {
    return fail_internal("E-Unexpected DTYPE", me, st);
  }
  if (echo) {
    bool xx = false;
    // Headers starting with XX, as judged by ICCHEQ, are read without an echo. A header of fewer
    // than two characters skips the test and is echoed.
    if (header.size() >= 2) ICCHEQ(header.substr(0, 2), "XX", xx, st);
    if (!xx) echo_read(header, sizes, me, st);
  }
}

// The description must succeed before the values are read, because GRVDEB relies on the sizes,
// type and storage that GRVDET fills in. The sizes are therefore an output here, while ndim is the
// caller's own count.
void GRVADE(int32_t unit, std::string_view header, std::span<float> vector, int64_t dim,
            int64_t start, std::span<int32_t, 7> sizes, int32_t ndim, std::string& long_name,
            const VectorSetTargets& targets, bool echo, Status& st) {
  constexpr std::string_view me = "GRVADE";
  std::string type(2, ' ');
  std::string storage(4, ' ');
  HaExtraInfo info;
  GRVDET(unit, header, sizes, long_name, targets, type, storage, info, st);
  if (trace_failed(st, me)) return;
  GRVDEB(unit, header, info, vector, dim, start, sizes, ndim, targets, echo, type, storage, st);
  trace_failed(st, me);
}

// The set outputs go to local storage and are dropped, and the read flag in the targets is false.
void GTRVAD(int32_t unit, std::string_view header, std::span<float> vector, int64_t dim,
            int64_t start, std::span<int32_t, 7> sizes, int32_t ndim, std::string& long_name,
            bool echo, Status& st) {
  SetElementInfo s(kSkippedNameWidth);
  GRVADE(unit, header, vector, dim, start, sizes, ndim, long_name,
         VectorSetTargets{false, s.targets()}, echo, st);
  trace_failed(st, "GTRVAD");
}

// Reads a full 2R matrix into a block of a larger one, its first element at rowstart, colstart.
// The caller must already know the size: nrows and ncols have to equal those on the file. Type,
// storage, size and room are all checked before XR2R2B writes to the matrix.
void GETRSC(int32_t unit, std::string_view header, std::span<float> matrix, int32_t mrows,
            int32_t mcols, int32_t rowstart, int32_t colstart, int32_t nrows, int32_t ncols,
            std::string& long_name, Status& st) {
  constexpr std::string_view me = "GETRSC";
  // Negative sizes are refused before the file is searched; zero is allowed.
  if (!arguments_hold({{0, nrows, "E 1 110"}, {0, ncols, "E 1 120"}}, me, st)) return;
  Found f;
  if (!find_and_describe(unit, header, header.size() > 39, long_name, f, me, st)) return;
  if (!f.is("2R")) {
    if (!explain_type(header, f, R"(\n Unexpected data type)", me, st)) return;
    if (f.is("2I")) return fail_naming_file(unit, "E-Expected real data, found integer data", me, st);
    if (f.is("1C"))
      return fail_naming_file(unit, "E-Expected real data, found character data", me, st);
    return fail_damaged(unit, header, "E-Unexpected data type: " + f.type, me, st);
  }
  if (!f.stored("FULL")) return fail_damaged(unit, header, "E-UNEXPECTED STORAGE METHOD", me, st);
  const int32_t totrow = f.sizes[0];
  const int32_t totcol = f.sizes[1];
  // Both counts must agree separately, so a 3 by 5 matrix is refused where 5 by 3 is expected
  // although the number of values is equal.
  if (nrows != totrow || ncols != totcol) {
    return matrix_sizes_differ(unit, header, R"(  The real matrix on the file has)", totrow, totcol,
                               nrows, ncols, me, st);
  }
  // The last row and column the block will occupy: 10 rows from rowstart 3 need 12. The sum is
  // 64-bit so that it cannot overflow before the comparison.
  const int64_t need_rows = static_cast<int64_t>(totrow) + rowstart - 1;
  const int64_t need_cols = static_cast<int64_t>(totcol) + colstart - 1;
  if (need_rows > mrows || need_cols > mcols) {
    // The explanation is written piece by piece, and a failure in writing one ends the routine
    // with that error instead of the memory error.
    QXTO1(R"(\n  ** Unable to read matrix with header '%s'.)", header, 0, st);
    if (trace_failed(st, me)) return;
    QXTO1(R"(\n Insufficient memory has been allocated to read this\n%s)",
          "  real matrix, because", 0, st);
    if (trace_failed(st, me)) return;
    QXTO2I(R"(    (i) the matrix on the file has %i rows)", R"(\n        and %i columns, but)",
           totrow, totcol, st);
    if (trace_failed(st, me)) return;
    QXTO2(R"(   (ii) you are attempting to read into an real matrix in)",
          R"(\n        memory with %i rows and %i %s)", "columns altogether,", "", mrows, mcols,
          st);
    if (trace_failed(st, me)) return;
    QXTO2I(R"(        starting in row %i and column %i.)", R"(\x)", rowstart, colstart, st);
    if (trace_failed(st, me)) return;
    QXTO(R"( This can only be remedied by increasing the size of the)", st);
    if (trace_failed(st, me)) return;
    // The sizes suggested include the offset of the block, so they are the smallest that would
    // hold it at the same start.
    QXTO2I(R"(  matrix in (ii) to at least %i rows and %i columns.)", R"(\x)", sat32(need_rows),
           sat32(need_cols), st);
    if (trace_failed(st, me)) return;
    if (!explain_parameters(me, st)) return;
    return fail_internal("E-INSUFFICIENT MEMORY TO READ DATA", me, st);
  }
  int32_t got_rows = 0;
  int32_t got_cols = 0;
  std::string buffer(4, ' ');
  XR2R2B(unit, mrows, mcols, matrix, rowstart, colstart, got_rows, got_cols, kBlanks4, buffer, st);
  if (trace_failed(st, me)) return;
  // The counts from the records are compared again with the description; by now the matrix has
  // been filled, so after this error its contents should not be used.
  if (!file_value_holds(got_rows == totrow, unit, header, "E 3 510", me, st)) return;
  if (!file_value_holds(got_cols == totcol, unit, header, "E 3 520", me, st)) return;
  echo_array(header, R"(  (Real matrix with %i rows and %i columns)", R"( read. Header '%s'))",
             totrow, totcol, me, st);
}

// The block starts at row 1 and column 1, so mrows and mcols need only be as large as the matrix
// on the file.
void GETRMC(int32_t unit, std::string_view header, std::span<float> matrix, int32_t mrows,
            int32_t mcols, int32_t nrows, int32_t ncols, std::string& long_name, Status& st) {
  GETRSC(unit, header, matrix, mrows, mcols, 1, 1, nrows, ncols, long_name, st);
  trace_failed(st, "GETRMC");
}

}  // namespace morvick
