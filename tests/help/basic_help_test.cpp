// Help on the basic options: the page heading, the pause between pages,
// the nine pages and the help request of the start-up menu.
#include <algorithm>
#include <string>
#include <vector>

#include "help/basic_option_help.h"
#include "help/option_help.h"
#include "runenv/basic_options.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tests/help/manual_refs_support.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick::test {
namespace {

// The base set-up comes first because it makes the test's folders. Filling the built-in table
// marks the tables loaded, so the references on the pages are looked up there and no local manual
// is searched for. The terminal is cleared last, so the tests see just the lines of the call they
// make.
class BasicHelp : public ManualRefsTest {
 protected:
  void SetUp() override {
    ManualRefsTest::SetUp();
    set_start_defaults();
    load_built_in_table();
    clear_terminal();
  }
  // Where a page's heading rule stands in the terminal lines (the end when
  // it is not there).
  std::size_t rule_at(std::string_view label) const {
    const std::vector<std::string> lines = trimmed(terminal_lines());
    // The equals sign right before the field ties the match to a heading rule; the same code named
    // in a page's text does not count.
    const std::string mark = "= " + std::string(label) + "  ";
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(mark) != std::string::npos) return i;
    return lines.size();
  }
};

// At width 79 the field starts in column 16 while code + title + 19 stays below the width. RH2 has
// 3 + 55 + 19 = 77 and keeps column 16; the 57-character title gives exactly 79 and moves to
// column 6.
TEST_F(BasicHelp, HeadingRuleCarriesCodeAndTitle) {
  struct Case {
    std::string label, title;
    std::size_t field_column;  // 1-based column where " <label>" starts
  };
  const std::vector<Case> cases = {
      {"BAT", "Run in batch", 16},
      {"RH2", "Report when this program writes Version 2 header arrays", 16},
      // code + title + 19 not below the width: the field moves to column 6.
      {"ABC", std::string(57, 't'), 6},
  };
  for (const Case& c : cases) {
    TextArray lines(3, 79);
    // The outer two lines hold text beforehand, so the checks below prove that the heading blanks
    // them itself.
    lines.assign(0, "x");
    lines.assign(2, "y");
    Status st;
    QXBHM(c.label, c.title, 79, lines, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(sig(lines[0]), " ");
    EXPECT_EQ(sig(lines[2]), " ");
    const std::string rule(lines[1]);
    const std::string field = " " + c.label + "  " + c.title + " ";
    EXPECT_EQ(rule.substr(c.field_column - 1, field.size()), field) << c.label;
    EXPECT_EQ(rule[0], ' ');
    EXPECT_EQ(rule[78], ' ');
    if (c.field_column == 16) {
      EXPECT_EQ(rule.substr(1, 14), std::string(14, '=')) << c.label;
      // The field begins at index 15, so this is the first character after it. The RH2 field is 62
      // long and ends at index 76, which leaves room for a single equals sign at 77 before the
      // closing blank at 78.
      EXPECT_EQ(rule[15 + field.size()], field.size() + 15 < 78 ? '=' : ' ');
    } else {
      EXPECT_EQ(rule.substr(1, 4), "====");
      EXPECT_EQ(rule.find('=', 5), std::string::npos) << "blanks after the field";
    }
  }
  TextArray lines(3, 79);
  Status st;
  // Even from column 6 this field cannot fit: 5 columns before it and 3 + 68 + 4 = 75 for the
  // field make 80, one more than the width.
  QXBHM("ABC", std::string(68, 't'), 79, lines, st);
  EXPECT_TRUE(st.failed()) << "does not fit";
}

TEST_F(BasicHelp, PauseBetweenPages) {
  for (const std::string answer : {"", "n", "q"}) {
    clear_terminal();
    type_line(answer);
    // Starting from -1, a call that leaves stop untouched fails for each answer.
    int32_t stop = -1;
    Status st;
    QXBBM(stop, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(stop, answer.empty() ? 0 : 1) << answer;
    const std::vector<std::string> expected = {
        "", "  " + std::string(77, '='), "",
        "  Enter <Carriage Return> to continue HELP information, or",
        "  any other key to stop HELP information."};
    const std::vector<std::string> lines = trimmed(terminal_lines());
    // The size must be known before the five-line range is formed, since begin() + 5 on a shorter
    // list is undefined. Lines after the fifth are not compared.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
  }
}

// Line numbers in the table count from 1 within the page, so reference 13 of "bat" is lines[12].
// Its 15 lines and the three closing ones give 18, with the closing sentence at index 16. A change
// in the wording of a page that adds or removes lines needs both numbers adjusted here.
TEST_F(BasicHelp, NinePagesWithTheirLinesAndReferences) {
  struct Page {
    std::string code, title;
    int32_t lines, reference;  // first reference line, 0 for none
    std::string section;       // where the reference leads
  };
  const std::vector<Page> pages = {
      {"bat", "Run in batch", 15, 13, "qxd1.5.3"},
      {"bpr", "Brief Prompts", 12, 10, "qxd1.5.4"},
      {"log", "Output to a log file", 18, 17, "qxd1.5.3.3"},
      {"sti", "Take inputs from a Stored-input file", 14, 13, "qxd1.5.3"},
      {"sif", "Store inputs on a file", 15, 14, "qxd1.5.3"},
      {"asi", "Add to a Stored-Input file", 17, 16, "qxd1.5.3"},
      {"whs", "Write Header arrays in Sparse format", 14, 0, ""},
      {"sh2", "Set when to write Version 2 header arrays", 12, 0, ""},
      {"rh2", "Report when this program writes Version 2 header arrays", 12, 0, ""},
  };
  // Must stop the test on a mismatch, because the loop indexes the program's pages with positions
  // of this table.
  ASSERT_EQ(basic_help_pages().size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& p = pages[i];
    const HelpBlock& block = basic_help_pages()[i];
    EXPECT_EQ(block.codes[0], p.code);
    EXPECT_EQ(block.title, p.title);
    EXPECT_EQ(block.lines, p.lines) << p.code;
    // The text covers the lines after the heading up to the last one (or
    // to the end of the reference), and fits after the margin.
    EXPECT_GE(static_cast<int32_t>(block.text.size()) + 3, p.lines - 1) << p.code;
    for (std::string_view t : block.text) {
      // The margin takes 10 columns, which leaves 69 for the text of a line of 79.
      EXPECT_LE(t.size() + 10, 79u) << p.code << ": " << t;
      EXPECT_TRUE(t.empty() || t[0] == ' ') << p.code << ": " << t;
    }

    clear_terminal();
    Status st;
    QXBHOP(p.code, 0, st);
    ASSERT_TRUE(st.blank()) << p.code << ": " << st;
    const std::vector<std::string> lines = trimmed(terminal_lines());
    // The page, then a blank line, the closing line and a blank line.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(p.lines) + 3) << p.code;
    std::string upper = p.code;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(lines[1].find(" " + upper + "  " + p.title + " "), std::string::npos) << p.code;
    // Indexes 0 to 2 are the heading, so the text starts at 3. Its 11 blanks are the margin of 10
    // and the one the terminal puts in front.
    EXPECT_EQ(lines[3], std::string(11, ' ') + std::string(block.text[0])) << p.code;
    if (p.reference > 0) {
      const std::string& first = lines[static_cast<std::size_t>(p.reference - 1)];
      EXPECT_EQ(first.substr(0, 16), std::string(12, ' ') + "[See") << p.code;
      // A reference may break before its topic id, so two lines are joined before the search.
      const std::string both = first + lines[static_cast<std::size_t>(p.reference)];
      EXPECT_NE(both.find("[TopicID:" + p.section + "]"), std::string::npos) << p.code;
      EXPECT_EQ(lines[static_cast<std::size_t>(p.reference - 2)], "") << p.code;
    }
    EXPECT_EQ(lines[lines.size() - 2], "  End of help - Returned to main menu");
  }
}

// One answer that is not empty ends the run at the first pause: BAT has been shown, BPR has not,
// and the closing line still appears.
TEST_F(BasicHelp, AllPagesStopAtTheFirstPauseWhenAnswered) {
  type_line("x");
  Status st;
  QXBHOP("   ", 1, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_LT(rule_at("BAT"), terminal_lines().size());
  EXPECT_EQ(rule_at("BPR"), trimmed(terminal_lines()).size());
  EXPECT_TRUE(has_line(terminal_lines(), "  End of help - Returned to main menu"));

  // Continuing at every pause shows the nine pages in order.
  clear_terminal();
  // Nine empty answers are enough for a pause after each page, the last one included.
  for (int i = 0; i < 9; ++i) type_line("");
  QXBHOP("   ", 1, st);
  ASSERT_TRUE(st.blank()) << st;
  std::size_t previous = 0;
  for (const std::string label : {"BAT", "BPR", "LOG", "STI", "SIF", "ASI", "WHS", "SH2", "RH2"}) {
    const std::size_t at = rule_at(label);
    EXPECT_LT(at, trimmed(terminal_lines()).size()) << label;
    EXPECT_GE(at, previous) << label;
    previous = at;
  }
}

// These codes are accepted without an error; the output is the three closing lines, with no
// heading and no message about a missing page.
TEST_F(BasicHelp, CodesWithoutAPageGiveOnlyTheClosingLine) {
  for (const std::string code : {"rpt", "klg", "dro", "dre", "esh"}) {
    clear_terminal();
    Status st;
    QXBHOP(code, 0, st);
    ASSERT_TRUE(st.blank()) << st;
    const std::vector<std::string> expected = {"", "  End of help - Returned to main menu", ""};
    EXPECT_EQ(trimmed(terminal_lines()), expected) << code;
  }
}

// The first three characters decide, so "batch now" asks for "bat". A question mark asks for all
// pages and leaves the code blank. "cpu" comes back as a code with basic 0, which leaves it to
// other help. An empty request prompts until something is typed, and the answer is put in lower
// case: "SIF" becomes "sif".
TEST_F(BasicHelp, TheHelpRequest) {
  struct Case {
    std::string text;
    std::vector<std::string> typed;
    std::string code;
    int32_t basic, all;
  };
  const std::vector<Case> cases = {
      {"bat", {}, "bat", 1, 0},
      {"batch now", {}, "bat", 1, 0},
      {"?", {}, "   ", 0, 1},
      {"cpu", {}, "cpu", 0, 0},
      {"", {"", "SIF"}, "sif", 1, 0},
  };
  for (const Case& c : cases) {
    clear_terminal();
    for (const std::string& t : c.typed) type_line(t);
    std::string request = fixed(c.text, 69);
    // The marks show whether the code was written; "?" must turn them into three blanks.
    std::string code(3, '#');
    int32_t basic = -1, all = 0;
    Status st;
    QXIBOP(request, 3, code, basic, all, st);
    ASSERT_TRUE(st.blank()) << c.text << ": " << st;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(basic, c.basic) << c.text;
    EXPECT_EQ(all, c.all) << c.text;
    // One prompt is expected for each typed line: two for the empty request, as its first answer
    // is empty too, and none where the request already has text.
    const auto asked = std::count(terminal_lines().begin(), terminal_lines().end(),
                                  " Please enter help option");
    EXPECT_EQ(asked, static_cast<long>(c.typed.size())) << c.text;
  }

  // From the start-up menu: an unknown code is said, a basic one helped.
  clear_terminal();
  std::string text = fixed("zzz", 69);
  std::string code(3, ' ');
  Status st;
  QXHOP(text, 3, code, st);
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  Either 'zzz' is not an option or no help is available yet."));
  clear_terminal();
  text = fixed("bpr", 69);
  // The terminal was cleared after the unknown code, so the BPR heading found below can come from
  // this second request alone.
  QXHOP(text, 3, code, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_LT(rule_at("BPR"), terminal_lines().size());
}

}  // namespace
}  // namespace morvick::test
