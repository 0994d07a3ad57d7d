// Closure and shocks: the reset before the preliminary pass, the sizes of
// the condensed system, the lists of condensed and backsolved variables,
// and the closure and shocks read from a shock work file.
#include "simulation/closure_shocks.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/matrices.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "solution/description_writers.h"
#include "solution/shock_work_file.h"
#include "tables/model_tables.h"
#include "tables/run_sizes.h"
#include "tests/datafiles/record_files.h"
#include "tests/simulation/line_checks.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

using ClosureSizes = MorvickTest;

TEST_F(ClosureSizes, ResetBeforeThePreliminaryPass) {
  // Starts from values other than 0, so that the checks after KVBPRE show a real reset.
  kvtpri().real_length = 7;
  kvtpri().integer_length = 8;
  kvtpsi().NSSMP = 9;
  // Three coefficients (room for four) with 0, 2 and 7 arguments.
  const std::vector<char> letters{'y', 'n', 'y'};
  // The value 55 marks entries not yet written. The fourth place is room beyond the three
  // coefficients and has to keep its 55.
  std::vector<int64_t> cswkst(4, 55);
  const std::vector<int32_t> csnind{0, 2, 7, 3};
  std::vector<int32_t> csdim(4 * 7, 55);
  std::vector<int32_t> ssmpst(3, 55);
  Status st;
  // The counts 3 and 2 limit what is reset, while 4 is the room for coefficients, which sets the
  // spacing of csdim.
  KVBPRE(3, letters, cswkst, csnind, 4, csdim, 2, ssmpst, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(kvtpri().real_length, 0);
  EXPECT_EQ(kvtpri().integer_length, 0);
  EXPECT_EQ(kvtpsi().NSSMP, 0);
  // A coefficient with letter 'y' starts at 0 and one with 'n' at -1, which keeps the two kinds
  // apart before the preliminary pass.
  EXPECT_EQ(cswkst, (std::vector<int64_t>{0, -1, 0, 55}));
  // Counts c and k from 1. The coefficient runs fastest with a step of 4 for each argument, so
  // dim(2, 3) is entry 1 + 4 * 2 = 9; a step of 3 would mix up the coefficients.
  auto dim = [&](int c, int k) { return csdim[static_cast<std::size_t>(c - 1 + 4 * (k - 1))]; };
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(dim(1, k), 1);
    // Argument places that a coefficient has get -1 and the places beyond them get 1: coefficient
    // 2 has two arguments, so places 1 and 2 are -1 and places 3 to 7 are 1.
    EXPECT_EQ(dim(2, k), k <= 2 ? -1 : 1);
    EXPECT_EQ(dim(3, k), -1);
    EXPECT_EQ(dim(4, k), 55);
  }
  EXPECT_EQ(ssmpst, (std::vector<int32_t>{0, 0, 55}));
}

TEST_F(ClosureSizes, StartPositionsAndTotals) {
  struct Case {
    std::vector<int32_t> ncp;
    std::string status;
    std::vector<int32_t> colbf;
    int32_t ncol;
    std::string error;
  };
  // Just the objects with status 'c' take up columns. In "cbc" the second variable gets start 3
  // but adds nothing, so the third also starts at 3 and the total is 3 + 5 = 8. The pair "bo"
  // gives a total of 0 without an error, while "s" and an empty list are refused.
  const Case cases[] = {
      {{3, 4, 5}, "cbc", {0, 3, 3}, 8, ""},
      {{3, 4, 5}, "ccb", {0, 3, 7}, 7, ""},
      {{2, 6}, "bo", {0, 0}, 0, ""},
      {{2}, "s", {}, 0, "E-No vectors in condensed system"},
      {{}, "", {}, 0, "E-No vectors in condensed system"},
  };
  const std::vector<int32_t> neq{4, 2};
  const std::string eqstat = "cc";
  for (const Case& c : cases) {
    const auto n = static_cast<int32_t>(c.ncp.size());
    // The -1 shows up any start position that KVRCBF leaves unset, as 0 is a valid start.
    std::vector<int32_t> colbf(c.ncp.size(), -1), rowbf(2, -1);
    int32_t ncol = -1, nrow = -1;
    Status st;
    KVRCBF(n, c.ncp, std::span<const char>(c.status.data(), c.status.size()), 2, neq,
           std::span<const char>(eqstat.data(), 2), colbf, rowbf, ncol, nrow, st);
    EXPECT_EQ(st, c.error) << c.status;
    // After an error the positions and totals are not looked at.
    if (!c.error.empty()) continue;
    EXPECT_EQ(colbf, c.colbf) << c.status;
    EXPECT_EQ(ncol, c.ncol) << c.status;
    // Both equations are condensed with 4 and 2 components, so the second starts at row 4 and
    // there are 6 rows.
    EXPECT_EQ(rowbf, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(nrow, 6);
  }
  // One equation, not condensed.
  std::vector<int32_t> colbf(1), rowbf(1);
  int32_t ncol = 0, nrow = 0;
  Status st;
  const std::vector<int32_t> one{3};
  KVRCBF(1, one, std::span<const char>("c", 1), 1, one, std::span<const char>("b", 1), colbf,
         rowbf, ncol, nrow, st);
  EXPECT_EQ(st, "E-No equations in condensed system");
}

// Variables over COM(4) and REG(3), equations over COM.
TEST_F(ClosureSizes, SizesAndTheMatrixDimensions) {
  const std::vector<int32_t> ssz{4, 3};
  const std::vector<int32_t> vnind{2, 1, 0};
  // The argument sets of all variables in one list, split up by vnind: the first variable takes
  // sets 1 and 2, the second takes set 2 and the third, a scalar, takes none. That gives 4 * 3 =
  // 12, 3 and 1 components.
  const std::vector<int32_t> vsets{1, 2, 2};
  const std::string vflags = "yyy", vstat = "cbc";
  const std::vector<int32_t> enind{1, 0};
  const std::vector<int32_t> esets{1};
  // The flag 'n' gives the second equation 0 components despite its status 'c', so the rows stay
  // at 4.
  const std::string eflags = "yn", estat = "cc";
  struct Case {
    int32_t mmncol, mmnrow;
    std::vector<std::string> lines;
    std::string status;
    bool through_view = false;  // the set sizes through the set-table view
  };
  // The system needs 13 columns and 4 rows. The first case fits exactly, and the others are one
  // short in columns or in both.
  const Case cases[] = {
      {13, 4, {}, ""},
      {12, 4, {"  MMNCOL"}, "E-At least one of MMNROW,MMNCOL is too small"},
      {12, 3, {"  MMNROW", "  MMNCOL"}, "E-At least one of MMNROW,MMNCOL is too small"},
      {12, 4, {"  MMNCOL"}, "E-At least one of MMNROW,MMNCOL is too small", true},
  };
  for (const Case& c : cases) {
    clear_terminal();
    std::vector<int32_t> ncp(3, -1), colbf(3, -1), neq(2, -1), rowbf(2, -1);
    // KVPREQ writes the component counts and start positions through this structure into ncp and
    // colbf, so those vectors have to outlive the call and already have their full size.
    const CondensedObjects vars{3, vnind, vsets, {vflags.data(), 3}, {vstat.data(), 3}, ncp,
                                colbf};
    const CondensedObjects eqs{2, enind, esets, {eflags.data(), 2}, {estat.data(), 2}, neq,
                               rowbf};
    int32_t ncol = -1, nrow = -1;
    Status st;
    if (c.through_view)
      KVPREQ(vars, eqs, SetTableView{.count = 2, .sizes = ssz}, c.mmncol, c.mmnrow, ncol, nrow,
             st);
    else
      KVPREQ(vars, eqs, ssz, c.mmncol, c.mmnrow, ncol, nrow, st);
    EXPECT_EQ(st, c.status) << c.mmncol;
    // These checks run for the failing cases too: the sizes and totals are complete even when the
    // limits are too small.
    EXPECT_EQ(ncp, (std::vector<int32_t>{12, 3, 1}));
    EXPECT_EQ(neq, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(colbf, (std::vector<int32_t>{0, 12, 12}));
    EXPECT_EQ(ncol, 13);
    EXPECT_EQ(nrow, 4);
    const std::string text = terminal_text();
    for (const std::string& name : {std::string("MMNROW"), std::string("MMNCOL")}) {
      const bool named = std::find_if(c.lines.begin(), c.lines.end(), [&](const std::string& l) {
                           return l.find(name) != std::string::npos;
                         }) != c.lines.end();
      // Compares two truth values, so a parameter that is large enough must be absent from the
      // message just as one that is too small must be named.
      EXPECT_EQ(text.find("(Parameter problem with '" + name + "'.)") != std::string::npos, named)
          << name << "\n" << text;
    }
    if (!c.status.empty()) {
      EXPECT_TRUE(has(terminal_lines(), "  %% At least one of the parameters MMNROW,MMNCOL"))
          << text;
      EXPECT_TRUE(has(terminal_lines(), " has a value which is too small."));
    }
  }
}

TEST_F(ClosureSizes, CondensedAndBacksolvedLists) {
  TextArray vcnam(3, 15);
  vcnam.assign(0, "x1");
  vcnam.assign(1, "x2");
  vcnam.assign(2, "x3");
  const std::vector<int32_t> ncp{3, 4, 5};
  const std::string stat = "cbc";
  TextArray names(3, 15);
  std::vector<int32_t> counts(3, -1);
  Status st;
  // Action 'c' lists just the condensed variables, x1 and x3, so room for 2 is exactly enough.
  KVCVC('c', 3, vcnam.view(), ncp, {stat.data(), 3}, 2, names.span(), counts, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(std::string(names[1].substr(0, 2)), "x3");
  EXPECT_EQ(counts[1], 5);
  // Action 'b' lists the backsolved variables together with the condensed ones, in their order in
  // the model, so it needs room for all 3; the same call with room for 2 fails below.
  KVCVC('b', 3, vcnam.view(), ncp, {stat.data(), 3}, 3, names.span(), counts, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(std::string(names[1].substr(0, 2)), "x2");
  EXPECT_EQ(counts, (std::vector<int32_t>{3, 4, 5}));
  KVCVC('b', 3, vcnam.view(), ncp, {stat.data(), 3}, 2, names.span(), counts, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 100");
  st.clear();
  KVCVC('x', 3, vcnam.view(), ncp, {stat.data(), 3}, 2, names.span(), counts, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");

  // Argument sets of the condensed and backsolved variables.
  st.clear();
  ZXINC1_ALLVC(4, st);
  ZXINC1_ALLVCS(6, st);
  ZXINC1_ALLBVC(4, st);
  ASSERT_TRUE(st.blank()) << st;
  ZXINC1& z = zxinc1();
  z.NUMVC = 4;
  // The argument numbers add up to the 6 entries of sets, which is the room asked for with
  // ZXINC1_ALLVCS.
  const std::vector<int32_t> nind{2, 1, 2, 1};
  const std::vector<int32_t> sets{1, 2, 2, 1, 2, 1};
  // The second variable, with 'o', is left out along with its one set. The others have 2, 2 and 1
  // arguments, so the resulting list of sets has 5 entries.
  const std::string status = "cobc";
  std::copy(nind.begin(), nind.end(), z.VCNIND.begin());
  std::copy(sets.begin(), sets.end(), z.VCSTN.begin());
  std::copy(status.begin(), status.end(), z.VCSTAT.begin());
  // Room for 5 fits exactly; 4 is one too few.
  for (const int32_t room : {5, 4}) {
    st.clear();
    z.BVCSTN.assign(6, 0);
    z.DBVCSTN = room;
    KVBVC1(st);
    if (room == 5) {
      EXPECT_TRUE(st.blank()) << st;
      EXPECT_EQ((std::vector<int32_t>(z.BVCNIN.begin(), z.BVCNIN.begin() + 3)),
                (std::vector<int32_t>{2, 2, 1}));
      EXPECT_EQ((std::vector<int32_t>(z.BVCSTN.begin(), z.BVCSTN.begin() + 5)),
                (std::vector<int32_t>{1, 2, 1, 2, 1}));
    } else {
      EXPECT_EQ(st, "E-DBVCSN error");
    }
  }
}

class ClosureReading : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    // Echo is on before KVRESL runs, so that the tests can see whether it puts the setting back.
    QXSEHA("on", st);
    // Three condensed variables: x1 over COM(4), x2 over REG(3), a scalar.
    ZXINC1_ALLCVC(3, st);
    ZXINC5_ALLMLI(6, st);
    ZXINC5_ALLSH(5, st);
    ASSERT_TRUE(st.blank()) << st;
    zxinc1().NUMCVC = 3;
    std::copy(ncp.begin(), ncp.end(), zxinc1().CVCNCP.begin());
  }
  // The variables' component counts, used both for the tables in SetUp and for the files that swk
  // writes; the two have to agree.
  const std::vector<int32_t> ncp{4, 3, 1};
  // Writes a shock work file, closes it and returns a unit on which it is open for reading. The
  // caller closes that unit if it needs to.
  int32_t swk(const std::string& name, const std::vector<int32_t>& shocked,
              const std::vector<int32_t>& shlist, const std::vector<float>& shocks) {
    const int32_t unit = create(name);
    // Each variable's exogenous and endogenous counts add up to its components: 2 + 2, 3 + 0 and 1
    // + 0. The lists hold component numbers just for x1, the one variable that is split; a
    // variable wholly on one side needs no entries.
    const std::vector<int32_t> exo{2, 3, 1}, exo_list{1, 3};
    const std::vector<int32_t> endo{2, 0, 0}, endo_list{2, 4};
    const ShockWorkFile f{.ncp = ncp, .exogenous = {exo, exo_list},
                          .endogenous = {endo, endo_list}, .shocked = {shocked, shlist},
                          .u_parameter = 0.1f, .shocks = shocks};
    Status st;
    write_shock_work_file(unit, f, st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return open_old(name);
  }
};

TEST_F(ClosureReading, ListsShocksAndTheUParameter) {
  // The counts 1 + 3 + 1 call for five shocks. The list has the single entry 3, because x1 is the
  // only variable shocked in part.
  const int32_t unit = swk("swk", {1, 3, 1}, {3}, {1.5f, 2.0f, 2.5f, 3.0f, -4.0f});
  float u_parameter = 0.0f;
  Status st;
  KVRESL(unit, u_parameter, st);
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), "  [Reading closure and shock information.]"))
      << terminal_text();
  const ZXINC1& z1 = zxinc1();
  const ZXINC5& z5 = zxinc5();
  EXPECT_EQ((std::vector<int32_t>(z1.EXCMP.begin(), z1.EXCMP.end())),
            (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ((std::vector<int32_t>(z1.ENDCMP.begin(), z1.ENDCMP.end())),
            (std::vector<int32_t>{2, 0, 0}));
  EXPECT_EQ((std::vector<int32_t>(z1.SHCOMP.begin(), z1.SHCOMP.end())),
            (std::vector<int32_t>{1, 3, 1}));
  EXPECT_EQ(closure_counts().nexlst, 2);
  EXPECT_EQ(closure_counts().nendlst, 2);
  EXPECT_EQ(closure_counts().nshlst, 1);
  EXPECT_EQ(z5.EXLST[1], 3);
  EXPECT_EQ(z5.ENDLST[1], 4);
  EXPECT_EQ(z5.SHLST[0], 3);
  EXPECT_EQ(closure_counts().TSHOCK, 5);
  EXPECT_EQ(z5.SHOCK, (std::vector<float>{1.5f, 2.0f, 2.5f, 3.0f, -4.0f}));
  // Compares the bits, so the value must come back from the file exactly and not merely close to
  // it.
  EXPECT_EQ(std::bit_cast<int32_t>(u_parameter), std::bit_cast<int32_t>(0.1f));
  // The echo setting is back.
  std::string echo(5, ' ');
  QXEHA(echo, st);
  EXPECT_EQ(echo.substr(0, 2), "on");
}

TEST_F(ClosureReading, FaultsOfTheFile) {
  // SHCK counts five shocked components, SHOC holds four values: put
  // together from the writer's own pieces, since the writer refuses it.
  const int32_t unit = create("four");
  const std::vector<int32_t> all{4, 3, 1}, none{0, 0, 0}, shocked{1, 3, 1}, shlist{3};
  const std::vector<float> values{1, 2, 3, 4}, u{0.5f};
  Status st;
  // The list length is 0 here and for ORND, as each variable is wholly exogenous; SHCK has length
  // 1 for the one shocked component of x1.
  WRPTR(unit, "OREX", "ha", "exogenous", 3, 3, all, 0, 1, shlist, st);
  WRPTR(unit, "ORND", "ha", "endogenous", 3, 3, none, 0, 1, shlist, st);
  WRPTR(unit, "SHCK", "ha", "shocked", 3, 3, shocked, 1, 1, shlist, st);
  PUTRV(unit, "UVAL", u, 1, 1, 1, 1, "U", st);
  ASSERT_EQ(io::write_record(unit, {io::bytes_of(std::string_view("SHOC"))}), 0);
  WR1R1B(unit, 4, values, 1, 4, 8000, "    ", st);
  ASSERT_TRUE(st.blank()) << st;
  close(unit);
  const int32_t in = open_old("four");
  float u_parameter = 0.0f;
  KVRESL(in, u_parameter, st);
  // The shocked counts give a total of 5, which does not match the 4 values in the SHOC record.
  EXPECT_EQ(st, "E-N1/TSHOCK problem");
  // Still 0 although the file holds 0.5: a failed read does not pass the parameter on to the
  // caller.
  EXPECT_EQ(std::bit_cast<int32_t>(u_parameter), 0);
  std::string echo(5, ' ');
  // Has its own status, since st still holds the error from KVRESL. The echo setting has to be
  // restored on this failing path as well.
  Status est;
  QXEHA(echo, est);
  EXPECT_EQ(echo.substr(0, 2), "on");
  // SHOCK smaller than the values on file.
  close(in);
  const int32_t five = swk("five", {1, 3, 1}, {3}, {1, 2, 3, 4, 5});
  // Lowered after the file was written, so the file itself is consistent and the five values fail
  // just for lack of room.
  zxinc5().MMNSH = 4;
  st.clear();
  KVRESL(five, u_parameter, st);
  EXPECT_EQ(st, "E-Parameter value problem");
  EXPECT_NE(terminal_text().find("MMSHK"), std::string::npos) << terminal_text();
  // The writer refuses lists that do not fit their variables.
  close(five);
  const int32_t bad = create("bad");
  // Claims 5 exogenous components for a variable that has 4.
  const std::vector<int32_t> too_many{5, 0, 0};
  st.clear();
  write_shock_work_file(bad, {.ncp = ncp, .exogenous = {too_many, {}},
                              .endogenous = {none, {}}, .shocked = {none, {}}, .u_parameter = 0.0f, .shocks = {}},
                        st);
  EXPECT_EQ(st, "E-Shock work lists inconsistent");
  close(bad);
  // The empty file shows that the lists are checked before the first record is written, so a
  // refusal leaves no partial file behind.
  EXPECT_TRUE(file_bytes(path("bad")).empty());
}

}  // namespace
}  // namespace morvick::test
