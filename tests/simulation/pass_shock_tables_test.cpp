// The shocks of a step pass: the exogenous, shocked and endogenous flags
// of the whole shock and each subtotal, the subtotals file, and the full
// shock vectors of the multi-step calculations.
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "simulation/pass_shocks.h"
#include "simulation/step_results.h"
#include "tables/simulation_records.h"
#include "solution/shock_work_file.h"
#include "tests/datafiles/record_files.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// One subtotal of the subtotals file as written.
struct Subtotal {
  int32_t number;
  std::vector<int32_t> counts;
  std::vector<int32_t> list;
  int32_t length;        // record 3
  bool complete = true;  // false: the file ends after record 1
};

// Condensed variables x1 (p, COM(4)), x2 (c, REG(3)), x3 (n, scalar):
// x1 has components 1 and 3 exogenous, 3 shocked by 10 per cent; x2 is
// exogenous and shocked by 4, 8, 12; x3 exogenous.  The variable table
// has a backsolved variable between x1 and x2.
class PassShockTables : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    QXSEHA("off", st);
    names.assign(0, "x1");
    names.assign(1, "x2");
    names.assign(2, "x3");
    const int32_t unit = create("swk");
    write_shock_work_file(unit,
                          {.ncp = ncp, .exogenous = {exo, exlst}, .endogenous = {endo, endlst},
                           .shocked = {shocked, shlst}, .u_parameter = 0.1f, .shocks = shocks},
                          st);
    ASSERT_TRUE(st.blank()) << st;
    close(unit);
    w.swk_unit = open_old("swk");
    w.nrows = 2;
    w.ncomp = 8;
    w.lists.ncvc = 3;
    w.lists.cvcncp = ncp;
    w.cvctp = {types.data(), 3};
    w.cvcnam = names.view();
    w.lists.mmlist = 4;
    w.lists.excmp = exo;
    w.lists.exlst = exlst;
    w.lists.endcmp = endo;
    w.lists.shcomp = shocked;
    w.lists.shlst = shlst;
    w.mmshk = 4;
    w.tshock = 4;
    w.shock = shock;
    w.shenv = shenv;
    w.sbcomp = sbcomp;
    w.sblist = sblist;
    w.xshock = xshock;
    w.xshoc2 = xshoc2;
    w.xshoc3 = xshoc3;
    w.lhsmap = lhsmap;
    w.cumcol_rows = 2;
    w.cumcol = cumcol;
    w.mstsol_rows = 2;
    w.mstsol_cols = 3;
    w.mstsol = mstsol;
    w.numvc = 4;
    w.vcstat = {vcstat.data(), 4};
    w.smnd = {smnd.data(), 4};
  }

  void subtotals(const std::vector<Subtotal>& subs) {
    Status st;
    const int32_t unit = create("sbt", false);
    for (const Subtotal& s : subs) {
      io::write_record(unit, {io::bytes_of(s.number)});
      if (!s.complete) break;
      const std::string desc = pad("subtotal", 77);
      io::write_record(unit, {io::bytes_of(std::string_view(desc))});
      io::write_record(unit, {io::bytes_of(s.length)});
      WR1I1B(unit, static_cast<int32_t>(s.counts.size()), s.counts, 1,
             static_cast<int32_t>(s.counts.size()), 8000, "    ", st);
      const std::vector<int32_t> list = s.list.empty() ? std::vector<int32_t>{0} : s.list;
      WR1I1B(unit, static_cast<int32_t>(list.size()), list, 1,
             static_cast<int32_t>(s.list.size()), 8000, "    ", st);
    }
    ASSERT_TRUE(st.blank()) << st;
    close(unit);
    w.sbt_unit = open_old("sbt", false);
    w.nsubtotals = static_cast<int32_t>(subs.size());
  }

  const std::vector<int32_t> ncp{4, 3, 1};
  const std::string types = "pcn";
  TextArray names{3, 15};
  const std::vector<int32_t> exo{2, 3, 1}, exlst{1, 3};
  const std::vector<int32_t> endo{2, 0, 0}, endlst{2, 4};
  const std::vector<int32_t> shocked{1, 3, 0}, shlst{3};
  const std::vector<float> shocks{10.0f, 4.0f, 8.0f, 12.0f};
  const std::string vcstat = "cbcc";
  std::string smnd = "????";
  std::vector<float> shock = std::vector<float>(4, -1.0f);
  std::vector<std::string> shenv = std::vector<std::string>(3, std::string(8, '?'));
  std::vector<int32_t> sbcomp = std::vector<int32_t>(3, -1);
  std::vector<int32_t> sblist = std::vector<int32_t>(4, -1);
  std::vector<float> xshock = std::vector<float>(8, -1.0f);
  std::vector<float> xshoc2 = std::vector<float>(8, -1.0f);
  std::vector<float> xshoc3 = std::vector<float>(8, -1.0f);
  std::vector<int32_t> lhsmap = std::vector<int32_t>(8, -1);
  std::vector<float> cumcol = std::vector<float>(6, -1.0f);
  std::vector<float> mstsol = std::vector<float>(18, -1.0f);
  PassShockWork w;
  PassPlace place{.position = {.pass = 1, .steps = 4, .calculations = 3},
                  .pass_counter = 1,
                  .calc_steps = {4, 2, 1}};
};

TEST_F(PassShockTables, FlagsOfTheShockAndEachSubtotal) {
  subtotals({{1, {1, 0, 0}, {3}, 1}, {2, {0, 3, 0}, {}, 0}});
  Status st;
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(shenv[0], "xnsnsssx");
  EXPECT_EQ(shenv[1], "xnsnxxxx");
  EXPECT_EQ(shenv[2], "xnxnsssx");
  EXPECT_EQ(std::string(w.sbdesc.substr(0, 8)), "subtotal");
  // This pass's shares: 10 per cent over 4 steps, the changes by 4.
  EXPECT_EQ(shock, (std::vector<float>{2.5f, 1.0f, 2.0f, 3.0f}));
  // Without the full vectors nothing else is touched.
  EXPECT_EQ(xshock, std::vector<float>(8, -1.0f));
  EXPECT_EQ(lhsmap, std::vector<int32_t>(8, -1));
  EXPECT_EQ(smnd, "????");
}

TEST_F(PassShockTables, FullVectorsOfEveryCalculation) {
  subtotals({{1, {1, 0, 0}, {3}, 1}});
  w.full_vectors = true;
  Status st;
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(xshock, (std::vector<float>{0, 0, 2.5f, 0, 1, 2, 3, 0}));
  EXPECT_EQ(xshoc2, (std::vector<float>{0, 0, 5, 0, 2, 4, 6, 0}));
  EXPECT_EQ(xshoc3, (std::vector<float>{0, 0, 10, 0, 4, 8, 12, 0}));
  // SHOCK keeps the shares of the current pass.
  EXPECT_EQ(shock, (std::vector<float>{2.5f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(lhsmap, (std::vector<int32_t>{0, 1, 0, 2, 0, 0, 0, 0}));
  // Rows 1-2, columns 1-2 cleared; the third column is beyond the subtotals.
  EXPECT_EQ(cumcol, (std::vector<float>{0, 0, 0, 0, -1, -1}));
  std::vector<float> expected_mstsol(18, -1.0f);
  for (int c : {1, 2})
    for (int j : {0, 1})
      for (int r : {0, 1}) expected_mstsol[static_cast<std::size_t>(c * 6 + j * 2 + r)] = 0.0f;
  EXPECT_EQ(mstsol, expected_mstsol);
  EXPECT_EQ(smnd, "ynyn");

  // A later pass leaves the other calculations' vectors and SMND alone.
  std::fill(xshoc2.begin(), xshoc2.end(), -1.0f);
  smnd = "????";
  place.position.pass = 2;
  place.pass_counter = 2;
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FLOAT_EQ(xshock[2], static_cast<float>(1000.0L / 410.0L));
  EXPECT_EQ(xshoc2, std::vector<float>(8, -1.0f));
  EXPECT_EQ(smnd, "????");
}

TEST_F(PassShockTables, NewtonModes) {
  names.assign(1, "$del_Newton");  // its first shock is the second
  w.full_vectors = true;
  place.position.steps = 2;
  place.calc_steps = {2, 2, 1};
  Status st;
  w.newton.letter = 'c';
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(shock, (std::vector<float>{5.0f, 1.0f, 4.0f, 6.0f}));
  EXPECT_EQ(xshock, (std::vector<float>{0, 0, 5, 0, 1, 4, 6, 0}));
  w.newton.letter = 'n';
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(shock, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  // Mode "n" gives the other calculations the shocks as read.
  EXPECT_EQ(xshoc2, (std::vector<float>{0, 0, 10, 0, 4, 8, 12, 0}));
  w.newton.letter = 'x';
  KVPRS(place, 1, w, st);
  EXPECT_EQ(st, "E-Unexpected Newton mode:x");
}

// A pass on which the Newton decision answers "n" (no Newton step: here
// the no-Newton switch) takes the usual shares, never the correction
// alone that the shock mode "n" means.
TEST_F(PassShockTables, APassWithoutNewtonTakesTheUsualShares) {
  subtotals({});
  names.assign(1, "$del_Newton");
  place.position.steps = 2;
  place.calc_steps = {2, 2, 1};
  int32_t planned = 5;
  NewtonDecision decision;
  Status st;
  KVNEWT(true, true, true, 3, planned, "euler ", 1, 3, false, true, decision, st);
  ASSERT_TRUE(st.blank()) << st;
  ASSERT_EQ(decision.answer.letter, 'n');
  w.newton = shock_mode_of(decision.answer);
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st;
  // 10 per cent over 2 steps, and 4, 8, 12 over 2.
  EXPECT_EQ(shock, (std::vector<float>{5.0f, 2.0f, 4.0f, 6.0f}));
}

// The accurate complementarity run reads the values after "SHCI", which
// the approximate run rewrites in place: the last record group of the file.
TEST_F(PassShockTables, AccurateRunReadsTheRewrittenValues) {
  Status st;
  std::string work(4, ' ');
  POSFIL(w.swk_unit, "SHCI", work, st);
  const std::vector<float> accurate{20.0f, 40.0f, 80.0f, 120.0f};
  WR1R1B(w.swk_unit, 4, accurate, 1, 4, 8000, "    ", st);
  ASSERT_TRUE(st.blank()) << st;
  cplog1().accurate_run = true;
  place.position.steps = 1;
  place.calc_steps = {1, 1, 1};
  KVPRS(place, 1, w, st);
  EXPECT_TRUE(st.blank()) << st;
  // One step of the accurate run: the whole shocks (the percentage one
  // over N = 1 steps, taken as 100 x / 100).
  EXPECT_EQ(shock, accurate);
  cplog1().accurate_run = false;
  KVPRS(place, 1, w, st);
  EXPECT_EQ(shock, shocks);
}

TEST_F(PassShockTables, FaultsOfTheTablesAndTheSubtotalsFile) {
  struct Case {
    std::string name;
    std::vector<Subtotal> subs;
    int32_t ncomp, shenv_width, cumcol_rows;
    std::string status;
  };
  const Case cases[] = {
      {"SHENV too short", {}, 8, 7, 2, "E--TYPE: 1  POSITION: 123"},
      {"CUMCOL too short", {}, 8, 8, 1, "E--TYPE: 1  POSITION: 134"},
      {"components do not add up", {}, 9, 9, 2, "E--TYPE: 1  POSITION: 345"},
      {"second subtotal numbered 3",
       {{1, {1, 0, 0}, {3}, 1}, {3, {0, 3, 0}, {}, 0}}, 8, 8, 2, "E--TYPE: 2  POSITION: 310"},
      {"counts of two variables", {{1, {1, 0}, {3}, 1}}, 8, 8, 2, "E--TYPE: 2  POSITION: 460"},
      {"list shorter than said", {{1, {2, 0, 0}, {1, 3}, 3}}, 8, 8, 2,
       "E--TYPE: 2  POSITION: 470"},
      {"end of file in a subtotal", {{1, {1, 0, 0}, {3}, 1}, {2, {}, {}, 0, false}}, 8, 8, 2,
       "E--END OF FILE DURING READ"},
      {"subtotal list beyond its variable", {{1, {1, 0, 0}, {5}, 1}}, 8, 8, 2,
       "E--TYPE: 1  POSITION: 345"},
  };
  for (const Case& c : cases) {
    if (!c.subs.empty()) {
      if (w.sbt_unit != 0) close(w.sbt_unit);
      w.sbt_unit = 0;
      std::filesystem::remove(path("sbt"));
      subtotals(c.subs);
    } else {
      w.nsubtotals = 0;
    }
    for (std::string& col : shenv) col.assign(static_cast<std::size_t>(c.shenv_width), '?');
    w.ncomp = c.ncomp;
    w.cumcol_rows = c.cumcol_rows;
    Status st;
    KVPRS(place, 1, w, st);
    EXPECT_EQ(st, c.status) << c.name << "\n" << terminal_text();
  }
}

}  // namespace
}  // namespace morvick::test
