// Help on the options of the options menu: the layout of the 15 blocks,
// the codes that select them, and what KVHOP does with a request.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "help/manual_refs.h"
#include "help/option_help.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tests/help/manual_refs_support.h"
#include "tests/runenv/start_defaults.h"

namespace morvick::test {
namespace {

struct Paragraph {
  int32_t line, count;
};

// A reference takes two buffer lines, of which line is the first. The old_text is compared with
// what the block itself holds, while section is the number that has to appear once the built-in
// table is loaded.
struct Reference {
  int32_t line;
  std::string id, old_text, section;
};

// What each block must look like: its codes, heading, line count,
// paragraphs (first buffer line and number of lines), the lines whose text
// starts in column 13, its references and its quoted first line.
struct Expected {
  // The order counts, since the list is compared as a vector with the codes of the block.
  std::vector<std::string> codes;
  std::string label, title;
  int32_t lines;
  std::vector<Paragraph> paragraphs;
  // Paragraph lines not listed here must start in column 12.
  std::set<int32_t> column13;
  std::vector<Reference> references;
  // Given without its 11 leading blanks, which the check adds before comparing.
  std::string first_line;
};

// The position in this table matters. Entries are matched by index with help_blocks(), and later
// tests pick kExpected[0], [1], [3] and [6] directly, so inserting or moving an entry means
// adjusting those too. Labels and titles are compared character for character.
const std::vector<Expected> kExpected = {
    {{"eaa"}, "EAA", "Echo all activity", 18, {{4, 3}, {8, 5}, {14, 4}},
     {5, 6, 9, 10, 11, 12, 15, 16, 17}, {},
     "\"Echoing activity\" means reporting all reads, formulas, sets,"},
    {{"cpu"}, "CPU", "Report CPU times", 12, {{4, 2}, {7, 2}, {10, 2}}, {}, {},
     "Option CPU reports CPU processing times  to the screen and"},
    {{"cmf"}, "CMF", "Input from a QUORLAX command file", 22, {{4, 4}, {9, 4}, {14, 3}}, {},
     {{18, "qxd1.2.8.1", "[See also Section 2.8.1 of QXD-1.]", "3.8.1"},
      {20, "qxd3.2", "[See also Chapter 2 of QXD-3 for further details.]", "20"}},
     "KOVRA-Generated programs can be run using a QUORLAX"},
    {{"nsm", "neq", "nds", "nwr", "nud", "nas"}, "N**",
     "Do no eq,displays,writes,assertions,updates,simulations", 15,
     {{4, 2}, {7, 2}, {10, 2}}, {}, {{13, "qxd3.6.1", "[See Section 6.1 of QXD-3.]", "25.1"}},
     "Options NEQ, NDS, NWR, NAS, NUD, and NSM allow"},
    {{"nir"}, "NIR", "Don't do solution iterative refinement", 15, {{4, 5}, {10, 2}}, {},
     {{13, "qxd3.12.1", "[See Section 12.1 of QXD-3.]", "30.1"}},
     "The default for KOVRA-generated programs is to carry"},
    {{"nrp"}, "NRP", "Don't reuse pivots", 17, {{4, 4}, {9, 2}, {12, 2}}, {},
     {{15, "qxd3.12.3", "[See Section 12.3 of QXD-3.]", "30.3"}},
     "The default for KOVRA-Generated programs is to save the"},
    {{"iz1", "kz2"}, "IZ1 and KZ2", "Zero coefficients options", 20,
     {{4, 4}, {11, 2}, {14, 2}, {17, 3}}, {},
     {{8, "qxd3.12.5", "[See Section 12.5 of QXD-3 for definitions.]", "30.4"}},
     "Zero coefficients in this context are coefficients"},
    {{"rqf"}, "RQF", "Required figures agreement (extrap)", 18, {{4, 3}, {8, 3}, {12, 3}}, {},
     {{16, "qxd3.7.2.3", "[See Section 7.2.3 of QXD-3.]", "26.2.3"}},
     "An XAC file or Extrapolation Accuracy file contains"},
    {{"svx"}, "SVX", "Select variables on XAC file (later)", 21, {{4, 6}, {11, 2}, {14, 2}}, {},
     {{17, "qxd3.7.2.4", "[See Section 7.2.4.2 of QXD-3.]", "26.2.6"},
      {19, "qxd3.14.2", "[See also Section 14.2 of QXD-3.]", "33.2"}},
     "An XAC file or Extrapolation Accuracy file contains"},
    {{"nwe"}, "NWE", "Dont't warn how well equations solved", 15, {{4, 3}, {8, 1}, {10, 2}},
     {5}, {{13, "qxd3.12.6.1", "[See Section 12.6.1 of QXD-3.]", "30.6.1"}},
     "Normally warnings are given to indicate if one or"},
    {{"ssi"}, "SSI", "Several subintervals; extrap after each", 16, {{4, 4}, {9, 4}}, {},
     {{14, "qxd3.7.3", "[See Section 7.3 of QXD-3.]", "26.3"}},
     "Normally when calculating 3 multi-step solutions and"},
    {{"dto"}, "DTO", "Display, Terminal/Text write Options", 10, {{4, 2}, {7, 3}}, {5, 9}, {},
     "Select DTO to see the extra options available relating to"},
    {{"m28"}, "M28", "Use MA28 routines (rather than MA48)", 9, {{4, 3}, {8, 1}}, {}, {},
     "By default, ZANTEX and KOVRA-generated programs use the newer"},
    {{"sui"}, "SUI", "Save updated formula(initial) data", 16, {{4, 3}, {8, 3}, {12, 4}},
     {5, 6, 9, 10, 13, 14}, {},
     "By default, ZANTEX and KOVRA-generated programs do not save"},
    {{"nwt"}, "NWT", "Use Newton's method", 12, {{4, 3}, {8, 1}}, {},
     {{10, "qxd3.7.5", "[See Section 7.5 of QXD-3.]", "26.5"}},
     "Newton's method may be useful for solving models in which"},
};

// Blocks quoted whole: buffer lines 4 on, without the margin, trailing
// blanks cut.
const std::vector<std::pair<std::string, std::vector<std::string>>> kQuotedWhole = {
    {"CPU",
     {" Option CPU reports CPU processing times  to the screen and",
      " your Log file if you have one.", "",
      " The times given are the actual processing time - not",
      " the elapsed time - for each stage of the simulation.", "",
      " Note that this option only produces valid reports under",
      " some operating systems (such as VAX/VMS) but not others.", ""}},
    {"DTO",
     {" Select DTO to see the extra options available relating to",
      "  DISPLAYs and writes to text files or the terminal.", "",
      " If you select this option, you will see a new options screen.",
      " Once you have made those choices you desire, you must return to",
      "  the main options menu by entering a Carriage-Return.", ""}},
    {"M28",
     {" By default, ZANTEX and KOVRA-generated programs use the newer",
      " MA48 Harwell routines to solve the linear equations,",
      " rather than the older MA28 routines.", "",
      " Select option M28 if you wish to use the MA28 routines.", ""}},
};

// Answers are read as after start-up.
class OptionHelp : public ManualRefsTest {
 protected:
  // The base fixture comes first, and the terminal is cleared last so that nothing printed during
  // the set-up counts in the tests that compare the complete terminal output.
  void SetUp() override {
    ManualRefsTest::SetUp();
    set_start_defaults();
    clear_terminal();
  }
};

TEST_F(OptionHelp, TheBlocksAreTheFifteenOfTheMenuInOrder) {
  const auto blocks = help_blocks();
  // This has to stop the test on a mismatch, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(blocks.size(), kExpected.size());
  std::set<std::string> all_codes;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const HelpBlock& block = blocks[b];
    const Expected& e = kExpected[b];
    EXPECT_EQ(block.label, e.label);
    EXPECT_EQ(block.title, e.title);
    EXPECT_EQ(block.lines, e.lines) << e.label;
    EXPECT_EQ(block.text.size(), static_cast<std::size_t>(e.lines - 4)) << e.label;
    std::vector<std::string> codes;
    // A block may have unused code slots, which are empty; they are left out so that the rest can
    // be compared with the expected list.
    for (std::string_view c : block.codes)
      if (!c.empty()) codes.emplace_back(c);
    EXPECT_EQ(codes, e.codes) << e.label;
    // The set drops duplicates, so a code that turned up in two blocks would make the total at the
    // end fall short of 21.
    all_codes.insert(codes.begin(), codes.end());
    ASSERT_EQ(block.references.size(), e.references.size()) << e.label;
    for (std::size_t r = 0; r < e.references.size(); ++r) {
      EXPECT_EQ(block.references[r].id, e.references[r].id) << e.label;
      EXPECT_EQ(block.references[r].old_text, e.references[r].old_text) << e.label;
      EXPECT_EQ(block.references[r].line, e.references[r].line) << e.label;
    }
  }
  EXPECT_EQ(all_codes.size(), 21u) << "23 codes less the obsolete nsc and nse";
}

TEST_F(OptionHelp, EachBlockHasItsParagraphsColumnsReferencesAndFinalBlank) {
  load_built_in_table();
  const auto blocks = help_blocks();
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Expected& e = kExpected[b];
    TextArray buffer(kHelpBufferLines, kHelpLineLength);
    // Each line starts with leftover text, so a line that fill_help_block fails to write, above
    // all one that should be blank, is caught by the checks below.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer.assign(i, "stale line of an earlier block");
    Status st;
    fill_help_block(blocks[b], buffer, st);
    ASSERT_TRUE(st.blank()) << e.label << ": " << st;

    // What each buffer line 4..lines should be.
    std::vector<char> kind(static_cast<std::size_t>(e.lines + 1), 'b');  // blank
    for (const Paragraph& p : e.paragraphs)
      for (int32_t l = p.line; l < p.line + p.count; ++l) kind[l] = 't';
    // Both lines of a reference are marked, as the second may be either blank or a continuation.
    // They are left out of the column check here and examined in the loop over the references.
    for (const Reference& r : e.references) kind[r.line] = kind[r.line + 1] = 'r';

    for (int32_t l = 4; l <= e.lines; ++l) {
      const std::string_view line = buffer[static_cast<std::size_t>(l - 1)];
      const std::string where = e.label + " line " + std::to_string(l);
      ASSERT_EQ(line.size(), 79u);
      EXPECT_LE(KRSLL(line), 78) << where << " reaches past column 78";
      // A blank line counts as length 1, the same as a line with a single character in column 1.
      // The second check tells the two apart.
      if (kind[l] == 'b') {
        EXPECT_EQ(KRSLL(line), 1) << where;
        EXPECT_EQ(line[0], ' ') << where;
      } else if (kind[l] == 't') {
        // The position found counts from 0, hence the + 1. If a paragraph line were blank, the
        // search would give npos, which wraps to 0 here and so fails against 12 or 13.
        const std::size_t column = e.column13.count(l) ? 13 : 12;
        EXPECT_EQ(line.find_first_not_of(' ') + 1, column) << where << ": " << line;
      }
    }
    // The first text line as quoted, from column 12.
    EXPECT_EQ(sig(buffer[3]), std::string(11, ' ') + e.first_line) << e.label;

    // Each reference on its two lines: the first indented 11, the second
    // blank or indented 12; the section number and topic id from the table.
    for (const Reference& r : e.references) {
      const std::string one = std::string(buffer[static_cast<std::size_t>(r.line - 1)]);
      const std::string two = std::string(buffer[static_cast<std::size_t>(r.line)]);
      // A number without a dot is a whole chapter. Among the expected references that is just the
      // "20" of CMF; the others, such as "3.8.1", are sections.
      const std::string word = r.section.find('.') == std::string::npos ? "Chapter" : "Section";
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means that the line begins with this text, indentation included.
      EXPECT_EQ(one.rfind(std::string(11, ' ') + "[See " + word + " " + r.section +
                              " of the QUORLAX Manual,",
                          0),
                0u)
          << e.label << ": " << one;
      // Position 12 counted from 0 is column 13, one further in than the first line of the
      // reference.
      EXPECT_TRUE(KRSLL(two) == 1 || two.find_first_not_of(' ') == 12) << e.label << ": " << two;
      // The topic id ends the reference unless only the title fits.
      const std::string ends = std::string(sig(KRSLL(two) > 1 ? two : one));
      // The end is looked for on the second line if that has text, otherwise on the first. The
      // ending \".]\" is accepted for a reference whose title leaves no room for the topic id.
      EXPECT_TRUE(ends.ends_with("[TopicID:" + r.id + "]") || ends.ends_with("\".]"))
          << e.label << ": " << ends;
      // References are held to a narrower limit than the 78 columns allowed for the other lines.
      EXPECT_LE(std::max(KRSLL(one), KRSLL(two)), 67) << e.label;
    }
  }
}

TEST_F(OptionHelp, QuotedBlocksStandWordForWord) {
  load_built_in_table();
  for (const auto& [label, lines] : kQuotedWhole) {
    const auto blocks = help_blocks();
    const auto it = std::find_if(blocks.begin(), blocks.end(),
                                 [&](const HelpBlock& b) { return b.label == label; });
    // The iterator is dereferenced below, so a label that matches no block has to end the test
    // here.
    ASSERT_NE(it, blocks.end());
    TextArray buffer(kHelpBufferLines, kHelpLineLength);
    Status st;
    fill_help_block(*it, buffer, st);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The quoted lines keep their own leading blanks, so ten more bring a line with one blank to
      // column 12 and a line with two to column 13. A blank buffer line comes back from sig as a
      // single blank, not as an empty string.
      const std::string expected = lines[i].empty() ? " " : std::string(10, ' ') + lines[i];
      EXPECT_EQ(sig(buffer[i + 3]), expected) << label << " line " << i + 4;
    }
  }
  // The two Command-file statements of SUI, each on a line of its own.
  const HelpBlock& sui = help_blocks()[13];
  EXPECT_EQ(sui.text[9], "  sui = yes ;");
  EXPECT_EQ(sui.text[10], "  updated formula initial data = <filename> ;");
}

TEST_F(OptionHelp, UnknownCodesGetAMessageAndNoFailure) {
  // The four cases are a code cut short, one that is wholly unknown, one that differs from ssi in
  // its last letter alone, and a valid code in capitals, which shows that case matters. For "ea "
  // the message must quote the code without its trailing blank.
  for (const std::string code : {"ea ", "xyz", "ssx", "EAA"}) {
    clear_terminal();
    Status st;
    KVHOP_show(code, 0, 0, st);
    EXPECT_TRUE(st.blank()) << code << ": " << st;
    // The complete output is compared, so the message must be the one line printed.
    EXPECT_EQ(terminal_lines(),
              std::vector<std::string>{"  Either '" + std::string(sig(code)) +
                                       "' is not an option or help is not available yet."})
        << code;
  }
}

TEST_F(OptionHelp, ObsoleteOptionsEndTheRunWithTheirReference) {
  // The request ends with an error status, so each code gets a restart of its own, after which the
  // table is loaded again.
  for (const std::string code : {"nsc", "nse"}) {
    restart();
    load_built_in_table();
    Status st;
    KVHOP_show(code, 0, 0, st);
    // The failure is reported through the status, while the internal error field has to stay 0.
    EXPECT_TRUE(st == "E-Options NSC/NSE no longer available") << st;
    EXPECT_EQ(qxbas1().internal_error, 0);
    const std::vector<std::string> expected = {
        "  ",
        "  %% The options NSC and NSE are no longer available.",
        "   [See Section 33.4 of the QUORLAX Manual, \"Options NSC and NSE and their",
        "    replacement\".][TopicID:qxd3.14.4]",
        "   The reference given above is for the version of QXMANUAL.HTM dated",
        "   10 October 2011. A local copy of QXMANUAL.HTM was not found. Download",
        "   the appropriate version at:",
        "     https://manual-archive.example.org/quorlax.",
        "  ",
        "   (ERROR RETURN FROM ROUTINE: KVHOP)",
        "   (E-Options NSC/NSE no longer available)"};
    // The comparison covers the order as well: the message, the reference with its section number,
    // the note on the manual, then the error return. The reference is too long for one line, and
    // its second line starts one column further in.
    EXPECT_EQ(terminal_lines(), expected) << code;
  }
}

// ---- Through the help request and the help pages of the basic options -----

// A request through KVHOP.
#define ASK(request, code, st) KVHOP("kv", fixed(request, 69), 3, code, st)

// The heading rule of a block as the terminal shows it.
std::string rule_of(const Expected& e) {
  // The line has 79 characters with '=' from the second to the last but one. The heading replaces
  // as many characters as it has, from index 15, so the length stays the same. For EAA the field
  // is 24 long and fills 15 to 38, leaving 14 signs before it and 39 after.
  std::string line(79, '=');
  line[0] = line[78] = ' ';
  const std::string field = " " + e.label + "  " + e.title + " ";
  line.replace(15, field.size(), field);
  // The terminal line has one more blank in front than the 79 characters built here, and sig
  // removes the blank at the end.
  return " " + std::string(sig(line));
}

TEST_F(OptionHelp, OneOptionPrintsItsBlockAndReturnsWithoutPrompt) {
  load_built_in_table();
  // The first three characters decide, so text that follows the code, joined to it or not, must
  // make no difference.
  for (const std::string request : {"eaa", "eaax", "eaa and more"}) {
    clear_terminal();
    // Filled with '?' beforehand, so the value checked below must have been set by the request.
    std::string code(3, '?');
    Status st;
    ASK(request, code, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(code, "eaa");
    // This is the line count of the EAA block, so a prompt after it would show up as an extra
    // line.
    ASSERT_EQ(terminal_lines().size(), 18u) << request;
    // The heading is written out here once by hand and then compared with rule_of, which the later
    // tests rely on to find a block.
    EXPECT_EQ(terminal_lines()[1],
              "  " + std::string(14, '=') + " EAA  Echo all activity " + std::string(39, '='));
    EXPECT_EQ(terminal_lines()[1], rule_of(kExpected[0]));
    EXPECT_EQ(terminal_lines().back(), "  ");
  }
}

TEST_F(OptionHelp, CodesSharingABlockPrintIt) {
  load_built_in_table();
  for (const std::string request : {"nud", "nsm", "neq", "nds", "nwr", "nas", "iz1", "kz2"}) {
    clear_terminal();
    std::string code(3, ' ');
    Status st;
    ASK(request, code, st);
    // The six codes beginning with n belong to the N** block, the other two to IZ1 and KZ2. The
    // line count must then be 15 or 20.
    const Expected& e = request[0] == 'n' ? kExpected[3] : kExpected[6];
    EXPECT_EQ(terminal_lines().size(), static_cast<std::size_t>(e.lines)) << request;
    EXPECT_EQ(terminal_lines()[1], rule_of(e)) << request;
  }
}

TEST_F(OptionHelp, AllOptionsWalksTheBlocksThenTheBasicOptions) {
  load_built_in_table();
  // The walk stops for an answer between blocks, and an empty one carries on. The answers are
  // queued beforehand, with enough for the basic options that follow.
  for (int i = 0; i < 40; ++i) type_line("");
  std::string code(3, '?');
  Status st;
  ASK("?", code, st);
  EXPECT_TRUE(st.blank()) << st;
  // A request for everything names no single option, so the code comes back blank.
  EXPECT_EQ(code, "   ");
  std::size_t at = 0;
  for (const Expected& e : kExpected) {
    // Each search starts where the previous heading was found, so a block printed too early is not
    // found and the order is checked along with the presence.
    const auto it = std::find(terminal_lines().begin() + at, terminal_lines().end(), rule_of(e));
    ASSERT_NE(it, terminal_lines().end()) << e.label << " missing or out of order";
    at = static_cast<std::size_t>(it - terminal_lines().begin());
  }
  EXPECT_NE(terminal_text().find("Enter <Carriage Return> to continue HELP information, or"),
            std::string::npos);
  EXPECT_NE(terminal_text().find("End of help - Returned to main menu"), std::string::npos)
      << "the basic options follow";
  // The obsolete codes belong to no block, and walking through the help must not bring up their
  // message, which would end the run.
  EXPECT_EQ(terminal_text().find("NSC and NSE"), std::string::npos);
}

TEST_F(OptionHelp, AnAnswerAtThePromptStopsTheWalk) {
  load_built_in_table();
  // Any text will do to show the contrast with the empty answers of the test above.
  type_line("x");
  std::string code(3, '?');
  Status st;
  ASK("?", code, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_NE(std::find(terminal_lines().begin(), terminal_lines().end(), rule_of(kExpected[0])),
            terminal_lines().end());
  // The heading of the second block is the first thing that would appear if the walk went on. The
  // closing line of the basic options must be missing too, so the answer ends the whole request
  // and not just the walk through the blocks.
  EXPECT_EQ(std::find(terminal_lines().begin(), terminal_lines().end(), rule_of(kExpected[1])),
            terminal_lines().end());
  EXPECT_EQ(terminal_text().find("End of help - Returned to main menu"), std::string::npos);
}

TEST_F(OptionHelp, AnEmptyRequestAsksForTheOption) {
  load_built_in_table();
  // The empty answer must not end the request: the code that comes back is the one typed after it.
  type_line("");
  type_line("cpu");
  std::string code(3, '?');
  Status st;
  ASK("", code, st);
  EXPECT_EQ(code, "cpu");
  EXPECT_NE(terminal_text().find("Please enter help option"), std::string::npos);
  EXPECT_NE(std::find(terminal_lines().begin(), terminal_lines().end(), rule_of(kExpected[1])),
            terminal_lines().end());
}

TEST_F(OptionHelp, BasicOptionsGoToTheirOwnHelp) {
  load_built_in_table();
  std::string code(3, '?');
  Status st;
  // The code bat is in none of the 15 blocks, yet it must not be treated as unknown. It is
  // returned as typed, no EAA heading is printed, and the output reaches the closing line of the
  // basic options.
  ASK("bat", code, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(code, "bat");
  EXPECT_EQ(terminal_text().find("=== EAA"), std::string::npos);
  EXPECT_NE(terminal_text().find("End of help - Returned to main menu"), std::string::npos);
}

}  // namespace
}  // namespace morvick::test
