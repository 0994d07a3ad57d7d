// Choices of components made by Command-file statements (CMCHSS), read
// through the Command-file reader.
#include "simulation/command_file_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/simulation/choice_tables.h"
#include "tests/simulation/line_checks.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {
namespace {

// Runs Command-file statements through CMCHSS and checks which components of four variables come
// out chosen, with the total, the description, the status and the terminal text. The fixture's
// run() does the shared work: it reads the lines, clears the terminal, hands over candidates and
// defaults and packs the outcome into a Choice. Counts stand by variable in the order v, w, x, s.
// The list holds component numbers just for partly chosen variables, since a count equal to the
// variable's size already says that the whole variable is in.
struct Choice {
  std::vector<int32_t> counts;
  std::vector<int32_t> list;
  int32_t total = -1;
  std::string description;
  Status st;
};

class CommandFileChoice : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    QXSREC(false);
    QXSCMF(true);
  }
  ChoiceTables m;
  // Endogenous: v 1, 2, 3, 5, 9; x and s whole; w exogenous.
  std::vector<int32_t> endo_counts{5, 0, 3, 1};
  // Five numbers for v alone: x with 3 of 3 and s with 1 of 1 need no entries, and w has no
  // endogenous components. The total is 5 + 0 + 3 + 1 = 9.
  std::vector<int32_t> endo_list{1, 2, 3, 5, 9};
  // Every component.
  std::vector<int32_t> all_counts{12, 12, 3, 1};
  // Goes with a list length of 0, as whole variables leave nothing to list.
  std::vector<int32_t> none_list{0};

  Choice run(const std::vector<std::string>& lines, std::string_view keyword, char deflt,
             bool all_candidates = false, std::size_t desc_length = 20,
             const ArgumentTables* tables = nullptr) {
    EXPECT_TRUE(read_lines(lines).blank());
    // Cleared after reading, so that the terminal checks see what CMCHSS writes and not the
    // reader's own lines.
    clear_terminal();
    Choice c;
    // Filled with -1 so that an entry the call leaves alone cannot pass for a count of 0.
    std::vector<int32_t> counts(4, -1), list(30, -1), comp(30, 0);
    PointerList candidates{.counts = all_candidates ? all_counts : endo_counts,
                           .list = all_candidates ? none_list : endo_list,
                           .nlist = all_candidates ? 0 : 5};
    PointerList dflt{.counts = endo_counts, .list = endo_list, .nlist = 5};
    PointerList result{.counts = counts, .list = list, .nlist = -1};
    // One character per component: 12 + 12 + 3 + 1 = 28. A change of the model's sizes must be
    // carried over here.
    std::string cand_flags(28, ' '), chosen(28, ' ');
    c.description.assign(desc_length, ' ');
    TextArray levels(4, 15);
    // Just v gets a levels name; the lev_v 9 - 12 case relies on it.
    levels.assign(0, "lev_v");
    CMCHSS(all_candidates ? "all" : "endogenous", keyword, deflt, 4, m.names, m.vncp, "MMLIST",
           candidates, dflt, result, c.total, cand_flags, chosen, "MMCOMP", comp,
           tables != nullptr ? *tables : m.tables, store(), c.description, true, levels, c.st);
    c.counts = counts;
    // The length starts at -1 and may still be negative after a failed call; without the limit of
    // 0 the copy would end before it begins.
    c.list.assign(list.begin(), list.begin() + std::max(result.nlist, 0));
    return c;
  }
};

// The default letter decides when no statement carries the keyword: 'd' takes the default list,
// 'n' takes nothing, 'a' takes the candidates whole, and '?' makes a missing statement an error.
// The log file line shows that an unrelated statement does not count.
TEST_F(CommandFileChoice, DefaultsWithoutStatements) {
  Choice c = run({"log file = x.log ;"}, "XAC-retained", 'd');
  EXPECT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.counts, endo_counts);
  EXPECT_EQ(c.list, endo_list);
  EXPECT_EQ(c.total, 9);
  EXPECT_TRUE(has(terminal_lines(), "    be XAC-retained is 9.")) << terminal_text();
  c = run({}, "cumulatively-retained endogenous", 'n');
  EXPECT_EQ(c.total, 0);
  c = run({}, "XAC-retained", 'a', true);
  EXPECT_EQ(c.counts, all_counts);
  c = run({}, "cumulatively-retained endogenous", '?');
  EXPECT_EQ(c.st, "E-set not specified");
  EXPECT_TRUE(has(terminal_lines(),
                  "  The cumulatively-retained endogenous variables have not been specified."));
  EXPECT_FALSE(qxbas1().internal_error);
}

TEST_F(CommandFileChoice, ItemsOfTheStatements) {
  struct Case {
    std::vector<std::string> lines;
    bool all;
    std::vector<int32_t> counts;
    std::vector<int32_t> list;
  };
  // Items add up within a statement and over repeated statements, while %none drops what came
  // before it, so v 1 %none x leaves x alone. Set arguments pick by position: v has 4 COM by 3 REG
  // elements with the first varying fastest, so "c2" gives 2, 2 + 4 = 6 and 10. In w the sets
  // stand the other way round, so "c1" gives 1, 2, 3.
  const Case cases[] = {
      {{"cumulatively-retained endogenous v 1 3 X ;"}, false, {2, 0, 3, 0}, {1, 3}},
      {{"cumulatively-retained endogenous v 1,2 ;", "cumulatively-retained endogenous x ;"},
       false,
       {2, 0, 3, 0},
       {1, 2}},
      {{"cumulatively-retained endogenous ;"}, false, {0, 0, 0, 0}, {}},
      {{"cumulatively-retained endogenous v 1 %all ;"}, false, {5, 0, 3, 1}, {1, 2, 3, 5, 9}},
      {{"cumulatively-retained endogenous v 1 %none x ;"}, false, {0, 0, 3, 0}, {}},
      {{"cumulatively-retained endogenous %macro ;"}, false, {0, 0, 0, 1}, {}},
      {{"cumulatively-retained endogenous %SCALAR ;"}, false, {0, 0, 0, 1}, {}},
      {{"cumulatively-retained endogenous (COM,REG) ;"}, false, {5, 0, 0, 0}, {1, 2, 3, 5, 9}},
      {{"cumulatively-retained endogenous lev_v 9 - 12 ;"}, true, {4, 0, 0, 0}, {9, 10, 11, 12}},
      {{R"(XAC-retained v(COM,"r1") ;)"}, true, {4, 0, 0, 0}, {1, 2, 3, 4}},
      {{R"(XAC-retained v("c2",RGR) w(REG,"c1") ;)"}, true, {3, 3, 0, 0}, {2, 6, 10, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    // The keyword is cut from the statement itself: 12 characters of XAC-retained or 32 of the
    // longer one. The first letter has to decide, since the lev_v case combines the long keyword
    // with whole candidates.
    const Choice r = run(c.lines, c.lines[0].substr(0, c.lines[0][0] == 'X' ? 12 : 32), 'n', c.all);
    EXPECT_TRUE(r.st.blank()) << c.lines[0] << " " << r.st << terminal_text();
    EXPECT_EQ(r.counts, c.counts) << c.lines[0];
    EXPECT_EQ(r.list, c.list) << c.lines[0];
  }
}

// The description is padded to its length of 20: 11 characters of text and 9 blanks. The total of
// 5 is 2 components of v plus the 3 of x.
TEST_F(CommandFileChoice, Subtotals) {
  Choice c = run({"subtotal v 1 2 x =  Tariff cuts ;"}, "subtotal", 'n');
  EXPECT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.description, "Tariff cuts         ");
  EXPECT_TRUE(has_part(terminal_lines(), "'Tariff cuts'.)")) << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "    be summed over is 5.")) << terminal_text();
  // One statement per call; the exogenous variable may be summed over.
  c = run({"subtotal w = a ;", "subtotal x = b ;"}, "subtotal", 'n');
  EXPECT_TRUE(c.st.blank()) << c.st;
  // The total is 0 because w has no endogenous components, yet the statement is accepted. With the
  // cumulatively-retained keyword the same variable is a fault.
  EXPECT_EQ(c.total, 0);
  EXPECT_EQ(sig(c.description), "a");
  // One character more than the description has room for, so the text is refused and not cut.
  c = run({"subtotal v 1 = " + std::string(21, 'd') + " ;"}, "subtotal", 'n');
  EXPECT_EQ(c.st, "E-Subtotal too long");
  EXPECT_TRUE(has(terminal_lines(), "   (Subtotal descriptions cannot exceed 20 characters.)"));
}

TEST_F(CommandFileChoice, FaultsInTheStatements) {
  // Twenty numbers of nine digits in one word, the last one again: the
  // fault lies beyond column 200 of the word.
  std::string long_list;
  // Nine digits and a comma make 10 columns, so 20 numbers fill 200 columns and the repeated
  // number starts in column 201.
  for (int i = 0; i < 20; ++i) long_list += std::to_string(100000000 + i) + ",";
  struct Case {
    std::string line;
    bool all;
    std::string status;
    std::vector<std::string> lines;
    bool reported = true;  // with the statement and its place
  };
  // Seventy zeros in front of a 2 must still read as 2 and so as a duplicate. The range 1 - 4
  // fails at 4, as x has 3 components. The two argument lists of v overlap in component 1, which
  // is (c1,r1).
  const Case cases[] = {
      {"XAC-retained %foo ;", true, "E-Unknown % command", {"  Unknown % command '%foo',."}},
      {"XAC-retained zz ;",
       true,
       "E-Unknown variables",
       {"  'zz' is not one of the variables (linear or levels)."}},
      {"XAC-retained v 2 2 ;",
       true,
       "E- can not find components.",
       {"  Number 2 is duplicated."},
       false},
      {"XAC-retained v " + long_list + "100000000 ;",
       true,
       "E- can not find components.",
       {"  Number 100000000 is duplicated."},
       false},
      {"XAC-retained v 2 " + std::string(70, '0') + "2 ;",
       true,
       "E- can not find components.",
       {"  Number 2 is duplicated."},
       false},
      {"XAC-retained x 1 - 4 ;",
       true,
       "E-Unexpected input in non-recovery mode",
       {"  The number of components nominated (4) is out of range."}},
      {"XAC-retained v 1 v 1 ;",
       true,
       "E-NOTNEW > 0 after CHAI1V called.",
       {"  Some components of 'v' have been specified more than once."}},
      {R"(XAC-retained v(COM,"r1") v("c1",REG) ;)",
       true,
       "E-NOTNEW > 0 after CLCMPA called.",
       {"  Some components of 'v' have been specified more than once."}},
      {"XAC-retained (COM,TRD) ;",
       true,
       "E-Error reading set arguments",
       {" Unknown set name 'TRD'."},
       false},
      {"XAC-retained (REG,REG) ;",
       true,
       "E-None chosen from set specification",
       {"  There are no variables of the form"},
       false},
      {"cumulatively-retained endogenous w ;",
       false,
       "E-Unexpected input in non-recovery mode",
       {"  No components of 'w' are endogenous.", "  (No change made to components of 'w'.)"}},
  };
  for (const Case& c : cases) {
    // Here the candidate flag is enough to tell the keywords apart, because the cases with whole
    // candidates are the ones that use XAC-retained.
    const Choice r = run({c.line}, c.line.substr(0, c.all ? 12 : 32), 'n', c.all);
    EXPECT_EQ(r.st, c.status) << c.line;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has(terminal_lines(), line)) << line << "\n" << terminal_text();
    EXPECT_EQ(has_part(terminal_lines(), "error in Command file statement number"), c.reported)
        << c.line << "\n"
        << terminal_text();
    // The statement is at fault and not the program, so no internal error may be recorded.
    EXPECT_FALSE(qxbas1().internal_error) << c.line;
  }
  // Without the argument tables an argument list cannot be read.
  ArgumentTables none;
  const Choice r = run({"XAC-retained (COM) ;"}, "XAC-retained", 'n', true, 20, &none);
  EXPECT_EQ(r.st, "E-Set or variable info not available");
  EXPECT_TRUE(has(terminal_lines(), "  Set name and/or variable argument info is not available."))
      << terminal_text();
}

}  // namespace
}  // namespace morvick::test
