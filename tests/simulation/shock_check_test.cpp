// The shock check of a calculation (KVCSHS) on a small closure: xp over
// COM (4 components) exogenous, with agri shocked by S and manu by 0.0001;
// xp2 endogenous; y (12) backsolved.  Result components: xp 1-4, xp2 5,
// y 6-17.
#include "simulation/shock_check.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "runenv/file_open.h"
#include "runenv/run_records.h"
#include "solution/shock_work_file.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/simulation_records.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/com_reg_model.h"

namespace morvick {
namespace {

class ShockCheck : public test::BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    test::com_reg_variables();
    Status st;
    QXSEHA("off", st);
    ZXINC1_ALLCVC(2, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC1& z = zxinc1();
    z.NUMVC = 3;
    z.NUMCVC = 2;
    z.VCSTAT[0] = 'c';
    z.VCSTAT[1] = 'c';
    z.VCSTAT[2] = 'b';
    z.NCP[0] = 4;
    z.NCP[1] = 1;
    z.NCP[2] = 12;
    z.CVCNCP[0] = 4;
    z.CVCNCP[1] = 1;
    z.CVCNAM.assign(0, "xp");
    z.CVCNAM.assign(1, "xp2");
    z.CVCTP[0] = 'c';
    z.CVCTP[1] = 'c';
    z.EXCMP[0] = 4;
    z.EXCMP[1] = 0;
    z.SHCOMP[0] = 2;
    z.SHCOMP[1] = 0;
    ZXINC5& z5 = zxinc5();
    z5.MMNSH = 4;
    z5.MMNLI = 4;
    z5.MBNCOL = 17;
    z5.NSUBTO = 0;
    z5.DimMSTSOL = 17;
    z5.ENDSOL.assign(17, 0.0f);
    z5.MSTSOL.assign(17 * 3, 0.0f);
    z5.SHLST = {2, 3, 0, 0};
    z5.EXLST = {0, 0, 0, 0};
  }
  // The shock work file with the shock s of xp("agri").
  void swk(float s) {
    const std::vector<int32_t> ncp{4, 1};
    const std::vector<int32_t> ex{4, 0}, en{0, 1}, sh{2, 0};
    const std::vector<int32_t> shlist{2, 3};
    const std::vector<float> shocks{s, 0.0001f};
    ShockWorkFile f{.ncp = ncp, .exogenous = {ex, {}}, .endogenous = {en, {}},
                    .shocked = {sh, shlist}, .u_parameter = 0.1f, .shocks = shocks};
    std::filesystem::remove(path("run.swk"));
    const int32_t unit = create("run.swk");
    Status st;
    write_shock_work_file(unit, f, st);
    ASSERT_TRUE(st.blank()) << st;
    close(unit);
    unit_ = open_old("run.swk");
  }
  // The check with ENDSOL (or calculation 3's MSTSOL) holding food, agri
  // and manu; returns the number of problems found.
  int32_t run(std::string_view when, float food, float agri, float manu, double start = 0.0,
              double length = 1.0) {
    ZXINC5& z5 = zxinc5();
    float* sol = when == "endmstsl" ? z5.MSTSOL.data() + 34 : z5.ENDSOL.data();
    sol[0] = food;
    sol[1] = agri;
    sol[2] = manu;
    const int32_t before = ctx().part<SHSOLCHECK1>().count;
    st_.clear();
    KVCSHS(when, unit_, 3, 2, start, length, st_);
    EXPECT_TRUE(st_.blank()) << st_;
    return ctx().part<SHSOLCHECK1>().count - before;
  }
  std::string line(int i) { return std::string(ctx().part<SHSOLCHECK2>().lines[static_cast<std::size_t>(i - 1)]); }
  static std::string pad(const std::string& s) { return test::pad(s, 80); }
  int32_t unit_ = 0;
  Status st_;
};

TEST_F(ShockCheck, TolerancesOfTheShockedAndUnshockedComponents) {
  struct Case {
    float shock, food, agri, manu;
    bool fine;  // debug option 198
    int32_t problems;
  };
  const std::vector<Case> cases{
      {5.0f, 0.0f, 5.04f, 0.00025f, false, 0},   // ratio 1.008; difference 0.00015
      {5.0f, 0.0f, 5.06f, 0.0001f, false, 1},    // ratio 1.012
      {5.0f, 0.0f, 5.0f, 0.00025f, true, 1},     // the difference fails finely
      {-5.0f, 0.0f, -4.96f, 0.0001f, false, 0},
      {-5.0f, 0.0f, -5.06f, 0.0001f, false, 1},
      {5.0f, 1.0e-30f, 5.0f, 0.0001f, false, 1},  // exogenous, not shocked: exactly 0
  };
  for (const Case& c : cases) {
    swk(c.shock);
    debg(198) = c.fine ? 1 : 0;
    EXPECT_EQ(run("endmstsl", c.food, c.agri, c.manu), c.problems) << c.shock << " " << c.agri;
  }
}

TEST_F(ShockCheck, TheFirstProblemIsRecorded) {
  swk(5.0f);
  EXPECT_EQ(run("endmstsl", 0.0f, 5.06f, 0.0001f), 1);
  const SHSOLCHECK1& check = ctx().part<SHSOLCHECK1>();
  EXPECT_TRUE(check.problem);
  EXPECT_NEAR(check.error_size, 0.012f, 1e-6f);
  EXPECT_EQ(line(1), pad(" %%  There was a problem accumulating the results for"));
  EXPECT_EQ(line(2), pad(" xp(agri) (which is a shocked component)."));
  EXPECT_EQ(line(3), pad(" This happened in subinterval number 2"));
  EXPECT_EQ(line(4), pad("    at the end of multi-step solution number 3."));
  EXPECT_EQ(line(5), pad(" [Error reported is a ratio.]"));

  // Two more: the record keeps the first, the count has all three.
  clear_terminal();
  EXPECT_EQ(run("endint", 1.0e-30f, 5.06f, 0.0001f, 0.5, 0.5), 2);
  EXPECT_EQ(check.count, 3);
  EXPECT_EQ(line(2), pad(" xp(agri) (which is a shocked component)."));
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  [Information only. Found 2 new fatal errors in routine KVCSHS."))
      << terminal_text();
  // With debug option 197 each problem is recorded and written.
  debg(197) = 1;
  EXPECT_EQ(run("end", 1.0e-30f, 5.0f, 0.0001f), 1);
  EXPECT_EQ(line(2), pad(" xp(food) which is exogenous and not shocked."));
  EXPECT_EQ(line(3), pad(" This happened in subinterval number 2."));
  EXPECT_EQ(line(4), pad(" [Error reported is a difference.]"));
  EXPECT_EQ(line(5), pad(" [Error reported is a ratio.]"))
      << "a line not written keeps its contents";
  EXPECT_TRUE(test::has_line(terminal_lines(), " SOLVAL=1.00000000E-30")) << terminal_text();
}

TEST_F(ShockCheck, ModesAndTheirShocks) {
  swk(5.0f);
  debg(198) = 1;
  // "end" puts the exact shocks in ENDSOL.
  EXPECT_EQ(run("end", 0.0f, 5.0f, 0.0001f), 0);
  zxinc5().ENDSOL[1] = 5.0001f;
  KVCSHS("end", unit_, 3, 2, 0.0, 1.0, st_);
  EXPECT_EQ(zxinc5().ENDSOL[1], 5.0f);
  EXPECT_EQ(zxinc5().ENDSOL[2], 0.0001f);
  // 0.999995 of the way already counts as the last subinterval: the whole
  // shocks as stored; just below, the shocks so far (4.99995).
  EXPECT_EQ(run("endint", 0.0f, 5.0f, 0.0001f, 0.5, 0.499995), 0);
  EXPECT_GT(run("endint", 0.0f, 5.0f, 0.0001f, 0.5, 0.49999), 0);
  // The Newton correction variable is never tested.
  zxinc1().CVCNAM.assign(0, "$del_Newton");
  EXPECT_EQ(run("endmstsl", 0.0f, 7.0f, 3.0f), 0);
}

TEST_F(ShockCheck, Refusals) {
  swk(5.0f);
  KVCSHS("later", unit_, 3, 2, 0.0, 1.0, st_);
  EXPECT_EQ(std::string(st_.significant()), "E-Unexpected WhenCalled:later");
  zxinc5().MBNCOL = 16;
  Status st;
  KVCSHS("end", unit_, 3, 2, 0.0, 1.0, st);
  EXPECT_EQ(std::string(st.significant()), "E-SOLSKIP/TBCOL problem");
}

// A real as the messages write it (%r).  Lines on the terminal begin
// with the blank of their carriage control.
std::string real(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8E", static_cast<double>(x));
  return text;
}

TEST_F(ShockCheck, DebugLines) {
  swk(5.0f);
  // 139: each shocked component as it is tested; 192: the largest error,
  // a ratio (1 - 5.04/5) even where it is no problem.
  debg(139) = 1;
  debg(192) = 1;
  EXPECT_EQ(run("endmstsl", 0.0f, 5.04f, 0.0001f), 0);
  const std::vector<std::string> lines = terminal_lines();
  for (const auto& [j, shock, solution] :
       {std::tuple{2, 5.0f, 5.04f}, std::tuple{3, 0.0001f, 0.0001f}}) {
    EXPECT_TRUE(test::has_line(lines, " KVCSHS. xp, component " + std::to_string(j) +
                                          ". SHVAL=" + real(shock) + ", SOLVAL=" + real(solution)))
        << terminal_text();
  }
  EXPECT_TRUE(test::has_line(lines, " [KVCSHS. Maximum error SOLVAL/SHVAL from 1 is " +
                                        real(std::fabs(1.0f - 5.04f / 5.0f)) + ".]"))
      << terminal_text();
  EXPECT_EQ(terminal_text().find("Overwriting"), std::string::npos);
  debg(139) = 0;
  debg(192) = 0;

  // 199: in "end", each shocked component's old value and its shock.
  clear_terminal();
  debg(199) = 1;
  EXPECT_EQ(run("end", 0.0f, 5.0001f, 0.0001f), 0);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  [xp(agri). Overwriting ENDSOL value=" + real(5.0001f)))
      << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "             with Shock value=" + real(5.0f) + ".]"))
      << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(), "  [xp(manu). Overwriting ENDSOL value=" +
                                                   real(0.0001f)))
      << terminal_text();
  EXPECT_EQ(zxinc5().ENDSOL[1], 5.0f);
}

// The accurate complementarity calculation checks calculation KMSTSL's
// totals against the values stored after "SHCI" (rewritten there by the
// approximate run), placed by the current closure's shocked list.
TEST_F(ShockCheck, AccurateComplementarityRunUsesItsOwnShocksAndClosure) {
  swk(5.0f);
  const auto rewrite_shci = [&](const std::vector<float>& values) {
    Status st;
    std::string work(4, ' ');
    QXREW(unit_, st);
    POSFIL(unit_, "SHCI", work, st);
    WR1R1B(unit_, static_cast<int32_t>(values.size()), values, 1,
           static_cast<int32_t>(values.size()), 8000, "    ", st);
    ASSERT_TRUE(st.blank()) << st;
  };
  // The current closure shocks agri alone, by 7.
  ZXINC1& z = zxinc1();
  z.SHCOMP[0] = 1;
  zxinc5().SHLST = {2, 0, 0, 0};
  rewrite_shci({7.0f});
  cplog1().accurate_run = true;
  // manu, shocked at the start but not now, is compared with the shock
  // the current list places before it (agri's).
  EXPECT_EQ(run("endmstsl", 0.0f, 7.0f, 7.0f), 0);
  EXPECT_GT(run("endmstsl", 0.0f, 5.0f, 0.0001f), 0) << "the starting shocks do not count";
  // Outside the accurate run the starting closure and shocks hold.
  cplog1().accurate_run = false;
  EXPECT_EQ(run("endmstsl", 0.0f, 5.0f, 0.0001f), 0);
  // Two values after "SHCI" for the one component the current list shocks.
  rewrite_shci({7.0f, 1.0f});
  cplog1().accurate_run = true;
  KVCSHS("endmstsl", unit_, 3, 2, 0.0, 1.0, st_);
  EXPECT_EQ(std::string(st_.significant()), "E-SHKPOS/UseTShock problem");
  cplog1().accurate_run = false;
}

// The five consistency checks after the components, in their order: each
// case mends the fault the one before it reported.  xp2 is given two
// components in the condensed tables but is backsolved in the variable
// table, so its list entries are never walked.
TEST_F(ShockCheck, TheFiveConsistencyChecksInTheirOrder) {
  ZXINC1& z = zxinc1();
  z.VCSTAT[1] = 'b';
  z.CVCNCP[1] = 2;
  struct Case {
    int32_t shci;              // values after "SHCI"
    int32_t mbncol;
    int32_t xp2_ex, xp2_sh;    // xp2 in the starting exogenous / shocked list
    int32_t xp2_shock_now;     // xp2 in the current shocked list
    std::string status;
  };
  const std::vector<Case> cases{
      {3, 16, 1, 1, 1, "E-SHKPOS/UseTShock problem"},
      {2, 16, 1, 1, 1, "E-SOLSKIP/TBCOL problem"},
      {2, 17, 1, 1, 1, "E-OrigExLstSkip/TOrigExLst problem"},
      {2, 17, 2, 1, 1, "E-UseShLstSkip/UseTShLst problem"},
      {2, 17, 2, 1, 0, "E-OrigShLstSkip/TOrigShLst problem"},
      {2, 17, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // xp: exogenous whole, agri and manu shocked; xp2: exogenous in one of
    // its two components (a list entry) or both, shocked in its first.
    const std::vector<int32_t> ncp{4, 2};
    const std::vector<int32_t> ex{4, c.xp2_ex}, en{0, 2 - c.xp2_ex}, sh{2, c.xp2_sh};
    std::vector<int32_t> exlist, enlist, shlist{2, 3};
    if (c.xp2_ex == 1) exlist = {1}, enlist = {2};
    if (c.xp2_sh == 1) shlist.push_back(1);
    std::vector<float> shocks{5.0f, 0.0001f};
    if (c.xp2_sh == 1) shocks.push_back(1.0f);
    std::filesystem::remove(path("run.swk"));
    if (unit_ != 0) close(unit_);
    const int32_t unit = create("run.swk");
    Status st;
    write_shock_work_file(unit,
                          {.ncp = ncp, .exogenous = {ex, exlist}, .endogenous = {en, enlist},
                           .shocked = {sh, shlist}, .u_parameter = 0.1f, .shocks = shocks},
                          st);
    ASSERT_TRUE(st.blank()) << st;
    close(unit);
    unit_ = open_old("run.swk");
    std::string work(4, ' ');
    POSFIL(unit_, "SHCI", work, st);
    const std::vector<float> shci{5.0f, 0.0001f, 1.0f};
    WR1R1B(unit_, c.shci, shci, 1, c.shci, 8000, "    ", st);
    ASSERT_TRUE(st.blank()) << st;
    z.EXCMP[1] = 2;
    z.SHCOMP[1] = c.xp2_shock_now;
    zxinc5().SHLST = {2, 3, 1, 0};
    zxinc5().MBNCOL = c.mbncol;
    cplog1().accurate_run = true;
    Status check;
    KVCSHS("endmstsl", unit_, 3, 2, 0.0, 1.0, check);
    EXPECT_EQ(check.blank() ? "" : std::string(check.significant()), c.status) << c.shci << " " << c.mbncol;
    cplog1().accurate_run = false;
  }
}

}  // namespace
}  // namespace morvick
