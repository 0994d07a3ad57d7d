#include "datafiles/real_walk.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <system_error>
#include <thread>

#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick::real_walk {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

bool map_table_fault(std::string_view routine, int32_t dim, int64_t value, Status& st) {
  QXTO2I(R"(\n Subset map of dimension %i)", R"( reaches outside its table (value %i).)", dim,
         sat32(value), st);
  if (trace_failed(st, routine)) return false;
  fail_internal("E-Subset map outside its table", routine, st);
  return false;
}

}  // namespace

int64_t mul_sat(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  return (a < 0) != (b < 0) ? kMin : kMax;
}

int64_t add_sat(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return a < 0 ? kMin : kMax;
}

int64_t prefix_product_sat(Extents7View sizes, int count) {
  for (int d = 0; d < count; ++d) {
    if (sizes[static_cast<std::size_t>(d)] == 0) return 0;
  }
  int64_t p = 1;
  for (int d = 0; d < count; ++d) p = mul_sat(p, sizes[static_cast<std::size_t>(d)]);
  return p;
}

int64_t product_sat(Extents7View sizes) { return prefix_product_sat(sizes, 7); }

int64_t elements_sat(Extents7View sizes) {
  for (int32_t x : sizes)
    if (x <= 0) return 0;
  return product_sat(sizes);
}

Strides7 strides_of(Extents7View d) {
  Strides7 s{};
  s[0] = 1;
  for (std::size_t k = 1; k < 7; ++k) s[k] = mul_sat(s[k - 1], d[k - 1]);
  return s;
}

ChunkPlan plan_chunks(Extents7View n, int64_t c, int forced) {
  ChunkPlan plan;
  bool any_zero = false;
  for (int32_t x : n) any_zero = any_zero || x == 0;
  if (!any_zero) {
    for (int d = 1; d <= 7; ++d) {
      if (prefix_product_sat(n, d) > c) {
        plan.split = d;
        break;
      }
    }
  }
  plan.nsplit = plan.split > 0 ? c / prefix_product_sat(n, plan.split - 1) : 1;
  if (forced > 0 && (plan.split == 0 || plan.split > forced)) plan.split = forced;
  if (plan.split > 0) {
    const int64_t ns = n[static_cast<std::size_t>(plan.split - 1)];
    int64_t outer = 1;
    for (int d = plan.split + 1; d <= 7; ++d) outer = mul_sat(outer, n[static_cast<std::size_t>(d - 1)]);
    const int64_t runs = ns > 0 ? (ns + plan.nsplit - 1) / plan.nsplit : 0;
    plan.chunks = mul_sat(runs, outer);
  }
  return plan;
}

std::string seven_columns(Extents7View values) {
  std::string out;
  out.reserve(49);
  for (int32_t v : values) {
    std::string digits = std::to_string(v);
    if (digits.size() > 7) digits = "*******";
    out.append(7 - digits.size(), ' ');
    out += digits;
  }
  return out;
}

int64_t map_entries(Extents7View map_count) {
  int64_t total = 0;
  for (int32_t m : map_count) total += m < 0 ? -static_cast<int64_t>(m) : m;
  return total;
}

bool resolve_window(std::string_view routine, Extents7View start, Extents7View n,
                    Extents7View map_count, std::span<const int32_t> map_subsets,
                    const SetTableView& subsets, WindowIndex& w, Status& st) {
  w.total = product_sat(n);
  for (int32_t x : n) {
    if (x <= 0) w.total = 0;
  }
  int64_t used = 0;  // map entries of the dimensions before
  for (std::size_t d = 0; d < 7; ++d) {
    DimIndex& x = w.dim[d];
    const int32_t m = map_count[d];
    const int64_t entries = m < 0 ? -static_cast<int64_t>(m) : m;
    const int32_t dim = static_cast<int32_t>(d + 1);
    if (used + entries > static_cast<int64_t>(map_subsets.size()))
      return map_table_fault(routine, dim, used + entries, st);
    const std::span<const int32_t> chain =
        map_subsets.subspan(static_cast<std::size_t>(used), static_cast<std::size_t>(entries));
    used += entries;
    // The subset numbers must name entries of the tables they index.
    const std::size_t table = m > 0 ? subsets.map_starts.size() : subsets.offsets.size();
    for (int32_t s : chain) {
      if (s < 1 || static_cast<std::size_t>(s) > table) return map_table_fault(routine, dim, s, st);
    }
    x.n = n[d];
    x.mapped = m > 0;
    x.index.clear();
    if (m <= 0) {
      int64_t first = start[d];
      for (int32_t s : chain) first += subsets.offset(s);
      x.first = first;
      x.lowest = first;
      x.highest = first + (x.n > 0 ? x.n - 1 : 0);
      continue;
    }
    if (w.total == 0) continue;  // no element is visited: nothing to resolve
    x.index.resize(static_cast<std::size_t>(x.n));
    int64_t lowest = kMax;
    int64_t highest = kMin;
    for (int64_t i = 0; i < x.n; ++i) {
      int64_t j = static_cast<int64_t>(start[d]) + i;
      for (int32_t s : chain) {
        const int64_t q = int64_t{subsets.map_start(s)} + j - 1;
        if (q < 1 || q > static_cast<int64_t>(subsets.maps.size()))
          return map_table_fault(routine, dim, q, st);
        j = subsets.map(s, j);
      }
      x.index[static_cast<std::size_t>(i)] = static_cast<int32_t>(j);
      lowest = std::min(lowest, j);
      highest = std::max(highest, j);
    }
    x.lowest = lowest;
    x.highest = highest;
  }
  return true;
}

bool check_inside(std::string_view routine, const WindowIndex& w, Extents7View limit,
                  const Strides7& strides, int64_t base, std::size_t held,
                  std::string_view status_text, Status& st) {
  if (w.total == 0) return true;
  int64_t last = base;
  for (std::size_t d = 0; d < 7; ++d) {
    const DimIndex& x = w.dim[d];
    const int64_t bad = x.lowest < 1 ? x.lowest : (x.highest > limit[d] ? x.highest : 0);
    if (bad != 0) {
      QXTO2I(R"(\n Index %i of dimension %i)", R"( lies outside the array.)", sat32(bad),
             static_cast<int32_t>(d + 1), st);
      if (trace_failed(st, routine)) return false;
      fail_internal(status_text, routine, st);
      return false;
    }
    last = add_sat(last, mul_sat(x.highest - 1, strides[d]));
  }
  if (base < 0 || last >= static_cast<int64_t>(held)) {
    fail_internal("E-Storage smaller than its declared size", routine, st);
    return false;
  }
  return true;
}

bool mapped_window(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                   Extents7View map_count, std::span<const int32_t> map_subsets,
                   const SetTableView& subsets, std::size_t held, WindowIndex& w, Status& st) {
  if (const int64_t entries = map_entries(map_count); entries > kMaxMapEntries) {
    QXTO2I(R"(DimSSMPSK=%i,)", R"( Number of subset maps is %i)", kMaxMapEntries,
           sat32(entries), st);
    if (trace_failed(st, routine)) return false;
    fail_internal("E-DimSSMPSK in " + std::string(routine) + " is too small", routine, st);
    return false;
  }
  return resolve_window(routine, start, n, map_count, map_subsets, subsets, w, st) &&
         check_inside(routine, w, d, strides_of(d), 0, held, "E-Storage index outside array", st);
}

bool plain_window(std::string_view routine, Extents7View d, Extents7View start, Extents7View n,
                  std::size_t held, WindowIndex& w, Status& st) {
  const Extents7 none{0, 0, 0, 0, 0, 0, 0};
  return resolve_window(routine, start, n, none, {}, SetTableView{}, w, st) &&
         check_inside(routine, w, d, strides_of(d), 0, held, "E-Storage index outside array", st);
}

Layout::Layout(const WindowIndex& w, const Strides7& strides, int64_t base) {
  constant_ = base;
  total_ = w.total;
  if (total_ == 0) return;
  for (std::size_t d = 0; d < 7; ++d) {
    const DimIndex& x = w.dim[d];
    const int64_t s = strides[d];
    if (x.n == 1) {
      constant_ += ((x.mapped ? x.index[0] : x.first) - 1) * s;
      continue;
    }
    Dim nd;
    nd.n = x.n;
    nd.stride = s;
    if (x.mapped) {
      nd.index = x.index.data();
    } else {
      nd.first = (x.first - 1) * s;
    }
    if (count_ > 0) {
      Dim& p = dims_[static_cast<std::size_t>(count_ - 1)];
      if (p.index == nullptr && nd.index == nullptr && nd.stride == p.n * p.stride) {
        p.n *= nd.n;
        p.first += nd.first;
        continue;
      }
    }
    dims_[static_cast<std::size_t>(count_++)] = nd;
  }
  if (count_ == 0) dims_[static_cast<std::size_t>(count_++)] = Dim{};
  const Dim& inner = dims_[0];
  kind_ = inner.index != nullptr ? Kind::gathered
                                 : (inner.stride == 1 ? Kind::contiguous : Kind::strided);
}

Cursor::Cursor(const Layout& layout) : l_(layout) {}

int64_t Cursor::run_left() {
  const int64_t n0 = l_.dim(0).n;
  if (started_ && r_ < n0) return n0 - r_;
  if (started_) {
    for (int k = 1; k < l_.count(); ++k) {
      if (++i_[static_cast<std::size_t>(k)] < l_.dim(k).n) break;
      i_[static_cast<std::size_t>(k)] = 0;
    }
  }
  started_ = true;
  r_ = 0;
  row_ = l_.constant();
  for (int k = 1; k < l_.count(); ++k) row_ += l_.offset(k, i_[static_cast<std::size_t>(k)]);
  return n0;
}

void Cursor::seek(int64_t e) {
  done_ = e;
  if (e >= l_.total()) return;
  const int64_t n0 = l_.dim(0).n;
  r_ = e % n0;
  int64_t q = e / n0;
  row_ = l_.constant();
  for (int k = 1; k < l_.count(); ++k) {
    const int64_t n = l_.dim(k).n;
    i_[static_cast<std::size_t>(k)] = q % n;
    q /= n;
    row_ += l_.offset(k, i_[static_cast<std::size_t>(k)]);
  }
  started_ = true;
}

RealWalkTuning& real_walk_tuning() { return ctx().part<RealWalkTuning>(); }

bool is_large(int64_t elements) { return elements >= real_walk_tuning().large; }

int helper_threads() {
  constexpr int kMostHelpers = 4;
  if (const int forced = real_walk_tuning().helpers; forced >= 0) return forced;
  int cores = 0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    cores = CPU_COUNT(&allowed);
  } else {
    cores = static_cast<int>(std::thread::hardware_concurrency());
  }
  return std::clamp(cores - 1, 0, kMostHelpers);
}

namespace {
// A thread out of work looks for more a while before it sleeps: yields
// until seen() holds or 200 µs have passed.
template <class Seen>
void look_out(Seen seen) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  while (!seen() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// The late helper thread and its delay, recorded by the thread itself.  Not
// a thread_local: the program then has no thread-local storage segment,
// which the linker of the test build places so that a program may fail to
// load when its writable data starts on a page boundary.
std::atomic<std::thread::id> g_late_thread{};
std::atomic<int> g_late_us{0};
}  // namespace

// A worker between tasks: parked on its own condition variable.  For a
// while after its last task it wakes every millisecond to look, rather
// than sleeping until woken: a processor left idle for long can take
// 10-15 ms to run a thread woken on it (measured on the virtual machines
// this runs on), while one whose thread wakes by itself now and then runs
// it at once, so that windows written one after another find their
// helpers at work from the start.  The while is 10 s: large windows of
// one run often come seconds apart (the rounds of the real-array
// benchmark, whose wakes after 0.5 s and 2 s of sleep still came 10-15 ms
// late), and a thread that looks every millisecond costs about 1 % of one
// processor.
struct HelperPool::Worker {
  static constexpr auto kTick = std::chrono::milliseconds(1);
  static constexpr auto kKeepReady = std::chrono::seconds(10);
  std::mutex m;
  std::condition_variable cv;
  std::function<void()> task;  // set while lent
  bool quit = false;
  std::thread thread;

  void loop() {
    std::unique_lock lock(m);
    auto called = [this] { return quit || task != nullptr; };
    for (;;) {
      const auto until = std::chrono::steady_clock::now() + kKeepReady;
      while (!called() && std::chrono::steady_clock::now() < until) cv.wait_for(lock, kTick);
      cv.wait(lock, called);
      if (task == nullptr) return;  // quit while parked
      lock.unlock();
      task();
      lock.lock();
      task = nullptr;
      cv.notify_all();  // give_back waits for this
    }
  }
};

HelperPool::~HelperPool() {
  for (const std::unique_ptr<Worker>& w : all_) {
    {
      std::lock_guard lock(w->m);
      w->quit = true;
    }
    w->cv.notify_all();
    w->thread.join();
  }
}

HelperPool::Worker* HelperPool::lend(std::function<void()> task) {
  Worker* w = nullptr;
  {
    std::lock_guard lock(m_);
    if (!parked_.empty()) {
      w = parked_.back();  // the one parked last: the most likely ready
      parked_.pop_back();
    }
  }
  if (w == nullptr) {
    // Kept before its thread starts, so that the thread never outlives it.
    std::lock_guard lock(m_);
    w = all_.emplace_back(std::make_unique<Worker>()).get();
    w->task = std::move(task);
    try {
      w->thread = std::thread([w] { w->loop(); });
    } catch (const std::system_error&) {
      all_.pop_back();
      return nullptr;
    }
    return w;
  }
  {
    std::lock_guard lock(w->m);
    w->task = std::move(task);
  }
  w->cv.notify_all();
  return w;
}

void HelperPool::give_back(Worker* w) {
  {
    std::unique_lock lock(w->m);
    w->cv.wait(lock, [w] { return w->task == nullptr; });
  }
  std::lock_guard lock(m_);
  parked_.push_back(w);
}

HelperPool& helper_pool() { return ctx().part<HelperPool>(); }

Helpers::Helpers(int threads, Kind kind)
    : delay_us_(real_walk_tuning().first_helper_delay_us),
      own_pool_(kind == Kind::new_ones ? std::make_unique<HelperPool>() : nullptr),
      pool_(own_pool_ != nullptr ? *own_pool_ : helper_pool()) {
  for (int t = 0; t < threads; ++t) {
    HelperPool::Worker* w = pool_.lend([this, late = t == 0 && delay_us_ > 0] { run(late); });
    if (w == nullptr) break;  // fewer threads (none: the jobs run in the poster)
    workers_.push_back(w);
  }
}

Helpers::~Helpers() {
  {
    std::unique_lock lock(m_);
    stop_ = true;
    stopping_.store(true, std::memory_order_relaxed);
  }
  work_cv_.notify_all();
  for (HelperPool::Worker* w : workers_) pool_.give_back(w);
  if (delay_us_ > 0) g_late_thread.store(std::thread::id{}, std::memory_order_release);
}

uint64_t Helpers::post(std::function<void()> job, bool first) {
  return queue(std::span(&job, 1), first);
}

uint64_t Helpers::post_all(std::span<std::function<void()>> jobs) { return queue(jobs, false); }

uint64_t Helpers::queue(std::span<std::function<void()>> jobs, bool first) {
  const uint64_t number = posted_ + 1;
  if (workers_.empty()) {
    for (std::function<void()>& job : jobs) {
      job();
      ++finished_;
      done_.push_back(1);
      ++posted_;
    }
    return number;
  }
  int sleeping = 0;
  {
    std::unique_lock lock(m_);
    auto at = first ? jobs_.begin() : jobs_.end();
    for (std::function<void()>& job : jobs) {
      done_.push_back(0);
      at = std::next(jobs_.insert(at, {++posted_, std::move(job)}));
    }
    queued_.store(jobs_.size(), std::memory_order_relaxed);
    sleeping = sleeping_;
  }
  // (A helper that is not asleep looks at the queue before it sleeps.)
  if (sleeping > 1 && jobs.size() > 1) {
    work_cv_.notify_all();
  } else if (sleeping > 0 && !jobs.empty()) {
    work_cv_.notify_one();
  }
  return number;
}

std::deque<Helpers::Job>::iterator Helpers::find(uint64_t job) {
  return std::find_if(jobs_.begin(), jobs_.end(), [job](const Job& j) { return j.number == job; });
}

void Helpers::wait(uint64_t job) {
  std::unique_lock lock(m_);
  auto is_done = [&] { return job == 0 ? finished_ == posted_ : done_[job] != 0; };
  while (!is_done()) {
    if (auto it = find(job); it != jobs_.end()) {
      run_job(lock, it, false);
    } else if (!jobs_.empty()) {
      run_job(lock, jobs_.begin(), false);
    } else {
      // The job runs in a helper.  Jobs are short: look for its end a
      // while before sleeping, as a sleeper here may be woken late.
      const uint64_t before = finished_.load(std::memory_order_relaxed);
      lock.unlock();
      look_out([&] { return finished_.load(std::memory_order_relaxed) != before; });
      lock.lock();
      if (is_done() || !jobs_.empty()) continue;
      ++waiting_;
      done_cv_.wait(lock);
      --waiting_;
    }
  }
}

bool Helpers::done(uint64_t job) {
  if (workers_.empty()) return true;
  std::unique_lock lock(m_);
  return done_[job] != 0;
}

bool Helpers::help(uint64_t job) {
  if (workers_.empty()) return false;
  std::unique_lock lock(m_);
  if (auto it = find(job); it != jobs_.end()) {
    run_job(lock, it, false);
    return true;
  }
  if (jobs_.empty()) return false;
  run_job(lock, jobs_.begin(), false);
  return true;
}

void Helpers::run_job(std::unique_lock<std::mutex>& lock, std::deque<Job>::iterator at,
                      bool late) {
  Job job = std::move(*at);
  jobs_.erase(at);
  queued_.store(jobs_.size(), std::memory_order_relaxed);
  lock.unlock();
  if (late) std::this_thread::sleep_for(std::chrono::microseconds(delay_us_));
  job.work();
  lock.lock();
  done_[job.number] = 1;
  ++finished_;
  if (waiting_ > 0) done_cv_.notify_all();
}

int Helpers::late_us() {
  return std::this_thread::get_id() == g_late_thread.load(std::memory_order_acquire)
             ? g_late_us.load(std::memory_order_relaxed)
             : 0;
}

void Helpers::run(bool late) {
  if (late) {
    g_late_us.store(delay_us_, std::memory_order_relaxed);
    g_late_thread.store(std::this_thread::get_id(), std::memory_order_release);
  }
  // A helper out of work looks at the queue for a while before it sleeps,
  // so that jobs posted one after another are taken without a wake-up
  // each (a wake-up costs the poster a system call).  Its sleep ends
  // every millisecond too, as a parked worker's does: a window's jobs
  // often come several milliseconds after its helpers started (a read
  // finds its first records first), and a helper woken only by the post
  // then came up to 13 ms late.
  std::unique_lock lock(m_);
  for (;;) {
    if (jobs_.empty() && !stop_) {
      lock.unlock();
      look_out([this] {
        return queued_.load(std::memory_order_relaxed) != 0 ||
               stopping_.load(std::memory_order_relaxed);
      });
      lock.lock();
    }
    ++sleeping_;
    while (!stop_ && jobs_.empty()) work_cv_.wait_for(lock, HelperPool::Worker::kTick);
    --sleeping_;
    if (jobs_.empty()) return;  // stopping, every job taken
    run_job(lock, jobs_.begin(), late);
  }
}

SegmentRing::Claim SegmentRing::claim(int64_t& j) {
  for (;;) {
    j = next_.load(std::memory_order_acquire);
    if (j >= segments_) return Claim::none;
    if (j >= released_.load(std::memory_order_acquire) + kSlots) return Claim::full;
    if (next_.compare_exchange_weak(j, j + 1, std::memory_order_acq_rel)) return Claim::segment;
  }
}

bool SegmentRing::start(int64_t j) {
  Slot& s = slot_[slot_of(j)];
  if (s.busy.exchange(true, std::memory_order_acquire)) return false;
  // Whoever gathered a later segment into these lists let them go after
  // the writer released segment j, so its mark of j is seen here.
  if (s.passed.load(std::memory_order_relaxed) >= j) {
    s.busy.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

bool SegmentRing::passed(int64_t j) const {
  return slot_[slot_of(j)].passed.load(std::memory_order_relaxed) >= j;
}

void SegmentRing::finish(int64_t j, int64_t found) {
  Slot& s = slot_[slot_of(j)];
  s.found.store(found, std::memory_order_relaxed);
  s.ready.store(j, std::memory_order_release);
  s.busy.store(false, std::memory_order_release);
}

bool SegmentRing::take(int64_t i, int64_t& found) {
  Slot& s = slot_[slot_of(i)];
  // Ready is looked at before the mark: a helper that stops on the mark
  // says ready only after the writer has made its choice.
  const bool ready = s.ready.load(std::memory_order_acquire) == i;
  if (ready) found = s.found.load(std::memory_order_relaxed);
  s.passed.store(i, std::memory_order_relaxed);
  if (ready) return true;
  // Nobody claims it after this.
  int64_t n = next_.load(std::memory_order_relaxed);
  while (n <= i && !next_.compare_exchange_weak(n, i + 1, std::memory_order_acq_rel)) {
  }
  return false;
}

void SegmentRing::release(int64_t done) { released_.store(done, std::memory_order_release); }

namespace {

// A first dimension through a map of rising storage indices, with a
// stride of 1, that leaves out few elements between its first and last
// (such as every element but each eleventh): the nonzeros of a whole run
// are those of the stretch from its first to its last element, counted at
// full speed, less those of the elements the map leaves out, rather than
// values gathered one by one.
struct DenseRuns {
  int64_t first = 0;  // offset of the run's first element from its row
  int64_t span = 0;   // elements from the first to the last
  std::vector<int64_t> skipped;  // offsets from the row of the elements left out
};

bool dense_runs(const Layout& layout, DenseRuns& runs) {
  if (layout.inner_kind() != Layout::Kind::gathered) return false;
  const Layout::Dim& d0 = layout.dim(0);
  if (d0.stride != 1 || d0.n < 2) return false;
  const int32_t* ix = d0.index;
  for (int64_t j = 1; j < d0.n; ++j) {
    if (ix[j] <= ix[j - 1]) return false;
  }
  const int64_t span = static_cast<int64_t>(ix[d0.n - 1]) - ix[0] + 1;
  if (span - d0.n > d0.n / 4) return false;
  runs.first = static_cast<int64_t>(ix[0]) - 1;
  runs.span = span;
  runs.skipped.reserve(static_cast<std::size_t>(span - d0.n));
  for (int64_t j = 1; j < d0.n; ++j) {
    for (int64_t g = static_cast<int64_t>(ix[j - 1]) + 1; g < ix[j]; ++g) runs.skipped.push_back(g - 1);
  }
  return true;
}

}  // namespace

int64_t count_walk(const float* base, const Layout& layout, int64_t limit) {
  Helpers helpers(is_large(layout.total()) ? helper_threads() : 0);
  return count_walk(base, layout, limit, helpers);
}

int64_t count_walk(const float* base, const Layout& layout, int64_t limit, Helpers& helpers,
                   std::span<int64_t> blocks, int64_t block) {
  // In slabs taken in turn, so that a count beyond the limit can stop the
  // walk and a helper held up holds up one slab at most.  Counted by
  // blocks, a slab is a whole number of them.
  const bool by_blocks = !blocks.empty() && block > 0;
  const int64_t slab_size =
      by_blocks ? block * std::max<int64_t>(1, (int64_t{1} << 18) / block) : int64_t{1} << 18;
  const int64_t total = layout.total();
  DenseRuns runs;
  const bool dense = dense_runs(layout, runs);
  std::atomic<int64_t> found{0};
  // The nonzeros of the stretch of the walk [first, first + size).
  auto count_stretch = [&](int64_t first, int64_t size) {
    ReadCursor src(base, layout);
    src.seek(first);
    int64_t here = 0;
    const auto count = [&here](const float* v, int64_t m) { here += count_nonzero(v, m); };
    int64_t left = std::min(size, total - first);
    if (!dense) src.visit(left, count);
    while (dense && left > 0) {
      if (const float* row = src.next_whole_run(left)) {
        here += count_nonzero(row + runs.first, runs.span);
        for (const int64_t g : runs.skipped) here -= nonzero(row[g]) ? 1 : 0;
        left -= layout.dim(0).n;
      } else {
        const int64_t k = std::min(left, src.run_remaining());
        src.visit(k, count);
        left -= k;
      }
    }
    return here;
  };
  auto count_slab = [&](int64_t slab) {
    if (found.load(std::memory_order_relaxed) > limit) return;
    const int64_t first = slab * slab_size;
    int64_t here = 0;
    if (!by_blocks) {
      here = count_stretch(first, slab_size);
    } else {
      for (int64_t b = first / block; b * block < std::min(first + slab_size, total); ++b) {
        const int64_t in_block = count_stretch(b * block, block);
        if (static_cast<uint64_t>(b) < blocks.size()) blocks[static_cast<std::size_t>(b)] = in_block;
        here += in_block;
      }
    }
    found.fetch_add(here, std::memory_order_relaxed);
  };
  share_parts(helpers, (total + slab_size - 1) / slab_size, count_slab);
  return found.load();
}

void ReadCursor::gather(float* out, int64_t k) const {
  const Layout::Dim& d0 = l_.dim(0);
  const float* row = base_ + row_;
  if (d0.index != nullptr) {
    const int32_t* ix = d0.index + r_;
    const int64_t s = d0.stride;
    for (int64_t j = 0; j < k; ++j) out[j] = row[(static_cast<int64_t>(ix[j]) - 1) * s];
  } else {
    const float* p = row + d0.first + r_ * d0.stride;
    const int64_t s = d0.stride;
    for (int64_t j = 0; j < k; ++j) out[j] = p[j * s];
  }
}

void ReadCursor::take(float* out, int64_t count) {
  count = std::min(count, l_.total() - done_);
  while (count > 0) {
    const int64_t k = std::min(count, run_left());
    if (l_.inner_kind() == Layout::Kind::contiguous) {
      std::memcpy(out, base_ + row_ + l_.dim(0).first + r_, static_cast<std::size_t>(k) * 4);
    } else {
      gather(out, k);
    }
    advance(k);
    out += k;
    count -= k;
  }
}

// values == nullptr stores zeros.
void WriteCursor::store(const float* values, int64_t count) {
  count = std::min(count, l_.total() - done_);
  while (count > 0) {
    const int64_t k = std::min(count, run_left());
    const Layout::Dim& d0 = l_.dim(0);
    float* row = base_ + row_;
    auto value = [values](int64_t j) { return values != nullptr ? values[j] : 0.0f; };
    switch (l_.inner_kind()) {
      case Layout::Kind::contiguous:
        if (values != nullptr) {
          std::memcpy(row + d0.first + r_, values, static_cast<std::size_t>(k) * 4);
        } else {
          std::memset(row + d0.first + r_, 0, static_cast<std::size_t>(k) * 4);
        }
        break;
      case Layout::Kind::strided: {
        float* p = row + d0.first + r_ * d0.stride;
        for (int64_t j = 0; j < k; ++j) p[j * d0.stride] = value(j);
        break;
      }
      case Layout::Kind::gathered: {
        const int32_t* ix = d0.index + r_;
        for (int64_t j = 0; j < k; ++j) row[(static_cast<int64_t>(ix[j]) - 1) * d0.stride] = value(j);
        break;
      }
    }
    advance(k);
    if (values != nullptr) values += k;
    count -= k;
  }
}

}  // namespace morvick::real_walk
