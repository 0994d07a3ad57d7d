// The simulation driver's operations around the preliminary pass and the
// end of the run: the totals reset before the preliminary pass (KVBPRE),
// the start of each updated coefficient (KVUCWKST) and the summary of the
// range-check and assertion warnings (KVERWA).
#include "simulation/run_driver.h"

#include <array>
#include <string>
#include <vector>

#include "simulation/closure_shocks.h"
#include "simulation/extrapolation.h"
#include "simulation/run_records.h"
#include "simulation/warning_counters.h"
#include "statements/model_storage.h"
#include "tables/model_tables.h"
#include "tables/run_sizes.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"
#include "tables/simulation_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

class RunDriverTest : public test::MorvickTest {
 protected:
  // Three coefficients over sets of sizes 2 and 3: c1(2), c2(2,3) and a
  // scalar c3; four slots of each table, so the layout by MMNCS shows.
  void three_coefficients() {
    Status st;
    ZXINC5_ALLST('p', 2, st);
    ZXINC1_ALLCS(4, st);
    ZXINC1_ALLCSS(4, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& z5 = zxinc5();
    z5.NUMST = 2;
    z5.SSZ[0] = 2;
    z5.SSZ[1] = 3;
    ZXINC1& z = zxinc1();
    z.NUMCS = 3;
    z.CSNIND[0] = 1;
    z.CSNIND[1] = 2;
    z.CSNIND[2] = 0;
    z.CSSTNP[0] = 1;
    z.CSSTNP[1] = 2;
    z.CSSTNP[2] = 4;
    z.CSSTN[0] = 1;
    z.CSSTN[1] = 1;
    z.CSSTN[2] = 2;
  }
};

TEST_F(RunDriverTest, BeforeThePreliminaryPassSizesAreUnknownAndTotalsZero) {
  three_coefficients();
  kvtpri().real_length = 9;
  kvtpri().integer_length = 4;
  kvtpsi().NSSMP = 7;
  Status st;
  ZXINC5_ALLSS('p', 2, st);
  zxinc5().SSMPST[0] = 5;
  zxinc5().SSMPST[1] = 6;
  // As the main program calls it, on the unit tables.
  ZXINC1& z1 = zxinc1();
  const std::string letters = "yny";
  KVBPRE(3, letters, z1.CSWKST, z1.CSNIND, z1.MMNCS, z1.CSDIM, 2, zxinc5().SSMPST, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(kvtpri().real_length, 0);
  EXPECT_EQ(kvtpri().integer_length, 0);
  EXPECT_EQ(kvtpsi().NSSMP, 0);
  const ZXINC1& z = zxinc1();
  EXPECT_EQ(z.CSWKST[0], 0);
  EXPECT_EQ(z.CSWKST[1], -1);
  EXPECT_EQ(z.CSWKST[2], 0);
  // CSDIM(c, k) at (c - 1) + MMNCS (k - 1): -1 for each argument, then 1.
  const int32_t mmncs = z.MMNCS;
  auto dim = [&](int c, int k) { return z.CSDIM[(c - 1) + mmncs * (k - 1)]; };
  EXPECT_EQ(dim(1, 1), -1);
  EXPECT_EQ(dim(1, 2), 1);
  EXPECT_EQ(dim(2, 1), -1);
  EXPECT_EQ(dim(2, 2), -1);
  EXPECT_EQ(dim(2, 3), 1);
  EXPECT_EQ(dim(3, 1), 1);
  EXPECT_EQ(dim(3, 7), 1);
  EXPECT_EQ(zxinc5().SSMPST[0], 0);
  EXPECT_EQ(zxinc5().SSMPST[1], 0);
}

TEST_F(RunDriverTest, UpdatedCoefficientsFollowEachOtherFromOne) {
  three_coefficients();
  ZXINC1& z = zxinc1();
  z.CSIUFM[0] = 'y';
  z.CSIUFM[1] = 'y';
  z.CSIUFM[2] = 'n';
  Status st;
  // Without a preliminary pass nothing is placed.
  z.UCWKST[0] = -5;
  KVUCWKST(st);
  EXPECT_EQ(z.UCWKST[0], -5);

  kvtpri().counted = true;
  KVUCWKST(st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(z.UCWKST[0], 1);
  EXPECT_EQ(z.UCWKST[1], 3);  // after c1's 2 components
  EXPECT_EQ(z.UCWKST[2], 0);
  EXPECT_EQ(z.UCWKST[3], 8);  // 2 + 6 components in all
}

// c1 (2 values) and c2 (6) updated at UCWKST 1 and 3, c3 not; UCMEM holds
// scale * (1..8) in the interpreting solver's memory.
class UpdatedCopiesTest : public RunDriverTest {
 protected:
  void SetUp() override {
    RunDriverTest::SetUp();
    three_coefficients();
    ZXINC1& z = zxinc1();
    for (std::size_t c = 0; c < 3; ++c) {
      z.CSTP[c] = 'r';
      z.CSPOSTSIM[c] = 'n';
      z.CSIUFM[c] = c < 2 ? 'y' : 'n';
    }
    kvtpri().counted = true;
    Status st;
    KVUCWKST(st);
    ZXINC7_ALLUCM('p', 8, st);
    ASSERT_FALSE(st.failed()) << st;
    kvbas1().interpreting_solver = true;
  }
  void fill(float scale) {
    StoreArray<float>& u = zxinc7().UCMEM;
    for (std::size_t i = 0; i < 8; ++i) u[i] = scale * static_cast<float>(i + 1);
  }
  static std::vector<float> values(const StoreArray<float>& a) { return {a.begin(), a.end()}; }
};

TEST_F(UpdatedCopiesTest, CopiesPerCalculationAndTheirExtrapolation) {
  Status st;
  // One calculation: the extrapolation is the copy itself.
  fill(1.0f);
  KVUCM567(1, st);
  KVUCM567(4, st);  // no such calculation: nothing
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(values(zxinc7().UCMEMUD5), values(zxinc7().UCMEM));
  EXPECT_FALSE(zxinc7().present[1]);
  KVUCMEXT(1, {2, 4, 6}, "euler", 0, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(values(zxinc7().UCMEMExtrap), values(zxinc7().UCMEM));
  EXPECT_TRUE(zxinc7().UCMEMUD5.empty()) << "the copy is freed";
  EXPECT_FALSE(zxinc7().present[0]);

  // Two: Euler 2 and 4 steps, 2 * S2 - S1 = 3 v for S1 = v, S2 = 2 v.
  fill(1.0f);
  KVUCM567(1, st);
  fill(2.0f);
  KVUCM567(2, st);
  KVUCMEXT(2, {2, 4, 0}, "euler", 0, st);
  ASSERT_FALSE(st.failed()) << st;
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(zxinc7().UCMEMExtrap[i], 3.0f * static_cast<float>(i + 1)) << i;

  // Three on S = 2 - 2h + h^2 (h = 1/steps): exactly 2 v at h = 0.
  const float third = static_cast<float>(2.0 - 2.0 / 6 + 1.0 / 36);
  for (const auto& [k, factor] : {std::pair{1, 1.25f}, {2, 1.5625f}, {3, third}}) {
    fill(factor);
    KVUCM567(k, st);
  }
  KVUCMEXT(3, {2, 4, 6}, "euler", 0, st);
  ASSERT_FALSE(st.failed()) << st;
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_NEAR(zxinc7().UCMEMExtrap[i], 2.0f * static_cast<float>(i + 1), 2e-5f * (i + 1)) << i;
  EXPECT_TRUE(zxinc7().UCMEMUD7.empty());
}

// The generated program's updated values of c1 (2) and c2 (2 x 3).
std::array<std::vector<float>, 2>& generated_updated() {
  static std::array<std::vector<float>, 2> values;
  return values;
}

void generated_updated_values(int32_t n, RealViews& r, Status&) {
  r = RealViews{};
  std::vector<float>& v = generated_updated()[static_cast<std::size_t>(n - 1)];
  if (n == 1) {
    r[0] = View7<float>(v.data(), 1, {2});
  } else {
    r[1] = View7<float>(v.data(), 2, {2, 3});
  }
}

// In a generated program the copy of a calculation comes from the
// coefficients' own updated arrays, each at its start in the copy.
TEST_F(UpdatedCopiesTest, GeneratedProgramsUpdatedValuesGoToTheCopy) {
  kvbas1().interpreting_solver = false;
  model_storage_services().updated = &generated_updated_values;
  struct Uninstall {
    ~Uninstall() { model_storage_services() = ModelStorageServices{}; }
  } uninstall;
  generated_updated() = {std::vector<float>{101, 102},
                         std::vector<float>{201, 202, 203, 204, 205, 206}};
  fill(1.0f);  // the interpreting solver's memory, not read here
  Status st;
  KVUCM567(2, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(values(zxinc7().UCMEMUD6),
            (std::vector<float>{101, 102, 201, 202, 203, 204, 205, 206}));
  EXPECT_FALSE(zxinc7().present[0]);
}

TEST_F(UpdatedCopiesTest, MissingCopiesAreInternalErrors) {
  struct Case {
    int32_t ncalc;
    std::vector<int32_t> saved;
    std::string status;
  };
  const std::vector<Case> cases{
      {1, {}, "E-Expect UcmemUD5 to be allocated"},
      {2, {1}, "E-Expect UcmemUD6 to be allocated"},
      {3, {1, 2}, "E-Expect UcmemUD7 to be allocated"},
  };
  for (const Case& c : cases) {
    fill(1.0f);
    Status st;
    for (int32_t k : c.saved) KVUCM567(k, st);
    KVUCMEXT(c.ncalc, {2, 4, 6}, "euler", 0, st);
    EXPECT_EQ(std::string(st.significant()), c.status);
    EXPECT_NE(terminal_text().find("KVUCMExt"), std::string::npos);
    // Clear the copies for the next case.
    Status clear;
    KVUCMEXT(1, {2, 4, 6}, "euler", 0, clear);
  }
}

TEST_F(RunDriverTest, TheWarningSummaryNamesTheKindsThatHadWarnings) {
  Status st;
  KVERWA(st);
  EXPECT_TRUE(terminal_lines().empty()) << "silent without warnings";

  kvrcw1().initial.count = 2;
  kvrcw1().extrapolated.count = 1;
  kvbas1().assert_warnings = 1;
  kvbas1().assert_name = "asserts.har";
  KVERWA(st);
  ASSERT_FALSE(st.failed()) << st;
  const std::vector<std::string> lines = test::trimmed(terminal_lines());
  EXPECT_TRUE(test::has_line(lines, "  %%WARNING. There have been 3 range-check warnings."))
      << terminal_text();
  EXPECT_TRUE(test::has_line(lines, "  Initial Extrapolated")) << terminal_text();
  EXPECT_TRUE(
      test::has_line(lines, "  %%WARNING. There have been 1 warnings that an assertion failed."))
      << terminal_text();
  EXPECT_TRUE(test::has_line(lines, "   \"asserts.har\".")) << terminal_text();
}

}  // namespace
}  // namespace morvick
