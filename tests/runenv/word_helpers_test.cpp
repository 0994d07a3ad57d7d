// Case, character classes, searching a text, words and matching, fitting a
// text into a field, and the naming rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::nonblank;

// Checks the text routines mostly by tables: each row gives the input and the expected result, and
// a loop runs the routine with a fresh Status. Output arguments are preset to a value that differs
// from the expected one, or to a filler, so that a routine that leaves them alone is noticed.
// Positions count from 1 and the last position is included. A plain "no" answer, such as a word
// not found or a name not valid, leaves the status blank; wrong arguments give a failure text, and
// some of them also raise the internal error count.
class WordHelpers : public test::MorvickTest {};

// The type must be wholly upper or wholly lower case, with trailing blanks allowed; "Upper" is
// refused. On a refusal the text stays as it was.
TEST_F(WordHelpers, CaseTranslation) {
  const struct {
    const char* text;
    const char* type;
    const char* result;
    const char* status;
  } cases[] = {
      {"aB1z_", "upper", "AB1Z_", ""},   {"aB1z_", "UPPER", "AB1Z_", ""},
      {"aB1z_", "lower", "ab1z_", ""},   {"aB1z_", "LOWER  ", "ab1z_", ""},
      {"aB1z_", "Upper", "aB1z_", "E - Invalid TYPE of case translation"},
      {"aB1z_", "", "aB1z_", "E - Empty TYPE"},
      {"", "", "", ""},  // nothing to translate: the type is not looked at
      {"\xe4\xc4", "upper", "\xe4\xc4", ""},  // only ASCII letters change
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    Status st;
    KRTRCS(text, c.type, st);
    EXPECT_EQ(text, c.result) << c.text << " " << c.type;
    // An empty expected status stands for success.
    EXPECT_TRUE(st == c.status) << c.type << " gave " << st;
  }
  char out = ' ';
  Status st;
  for (const auto& [in, swapped] : std::vector<std::pair<char, char>>{
           {'a', 'A'}, {'Z', 'z'}, {'m', 'M'}, {'1', '1'}, {'_', '_'}, {'[', '['}}) {
    CHCS1(in, out, st);
    EXPECT_EQ(out, swapped) << in;
  }
  std::string swapped = "----";
  // The length 3 limits the work to "aB1", so the fourth character of the result keeps its dash.
  CHCS("aB1x", swapped, 3, st);
  EXPECT_EQ(swapped, "Ab1-");
  EXPECT_TRUE(st.blank());
}

// Only blanks at the end are ignored. A blank inside counts, so "ab" and "a b" differ, while two
// texts of nothing but blanks are equal whatever their lengths.
TEST_F(WordHelpers, CaseBlindEqualityWithoutTrailingBlanks) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"Row", "ROW   ", true}, {"row", "rows", false}, {"   ", " ", true},
               {"a b", "A B  ", true},  {"ab", "a b", false}};
  for (const auto& c : cases) {
    bool equal = !c.equal;
    Status st;
    ICCEQ2(c.a, c.b, equal, st);
    EXPECT_EQ(equal, c.equal) << c.a << "/" << c.b;
  }
}

TEST_F(WordHelpers, CharacterClasses) {
  // The bound stays below 127 because c is a char: where char is signed, a loop that included 127
  // could not end by counting past it.
  for (char c = 0; c < 127; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    EXPECT_EQ(QXISLT(c), letter) << int(c);
    EXPECT_EQ(QXISDG(c), c >= '0' && c <= '9') << int(c);
  }
  // A byte above the ASCII range is negative where char is signed, and must still not count as a
  // letter.
  EXPECT_FALSE(QXISLT('\xe9'));
}

// Occurrences may overlap: "aba" starts at 1, 3 and 5 in "abababa", and the answer is 5. An empty
// pattern, or one longer than the text, is not found and gives position 0.
TEST_F(WordHelpers, LastOccurrence) {
  const struct {
    const char* text;
    const char* pattern;
    bool found;
    int32_t position;
  } cases[] = {{"abababa", "aba", true, 5}, {"abc", "x", false, 0},     {"abc", "abc", true, 1},
               {"a.b.c", ".", true, 4},     {"ab", "abc", false, 0},    {"abc", "", false, 0}};
  for (const auto& c : cases) {
    bool found = !c.found;
    int32_t position = -1;
    Status st;
    QXFPLC(c.text, c.pattern, found, position, st);
    EXPECT_EQ(found, c.found) << c.text << " " << c.pattern;
    EXPECT_EQ(position, c.position) << c.text << " " << c.pattern;
  }
}

TEST_F(WordHelpers, NthWord) {
  const std::string line = "a  bb ccc";  // nine characters
  const struct {
    int32_t n;
    bool found;
    int32_t first;
    int32_t last;
  } cases[] = {{1, true, 1, 1}, {2, true, 4, 5}, {3, true, 7, 9}, {4, false, -7, -9}};
  for (const auto& c : cases) {
    bool found = !c.found;
    int32_t first = -7;
    int32_t last = -9;
    Status st;
    CMSUBW(line, c.n, found, first, last, st);
    EXPECT_EQ(found, c.found) << c.n;
    EXPECT_EQ(first, c.first) << c.n;
    EXPECT_EQ(last, c.last) << c.n;
    EXPECT_TRUE(st.blank());
  }
  bool found = false;
  int32_t first = 0;
  int32_t last = 0;
  Status st;
  CMSUBW(" x\ty  ", 1, found, first, last, st);  // only blanks separate
  // The tab is part of the word, which therefore runs from x at 2 over the tab at 3 to y at 4.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  // Words count from 1, so asking for word 0 is an internal error and not a "not found".
  CMSUBW(line, 0, found, first, last, st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(WordHelpers, NextWordOfALine) {
  bool found = false;
  int32_t first = 0;
  int32_t last = 0;
  Status st;
  QXGNW2("  ab,cd", 1, true, ",", found, first, last, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 4);
  // Starting on the comma itself gives the comma as a word of one character; it ended "ab" in the
  // call before.
  QXGNW2("  ab,cd", 5, true, ",", found, first, last, st);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  QXGNWL("  \"a b\" c", 1, found, first, last, st);  // no quoted words here
  // The quote is an ordinary character, so the word is the quote and the a, ended by the blank
  // inside the quotes.
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 4);
  // Nothing but blanks is left from position 3 on, which is "not found" and no failure.
  QXGNWL("ab   ", 3, found, first, last, st);
  EXPECT_FALSE(found);
  EXPECT_TRUE(st.blank());
}

TEST_F(WordHelpers, PieceOfAStoredStatement) {
  const std::string store = "first;second;";
  // The sign of a start does not change where the piece begins: statement 2 is read from 7
  // although -7 is stored.
  const std::vector<int64_t> starts = {1, -7};
  const std::vector<int64_t> ends = {6, 13};
  const struct {
    int64_t k;
    int64_t q;
    std::size_t width;
    const char* text;
  } cases[] = {{2, 1, 10, "second;   "}, {2, 3, 10, "cond;     "}, {1, 1, 3, "fir"},
               {2, 8, 5, "     "},       {2, 9, 5, "     "},       {1, 6, 4, ";   "}};
  // Reading begins at character q of statement k and stops at its end. For k = 2, q = 3 that is 7
  // + 3 - 1 = 9, giving "cond;" and blanks. With q = 8 the position is 14, past the end 13, so the
  // field is all blank. For k = 1, q = 6 only the semicolon comes back, and nothing of the next
  // statement.
  for (const auto& c : cases) {
    std::string text(c.width, 'z');
    CMRFPC(c.k, c.q, text, store, starts, ends);
    EXPECT_EQ(text, c.text) << c.k << " " << c.q;
  }
}

// A word matches when it abbreviates exactly one alternative, ignoring case. "row" fits both "row"
// and "row_order" and so fails, even though it equals the first; "row_" fits just the second. An
// empty word fits a lone alternative. With "*" or "..." the answer is the word as typed.
TEST_F(WordHelpers, MatchingAWordAgainstAlternatives) {
  const struct {
    const char* word;
    const char* pattern;
    bool matched;
    const char* match;
  } cases[] = {
      {"row", "row|row_order", false, " "},
      {"row_", "row|row_order", true, "row_order"},
      {"ROW_O", "row|row_order", true, "row_order"},
      {"Anything Typed", "*", true, "Anything Typed"},
      {"x", "...", true, "x"},
      {"co", "row|col  ", true, "col  "},
      {"col", "row|column|col", false, " "},
      {"cols", "row|col", false, " "},
      {"r", "row|col", true, "row"},
      {"", "a", true, "a"},
  };
  for (const auto& c : cases) {
    bool matched = !c.matched;
    std::string match(20, 'z');
    int32_t length = -1;
    Status st;
    CMMAT(c.word, c.pattern, matched, match, length, st);
    EXPECT_EQ(matched, c.matched) << c.word << " / " << c.pattern;
    // The length covers the alternative with its trailing blanks, so "col  " counts five; without
    // a match it is 1, for a single blank.
    EXPECT_EQ(match.substr(0, static_cast<std::size_t>(length)), c.match)
        << c.word << " / " << c.pattern;
    // Looks at the whole field, so any filler left behind the answer would show.
    EXPECT_EQ(sig(match), sig(c.match));
    EXPECT_TRUE(st.blank());
  }
  bool matched = false;
  std::string match(5, ' ');
  int32_t length = 0;
  Status st;
  // The match "row_order" has nine characters and the receiving text five, so the call fails
  // instead of cutting the answer.
  CMMAT("row_", "row|row_order", matched, match, length, st);
  EXPECT_FALSE(matched);
  EXPECT_TRUE(st == "E-MATCH too short");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(WordHelpers, AppendingToTheStore) {
  std::vector<char> store(10, '.');
  Status st;
  // The 3 is the number of characters already in use, so the text lands behind them, and 10 is the
  // room in the store.
  QXCSCA("hello", 10, "MMCH", store, 3, 5, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(std::string(store.begin(), store.end()), "...hello..");
  // 8 + 2 = 10 fills the store to its last character, which is still allowed.
  QXCSCA("hi", 10, "MMCH", store, 8, 2, st);
  EXPECT_EQ(std::string(store.begin(), store.end()), "...hellohi");
  // 8 + 5 = 13 exceeds 10. The call must refuse before copying anything, and 13 is the size that
  // its message asks for.
  QXCSCA("hello", 10, "MMCH", store, 8, 5, st);
  EXPECT_TRUE(st == "E-Parameter value problem");
  EXPECT_EQ(std::string(store.begin(), store.end()), "...hellohi");
  // Blank lines are dropped so that the indexes below point at the message lines.
  const std::vector<std::string> lines = nonblank(terminal_lines());
  EXPECT_EQ(lines[0], "  (Parameter problem with 'MMCH'.)");
  EXPECT_EQ(lines[1], "  (Current value is 10 but should be at least 13.)");
  EXPECT_EQ(lines.back(), "   (ERROR RETURN FROM ROUTINE: QXCSCA)");
  // Clears the earlier failure so that the text checked next comes from the negative count.
  st.clear();
  QXCSCA("x", 10, "MMCH", store, -1, 1, st);
  EXPECT_TRUE(st == "E--TYPE: 1  POSITION: 110");
}

// A text that fits is placed left, centred or right; a longer one is cut and marked with two dots.
// Centring 10 characters in 13 puts one spare blank before and two after. Trailing blanks of the
// text are dropped before it is placed. Elision 'd' keeps the part from the last point on: in
// width 12, "/a/lon", two dots and ".cmf" make 6 + 2 + 4.
TEST_F(WordHelpers, FittingATextIntoAField) {
  const std::string letters = "abcdefghij";
  const struct {
    char placement;
    char elision;
    std::size_t width;
    const char* text;
    const char* field;
  } cases[] = {
      {'l', 'r', 6, "abcdefghij", "abcd.."},
      {'l', 'l', 6, "abcdefghij", "..ghij"},
      {'l', 'c', 6, "abcdefghij", "ab..j "},
      {'l', 'c', 9, "abcdefghij", "abcd..ij "},
      {'l', 'c', 3, "abcdefghij", "a.."},
      {'c', 'r', 14, "abcdefghij", "  abcdefghij  "},
      {'c', 'r', 13, "abcdefghij", " abcdefghij  "},
      {'r', 'r', 14, "abcdefghij  ", "    abcdefghij"},
      {'l', 'r', 14, "abcdefghij", "abcdefghij    "},
      {'x', 'r', 6, "abcdefghij", "abcd.."},  // placement counts only for a text that fits
      {'l', 'd', 12, "/a/long/path/run.cmf", "/a/lon...cmf"},
      {'l', 'd', 12, "run.cmf", "run.cmf     "},
      {'l', 'd', 8, "abcdefghij.ab", "********"},  // fewer than three after the point
      {'l', 'd', 8, "abcdefghij", "********"},     // no point
      {'l', 'd', 8, "ab.cdefghijkl", "ab.cde.."},  // the suffix alone does not fit
      {'l', 'q', 8, "abcdefghij", "********"},
  };
  for (const auto& c : cases) {
    // The stars show the cases in which the field is left untouched: an elision that can't be
    // applied still gives a blank status.
    std::string field(c.width, '*');
    Status st;
    QXPTCS2(c.placement, c.text, field, c.elision, st);
    EXPECT_EQ(field, c.field) << c.text << " " << c.placement << c.elision << c.width;
    EXPECT_TRUE(st.blank());
  }
  std::string field(6, ' ');
  Status st;
  QXPTCS('l', letters, field, st);
  EXPECT_EQ(field, "abcd..");
  field.assign(12, ' ');
  // The ten letters fit into twelve columns, so the placement is looked at and 'x' is refused; in
  // the table the text was too long for it to matter.
  QXPTCS('x', letters, field, st);
  EXPECT_TRUE(st == "E-Unexpected POSCH");
  st.clear();
  field.assign(2, ' ');
  // A width of 2 is refused even though the one letter would fit.
  QXPTCS2('l', "a", field, 'r', st);
  EXPECT_TRUE(st == "E-WIDTH too small");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// The rows sit at the length limits: 12 characters pass for a set element and 13 fail, and 21 fail
// for an equation. The type is accepted in either case, and a name of blanks is reported as not
// beginning with a letter. With check false, "x-y" passes.
TEST_F(WordHelpers, NamingRules) {
  const struct {
    const char* type;
    const char* name;
    bool check;
    bool valid;
    const char* message;
  } cases[] = {
      {"set element", "abcdefghijklm", true, false,
       "Set element names are restricted to 12 characters."},
      {"set element", "abcdefghijkl", true, true, ""},
      {"coefficient", "1abc", true, false, "Coefficient names must begin with a letter."},
      {"coefficient", "   ", true, false, "Coefficient names must begin with a letter."},
      {"Variable", "x-y", true, false,
       "Variable names can contain only letters, digits, \"_\" or \"@\"."},
      {"variable", "x-y", false, true, ""},
      {"LOGICAL FILE", "ok_name@1", true, true, ""},
      {"equation", "e23456789012345678901", true, false,
       "Equation names are restricted to 20 characters."},
      {"complementarity", "c2345678901", true, false,
       "Complementarity names are restricted to 10 characters."},
      {"levels variable", "l23456789012", true, true, ""},
      {"linear variable", "l23456789012345", true, true, ""},
      {"set", "s23456789012", true, true, ""},
  };
  for (const auto& c : cases) {
    bool valid = !c.valid;
    std::string message(80, ' ');
    Status st;
    QXCHNAME(c.type, c.name, c.check, valid, message, st);
    EXPECT_EQ(valid, c.valid) << c.type << " " << c.name;
    // For a text of blanks sig gives one blank, so an empty expected message is compared as " ".
    EXPECT_EQ(sig(message), *c.message ? c.message : " ") << c.type << " " << c.name;
    // The message is written into the caller's field and must not change its length.
    EXPECT_EQ(message.size(), 80u);
    EXPECT_TRUE(st.blank());
  }
  bool valid = true;
  std::string message(80, ' ');
  Status st;
  // An unknown type is a failure of the call, unlike an invalid name, which leaves the status
  // blank.
  QXCHNAME("widget", "w", true, valid, message, st);
  EXPECT_FALSE(valid);
  EXPECT_TRUE(st == "E-Unexpected TypeString: widget");
  st.clear();
  // This type has 21 characters and is refused for its length, with a different text from that of
  // an unknown type.
  QXCHNAME("a type of twenty-ones", "w", true, valid, message, st);
  EXPECT_TRUE(st == "E-MaxLenTypeString is too small");
}

}  // namespace
}  // namespace morvick
