// The simulation driver's operations around the preliminary pass and the
// end of the run: the totals reset before the preliminary pass (KVBPRE),
// the start of each updated coefficient (KVUCWKST) and the summary of the
// range-check and assertion warnings (KVERWA).
#include "simulation/run_driver.h"

#include <string>
#include <vector>

#include "simulation/closure_shocks.h"
#include "simulation/run_records.h"
#include "simulation/warning_counters.h"
#include "tables/model_tables.h"
#include "tables/run_sizes.h"
#include "tables/set_expressions.h"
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

TEST_F(RunDriverTest, TheWarningSummaryNamesTheKindsThatHadWarnings) {
  Status st;
  KVERWA(st);
  EXPECT_TRUE(terminal_lines().empty()) << "silent without warnings";

  kvrcw1(3) = 2;
  kvrcw1(7) = 1;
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
