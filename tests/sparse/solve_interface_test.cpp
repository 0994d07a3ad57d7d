// M4828I on the fake backend: the refinement rules (exact first solution,
// NBAD, equal largest residual, ITRLIM), the accuracy warnings and their
// filters, the debug lines, and the "ma48c" solve's own refinement.
#include <algorithm>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "sparse/solve_interface.h"
#include "sparse/sparse_records.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// An identity system of n columns, one variable per column, on the fake
// backend; b is the right-hand side (and so the exact solution).
struct IdentitySolve {
  // With an identity matrix a solve returns its right-hand side plus the push for that solve. x
  // starts as b + push[0]; the residual is then -push[0], and a correction with push[1] leaves b +
  // push[1], so each accepted step swaps one error for the next.
  IdentitySolve(std::vector<float> rhs, std::vector<char> types) : b(std::move(rhs)) {
    const auto n = b.size();
    t.n = static_cast<int32_t>(n);
    for (int32_t i = 1; i <= t.n; ++i) t.add(i, i, 1.0f);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("v" + std::to_string(i + 1));
    columns = simple_columns(names, types);
    Status st;
    fake = fake_factors(t, f, false, st);
    x.assign(n, 0.0f);
    r = w = y = b48 = warn = x;
    d.assign(n, 0.0);
  }
  Status run(std::string_view caller, bool use_ma48, int32_t itrlim = 10, bool refine = true) {
    // The limit is kept in two places, the factors' ICNTL and the ma28h record; setting both gives
    // the two solve paths the same limit.
    f.ICNTL[8] = itrlim;
    ma28h().ITRLIM = itrlim;
    LhsMatrix lhs = t.memory();
    SolveVectors v{b, x, r, w, y, d, b48};
    const ColumnTables tables = columns.tables();
    Status st;
    M4828I(caller, t.n, lhs, f, v, "Cumulative solution", refine, use_ma48, false, tables, warn, st);
    return st;
  }
  Triplets t;
  LuFactors f;
  FakeBackend* fake = nullptr;
  SimpleColumns columns;
  std::vector<float> b, x, r, w, y, b48, warn;
  std::vector<double> d;
};

using SolveInterface = MorvickTest;

TEST_F(SolveInterface, RefinementRules) {
  struct Case {
    const char* what;
    std::vector<float> b;
    std::map<int32_t, std::vector<float>> push;
    int32_t itrlim;
    // solves counts the first solution too, so it is itrdone + 1, or one more when the last
    // correction is rejected.
    int32_t solves, itrdone, nbad;
    std::vector<float> x;
  };
  // In the second case the error grows from 0.5 to 10 in both entries, so the correction is
  // undone: two solves, no step counted, NBAD 2. In the third the residual sum falls from 1 to 0.5
  // while the largest stays 0.5; that is accepted, and a third solve reaches b. A limit of 1 stops
  // the same run at 1.5, 1.
  const std::vector<Case> cases = {
      {"exact first solution", {1.0f, 2.0f}, {}, 10, 1, 0, 0, {1.0f, 2.0f}},
      {"a correction that makes both measures worse", {1.0f, 2.0f},
       {{0, {0.5f, 0.5f}}, {1, {10.0f, 10.0f}}}, 10, 2, 0, 2, {1.5f, 2.5f}},
      {"smaller sum, equal largest residual", {1.0f, 1.0f}, {{0, {0.5f, 0.5f}}, {1, {0.5f, 0.0f}}},
       10, 3, 2, 0, {1.0f, 1.0f}},
      {"ITRLIM 1", {1.0f, 1.0f}, {{0, {0.5f, 0.5f}}, {1, {0.5f, 0.0f}}}, 1, 2, 1, 0,
       {1.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    for (bool use_ma48 : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (use_ma48 ? ", MA48" : ", M28"));
      IdentitySolve s(c.b, std::vector<char>(c.b.size(), 'c'));
      s.fake->push = c.push;
      const Status st = s.run("kv", use_ma48, c.itrlim);
      EXPECT_TRUE(st.blank()) << st.significant();
      EXPECT_EQ(s.fake->solves, c.solves);
      EXPECT_EQ(ma28h().ITRDONE, c.itrdone);
      EXPECT_EQ(refinement_record().NBAD, c.nbad);
      // Exact comparison works because these values and their sums are exact in binary.
      EXPECT_EQ(s.x, c.x);
    }
  }
}

TEST_F(SolveInterface, NoRefinementWithoutTheSwitchOrALimit) {
  // Each turn lacks one of the two: with 10 the switch is off, with 0 it is on but no steps are
  // allowed. The error of 20000 then stays, and nothing is written about it.
  for (int32_t itrlim : {10, 0}) {
    IdentitySolve s({1.0f, 2.0f}, {'c', 'c'});
    s.fake->push = {{0, {20000.0f, 0.0f}}};
    const Status st = s.run("kv", false, itrlim, /*refine=*/itrlim == 0);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(s.fake->solves, 1);
    EXPECT_EQ(s.x[0], 20001.0f);
    EXPECT_TRUE(terminal_lines().empty());
  }
  IdentitySolve s({1.0f}, {'c'});
  // run() refines by default, so this is a negative limit with refinement on; it ends in an error
  // status.
  const Status st = s.run("kv", false, -1);
  EXPECT_EQ(st.significant(), "E-Should not reach here");
}

TEST_F(SolveInterface, AccuracyWarningsAndTheirFilters) {
  struct Case {
    const char* what;
    std::vector<float> b;
    std::vector<char> types;
    std::vector<float> first;  // added to the first solution
    const char* caller;
    int debug29, debug42;
    int warnings;              // warning lines written
    bool suppressed;           // the suppression line
  };
  // The changes from 20000 to 10 and from 50 to 0.01 both lose 3 figures, but the second, in a p
  // column, is reported only with debug option 29 on. Type x and caller pl give no warning. After
  // ten warnings the rest are suppressed, unless debug option 42 lifts the limit.
  const std::vector<Case> cases = {
      {"p from 50 to 0.01", {0.01f}, {'p'}, {49.99f}, "kv", 0, 0, 0, false},
      {"p from 50 to 0.01, any type", {0.01f}, {'p'}, {49.99f}, "kv", 1, 0, 1, false},
      {"c from 20000 to 10", {10.0f}, {'c'}, {19990.0f}, "kv", 0, 0, 1, false},
      {"other type", {10.0f}, {'x'}, {19990.0f}, "kv", 0, 0, 0, false},
      {"caller pl", {10.0f}, {'c'}, {19990.0f}, "pl", 0, 0, 0, false},
      {"twelve", std::vector<float>(12, 10.0f), std::vector<char>(12, 'c'),
       std::vector<float>(12, 19990.0f), "kv", 0, 0, 10, true},
      {"twelve, no limit", std::vector<float>(12, 10.0f), std::vector<char>(12, 'c'),
       std::vector<float>(12, 19990.0f), "kv", 0, 1, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    // Set on every turn, zeros included, so an option from an earlier case does not carry over.
    debg(29) = c.debug29;
    debg(42) = c.debug42;
    IdentitySolve s(c.b, c.types);
    s.fake->push = {{0, c.first}};
    const int32_t before = QXWRN("hm", 0);
    const Status st = s.run(c.caller, true);
    const auto& lines = terminal_lines();
    const auto figs = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("[Lose 3 figs.]") != std::string::npos;
    });
    EXPECT_EQ(figs, c.warnings);
    // Suppressed warnings are not counted: for the twelve with the limit in force the count rises
    // by 10.
    EXPECT_EQ(QXWRN("hm", 0), before + c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(st.significant(), "W-Iterative refinement accuracy warnings");
      EXPECT_TRUE(written(lines, " ITERATIVE REFINEMENT ACCURACY WARNINGS"));
      EXPECT_TRUE(written(lines, " [End of iterative refinement accuracy warnings for "
                                 "Cumulative solution]"));
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("   v1. Result:");
      }));
    } else {
      EXPECT_TRUE(st.blank()) << st.significant();
      EXPECT_FALSE(written(lines, " ITERATIVE REFINEMENT ACCURACY WARNINGS"));
    }
    EXPECT_EQ(written(lines, " (%% Another 2 iterative refinement accurace warnings"),
              c.suppressed);
  }
}

TEST_F(SolveInterface, DebugLines) {
  debg(7) = 1;
  debg(10) = 1;
  IdentitySolve s({1.0f, 1.0f}, {'c', 'c'});
  // These are the pushes of the equal largest residual case, so a second iteration is reached with
  // NBAD still 0. The computed figures after the fragments are left out of the check.
  s.fake->push = {{0, {0.5f, 0.5f}}, {1, {0.5f, 0.0f}}};
  s.run("kv", false);
  const std::string text = terminal_text();
  EXPECT_NE(text.find("ITERATION number 2. NBAD = 0. SUMRES="), std::string::npos);
  EXPECT_NE(text.find("[0 ones from previous iteration]"), std::string::npos);
  EXPECT_NE(text.find("(\"Condition\" estimate="), std::string::npos);
}

TEST_F(SolveInterface, TheLibrarysOwnRefinement) {
  // Debug option 77: JOB 4, the library refines, the program does not.
  debg(77) = 1;
  IdentitySolve s({1.0f, 2.0f}, {'c', 'c'});
  // The solution comes out as 2, 2 and not 1, 2. Had the program refined it as well, there would
  // be a second solve.
  s.fake->push = {{0, {1.0f, 0.0f}}};
  // The fake does a single solve and reports the scripted steps and backward error as they are;
  // the checks below look for them in the factor object.
  s.fake->refined_steps = 3;
  s.fake->berr = 1.0e-9f;
  Status st = s.run("kv", true);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(s.fake->solves, 1);
  EXPECT_TRUE(written(terminal_lines(), " [Number of iterations in MA48C was 3.]"));
  EXPECT_EQ(s.f.refinement_steps, 3);
  EXPECT_EQ(s.f.BERR, 1.0e-9f);

  // At the step limit with the backward error still large: INFO(1) -8,
  // a warning, and the solve goes on.
  debg(77) = 0;
  clear_terminal();
  IdentitySolve t({1.0f, 2.0f}, {'c', 'c'});
  // Both conditions are scripted: the steps used up and an error of 1e-3. With 3 steps and 1e-9
  // above there was no warning.
  t.fake->refined_steps = kLibraryRefinementSteps;
  t.fake->berr = 1.0e-3f;
  st = t.run("kv", true);
  EXPECT_EQ(st.significant(), "W-Iterative refinement in MA48C did not converge");
  EXPECT_EQ(t.f.INFO[0], -8);
  // Nothing was pushed, so the solution is exact, and the warning leaves it in place.
  EXPECT_EQ(t.x, t.b);
  EXPECT_TRUE(written(terminal_lines(), " %%WARNING. Iterative refinement in MA48C has not converged."));
}

}  // namespace
}  // namespace morvick::test
