/*
 * Pins down the blank-padded text rules: trailing blanks count neither in lengths nor in
 * comparisons, assignment cuts or pads to the target's size, and case mapping changes ASCII
 * letters alone. Status follows the same rules in 70 characters, and a context reset brings back a
 * part's default member values.
 */
#include "runenv/fixed_text.h"

#include <gtest/gtest.h>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {
namespace {

// Blank text that is not empty has length 1, not 0, while leading and inner blanks count: "  x "
// gives 3.
TEST(FixedText, SignificantLength) {
  struct Case {
    std::string_view text;
    int32_t len;
  } cases[] = {{"", 0}, {" ", 1}, {"    ", 1}, {"a", 1}, {"ab  ", 2}, {"  x ", 3},
                 // tails longer than one and two 8-character words
                 {"x        ", 1}, {"abcdefgh        ", 8}, {"abcdefghi       ", 9},
                 {"                 ", 1}, {"a b             c  ", 17}};
  for (const Case& c : cases) {
    EXPECT_EQ(KRSLL(c.text), c.len) << '"' << c.text << '"';
    EXPECT_EQ(sig(c.text).size(), static_cast<std::size_t>(c.len));
  }
}

TEST(FixedText, AssignmentKeepsDeclaredLength) {
  std::string field(5, 'z');
  fassign(field, "ab");
  EXPECT_EQ(field, "ab   ");
  fassign(field, "abcdefgh");
  EXPECT_EQ(field, "abcde");
  // The source is "cde" inside the field itself, so the copy must survive overlap before the last
  // two places are padded.
  fassign(field, std::string_view(field).substr(2));  // overlapping source
  EXPECT_EQ(field, "cde  ");
  EXPECT_EQ(fixed("xy", 4), "xy  ");
  EXPECT_EQ(fixed("xyz", 2), "xy");
}

TEST(FixedText, ComparisonPadsTheShorter) {
  EXPECT_TRUE(fequal("ab", "ab   "));
  EXPECT_TRUE(fequal("", "   "));
  EXPECT_FALSE(fequal("ab", "ab  c"));
  EXPECT_FALSE(fequal("AB", "ab"));
}

TEST(FixedText, CaseChangesOnlyAsciiLetters) {
  const struct {
    char in, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'}, {'z', 'Z', 'z'}, {'M', 'M', 'm'}, {'Z', 'Z', 'z'},
      // the neighbours of the letters, digits and blanks
      {'`', '`', '`'}, {'{', '{', '{'}, {'@', '@', '@'}, {'[', '[', '['}, {'1', '1', '1'},
      {' ', ' ', ' '},
      // bytes beyond ASCII, Latin-1 letters among them, are left alone
      {'\xe4', '\xe4', '\xe4'}, {'\xc4', '\xc4', '\xc4'}, {'\xff', '\xff', '\xff'},
      {'\x80', '\x80', '\x80'}};
  for (const auto& c : cases) {
    // Going through unsigned char makes a failure on '\xe4' print 228 even where char is signed.
    const int code = static_cast<unsigned char>(c.in);
    EXPECT_EQ(ascii_upper(c.in), c.upper) << code;
    EXPECT_EQ(ascii_lower(c.in), c.lower) << code;
  }
}

TEST(StatusText, CutPadAndCompare) {
  Status st;
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(st.failed());
  EXPECT_EQ(st.significant(), " ");
  st.set("E-Read error");
  EXPECT_TRUE(st.failed());
  EXPECT_TRUE(st == "E-Read error");
  EXPECT_FALSE(st == "E-Read");
  EXPECT_EQ(st.text().size(), 70u);
  st.set(std::string(80, 'W'));
  EXPECT_EQ(st.significant().size(), 70u);
  // Positions count from 1; an 'E' there marks failure although 69 W's follow.
  st.at(1) = 'E';
  EXPECT_TRUE(st.failed());
}

// The default is nonzero so that a reset that merely cleared memory would be noticed.
struct Counter {
  int value = 7;
};

TEST(ProcessContext, ResetGivesLoadValues) {
  ctx().part<Counter>().value = 42;
  EXPECT_EQ(ctx().part<Counter>().value, 42);
  reset_context();
  EXPECT_EQ(ctx().part<Counter>().value, 7);
}

}  // namespace
}  // namespace morvick
