// Component numbering, argument texts, selections, subset chains, block
// copies and 7-dimensional views.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/array_view.h"
#include "tables/components.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// Checks, on small arrays worked out by hand, how component numbers turn into positions and back,
// how element names become argument texts, how components are marked, how positions climb subset
// chains, and how blocks are copied. Sets, positions and addresses count from 1, and the first
// index runs fastest unless a test asks for the other order. ArgumentTextTest adds a small shared
// table of names to the plain fixture. Failures show in the status text and in
// qxbas1().internal_error; loops that expect a count of 1 call fresh() before each case so that
// earlier failures do not add up.
class ComponentsTest : public TablesTest {};

TEST_F(ComponentsTest, ComponentNumbersAndPositions) {
  const std::vector<int32_t> setsz{2, 3};
  struct Case {
    int64_t cmpno;
    std::vector<int32_t> positions;
  };
  // With sizes 2 and 3 the number is pos1 + 2 * (pos2 - 1), so positions (2, 2) give 2 + 2 = 4.
  // QXPARG must lead back to the number QXCNTA started from.
  const Case cases[] = {{1, {1, 1}}, {2, {2, 1}}, {3, {1, 2}}, {4, {2, 2}}, {6, {2, 3}}};
  for (const Case& c : cases) {
    std::vector<int32_t> pos(2);
    Status st;
    QXCNTA(c.cmpno, 2, setsz, pos, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(pos, c.positions) << c.cmpno;
    EXPECT_EQ(QXPARG('f', 7, 2, setsz, pos, st), c.cmpno);
  }
  Status st;
  const std::vector<int32_t> p12{1, 2};
  // The same positions (1, 2) give 1 + 2 * 1 = 3 with the first argument fastest, and 2 + 3 * 0 =
  // 2 with the last fastest.
  EXPECT_EQ(QXPARG('f', 7, 2, setsz, p12, st), 3);
  EXPECT_EQ(QXPARG('l', 7, 2, setsz, p12, st), 2);
  // Without arguments there is a single component, so the number is 1.
  EXPECT_EQ(QXPARG('f', 7, 0, {}, {}, st), 1);
  EXPECT_TRUE(st.blank());
  // Seven arguments round trip, first argument fastest.
  const std::vector<int32_t> s7{2, 3, 4, 5, 2, 3, 2};
  const int64_t last = 2 * 3 * 4 * 5 * 2 * 3 * 2;
  // The first, one in the middle and the last. For example 77 = 1 + 2 * 2 + 24 * 3, which is
  // position 3 in the second argument, 4 in the fourth and 1 elsewhere.
  for (int64_t c : {int64_t{1}, int64_t{77}, last}) {
    std::vector<int32_t> pos(7);
    QXCNTA(c, 7, s7, pos, st);
    EXPECT_EQ(QXPARG('f', 7, 7, s7, pos, st), c);
  }
  EXPECT_TRUE(st.blank());
}

TEST_F(ComponentsTest, ComponentBeyondTheLastIsRefusedWithItsNumbers) {
  const std::vector<int32_t> setsz{2, 3};
  std::vector<int32_t> pos(2);
  Status st;
  // Sizes 2 and 3 make 6 components, so 7 is the first number out of range.
  QXCNTA(7, 2, setsz, pos, st);
  EXPECT_EQ(st, "E-CMPNO too big");
  EXPECT_EQ(qxbas1().internal_error, 1);
  const std::string out = terminal_text();
  const std::size_t line =
      out.find("  CMPNO=7, NARG=2, N1=3.00000000E+00, SETSZ(NARG)=3.00000000E+00\n");
  ASSERT_NE(line, std::string::npos) << out;
  // The line with the numbers has to come out before the message that names the error.
  EXPECT_LT(line, out.find("(E-CMPNO too big)"));
}

TEST_F(ComponentsTest, NumberingFailures) {
  struct Case {
    int64_t cmpno;
    int32_t narg;
    std::vector<int32_t> setsz;
    const char* status;
  };
  // Eight arguments, a set of size 0 that would become a divisor, and a number below 1.
  const Case cases[] = {
      {1, 8, std::vector<int32_t>(8, 1), "E-NARG too big"},
      {1, 2, {0, 3}, "E-Cannot divide by DIV here"},
      {0, 2, {2, 3}, "E-Argument out of range"},
  };
  for (const Case& c : cases) {
    fresh();
    std::vector<int32_t> pos(c.setsz.size());
    Status st;
    QXCNTA(c.cmpno, c.narg, c.setsz, pos, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
  struct ParCase {
    char order;
    int32_t mmarg;
    int32_t narg;
    const char* status;
  };
  // MMARG is what the caller has room for, and the first case overruns it. The next two have room
  // for 12, so they meet the routine's own limits: 11 is refused first-fastest, where 10 pass
  // below, and 8 is refused last-fastest.
  const ParCase parcases[] = {{'f', 2, 3, "E-MMARG is not large enough"},
                              {'f', 12, 11, "E-Not implemented"},
                              {'l', 12, 8, "E-Not implemented"},
                              {'x', 7, 1, "E-Unexpected FASTIN"}};
  for (const ParCase& c : parcases) {
    fresh();
    const std::vector<int32_t> ones(12, 1);
    Status st;
    QXPARG(c.order, c.mmarg, c.narg, ones, ones, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
  // Ten arguments are allowed first-fastest.
  const std::vector<int32_t> twos(10, 2);
  Status st;
  // Every position is the last of its set, so the result is the number of components, 2 to the
  // power 10.
  EXPECT_EQ(QXPARG('f', 10, 10, twos, twos, st), 1024);
}

// Sets: 1 "REG" (known names r1 r2 r3), 2 "COM" (known c1 c2), 3 without
// known names.
class ArgumentTextTest : public ComponentsTest {
 protected:
  // The names lie back to back in one array that grows a row at a time; elad, not the array, tells
  // where a set begins.
  void SetUp() override {
    ComponentsTest::SetUp();
    for (const char* n : {"r1", "r2", "r3", "c1", "c2"}) {
      stel.resize(stel.size() + 1);
      stel.assign(stel.size() - 1, n);
    }
  }
  TextArray stel{0, 12};
  std::vector<char> stelst{'k', 'k', ' '};
  // Address of each set's first name: r1 is name 1 and c1 is name 4, after the three of REG. Set 3
  // has no known names and gets 0.
  std::vector<int32_t> elad{1, 4, 0};
  std::vector<int32_t> ssz{3, 2, 5};
  TextArray vcnam = [] {
    TextArray t(3, 15);
    t.assign(0, "x");
    t.assign(1, "y");
    t.assign(2, "zz");
    return t;
  }();
  // Number of arguments of x, y and zz. Their sets stand back to back in vcstn, so y uses entry 1
  // and zz entries 2 and 3; changing one count shifts the entries of the variables after it.
  std::vector<int32_t> vcnind{0, 1, 2};
  std::vector<int32_t> vcstn{1, 1, 2};
};

TEST_F(ArgumentTextTest, ComponentNamesOfVariables) {
  struct Case {
    int32_t vcno;
    int64_t cmpno;
    bool quote;
    std::string text;
  };
  // zz runs over 3 by 2 elements with the first fastest: component 4 is 1 + 3 * 1, hence r1 and
  // c2, and component 6 is 3 + 3 * 1, hence r3 and c2.
  const Case cases[] = {
      {1, 1, false, "x"},
      {2, 2, false, "y(r2)"},
      {3, 1, false, "zz(r1,c1)"},
      {3, 6, false, "zz(r3,c2)"},
      {3, 4, true, "zz(\"r1\",\"c2\")"},
  };
  for (const Case& c : cases) {
    std::string text(40, ' ');
    int32_t len = 0;
    Status st;
    QXCTA2(c.vcno, c.cmpno, 3, vcnam, vcnind, vcstn, stelst, ssz, elad, stel, ",", c.quote, text,
           len, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(len)), c.text);
    EXPECT_EQ(text.find_first_not_of(' ', static_cast<std::size_t>(len)), std::string::npos);
  }
  // Cut to the caller's capacity; the length is the full one.
  std::string shorter(4, ' ');
  int32_t len = 0;
  Status st;
  QXCTA2(3, 6, 3, vcnam, vcnind, vcstn, stelst, ssz, elad, stel, ",", false, shorter, len, st);
  EXPECT_EQ(shorter, "zz(r");
  // The whole text is "zz(r3,c2)", nine characters, so a caller can tell from the length that its
  // copy was cut.
  EXPECT_EQ(len, 9);
  QXCTA2(4, 1, 3, vcnam, vcnind, vcstn, stelst, ssz, elad, stel, ",", false, shorter, len, st);
  EXPECT_EQ(st, "E-VCNO out of range");
}

TEST_F(ArgumentTextTest, ArgumentTexts) {
  struct Case {
    int32_t narg;
    std::vector<int32_t> positions;
    std::vector<int32_t> sets;
    std::string text;
  };
  // No argument gives "1", and a single argument stands without parentheses.
  const Case cases[] = {
      {0, {}, {}, "1"},
      {1, {2}, {1}, "r2"},
      {2, {3, 1}, {1, 2}, "(r3,c1)"},
      {2, {4, 2}, {3, 2}, "(4,c2)"},  // names of set 3 unknown: the number
  };
  for (const Case& c : cases) {
    std::string text(20, ' ');
    int32_t len = 0;
    Status st;
    QXATC2(c.narg, 7, c.positions, c.sets, stelst, elad, stel, ",", false, text, len, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(len)), c.text);
  }
  // Too little room: not an internal error.
  std::string tiny(5, ' ');
  int32_t len = 0;
  Status st;
  const std::vector<int32_t> pos{3, 1};
  const std::vector<int32_t> sets{1, 2};
  // "(r3,c1)" needs 7 characters and there are 5. Unlike QXCTA2, which cuts the text, this routine
  // reports a failure.
  QXATC2(2, 7, pos, sets, stelst, elad, stel, ",", false, tiny, len, st);
  EXPECT_EQ(st, "E-CHAR too short");
  EXPECT_EQ(qxbas1().internal_error, 0);
  // Coded checks.
  st.clear();
  std::string text(20, ' ');
  QXATC2(3, 2, pos, sets, stelst, elad, stel, ",", false, text, len, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  st.clear();
  TextArray narrow(5, 8);
  // The names here are 8 characters wide where the other calls pass 12, and that alone brings the
  // refusal.
  QXATC2(1, 7, pos, sets, stelst, elad, narrow, ",", false, text, len, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 120");
}

TEST_F(ArgumentTextTest, ArgumentStrings) {
  const std::vector<int32_t> pos{9, 2, 5, 1};
  std::string text(20, ' ');
  int32_t len = -1;
  Status st;
  // Takes three entries from the second on, 2, 5 and 1, as addresses straight into the name array
  // with no set involved. The leading 9 lies beyond the five names and would fail to give this
  // text if it were read.
  QXAGST(3, pos, 2, stel, ",", text, len, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(text.substr(0, static_cast<std::size_t>(len)), "(r2,c2,r1)");
  QXAGST(0, pos, 1, stel, ",", text, len, st);
  EXPECT_EQ(len, 0);
  // No room for the third name: coded check.
  std::string small(8, ' ');
  // "(r2,c2," already fills 7 of the 8 characters, so r1 does not fit.
  QXAGST(3, pos, 2, stel, ",", small, len, st);
  EXPECT_EQ(st, "E--TYPE: 3  POSITION: 110");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(ComponentsTest, MarkingSelectedComponents) {
  // Groups of 3 and 2; all of the first, position 2 of the second.
  const std::vector<int32_t> counts{3, 1};
  const std::vector<int32_t> list{2};
  const std::vector<int32_t> sizes{3, 2};
  std::string flags(7, '.');
  Status st;
  // A count equal to the group's size selects the whole group and uses no entry of the list. The
  // list's 2 therefore belongs to the second group and marks component 3 + 2 = 5. The last two
  // flags lie outside the five components and keep their dots.
  SSLTC2(false, 'y', 'n', counts, list, sizes, 5, 2, 1, flags, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(flags, "yyyny..");
  // Keeping the earlier letters and starting further on.
  std::string kept = "abcdefg";
  const std::vector<int32_t> none{0, 1};
  // Nothing is taken from the first group, so the mark falls on flag 3 + 3 + 2 - 1 = 7. Components
  // not selected keep their letters here instead of receiving 'n'.
  SSLTC2(true, 'y', 'n', none, list, sizes, 5, 2, 3, kept, st);
  EXPECT_EQ(kept, "abcdefy");
  // Past the capacity.
  SSLTC2(false, 'y', 'n', counts, list, sizes, 5, 2, 4, flags, st);
  // Five components from flag 4 on would end at flag 8, and there are 7.
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  // A selected position outside its group.
  st.clear();
  const std::vector<int32_t> bad{3};
  SSLTC2(false, 'y', 'n', counts, bad, sizes, 5, 2, 1, flags, st);
  EXPECT_EQ(st, "E-Selected position out of range");
}

TEST_F(ComponentsTest, PositionsCarriedUpSubsetChains) {
  // Subset 1 maps its 2 elements to positions 3, 1 of its superset;
  // subset 2 maps its 3 elements to 5, 2, 4 of its own superset.
  const std::vector<int32_t> ssmpst{1, 3, 6};
  const std::vector<int32_t> ssmp{3, 1, 5, 2, 4};
  const std::vector<int32_t> ssios{10, 20};
  const std::vector<char> sttp{'n', 'i'};
  // Argument 1 over set 1 (ordinary) with chain (1, 2); argument 2 over set
  // 2 (intertemporal) with chain (1, 2); argument 3 fixed at 7.
  const std::vector<int32_t> argsets{1, 2, -1};
  const std::vector<int32_t> fixed{0, 0, 7};
  const std::vector<int32_t> chain{1, 2, 1, 2};
  // Number of chain entries before each argument: argument 1 has entries 1 and 2, argument 2 has
  // entries 3 and 4, and the fixed argument 3 needs none.
  const std::vector<int32_t> start{0, 2, 4};
  struct Case {
    int32_t pos;
    int32_t k;
    int32_t result;
  };
  // An ordinary set looks its position up in the map at each step of the chain, while an
  // intertemporal one adds the offset from SSIOS.
  const Case cases[] = {
      {1, 1, 4},   // 1 -> SSMP(1)=3 -> SSMP(3+3-1)=4
      {2, 1, 5},   // 2 -> SSMP(2)=1 -> SSMP(3+1-1)=5
      {1, 2, 31},  // 1 + 10 + 20
      {5, 3, 7},   // fixed argument
      {5, 4, 1},   // beyond NARG
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    Status st;
    CLCMA1(c.pos, c.k, ssmpst, sttp, 2, ssios, 3, argsets, fixed, ssmp, start, 4, chain, result,
           st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(result, c.result) << c.pos << " " << c.k;
  }
  // An empty chain gives the position itself.
  const std::vector<int32_t> start0{0, 0, 0};
  int32_t result = 0;
  Status st;
  CLCMA1(6, 1, ssmpst, sttp, 2, ssios, 3, argsets, fixed, ssmp, start0, 0, chain, result, st);
  EXPECT_EQ(result, 6);
  struct Bad {
    std::vector<int32_t> chain;
    int32_t k;
    const char* status;
  };
  // The first two chains name a subset 3 where there are two: one meets it in the map, the other
  // in the offsets. The third uses valid subsets, but position 5 is too large for the second step,
  // which would need entry 7 of 5.
  const Bad bads[] = {
      {{3, 2, 1, 2}, 1, "E-Bad POS1"},
      {{1, 2, 3, 2}, 2, "E-Bad SSIOS POS"},
      {{2, 2, 1, 2}, 1, "E-Bad SSMP POS"},  // 1 -> SSMP(3)=5 -> SSMP(3+5-1) beyond
  };
  for (const Bad& b : bads) {
    fresh();
    // The status is shared by the whole loop and fresh() is not given it, so it is cleared by
    // hand.
    st.clear();
    CLCMA1(1, b.k, ssmpst, sttp, 2, ssios, 3, argsets, fixed, ssmp, start, 4, b.chain, result,
           st);
    EXPECT_EQ(st, b.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
  st.clear();
  // Argument 2 would start after entry 3 and end at entry 2, a chain of length -1.
  const std::vector<int32_t> backwards{0, 3, 2};
  CLCMA1(1, 2, ssmpst, sttp, 2, ssios, 3, argsets, fixed, ssmp, backwards, 4, chain, result, st);
  EXPECT_EQ(st, "E-Bad LEVEL");
}

TEST_F(ComponentsTest, BlockCopies) {
  const Extents7 d{2, 3, 1, 1, 1, 1, 1};
  std::vector<float> src(6);
  std::iota(src.begin(), src.end(), 1.0f);
  std::vector<float> dst(6, 0.0f);
  Status st;
  QXEQR7(d, src, dst, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(dst, src);
  // The second row only: L = (2, 1, ...), N = (1, 3, ...).
  std::fill(dst.begin(), dst.end(), 0.0f);
  QXEQAR(d, src, dst, {2, 1, 1, 1, 1, 1, 1}, {1, 3, 1, 1, 1, 1, 1}, st);
  ASSERT_TRUE(st.blank());
  // The second row is every other element. The block lands at the same indices in the target, not
  // at its start, and the cells around it stay 0.
  EXPECT_EQ(dst, (std::vector<float>{0, 2, 0, 4, 0, 6}));
  // A count of 0 copies nothing.
  std::fill(dst.begin(), dst.end(), 0.0f);
  // One count of 0 empties the block even though the first count is 2, and it is no error as a
  // negative count would be.
  QXEQAR(d, src, dst, {1, 1, 1, 1, 1, 1, 1}, {2, 0, 1, 1, 1, 1, 1}, st);
  EXPECT_EQ(dst, std::vector<float>(6, 0.0f));
  // A block inside a 4-dimensional integer array.
  const Extents7 d4{3, 2, 4, 2, 1, 1, 1};
  std::vector<int32_t> isrc(48);
  std::iota(isrc.begin(), isrc.end(), 1);
  std::vector<int32_t> idst(48, 0);
  // Indices 2 to 3, 1 to 2, 2 to 3 and 2 to 2, which makes 8 of the 48 elements.
  QXEQAI(d4, isrc, idst, {2, 1, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 1, 1}, st);
  ASSERT_TRUE(st.blank());
  // The expected array is filled through View7 element by element, so it does not depend on the
  // block copy under test.
  std::vector<int32_t> expected(48, 0);
  View7<int32_t> e(expected.data(), 4, {3, 2, 4, 2});
  View7<const int32_t> s(isrc.data(), 4, {3, 2, 4, 2});
  for (int i1 = 2; i1 <= 3; ++i1)
    for (int i2 = 1; i2 <= 2; ++i2)
      for (int i3 = 2; i3 <= 3; ++i3) e(i1, i2, i3, 2) = s(i1, i2, i3, 2);
  EXPECT_EQ(idst, expected);
  std::fill(idst.begin(), idst.end(), 0);
  QXEQI7(d4, isrc, idst, st);
  EXPECT_EQ(idst, isrc);
}

TEST_F(ComponentsTest, BlockCopyCodedChecksInTheirOrder) {
  const Extents7 d{2, 3, 2, 2, 2, 2, 2};
  // 192 elements, exactly the product of the extents, so the check on array length cannot hide the
  // ones tested here.
  std::vector<float> a(2 * 3 * 32), b(a.size());
  struct Case {
    Extents7 first;
    Extents7 count;
    const char* status;
  };
  // The last digits but one give the dimension, and the hundreds the check: 110 to 170 for a first
  // index below 1, 210 to 270 for a negative count, 310 to 370 for a block past its extent. All
  // dimensions pass one check before the next begins. In the sixth case 2 + 2 - 1 = 3 exceeds the
  // extent of 2.
  const Case cases[] = {
      {{0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 110"},
      {{1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 170"},
      // A first index below 1 is found before a negative count.
      {{1, 1, 1, 1, 0, 1, 1}, {-1, 1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 150"},
      {{1, 1, 1, 1, 1, 1, 1}, {1, 1, -1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 230"},
      // A negative count is found before a block that runs past its extent.
      {{3, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, -2, 1}, "E--TYPE: 1  POSITION: 260"},
      {{2, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 310"},
      {{1, 1, 1, 1, 1, 2, 1}, {1, 1, 1, 1, 1, 1, 3}, "E--TYPE: 1  POSITION: 370"},
  };
  for (const Case& c : cases) {
    fresh();
    Status st;
    QXEQAR(d, a, b, c.first, c.count, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXEQAR)"), std::string::npos);
  }
  // Arrays shorter than their extents are refused before anything is copied.
  fresh();
  std::vector<float> shorter(5, 9.0f);
  Status st;
  QXEQR7({2, 3, 1, 1, 1, 1, 1}, a, shorter, st);
  EXPECT_EQ(st, "E-Array smaller than its extents");
  // The extents ask for 6 elements and the target has 5; not even those that would fit may be
  // written.
  EXPECT_EQ(shorter, std::vector<float>(5, 9.0f));
}

TEST(View7Test, IndexingFirstIndexFastest) {
  std::vector<float> data(24);
  std::iota(data.begin(), data.end(), 0.0f);
  View7<float> v(data.data(), 3, {2, 3, 4});
  EXPECT_EQ(v.rank(), 3);
  EXPECT_EQ(v.size(), 24);
  EXPECT_EQ(v.extent(2), 3);
  EXPECT_EQ(v.extent(5), 1);
  EXPECT_EQ(v(1, 1, 1), 0.0f);
  EXPECT_EQ(v(2, 1, 1), 1.0f);
  EXPECT_EQ(v(1, 2, 1), 2.0f);
  // The offset is (2 - 1) + 2 * (3 - 1) + 6 * (4 - 1) = 23, the last element.
  EXPECT_EQ(v(2, 3, 4), 23.0f);
  v(1, 3, 2) = -1.0f;
  EXPECT_EQ(data[static_cast<std::size_t>(0 + 2 * 2 + 6 * 1)], -1.0f);
  // Seven dimensions with 64-bit offsets.
  View7<int32_t> big(nullptr, 7, {1000, 1000, 1000, 10, 1, 1, 1});
  // The offset is pure arithmetic and touches no data, so a null pointer will do. Its value,
  // 9,999,999,999, would not fit in 32 bits.
  EXPECT_EQ(big.offset(1000, 1000, 1000, 10), int64_t{10} * 1000 * 1000 * 1000 - 1);
  // A default view has no data and reports size 0, not the 1 that a product of no extents would
  // give.
  EXPECT_FALSE(View7<float>().associated());
  EXPECT_EQ(View7<float>().size(), 0);
}

}  // namespace
}  // namespace morvick
