/*
 * Writes a window of a real array of up to 7 dimensions as numbered records, sequential or direct.
 * The window is checked against the storage and a chunk plan made before the first record goes
 * out, so a refused request writes nothing. A size record comes first, then the chunks in order,
 * each with the first and last index of all 7 dimensions and its values. A counter in the records
 * falls to 1 at the last one. Both modes share the chunk loop and differ only in how a chunk is
 * framed.
 */
#include "datafiles/record_mode_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/real_walk.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

namespace {

using namespace real_walk;

constexpr std::string_view kRecordWriterName = "WR7RM";

// Writes one record: a sequential record of the items, or the items back
// to back as direct record number rec.
class RecordSink {
 public:
  RecordSink(int32_t unit, bool direct, int32_t rec) : unit_(unit), direct_(direct), rec_(rec) {}

  // False means the failure is already reported in st and the caller must stop. The record number
  // moves on only after a successful write, so the message names the record that failed.
  bool write(std::initializer_list<io::OutBytes> items, Status& st) {
    int32_t r = 0;
    if (!direct_) {
      r = io::write_record(unit_, items);
    } else {
      bytes_.clear();
      for (const io::OutBytes& b : items) bytes_.insert(bytes_.end(), b.begin(), b.end());
      r = io::write_direct(unit_, rec_, bytes_);
    }
    if (r != 0) {
      if (direct_) {
        // The message gets its own status, so its outcome does not mix with the write error that
        // QXWERR puts in st.
        Status mine;
        QXTO1(R"( Writing to record number %i.)", "", static_cast<int32_t>(rec_), mine);
      }
      QXWERR(unit_, r, st);
      PERET(kRecordWriterName);
      return false;
    }
    ++rec_;
    return true;
  }

 private:
  int32_t unit_;
  bool direct_;
  int64_t rec_;
  std::vector<std::byte> bytes_;
};

}  // namespace

void WR7RM(int32_t unit, std::string_view access, std::string_view blanks, int32_t rec,
           std::span<const int32_t, 7> d, std::span<const float> array,
           std::span<const int32_t, 7> start, std::span<const int32_t, 7> n, int32_t mmrecl,
           Status& st) {
  const bool seq = fequal(access, "seq");
  const bool direct = fequal(access, "dir");
  if (!seq && !direct) return fail_traced("E-Unexpected access type", kRecordWriterName, st);
  // In direct mode the counter and the 14 positions share the record with the values; these 15
  // numbers fit in the 20 places held back.
  const int64_t c = static_cast<int64_t>(mmrecl) - (seq ? 4 : 20);
  if (c < 1) return fail_internal("E-MMRECL too small", kRecordWriterName, st);

  // The values come straight from the window (no maps); every index must
  // lie inside the array.  The last extent is not given: only the
  // storage's length bounds the last dimension.
  Extents7 limit{};
  std::copy(d.begin(), d.end(), limit.begin());
  limit[6] = std::numeric_limits<int32_t>::max();
  WindowIndex w;
  if (!plain_window(kRecordWriterName, limit, start, n, array.size(), w, st)) return;
  const Layout layout(w, strides_of(d));
  ReadCursor src(array.data(), layout);

  const ChunkPlan plan = plan_chunks(n, c, 0);
  // Counts every record, the size record included: 3 chunks give 7 sequential or 4 direct records.
  // The range check below must precede the narrowing into krec.
  const int64_t t = add_sat(mul_sat(seq ? 2 : 1, plan.chunks), 1);
  if (t > std::numeric_limits<int32_t>::max()) {
    return fail_internal("E-Too many data records", kRecordWriterName, st);
  }
  std::vector<float> values(static_cast<std::size_t>(std::min(c, std::max<int64_t>(layout.total(), 1))));
  RecordSink out(unit, direct, rec);
  const std::string_view prefix = direct ? std::string_view() : blanks;
  int32_t krec = static_cast<int32_t>(t);
  const int32_t seven = 7;
  if (!out.write({io::bytes_of(prefix), io::bytes_of(krec), io::bytes_of(seven), io::bytes_of(n)},
                 st))
    return;

  // One chunk: its position pairs and its values.
  std::array<int32_t, 14> pairs{};
  // The counter drops before each record: with t = 7 the size record carries 7, the first chunk's
  // positions 6 and its values 5.
  auto chunk = [&](int64_t count) -> bool {
    src.take(values.data(), std::min<int64_t>(count, static_cast<int64_t>(values.size())));
    const auto held = std::span<const float>(values).first(
        static_cast<std::size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(values.size()))));
    if (seq) {
      --krec;
      if (!out.write({io::bytes_of(prefix), io::bytes_of(krec), io::bytes_of(std::span(pairs))},
                     st))
        return false;
      --krec;
      return out.write({io::bytes_of(prefix), io::bytes_of(krec), io::bytes_of(held)}, st);
    }
    --krec;
    return out.write({io::bytes_of(krec), io::bytes_of(std::span(pairs)), io::bytes_of(held)}, st);
  };

  const int s = plan.split;
  // Without a split the whole window is one chunk, and each pair is 1 to the full extent.
  if (s == 0) {
    for (std::size_t k = 0; k < 7; ++k) {
      pairs[2 * k] = 1;
      pairs[2 * k + 1] = n[k];
    }
    chunk(layout.total());
    return;
  }
  if (s < 1 || s > 7) return fail_internal("E-Unexpected KDIM", kRecordWriterName, st);
  const std::size_t si = static_cast<std::size_t>(s - 1);
  // Dimensions before the split are written whole in every chunk. An empty one still yields
  // chunks, with positions but no values.
  int64_t inner = 1;
  bool empty = false;
  for (std::size_t k = 0; k < si; ++k) {
    inner *= std::max(n[k], 1);
    empty = empty || n[k] <= 0;
    pairs[2 * k] = 1;
    pairs[2 * k + 1] = n[k];
  }
  Extents7 current{1, 1, 1, 1, 1, 1, 1};
  // An extent of zero from the split dimension onwards leaves no chunk to write.
  bool outer_empty = n[si] <= 0;
  for (std::size_t k = si + 1; k < 7; ++k) outer_empty = outer_empty || n[k] <= 0;
  while (!outer_empty) {
    for (std::size_t k = si + 1; k < 7; ++k) {
      pairs[2 * k] = current[k];
      pairs[2 * k + 1] = current[k];
    }
    // With extent 10 and nsplit 4 the pieces are 1-4, 5-8 and 9-10; if inner is 6 they hold 24, 24
    // and 12 values.
    for (int64_t first = 1; first <= n[si]; first += plan.nsplit) {
      const int64_t last = std::min<int64_t>(first + plan.nsplit - 1, n[si]);
      pairs[2 * si] = static_cast<int32_t>(first);
      pairs[2 * si + 1] = static_cast<int32_t>(last);
      if (!chunk(empty ? 0 : inner * (last - first + 1))) return;
    }
    // Steps the dimensions after the split like an odometer, lowest first; k reaches 7 once all
    // have wrapped, or at once when the split is in dimension 7.
    std::size_t k = si + 1;
    for (; k < 7; ++k) {
      if (++current[k] <= n[k]) break;
      current[k] = 1;
    }
    if (k == 7) break;
  }
  // The chunks written must match the planned number, or the counter would not end at 1.
  if (krec != 1) return fail_internal("E-Unexpected KREC", kRecordWriterName, st);
}

}  // namespace morvick
