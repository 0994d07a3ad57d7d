// Writing real arrays: the bytes of FULL and SPSE storage, the storage
// choice, the chunking, subset maps and copy modes, and the refusals.
#include "datafiles/real_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/datafiles/real_array_files.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

using test::dims;
using test::framed;
using test::has_line;
using test::I7;
using test::int_at;
using test::kNoMaps;
using test::kOnes;
using test::le32;
using test::le32f;
using test::numbered;
using test::pad;
using test::parse_real;
using test::RealRecords;
using test::same_bits;
using test::storage_of;

class RealWriter : public test::RealArrayTest {
 protected:
  // The records of the array of sizes n holding 1.25, 2.25, ..., written
  // from a fresh context with the debug option `debug` (214..218) set, 0
  // for none.
  std::vector<std::string> put_numbered(const I7& n, int debug) {
    reset_context();
    Status st;
    QXSCMP(st);
    if (debug != 0) debg(debug) = 1;
    return put7r(numbered(test::elements(n)), n);
  }
};

std::string v1_real(const std::string& storage, const I7& n) {
  std::string s = "    RL" + storage + pad("A real array", 70) + le32(7);
  for (int32_t x : n) s += le32(x);
  return s;
}

TEST_F(RealWriter, FullBytesOfASmallArray) {
  // RL "ABCD" 2 x 3, every value nonzero, first index fastest.
  const std::vector<float> v{1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.5f};
  const I7 n = dims({2, 3});
  Status st;
  const int32_t unit = create("w.har");
  PUT7R(unit, "ABCD", v, n, kOnes, n, pad("A real array", 70), false, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  std::string values;
  for (float x : v) values += le32f(x);
  const std::string expected =
      framed("ABCD") + framed(v1_real("FULL", n)) +
      framed("    " + le32(3) + le32(7) + le32(2) + le32(3) + le32(1) + le32(1) + le32(1) +
             le32(1) + le32(1)) +
      framed("    " + le32(2) + le32(1) + le32(2) + le32(1) + le32(3) + le32(1) + le32(1) +
             le32(1) + le32(1) + le32(1) + le32(1) + le32(1) + le32(1) + le32(1) + le32(1)) +
      framed("    " + le32(1) + values);
  const std::string got = test::file_bytes(path("w.har"));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(test::payloads(got)[1].size(), 112u);
  EXPECT_EQ(test::payloads(got)[2].size(), 40u);
  EXPECT_EQ(test::payloads(got)[3].size(), 64u);
  EXPECT_EQ(test::payloads(got)[4].size(), 32u);
}

TEST_F(RealWriter, SparseBytesOfASmallArray) {
  const std::vector<float> v{0.0f, 7.0f, 0.0f, 0.0f, 9.0f};
  const I7 n = dims({5});
  const auto p = put7r(v, n);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1], v1_real("SPSE", n));
  EXPECT_EQ(p[2], "    " + le32(2) + le32(4) + le32(4) + std::string(80, ' '));
  EXPECT_EQ(p[3], "    " + le32(1) + le32(2) + le32(2) + le32(2) + le32(5) +
                      std::string("\x00\x00\xE0\x40", 4) + std::string("\x00\x00\x10\x41", 4));
}

// The chunks of FULL storage: their boxes, value counts and KREC.
struct ChunkCase {
  const char* name;
  I7 n;
  int debug;                       // DEBG option 214..218 set, 0 for none
  int32_t t;                       // KREC of the size record
  std::vector<std::array<int32_t, 14>> boxes;  // the first boxes, in order
  std::vector<std::size_t> counts;              // values per chunk, all chunks
};

using test::box;

TEST_F(RealWriter, FullStorageSplitsIntoChunks) {
  const std::vector<ChunkCase> cases = {
      {"one value", dims({}), 0, 3, {box({1, 1})}, {1}},
      {"vector of 10000", dims({10000}), 0, 5, {box({1, 7996}), box({7997, 10000})}, {7996, 2004}},
      {"exactly 7996", dims({7996}), 0, 3, {box({1, 7996})}, {7996}},
      {"7997", dims({7997}), 0, 5, {box({1, 7996}), box({7997, 7997})}, {7996, 1}},
      {"100x100x3",
       dims({100, 100, 3}),
       0,
       13,
       {box({1, 100, 1, 79, 1, 1}), box({1, 100, 80, 100, 1, 1}), box({1, 100, 1, 79, 2, 2})},
       {7900, 2100, 7900, 2100, 7900, 2100}},
      {"last dimension 12000",
       I7{1, 1, 1, 1, 1, 1, 12000},
       0,
       5,
       {box({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7996}),
        box({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7997, 12000})},
       {7996, 4004}},
      {"forced split at 1", dims({3, 2}), 214, 13,
       {box({1, 1, 1, 1}), box({2, 2, 1, 1}), box({3, 3, 1, 1}), box({1, 1, 2, 2})},
       {1, 1, 1, 1, 1, 1}},
      {"forced split at 2", dims({3, 2}), 215, 5, {box({1, 3, 1, 1}), box({1, 3, 2, 2})}, {3, 3}},
      {"forced split above the split found", dims({10000}), 215, 5,
       {box({1, 7996}), box({7997, 10000})}, {7996, 2004}},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = put_numbered(c.n, c.debug);
    ASSERT_EQ(storage_of(p[1]), "FULL");
    const RealRecords r = parse_real(p, "FULL");
    EXPECT_EQ(r.size_krec, c.t);
    EXPECT_EQ(r.sizes, c.n);
    ASSERT_EQ(r.chunks.size(), c.counts.size());
    int32_t krec = c.t - 1;
    std::vector<float> all;
    for (std::size_t i = 0; i < r.chunks.size(); ++i) {
      EXPECT_EQ(r.chunks[i].pos_krec, krec--);
      EXPECT_EQ(r.chunks[i].val_krec, krec--);
      EXPECT_EQ(r.chunks[i].values.size(), c.counts[i]) << i;
      if (i < c.boxes.size()) {
        EXPECT_EQ(r.chunks[i].pairs, c.boxes[i]) << i;
      }
      all.insert(all.end(), r.chunks[i].values.begin(), r.chunks[i].values.end());
    }
    EXPECT_EQ(krec, 0);
    EXPECT_EQ(all, numbered(test::elements(c.n)));  // file order: first index fastest
  }
}

// The boxes of FULL storage as docs/HEADER-ARRAY-FILES.md states them,
// worked out from the page's words alone: the cut dimension c is the
// lowest at which N1 x ... x Nc passes 7996; a box holds R = floor(7996 /
// (N1 x ... x N(c-1))) indices of it (the last run of each setting of the
// dimensions above holding what is left), every index below it and one
// index of each dimension above it; the runs of c come fastest, then the
// dimension next above.  forced: the dimension of a debug option 214 to
// 218, 0 for none.
std::vector<std::array<int32_t, 14>> boxes_by_the_page(const I7& n, int forced) {
  constexpr int64_t kMost = 7996;
  std::size_t c = 0;  // 1-based; 0: one box
  int64_t slice = 1;
  if (test::elements(n) > kMost) {
    for (c = 1; slice * n[c - 1] <= kMost; ++c) slice *= n[c - 1];
  }
  const int64_t r = c == 0 ? 1 : kMost / slice;
  if (forced > 0 && (c == 0 || c > static_cast<std::size_t>(forced)))
    c = static_cast<std::size_t>(forced);
  std::array<int32_t, 14> whole{};
  for (std::size_t d = 0; d < 7; ++d) {
    whole[2 * d] = 1;
    whole[2 * d + 1] = n[d];
  }
  if (c == 0) return {whole};
  int64_t settings = 1;  // of the dimensions above c
  for (std::size_t d = c; d < 7; ++d) settings *= n[d];
  std::vector<std::array<int32_t, 14>> boxes;
  for (int64_t s = 0; s < settings; ++s) {
    std::array<int32_t, 14> b = whole;
    int64_t rest = s;
    for (std::size_t d = c; d < 7; ++d) {
      b[2 * d] = b[2 * d + 1] = static_cast<int32_t>(rest % n[d]) + 1;
      rest /= n[d];
    }
    for (int64_t first = 1; first <= n[c - 1]; first += r) {
      b[2 * (c - 1)] = static_cast<int32_t>(first);
      b[2 * (c - 1) + 1] = static_cast<int32_t>(std::min<int64_t>(first + r - 1, n[c - 1]));
      boxes.push_back(b);
    }
  }
  return boxes;
}

int64_t values_in_box(const std::array<int32_t, 14>& b) {
  int64_t v = 1;
  for (std::size_t d = 0; d < 7; ++d) v *= b[2 * d + 1] - b[2 * d] + 1;
  return v;
}

// Every record of FULL storage is where and as long as the page's rule
// says, for arrays cut along each kind of dimension, with and without
// dimensions above the cut, runs that R divides and runs that it does
// not, and the debug options' cut.  The page's example (CVWS, 30 x 20 x
// 20) gives its figures as this writer writes them.
TEST_F(RealWriter, EveryBoxAndRecordLengthIsThePagesRule) {
  struct Shape {
    const char* name;
    I7 n;
    int debug;  // DEBG option 214..218 set, 0 for none
  };
  const std::vector<Shape> shapes = {
      {"7996 values, one box", dims({7996}), 0},
      {"89 x 89, one box of 7921", dims({89, 89}), 0},
      {"a size of 0, one box", dims({5, 0, 3}), 0},
      {"90 x 89: R = 88, runs of 88 and 1", dims({90, 89}), 0},
      {"7996 x 2: a slice of 7996, R = 1", dims({7996, 2}), 0},
      {"7997 x 2: cut along dimension 1, R = 7996, one dimension above", dims({7997, 2}), 0},
      {"3998 x 3: R = 2, runs of 2 and 1", dims({3998, 3}), 0},
      {"CVWS 30 x 20 x 20: R = 13, runs of 13 and 7", dims({30, 20, 20}), 0},
      {"30 x 20 x 20 x 3: the runs of each index above", dims({30, 20, 20, 3}), 0},
      {"2 x 3 x 2000 x 2: R = 1332", dims({2, 3, 2000, 2}), 0},
      {"cut along dimension 7", I7{2, 1, 1, 1, 1, 1, 5000}, 0},
      {"30 x 20 x 20 with 214: along dimension 1, R = 13", dims({30, 20, 20}), 214},
      {"3 x 2 with 215: one box cut along dimension 2, R = 1", dims({3, 2}), 215},
      {"10000 with 215: the cut found lies below", dims({10000}), 215},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const auto p = put_numbered(s.n, s.debug);
    ASSERT_EQ(storage_of(p[1]), "FULL");
    const std::vector<std::array<int32_t, 14>> boxes =
        boxes_by_the_page(s.n, s.debug == 0 ? 0 : s.debug - 213);
    // The size record, then a position and a value record for each box.
    ASSERT_EQ(p.size(), 3 + 2 * boxes.size());
    EXPECT_EQ(p[2].size(), 40u);
    EXPECT_EQ(int_at(p[2], 4), static_cast<int32_t>(2 * boxes.size() + 1));
    const RealRecords r = parse_real(p, "FULL");
    ASSERT_EQ(r.chunks.size(), boxes.size());
    int64_t krec = static_cast<int64_t>(2 * boxes.size());
    std::vector<float> all;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE("box " + std::to_string(i + 1));
      EXPECT_EQ(r.chunks[i].pairs, boxes[i]);
      EXPECT_EQ(p[3 + 2 * i].size(), 64u);
      EXPECT_EQ(p[4 + 2 * i].size(), static_cast<std::size_t>(8 + 4 * values_in_box(boxes[i])));
      EXPECT_EQ(r.chunks[i].pos_krec, krec--);
      EXPECT_EQ(r.chunks[i].val_krec, krec--);
      all.insert(all.end(), r.chunks[i].values.begin(), r.chunks[i].values.end());
    }
    EXPECT_EQ(all, numbered(test::elements(s.n)));  // one after another: first index fastest

    if (s.n == dims({30, 20, 20}) && s.debug == 0) {
      ASSERT_EQ(boxes.size(), 2u);
      const std::string page = test::file_bytes(std::filesystem::path(MORVICK_SOURCE_DIR) /
                                                "docs" / "HEADER-ARRAY-FILES.md");
      const auto third = [&](std::size_t i) {
        return std::to_string(boxes[i][4]) + " to " + std::to_string(boxes[i][5]);
      };
      EXPECT_TRUE(test::printed(
          page, "R = " + std::to_string(boxes[0][5]) + ": its two boxes hold indices " + third(0) +
                    " and " + third(1) + " of dimension 3, in value records of " +
                    std::to_string(p[4].size()) + " and " + std::to_string(p[6].size()) +
                    " bytes, and its size record's count is " + std::to_string(int_at(p[2], 4)) +
                    "."))
          << "docs/HEADER-ARRAY-FILES.md no longer gives the example as written";
    }
  }
}

TEST_F(RealWriter, StorageChoiceAndItsEdges) {
  struct Case {
    const char* name;
    std::vector<float> v;
    bool sparse_option;
    const char* storage;
    std::vector<int32_t> positions;  // SPSE: the positions stored
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"2 of 5 nonzero", {0, 7, 0, 0, 9}, true, "SPSE", {2, 5}},
      {"3 of 5 nonzero", {0, 7, 1, 0, 9}, true, "FULL", {}},
      {"all zero", {0, 0, 0, 0, 0}, true, "SPSE", {}},
      {"sparse option off", {0, 7, 0, 0, 0}, false, "FULL", {}},
      {"a NaN counts and is stored", {nan, 0, 0, 0, 7}, true, "SPSE", {1, 5}},
      {"NaNs make it dense", {nan, nan, nan, 0, 0}, true, "FULL", {}},
      {"minus zero is zero", {-0.0f, 5, 0, 0, 0}, true, "SPSE", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sparse_option(c.sparse_option);
    const auto p = put7r(c.v, dims({5}));
    ASSERT_EQ(storage_of(p[1]), c.storage);
    const RealRecords r = parse_real(p, c.storage);
    if (std::string(c.storage) == "FULL") {
      ASSERT_EQ(r.chunks.size(), 1u);
      ASSERT_EQ(r.chunks[0].values.size(), 5u);
      for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(same_bits(r.chunks[0].values[i], c.v[i]));
      continue;
    }
    EXPECT_EQ(r.nnz, static_cast<int32_t>(c.positions.size()));
    ASSERT_EQ(r.sparse.size(), 1u);
    EXPECT_EQ(r.sparse[0].krec, 1);
    EXPECT_EQ(r.sparse[0].ntot, r.nnz);
    EXPECT_EQ(r.sparse[0].pos, c.positions);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_TRUE(same_bits(r.sparse[0].val[i], c.v[static_cast<std::size_t>(c.positions[i] - 1)]));
    }
  }
}

TEST_F(RealWriter, ManySparseEntriesFillSeveralRecords) {
  std::vector<float> v(12500, 0.0f);
  for (std::size_t k = 0; k < 5000; ++k) v[k * 2 + 1] = static_cast<float>(k) + 0.5f;
  const auto p = put7r(v, dims({12500}));
  ASSERT_EQ(storage_of(p[1]), "SPSE");
  const RealRecords r = parse_real(p, "SPSE");
  EXPECT_EQ(r.nnz, 5000);
  ASSERT_EQ(r.sparse.size(), 2u);
  EXPECT_EQ(r.sparse[0].krec, 2);
  EXPECT_EQ(r.sparse[1].krec, 1);
  EXPECT_EQ(r.sparse[0].ntot, 5000);
  EXPECT_EQ(r.sparse[1].ntot, 5000);
  EXPECT_EQ(r.sparse[0].pos.size(), 3996u);
  EXPECT_EQ(r.sparse[1].pos.size(), 1004u);
  EXPECT_EQ(r.sparse[1].pos.back(), 10000);
  EXPECT_EQ(r.sparse[1].val.back(), 4999.5f);

  // The same count with a dense run first (written by a second walk).
  std::vector<float> w(12500, 0.0f);
  for (std::size_t k = 0; k < 5000; ++k) w[k] = static_cast<float>(k) + 0.5f;
  const RealRecords q = parse_real(put7r(w, dims({12500})), "SPSE");
  ASSERT_EQ(q.sparse.size(), 2u);
  EXPECT_EQ(q.nnz, 5000);
  EXPECT_EQ(q.sparse[0].krec, 2);
  EXPECT_EQ(q.sparse[0].pos.front(), 1);
  EXPECT_EQ(q.sparse[1].pos.back(), 5000);
  EXPECT_EQ(q.sparse[1].val.back(), 4999.5f);
}

TEST_F(RealWriter, EmptyArrays) {
  // A size 0: FULL, one chunk with the pair 1, 0 and no values.
  const auto p = put7r({}, dims({3, 0, 2}));
  ASSERT_EQ(storage_of(p[1]), "FULL");
  RealRecords r = parse_real(p, "FULL");
  EXPECT_EQ(r.size_krec, 3);
  ASSERT_EQ(r.chunks.size(), 1u);
  EXPECT_EQ(r.chunks[0].pairs, box({1, 3, 1, 0, 1, 2}));
  EXPECT_TRUE(r.chunks[0].values.empty());

  // With the forced split the empty array is its size record alone.
  debg(214) = 1;
  const auto q = put7r({}, dims({3, 0, 2}));
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(int_at(q[2], 4), 1);
}

TEST_F(RealWriter, WindowsAndSubsetMaps) {
  // Storage 4 x 3 x 2 holding 1.25, 2.25, ...; written: a window, and the
  // same through maps and offsets.
  const I7 d = dims({4, 3, 2});
  const std::vector<float> a = numbered(24);
  auto at = [&](int i, int j, int k) { return a[static_cast<std::size_t>((i - 1) + 4 * (j - 1) + 12 * (k - 1))]; };
  sparse_option(false);
  {
    Status st;
    const auto p = put7r(a, d, dims({2, 2, 2}), dims({3, 2, 1}), st);
    ASSERT_FALSE(st.failed()) << st;
    const RealRecords r = parse_real(p, "FULL");
    EXPECT_EQ(r.chunks[0].values,
              (std::vector<float>{at(2, 2, 2), at(3, 2, 2), at(4, 2, 2), at(2, 3, 2), at(3, 3, 2),
                                  at(4, 3, 2)}));
  }
  // Dimension 1 through two maps (subset 2 inside subset 1 inside the
  // set), dimension 2 through the offsets of subsets 3 and 4.
  const std::vector<int32_t> ssmp{2, 3, 4, /*subset 2 in subset 1:*/ 3, 1};
  const std::vector<int32_t> ssmpst{1, 4, 1, 1};
  const std::vector<int32_t> offsets{0, 0, 1, 1};
  const std::vector<int32_t> subsets{2, 1, 3, 4};
  const I7 maps{2, -2, 0, 0, 0, 0, 0};
  const I7 n = dims({2, 1, 2});
  const int32_t unit = create("m.har");
  Status st;
  const TextArray none;
  PUT7RESS(unit, "ABCD", false, 1, {}, 1, " ", kOnes, a, d, kOnes, n, maps, subsets, ssmp, ssmpst,
           offsets, false, false, 0, pad(" ", 12), false, none, "", {}, {}, 0, none,
           pad("A real array", 70), false, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  const RealRecords r = parse_real(test::payloads(test::file_bytes(path("m.har"))), "FULL");
  // Index 1 -> 3 -> 4, index 2 -> 1 -> 2; dimension 2 index 1 -> 3.
  EXPECT_EQ(r.chunks[0].values, (std::vector<float>{at(4, 3, 1), at(2, 3, 1), at(4, 3, 2), at(2, 3, 2)}));
}

TEST_F(RealWriter, CopyModes) {
  // N1 = 4 through a map to 2, 3, 5, 7 of a set of 10.
  const std::vector<float> a = numbered(10);
  const std::vector<int32_t> ssmp{2, 3, 5, 7};
  const std::vector<int32_t> ssmpst{1};
  const std::vector<int32_t> subsets{1};
  const I7 maps{1, 0, 0, 0, 0, 0, 0};
  const TextArray none;
  std::vector<float> out(20, -1.0f);
  auto copy = [&](const char* style, int64_t dim, Status& st) {
    PUT7RESS(0, "ABCD", true, dim, out, 5, style, dims({10}), a, dims({10}), kOnes, dims({4}),
             maps, subsets, ssmp, ssmpst, {}, false, false, 0, pad(" ", 12), false, none, "", {},
             {}, 0, none, pad(" ", 70), false, st);
  };
  Status st;
  copy("gaps", 20, st);
  ASSERT_FALSE(st.failed()) << st;
  std::vector<float> want(20, -1.0f);
  want[5] = a[1];  // OutArrayStartPos + 1, + 2, + 4, + 6 (1-based)
  want[6] = a[2];
  want[8] = a[4];
  want[10] = a[6];
  EXPECT_EQ(out, want);

  std::fill(out.begin(), out.end(), -1.0f);
  copy("nogaps", 20, st);
  ASSERT_FALSE(st.failed()) << st;
  want.assign(20, -1.0f);
  want[4] = a[1];
  want[5] = a[2];
  want[6] = a[4];
  want[7] = a[6];
  EXPECT_EQ(out, want);
  EXPECT_TRUE(terminal_lines().empty());  // copy mode writes and echoes nothing

  // Too little room: the image of "gaps" needs 5 + 10 - 1 places.
  copy("gaps", 13, st);
  EXPECT_EQ(text(st), "E-DimOutArray is too small");
  EXPECT_TRUE(has_line(terminal_lines(), " DimOutArray=13 and OutArrayStartPos=5"));
  EXPECT_TRUE(has_line(terminal_lines(), "  So not enough room for array of size 10."));

  // The walk's copy into a target of the array's shape.
  std::vector<float> target(10, 0.0f);
  int64_t nnz = 0;
  st.clear();
  WR7RBSS(0, "seq", dims({10}), a, kOnes, dims({4}), false, 0, {}, 1, " ", kOnes, true, target,
          dims({10}), maps, subsets, ssmp, ssmpst, {}, false, false, nnz, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(target, (std::vector<float>{0, a[1], a[2], 0, a[4], 0, a[6], 0, 0, 0}));
}

TEST_F(RealWriter, Echoes) {
  const std::vector<float> v{0, 7, 0, 0, 9};
  qxbas1().sparse_echo = true;
  echo("on");
  Status st;
  put7r(v, dims({5}), kOnes, dims({5}), st, "e.har", true);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_TRUE(has_line(terminal_lines(), R"(  [Writing sparse header "ABCD".])"));
  EXPECT_TRUE(has_line(terminal_lines(), R"( (Written real array, size 5, header "ABCD".))"));

  clear_terminal();
  qxbas1().sparse_echo = false;
  put7r(numbered(6), dims({2, 3}), kOnes, dims({2, 3}), st, "f.har", true);
  EXPECT_EQ(test::nonblank(terminal_lines()),
            std::vector<std::string>{R"( (Written real array, size 2x3, header "ABCD".))"});

  // No ECHO: no line.
  clear_terminal();
  put7r(numbered(6), dims({2, 3}), kOnes, dims({2, 3}), st, "g.har", false);
  EXPECT_TRUE(test::nonblank(terminal_lines()).empty());
}

TEST_F(RealWriter, Refusals) {
  const std::vector<float> a = numbered(10);
  const std::vector<int32_t> ssmp{1, 2};
  const std::vector<int32_t> ssmpst{1};
  const std::vector<int32_t> subsets{1};
  const TextArray none;
  struct Case {
    const char* name;
    I7 maps;
    I7 start;
    std::vector<int32_t> subsets;
    std::vector<int32_t> ssmp;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"mapped dimension not starting at 1", I7{1, 0, 0, 0, 0, 0, 0}, dims({2}), subsets, ssmp,
       "E-Unexpected STx value"},
      {"more than 60 map entries", I7{61, 0, 0, 0, 0, 0, 0}, kOnes, std::vector<int32_t>(61, 1),
       ssmp, "E-DimSSMPSK in WR7RBSS is too small"},
      {"map entry beyond the list", I7{2, 0, 0, 0, 0, 0, 0}, kOnes, subsets, ssmp,
       "E-Subset map outside its table"},
      {"map value outside the array", I7{1, 0, 0, 0, 0, 0, 0}, kOnes, subsets,
       std::vector<int32_t>{1, 11}, "E-Storage index outside array"},
      // A map that was never built holds 0.
      {"map value 0", I7{1, 0, 0, 0, 0, 0, 0}, kOnes, subsets, std::vector<int32_t>{0, 2},
       "E-Storage index outside array"},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxbas1().internal_error = 0;
    const std::string name = "r" + std::to_string(++file) + ".har";
    const int32_t unit = create(name);
    Status st;
    PUT7RESS(unit, "ABCD", false, 1, {}, 1, " ", kOnes, a, dims({10}), c.start, dims({2}), c.maps,
             c.subsets, c.ssmp, ssmpst, {}, false, false, 0, pad(" ", 12), false, none, "", {}, {},
             0, none, pad(" ", 70), false, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
    EXPECT_TRUE(internal_error());
    // The counting walk finds it before anything is written.
    EXPECT_TRUE(test::file_bytes(path(name)).empty());
  }

  // A window outside the array without maps.
  Status st;
  put7r(a, dims({10}), dims({8}), dims({4}), st, "o.har");
  EXPECT_EQ(text(st), "E-Storage index outside array");

  // Walk options.
  int64_t nnz = 0;
  st.clear();
  WR7RBSS(0, "dir", dims({10}), a, kOnes, dims({10}), false, 0, {}, 1, " ", kOnes, false, {},
          kOnes, kNoMaps, {}, {}, {}, {}, true, false, nnz, st);
  EXPECT_EQ(text(st), "E-Unexpected access type. Expect sequential here");
  st.clear();
  WR7RBSS(0, "seq", dims({10}), a, kOnes, dims({10}), false, 0, {}, 1, " ", kOnes, false, {},
          kOnes, kNoMaps, {}, {}, {}, {}, true, true, nnz, st);
  EXPECT_EQ(text(st), "E-Conflicting options selected");
  st.clear();
  std::vector<float> out(10);
  WR7RBSS(0, "seq", dims({10}), a, kOnes, dims({10}), true, 10, out, 1, "holes", kOnes, false, {},
          kOnes, kNoMaps, {}, {}, {}, {}, false, false, nnz, st);
  EXPECT_EQ(text(st), "E-Unexpected CopyStyle: holes");
  st.clear();
  WR7RBSS(0, "seq", dims({10}), a, kOnes, dims({10}), true, 10, out, 1, "gaps", dims({9}), false,
          {}, kOnes, kNoMaps, {}, {}, {}, {}, false, false, nnz, st);
  EXPECT_EQ(text(st), "E-OutAD size problem");
  st.clear();
  WR7RBSS(0, "seq", dims({10}), a, kOnes, dims({10}), false, 0, {}, 1, " ", kOnes, true, out,
          dims({5, 2}), kNoMaps, {}, {}, {}, {}, false, false, nnz, st);
  EXPECT_EQ(text(st), "E-Dims do not matck - CopyTo7DimArray case");

  // The sparse walk given a wrong count.
  const int32_t unit = create("b.har");
  st.clear();
  nnz = 3;
  WR7RBSS(unit, "seq", dims({10}), a, kOnes, dims({10}), false, 0, {}, 1, " ", kOnes, false, {},
          kOnes, kNoMaps, {}, {}, {}, {}, false, true, nnz, st);
  close(unit);
  EXPECT_EQ(text(st), "E-Bad NUMNZThisHA count");
  EXPECT_TRUE(has_line(terminal_lines(), "  Bad count of non-zero values. Found 10 but expected 3."));
}

TEST_F(RealWriter, SparseChunkRecordsFromLists) {
  const std::vector<int32_t> pos{3, 8, 9, 20};
  const std::vector<float> val{1, 2, 3, 4};
  const int32_t unit = create("l.har");
  Status st;
  WR1IRB(unit, 4, pos, val, 2, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  WR1IRB(unit, 4, pos, val, 1, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  WR1IRB(unit, 4, pos, val, 3, 3, st);  // entries 3..5 of 4
  EXPECT_EQ(text(st), "E--TYPE: 1  POSITION: 140");
  close(unit);
  const auto p = test::payloads(test::file_bytes(path("l.har")));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], "    " + le32(1) + le32(3) + le32(3) + le32(8) + le32(9) + le32(20) + le32f(2) +
                      le32f(3) + le32f(4));
  EXPECT_EQ(p[1], "    " + le32(1) + le32(0) + le32(0));
}

}  // namespace
}  // namespace morvick
