// Reading the data records of real arrays: every reader on what the
// writer wrote, and the refusals of records that break the layout.
#include "datafiles/real_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::box;
using test::count_rec;
using test::dims;
using test::has_line;
using test::I7;
using test::kNoMaps;
using test::kOnes;
using test::matrix_rec;
using test::numbered;
using test::pos_rec;
using test::same_bits;
using test::size_rec;
using test::sparse_rec;
using test::val_rec;

// The helper reads records given as raw bytes, so a test can present layouts the writer never
// makes. The status is left for the test to judge, because many tests want the read to fail.
class RealReaders : public test::RealArrayTest {
 protected:
  // RD7RBSS over the records, into an array of extents d (filled with -9
  // first).
  std::vector<float> rd7rbss(const std::string& bytes, const I7& d, const I7& start, const I7& n,
                             const I7& f, bool sparse, bool is_2r, Status& st,
                             const I7& maps = kNoMaps, const std::vector<int32_t>& subsets = {},
                             const std::vector<int32_t>& ssmp = {},
                             const std::vector<int32_t>& ssmpst = {},
                             const std::vector<int32_t>& offsets = {}) {
    std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
    const int32_t unit = open_records(bytes);
    RD7RBSS(unit, "seq", d, a, start, n, f, sparse, is_2r, maps, subsets, ssmp, ssmpst, offsets,
            st);
    // Taken before the unit is closed. It shows whether the reader used up exactly the array's own
    // records: "<eof>" when nothing follows, otherwise the first bytes of the next record.
    after_ = next_lead(unit);
    close(unit);
    return a;
  }
  std::string after_;  // the first bytes of the record after the reading
};

// Writes v (sizes n) with PUT7R and reads it back with every reader that
// takes its storage; all must agree with v.
TEST_F(RealReaders, EveryReaderReadsWhatTheWriterWrote) {
  struct Case {
    const char* name;
    I7 n;
    bool sparse;
  };
  const std::vector<Case> cases = {
      {"FULL one chunk", dims({3, 4, 2}), false},
      {"FULL split in dimension 2", dims({100, 100, 3}), false},
      {"FULL split in dimension 1", dims({10000}), false},
      {"FULL split in the last dimension", I7{1, 1, 1, 1, 1, 2, 9000}, false},
      {"SPSE", dims({7, 30, 60}), true},
      {"SPSE of several records", dims({100, 120}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t p = test::elements(c.n);
    std::vector<float> v = numbered(p);
    if (c.sparse) {
      // Offsets 1, 4, 7 and so on keep their value, a third of the whole: 4000 of the 12000
      // elements of the 100 x 120 case. The first element is 0, so the reader also has to fill
      // zeros before the first entry.
      for (int64_t k = 0; k < p; ++k) {
        if (k % 3 != 1) v[static_cast<std::size_t>(k)] = 0.0f;
      }
    }
    // The option is set in every case, not only in the sparse ones, because it stays in force, and
    // it has to come before the writing.
    sparse_option(c.sparse);
    const auto records = put7r(v, c.n);
    // The choice of readers below rests on c.sparse, so the test stops here if the writer chose
    // another storage.
    ASSERT_EQ(test::storage_of(records[1]), c.sparse ? "SPSE" : "FULL");
    Status st;
    // Into a window of a larger array.
    const I7 d{c.n[0] + 2, c.n[1] + 1, c.n[2], c.n[3], c.n[4], c.n[5], c.n[6]};
    const I7 start = dims({3, 2});
    // Stops at the first difference, since one misplaced chunk of a large array would otherwise
    // report thousands of elements.
    auto expect_window = [&](const std::vector<float>& a) {
      const std::vector<float> got = test::window(a, d, start, c.n);
      for (std::size_t k = 0; k < got.size(); ++k) {
        if (!same_bits(got[k], v[k])) {
          ADD_FAILURE() << "element " << k;
          return;
        }
      }
    };
    {
      std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
      const int32_t unit = open_at_data();
      RD7RBSS(unit, "seq", d, a, start, c.n, c.n, c.sparse, false, kNoMaps, {}, {}, {}, {}, st);
      ASSERT_FALSE(st.failed()) << st;
      // The file holds this one array, so a reader that took all its records must stand at the
      // end.
      EXPECT_EQ(next_lead(unit), "<eof>");
      close(unit);
      expect_window(a);
    }
    I7 got{};
    // The values start at element 4, so they fill offsets 3 to p + 2. Offsets 2 and p + 3 are
    // checked below to catch a value stored just outside either end.
    std::vector<float> vec(static_cast<std::size_t>(p + 5), -9.0f);
    if (!c.sparse) {
      std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
      int32_t recno = 0;
      int32_t unit = open_at_data();
      // The record number matters only for files read by number; with "seq" it is left alone.
      RD7RM(unit, "seq", "    ", recno, d, a, start, got, st);
      ASSERT_FALSE(st.failed()) << st;
      EXPECT_EQ(got, c.n);
      close(unit);
      expect_window(a);
      unit = open_at_data();
      RD7RB1(unit, "    ", p + 5, vec, 4, got, st);
      ASSERT_FALSE(st.failed()) << st;
      close(unit);
    } else {
      std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
      int32_t unit = open_at_data();
      // This reader takes the sizes from the caller and reports none, so got is filled only by the
      // vector reader that follows.
      RD7RSP(unit, d, a, start, c.n, st);
      ASSERT_FALSE(st.failed()) << st;
      close(unit);
      expect_window(a);
      unit = open_at_data();
      RD7RS1(unit, p + 5, vec, c.n, 4, got, st);
      ASSERT_FALSE(st.failed()) << st;
      close(unit);
    }
    EXPECT_EQ(got, c.n);
    EXPECT_EQ(std::vector<float>(vec.begin() + 3, vec.begin() + 3 + p), v);
    EXPECT_EQ(vec[2], -9.0f);
    EXPECT_EQ(vec[static_cast<std::size_t>(p + 3)], -9.0f);
  }
}

// A disk that fails in the middle of the array's records (the record
// layer's seam): the read ends with "E-Read error", the file's name and the
// system's text.  A failure set for another file changes nothing.
TEST_F(RealReaders, AReadErrorInTheMiddleOfTheFileNamesTheFile) {
  // The array must be large because the failure is placed at half the file's length. In a small
  // file the first read could already have fetched everything up to and past that point.
  const I7 n = dims({1000, 1000});  // 4 MB: several records, beyond one read buffer
  const std::vector<float> v = numbered(test::elements(n));
  sparse_option(false);
  put7r(v, n);
  const std::string file = path("w.har").string();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
  struct Case {
    const char* name;
    std::string failing;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"this file", file, true},
      {"every file", "", true},
      {"another file", path("other.har").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_terminal();
    std::vector<float> a(v.size(), -9.0f);
    const int32_t unit = open_at_data();
    // Set only after the unit stands at the data, so that opening and finding the header succeed
    // and the failure strikes among the records. An empty name applies it to every file.
    io::read_failure() = {size / 2, c.failing};
    Status st;
    RD7RBSS(unit, "seq", n, a, kOnes, n, n, false, false, kNoMaps, {}, {}, {}, {}, st);
    // The setting is shared by all reads, so it is withdrawn at once, before anything else can run
    // into it.
    io::read_failure() = {};
    close(unit);
    if (!c.fails) {
      EXPECT_FALSE(st.failed()) << st;
      // For a failure aimed at another file the whole array must arrive, not just a good status.
      EXPECT_EQ(a, v);
      continue;
    }
    EXPECT_EQ(st, "E-Read error");
    EXPECT_TRUE(has_line(terminal_lines(), "   File is: " + file)) << terminal_text();
    EXPECT_TRUE(has_line(terminal_lines(), " Input/output error")) << terminal_text();
  }
}

TEST_F(RealReaders, SparseStorageEdges) {
  Status st;
  // No entries: the whole window becomes 0.
  std::string none = count_rec(0) + sparse_rec(1, 0, {}, {});
  std::vector<float> a = rd7rbss(none, dims({4}), kOnes, dims({4}), dims({4}), true, false, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(a, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(after_, "<eof>");

  // Positions not increasing: the entry passed over is never used.
  const std::string back = count_rec(2) + sparse_rec(1, 2, {3, 2}, {5, 6});
  a = rd7rbss(back, dims({4}), kOnes, dims({4}), dims({4}), true, false, st);
  EXPECT_EQ(text(st), "E-k_NZ/NumNZThisHA problem - sparse case");
  EXPECT_FALSE(internal_error());  // the file is at fault
  // The same bytes go to the other sparse reader, which notices the leftover entry in its own way
  // and with its own status.
  const int32_t unit = open_records(back);
  std::vector<float> w(4, -9.0f);
  st.clear();
  RD7RSP(unit, dims({4}), w, kOnes, dims({4}), st);
  close(unit);
  EXPECT_EQ(text(st), "E-Have not used all NumNZThisHA values");

  // Entries in several records with a gap longer than a record.
  st.clear();
  // The first record gives positions 2 and 3, the second position 9. Elements 4 to 8 must become 0
  // across the change of record, and element 10 after the last entry.
  const std::string two =
      count_rec(3) + sparse_rec(2, 3, {2, 3}, {1, 2}) + sparse_rec(1, 3, {9}, {3});
  a = rd7rbss(two, dims({10}), kOnes, dims({10}), dims({10}), true, false, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(a, (std::vector<float>{0, 1, 2, 0, 0, 0, 0, 0, 3, 0}));
}

TEST_F(RealReaders, EmptyWindowsStillTakeTheArraysRecords) {
  Status st;
  // A size of 0 makes the array empty, but its records are on the file all the same. They must be
  // read past, or the next header would be looked for in the middle of this array.
  const I7 n = dims({3, 0});
  // A record that is not part of the array. Finding it next after each read shows that the reader
  // took neither too few records nor too many.
  const std::string next = test::framed("NEXT");
  // The box runs from column 1 to column 0, an end before its start, which is how an empty range
  // is written.
  std::vector<float> a = rd7rbss(size_rec(3, n) + pos_rec(2, box({1, 3, 1, 0})) + val_rec(1, {}) +
                                     next,
                                 dims({3, 1}), kOnes, n, n, false, false, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(after_, "NEXT");
  a = rd7rbss(matrix_rec(1, 3, 0, 1, 3, 1, 0, {}) + next, dims({3, 1}), kOnes, n, n, false, true,
              st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(after_, "NEXT");
  a = rd7rbss(count_rec(0) + sparse_rec(1, 0, {}, {}) + next, dims({3, 1}), kOnes, n, n, true,
              false, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(after_, "NEXT");
  // Nothing is stored for an empty window. Sparse reading fills zeros only inside the window, so
  // here too the -9s remain.
  EXPECT_EQ(a, (std::vector<float>{-9, -9, -9}));
}

TEST_F(RealReaders, ValuesBeyondTheWindowStayUnread) {
  // Sizes differing only by 1s: the window takes the values in file order.
  Status st;
  const std::string bytes =
      size_rec(3, dims({3, 1, 2})) + pos_rec(2, box({1, 3, 1, 1, 1, 2})) +
      val_rec(1, {1, 2, 3, 4, 5, 6});
  // The window is 3 x 2 while the file says 3 x 1 x 2. Both sizes are passed: the file's to check
  // the records, the window's to place the values.
  std::vector<float> a = rd7rbss(bytes, dims({3, 2}), kOnes, dims({3, 2}), dims({3, 1, 2}), false,
                                 false, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // A 2R matrix of 0 rows.
  a = rd7rbss(matrix_rec(1, 0, 2, 1, 0, 1, 2, {}), dims({1, 2}), kOnes, dims({0, 2}),
              dims({0, 2}), false, true, st);
  ASSERT_FALSE(st.failed()) << st;
}

TEST_F(RealReaders, SubsetMapsPlaceTheValues) {
  // Window 2 x 2 of a 5 x 3 array: dimension 1 through the map 4, 2,
  // dimension 2 with the offset 1.
  Status st;
  const std::string bytes =
      size_rec(3, dims({2, 2})) + pos_rec(2, box({1, 2, 1, 2})) + val_rec(1, {1, 2, 3, 4});
  // Dimension 1 uses one map, subset 1, which sends 1 to 4 and 2 to 2. Dimension 2 has the count
  // -1, so subset 2 gives only an offset and no list is looked up for it.
  std::vector<float> a = rd7rbss(bytes, dims({5, 3}), kOnes, dims({2, 2}), dims({2, 2}), false,
                                 false, st, I7{1, -1, 0, 0, 0, 0, 0}, {1, 2}, {4, 2}, {1, 1},
                                 {0, 1});
  ASSERT_FALSE(st.failed()) << st;
  std::vector<float> want(15, -9.0f);
  // With 5 rows the offset is (row - 1) + 5 * (column - 1). The first value belongs to (1, 1),
  // which the maps turn into row 4, column 2: 3 + 5 = 8. The third, from (1, 2), goes to row 4,
  // column 3: 3 + 10 = 13.
  want[3 + 5] = 1;
  want[1 + 5] = 2;
  want[3 + 10] = 3;
  want[1 + 10] = 4;
  EXPECT_EQ(a, want);
}

// Every failure of RD7RBSS, with its status and class: a record no file of
// this kind holds is a damaged file, never an internal error.
TEST_F(RealReaders, Rd7rbssRefusals) {
  const I7 n = dims({2, 2});
  // The three records of a sound FULL array, counted down as 3, 2, 1. Most cases exchange or alter
  // one of them, so that the status can come only from that change.
  const std::string size = size_rec(3, n);
  const std::string pos = pos_rec(2, box({1, 2, 1, 2}));
  const std::string vals = val_rec(1, {1, 2, 3, 4});
  struct Case {
    const char* name;
    std::string bytes;
    char storage;  // 'f' FULL, 's' SPSE, 'm' 2R
    I7 n;
    const char* status;
    bool damaged;      // an own error naming the file as damaged (never an internal one)
    const char* line;  // a line the failure writes, or ""
  };
  // One value more than the 10000 the reader holds for a record; the positions below are one more
  // than its 5000 sparse entries.
  std::vector<float> many(10001, 1.0f);
  std::vector<int32_t> many_pos(5001);
  for (std::size_t k = 0; k < many_pos.size(); ++k) many_pos[k] = static_cast<int32_t>(k + 1);
  // The countdown carries several of these cases: a size record with 5 announces two chunks of
  // position and value records, 4 to 1. In the case of a chunk not after the previous, the second
  // chunk covers column 1 again where column 2 is due. A file that ends early, or a record shorter
  // than its values, is a plain read failure and gets no damaged-file line.
  const std::vector<Case> cases = {
      {"blanks of the size record", size_rec(3, n, "XXXX") + pos + vals, 'f', n,
       "E-Expected blanks not found: XXXX", true, ""},
      {"dimensions out of range",
       test::framed("    " + test::ints({3, 8, 2, 2, 1, 1, 1, 1, 1, 1})) + pos + vals, 'f', n,
       "E-DIM out of range", true, ""},
      {"dimensions not 7", test::framed("    " + test::ints({3, 2, 2, 2})) + pos + vals, 'f', n,
       "E-Unexpected value of DIM", true, ""},
      {"sizes not those described", size_rec(3, dims({4})) + pos + vals, 'f', n,
       "E-Problem with size of array on file", true, ""},
      {"KIND_INT", count_rec(0, 8, 4) + sparse_rec(1, 0, {}, {}), 's', n,
       "E - Wrong KIND_INT on file", true, "  Wrong KIND_INT = 8 read from file."},
      {"KIND_REAL", count_rec(0, 4, 8) + sparse_rec(1, 0, {}, {}), 's', n,
       "E - Wrong KIND_REAL on file", true, "  Real KIND should equal 4."},
      {"first chunk not at 1", size + pos_rec(2, box({2, 2, 1, 2})) + val_rec(1, {1, 2}), 'f', n,
       "E-Start pos problem", true, ""},
      {"chunk not after the previous",
       size_rec(5, n) + pos_rec(4, box({1, 2, 1, 1})) + val_rec(3, {1, 2}) +
           pos_rec(2, box({1, 2, 1, 1})) + val_rec(1, {3, 4}),
       'f', n, "E-Start/end pos problem", true, ""},
      {"position record KREC", size + pos_rec(1, box({1, 2, 1, 2})) + vals, 'f', n,
       "E-NREC not as expected", true, ""},
      {"sparse record of 5001 entries", count_rec(5001) + sparse_rec(1, 5001, many_pos,
                                                                     std::vector<float>(5001, 1)),
       's', dims({6000}), "E-DimIntTempArray is too small", true,
       " NumberThisRecord=5001, DimIntTempArray=5000"},
      {"NTOT not NNZ", count_rec(2) + sparse_rec(1, 3, {1, 2}, {1, 2}), 's', n,
       "E-NTOT/NumNZThisHA problem", true, ""},
      {"2R of another size", matrix_rec(1, 2, 3, 1, 2, 1, 2, {1, 2, 3, 4}), 'm', n,
       "E-TOTROW/TOTCOL problem. 2R case", true, ""},
      {"more than 10000 values", size_rec(3, dims({10001})) + pos_rec(2, box({1, 10001})) +
                                     val_rec(1, many),
       'f', dims({10001}), "E-DimRealTempArray is too small", true,
       " NumberThisRecord=10001, DimRealTempArray=10000"},
      {"value record KREC", size + pos + val_rec(2, {1, 2, 3, 4}), 'f', n,
       "E-NREC not as expected", true, " NREC=2, KREC=2"},
      {"a chunk without values", size_rec(3, n) + pos_rec(2, box({1, 2, 1, 0})) + val_rec(1, {}),
       'f', n, "E-Expect some to be unused", true, ""},
      {"fewer values than the window",
       size_rec(3, n) + pos_rec(2, box({1, 2, 1, 1})) + val_rec(1, {1, 2}), 'f', n,
       "E--END OF FILE DURING READ", false, ""},
      {"sparse: no value left", count_rec(3) + sparse_rec(2, 3, {1}, {1}) + sparse_rec(1, 3, {}, {}),
       's', n, "E-Expect some to be unused - sparse case", true, ""},
      {"empty window, box not empty", size_rec(3, dims({2, 0})) + pos + vals, 'f', dims({2, 0}),
       "E-Expect NumberThisRecord=0 [Is7DimFull case]", true, ""},
      {"empty window, KREC not 2", size_rec(4, dims({2, 0})) + pos_rec(3, box({1, 2, 1, 0})) +
                                       val_rec(2, {}),
       'f', dims({2, 0}), "E-Expect NREC=2 here", true, ""},
      {"empty window, 2R block not empty", matrix_rec(1, 2, 0, 1, 2, 1, 1, {1, 2}), 'm',
       dims({2, 0}), "E-Expect NumberThisRecord=0 [Is2R case]", true, ""},
      {"empty window, sparse entries", count_rec(1) + sparse_rec(1, 1, {1}, {1}), 's',
       dims({2, 0}), "E-Expect NHere=0 [IsSparse case]", true, ""},
      {"last KREC not 1", size_rec(4, n) + pos_rec(3, box({1, 2, 1, 2})) + val_rec(2, {1, 2, 3, 4}),
       'f', n, "E-Expect KREC=1 at end of reading of array", true, " KREC=2"},
      {"end of file", size + pos, 'f', n, "E--END OF FILE DURING READ", false, ""},
      {"record shorter than its values", size + pos + val_rec(1, {1, 2}), 'f', n, "E-Read error",
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxbas1().internal_error = 0;
    clear_terminal();
    Status st;
    // Some cases have a size of 0. The target array keeps at least one element in each dimension,
    // so that there is still memory to pass.
    const I7 d{std::max(c.n[0], 1), std::max(c.n[1], 1), 1, 1, 1, 1, 1};
    // The letter selects the two flags: 's' sets the sparse one, 'm' the matrix one, and 'f'
    // leaves both false.
    rd7rbss(c.bytes, d, kOnes, c.n, c.n, c.storage == 's', c.storage == 'm', st);
    // Status, class and damaged-file line are checked separately, because each can go wrong while
    // the others hold.
    EXPECT_EQ(text(st), c.status);
    EXPECT_FALSE(internal_error());
    EXPECT_EQ(terminal_text().find("is damaged or not a file of this kind.") != std::string::npos,
              c.damaged)
        << terminal_text();
    if (*c.line != '\0') {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
  }

  // The access, the map entries and the window.
  Status st;
  std::vector<float> a(4);
  // The records are sound, so the refusal can come only from the access: this reader takes
  // sequential files alone.
  int32_t unit = open_records(size + pos + vals);
  RD7RBSS(unit, "dir", n, a, kOnes, n, n, false, false, kNoMaps, {}, {}, {}, {}, st);
  EXPECT_EQ(text(st), "E-Unexpected access type");
  close(unit);
  st.clear();
  unit = open_records(size + pos + vals);
  // One map more than the 60 the reader has room for, all of them in dimension 1. Each names
  // subset 1, which sends 1 to 1 and 2 to 2, so nothing but the number is wrong.
  const std::vector<int32_t> subsets(61, 1);
  const std::vector<int32_t> ssmp{1, 2};
  const std::vector<int32_t> ssmpst{1};
  RD7RBSS(unit, "seq", n, a, kOnes, n, n, false, false, I7{61, 0, 0, 0, 0, 0, 0}, subsets, ssmp,
          ssmpst, {}, st);
  EXPECT_EQ(text(st), "E-DimSSMPSK in RD7RBSS is too small");
  EXPECT_TRUE(has_line(terminal_lines(), " DimSSMPSK=60, Number of subset maps is 61"));
  close(unit);

  qxbas1().internal_error = 0;
  clear_terminal();
  st.clear();
  // Two columns from column 2 would reach column 3 of an array that has 2. The fault lies in the
  // caller's window, not in the file, so no damaged-file line appears.
  rd7rbss(size + pos + vals, dims({2, 2}), dims({1, 2}), n, n, false, false, st);
  EXPECT_EQ(text(st), "E-Not enough room in array");
  EXPECT_FALSE(internal_error());
  // The whole text is compared, which also fixes its order: the reason, the start, the data size,
  // the array size, and then the routine and status.
  EXPECT_EQ(test::nonblank(terminal_lines()),
            (std::vector<std::string>{
                "  Not enough room in array to read data.",
                "  Start at positions:       1      2      1      1      1      1      1.",
                "  Data size is:       2      2      1      1      1      1      1.",
                "  Array size is:       2      2      1      1      1      1      1.",
                "   (ERROR RETURN FROM ROUTINE: RD7RBSS)",
                "   (E-Not enough room in array)"}));
}

TEST_F(RealReaders, BoxReadersPlaceChunksInAnyOrder) {
  // Two chunks of a 3 x 2 array, the second first.
  const std::string bytes = size_rec(5, dims({3, 2})) + pos_rec(4, box({1, 3, 2, 2})) +
                            val_rec(3, {4, 5, 6}) + pos_rec(2, box({1, 3, 1, 1})) +
                            val_rec(1, {1, 2, 3});
  Status st;
  int32_t recno = 7;
  I7 got{};
  std::vector<float> a(12, -9.0f);
  int32_t unit = open_records(bytes);
  RD7RM(unit, "seq", "    ", recno, dims({4, 3}), a, dims({2, 2}), got, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // The 7 was an arbitrary start; sequential reading must not touch the record number.
  EXPECT_EQ(recno, 7);
  EXPECT_EQ(got, dims({3, 2}));
  // The array has 4 rows and the window starts at (2, 2), so the value 1 stands at offset 1 + 4 =
  // 5. Offset 8 between the two columns lies outside the window and stays -9.
  EXPECT_EQ(a, (std::vector<float>{-9, -9, -9, -9, -9, 1, 2, 3, -9, 4, 5, 6}));
  std::vector<float> v(8, -9.0f);
  unit = open_records(bytes);
  RD7RB1(unit, "    ", 8, v, 2, got, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // In a vector the chunks end up in array order, not file order. The six values take elements 2
  // to 7, and both ends stay -9.
  EXPECT_EQ(v, (std::vector<float>{-9, 1, 2, 3, 4, 5, 6, -9}));
}

TEST_F(RealReaders, PositionsOutsideTheArrayAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    char reader;  // 'm' RD7RM, 'b' RD7RB1, 's' RD7RS1
    const char* line;
  };
  // The limit is the array's own size, not the room of the target. The first box reaches column 3
  // of an array with 2 columns although the target has 5; the sparse position 7 exceeds the 6
  // elements of 3 x 2 although the vector has 20. The line names the position at fault and the
  // number of its record.
  const std::vector<Case> cases = {
      {"RD7RM box beyond the size", size_rec(3, dims({3, 2})) + pos_rec(2, box({1, 3, 1, 3})) +
                                        val_rec(1, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       'm', "  Unit 51: the data record with KREC 2 places data at 3, outside the array."},
      {"RD7RB1 box before the start", size_rec(3, dims({3, 2})) + pos_rec(2, box({0, 2, 1, 2})) +
                                          val_rec(1, {1, 2, 3, 4, 5, 6}),
       'b', "  Unit 51: the data record with KREC 2 places data at 0, outside the array."},
      {"RD7RS1 position beyond the array",
       count_rec(2) + sparse_rec(1, 2, {2, 7}, {1, 2}), 's',
       "  Unit 51: the data record with KREC 1 places data at 7, outside the array."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxbas1().internal_error = 0;
    clear_terminal();
    Status st;
    std::vector<float> a(20, -9.0f);
    I7 got{};
    int32_t recno = 1;
    const int32_t unit = open_records(c.bytes);
    // The expected lines contain the unit number, so a different unit would make every case fail
    // for a misleading reason.
    ASSERT_EQ(unit, 51);
    if (c.reader == 'm') RD7RM(unit, "seq", "    ", recno, dims({4, 5}), a, kOnes, got, st);
    if (c.reader == 'b') RD7RB1(unit, "    ", 20, a, 1, got, st);
    // The sparse records here give a count and positions but no sizes, so this reader gets the
    // sizes from the caller.
    if (c.reader == 's') RD7RS1(unit, 20, a, dims({3, 2}), 1, got, st);
    close(unit);
    EXPECT_EQ(text(st), "E-Data position outside array");
    EXPECT_FALSE(internal_error());  // the file is at fault
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    // The refusal has to come before the first value is stored, not halfway through the chunk.
    EXPECT_EQ(a, std::vector<float>(20, -9.0f));  // nothing stored
  }
}

TEST_F(RealReaders, VectorReaderRefusals) {
  Status st;
  I7 got{};
  std::vector<float> v(10, -9.0f);
  // Fewer than 7 dimensions.
  int32_t unit = open_records(test::framed("    " + test::ints({3, 2, 2, 3})));
  RD7RB1(unit, "    ", 10, v, 1, got, st);
  close(unit);
  EXPECT_EQ(text(st), "E-Not implemented");
  EXPECT_TRUE(has_line(terminal_lines(), "  Not yet implemented."));
  EXPECT_FALSE(internal_error());  // the file is at fault

  // Too little room: not an internal error.
  qxbas1().internal_error = 0;
  clear_terminal();
  st.clear();
  unit = open_records(size_rec(3, dims({3, 2})) + pos_rec(2, box({1, 3, 1, 2})) +
                      val_rec(1, {1, 2, 3, 4, 5, 6}));
  // Six values from element 6 would end at element 11 of 10. The room is checked against the sizes
  // on the file, which the caller could not know beforehand, so this does not count as an internal
  // error.
  RD7RB1(unit, "    ", 10, v, 6, got, st);
  close(unit);
  EXPECT_EQ(text(st), "E-Not enough room in array");
  EXPECT_FALSE(internal_error());
  EXPECT_TRUE(has_line(terminal_lines(), "  Start at position 6.")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  Array size is 10."));

  // Other blanks: not an internal error.
  st.clear();
  // The record begins with "ABCD" while the caller says to expect four blanks.
  unit = open_records(size_rec(3, dims({3, 2}), "ABCD"));
  RD7RB1(unit, "    ", 10, v, 1, got, st);
  close(unit);
  EXPECT_EQ(text(st), "E-Expected blanks not found");
  EXPECT_FALSE(internal_error());

  // Blanks over 200 characters.
  st.clear();
  unit = open_records(size_rec(3, dims({3, 2})));
  // One character over the limit of 200. The record itself is sound, so the length of the argument
  // alone causes the refusal.
  RD7RB1(unit, std::string(201, ' '), 10, v, 1, got, st);
  close(unit);
  EXPECT_EQ(text(st), "E-Blanks too long");

  // The end of the file, as the vector readers say it.
  clear_terminal();
  st.clear();
  // The size record promises a chunk, and then the file ends.
  unit = open_records(size_rec(3, dims({3, 2})));
  RD7RB1(unit, "    ", 10, v, 1, got, st);
  close(unit);
  EXPECT_EQ(text(st), "E--END OF FILE DURING READ");
  EXPECT_TRUE(has_line(terminal_lines(), "     a read statement from unit number 51."))
      << terminal_text();
}

TEST_F(RealReaders, RecordModeFiles) {
  // RD7RM "dir": records without blanks, read by number.
  const I7 n = dims({3, 2});
  std::filesystem::remove(path("r.dir"));
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  how.access = io::Access::direct;
  // In this mode one record holds both position and values: 15 integers for the count and the
  // seven pairs of bounds, then 3 reals, 18 items of 4 bytes each.
  how.record_length = 4 * 18;  // room for 3 values a chunk
  ASSERT_EQ(io::open(unit, path("r.dir").string(), how), 0);
  std::string size = test::ints({3, 7});
  for (int32_t x : n) size += test::le32(x);
  // After the count 2 come the bounds in pairs: rows 1 to 3, columns 2 to 2, and 1 to 1 for the
  // other dimensions. This chunk is column 2 and stands before column 1, so the order of records
  // does not give the order of the array.
  const std::string c1 = test::ints({2, 1, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) +
                         test::reals({4, 5, 6});
  const std::string c2 = test::ints({1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) +
                         test::reals({1, 2, 3});
  // The bounds ask for rows 1 to 3 of columns 1 to 2, six values, but a record has room for only
  // three.
  const std::string big = test::ints({1, 1, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  ASSERT_EQ(io::write_direct(unit, 5, io::bytes_of(std::string_view(size))), 0);
  ASSERT_EQ(io::write_direct(unit, 6, io::bytes_of(std::string_view(c1))), 0);
  ASSERT_EQ(io::write_direct(unit, 7, io::bytes_of(std::string_view(c2))), 0);
  // The first 8 bytes are the record count and the number of dimensions. Only the count changes,
  // from 3 to 2, as a single chunk follows; the sizes are kept.
  const std::string size2 = test::ints({2, 7}) + size.substr(8);
  ASSERT_EQ(io::write_direct(unit, 8, io::bytes_of(std::string_view(size2))), 0);
  ASSERT_EQ(io::write_direct(unit, 9, io::bytes_of(std::string_view(big))), 0);
  Status st;
  int32_t recno = 5;
  I7 got{};
  std::vector<float> a(6, -9.0f);
  RD7RM(unit, "dir", "", recno, n, a, kOnes, got, st);
  ASSERT_FALSE(st.failed()) << st;
  // Starting at 5, the array took records 5, 6 and 7, so the number returned is that of the next
  // unread record. The second array begins there, and its read below relies on this value.
  EXPECT_EQ(recno, 8);
  EXPECT_EQ(got, n);
  EXPECT_EQ(a, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // A chunk whose values cannot fit its record.
  std::vector<float> b(6, -9.0f);
  RD7RM(unit, "dir", "", recno, n, b, kOnes, got, st);
  EXPECT_EQ(text(st), "E-Data position outside array");
  EXPECT_EQ(b, std::vector<float>(6, -9.0f));
  // A record that is not there.
  clear_terminal();
  st.clear();
  // No record 40 was written. In this mode that is a read error naming the record number, not an
  // end of file.
  recno = 40;
  RD7RM(unit, "dir", "", recno, n, b, kOnes, got, st);
  EXPECT_EQ(text(st), "E-Read error");
  EXPECT_TRUE(has_line(terminal_lines(), "  %% Error reading record number 40.")) << terminal_text();
  close(unit);
}

TEST_F(RealReaders, MatrixRecords) {
  // A 3 x 2 matrix in two records (columns), into a block and a vector.
  const std::string bytes = matrix_rec(2, 3, 2, 1, 3, 1, 1, {1, 2, 3}) +
                            matrix_rec(1, 3, 2, 1, 3, 2, 2, {4, 5, 6});
  Status st;
  int32_t rows = 0;
  int32_t cols = 0;
  std::string buffer(4, '?');
  std::vector<float> m(12, -9.0f);
  int32_t unit = open_records(bytes);
  // The block is 4 x 3 and the matrix goes in from (2, 2), which fills rows 2 to 4 and columns 2
  // to 3 up to the block's last corner.
  XR2R2B(unit, 4, 3, m, 2, 2, rows, cols, "    ", buffer, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(m, (std::vector<float>{-9, -9, -9, -9, -9, 1, 2, 3, -9, 4, 5, 6}));
  std::vector<float> v(8, -9.0f);
  unit = open_records(bytes);
  XR2R1B(unit, 8, v, 2, rows, cols, "    ", buffer, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(v, (std::vector<float>{-9, 1, 2, 3, 4, 5, 6, -9}));

  // A record's checks come before any of its values is placed.
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
  };
  // Every case but the last two fails in its first record. "size changes" has a good first record
  // with 3 rows and a second that says 2. "too few values" counts down to 1 after one column of
  // two, so the shortage shows only at the end.
  const std::vector<Case> cases = {
      {"blanks", test::framed("XXXX" + test::ints({1, 3, 2, 1, 3, 1, 2}) + test::reals({1, 2, 3, 4, 5, 6})),
       "E--TYPE: 2  POSITION: 205"},
      {"last row beyond the matrix", matrix_rec(1, 3, 2, 1, 4, 1, 1, {1, 2, 3, 4}),
       "E--TYPE: 2  POSITION: 260"},
      {"first row 0", matrix_rec(1, 3, 2, 0, 2, 1, 1, {1, 2, 3}), "E--TYPE: 2  POSITION: 220"},
      {"matrix larger than the block", matrix_rec(1, 5, 2, 1, 5, 1, 2, std::vector<float>(10, 1)),
       "E--TYPE: 3  POSITION: 310"},
      {"size changes", matrix_rec(2, 3, 2, 1, 3, 1, 1, {1, 2, 3}) +
                           matrix_rec(1, 2, 2, 1, 2, 2, 2, {4, 5}),
       "E--TYPE: 3  POSITION: 330"},
      {"too few values", matrix_rec(1, 3, 2, 1, 3, 1, 1, {1, 2, 3}), "E--TYPE: 4  POSITION: 360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> block(12, -9.0f);
    st.clear();
    unit = open_records(c.bytes);
    XR2R2B(unit, 4, 3, block, 1, 1, rows, cols, "    ", buffer, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
    // In these two cases the first record is sound and its column is already in the block when the
    // fault is found, so an untouched block cannot be asked for.
    if (std::string(c.name) != "size changes" && std::string(c.name) != "too few values") {
      EXPECT_EQ(block, std::vector<float>(12, -9.0f));
    }
  }
}

TEST_F(RealReaders, SparseListsReader) {
  Status st;
  std::vector<int32_t> pos(6, -1);
  std::vector<float> val(6, -1.0f);
  int32_t ntot = 3;
  // The second record carries on where the first stopped: entries go in from element 2, so 2 and 4
  // take elements 2 and 3, and 9 takes element 4.
  int32_t unit = open_records(sparse_rec(2, 3, {2, 4}, {1, 2}) + sparse_rec(1, 3, {9}, {3}));
  RD1IRB(unit, 6, pos, val, 2, ntot, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(ntot, 3);
  EXPECT_EQ(pos, (std::vector<int32_t>{-1, 2, 4, 9, -1, -1}));
  EXPECT_EQ(val, (std::vector<float>{-1, 1, 2, 3, -1, -1}));

  // Known to hold nothing: only the record heads are read.
  ntot = 0;
  unit = open_records(sparse_rec(1, 0, {}, {}));
  RD1IRB(unit, 6, pos, val, 1, ntot, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);

  // The coded checks.
  struct Case {
    const char* name;
    std::string bytes;
    int64_t first;
    const char* status;
  };
  // The second argument of each record is the total over all records. Four entries from element 4
  // would end at 7 in lists of 6; two entries exceed a total of 1; and one entry falls short of a
  // total of 2 once the countdown has reached 1.
  const std::vector<Case> cases = {
      {"first entry 0", sparse_rec(1, 1, {1}, {1}), 0, "E--TYPE: 1  POSITION: 110"},
      {"more entries than NTOT", sparse_rec(1, 1, {1, 2}, {1, 2}), 1, "E--TYPE: 1  POSITION: 220"},
      {"entries beyond the lists", sparse_rec(1, 4, {1, 2, 3, 4}, {1, 2, 3, 4}), 4,
       "E--TYPE: 3  POSITION: 240"},
      {"KREC", sparse_rec(2, 2, {1}, {1}) + sparse_rec(2, 2, {2}, {2}), 1,
       "E--TYPE: 2  POSITION: 230"},
      {"NTOT changes", sparse_rec(2, 2, {1}, {1}) + sparse_rec(1, 3, {2}, {2}), 1,
       "E--TYPE: 4  POSITION: 250"},
      {"count short of NTOT", sparse_rec(1, 2, {1}, {1}), 1, "E--TYPE: 4  POSITION: 260"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.clear();
    // The count is both argument and result, so it is set again for each case. It must not be 0,
    // which would select the reading for lists known to be empty.
    ntot = 1;
    unit = open_records(c.bytes);
    RD1IRB(unit, 6, pos, val, c.first, ntot, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
  }
}

}  // namespace
}  // namespace morvick
