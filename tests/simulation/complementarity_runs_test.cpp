// The complementarity statements and the switch into and out of the
// approximate run: the tolerance statements (KVCPBT) over small Command
// files, the approximate run's closure lists rebuilt from their flags
// (KVCPEP) and the run settings changed in place (KVCPPR).
#include <array>
#include <string>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "simulation/complementarity_options.h"
#include "simulation/complementarity_runs.h"
#include "simulation/run_records.h"
#include "tables/stores.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/simulation/line_checks.h"
#include "tests/support/command_file_support.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// ---- KVCPBT -------------------------------------------------------------------

class ToleranceStatementsTest : public CommandFileTest {
 protected:
  // Three complementarities; the third has a name of the full 20 characters.
  void three_complementarities() {
    Status st;
    // The st check in the next line is a fatal assertion, so the writes to the tables below are
    // reached only when this call has left st blank.
    ZXCOMP_KVALCP('p', 3, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXCOMP& cp = zxcomp();
    cp.NUMCP = 3;
    const std::array<std::string, 3> names{"C1", "CompTwo", "LongComplementarity1"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The name takes 20 characters after a three-character lead, so "C1" gets 18 trailing blanks
      // and the longest name gets none. The "abc" and "zzz" around it would show up in a match or
      // a message if the name were cut at the wrong columns.
      cp.CPCHAR.assign(i, "abc" + names[i] + std::string(20 - names[i].size(), ' ') + "zzz");
      // -1 marks a tolerance nobody has set. Refused statements are expected to leave it in place,
      // which tells an untouched entry from one that received the default.
      cp.CPEACTOL[i] = cp.CPBACTOL[i] = -1.0f;
    }
  }

  // The terminal's lines joined with one blank, each without its leading
  // and trailing blanks (long messages are wrapped).
  std::string joined() const {
    std::string out;
    for (const std::string& l : terminal_lines()) {
      const std::size_t a = l.find_first_not_of(' ');
      // A blank line has no first non-blank character, and substr would throw on npos, so such
      // lines are skipped.
      if (a == std::string::npos) continue;
      out += ' ';
      out += sig(l.substr(a));
    }
    return out;
  }

  // The text from the mark "?" to the end of the statement shown above it.
  std::string marked() const {
    const std::vector<std::string>& lines = terminal_lines();
    // The search starts at the second line because a mark needs a statement line above it.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::size_t q = lines[i].find('?');
      // The mark counts only when it is the first non-blank character of its line, so a question
      // mark inside message text is passed over.
      if (q == std::string::npos || lines[i].find_first_not_of(' ') != q) continue;
      // The column of the mark must also fall inside the line above. If it lies beyond its end,
      // the search goes on with later lines.
      if (q < lines[i - 1].size()) return std::string(sig(lines[i - 1].substr(q)));
    }
    // No case expects this text, so a missing mark makes the comparison fail with a readable value
    // instead of an empty one.
    return "(no mark)";
  }
};

// Each case reads its statements into a fresh store, runs KVCPBT once and compares both tolerance
// arrays, the status and the terminal output. The arrays are checked after a refusal too, because
// what was set before it has to stay.
TEST_F(ToleranceStatementsTest, StatementsSetTheTolerancesOrAreRefused) {
  const float d = 2.0E-5f;
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    std::array<float, 3> expression;
    std::array<float, 3> variable;
    std::string status;
    std::string line;    // the explanation
    std::string marked;  // the statement from the mark on
  };
  // A named statement beats an unnamed one, and an expression or variable statement beats the
  // plain one, whatever the file order. In the second case C1 takes 1.0E-3 for its expression from
  // the named statement, and everything else takes 1.0E-4 from the plain one. Only a clash on the
  // same complementarity is refused: in the C1 case the plain 1.0E-4 is already stored when the
  // variable statement is refused, and the other two names still hold -1 because no defaults are
  // filled in after an error.
  const std::vector<Case> cases = {
      {"no statements", {"cpu = yes ;"}, {d, d, d}, {d, d, d}, "", "", ""},
      {"plain default, named expression",
       {"complementarity expression_tolerance = 1.0E-3 C1 ;", "complementarity tolerance = 1.0E-4 ;"},
       {1.0E-3f, 1.0E-4f, 1.0E-4f},
       {1.0E-4f, 1.0E-4f, 1.0E-4f},
       "",
       "",
       ""},
      {"expression and variable without a name do not conflict",
       {"complementarity variable_tolerance = 2.0E-3 ;",
        "complementarity expression_tolerance = 1.0E-3 ;"},
       {1.0E-3f, 1.0E-3f, 1.0E-3f},
       {2.0E-3f, 2.0E-3f, 2.0E-3f},
       "",
       "",
       ""},
      {"named and unnamed plain do not conflict; the name in another case",
       {"complementarity tolerance = 5.0E-4 comptwo ;", "complementarity tolerance = 1.0E-4 ;",
        "complementarity variable_tolerance = 7.0E-4 LONGCOMPLEMENTARITY1 ;"},
       {1.0E-4f, 5.0E-4f, 1.0E-4f},
       {1.0E-4f, 5.0E-4f, 7.0E-4f},
       "",
       "",
       ""},
      {"plain then variable for C1, in either file order: the variable one is refused",
       {"complementarity variable_tolerance = 2.0E-3 C1 ;", "complementarity tolerance = 1.0E-4 C1 ;"},
       {1.0E-4f, -1.0f, -1.0f},
       {1.0E-4f, -1.0f, -1.0f},
       "E-conflict in setting complementarity tolerance",
       "Complementarity variable_tolerance for complementarity C1 has already been set.",
       "complementarity variable_tolerance = 2.0E-3 C1 ;"},
      {"two expression statements without a name",
       {"complementarity expression_tolerance = 1.0E-3 ;",
        "complementarity expression_tolerance = 3.0E-3 ;"},
       {-1.0f, -1.0f, -1.0f},
       {-1.0f, -1.0f, -1.0f},
       "E-conflict in setting complementarity tolerance",
       "Complementarity expression_tolerance has already been set.",
       "complementarity expression_tolerance = 3.0E-3 ;"},
      {"the long name cut to 9 characters",
       {"complementarity expression_tolerance = 1.0E-3 LongComplementarity1 ;",
        "complementarity tolerance = 3.0E-3 LongComplementarity1 ;"},
       {-1.0f, -1.0f, 3.0E-3f},
       {-1.0f, -1.0f, 3.0E-3f},
       "E-conflict in setting complementarity tolerance",
       "Complementarity expression_tolerance for complementarity LongCompl has already been set.",
       "complementarity expression_tolerance = 1.0E-3 LongComplementarity1 ;"},
      {"the long name cut to 20 characters",
       {"complementarity tolerance = 1.0E-3 LongComplementarity1 ;",
        "complementarity tolerance = 3.0E-3 LongComplementarity1 ;"},
       {-1.0f, -1.0f, 1.0E-3f},
       {-1.0f, -1.0f, 1.0E-3f},
       "E-conflict in setting complementarity tolerance",
       "Complementarity tolerance for complementarity LongComplementarity1 has already been set.",
       "complementarity tolerance = 3.0E-3 LongComplementarity1 ;"},
      {"a value that is no number",
       {"complementarity tolerance = abc C1 ;"},
       {-1.0f, -1.0f, -1.0f},
       {-1.0f, -1.0f, -1.0f},
       "E-real value complementarity tolerance not valid",
       "Expected real value for complementarity tolerance",
       "abc C1 ;"},
      {"a name not in the model",
       {"complementarity expression_tolerance = 1.0E-3 C9 ;"},
       {-1.0f, -1.0f, -1.0f},
       {-1.0f, -1.0f, -1.0f},
       "E-Complementarity name not found",
       "Complementarity name \"C9\" not in model",
       " C9 ;"},  // the mark just after the value word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    three_complementarities();
    Status st = read_lines(c.statements);
    ASSERT_TRUE(st.blank()) << st;
    // Cleared after the statements are read, so the text searched below comes from KVCPBT alone.
    clear_terminal();
    KVCPBT(true, store(), st);
    EXPECT_EQ(status_of(st), c.status);
    const ZXCOMP& cp = zxcomp();
    for (std::size_t i = 0; i < 3; ++i) {
      // Exact comparison is intended: the value read from the statement must be the same float as
      // the literal in the case.
      EXPECT_EQ(cp.CPEACTOL[i], c.expression[i]) << i;
      EXPECT_EQ(cp.CPBACTOL[i], c.variable[i]) << i;
    }
    if (!c.status.empty()) {
      // The explanation may be wrapped over several terminal lines, so it is looked for in the
      // joined text, while the status must stand on a line of its own.
      EXPECT_NE(joined().find(c.line), std::string::npos) << terminal_text();
      EXPECT_EQ(marked(), c.marked) << terminal_text();
      EXPECT_TRUE(has_line(terminal_lines(), "   (" + c.status + ")")) << terminal_text();
    }
    // A mistake in the user's statements must not be recorded as an internal error, so this holds
    // for the refused cases as well.
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
}

TEST_F(ToleranceStatementsTest, WithoutACommandFileEveryToleranceIsTheDefault) {
  three_complementarities();
  Status st;
  // With false as the first argument no statements are looked at, and both arrays must change from
  // -1 to the default for all three entries.
  KVCPBT(false, store(), st);
  ASSERT_TRUE(st.blank()) << st;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(zxcomp().CPEACTOL[i], 2.0E-5f);
    EXPECT_EQ(zxcomp().CPBACTOL[i], 2.0E-5f);
  }
}

// ---- KVCPEP -------------------------------------------------------------------

struct ListsFixture {
  // Component counts of three variables, 3 + 2 + 4 = 9, which is why the flag strings below have
  // nine characters and the lists nine places.
  std::vector<int32_t> ncp{3, 2, 4};
  // -9 can never be a count, so an entry that KVCPEP fails to write is noticed. The members are
  // initialised in order of declaration, so ex must stay ahead of end and sh, which copy it.
  std::vector<int32_t> ex = std::vector<int32_t>(3, -9), end = ex, sh = ex;
  std::vector<int32_t> exlst = std::vector<int32_t>(9, 0), endlst = exlst, shlst = exlst;
  // The returned lists write into this fixture's vectors, so the fixture has to outlive them. The
  // lengths nexlst, nendlst and nshlst live in the returned object itself, and the tests therefore
  // read results from both places.
  ClosureLists lists(int32_t room) {
    return ClosureLists{.ncvc = 3, .cvcncp = ncp, .mmlist = room, .excmp = ex, .endcmp = end,
                        .shcomp = sh, .exlst = exlst, .endlst = endlst, .shlst = shlst};
  }
};

class ApproximateClosureTest : public MorvickTest {};

TEST_F(ApproximateClosureTest, ListsComeFromTheFlags) {
  ListsFixture f;
  ClosureLists l = f.lists(9);
  Status st;
  // Variable 2 is uniform in both strings: counts only, no list entries.
  KVCPEP("xnx" "xx" "nnnn", "nyn" "yy" "nnnn", l, st);
  ASSERT_TRUE(st.blank()) << st;
  // Variable 1 has flags "xnx", giving 2 exogenous and 1 endogenous, and its shock flags "nyn"
  // give 1 shocked. Variable 3 is all 'n' in both strings, so it has 4 endogenous and nothing
  // else.
  EXPECT_EQ(f.ex, (std::vector<int32_t>{2, 2, 0}));
  EXPECT_EQ(f.end, (std::vector<int32_t>{1, 0, 4}));
  EXPECT_EQ(f.sh, (std::vector<int32_t>{1, 2, 0}));
  // Two entries, not four: the two exogenous components of variable 2 appear in its count only.
  // The entries are numbered from 1, so "xnx" yields 1 and 3.
  EXPECT_EQ(l.nexlst, 2);
  EXPECT_EQ(f.exlst[0], 1);
  EXPECT_EQ(f.exlst[1], 3);
  EXPECT_EQ(l.nendlst, 1);
  EXPECT_EQ(f.endlst[0], 2);
  EXPECT_EQ(l.nshlst, 1);
  EXPECT_EQ(f.shlst[0], 2);
}

TEST_F(ApproximateClosureTest, FaultsAreReported) {
  struct Case {
    const char* xflags;
    const char* sflags;
    int32_t room;
    std::string status;
    bool internal;
  };
  // The flag letters are case-sensitive, and each string has its own alphabet: 'X' is refused
  // among the closure flags and 'x' among the shock flags. In the last case variables 1 and 3 are
  // both mixed, so the lists would need 4 places for 'n' and 3 for 'x' against a room of 2.
  const Case cases[] = {
      {"xnX" "xx" "nnnn", "nnn" "nn" "nnnn", 9, "E-Unexpected CPXNAP character X", true},
      {"xnx" "xx" "nnnn", "nnn" "nx" "nnnn", 9, "E-Unexpected CPSHAP character x", true},
      // Three endogenous entries do not fit in a list of room 2.
      {"nxn" "xx" "nxnx", "nnn" "nn" "nnnn", 2, "E-Parameter value problem", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xflags);
    ListsFixture f;
    ClosureLists l = f.lists(c.room);
    Status st;
    KVCPEP(c.xflags, c.sflags, l, st);
    EXPECT_EQ(status_of(st), c.status);
    EXPECT_EQ(qxbas1().internal_error != 0, c.internal);
    EXPECT_TRUE(has_line(terminal_lines(), "   (" + c.status + ")")) << terminal_text();
  }
}

// ---- KVCPPR -------------------------------------------------------------------

class RunSwitchTest : public MorvickTest {
 protected:
  // The user's run: steps 2, 4 and 6, extrapolated (four calculations, the
  // last one pass), automatic accuracy, writes and displays.
  ComplementarityRunSettings user() const {
    ComplementarityRunSettings s;
    s.method = "gragg ";
    s.nsteps = 3;
    s.steps = {2, 4, 6};
    s.calculations = 4;
    s.final_one_pass = true;
    s.auto_accuracy = true;
    s.first_calculation = true;
    s.writes = true;
    s.displays = true;
    return s;
  }
  void SetUp() override {
    MorvickTest::SetUp();
    user_records();
  }
  // CPUserMethod, CPIN1 and CPUserAutoAcc as the main program copies them.
  void user_records() {
    // These records stand apart from the settings object, which KVCPPR overwrites for the
    // approximate run. They must agree with user(), since the accurate run is expected to bring
    // the same values back.
    cpch1() = "gragg ";
    cpin1() = {.user_calculations = 3, .user_steps = {2, 4, 6}};
    cplog4() = true;
  }
};

TEST_F(RunSwitchTest, ApproximateRunSettings) {
  struct Case {
    const char* what;
    ComplementarityRunInputs in;
    int32_t steps;
    int32_t calculations;
    bool writes;
    bool displays;
  };
  // The total of 12 is 2 + 4 + 6, replaced by approx_steps when that is given. When no accurate
  // run follows, the approximate run is the only one, so it keeps the four calculations, the
  // writes and the displays. Otherwise calculations drop to 1, and writes and displays stay on
  // only through the all-steps switches.
  const Case cases[] = {
      {"user's total", {}, 12, 1, false, false},
      {"approximate-run steps", {.approx_steps = 5}, 5, 1, false, false},
      {"no accurate run follows", {.no_accurate_run = true}, 12, 4, true, true},
      {"writes and displays at all steps",
       {.displays_all_steps = true, .terminal_writes_all_steps = true}, 12, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // KVCPPR changes the settings in place, so each case starts from a new copy.
    ComplementarityRunSettings s = user();
    Status st;
    KVCPPR("approx", c.in, s, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(s.method, "euler ");
    EXPECT_EQ(s.nsteps, 1);
    EXPECT_EQ(s.steps[0], c.steps);
    EXPECT_EQ(s.calculations, c.calculations);
    EXPECT_FALSE(s.auto_accuracy);
    EXPECT_FALSE(s.final_one_pass);
    EXPECT_TRUE(s.first_calculation);
    EXPECT_EQ(s.writes, c.writes);
    EXPECT_EQ(s.displays, c.displays);
    EXPECT_TRUE(has_line(terminal_lines(), "  ===> Beginning approximate complementarity run (" +
                                               std::to_string(c.steps) + "-step Euler)."))
        << terminal_text();
  }
}

TEST_F(RunSwitchTest, FirstSubintervalRefusalsLaterSubintervalsUseTheSavedTotal) {
  struct Case {
    ComplementarityRunInputs in;
    std::string status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{.existing_equations_and_bcv = true},
       "E-Using old Eq/BCV not allowed with complementarities",
       {"  %% Cannot use existing Equations and BCV file", "    when model contains complementarities."}},
      {{.levels_results = false},
       "E-Ignoring levels results not allowed with complementarities",
       {"  %% You must calculate levels results", "    when model contains complementarities.",
        "   Remove \"levels results = no ;\" statement from CMF file."}},
  };
  for (const Case& c : cases) {
    ComplementarityRunSettings s = user();
    Status st;
    KVCPPR("approx", c.in, s, st);
    EXPECT_EQ(status_of(st), c.status);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has_line(terminal_lines(), line)) << line << "\n" << terminal_text();
    // Both refusals concern what the user asked for, so neither may count as an internal error.
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
  // First subinterval saves 12; on the second both faults pass unchecked
  // and the saved total is used although the settings now say 1 step.
  SetUp();
  // SetUp was run again above so that this part starts from fresh records, not from those the two
  // refused calls left behind.
  ComplementarityRunSettings s = user();
  Status st;
  KVCPPR("approx", {}, s, st);
  ASSERT_TRUE(st.blank()) << st;
  // A total taken from the settings would now be 1, so the 12 expected at the end can only come
  // from the saved value.
  s.steps = {1, 0, 0};
  KVCPPR("approx",
         {.levels_results = false, .existing_equations_and_bcv = true, .subinterval_entries = 2},
         s, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(s.steps[0], 12);
}

TEST_F(RunSwitchTest, AccurateRestoresTheUserSettings) {
  ComplementarityRunSettings s = user();
  Status st;
  KVCPPR("approx", {}, s, st);
  ASSERT_TRUE(st.blank()) << st;
  clear_terminal();
  // The word is passed with trailing blanks, which must not matter. The settings handed in are
  // those the approximate run left, so the user's values have to be restored from elsewhere.
  KVCPPR("accurate  ", {}, s, st);
  ASSERT_TRUE(st.blank()) << st;
  const ComplementarityRunSettings u = user();
  EXPECT_EQ(s.method, u.method);
  EXPECT_EQ(s.nsteps, 3);
  EXPECT_EQ(s.steps, u.steps);
  EXPECT_EQ(s.calculations, 4);
  EXPECT_TRUE(s.final_one_pass);
  EXPECT_TRUE(s.auto_accuracy);
  EXPECT_TRUE(s.writes);
  EXPECT_TRUE(s.displays);
  // The one setting that does not return to the user's value: it is true in user() and must be
  // false once the accurate run begins.
  EXPECT_FALSE(s.first_calculation);
  EXPECT_TRUE(has_line(terminal_lines(), "  ===> Beginning accurate complementarity calculation."))
      << terminal_text();

  // One letter too many: the whole word has to match, not just its first six characters. An
  // unknown word is the caller's mistake, hence the internal error expected below.
  KVCPPR("approxx", {}, s, st);
  EXPECT_EQ(status_of(st), "E-Unexpected WHICH");
  EXPECT_NE(qxbas1().internal_error, 0);
}

}  // namespace
}  // namespace morvick::test
