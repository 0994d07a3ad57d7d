// KVS3C and KVS1C on the fake backend: every column solved (negated, with
// scaling and unscaling), the names of the columns, the CPU lines, the
// saved right-hand side and the marker, and the blocks solved.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sparse/right_hand_sides.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// A step of order 4 (the convection-diffusion matrix of a 2 x 2 grid) with
// NSUB subtotals; the work vectors and the tables of its four columns.
struct Step {
  // The factors are made from lhs_t, whose entries carry their row and column factors when scaled
  // is set; unscaled keeps the original matrix for residual().
  explicit Step(int32_t nsub, bool scaled = false) : NSUB(nsub), unscaled(convection_diffusion(2)) {
    n = unscaled.n;
    // Powers of two, so scaling an entry is exact in float: entry (1,2), -0.7, becomes 0.5 * -0.7
    // * 0.25 = -0.0875.
    row_scale = {0.5f, 2.0f, 1.0f, 4.0f};
    col_scale = {2.0f, 0.25f, 1.0f, 0.5f};
    lhs_t = unscaled;
    if (scaled)
      for (std::size_t k = 0; k < lhs_t.a.size(); ++k)
        lhs_t.a[k] = row_scale[lhs_t.row[k] - 1] * lhs_t.a[k] * col_scale[lhs_t.col[k] - 1];
    Status st;
    fake = fake_factors(lhs_t, factors, false, st);
    lhs = lhs_t.memory();
    const auto u = static_cast<std::size_t>(n);
    saved.assign(u, 7.0f);
    r.assign(u, 0.0f);
    w = y = b48 = warn = r;
    d.assign(u, 0.0);
    columns = simple_columns({"v1", "v2", "v3", "v4"}, {'c', 'c', 'c', 'c'});
    tables = columns.tables();
  }
  // The result looks into this Step's vectors through spans such as saved_rhs and COLSCL, so the
  // Step must outlive it. The scale factors are handed over in either case; the switches are left
  // to the test.
  RhsSolve solve() {
    RhsSolve s{.lhs = lhs, .factors = factors, .columns = tables};
    s.saved_rhs = saved;
    s.work = SolveVectors{{}, {}, r, w, y, d, b48};
    s.ROWSCL = row_scale;
    s.COLSCL = col_scale;
    s.warn_values = warn;
    return s;
  }
  // A block of NSUB + 1 columns with leading dimension ld: column j holds
  // j times (1, 2, 3, 4).
  std::vector<float> block(int32_t ld) const {
    // Rows n to ld - 1 keep the filler -99, which exposes a write past the order of the matrix.
    // With ld 6 and NSUB 2 there are 18 entries and column j, counted from 0, starts at 6j.
    std::vector<float> b(static_cast<std::size_t>(ld) * (NSUB + 1), -99.0f);
    for (int32_t j = 0; j <= NSUB; ++j)
      for (int32_t i = 0; i < n; ++i) b[j * ld + i] = static_cast<float>((j + 1) * (i + 1));
    return b;
  }
  // max |A x + b| over column j of the solved block (A unscaled).
  double residual(const std::vector<float>& solved, int32_t ld, int32_t j) const {
    // The solve replaces b by x in the block, so b is rebuilt below from the formula of block().
    // It is added, not subtracted, since the routines solve for the negated side.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) x[i] = solved[j * ld + i];
    const std::vector<double> ax = unscaled.times(x);
    double worst = 0.0;
    for (int32_t i = 0; i < n; ++i)
      worst = std::max(worst, std::fabs(ax[i] + static_cast<double>((j + 1) * (i + 1))));
    return worst;
  }
  int32_t NSUB, n = 0;
  Triplets unscaled, lhs_t;
  LuFactors factors;
  // Owned by factors, so it is valid only while they keep this backend.
  FakeBackend* fake = nullptr;
  LhsMatrix lhs;
  std::vector<float> row_scale, col_scale, saved, r, w, y, b48, warn;
  std::vector<double> d;
  SimpleColumns columns;
  ColumnTables tables;
};

using RightHandSides = MorvickTest;

// Looks for part of a line, because the CPU lines end in a time that differs from run to run.
bool shows(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST_F(RightHandSides, EveryColumnIsSolvedScaledOrNot) {
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unscaled");
    Step step(2, scaled);
    RhsSolve s = step.solve();
    // Must agree with how the Step was built: the factors belong to the scaled matrix exactly when
    // this is set, and the residual with the unscaled one is small only if the solution is scaled
    // back.
    s.scaling = scaled;
    s.refine = true;
    const int32_t ld = 6;
    std::vector<float> block = step.block(ld);
    Status st;
    KVS3C(ld, step.n, block, s, scaled, 1, 1, 1, {}, 0, step.NSUB, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    for (int32_t j = 0; j <= step.NSUB; ++j) EXPECT_LE(step.residual(block, ld, j), 1e-5) << j;
    // Rows beyond N are left alone.
    EXPECT_EQ(block[4], -99.0f);
    EXPECT_EQ(s.marker, "LIW ");
    EXPECT_TRUE(written(terminal_lines(), " (Cumulative solution obtained.)"));
  }
}

TEST_F(RightHandSides, NamesAndCpuLines) {
  struct Case {
    int32_t nsub;
    std::vector<std::string> names;
    bool per_column_times;
  };
  const Case cases[] = {
      {0, {"Cumulative solution"}, true},
      {2, {"Subtotal number 1", "Subtotal number 2", "Cumulative solution"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nsub);
    // Lines left from the first case would upset the CPU checks of the second, which expect the
    // per-column times to be missing.
    clear_terminal();
    Step step(c.nsub);
    // Each column's solution is pushed off, so the check names it.
    for (int32_t j = 0; j <= c.nsub; ++j) step.fake->push[j] = {1.0f, 0.0f, 0.0f, 0.0f};
    RhsSolve s = step.solve();
    // Refinement stays off, so there is one solve per column and push number j falls on column j.
    s.check = true;
    s.cpu_report = true;
    std::vector<float> block = step.block(step.n);
    Status st;
    KVS1C(step.n, block, s, c.nsub, step.n, st);
    // A failed check is only a warning: the columns after it are still solved and named.
    EXPECT_EQ(st.significant(), "W-One equation is not satisfied very accurately");
    const auto& lines = terminal_lines();
    for (const std::string& name : c.names) EXPECT_TRUE(written(lines, " " + name)) << name;
    // A single column gets its own times for solve and check; with subtotals there is one time for
    // all right-hand sides instead.
    EXPECT_EQ(shows(lines, " [CPU time for MA48C/MA28I is "), c.per_column_times);
    EXPECT_EQ(shows(lines, " [CPU time for solution accuracy check is "), c.per_column_times);
    EXPECT_EQ(shows(lines, " [CPU time for solving all RH sides is "), !c.per_column_times);
  }
}

TEST_F(RightHandSides, WithoutRefinementOrCheckTheSavedSideIsNotWritten) {
  Step step(1);
  RhsSolve s = step.solve();
  std::vector<float> block = step.block(step.n);
  Status st;
  KVS1C(step.n, block, s, 1, step.n, st);
  ASSERT_TRUE(st.blank()) << st.significant();
  // Still the 7s from the constructor; a write through the span would have landed in this vector.
  EXPECT_EQ(step.saved, std::vector<float>(4, 7.0f));
  EXPECT_EQ(s.marker, "    ");
  for (int32_t j = 0; j <= 1; ++j) EXPECT_LE(step.residual(block, step.n, j), 1e-5);
}

TEST_F(RightHandSides, TheUnscaledCheckIsLabelledWithItsColumn) {
  Step step(1, true);
  // The push lands on the scaled solution: its first entry is off by 3, which column factor 2
  // turns into 6 in the original variable. In row 1 that is 4.4 * 3 = 13.2 scaled and 4.4 * 6 =
  // 26.4 unscaled.
  step.fake->push[0] = {3.0f, 0.0f, 0.0f, 0.0f};  // the first subtotal only
  RhsSolve s = step.solve();
  s.scaling = true;
  s.check = true;
  s.statistics = true;
  std::vector<float> block = step.block(step.n);
  Status st;
  KVS3C(step.n, step.n, block, s, true, 1, 1, 1, {}, 0, 1, st);
  const auto& lines = terminal_lines();
  const auto bracket = std::find(lines.begin(), lines.end(),
                                 "  [Above relates to scaled problem, below to original.]");
  ASSERT_NE(bracket, lines.end());
  // Only the lines from the bracket on are searched, so a label printed for the scaled check does
  // not count.
  EXPECT_TRUE(written(std::vector<std::string>(bracket, lines.end()), " Subtotal number 1"));
}

TEST_F(RightHandSides, ShortVectorsAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    int kind;  // 0 block, 1 saved side, 2 MA48 side, 3 column scales
  };
  const Case cases[] = {{"block", 0}, {"saved right-hand side", 1}, {"MA48 right-hand side", 2},
                        {"column scale factors", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Step step(0);
    RhsSolve s = step.solve();
    // Refinement brings the saved side into use, and scaling the column factors, so that
    // shortening them matters.
    s.refine = true;
    s.scaling = true;
    std::vector<float> block = step.block(step.n);
    // Shortening this view to 3 of 4 entries leaves block itself whole for the comparison at the
    // end.
    std::span<float> b = block;
    if (c.kind == 0) b = b.first(3);
    if (c.kind == 1) s.saved_rhs = s.saved_rhs.first(2);
    if (c.kind == 2) s.work.B48 = s.work.B48.first(1);
    if (c.kind == 3) s.COLSCL = s.COLSCL.first(3);
    const std::vector<float> before = block;
    Status st;
    KVS1C(step.n, b, s, 0, step.n, st);
    EXPECT_EQ(st.significant(), "E-Block smaller than its sizes");
    EXPECT_EQ(block, before);
  }
}

TEST_F(RightHandSides, CumulativeBlocksAsTheControlsSay) {
  struct Case {
    int32_t wanted, ctl1, ctl2;
    bool second, third;
  };
  // In the last case a zero second control drops both further blocks although three are wanted.
  const Case cases[] = {{3, 1, 1, true, true}, {2, 1, 1, true, false}, {3, 1, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted * 100 + c.ctl1 * 10 + c.ctl2);
    clear_terminal();
    Step step(0);
    RhsSolve s = step.solve();
    const int32_t ld2 = 5;
    std::vector<float> first = step.block(step.n);
    // Blocks are placed by number, five entries apart: the second starts at index 5 and the third
    // at 10.
    std::vector<float> more(3 * ld2, 0.0f);
    for (int32_t b = 1; b < 3; ++b)
      for (int32_t i = 0; i < step.n; ++i) more[b * ld2 + i] = static_cast<float>(i + 1);
    const std::vector<float> untouched = more;
    Status st;
    KVS3C(step.n, step.n, first, s, false, c.wanted, c.ctl1, c.ctl2, more, ld2, 0, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    const auto& lines = terminal_lines();
    EXPECT_TRUE(written(lines, " (Cumulative solution obtained.)"));
    EXPECT_EQ(written(lines, " (Second cumulative solution obtained.)"), c.second);
    EXPECT_EQ(written(lines, " (Third cumulative solution obtained.)"), c.third);
    // The entry was 1. The matrix has a dominant positive diagonal and negative neighbours, so
    // solving for the negated side gives negative values, and a solved block cannot still show 1.
    EXPECT_EQ(more[ld2] != untouched[ld2], c.second);
    EXPECT_EQ(more[2 * ld2] != untouched[2 * ld2], c.third);
    EXPECT_EQ(more[0], 0.0f);  // the first block of the further array is not solved here
  }
}

}  // namespace
}  // namespace morvick::test
