// The walk over a window through subset maps: the values a ReadCursor
// takes, in pieces that start and end anywhere, must be those of the
// storage indices the maps name, whether consecutive indices form long
// runs, short ones, or none (descending, repeated, far apart).
#include "datafiles/real_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runenv/context.h"

#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using real_walk::DimIndex;
using real_walk::Layout;
using real_walk::ReadCursor;
using real_walk::WindowIndex;
using real_walk::count_walk;

// A mapped dimension with the given storage indices.
DimIndex mapped(const std::vector<int32_t>& index) {
  DimIndex d;
  d.n = static_cast<int64_t>(index.size());
  d.mapped = true;
  d.index = index;
  d.lowest = *std::min_element(index.begin(), index.end());
  d.highest = *std::max_element(index.begin(), index.end());
  return d;
}

TEST(RealWalk, MappedWindowsTakenInPieces) {
  // Storage 24 x 5, element (i, j) at (i - 1) + 24 (j - 1).
  constexpr int32_t kRows = 24;
  constexpr int32_t kCols = 5;
  const std::vector<float> a = test::numbered(kRows * kCols);
  struct Case {
    const char* name;
    std::vector<int32_t> rows;
    std::vector<int32_t> cols;  // empty: columns 2..4 without a map
  };
  const std::vector<Case> cases = {
      {"one run of the whole dimension",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
       {}},
      {"runs of ten with a gap of one",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24},
       {}},
      {"runs broken by a descent and a repeat",
       {5, 6, 7, 8, 9, 10, 11, 12, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21},
       {}},
      {"no run at all", {24, 1, 23, 2, 22, 3, 21, 4, 20, 5}, {}},
      {"a run of seven then of nine",
       {2, 3, 4, 5, 6, 7, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22},
       {}},
      {"one element", {17}, {}},
      {"both dimensions mapped", {3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}, {5, 1, 2}},
      {"a mapped column dimension only", {}, {4, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowIndex w;
    if (c.rows.empty()) {
      w.dim[0] = DimIndex{kRows, false, 1, {}, 1, kRows};
    } else {
      w.dim[0] = mapped(c.rows);
    }
    if (c.cols.empty()) {
      w.dim[1] = DimIndex{3, false, 2, {}, 2, 4};
    } else {
      w.dim[1] = mapped(c.cols);
    }
    for (std::size_t d = 2; d < 7; ++d) w.dim[d] = DimIndex{1, false, 1, {}, 1, 1};
    w.total = w.dim[0].n * w.dim[1].n;
    // The values by direct indexing, first index fastest.
    std::vector<float> want;
    for (int64_t j = 0; j < w.dim[1].n; ++j) {
      for (int64_t i = 0; i < w.dim[0].n; ++i) {
        const int64_t row = w.dim[0].mapped ? w.dim[0].index[static_cast<std::size_t>(i)] : i + 1;
        const int64_t col = w.dim[1].mapped ? w.dim[1].index[static_cast<std::size_t>(j)]
                                            : w.dim[1].first + j;
        want.push_back(a[static_cast<std::size_t>((row - 1) + kRows * (col - 1))]);
      }
    }
    const Layout layout(w, real_walk::strides_of(test::dims({kRows, kCols})));
    // Pieces of 1, 2, 3, ... values, so that they begin and end inside
    // runs, at their edges and across rows.
    for (int64_t first_piece : {1, 3, 8, 9}) {
      SCOPED_TRACE(first_piece);
      ReadCursor src(a.data(), layout);
      std::vector<float> got(want.size() + 4, -1.0f);
      int64_t at = 0;
      for (int64_t piece = first_piece; at < w.total; ++piece) {
        const int64_t k = std::min(piece, w.total - at);
        src.take(got.data() + at, k);
        at += k;
      }
      src.take(got.data() + at, 4);  // past the end: nothing more is taken
      EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + at), want);
      EXPECT_EQ(got[static_cast<std::size_t>(at)], -1.0f);
      // visit() gives the same values in its own pieces.
      ReadCursor again(a.data(), layout);
      std::vector<float> visited;
      again.visit(w.total,
                  [&](const float* v, int64_t k) { visited.insert(visited.end(), v, v + k); });
      EXPECT_EQ(visited, want);
    }
  }
}


// The nonzeros of a window through maps, counted over many rows and
// across the slabs the count is shared in, by the calling thread alone,
// with helpers of the count's own and with one set of helpers kept across
// all the counts (as the writer counts and writes on the same threads):
// rising maps that leave out few elements are counted by
// stretches less the elements left out, so zeros, minus zeros, NaNs and
// infinities sit both on mapped elements and on those left out.
TEST(RealWalk, NonzeroCountThroughMaps) {
  // Storage 1100 x 300 (beyond one slab of 2^18 elements).
  constexpr int32_t kRows = 1100;
  constexpr int32_t kCols = 300;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> kinds = {0.0f, -0.0f, 1.5f, nan, -inf, 0.0f, 2.0f, -3.0f, 0.0f};
  std::vector<float> a(static_cast<std::size_t>(kRows) * kCols);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = kinds[(k * 2654435761u >> 7) % kinds.size()];
  auto rising = [](int32_t from, int32_t to, auto keep) {
    std::vector<int32_t> v;
    for (int32_t j = from; j <= to; ++j) {
      if (keep(j)) v.push_back(j);
    }
    return v;
  };
  const auto all = [](int32_t) { return true; };
  struct Case {
    const char* name;
    std::vector<int32_t> rows;
    std::vector<int32_t> cols;  // empty: every column without a map
  };
  std::vector<int32_t> descending = rising(1, kRows, all);
  std::reverse(descending.begin(), descending.end());
  std::vector<int32_t> repeat = rising(1, 600, all);
  const std::vector<int32_t> rest = rising(600, 1000, all);
  repeat.insert(repeat.end(), rest.begin(), rest.end());
  const std::vector<Case> cases = {
      {"all but each eleventh", rising(1, kRows, [](int32_t j) { return j % 11 != 0; }), {}},
      {"every row through a map", rising(1, kRows, all), {}},
      {"a stretch inside the rows with gaps of one",
       rising(40, 1030, [](int32_t j) { return j % 7 != 3; }), {}},
      {"every third row", rising(1, kRows, [](int32_t j) { return j % 3 == 1; }), {}},
      {"one long gap", rising(1, kRows, [](int32_t j) { return j <= 500 || j >= 800; }), {}},
      {"descending", descending, {}},
      {"an index repeated", repeat, {}},
      {"columns mapped as well", rising(1, kRows, [](int32_t j) { return j % 11 != 0; }),
       {300, 1, 2, 150, 151, 7}},
      {"two rows", {4, 6}, {}},
  };
  const real_walk::RealWalkTuning kept = real_walk::real_walk_tuning();
  real_walk::Helpers shared(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowIndex w;
    w.dim[0] = mapped(c.rows);
    if (c.cols.empty()) {
      w.dim[1] = DimIndex{kCols, false, 1, {}, 1, kCols};
    } else {
      w.dim[1] = mapped(c.cols);
    }
    for (std::size_t d = 2; d < 7; ++d) w.dim[d] = DimIndex{1, false, 1, {}, 1, 1};
    w.total = w.dim[0].n * w.dim[1].n;
    std::vector<int32_t> cols = c.cols;
    if (cols.empty()) cols = rising(1, kCols, all);
    int64_t want = 0;
    for (const int32_t col : cols) {
      for (const int32_t row : c.rows) {
        const float v = a[static_cast<std::size_t>((row - 1) + int64_t{kRows} * (col - 1))];
        want += v != 0.0f || std::isnan(v) ? 1 : 0;
      }
    }
    const Layout layout(w, real_walk::strides_of(test::dims({kRows, kCols})));
    for (const int helpers : {0, 3}) {
      SCOPED_TRACE(helpers);
      real_walk::real_walk_tuning().helpers = helpers;
      real_walk::real_walk_tuning().large = 1;
      EXPECT_EQ(count_walk(a.data(), layout, std::numeric_limits<int64_t>::max()), want);
    }
    EXPECT_EQ(count_walk(a.data(), layout, std::numeric_limits<int64_t>::max(), shared), want);
  }
  real_walk::real_walk_tuning() = kept;
}

// Helper threads outlive the Helpers that borrow them: the next window's
// helpers are the same threads (the same kernel thread ids, which a new
// thread would not have), parked meanwhile, while Helpers alive at the
// same time (a window walked inside another's write) get threads of their
// own, all running at once; a reset of the context ends them.
TEST(RealWalk, HelpersBorrowParkedThreads) {
  reset_context();
  const pid_t poster = gettid();
  std::mutex m;
  std::atomic<int> running{0};
  // Posts `jobs` jobs to h that each wait until `together` jobs of any
  // Helpers are running, noting the threads that run them.
  auto post_waiting = [&](real_walk::Helpers& h, int jobs, int together, std::set<pid_t>& ran) {
    for (int j = 0; j < jobs; ++j) {
      h.post([&, together] {
        {
          std::lock_guard lock(m);
          ran.insert(gettid());
        }
        running.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (running.load() < together && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
      });
    }
  };
  // Until the helpers have taken them all (wait() would run the jobs
  // nobody has taken in this thread).
  auto taken = [&](int together) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running.load() < together && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ASSERT_EQ(running.load(), together);
  };
  std::set<pid_t> first, second, outer_ran, inner_ran;
  for (std::set<pid_t>* ran : {&first, &second}) {
    running = 0;
    real_walk::Helpers h(2);
    ASSERT_EQ(h.threads(), 2);
    post_waiting(h, 2, 2, *ran);
    taken(2);
    h.wait();
  }
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first.count(poster), 0u);
  EXPECT_EQ(second, first);
  running = 0;
  {
    real_walk::Helpers outer(2);
    real_walk::Helpers inner(2);
    post_waiting(outer, 2, 4, outer_ran);
    post_waiting(inner, 2, 4, inner_ran);
    taken(4);
    inner.wait();
    outer.wait();
  }
  std::set<pid_t> all = outer_ran;
  all.insert(inner_ran.begin(), inner_ran.end());
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(all.count(poster), 0u);
  reset_context();
  real_walk::Helpers after(1);
  std::atomic<int> done{0};
  after.post([&] { done.fetch_add(1); });
  after.wait();
  EXPECT_EQ(done.load(), 1);
}

// Jobs posted together take the numbers after those posted before, in
// their order, and each runs once; waiting for one that a helper is
// running returns once it is done, whether it ends while the poster still
// looks for its end or after the poster has gone to sleep.  With no
// threads each job runs at once, in order.
TEST(RealWalk, JobsPostedTogether) {
  reset_context();
  struct Case {
    const char* name;
    int threads;
    std::chrono::microseconds runs;  // how long each job runs
  };
  const std::vector<Case> cases = {
      {"no threads", 0, std::chrono::microseconds(0)},
      {"short jobs on two threads", 2, std::chrono::microseconds(20)},
      {"jobs longer than the poster looks", 2, std::chrono::microseconds(5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    real_walk::Helpers h(c.threads);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> runs[6] = {};
    std::atomic<bool> last_started{false};
    const uint64_t before = h.post([&] { runs[0].fetch_add(1); });
    std::vector<std::function<void()>> jobs;
    for (int j = 1; j < 6; ++j) {
      jobs.emplace_back([&, j] {
        if (j == 5) last_started.store(true);
        std::this_thread::sleep_for(c.runs);
        {
          std::lock_guard lock(m);
          order.push_back(j);
        }
        runs[j].fetch_add(1);
      });
    }
    const uint64_t first = h.post_all(jobs);
    EXPECT_EQ(first, before + 1);
    if (c.threads > 0) {
      // Until a helper has the last job: the wait then finds it running.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!last_started.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      ASSERT_TRUE(last_started.load());
    }
    h.wait(first + 4);
    EXPECT_EQ(runs[5].load(), 1);
    h.wait();
    for (int j = 0; j < 6; ++j) EXPECT_EQ(runs[j].load(), 1) << j;
    if (c.threads == 0) {
      EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    }
  }
}

// The ring of segments between the SPSE writer and its helpers, driven one
// step at a time in orders the scheduler may choose: a helper held up
// between its claim and taking its slot must not be given the slot's lists
// once the writer has reached its segment (they may then hold a later
// segment's entries, not yet written), a slot a helper is gathering into
// is lent to nobody else, and the writer takes a segment from its slot only
// when it was gathered whole.
TEST(RealWalk, SegmentRingLendsTheListsOfASlotOnlyWhenFree) {
  using real_walk::SegmentRing;
  // claim: `want` the segment claimed (kFull, kNone); start, passed: 1 or
  // 0; finish: `want` entries found; take: `want` the entries taken from
  // the slot (kItself: the writer gathers it); release: segments before
  // `segment` written; take_itself: the writer gathers segments
  // `segment`..`want` itself.
  enum class Op { claim, start, finish, take, passed, release, take_itself };
  constexpr int64_t kFull = -1, kNone = -2, kItself = -1;
  struct Step {
    Op op;
    int64_t segment;
    int64_t want;
  };
  struct Case {
    const char* name;
    int64_t segments;
    std::vector<Step> steps;
  };
  // Helper A claims segment 0 and is held up; the writer comes to
  // segments 0..last (none ready: it does them itself) and lets them go;
  // another helper claims the next one, of A's slot; then `rest`.
  auto held_up = [](int64_t last, std::vector<Step> rest) {
    std::vector<Step> steps = {{Op::claim, 0, 0}, {Op::take_itself, 0, last},
                               {Op::release, last + 1, 0}, {Op::claim, 0, last + 1}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
  };
  const Case cases[] = {
      {"held up after its claim; the writer took the next segment of the slot from its lists",
       40, held_up(15, {{Op::start, 16, 1}, {Op::finish, 16, 5}, {Op::take, 16, 5},
                        {Op::start, 0, 0}})},
      {"held up after its claim; the writer did the next segment of the slot itself and took "
       "the one after from its lists",
       40, held_up(31, {{Op::start, 32, 1}, {Op::finish, 32, 7}, {Op::take, 32, 7},
                        {Op::start, 0, 0}})},
      {"held up after its claim while another helper gathers the next segment of the slot",
       40, held_up(15, {{Op::start, 16, 1}, {Op::start, 0, 0}, {Op::finish, 16, 9},
                        {Op::take, 16, 9}})},
      {"held up after its claim before the writer got there: it gathers",
       40, {{Op::claim, 0, 0}, {Op::passed, 0, 0}, {Op::start, 0, 1}, {Op::finish, 0, 4},
            {Op::take, 0, 4}}},
      {"told to stop once the writer reached its segment; the part it gathered is not taken, "
       "the slot serves the next segment",
       40, {{Op::claim, 0, 0}, {Op::start, 0, 1}, {Op::take, 0, kItself}, {Op::passed, 0, 1},
            {Op::finish, 0, 3}, {Op::take_itself, 1, 15}, {Op::release, 16, 0},
            {Op::claim, 0, 16}, {Op::passed, 16, 0}, {Op::start, 16, 1}, {Op::finish, 16, 8},
            {Op::take, 16, 8}}},
      {"a slot being gathered into is lent to nobody else",
       40, {{Op::claim, 0, 0}, {Op::start, 0, 1}, {Op::take, 0, kItself},
            {Op::take_itself, 1, 15}, {Op::release, 16, 0}, {Op::claim, 0, 16},
            {Op::start, 16, 0}, {Op::take, 16, kItself}, {Op::finish, 0, 2}}},
      {"claims stop while the ring is full and once every segment is claimed",
       17, {{Op::claim, 0, 0}, {Op::claim, 0, 1}, {Op::take_itself, 2, 15},
            {Op::claim, 0, kFull}, {Op::release, 1, 0}, {Op::claim, 0, 16},
            {Op::claim, 0, kNone}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentRing ring(c.segments);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      const Step& s = c.steps[k];
      SCOPED_TRACE("step " + std::to_string(k + 1));
      int64_t got = 0;
      switch (s.op) {
        case Op::claim: {
          const SegmentRing::Claim claim = ring.claim(got);
          if (claim == SegmentRing::Claim::full) got = kFull;
          if (claim == SegmentRing::Claim::none) got = kNone;
          EXPECT_EQ(got, s.want);
          break;
        }
        case Op::start:
          EXPECT_EQ(ring.start(s.segment), s.want != 0);
          break;
        case Op::finish:
          ring.finish(s.segment, s.want);
          break;
        case Op::take:
          if (!ring.take(s.segment, got)) got = kItself;
          EXPECT_EQ(got, s.want);
          break;
        case Op::passed:
          EXPECT_EQ(ring.passed(s.segment), s.want != 0);
          break;
        case Op::release:
          ring.release(s.segment);
          break;
        case Op::take_itself:
          for (int64_t i = s.segment; i <= s.want; ++i) {
            EXPECT_FALSE(ring.take(i, got)) << "segment " << i;
          }
          break;
      }
    }
  }
}

}  // namespace
}  // namespace morvick
