// The shock check of a calculation (KVCSHS) on a small closure: xp over
// COM (4 components) exogenous, with agri shocked by S and manu by 0.0001;
// xp2 endogenous; y (12) backsolved.  Result components: xp 1-4, xp2 5,
// y 6-17.
#include "simulation/shock_check.h"

#include <filesystem>
#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "solution/shock_work_file.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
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

}  // namespace
}  // namespace morvick
