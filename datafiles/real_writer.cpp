// The real-array writer: PUT7R, PUT7RE, PUT7RESS and the walk WR7RBSS with
// its chunk records (WR7RBSS1) and sparse chunk records (WR1IRB).
//
// The walk reads the caller's array run by run through a Layout
// (datafiles/real_walk.h): FULL chunks are filled by block copies, the
// counting and the sparse walks scan runs without a call per element, and
// SPSE records are written as soon as 3996 entries are gathered (the
// records-left counter is known from the count in advance).  The bytes
// written are those of the element-by-element walk.
#include "datafiles/real_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/creation_info.h"
#include "datafiles/real_walk.h"
#include "datafiles/record_checks.h"
#include "datafiles/set_info.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"

namespace morvick {

namespace {

using namespace real_walk;

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// SPSE chunk records [4 blanks, KREC, NTOT, K, K positions, K values] for
// count entries of the lists, K0 a record (one record of none when count
// is 0); KREC counts down from krec.  Several records leave in one
// gathered write.  Returns the I/O status.
int32_t write_sparse_records(int32_t unit, int64_t& krec, int32_t ntot, const int32_t* pos,
                             const float* val, int64_t count, int32_t k0) {
  constexpr std::size_t kMost = 128;
  std::array<std::array<int32_t, 3>, kMost> heads;
  std::array<std::array<io::OutBytes, 6>, kMost> items;
  std::array<std::span<const io::OutBytes>, kMost> records;
  int64_t at = 0;
  do {
    std::size_t r = 0;
    for (; r < kMost && (at < count || (count == 0 && r == 0)); ++r) {
      const int32_t k = static_cast<int32_t>(std::min<int64_t>(k0, count - at));
      heads[r] = {static_cast<int32_t>(krec--), ntot, k};
      const auto kk = static_cast<std::size_t>(k);
      items[r] = {io::bytes_of(kBlanks4), io::bytes_of(heads[r][0]), io::bytes_of(heads[r][1]),
                  io::bytes_of(heads[r][2]), io::bytes_of(std::span(pos + at, kk)),
                  io::bytes_of(std::span(val + at, kk))};
      records[r] = items[r];
      at += k;
    }
    if (int32_t e = io::write_records(unit, std::span(records).first(r))) return e;
  } while (at < count);
  return 0;
}

// The SPSE count record [4 blanks, NNZ, 4, 4, 80 blanks].
int32_t write_count_record(int32_t unit, int32_t nnz) {
  const int32_t kind = 4;
  const std::string blanks80(80, ' ');
  return io::write_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(nnz), io::bytes_of(kind),
                                 io::bytes_of(kind), io::bytes_of(std::string_view(blanks80))});
}

// Entries per SPSE chunk record: half the smaller record limit less 4.
bool sparse_capacity(std::string_view routine, int32_t& k0, Status& st) {
  int32_t li = 0;
  int32_t lr = 0;
  QXBNF1("mmrli", li, st);
  if (trace_failed(st, routine)) return false;
  QXBNF1("mmrlr", lr, st);
  if (trace_failed(st, routine)) return false;
  k0 = std::min(li, lr) / 2 - 4;
  TSTLEI(1, k0, "E 1 150", st);
  return !trace_failed(st, routine);
}

// Large writes only: the room of what follows, allocated at once.
void expect_large_write(int32_t unit, int64_t bytes) {
  if (bytes >= static_cast<int64_t>(io::kBufferBytes)) io::expect_bytes(unit, bytes);
}

// The debug options 214..218 force a split at dimension 1..5.
int forced_split_dimension() {
  for (int f = 1; f <= 5; ++f) {
    if (debg(213 + f) != 0) return f;
  }
  return 0;
}

// FULL chunks waiting to go out together: their position and value
// records leave in one gathered write, the values straight from where
// they lie (which must not change before flush).
class ChunkBatch {
 public:
  static constexpr std::size_t kMost = 64;
  explicit ChunkBatch(int32_t unit) : unit_(unit) { chunks_.reserve(kMost); }
  bool full() const { return chunks_.size() >= kMost; }
  // Room for the k values of the next chunk when they must be copied (of
  // at most `capacity` values a chunk).
  std::span<float> stage(int64_t k, int64_t capacity) {
    if (staging_.empty()) staging_.resize(kMost * static_cast<std::size_t>(capacity));
    const auto at = staged_;
    staged_ += static_cast<std::size_t>(k);
    return std::span<float>(staging_).subspan(at, static_cast<std::size_t>(k));
  }
  void add(int32_t kpos, const std::array<int32_t, 14>& pairs, int32_t kval,
           std::span<const float> values) {
    chunks_.push_back({kpos, pairs, kval, values});
  }
  // The I/O status of the write.
  int32_t flush() {
    if (chunks_.empty()) return 0;
    items_.resize(2 * chunks_.size());
    records_.resize(2 * chunks_.size());
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      const Chunk& c = chunks_[i];
      items_[2 * i] = {io::bytes_of(kBlanks4), io::bytes_of(c.kpos), io::bytes_of(std::span(c.pairs))};
      items_[2 * i + 1] = {io::bytes_of(kBlanks4), io::bytes_of(c.kval), io::bytes_of(c.values)};
      records_[2 * i] = items_[2 * i];
      records_[2 * i + 1] = items_[2 * i + 1];
    }
    chunks_.clear();
    staged_ = 0;
    return io::write_records(unit_, records_);
  }

 private:
  struct Chunk {
    int32_t kpos;
    std::array<int32_t, 14> pairs;
    int32_t kval;
    std::span<const float> values;
  };
  int32_t unit_;
  std::vector<Chunk> chunks_;
  std::vector<std::array<io::OutBytes, 3>> items_;
  std::vector<std::span<const io::OutBytes>> records_;
  std::vector<float> staging_;
  std::size_t staged_ = 0;
};

// The values of a batch's chunks that do not lie in place, for a window of
// the caller's array with helper threads: noted as the chunks are planned,
// given to the helpers once the batch is full and taken while the batch
// before goes out (a value at a time through a map is slower than the
// write).  Otherwise, or for an array made by pieces, taken at once.
class LaterTakes {
 public:
  explicit LaterTakes(Helpers* helpers)
      : helpers_(helpers != nullptr && helpers->threads() > 0 ? helpers : nullptr) {}
  LaterTakes(const LaterTakes&) = delete;
  LaterTakes& operator=(const LaterTakes&) = delete;
  // Jobs still out are waited for: they fill room that goes with the batch.
  ~LaterTakes() {
    if (!jobs_.empty()) finish();
  }

  // Whether values are taken later (by helpers).
  bool later() const { return helpers_ != nullptr; }
  // The next out.size() values of src into out, now or later (src moves
  // past them at once).
  template <class Source>
  void take(Source& src, std::span<float> out) {
    const auto k = static_cast<int64_t>(out.size());
    if constexpr (std::is_same_v<Source, ReadCursor>) {
      if (helpers_ != nullptr) {
        if (!walk_) walk_.emplace(src);
        pending_.push_back({src.done(), out});
        src.seek(src.done() + std::min(k, src.total_left()));
        return;
      }
    }
    src.take(out.data(), k);
  }
  // The values noted go to the helpers, a few chunks to a job.
  void start() {
    constexpr std::size_t kChunksPerJob = 8;
    posting_.clear();
    for (std::size_t first = 0; first < pending_.size(); first += kChunksPerJob) {
      const std::size_t last = std::min(pending_.size(), first + kChunksPerJob);
      posting_.emplace_back([this, first, last] {
        ReadCursor c = *walk_;
        for (std::size_t i = first; i < last; ++i) {
          c.seek(pending_[i].from);
          c.take(pending_[i].out.data(), static_cast<int64_t>(pending_[i].out.size()));
        }
      });
    }
    const uint64_t first = helpers_->post_all(posting_);
    for (std::size_t j = 0; j < posting_.size(); ++j) jobs_.push_back(first + j);
  }
  // Every value noted taken (jobs nobody has taken are run here); nothing
  // to do when values were taken at once.
  void finish() {
    for (const uint64_t job : jobs_) helpers_->wait(job);
    jobs_.clear();
    pending_.clear();
  }

 private:
  struct Pending {
    int64_t from;  // the walk's element of the first value
    std::span<float> out;
  };
  Helpers* helpers_;
  std::optional<ReadCursor> walk_;  // a cursor over the same walk, for the jobs
  std::vector<Pending> pending_;
  std::vector<uint64_t> jobs_;
  std::vector<std::function<void()>> posting_;  // start()'s jobs as they are posted
};

// The next k values of the walk: in place when they lie back to back in
// the array, otherwise copied into temp.
template <class Source>
std::span<const float> next_values(Source& src, std::vector<float>& temp, int64_t k) {
  k = std::clamp<int64_t>(k, 0, src.total_left());
  if (const float* p = src.next_block(k)) return {p, static_cast<std::size_t>(k)};
  src.take(temp.data(), k);
  return {temp.data(), static_cast<std::size_t>(k)};
}

// WR7RBSS1; with a batch the chunk's records join it instead of going out
// at once.
void run_step(ChunkBatch* batch, std::string_view action, int32_t unit, int32_t split_level,
              int64_t nsplit, int64_t& run_first, int64_t& run_last, int64_t& krec, int64_t& left,
              int64_t& in_run, int64_t capacity, std::span<const float> temp, int64_t& temp_pos,
              Extents7View n, Extents7View current, Extents7View start, Status& st) {
  constexpr std::string_view me = "WR7RBSS1";
  const bool level_ok = split_level >= 0 && split_level <= 6;
  const std::size_t s = level_ok ? static_cast<std::size_t>(split_level) : 0;
  if (fequal(action, "st")) {
    if (!level_ok) return fail_internal(R"(E-Unexpected KDIM for "st")", me, st);
    left = n[s];
    run_first = start[s];
    in_run = std::min<int64_t>(nsplit, left);
    run_last = run_first + in_run - 1;
    return;
  }
  if (!fequal(action, "end")) {
    return fail_internal("E-Unexpected ACTION: " + std::string(action), me, st);
  }
  if (!level_ok) return fail_internal(R"(E-Unexpected KDIM for "end")", me, st);
  std::array<int32_t, 14> pairs{};
  for (std::size_t k = 0; k < 7; ++k) {
    if (k < s) {
      pairs[2 * k] = 1;
      pairs[2 * k + 1] = n[k];
    } else if (k == s) {
      pairs[2 * k] = sat32(run_first - start[s] + 1);
      pairs[2 * k + 1] = sat32(run_last - start[s] + 1);
    } else {
      pairs[2 * k] = current[k];
      pairs[2 * k + 1] = current[k];
    }
  }
  const int32_t kpos = sat32(krec);
  if (temp_pos > capacity || temp_pos > static_cast<int64_t>(temp.size())) {
    // (The position record goes out first, as the records are written in turn.)
    if (batch == nullptr) {
      (void)io::write_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(kpos),
                                    io::bytes_of(std::span(pairs))});
    }
    return fail_internal("E-TempAPos too large", me, st);
  }
  const int32_t kval = sat32(krec - 1);
  const std::span<const float> values =
      temp.first(static_cast<std::size_t>(std::max<int64_t>(temp_pos, 0)));
  if (batch != nullptr) {
    batch->add(kpos, pairs, kval, values);
  } else {
    int32_t r = io::write_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(kpos),
                                        io::bytes_of(std::span(pairs))});
    if (r == 0) {
      r = io::write_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(kval), io::bytes_of(values)});
    }
    if (r != 0) {
      QXWERR(unit, r, st);
      PERET(me);
      return;
    }
  }
  krec -= 2;
  left -= in_run;
  if (left > 0) {
    run_first = run_last + 1;
    in_run = std::min(nsplit, left);
    run_last = run_first + in_run - 1;
  }
  temp_pos = 0;
}

// After a batch of FULL chunks has gone out: a source that makes its
// values may reuse their room (an array's window has nothing to do).
void released(ReadCursor&) {}

// What the phases of the FULL writer share: the array's section, the
// chunk plan, the values to write and the records left to write.  src
// walks the values (a ReadCursor over the caller's array, or the pieces of
// an array made on demand).
template <class Source>
struct FullWrite {
  int32_t unit;
  Extents7View start, n;
  int64_t c;  // the most values of one chunk
  Source& src;
  std::vector<float>& temp;
  ChunkPlan plan;
  int64_t& krec;  // records left after the size record
  Helpers* helpers;  // for the values not in place (none: taken here)
};

// A single chunk: every value the walk visits (at most C of them).
template <class Source>
void write_single_chunk(const FullWrite<Source>& w, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  const std::span<const float> values = next_values(w.src, w.temp, w.c);
  std::array<int32_t, 14> pairs{};
  for (std::size_t d = 0; d < 7; ++d) {
    pairs[2 * d] = 1;
    pairs[2 * d + 1] = w.n[d];
  }
  const int32_t two = 2;
  const int32_t one = 1;
  int32_t r = io::write_record(w.unit, {io::bytes_of(kBlanks4), io::bytes_of(two),
                                        io::bytes_of(std::span(pairs))});
  if (r == 0) {
    r = io::write_record(w.unit, {io::bytes_of(kBlanks4), io::bytes_of(one), io::bytes_of(values)});
  }
  if (r != 0) {
    QXWERR(w.unit, r, st);
    PERET(me);
  }
}

// Chunks: for every setting of the dimensions above s (the last slowest),
// runs of at most NSPLIT indices of dimension s, each holding the whole of
// the dimensions below s.
template <class Source>
void write_chunk_runs(const FullWrite<Source>& w, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  const int s = w.plan.split;
  const int64_t nsplit = w.plan.nsplit;
  const Extents7View n = w.n;
  const std::size_t si = static_cast<std::size_t>(s - 1);
  int64_t inner = 1;
  bool inner_empty = false;
  for (std::size_t d = 0; d < si; ++d) {
    inner *= n[d] > 0 ? n[d] : 1;
    inner_empty = inner_empty || n[d] <= 0;
  }
  Extents7 current{1, 1, 1, 1, 1, 1, 1};
  bool outer_empty = false;
  for (std::size_t d = si + 1; d < 7; ++d) outer_empty = outer_empty || n[d] <= 0;
  const int64_t en = static_cast<int64_t>(w.start[si]) + n[si] - 1;
  int64_t run_first = 0;
  int64_t run_last = 0;
  int64_t left = 0;
  int64_t in_run = 0;
  int64_t temp_pos = 0;
  // Chunks whose values lie in place in the array go out in batches.
  // With values taken later, two batches: while one goes out, the helpers
  // take the values of the next one.
  std::array<ChunkBatch, 2> batches{ChunkBatch(w.unit), ChunkBatch(w.unit)};
  std::array<LaterTakes, 2> takes{LaterTakes(w.helpers), LaterTakes(w.helpers)};
  std::size_t now = 0;     // the batch being filled
  bool waiting = false;    // the other one is full and not yet out
  auto write_out = [&](std::size_t b) {
    takes[b].finish();
    if (int32_t r = batches[b].flush()) {
      QXWERR(w.unit, r, st);
      PERET("WR7RBSS1");
      PERET(me);
      return false;
    }
    released(w.src);
    return true;
  };
  auto flush = [&]() {
    if (!takes[now].later()) return write_out(now);
    takes[now].start();
    if (waiting && !write_out(1 - now)) return false;
    waiting = true;
    now = 1 - now;
    return true;
  };
  // Every batch out.  (On a return before, each LaterTakes waits for its
  // jobs as it goes, before the batches whose room they fill.)
  auto flush_all = [&]() {
    if (!flush()) return false;
    if (!waiting) return true;
    waiting = false;
    return write_out(1 - now);
  };
  while (!outer_empty) {
    if (n[si] >= 1) {
      WR7RBSS1("st", w.unit, s - 1, nsplit, run_first, run_last, w.krec, left, in_run, w.c,
               w.temp, temp_pos, n, current, w.start, st);
      if (trace_failed(st, me)) return;
      while (true) {
        // A chunk never holds more than C values (NSPLIT is chosen so).
        const int64_t want = std::min(inner_empty ? 0 : inner * in_run, w.src.total_left());
        std::span<const float> values;
        if (const float* p = w.src.next_block(std::min(want, w.c))) {
          values = {p, static_cast<std::size_t>(std::min(want, w.c))};  // in place
        } else {
          const std::span<float> staged = batches[now].stage(std::min(want, w.c), w.c);
          takes[now].take(w.src, staged);
          values = staged;
        }
        temp_pos = static_cast<int64_t>(values.size());
        const int64_t this_last = run_last;
        run_step(&batches[now], "end", w.unit, s - 1, nsplit, run_first, run_last, w.krec, left,
                 in_run, w.c, values, temp_pos, n, current, w.start, st);
        if (trace_failed(st, me)) return;
        if (batches[now].full() && !flush()) return;
        if (left == 0) {
          if (this_last != en) {
            return fail_internal("E-I" + std::to_string(s) + "/EN" + std::to_string(s) + " error",
                                 me, st);
          }
          break;
        }
      }
    }
    // Next setting of the dimensions above s.
    std::size_t d = si + 1;
    for (; d < 7; ++d) {
      if (++current[d] <= n[d]) break;
      current[d] = 1;
    }
    if (d == 7) break;
  }
  if (!flush_all()) return;
  if (w.krec != 0) {
    QXTO1(R"(Expect KREC=0 but KREC=%i.)", "", sat32(w.krec), st);
    if (trace_failed(st, me)) return;
    fail_internal("E-Unexpected KREC", me, st);
  }
}

// FULL storage: size record, then chunks through WR7RBSS1.
template <class Source>
void write_full(int32_t unit, Extents7View start, Extents7View n, int64_t c, Source& src,
                Helpers* helpers, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  const ChunkPlan plan = plan_chunks(n, c, forced_split_dimension());
  const int64_t t = add_sat(mul_sat(2, plan.chunks), 1);
  if (t > kMaxInt32) {
    QXTO1(R"(\n Too many data records (%i or more) for one array.)", "", kMaxInt32, st);
    if (trace_failed(st, me)) return;
    return fail_internal("E-Too many data records", me, st);
  }

  std::vector<float> temp(static_cast<std::size_t>(c));
  const int32_t t32 = static_cast<int32_t>(t);
  const int32_t seven = 7;
  if (int32_t r = io::write_record(unit, {io::bytes_of(kBlanks4), io::bytes_of(t32),
                                          io::bytes_of(seven), io::bytes_of(n)})) {
    QXWERR(unit, r, st);
    PERET(me);
    return;
  }
  int64_t krec = t - 1;
  // Each chunk: a position record of 72 bytes and a value record of 16
  // besides its values.
  expect_large_write(unit, add_sat(mul_sat(plan.chunks, 88), mul_sat(product_sat(n), 4)));
  const FullWrite<Source> w{unit, start, n, c, src, temp, plan, krec, helpers};
  if (plan.split == 0) return write_single_chunk(w, st);
  write_chunk_runs(w, st);
}

// The start of SPSE storage: the count record, and K0, the entries of a
// chunk record; false after a failure (traced).
bool start_sparse(int32_t unit, int32_t nnz, int32_t& k0, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  if (int32_t r = write_count_record(unit, nnz)) {
    QXWERR(unit, r, st);
    PERET(me);
    return false;
  }
  if (!sparse_capacity("WR1IRB", k0, st)) {
    PERET(me);
    return false;
  }
  return true;
}

// The nonzero values met must be those counted.
bool sparse_count_ok(int64_t found, int64_t nnz, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  if (found == nnz) return true;
  QXTO2I(R"( Bad count of non-zero values. Found %i)", R"( but expected %i.)", sat32(found),
         sat32(nnz), st);
  if (!trace_failed(st, me)) fail_internal("E-Bad NUMNZThisHA count", me, st);
  return false;
}

// The end of SPSE storage: the I/O status of the chunk records' writes
// reported, every record written (KREC run down to 0).
void end_sparse(int32_t unit, int32_t failure, int64_t krec, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  if (failure != 0) {
    QXWERR(unit, failure, st);
    PERET("WR1IRB");
    PERET(me);
    return;
  }
  TSTEQI(sat32(krec), 0, "E 4 210", st);
  if (trace_failed(st, "WR1IRB")) PERET(me);
}

// The buffers of the SPSE writer, kept between calls (so that large
// arrays do not take fresh pages every time): the images of the chunks of
// records in the helpers' ring and of one chunk made here, this thread's
// nonzeros of one block and the counts of the blocks (when the caller did
// not count them).
struct SparseWriterLists {
  std::vector<int32_t> image;
  std::vector<int32_t> pos;
  std::vector<float> val;
  std::vector<int64_t> blocks;
};

// The blocks of the walk the SPSE writer's count keeps: their elements,
// and how many a walk of `total` elements has.
int64_t sparse_block() { return std::max<int64_t>(real_walk_tuning().write_segment, 1); }
std::size_t sparse_blocks(int64_t total) {
  return static_cast<std::size_t>((total + sparse_block() - 1) / sparse_block());
}

// How many chunks helpers may make ahead of the writer.
constexpr int64_t kSlots = SegmentRing::kSlots;
// The records of a chunk take about this many bytes (at least one record).
constexpr int64_t kChunkBytes = int64_t{2} << 20;
// How long a helper naps while the ring is full (the writer needs longer
// than that to write a chunk).
constexpr auto kNap = std::chrono::microseconds(50);

// SPSE storage: the count record, then chunk records of at most K0
// entries, record r holding entries r * K0 on.  The count of every block
// of the walk (write_segment elements) tells where its nonzeros go, so the
// records are made in their final form, a chunk of them at a time, by
// helper threads for a large walk (through a real_walk::SegmentRing) while
// the chunks made are written in order, each in one gathered write from
// its image.  A chunk's records start from the first block holding their
// first entry; every block met is gathered whole, and its nonzeros must be
// those counted.  The helper threads are the caller's when it gives them
// (those that counted), else made here.
class SparseWrite {
 public:
  SparseWrite(int32_t unit, int64_t nnz, const float* base, const Layout& layout,
              const std::vector<int64_t>* blocks, Helpers* helpers, Status& st)
      : unit_(unit), nnz_(nnz), nnz32_(sat32(nnz)), base_(base), layout_(layout),
        counted_(blocks), given_(helpers), st_(st) {}

  void run() {
    if (!start_sparse(unit_, nnz32_, k0_, st_)) return;
    std::optional<Helpers> own;
    total_ = layout_.total();
    Helpers& helpers =
        given_ != nullptr ? *given_ : own.emplace(is_large(total_) ? helper_threads() : 0);
    lists_ = &ctx().part<SparseWriterLists>();
    count_blocks(helpers);
    if (!sparse_count_ok(starts_[blocks_.size()], nnz_, st_)) return;
    if (nnz_ == 0) {
      // One record of no entries.
      int64_t krec = 1;
      const int32_t failure = write_sparse_records(unit_, krec, 0, nullptr, nullptr, 0, k0_);
      return end_sparse(unit_, failure, krec, st_);
    }
    make_room();
    // Records of 24 bytes besides their entries (lengths, blanks, KREC,
    // NTOT, K).
    expect_large_write(unit_, add_sat(mul_sat(records_, 24), mul_sat(nnz_, 8)));
    SegmentRing ring(chunks_);
    ring_ = &ring;
    for (int t = 0; t < helpers.threads(); ++t) helpers.post([this] { help(); });
    int64_t krec = records_;
    int32_t failure = 0;
    int32_t* here = lists_->image.data() + kSlots * room_;
    for (int64_t j = 0; j < chunks_ && failure == 0; ++j) {
      int64_t unused = 0;
      const int32_t* chunk = here;
      if (ring.take(j, unused)) {
        chunk = lists_->image.data() + static_cast<int64_t>(SegmentRing::slot_of(j)) * room_;
      } else {
        make_chunk(j, here, lists_->pos.data(), lists_->val.data(), nullptr);
      }
      if (bad_found_.load(std::memory_order_acquire) != kNone) break;
      failure = write_chunk(j, chunk, krec);
      ring.release(j + 1);
    }
    stop_.store(true, std::memory_order_relaxed);
    helpers.wait();
    const int64_t bad = bad_found_.load(std::memory_order_acquire);
    if (bad != kNone && !sparse_count_ok(bad, nnz_, st_)) return;
    end_sparse(unit_, failure, krec, st_);
  }

 private:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

  // The counts of the blocks, the caller's when it counted them with the
  // same blocks, else counted here; and where each block's entries start.
  void count_blocks(Helpers& helpers) {
    block_ = sparse_block();
    const std::size_t n = sparse_blocks(total_);
    if (counted_ != nullptr && counted_->size() == n) {
      blocks_ = *counted_;
    } else {
      lists_->blocks.assign(n, 0);
      count_walk(base_, layout_, std::numeric_limits<int64_t>::max(), helpers, lists_->blocks,
                 block_);
      blocks_ = lists_->blocks;
    }
    starts_.resize(n + 1);
    starts_[0] = 0;
    for (std::size_t b = 0; b < n; ++b) starts_[b + 1] = starts_[b] + blocks_[b];
  }

  // The records, the chunks and the room of their images: the slots' and
  // then this thread's; this thread's lists of one block.
  void make_room() {
    records_ = (nnz_ - 1) / k0_ + 1;
    words_ = 4 + 2 * int64_t{k0_};
    per_chunk_ = std::max<int64_t>(1, kChunkBytes / (4 * words_));
    chunks_ = (records_ + per_chunk_ - 1) / per_chunk_;
    room_ = std::min(per_chunk_, records_) * words_;
    const auto image = static_cast<std::size_t>((kSlots + 1) * room_);
    if (lists_->image.size() < image) lists_->image.resize(image);
    const auto list = static_cast<std::size_t>(std::min(block_, total_) + 16);
    if (lists_->pos.size() < list) {
      lists_->pos.resize(list);
      lists_->val.resize(list);
    }
  }

  // Entries in record r.
  int64_t entries(int64_t r) const { return std::min<int64_t>(k0_, nnz_ - r * k0_); }

  // The nonzeros of block b into lists (room for a block and 16 more);
  // returns how many.
  int64_t gather_block(int64_t b, int32_t* pos, float* val) const {
    constexpr int64_t kPiece = int64_t{1} << 14;
    ReadCursor c(base_, layout_);
    c.seek(b * block_);
    int64_t cnt = 0;
    for (int64_t left = std::min(block_, total_ - b * block_); left > 0; left -= kPiece) {
      c.visit(std::min(left, kPiece), [&](const float* v, int64_t m) {
        cnt += gather_nonzero(v, m, c.done() + 1, pos + cnt, val + cnt);
      });
    }
    return cnt;
  }

  // The records of chunk j in their final form at image: [4 blanks, KREC,
  // NTOT, K, K positions, K values] each, K0 entries apart.  Stops early
  // once the writer has reached the chunk (ring given), or at a block whose
  // nonzeros are not those counted (then kept in bad_found_).
  void make_chunk(int64_t j, int32_t* image, int32_t* pos, float* val,
                  const SegmentRing* ring) {
    const int64_t r0 = j * per_chunk_;
    const int64_t r1 = std::min(records_, r0 + per_chunk_);
    for (int64_t r = r0; r < r1; ++r) {
      int32_t* body = image + (r - r0) * words_;
      std::memcpy(body, kBlanks4.data(), 4);
      body[1] = static_cast<int32_t>(records_ - r);
      body[2] = nnz32_;
      body[3] = static_cast<int32_t>(entries(r));
    }
    const int64_t e0 = r0 * k0_;
    const int64_t e1 = std::min(nnz_, r1 * k0_);
    // The block holding entry e0 (blocks of no nonzeros before it passed).
    auto b = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), e0) - starts_.begin() - 1);
    for (; b < blocks_.size() && starts_[b] < e1; ++b) {
      if (blocks_[b] == 0) continue;
      if (ring != nullptr && ring->passed(j)) return;
      const int64_t got = gather_block(static_cast<int64_t>(b), pos, val);
      if (got != blocks_[b]) {
        int64_t none = kNone;
        bad_found_.compare_exchange_strong(none, nnz_ - blocks_[b] + got,
                                           std::memory_order_acq_rel);
        return;
      }
      const int64_t first = starts_[b];
      const int64_t end = std::min(e1, first + got);
      for (int64_t x = std::max(e0, first); x < end;) {
        const int64_t r = x / k0_;
        const int64_t q = x - r * k0_;
        const int64_t k = std::min(end - x, k0_ - q);
        int32_t* body = image + (r - r0) * words_;
        const auto bytes = static_cast<std::size_t>(4 * k);
        std::memcpy(body + 4 + q, pos + (x - first), bytes);
        std::memcpy(body + 4 + entries(r) + q, val + (x - first), bytes);
        x += k;
      }
    }
  }

  // A helper thread: claims chunks within the ring and makes them in
  // their slots.
  void help() {
    SegmentRing& ring = *ring_;
    const int late_us = Helpers::late_us();
    const auto list = static_cast<std::size_t>(std::min(block_, total_) + 16);
    std::unique_ptr<int32_t[]> pos(new int32_t[list]);
    std::unique_ptr<float[]> val(new float[list]);
    while (!stop_.load(std::memory_order_relaxed)) {
      int64_t j = 0;
      const SegmentRing::Claim claim = ring.claim(j);
      if (claim == SegmentRing::Claim::none) return;
      if (claim == SegmentRing::Claim::full) {
        // A nap, not a wait on the writer, which would then have to wake
        // this thread (a system call, and on a busy machine often its own
        // processor given away).
        std::this_thread::sleep_for(kNap);
        continue;
      }
      if (!ring.start(j)) continue;
      if (late_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(late_us));
      make_chunk(j, lists_->image.data() + static_cast<int64_t>(SegmentRing::slot_of(j)) * room_,
                 pos.get(), val.get(), &ring);
      ring.finish(j, 0);
    }
  }

  // The records of chunk j from its image, KREC run down; the I/O status.
  int32_t write_chunk(int64_t j, const int32_t* image, int64_t& krec) {
    const int64_t r0 = j * per_chunk_;
    const int64_t r1 = std::min(records_, r0 + per_chunk_);
    items_.clear();
    for (int64_t r = r0; r < r1; ++r) {
      const auto words = static_cast<std::size_t>(4 + 2 * entries(r));
      items_.push_back(io::bytes_of(std::span(image + (r - r0) * words_, words)));
    }
    records_of_.clear();
    for (const io::OutBytes& item : items_) records_of_.push_back(std::span(&item, 1));
    krec -= r1 - r0;
    return io::write_records(unit_, records_of_);
  }

  const int32_t unit_;
  const int64_t nnz_;
  const int32_t nnz32_;
  const float* const base_;
  const Layout& layout_;
  const std::vector<int64_t>* const counted_;
  Helpers* const given_;
  Status& st_;
  int32_t k0_ = 0;  // the most entries of a record
  SparseWriterLists* lists_ = nullptr;
  int64_t total_ = 0, block_ = 1;
  std::span<const int64_t> blocks_;  // nonzeros of each block
  std::vector<int64_t> starts_;       // the first entry of each block, then nnz
  int64_t records_ = 0, words_ = 0, per_chunk_ = 1, chunks_ = 0;
  int64_t room_ = 0;  // words of one chunk's image
  SegmentRing* ring_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> bad_found_{kNone};  // the nonzeros found, when not those counted
  std::vector<io::OutBytes> items_;
  std::vector<std::span<const io::OutBytes>> records_of_;
};

void write_sparse(int32_t unit, int64_t nnz, const float* base, const Layout& layout,
                  const std::vector<int64_t>* blocks, Helpers* helpers, Status& st) {
  SparseWrite(unit, nnz, base, layout, blocks, helpers, st).run();
}

// The largest count of nonzero values with which an array of sizes n is
// written SPSE: count / P at most the density threshold (P, the product of
// the sizes, in floating point) and P below 2^31; -1 when none is.
int64_t sparse_limit(Extents7View n, float density) {
  double size = 1.0;
  for (int32_t x : n) size *= static_cast<double>(x);
  const double limit = static_cast<double>(density);
  if (size == 0.0 || !(size < 2147483648.0)) return -1;
  if (size < 0.0) return limit >= 0.0 ? std::numeric_limits<int64_t>::max() : -1;
  auto sparse = [&](int64_t count) { return static_cast<double>(count) / size <= limit; };
  int64_t l = static_cast<int64_t>(std::floor(std::clamp(limit, -1.0, 2.0) * size));
  l = std::max<int64_t>(l, -1);
  while (sparse(l + 1)) ++l;
  while (l >= 0 && !sparse(l)) --l;
  return l;
}

// Every value of the walk from src to the same element of dst's walk.
void copy_walk(ReadCursor& src, WriteCursor& dst) {
  std::array<float, 4096> buffer;
  while (src.total_left() > 0) {
    const int64_t k = std::min<int64_t>(src.total_left(), buffer.size());
    src.take(buffer.data(), k);
    dst.put(buffer.data(), k);
  }
}

bool count_modes_ok(bool count, bool sparse, bool copy, bool copy7) {
  return static_cast<int>(count) + static_cast<int>(sparse) + static_cast<int>(copy) +
             static_cast<int>(copy7) <=
         1;
}

// The walk of WR7RBSS.  In counting mode the count may stop as soon as
// it exceeds count_limit (the caller then only knows it is larger).  The
// count and the SPSE write of a large window run on the helper threads
// given (nullptr: on threads of their own).
void walk(int32_t unit, std::string_view access, Extents7View d, std::span<const float> array,
          Extents7View start, Extents7View n, bool copy, int64_t dim_out_array,
          std::span<float> out_array, int64_t out_start, std::string_view copy_style,
          Extents7View g, bool copy7, std::span<float> target, Extents7View t,
          Extents7View map_count, std::span<const int32_t> map_subsets, const SetTableView& subsets,
          bool count, bool sparse, int64_t& num_nz, int64_t count_limit, Helpers* helpers,
          std::vector<int64_t>* blocks, Status& st) {
  constexpr std::string_view me = "WR7RBSS";
  if (!fequal(access, "seq")) {
    return fail_internal("E-Unexpected access type. Expect sequential here", me, st);
  }
  if (!count_modes_ok(count, sparse, copy, copy7)) {
    return fail_internal("E-Conflicting options selected", me, st);
  }
  const bool full = !count && !sparse && !copy && !copy7;
  if (count) num_nz = 0;

  int32_t mmrecl = 0;
  QXBNF1("mmrlr", mmrecl, st);
  if (trace_failed(st, me)) return;
  const int64_t p = product_sat(n);
  const int64_t c = p == 0 ? 1 : std::min<int64_t>(p, static_cast<int64_t>(mmrecl) - 4);
  if ((full || sparse) && c < 1) {
    QXTO2I(R"(SizeToWrite=%i,)", R"( MMRECL=%i)", sat32(p), mmrecl, st);
    if (trace_failed(st, me)) return;
    return fail_internal("E-MMRECL too small", me, st);
  }
  if (sparse && p > kMaxInt32) {
    return fail_internal("E-Array too large for SPSE storage", me, st);
  }

  // Subset maps: mapped dimensions start at 1; at most 60 entries.
  for (std::size_t k = 0; k < 7; ++k) {
    if (map_count[k] != 0 && start[k] != 1) {
      return fail_internal("E-Unexpected STx value", me, st);
    }
  }
  WindowIndex w;
  if (!mapped_window(me, d, start, n, map_count, map_subsets, subsets, array.size(), w, st))
    return;
  const Strides7 ds = strides_of(d);
  const Layout from(w, ds);
  ReadCursor src(array.data(), from);

  if (full) {
    // Helpers take the values that do not lie in place in a large window.
    std::optional<Helpers> own;
    if ((helpers == nullptr || helpers->threads() == 0) &&
        from.inner_kind() != Layout::Kind::contiguous && is_large(from.total())) {
      helpers = &own.emplace(helper_threads());
    }
    return write_full(unit, start, n, c, src, helpers, st);
  }
  if (sparse) return write_sparse(unit, num_nz, array.data(), from, blocks, helpers, st);

  if (count) {
    if (helpers == nullptr) {
      num_nz = count_walk(array.data(), from, count_limit);
      return;
    }
    // By the SPSE writer's blocks when it is to use them.
    std::span<int64_t> by_block;
    if (blocks != nullptr) {
      blocks->assign(sparse_blocks(from.total()), 0);
      by_block = *blocks;
    }
    num_nz = count_walk(array.data(), from, count_limit, *helpers, by_block, sparse_block());
    return;
  }

  if (copy) {
    const bool gaps = fequal(copy_style, "gaps");
    if (!gaps && !fequal(copy_style, "nogaps")) {
      return fail_internal("E-Unexpected CopyStyle: " + std::string(copy_style), me, st);
    }
    int64_t places = p;
    if (gaps) {
      for (std::size_t k = 0; k < 7; ++k) {
        if (n[k] > g[k] || g[k] > d[k]) return fail_internal("E-OutAD size problem", me, st);
      }
      places = product_sat(g);
    }
    if (p > 0 && dim_out_array < add_sat(out_start, places) - 1) {
      QXTO2I(R"(DimOutArray=%i and)", R"( OutArrayStartPos=%i)", sat32(dim_out_array),
             sat32(out_start), st);
      if (trace_failed(st, me)) return;
      QXTO1(R"( So not enough room for array of size %i.)", "", sat32(places), st);
      if (trace_failed(st, me)) return;
      return fail_internal("E-DimOutArray is too small", me, st);
    }
    if (w.total == 0) return;
    if (out_start < 1) return fail_internal("E-Unexpected OutArrayStartPos", me, st);
    if (static_cast<uint64_t>(dim_out_array) > out_array.size()) {
      return fail_internal("E-Storage smaller than its declared size", me, st);
    }
    if (!gaps) {
      src.take(out_array.data() + (out_start - 1), w.total);
      return;
    }
    const Strides7 gs = strides_of(g);
    if (!check_inside(me, w, g, gs, out_start - 1, static_cast<std::size_t>(dim_out_array),
                      "E-OutAD size problem", st))
      return;
    const Layout image(w, gs, out_start - 1);
    WriteCursor dst(out_array.data(), image);
    return copy_walk(src, dst);
  }

  // copy7: the target has the extents of the array.
  for (std::size_t k = 0; k < 7; ++k) {
    if (t[k] != d[k]) return fail_internal("E-Dims do not matck - CopyTo7DimArray case", me, st);
  }
  if (!check_inside(me, w, d, ds, 0, target.size(), "E-Storage index outside array", st)) return;
  WriteCursor dst(target.data(), from);
  copy_walk(src, dst);
}

// ---- Arrays made on demand ----------------------------------------------------

// The room of PieceReader's two buffers, kept between arrays (so that
// each array does not take fresh pages).
struct PieceBuffers {
  std::array<std::vector<float>, 2> values;
};

// The values of an array made by pieces, walked as a ReadCursor walks an
// array held whole.  They are made into one of two buffers of two
// megabytes and handed out in place.  The FULL writer's batches point into
// the buffers, so the walk moves on to the other buffer (made from the
// position reached) when the next values are not in this one, and a
// buffer is made anew only once the batches that point into it have gone
// out (released): a buffer holds more values than a batch takes.
class PieceReader {
 public:
  PieceReader(const ArrayPieces& fill, int64_t total) : fill_(fill), total_(total) {
    const auto size = static_cast<std::size_t>(std::clamp<int64_t>(total, 1, kBufferValues));
    PieceBuffers& room = ctx().part<PieceBuffers>();
    for (std::size_t k = 0; k < 2; ++k) {
      if (room.values[k].size() < size) room.values[k].resize(size);
      buffers_[k].values = std::span(room.values[k]).first(size);
    }
  }

  int64_t total_left() const { return total_ - done_; }
  // From the start again (what the buffers hold is kept).
  void rewind() {
    done_ = 0;
    release();
  }

  // The nonzero values, or a count above limit once it exceeds it (the
  // rest is not made).
  int64_t count_nonzero_values(int64_t limit) {
    int64_t count = 0;
    for (int64_t at = 0; at < total_ && count <= limit;) {
      const std::span<const float> v = made_from(at);
      count += count_nonzero(v.data(), static_cast<int64_t>(v.size()));
      at += static_cast<int64_t>(v.size());
    }
    return count;
  }

  // Every value in order, a buffer at a time: f(values, position of the
  // first from 1).
  template <class F>
  void visit_all(F&& f) {
    for (int64_t at = 0; at < total_;) {
      const std::span<const float> v = made_from(at);
      f(v, at + 1);
      at += static_cast<int64_t>(v.size());
    }
  }

  // As ReadCursor: the next k values in place; nullptr when neither buffer
  // holds them and neither may be made anew yet.
  const float* next_block(int64_t k) {
    if (k <= 0 || k > total_left()) return nullptr;
    if (!holds(buffers_[current_], k)) {
      Buffer& other = buffers_[1 - current_];
      if (!holds(other, k)) {
        if (other.pinned) return nullptr;
        make(other, done_);
      }
      current_ = 1 - current_;
    }
    Buffer& b = buffers_[current_];
    const float* p = b.values.data() + (done_ - b.first);
    done_ += k;
    b.pinned = true;
    return p;
  }
  // The next count values into out (made straight into it).
  void take(float* out, int64_t count) {
    count = std::min(count, total_left());
    if (count > 0) fill_(done_, std::span<float>(out, static_cast<std::size_t>(count)));
    done_ += count;
  }
  // Nothing points into the buffers any more.
  void release() {
    for (Buffer& b : buffers_) b.pinned = false;
  }

 private:
  static constexpr int64_t kBufferValues = int64_t{1} << 19;
  struct Buffer {
    std::span<float> values;
    int64_t first = 0;  // it holds positions first .. first + held - 1
    int64_t held = 0;
    bool pinned = false;
  };
  bool holds(const Buffer& b, int64_t k) const {
    return done_ >= b.first && done_ + k <= b.first + b.held;
  }
  void make(Buffer& b, int64_t at) {
    b.first = at;
    b.held = std::min(static_cast<int64_t>(b.values.size()), total_ - at);
    fill_(at, std::span<float>(b.values.data(), static_cast<std::size_t>(b.held)));
  }
  // The current buffer made from position at on (kept when it holds
  // them); its values from there.
  std::span<const float> made_from(int64_t at) {
    Buffer& b = buffers_[current_];
    if (at != b.first || b.held < std::min(static_cast<int64_t>(b.values.size()), total_ - at))
      make(b, at);
    return {b.values.data(), static_cast<std::size_t>(b.held)};
  }

  const ArrayPieces& fill_;
  int64_t total_;
  std::array<Buffer, 2> buffers_;
  int current_ = 0;
  int64_t done_ = 0;
};

void released(PieceReader& src) { src.release(); }

// SPSE storage of an array made by pieces: the count record, then chunk
// records of K0 entries written as soon as enough are gathered (KREC is
// known from the count), the last one with the rest.
void write_sparse_pieces(int32_t unit, int64_t nnz, PieceReader& src, Status& st) {
  const int32_t nnz32 = sat32(nnz);
  int32_t k0 = 0;
  if (!start_sparse(unit, nnz32, k0, st)) return;
  int64_t krec = (nnz - 1) / k0 + 1;
  // Whole records go out a batch at a time; the lists keep a batch and
  // the nonzeros of one piece beyond it.
  const int64_t batch = int64_t{k0} * 64;
  std::vector<int32_t> pos;
  std::vector<float> val;
  int64_t held = 0;   // entries in the lists
  int64_t found = 0;  // nonzero values met
  int32_t failure = 0;
  src.visit_all([&](std::span<const float> v, int64_t first) {
    const auto m = static_cast<int64_t>(v.size());
    if (static_cast<int64_t>(pos.size()) < held + m + 16) {
      pos.resize(static_cast<std::size_t>(held + m + 16));
      val.resize(pos.size());
    }
    const int64_t here = gather_nonzero(v.data(), m, first, pos.data() + held, val.data() + held);
    // Entries beyond the count announced are not stored.
    held += std::clamp<int64_t>(nnz - found, 0, here);
    found += here;
    if (held < batch || failure != 0) return;
    const int64_t whole = held / k0 * k0;
    failure = write_sparse_records(unit, krec, nnz32, pos.data(), val.data(), whole, k0);
    std::copy(pos.begin() + whole, pos.begin() + held, pos.begin());
    std::copy(val.begin() + whole, val.begin() + held, val.begin());
    held -= whole;
  });
  if (!sparse_count_ok(found, nnz, st)) return;
  // The rest, or the one empty record.
  if (failure == 0 && (held > 0 || nnz == 0))
    failure = write_sparse_records(unit, krec, nnz32, pos.data(), val.data(), held, k0);
  end_sparse(unit, failure, krec, st);
}

// ---- The records of one array ------------------------------------------------

// The walks of PUT7RESS over a window of the caller's array: the count and
// the write on the same helper threads (started once, joined once).
struct WindowValues {
  int32_t unit;
  Extents7View d;
  std::span<const float> array;
  Extents7View start;
  Extents7View n;
  Extents7View map_count;
  std::span<const int32_t> map_subsets;
  SetTableView subsets;
  Helpers* helpers;
  std::vector<int64_t> blocks{};  // the count's, by the SPSE writer's blocks

  void count(int64_t limit, int64_t& nnz, Status& st) {
    const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
    walk(unit, "seq", d, array, start, n, false, 0, {}, 1, " ", ones, false, {}, ones, map_count,
         map_subsets, subsets, true, false, nnz, limit, helpers, &blocks, st);
  }
  void write(bool spse, int64_t nnz, Status& st) {
    const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
    walk(unit, "seq", d, array, start, n, false, 0, {}, 1, " ", ones, false, {}, ones, map_count,
         map_subsets, subsets, false, spse, nnz, std::numeric_limits<int64_t>::max(), helpers,
         &blocks, st);
  }
};

// The walks of put_array_in_pieces: the whole array, made by pieces (an
// array small enough for the buffer only once), with the checks and the
// trace of WR7RBSS.
class PieceValues {
 public:
  PieceValues(int32_t unit, Extents7View n, const ArrayPieces& fill)
      : unit_(unit), n_(n), reader_(fill, elements_sat(n)) {}

  void count(int64_t limit, int64_t& nnz, Status&) { nnz = reader_.count_nonzero_values(limit); }
  void write(bool spse, int64_t nnz, Status& st) {
    int64_t c = 0;
    if (!capacity(c, st)) return;
    reader_.rewind();
    if (spse) return write_sparse_pieces(unit_, nnz, reader_, st);
    const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
    write_full(unit_, ones, n_, c, reader_, nullptr, st);
  }

 private:
  // The chunk capacity C; false after a failure.
  bool capacity(int64_t& c, Status& st) const {
    constexpr std::string_view me = "WR7RBSS";
    int32_t mmrecl = 0;
    QXBNF1("mmrlr", mmrecl, st);
    if (trace_failed(st, me)) return false;
    const int64_t p = product_sat(n_);
    c = p == 0 ? 1 : std::min<int64_t>(p, static_cast<int64_t>(mmrecl) - 4);
    if (c >= 1) return true;
    QXTO2I(R"(SizeToWrite=%i,)", R"( MMRECL=%i)", sat32(p), mmrecl, st);
    if (trace_failed(st, me)) return false;
    fail_internal("E-MMRECL too small", me, st);
    return false;
  }

  int32_t unit_;
  Extents7View n_;
  PieceReader reader_;
};

// PUT7RESS from the choice of storage on: the count of the nonzero values
// (when sparse writing is on), the header record and description, the set
// and element information of an "RE" array (info), the data records from
// values, the echo.
template <class Values>
void write_array(int32_t unit, std::string_view header, Extents7View n, bool re,
                 const WrittenSetInfo& info, std::string_view long_name, bool echo, Values& values,
                 Status& st) {
  constexpr std::string_view me = "PUT7RESS";
  const std::string_view type = re ? "RE" : "RL";
  int64_t nnz = 0;
  bool spse = false;
  const QXBAS1& bas = qxbas1();
  if (bas.sparse_write) {
    // The count stops once it rules SPSE out.
    const int64_t limit = sparse_limit(n, bas.sparse_density);
    values.count(limit, nnz, st);
    if (trace_failed(st, me)) return;
    spse = nnz <= limit;
  }
  const std::string_view storage = spse ? "SPSE" : "FULL";
  int32_t n_blocks = 0;
  int32_t total_names = 0;
  int32_t longest_set = 1;
  int32_t longest_elt = 1;
  const auto set_element_records = [&](int32_t version, bool write) {
    WRITESETELTINFO(unit, header, version, n, info, write, n_blocks, total_names, longest_set,
                    longest_elt, st);
    return !trace_failed(st, me);
  };
  if (re && !set_element_records(1, false)) return;
  const int32_t lc = KRSLL(info.coefficient_name);
  int32_t version = 1;
  WRITER2HA7(unit, header, type, storage, long_name, 7, n, n_blocks, total_names, longest_set,
             longest_elt, lc, version, st);
  if (trace_failed(st, me)) return;
  if (re && !set_element_records(version, true)) return;
  if (spse && bas.sparse_echo) {
    QXTO1(R"( [Writing sparse header "%t".])", header, 0, st);
    if (trace_failed(st, me)) return;
  }
  values.write(spse, nnz, st);
  if (trace_failed(st, me)) return;
  if (echo) {
    RPRWHS("w", "r", 7, n, true, header, 78, st);
    if (trace_failed(st, me)) return;
  }
}

}  // namespace

void WR7RBSS(int32_t unit, std::string_view access, Extents7View d, std::span<const float> array,
             Extents7View start, Extents7View n, bool copy, int64_t dim_out_array,
             std::span<float> out_array, int64_t out_start, std::string_view copy_style,
             Extents7View g, bool copy7, std::span<float> target, Extents7View t,
             Extents7View map_count, std::span<const int32_t> map_subsets,
             const SetTableView& subsets, bool count, bool sparse, int64_t& num_nz, Status& st) {
  walk(unit, access, d, array, start, n, copy, dim_out_array, out_array, out_start, copy_style, g,
       copy7, target, t, map_count, map_subsets, subsets, count, sparse, num_nz,
       std::numeric_limits<int64_t>::max(), nullptr, nullptr, st);
}

void WR7RBSS1(std::string_view action, int32_t unit, int32_t split_level, int64_t nsplit,
              int64_t& run_first, int64_t& run_last, int64_t& krec, int64_t& left, int64_t& in_run,
              int64_t capacity, std::span<const float> temp, int64_t& temp_pos, Extents7View n,
              Extents7View current, Extents7View start, Status& st) {
  run_step(nullptr, action, unit, split_level, nsplit, run_first, run_last, krec, left, in_run,
           capacity, temp, temp_pos, n, current, start, st);
}

void WR1IRB(int32_t unit, int64_t dim, std::span<const int32_t> ipos,
            std::span<const float> values, int64_t first, int32_t count, Status& st) {
  constexpr std::string_view me = "WR1IRB";
  if (count >= 1) {
    TSTLEI(1, sat32(first), "E 1 110", st);
    if (trace_failed(st, me)) return;
    TSTLEI(sat32(first), sat32(dim), "E 1 120", st);
    if (trace_failed(st, me)) return;
  }
  TSTLEI(0, count, "E 1 130", st);
  if (trace_failed(st, me)) return;
  if (count >= 1) {
    TSTLEI(sat32(first + count - 1), sat32(dim), "E 1 140", st);
    if (trace_failed(st, me)) return;
    if (static_cast<uint64_t>(first + count - 1) > std::min(ipos.size(), values.size())) {
      return fail_internal("E-Storage smaller than its declared size", me, st);
    }
  }
  int32_t k0 = 0;
  if (!sparse_capacity(me, k0, st)) return;
  int64_t krec = (static_cast<int64_t>(count) - 1) / k0 + 1;
  const auto at = static_cast<std::size_t>(count > 0 ? first - 1 : 0);
  if (int32_t r = write_sparse_records(unit, krec, count, ipos.data() + at, values.data() + at,
                                       count, k0)) {
    QXWERR(unit, r, st);
    PERET(me);
    return;
  }
  TSTEQI(sat32(krec), 0, "E 4 210", st);
  if (trace_failed(st, me)) return;
}

void PUT7RESS(int32_t unit, std::string_view header, bool copy, int64_t dim_out_array,
              std::span<float> out_array, int64_t out_start, std::string_view copy_style,
              Extents7View g, std::span<const float> array, Extents7View d, Extents7View start,
              Extents7View n, Extents7View map_count, std::span<const int32_t> map_subsets,
              const SetTableView& subsets, bool re, const WrittenSetInfo& info,
              std::string_view long_name, bool echo, Status& st) {
  constexpr std::string_view me = "PUT7RESS";
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
  int64_t nnz = 0;
  if (copy) {
    WR7RBSS(unit, "seq", d, array, start, n, true, dim_out_array, out_array, out_start,
            copy_style, g, false, {}, ones, map_count, map_subsets, subsets, false, false, nnz,
            st);
    trace_failed(st, me);
    return;
  }
  // Threads only for a large window that is counted (sparse writing on).
  Helpers helpers(qxbas1().sparse_write && is_large(elements_sat(n)) ? helper_threads() : 0);
  WindowValues values{unit, d, array, start, n, map_count, map_subsets, subsets, &helpers};
  write_array(unit, header, n, re, info, long_name, echo, values, st);
}

void put_array_in_pieces(int32_t unit, std::string_view header, Extents7View n,
                         const ArrayPieces& fill, const WrittenSetInfo* info,
                         std::string_view long_name, bool echo, Status& st) {
  PieceValues values(unit, n, fill);
  write_array(unit, header, n, info != nullptr, info != nullptr ? *info : WrittenSetInfo{}, long_name,
              echo, values, st);
  trace_failed(st, "PUT7RE");
}

void PUT7RE(int32_t unit, std::string_view header, std::span<const float> array, Extents7View d,
            Extents7View start, Extents7View n, bool re, bool dimension_check, int32_t acdim,
            std::string_view coefficient_name, bool set_info, TextArrayView set_names,
            std::string_view stelst, std::span<const int32_t> element_positions,
            std::span<const int32_t> elad, int32_t mmel, TextArrayView stel,
            std::string_view long_name, bool echo, Status& st) {
  const Extents7 none{0, 0, 0, 0, 0, 0, 0};
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1};
  const WrittenSetInfo info{dimension_check, acdim,   coefficient_name, set_info, set_names,
                            stelst,          element_positions, elad,     mmel,     stel};
  PUT7RESS(unit, header, false, 1, {}, 1, " ", ones, array, d, start, n, none, {},
           SetTableView{}, re, info, long_name, echo, st);
  trace_failed(st, "PUT7RE");
}

void PUT7R(int32_t unit, std::string_view header, std::span<const float> array, Extents7View d,
           Extents7View start, Extents7View n, std::string_view long_name, bool echo, Status& st) {
  const std::string blank_name(12, ' ');
  PUT7RE(unit, header, array, d, start, n, false, false, 0, blank_name, false, {}, "", {}, {}, 0,
         {}, long_name, echo, st);
  trace_failed(st, "PUT7R");
}

}  // namespace morvick
