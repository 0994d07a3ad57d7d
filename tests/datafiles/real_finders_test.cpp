// Finding and getting real arrays: round trips from the writer through
// every finder, RE arrays with their set information, the echoes and the
// refusals with their classes.
#include "datafiles/real_finders.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/matrices.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_writer.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::dims;
using test::framed;
using test::has_line;
using test::I7;
using test::kNoMaps;
using test::kOnes;
using test::numbered;
using test::pad;
using test::window;

// The set and element arguments of RDHASE, as a caller holds them.
struct SetArgs {
  // The starting values here are ones the reader must replace. For an array without set
  // information the tests expect false, 0 and blanks, so a field the reader forgot would still
  // show true, -1 or question marks.
  bool dim_check = true;
  int32_t acdim = -1;
  std::string coef = std::string(12, '?');
  bool set_info = true;
  // Room for seven set names of 12 characters, one for each possible dimension. The 7 passed
  // beside it in the calls must agree with this size.
  TextArray set_names = TextArray(7, 12);
  std::array<int32_t, 7> first_arg{};
  std::array<char, 7> stelst{};
  std::array<int32_t, 7> positions{};
  std::array<int32_t, 7> elad{};
  int32_t blocks_read = 0;
  std::array<int32_t, 7> block_sizes{};
  // Room for 20 element names of 12 characters. The calls pass the 20 separately, so both have to
  // change together.
  TextArray stel = TextArray(20, 12);
  int32_t tpstel = 0;
};

// Each helper opens the file anew, calls one finder, closes the unit and hands back the whole
// target array, leaving the status for the test to judge. No read therefore depends on where the
// previous one stopped in the file.
class RealFinders : public test::RealArrayTest {
 protected:
  // FGR7CESS into a window of an array of extents d (filled with -9).
  std::vector<float> fgr7cess(const std::string& file, const std::string& header, const I7& d,
                              const I7& start, const I7& n, Status& st, SetArgs& s,
                              bool read = true, bool echo = false, const I7& maps = kNoMaps,
                              const std::vector<int32_t>& subsets = {},
                              const std::vector<int32_t>& ssmp = {},
                              const std::vector<int32_t>& ssmpst = {},
                              const std::vector<int32_t>& offsets = {}) {
    // Every element starts as -9, so the caller can tell elements the finder stored from those it
    // left alone.
    std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
    // Blanked before each read, so that a long name left by an earlier call cannot satisfy a later
    // check.
    long_name_.assign(70, ' ');
    const int32_t unit = open_old(file);
    FGR7CESS(unit, header, a, d, start, n, maps, subsets, ssmp, ssmpst, offsets, echo, long_name_,
             read, s.dim_check, s.acdim, s.coef, s.set_info, 7, s.set_names, s.first_arg,
             s.stelst, s.positions, s.elad, s.blocks_read, s.block_sizes, 20, "MMEL", s.stel,
             s.tpstel, st);
    close(unit);
    return a;
  }
  // For tests that look only at the values: it reads header "ABCD" and drops the set arguments.
  std::vector<float> fgr7cess(const std::string& file, const I7& d, const I7& start, const I7& n,
                              Status& st) {
    SetArgs s;
    return fgr7cess(file, "ABCD", d, start, n, st, s);
  }
  std::vector<float> fgtr7c(const std::string& file, const std::string& header, const I7& d,
                            const I7& start, const I7& n, int64_t work, Status& st,
                            bool echo = false) {
    std::vector<float> a(static_cast<std::size_t>(test::elements(d)), -9.0f);
    // The work vector is used from element 2, so p values occupy elements 2 to p + 1 and the
    // caller must pass a work of p + 1. With 12 values that is 13. The vector itself has one
    // element more than the finder is told.
    std::vector<float> dwork(static_cast<std::size_t>(work + 1), -7.0f);
    long_name_.assign(70, ' ');
    const int32_t unit = open_old(file);
    FGTR7C(unit, header, a, d, start, n, echo, long_name_, work, dwork, 2, st);
    close(unit);
    return a;
  }
  std::vector<float> gtrvad(const std::string& file, const std::string& header, int64_t dim,
                            I7& sizes, int32_t ndim, Status& st, bool echo = false) {
    // The values go in from element 2, so dim must be at least one more than the number of values:
    // 7 for 6 values, 13 for 12. Element 1 should keep its -9.
    std::vector<float> v(static_cast<std::size_t>(dim), -9.0f);
    long_name_.assign(70, ' ');
    const int32_t unit = open_old(file);
    GTRVAD(unit, header, v, dim, 2, sizes, ndim, long_name_, echo, st);
    close(unit);
    return v;
  }
  std::string long_name_;
};

// Data written and read back through every finder, in both storages, into
// windows, and with expected sizes that differ from the file's only by 1s.
TEST_F(RealFinders, RoundTripsThroughEveryFinder) {
  struct Case {
    const char* name;
    I7 n;         // sizes written
    I7 expected;  // sizes the readers ask for
    bool sparse;
  };
  // The cases with differing 1s have the same elements in the same order under both descriptions:
  // 3 x 1 x 4 is read as 3 x 4, and 6 x 1 x 20 as 1 x 6 x 20. The 120 x 90 x 2 case has 21600
  // values, more than the 10000 that RD7RBSS accepts in one record.
  const std::vector<Case> cases = {
      {"FULL", dims({3, 4, 5}), dims({3, 4, 5}), false},
      {"FULL, 1s differ", dims({3, 1, 4}), dims({3, 4}), false},
      {"FULL, several chunks", dims({120, 90, 2}), dims({120, 90, 2}), false},
      {"SPSE", dims({6, 5, 4}), dims({6, 5, 4}), true},
      {"SPSE, 1s differ", dims({6, 1, 20}), dims({1, 6, 20}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t p = test::elements(c.n);
    std::vector<float> v = numbered(p);
    if (c.sparse) {
      // Only offsets 0, 4, 8 and so on keep their value. Both sparse cases have 120 elements, so
      // 30 of them are kept.
      for (int64_t k = 0; k < p; ++k) {
        if (k % 4 != 0) v[static_cast<std::size_t>(k)] = 0.0f;
      }
    }
    put7r(v, c.n);
    Status st;
    // Into a window starting at (2, 3, 1, ...) of a larger array.
    const I7 start = dims({2, 3});
    // The extents grow by 3 and 4 while the window starts at (2, 3), which leaves a margin on both
    // sides in the first two dimensions. For 3 x 4 x 5 the array is 6 x 8 x 5, and the window
    // takes rows 2 to 4 and columns 3 to 6.
    I7 d = c.expected;
    d[0] += 3;
    d[1] += 4;
    std::vector<float> a = fgr7cess("w.har", d, start, c.expected, st);
    ASSERT_FALSE(st.failed()) << st;
    // The window is compared as a flat list in storage order, so the same v serves whether or not
    // the expected sizes place their 1s where the file does.
    EXPECT_EQ(window(a, d, start, c.expected), v);
    EXPECT_EQ(long_name_, pad("A real array", 70));
    // A work of p + 1 with a start at element 2 leaves room for exactly p values, enough for the
    // case where the finder goes through the work vector.
    a = fgtr7c("w.har", "ABCD", d, start, c.expected, p + 1, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(window(a, d, start, c.expected), v);
    I7 sizes{};
    // GTRVAD is given no expected sizes; it reports those on the file. That is why the result is
    // compared with c.n, 1s included, and not with c.expected. The room of p + 3 leaves element 1
    // and two elements at the end unused.
    std::vector<float> vec = gtrvad("w.har", "ABCD", p + 3, sizes, 7, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(sizes, c.n);
    EXPECT_EQ(std::vector<float>(vec.begin() + 1, vec.begin() + 1 + p), v);
    EXPECT_EQ(vec[0], -9.0f);
  }
}

// Subset maps on writing and reading: positive counts (chains of maps) and
// negative counts (offsets); what FGR7CESS puts back is what PUT7RESS took,
// and GTRVAD sees it in the order of a copy without gaps.
TEST_F(RealFinders, SubsetMapsBothWays) {
  const I7 d = dims({6, 5, 2});
  const std::vector<float> a = numbered(test::elements(d));
  // Two maps lie end to end here. Subset 1 begins at element 1 and holds 2, 4, 5, 6; subset 2
  // begins at element 5 and holds 3, 1, 4. The starts in ssmpst count from 1.
  const std::vector<int32_t> ssmp{2, 4, 5, 6, /*subset 2 in 1:*/ 3, 1, 4};
  const std::vector<int32_t> ssmpst{1, 5, 1};
  // The entries are used up dimension by dimension, as many as the absolute value of the count in
  // maps. Dimension 1 takes the first two, subset 2 and then subset 1; dimension 2 takes the
  // third, subset 3.
  const std::vector<int32_t> subsets{2, 1, 3};
  // Only the entry of subset 3 matters, because it is the one reached through a negative count. It
  // moves positions 1 to 3 of dimension 2 to 3 to 5.
  const std::vector<int32_t> offsets{0, 0, 2};
  const I7 maps{2, -1, 0, 0, 0, 0, 0};
  const I7 n = dims({3, 3, 2});
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "SPSE" : "FULL");
    std::vector<float> b = a;
    if (sparse) {
      for (std::size_t k = 0; k < b.size(); ++k) {
        if (k % 5 != 0) b[k] = 0.0f;
      }
    }
    // Both passes write the same name, so the file of the first pass has to go before the second
    // creates its own.
    std::filesystem::remove(path("m.har"));
    const int32_t unit = create("m.har");
    Status st;
    const TextArray none;
    PUT7RESS(unit, "ABCD", false, 1, {}, 1, " ", kOnes, b, d, kOnes, n, maps, subsets, ssmp,
             ssmpst, offsets, false, false, 0, pad(" ", 12), false, none, "", {}, {}, 0, none,
             pad("Mapped", 70), false, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    // The record after the header name holds the storage. Checking it makes sure that the sparse
    // pass really tests sparse reading and does not quietly fall back to FULL.
    EXPECT_EQ(test::storage_of(test::payloads(test::file_bytes(path("m.har")))[1]),
              sparse ? "SPSE" : "FULL");

    SetArgs s;
    std::vector<float> back =
        fgr7cess("m.har", "ABCD", d, kOnes, n, st, s, true, false, maps, subsets, ssmp, ssmpst,
                 offsets);
    ASSERT_FALSE(st.failed()) << st;
    // Dimension 1: 1 -> 3 -> 5, 2 -> 1 -> 2, 3 -> 4 -> 6; dimension 2: +2.
    for (std::size_t k = 0; k < back.size(); ++k) {
      // This turns the flat offset back into positions, with dimension 1 running fastest. For k =
      // 16, i1 is 16 % 6 + 1 = 5 and i2 is 16 / 6 % 5 + 1 = 3, which is a mapped element.
      // Dimension 3 needs no test because the window covers both of its layers.
      const int64_t i1 = static_cast<int64_t>(k % 6) + 1;
      const int64_t i2 = static_cast<int64_t>(k / 6 % 5) + 1;
      const bool mapped = (i1 == 5 || i1 == 2 || i1 == 6) && i2 >= 3;
      // Writing and reading use the same maps, so each of the 18 mapped values must return to the
      // element it came from, and the other 42 must still be -9.
      EXPECT_EQ(back[k], mapped ? b[k] : -9.0f) << k;
    }

    // The same walk as a copy without gaps, and the vector of the file.
    std::vector<float> copy(18, -1.0f);
    // With the flag true and "nogaps" the same routine fills a vector in memory, 18 elements from
    // element 1, where the call above wrote to a unit. Since 3 x 3 x 2 is 18, the vector is filled
    // exactly.
    PUT7RESS(0, "ABCD", true, 18, copy, 1, "nogaps", kOnes, b, d, kOnes, n, maps, subsets, ssmp,
             ssmpst, offsets, false, false, 0, pad(" ", 12), false, none, "", {}, {}, 0, none,
             pad(" ", 70), false, st);
    ASSERT_FALSE(st.failed()) << st;
    I7 sizes{};
    // 18 values from element 2 need a room of 19. The file holds them already picked out by the
    // maps, so GTRVAD needs no maps to return the gapless order.
    const std::vector<float> vec = gtrvad("m.har", "ABCD", 19, sizes, 3, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(std::vector<float>(vec.begin() + 1, vec.end()), copy);
  }
}

TEST_F(RealFinders, ReArraysCarryTheirSetInformation) {
  // COEF(COM, REG) over known sets of 3 and 2 elements.
  const I7 n = dims({3, 2});
  const std::vector<float> v = numbered(6);
  TextArray set_names(7, 12);
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  // The element names of all sets stand in one list, those of COM first and those of REG after
  // them.
  TextArray stel(5, 12);
  const char* names[] = {"c1", "c2", "c3", "r1", "r2"};
  for (std::size_t k = 0; k < 5; ++k) stel.assign(k, names[k]);
  const std::vector<int32_t> positions{0, 0};
  // Where each set's names begin in that list, counted from 1: COM has three elements at 1 to 3,
  // so REG begins at 4.
  const std::vector<int32_t> elad{1, 4};
  Status st;
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "SPSE" : "FULL");
    std::vector<float> w = v;
    if (sparse) w = {0, 2, 0, 0, 5, 0};
    std::filesystem::remove(path("re.har"));
    const int32_t unit = create("re.har");
    PUT7RE(unit, "ABCD", w, n, kOnes, n, true, true, 2, pad("COEF", 12), true, set_names, "kk",
           positions, elad, 5, stel, pad("An RE array", 70), false, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);

    // Fresh for each pass, so that set information from the FULL pass cannot make the sparse pass
    // succeed.
    SetArgs s;
    std::vector<float> a = fgr7cess("re.har", "ABCD", n, kOnes, n, st, s);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(a, w);
    EXPECT_TRUE(s.dim_check);
    EXPECT_EQ(s.acdim, 2);
    EXPECT_EQ(s.coef, pad("COEF", 12));
    EXPECT_TRUE(s.set_info);
    EXPECT_EQ(s.set_names[0], pad("COM", 12));
    EXPECT_EQ(s.set_names[1], pad("REG", 12));
    EXPECT_EQ(s.stelst[0], 'k');
    EXPECT_EQ(s.stelst[1], 'k');
    EXPECT_EQ(s.elad[0], 1);
    EXPECT_EQ(s.elad[1], 4);
    EXPECT_EQ(s.blocks_read, 2);
    // The total of element names over both sets, 3 + 2.
    EXPECT_EQ(s.tpstel, 5);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s.stel[k], pad(names[k], 12));

    // Skipped by the readers that do not want it.
    a = fgtr7c("re.har", "ABCD", n, kOnes, n, 1, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(a, w);
    I7 sizes{};
    const std::vector<float> vec = gtrvad("re.har", "ABCD", 7, sizes, 2, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(std::vector<float>(vec.begin() + 1, vec.end()), w);
  }

  // An RL array reports no set information.
  put7r(v, n);
  SetArgs s;
  fgr7cess("w.har", "ABCD", n, kOnes, n, st, s);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_FALSE(s.dim_check);
  EXPECT_FALSE(s.set_info);
  EXPECT_EQ(s.acdim, 0);
  EXPECT_EQ(s.coef, pad(" ", 12));
}

TEST_F(RealFinders, RealMatrices) {
  // A 2R matrix of 3 rows and 4 columns.
  const std::vector<float> m = numbered(12);
  std::filesystem::remove(path("m.har"));
  int32_t unit = create("m.har");
  Status st;
  PUTRM(unit, "MATR", m, 3, 4, 3, 4, pad("A matrix", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);

  // Into a 5 x 6 matrix from row 2, column 3.
  std::vector<float> block(30, -9.0f);
  std::string long_name(70, ' ');
  unit = open_old("m.har");
  GETRSC(unit, "MATR", block, 5, 6, 2, 3, 3, 4, long_name, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(window(block, dims({5, 6}), dims({2, 3}), dims({3, 4})), m);
  std::vector<float> whole(12);
  unit = open_old("m.har");
  GETRMC(unit, "MATR", whole, 3, 4, 3, 4, long_name, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  EXPECT_EQ(whole, m);

  // The 7-dimensional readers see 3 x 4 x 1 x ...: straight, and through
  // the work vector when ST3..ST7 are not all 1.
  SetArgs s;
  std::vector<float> a = fgr7cess("m.har", "MATR", dims({3, 4}), kOnes, dims({3, 4}), st, s);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(a, m);
  // The start differs from 1 only in the first dimension. That still counts as straight, so a work
  // of 1 is enough.
  a = fgtr7c("m.har", "MATR", dims({4, 5}), dims({2, 1}), dims({3, 4}), 1, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(window(a, dims({4, 5}), dims({2, 1}), dims({3, 4})), m);
  // A start of 2 in dimension 3 asks for the second 3 x 4 layer, which a matrix can reach only
  // through the work vector. A work of 1 with a start at element 2 has no room, so the read is
  // refused.
  a = fgtr7c("m.har", "MATR", dims({3, 4, 2}), dims({1, 1, 2}), dims({3, 4}), 1, st);
  EXPECT_EQ(text(st), "E-DWORK too small");
  // The refusal was expected. It has to be cleared, or the check after the next call would see it
  // again.
  st.clear();
  // The 12 values take elements 2 to 13 of the work vector, so 13 is enough.
  a = fgtr7c("m.har", "MATR", dims({3, 4, 2}), dims({1, 1, 2}), dims({3, 4}), 13, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(window(a, dims({3, 4, 2}), dims({1, 1, 2}), dims({3, 4})), m);
  I7 sizes{};
  const std::vector<float> vec = gtrvad("m.har", "MATR", 13, sizes, 2, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(sizes, dims({3, 4}));
  EXPECT_EQ(std::vector<float>(vec.begin() + 1, vec.end()), m);
}

TEST_F(RealFinders, Echoes) {
  // Two values out of twelve are not 0, and the echoes below show that the array is then stored as
  // sparse.
  const std::vector<float> sparse{0, 0, 3, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  put7r(sparse, dims({3, 4}));
  Status st;
  // Sparse echo off, header echo off: nothing.
  fgr7cess("w.har", dims({3, 4}), kOnes, dims({3, 4}), st);
  EXPECT_TRUE(test::nonblank(terminal_lines()).empty());

  // This switch and the echo setting are separate and outlive a call. The test therefore sets both
  // before each group of reads and clears the terminal between reads, so that a line cannot come
  // from an earlier one.
  qxbas1().sparse_echo = true;
  echo("local");
  SetArgs s;
  fgr7cess("w.har", "ABCD", dims({3, 4}), kOnes, dims({3, 4}), st, s, true, true);
  ASSERT_FALSE(st.failed()) << st;
  // The whole list is compared, which fixes the order as well: the sparse line comes while the
  // data is read, the summary after it.
  EXPECT_EQ(test::nonblank(terminal_lines()),
            (std::vector<std::string>{R"(  [Reading sparse header "ABCD".])",
                                      R"( (Read real array, size 3x4, header "ABCD".))"}));
  clear_terminal();
  fgtr7c("w.har", "ABCD", dims({3, 4}), kOnes, dims({3, 4}), 1, st, true);
  EXPECT_TRUE(has_line(terminal_lines(), R"( (Read real array, size 3x4, header "ABCD".))"));
  clear_terminal();
  I7 sizes{};
  gtrvad("w.har", "ABCD", 20, sizes, 7, st, true);
  EXPECT_TRUE(has_line(terminal_lines(), R"(  [Reading sparse header "ABCD".])"));
  EXPECT_TRUE(has_line(terminal_lines(), R"( (Read real array, size 3x4, header "ABCD".))"));

  // With the setting "off" ECHO writes nothing; the sparse echo stays.
  echo("off");
  clear_terminal();
  fgr7cess("w.har", "ABCD", dims({3, 4}), kOnes, dims({3, 4}), st, s, true, true);
  EXPECT_EQ(test::nonblank(terminal_lines()),
            std::vector<std::string>{R"(  [Reading sparse header "ABCD".])"});

  // No echo for the file's own "XX" headers.
  echo("on");
  // With the sparse echo off, anything on the terminal could only be the header echo, which "on"
  // and the echo argument would otherwise allow.
  qxbas1().sparse_echo = false;
  std::filesystem::remove(path("x.har"));
  int32_t unit = create("x.har");
  // One header begins with a small xx and the other with a capital XX, since both spellings must
  // stay silent.
  PUT7R(unit, "xxab", numbered(4), dims({4}), kOnes, dims({4}), pad(" ", 70), false, st);
  PUTRM(unit, "XXCD", numbered(4), 2, 2, 2, 2, pad(" ", 70), st);
  close(unit);
  clear_terminal();
  gtrvad("x.har", "xxab", 8, sizes, 7, st, true);
  std::vector<float> m(4);
  std::string long_name(70, ' ');
  unit = open_old("x.har");
  GETRMC(unit, "XXCD", m, 2, 2, 2, 2, long_name, st);
  close(unit);
  ASSERT_FALSE(st.failed()) << st;
  // One check covers both reads, since the terminal was last cleared before the first of them.
  EXPECT_TRUE(test::nonblank(terminal_lines()).empty()) << terminal_text();
  // ... but the matrix echo for others.
  std::filesystem::remove(path("n.har"));
  unit = create("n.har");
  PUTRM(unit, "MATR", numbered(4), 2, 2, 2, 2, pad(" ", 70), st);
  close(unit);
  clear_terminal();
  unit = open_old("n.har");
  GETRMC(unit, "MATR", m, 2, 2, 2, 2, long_name, st);
  close(unit);
  EXPECT_TRUE(has_line(terminal_lines(), "   (Real matrix with 2 rows and 2 columns read. Header 'MATR')"))
      << terminal_text();
}

// The refusals of the finders, each with its status and class.
TEST_F(RealFinders, Refusals) {
  Status st;
  // The array on w.har that most refusals below are measured against: 3 x 4, 12 values.
  put7r(numbered(12), dims({3, 4}));
  std::filesystem::remove(path("other.har"));
  int32_t unit = create("other.har");
  PUTIM(unit, "INTS", std::vector<int32_t>(6, 1), 2, 3, 2, 3, pad(" ", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  PUTRM(unit, "MATR", numbered(6), 2, 3, 2, 3, pad(" ", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // An RL array described with 3 dimensions (not written by this system)
  // and one with a negative size.
  std::string three = framed("THRE") + framed("    RLFULL" + pad(" ", 70) + test::ints({3, 2, 2, 1}));
  three += test::size_rec(3, dims({2, 2})) + test::pos_rec(2, test::box({1, 2, 1, 2})) +
           test::val_rec(1, {1, 2, 3, 4});
  // No data records follow this description, so the refusal has to come from the sizes alone.
  std::string negative = framed("NEGA") + framed("    RLFULL" + pad(" ", 70) +
                                                 test::ints({7, 2, -1, 1, 1, 1, 1, 1}));
  // Sizes that disagree with the size record.
  std::string wrong = framed("WRNG") + framed("    RLFULL" + pad(" ", 70) +
                                              test::ints({7, 2, 3, 1, 1, 1, 1, 1}));
  wrong += test::size_rec(3, dims({3, 2})) + test::pos_rec(2, test::box({1, 3, 1, 2})) +
           test::val_rec(1, {1, 2, 3, 4, 5, 6});
  test::put_file(path("odd.har"), three + negative + wrong);

  // The field internal is the expected state of the internal-error flag. An empty line means that
  // no particular terminal line is looked for.
  struct Case {
    const char* name;
    std::function<void(Status&)> call;
    const char* status;
    bool internal;
    const char* line;
    // The file's bytes are at fault: an own error naming file and header.
    bool damaged = false;
  };
  std::vector<float> a(40);
  std::vector<float> work(40);
  std::string long_name(70, ' ');
  SetArgs s;
  // The returned call runs only later, in the loop over the cases. It copies the arguments, which
  // end with this function, and refers to the arrays and set arguments, which live as long as the
  // test.
  auto fgr = [&](const char* file, std::string header, I7 d, I7 start, I7 n) {
    return [=, &a, &long_name, &s, this](Status& st2) {
      const int32_t u = open_old(file);
      FGR7CESS(u, header, a, d, start, n, kNoMaps, {}, {}, {}, {}, false, long_name, true,
               s.dim_check, s.acdim, s.coef, s.set_info, 7, s.set_names, s.first_arg, s.stelst,
               s.positions, s.elad, s.blocks_read, s.block_sizes, 20, "MMEL", s.stel, s.tpstel,
               st2);
      close(u);
    };
  };
  // The length dw is only what the finder is told; the vector behind it has 40 elements. A case
  // can thus claim too little room without the memory really being short.
  auto fgt = [&](const char* file, std::string header, I7 d, I7 start, I7 n, int64_t dw) {
    return [=, &a, &work, &long_name, this](Status& st2) {
      const int32_t u = open_old(file);
      FGTR7C(u, header, a, d, start, n, false, long_name, dw, work, 1, st2);
      close(u);
    };
  };
  auto gtr = [&](const char* file, std::string header, int64_t dim) {
    return [=, &a, &long_name, this](Status& st2) {
      I7 sizes{};
      const int32_t u = open_old(file);
      GTRVAD(u, header, a, dim, 1, sizes, 7, long_name, false, st2);
      close(u);
    };
  };
  auto get = [&](const char* file, std::string header, int32_t mr, int32_t mc, int32_t nr,
                 int32_t nc) {
    return [=, &a, &long_name, this](Status& st2) {
      const int32_t u = open_old(file);
      GETRSC(u, header, a, mr, mc, 1, 1, nr, nc, long_name, st2);
      close(u);
    };
  };
  // Some numbers behind the cases: a 3 x 4 window from column 2 would end at column 5 of 4; sizes
  // 3 x 1 x 4 differ from the file's by a 1, so 12 values must pass through a work vector told to
  // hold 11. Asking for 4 x 3 is refused although it also makes 12 values. Integer data gets the
  // damaged-file line from GTRVAD but not from FGR7CESS.
  const std::vector<Case> cases = {
      {"header not 4 characters", fgr("w.har", "ABCDE", dims({3, 4}), kOnes, dims({3, 4})),
       "E-UNEXPECTED HEADER LENGTH", true, ""},
      {"header missing (FGR7CESS)", fgr("w.har", "NONE", dims({3, 4}), kOnes, dims({3, 4})),
       "E-HEADER NOT FOUND", false, "  There is no header 'NONE' on the file."},
      {"header missing (FGTR7C)", fgt("w.har", "NONE", dims({3, 4}), kOnes, dims({3, 4}), 1),
       "E-HEADER NOT FOUND", false, ""},
      {"header missing (GTRVAD)", gtr("w.har", "NONE", 40), "E-HEADER NOT FOUND", false, ""},
      {"header missing (GETRSC)", get("w.har", "NONE", 2, 3, 2, 3), "E-HEADER NOT FOUND", false,
       ""},
      {"integer data", fgr("other.har", "INTS", dims({2, 3}), kOnes, dims({2, 3})),
       "E-Unexpected data type", false, "  Expected real data, found integer data"},
      {"3 dimensions", fgr("odd.har", "THRE", dims({2, 2}), kOnes, dims({2, 2})),
       "E-Not implemented", false, "", true},
      {"another amount", fgr("w.har", "ABCD", dims({4, 3}), kOnes, dims({4, 3})),
       "E-Unexpected amount of data", false, "  Amount of data at header 'ABCD' is not as expected."},
      {"window too small", fgr("w.har", "ABCD", dims({3, 4}), dims({1, 2}), dims({3, 4})),
       "E-INSUFFICIENT MEMORY TO READ DATA", false,
       "  because insufficient memory has been allocated to read this array."},
      {"window too small (FGTR7C)", fgt("w.har", "ABCD", dims({3, 4}), dims({2}), dims({3, 4}), 1),
       "E-INSUFFICIENT MEMORY TO READ DATA", false, ""},
      {"work vector too short", fgt("w.har", "ABCD", dims({3, 1, 4}), kOnes, dims({3, 1, 4}), 11),
       "E-DWORK too small", false, "  Must increase dimension of WORK array."},
      {"size record disagrees", fgt("odd.har", "WRNG", dims({3, 3}), kOnes, dims({2, 3}), 1),
       "E-Size mismatch", false, "", true},
      {"GTRVAD of integers", gtr("other.har", "INTS", 40), "E--UNEXPECTED DATA TYPE", false,
       "  Expected real data, found integer data", true},
      {"GTRVAD of a negative size", gtr("odd.har", "NEGA", 40), "E--TYPE: 3  POSITION: 360", false,
       "", true},
      {"GTRVAD without room", gtr("w.har", "ABCD", 11), "E-Insufficient room allocated in memory",
       true, R"(  %% Found array of size 3x4 [ie, 12 values] at header "ABCD".)"},
      {"GETRSC of integers", get("other.har", "INTS", 2, 3, 2, 3),
       "E-Expected real data, found integer data", false, ""},
      {"GETRSC of an RL array", get("w.har", "ABCD", 3, 4, 3, 4), "E-Unexpected data type: RL",
       false, "  Unexpected data type", true},
      {"GETRSC other sizes", get("other.har", "MATR", 3, 3, 3, 3), "E-SIZES DO NOT MATCH", false,
       "   This does not match the specified size of"},
      {"GETRSC block too small", get("other.har", "MATR", 1, 3, 2, 3),
       "E-INSUFFICIENT MEMORY TO READ DATA", true,
       "   matrix in (ii) to at least 2 rows and 3 columns."},
      {"GETRSC negative rows", get("other.har", "MATR", 2, 3, -1, 3), "E--TYPE: 1  POSITION: 110",
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag and the terminal outlive a call, so both are reset; otherwise one case would be
    // judged by what an earlier one left behind.
    qxbas1().internal_error = 0;
    clear_terminal();
    Status st2;
    c.call(st2);
    EXPECT_EQ(text(st2), c.status);
    EXPECT_EQ(internal_error(), c.internal);
    // The line is checked both ways: it must appear for damaged files and must be absent for the
    // other refusals.
    EXPECT_EQ(terminal_text().find("is damaged or not a file of this kind.") != std::string::npos,
              c.damaged)
        << terminal_text();
    if (*c.line != '\0') {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << terminal_text();
    }
  }

  // GRVDEB by itself: storage and type it does not know.
  for (const char* t : {"RL", "2I"}) {
    SCOPED_TRACE(t);
    qxbas1().internal_error = 0;
    st.clear();
    TextArray elt_names(7, 40);
    int32_t n_blocks = 0;
    int32_t neltrd = 0;
    unit = open_old("w.har");
    GRVDEB(unit, "ABCD", HaExtraInfo{}, a, 40, 1, dims({3, 4}), 2, false, s.acdim, n_blocks,
           neltrd, elt_names, s.set_info, 7, s.set_names, s.first_arg, s.stelst, s.positions,
           s.elad, s.blocks_read, s.block_sizes, 20, "MMEL", s.stel, s.tpstel, false, t,
           std::string(t) == "RL" ? "ABCD" : "FULL", st);
    close(unit);
    EXPECT_EQ(text(st), std::string(t) == "RL" ? "E-Unexpected STMETH: ABCD" : "E-Unexpected DTYPE");
    EXPECT_TRUE(internal_error());
  }
}

// Damaged files: a check on bytes read from the file ends as an own error
// (no internal-error flag) naming the file and header, the status kept.
TEST_F(RealFinders, DamagedFilesEndAsOwnErrors) {
  // Builds the description record: four blanks, type and storage, a blank long name of 70
  // characters, then the number of dimensions followed by the sizes.
  auto description = [](const char* type_storage, std::initializer_list<int32_t> ndim_sizes) {
    return framed(std::string("    ") + type_storage + pad(" ", 70) + test::ints(ndim_sizes));
  };
  // A complete set of data records for a 2 x 3 array. The first argument of each counts the
  // records down to 1, which marks the last.
  const std::string values = test::size_rec(3, dims({2, 3})) +
                             test::pos_rec(2, test::box({1, 2, 1, 3})) +
                             test::val_rec(1, {1, 2, 3, 4, 5, 6});
  struct Case {
    const char* header;
    std::string bytes;
    const char* status;
    bool damaged;  // the damaged-file line is written
  };
  // In SIZE both descriptions make 6 values, so only comparing the sizes finds the fault. TRUN
  // stops before its value record; running out of file is reported as such, without the
  // damaged-file line.
  const std::vector<Case> cases = {
      {"NEG1", description("RLFULL", {7, 2, -1, 1, 1, 1, 1, 1}), "E--TYPE: 3  POSITION: 360",
       true},
      {"SIZE",
       description("RLFULL", {7, 2, 3, 1, 1, 1, 1, 1}) + test::size_rec(3, dims({3, 2})) +
           test::pos_rec(2, test::box({1, 3, 1, 2})) + test::val_rec(1, {1, 2, 3, 4, 5, 6}),
       "E-Size mismatch", true},
      {"ONED", description("RLFULL", {1, 6}) + values, "E-Not implemented", true},
      {"TRUN",
       description("RLFULL", {7, 2, 3, 1, 1, 1, 1, 1}) + test::size_rec(3, dims({2, 3})) +
           test::pos_rec(2, test::box({1, 2, 1, 3})),
       "E--END OF FILE DURING READ", false},
  };
  const std::string name = path("bad.har").string();
  std::vector<float> a(40);
  std::vector<float> work(40);
  std::string long_name(70, ' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    test::put_file(path("bad.har"), framed(c.header) + c.bytes);
    qxbas1().internal_error = 0;
    clear_terminal();
    Status st;
    const int32_t u = open_old("bad.har");
    // The negative size goes to GTRVAD, which takes the sizes from the file. The other cases go
    // through FGTR7C with a 2 x 3 window in a 3 x 3 array.
    if (std::string(c.header) == "NEG1") {
      std::array<int32_t, 7> sizes{};
      GTRVAD(u, c.header, a, 40, 1, sizes, 7, long_name, false, st);
    } else {
      FGTR7C(u, c.header, a, dims({3, 3}), kOnes, dims({2, 3}), false, long_name, 40, work, 1,
             st);
    }
    close(u);
    EXPECT_EQ(text(st), c.status);
    EXPECT_FALSE(internal_error());
    const std::string line = "  %% Data file '" + name + "': header '" + c.header +
                             "' is damaged or not a file of this kind.";
    EXPECT_EQ(has_line(terminal_lines(), line), c.damaged) << terminal_text();
  }
}

}  // namespace
}  // namespace morvick
