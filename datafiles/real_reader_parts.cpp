/*
 * Reads the records of SPSE storage into a position list and a value list, and checks that a
 * destination has room before data goes into it. read_sparse_count yields an entry count,
 * allocate_lists sizes two lists for such a count, and read_sparse_lists fills lists of that shape
 * record by record. The functions share the Status they are given: most return false once a
 * failure has been reported under the caller's routine name, so the caller only has to return.
 * ParallelSink::submit works on entries already in memory and hands them to helper threads.
 */
#include "datafiles/real_reader_parts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick::real_read {

void report_read(int32_t unit, int32_t iostat, std::string_view routine, Status& st) {
  report_read_failure(unit, iostat, st);
  PERET(routine);
}

// A KIND word of the count record, which must be 4 (four-byte integers and
// reals); another value is written with its two lines and fails as a
// damaged file.
bool kind_is_four(int32_t unit, int32_t kind, std::string_view wrong, std::string_view must,
                  std::string_view status, std::string_view routine, Status& st) {
  if (kind == 4) return true;
  QXTO2I(wrong, must, kind, 4, st);
  if (trace_failed(st, routine)) return false;
  fail_damaged(unit, status, routine, st);
  return false;
}

bool read_sparse_count(int32_t unit, std::string_view routine, int32_t& nnz, Status& st) {
  char blanks[4];
  int32_t kind_int = 0;
  int32_t kind_real = 0;
  char filler[80];
  if (int32_t r = io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(nnz),
                                         io::bytes_into(kind_int), io::bytes_into(kind_real),
                                         io::bytes_into(filler)})) {
    report_read(unit, r, routine, st);
    return false;
  }
  // The && stops at the first wrong kind, so one damaged record gives one report. By then nnz
  // already holds the number from the file, with its sign and size unchecked, so it must not be
  // used after a false return.
  return kind_is_four(unit, kind_int, R"( Wrong KIND_INT = %i read from file.\n)",
                      R"( Integer KIND must equal %i.)", "E - Wrong KIND_INT on file", routine,
                      st) &&
         kind_is_four(unit, kind_real, R"( Wrong KIND_REAL = %i read from file.\n)",
                      R"( Real KIND should equal %i.)", "E - Wrong KIND_REAL on file", routine,
                      st);
}

bool window_fits(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                 Status& st) {
  bool fits = true;
  for (std::size_t k = 0; k < 7; ++k) {
    // Summed in 64 bits, as a large start plus a large size would overflow int32_t. With d = 10
    // and start = 4, a size of 7 ends at 10 and fits, while 8 ends at 11 and does not. An empty
    // window may start at d + 1, since its end is then d.
    const int64_t end = static_cast<int64_t>(start[k]) + n[k] - 1;
    // A window that holds elements must also start inside the array.
    if (end > d[k] || (n[k] > 0 && start[k] < 1)) fits = false;
  }
  if (fits) return true;
  QXTO(R"(\n Not enough room in array to read data.)", st);
  // If writing an explanation line itself fails, that failure is the one the caller gets, and the
  // room error is not raised over it.
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Start at positions: %t.)", real_walk::seven_columns(start), 0, st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Data size is: %t.)", real_walk::seven_columns(n), 0, st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Array size is: %t.)", real_walk::seven_columns(d), 0, st);
  if (trace_failed(st, routine)) return false;
  fail_traced("E-Not enough room in array", routine, st);
  return false;
}

bool vector_fits(std::string_view routine, int64_t dim, int64_t start, Extents7View sizes,
                 int64_t count, Status& st) {
  // A count of zero or less fits whatever start is. add_sat keeps a huge start from wrapping round
  // to a small sum that would pass.
  if (count <= 0 || (start >= 1 && real_walk::add_sat(start, count) - 1 <= dim)) return true;
  QXTO(R"(\n Not enough room in array to read data.)", st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Start at position %i.)", "", sat32(start), st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Data size is: %t)", real_walk::seven_columns(sizes), 0, st);
  if (trace_failed(st, routine)) return false;
  QXTO1(R"( Array size is %i.)", "", sat32(dim), st);
  if (trace_failed(st, routine)) return false;
  fail_traced("E-Not enough room in array", routine, st);
  return false;
}

void position_outside(int32_t unit, int32_t krec, int64_t value, std::string_view routine,
                      Status& st) {
  // The value goes in as text because it is 64 bits wide and must show all its digits.
  QXTOG('t', 0, R"(\n Unit %i: the data record with KREC %i)", R"( places data at %t,)",
        R"( outside the array.)", std::to_string(value), "", "", unit, krec, 0.0f, 0.0f, st);
  if (trace_failed(st, routine)) return;
  fail_damaged(unit, "E-Data position outside array", routine, st);
}

bool allocate_lists(int32_t unit, int64_t nnz, std::vector<int32_t>& ipos,
                    std::vector<float>& values, std::string_view routine, Status& st) {
  // The count comes from the file, so it is held against the bytes that remain before memory is
  // requested: with 79 bytes left, 79 / 8 = 9 entries are possible and a count of 10 is refused.
  int64_t left = 0;
  if (int32_t r = io::bytes_left(unit, left)) {
    report_read(unit, r, routine, st);
    return false;
  }
  // Each entry takes 8 bytes of some chunk record.
  if (nnz > left / 8) {
    report_read_failure(unit, io::kEndOfFile, st);
    PERET(routine);
    return false;
  }
  // A count of zero or below still gives lists of one element, so their data pointers can be used.
  const auto n = static_cast<std::size_t>(std::max<int64_t>(nnz, 1));
  try {
    ipos.assign(n, 0);
    values.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    QXAERR(ENOMEM, st);
    PERET(routine);
    return false;
  }
  return true;
}

void read_sparse_lists(int32_t unit, int64_t dim, std::span<int32_t> ipos,
                       std::span<float> values, int64_t first, int32_t& ntot,
                       const RecordHook* hook, Status& st) {
  constexpr std::string_view me = "RD1IRB";
  TSTLEI(1, sat32(first), "E 1 110", st);
  if (trace_failed(st, me)) return;
  TSTLEI(sat32(first), sat32(dim), "E 1 120", st);
  if (trace_failed(st, me)) return;
  if (first < 1 || first > dim) return;  // beyond the 32-bit checks
  const auto held = static_cast<int64_t>(std::min(ipos.size(), values.size()));
  const int64_t room = std::min(dim, held);  // entries the lists can take
  int64_t b = first;                          // next free entry (1-based)
  int64_t count = 0;
  int32_t prev = 0;
  bool first_record = true;
  do {
    char blanks[4];
    int32_t krec = 0;
    int32_t rec_ntot = 0;
    int32_t k = 0;
    // Declared outside the lambda because more returns a span over it, which must stay valid after
    // the lambda has returned.
    std::array<io::InBytes, 2> items;
    int64_t stored = 0;
    auto more = [&](int64_t) -> std::span<const io::InBytes> {
      if (ntot == 0 || k <= 0) return {};
      // Only records whose entries all fit are stored; a record that does
      // not fit fails the count checks below.
      if (b + k - 1 > room) return {};
      // Still 0 when nothing was stored, which keeps the hook from being called for such a record.
      stored = k;
      const auto at = static_cast<std::size_t>(b - 1);
      items[0] = io::bytes_into(ipos.subspan(at, static_cast<std::size_t>(k)));
      items[1] = io::bytes_into(values.subspan(at, static_cast<std::size_t>(k)));
      return items;
    };
    if (int32_t r = io::read_record_then(unit, {io::bytes_into(blanks), io::bytes_into(krec),
                                                io::bytes_into(rec_ntot), io::bytes_into(k)},
                                         more)) {
      report_read(unit, r, me, st);
      return;
    }
    // The records' own counts and order: a failure is a damaged file.
    if (!file_value_holds(0 <= k, unit, "E 1 210", me, st)) return;
    // The entries are already in the lists when these checks run, so after a failure the lists may
    // hold part of the data. The bound inside more, not these checks, keeps the writes within the
    // lists.
    if (!file_value_holds(k <= rec_ntot, unit, "E 1 220", me, st)) return;
    if (!file_value_holds(std::string_view(blanks, 4) == kBlanks4, unit, "E 2 225", me, st)) return;
    if (!first_record) {
      if (!file_value_holds(counts_down(krec, prev), unit, "E 2 230", me, st)) return;
    } else {
      // The first record's total is held against the room from first on: with first = 5 and dim =
      // 10, a total of 6 ends at 10 and passes, 7 fails. It then becomes the ntot that later
      // records must repeat.
      if (!file_value_holds(first + int64_t{rec_ntot} - 1 <= dim, unit, "E 3 240", me, st)) return;
      ntot = rec_ntot;
    }
    if (!file_value_holds(rec_ntot == ntot, unit, "E 4 250", me, st)) return;
    // The hook reports and traces its own failure.
    if (hook != nullptr && stored > 0 && !(*hook)(krec, b - 1, stored, st)) return;
    prev = krec;
    b += k;
    count += k;
    first_record = false;
  } while (prev > 1);
  // Each record may pass on its own while the sum is wrong: records of 6 and 3 entries under a
  // total of 10 give 9 and fail here.
  if (!file_value_holds(count == ntot, unit, "E 4 260", me, st)) return;
}

// Batch numbers start at 1, which leaves 0 to mean that nothing was queued; wait(0), however,
// waits for every batch. The tasks hold bare pointers, so the lists behind them must neither move
// nor change until the batch is done. Without helper threads, post runs the job before it returns.
uint64_t ParallelSink::submit() {
  if (queued_.empty()) return 0;
  const uint64_t batch = helpers_.post([tasks = std::move(queued_), out = out_] {
    for (const Task& t : tasks) fill_entries(out, t.pos, t.val, t.j, t.next);
  });
  // A vector that has been moved from has no promised content, so it is emptied before the next
  // batch is queued.
  queued_.clear();
  return batch;
}

}  // namespace morvick::real_read
