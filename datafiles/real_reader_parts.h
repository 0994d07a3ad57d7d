// Pieces shared by the real-array data-record readers
// (datafiles/real_readers.h): the SPSE count record, the room checks with
// their explanations, the report of a data position outside its array,
// the position and value lists of SPSE storage, and the sinks that take
// values in walk order.
#ifndef MORVICK_DATAFILES_REAL_READER_PARTS_H
#define MORVICK_DATAFILES_REAL_READER_PARTS_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "datafiles/real_walk.h"
#include "runenv/positions.h"
#include "runenv/status.h"

namespace morvick::real_read {

// A failed read: the end of the file through QXEOFE, any other failure
// through QXRERR; then the trace of routine.
void report_read(int32_t unit, int32_t iostat, std::string_view routine, Status& st);

// Reads the SPSE count record [4 blanks, NNZ, KIND_INT, KIND_REAL, 80
// characters] and checks that both kinds are 4.
bool read_sparse_count(int32_t unit, std::string_view routine, int32_t& nnz, Status& st);

// The window ST(d)..ST(d)+N(d)-1 must lie in 1..D(d); otherwise the four
// lines "Not enough room in array ..." and "E-Not enough room in array".
bool window_fits(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                 Status& st);

// A vector of declared length dim must hold count values from start;
// otherwise the four lines and "E-Not enough room in array".
bool vector_fits(std::string_view routine, int64_t dim, int64_t start, Extents7View sizes,
                 int64_t count, Status& st);

// A record that puts data outside its array (a layout fault): one line
// naming the unit, the record's KREC and the value, then the internal
// error "E-Data position outside array".
void position_outside(int32_t unit, int32_t krec, int64_t value, std::string_view routine,
                      Status& st);

// Sizes the two SPSE lists for nnz entries (at least 1), after checking
// that the rest of the file can hold that many (8 bytes an entry); a
// count the file cannot hold is the end-of-file failure.
bool allocate_lists(int32_t unit, int64_t nnz, std::vector<int32_t>& ipos,
                    std::vector<float>& values, std::string_view routine, Status& st);

// The worker of RD1IRB.  After the checks of each record, hook (when
// given) sees the record's KREC and the entries it stored (from 0-based
// entry b, k of them) and may fail.
using RecordHook = std::function<bool(int32_t krec, int64_t b, int64_t k, Status& st)>;
void read_sparse_lists(int32_t unit, int64_t dim, std::span<int32_t> ipos,
                       std::span<float> values, int64_t first, int32_t& ntot,
                       const RecordHook* hook, Status& st);

// Value sinks for the sparse fill: element p (1-based, in walk order).
// Direct: the window is one contiguous run starting at out.
struct DirectSink {
  float* out;
  void zero(int64_t p, int64_t count) const {
    std::memset(out + (p - 1), 0, static_cast<std::size_t>(count) * 4);
  }
  void put(int64_t p, const float* v, int64_t count) const {
    std::memcpy(out + (p - 1), v, static_cast<std::size_t>(count) * 4);
  }
};
// Any window, through a cursor (elements come strictly in order).
struct CursorSink {
  real_walk::WriteCursor& cursor;
  void zero(int64_t, int64_t count) const { cursor.zero(count); }
  void put(int64_t, const float* v, int64_t count) const { cursor.put(v, count); }
};

// The entries pos[j..] (increasing positions 1..total) are placed at their
// elements from element *next on, with zeros in between; stops at the
// first entry that cannot be placed (a position not after the previous
// one, or beyond the window), zeroing the rest of the window.  Returns the
// entries placed; *next is the next element not yet written.
template <class Sink>
int64_t place_entries(const Sink& sink, const int32_t* pos, const float* val, int64_t count,
                      int64_t total, int64_t& next, bool& stuck) {
  int64_t j = 0;
  stuck = false;
  while (j < count && next <= total) {
    const int64_t q = pos[j];
    if (q < next || q > total) {
      stuck = true;
      break;
    }
    if (q > next) sink.zero(next, q - next);
    int64_t k = 1;  // a run of consecutive positions goes in one piece
    while (j + k < count && pos[j + k] == q + k && q + k <= total) ++k;
    sink.put(q, val + j, k);
    j += k;
    next = q + k;
  }
  return j;
}

// How many of the entries pos[0..count) can be placed in one contiguous
// run from element next on: they must increase, the first at or after
// next, all at most total.
inline int64_t placeable(const int32_t* pos, int64_t count, int64_t total, int64_t next) {
  // Usually every entry can be placed: check that first without a branch
  // per entry, and look for the first one that cannot only when needed.
  // (32-bit lanes: positions are 32-bit.)
  const int32_t top = sat32(total);
  uint32_t bad = count > 0 && (pos[0] < next || pos[0] > total) ? 1 : 0;
  for (int64_t i = 1; i < count; ++i) {
    bad += static_cast<uint32_t>(pos[i] <= pos[i - 1]) | static_cast<uint32_t>(pos[i] > top);
  }
  if (bad == 0) return count;
  int64_t j = 0;
  int64_t last = next - 1;
  while (j < count && pos[j] > last && pos[j] <= total) last = pos[j++];
  return j;
}

// Places the entries pos[0..j) (placeable from element next on) into the
// run out: zeros from next up to the last of them, values at theirs.  The
// run is done a piece at a time, each piece zeroed and given its values
// while it is in the first-level cache, so that each element's memory is
// written out once.
inline void fill_entries(float* out, const int32_t* pos, const float* val, int64_t j,
                         int64_t next) {
  if (j <= 0) return;
  constexpr int64_t kPiece = 4096;  // elements: 16 KiB
  const int64_t last = pos[j - 1];
  float* o = out - 1;
  int64_t i = 0;
  for (int64_t from = next; from <= last; from += kPiece) {
    const int64_t end = std::min(last + 1, from + kPiece);
    std::memset(o + from, 0, static_cast<std::size_t>(end - from) * 4);
    int64_t k = i;  // the entries of this piece: i..k-1
    while (k + 8 <= j && pos[k + 7] < end) k += 8;
    while (k < j && pos[k] < end) ++k;
    for (; i < k; ++i) o[pos[i]] = val[i];
  }
}

// The same into one contiguous run: the entries that can be placed are
// found first, their whole range is zeroed once and the values are
// scattered into it.
inline int64_t place_entries(const DirectSink& sink, const int32_t* pos, const float* val,
                             int64_t count, int64_t total, int64_t& next, bool& stuck) {
  const int64_t j = placeable(pos, count, total, next);
  stuck = j < count;
  fill_entries(sink.out, pos, val, j, next);
  if (j > 0) next = pos[j - 1] + 1;
  return j;
}

// The sparse fill of a large window that is one contiguous run, with
// helper threads: the entries of records read ahead are queued, and
// placed by the helpers a batch at a time while the next records are read
// (the reader has found them placeable; batches fill disjoint elements).
class ParallelSink {
 public:
  ParallelSink(float* out, int threads)
      : out_(out), helpers_(threads, real_walk::Helpers::Kind::new_ones) {}
  // Places pos[0..j) from element next on (fill_entries): queued when
  // later (the entries must then stay in place until their batch is
  // placed), else at once.
  void place(const int32_t* pos, const float* val, int64_t j, int64_t next, bool later) {
    if (later) {
      queued_.push_back({pos, val, j, next});
    } else {
      fill_entries(out_, pos, val, j, next);
    }
  }
  // Posts the entries queued as one batch; returns its number for wait
  // (0 when nothing was queued).
  uint64_t submit();
  // Waits until the batches up to number `batch` are placed (0: all).
  void wait(uint64_t batch) { helpers_.wait(batch); }
  // Elements p .. p+count-1 receive 0.
  void zero(int64_t p, int64_t count) const {
    std::memset(out_ + (p - 1), 0, static_cast<std::size_t>(count) * 4);
  }
  float* out() const { return out_; }
  real_walk::Helpers& helpers() { return helpers_; }

 private:
  struct Task {
    const int32_t* pos;
    const float* val;
    int64_t j;
    int64_t next;
  };
  float* out_;
  std::vector<Task> queued_;
  real_walk::Helpers helpers_;  // last: its jobs end before the rest goes
};

}  // namespace morvick::real_read

#endif
