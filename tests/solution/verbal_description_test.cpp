// The verbal description of a simulation: the summary lines, the lines
// typed from a Stored-input file, and the description read from Command
// files by the Command-file reader.
#include <fstream>
#include <string>
#include <vector>

#include "runenv/answers.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "solution/verbal_description.h"
#include "tests/runenv/start_defaults.h"
#include "tests/solution/run_files_fixture.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {
namespace {

using Lines = std::vector<std::string>;
using Ints = std::vector<int32_t>;

// Starts with Command-file input off, so a test that needs it on switches it on itself.
class VerbalDescription : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    QXSCMF(false);
  }
  // The description's lines in use, without trailing blanks.
  static Lines description() {
    const VERBAL_DESCRIPTION& vd = verbal_description();
    Lines out;
    // Goes by NUMDES, the lines in use, because DESC may hold spare rows as well.
    for (int32_t i = 0; i < vd.NUMDES; ++i)
      out.emplace_back(sig(vd.DESC[static_cast<std::size_t>(i)]));
    return out;
  }
  // Answers come from a Stored-input file holding lines.
  void stored_input(const Lines& lines) { use_stored_input(temp_dir() / "run.sti", lines); }
  // Must stay ahead of how: members are initialised in the order they are declared, and how is
  // built from steps.
  Ints steps{2, 4, 6};
  SolutionSummary how{.method = "gragg", .nsim = 3, .steps = steps};
};

TEST_F(VerbalDescription, SummaryLine) {
  struct Case {
    std::string method;
    Ints steps;
    int32_t subintervals;
    bool automatic;
    std::string line;
  };
  // Subintervals are named when there are 4 but not under automatic accuracy, even with 2.
  // JOHANSEN drops the steps, while the longer name johansenx keeps them. In the last case the
  // opening text takes 20 characters, so 59 of the 70 letters fit and the closing bracket is lost.
  const Case cases[] = {
      {"gragg", {2, 4, 6}, 1, false, "[Solution method is gragg. Steps = 2,4,6.]"},
      {"euler", {3}, 4, false, "[Solution method is euler. Steps = 3. 4 subintervals.]"},
      {"gragg", {6, 8, 10}, 2, true, "[Solution method is gragg. Steps = 6,8,10. Automatic accuracy.]"},
      {"JOHANSEN", {1}, 1, false, "[Solution method is JOHANSEN.]"},
      {"johansenx", {1}, 1, false, "[Solution method is johansenx. Steps = 1.]"},
      // Cut at 79 characters.
      {std::string(70, 'm'), {1}, 1, false,
       ("[Solution method is " + std::string(70, 'm')).substr(0, 79)},
  };
  for (const Case& c : cases) {
    TextArray desc(2, 79);
    int32_t numdes = 0;
    Status st;
    // The first argument is the limit on lines. With a limit of 1 and none in use, the summary
    // takes the only place, and the second call finds no room.
    VBDSCE(1, numdes, desc,
           {.method = fixed(c.method, 80), .nsim = static_cast<int32_t>(c.steps.size()),
            .steps = c.steps, .subintervals = c.subintervals, .automatic_accuracy = c.automatic},
           st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(numdes, 1);
    EXPECT_EQ(std::string(sig(desc[0])), c.line) << c.method;
    // Without a spare line nothing is added.
    VBDSCE(1, numdes, desc, how, st);
    EXPECT_EQ(numdes, 1);
  }
}

TEST_F(VerbalDescription, CommandFileNameLines) {
  QXSCMF(true);
  struct Case {
    std::size_t length;
    int32_t spare;
    Lines lines;
  };
  // "[CMF file: " takes 11 characters. With 67 more and the bracket the line is exactly 79 long;
  // with 68 the bracket moves to a second line. 147 is 68 + 79, which fills two lines and leaves
  // the bracket for a third, so with two spare lines nothing is written.
  const std::string n67(67, 'a'), n68(68, 'b'), n147(147, 'c');
  const Case cases[] = {
      {67, 5, {"[CMF file: " + n67 + "]"}},
      {68, 5, {"[CMF file: " + n68, "]"}},
      {147, 2, {}},
      {147, 3, {"[CMF file: " + n147.substr(0, 68), n147.substr(68, 79), "]"}},
  };
  for (const Case& c : cases) {
    fassign(qxbas1().cmf_name, c.length == 67 ? n67 : c.length == 68 ? n68 : n147);
    TextArray desc(8, 79);
    desc.assign(0, "typed");
    int32_t numdes = 1;
    Status st;
    // The limit counts the typed line and the summary line as well as the spare ones, so the file
    // name lines start at index 2.
    VBDSCE(2 + c.spare, numdes, desc, how, st);
    ASSERT_TRUE(st.blank()) << st;
    Lines got;
    for (int32_t i = 2; i < numdes; ++i) got.emplace_back(sig(desc[static_cast<std::size_t>(i)]));
    EXPECT_EQ(got, c.lines) << c.length << " " << c.spare;
    if (c.length == 67) {
      EXPECT_EQ(sig(desc[2]).size(), 79u);
    }
  }
}

TEST_F(VerbalDescription, TypedLines) {
  struct Case {
    bool full;
    Lines answers, description;
    const char* prompt;
  };
  // The end mark counts in capitals too, but not with blanks before it: "  **end" is kept as a
  // line of the description.
  const Case cases[] = {
      {true, {"first line", "  **end", "**END"}, {"first line", "  **end", "[Solution method is gragg. Steps = 2,4,6.]"},
       "  After the last line is typed, press RETURN and then type"},
      {false, {"**end"}, {"[Solution method is gragg. Steps = 2,4,6.]"}, "  (Type '**end' to end it.)"},
  };
  for (const Case& c : cases) {
    // Starts the run state afresh, so the lines and prompts of one case do not carry over to the
    // next.
    restart();
    set_start_defaults();
    QXSCMF(false);
    QXSFPR(c.full);
    stored_input(c.answers);
    Status st;
    VBDSC(how, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(description(), c.description);
    // The summary line takes the place of the end mark, so the number of rows equals the number of
    // answers: two typed lines and the summary make 3.
    EXPECT_EQ(verbal_description().MMDES, static_cast<int32_t>(c.answers.size()));
    EXPECT_TRUE(has_line(terminal_lines(), c.prompt)) << terminal_text();
    EXPECT_TRUE(has_line(terminal_lines(), "  VERBAL DESCRIPTION")) << terminal_text();
  }
  // The end of the answers before "**end".
  restart();
  set_start_defaults();
  // The answers run out before the end mark, and this must come back as a failure and not as a
  // short description.
  stored_input({"only"});
  Status st;
  VBDSC(how, st);
  EXPECT_TRUE(st.failed());
}

TEST_F(VerbalDescription, FromTheCommandFile) {
  std::string long_line;
  // Ten pieces of 10 characters make 100, too long for a line of 79, so the text has to be
  // wrapped.
  for (int i = 0; i < 10; ++i) long_line += "word" + std::to_string(i) + "     ";
  // The extra blanks inside the keyword check that the statement is still recognised.
  Status st = read_lines({"method = gragg ;", "verbal   description   =  Line one", long_line,
                          "line three ;"});
  ASSERT_TRUE(st.blank()) << st;
  QXSCMF(true);
  fassign(qxbas1().cmf_name, "run.cmf");
  clear_terminal();
  PLVDCF(store(), how, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const VERBAL_DESCRIPTION& vd = verbal_description();
  // The reader wraps the long line of the file: four lines and three spare.
  EXPECT_EQ(vd.MMDES, 7);
  const Lines expected{" Line one",
                       "word0     word1     word2     word3     word4     word5     word6     word7",
                       " word8     word9", "line three",
                       "[Solution method is gragg. Steps = 2,4,6.]", "[CMF file: run.cmf]"};
  Lines got = description();
  // Stops the test on a different count, since the loop below indexes both lists by the size of
  // one.
  ASSERT_EQ(got.size(), expected.size()) << testing::PrintToString(got) << testing::PrintToString(statements());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(sig(got[i]), sig(expected[i])) << i;
  EXPECT_TRUE(has_line(terminal_lines(), "  VERBAL DESCRIPTION IS AS FOLLOWS:")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), " [CMF file: run.cmf]")) << terminal_text();

  // None, and two.
  struct Case {
    Lines cmf;
    const char* status;
    Lines messages;
  };
  const Case cases[] = {
      {{"method = euler ;"}, "E-no verbal description", {"  Verbal description missing."}},
      {{"verbal description = one ;", "verbal description = two ;"},
       "E-Repeated verbal description",
       {"  Found at least two lots of verbal description.", "   This is not allowed."}},
  };
  for (const Case& c : cases) {
    restart();
    st = read_lines(c.cmf);
    ASSERT_TRUE(st.blank()) << st;
    // Cleared after reading, so the messages looked for must come from PLVDCF.
    clear_terminal();
    PLVDCF(store(), how, st);
    EXPECT_EQ(st, c.status);
    for (const std::string& m : c.messages)
      EXPECT_TRUE(has_line(terminal_lines(), m)) << m << "\n" << terminal_text();
  }
}

}  // namespace
}  // namespace morvick::test
