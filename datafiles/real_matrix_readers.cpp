// XR2R2B and XR2R1B: the data records of a "2R" matrix (datafiles/
// matrices.h) into a block of a matrix or into a vector.  Each record is
// read whole and passes all of its checks before any of its values is
// placed.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"

namespace morvick {

namespace {

// One record's block: rows row1..row2 of columns col1..col2.
struct Block {
  int32_t totrow = 0, totcol = 0, row1 = 0, row2 = 0, col1 = 0, col2 = 0;
  int64_t rows() const { return std::max<int64_t>(0, static_cast<int64_t>(row2) - row1 + 1); }
  int64_t cols() const { return std::max<int64_t>(0, static_cast<int64_t>(col2) - col1 + 1); }
};

// Reads every record of the matrix.  first_record(totrow, totcol) makes
// the checks of the destination's room; place(block, values) stores a
// record's values once all its checks have passed.
template <class FirstRecord, class Place>
void read_matrix_records(int32_t unit, std::string_view routine, std::string_view blanks,
                         std::string& buffer, int32_t& totrow, int32_t& totcol,
                         FirstRecord first_record, Place place, Status& st) {
  std::vector<float> values;
  int32_t prev = 0;
  int64_t count = 0;
  bool first = true;
  do {
    int32_t krec = 0;
    std::array<int32_t, 6> f{};
    bool short_record = false;
    io::InBytes tail;
    auto more = [&](int64_t length) -> std::span<const io::InBytes> {
      const Block b{f[0], f[1], f[2], f[3], f[4], f[5]};
      const int64_t n = real_walk::mul_sat(b.rows(), b.cols());
      const int64_t room = (length - static_cast<int64_t>(buffer.size()) - 28) / 4;
      if (n > room) {
        short_record = true;
        return {};
      }
      values.resize(static_cast<std::size_t>(n));
      tail = io::bytes_into(std::span(values));
      return {&tail, 1};
    };
    int32_t r = io::read_record_then(
        unit, {io::bytes_into(buffer), io::bytes_into(krec), io::bytes_into(std::span(f))}, more);
    if (r == 0 && short_record) r = io::kRecordTooShort;
    if (r != 0) return report_record_read_failure(unit, r, routine, st);
    const Block b{f[0], f[1], f[2], f[3], f[4], f[5]};
    // The records' own order, blocks and totals: a failure is a damaged
    // file.
    if (!file_value_holds(buffer == blanks, unit, "E 2 205", routine, st)) return;
    if (!first) {
      if (!file_value_holds(counts_down(krec, prev), unit, "E 2 210", routine, st)) return;
    }
    if (!file_value_holds(1 <= b.row1, unit, "E 2 220", routine, st)) return;
    if (!file_value_holds(1 <= b.col1, unit, "E 2 230", routine, st)) return;
    if (b.totrow > 0) {
      if (!file_value_holds(b.row1 <= b.row2, unit, "E 2 240", routine, st)) return;
    }
    if (b.totcol > 0) {
      if (!file_value_holds(b.col1 <= b.col2, unit, "E 2 250", routine, st)) return;
    }
    if (!file_value_holds(b.row2 <= b.totrow, unit, "E 2 260", routine, st)) return;
    if (!file_value_holds(b.col2 <= b.totcol, unit, "E 2 270", routine, st)) return;
    if (first) {
      totrow = b.totrow;
      totcol = b.totcol;
      if (!first_record(totrow, totcol)) return;
    }
    if (!file_value_holds(b.totrow == totrow, unit, "E 3 330", routine, st)) return;
    if (!file_value_holds(b.totcol == totcol, unit, "E 3 340", routine, st)) return;
    place(b, values.data());
    count += (static_cast<int64_t>(b.row2) - b.row1 + 1) * (static_cast<int64_t>(b.col2) - b.col1 + 1);
    prev = krec;
    first = false;
  } while (prev > 1);
  file_value_holds(count == static_cast<int64_t>(totrow) * totcol, unit, "E 4 360", routine, st);
}

}  // namespace

void XR2R2B(int32_t unit, int32_t d1, int32_t d2, std::span<float> matrix, int32_t rowstart,
            int32_t colstart, int32_t& totrow, int32_t& totcol, std::string_view blanks,
            std::string& buffer, Status& st) {
  constexpr std::string_view me = "XR2R2B";
  if (!block_call_holds(rowstart, colstart, blanks, buffer, me, st)) return;
  auto first_record = [&](int32_t rows, int32_t cols) {
    // The totals of the first record against the room the caller sized
    // from the array's description: a larger total is a damaged file.
    return file_value_holds(static_cast<int64_t>(rows) + rowstart - 1 <= d1, unit, "E 3 310", me,
                            st) &&
           file_value_holds(static_cast<int64_t>(cols) + colstart - 1 <= d2, unit, "E 3 320", me,
                            st) &&
           storage_holds(static_cast<int64_t>(std::max(d1, 0)) * std::max(d2, 0), matrix.size(), me,
                         st);
  };
  auto place = [&](const Block& b, const float* v) {
    const int64_t rows = b.rows();
    for (int64_t c = b.col1; c <= b.col2; ++c) {
      float* column = matrix.data() + (c + colstart - 2) * static_cast<int64_t>(d1);
      std::copy_n(v, rows, column + (b.row1 + rowstart - 2));
      v += rows;
    }
  };
  read_matrix_records(unit, me, blanks, buffer, totrow, totcol, first_record, place, st);
}

void XR2R1B(int32_t unit, int64_t dim, std::span<float> vector, int64_t start, int32_t& totrow,
            int32_t& totcol, std::string_view blanks, std::string& buffer, Status& st) {
  constexpr std::string_view me = "XR2R1B";
  TSTLEI(1, sat32(start), "E 1 110", st);
  if (trace_failed(st, me)) return;
  if (!buffer_matches(blanks, buffer, "E 1 150", me, st)) return;
  auto first_record = [&](int32_t rows, int32_t cols) {
    return file_value_holds(static_cast<int64_t>(rows) * cols + start - 1 <= dim, unit, "E 3 310",
                            me, st) &&
           storage_holds(dim, vector.size(), me, st);
  };
  auto place = [&](const Block& b, const float* v) {
    const int64_t rows = b.rows();
    for (int64_t c = b.col1; c <= b.col2; ++c) {
      std::copy_n(v, rows, vector.data() + (start + (c - 1) * totrow + b.row1 - 2));
      v += rows;
    }
  };
  read_matrix_records(unit, me, blanks, buffer, totrow, totcol, first_record, place, st);
}

}  // namespace morvick
