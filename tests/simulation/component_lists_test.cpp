// Component lists: the argument-list parser, typed component numbers and
// their printers, pointer lists and flag strings, pointer records on file
// and the components a variable with arguments selects.
#include "simulation/component_lists.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/argument_lists.h"
#include "simulation/component_numbers.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/choice_test.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// Compares whole lines, so leading blanks count. A marker expected as "  ?" isn't met by " ?",
// which is how the tests below pin the column under which a fault is marked.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- CLAS --------------------------------------------------------------------

class ArgumentLists : public MorvickTest {
 protected:
  ChoiceTables m;
  struct Result {
    // Starts at a value no list can give, so a parse that leaves the count alone shows up in the
    // checks.
    int32_t narg = -1;
    // Holds the set number for a set argument, 0 for a plain element and minus the set number for
    // a qualified element. For the last two, the element's name is in the same entry of texts.
    std::array<int32_t, 7> sets{};
    TextArray texts{7, 12};
    bool ok = false, valid = false, ended = false;
    int32_t end_pos = 0;
    Status st;
  };
  // With carry, CLAS works on the caller's object, so the count, sets and texts of one call are
  // still there for the next; the returned value is then just a copy. Without carry, each parse
  // starts from a fresh Result.
  Result parse(char action, const std::string& text, bool elements, bool qualifiers,
               int32_t max_args = 7, Result* carry = nullptr) {
    Result fresh;
    Result& r = carry != nullptr ? *carry : fresh;
    CLAS(action, text, 3, 3, m.set_names, elements, max_args, r.narg, r.sets, r.texts, r.ok,
         r.valid, r.ended, r.end_pos, qualifiers, r.st);
    return r;
  }
};

TEST_F(ArgumentLists, ListsThatRead) {
  // The ninth character of "(COM,REG)" is the closing bracket, so end_pos is the 1-based position
  // of that bracket. A set argument leaves its text blank.
  Result r = parse('w', "(COM,REG)", false, false);
  EXPECT_TRUE(r.ok && r.valid && r.ended);
  EXPECT_EQ(r.narg, 2);
  EXPECT_EQ(r.sets[0], 1);
  EXPECT_EQ(r.sets[1], 2);
  EXPECT_EQ(r.end_pos, 9);
  EXPECT_EQ(sig(r.texts[1]), " ");
  // The set name is in lower case here and is still matched. The quoted element gives set number
  // 0, and its name is stored without the quotes.
  r = parse('w', R"((com, "r2"))", true, false);
  EXPECT_TRUE(r.ok && r.valid && r.ended);
  EXPECT_EQ(r.sets[1], 0);
  EXPECT_EQ(sig(r.texts[1]), "r2");
  // A qualified element: minus its set.
  r = parse('w', R"(("r2":REG))", true, true);
  EXPECT_TRUE(r.ok && r.valid && r.ended);
  EXPECT_EQ(r.narg, 1);
  EXPECT_EQ(r.sets[0], -2);
  EXPECT_EQ(sig(r.texts[0]), "r2");
  // Twelve characters are accepted.
  r = parse('w', R"(("abcdefghijkl",REG))", true, false);
  EXPECT_TRUE(r.valid);
  // "s" then "c": the list is complete after the second call.
  Result carried;
  parse('s', "(COM,", false, false, 7, &carried);
  // The text stops after a comma, which is no fault under "s": ok holds and ended stays false
  // until the closing bracket arrives with the "c" call.
  EXPECT_TRUE(carried.ok && !carried.ended);
  parse('c', "REG)", false, false, 7, &carried);
  EXPECT_TRUE(carried.ok && carried.valid && carried.ended);
  EXPECT_EQ(carried.narg, 2);
  EXPECT_EQ(carried.sets[1], 2);
  // The terminal isn't cleared between the parses above, so this one check covers them all: no
  // accepted list may write a message.
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(ArgumentLists, FaultsAreMarkedUnderTheWord) {
  struct Case {
    std::string text;
    // Here ok reports the form of the list and valid its contents. "(COM,TRD)" is well formed but
    // names an unknown set, so ok is true and valid false; "(COM REG)" breaks the form, so ok is
    // false while valid stays true.
    bool elements, qualifiers;
    bool ok, valid;
    // The "?" stands one column right of the word's position in the text. In "(COM,TRD)" the name
    // TRD begins at character 6, so the marker is six blanks and a "?". Where the text ends too
    // early, as in "(COM", it points just past the last character.
    std::string marker;  // the marker line as written
    std::string reason;
  };
  const Case cases[] = {
      {"(COM REG)", false, false, false, true, "      ?", "Expected ',' or ')'."},
      {"(COM,TRD)", false, false, true, false, "      ?", "Unknown set name 'TRD'."},
      {R"(("r2"))", true, true, false, true, "      ?", "Expected ':' and setname."},
      {R"(("abcdefghijklm",REG))", true, false, true, false, "  ?",
       "Element names are restricted to 12 characters."},
      {R"((COM,"r1"))", false, false, true, false, "      ?", "Element names not allowed here"},
      {R"((COM,"r1))", true, false, false, false, "      ?",
       R"(Element name must begin and end with " and contain no spaces.)"},
      {"(1COM)", false, false, false, true, "  ?", "Expecting a set name"},
      {"COM)", false, false, false, true, " ?", "Expecting '('."},
      {"(COM,", true, false, false, true, "      ?",
       "Expecting set/element followed by ')' to end arguments"},
      {"(COM,", false, false, false, true, "      ?",
       "Expecting set followed by ')' to end arguments"},
      {"(COM", false, false, false, true, "     ?", "Expecting ')' to end arguments"},
      {"", false, false, false, true, " ?", "Expecting '('."},
      {R"(("r1")", true, true, false, true, "      ?", "Expected ':' and setname."},
  };
  for (const Case& c : cases) {
    clear_terminal();
    const Result r = parse('w', c.text, c.elements, c.qualifiers);
    // A fault in the user's text leaves the status blank and is told through ok, valid and the
    // terminal. A caller that looks at the status alone would miss it.
    EXPECT_TRUE(r.st.blank()) << c.text;
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.valid, c.valid) << c.text;
    EXPECT_TRUE(has(terminal_lines(), c.marker)) << c.text << "\n" << terminal_text();
    EXPECT_TRUE(has(terminal_lines(), " " + c.reason)) << c.text << "\n" << terminal_text();
  }
  // Eight arguments: the eighth is refused, the list still ends.
  clear_terminal();
  const Result r = parse('w', "(COM,COM,COM,COM,COM,COM,COM,COM)", false, false);
  // The arrays have room for seven arguments, so the eighth can't be stored, yet reading goes on
  // to the closing bracket. That is why ok and ended hold while valid is false.
  EXPECT_TRUE(r.ok && r.ended);
  EXPECT_FALSE(r.valid);
  EXPECT_TRUE(has(terminal_lines(), " Too many arguments. At most 7 are allowed."));
  // An unknown action is the caller's fault.
  Status st;
  Result bad;
  CLAS('x', "(COM)", 3, 3, m.set_names, false, 7, bad.narg, bad.sets, bad.texts, bad.ok, bad.valid,
       bad.ended, bad.end_pos, false, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");
}

// ---- Typed component numbers ---------------------------------------------------

class ComponentNumbers : public ChoiceTest {};

TEST_F(ComponentNumbers, ListsReadWithTheirMessages) {
  struct Case {
    std::string line;
    // These choose what may end the list before the line does: end_ni a word that isn't an
    // integer, end_sco a semicolon. With end_ni, "1 2 abc" gives 1 and 2; with end_sco alone, the
    // x in "\t1 x" is a fault.
    bool end_ni, end_sco;
    bool ok;
    std::vector<int32_t> numbers;  // when ok
    bool increasing;
    std::string marker, message;  // when not ok
    // Zero means the position isn't checked. In "1 2; x" it is 5, just after the semicolon; in "1
    // 2 abc" it is also 5, where the unread word begins.
    int32_t end_pos = 0;
  };
  // Numbers may be split by blanks, commas or both, but a comma with no number before it is a
  // fault. A falling order such as "5, 3" is accepted and merely clears increasing. In "2 1 - 4"
  // the repeated 2 comes from the range, so the marker stands under its upper end, the 4.
  const Case cases[] = {
      {"3 - 5, 8 9", true, false, true, {3, 4, 5, 8, 9}, true, "", ""},
      {"1 2 3", true, false, true, {1, 2, 3}, true, "", ""},
      {"1, 2, 3", true, false, true, {1, 2, 3}, true, "", ""},
      {"5, 3", true, false, true, {5, 3}, false, "", ""},
      {"2 1 - 4", true, false, false, {}, false, "       ?", " Number 2 is duplicated."},
      {"4 - 2",
       true,
       false,
       false,
       {},
       false,
       "     ?",
       " Input of the form M - N is only accepted if M is less than or equal to N."},
      {"1,,2", true, false, false, {}, false, "   ?", " Expecting an integer."},
      {"1 - 3 , , 4", true, false, false, {}, false, "         ?", " Expecting an integer."},
      {"1 2 -;", false, true, false, {}, false, "      ?", " Expecting an integer."},
      {"1 2; x", false, true, true, {1, 2}, true, "", "", 5},
      {"1 2 abc", true, false, true, {1, 2}, true, "", "", 5},
      {"\t1 x", false, true, false, {}, false, " ?  ?", " Expecting an integer."},
  };
  for (const Case& c : cases) {
    clear_terminal();
    std::vector<int32_t> comp(20, 0);
    int32_t count = 0, end_pos = 0;
    bool ok = false, increasing = false, ended = false;
    Status st;
    // No variable is named here, so the array size of 20 is the limit on the count. Nothing in the
    // cases comes near it.
    CLCMP2('w', c.line, false, "", 0, 20, "DCOMP", comp, 0, 0, count, ok, increasing, ended,
           end_pos, c.end_ni, c.end_sco, false, st);
    EXPECT_TRUE(st.blank()) << c.line << " " << st;
    EXPECT_EQ(ok, c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(std::vector<int32_t>(comp.begin(), comp.begin() + count), c.numbers) << c.line;
      EXPECT_EQ(increasing, c.increasing) << c.line;
      if (c.end_pos > 0) {
        EXPECT_EQ(end_pos, c.end_pos) << c.line;
      }
    } else {
      // A refused line is echoed with one blank in front, which is why the markers are shifted by
      // one column. The line with a tab is left out of this check; its marker line has two "?",
      // one under the tab and one under the x.
      EXPECT_TRUE(c.line[0] == '\t' || has(terminal_lines(), " " + c.line)) << c.line << "\n"
                                                                            << terminal_text();
      EXPECT_TRUE(has(terminal_lines(), c.marker)) << c.line << "\n" << terminal_text();
      EXPECT_TRUE(has(terminal_lines(), " " + c.message)) << c.line << "\n" << terminal_text();
    }
  }
}

TEST_F(ComponentNumbers, ListsOverSeveralLinesAndTheirLimits) {
  std::vector<int32_t> comp(10, 0);
  int32_t count = 0, end_pos = 0;
  bool ok = false, increasing = false, ended = false;
  Status st;
  // A range across two lines.
  CLCMP2('s', "1 -", false, "", 0, 10, "DCOMP", comp, 0, 0, count, ok, increasing, ended, end_pos,
         true, false, false, st);
  CLCMP2('c', "4 x", false, "", 0, 10, "DCOMP", comp, 0, 0, count, ok, increasing, ended, end_pos,
         true, false, false, st);
  // The dash left open by the first call has to carry over to the second, where 4 completes the
  // range 1 - 4 and x, not being an integer, ends the list.
  EXPECT_TRUE(ok && ended);
  EXPECT_EQ(std::vector<int32_t>(comp.begin(), comp.begin() + count),
            (std::vector<int32_t>{1, 2, 3, 4}));
  // More than the variable has: the user's fatal error.
  CLCMP2('w', "1 - 5", true, "x", 3, 4, "DCOMP", comp, 0, 0, count, ok, increasing, ended, end_pos,
         true, false, false, st);
  // The range needs five entries, while x has 3 components and the array holds 4. Both limits are
  // broken, and the one for the variable is the one reported.
  EXPECT_EQ(st, "E-Too many components specified");
  // Too many components is the user's mistake, so the run must not be marked as having an internal
  // error.
  EXPECT_FALSE(qxbas1().internal_error);
  EXPECT_TRUE(has(terminal_lines(), "  variable 'x' but this only has 3 components."));
  // More than the array holds: the named dimension.
  st.clear();
  // With no variable named, the array size of 4 is the limit that 1 - 5 breaks. The text passed as
  // the dimension's name is what the message quotes.
  CLCMP2('w', "1 - 5", false, "", 0, 4, "MMCOMP", comp, 0, 0, count, ok, increasing, ended, end_pos,
         true, false, false, st);
  EXPECT_EQ(st, "E-Parameter value problem");
  EXPECT_TRUE(has(terminal_lines(), "  (Parameter problem with 'MMCOMP'.)"));
  // PONE and PRANGE result codes.
  reset_context();
  // Room for four numbers, so the calls below can reach the limit. The codes are 0 for stored, 1
  // for a duplicate, 2 for a range whose ends are reversed and 3 for no room; value gives the
  // duplicate or the size needed.
  std::vector<int32_t> list(4, 0);
  int32_t n = 0, code = -1, value = -1;
  bool inc = true;
  PONE(4, "D", list, 0, 5, n, inc, code, value);
  EXPECT_EQ(code, 0);
  PRANGE(4, "D", list, 0, 3, 2, n, inc, code, value);
  EXPECT_EQ(code, 2);
  // One number is held and 1 - 6 adds six, so 7 entries are needed and value says so. The 5 is
  // also a duplicate, but the lack of room is reported first and n stays at 1.
  PRANGE(4, "D", list, 0, 1, 6, n, inc, code, value);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(n, 1);
  // The range 4 - 6 brings the count from 1 to exactly 4, so it fits. It is stored in spite of the
  // duplicate 5, and inc is cleared because 4 follows 5.
  PRANGE(4, "D", list, 0, 4, 6, n, inc, code, value);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(inc);
  EXPECT_EQ(n, 4);
  // The list is full with four numbers, so a fifth is refused and value gives the 5 entries it
  // would need.
  PONE(4, "D", list, 0, 9, n, inc, code, value);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(value, 5);
  // The first earlier number of a range in list order.
  std::vector<int32_t> big(20, 0);
  n = 0;
  inc = true;
  for (int32_t v : {9, 7, 3}) PONE(20, "D", big, 0, v, n, inc, code, value);
  // The range 2 - 8 meets both 7 and 3, which are held in the order 9, 7, 3. The 7 is reported
  // because it comes first in the list, although 3 is met first when counting up through the
  // range.
  PRANGE(20, "D", big, 0, 2, 8, n, inc, code, value);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(value, 7);
}

TEST_F(ComponentNumbers, TerminalReadsExactlyTheCount) {
  std::vector<int32_t> comp(10, 0);
  std::string answer(2, ' ');
  Status st;
  // The first answer has one number of the three wanted, so RDCMP has to go on to the second line
  // before it can say "ok".
  type_line("1");
  type_line("2 3");
  RDCMP(10, "D", comp, 3, 0, 80, answer, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(comp[2], 3);
  type_line("1 2 3 4");
  RDCMP(10, "D", comp, 3, 0, 80, answer, st);
  // A wrong count is answered with "no" and a message, and the status stays blank, as the last
  // check of this test confirms. The caller must look at the answer.
  EXPECT_EQ(answer, "no");
  EXPECT_TRUE(has(terminal_lines(), "  Expected 3 integers but found 4."));
  // An answer longer than the line is refused, not cut.
  type_line("1 2 " + std::string(20, ' ') + "3");
  // The line has 4 + 20 + 1 = 25 characters against a limit of 10. Cut at 10 it would read as just
  // 1 and 2, and the 3 would be lost without a word.
  RDCMP(10, "D", comp, 3, 0, 10, answer, st);
  EXPECT_EQ(answer, "no");
  EXPECT_TRUE(
      has(terminal_lines(), "  Your input has 25 characters, but at most 10 are accepted here."));
  EXPECT_TRUE(st.blank());
}

TEST_F(ComponentNumbers, Printers) {
  std::vector<int32_t> comp{1, 2, 3, 4, 5, 7, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  Status st;
  // The line width is 20. The first line takes 18 characters up to "10,", so the run 12 - 20 has
  // to move to the next. The pair 9, 10 is written as two numbers, since a range is used here for
  // longer runs.
  PRCMP(0, 17, comp, 17, 0, 20, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(has(terminal_lines(), "  1 - 5, 7, 9, 10,")) << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  12 - 20")) << terminal_text();
  clear_terminal();
  std::vector<int32_t> runs{123456, 123457, 123458};
  // The three numbers form one run, and "123456 - 123458" alone takes 15 characters. It can't be
  // broken over lines of 10, so the printer gives an error instead of cutting it.
  PRCMP(0, 3, runs, 3, 0, 10, st);
  EXPECT_EQ(st, "E-No room to write next part");
  struct Case {
    std::vector<int32_t> numbers;
    std::string line;
  };
  // Unlike PRCMP, this printer writes a pair as a range without blanks: 7 and 8 become "7-8".
  const Case cases[] = {{{1, 2, 3, 5, 7, 8}, "  1-3, 5, 7-8"}, {{7}, "  7"}, {{7, 8}, "  7-8"}};
  for (const Case& c : cases) {
    clear_terminal();
    Status s;
    std::string line(80, ' ');
    bool open = false;
    int32_t last = 0, first = 0, position = 0;
    // The numbers go in one at a time, and open, last, first and position carry the unfinished run
    // between calls, so they must be kept unchanged by the caller.
    for (int32_t v : c.numbers) QXLSTC(0, 80, line, true, v, open, last, first, position, s);
    // The call with false closes the run still open and writes the line. Without it the last
    // numbers would not appear.
    QXLSTC(0, 80, line, false, 0, open, last, first, position, s);
    EXPECT_EQ(terminal_lines(), std::vector<std::string>{c.line});
  }
}

// ---- Pointer lists and flag strings ------------------------------------------

class PointerLists : public MorvickTest {};

// The list to a flag string (from position start) and back: the flags
// before start untouched, the list whole, nothing stored after it.
void expect_round_trip(const std::vector<int32_t>& vncp, const std::vector<int32_t>& counts,
                       const std::vector<int32_t>& list, int32_t start) {
  int32_t npos = 0;
  for (int32_t n : vncp) npos += n;
  const auto nvar = static_cast<int32_t>(vncp.size());
  // The "?" filling is a value the conversion doesn't write, so a flag stored before start can be
  // told from an untouched one.
  std::string flags(static_cast<std::size_t>(npos + start + 1), '?');
  Status st;
  SSLTC('y', 'n', counts, list, vncp, npos, nvar, start, flags, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(flags.substr(0, static_cast<std::size_t>(start - 1)),
            std::string(static_cast<std::size_t>(start - 1), '?'));
  // Two entries longer than the list and filled with -1, which is no component number, so that a
  // store past the last entry is seen below.
  std::vector<int32_t> back(list.size() + 2, -1);
  int32_t added = 0;
  SSCTL('y', start, flags, nvar, vncp, 0, counts, static_cast<int32_t>(back.size()), "MMLIST", 0,
        back, added, st);
  ASSERT_TRUE(st.blank()) << st;
  // A count of 0 or of all the components adds nothing to the list, so the total returned is the
  // length of the list and not the sum of the counts.
  ASSERT_EQ(added, static_cast<int32_t>(list.size()));
  EXPECT_TRUE(std::equal(list.begin(), list.end(), back.begin()));
  EXPECT_EQ(back[list.size()], -1);
}

TEST_F(PointerLists, FlagStringsRoundTrip) {
  std::mt19937 gen(12345);
  for (int round = 0; round < 50; ++round) {
    const int32_t nvar = 1 + static_cast<int32_t>(gen() % 8);
    std::vector<int32_t> vncp(static_cast<std::size_t>(nvar)), counts(vncp.size()), list;
    for (int32_t v = 0; v < nvar; ++v) {
      // Gives 0 to 5 components, so variables with none at all are covered too. The fixed seed
      // makes a failing round repeatable.
      const int32_t n = static_cast<int32_t>(gen() % 6);
      vncp[static_cast<std::size_t>(v)] = n;
      std::vector<int32_t> chosen;
      for (int32_t c = 1; c <= n; ++c)
        if (gen() % 2) chosen.push_back(c);
      counts[static_cast<std::size_t>(v)] = static_cast<int32_t>(chosen.size());
      // Only a partly chosen variable has entries in the list. With 3 components, choosing 1 and 3
      // adds two entries, while choosing all three or none adds nothing, because the count already
      // says it.
      if (!chosen.empty() && static_cast<int32_t>(chosen.size()) < n)
        list.insert(list.end(), chosen.begin(), chosen.end());
    }
    expect_round_trip(vncp, counts, list, 2);
  }
  // Mark, other, mark: count 2 with entries 1 and 3; a disagreeing count.
  const std::vector<int32_t> vncp{3};
  std::vector<int32_t> out(3, 0);
  int32_t added = 0;
  Status st;
  // The middle flag is off, so the second entry must be the component number 3 and not the running
  // number 2.
  SSCTL('y', 1, "yny", 1, vncp, 0, std::vector<int32_t>{2}, 3, "MMLIST", 0, out, added, st);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(out[1], 3);
  // No flag is set but the count says 1. The flags and counts must agree, or the entries of later
  // variables would be taken from the wrong place in the list.
  SSCTL('y', 1, "nnn", 1, vncp, 0, std::vector<int32_t>{1}, 3, "MMLIST", 0, out, added, st);
  EXPECT_EQ(st, "E-Count mismatch");
  st.clear();
  // Flags and count agree this time, but two entries don't fit in a list of one.
  SSCTL('y', 1, "yny", 1, vncp, 0, std::vector<int32_t>{2}, 1, "MMLIST", 0, out, added, st);
  EXPECT_EQ(st, "E-Parameter value problem");
  // Copy and empty.
  std::vector<int32_t> tc(1, 0), tl(3, 0);
  int32_t tn = 0;
  EQPTR(1, std::vector<int32_t>{2}, 2, std::vector<int32_t>{1, 3}, tc, tn, tl);
  EXPECT_EQ(tn, 2);
  EXPECT_EQ(tl[1], 3);
  // The list itself isn't passed, so its old entries stay in tl. The zero counts and total are
  // what make it empty.
  ZROPTR(1, tc, tn);
  EXPECT_EQ(tc[0], 0);
  EXPECT_EQ(tn, 0);
}

// Variables of hundreds of components (counted in runs of 255 flags),
// chosen at random, in full and not at all: the list comes back whole and
// nothing is stored after its last entry.
TEST_F(PointerLists, LongFlagStringsRoundTrip) {
  std::mt19937 gen(777);
  // The sizes lie around whole runs of 255: one below, exact and one above, then 511, which is two
  // runs and one more. A carry lost between runs would give a wrong count here.
  const std::vector<int32_t> vncp{254, 255, 256, 1000, 511, 7, 300, 300};
  std::vector<int32_t> counts, list;
  for (std::size_t v = 0; v < vncp.size(); ++v) {
    std::vector<int32_t> chosen;
    for (int32_t c = 1; c <= vncp[v]; ++c) {
      // The seventh variable is chosen in full and the eighth not at all, so neither adds to the
      // list; the others take about one component in three.
      const bool take = v == 6 ? true : (v == 7 ? false : gen() % 3 == 0);
      if (take) chosen.push_back(c);
    }
    counts.push_back(static_cast<int32_t>(chosen.size()));
    if (!chosen.empty() && static_cast<int32_t>(chosen.size()) < vncp[v])
      list.insert(list.end(), chosen.begin(), chosen.end());
  }
  expect_round_trip(vncp, counts, list, 1);
}

// ---- CLCMPA ------------------------------------------------------------------------

class VariableArguments : public ChoiceTest {
 protected:
  ChoiceTables m;
  struct Result {
    std::vector<int32_t> numbers;
    bool ok = false, increasing = false;
    Status st;
  };
  // A positive entry in sets is a set number and 0 means that the element of the same position is
  // named in elements. Names are copied for as many elements as are given, so an empty vector
  // leaves all texts blank.
  Result select(const std::string& name, std::vector<int32_t> sets,
                std::vector<std::string> elements) {
    Result r;
    TextArray texts(7, 12);
    for (std::size_t k = 0; k < elements.size(); ++k) texts.assign(k, elements[k]);
    std::vector<int32_t> list(20, 0);
    int32_t added = 0;
    TextArray levels(4, 15);
    levels.assign(0, "lev_v");
    CLCMPA(name, static_cast<int32_t>(sets.size()), sets, texts, m.nvar(), m.names, m.tables, 20,
           "MMCOMP", 2, list, added, true, levels, r.ok, r.increasing, r.st);
    // CLCMPA is told that two entries are already in use, so its numbers begin at the third.
    // Reading from there also checks that it adds after them.
    r.numbers.assign(list.begin() + 2, list.begin() + 2 + added);
    return r;
  }
};

TEST_F(VariableArguments, ComponentsSelected) {
  // The first argument runs fastest and has 4 elements, so the component is c + 4 * (r - 1). With
  // c2 fixed and r from 1 to 3 this gives 2, 6 and 10.
  Result r = select("v", {0, 2}, {"c2", ""});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{2, 6, 10}));
  EXPECT_TRUE(r.increasing);
  // Set 3 gives the same elements as set 2 in the opposite order, and the numbers follow the order
  // of the set, so increasing must be false. Names are matched whatever their case.
  r = select("V", {0, 3}, {"C2", ""});
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{10, 6, 2}));
  EXPECT_FALSE(r.increasing);
  r = select("lev_v", {1, 0}, {"", "r3"});  // the second name table
  // With r3 fixed, c + 4 * (3 - 1) runs from 9 to 12.
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{9, 10, 11, 12}));
  // A scalar has no arguments and still has one component, number 1.
  r = select("s", {}, {});
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{1}));
}

TEST_F(VariableArguments, UserFaults) {
  struct Case {
    std::string name;
    std::vector<int32_t> sets;
    std::vector<std::string> elements;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"y", {1}, {""}, {"  Unknown variable 'y'."}},
      {"x", {1, 2}, {"", ""}, {"  Expected 1 arguments for variable 'x', but found 2."}},
      {"x",
       {1},
       {""},
       {"  Argument number 1 of variable 'x' is 'COM'.",
        "   This is not a subset of the required set 'REG'."}},
      {"x",
       {0},
       {"c9"},
       {R"(  Argument number 1 of variable 'x' is '"c9"'.)",
        "   This is not an element of the required set 'REG'."}},
  };
  // The same faults are tried in both modes. The messages are the same; with recovery the status
  // stays blank and ok alone tells of the fault, without it the status is an error as well.
  for (const bool recovery : {true, false}) {
    QXSREC(recovery);
    for (const Case& c : cases) {
      clear_terminal();
      const Result r = select(c.name, c.sets, c.elements);
      EXPECT_FALSE(r.ok);
      for (const std::string& line : c.lines)
        EXPECT_TRUE(has(terminal_lines(), line)) << line << "\n" << terminal_text();
      if (recovery) {
        EXPECT_TRUE(r.st.blank()) << r.st;
      } else {
        EXPECT_EQ(r.st, "E-Unexpected input in non-recovery mode");
      }
    }
  }
  EXPECT_FALSE(qxbas1().internal_error);
  // Minus a set number is how CLAS returns a qualified element. CLCMPA doesn't accept that form,
  // so a caller has to deal with it first.
  Result r = select("v", {-1, 2}, {"", ""});
  EXPECT_EQ(r.st, "E-Unexpected ARG value");
  // Eight arguments are more than the seven allowed for, and this is refused before the missing
  // names matter.
  r = select("v", {1, 2, 1, 1, 1, 1, 1, 1}, {});
  EXPECT_EQ(r.st, "E-XMMARG too small");
}

// ---- RPTRD ---------------------------------------------------------------------

class PointerRecords : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    QXSEHA("off", st);
  }
  // A file holding the pointer record of counts and list under H.
  int32_t write(const std::string& name, const std::string& type,
                const std::vector<int32_t>& counts, const std::vector<int32_t>& list,
                const std::string& prefix = "    ", int32_t limit = 8000) {
    Status st;
    int32_t unit = create(name);
    std::string wt(type);
    QXFLWT("wr", unit, wt, st);
    // In the "ha" form the counts and the list are two named matrices. In the other form a record
    // with the name comes first, followed by the counts and then the list without a name of its
    // own.
    if (type == "ha") {
      PUTIM(unit, "OREX", counts, static_cast<int32_t>(counts.size()), 1,
            static_cast<int32_t>(counts.size()), 1, "exogenous", st);
      PUTIM(unit, "OREL", list, std::max<int32_t>(1, static_cast<int32_t>(list.size())), 1,
            static_cast<int32_t>(list.size()), 1, "LIST for exogenous", st);
    } else {
      io::write_record(unit, {io::bytes_of(std::string_view("OREX"))});
      WR1I1B(unit, static_cast<int32_t>(counts.size()), counts, 1,
             static_cast<int32_t>(counts.size()), 8000, prefix, st);
      // The first size is kept at 1 or more even for an empty list, while the number of entries
      // written may be 0. A small limit splits the list over several records.
      WR1I1B(unit, std::max<int32_t>(1, static_cast<int32_t>(list.size())), list, 1,
             static_cast<int32_t>(list.size()), limit, "    ", st);
    }
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    // Closing and opening again makes the reader start from the beginning of a finished file.
    return open_old(name);
  }
  struct Read {
    // The -1 filling can't be mistaken for a count or component read from the file.
    std::vector<int32_t> counts = std::vector<int32_t>(2, -1);
    std::vector<int32_t> list = std::vector<int32_t>(6, -1);
    int32_t nlist = -1;
    Status st;
  };
  // With given false the type passed isn't relied on: files of both forms are read below with the
  // default "ha". With given true it is taken as it stands. The unit is closed here, so a file
  // must be opened again for a second read.
  Read read(int32_t unit, bool given = false, const std::string& type = "ha",
            std::vector<int32_t> vncp = {4, 6}) {
    Read r;
    r.counts.resize(vncp.size(), -1);
    RPTRD(unit, "OREX", given, type, static_cast<int32_t>(vncp.size()), vncp, r.counts, r.nlist, 6,
          "MMLIST", r.list, r.st);
    close(unit);
    return r;
  }
};

TEST_F(PointerRecords, BothFormsRead) {
  for (const std::string type : {"ha", "4b"}) {
    clear_terminal();
    QXWRN("st", 0);
    // The first variable has all 4 of its components and so no entries; both entries belong to the
    // second, which has 2 of 6. The fall from 4 to 2 is a warning, and the values are still
    // returned.
    Read r = read(write("p" + type, type, {4, 2}, {4, 2}));
    EXPECT_EQ(r.st, "W-Components not in increasing order") << type;
    EXPECT_EQ(r.counts, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(r.nlist, 2);
    EXPECT_EQ(r.list[0], 4);
    // The number of warnings was set to 0 at the top of the loop, so exactly one must have been
    // counted for this read.
    EXPECT_EQ(QXWRN("hm", 0), 1);
    EXPECT_TRUE(has(terminal_lines(), "  When J= 1")) << terminal_text();
    EXPECT_TRUE(has(terminal_lines(), "  N3= 4 and N4= 2")) << terminal_text();
    // An empty list reads as none.
    r = read(write("q" + type, type, {0, 6}, {}));
    EXPECT_TRUE(r.st.blank()) << r.st;
    EXPECT_EQ(r.nlist, 0);
  }
}

TEST_F(PointerRecords, ListsOverManyRecords) {
  // Three entries to a record: variables' entries run across records, and
  // a new variable's entries start lower than the last one's end.
  struct Case {
    std::vector<int32_t> counts, list;
    std::string status;
    std::string warning;
  };
  // The order is checked within a variable, not across the list. In the first case 4 is followed
  // by 1, but there the third variable begins, so nothing is said. In the fourth, 4 ends one
  // record and 3 opens the next for the same variable, so the last value must be kept between
  // records for the fall to be seen.
  const Case cases[] = {
      {{3, 0, 3}, {1, 2, 4, 1, 3, 5}, "", ""},
      {{3, 0, 3}, {1, 2, 4, 3, 1, 5}, "W-Components not in increasing order", "  When J= 1"},
      {{2, 2, 2}, {2, 3, 1, 4, 4, 5}, "", ""},
      {{2, 0, 4}, {1, 2, 4, 3, 5, 6}, "W-Components not in increasing order", "  N3= 4 and N4= 3"},
      {{3, 0, 3}, {1, 2, 5, 1, 3, 5}, "E--TYPE: 2  POSITION: 240", ""},
      {{3, 0, 3}, {0, 2, 3, 1, 3, 5}, "E--TYPE: 2  POSITION: 230", ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    clear_terminal();
    const Read r = read(write("m" + std::to_string(i++), "4b", c.counts, c.list, "    ", 7), true,
                        "4b", {4, 5, 6});
    EXPECT_EQ(r.st, c.status) << i;
    // The total is set even where an entry is out of range, since it follows from the counts: 3 +
    // 0 + 3 = 6.
    EXPECT_EQ(r.nlist, 6) << i;
    if (!c.warning.empty()) {
      EXPECT_TRUE(has(terminal_lines(), c.warning)) << i << terminal_text();
    }
  }
}

TEST_F(PointerRecords, FaultsAreInternalErrors) {
  struct Case {
    std::string type;
    std::vector<int32_t> counts, list;
    std::string status;
  };
  // The variables have 4 and 6 components. Refused in turn are a negative count, a count of 5 out
  // of 4, a list shorter than the counts need, entry 0, entry 7 out of 6, a list longer than
  // needed, and one of 7 entries where the array holds 6.
  const Case cases[] = {
      {"ha", {-1, 0}, {}, "E--TYPE: 2  POSITION: 210"},
      {"4b", {5, 0}, {}, "E--TYPE: 2  POSITION: 220"},
      {"ha", {0, 2}, {1}, "E--TYPE: 4  POSITION: 230"},
      {"ha", {0, 2}, {0, 1}, "E--TYPE: 2  POSITION: 230"},
      {"4b", {0, 2}, {1, 7}, "E--TYPE: 2  POSITION: 240"},
      {"ha", {0, 2}, {1, 2, 3}, "E--TYPE: 4  POSITION: 240"},
      {"ha", {0, 2}, {1, 2, 3, 4, 5, 6, 7}, "E-INSUFFICIENT MEMORY TO READ DATA"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const Read r = read(write("f" + std::to_string(i++), c.type, c.counts, c.list));
    EXPECT_EQ(r.st, c.status) << i;
  }
  // A list of two columns.
  {
    Status st;
    const int32_t unit = create("cols");
    std::string wt("ha");
    QXFLWT("wr", unit, wt, st);
    const std::vector<int32_t> counts{0, 2}, list{1, 2};
    PUTIM(unit, "OREX", counts, 2, 1, 2, 1, "exogenous", st);
    // One row of two columns holds as many values as the counts ask for, so it is the shape alone
    // that is refused.
    PUTIM(unit, "OREL", list, 1, 2, 1, 2, "LIST for exogenous", st);
    close(unit);
    EXPECT_EQ(read(open_old("cols")).st, "E-Expect NCREAD=1");
  }
  // The changed prefix goes on the counts record alone; the list record is still written with
  // blanks.
  Read r = read(write("pb", "4b", {0, 0}, {}, "XXXX"));
  EXPECT_EQ(r.st, "E-FILPB/TFILPB problem");
  r = read(write("rt", "ha", {0, 0}, {}), true, "xy");
  EXPECT_EQ(r.st, "E-Unexpected ReadType:xy");
  // A bad pointer record or read type is marked as an internal error, unlike the faults in typed
  // input tested above.
  EXPECT_TRUE(qxbas1().internal_error);
}

}  // namespace
}  // namespace morvick::test
