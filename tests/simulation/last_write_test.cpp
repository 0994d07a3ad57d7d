// The last write to a new file (KVLSSW).
#include <functional>
#include <string>
#include <vector>

#include "simulation/pass_plan.h"
#include "tests/simulation/plan_model.h"

namespace morvick::test {
namespace {

// Files: 1 new, 2 old, 3 new.
constexpr int32_t kNew = 1;
constexpr int32_t kOld = 2;
constexpr int32_t kOtherNew = 3;

// Pairs one statement list with the results expected with after_all off and with it on. A write
// that is found gives "wr" and its one-based place in the list, and no such write gives "1 " and
// 0. With after_all on, the answer becomes "eu" and the number of statements plus one, unless an
// extra write goes to a new file, which still wins.
struct LastWriteCase {
  const char* name;
  std::vector<PlanStatement> statements;
  // Statements at the front of the list that belong to the model; those behind them are the extra
  // writes.
  int32_t model_statements;
  std::string code;  // without the after-all flag
  int32_t index;
  // Expected for both settings of after_all. An extra write to an old file leaves it true.
  bool no_extra_write;
  std::string code_after_all;  // with it
  int32_t index_after_all;
};

class LastWriteTest : public PassPlanTest {
 protected:
  void load_statements(const std::vector<PlanStatement>& statements) {
    PlanModel m;
    m.coefficients(3);
    m.files = {"new", "old", "new"};
    m.statements = statements;
    load(m);
  }
};

TEST_F(LastWriteTest, FindsTheLastWriteToANewFile) {
  const std::vector<LastWriteCase> cases = {
      {"no statements", {}, 0, "1 ", 0, true, "eu", 1},
      {"no writes", {rd(1), fm(2, {1})}, 2, "1 ", 0, true, "eu", 3},
      {"the last of the model's writes to new files",
       {wr(1, 'c', kNew), rd(1), wr(2, 'c', kOtherNew), wr(3, 'c', kOld), wr(1, 'c', -1)}, 5,
       "wr", 3, true, "eu", 6},
      {"a write to an old file is never the last", {wr(1, 'c', kOld)}, 1, "1 ", 0, true, "eu", 2},
      {"a write to no file is never the last", {wr(1, 'c', -1)}, 1, "1 ", 0, true, "eu", 2},
      {"a post-simulation write is never the last",
       {wr(1, 'c', kNew), wr(2, 'c', kNew).post()}, 2, "wr", 1, true, "eu", 3},
      {"an extra write to a new file", {wr(1, 'c', kNew), rd(2), wr(2, 'c', kNew)}, 2, "wr", 3,
       false, "wr", 3},
      {"an extra write to an old file", {wr(1, 'c', kNew), wr(2, 'c', kOld)}, 1, "wr", 1, true,
       "eu", 3},
      {"the write number counts writes only: the second write goes to file 3",
       {rd(1), wr(1, 'c', kOld), rd(2), wr(2, 'c', kOtherNew), rd(3)}, 5, "wr", 4, true, "eu",
       6},
  };
  for (const LastWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    load_statements(c.statements);
    for (bool after_all : {false, true}) {
      LastWriteInput in;
      in.model_statements = c.model_statements;
      in.after_all = after_all;
      // The outputs start at values no case expects, and the flag at the opposite of its expected
      // value, so an output the routine leaves unset fails the comparison.
      std::string code = "??";
      int32_t index = -7;
      bool no_extra_write = !c.no_extra_write;
      Status st;
      KVLSSW(in, code, index, no_extra_write, st);
      EXPECT_FALSE(st.failed()) << st;
      EXPECT_EQ(code, after_all ? c.code_after_all : c.code);
      EXPECT_EQ(index, after_all ? c.index_after_all : c.index);
      EXPECT_EQ(no_extra_write, c.no_extra_write);
    }
  }
}

TEST_F(LastWriteTest, PositionsOutsideTheTablesAreCodedChecks) {
  struct Case {
    const char* name;
    std::vector<PlanStatement> statements;
    // Damages the loaded tables; empty when the statement's own file number is already the bad
    // value.
    std::function<void()> spoil;
    std::string status;
  };
  // With three files loaded, 0 and 4 lie just outside the range, while -1 means no file and is
  // accepted by the test above. In the write number case, turning statement 1 from "xx" into "wr"
  // makes the real write count as the second, though the model was loaded with one.
  const std::vector<Case> cases = {
      {"statements beyond their table", {wr(1, 'c', kNew)},
       [] { zxinc5().NUMIG = zxinc5().MMNIG + 1; }, "E--TYPE: 8  POSITION: 180"},
      {"write number beyond its table", {other("xx"), wr(1, 'c', kNew)},
       [] { zxinc5().IGTP.assign(0, "wr"); }, "E--TYPE: 8  POSITION: 181"},
      {"file 0", {wr(1, 'c', 0)}, {}, "E--TYPE: 8  POSITION: 182"},
      {"file beyond its table", {wr(1, 'c', 4)}, {}, "E--TYPE: 8  POSITION: 183"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_statements(c.statements);
    // Calling an empty std::function would throw, so the cases without a spoiler skip this.
    if (c.spoil) c.spoil();
    clear_terminal();
    // Cleared for each case, so that the flag checked below comes from this call and not from an
    // earlier case.
    qxbas1().internal_error = 0;
    LastWriteInput in;
    std::string code(2, ' ');
    int32_t index = 0;
    bool no_extra_write = false;
    Status st;
    KVLSSW(in, code, index, no_extra_write, st);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_TRUE(internal_error());
    ASSERT_FALSE(terminal_lines().empty());
    EXPECT_EQ(trimmed(terminal_lines()).back(), "   (ERROR RETURN FROM ROUTINE: KVLSSW)");
  }
}

}  // namespace
}  // namespace morvick::test
