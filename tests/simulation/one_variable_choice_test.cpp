// Choosing the components of one variable (CAI1V2, CHAI1V) and of the
// variables over given sets (CHSVS).
#include "simulation/one_variable_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/simulation/choice_test.h"
#include "tests/simulation/line_checks.h"

namespace morvick::test {
namespace {

// The four variables of ChoiceTables: v (12, candidates 1, 2, 3, 5 and 9),
// w (12, none), x (3, all) and s (1, all).
class OneVariable : public ChoiceTest {
 protected:
  ChoiceTables m;
  // Where each variable's components start in the flag strings: component 2 of x, the third
  // variable, is at 24 + 2 - 1 = 25, counted from zero.
  std::vector<int32_t> offsets{0, 12, 24, 27};
  // One flag per component in offset order, 12 + 12 + 3 + 1 = 28 in all. The number of 'y' flags
  // in each stretch must agree with cand_counts, so a test that changes one changes the other too.
  std::string cand = std::string("yyynynnnynnn") + std::string(12, 'n') + "yyy" + "y";
  std::vector<int32_t> cand_counts{5, 0, 3, 1};
  std::string chosen = std::string(28, 'n');
  std::vector<int32_t> counts = std::vector<int32_t>(4, 0);
  // Bundles the fixture's tables for one call. The chosen flags and the counts are reached through
  // the fixture's own members, so what a call marks stays there for the next call of the same
  // test.
  ChoiceWork work(std::string_view description = "XAC-retained") {
    return ChoiceWork{.nvar = 4,
                      .names = m.names,
                      .vncp = m.vncp,
                      .offsets = offsets,
                      .type = "endogenous",
                      .description = description,
                      .cand_base = 0,
                      .cand_flags = cand,
                      .cand_check = true,
                      .cand_mark = 'y',
                      .cand_counts = cand_counts,
                      .chosen_base = 0,
                      .chosen_flags = &chosen,
                      .result_counts = counts,
                      .width = 80};
  }
  struct Outcome {
    // The counts start at -1, so that a count that was never set differs from a true zero.
    int32_t var = 0, newly = -1, notnew = -1;
    bool ok = false;
    Status st;
  };
  // Runs CAI1V2 for one variable, with kind 'a' for all its candidates or 's' for the listed
  // component numbers. The description is more than message text: it also decides whether a
  // variable without candidates is accepted.
  Outcome choose(const std::string& name, char kind, std::vector<int32_t> listed = {},
                 std::string_view description = "XAC-retained", bool texts = false) {
    Outcome o;
    const int32_t n = static_cast<int32_t>(listed.size());
    listed.insert(listed.begin(), 0);  // the listed numbers after an offset of 1
    CAI1V2(work(description), name, kind, 'y', 't', o.var, 1, n, listed, o.newly, o.notnew, false,
           {}, texts ? &m.tables : nullptr, StatementPlace{}, o.ok, o.st);
    return o;
  }
};

// The steps build on each other, because the chosen flags and counts are not reset between them;
// only the terminal is cleared.
TEST_F(OneVariable, ChoosingMarksAndReports) {
  // All candidates of v: listed as runs, never as "all components".
  Outcome o = choose("V", 'a');
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.var, 1);
  EXPECT_EQ(o.newly, 5);
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(chosen.substr(0, 12), "yyynynnnynnn");
  EXPECT_TRUE(has_part(terminal_lines(), " (The following components of 'v'")) << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  1-3, 5, 9")) << terminal_text();
  // Components 2 and 2 again: one already chosen, the count unchanged.
  clear_terminal();
  // The repeated 2 is counted once, so notnew is 1 and not 2.
  o = choose("v", 's', {2, 2});
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.notnew, 1);
  EXPECT_EQ(o.newly, 0);
  EXPECT_EQ(counts[0], 5);
  EXPECT_TRUE(has(terminal_lines(), "  (1 of these components were already XAC-retained.)"))
      << terminal_text();
  // Every component of x.
  clear_terminal();
  o = choose("x", 'a');
  EXPECT_TRUE(has_part(terminal_lines(), " (All components of 'x' chosen to be"))
      << terminal_text();
  EXPECT_EQ(chosen.substr(24, 3), "yyy");
  // No candidates, but a subtotal may sum over them.
  clear_terminal();
  // The same request described as "XAC-retained" is refused in the next test; here it succeeds
  // with zero components.
  o = choose("w", 'a', {}, "summed over");
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(has_part(terminal_lines(), " (Zero components of 'w'")) << terminal_text();
}

TEST_F(OneVariable, RefusedItemsChangeNothing) {
  struct Case {
    std::string name;
    char kind;
    std::vector<int32_t> listed;
    bool texts;
    // Lines that must be among those written; other lines may stand beside them.
    std::vector<std::string> lines;
    // Whether the "No change made" line is expected. It is not for an unknown name, where there is
    // no variable to report on.
    bool no_change;
  };
  // The list {1, 2, 3, 1} holds valid numbers, but its length 4 exceeds the 3 components of x, so
  // the length is judged with duplicates still in it. The last two cases differ just in the
  // element texts: with them, component 4 of v is shown as v(c4,r1).
  const Case cases[] = {
      {"zz", 'a', {}, false, {"  'zz' is not one of the variables."}, false},
      {"w",
       'a',
       {},
       false,
       {"  No components of 'w' are endogenous.", "  Hence none can be chosen to be XAC-retained."},
       true},
      {"w", 's', {1}, false, {"  No components of 'w' are endogenous."}, true},
      {"x",
       's',
       {0},
       false,
       {"  Component number 0 chosen is out of range.", "  Variable 'x' only has 3 components."},
       true},
      {"x", 's', {4}, false, {"  Component number 4 chosen is out of range."}, true},
      {"x",
       's',
       {1, 2, 3, 1},
       false,
       {"  The number of components nominated (4) is out of range."},
       true},
      {"v",
       's',
       {4},
       false,
       {"  Component number 4 of variable 'v' is not endogenous",
        "   and so it cannot be chosen to be XAC-retained."},
       true},
      {"v", 's', {4}, true, {"  v(c4,r1) [this is component number 4] is not endogenous"}, true},
  };
  // Recovery mode changes just the status: ok is false and the messages are the same in both
  // modes, but a blank status lets the run go on while the other mode returns an error.
  for (const bool recovery : {true, false}) {
    QXSREC(recovery);
    for (const Case& c : cases) {
      clear_terminal();
      const std::string before = chosen;
      const Outcome o = choose(c.name, c.kind, c.listed, "XAC-retained", c.texts);
      EXPECT_FALSE(o.ok) << c.name;
      EXPECT_EQ(chosen, before);
      for (const std::string& line : c.lines)
        EXPECT_TRUE(has(terminal_lines(), line)) << line << "\n" << terminal_text();
      EXPECT_EQ(has_part(terminal_lines(), " (No change made to components of '"), c.no_change)
          << c.name;
      if (recovery) {
        EXPECT_TRUE(o.st.blank()) << o.st;
      } else {
        EXPECT_EQ(o.st, "E-Unexpected input in non-recovery mode");
      }
    }
  }
  // A refused item is a fault of the input, so even after both rounds the internal error flag is
  // down and no count has moved.
  EXPECT_FALSE(qxbas1().internal_error);
  EXPECT_EQ(counts, std::vector<int32_t>(4, 0));
  // The caller's own faults.
  Outcome o;
  // The kind 'x' is neither 'a' nor 's'. This is reported as an error status of its own, not as a
  // refused item.
  CAI1V2(work(), "v", 'x', 'y', 't', o.var, 0, 0, {}, o.newly, o.notnew, false, {}, nullptr,
         StatementPlace{}, o.ok, o.st);
  EXPECT_EQ(o.st, "E-Unexpected WHICH");
}

TEST_F(OneVariable, ShockedMode) {
  // Shock states of x: not shocked, shocked, not shocked.
  chosen.replace(24, 3, "nyn");
  Outcome o;
  CAI1V2(work("shocked"), "x", 'a', 'a', '?', o.var, 0, 0, {}, o.newly, o.notnew, false, {},
         nullptr, StatementPlace{}, o.ok, o.st);
  EXPECT_TRUE(o.ok) << o.st;
  EXPECT_EQ(chosen.substr(24, 3), "NAN");
  EXPECT_EQ(counts[2], 2);  // the newly shocked ones
  EXPECT_EQ(o.newly, 2);
  EXPECT_TRUE(has_part(terminal_lines(), R"("ashocked")")) << terminal_text();
  // A state that is none of the shock states.
  chosen.replace(24, 3, "nqn");
  CAI1V2(work("shocked"), "x", 'a', 'a', '?', o.var, 0, 0, {}, o.newly, o.notnew, false, {},
         nullptr, StatementPlace{}, o.ok, o.st);
  EXPECT_EQ(o.st, "E-Unexpected SUBSET case 0");
}

TEST_F(OneVariable, VariablesBySets) {
  OrderList order{.record = true, .dvord = std::span<int32_t>(), .length = 0};
  std::vector<int32_t> dvord(4, 0);
  // The order list writes through to this vector, so it must outlive the calls; it has one place
  // for each of the four variables.
  order.dvord = dvord;
  int32_t nchosen = -1;
  Status st;
  // Zero sets asks for variables without arguments. The variable's one-based number, 4 for s, is
  // recorded in the order list.
  CHSVS(work(), m.tables, 0, {}, nchosen, order, 'y', st);
  EXPECT_EQ(nchosen, 1);  // s, not the variables with arguments
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(order.length, 1);
  EXPECT_EQ(dvord[0], 4);
  // (COM,REG) takes v, never w over (REG,COM).
  cand_counts[1] = 12;
  std::fill(cand.begin() + 12, cand.begin() + 24, 'y');
  const std::vector<int32_t> com_reg{1, 2};
  CHSVS(work(), m.tables, 2, com_reg, nchosen, order, 'y', st);
  EXPECT_EQ(nchosen, 1);
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[1], 0);
  // Nothing of that form.
  clear_terminal();
  // A form that no variable has is reported on the terminal but is no failure: the status stays
  // blank and the number chosen is 0.
  const std::vector<int32_t> reg_reg{2, 2};
  CHSVS(work(), m.tables, 2, reg_reg, nchosen, order, 'y', st);
  EXPECT_EQ(nchosen, 0);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(has(terminal_lines(), "  There are no variables of the form")) << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  '(REG,REG)'")) << terminal_text();
}

}  // namespace
}  // namespace morvick::test
