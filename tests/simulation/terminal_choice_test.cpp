// Choices of components at the terminal: the menu of CHSS with its
// dialogues and the list dialogue CHSSL, answered from a script or from a
// Stored-input file.
#include "simulation/terminal_choice.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "runenv/answers.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/simulation/choice_test.h"
#include "tests/simulation/line_checks.h"

namespace morvick::test {
namespace {

// The index of the first line holding part, or -1.
int find_part(const std::vector<std::string>& lines, const std::string& part) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The variables of ChoiceTables with v (candidates 1, 2, 3, 5, 9), x and s
// endogenous and w exogenous, for the choice "cumulatively-retained
// endogenous".
class TerminalChoiceTest : public ChoiceTest {
 protected:
  ChoiceTables m;
  std::vector<int32_t> cand_counts{5, 0, 3, 1};
  std::vector<int32_t> cand_list{1, 2, 3, 5, 9};
  std::vector<int32_t> counts = std::vector<int32_t>(4, -1);
  std::vector<int32_t> list = std::vector<int32_t>(40, -1);
  std::vector<int32_t> dvord = std::vector<int32_t>(4, 0);
  std::string cand_flags = std::string(28, ' ');
  std::string chosen = std::string(28, ' ');
  PointerList result;
  OrderList order;

  TerminalChoice choice() {
    result = PointerList{.counts = counts, .list = list, .nlist = -1};
    order = OrderList{.record = true, .dvord = dvord, .length = -1};
    return TerminalChoice{.type = "endogenous",
                          .description = "cumulatively-retained endogenous",
                          .nvar = 4,
                          .names = m.names,
                          .vncp = m.vncp,
                          .mmlist_name = "MMLIST",
                          .candidates = {.counts = cand_counts, .list = cand_list, .nlist = 5},
                          .result = &result,
                          .width = 80,
                          .cand_flags = &cand_flags,
                          .chosen_flags = &chosen,
                          .tables = &m.tables,
                          .order = &order};
  }
  struct Outcome {
    int32_t total = -1;
    Status st;
  };
  Outcome run(std::string_view letters, const std::vector<std::string>& answers) {
    for (const std::string& a : answers) type_line(a);
    Outcome o;
    CHSS(choice(), letters, o.total, o.st);
    return o;
  }
};

TEST_F(TerminalChoiceTest, FullAndBriefMenus) {
  QXSREC(true);
  // The default L: the list dialogue, finished at once, is no valid
  // choice; then "A" is taken as "a".
  Outcome o = run("am1fsLw", {"", "f", "A"});
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.total, 9);
  EXPECT_EQ(counts, cand_counts);
  EXPECT_EQ(result.nlist, 5);
  const auto& lines = terminal_lines();
  const int heading = find_part(lines, "CHOICE OF WHICH endogenous VARIABLES YOU WANT");
  const int l = find_part(lines, "   L     LISTS of variables, all or some of whose");
  const int a = find_part(lines, "   a     ALL components of ALL");
  const int mm = find_part(lines, "   m     All endogenous MACRO");
  const int one = find_part(lines, "   1     All components of ONE");
  const int f = find_part(lines, "   f     All components of a FEW");
  const int s = find_part(lines, "   s     SOME components of SOME");
  const int w = find_part(lines, "   w     WHICH are the endogenous variables.");
  EXPECT_TRUE(heading >= 0 && heading < l && l < a && a < mm && mm < one && one < f && f < s &&
              s < w)
      << terminal_text();
  EXPECT_TRUE(has(lines, "  Enter your choice now. ('L' is the default.)"));
  EXPECT_TRUE(has(lines, " This is not a valid choice since there must be at least one."));
  EXPECT_TRUE(has(lines, "    be cumulatively-retained endogenous is 9."));
  EXPECT_EQ(order.length, 3);  // v, x and s in variable order
  // Brief prompts.
  clear_terminal();
  QXSFPR(false);
  o = run("am1fsLw", {"n", "a"});  // not offered: asked again
  EXPECT_TRUE(o.st.blank()) << o.st;
  EXPECT_TRUE(has(terminal_lines(), "  Your choice 'n' is not one of those expected."));
  EXPECT_TRUE(
      has(terminal_lines(), "   L(ists - the default) A(ll) M(acros) 1(one) F(ew) S(ome) W(hich)"))
      << terminal_text();
}

TEST_F(TerminalChoiceTest, WhichMacrosAndFew) {
  QXSREC(true);
  Outcome o = run("am1fsLw", {"w", "a"});
  EXPECT_EQ(o.total, 9);
  EXPECT_TRUE(has(terminal_lines(), "   TOTAL NUMBER OF endogenous VARIABLES IS 9."))
      << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  Just 5 of the 12 components of 'v' -- namely components:"));
  EXPECT_TRUE(has(terminal_lines(), "  1 - 3, 5, 9"));
  EXPECT_TRUE(has(terminal_lines(), "  You will now be asked again to choose the"));
  // No macro: asked again.
  cand_counts[3] = 0;
  clear_terminal();
  o = run("am1fsLw", {"m", "a"});
  EXPECT_EQ(o.total, 8);
  EXPECT_TRUE(has(terminal_lines(), "   None of the endogenous variables are macros."));
  EXPECT_TRUE(has(terminal_lines(), "  Please make your choice again."));
  cand_counts[3] = 1;
  // A few variables: a repetition sends the choice back to the menu.
  clear_terminal();
  o = run("am1fsLw", {"f", "2", "x", "X", "f", "2", "x", "v"});
  EXPECT_TRUE(o.st.blank()) << o.st;
  EXPECT_TRUE(has(terminal_lines(), "    This is a repetition since vector 'x' has"))
      << terminal_text();
  EXPECT_EQ(o.total, 8);
  EXPECT_EQ(order.length, 2);
  EXPECT_EQ(dvord[0], 3);  // in the order typed
  EXPECT_EQ(dvord[1], 1);
  // One variable, whose name is longer than a name can be: refused whole.
  clear_terminal();
  o = run("1", {"x" + std::string(20, 'y'), "x"});
  EXPECT_EQ(o.total, 3);
  EXPECT_TRUE(
      has(terminal_lines(), "  Your input has 21 characters, but at most 15 are accepted here."));
}

TEST_F(TerminalChoiceTest, SomeComponentsOfSomeVariables) {
  QXSREC(true);
  // o (3 components, candidates 1 and 3), p (6, candidates 2 and 5), q (4).
  TextArray names(3, 15);
  names.assign(0, "o");
  names.assign(1, "p");
  names.assign(2, "q");
  m.vncp = {3, 6, 4};
  cand_counts = {2, 2, 4};
  cand_list = {1, 3, 2, 5};
  TerminalChoice c = choice();
  c.nvar = 3;
  c.names = names;
  c.vncp = m.vncp;
  c.candidates.nlist = 4;
  c.tables = nullptr;
  for (const std::string a : {"s", "n", "w", "s", "1", "5", "a"}) type_line(a);
  Outcome o;
  CHSS(c, "am1fsLw", o.total, o.st);
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.total, 5);
  EXPECT_EQ(std::vector<int32_t>(counts.begin(), counts.begin() + 3),
            (std::vector<int32_t>{0, 1, 4}));
  EXPECT_EQ(result.nlist, 1);
  EXPECT_EQ(list[0], 5);
  EXPECT_TRUE(has(terminal_lines(), "  Just 2 of the 6 components of variable 'p' are"))
      << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  2, 5")) << terminal_text();
}

TEST_F(TerminalChoiceTest, ListCommands) {
  QXSREC(true);
  const std::vector<std::string> answers{"?", "? a q",   "?zz", "m x", "n", "a", "a x", "s v",
                                         "4", "1 2 3 5", "c",   "m",   "q", "n", "f"};
  Outcome o = run("L", answers);
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.total, 8);
  EXPECT_EQ(order.length, 3);  // as the commands chose them
  EXPECT_EQ(dvord, (std::vector<int32_t>{3, 1, 4, 0}));
  const auto& lines = terminal_lines();
  EXPECT_TRUE(has(lines, " The commands are:")) << terminal_text();
  EXPECT_TRUE(has(lines, " COMMAND          MEANING"));
  EXPECT_TRUE(has(lines, "  TO CHOOSE ALL endogenous COMPONENTS OF A VARIABLE"));
  EXPECT_TRUE(has(lines, "  Command  q     (for 'QUIT')"));
  EXPECT_TRUE(has(lines, "  There is no command called 'zz'."));
  EXPECT_TRUE(has(lines, "  This is not one of the expected commands."));
  EXPECT_TRUE(has(lines, "  No variables specified. (No change made.)"));
  EXPECT_TRUE(has(lines, "  Just 4 of the 12 components of 'v' -- namely components:"));
  EXPECT_TRUE(has(lines, "  1-3, 5")) << terminal_text();
  EXPECT_TRUE(has(lines, "  Are you sure [y/n] ?"));
  // Quitting brings the menu back; outside recovery mode the run ends.
  clear_terminal();
  QXSREC(false);
  o = run("am1fsLw", {"L", "q"});
  EXPECT_EQ(o.st, "E-Unexpected input in non-recovery mode");
  EXPECT_FALSE(has(terminal_lines(), "  Are you sure [y/n] ?"));
  o = run("L", {"zz"});
  EXPECT_EQ(o.st, "E - Error in non-recovery mode");
}

TEST_F(TerminalChoiceTest, ListItemsWithArguments) {
  QXSREC(true);
  const std::vector<std::string> answers{
      "a (COM,REG) x(RGR)", "a x(REG)", "a (COM,TRD) s", "s v", "2", "1 1", "a v(COM,", "f"};
  Outcome o = run("L", answers);
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.total, 9);  // v's candidates, x, and s after the dropped set list
  const auto& lines = terminal_lines();
  EXPECT_TRUE(has(lines, "  Some components of 'x' have been specified more than once."))
      << terminal_text();
  EXPECT_TRUE(has(lines, " Unknown set name 'TRD'."));
  EXPECT_TRUE(has(lines, "  Number 1 is duplicated."));
  EXPECT_TRUE(has(lines, "  No change made to the variable 'v'.)"));
  EXPECT_TRUE(has(lines, "  Ignoring the rest of this input line."));
  // Outside recovery mode a list that cannot be read ends the run.
  QXSREC(false);
  o = run("L", {"a v(COM,"});
  EXPECT_EQ(o.st, "E-Unexpected input in non-recovery mode");
  EXPECT_FALSE(qxbas1().internal_error);
}

TEST_F(TerminalChoiceTest, ChoicesThatCannotEnd) {
  // Letters that could never end a choice.
  for (const std::string letters : {"", "w", "ax"}) {
    Outcome o = run(letters, {});
    EXPECT_EQ(o.st, "E--UNEXPECTED CHOICE IN GLOBANSCHOICE") << letters;
  }
  // A single "a" or "m" with nothing to choose reads no answer: the turn
  // is not repeated, in recovery mode either.
  QXSREC(true);
  cand_counts = {0, 0, 0, 0};
  for (const std::string letters : {"a", "m"}) {
    Outcome o = run(letters, {});
    EXPECT_EQ(o.st, "E-Unexpected input in non-recovery mode") << letters;
  }
  // A few variables out of none: the dialogue fails, the menu comes back.
  Outcome few = run("fn", {"f", "n"});
  EXPECT_TRUE(few.st.blank()) << few.st;
  EXPECT_TRUE(has(terminal_lines(), "  Please make your choice again."));
  // With "n" offered an empty choice is accepted.
  Outcome o = run("an", {"a"});
  EXPECT_TRUE(o.st.blank()) << o.st;
  EXPECT_EQ(o.total, 0);
  EXPECT_FALSE(qxbas1().internal_error);
}

TEST_F(TerminalChoiceTest, AnswersFromAStoredInputFile) {
  stored_input("f\n2\nx ! the first\nv\n");
  Outcome o = run("am1fsLw", {});
  EXPECT_TRUE(o.st.blank()) << o.st << terminal_text();
  EXPECT_EQ(o.total, 8);
}

}  // namespace
}  // namespace morvick::test
