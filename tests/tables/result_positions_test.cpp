// Storage positions of results and updated values (KVAPR3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/result_positions.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// Test doubles of the size services: the product of the set sizes of the
// object's arguments (what KVCVSIZ answers for a size within the limit),
// and a fixed number of work-file records per coefficient.
struct SizeDouble {
  int32_t extra_for_variables = 0;  // makes KVCVSIZ disagree with the set sizes
  // Number of the coefficient whose size request fails, counted from 1, so the default 0 matches
  // no coefficient.
  int32_t failing_coefficient = 0;
  std::vector<int32_t> records;
};
// The settings live in the run context and not in the fixture, so they last as long as that
// context does.
SizeDouble& size_double() { return ctx().part<SizeDouble>(); }

// Multiplies the sizes of the sets listed for one object; a kind other than "cs" is read as a
// variable. For c1 over sets 1 and 2 this gives 2 * 3 = 6. A scalar has no sets, skips the loop
// and keeps size 1.
void double_cvsiz(std::string_view kind, int32_t number, int32_t& size, Status& st) {
  const ZXINC1& z = zxinc1();
  const bool cs = kind == "cs";
  if (cs && number == size_double().failing_coefficient) {
    st.set("E-One array too large");
    return;
  }
  const int32_t first = cs ? z.CSSTNP[number - 1] : z.VCSTNP[number - 1];
  const int32_t n = cs ? z.CSNIND[number - 1] : z.VCNIND[number - 1];
  size = 1;
  // Two look-ups counted from 1: the position in the list gives a set number, and that number
  // gives the size, hence a -1 at each step.
  for (int32_t k = 0; k < n; ++k)
    size *= zxinc5().SSZ[(cs ? z.CSSTN : z.VCSTN)[first - 1 + k] - 1];
  if (!cs) size += size_double().extra_for_variables;
}

int32_t double_csmr(int32_t csno, std::span<const int32_t>, std::span<const int32_t>,
                    std::span<const int32_t>, const SetTableView&, Status&) {
  return size_double().records[csno - 1];
}

// The start value -9 is no possible total, so an output that KVAPR3 leaves unset shows up in the
// comparisons.
struct Totals {
  int64_t updated = -9, results = -9, solution = -9, backsolve = -9, largest = -9;
};

class KVAPR3Test : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    build_tables();
  }

  // Separate from SetUp so that a test can fill the tables again after fresh(). The allocations
  // come first because the later lines assign into the tables or fill them at their allocated
  // length.
  void build_tables() {
    object_size_services() = ObjectSizeServices{double_cvsiz, double_csmr};
    size_double().records = {3, 2, 2};
    Status st;
    ZXINC5_ALLST('p', 3, st);
    ZXINC1_ALLCS(3, st);
    ZXINC1_ALLCSS(3, st);
    ZXINC1_ALLVC(5, st);
    ZXINC1_ALLVCS(5, st);
    ASSERT_TRUE(st.blank());
    zxinc5().SSZ = {2, 3, 4};
    ZXINC1& z = zxinc1();
    z.NUMCS = 3;
    // c1 over sets (1, 2): 6 values, real, updated, at 1.
    // c2 over set 3: 4 values, integer, at 7.
    // c3 scalar: real, updated, not placed.
    z.CSSTN = {1, 2, 3};
    z.CSNIND = {2, 1, 0};
    z.CSSTNP = {1, 3, 4};
    z.CSTP = {'r', 'i', 'r'};
    z.CSIUFM = {'y', 'n', 'y'};
    z.CSWKST = {1, 7, 0};
    z.CSPOSTSIM = {'n', 'n', 'n'};
    // v1 "c" over set 1 (2), v2 "b" over sets (2, 3) (12), v3 "o" over set
    // 1, v4 "B" over set 3 (4).
    z.NUMVC = 4;
    z.VCSTN = {1, 2, 3, 1, 3};
    z.VCNIND = {1, 2, 1, 1, 0, 0};
    z.VCSTNP = {1, 2, 4, 5, 0};
    z.VCSTAT = {'c', 'b', 'o', 'B', ' '};
    // The position tables start at 99, a value the plan below does not produce, so entries still
    // holding 99 were not written.
    std::fill(z.VCWKST.begin(), z.VCWKST.end(), 99);
    std::fill(z.UCWKST.begin(), z.UCWKST.end(), 99);
    std::fill(z.DWKPOS.begin(), z.DWKPOS.end(), 99);
  }

  // Calls KVAPR3 on the shared tables, so the positions it stores are read from zxinc1()
  // afterwards, while the totals come back by value. St is not cleared here: a test that continues
  // after an error has to clear it.
  Totals run(std::string_view caller, Status& st, bool planning = true, bool didpre = true,
             bool counts = true, bool ucshm = false) {
    ZXINC1& z = zxinc1();
    Totals t;
    if (through_view)
      KVAPR3(SetTableView{.sizes = zxinc5().SSZ}, caller, didpre, counts, z.NUMCS, z.CSNIND,
             z.CSSTNP, z.CSTP, z.CSIUFM, z.UCWKST, z.DWKPOS, z.CSWKST, z.CSPOSTSIM, z.CSSTN,
             z.NUMVC, z.VCWKST, z.VCNIND, z.VCSTNP, z.VCSTAT, z.VCSTN, planning, ucshm, 5,
             t.updated, t.results, t.solution, t.backsolve, t.largest, st);
    else
      KVAPR3(caller, didpre, counts, z.NUMCS, z.CSNIND, z.CSSTNP, z.CSTP, z.CSIUFM, z.UCWKST,
             z.DWKPOS, z.CSWKST, z.CSPOSTSIM, z.CSSTN, z.NUMVC, z.VCWKST, z.VCNIND, z.VCSTNP,
             z.VCSTAT, z.VCSTN, zxinc5().SSZ, planning, ucshm, 5, t.updated, t.results,
             t.solution, t.backsolve, t.largest, st);
    return t;
  }
  // run() goes through the set-table view instead of the set sizes.
  bool through_view = false;
};

TEST_F(KVAPR3Test, PlansResultsAndUpdatedValues) {
  // The tables are not rebuilt between cases. "zx" has to come last, since it fills UCWKST and the
  // "kv" cases expect to find 99 there.
  const struct {
    std::string_view caller;
    bool through_view;
  } cases[] = {{"kv", true}, {"kv", false}, {"zx", false}};
  for (const auto& c : cases) {
    const std::string_view caller = c.caller;
    SCOPED_TRACE(std::string(caller) + (c.through_view ? " through the view" : ""));
    through_view = c.through_view;
    Status st;
    const Totals t = run(caller, st);
    ASSERT_TRUE(st.blank()) << st;
    // c1 has 6 values and the scalar c3 has 1; c2 is not updated.
    EXPECT_EQ(t.updated, 7);
    EXPECT_EQ(t.results, 18);   // "c", "b" and "B"
    EXPECT_EQ(t.solution, 14);  // "c" and "b"
    // The 12 values of v2 and the 3 + 2 records of c1 and c3.
    EXPECT_EQ(t.backsolve, 17);
    // The size of c1. The 12 values of v2 do not count here.
    EXPECT_EQ(t.largest, 6);
    const ZXINC1& z = zxinc1();
    // Running positions: v1 at 1, v2 at 1 + 2 = 3, v4 at 3 + 12 = 15, and 15 + 4 = 19 as the end.
    // v3 gets 0 and takes no room. The entry after the end stays untouched.
    EXPECT_EQ(z.VCWKST, (std::vector<int64_t>{1, 3, 0, 15, 19, 99}));
    // c1 takes 3 records from 1, so c3 starts at 4; c2 is not updated and gets 0.
    EXPECT_EQ(z.DWKPOS, (std::vector<int32_t>{1, 0, 4}));
    if (caller == "zx")
      EXPECT_EQ(z.UCWKST, (std::vector<int64_t>{1, 0, 7, 7}));
    else
      EXPECT_EQ(z.UCWKST, (std::vector<int64_t>{99, 99, 99, 99}));
  }
}

TEST_F(KVAPR3Test, PlanningSwitchOffTouchesNothing) {
  Status st;
  const Totals t = run("kv", st, false);
  EXPECT_TRUE(st.blank());
  // The totals are set to zero even though the tables keep their 99s.
  EXPECT_EQ(t.updated + t.results + t.solution + t.backsolve + t.largest, 0);
  EXPECT_EQ(zxinc1().VCWKST, std::vector<int64_t>(6, 99));
  EXPECT_EQ(zxinc1().DWKPOS, std::vector<int32_t>(3, 99));
}

TEST_F(KVAPR3Test, ModelWithoutVariables) {
  zxinc1().NUMVC = 0;
  Status st;
  const Totals t = run("kv", st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(t.results, 0);
  EXPECT_EQ(t.solution, 0);
  // With no variables there remain the 3 + 2 records of c1 and c3.
  EXPECT_EQ(t.backsolve, 5);
  EXPECT_EQ(zxinc1().VCWKST[0], 1);
}

TEST_F(KVAPR3Test, WithoutCountingOnlyTheTotalsOfTheFirstSteps) {
  Status st;
  // The three flags are planning on, didpre off and counts off.
  Totals t = run("kv", st, true, false, false);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(t.updated, 7);
  EXPECT_EQ(t.results, 18);
  EXPECT_EQ(t.solution, 0);
  EXPECT_EQ(zxinc1().VCWKST[0], 99);
  // The interpreting solver needs the preliminary pass done.
  t = run("zx", st, true, false, false);
  EXPECT_EQ(st, "E-Expect DIDPRE to be true here");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(KVAPR3Test, TypeLetterCheckedOnlyForPlacedCoefficients) {
  zxinc1().CSTP[2] = 'x';  // CSWKST 0: not tested
  Status st;
  run("kv", st);
  EXPECT_TRUE(st.blank()) << st;
  // c2 is placed at 7, so its letter is tested, unlike that of c3.
  zxinc1().CSTP[1] = 'x';
  run("kv", st);
  EXPECT_EQ(st, "E-Unexpected CSTP");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: KVAPR3)"), std::string::npos);
}

TEST_F(KVAPR3Test, PostSimulationCoefficientWithUpdatesFailsTheRecordCheck) {
  zxinc1().CSPOSTSIM[2] = 'y';
  Status st;
  const Totals t = run("kv", st);
  // The one value of c3 drops out of the updated total: 7 - 1 = 6.
  EXPECT_EQ(t.updated, 6);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  EXPECT_EQ(qxbas1().internal_error, 1);
  // The post-simulation coefficient still got its record position.
  EXPECT_EQ(zxinc1().DWKPOS, (std::vector<int32_t>{1, 0, 4}));
  const std::string out = terminal_text();
  EXPECT_NE(out.find("Their values are 7 and 6."), std::string::npos) << out;
}

TEST_F(KVAPR3Test, OtherInternalErrors) {
  Status st;
  run("kv", st, true, true, true, true);
  EXPECT_EQ(st, "E-Expect UCSHM to be false");
  // The context is renewed and the tables are filled again, so the next runs do not start from the
  // error just caused.
  fresh();
  build_tables();
  st.clear();
  // Each variable now measures one more than the product of its set sizes. "kv" accepts the
  // difference, "zx" refuses it.
  size_double().extra_for_variables = 1;
  run("kv", st);
  EXPECT_TRUE(st.blank()) << st;
  run("zx", st);
  EXPECT_EQ(st, "E-XXSMRS problem");
  EXPECT_EQ(qxbas1().internal_error, 1);
  st.clear();
  run("kr", st);
  EXPECT_EQ(st, "E-Unexpected CALLER");
}

TEST_F(KVAPR3Test, SizeFailuresComeBackWithTheTrace) {
  size_double().failing_coefficient = 2;
  Status st;
  run("kv", st);
  EXPECT_EQ(st, "E-One array too large");
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: KVAPR3)"), std::string::npos);
}

TEST_F(KVAPR3Test, TablesSmallerThanTheCountsAreRefused) {
  // One more than the 5 variables the tables were allocated for.
  zxinc1().NUMVC = 6;
  Status st;
  run("kv", st);
  EXPECT_EQ(st, "E-Parameter value problem");
}

}  // namespace
}  // namespace morvick
