// The comment block of text data files and the sub-array copies between
// work vectors and arrays, with their subset maps and offsets.
#include <numeric>

#include "statements/subarray_copies.h"
#include "tests/statements/display_fixture.h"

namespace morvick {
namespace {

using I7 = std::array<int32_t, 7>;

// Sets 1 COM (3, named), 2 REG (4, named), 3..5 with names of 12, 12 and
// 11 characters, 6 with a name of 12.
struct CommentTables {
  TextArray names{6, 12};
  std::string flags = "kkuuuu";
  std::vector<int32_t> first{1, 4, 0, 0, 0, 0};
  TextArray elements{7, 12};
  CommentTables() {
    const char* n[] = {"COM", "REG", "AAAAAAAAAAAA", "BBBBBBBBBBBB", "CCCCCCCCCCC", "DDDDDDDDDDDD"};
    for (std::size_t i = 0; i < 6; ++i) names.assign(i, n[i]);
    const char* e[] = {"agr", "man", "ser", "usa", "eu", "jpn", "row"};
    for (std::size_t i = 0; i < 7; ++i) elements.assign(i, e[i]);
  }
};

class CommentBlock : public test::DisplayTest {
 protected:
  std::vector<std::string> block(std::string_view name, int32_t nargs, I7 sizes, I7 sets,
                                 std::string_view long_name, I7 elements = {}) {
    const int32_t unit = text_out("block.txt");
    Status st;
    KVHWCT(unit, name, nargs, I7{1, 1, 1, 1, 1, 1, 1}, sizes, ',', long_name, sets, elements, 6,
           t.names, t.flags, t.first, 7, t.elements, st);
    EXPECT_FALSE(st.failed()) << st;
    return test::split_lines(finish(unit, "block.txt"));
  }
  CommentTables t;
};

TEST_F(CommentBlock, TitleUnderlineSizeAndLongName) {
  const std::string u25 = " !" + std::string(25, '-');
  expect_lines({" ", " !", " ! Values of EXPTS(COM,REG) - an array of size 3x4", u25, " !"},
               block("EXPTS", 2, {3, 4, 1, 1, 1, 1, 1}, {1, 2, 0, 0, 0, 0, 0}, ""));
  // A single element shows its name; a scalar says so and the underline
  // stops under its name.
  expect_lines({" ", " !", " ! Values of EXPTS(COM,\"eu\") - an array of size 3x1",
                " !" + std::string(26, '-'), " !"},
               block("EXPTS", 2, {3, 1, 1, 1, 1, 1, 1}, {1, 2, 0, 0, 0, 0, 0}, "", {0, 2}));
  expect_lines({" ", " !", " ! Values of TOTAL  (a single number)", " !" + std::string(16, '-'),
                " !"},
               block("TOTAL", 0, {1, 1, 1, 1, 1, 1, 1}, {}, ""));
}

TEST_F(CommentBlock, SizeMovesToItsOwnLineFromSeventyNineCharacters) {
  // " ! Values of X(" + 12 + "," + 12 + "," + 11 + ")" + " - an array of size 2x3x4": 78.
  const auto fits = block("X", 3, {2, 3, 4, 1, 1, 1, 1}, {3, 4, 5, 0, 0, 0, 0}, "");
  ASSERT_EQ(fits.size(), 5u);
  EXPECT_EQ(fits[2].size(), 78u);
  const auto apart = block("X", 3, {2, 3, 4, 1, 1, 1, 1}, {3, 4, 6, 0, 0, 0, 0}, "");
  ASSERT_EQ(apart.size(), 7u);
  EXPECT_EQ(apart[2], " ! Values of X(AAAAAAAAAAAA,BBBBBBBBBBBB,DDDDDDDDDDDD)");
  EXPECT_EQ(apart[5], " ! This array is of size 2x3x4");
  EXPECT_EQ(apart[6], " !");
}

TEST_F(CommentBlock, LongNamesAreBracketedUpToSeventyFourCharacters) {
  const std::string n74(74, 'x'), n75(75, 'y');
  struct Case {
    std::string long_name;
    std::string line;
  } cases[] = {{"   " + n74, " ! [" + n74 + "]"}, {n75, " ! " + n75}};
  for (const Case& c : cases) {
    const auto got = block("A", 1, {3, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0}, c.long_name);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[5], c.line);
    EXPECT_EQ(got[6], " !");
  }
}

// ---- Sub-array copies ---------------------------------------------------------

class SubarrayCopies : public test::DisplayTest {};

TEST_F(SubarrayCopies, SinglePositionsRangesAndZeroSizes) {
  std::vector<float> a(4 * 5);
  std::iota(a.begin(), a.end(), 1.0f);
  std::vector<float> v(3, -1.0f);
  Status st;
  // The element (2, 3) of a 4 x 5 array.
  KVTRSS('f', 3, "DWA", v, I7{1, 1, 1, 1, 1, 1, 1}, I7{4, 5, 1, 1, 1, 1, 1}, a,
         I7{2, 3, 1, 1, 1, 1, 1}, {}, I7{}, {}, {}, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(v, (std::vector<float>{10.0f, -1.0f, -1.0f}));
  // A leading range of dimension 1 at column 5, into the array.
  std::vector<float> in{100, 200, 300};
  KVTRSS('t', 3, "DWA", in, I7{3, 1, 1, 1, 1, 1, 1}, I7{4, 5, 1, 1, 1, 1, 1}, a,
         I7{1, 5, 1, 1, 1, 1, 1}, {}, I7{}, {}, {}, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(a[16], 100.0f);
  EXPECT_EQ(a[18], 300.0f);
  EXPECT_EQ(a[19], 20.0f);
  // A zero size moves nothing.
  const std::vector<float> before = a;
  KVTRSS('t', 0, "DWA", {}, I7{0, 1, 1, 1, 1, 1, 1}, I7{4, 5, 1, 1, 1, 1, 1}, a,
         I7{1, 1, 1, 1, 1, 1, 1}, {}, I7{}, {}, {}, st);
  EXPECT_FALSE(st.failed());
  EXPECT_EQ(a, before);
}

// Along dimension 1 a subset of 2 elements: the map places subset element
// p at map(p + L).  Offsets carry an intertemporal subset.
TEST_F(SubarrayCopies, StepsThroughMapsOffsetsAndChains) {
  // Maps: subset 1 at list value 0 -> (3, 1); subset 2 at 2 -> (4, 2, 5).
  const std::vector<int32_t> map{3, 1, 4, 2, 5};
  const std::vector<int32_t> offsets{0, 2};
  std::vector<int32_t> a(6, 0);
  Status st;
  struct Case {
    I7 steps;
    std::vector<int32_t> list;
    std::vector<int32_t> want;  // the array after copying (7, 8)
  } cases[] = {
      {{1}, {0}, {8, 0, 7, 0, 0, 0}},          // one positive step
      {{-1}, {2}, {0, 0, 7, 8, 0, 0}},         // one negative step: offset 2
      {{2}, {0, 2}, {0, 0, 0, 8, 7, 0}},       // a chain of two: 1 -> 3 -> 5, 2 -> 1 -> 4
  };
  for (const Case& c : cases) {
    std::fill(a.begin(), a.end(), 0);
    std::vector<int32_t> v{7, 8};
    KVTISS('t', 2, "DIWA", v, I7{2, 1, 1, 1, 1, 1, 1}, I7{6, 1, 1, 1, 1, 1, 1}, a,
           I7{1, 1, 1, 1, 1, 1, 1}, map, c.steps, c.list, offsets, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(a, c.want);
    std::vector<int32_t> back(2, 0);
    KVTISS('f', 2, "DIWA", back, I7{2, 1, 1, 1, 1, 1, 1}, I7{6, 1, 1, 1, 1, 1, 1}, a,
           I7{1, 1, 1, 1, 1, 1, 1}, map, c.steps, c.list, offsets, st);
    EXPECT_EQ(back, (std::vector<int32_t>{7, 8}));
  }
}

TEST_F(SubarrayCopies, FailuresChangeNeitherVectorNorArray) {
  const std::vector<int32_t> map{3, 1, 9};
  std::vector<float> a(6, 5.0f);
  struct Case {
    char act;
    int64_t dsvect;
    I7 n, bd, bs, steps;
    std::vector<int32_t> list;
    const char* status;
  } cases[] = {
      {'f', 3, {4, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {}, {},
       "E-Parameter value problem"},
      {'t', 3, {4, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {}, {},
       "E-DSVECT problem"},
      {'f', 4, {4, 1, 1, 1, 1, 1, 1}, {3, 2, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {}, {},
       "E-BS,N,BD problem"},
      {'f', 4, {2, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1}, {}, {},
       "E-BS,N problem"},
      {'x', 4, {2, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {}, {},
       "E-ACT problem"},
      // A map entry beyond the array, a list entry beyond the map, a list
      // too short for the steps, an offset position outside its array.
      {'t', 3, {3, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1}, {0},
       "E-Mapped position out of range"},
      {'t', 2, {2, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1}, {3},
       "E-Mapped position out of range"},
      {'t', 2, {2, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {2}, {0},
       "E-Mapped position out of range"},
      {'t', 2, {2, 1, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {-1}, {3},
       "E-Mapped position out of range"},
  };
  const std::vector<int32_t> offsets{0, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::vector<float> v(4, 1.0f);
    const std::vector<float> a_before = a, v_before = v;
    Status st;
    KVTRSS(c.act, c.dsvect, "DWA", v, c.n, c.bd, a, c.bs, map, c.steps, c.list, offsets, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(a, a_before);
    EXPECT_EQ(v, v_before);
  }
}

}  // namespace
}  // namespace morvick
