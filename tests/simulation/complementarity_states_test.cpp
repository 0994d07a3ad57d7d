// The per-component states of one complementarity (KVCPS1) on hand-built
// value sections, the merge of new shocks, and the copies KVCPSC gathers
// its values with (KVCPLV, KVCTRI, KVUTV).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "simulation/complementarity_states.h"
#include "simulation/run_records.h"
#include "tables/set_expressions.h"
#include "tests/simulation/line_checks.h"
#include "tests/statements/value_fixture.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// How the message formatter writes a real.
std::string real_text(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.8E", static_cast<double>(static_cast<float>(v)));
  return b;
}

// Condensed variables, in order: A (2 components), X the complementarity
// variable, B a bound variable, E the expression variable, D the dummy,
// LD and UD the difference variables (n components each).  Approximate-run
// closure: A exogenous and shocked (10, 11), the dummy D exogenous and not
// shocked, the others endogenous.  The complementarity variable is
// variable 1 "xv" of the variable tables, over the set COM (c1, c2, ...).
class ComponentStates : public MorvickTest {
 protected:
  enum Var { A = 1, X, B, E, D, LD, UD };

  void SetUp() override {
    MorvickTest::SetUp();
    var_names.assign(0, "xv");
    cplog5() = true;   // redo steps
    cplog6() = true;
    size(1);
  }

  void size(int32_t components) {
    n = components;
    const auto un = static_cast<std::size_t>(n);
    cvcncp = {2, n, n, n, n, n, n};
    before.assign(7, 0);
    for (std::size_t v = 1; v < 7; ++v) before[v] = before[v - 1] + cvcncp[v - 1];
    xflags = "xx" + std::string(un * 3, 'n') + std::string(un, 'x') + std::string(un * 2, 'n');
    shflags = "yy" + std::string(un * 6, 'n');
    shocks.assign(64, -1.0f);
    shocks[0] = 10.0f;
    shocks[1] = 11.0f;
    nshock = 2;
    cpcst.assign(un + 2, '?');
    for (auto* s : {&x0, &e0, &x1, &e1, &l0, &l1, &u0, &u1}) s->assign(un, 0.0f);
    map.resize(un);
    bmap.resize(un);
    for (std::size_t k = 0; k < un; ++k) map[k] = bmap[k] = static_cast<int32_t>(k) + 1;
    c = ComplementarityStep{};
    c.name = "C1";
    c.sizes = {n, 1, 1, 1, 1, 1, 1};
    c.var = X;
    c.exp = E;
    c.dummy = D;
    c.var_name = "xv";
    c.var_number = 1;
    elements.reset(un, 12);
    for (std::size_t k = 0; k < un; ++k) elements.assign(k, "c" + std::to_string(k + 1));
    ssz = {n};
  }

  // Counts of each variable from the flags.
  void counts_from_flags() {
    excmp.assign(7, 0);
    endcmp.assign(7, 0);
    shcomp.assign(7, 0);
    for (std::size_t v = 0; v < 7; ++v)
      for (int32_t k = 0; k < cvcncp[v]; ++k) {
        const auto p = static_cast<std::size_t>(before[v] + k);
        ++(xflags[p] == 'x' ? excmp : endcmp)[v];
        if (shflags[p] == 'y') ++shcomp[v];
      }
  }

  void run(std::string_view action, Status& st) {
    counts_from_flags();
    c.action = action;
    c.x0 = x0;
    c.e0 = e0;
    c.x1 = x1;
    c.e1 = e1;
    c.l0 = l0;
    c.l1 = l1;
    c.u0 = u0;
    c.u1 = u1;
    c.map = map;
    if (c.lower_is_var) c.lower_map = bmap;
    if (c.upper_is_var) c.upper_map = bmap;
    starr.assign(static_cast<std::size_t>(n) * 10, -9.0f);
    ComplementarityClosure cl;
    cl.lists.ncvc = 7;
    cl.lists.cvcncp = cvcncp;
    cl.before = before;
    cl.lists.excmp = excmp;
    cl.lists.endcmp = endcmp;
    cl.lists.shcomp = shcomp;
    cl.xflags = xflags;
    cl.shflags = shflags;
    cl.mmshk = static_cast<int32_t>(shocks.size());
    cl.nshock = nshock;
    cl.shocks = shocks;
    cl.cpcst = cpcst;
    cl.cpcst_offset = 1;
    cl.starr = starr;
    const ElementTextTables et{
        1, var_names, one, one,
        SetTableView{
            .sizes = ssz, .first_positions = one, .element_status = stelst, .elements = elements}};
    KVCPS1(c, cl, et, st);
    nshock = cl.nshock;
  }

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

 public:
  int32_t n = 1;
  TextArray var_names{1, 15}, elements{1, 12};
  const std::vector<int32_t> one{1};
  const std::string stelst = "k";
  std::vector<int32_t> ssz{1};
  std::vector<int32_t> cvcncp, before, excmp, endcmp, shcomp, map, bmap;
  std::string xflags, shflags;
  std::vector<float> shocks, starr;
  int32_t nshock = 0;
  std::vector<char> cpcst;
  std::vector<float> x0, e0, x1, e1, l0, l1, u0, u1;
  ComplementarityStep c;
};

// ---- States --------------------------------------------------------------------

TEST_F(ComponentStates, StateOfEachComponent) {
  struct Case {
    char type;
    float x, e, l, u;
    int state;
  };
  const Case cases[] = {
      {'L', 0.0f, 0.3f, 0.0f, 0.0f, 1},     // D = -0.3 < L: at the lower bound
      {'L', 0.5f, 0.0f, 0.0f, 0.0f, 2},     // D = 0.5 >= L
      {'L', 0.0f, 0.0f, 0.0f, 0.0f, 2},     // on the boundary
      {'B', 1.0f, -0.2f, 0.0f, 1.0f, 3},    // D = 1.2 > U
      {'B', 1.0f, 0.0f, 0.0f, 1.0f, 2},     // D = U
      {'B', -1.0f, 0.0f, 0.0f, 1.0f, 1},
      {'U', 2.0f, 0.5f, 0.0f, 1.0f, 3},     // D = 1.5 > U
      {'U', 1.0f, 0.0f, 0.0f, 1.0f, 2},     // D = U
      {'U', -5.0f, 0.0f, 0.0f, 1.0f, 2},    // no lower bound
      // D in double: 1 - 2^-30 is below L = 1, in single precision it is 1.
      {'L', 1.0f + 0x1p-23f, 0x1p-23f + 0x1p-30f, 1.0f, 0.0f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(1, k.type) + " x=" + std::to_string(k.x) + " e=" + std::to_string(k.e));
    clear_terminal();
    c.bound_type = k.type;
    x0 = {k.x};
    e0 = {k.e};
    l0 = {k.l};
    u0 = {k.u};
    Status st;
    run("rep-states", st);
    EXPECT_EQ(status_of(st), "");
    EXPECT_TRUE(says("Complementarity C1(c1): Pre-step state is " + std::to_string(k.state) + "."))
        << joined();
  }
}

// ---- "end-step": the fraction of the step and the redo ---------------------

TEST_F(ComponentStates, ChangeInsideAStepIsReportedAndRedone) {
  struct Case {
    const char* what;
    float x0, e0, x1, e1;
    int s0, s1;
    double f;  // the fraction reported
  };
  const double past = static_cast<double>(1.00001f);
  const Case cases[] = {
      // (1 - 0) / ((1 - 0) - (-0.5 - 0)) = 2/3
      {"2 to 1", 1.0f, 0.0f, 0.0f, 0.5f, 2, 1, 2.0 / 3.0},
      // -(-1) / (1 - (-1)) = 0.5, just past the boundary
      {"1 to 2", 0.0f, 1.0f, 1.0f, 0.0f, 1, 2, 0.5 * past},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_terminal();
    cplog2().redoing_step = false;
    cplog1().approximate_run = true;  // the approximate run
    cplog9().change_this_step = false;
    cpdbl2().step_fraction = 0.25;
    c.bound_type = 'L';
    c.step = 2;
    x0 = {k.x0};
    e0 = {k.e0};
    x1 = {k.x1};
    e1 = {k.e1};
    Status st;
    run("end-step", st);
    EXPECT_EQ(status_of(st), "");
    EXPECT_TRUE(says("[Complementarity C1(c1): State change from " + std::to_string(k.s0) + " to " +
                     std::to_string(k.s1) + " during this step. Occurs after " +
                     real_text(k.f) + " part of the step.]"))
        << joined();
    EXPECT_TRUE(cplog9().change_this_step);
    // The step is redone, a little past the change.
    EXPECT_TRUE(cplog2().redoing_step);
    EXPECT_FALSE(cplog3());
    EXPECT_DOUBLE_EQ(cpdbl1(), k.f + static_cast<double>(1.0E-4f));
    EXPECT_EQ(complementarity_states().change_count, 1);
  }
  // 2/3 + 1.0E-4 is about 0.6668.
  EXPECT_NEAR(2.0 / 3.0 + static_cast<double>(1.0E-4f), 0.6668, 1e-4);
}

TEST_F(ComponentStates, RedoDecisionOfTheLastComplementarity) {
  struct Case {
    const char* what;
    bool redoing;        // CPRDOS before
    bool change;         // a change in the step at 0.5
    double step;         // CPStepFraction
    int debug;           // debug option set, 0 none
    bool redo_steps;     // CPRedoSteps
    bool rdos, longer;   // after
    double fraction;     // CPChangeFraction after
  };
  const double m1 = static_cast<double>(1.0E-4f), m2 = static_cast<double>(2.0E-4f);
  const double half = 0.5 * static_cast<double>(1.00001f);
  const Case cases[] = {
      {"no change", false, false, 0.1, 0, true, false, false, 1.0},
      {"change: redo shorter", false, true, 0.1, 0, true, true, false, half + m1},
      {"183: no margin", false, true, 0.1, 183, true, true, false, half},
      {"192: further margin", false, true, 0.1, 192, true, true, false, half + m1 + m2},
      {"tiny step", false, true, static_cast<double>(1.0E-5f), 0, true, false, false, half},
      {"189: small step", false, true, 5.0E-5, 189, true, false, false, half},
      {"189: step big enough", false, true, 2.0E-4, 189, true, true, false, half + m1},
      {"redo switched off", false, true, 0.1, 0, false, false, false, half},
      {"redo with a change: accepted", true, true, 0.1, 0, true, false, false, 0.7},
      {"redo without change: longer", true, false, 0.1, 0, true, true, true, 0.7},
      {"187: redo accepted anyway", true, false, 0.1, 187, true, false, false, 0.7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_terminal();
    for (int d : {183, 187, 189, 192}) debg(d) = 0;
    if (k.debug != 0) debg(k.debug) = 1;
    cplog2().redoing_step = k.redoing;
    cplog3() = k.redoing;  // a redo clears it at its first complementarity
    cplog5() = k.redo_steps;
    cpdbl1() = 0.7;
    cpdbl2().step_fraction = k.step;
    c.bound_type = 'L';
    c.step = 3;
    x0 = {0.0f};
    e0 = {1.0f};
    x1 = {k.change ? 1.0f : 0.0f};
    e1 = {k.change ? 0.0f : 1.0f};
    Status st;
    run("end-step", st);
    EXPECT_EQ(status_of(st), "");
    EXPECT_EQ(cplog2().redoing_step, k.rdos);
    EXPECT_EQ(cplog3(), k.longer);
    EXPECT_DOUBLE_EQ(cpdbl1(), k.fraction);
    EXPECT_EQ(says("No state change when redoing this step. Will increase step length slightly "
                   "and redo the step again."),
              k.longer);
  }
}

// ---- Summaries and the first step ----------------------------------------------

TEST_F(ComponentStates, SummariesByBoundType) {
  struct Case {
    char type;
    std::string pre, post;  // states of the four components
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {'L', "1222", "2122",
       {"[Are 1 changing from state 1 to state 2, and 1 changing from state 2 to state 1.]",
        "[Are 0 remaining unchanged in state 1, and 2 remaining unchanged in state 2.]",
        "[Total numbers in post-sim states 1 and 2 are 1 and 3 respectively.]"}},
      {'L', "1222", "1222",
       {"[Are no state changes.]",
        "[Total numbers in pre- and post-sim states 1 and 2 are 1 and 3 respectively.]"}},
      {'U', "3222", "2332",
       {"[Are 2 changing from state 2 to state 3, and 1 changing from state 3 to state 2.]",
        "[Are 1 remaining unchanged in state 2, and 0 remaining unchanged in state 3.]",
        "[Total numbers in post-sim states 2 and 3 are 2 and 2 respectively.]"}},
      {'U', "3222", "3222",
       {"[Are no state changes.]",
        "[Total numbers in pre- and post-sim states 2 and 3 are 3 and 1 respectively.]"}},
      {'B', "1323", "3123",
       {"[Are 0 changing from state 1 to state 2, and 1 changing from state 1 to state 3.]",
        "[Are 0 changing from state 2 to state 1, and 0 changing from state 2 to state 3.]",
        "[Are 1 changing from state 3 to state 1, and 0 changing from state 3 to state 2.]",
        "[Numbers remaining unchanged in states 1,2 and 3 are 0, 1 and 1 respectively.]",
        "[Total numbers in post-sim states 1,2 and 3 are 1, 1 and 2 respectively.]"}},
      {'B', "1323", "1323",
       {"[Are no state changes.]",
        "[Total numbers in pre- and post-sim states 1,2 and 3 are 1, 1 and 2 respectively.]"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(1, k.type) + " " + k.lines.front());
    size(4);
    clear_terminal();
    c.bound_type = k.type;
    c.states_may_change = true;
    // With L = 0 and U = 1, inside the bounds: state 1 X = 0, E = 1;
    // state 2 X = 0.5, E = 0; state 3 X = 1, E = -1.
    for (std::size_t j = 0; j < 4; ++j) {
      const float xs[] = {0.0f, 0.5f, 1.0f}, es[] = {1.0f, 0.0f, -1.0f};
      x0[j] = xs[k.pre[j] - '1'];
      e0[j] = es[k.pre[j] - '1'];
      x1[j] = xs[k.post[j] - '1'];
      e1[j] = es[k.post[j] - '1'];
    }
    u0 = u1 = std::vector<float>(4, 1.0f);
    Status st;
    run("end", st);
    EXPECT_EQ(status_of(st), "");
    for (const std::string& l : k.lines) EXPECT_TRUE(says(l)) << l << "\n" << joined();
    EXPECT_FALSE(complementarity_states().errors);
  }
}

TEST_F(ComponentStates, FirstStepReportsInitialStatesAndInaccuratePreStates) {
  size(3);
  c.bound_type = 'B';
  c.step = 1;
  c.bactol = 1.0E-3f;
  c.eactol = 1.0E-3f;
  u0 = u1 = {1, 1, 1};
  // State 1 off its bound by 0.5 (not accurate), state 2 exact, state 3.
  x0 = x1 = {-0.5f, 0.5f, 1.0f};
  e0 = e1 = {0.0f, 0.0f, -1.0f};
  cpdbl2().step_fraction = 0.1;
  const int32_t warnings = QXWRN("hm", 0);
  Status st;
  run("end-step", st);
  EXPECT_EQ(status_of(st), "W-At least one pre-sim state not very accurate");
  EXPECT_EQ(QXWRN("hm", 0), warnings + 1);
  EXPECT_TRUE(says("%%WARNING for Complementarity C1(c1): Pre-sim state 1 is not very accurate. "
                   "[Difference from expected value is " + real_text(0.5) + ".]"))
      << joined();
  EXPECT_TRUE(says("[Complementarity C1. Numbers initially in states 1, 2 and 3 are 1, 1 and 1 "
                   "respectively.]"))
      << joined();
  // A redo repeats neither; debug option 186 makes every state inexact
  // but the bound tests keep the real tolerance.
  clear_terminal();
  cplog2().redoing_step = true;
  debg(186) = 1;
  x0 = x1 = {-0.5f, 0.5f, 1.0f + 1.0E-4f};
  e0 = e1 = {0.0f, 1.0E-4f, -1.0f};
  st.clear();
  run("end-step", st);
  EXPECT_EQ(status_of(st), "W-At least one pre-sim state not very accurate");
  EXPECT_EQ(QXWRN("hm", 0), warnings + 4);
  EXPECT_FALSE(says("Numbers initially"));
  clear_terminal();
  c.step = 2;
  st.clear();
  run("end-step", st);
  EXPECT_EQ(status_of(st), "");
  EXPECT_EQ(QXWRN("hm", 0), warnings + 4);
}

// ---- "end" and "end-subint": reports, bounds, CPINFO ---------------------------

TEST_F(ComponentStates, BoundTestsUseTheVariableTolerance) {
  struct Case {
    float l, x;
    bool violation;
  };
  // Thresholds from the bound and t = 2.0E-5: -t at 0, L (1 - t) above 0,
  // L (1 + t) below 0.
  const double t = static_cast<double>(2.0E-5f);
  const Case cases[] = {
      {0.0f, -1.0E-5f, false},
      {0.0f, -3.0E-5f, true},
      {100.0f, 99.9981f, false},
      {100.0f, 99.9979f, true},
      {-100.0f, -100.0019f, false},
      {-100.0f, -100.0021f, true},
  };
  EXPECT_NEAR(100.0 * (1.0 - t), 99.998, 1e-9);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.l) + " " + std::to_string(k.x));
    for (const char* action : {"end", "end-subint"}) {
      clear_terminal();
      c.bound_type = 'L';
      l0 = l1 = {k.l};
      // The same state before and after (and in the approximate run), so
      // only the bound test can fail.
      x0 = x1 = {k.x};
      e0 = e1 = {0.0f};
      cpcst[1] = static_cast<double>(k.x) < static_cast<double>(k.l) ? '1' : '2';
      Status st;
      run(action, st);
      EXPECT_EQ(st.failed(), false) << st;
      EXPECT_EQ(complementarity_states().errors, k.violation) << joined();
      const bool end = std::string_view(action) == "end";
      const std::string text =
          std::string("%% Complementarity C1: Value of complementarity variable xv(c1) after ") +
          (end ? "" : "accurate ") + "simulation is " + real_text(k.x) +
          ". This is lower than specified lower bound of " + real_text(k.l) +
          (end ? " so" : " (so") + " complementarity simulation has not worked" + (end ? "." : ").");
      EXPECT_EQ(says(text), k.violation) << text << "\n" << joined();
    }
  }
  // The upper bound: larger than U (1 + t).
  clear_terminal();
  c.bound_type = 'U';
  u0 = u1 = {10.0f};
  x0 = x1 = {10.001f};
  e0 = e1 = {0.001f};
  Status st;
  run("end", st);
  EXPECT_TRUE(complementarity_states().errors);
  EXPECT_TRUE(says("This is larger than specified upper bound of " + real_text(10.0)));
}

TEST_F(ComponentStates, EndReportsChangesAndFillsCpinfo) {
  size(2);
  c.bound_type = 'B';
  l0 = {0, 0};
  l1 = {-1, 0};
  u0 = {1, 1};
  u1 = {1, 2};
  x0 = {0.5f, 1.0f};  // states 2, 2 (D0 = U0)
  e0 = {0, 0};
  x1 = {-1.0f, 1.5f};  // states 1 (D1 = -1.5 below L1 = -1), 2
  e1 = {0.5f, 0};
  c.var_type = 'c';
  Status st;
  run("end", st);
  EXPECT_EQ(status_of(st), "");
  EXPECT_TRUE(says("%% Complementarity C1(c1): Post-sim state 1 is different from pre-sim state 2 so "
                   "complementarity simulation has not worked."))
      << joined();
  EXPECT_TRUE(complementarity_states().errors);
  // Element after element, components fastest.
  const std::vector<float> expected{2, 2, 1, 2, 0.5f, 1.0f, -1.0f, 1.5f, 0, 0, 0.5f, 0,
                                    0, 0, -1, 0, 1, 1, 1, 2};
  EXPECT_EQ(std::vector<float>(starr.begin(), starr.begin() + 20), expected);
  // Allowed to change: no report, no error; debug option 181 reorders.
  clear_terminal();
  c.states_may_change = true;
  debg(181) = 1;
  st.clear();
  run("end", st);
  EXPECT_FALSE(says("Post-sim state"));
  EXPECT_FALSE(complementarity_states().errors);
  const std::vector<float> reordered{0.5f, 1.0f, 0, 0, 0, 0, 1, 1, 2, 2,
                                     -1.0f, 1.5f, 0.5f, 0, -1, 0, 1, 2, 1, 2};
  EXPECT_EQ(std::vector<float>(starr.begin(), starr.begin() + 20), reordered);
  EXPECT_EQ(cpinfo_elements('L', false),
            (std::vector<std::string_view>{"STATE-PRE", "STATE-POST", "VAR-PRE", "VAR-POST",
                                           "EXP-PRE", "EXP-POST", "LB-PRE", "LB-POST"}));
  EXPECT_EQ(cpinfo_elements('U', true),
            (std::vector<std::string_view>{"VAR-PRE", "EXP-PRE", "UB-PRE", "STATE-PRE",
                                           "VAR-POST", "EXP-POST", "UB-POST", "STATE-POST"}));
}

TEST_F(ComponentStates, AccurateRunAgainstTheApproximateStates) {
  struct Case {
    const char* what;
    char approx;          // CPCST
    float x1, e1;         // L = 0
    float eactol;
    std::string message;  // "" none
    bool error;
  };
  const Case cases[] = {
      {"same state", '2', 0.5f, 0.0f, 2.0E-5f, "", false},
      // Accurate state 1 exactly at L; state 2 close: |E1| within tolerance.
      {"close enough", '2', 0.0f, 1.0E-5f, 2.0E-5f,
       "%%INFORMATION. Complementarity C1(c1): State 1 after accurate simulation is different from "
       "state 2 after approx run, but states are sufficiently close to be ok.",
       false},
      {"not close", '2', 0.0f, 1.0E-3f, 2.0E-5f,
       "%% Complementarity C1(c1): State 1 after accurate simulation is different from state 2 after "
       "approx run (so complementarity simulation has not worked).",
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_terminal();
    c.bound_type = 'L';
    c.eactol = k.eactol;
    cpcst[1] = k.approx;
    x0 = x1 = {k.x1};
    e0 = e1 = {k.e1};
    Status st;
    run("end-subint", st);
    EXPECT_FALSE(st.failed()) << st;
    if (!k.message.empty()) {
      EXPECT_TRUE(says(k.message)) << joined();
    }
    EXPECT_EQ(says("after accurate simulation is different"), !k.message.empty());
    EXPECT_EQ(complementarity_states().errors, k.error);
    // The summaries come with an error (or the summary switch).
    EXPECT_EQ(says("[Are "), k.error);
  }
  // An inaccurate post-sim state warns; a letter that is no state is an
  // internal error.
  clear_terminal();
  x0 = x1 = {-0.5f};
  e0 = e1 = {0.0f};
  cpcst[1] = '1';
  Status st;
  run("end-subint", st);
  EXPECT_EQ(status_of(st), "W-At least one post-sim state not very accurate");
  EXPECT_TRUE(says("Post-sim state 1 is not very accurate."));
  cpcst[1] = 'x';
  st.clear();
  run("end-subint", st);
  EXPECT_EQ(status_of(st), "E-Unexpected APRPST value");
  // The errors flag is cleared at complementarity 1 only.
  complementarity_states().errors = true;
  cpcst[1] = '1';
  c.i = 2;
  c.ncomp = 2;
  st.clear();
  run("end-subint", st);
  EXPECT_TRUE(complementarity_states().errors);
}

// ---- "acc": the accurate run's closure and shocks ------------------------------

TEST_F(ComponentStates, AccurateClosureAndShocks) {
  struct Case {
    const char* what;
    char var_type, exp_type;
    float x0, e0, x1, e1;   // L = 0
    bool bound_var;         // L is the levels variable B (endogenous)
    Var chosen;
    float shock;
    char state;
  };
  const Case cases[] = {
      // State 1: X to its bound 0 from 2.
      {"X to L", 'c', 'c', 2.0f, 0.0f, -1.0f, 0.0f, false, X, -2.0f, '1'},
      {"X to L, percentage", 'p', 'c', 2.0f, 0.0f, -1.0f, 0.0f, false, X, -100.0f, '1'},
      {"X already at L, percentage", 'p', 'c', 0.0f, 0.0f, -1.0f, 0.0f, false, X, 0.0f, '1'},
      // State 2: E to 0.
      {"E to 0", 'c', 'c', 2.0f, 0.25f, 1.0f, 0.0f, false, E, -0.25f, '2'},
      {"E to 0, percentage", 'c', 'p', 2.0f, 0.25f, 1.0f, 0.0f, false, E, -100.0f, '2'},
      // A levels-variable bound that is endogenous: its difference
      // variable takes L0 - X0.
      {"bound variable", 'c', 'c', 2.0f, 0.0f, -1.0f, 0.0f, true, LD, -1.5f, '1'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    size(1);
    c.bound_type = 'L';
    c.var_type = k.var_type;
    c.exp_type = k.exp_type;
    c.lower_is_var = k.bound_var;
    c.lower_var = k.bound_var ? B : 0;
    c.lower_diff = k.bound_var ? LD : 0;
    l0 = {k.bound_var ? 0.5f : 0.0f};
    l1 = {0.0f};
    x0 = {k.x0};
    e0 = {k.e0};
    x1 = {k.x1};
    e1 = {k.e1};
    Status st;
    run("acc", st);
    ASSERT_EQ(status_of(st), "");
    EXPECT_EQ(cpcst[1], k.state);
    const auto at = [&](Var v) { return static_cast<std::size_t>(before[v - 1]); };
    EXPECT_EQ(xflags[at(D)], 'n');
    EXPECT_EQ(xflags[at(k.chosen)], 'x');
    EXPECT_EQ(shflags[at(k.chosen)], 'y');
    EXPECT_EQ(excmp[D - 1], 0);
    EXPECT_EQ(endcmp[D - 1], 1);
    EXPECT_EQ(shcomp[k.chosen - 1], 1);
    EXPECT_EQ(excmp[k.chosen - 1], 1);
    EXPECT_EQ(endcmp[k.chosen - 1], 0);
    // A's shocks come first, the new one after them.
    ASSERT_EQ(nshock, 3);
    EXPECT_EQ(std::vector<float>(shocks.begin(), shocks.begin() + 3),
              (std::vector<float>{10.0f, 11.0f, k.shock}));
  }
}

TEST_F(ComponentStates, NewShocksKeepTheOrderOfTheShockedComponents) {
  // Three components: X1 -> state 1, X2 -> state 2, X3 -> state 1; B is
  // exogenous and shocked (20, 21, 22) between X and E; UD's component 2
  // is shocked as well (30) after everything new.
  size(3);
  const auto at = [&](Var v, int k) { return static_cast<std::size_t>(before[v - 1] + k - 1); };
  for (int k = 1; k <= 3; ++k) {
    xflags[at(B, k)] = 'x';
    shflags[at(B, k)] = 'y';
  }
  xflags[at(UD, 2)] = 'x';
  shflags[at(UD, 2)] = 'y';
  shocks = {10, 11, 20, 21, 22, 30};
  shocks.resize(20, -1.0f);
  nshock = 6;
  c.bound_type = 'L';
  x0 = {3, 4, 5};
  e0 = {0.5f, 0.75f, 1.0f};
  x1 = {-1, 1, -1};
  e1 = {0, 0, 0};
  Status st;
  run("acc", st);
  ASSERT_EQ(status_of(st), "");
  ASSERT_EQ(nshock, 9);
  // X1, X3 before B's; E2 after B's and before UD's.
  EXPECT_EQ(std::vector<float>(shocks.begin(), shocks.begin() + 9),
            (std::vector<float>{10, 11, -3, -5, 20, 21, 22, -0.75f, 30}));
  EXPECT_EQ(std::string(cpcst.begin() + 1, cpcst.begin() + 4), "121");
  EXPECT_EQ(shcomp[X - 1], 2);
  EXPECT_EQ(shcomp[E - 1], 1);
  EXPECT_EQ(excmp[D - 1], 0);
  // No room for the new shocks: the size parameter is named.
  size(3);
  shocks.assign(2, 0.0f);
  x0 = {3, 4, 5};
  e0 = {0.5f, 0.75f, 1.0f};
  x1 = {-1, 1, -1};
  st.clear();
  run("acc", st);
  EXPECT_EQ(status_of(st), "E-Parameter value problem");
  EXPECT_TRUE(says("MMSHK")) << joined();
}

// The merge in one pass equals inserting the new shocks one at a time at
// their places in the order of the shocked components.
TEST(NewShockMerge, EqualsInsertingOneAtATime) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    const int positions = 1 + static_cast<int>(rng() % 60);
    std::vector<char> kind(static_cast<std::size_t>(positions));  // ' ', 'o' old, 'n' new
    for (char& ch : kind) {
      const unsigned r = rng() % 3;
      ch = r == 0 ? ' ' : (r == 1 ? 'o' : 'n');
    }
    std::vector<float> old_values;
    std::vector<int64_t> old_positions;
    std::vector<NewShock> added;
    for (int p = 0; p < positions; ++p) {
      const float v = static_cast<float>(rng() % 1000) - 500.0f;
      if (kind[static_cast<std::size_t>(p)] == 'o') {
        old_values.push_back(v);
        old_positions.push_back(p);
      } else if (kind[static_cast<std::size_t>(p)] == 'n') {
        added.push_back({p, static_cast<int32_t>(old_values.size()), v});
      }
    }
    // One at a time, in a shuffled order, each at the number of values
    // (old or already inserted) whose positions come before it.
    std::vector<float> expected = old_values;
    std::vector<int64_t> placed = old_positions;
    std::vector<NewShock> shuffled = added;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const NewShock& s : shuffled) {
      const auto at = static_cast<std::size_t>(
          std::count_if(placed.begin(), placed.end(), [&](int64_t q) { return q < s.position; }));
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), s.value);
      placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), s.position);
    }
    std::vector<float> merged = old_values;
    merged.resize(old_values.size() + added.size(), -1.0f);
    int32_t count = static_cast<int32_t>(old_values.size());
    merge_new_shocks(added, merged, count);
    ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
    ASSERT_EQ(merged, expected) << "round " << round;
    // The same shocks handed over as runs cut at random places (some
    // empty) give the same values.
    std::vector<std::span<const NewShock>> runs;
    for (std::size_t from = 0; from < added.size();) {
      const std::size_t len = std::min<std::size_t>(rng() % 4, added.size() - from);
      runs.emplace_back(added.data() + from, len);
      from += len;
    }
    runs.emplace_back();
    std::vector<float> in_runs = old_values;
    in_runs.resize(merged.size(), -1.0f);
    int32_t run_count = static_cast<int32_t>(old_values.size());
    merge_new_shocks(runs, in_runs, run_count);
    ASSERT_EQ(run_count, count);
    ASSERT_EQ(in_runs, expected) << "round " << round << ", in " << runs.size() << " runs";
  }
}

// ---- Internal errors -------------------------------------------------------------

TEST_F(ComponentStates, InternalErrors) {
  struct Case {
    const char* status;
    std::function<void(ComponentStates&)> arrange;
    const char* action;
  };
  using T = ComponentStates;
  const std::vector<Case> cases = {
      {"E-Unexpected ACTION", [](T&) {}, "start"},
      {"E-CVCNCP problem", [](T& t) { t.cvcncp[E - 1] = 2; }, "end"},
      {"E-CVCNCP problem", [](T& t) { t.c.sizes[0] = 2; }, "end"},
      {"E-Dummy variable was shocked in approx sim",
       [](T& t) { t.shflags[static_cast<std::size_t>(t.before[D - 1])] = 'y'; }, "acc"},
      {"E-Unexpected DPOS value n",
       [](T& t) { t.xflags[static_cast<std::size_t>(t.before[D - 1])] = 'n'; }, "acc"},
      {"E-Unexpected VPOS/EPOS value xn",
       [](T& t) { t.xflags[static_cast<std::size_t>(t.before[X - 1])] = 'x'; }, "acc"},
      {"E-Expect no shock in approx run to lower-bound-diff",
       [](T& t) {
         t.c.lower_is_var = true;
         t.c.lower_var = B;
         t.c.lower_diff = LD;
         t.shflags[static_cast<std::size_t>(t.before[LD - 1])] = 'y';
       },
       "acc"},
      {"E-Expect no shock in approx run to upper-bound-diff",
       [](T& t) {
         t.c.bound_type = 'B';
         t.u0 = t.u1 = {5.0f};
         t.c.upper_is_var = true;
         t.c.upper_var = B;
         t.c.upper_diff = UD;
         t.shflags[static_cast<std::size_t>(t.before[UD - 1])] = 'y';
       },
       "acc"},
      {"E-Division by zero getting Comp Var shock",
       [](T& t) {
         t.c.var_type = 'p';
         t.x0 = {0.0f};
         t.l1 = {-5.0f};
         t.x1 = {-6.0f};
       },
       "acc"},
      {"E-Division by zero getting Comp Exp shock",
       [](T& t) {
         t.c.exp_type = 'p';
         t.c.target = 1.0f;
         t.x1 = {1.0f};
       },
       "acc"},
      // From state 3 to 2 after a fraction too small to pass in single
      // precision: 2^-149 / (2^-149 + 1).
      {"E-STFRA0 problem",
       [](T& t) {
         t.c.bound_type = 'U';
         t.x0 = {0x1p-149f};
         t.x1 = {-1.0f};
       },
       "end-step"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.status);
    size(1);
    cpdbl2().step_fraction = 0.1;
    c.bound_type = 'L';
    x1 = {-1.0f};
    k.arrange(*this);
    ctx().part<QXBAS1>().internal_error = 0;
    Status st;
    run(k.action, st);
    EXPECT_EQ(status_of(st), k.status);
    EXPECT_EQ(ctx().part<QXBAS1>().internal_error, 1);
  }
}

// ---- Copies ----------------------------------------------------------------------------

class LevelsCopy : public MorvickTest {};

TEST_F(LevelsCopy, PicksOneVariableOutOfTheLevelsVector) {
  // Variables: v1 "c" with levels (coefficient 4, 2 components), v2 "o"
  // with levels (takes no room), v3 "b" with levels (5, 3 components), v4
  // "c" without levels, v5 "c" with levels (6, 2 components).
  const std::vector<int32_t> csdif{0, 0, 0, 1, 3, 5, -1};
  const std::string vcstat = "cobcc";
  const std::vector<int32_t> ncp{2, 4, 3, 1, 2}, vclev{4, 9, 5, 0, 6};
  const LevelsTables t{csdif, 5, vcstat, ncp, vclev};
  const std::vector<float> levels{1, 2, 10, 20, 30, 100, 200};
  struct Case {
    int32_t cs;
    bool use_map;
    std::vector<int32_t> map;
    int64_t dest_size, p;
    std::vector<float> dest;
    std::string status;
  };
  const std::vector<Case> cases = {
      {4, false, {}, 4, 1, {-1, 1, 2, -1}, ""},
      {5, true, {3, 1}, 4, 2, {-1, -1, 30, 10}, ""},      // after a "b" variable's
      {6, false, {}, 4, 0, {100, 200, -1, -1}, ""},       // after "c" and "b" ones
      {3, false, {}, 4, 0, {-1, -1, -1, -1}, "E-Unexpected CSDIF"},
      {7, false, {}, 4, 0, {-1, -1, -1, -1}, "E-Unexpected CSDIF"},
      {6, false, {}, 3, 2, {-1, -1, -1, -1}, "E-DRCMX too small"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cs);
    std::vector<float> dest(4, -1.0f);
    const int32_t n = k.use_map ? static_cast<int32_t>(k.map.size()) : 2;
    Status st;
    KVCPLV(k.cs, k.use_map, n, levels, k.dest_size, dest, k.p, t, k.map, st);
    EXPECT_EQ(status_of(st), k.status);
    EXPECT_EQ(dest, k.dest);
  }
  // No variable holds coefficient 2's levels.
  const std::vector<int32_t> csdif2{0, 1};
  const LevelsTables t2{csdif2, 5, vcstat, ncp, vclev};
  std::vector<float> dest(4);
  Status st;
  KVCPLV(2, false, 1, levels, 4, dest, 0, t2, {}, st);
  EXPECT_EQ(status_of(st), "E-VCSN not found in VCLEV");
}

// KVCTRI and KVUTV copy a coefficient's current and updated values at the
// position given, in a generated program only.  AB(A,B) holds 1.5, 2.5,
// 2.0, 3.0, 2.5, 3.5 in the fixture's store, UPD(COM) the updated 10, 20, 30.
class CoefficientValueCopies : public ValueTest {};

TEST_F(CoefficientValueCopies, OnlyInAGeneratedProgram) {
  for (const bool generated : {false, true}) {
    SCOPED_TRACE(generated ? "generated program" : "interpreting solver");
    kvbas1().generated_program = generated;
    std::vector<float> v(11, -1.0f);
    std::vector<int32_t> ints(1, -1);
    Status st;
    KVCTRI(5, 11, v, 3, 1, ints, 1, st);
    KVUTV(6, 11, v, 9, st);
    EXPECT_EQ(status_of(st), "");
    const std::vector<float> copied{-1, -1, 1.5f, 2.5f, 2.0f, 3.0f, 2.5f, 3.5f, 10, 20, 30};
    EXPECT_EQ(v, generated ? copied : std::vector<float>(11, -1.0f));
  }
  // A failure of the copy ends them with their trace.
  std::vector<float> v(10);
  std::vector<int32_t> ints(1);
  Status st;
  KVUTV(5, 10, v, 1, st);
  EXPECT_EQ(status_of(st), "E-Invalid CSNO");
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: KVUTV)"), std::string::npos);
}

}  // namespace
}  // namespace morvick::test
