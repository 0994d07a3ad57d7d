// The simulation run records: their state at load and right after the main
// program's start-up.
#include <array>
#include <string>

#include "includes/main_program.h"
#include "simulation/run_records.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

using RunRecordsTest = MorvickTest;

// Every flag, count and fraction of the records but the three that start
// true, and the two texts.
void expect_cleared() {
  EXPECT_FALSE(cplog1().accurate_run || cplog1().approximate_run || cplog1a() ||
               cplog2().redoing_step || cplog2().variable_step_length || cplog3() || cplog4() ||
               cplog7() || cplog9().change_this_step || cplog9().change_last_step);
  EXPECT_EQ(cpin1().user_calculations, 0);
  EXPECT_EQ(cpin1().user_steps, (std::array<int32_t, 3>{}));
  EXPECT_EQ(cpdbl1(), 0.0);
  EXPECT_EQ(cpdbl2().step_fraction, 0.0);
  EXPECT_EQ(cpdbl2().done_fraction, 0.0);
  EXPECT_EQ(cpdbl2().end_fraction, 0.0);
  EXPECT_EQ(cpdbl3(), 0.0);
  EXPECT_EQ(cpch1(), "      ");
  EXPECT_EQ(cpch2(), ' ');
}

TEST_F(RunRecordsTest, ZeroAtLoad) {
  expect_cleared();
  EXPECT_FALSE(cplog5() || cplog6() || cplog8());
  EXPECT_EQ(kvrcw1(), KVRCW1{});
  EXPECT_EQ(kvrcw2().initial_range_test, ' ');
  EXPECT_EQ(kvrcw2().updated_range_test, ' ');
}

TEST_F(RunRecordsTest, StateRightAfterStartUp) {
  // Values left by an earlier use are replaced.
  cplog1().accurate_run = cplog1().approximate_run = cplog1a() = true;
  cplog2().redoing_step = cplog2().variable_step_length = cplog3() = cplog4() = cplog7() = true;
  cplog9().change_this_step = cplog9().change_last_step = true;
  cplog5() = cplog6() = cplog8() = false;
  cpin1() = {.user_calculations = 11, .user_steps = {12, 13, 14}};
  cpdbl1() = 0.25;
  cpdbl2() = {.step_fraction = 0.5, .done_fraction = 0.5, .end_fraction = 0.5};
  cpdbl3() = 0.75;
  cpch1() = "gragg ";
  cpch2() = 'f';
  main_program_initial_values();
  expect_cleared();
  EXPECT_TRUE(cplog5());  // CPRedoSteps
  EXPECT_TRUE(cplog6());  // CPStateErrFatal
  EXPECT_TRUE(cplog8());  // CPSubtotApprox
}

}  // namespace
}  // namespace morvick::test
