// One-dimensional chunk records: writers, readers and SKAR.
//
// Every member of the family shares one writer and one reader below; they
// differ in the value size, the leading text and how a too-small array is
// reported.
#include "datafiles/chunk_records.h"

#include <algorithm>
#include <cstddef>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/positions.h"

namespace morvick {

namespace {

// The caller's array as bytes: element i (0-based) at data + i * size.
struct ByteArray {
  // Writers come here through a const_cast, so write_chunks must only read through this pointer.
  std::byte* data;
  // For text arrays this is the width of one string, so a whole string counts as one value and
  // every position and count below is in strings.
  std::size_t size;   // bytes per value
  int64_t length;     // values the caller's storage holds
};

// An array declared with more values than the storage holds would let a
// reader or writer reach past it.
bool storage_holds(int32_t dim, const ByteArray& a, std::string_view routine, Status& st) {
  // Only dim is compared with the storage. The callers separately hold start and the last position
  // to dim, and the two checks together keep each access inside the storage.
  if (dim <= a.length) return true;
  fail_internal("E-Array shorter than its dimension", routine, st);
  return false;
}

// Writes array(start..start+count-1) as chunk records of `capacity`
// values; lead is null for the form without leading text.
void write_chunks(std::string_view routine, int32_t unit, int32_t dim, const ByteArray& a,
                  int32_t start, int32_t count, int64_t capacity, const std::string_view* lead,
                  Status& st) {
  // The start is checked only when there is something to write, so an empty slice is accepted
  // whatever start is.
  if (count >= 1 && !arguments_hold({{1, start, "E 1 110"}, {start, dim, "E 1 120"}}, routine, st))
    return;
  TSTLEI(0, count, "E 1 130", st);
  if (trace_failed(st, routine)) return;
  if (count >= 1) {
    // The last position is formed in 64 bits and then brought into the 32-bit range for the check:
    // start 2 with count 2147483647 gives 2147483648, which would overflow an int32_t and could
    // slip past dim.
    TSTLEI(sat32(int64_t{start} + count - 1), dim, "E 1 140", st);
    if (trace_failed(st, routine)) return;
  }
  // A capacity below 1 must stop here. It is the divisor of the record count, and with no value
  // per record the loop below would never use up left.
  TSTLEI(1, sat32(capacity), "E 1 150", st);
  if (trace_failed(st, routine)) return;
  if (count >= 1 && !storage_holds(dim, a, routine, st)) return;

  // Rounds count / capacity up. Ten values at capacity 4 give 9 / 4 + 1 = 3 records, holding 4, 4
  // and 2 values with KREC 3, 2, 1. An empty array at capacity 4 gives -1 / 4 = 0, plus 1, because
  // the division truncates toward zero.
  int32_t krec = static_cast<int32_t>((int64_t{count} - 1) / capacity + 1);
  int64_t pos = int64_t{start} - 1;  // 0-based next value
  int64_t left = count;
  // The test stands at the end so that an empty array still writes its one record, which a reader
  // needs to learn that TOTAL is 0.
  do {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(capacity, left));
    // With nothing to write no address is formed, since the storage check was skipped for an empty
    // slice and data may be null.
    const io::OutBytes values = n == 0 ? io::OutBytes{}
                                       : io::OutBytes(a.data + pos * static_cast<int64_t>(a.size),
                                                      static_cast<std::size_t>(n) * a.size);
    int32_t r;
    // The leading text goes out without a length of its own, so a reader has to know its size
    // beforehand.
    if (lead != nullptr) {
      r = io::write_record(unit, {io::bytes_of(*lead), io::bytes_of(krec), io::bytes_of(count),
                                  io::bytes_of(n), values});
    } else {
      r = io::write_record(unit,
                           {io::bytes_of(krec), io::bytes_of(count), io::bytes_of(n), values});
    }
    if (r != 0) {
      QXWERR(unit, r, st);
      PERET(routine);
      return;
    }
    --krec;
    pos += n;
    left -= n;
  } while (left > 0);
  // KREC has reached 0 only if the loop wrote as many records as the first one announced.
  TSTEQI(krec, 0, "E 4 210", st);
  if (trace_failed(st, routine)) return;
}

// How a reader reports an array too small for the data.
enum class TooSmall { parameter_problem, coded_check };

// Reads one whole array into array(start) onward; count gets its TOTAL.
void read_chunks(std::string_view routine, int32_t unit, int32_t dim, const ByteArray& a,
                 int32_t start, int32_t& count, const std::string_view* expected,
                 std::string* work, TooSmall too_small, std::string_view dim_name, Status& st,
                 const ChunkObserver* placed = nullptr) {
  TSTLEI(1, start, "E 1 110", st);
  if (trace_failed(st, routine)) return;
  // Start must lie within dim even if the array on the file turns out to be empty, because its
  // size is not known yet.
  TSTLEI(start, dim, "E 1 120", st);
  if (trace_failed(st, routine)) return;
  if (expected != nullptr) {
    // The size of work decides how many bytes are taken before KREC. With another size than the
    // expected text, the three integers would be read from the wrong place.
    TSTEQI(static_cast<int32_t>(expected->size()), static_cast<int32_t>(work->size()), "E 1 130",
           st);
    if (trace_failed(st, routine)) return;
  }
  if (!storage_holds(dim, a, routine, st)) return;

  int64_t pos = int64_t{start} - 1;  // 0-based place of the next value
  int64_t read = 0;
  int32_t previous = 0;
  for (int32_t record = 1;; ++record) {
    int32_t krec = 0, total = 0, n = 0;
    io::InBytes values;
    // Gives the place for the values once N is known. N comes from the file and is not checked
    // yet, so it is held between 0 and the room left: with dim 10, pos 8 and N 5, two values are
    // stored. The returned span points at values, which is why that variable lives outside the
    // lambda.
    auto more = [&](int64_t) {
      const int64_t room = std::max<int64_t>(0, int64_t{dim} - pos);
      const int64_t k = std::min<int64_t>(std::max(n, 0), room);
      values = k == 0 ? io::InBytes{}
                      : io::InBytes(a.data + pos * static_cast<int64_t>(a.size),
                                    static_cast<std::size_t>(k) * a.size);
      return std::span<const io::InBytes>(&values, 1);
    };
    int32_t r;
    if (expected != nullptr) {
      r = io::read_record_then(unit, {io::bytes_into(*work), io::bytes_into(krec),
                                      io::bytes_into(total), io::bytes_into(n)},
                               more);
    } else {
      r = io::read_record_then(
          unit, {io::bytes_into(krec), io::bytes_into(total), io::bytes_into(n)}, more);
    }
    if (r != 0) {
      report_read_failure(unit, r, st);
      PERET(routine);
      return;
    }
    // The records' own counts and order: a failure is a damaged file.
    if (!file_value_holds(0 <= n, unit, "E 1 210", routine, st)) return;
    if (!file_value_holds(n <= total, unit, "E 1 220", routine, st)) return;
    // The text is compared in each record, not just the first, so a record of another kind in the
    // middle of the run is caught.
    if (expected != nullptr && !file_value_holds(*work == *expected, unit, "E 2 225", routine, st))
      return;
    if (record > 1 && !file_value_holds(counts_down(krec, previous), unit, "E 2 230", routine, st)) return;
    // The first record's TOTAL becomes the caller's count, and later records must repeat it. The
    // room check comes after this record's values were stored, so on a failure the array may
    // already be partly overwritten, though not beyond dim.
    if (record == 1) {
      count = total;
      // Start 3 and TOTAL 8 give a last position of 10, which just fits dim 10. An empty array
      // gives start - 1, which passes.
      const int32_t last = sat32(int64_t{start} + total - 1);
      if (too_small == TooSmall::parameter_problem)
        INCPAR(last, dim, dim_name, st);
      else
        TSTLEI(last, dim, "E 3 240", st);
      if (trace_failed(st, routine)) return;
    }
    if (!file_value_holds(total == count, unit, "E 4 250", routine, st)) return;
    // The observer gets the number of values actually stored, cut to the room in the same way as
    // the read. It runs before the final sum is checked, so what it sees may belong to an array
    // that is refused later.
    if (placed != nullptr && n > 0) (*placed)(pos, std::min<int64_t>(n, int64_t{dim} - pos));
    read += n;
    pos += n;
    // The last record is known by KREC alone, and reading stops there, so a following array on the
    // unit is left untouched. The N of all records must then add up to TOTAL.
    if (krec <= 1) {
      file_value_holds(read == count, unit, "E 4 260", routine, st);
      return;
    }
    previous = krec;
  }
}

template <class T>
ByteArray bytes_of_array(std::span<T> values) {
  return {reinterpret_cast<std::byte*>(values.data()), sizeof(T),
          static_cast<int64_t>(values.size())};
}
template <class T>
ByteArray bytes_of_array(std::span<const T> values) {
  // The const is cast away only to share ByteArray with the readers; this overload serves the
  // writers.
  return {reinterpret_cast<std::byte*>(const_cast<T*>(values.data())), sizeof(T),
          static_cast<int64_t>(values.size())};
}
ByteArray bytes_of_array(TextArrayView texts) {
  return {reinterpret_cast<std::byte*>(const_cast<char*>(texts.data())), texts.width(),
          static_cast<int64_t>(texts.size())};
}
ByteArray bytes_of_array(TextArraySpan texts) {
  return {reinterpret_cast<std::byte*>(texts.data()), texts.width(),
          static_cast<int64_t>(texts.size())};
}

// Record capacity in values for the limit m; strings of width L take L
// characters of the limit each (a width of 0 leaves no capacity).
int64_t value_capacity(int32_t m, bool lead) { return int64_t{m} - (lead ? 4 : 3); }
// The fixed part is taken as 4 or 3 whatever the real size of the leading text. Limit 8000 and
// width 60 with a leading text give 7996 / 60 = 133 strings.
int64_t string_capacity(int32_t m, std::size_t width, bool lead) {
  if (width == 0) return 0;
  return (int64_t{m} - (lead ? 4 : 3)) / static_cast<int64_t>(width);
}

}  // namespace

void WR1R1B(int32_t unit, int32_t dim, std::span<const float> array, int32_t start,
            int32_t count, int32_t limit, std::string_view lead, Status& st) {
  write_chunks("WR1R1B", unit, dim, bytes_of_array(array), start, count,
               value_capacity(limit, true), &lead, st);
}

void WR1I1B(int32_t unit, int32_t dim, std::span<const int32_t> array, int32_t start,
            int32_t count, int32_t limit, std::string_view lead, Status& st) {
  write_chunks("WR1I1B", unit, dim, bytes_of_array(array), start, count,
               value_capacity(limit, true), &lead, st);
}

void WR1C1B(int32_t unit, int32_t dim, TextArrayView array, int32_t start, int32_t count,
            int32_t limit, std::string_view lead, Status& st) {
  write_chunks("WR1C1B", unit, dim, bytes_of_array(array), start, count,
               string_capacity(limit, array.width(), true), &lead, st);
}

// The null lead selects the record form that begins with KREC. Such an array must be read with
// RD1R1, as the "B" readers expect a text first.
void WR1R1(int32_t unit, int32_t dim, std::span<const float> array, int32_t start, int32_t count,
           int32_t limit, Status& st) {
  write_chunks("WR1R1", unit, dim, bytes_of_array(array), start, count,
               value_capacity(limit, false), nullptr, st);
}

void WR1I1(int32_t unit, int32_t dim, std::span<const int32_t> array, int32_t start,
           int32_t count, int32_t limit, Status& st) {
  write_chunks("WR1I1", unit, dim, bytes_of_array(array), start, count,
               value_capacity(limit, false), nullptr, st);
}

void WR1C1(int32_t unit, int32_t dim, TextArrayView array, int32_t start, int32_t count,
           int32_t limit, Status& st) {
  write_chunks("WR1C1", unit, dim, bytes_of_array(array), start, count,
               string_capacity(limit, array.width(), false), nullptr, st);
}

void R1R1BD(int32_t unit, int32_t dim, std::string_view dim_name, std::span<float> array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st) {
  read_chunks("R1R1BD", unit, dim, bytes_of_array(array), start, count, &expected, &work,
              TooSmall::parameter_problem, dim_name, st);
}

// Passes the observer on; left null, it makes this the integer twin of R1R1BD.
void R1I1BD(int32_t unit, int32_t dim, std::string_view dim_name, std::span<int32_t> array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st, const ChunkObserver* placed) {
  read_chunks("R1I1BD", unit, dim, bytes_of_array(array), start, count, &expected, &work,
              TooSmall::parameter_problem, dim_name, st, placed);
}

void R1C1BD(int32_t unit, int32_t dim, std::string_view dim_name, TextArraySpan array,
            int32_t start, int32_t& count, std::string_view expected, std::string& work,
            Status& st) {
  read_chunks("R1C1BD", unit, dim, bytes_of_array(array), start, count, &expected, &work,
              TooSmall::parameter_problem, dim_name, st);
}

// The coded check does not use a dimension name, so an empty one is passed.
void RD1I1B(int32_t unit, int32_t dim, std::span<int32_t> array, int32_t start, int32_t& count,
            std::string_view expected, std::string& work, Status& st) {
  read_chunks("RD1I1B", unit, dim, bytes_of_array(array), start, count, &expected, &work,
              TooSmall::coded_check, "", st);
}

void RD1C1B(int32_t unit, int32_t dim, TextArraySpan array, int32_t start, int32_t& count,
            std::string_view expected, std::string& work, Status& st) {
  read_chunks("RD1C1B", unit, dim, bytes_of_array(array), start, count, &expected, &work,
              TooSmall::coded_check, "", st);
}

// With expected and work null, both the size check and the text comparison are left out.
void RD1R1(int32_t unit, int32_t dim, std::span<float> array, int32_t start, int32_t& count,
           Status& st) {
  read_chunks("RD1R1", unit, dim, bytes_of_array(array), start, count, nullptr, nullptr,
              TooSmall::coded_check, "", st);
}

void RD1I1(int32_t unit, int32_t dim, std::span<int32_t> array, int32_t start, int32_t& count,
           Status& st) {
  read_chunks("RD1I1", unit, dim, bytes_of_array(array), start, count, nullptr, nullptr,
              TooSmall::coded_check, "", st);
}

void RD1C1(int32_t unit, int32_t dim, TextArraySpan array, int32_t start, int32_t& count,
           Status& st) {
  read_chunks("RD1C1", unit, dim, bytes_of_array(array), start, count, nullptr, nullptr,
              TooSmall::coded_check, "", st);
}

// Reads just the KREC of each record, since one read consumes one record whatever its length. No
// value is stored, so arrays of any type can be skipped.
void SKAR(int32_t unit, int32_t n, Status& st) {
  TSTLEI(1, n, "E 1 110", st);
  if (trace_failed(st, "SKAR")) return;
  auto next_krec = [&](int32_t& krec) {
    const int32_t r = io::read_record(unit, {io::bytes_into(krec)});
    if (r == 0) return true;
    report_read_failure(unit, r, st);
    PERET("SKAR");
    return false;
  };
  for (int32_t array = 0; array < n; ++array) {
    int32_t krec = 0;
    if (!next_krec(krec)) return;
    if (!file_value_holds(1 <= krec, unit, "E 2 120", "SKAR", st)) return;
    // A single record is the whole array, which covers the empty array too.
    if (krec == 1) continue;
    int32_t previous = krec;
    // The first record is already read and the last is checked apart, leaving krec - 2 between
    // them. With KREC 3, 2, 1 the loop runs once and reads the 2; with 2, 1 it does not run.
    for (int32_t k = 0; k < krec - 2; ++k) {
      int32_t now = 0;
      if (!next_krec(now)) return;
      if (!file_value_holds(counts_down(now, previous), unit, "E 2 130", "SKAR", st)) return;
      previous = now;
    }
    int32_t last = 0;
    if (!next_krec(last)) return;
    if (!file_value_holds(counts_down(last, previous), unit, "E 2 140", "SKAR", st)) return;
    // Counting down is not enough here: the run must end at exactly 1, or the next array would be
    // looked for in the wrong place.
    if (!file_value_holds(last == 1, unit, "E 2 150", "SKAR", st)) return;
  }
}

}  // namespace morvick
