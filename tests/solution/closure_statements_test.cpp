// The closure and shocks of a simulation from the Command file's
// statements, the shock work file written from them, and the closure
// reader of the simulation on that file.
//
// The condensed variables are those of tests/simulation/choice_tables.h:
// v(COM,REG) (12 components, c fastest), w(REG,COM) (12, r fastest), x(REG)
// (3) and the scalar s; RGR is REG's subset listed r3, r2, r1.
#include "solution/closure_statements.h"

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/matrices.h"
#include "datafiles/real_writer.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/closure_shocks.h"
#include "solution/description_writers.h"
#include "solution/environment_file.h"
#include "tables/model_tables.h"
#include "tests/datafiles/record_files.h"
#include "tests/runenv/start_defaults.h"
#include "tests/simulation/choice_tables.h"
#include "tests/support/store_statements.h"

namespace morvick::test {
namespace {

using Ints = std::vector<int32_t>;
using Lines = std::vector<std::string>;

struct Expected {
  Ints exo, exo_list, endo, endo_list, shocked, shocked_list;
  std::vector<float> shocks;
};

class ClosureStatements : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    set_start_defaults();
    QXSREC(false);
    Status st;
    QXSEHA("off", st);
    qxbas1().environment_write_type = "ha";
  }

  ChoiceTables m;
  // The logical file SHK of the select-from-file shocks.
  std::vector<NamedDataFile> files{{"SHK", path("shocks.har").string()}};

  ClosureVariables vars(int64_t equations) const {
    return {.names = m.names, .ncp = m.vncp, .arguments = m.tables, .equations = equations};
  }
  Status read(const Lines& statements, int64_t equations, SimulationClosure& c,
              bool none_exogenous_ok = false) {
    put_statements(statements);
    clear_terminal();
    Status st;
    read_closure_and_shocks(vars(equations), {.files = files, .none_exogenous_ok = none_exogenous_ok},
                            qxcm(), c, st);
    return st;
  }
  bool wrote(const std::string& part) const {
    return terminal_text().find(part) != std::string::npos;
  }

  // An Environment file (the name's own suffix, ".en4") over the four
  // variables, or over v and w only: v and s exogenous, w and x endogenous.
  std::string environment_file(bool all_variables = true) {
    const std::string name = path("base.en4").string();
    std::filesystem::remove(name);
    const int32_t u = create("base.en4");
    Status st;
    std::string wt = "ha";
    QXFLWT("wr", u, wt, st);
    const Ints exo{12, 0, 0, 1}, endo{0, 12, 3, 0}, none{0};
    WREN4(u, "morvtest", 1, fixed("closure test", 60),
          {.nvars = all_variables ? 4 : 2, .names = m.names, .counts = m.vncp, .exo_counts = exo,
           .endo_counts = endo, .dim_lists = 1, .nexo = 0, .exo_positions = none, .nendo = 0,
           .endo_positions = none},
          st);
    EXPECT_TRUE(st.blank()) << st;
    close(u);
    return path("base").string();
  }
  // A Solution file's closure headers (".sl4") with the same closure.
  std::string solution_file() {
    const int32_t u = create("old.sl4");
    Status st;
    std::string wt = "ha";
    QXFLWT("wr", u, wt, st);
    WMODEL(u, "ha", "morvtest", 1, fixed("closure test", 60), st);
    WRVARS(u, "ha", 'b', 4, 4, m.names, m.vncp, st);
    PUTCV(u, "VCNM", m.names, 4, 1, 4, 15, "All variables", st);
    TextArray status(4, 1);
    for (std::size_t k = 0; k < 4; ++k) status.assign(k, "c");
    PUTCV(u, "VCS0", status, 4, 1, 4, 1, "Status", st);
    const Ints exo{12, 0, 0, 1}, none{0};
    WRPTR(u, "OREX", "ha", "Exogenous components", 4, 4, exo, 0, 1, none, st);
    EXPECT_TRUE(st.blank()) << st;
    close(u);
    return path("old").string();
  }
  // shocks.har, each array holding 0.5, 1.0, ... in file order: "VSHK"
  // 4 x 3, "XSHK" 3 values; v's 12 values laid out as 3 x 4 ("VTRN") and
  // as 12 x 1 ("VCOL"); 4 x 3 with set and element names, over (COM,REG)
  // ("VSET") and over (COM,RGR) ("VRGR").
  void shock_file() {
    const int32_t u = create("shocks.har");
    Status st;
    std::vector<float> v(12);
    for (std::size_t k = 0; k < 12; ++k) v[k] = 0.5f * static_cast<float>(k + 1);
    PUTRM(u, "VSHK", v, 4, 3, 4, 3, "Shocks to v", st);
    PUTRM(u, "XSHK", v, 3, 1, 3, 1, "Shocks to x", st);
    PUTRM(u, "VTRN", v, 3, 4, 3, 4, "Shocks to v, transposed", st);
    PUTRM(u, "VCOL", v, 12, 1, 12, 1, "Shocks to v in a column", st);
    EXPECT_TRUE(st.blank()) << st;
    array_with_names(u, "VSET", v, "REG", {"r1", "r2", "r3"});
    array_with_names(u, "VRGR", v, "RGR", {"r3", "r2", "r1"});
    close(u);
  }
  // A 4 x 3 array over COM and the set second (elements named) at header.
  void array_with_names(int32_t u, std::string_view header, const std::vector<float>& v,
                        std::string_view second, const std::vector<std::string>& elements) {
    TextArray set_names(7, 12);
    set_names.assign(0, "COM");
    set_names.assign(1, second);
    TextArray stel(7, 12);
    const std::vector<std::string> all{"c1", "c2", "c3", "c4", elements[0], elements[1],
                                       elements[2]};
    for (std::size_t k = 0; k < all.size(); ++k) stel.assign(k, all[k]);
    const std::vector<int32_t> positions{0, 0}, elad{1, 5};
    const Extents7 d{4, 3, 1, 1, 1, 1, 1}, one{1, 1, 1, 1, 1, 1, 1};
    Status st;
    PUT7RE(u, header, v, d, one, d, /*re=*/true, /*dimension_check=*/true, /*acdim=*/2,
           fixed("VSHOCK", 12), /*set_info=*/true, set_names, "kk", positions, elad,
           /*mmel=*/7, stel, fixed("Shocks to v with names", 70), /*echo=*/false, st);
    EXPECT_TRUE(st.blank()) << st;
  }

  // The U parameter and the counts of the closure on the
  // shock work file file, as the closure reader of a simulation takes them.
  Status read_back(const std::string& file, float& u_parameter) {
    Status st;
    if (!closure_tables_) {
      ZXINC1_ALLCVC(4, st);
      ZXINC5_ALLMLI(30, st);
      ZXINC5_ALLSH(30, st);
      if (st.failed()) return st;
      closure_tables_ = true;
    }
    ZXINC1& z1 = zxinc1();
    z1.NUMCVC = 4;
    std::copy(m.vncp.begin(), m.vncp.end(), z1.CVCNCP.begin());
    const int32_t in = open_old(file);
    KVRESL(in, u_parameter, st);
    close(in);
    return st;
  }

 private:
  bool closure_tables_ = false;  // the closure reader's tables allocated
};

TEST_F(ClosureStatements, ClosuresAndShocksFromTheStatements) {
  shock_file();
  const std::string env = environment_file();
  const std::string sln = solution_file();
  struct Case {
    Lines statements;
    int64_t equations;
    Expected want;
  };
  const Case cases[] = {
      // Whole variables; the rest.
      {{"exogenous v w ;", "rest endogenous ;"}, 4, {{12, 12, 0, 0}, {}, {0, 0, 3, 1}, {}, {}, {}, {}}},
      // Argument lists of a subset in another order and of an element;
      // the rest after an endogenous statement.
      {{R"(exogenous x(RGR) v("c2",REG) ;)", "endogenous w ;", "rest endogenous ;"},
       22,
       {{3, 0, 3, 0}, {2, 6, 10}, {9, 12, 0, 1}, {1, 3, 4, 5, 7, 8, 9, 11, 12}, {}, {}, {}}},
      // Component numbers.
      {{"endogenous v 1 3-4 ;", "rest exogenous ;"},
       3,
       {{9, 12, 3, 1}, {2, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 0, 0, 0}, {1, 3, 4}, {}, {}, {}}},
      // Swaps exogenous for endogenous, from either side.
      {{"exogenous v s ;", "rest endogenous ;", R"(swap v(COM,"r1") = w("r2",COM) ;)"},
       15,
       {{8, 4, 0, 1}, {5, 6, 7, 8, 9, 10, 11, 12, 2, 5, 8, 11}, {4, 8, 3, 0},
        {1, 2, 3, 4, 1, 3, 4, 6, 7, 9, 10, 12}, {}, {}, {}}},
      {{"exogenous v ;", "rest endogenous ;", R"(swap x = v("c1",RGR) ;)"},
       16,
       {{9, 0, 3, 0}, {2, 3, 4, 6, 7, 8, 10, 11, 12}, {3, 12, 0, 1}, {1, 5, 9}, {}, {}, {}}},
      // Shocks: one per component in component order (x(RGR) is x(r1),
      // x(r2), x(r3)), commas or blanks; one for all.
      {{R"(exogenous v(COM,"r1") x s ;)", "rest endogenous ;",
        R"(shock v(COM,"r1") = 1 2 3 4 ;)", "shock x(RGR) = 5,6 7 ;", "shock s = 2.5 ;"},
       20,
       {{4, 0, 3, 1}, {1, 2, 3, 4}, {8, 12, 0, 0}, {5, 6, 7, 8, 9, 10, 11, 12}, {4, 0, 3, 1},
        {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 2.5f}}},
      {{"exogenous w ;", "rest endogenous ;", R"(shock w(REG,"c2") = -1 ;)"},
       16,
       {{0, 12, 0, 0}, {}, {12, 0, 3, 1}, {}, {0, 3, 0, 0}, {4, 5, 6}, {-1, -1, -1}}},
      // Selected from the whole variable's array: the exogenous ones; the
      // same from an array that names the variable's sets and elements.
      {{R"(exogenous v(COM,"r2") ;)", "rest endogenous ;",
        R"(shock v = select from file shk header "VSHK" ;)"},
       24,
       {{4, 0, 0, 0}, {5, 6, 7, 8}, {8, 12, 3, 1}, {1, 2, 3, 4, 9, 10, 11, 12}, {4, 0, 0, 0},
        {5, 6, 7, 8}, {2.5f, 3, 3.5f, 4}}},
      {{R"(exogenous v(COM,"r2") ;)", "rest endogenous ;",
        R"(shock v = select from file SHK header "VSET" ;)"},
       24,
       {{4, 0, 0, 0}, {5, 6, 7, 8}, {8, 12, 3, 1}, {1, 2, 3, 4, 9, 10, 11, 12}, {4, 0, 0, 0},
        {5, 6, 7, 8}, {2.5f, 3, 3.5f, 4}}},
      // A file's closure: changed after "modify", unchanged after "take".
      {{"modify closure from environment file " + env + " ;", R"(swap s = x("r1") ;)"},
       15,
       {{12, 0, 1, 0}, {1}, {0, 12, 2, 1}, {2, 3}, {}, {}, {}}},
      {{"take closure from solution file " + sln + " ;", "shock s = 1 ;"},
       15,
       {{12, 0, 0, 1}, {}, {0, 12, 3, 0}, {}, {0, 0, 0, 1}, {}, {1}}},
      {{"use environment file " + env + " ;", "use equations file other ;"},
       15,
       {{12, 0, 0, 1}, {}, {0, 12, 3, 0}, {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements.back());
    SimulationClosure r;
    const Status st = read(c.statements, c.equations, r);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(r.exo_counts, c.want.exo);
    EXPECT_EQ(r.exo_list, c.want.exo_list);
    EXPECT_EQ(r.endo_counts, c.want.endo);
    EXPECT_EQ(r.endo_list, c.want.endo_list);
    EXPECT_EQ(r.shock_counts, c.want.shocked.empty() ? Ints(4, 0) : c.want.shocked);
    EXPECT_EQ(r.shock_list, c.want.shocked_list);
    EXPECT_EQ(r.shocks, c.want.shocks);
  }
  // A "use" statement of another file is left for its reader.
  int64_t num = 0;
  Status st;
  CMGNCK("use equations file", num, qxcm(), st);
  EXPECT_EQ(num, 2);
}

TEST_F(ClosureStatements, FaultsAreReportedWithTheirStatements) {
  shock_file();
  const std::string env = environment_file();
  const std::string v_exo = "exogenous v ;", rest = "rest endogenous ;";
  struct Case {
    Lines statements;
    int64_t equations;
    const char* status;
    const char* line;
  };
  const Case cases[] = {
      {{"exogenous q ;"}, 16, "E-Unknown variables", "'q' is not one of the variables."},
      {{"exogenous q(COM) ;"}, 16, "E-Unknown variables", "'q' is not one of the variables."},
      {{R"(exogenous v(COM,"r9") ;)"}, 16, "E-Unexpected input in non-recovery mode",
       "This is not an element of the required set 'REG'."},
      {{v_exo, R"(endogenous v("c1",REG) ;)"}, 16, "E-Component both exogenous and endogenous",
       "v(c1,r1) is made both exogenous and endogenous."},
      {{"exogenous v w x ;"}, 1, "E-Closure not complete", "the first of them is s."},
      {{v_exo, rest}, 5, "E-Endogenous components do not match the equations",
       "The closure has 16 endogenous components, but the model has 5 equations."},
      {{v_exo, rest, "rest exogenous ;"}, 16, "E-More than one rest statement",
       R"(Only one "rest" statement is allowed.)"},
      {{v_exo, rest, R"(swap v(COM,"r1") = x ;)"}, 16, "E-Swap sides of different sizes",
       "The two sides of this swap have 4 and 3 components;"},
      {{"exogenous v x ;", rest, R"(swap v(COM,"r1") = x s ;)"}, 13,
       "E-Swap not of exogenous for endogenous components", "x(r1) is not endogenous."},
      {{v_exo, rest, "swap x 1 = x 1 ;"}, 16, "E-Component named twice in a swap",
       "x(r1) is named twice in this swap."},
      {{"take closure from lu file " + env + " ;"}, 16, "E-Closure from an LU file not supported",
       "This program cannot take a closure from an LU file."},
      {{"take closure from environment file " + env + " ;", v_exo}, 15,
       "E-Closure taken from a file is changed", "The closure is taken unchanged from a file."},
      {{"take closure from environment file " + env + " ;",
        "modify closure from environment file " + env + " ;"},
       15, "E-Closure taken from more than one file",
       "Only one statement may take the closure from a file."},
      // The opener reports a missing file itself.
      {{"take closure from solution file " + path("none").string() + " ;"}, 15,
       "E-Unexpected input in non-recovery mode", "UNABLE TO OPEN EXISTING FILE"},
      {{v_exo, rest, "shock x = 1 ;"}, 16, "E-Shock on an endogenous component",
       "x(r1) is endogenous, so it cannot be shocked."},
      {{v_exo, rest, R"(shock v(COM,"r1") = 1 2 ;)"}, 16,
       "E-Number of shock values does not match", "This shock gives 2 values for 4 components."},
      {{v_exo, rest, "shock v = 1 ;", R"(shock v("c1",REG) = 2 ;)"}, 16,
       "E-Component shocked more than once", "v(c1,r1) is shocked more than once."},
      {{v_exo, rest, "shock v = 1 two ;"}, 16, "E-Shock value is not a number",
       "'two' is not a number."},
      {{v_exo, rest, "shock v x = 1 ;"}, 16, "E-Error in shock statement",
       "A shock statement shocks one variable, not 2."},
      {{v_exo, rest, "shock v = coefficient C ;"}, 16, "E-Shock form not supported",
       R"("= coefficient".)"},
      {{v_exo, rest, "shock v = select from coefficient C ;"}, 16, "E-Shock form not supported",
       R"("= select from coefficient".)"},
      {{v_exo, rest, "shock v = rate% 3 ;"}, 16, "E-Shock form not supported",
       R"("= rate%".)"},
      {{v_exo, rest, "ashock v = 1 ;"}, 16, "E-Shock statement not supported",
       R"(This program does not carry out "ashock" statements.)"},
      {{v_exo, rest, "percent_change v = 1 ;"}, 16, "E-Shock statement not supported",
       R"(This program does not carry out "percent_change" statements.)"},
      {{v_exo, rest, R"(shock v = select from file other header "VSHK" ;)"}, 16,
       "E-Unknown logical file", "'other' is not a logical file of this run."},
      {{v_exo, rest, R"(shock v = select from file SHK header "XSHK" ;)"}, 16,
       "E-Shock array of the wrong size", R"(The array at header "XSHK" is of size 3,)"},
      {{v_exo, rest, R"(shock x = select from file SHK header "XSHK" ;)"}, 16,
       "E-No exogenous component to shock", "No component of 'x' selected here is exogenous."},
      {{v_exo, rest, R"(shock v = select from file SHK header "VSHOCK" ;)"}, 16,
       "E-Error in shock statement", "A header has at most 4 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements.back());
    SimulationClosure r;
    const Status st = read(c.statements, c.equations, r);
    EXPECT_EQ(st, c.status) << terminal_text();
    EXPECT_TRUE(wrote(c.line)) << terminal_text();
    EXPECT_TRUE(wrote("(ERROR RETURN FROM ROUTINE: read_closure_and_shocks)")) << terminal_text();
    EXPECT_FALSE(qxbas1().internal_error) << terminal_text();
  }
}

TEST_F(ClosureStatements, ShockOptionLetsASelectionWithoutExogenousComponentsPass) {
  shock_file();
  SimulationClosure r;
  const Status st = read({"exogenous v ;", "rest endogenous ;",
                          R"(shock x = select from file SHK header "XSHK" ;)"},
                         16, r, /*none_exogenous_ok=*/true);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(r.shocks.empty());
  EXPECT_TRUE(wrote("(No exogenous component of 'x' is selected to shock.)")) << terminal_text();
}

TEST_F(ClosureStatements, AClosureFileOfOtherVariablesIsRefused) {
  const std::string env = environment_file(/*all_variables=*/false);
  SimulationClosure r;
  const Status st = read({"modify closure from environment file " + env + " ;"}, 15, r);
  EXPECT_EQ(st, "E-Closure file does not fit the model") << terminal_text();
  EXPECT_TRUE(wrote("The closure on this file is over 2 variables;")) << terminal_text();
}

// The shock work file written from statements, as the closure reader of
// a simulation takes it: the lists, the shocks and the U parameter.
TEST_F(ClosureStatements, TheClosureReaderTakesTheShockWorkFileWritten) {
  const Lines statements{R"(exogenous v(COM,"r1") x s ;)", "rest endogenous ;",
                         R"(shock v(COM,"r1") = 1 2 3 4 ;)", "shock s = 2.5 ;"};
  SimulationClosure want;
  ASSERT_TRUE(read(statements, 20, want).blank());
  put_statements(statements);
  const int32_t out = create("run.swk");
  Status st;
  float u = 0.0f;
  write_closure_and_shocks(out, vars(20), {}, qxcm(), u, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  close(out);

  float read_u = 0.0f;
  st = read_back("run.swk", read_u);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC1& z1 = zxinc1();
  const ZXINC5& z5 = zxinc5();
  const ClosureCounts& n = closure_counts();
  EXPECT_EQ(Ints(z1.EXCMP.begin(), z1.EXCMP.begin() + 4), want.exo_counts);
  EXPECT_EQ(Ints(z5.EXLST.begin(), z5.EXLST.begin() + n.nexlst), want.exo_list);
  EXPECT_EQ(Ints(z1.ENDCMP.begin(), z1.ENDCMP.begin() + 4), want.endo_counts);
  EXPECT_EQ(Ints(z5.ENDLST.begin(), z5.ENDLST.begin() + n.nendlst), want.endo_list);
  EXPECT_EQ(Ints(z1.SHCOMP.begin(), z1.SHCOMP.begin() + 4), want.shock_counts);
  EXPECT_EQ(Ints(z5.SHLST.begin(), z5.SHLST.begin() + n.nshlst), want.shock_list);
  EXPECT_EQ(std::vector<float>(z5.SHOCK.begin(), z5.SHOCK.begin() + n.TSHOCK), want.shocks);
  EXPECT_EQ(std::bit_cast<int32_t>(read_u), std::bit_cast<int32_t>(kDefaultUParameter));
  EXPECT_EQ(u, kDefaultUParameter);
}

// Numbers, arrays and statements the component must refuse before it
// writes anything, each with its message and status; and the U parameter
// that the shock work file carries, read back as a simulation reads it.
TEST_F(ClosureStatements, RefusedStatementsWriteNothingAndTheUParameterIsTheStatements) {
  shock_file();
  const std::string v_exo = "exogenous v ;", x_exo = "exogenous x ;", rest = "rest endogenous ;",
                    all_exo = "exogenous v w x s ;";
  const auto select = [](std::string_view var, std::string_view header) {
    return "shock " + std::string(var) + " = select from file SHK header \"" +
           std::string(header) + "\" ;";
  };
  struct Case {
    Lines statements;
    int64_t equations;
    const char* status;  // blank: written, with the U parameter u
    const char* line;
    float u;
  };
  const Case cases[] = {
      // Component numbers outside their variable, in a closure statement
      // and in a shock statement; more of them than the variable has.
      {{"exogenous v 13 ;", rest}, 15, "E-Component number out of range",
       "Component number 13 chosen is out of range.", 0},
      {{v_exo, rest, "shock v 13 = 7 ;"}, 16, "E-Component number out of range",
       "Variable 'v' only has 12 components.", 0},
      {{"exogenous x 0 ;", rest}, 27, "E-Component number out of range",
       "Component number 0 chosen is out of range.", 0},
      {{"exogenous v 0 ;", rest}, 27, "E-Component number out of range",
       "Component number 0 chosen is out of range.", 0},
      {{"exogenous s 1000000 ;", rest}, 27, "E-Component number out of range",
       "Component number 1000000 chosen is out of range.", 0},
      {{"exogenous x 5 ;", rest}, 27, "E-Component number out of range",
       "Variable 'x' only has 3 components.", 0},
      {{"exogenous x 1-5 ;", rest}, 25, "E-Component number out of range",
       "The number of components nominated (5) is out of range.", 0},
      // Arrays of other sizes than the variable's: too many values, v's
      // values laid out as REG x COM or as a column, named over a subset.
      {{x_exo, rest, select("x", "VSHK")}, 25, "E-Shock array of the wrong size",
       "not of the size of variable 'x', 3.", 0},
      {{v_exo, rest, select("v", "VTRN")}, 16, "E-Shock array of the wrong size",
       R"(The array at header "VTRN" is of size 3x4,)", 0},
      {{v_exo, rest, select("v", "VCOL")}, 16, "E-Shock array of the wrong size",
       R"(The array at header "VCOL" is of size 12,)", 0},
      {{v_exo, rest, select("v", "VRGR")}, 16, "E:Check-on-read fatal error",
       "Set at argument 2 on file is 'RGR' but expected 'REG'.", 0},
      // The U parameter: the statement's, or 0.1 without one; outside
      // (0, 1] or not a number it is refused.
      {{all_exo, "Harwell parameter = 0.25 ;"}, 0, "", "", 0.25f},
      {{all_exo, "Harwell parameter = 1 ;"}, 0, "", "", 1.0f},
      {{all_exo}, 0, "", "", 0.1f},
      {{all_exo, "Harwell parameter = 0 ;"}, 0, "E-Harwell parameter out of range",
       "must be above 0 and at most 1.", 0},
      {{all_exo, "Harwell parameter = 1.5 ;"}, 0, "E-Harwell parameter out of range",
       "must be above 0 and at most 1.", 0},
      {{all_exo, "Harwell parameter = half ;"}, 0,
       "E-Expected real number in Command file statement", "Expected real number after", 0},
      // Shocks with no closure statement.
      {{"shock s = 1 ;"}, 0, "E-Shocks without a closure", "Shocks need a closure", 0},
      {{"verbal description = only shocks ;", "ashock s = 1 ;"}, 0, "E-Shocks without a closure",
       "Shocks need a closure", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements.back());
    put_statements(c.statements);
    clear_terminal();
    std::filesystem::remove(path("run.swk"));
    const int32_t out = create("run.swk");
    Status st;
    float u = -1.0f;
    write_closure_and_shocks(out, vars(c.equations), {.files = files}, qxcm(), u, st);
    close(out);
    if (*c.status == '\0')
      EXPECT_TRUE(st.blank()) << st << terminal_text();
    else
      EXPECT_EQ(st, c.status) << terminal_text();
    EXPECT_FALSE(qxbas1().internal_error) << terminal_text();
    if (st.failed()) {
      EXPECT_TRUE(wrote(c.line)) << terminal_text();
      EXPECT_TRUE(file_bytes(path("run.swk")).empty());
      continue;
    }
    EXPECT_EQ(u, c.u);
    float read_u = 0.0f;
    st = read_back("run.swk", read_u);
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(std::bit_cast<int32_t>(read_u), std::bit_cast<int32_t>(c.u));
  }
}

}  // namespace
}  // namespace morvick::test
