// The pass plan on small synthetic models: the statement kinds over the
// pass classes, the starting marks, linked reads, the forward completion
// and the model of the bundled example.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "simulation/pass_plan.h"
#include "simulation/run_records.h"
#include "tables/pass_flags.h"
#include "tests/simulation/plan_model.h"

namespace morvick::test {
namespace {

constexpr std::array<Pass, 6> kPasses = {Pass::P, Pass::F, Pass::L, Pass::S1, Pass::S2, Pass::S3};

// The DOIG letter of one statement on each pass class, in the order
// P F L S1 S2 S3.
struct KindCase {
  const char* name;
  std::function<void(PlanModel&)> build;  // statement 1 is the one looked at
  std::string letters;
  std::function<void(PassPlanInput&)> adjust = {};
};

void fixed_first(PlanModel& m) { m.coefficient(1).fixed = true; }
void postsim_first(PlanModel& m) { m.coefficient(1).postsim = 'y'; }
void requested(PassPlanInput& in) { in.all_requested = true; }

TEST_F(PassPlanTest, EachStatementKindOverThePassClasses) {
  const std::vector<KindCase> cases = {
      // Statements of the model's own part.
      {"read of a fixed coefficient", [](PlanModel& m) { fixed_first(m); m.add(rd(1)); },
       "yynnnn"},
      {"read of another coefficient", [](PlanModel& m) { m.add(rd(1)); }, "nnnynn"},
      {"read of a requested coefficient", [](PlanModel& m) { m.add(rd(1)); }, "yyyynn",
       requested},
      {"read of a coefficient a later write needs",
       [](PlanModel& m) { m.add(rd(1)); m.add(wr(1)); }, "nynynn"},
      {"read with link -1", [](PlanModel& m) { m.add(linked_rd(1, -1)); }, "ynnynn"},
      {"read of one entry before a list starting -1",
       [](PlanModel& m) { m.add(rd(1)); m.add(fm(-1, {2})); }, "nnnynn"},
      {"formula for a fixed coefficient",
       [](PlanModel& m) { fixed_first(m); m.add(fm(1, {2})); }, "yynynn"},
      {"formula for a fixed coefficient declared after the post-simulation part",
       [](PlanModel& m) { fixed_first(m); m.add(fm(1, {2})); }, "yynnnn",
       [](PassPlanInput& in) { in.declared_before_postsim = 0; }},
      {"formula for another coefficient", [](PlanModel& m) { m.add(fm(1, {2})); }, "nnnynn"},
      {"formula for another coefficient declared after the post-simulation part",
       [](PlanModel& m) { m.add(fm(1, {2})); }, "nnnnnn",
       [](PassPlanInput& in) { in.declared_before_postsim = 0; }},
      {"formula for a requested coefficient", [](PlanModel& m) { m.add(fm(1, {2})); }, "yyyynn",
       requested},
      {"formula with first entry -1", [](PlanModel& m) { m.add(fm(-1, {2})); }, "ynnnnn"},
      {"formula with first entry -1, no preliminary pass made",
       [](PlanModel& m) { m.add(fm(-1, {2})); }, "nynnnn",
       [](PassPlanInput&) { kvprei().wanted = false; }},
      {"assertion whose coefficients are needed", [](PlanModel& m) { m.add(assertion({1, 2})); },
       "yyyynn", requested},
      {"assertion with a coefficient not needed", [](PlanModel& m) { m.add(assertion({1})); },
       "nyyynn"},
      {"assertion, assertions ignored", [](PlanModel& m) { m.add(assertion({1})); }, "nyyynn",
       [](PassPlanInput& in) {
         in.all_requested = true;
         in.assertion_setting = 'n';
       }},
      {"write of a needed coefficient", [](PlanModel& m) { m.add(wr(1)); }, "yynnnn", requested},
      {"write of a coefficient not needed", [](PlanModel& m) { m.add(wr(1)); }, "nynnnn"},
      {"display", [](PlanModel& m) { m.add(ds(1)); }, "nynnnn", requested},
      // Post-simulation statements: passed over on P, F, L and S1.
      {"post-sim read of a fixed coefficient",
       [](PlanModel& m) { fixed_first(m); postsim_first(m); m.add(rd(1).post()); }, "nnnnyy"},
      {"post-sim read", [](PlanModel& m) { postsim_first(m); m.add(rd(1).post()); }, "nnnnny"},
      {"post-sim read needed by a post-sim set statement",
       [](PlanModel& m) {
         postsim_first(m);
         m.add(rd(1).post());
         m.add(st({1}).post());
       },
       "nnnnyy"},
      {"post-sim formula for a fixed coefficient",
       [](PlanModel& m) { fixed_first(m); postsim_first(m); m.add(fm(1, {2}).post()); },
       "nnnnyy"},
      {"post-sim formula", [](PlanModel& m) { postsim_first(m); m.add(fm(1, {2}).post()); },
       "nnnnny"},
      {"post-sim formula with first entry -1", [](PlanModel& m) { m.add(fm(-1, {2}).post()); },
       "nnnnyn"},
      {"post-sim assertion with its inputs available",
       [](PlanModel& m) {
         postsim_first(m);
         m.add(assertion({1}).post());
         m.add(st({1}).post());
       },
       "nnnnyy"},
      {"post-sim assertion with an input not available",
       [](PlanModel& m) { postsim_first(m); m.add(assertion({1}).post()); }, "nnnnny"},
      {"post-sim assertion using a coefficient of the model's own part",
       [](PlanModel& m) { m.add(assertion({1}).post()); }, "nnnnyy"},
      {"post-sim write of an available coefficient",
       [](PlanModel& m) {
         postsim_first(m);
         m.add(wr(1).post());
         m.add(st({1}).post());
       },
       "nnnnyy"},
      {"post-sim write of a coefficient not available",
       [](PlanModel& m) { postsim_first(m); m.add(wr(1).post()); }, "nnnnny"},
      {"post-sim display", [](PlanModel& m) { m.add(ds(1).post()); }, "nnnnny"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanModel m;
    m.coefficients(2);
    c.build(m);
    load(m);
    std::string letters;
    for (Pass p : kPasses) letters += plan(p, c.adjust)[0];
    EXPECT_EQ(letters, c.letters);
  }
}

TEST_F(PassPlanTest, FixedReadsAndFormulasRunOnThePreliminaryAndFirstPassOnly) {
  PlanModel m;
  m.coefficients(3);
  for (int32_t c = 1; c <= 3; ++c) m.coefficient(c).fixed = true;
  m.add(rd(1));
  m.add(rd(2));
  m.add(fm(3, {1, 2}));
  load(m);
  EXPECT_EQ(plan(Pass::P), "yyy");
  EXPECT_EQ(plan(Pass::F), "yyy");
  EXPECT_EQ(plan(Pass::L), "nnn");
  EXPECT_EQ(cscalc(), "nnn");
}

TEST_F(PassPlanTest, TheBackwardScanFollowsModelOrder) {
  // Coefficient 2 is needed on every step of a simulation; its formula
  // uses coefficient 1.  A read of 1 before the formula is done on a later
  // pass, one after it is not.
  auto simulating = [](PassPlanInput& in) { in.simulating = true; };
  PlanModel m;
  m.coefficients(2);
  m.coefficient(2).csnud = 'y';
  m.add(rd(1));
  m.add(fm(2, {1}));
  load(m);
  EXPECT_EQ(plan(Pass::L, simulating), "yy");

  m.statements = {fm(2, {1}), rd(1)};
  load(m);
  EXPECT_EQ(plan(Pass::L, simulating), "yn");
  EXPECT_EQ(cscalc(), "yy");
}

TEST_F(PassPlanTest, DisplaysAfterTheFirstPass) {
  PlanModel m;
  m.coefficients(1);
  m.add(ds(1));
  load(m);
  EXPECT_EQ(plan(Pass::F), "y");
  EXPECT_EQ(cscalc(), "y");
  EXPECT_EQ(plan(Pass::L), "n");
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.displays_all_steps = true; }), "y");
  // The accurate run of a complementarity simulation shows them again on
  // its first pass.
  cplog1().accurate_run = true;
  EXPECT_EQ(plan(Pass::L), "y");
  cplog1a() = true;
  EXPECT_EQ(plan(Pass::L), "n");
  cplog1a() = false;
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.displays_wanted = false; }), "n");
}

TEST_F(PassPlanTest, WritesAfterTheFirstPass) {
  PlanModel m;
  m.coefficients(1);
  m.add(wr(1));
  load(m);
  EXPECT_EQ(plan(Pass::L), "n");
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.terminal_writes_all_steps = true; }), "y");
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.displays_all_steps = true; }), "n");
  cplog1().accurate_run = true;
  EXPECT_EQ(plan(Pass::L), "y");
  EXPECT_EQ(plan(Pass::F, [](PassPlanInput& in) { in.writes_wanted = false; }), "n");
}

TEST_F(PassPlanTest, ModelFileFlagsLeaveExtraStatementsAlone) {
  PlanModel m;
  m.coefficients(4);
  m.add(ds(1));
  m.add(wr(2));
  m.add(ds(3));  // extra statements from here
  m.add(wr(4));
  load(m);
  auto model_off = [](PassPlanInput& in) {
    in.model_statements = 2;
    in.model_displays_wanted = false;
    in.model_writes_wanted = false;
  };
  EXPECT_EQ(plan(Pass::F, model_off), "nnyy");
  EXPECT_EQ(cscalc(), "nnyy");
}

TEST_F(PassPlanTest, WritesOfVariablesMarkNothing) {
  PlanModel m;
  m.coefficients(2);
  m.add(rd(1));
  m.add(wr(1, 'v'));
  m.add(wr(2, 'c'));
  m.add(wr(-3, 'x'));  // a write of no coefficient: its letter is not looked at
  load(m);
  EXPECT_EQ(plan(Pass::F), "nyyy");
  EXPECT_EQ(cscalc(), "ny");
}

TEST_F(PassPlanTest, RasFormulasRunWhenOneOfTheirResultsIsNeeded) {
  struct Case {
    char ras;
    int32_t entries;
    int32_t needed;  // the entry whose coefficient a write needs; 0 none
    bool done;
  };
  const std::vector<Case> cases = {
      {'y', 7, 7, true},  {'y', 7, 5, true},  {'y', 7, 4, false}, {'y', 8, 6, true},
      {'y', 8, 5, false}, {'Y', 7, 6, true},  {'Y', 7, 4, true},  {'Y', 7, 7, false},
      {'Y', 8, 5, true},  {'Y', 8, 8, false}, {'n', 7, 7, false}, {'y', 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ras << " with " << c.entries << " entries, entry "
                                    << c.needed << " needed");
    PlanModel m;
    m.coefficients(c.entries);
    std::vector<int32_t> uses;
    for (int32_t k = 2; k <= c.entries; ++k) uses.push_back(k);
    m.add(fm(1, uses, c.ras));
    if (c.needed > 0) m.add(wr(c.needed));
    load(m);
    EXPECT_EQ(plan(Pass::F)[0], c.done ? 'y' : 'n');
    if (c.done) {
      EXPECT_EQ(cscalc(), std::string(static_cast<std::size_t>(c.entries), 'y'));
    }
  }
}

TEST_F(PassPlanTest, ZeroDivideDefaultsAndSetStatementsMarkTheirCoefficients) {
  PlanModel m;
  m.coefficients(5);
  m.coefficient(3).postsim = 'y';
  m.add(zd({1}));
  m.add(zd({}));
  m.add(st({2, 4}));
  m.add(st({3}).post());
  m.add(zd({5}).post());
  load(m);
  struct Case {
    Pass pass;
    std::string cscalc;
  };
  for (const Case& c : std::vector<Case>{{Pass::P, "yynyn"}, {Pass::F, "ynnnn"},
                                         {Pass::L, "ynnnn"}, {Pass::S2, "nnyny"},
                                         {Pass::S3, "nnnny"}}) {
    SCOPED_TRACE(static_cast<int>(c.pass));
    EXPECT_EQ(plan(c.pass), "nnnnn");
    EXPECT_EQ(cscalc(), c.cscalc);
  }
}

TEST_F(PassPlanTest, StartingMarks) {
  // 1 fixed and provided at the start, 2 the same but post-sim, 3 fixed
  // without "p", 4 with CSOW set, 5 post-sim, 6 needed by simulations,
  // 7 holds levels values of variable 1, 8 and 9 in the list of variable
  // 2, 10 in the list of variable 3, which is not needed.
  PlanModel m;
  m.coefficients(10);
  m.coefficient(1) = {.fixed = true, .start = true};
  m.coefficient(2) = {.fixed = true, .start = true, .postsim = 'y'};
  m.coefficient(3) = {.fixed = true};
  m.coefficient(4).csow = 1;
  m.coefficient(5).postsim = 'y';
  m.coefficient(6).csnud = 'y';
  m.variables = {{.smnd = 'y', .needs = {}, .levels = 7},
                 {.smnd = 'n', .needs = {10}},
                 {.smnd = 'y', .needs = {8, 9}}};
  load(m);

  struct Case {
    const char* name;
    Pass pass;
    std::function<void(PassPlanInput&)> adjust;
    std::string cscalc;
  };
  const std::vector<Case> cases = {
      {"nothing asked on P", Pass::P, {}, "ynnnnnnnnn"},
      {"nothing asked on F", Pass::F, {}, "ynnnnnnnnn"},
      {"nothing asked on L", Pass::L, {}, "nnnnnnnnnn"},
      {"fixed post-sim on S2", Pass::S2, {}, "nynnnnnnnn"},
      {"fixed post-sim on S3", Pass::S3, {}, "nynnnnnnnn"},
      {"all coefficients requested", Pass::L,
       [](PassPlanInput& in) { in.all_requested = in.requests_cover_all = true; }, "yyynyyyyyy"},
      {"pre-simulation coefficients requested", Pass::L,
       [](PassPlanInput& in) { in.presim_requested = in.requests_cover_all = true; },
       "ynynnyyyyy"},
      {"requests up to the declared-before count", Pass::L,
       [](PassPlanInput& in) {
         in.all_requested = true;
         in.declared_before_postsim = 5;
       },
       "yyynynnnnn"},
      {"levels values on F", Pass::F, [](PassPlanInput& in) { in.levels_wanted = true; },
       "ynnnnnynnn"},
      {"levels values only on F", Pass::L, [](PassPlanInput& in) { in.levels_wanted = true; },
       "nnnnnnnnnn"},
      {"simulation coefficients on a step pass", Pass::L,
       [](PassPlanInput& in) { in.simulating = true; }, "nnnnnynnnn"},
      {"simulation coefficients on F", Pass::F, [](PassPlanInput& in) { in.simulating = true; },
       "ynnnnynnnn"},
      {"no simulation coefficients on P", Pass::P,
       [](PassPlanInput& in) { in.simulating = true; }, "ynnnnnnnnn"},
      {"no simulation coefficients on S1", Pass::S1,
       [](PassPlanInput& in) { in.simulating = true; }, "nnnnnnnnnn"},
      {"variable lists when equations are done", Pass::L,
       [](PassPlanInput& in) { in.equations_done = true; }, "nnnnnnnyyn"},
      {"no variable lists on S3", Pass::S3, [](PassPlanInput& in) { in.equations_done = true; },
       "nynnnnnnnn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plan(c.pass, c.adjust);
    EXPECT_EQ(cscalc(), c.cscalc);
  }
}

TEST_F(PassPlanTest, LinkedReads) {
  // Reads 1, 3 and 5 share link 7, reads 2 and 4 link 8; statement 6
  // needs one coefficient.
  PlanModel m;
  m.coefficients(5);
  m.add(linked_rd(1, 7));
  m.add(linked_rd(2, 8));
  m.add(linked_rd(3, 7));
  m.add(linked_rd(4, 8));
  m.add(linked_rd(5, 7));
  m.add(wr(3));
  load(m);
  // On F only the reads before the one that is done; the coefficients of
  // the reads brought in are not marked.
  EXPECT_EQ(plan(Pass::F), "ynynny");
  EXPECT_EQ(cscalc(), "nnynn");
  // The last read is done, and through it every earlier one with its link.
  m.statements.back() = wr(5);
  load(m);
  EXPECT_EQ(plan(Pass::F), "ynynyy");
  // On P every read with the same link, before or after the one done.
  m.statements.back() = st({3});
  load(m);
  EXPECT_EQ(plan(Pass::P), "ynynyn");
  EXPECT_EQ(cscalc(), "nnynn");
  // Later passes leave links alone.
  m.statements.back() = wr(3);
  load(m);
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.terminal_writes_all_steps = true; }),
            "nnynny");
}

TEST_F(PassPlanTest, TheForwardCompletionRepeatsUntilNothingChanges) {
  // On P a set statement needs X (coefficient 1), but the formula for X
  // comes after it, so the first round leaves the formula out.  The write
  // of X sends the plan round again: the formula and the read of its
  // input Y (coefficient 2) are done, and the write of Y, whose
  // coefficient is available only now, is picked up.
  PlanModel m;
  m.coefficients(2);
  m.add(rd(2));
  m.add(st({1}));
  m.add(fm(1, {2}));
  m.add(wr(1));
  m.add(wr(2));
  load(m);
  EXPECT_EQ(plan(Pass::P), "ynyyy");
  EXPECT_EQ(cscalc(), "yy");
  // Without writes nothing sends the plan round again.
  EXPECT_EQ(plan(Pass::P, [](PassPlanInput& in) { in.writes_wanted = false; }), "nnnnn");
  // The same on post-simulation pass 2, with an assertion that waits for
  // the second round.
  PlanModel post;
  post.coefficients(2);
  post.coefficient(1).postsim = post.coefficient(2).postsim = 'y';
  post.add(rd(2).post());
  post.add(st({1}).post());
  post.add(fm(1, {2}).post());
  post.add(wr(1).post());
  post.add(assertion({1, 2}).post());
  load(post);
  EXPECT_EQ(plan(Pass::S2), "ynyyy");
}

TEST_F(PassPlanTest, DebugOptionFourteenDoesEveryReadAndFormula) {
  PlanModel m;
  m.coefficients(3);
  m.coefficient(3).fixed = true;
  m.add(rd(1));
  m.add(fm(2, {1}));
  m.add(rd(3));
  load(m);
  EXPECT_EQ(plan(Pass::L, [](PassPlanInput& in) { in.do_all_reads = true; }), "yyn");
  EXPECT_EQ(cscalc(), "yyn");
}

// The model of the bundled example: 56 statements, 14 coefficients of
// which the two set mappings are fixed and provided at the start.
PlanModel example_model() {
  PlanModel m;
  m.coefficients(14);
  for (int32_t c : {1, 2}) m.coefficient(c) = {.fixed = true, .start = true};
  for (int i = 1; i <= 5; ++i) m.add(other("fl"));
  for (const char* k : {"st", "st", "st", "ss", "st", "ss", "st", "st", "st", "st", "mp", "mp"})
    m.add(other(k));
  m.add(rd(1));
  m.add(rd(2));
  for (int i = 20; i <= 23; ++i) m.add(other("cs"));
  for (int32_t c : {3, 4, 5, 5, 6, 6}) m.add(rd(c));
  const std::vector<std::vector<int32_t>> formulas = {{7, 3},           {8, 3},
                                                      {9, 1, 2, 3},     {10, 1, 2, 3, 4, 9},
                                                      {11, 2, 5, 7},    {12, 2, 6, 7},
                                                      {13, 2, 5, 8},    {14, 2, 6, 8}};
  for (const std::vector<int32_t>& f : formulas) {
    m.add(other("cs"));
    m.add(fm(f[0], {f.begin() + 1, f.end()}));
  }
  for (int32_t c : {-7, -8, 9, 10, 11, 12, 13, 14, -5, 7, 8}) m.add(wr(c, c < 0 ? 's' : 'c'));
  return m;
}

TEST_F(PassPlanTest, TheBundledExample) {
  load(example_model());
  std::string p(56, 'n');
  p[17] = p[18] = 'y';  // the reads of the two set mappings
  EXPECT_EQ(plan(Pass::P), p);
  EXPECT_EQ(cscalc(), "yynnnnnnnnnnnn");
  std::string f(56, 'n');
  for (int i : {18, 19, 24, 25, 26, 27, 28, 29}) f[static_cast<std::size_t>(i - 1)] = 'y';
  for (int i = 31; i <= 45; i += 2) f[static_cast<std::size_t>(i - 1)] = 'y';
  for (int i = 46; i <= 56; ++i) f[static_cast<std::size_t>(i - 1)] = 'y';
  EXPECT_EQ(plan(Pass::F), f);
  EXPECT_EQ(cscalc(), std::string(14, 'y'));
}

}  // namespace
}  // namespace morvick::test
