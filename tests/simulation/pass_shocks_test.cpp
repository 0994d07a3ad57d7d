// The shock of one pass: shares by kind and run case, the once-per-
// simulation checks of percentage shocks, the Newton correction shock and
// the shock of a subinterval read from a shock work file.
#include "simulation/pass_shocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/run_records.h"
#include "solution/shock_work_file.h"
#include "tables/simulation_records.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/line_checks.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// One shocked variable of type t with one shock x.
struct OneShock {
  float value = 0.0f;
  Status st;
};

// KVPSHK overwrites the shock it is given with the share of one pass. The fixture therefore hands
// it a fresh one-component vector and a fresh status on each call, and a failure in one case can't
// colour the next. The method starts as Euler, which matters for shocks of -100 per cent; the
// Gragg tests replace it.
class PassShares : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    cpch1() = "euler ";
    names.assign(0, "x1");
    Status st;
    QXSEHA("off", st);
  }
  TextArray names{1, 15};
  OneShock share(char type, float x, const PassPlace& place, int32_t which = 1) {
    OneShock r;
    std::vector<float> shock{x};
    const std::vector<int32_t> shcomp{1};
    const std::vector<char> cvctp{type};
    KVPSHK(place, which, 1, shcomp, cvctp, names.view(), 1, shock, r.st);
    r.value = shock[0];
    return r;
  }
};

// Every row of the share tables, on one pass (K = 2 of 2, p = 3 of 4,
// f0 = 0.5, s = 0.5, c1 = 0.25, c2 = 0.25); expected values are exact
// fractions of the written formulas.
TEST_F(PassShares, EveryRowOfBothTables) {
  struct Case {
    std::string name;
    char type;
    bool aa, cp, vs, debug43;
    long double expected;  // NAN: the inconsistency
  };
  const long double nan = NAN;
  // Equal percentage steps over all 4 x 2 = 8 passes: the share whose growth factor, applied eight
  // times, gives 1.1.
  const long double equal_steps = 100.0L * (std::pow(1.1L, 1.0L / 8.0L) - 1.0L);
  // Let x = 10. The plain share is 100 x / (100 S NSUB + x k), with k = 4 + 2 = 6 passes done:
  // 1000 / (800 + 60). CP counts within the subinterval only: 1000 / (400 + 20). AA works by
  // fractions of the whole shock: 100 x 0.5 / 4 = 125 over 100 + 10 (0.5 + 0.5 x 2/4) = 107.5. VS
  // replaces 1/4 and 2/4 by the two fractions set below: 125 over 100 + 10 (0.5 + 0.5 x 0.25) =
  // 106.25.
  const Case cases[] = {
      {"p plain: k = 6", 'p', false, false, false, false, 1000.0L / 860.0L},
      {"p CP", 'p', false, true, false, false, 1000.0L / 420.0L},
      {"p AA", 'p', true, false, false, false, 125.0L / 107.5L},
      {"p AA and CP", 'p', true, true, false, false, 250.0L / 105.0L},
      {"p VS", 'p', false, false, true, false, 125.0L / 106.25L},
      {"p VS and CP", 'p', false, true, true, false, nan},
      {"p DEBG(43)", 'p', false, false, false, true, equal_steps},
      {"p DEBG(43) with CP", 'p', false, true, false, true, equal_steps},
      {"p DEBG(43) under AA", 'p', true, false, false, true, 125.0L / 107.5L},
      {"p DEBG(43) under VS", 'p', false, false, true, true, 125.0L / 106.25L},
      {"c plain", 'c', false, false, false, false, 10.0L / 8.0L},
      {"c CP", 'c', false, true, false, false, 10.0L / 4.0L},
      {"c AA", 'c', true, false, false, false, 5.0L / 4.0L},
      {"c AA and CP", 'c', true, true, false, false, 10.0L / 4.0L},
      {"c VS", 'c', false, false, true, false, 5.0L * 0.25L},
      {"c VS and CP", 'c', false, true, true, false, nan},
      {"n unchanged", 'n', true, true, true, true, 10.0L},
  };
  PassPlace place{.position = {.subinterval = 2, .subintervals = 2, .pass = 3, .steps = 4,
                               .calculations = 1},
                  .pass_counter = 3,
                  .calc_steps = {4, 1, 1},
                  .start_fraction = 0.5,
                  .length = 0.5};
  // Only the VS rows depend on these two values. They differ from the even-step values in the done
  // part, 0.25 against 2/4, so a VS row computed with the AA formula would give 107.5 instead of
  // 106.25 as its denominator.
  cpdbl2().step_fraction = 0.25;
  cpdbl2().done_fraction = 0.25;
  for (const Case& c : cases) {
    // All four switches live in shared run records, so each case sets every one of them, including
    // those that are false; otherwise a switch would carry over from the row before.
    kvrcw1().automatic_accuracy = c.aa;
    cplog1().accurate_run = c.cp;
    cplog2().variable_step_length = c.vs;
    debg(43) = c.debug43 ? 1 : 0;
    const OneShock r = share(c.type, 10.0f, place);
    // NaN compares unequal to everything, itself included, so the marker has to be tested with
    // isnan.
    if (std::isnan(c.expected)) {
      EXPECT_EQ(r.st, "E-CPVRSL and CPCASE not consistent") << c.name;
      continue;
    }
    EXPECT_TRUE(r.st.blank()) << c.name << ": " << r.st;
    EXPECT_FLOAT_EQ(r.value, static_cast<float>(c.expected)) << c.name;
  }
}

TEST_F(PassShares, SharesOverThePassesOfASimulation) {
  // A change shock of 10 over 4 steps and 2 subintervals: 1.25 each pass.
  for (int32_t k = 1; k <= 2; ++k)
    for (int32_t p = 1; p <= 4; ++p) {
      PassPlace place{.position = {.subinterval = k, .subintervals = 2, .pass = p, .steps = 4},
                      .pass_counter = p, .calc_steps = {4, 1, 1}};
      // 10 / (4 x 2) = 1.25 has an exact binary form, so plain equality is right here; the
      // percentage shares below are rounded and need a tolerance.
      EXPECT_EQ(share('c', 10.0f, place).value, 1.25f);
    }
  // A percentage shock of 10 over 4 steps: equal steps in levels.
  long double product = 1.0L;
  // Each share is taken on the level reached so far, so the denominators run 400, 410, 420, 430.
  // The growth factors telescope: 410/400 x 420/410 x 430/420 x 440/430 = 440/400 = 1.1, the full
  // shock.
  for (int32_t p = 1; p <= 4; ++p) {
    PassPlace place{.position = {.pass = p, .steps = 4}, .pass_counter = p,
                    .calc_steps = {4, 1, 1}};
    const OneShock r = share('p', 10.0f, place);
    EXPECT_FLOAT_EQ(r.value, static_cast<float>(1000.0L / (400.0L + 10.0L * (p - 1))));
    product *= 1.0L + r.value / 100.0L;
  }
  // The tolerance covers the rounding of four shares to float before they are multiplied.
  EXPECT_NEAR(static_cast<double>(product), 1.1, 1e-6);
  // With debug option 43 the same share on every pass.
  debg(43) = 1;
  const float equal = static_cast<float>(100.0L * (std::pow(1.1L, 0.25L) - 1.0L));
  EXPECT_NEAR(equal, 2.4113688f, 1e-6f);
  for (int32_t p = 1; p <= 4; ++p) {
    PassPlace place{.position = {.pass = p, .steps = 4}, .pass_counter = p,
                    .calc_steps = {4, 1, 1}};
    EXPECT_FLOAT_EQ(share('p', 10.0f, place).value, equal);
  }
}

TEST_F(PassShares, FailuresOfTheShares) {
  // Automatic accuracy with a zero denominator (levels zero before the step).
  kvrcw1().automatic_accuracy = true;
  // A start fraction of 1 means that the whole shock of -100 per cent is already in the levels
  // when the subinterval starts: 100 - 100 x 1.0 = 0, which leaves nothing to take a percentage
  // of.
  PassPlace place{.position = {.pass = 1, .steps = 4}, .pass_counter = 2, .calc_steps = {4, 1, 1},
                  .start_fraction = 1.0, .length = 0.5};
  OneShock r = share('p', -100.0f, place);
  EXPECT_EQ(r.st, "E-Partition shock error");
  EXPECT_TRUE(has(terminal_lines(), "  Error partitioning shock in automatic accuracy case."))
      << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  Levels value is zero before this substep."));
  // Automatic accuracy goes off before the next call so that the unknown type 'q' is tried in the
  // plain case, apart from the zero-level failure above.
  kvrcw1().automatic_accuracy = false;
  r = share('q', 1.0f, place);
  EXPECT_EQ(r.st, "E-Cannot shock this type of variable");
  // The shocks counted must be the shocks held.
  std::vector<float> shock{1.0f, 2.0f};
  const std::vector<int32_t> shcomp{1};
  const std::vector<char> cvctp{'c'};
  Status st;
  // The component counts add up to 1 while the call announces 2 shocks; the vector really has 2
  // elements, so the mismatch lies in the counts alone.
  KVPSHK(place, 1, 1, shcomp, cvctp, names.view(), 2, shock, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 150");
}

// A shock of -100 per cent: zero in levels after m passes when
// 100 S NSUB + x m = 0.
TEST_F(PassShares, ZeroLevelsBeforeAPass) {
  const PassPlace place{.position = {.pass = 1, .steps = 4}, .pass_counter = 1,
                        .calc_steps = {4, 1, 1}};
  // With S = 4 the level reaches zero at m = 4: 400 - 100 x 4 = 0. Euler makes 4 passes, so zero
  // comes only after the last share has been taken and the shock is accepted. Gragg makes a fifth
  // pass, which would start from a zero level, so the same shock fails.
  EXPECT_TRUE(share('p', -100.0f, place).st.blank());
  cpch1() = "gragg ";
  const OneShock r = share('p', -100.0f, place);
  EXPECT_EQ(r.st, "E-Will not be able to partition shock");
  const char* lines[] = {
      "  The shock of -1.00000000E+02 per cent to one of the components of 'x1'",
      "   would result in that variable being exactly zero (in",
      "   levels) after 4 passes of the 5-pass simulation.",
      "  This would make it impossible to assign a shock to this",
      "   percentage-change variable on pass number 5.",
      "  To rectify this, either change the number of passes",
      "   in this simulation or change the shock slightly.",
      "  You may be able to apply this shock if you use the",
      "   midpoint method rather than Gragg's method.",
  };
  for (const char* line : lines) EXPECT_TRUE(has(terminal_lines(), line)) << line << "\n"
                                                                           << terminal_text();
  EXPECT_NE(terminal_text().find("qxd3.12.2"), std::string::npos);
  // Only on the first step pass of the simulation.
  EXPECT_TRUE(share('p', -100.0f,
                    {.position = {.pass = 2, .steps = 4}, .pass_counter = 2,
                     .calc_steps = {4, 1, 1}})
                  .st.blank());
  // Two subintervals name the subinterval.
  clear_terminal();
  // Here 100 x 2 x 2 - 100 m = 0 gives m = 4. The first two steps belong to subinterval 1, so the
  // fourth falls at the end of the steps of subinterval 2, just before its extra Gragg pass.
  const OneShock two =
      share('p', -100.0f, {.position = {.subintervals = 2, .steps = 2}, .calc_steps = {2, 1, 1}});
  EXPECT_EQ(two.st, "E-Will not be able to partition shock");
  EXPECT_TRUE(has(terminal_lines(), "   levels) during subinterval number 2,")) << terminal_text();
}

// The last Gragg step's share of a shock just above -100 per cent.
TEST_F(PassShares, GraggSuitability) {
  cpch1() = "gragg ";
  // The share per unit of shock on the level left at the end, (100 / n) / ((100 + x) / 100). It
  // grows as x nears -100 and shrinks with more steps. The float x is widened first, so its
  // rounding shows: -99.99 with 10 steps gives about 99978.6, not 100000.
  auto expected_g = [](float x, int32_t steps) {
    const long double sn = steps, xd = x;
    return static_cast<float>((100.0L * (1.0L / sn)) / ((100.0L * sn + xd * sn) / (100.0L * sn)));
  };
  EXPECT_NEAR(expected_g(-99.99f, 10), 99978.6f, 1.0f);
  EXPECT_NEAR(expected_g(-99.99f, 1), 999786.0f, 10.0f);
  EXPECT_NEAR(expected_g(-99.95f, 1), 199987.8f, 1.0f);
  struct Case {
    float x;
    int32_t steps;
    bool debug223;
    std::string status;
  };
  // The accepted cases have magnitudes near 99978.6 and 199987.8, the refused one near 999786, so
  // the limit lies between the last two. More steps rescue -99.99, and a slightly smaller shock
  // passes even with one step.
  const Case cases[] = {
      {-99.99f, 10, false, ""},
      {-99.99f, 1, false, "E-Gragg not suitable this shock"},
      {-99.99f, 1, true, "W-Gragg not suitable this shock"},
      {-99.95f, 1, false, ""},
  };
  for (const Case& c : cases) {
    clear_terminal();
    // The case after the warned one expects a count of 0, so the warning count has to start afresh
    // for each case.
    QXWRN("st", 0);
    debg(223) = c.debug223 ? 1 : 0;
    const PassPlace place{.position = {.steps = c.steps}, .calc_steps = {c.steps, 1, 1}};
    const OneShock r = share('p', c.x, place);
    EXPECT_EQ(r.st, c.status) << c.x << " " << c.steps;
    EXPECT_EQ(QXWRN("hm", 0), c.debug223 ? 1 : 0);
    if (c.status.empty()) {
      // Nothing has been applied before the first pass, so the share is simply x / n: -9.999 for
      // -99.99 over 10 steps.
      EXPECT_FLOAT_EQ(r.value, static_cast<float>(100.0L * c.x / (100.0L * c.steps)));
      continue;
    }
    EXPECT_TRUE(has(terminal_lines(), "   would result in that variable being very close to zero"))
        << terminal_text();
    EXPECT_TRUE(has(terminal_lines(), "   (in levels) prior to the last Gragg step in subinterval number 1."));
    EXPECT_TRUE(has(terminal_lines(), R"(   midpoint method ["method = midpoint ;"] or)"));
    EXPECT_TRUE(has(terminal_lines(), "    but we STRONGLY recommend against doing that.]"));
  }
}

TEST_F(PassShares, NewtonCorrectionShock) {
  TextArray cvcnam(3, 15);
  cvcnam.assign(0, "x1");
  cvcnam.assign(1, "$del_Newton");
  cvcnam.assign(2, "x3");
  // The Newton variable's shock sits after the components of the variables before it, here at
  // index 2 because x1 has two. "add" sets that element to 1 and keeps the rest; "only" also
  // zeroes the rest.
  const std::vector<int32_t> shcomp{2, 1, 1};
  std::vector<float> shock{5, 6, 7, 8};
  Status st;
  KVNWSH("add", 3, cvcnam.view(), shcomp, 4, shock, st);
  EXPECT_EQ(shock, (std::vector<float>{5, 6, 1, 8}));
  KVNWSH("only", 3, cvcnam.view(), shcomp, 4, shock, st);
  EXPECT_EQ(shock, (std::vector<float>{0, 0, 1, 0}));
  EXPECT_TRUE(st.blank()) << st;
  KVNWSH("all", 3, cvcnam.view(), shcomp, 4, shock, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");
  st.clear();
  // The components total 2 + 1 + 1 = 4, so a count of 2 has to be refused.
  KVNWSH("add", 3, cvcnam.view(), shcomp, 2, shock, st);
  EXPECT_EQ(st, "E-NBEF problem");
  st.clear();
  // The variable is found by its name, so renaming it is enough to make the search fail.
  cvcnam.assign(1, "x2");
  KVNWSH("add", 3, cvcnam.view(), shcomp, 4, shock, st);
  EXPECT_EQ(st, "E-Newton variable not found");
}

class SubintervalShocks : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    QXSEHA("off", st);
  }
  // A shock work file for variables with ncp components, all shocked.
  int32_t swk(const std::string& name, const std::vector<int32_t>& ncp,
              const std::vector<float>& shocks) {
    const int32_t unit = create(name);
    const std::vector<int32_t> none(ncp.size(), 0);
    ShockWorkFile f{.ncp = ncp, .exogenous = {ncp, {}}, .endogenous = {none, {}},
                    .shocked = {ncp, {}}, .u_parameter = 0.1f, .shocks = shocks};
    Status st;
    write_shock_work_file(unit, f, st);
    EXPECT_TRUE(st.blank()) << st;
    // The unit is closed and the file opened again, so the tests read what was actually stored.
    close(unit);
    return open_old(name);
  }
  Status st;
  std::vector<float> out = std::vector<float>(4, -1.0f);
  int32_t nread = -1;
  void read(int32_t unit, const std::vector<int32_t>& shcomp, const std::vector<char>& types,
            double f0, double s) {
    // The status is shared by successive reads, and some of them are meant to fail, so it is
    // cleared before each one.
    st.clear();
    KVCPSI(unit, static_cast<int32_t>(shcomp.size()), shcomp, types, 4, nread, out, f0, s, st);
  }
};

TEST_F(SubintervalShocks, SharesOfASubinterval) {
  const int32_t unit = swk("shares", {1, 1, 1}, {10.0f, 10.0f, 3.0f});
  read(unit, {1, 1, 1}, {'c', 'p', 'n'}, 0.0, 0.5);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(nread, 3);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 5.0f);
  EXPECT_EQ(out[2], 3.0f);
  // The second half starts from a level of 105, not 100, so the same half of the shock is a
  // smaller percentage: 500 / 105 = 4.7619. The change shock would again be 5. Compounded, 1.05 x
  // 110/105 gives back 1.1.
  read(unit, {1, 1, 1}, {'c', 'p', 'n'}, 0.5, 0.5);
  const long double second = 100.0L * 5.0L / 105.0L;
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(second));
  EXPECT_NEAR(out[1], 4.7619047f, 1e-6f);
  EXPECT_NEAR((1.05L * (1.0L + second / 100.0L)), 1.1L, 1e-12L);
  // Levels zero before the subinterval.
  const int32_t zero = swk("zero", {1}, {-100.0f});
  clear_terminal();
  read(zero, {1}, {'p'}, 1.0, 0.5);
  EXPECT_EQ(st, "E-Partition shock error");
  EXPECT_TRUE(has(terminal_lines(), "  Levels value is zero before this subinterval."))
      << terminal_text();
  read(unit, {1, 1, 1}, {'c', 'q', 'n'}, 0.0, 0.5);
  EXPECT_EQ(st, "E-Cannot shock this type of variable");
  // The file holds three shocks but the component counts add up to two, so the read is refused.
  read(unit, {1, 1}, {'c', 'c'}, 0.0, 0.5);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 150");
}

}  // namespace
}  // namespace morvick::test
