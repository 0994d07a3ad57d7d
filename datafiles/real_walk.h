// The walk over a window of a real array of up to 7 dimensions, shared by
// the real-array writer and readers.
//
// The walk visits the window's elements with the first index fastest: loop
// index I(d) runs over START(d) .. START(d)+N(d)-1 and names the storage
// index J(d) (1-based), either directly, through the offsets of subsets
// (an affine dimension) or through a chain of subset maps (a mapped
// dimension, resolved once into a list).  A Layout turns the storage
// indices into flat offsets under one set of strides, dropping dimensions
// of one element and merging dimensions that lie back to back in storage,
// so that the innermost run is as long as possible.  Cursors then move
// values between a buffer and the array in walk order, run by run:
//
//   WindowIndex w;
//   if (!resolve_window(...)) return;
//   Layout from(w, strides_of(d));
//   ReadCursor src(array.data(), from);
//   src.take(buffer, k);          // the next k values in walk order
#ifndef MORVICK_DATAFILES_REAL_WALK_H
#define MORVICK_DATAFILES_REAL_WALK_H

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runenv/positions.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"

namespace morvick::real_walk {

using Strides7 = std::array<int64_t, 7>;

inline constexpr int32_t kMaxMapEntries = 60;  // DimSSMPSK

// ---- Saturating 64-bit arithmetic (sizes read from files) -----------------
int64_t mul_sat(int64_t a, int64_t b);
int64_t add_sat(int64_t a, int64_t b);
// N1 x ... x N7 held at the ends of the 64-bit range (0 when a size is 0).
int64_t product_sat(Extents7View sizes);
// The elements of a window of these sizes, saturating: 0 when a size is 0
// or less (sizes read off a file may be negative or multiply beyond 64 bits).
int64_t elements_sat(Extents7View sizes);
// The product of sizes[0..count-1].
int64_t prefix_product_sat(Extents7View sizes, int count);
// Strides of an array of extents d, first index fastest (saturating).
Strides7 strides_of(Extents7View d);

// The 7 numbers right-aligned in 7 columns each (49 characters), as the
// window messages show them.
std::string seven_columns(Extents7View values);

// ---- Chunks of FULL storage --------------------------------------------------
// A chunk holds the whole of the dimensions below the split dimension, a
// run of at most nsplit indices of the split dimension and one index of
// each dimension above it.
struct ChunkPlan {
  int split = 0;         // 1-based; 0: the whole array is one chunk
  int64_t nsplit = 1;    // indices of the split dimension per chunk
  int64_t chunks = 1;    // number of chunks
};
// The plan for capacity c (values per chunk); forced (1..7, 0 for none)
// moves a split above it down to that dimension, keeping nsplit.
ChunkPlan plan_chunks(Extents7View n, int64_t c, int forced);

// ---- Storage indices of a window ---------------------------------------
struct DimIndex {
  int64_t n = 0;               // elements of the dimension in the window
  bool mapped = false;
  int64_t first = 1;           // affine: storage index of the first element
  std::vector<int32_t> index;  // mapped: the storage index of each element
  int64_t lowest = 1;          // smallest and largest storage index (n > 0)
  int64_t highest = 0;
};

struct WindowIndex {
  std::array<DimIndex, 7> dim;
  int64_t total = 0;  // elements of the window (0 when a size is 0 or less)
};

// Total map entries of the 7 counts (absolute values added).
int64_t map_entries(Extents7View map_count);

// Resolves the storage indices of the window through the subset
// declarations of `subsets` (their map starts, maps and offsets).  Map
// entries and map positions outside those columns are internal errors
// ("E-Subset map outside its table"), with routine in the trace.
bool resolve_window(std::string_view routine, Extents7View start, Extents7View n,
                    Extents7View map_count, std::span<const int32_t> map_subsets,
                    const SetTableView& subsets, WindowIndex& w, Status& st);

// Every storage index must lie in 1..limit(d) and the largest flat offset
// under strides within held elements; otherwise the internal error with
// status text.
bool check_inside(std::string_view routine, const WindowIndex& w, Extents7View limit,
                  const Strides7& strides, int64_t base, std::size_t held,
                  std::string_view status_text, Status& st);

// The storage indices of a window with subset maps: at most 60 map
// entries in all (else "DimSSMPSK=60, Number of subset maps is ..." and
// the internal error "E-DimSSMPSK in <routine> is too small"), resolved,
// inside the extents d and within the held elements of the storage.
bool mapped_window(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                   Extents7View map_count, std::span<const int32_t> map_subsets,
                   const SetTableView& subsets, std::size_t held, WindowIndex& w, Status& st);
// The same for a window without maps.
bool plain_window(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                  std::size_t held, WindowIndex& w, Status& st);

// ---- Flat layout of the walk -----------------------------------------------
class Layout {
 public:
  Layout(const WindowIndex& w, const Strides7& strides, int64_t base = 0);

  enum class Kind { contiguous, strided, gathered };
  struct Dim {
    int64_t n = 1;
    int64_t stride = 1;
    int64_t first = 0;              // affine: offset of element 0
    const int32_t* index = nullptr;  // mapped: storage indices (1-based)
  };

  int64_t total() const { return total_; }
  int count() const { return count_; }
  const Dim& dim(int k) const { return dims_[static_cast<std::size_t>(k)]; }
  int64_t constant() const { return constant_; }
  Kind inner_kind() const { return kind_; }
  // Offset of element i of dimension k (without the constant).
  int64_t offset(int k, int64_t i) const {
    const Dim& d = dims_[static_cast<std::size_t>(k)];
    return d.index != nullptr ? (static_cast<int64_t>(d.index[i]) - 1) * d.stride
                              : d.first + i * d.stride;
  }

 private:
  std::array<Dim, 7> dims_{};
  int count_ = 0;  // dimensions left (at least 1 when total > 0)
  int64_t constant_ = 0;
  int64_t total_ = 0;
  Kind kind_ = Kind::contiguous;
};

// Position in walk order: the current run (innermost dimension) and the
// element within it.
class Cursor {
 public:
  explicit Cursor(const Layout& layout);
  int64_t done() const { return done_; }
  int64_t total_left() const { return l_.total() - done_; }
  // The elements left in the current run when they lie back to back in
  // storage (0 otherwise); the run's next element is at run_offset().
  int64_t contiguous_left() {
    if (total_left() <= 0 || l_.inner_kind() != Layout::Kind::contiguous) return 0;
    return run_left();
  }
  int64_t run_offset() const { return row_ + l_.dim(0).first + r_; }
  // The elements left in the current run (a new run once it is used up).
  int64_t run_remaining() { return total_left() > 0 ? run_left() : 0; }
  // Steps over k elements of the current run.
  void skip(int64_t k) { advance(k); }
  // Moves to element e of the walk (0-based; before any other move).
  void seek(int64_t e);

 protected:
  // Elements left in the current run (starting a new run when it is used
  // up); row_ then is the offset of the run's element 0.
  int64_t run_left();
  void advance(int64_t k) {
    r_ += k;
    done_ += k;
  }

  const Layout& l_;
  std::array<int64_t, 7> i_{};  // indices of the outer dimensions
  int64_t row_ = 0;
  int64_t r_ = 0;  // element within the run
  int64_t done_ = 0;
  bool started_ = false;
};

class ReadCursor : public Cursor {
 public:
  ReadCursor(const float* base, const Layout& layout) : Cursor(layout), base_(base) {}
  // The next k values in place when they lie back to back in storage
  // (and the cursor moves past them); nullptr otherwise.
  const float* next_block(int64_t k) {
    if (k <= 0 || contiguous_left() < k) return nullptr;
    const float* p = base_ + run_offset();
    skip(k);
    return p;
  }
  // The storage row of the next run when the next count values take that
  // run whole (element i of dimension 0 is then at row + offset(0, i); the
  // cursor moves past the run); nullptr otherwise.
  const float* next_whole_run(int64_t count) {
    const int64_t left = run_remaining();
    if (left == 0 || left != l_.dim(0).n || count < left) return nullptr;
    const float* row = base_ + row_;
    advance(left);
    return row;
  }
  // The next count values in walk order into out.
  void take(float* out, int64_t count);
  // Calls f(const float* values, int64_t k) over the next count values,
  // in pieces (gathered into a small buffer where the run is not
  // contiguous).
  template <class F>
  void visit(int64_t count, F&& f) {
    while (count > 0) {
      int64_t k = std::min(count, run_left());
      if (l_.inner_kind() == Layout::Kind::contiguous) {
        f(base_ + row_ + l_.dim(0).first + r_, k);
      } else {
        k = std::min<int64_t>(k, static_cast<int64_t>(buffer_.size()));
        gather(buffer_.data(), k);
        f(buffer_.data(), k);
      }
      advance(k);
      count -= k;
    }
  }

 private:
  void gather(float* out, int64_t k) const;
  const float* base_;
  std::array<float, 1024> buffer_{};
};

class WriteCursor : public Cursor {
 public:
  WriteCursor(float* base, const Layout& layout) : Cursor(layout), base_(base) {}
  // Room for the next k values in place when those elements lie back to
  // back in storage (the cursor moves past them); nullptr otherwise.
  float* next_block(int64_t k) {
    if (k <= 0 || contiguous_left() < k) return nullptr;
    float* p = base_ + run_offset();
    skip(k);
    return p;
  }
  // The place of the next k elements when they lie back to back in
  // storage, without moving; nullptr otherwise.
  float* peek_block(int64_t k) {
    if (k <= 0 || contiguous_left() < k) return nullptr;
    return base_ + run_offset();
  }
  // The next count elements in walk order receive values.
  void put(const float* values, int64_t count) { store(values, count); }
  // The next count elements receive 0.
  void zero(int64_t count) { store(nullptr, count); }

 private:
  void store(const float* values, int64_t count);
  float* base_;
};

// ---- Large windows ------------------------------------------------------------
// Windows of at least `large` elements (beyond the caches) are moved with
// the help of other threads; readers read records ahead, many at once,
// where they can foresee them.  Tests lower `large` to reach those paths
// with small arrays, switch reading ahead off to compare, set the number
// of helper threads (0: the calling thread does all the work), make the
// first helper late, as one the scheduler runs late on a busy machine,
// and make the SPSE writer's segments small, so that there are many.
struct RealWalkTuning {
  int64_t large = int64_t{1} << 22;
  bool read_ahead = true;
  int helpers = -1;  // -1: as many as the cores the process may run on allow
  int first_helper_delay_us = 0;  // the first helper sleeps this long in each job it takes
  int64_t write_segment = int64_t{1} << 16;  // elements of the blocks the SPSE writer counts by
};
RealWalkTuning& real_walk_tuning();
bool is_large(int64_t elements);

// The threads Helpers borrow, kept parked between borrowings so that a
// window does not wait for new threads to start.  A record of the context:
// its reset (or the end of the process) ends the threads, and no Helpers
// may be alive then.
class HelperPool {
 public:
  struct Worker;
  HelperPool() = default;
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;
  ~HelperPool();
  // A parked thread (or a new one) that runs task once; nullptr when no
  // thread can be had.
  Worker* lend(std::function<void()> task);
  // Waits until w's task has returned and parks w again.
  void give_back(Worker* w);

 private:
  std::mutex m_;
  std::vector<std::unique_ptr<Worker>> all_;
  std::vector<Worker*> parked_;
};
HelperPool& helper_pool();

// Threads that run the jobs posted to them, several at once, while the
// poster goes on; with no threads (or none to be had) each job runs at
// once in the poster.  Jobs touch memory only: never the context, files
// or messages.  The poster never depends on a helper being scheduled:
// while it waits for a job it runs the jobs no helper has taken yet
// itself (that one first), so with every helper held up the work is done
// at the speed of the poster alone.  The destructor waits for every job.
class Helpers {
 public:
  // Threads of the pool, or started for this Helpers alone (and ended
  // with it): readers take new ones, which measured faster for their
  // short windows (a FULL read of 400 MB took 12-15 ms on new threads,
  // 16-19 ms on parked ones), while writers, whose count must end before
  // their first record, gain from parked ones that start at once.
  enum class Kind { parked, new_ones };
  explicit Helpers(int threads, Kind kind = Kind::parked);
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  ~Helpers();
  // The threads running (0 when jobs run in the poster).
  int threads() const { return static_cast<int>(workers_.size()); }
  // Returns the job's number (1, 2, ...).  A job posted `first` is taken
  // before those waiting.
  uint64_t post(std::function<void()> job, bool first = false);
  // Posts every job of jobs (moved from) in that order, taking the lock
  // once: helpers taking the first jobs do not hold up the posting of the
  // others.  Returns the number of the first; the others follow it.
  uint64_t post_all(std::span<std::function<void()>> jobs);
  // Waits until that job is done (0: every job posted), running jobs
  // nobody has taken meanwhile (that one first).
  void wait(uint64_t job = 0);
  // Whether that job is done.
  bool done(uint64_t job);
  // Runs that job here when nobody has taken it, otherwise the oldest job
  // waiting; false when there was none (that job is then running in a
  // helper, or done), so that the caller may do the work another way.
  bool help(uint64_t job);
  // In a job: the delay the tuning gives the first helper when this thread
  // is that helper (0 otherwise), for jobs that run long and should be
  // late in each piece of work they take.
  static int late_us();

 private:
  struct Job {
    uint64_t number;
    std::function<void()> work;
  };
  // post and post_all: the jobs in their order, before those waiting when
  // first; returns the number of the first.
  uint64_t queue(std::span<std::function<void()>> jobs, bool first);
  void run(bool late);
  // Runs the job at `at` in the queue (the lock held on entry and on
  // return, released while the job runs).
  void run_job(std::unique_lock<std::mutex>& lock, std::deque<Job>::iterator at, bool late);
  std::deque<Job>::iterator find(uint64_t job);
  std::mutex m_;
  std::condition_variable work_cv_;  // helpers wait for jobs
  std::condition_variable done_cv_;  // wait() waits for jobs to finish
  std::deque<Job> jobs_;
  std::atomic<std::size_t> queued_{0};  // jobs_.size(), read by idle helpers without the lock
  int sleeping_ = 0;                   // helpers waiting on work_cv_
  int waiting_ = 0;                    // callers waiting on done_cv_
  uint64_t posted_ = 0;
  std::atomic<uint64_t> finished_{0};  // jobs done (read by a waiting poster without the lock)
  std::vector<char> done_{0};   // by number
  bool stop_ = false;
  std::atomic<bool> stopping_{false};
  int delay_us_ = 0;            // of the first thread (tests)
  std::unique_ptr<HelperPool> own_pool_;  // Kind::new_ones
  HelperPool& pool_;
  std::vector<HelperPool::Worker*> workers_;  // borrowed from pool_
};
// The helper threads a large window is moved with: up to 4, one fewer
// than the processors this process may run on (none on one processor).
int helper_threads();

// Runs part(i) once for every i in 0..parts-1, on this thread and the
// helpers together, each taking the next part nobody has taken; returns
// once every part is done.
template <class F>
void share_parts(Helpers& helpers, int64_t parts, F& part) {
  std::atomic<int64_t> next{0};
  auto work = [&next, &part, parts] {
    for (int64_t i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) part(i);
  };
  std::vector<std::function<void()>> jobs(
      static_cast<std::size_t>(std::clamp<int64_t>(parts - 1, 0, helpers.threads())), work);
  helpers.post_all(jobs);
  work();
  helpers.wait();
}

// The ring of segments that helpers gather ahead of a writer which takes
// the segments strictly in order (the SPSE writer).  Each slot has lists
// of its own that hold one segment's gathering at a time.  A helper claims
// the next segment nobody has claimed (one counter for all), within kSlots
// of the first the writer has not let go, then takes the slot of that
// segment, gathers into its lists and says the segment is ready.  When a
// segment is due the writer takes it from its slot if it is ready and
// otherwise does it itself: it never waits for a helper, and nobody starts
// on the segment after that.  Only atomics pass between them, so that a
// helper the scheduler holds up never holds up the writer.
//
// A helper may be held up anywhere, also between its claim and taking the
// slot; by then the writer may have done that segment itself and taken a
// later one of the same slot from its lists, whose entries it has not yet
// written.  A slot is therefore given only for a segment the writer has
// not reached: the writer marks each segment reached when it comes to it,
// before it lets the segment go (release), and only that lets a later
// segment of the slot be claimed, so whoever gathered the later one has
// seen the mark and passes it on with the slot.
//
//   helper:  while (ring.claim(j) != Claim::none) {   // (naps while full)
//              if (!ring.start(j)) continue;          // the writer's now
//              ring.finish(j, gather(j, lists_of(slot_of(j))));
//            }
//   writer:  for each i:  if (!ring.take(i, found)) found = gather(i, own);
//            ...  ring.release(i + 1) once segment i's entries are written.
class SegmentRing {
 public:
  static constexpr int64_t kSlots = 16;
  explicit SegmentRing(int64_t segments) : segments_(segments) {}
  SegmentRing(const SegmentRing&) = delete;
  SegmentRing& operator=(const SegmentRing&) = delete;
  static std::size_t slot_of(int64_t segment) {
    return static_cast<std::size_t>(segment % kSlots);
  }

  // ---- helpers ----
  enum class Claim { segment, full, none };
  // Claims the next segment (j): none when every segment is claimed, full
  // when the next one's slot is not yet let go.
  Claim claim(int64_t& j);
  // Takes the slot of claimed segment j for gathering; false when another
  // helper is gathering into it or the writer has reached segment j (the
  // segment is then the writer's and the lists may hold a later one's
  // entries).
  bool start(int64_t j);
  // Whether the writer has reached segment j: its gathering may stop.
  bool passed(int64_t j) const;
  // Segment j (started) is gathered: found entries in its slot's lists.
  void finish(int64_t j, int64_t found);

  // ---- the writer ----
  // Segment i is due: true with its entries (found) when a helper has it
  // ready in its slot's lists, false when the writer must gather it
  // itself.  Either way nobody starts on it any more.
  bool take(int64_t i, int64_t& found);
  // Segments before done are written: their slots may be claimed again.
  void release(int64_t done);

 private:
  struct Slot {
    std::atomic<int64_t> ready{-1};   // the segment gathered into the lists
    std::atomic<bool> busy{false};    // a helper is gathering into the lists
    std::atomic<int64_t> found{0};    // entries of the ready segment
    std::atomic<int64_t> passed{-1};  // the last segment of the slot the writer reached
  };
  int64_t segments_;
  std::atomic<int64_t> next_{0};      // the next segment nobody has claimed
  std::atomic<int64_t> released_{0};  // segments whose slots the writer let go
  std::array<Slot, kSlots> slot_;
};

// The nonzero values of the whole walk over base (a large one counted by
// several threads at once).  The count may stop once it exceeds limit:
// the result is then only known to be larger.
int64_t count_walk(const float* base, const Layout& layout, int64_t limit);
// The same with the given helpers (of a caller that counts and then
// writes with the same threads).  With `blocks`, the count of each stretch
// of `block` elements of the walk besides, in walk order (the last one
// shorter); they are whole when the result is at most limit.
int64_t count_walk(const float* base, const Layout& layout, int64_t limit, Helpers& helpers,
                   std::span<int64_t> blocks = {}, int64_t block = 0);

// ---- Kernels over runs of values ----------------------------------------
// The number of nonzero values among v[0..n).
int64_t count_nonzero(const float* v, int64_t n);
// The nonzero values among v[0..n) with their positions first + j
// (1-based): appended to pos and val, which must have room for n + 16
// entries; returns how many.
int64_t gather_nonzero(const float* v, int64_t n, int64_t first, int32_t* pos, float* val);

// Nonzero in the sense of the writers: a NaN counts, +0.0 and -0.0 do not.
inline bool nonzero(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return (bits & 0x7fffffffu) != 0;
}

}  // namespace morvick::real_walk

#endif
