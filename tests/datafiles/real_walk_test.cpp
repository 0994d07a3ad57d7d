// The walk over a window through subset maps: the values a ReadCursor
// takes, in pieces that start and end anywhere, must be those of the
// storage indices the maps name, whether consecutive indices form long
// runs, short ones, or none (descending, repeated, far apart).
#include "datafiles/real_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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
// across the slabs the count is shared in, by the calling thread alone and
// with helpers: rising maps that leave out few elements are counted by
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
  }
  real_walk::real_walk_tuning() = kept;
}

}  // namespace
}  // namespace morvick
