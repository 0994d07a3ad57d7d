/*
 * Writes integer and real matrices as runs of data records and reads integer ones back, with the
 * values held in a vector or in a section of a two-dimensional array. A put call fetches the
 * record limit, writes the header and description, and then brings both storage forms to
 * write_matrix_records through a MatrixLayout, which turns a matrix position into an index of flat
 * storage. A get call finds the description first, compares its size with the caller's room, and
 * then lets MatrixRecords take the records one by one. Both sides depend on KREC, which counts
 * down to 1 in the last record, and on the filler that heads a record. Errors travel in Status,
 * and the work stops at the first failure.
 */
#include "datafiles/matrices.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

constexpr int32_t kRecordFields = 9;  // filler counted as one, then KREC .. last column

// What differs between element types: the type code of the description, the key of the record
// limit and the echo text. There is no general definition, so using the templates below with
// another element type fails to compile.
template <class T>
struct Kind;
template <>
struct Kind<int32_t> {
  // Also serves put_vector and put_section as the test for which routine name to report under.
  static constexpr std::string_view type = "2I";
  static constexpr std::string_view limit_key = "mmrli";
  static constexpr std::string_view echo = R"(  (Integer matrix with %i rows and %i columns)";
};
template <>
struct Kind<float> {
  static constexpr std::string_view type = "2R";
  static constexpr std::string_view limit_key = "mmrlr";
  static constexpr std::string_view echo = R"(  (Real matrix with %i rows and %i columns)";
};

// Where a matrix lives in the caller's flat storage: element (r, c)
// (1-based) is at origin + (r-1) + (c-1) * stride.  Vector form: origin
// START-1, stride NROWS; section form: origin ROW0-1 + (COL0-1)*DIM1,
// stride DIM1.
struct MatrixLayout {
  // Both are 64-bit, so at() gives a 0-based index without 32-bit overflow. Vector form with start
  // 5 and 3 rows has origin 4 and stride 3, so element (2, 3) is at 4 + 1 + 6 = 11.
  int64_t origin;
  int64_t stride;
  int64_t at(int64_t r, int64_t c) const { return origin + (r - 1) + (c - 1) * stride; }
};

// The data records of a matrix, column after column: whole columns when
// NROWS fits in a record, otherwise each column in pieces of C rows.
template <class T>
void write_matrix_records(int32_t unit, std::span<const T> store, MatrixLayout where, int32_t nrows,
                          int32_t ncols, int32_t capacity, std::string_view filler,
                          std::string_view name, Status& st) {
  std::vector<io::OutBytes> items;
  // Writes one record: the filler, the seven integers and then the values of rows r1..r2 in
  // columns c1..c2. The integers go out in the order in which MatrixRecords reads them back, so
  // the two lists must change together. False means the write failed and has been reported.
  auto put = [&](int32_t krec, int32_t r1, int32_t r2, int32_t c1, int32_t c2) -> bool {
    items.clear();
    items.push_back(io::bytes_of(filler));
    for (const int32_t* v : {&krec, &nrows, &ncols, &r1, &r2, &c1, &c2})
      items.push_back(io::bytes_of(*v));
    // An empty block, such as rows 1..0, gets its heading and no values.
    if (r2 >= r1 && c2 >= c1) {
      const auto rows = static_cast<std::size_t>(r2 - r1 + 1);
      // The values form one run when the columns follow each other without a gap or when there is
      // just one column. The first case counts on the block having full columns, which holds
      // because blocks of several columns are written below with rows 1..nrows.
      if (where.stride == nrows || c1 == c2) {
        const auto n = rows * static_cast<std::size_t>(c2 - c1 + 1);
        items.push_back(io::bytes_of(store.subspan(static_cast<std::size_t>(where.at(r1, c1)), n)));
      } else {
        // Here other rows of the array lie between the columns, so each column becomes an item of
        // its own in the same record.
        for (int32_t c = c1; c <= c2; ++c)
          items.push_back(
              io::bytes_of(store.subspan(static_cast<std::size_t>(where.at(r1, c)), rows)));
      }
    }
    if (int32_t r = io::write_record(unit, items)) {
      QXWERR(unit, r, st);
      PERET(name);
      return false;
    }
    return true;
  };

  // A matrix without values still gets one record, numbered 1, so that a reader finds the size and
  // stops there. It must be handled first, because the code below divides by nrows.
  if (nrows == 0 || ncols == 0) {
    int32_t krec = 1;
    if (!put(krec, 1, nrows, 1, ncols)) return;
    --krec;
    TSTEQI(krec, 0, "E 4 210", st);
    trace_failed(st, name);
    return;
  }
  // As many whole columns as fit go into a record. With capacity 10 and a 3 x 7 matrix, per_record
  // is 3 and krec starts at 6 / 3 + 1 = 3, for columns 1-3, 4-6 and 7.
  if (nrows <= capacity) {
    const int32_t per_record = capacity / nrows;
    int32_t krec = (ncols - 1) / per_record + 1;
    for (int32_t c1 = 1; c1 <= ncols; c1 += per_record) {
      // Added in 64 bits, as c1 + per_record can pass the 32-bit range before the minimum brings
      // it back to ncols.
      const int32_t c2 =
          static_cast<int32_t>(std::min<int64_t>(ncols, int64_t{c1} + per_record - 1));
      if (!put(krec, 1, nrows, c1, c2)) return;
      --krec;
      // Leaving here keeps the loop from stepping c1 beyond ncols, which could overflow when ncols
      // is near the 32-bit limit.
      if (c2 == ncols) break;
    }
    // KREC was computed before the loop, so reaching 0 confirms that the number of records
    // announced is the number written.
    TSTEQI(krec, 0, "E 4 210", st);
    trace_failed(st, name);
    return;
  }
  // A column is longer than a record. With capacity 10 and 25 rows there are 24 / 10 + 1 = 3
  // pieces, rows 1-10, 11-20 and 21-25, and KREC starts at 3 times ncols. A record does not hold
  // parts of two columns here.
  const int32_t pieces = (nrows - 1) / capacity + 1;
  int32_t krec = sat32(int64_t{pieces} * ncols);
  for (int32_t c = 1; c <= ncols; ++c) {
    for (int32_t p = 0; p < pieces; ++p) {
      const int32_t r1 = p * capacity + 1;
      const int32_t r2 = static_cast<int32_t>(std::min<int64_t>(nrows, int64_t{r1} + capacity - 1));
      if (!put(krec, r1, r2, c, c)) return;
      --krec;
    }
  }
  TSTEQI(krec, 0, "E 4 310", st);
  trace_failed(st, name);
}

// Checks a matrix stored column after column in vector from position start, then writes its data
// records. The header and description are the caller's business.
template <class T>
void write_from_vector(int32_t unit, int32_t n, std::span<const T> vector, int32_t start,
                       int32_t nrows, int32_t ncols, int32_t limit, std::string_view filler,
                       std::string_view name, Status& st) {
  if (!arguments_hold({{0, nrows, "E 1 120"}, {0, ncols, "E 1 130"}}, name, st)) return;
  // Without values start is not used to reach storage, so it is checked only for a matrix that has
  // some.
  if (nrows > 0 && ncols > 0) {
    TSTLEI(1, start, "E 1 110", st);
    if (trace_failed(st, name)) return;
    // The last position used, computed in 64 bits: start 5 with a 3 x 4 matrix ends at 5 + 12 - 1
    // = 16, so n must be at least 16.
    check_not_greater(int64_t{start} + int64_t{nrows} * ncols - 1, n, "E 1 140", st);
    if (trace_failed(st, name)) return;
  }
  // The room left for values once the heading fields are taken off: a limit of 109 leaves 100. It
  // must be at least 1, since write_matrix_records divides by it.
  const int32_t capacity = limit - kRecordFields;
  TSTLEI(1, capacity, "E 1 150", st);
  if (trace_failed(st, name)) return;
  // n is what the caller claims; the span's own size is tested too before subspans are taken from
  // it.
  if (!storage_holds(n, vector.size(), name, st)) return;
  write_matrix_records(unit, vector, MatrixLayout{int64_t{start} - 1, nrows}, nrows, ncols,
                       capacity, filler, name, st);
}

// The section counterpart of write_from_vector: the matrix occupies nrows x ncols elements of a
// dim1 x dim2 array from (row0, col0).
template <class T>
void write_from_section(int32_t unit, int32_t dim1, int32_t dim2, std::span<const T> array,
                        int32_t row0, int32_t col0, int32_t nrows, int32_t ncols, int32_t limit,
                        std::string_view filler, std::string_view name, Status& st) {
  if (!arguments_hold({{0, nrows, "E 1 150"}, {0, ncols, "E 1 160"}}, name, st)) return;
  // Rows and columns are checked separately, each only when its count is positive. With dim1 5,
  // row0 4 and nrows 3 the last row would be 6, which is refused.
  if (nrows > 0) {
    if (!arguments_hold({{1, row0, "E 1 110"}, {row0, dim1, "E 1 130"}}, name, st)) return;
    check_not_greater(int64_t{row0} + nrows - 1, dim1, "E 1 170", st);
    if (trace_failed(st, name)) return;
  }
  if (ncols > 0) {
    if (!arguments_hold({{1, col0, "E 1 120"}, {col0, dim2, "E 1 140"}}, name, st)) return;
    check_not_greater(int64_t{col0} + ncols - 1, dim2, "E 1 180", st);
    if (trace_failed(st, name)) return;
  }
  const int32_t capacity = limit - kRecordFields;
  TSTLEI(1, capacity, "E 1 190", st);
  if (trace_failed(st, name)) return;
  // The whole dim1 x dim2 array must be present, not just the section. A matrix without values
  // touches no storage and skips the test.
  if (nrows > 0 && ncols > 0 && !storage_holds(int64_t{dim1} * dim2, array.size(), name, st))
    return;
  // With dim1 10, row0 3 and col0 2 the origin is 2 + 10 = 12; the first column starts at index 12
  // and the next at 22.
  write_matrix_records(unit, array,
                       MatrixLayout{int64_t{row0} - 1 + (int64_t{col0} - 1) * dim1, dim1}, nrows,
                       ncols, capacity, filler, name, st);
}

// The record limit for matrices of T, then the header and description of
// one written; false on failure (traced under name).
template <class T>
bool begin_matrix(int32_t unit, std::string_view header, int32_t nrows, int32_t ncols,
                  std::string_view long_name, std::string_view name, int32_t& limit, Status& st) {
  // The limit is fetched before anything is written, so a failure here leaves the file without a
  // new header.
  QXBNF1(Kind<T>::limit_key, limit, st);
  if (trace_failed(st, name)) return false;
  int32_t version = 0;
  WRITER2HAM(unit, header, Kind<T>::type, "FULL", long_name, nrows, ncols, version, st);
  return !trace_failed(st, name);
}

// Header and description first, then the data records, then the echo line. T follows from the span
// passed in, which also settles the type code and the limit key.
template <class T>
void put_vector(int32_t unit, std::string_view header, std::span<const T> vector, int32_t n,
                int32_t start, int32_t nrows, int32_t ncols, std::string_view long_name,
                std::string_view name, Status& st) {
  int32_t limit = 0;
  if (!begin_matrix<T>(unit, header, nrows, ncols, long_name, name, limit, st)) return;
  // The data step is given the name of the matching XW routine, so its errors read as though that
  // routine had been called; trace_failed then adds the caller's name.
  write_from_vector(unit, n, vector, start, nrows, ncols, limit, kBlanks4,
                    Kind<T>::type == "2I" ? "XW1I2B" : "XW1R2B", st);
  if (trace_failed(st, name)) return;
  echo_array(header, Kind<T>::echo, R"( written. Header '%s'))", nrows, ncols, name, st);
}

// Works as put_vector does, with the section form of the data step.
template <class T>
void put_section(int32_t unit, std::string_view header, std::span<const T> array, int32_t dim1,
                 int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
                 std::string_view long_name, std::string_view name, Status& st) {
  int32_t limit = 0;
  if (!begin_matrix<T>(unit, header, nrows, ncols, long_name, name, limit, st)) return;
  write_from_section(unit, dim1, dim2, array, row0, col0, nrows, ncols, limit, kBlanks4,
                     Kind<T>::type == "2I" ? "XW2I2B" : "XW2R2B", st);
  if (trace_failed(st, name)) return;
  echo_array(header, Kind<T>::echo, R"( written. Header '%s'))", nrows, ncols, name, st);
}

// The reading of 2I data records into the caller's storage (vector form
// when section is false).  Each record is read in one call; its own fields
// are checked before any of its values is placed, so a faulty record
// stores nothing.
class MatrixRecords {
 public:
  // Where the values go: the vector (n entries, from start) or the
  // section of a dim1 x dim2 array from (row0, col0).
  struct Store {
    // With section true, dim1, dim2, row0 and col0 describe the place and n and start are not
    // used; with section false it is the reverse.
    std::span<int32_t> store;
    bool section;
    int32_t n, start, dim1, dim2, row0, col0;
  };

  // The head is the filler, as long as buffer, plus seven integers of 4 bytes: 4 + 28 = 32 bytes
  // with a filler of four blanks. nrows, ncols and buffer stay references, so the caller's
  // variables are the ones that change.
  MatrixRecords(int32_t unit, const Store& s, int32_t& nrows, int32_t& ncols,
                std::string_view expected, std::string& buffer, std::string_view name,
                Status& st)
      : unit_(unit), s_(s), nrows_(nrows), ncols_(ncols), expected_(expected), buffer_(buffer),
        name_(name), st_(st), head_bytes_(static_cast<int64_t>(buffer.size()) + 28) {}

  // Takes records until one has KREC 1 or less. Since a later record must have a KREC one below
  // its predecessor's, the loop ends. The previous KREC and the first-record flag may change only
  // after the checks and place(), which still need the old values.
  void run() {
    for (;;) {
      if (!read_record() || !record_holds()) return;
      place();
      values_read_ += rows() * cols();
      previous_krec_ = h_.krec;
      first_record_ = false;
      if (h_.krec <= 1) break;
    }
    // The blocks together must have brought as many values as the matrix has; a sequence that
    // leaves a block out ends up with a lower count.
    file_value_holds(values_read_ == int64_t{nrows_} * ncols_, unit_, "E 4 360", name_, st_);
  }

 private:
  // The integers that head a record.
  struct Head {
    // Declared in the order in which they stand in the record; r1..r2 and c1..c2 are the block's
    // rows and columns, 1-based and inclusive.
    int32_t krec = 0, nr = 0, nc = 0, r1 = 0, r2 = 0, c1 = 0, c2 = 0;
  };

  // An empty range, such as 1..0, counts as 0. The 64-bit arithmetic lets unchecked values from
  // the file be subtracted without overflow.
  int64_t rows() const { return std::max<int64_t>(0, int64_t{h_.r2} - h_.r1 + 1); }
  int64_t cols() const { return std::max<int64_t>(0, int64_t{h_.c2} - h_.c1 + 1); }

  // The checks of a record, first without reports, to decide whether its
  // values may be placed.
  bool fault() const {
    // These tests mirror record_holds and first_record_fits, which report. This one runs in the
    // middle of the read, when an error could only be noted, so a rule changed in one place must
    // be changed in the other.
    if (!fequal(buffer_, expected_)) return true;
    if (!first_record_ && int64_t{h_.krec} != int64_t{previous_krec_} - 1) return true;
    if (h_.r1 < 1 || h_.c1 < 1) return true;
    if (h_.nr > 0 && h_.r1 > h_.r2) return true;
    if (h_.nc > 0 && h_.c1 > h_.c2) return true;
    if (h_.r2 > h_.nr || h_.c2 > h_.nc) return true;
    // For the first record nrows_ and ncols_ are not set yet, so its size is compared with itself
    // and the real test is the fit below. Later records must repeat the size of the first.
    const int32_t rows = first_record_ ? h_.nr : nrows_;
    const int32_t cols = first_record_ ? h_.nc : ncols_;
    if (first_record_) {
      if (s_.section) {
        if (int64_t{s_.row0} + h_.nr - 1 > s_.dim1 || int64_t{s_.col0} + h_.nc - 1 > s_.dim2)
          return true;
      } else if (int64_t{s_.start} + int64_t{h_.nr} * h_.nc - 1 > s_.n) {
        return true;
      }
    }
    return h_.nr != rows || h_.nc != cols;
  }

  // Where the record's values are read once its head is known (length
  // bytes in all): straight into the store when they lie in one run, else
  // into the scratch list.
  std::span<const io::InBytes> values_into(int64_t length) {
    const int64_t rows = this->rows(), cols = this->cols();
    // Nothing to place, so fault() is not asked and faulty_ stays false; record_holds still checks
    // the head afterwards.
    if (rows == 0 || cols == 0) return {};
    // Asking the record for more values than it holds fails the read.
    const int64_t room = std::max<int64_t>(0, length - head_bytes_) / 4;
    // Dividing avoids the product rows * cols, which could overflow on a damaged head. With room
    // for 10 values and 3 rows, 10 / 3 = 3 columns are accepted and 4 are refused.
    if (cols > room / rows) {
      too_short_ = true;
      return {};
    }
    const int64_t count = rows * cols;
    faulty_ = fault();
    // Returning no destination leaves the values unread; record_holds then finds the same fault
    // and reports it.
    if (faulty_) return {};
    // nrows_ may not be set yet, so the stride of the vector form comes from the record's own
    // head, which fault() has already compared with the size in force.
    where_ = s_.section
                 ? MatrixLayout{int64_t{s_.row0} - 1 + (int64_t{s_.col0} - 1) * s_.dim1, s_.dim1}
                 : MatrixLayout{int64_t{s_.start} - 1, h_.nr};
    // One run in the store: the block's rows fill the stride, or there is a single column. A
    // section of 3 rows in an array with dim1 5 has gaps of 2 between columns and goes through the
    // scratch list.
    if (where_.stride == h_.r2 - h_.r1 + 1 || h_.c1 == h_.c2) {
      placed_direct_ = true;
      into_ = io::bytes_into(s_.store.subspan(static_cast<std::size_t>(where_.at(h_.r1, h_.c1)),
                                              static_cast<std::size_t>(count)));
    } else {
      scratch_.resize(static_cast<std::size_t>(count));
      into_ = io::bytes_into(std::span<int32_t>(scratch_));
    }
    // The span refers to the member into_, not to a local, because it is used after this function
    // has returned.
    return {&into_, 1};
  }

  // Reads the head and, through the callback, the values of one record. The state of the previous
  // record is cleared first because the callback sets just the flags that apply.
  bool read_record() {
    h_ = Head{};
    too_short_ = placed_direct_ = faulty_ = false;
    where_ = MatrixLayout{0, 0};
    // Called with the record's length once the head is in h_, so that the destination can depend
    // on what the head says.
    auto more = [this](int64_t length) { return values_into(length); };
    const int32_t r = io::read_record_then(
        unit_,
        {io::bytes_into(buffer_), io::bytes_into(h_.krec), io::bytes_into(h_.nr),
         io::bytes_into(h_.nc), io::bytes_into(h_.r1), io::bytes_into(h_.r2),
         io::bytes_into(h_.c1), io::bytes_into(h_.c2)},
        more);
    if (r != 0) return (report_record_read_failure(unit_, r, name_, st_), false);
    // The read itself succeeded, since no values were asked for, so the shortage noted by
    // values_into is reported here as a read failure.
    if (too_short_)
      return (report_record_read_failure(unit_, io::kRecordTooShort, name_, st_), false);
    return true;
  }

  bool holds(bool ok, std::string_view code) {
    return file_value_holds(ok, unit_, code, name_, st_);
  }

  // The records' own order, blocks and totals: a failure is a damaged
  // file.
  bool record_holds() {
    // The reporting twin of fault(): the first rule broken gives its own code and ends the
    // reading.
    if (!holds(fequal(buffer_, expected_), "E 2 205")) return false;
    if (!first_record_ && !holds(h_.krec == sat32(int64_t{previous_krec_} - 1), "E 2 210"))
      return false;
    if (!holds(1 <= h_.r1, "E 2 220") || !holds(1 <= h_.c1, "E 2 230")) return false;
    // The order of a range is tested only when the size is positive, so that the single record of
    // an empty matrix, with rows 1..0, passes.
    if (h_.nr > 0 && !holds(h_.r1 <= h_.r2, "E 2 240")) return false;
    if (h_.nc > 0 && !holds(h_.c1 <= h_.c2, "E 2 250")) return false;
    if (!holds(h_.r2 <= h_.nr, "E 2 260") || !holds(h_.c2 <= h_.nc, "E 2 270")) return false;
    // Must come before the comparison of sizes, as it sets nrows_ and ncols_ from the first
    // record.
    if (first_record_ && !first_record_fits()) return false;
    if (!holds(h_.nr == nrows_, "E 3 330") || !holds(h_.nc == ncols_, "E 3 340")) return false;
    // The checks above and fault() say the same; a record they pass was
    // placed.
    if (faulty_) return (fail_internal("E-Matrix record checks disagree", name_, st_), false);
    return true;
  }

  // The size the first record gives, against the room the caller sized
  // from the array's description: a larger total is a damaged file.
  bool first_record_fits() {
    // The caller's variables are set before the fit is tested, so they hold the file's size even
    // when this fails.
    nrows_ = h_.nr;
    ncols_ = h_.nc;
    if (s_.section) {
      return holds(int64_t{s_.row0} + nrows_ - 1 <= s_.dim1, "E 3 310") &&
             holds(int64_t{s_.col0} + ncols_ - 1 <= s_.dim2, "E 3 320");
    }
    return holds(int64_t{s_.start} + int64_t{nrows_} * ncols_ - 1 <= s_.n, "E 3 310");
  }

  // Values read into the scratch list go to their columns.
  void place() {
    const int64_t rows = this->rows(), cols = this->cols();
    // Values that went straight into the store need no copying; scratch_ may then still hold those
    // of an earlier record.
    if (rows == 0 || cols == 0 || placed_direct_) return;
    // The scratch list holds the block's columns end to end, so column k starts at k * rows, while
    // in the store it starts at its own stride.
    for (int64_t k = 0; k < cols; ++k)
      std::copy_n(scratch_.data() + k * rows, rows,
                  s_.store.data() + where_.at(h_.r1, h_.c1 + k));
  }

  const int32_t unit_;
  const Store s_;
  // Bound to the caller's variables, which receive the file's size with the first record.
  int32_t& nrows_;
  int32_t& ncols_;
  const std::string_view expected_;
  // Its length on entry decides how many filler bytes are read; its contents are then compared
  // with expected_.
  std::string& buffer_;
  const std::string_view name_;
  Status& st_;
  const int64_t head_bytes_;  // the bytes before a record's values
  // Kept between records so that its memory can be reused.
  std::vector<int32_t> scratch_;
  io::InBytes into_;
  // Counted in 64 bits and compared with nrows_ * ncols_ when the last record is in.
  int64_t values_read_ = 0;
  int32_t previous_krec_ = 0;
  bool first_record_ = true;
  // The record being read.
  Head h_;
  bool too_short_ = false;      // it holds fewer values than its head says
  bool placed_direct_ = false;  // its values went straight into the store
  bool faulty_ = false;         // fault() found it faulty: nothing was placed
  MatrixLayout where_{0, 0};
};

// Builds the reader for one matrix and runs it; nothing of its state outlives the call. The
// results are nrows, ncols, the values and st.
void read_matrix_records(int32_t unit, std::span<int32_t> store, bool section, int32_t n,
                         int32_t start, int32_t dim1, int32_t dim2, int32_t row0, int32_t col0,
                         int32_t& nrows, int32_t& ncols, std::string_view expected,
                         std::string& buffer, std::string_view name, Status& st) {
  MatrixRecords(unit, {store, section, n, start, dim1, dim2, row0, col0}, nrows, ncols, expected,
                buffer, name, st)
      .run();
}

// What GETISC and GETIVN share: the search, the description and its type
// and storage checks.  frows and fcols receive the file's size.
void find_integer_matrix(int32_t unit, std::string_view header, std::string& long_name,
                         bool storage_internal, int32_t& frows, int32_t& fcols,
                         std::string_view name, Status& st) {
  std::string type, storage;
  Extents7 sizes{};
  if (!find_described(unit, header, long_name, type, storage, sizes, name, st)) return;
  // Real and character data get an explanation of what the file holds instead of integers; other
  // codes apart from "2I" are reported as unexpected.
  const bool real = type == "2R" || type == "RL" || type == "RE";
  if (real || type == "1C") {
    return expected_other_data(unit, header, "integer", real ? "real" : "character", name, st);
  }
  if (type != "2I") {
    if (!explain_type_found(R"(\n Unexpected data type)", header, name, st)) return;
    return fail_damaged(unit, header, "E-Unexpected data type: " + type, name, st);
  }
  if (storage != "FULL") {
    // The flag chooses just the form of the error: GETISC has it reported with the header, GETIVN
    // through fail_naming_file.
    if (storage_internal)
      return fail_damaged(unit, header, "E-UNEXPECTED STORAGE METHOD", name, st);
    return fail_naming_file(unit, "E-UNEXPECTED STORAGE METHOD", name, st);
  }
  frows = sizes[0];
  fcols = sizes[1];
}

constexpr std::string_view kUnableMatrix = R"(\n  ** Unable to read matrix with header '%s'.)";

// The first lines of the two "insufficient memory" explanations.
bool explain_insufficient_start(std::string_view header, int32_t frows, int32_t fcols,
                                std::string_view name, Status& st) {
  QXTO1(kUnableMatrix, header, 0, st);
  if (trace_failed(st, name)) return false;
  QXTO1(R"(\n Insufficient memory has been allocated to read this\n%s)",
        "  integer matrix, because", 0, st);
  if (trace_failed(st, name)) return false;
  QXTO2I(R"(    (i) the matrix on the file has %i rows)", R"(\n        and %i columns, but)", frows,
         fcols, st);
  return !trace_failed(st, name);
}

}  // namespace

// ---- Writers ----------------------------------------------------------

void PUTIV(int32_t unit, std::string_view header, std::span<const int32_t> vector, int32_t n,
           int32_t start, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st) {
  // The data lie column after column from position start, and the element type of the span selects
  // the integer form.
  put_vector(unit, header, vector, n, start, nrows, ncols, long_name, "PUTIV", st);
}

void PUTRV(int32_t unit, std::string_view header, std::span<const float> vector, int32_t n,
           int32_t start, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st) {
  put_vector(unit, header, vector, n, start, nrows, ncols, long_name, "PUTRV", st);
}

void PUTIS(int32_t unit, std::string_view header, std::span<const int32_t> array, int32_t dim1,
           int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
           std::string_view long_name, Status& st) {
  // Any rectangle within the array may be written; only the section's own elements reach the file.
  put_section(unit, header, array, dim1, dim2, row0, col0, nrows, ncols, long_name, "PUTIS", st);
}

void PUTRS(int32_t unit, std::string_view header, std::span<const float> array, int32_t dim1,
           int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
           std::string_view long_name, Status& st) {
  put_section(unit, header, array, dim1, dim2, row0, col0, nrows, ncols, long_name, "PUTRS", st);
}

void PUTIM(int32_t unit, std::string_view header, std::span<const int32_t> array, int32_t dim1,
           int32_t dim2, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st) {
  // The section that starts at (1, 1). PUTIS has reported an error under its own name by then, and
  // trace_failed adds this one; its result is not needed, as nothing follows.
  PUTIS(unit, header, array, dim1, dim2, 1, 1, nrows, ncols, long_name, st);
  trace_failed(st, "PUTIM");
}

void PUTRM(int32_t unit, std::string_view header, std::span<const float> array, int32_t dim1,
           int32_t dim2, int32_t nrows, int32_t ncols, std::string_view long_name, Status& st) {
  PUTRS(unit, header, array, dim1, dim2, 1, 1, nrows, ncols, long_name, st);
  trace_failed(st, "PUTRM");
}

void XW1I2B(int32_t unit, int32_t n, std::span<const int32_t> vector, int32_t start, int32_t nrows,
            int32_t ncols, int32_t limit, std::string_view filler, Status& st) {
  // Data records only: the header and description must already be on the file, and the caller
  // supplies the record limit that PUTIV would look up.
  write_from_vector(unit, n, vector, start, nrows, ncols, limit, filler, "XW1I2B", st);
}

void XW1R2B(int32_t unit, int32_t n, std::span<const float> vector, int32_t start, int32_t nrows,
            int32_t ncols, int32_t limit, std::string_view filler, Status& st) {
  write_from_vector(unit, n, vector, start, nrows, ncols, limit, filler, "XW1R2B", st);
}

void XW2I2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<const int32_t> array, int32_t row0,
            int32_t col0, int32_t nrows, int32_t ncols, int32_t limit, std::string_view filler,
            Status& st) {
  write_from_section(unit, dim1, dim2, array, row0, col0, nrows, ncols, limit, filler, "XW2I2B",
                     st);
}

void XW2R2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<const float> array, int32_t row0,
            int32_t col0, int32_t nrows, int32_t ncols, int32_t limit, std::string_view filler,
            Status& st) {
  write_from_section(unit, dim1, dim2, array, row0, col0, nrows, ncols, limit, filler, "XW2R2B",
                     st);
}

// ---- Data-record readers ------------------------------------------------

void XR2I1B(int32_t unit, int32_t n, std::span<int32_t> vector, int32_t start, int32_t& nrows,
            int32_t& ncols, std::string_view expected, std::string& buffer, Status& st) {
  // start is checked here because the fit test in MatrixRecords looks only at the upper end, n.
  constexpr std::string_view kName = "XR2I1B";
  TSTLEI(1, start, "E 1 110", st);
  if (trace_failed(st, kName)) return;
  if (!buffer_matches(expected, buffer, "E 1 150", kName, st)) return;
  if (!storage_holds(n, vector.size(), kName, st)) return;
  // The dimensions and corner passed are placeholders that the vector form does not use.
  read_matrix_records(unit, vector, false, n, start, 0, 0, 1, 1, nrows, ncols, expected, buffer,
                      kName, st);
}

void XR2I2B(int32_t unit, int32_t dim1, int32_t dim2, std::span<int32_t> array, int32_t row0,
            int32_t col0, int32_t& nrows, int32_t& ncols, std::string_view expected,
            std::string& buffer, Status& st) {
  constexpr std::string_view kName = "XR2I2B";
  if (!block_call_holds(row0, col0, expected, buffer, kName, st)) return;
  if (dim1 > 0 && dim2 > 0 && !storage_holds(int64_t{dim1} * dim2, array.size(), kName, st)) return;
  // Here n and start are the unused ones; the fit is tested against dim1 and dim2.
  read_matrix_records(unit, array, true, 0, 1, dim1, dim2, row0, col0, nrows, ncols, expected,
                      buffer, kName, st);
}

// ---- Readers ------------------------------------------------------------

void GETISC(int32_t unit, std::string_view header, std::span<int32_t> array, int32_t dim1,
            int32_t dim2, int32_t row0, int32_t col0, int32_t nrows, int32_t ncols,
            std::string& long_name, Status& st) {
  // The caller must know the size beforehand: a matrix of another size is refused, even when it
  // would fit. The description is checked before the data records are read, so these refusals
  // leave array unchanged.
  constexpr std::string_view kName = "GETISC";
  if (!arguments_hold({{0, nrows, "E 1 110"}, {0, ncols, "E 1 120"}}, kName, st)) return;
  int32_t frows = 0, fcols = 0;
  find_integer_matrix(unit, header, long_name, true, frows, fcols, kName, st);
  // The search was given this routine's name to report under, so the status is only tested here.
  if (st.failed()) return;

  if (frows != nrows || fcols != ncols) {
    return matrix_sizes_differ(unit, header, R"(  The integer matrix on the file has )", frows, fcols,
                               nrows, ncols, kName, st);
  }
  // Tested in 64 bits before reading, so that lack of room gets a full explanation instead of the
  // code from first_record_fits. With row0 4 and 10 rows, dim1 must be at least 13.
  if (int64_t{row0} + nrows - 1 > dim1 || int64_t{col0} + ncols - 1 > dim2) {
    if (!explain_insufficient_start(header, frows, fcols, kName, st)) return;
    QXTO2(R"(   (ii) you are attempting to read into an integer matrix in )",
          R"(\n        memory with %i rows and %i %s)", "columns altogether,", "", dim1, dim2, st);
    if (trace_failed(st, kName)) return;
    QXTO2I(R"(        starting in row %i and column %i.)", R"(\x)", row0, col0, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"( This can only be remedied by increasing the size of the)", st);
    if (trace_failed(st, kName)) return;
    QXTO2I(R"(  matrix in (ii) to at least %i rows and %i columns.)", R"(\x)",
           sat32(int64_t{row0} + nrows - 1), sat32(int64_t{col0} + ncols - 1), st);
    if (trace_failed(st, kName)) return;
    if (!explain_parameters(kName, st)) return;
    return fail_internal("E-INSUFFICIENT MEMORY TO READ DATA", kName, st);
  }

  int32_t rows_read = 0, cols_read = 0;
  // Four characters long to match kBlanks4, which the writers put at the head of their records.
  std::string filler(4, ' ');
  XR2I2B(unit, dim1, dim2, array, row0, col0, rows_read, cols_read, kBlanks4, filler, st);
  if (trace_failed(st, kName)) return;
  // The size in the data records must agree with the size in the description, which was the one
  // compared with the caller's.
  if (!file_value_holds(rows_read == frows, unit, header, "E 3 510", kName, st)) return;
  if (!file_value_holds(cols_read == fcols, unit, header, "E 3 520", kName, st)) return;
  echo_array(header, Kind<int32_t>::echo, R"( read. Header '%s'))", nrows, ncols, kName, st);
}

void GETIMC(int32_t unit, std::string_view header, std::span<int32_t> array, int32_t dim1,
            int32_t dim2, int32_t nrows, int32_t ncols, std::string& long_name, Status& st) {
  // Reads into the corner of array that starts at (1, 1).
  GETISC(unit, header, array, dim1, dim2, 1, 1, nrows, ncols, long_name, st);
  trace_failed(st, "GETIMC");
}

void GETIVN(int32_t unit, std::string_view header, std::span<int32_t> vector, int32_t n,
            int32_t start, int32_t& nrows, int32_t& ncols, std::string& long_name, Status& st) {
  // Unlike GETISC, the caller need not know the size: nrows and ncols are results, and only the
  // total has to fit in the vector.
  constexpr std::string_view kName = "GETIVN";
  int32_t frows = 0, fcols = 0;
  find_integer_matrix(unit, header, long_name, false, frows, fcols, kName, st);
  if (st.failed()) return;
  // Negative sizes are refused before the product below, where two of them would give a plausible
  // positive total.
  if (!file_value_holds(0 <= frows, unit, header, "E 3 340", kName, st)) return;
  if (!file_value_holds(0 <= fcols, unit, header, "E 3 350", kName, st)) return;
  // The last position needed: start 5 and a 3 x 4 matrix give 16. For a matrix without values it
  // is start - 1.
  const int64_t last = int64_t{start} + int64_t{frows} * fcols - 1;
  if (last > n) {
    if (!explain_insufficient_start(header, frows, fcols, kName, st)) return;
    QXTO2I(R"(   (ii) you are attempting to read into an integer vector in )",
           R"(\n        memory of total size %i,)", n, 0, st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(        starting in position %i.)", "", start, st);
    if (trace_failed(st, kName)) return;
    QXTO(R"( This can only be remedied by increasing the size of the)", st);
    if (trace_failed(st, kName)) return;
    QXTO1(R"(  vector in (ii) to at least %i.)", "", sat32(last), st);
    if (trace_failed(st, kName)) return;
    if (!explain_parameters(kName, st)) return;
    return fail_internal("E-INSUFFICIENT MEMORY TO READ DATA", kName, st);
  }

  std::string filler(4, ' ');
  // nrows and ncols are filled from the first data record and then compared with the description.
  XR2I1B(unit, n, vector, start, nrows, ncols, kBlanks4, filler, st);
  if (trace_failed(st, kName)) return;
  if (!file_value_holds(nrows == frows, unit, header, "E 3 510", kName, st)) return;
  if (!file_value_holds(ncols == fcols, unit, header, "E 3 520", kName, st)) return;
  echo_array(header, Kind<int32_t>::echo, R"( read. Header '%s'))", nrows, ncols, kName, st);
}

}  // namespace morvick
