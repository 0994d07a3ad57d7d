// The factor object on SuperLU: small hand-checked systems, generated
// matrices checked against KLU (an independent sparse solver, in double
// precision), the singular matrices and entries outside the matrix.
#include <klu.h>
#include <fenv.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sparse/lu_factors.h"
#include "sparse/solve_interface.h"
#include "sparse/sparse_records.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

using Factorisation = MorvickTest;

// KLU's solution of A x = b (or A^T x = b) and its condition estimate.
struct Reference {
  std::vector<double> x, xt;
  double condest = 0.0;
};

Reference klu_reference(const Triplets& t, const std::vector<float>& b) {
  // KLU's condition estimate raises floating-point flags of its own; they
  // are no concern of the program's arithmetic checks.
  fenv_t env;
  feholdexcept(&env);
  CompressedColumns m;
  EXPECT_EQ(build_columns(t.n, t.a, t.row, t.col, false, m), -1);
  std::vector<double> values(m.values.begin(), m.values.end());
  klu_common common;
  klu_defaults(&common);
  klu_symbolic* s = klu_analyze(t.n, m.colptr.data(), m.rowind.data(), &common);
  klu_numeric* f = klu_factor(m.colptr.data(), m.rowind.data(), values.data(), s, &common);
  Reference r;
  r.x.assign(b.begin(), b.end());
  r.xt = r.x;
  klu_solve(s, f, t.n, 1, r.x.data(), &common);
  klu_tsolve(s, f, t.n, 1, r.xt.data(), &common);
  klu_condest(m.colptr.data(), values.data(), s, f, &common);
  r.condest = common.condest;
  klu_free_numeric(&f, &common);
  klu_free_symbolic(&s, &common);
  fesetenv(&env);
  return r;
}

// ||x - ref||inf / ||ref||inf.
double relative_error(std::span<const float> x, const std::vector<double>& ref) {
  double diff = 0.0, size = 0.0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    diff = std::max(diff, std::fabs(x[i] - ref[i]));
    size = std::max(size, std::fabs(ref[i]));
  }
  return diff / size;
}

std::vector<float> right_hand_side(int32_t n) {
  std::vector<float> b(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) b[i] = 1.5f + std::sin(0.37f * static_cast<float>(i));
  return b;
}

// M4828I with refinement (ITRLIM 10) in the mode given; answers x.
std::vector<float> refined(const Triplets& t, LuFactors& f, const std::vector<float>& b,
                           bool use_ma48, bool transpose, Status& st) {
  const auto n = static_cast<std::size_t>(t.n);
  std::vector<float> x(n), r(n), w(n), y(n), b48(n);
  std::vector<double> d(n);
  LhsMatrix lhs = t.memory();
  f.ICNTL[8] = 10;
  ma28h().ITRLIM = 10;
  SolveVectors v{b, x, r, w, y, d, b48};
  M4828I("pl", t.n, lhs, f, v, "Cumulative solution", true, use_ma48, transpose, ColumnTables{},
         {}, st);
  return x;
}

TEST_F(Factorisation, SmallSystemsSolveAsWorkedByHand) {
  // [2 1; 1 3] x = (3, 5): x = (0.8, 1.4); the entry (1,1) is given as two
  // parts, which are summed.
  Triplets t;
  t.n = 2;
  t.add(1, 1, 1.5f);
  t.add(2, 1, 1.0f);
  t.add(1, 2, 1.0f);
  t.add(2, 2, 3.0f);
  t.add(1, 1, 0.5f);
  for (bool transpose : {false, true}) {
    SCOPED_TRACE(transpose ? "factorised transposed" : "factorised as given");
    LuFactors f;
    Status st;
    FactoriseSettings s;
    s.transpose = transpose;
    factorise_lhs(t.view(), s, f, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    std::vector<float> x = {3.0f, 5.0f};
    EXPECT_EQ(f.solve(x, transpose), 0);
    EXPECT_NEAR(x[0], 0.8f, 1e-6f);
    EXPECT_NEAR(x[1], 1.4f, 1e-6f);
  }
  // A 1 x 1 system.
  Triplets one;
  one.n = 1;
  one.add(1, 1, 4.0f);
  LuFactors f;
  Status st;
  factorise_lhs(one.view(), FactoriseSettings{}, f, st);
  std::vector<float> x = {2.0f};
  f.solve(x, false);
  EXPECT_EQ(x[0], 0.5f);
}

TEST_F(Factorisation, GeneratedSystemsAgreeWithKlu) {
  // The factorisations and solves leave no floating-point flag that the
  // run's arithmetic checks would report.
  feclearexcept(FE_ALL_EXCEPT);
  struct Case {
    const char* what;
    Triplets t;
  };
  const std::vector<Case> cases = {
      {"convection-diffusion 1", convection_diffusion(1)},
      {"convection-diffusion 2 x 2", convection_diffusion(2)},
      {"zero diagonal 17", zero_diagonal(17)},
      {"block triangular 4 x 5", block_triangular(4, 5)},
      {"convection-diffusion 20 x 20", convection_diffusion(20)},
      {"zero diagonal 2000", zero_diagonal(2000)},
      {"block triangular 50 x 20", block_triangular(50, 20)},
      {"convection-diffusion 70 x 70", convection_diffusion(70)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> b = right_hand_side(c.t.n);
    const Reference ref = klu_reference(c.t, b);
    ASSERT_LE(ref.condest, 1e3);
    for (bool transpose : {false, true}) {
      SCOPED_TRACE(transpose ? "factorised transposed" : "factorised as given");
      LuFactors f;
      Status st;
      FactoriseSettings s;
      s.transpose = transpose;
      factorise_lhs(c.t.view(), s, f, st);
      ASSERT_TRUE(st.blank()) << st.significant();
      // The plain solve of LHS x = b.
      std::vector<float> x = b;
      ASSERT_EQ(f.solve(x, transpose), 0);
      EXPECT_LE(relative_error(x, ref.x), 1e-4);
      // The transposed system LHS' x = b.
      x = b;
      ASSERT_EQ(f.solve(x, !transpose), 0);
      EXPECT_LE(relative_error(x, ref.xt), 1e-4);
      // With the program's refinement, in both modes.
      for (bool use_ma48 : {true, false}) {
        SCOPED_TRACE(use_ma48 ? "MA48 mode" : "M28 mode");
        const std::vector<float> xr = refined(c.t, f, b, use_ma48, transpose, st);
        ASSERT_FALSE(st.failed()) << st.significant();
        EXPECT_LE(relative_error(xr, ref.x), 1e-6);
      }
    }
  }
  EXPECT_EQ(fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}

TEST_F(Factorisation, SingularMatricesAreReportedAndFlagged) {
  // Column 2 empty: structural rank 2.
  Triplets structural;
  structural.n = 3;
  structural.add(1, 1, 1.0f);
  structural.add(2, 1, 2.0f);
  structural.add(3, 3, 1.0f);
  // Rows 1 and 2 equal: two nonzero pivots.
  Triplets numerical;
  numerical.n = 3;
  for (int32_t r : {1, 2}) {
    numerical.add(r, 1, 1.0f);
    numerical.add(r, 2, 2.0f);
  }
  numerical.add(3, 3, 3.0f);
  struct Case {
    const char* what;
    const Triplets* t;
    bool use_ma48;
    const char* status;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"structural, MA48", &structural, true, "E-LHS structurally singular",
       {"  %% Left-hand-side matrix is STRUCTURALLY singular.", "   (Structural rank is 2.)"}, {}},
      {"structural, M28", &structural, false, "E-LHS structurally singular",
       {"  %% Left-hand-side matrix is STRUCTURALLY singular."}, {"   (Structural rank is 2.)"}},
      {"numerical, MA48", &numerical, true, "E-LHS numerically singular",
       {"  %% Left-hand-side matrix is NUMERICALLY singular.",
        "  (Numerical rank seems to be 2.)"},
       {}},
      {"numerical, M28", &numerical, false, "E-LHS numerically singular",
       {"  %% Left-hand-side matrix is NUMERICALLY singular."},
       {"  (Numerical rank seems to be 2.)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    kvsin1().word1 = 0;
    LuFactors f;
    Status st;
    FactoriseSettings s;
    s.use_ma48 = c.use_ma48;
    factorise_lhs(c.t->view(), s, f, st);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_FALSE(f.factorised);
    EXPECT_EQ(kvsin1().word1, 1);
    for (const std::string& l : c.lines) EXPECT_TRUE(written(terminal_lines(), l)) << l;
    for (const std::string& l : c.absent) EXPECT_FALSE(written(terminal_lines(), l)) << l;
    EXPECT_TRUE(written(terminal_lines(), "  (ERROR RETURN FROM ROUTINE: LUFACT)"));
  }
}

TEST_F(Factorisation, EntriesOutsideTheMatrixAreInternalErrors) {
  for (int32_t bad : {0, 4, -2}) {
    SCOPED_TRACE(bad);
    Triplets t = convection_diffusion(1);
    t.n = 3;
    t.add(2, 2, 1.0f);
    t.add(3, 3, 1.0f);
    t.add(bad, 1, 1.0f);
    LuFactors f;
    Status st;
    factorise_lhs(t.view(), FactoriseSettings{}, f, st);
    EXPECT_EQ(st.significant(), "E-Entry outside the matrix");
  }
}

TEST_F(Factorisation, StructuralRankCountsAMaximumMatching) {
  // Rows 1 and 2 only in column 1 and 2; column 3 needs row 1 too: the
  // greedy choice must be undone to reach rank 3 in the full case.
  Triplets t;
  t.n = 3;
  t.add(1, 1, 1.0f);
  t.add(2, 1, 1.0f);
  t.add(1, 2, 1.0f);
  t.add(3, 2, 1.0f);
  t.add(1, 3, 1.0f);
  CompressedColumns m;
  build_columns(3, t.a, t.row, t.col, false, m);
  EXPECT_EQ(structural_rank(m), 3);
  Triplets two = t;
  two.row[3] = 1;  // column 2 now only in row 1
  build_columns(3, two.a, two.row, two.col, false, m);
  EXPECT_EQ(structural_rank(m), 2);
}

}  // namespace
}  // namespace morvick::test
