// The complementarity stages of a subinterval (KVCPSC) on synthetic tables
// (tests/simulation/complementarity_tables.h): bounds and value sources,
// the element order, the closure checks, what errors mean for the run, the
// accurate run's closure and shocks on the shock work file, and the CPINFO
// arrays on the SLC file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/real_finders.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/complementarity_changes.h"
#include "simulation/complementarity_states.h"
#include "simulation/run_records.h"
#include "solution/shock_work_file.h"
#include "tables/run_file_records.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/complementarity_tables.h"
#include "tests/simulation/line_checks.h"

namespace morvick::test {
namespace {

// Drives KVCPSC through its actions on small tables and checks states, closure, shocks, statuses
// and messages. A test fills the values (rcmem for current, ucmem for updated, levels for the
// start) and the global complementarity table, then builds a call with t.call(), adjusts its
// fields and runs it. Results come back through the terminal text, the global records and the
// fixture's arrays. A state is 1 where X - E lies below the lower bound, 3 where it lies above the
// upper bound and 2 otherwise. The global table outlives a call, so loops that change it set it
// again per case.
class ComplementarityChanges : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    ComplementarityTablesFixture::complementarities(1, st);
    ASSERT_TRUE(st.blank()) << st;
    cplog5() = true;
    cplog6() = true;
  }

  // Strips the indent of the terminal lines, skips blank ones and joins the rest with single
  // blanks. A message wrapped over several lines can then be searched for as one sentence,
  // wherever the breaks fall.
  std::string joined() const {
    std::string out;
    for (const std::string& l : terminal_lines()) {
      const std::size_t a = l.find_first_not_of(' ');
      if (a == std::string::npos) continue;
      out += ' ';
      out += sig(l.substr(a));
    }
    return out;
  }
  bool says(const std::string& text) const { return joined().find(text) != std::string::npos; }

  // For calls whose fields a test has changed; the overload below takes the fixture's call for an
  // action as it is.
  void run(ComplementarityCall k, Status& st) { KVCPSC(k, st); }
  void run(std::string_view action, Status& st) { KVCPSC(t.call(action), st); }

  // The pre-step states that "rep-states" lists, one digit per line.
  std::string listed_states() const {
    std::string out;
    for (const std::string& l : terminal_lines()) {
      const std::size_t p = l.find("Pre-step state is ");
      // The searched text is 18 characters long, so p + 18 is the state digit itself. Three
      // elements in states 1, 2 and 2 give "122".
      if (p != std::string::npos) out += l[p + 18];
    }
    return out;
  }

  // Separates two kinds of failure: a fault in the user's closure or element order must leave this
  // at 0, while bad table entries or call arguments must set it.
  static int32_t internal_errors() { return ctx().part<QXBAS1>().internal_error; }

  ComplementarityTablesFixture t;
};

// ---- Bounds and where the values come from -------------------------------------

TEST_F(ComplementarityChanges, BoundsOfEachKind) {
  // Current values: X (0, 0.5, 2), E (1, 0, 0), so D = (-1, 0.5, 2).
  using F = ComplementarityTablesFixture;
  struct Case {
    std::string text;
    int32_t lower_cs, upper_cs;
    std::string states;  // or the status
  };
  // X - E is (-1, 0.5, 2). Against a lower bound of 1 that gives 1, 1, 2. Against LB (-2, 0.5, 3)
  // it gives 2, 2, 1, where 0.5 equals its bound and counts as inside. An upper bound of 0.25
  // gives 2, 3, 3, and the bounds 0 and 1 together give 1, 2, 3. The first letter of the kind text
  // says which bounds exist; the next two are the kinds of the lower and the upper bound.
  const std::vector<Case> cases = {
      {F::text("Ls", "C1", "0.0"), 0, 0, "122"},
      {F::text("Ls", "C1", "1.0"), 0, 0, "112"},
      {F::text("La", "C1"), 3, 0, "221"},        // LB (-2, 0.5, 3), an ordinary coefficient
      {F::text("La", "C1"), 4, 0, "112"},        // BL (0, 1, 1), the levels of b
      {F::text("Uzs", "C1", "", "0.25"), 0, 0, "233"},  // the lower kind is not read
      {F::text("Bss", "C1", "0.0", "1.0"), 0, 0, "123"},
      {F::text("Ls", "C1", "abc"), 0, 0, "E-Error converting LB to real"},
      {F::text("U s", "C1", "", "1.0x"), 0, 0, "E-Error converting UB to real"},
      {F::text("Lq", "C1"), 0, 0, "E-Unexpected CPLBT0 q"},
      {F::text("B q", "C1"), 0, 0, "E-Unexpected CPLBT0"},  // a blank kind
      {F::text("Bsq", "C1", "0"), 0, 0, "E-Unexpected CPUBT0 q"},
      {F::text("La", "C1"), 9, 0, "E-Unexpected CSDIF for lower bound"},
      {F::text("Usa", "C1"), 0, 9, "E-Unexpected CSDIF for upper bound"},
  };
  t.set(t.rcmem, 1, {0.0f, 0.5f, 2.0f});
  t.set(t.rcmem, 2, {1.0f, 0.0f, 0.0f});
  t.set(t.rcmem, 3, {-2.0f, 0.5f, 3.0f});
  t.set(t.rcmem, 4, {0.0f, 1.0f, 1.0f});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // listed_states() collects digits from the whole terminal, so lines left from the case before
    // would put extra digits in front.
    clear_terminal();
    // Words 5 and 6 name the coefficients behind the lower and the upper bound, with 0 for a bound
    // given as a number. Starting from the defaults keeps a coefficient of the case before out of
    // this one.
    std::array<int32_t, 9> words = F::kDefaultWords;
    words[5] = k.lower_cs;
    words[6] = k.upper_cs;
    F::complementarity(1, k.text, words);
    Status st;
    run("rep-states", st);
    // The states column doubles as the expected status; with an E- text there is no list of states
    // to compare.
    if (k.states.starts_with("E-")) {
      EXPECT_EQ(status_of(st), k.states);
      EXPECT_EQ(internal_errors(), 1);
      continue;
    }
    ASSERT_EQ(status_of(st), "") << joined();
    EXPECT_EQ(listed_states(), k.states) << joined();
  }
  // The texts around the list.
  EXPECT_TRUE(says("In order to analyse this singularity problem, you may need to know the "
                   "effective closure. Because complementarity state changes affect this, below "
                   "we list the pre-step states for all complementarities."));
}

TEST_F(ComplementarityChanges, RepStatesTexts) {
  Status st;
  // E is 1 for c1 alone, which pulls X - E below the bound there; the other two elements stay in
  // state 2.
  t.set(t.rcmem, 2, {1.0f, 0.0f, 0.0f});
  run("rep-states", st);
  ASSERT_EQ(status_of(st), "");
  EXPECT_TRUE(says("Complementarity C1(c1): Pre-step state is 1. Complementarity C1(c2): "
                   "Pre-step state is 2. Complementarity C1(c3): Pre-step state is 2."))
      << joined();
  EXPECT_TRUE(says("End of pre-step state information which you may need in order to analyse "
                   "this singularity problem. ** Earlier fatal error because LHS matrix is "
                   "singular. Search the LOG file from the top looking for \"singular\" in order "
                   "to find the start of this very long error message. **"))
      << joined();
}

// Over a subset in the order of its set and a second set: the components'
// positions in X2(COM,REG) are (c1,r1) 1, (c3,r1) 3, (c1,r2) 4, (c3,r2) 6.
TEST_F(ComplementarityChanges, PositionsOverTwoSetsWithASubset) {
  using F = ComplementarityTablesFixture;
  F::complementarity(1, F::text("Ls", "C2", "3.5"), {7, 8, 7, 8, 9, 0, 0, 0, 0});
  // The values equal their positions, so with the bound at 3.5 the states show which positions
  // were used: 1 and 3 lie below it and give state 1, 4 and 6 lie above it and give state 2.
  // Taking the positions 1 to 4 in a row would give 1, 1, 1, 2 instead.
  t.set(t.rcmem, 7, {1, 2, 3, 4, 5, 6});
  Status st;
  run("rep-states", st);
  ASSERT_EQ(status_of(st), "") << joined();
  EXPECT_TRUE(says("Complementarity C2(c1,r1): Pre-step state is 1. Complementarity C2(c3,r1): "
                   "Pre-step state is 1. Complementarity C2(c1,r2): Pre-step state is 2. "
                   "Complementarity C2(c3,r2): Pre-step state is 2."))
      << joined();
}

TEST_F(ComplementarityChanges, ElementOrderOfASubsetIsRefused) {
  using F = ComplementarityTablesFixture;
  // Over SUBR (c3, c1): X's positions come out 3, 1.
  F::complementarity(1, F::text("Ls", "C3", "0"), {1, 6, 1, 10, 11, 0, 0, 0, 0});
  Status st;
  run("rep-states", st);
  // Positions 3, 1 run backwards, unlike 1, 3, 4, 6 in the test above. The user can reorder the
  // subset, so this is an error status without an internal error, and it must come before a state
  // is listed.
  EXPECT_EQ(status_of(st), "E-Element order problem for a Complementarity");
  EXPECT_EQ(internal_errors(), 0);
  EXPECT_TRUE(says("%% Complementarity \"C3\". The Complementarity statement ranges over 1 sets. "
                   "The Complementarity Variable \"XL\" has 1 arguments. For at least one of "
                   "these 1 sets, the elements are not in the same order as the elements of the "
                   "corresponding argument of the Complementarity Variable \"XL. Unfortunately, "
                   "this is not allowed."))
      << joined();
  EXPECT_TRUE(says("[See")) << joined();
  EXPECT_TRUE(says("[However, it should be easy for you to change the order of the elements in "
                   "the relevant subset.]"));
  EXPECT_FALSE(says("Pre-step state"));
}

// ---- The closure at the end of step 1 -------------------------------------------

TEST_F(ComplementarityChanges, ClosureChecksAtTheFirstStep) {
  struct Case {
    const char* what;
    std::function<void(ComplementarityTablesFixture&)> closure;
    std::vector<std::string> messages;
  };
  // The message counts 1 component because x(c2) alone is exogenous; e and d are wrong as a whole,
  // which makes 3 in their messages.
  const std::string x_exo =
      "%% Complementarity C1. All components of the variable x relevant to this complementarity "
      "must be endogenous. However, 1 such components are exogenous.";
  const std::string e_exo =
      "%% Complementarity C1. All components of the complementarity expression variable e must "
      "be endogenous. However, 3 components are exogenous.";
  const std::string d_shocked =
      "%% Complementarity C1. No components of the complementarity dummy variable d can be "
      "shocked. However, 3 components are shocked.";
  // The count arrays are indexed by variable: 0 for x, 1 for e, 2 for d. A partly exogenous
  // variable also needs its component numbers in exlst, here 2 for c2, while a count of 3 covers a
  // whole variable. The last case breaks the three rules at once and expects three messages, so
  // the checks must not stop at the first fault.
  const std::vector<Case> cases = {
      {"x(c2) exogenous",
       [](ComplementarityTablesFixture& f) {
         f.excmp[0] = 1;
         f.endcmp[0] = 2;
         f.exlst[0] = 2;
       },
       {x_exo}},
      {"e exogenous", [](ComplementarityTablesFixture& f) { f.excmp[1] = 3; }, {e_exo}},
      {"d shocked", [](ComplementarityTablesFixture& f) { f.shcomp[2] = 3; }, {d_shocked}},
      {"all three",
       [](ComplementarityTablesFixture& f) {
         f.excmp[0] = 1;
         f.exlst[0] = 2;
         f.excmp[1] = 3;
         f.shcomp[2] = 3;
       },
       {x_exo, e_exo, d_shocked}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_terminal();
    // The closures change the fixture's arrays in place; a fresh fixture keeps the faults of one
    // case out of the next.
    t = ComplementarityTablesFixture{};
    k.closure(t);
    // A state change that KVCPS1 would report.
    t.set(t.ucmem, 2, {1.0f, 1.0f, 1.0f});
    t.set(t.rcmem, 1, {1.0f, 1.0f, 1.0f});
    Status st;
    ComplementarityCall call = t.call("end-step");
    // The closure is checked at the end of step 1; at the end of this test a wrong closure passes
    // with step 2.
    call.step = 1;
    run(call, st);
    EXPECT_EQ(status_of(st), "E-Problem with closure/shocks and complementarities");
    for (const std::string& m : k.messages) EXPECT_TRUE(says(m)) << m << "\n" << joined();
    EXPECT_EQ(says("However,"), true);
    // The closure error has to end the call before state changes are reported, although the values
    // set above would produce some.
    EXPECT_FALSE(says("State change"));
    EXPECT_EQ(internal_errors(), 0);
  }
  // Step 2 checks nothing.
  clear_terminal();
  t = ComplementarityTablesFixture{};
  // The same fault as in the "e exogenous" case, which step 1 refuses.
  t.excmp[1] = 3;
  ComplementarityCall call = t.call("end-step");
  call.step = 2;
  cpdbl2().step_fraction = 0.5;
  Status st;
  run(call, st);
  EXPECT_FALSE(st.failed()) << st;
}

// ---- Internal errors ---------------------------------------------------------------

TEST_F(ComplementarityChanges, InternalErrors) {
  using F = ComplementarityTablesFixture;
  struct Case {
    const char* status;
    std::function<void(ComplementarityCall&)> arrange;
  };
  // The nine words hold, in order, the coefficients of X and E, the variables x, e and d, the
  // coefficients of the lower and upper bound, and the variables of those bounds. The second case
  // puts variable 6 in the place of e, the third in the place of the lower bound's variable. The
  // fourth pairs coefficient 7, which has two arguments, with partners that have one.
  const std::vector<Case> cases = {
      {"E-Unexpected ACTION", [](ComplementarityCall& k) { k.action = "start"; }},
      {"E-Var assoc with complementarity not in condensed",
       [](ComplementarityCall&) { F::complementarity(1, F::text("Ls", "C1", "0"), {1, 2, 1, 6, 3, 0, 0, 5, 0}); }},
      {"E-Var assoc with complementarity not in condensed",
       [](ComplementarityCall&) { F::complementarity(1, F::text("La", "C1"), {1, 2, 1, 2, 3, 4, 0, 6, 0}); }},
      {"E-ADCIM problem",
       [](ComplementarityCall&) { F::complementarity(1, F::text("Ls", "C1", "0"), {7, 2, 1, 2, 3, 0, 0, 5, 0}); }},
      {"E-DRCMEM too small",
       [](ComplementarityCall& k) {
         // The lower bound has to come from LB for this case, since a bound given as a number
         // needs no room in the coefficient memory. A limit of 8 then leaves out the last of LB's
         // three values.
         F::complementarity(1, F::text("La", "C1"), {1, 2, 1, 2, 3, 3, 0, 5, 0});
         k.DRCMEM = 8;  // LB takes 7 to 9
       }},
      {"E-ACDIM=7 so cannot write CPINFO to SLC file",
       [](ComplementarityCall&) { F::complementarity(1, F::text("Ls", "C7", "0"), {10, 11, 13, 14, 15, 0, 0, 0, 0}); }},
  };
  F::extrapolated(t.ucmem);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.status);
    // Set back so that a mark left by the case before cannot meet the check for 1.
    ctx().part<QXBAS1>().internal_error = 0;
    Status st;
    // Restores the default table, which the arrange step of the case before may have overwritten.
    // The arrange step then has to follow both this and t.call(), as it changes either the table
    // or the call.
    ComplementarityTablesFixture::complementarities(1, st);
    ComplementarityCall call = t.call("end");
    // The last case expects its ACDIM error even with this switch off. Its seven dimensions leave
    // no room on the file, because the CPINFO array adds one for the kind of value: one set gives
    // an array of two dimensions.
    call.cpinfo = false;
    k.arrange(call);
    st.clear();
    run(call, st);
    EXPECT_EQ(status_of(st), k.status);
    EXPECT_EQ(internal_errors(), 1);
  }
  EXPECT_TRUE(says("A variable associated with a complementarity is not in the condensed system."));
}

// ---- "end-subint" and "end": what errors mean for the run ----------------------

TEST_F(ComplementarityChanges, SummaryHeadingAfterTheAccurateRun) {
  struct Case {
    int32_t subintervals;
    bool may_shrink;
    bool heading;
  };
  // The subinterval gets its own summary when there are two subintervals or when its length may
  // still shrink. With a single fixed one the subinterval is the whole simulation, and both the
  // heading and the line about no changes are left out.
  const Case cases[] = {{1, false, false}, {2, false, true}, {1, true, true}};
  // The stored states are 2 and x is 1 at the start as well as at the end, so nothing changes and
  // the summary has to say so.
  zxcomp().CPCST = {'2', '2', '2'};
  t.set(t.rcmem, 1, {1.0f, 1.0f, 1.0f});
  ComplementarityTablesFixture::extrapolated(t.rcmem);
  t.levels = std::vector<float>(23, 0.0f);
  t.levels[0] = t.levels[1] = t.levels[2] = 1.0f;
  for (const Case& k : cases) {
    clear_terminal();
    ComplementarityCall call = t.call("end-subint");
    call.subintervals = k.subintervals;
    call.may_shrink = k.may_shrink;
    Status st;
    run(call, st);
    EXPECT_EQ(status_of(st), "");
    EXPECT_EQ(says("Summary of state changes after accurate run for this subinterval:"), k.heading);
    EXPECT_EQ(says("[Are no state changes.]"), k.heading);
    EXPECT_TRUE(says("[Processing complementarity C1.]"));
  }
}

TEST_F(ComplementarityChanges, ErrorsStopWarnOrShrink) {
  struct Case {
    const char* what;
    bool may_shrink, approx_done, fatal, keep_solution;
    std::string status;
    std::vector<std::string> lines;
    bool accepted;
    int warnings;
  };
  const std::string advice =
      "You should remove the statement \"complementarity do_approx_run = no ;\" from your Command "
      "file and then rerun the simulation.";
  // Shrinking wins over the other switches: the status stays blank and the solution is not
  // accepted, even with fatal set. Otherwise fatal chooses between an E- status and a W- status
  // with one more warning, and approx_done chooses the wording. The note on keeping the Solution
  // file belongs to the accurate run after an approximate one, so the fifth case sets
  // keep_solution and still expects no note.
  const std::vector<Case> cases = {
      {"shrink", true, true, true, true, "",
       {"[Because of errors reported earlier, will reduce subinterval length.]"}, false, 0},
      {"stop, keep", false, true, true, true, "E-Problem with accurate simulation",
       {"%% Stopping because of errors reported earlier with the accurate complementarity "
        "simulation.",
        "[Keeping Solution file to help you anlayse the problem.]"},
       true, 0},
      {"stop", false, true, true, false, "E-Problem with accurate simulation",
       {"%% Stopping because of errors reported earlier"}, true, 0},
      {"warn", false, true, false, false, "W-Problem with accurate simulation",
       {"%%WARNING. Not stopping despite errors noted earlier with the accurate complementarity "
        "simulation."},
       true, 1},
      {"no approximate run, stop", false, false, true, true,
       "E-Need to do approx and accurate runs",
       {"%% Stopping because of state changes reported earlier. %% " + advice}, true, 0},
      {"no approximate run, warn", false, false, false, false,
       "W-Need to do approx and accurate runs",
       {"%%WARNING Not stopping despite state changes noted earlier %% Maybe you should remove "
        "the statement \"complementarity do_approx_run = no ;\" from your Command file and then "
        "rerun the simulation."},
       true, 1},
  };
  // Over the simulation x stays 0 and e goes from 0 to 1: state 2 to 1.
  t.levels = std::vector<float>(23, 0.0f);
  // X - E goes from 0 to -1 against a bound of 0: the 0 is not below the bound and gives state 2,
  // the -1 gives state 1. The new E has to be in the array before it is passed to extrapolated(),
  // since "end" compares the start with those values.
  t.set(t.ucmem, 2, {1.0f, 1.0f, 1.0f});
  ComplementarityTablesFixture::extrapolated(t.ucmem);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_terminal();
    cplog6() = k.fatal;
    kvlg1().keep_solution = k.keep_solution;
    // The shrink case turns this to false, so it is put back before the next call.
    t.accepted = true;
    // Earlier cases may have added warnings, so the check below compares the increase and not the
    // number itself.
    const int32_t warnings = QXWRN("hm", 0);
    ComplementarityCall call = t.call("end");
    call.may_shrink = k.may_shrink;
    call.approx_done = k.approx_done;
    Status st;
    run(call, st);
    EXPECT_EQ(status_of(st), k.status);
    EXPECT_TRUE(says("Post-sim state 1 is different from pre-sim state 2"));
    for (const std::string& l : k.lines) EXPECT_TRUE(says(l)) << l << "\n" << joined();
    EXPECT_EQ(says("[Keeping Solution file"), k.keep_solution && k.approx_done && !k.may_shrink);
    EXPECT_EQ(t.accepted, k.accepted);
    EXPECT_EQ(QXWRN("hm", 0), warnings + k.warnings);
    EXPECT_EQ(internal_errors(), 0);
  }
  // Allowed to change: no error at all.
  clear_terminal();
  ComplementarityCall call = t.call("end");
  // The same three changes from state 2 to state 1 as in the loop, now expected in the summary
  // with a blank status.
  call.states_may_change = true;
  Status st;
  run(call, st);
  EXPECT_EQ(status_of(st), "");
  EXPECT_TRUE(says("Summary of state changes over whole simulation:"));
  EXPECT_TRUE(says("[Are 0 changing from state 1 to state 2, and 3 changing from state 2 to state 1.]"));
  // Without complementarities an earlier call's errors do not count.
  complementarity_states().errors = true;
  cplog6() = true;
  ComplementarityTablesFixture::complementarities(0, st);
  run(t.call("end"), st);
  EXPECT_EQ(status_of(st), "");
}

// ---- "acc": the accurate run's closure and shocks -------------------------------

TEST_F(ComplementarityChanges, AccurateRunClosureAndShocksOnTheWorkFile) {
  // The approximate closure on the shock work file: its lists as the
  // fixture's counts, z shocked by 7.
  Status st;
  QXSEHA("off", st);
  const int32_t unit = create("swk");
  const std::vector<int32_t> none{0};
  write_shock_work_file(unit,
                        {.ncp = t.cvcncp, .exogenous = {t.excmp, none},
                         .endogenous = {t.endcmp, none}, .shocked = {t.shcomp, none},
                         .u_parameter = 0.1f, .shocks = std::span<const float>(t.shocks.data(), 1)},
                        st);
  ASSERT_TRUE(st.blank()) << st;
  // Levels at the start: X (2, 0.5, 3), E (0, 0.25, 0); updated values X
  // (-1, 1, 0), E (0, 0, 1): states 1, 2, 1.
  t.levels = std::vector<float>(23, 0.0f);
  // At the start X - E is (2, 0.25, 3), which is state 2 for the three elements. The updated
  // values give (-1, 1, -1), so c1 and c3 go from 2 to 1 and c2 stays. That makes the 2 changes in
  // the summary checked below.
  t.levels[0] = 2.0f;
  t.levels[1] = 0.5f;
  t.levels[2] = 3.0f;
  t.levels[4] = 0.25f;
  t.set(t.ucmem, 1, {-1.0f, 1.0f, 0.0f});
  t.set(t.ucmem, 2, {0.0f, 0.0f, 1.0f});
  ComplementarityCall call = t.call("acc");
  call.swk_unit = unit;
  run(call, st);
  ASSERT_EQ(status_of(st), "") << joined();
  EXPECT_EQ(std::string(zxcomp().CPCST.begin(), zxcomp().CPCST.end()), "121");
  // x(c1), x(c3) and e(c2) exogenous and shocked, the dummy endogenous.
  EXPECT_EQ(t.excmp[0], 2);
  // State 1 holds x at its bound and leaves e free; state 2 holds e at 0 and leaves x free. With
  // the states 1, 2, 1 that fixes two components of x and one of e, and in return the three
  // components of d become endogenous.
  EXPECT_EQ(t.excmp[1], 1);
  EXPECT_EQ(t.excmp[2], 0);
  EXPECT_EQ(t.endcmp[2], 3);
  EXPECT_EQ(t.lists.nexlst, 3);
  // The lists are grouped by variable: 1 and 3 belong to x, 2 to e. The endogenous list has 2 for
  // x and then 1 and 3 for e. Nothing is listed for d, whose count of 3 covers the whole variable.
  EXPECT_EQ(std::vector<int32_t>(t.exlst.begin(), t.exlst.begin() + 3), (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(t.lists.nendlst, 3);
  EXPECT_EQ(std::vector<int32_t>(t.endlst.begin(), t.endlst.begin() + 3), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(t.lists.nshlst, 3);
  EXPECT_EQ(std::vector<int32_t>(t.shlst.begin(), t.shlst.begin() + 3), (std::vector<int32_t>{1, 3, 2}));
  // Shocks in the order of the shocked components: x(c1), x(c3), e(c2), z.
  const std::vector<float> expected{-2.0f, -3.0f, -0.25f, 7.0f};
  // A shock is the target less the starting level: 0 - 2 and 0 - 3 take x to its bound, 0 - 0.25
  // takes e to 0. The 7 for z is carried over from the approximate run. The next check copies four
  // values, so a wrong count ends the test here.
  ASSERT_EQ(t.nshock, 4);
  EXPECT_EQ(std::vector<float>(t.shocks.begin(), t.shocks.begin() + 4), expected);
  EXPECT_TRUE(says("[Are 0 changing from state 1 to state 2, and 2 changing from state 2 to state 1.]"))
      << joined();
  // "SHCI" read back as the accurate run reads it.
  QXREW(unit, st);
  std::string work(4, ' ');
  // Both searches follow a rewind, so the result does not depend on which of the two arrays comes
  // first on the file.
  POSFIL(unit, "SHCI", work, st);
  std::vector<float> read(10, -1.0f);
  int32_t nread = 0;
  R1R1BD(unit, 10, "MMSHK", read, 1, nread, "    ", work, st);
  ASSERT_EQ(status_of(st), "");
  EXPECT_EQ(nread, 4);
  EXPECT_EQ(std::vector<float>(read.begin(), read.begin() + 4), expected);
  // The values of "SHOC" are still the approximate run's.
  QXREW(unit, st);
  POSFIL(unit, "SHOC", work, st);
  R1R1BD(unit, 10, "MMSHK", read, 1, nread, "    ", work, st);
  // The accurate run's shocks go under a header of their own; "SHOC" must still hold its single
  // value, the 7 for z.
  EXPECT_EQ(nread, 1);
  EXPECT_EQ(read[0], 7.0f);
  close(unit);
}

// ---- "end": the CPINFO arrays on the SLC file -------------------------------------

TEST_F(ComplementarityChanges, CpinfoArraysOnTheSlcFile) {
  using F = ComplementarityTablesFixture;
  QXSRPT(false, 0);  // no report file: the kept file is not listed
  // The two passes use different file names, so the file kept by the first cannot disturb the
  // check that the second one's is gone.
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "deleted" : "kept");
    clear_terminal();
    Status st;
    // Twelve complementarities, so that the last one is stored under a header with a two-digit
    // number, C012.
    F::complementarities(12, st);
    // The twelfth: both bounds, a long name; the lower bound the ordinary
    // coefficient LB, the upper the levels of b.
    F::complementarity(12, F::text("Baa", "LongComplementarity1"), {1, 2, 1, 2, 3, 3, 4, 0, 5});
    t.levels = std::vector<float>(23, 0.0f);
    for (std::size_t j = 0; j < 3; ++j) {
      t.levels[j] = 0.5f;       // x
      t.levels[6 + j] = 1.0f;   // b
    }
    // LB is a coefficient without a variable of its own, so these current values are expected both
    // before and after the simulation. The upper bound is tied to the variable b and takes its
    // start from the levels and its end from the extrapolated values.
    t.set(t.rcmem, 3, {0.0f, 0.0f, -1.0f});   // LB
    // Reading these by mistake would show up as 9 in the upper bound columns.
    t.set(t.rcmem, 4, {9.0f, 9.0f, 9.0f});    // BL current: not used at "end"
    // A copy, so that the fixture's updated values are the same for the second pass.
    std::vector<float> extrap = t.ucmem;
    t.set(extrap, 1, {0.5f, 0.5f, 0.6f});
    t.set(extrap, 4, {1.0f, 1.0f, 2.0f});
    F::extrapolated(extrap);
    const std::string name = discard ? "del.slc" : "keep.slc";
    kvslc1().unit = create(name);
    kvslc1().open = true;
    kvslc1().complete = false;
    kvslc2().discard = discard;
    ComplementarityCall call = t.call("end");
    call.cpinfo = true;
    run(call, st);
    ASSERT_EQ(status_of(st), "") << joined();
    // The call closes the file in both passes but marks it complete just where it is kept.
    EXPECT_FALSE(kvslc1().open);
    EXPECT_EQ(kvslc1().complete, !discard);
    EXPECT_EQ(std::filesystem::exists(path(name)), !discard);
    EXPECT_EQ(says("Closing and deleting new SLC file"), discard);
    // A deleted file leaves nothing to read back.
    if (discard) continue;
    const int32_t unit = open_old(name);
    std::array<int32_t, 7> sizes{};
    std::string long_name(70, ' '), coef(12, ' ');
    bool dim_check = false, set_info = false;
    int32_t acdim = 0, n_blocks = 0, neltrd = 0, blocks_read = 0, tpstel = 0;
    TextArray elt_names(20, 12), set_names(7, 12), stel(40, 12);
    std::vector<int32_t> first_arg(7), elt_positions(7), elad(7), block_sizes(7);
    std::vector<char> stelst(7);
    std::vector<float> values(40, -1.0f);
    GRVADE(unit, "C012", values, 40, 1, sizes, 7, long_name, true, dim_check, acdim, coef,
           n_blocks, neltrd, elt_names.span(), set_info, 7, set_names.span(), first_arg, stelst,
           elt_positions, elad, blocks_read, block_sizes, 40, "MMEL", stel.span(), tpstel, false,
           st);
    ASSERT_EQ(status_of(st), "");
    close(unit);
    EXPECT_EQ(sig(long_name), "Complementarity LongComplementarity1");
    // The coefficient name has room for 12 characters and is cut; the long name above keeps the
    // full text.
    EXPECT_EQ(sig(coef), "LongCompleme");
    EXPECT_EQ(acdim, 2);
    // Three elements of COM by ten kinds of value. The second set, $CPINFO, exists to name those
    // ten columns.
    EXPECT_EQ((std::vector<int32_t>(sizes.begin(), sizes.begin() + 2)), (std::vector<int32_t>{3, 10}));
    EXPECT_EQ(sig(set_names[0]), "COM");
    EXPECT_EQ(sig(set_names[1]), "$CPINFO");
    const std::vector<std::string> elements{"STATE-PRE", "STATE-POST", "VAR-PRE", "VAR-POST",
                                            "EXP-PRE",   "EXP-POST",   "LB-PRE",  "LB-POST",
                                            "UB-PRE",    "UB-POST"};
    // The element names of both sets share one list, and elad holds the one-based start of each
    // set in it, hence the - 1.
    for (std::size_t e = 0; e < elements.size(); ++e)
      EXPECT_EQ(sig(stel[static_cast<std::size_t>(elad[1] - 1) + e]), elements[e]);
    EXPECT_EQ(sig(stel[static_cast<std::size_t>(elad[0] - 1)]), "c1");
    // State 2 throughout (the third component at the bound 2 - 0.6 away from
    // U1 = 2 is inside); LB current values as pre and post.
    const std::vector<float> expected{2, 2, 2,  2, 2, 2,  0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f,
                                      0, 0, 0,  0, 0, 0,  0, 0, -1,       0, 0, -1,
                                      1, 1, 1,  1, 1, 2};
    // The elements vary fastest, so each group of three is one column in the order of the names
    // above, 3 times 10 = 30 values in total. The third x of 0.6 ends between its bounds -1 and 2
    // and stays in state 2. The array has room for 40, so the last ten places are left out of the
    // comparison.
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 30), expected);
  }
}

}  // namespace
}  // namespace morvick::test
