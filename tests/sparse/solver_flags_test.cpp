// PLIFLG: every row of its table, the memory statuses built to 70
// characters, the advice lines and the warnings it adds to the run.
#include <array>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "sparse/solver_flags.h"
#include "sparse/sparse_records.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

using SolverFlags = MorvickTest;

// One row of the flag table. MA28A reports through iflag and the MA48 routines through INFO(1), so
// a row sets at most one of them and leaves the other 0. An empty status stands for a blank one.
struct FlagCase {
  const char* what;
  const char* caller;
  const char* routine;
  int32_t iflag;
  int32_t info1;
  char calctp;
  const char* status;
  std::vector<std::string> lines;   // each must be written
  bool singular;
};

TEST_F(SolverFlags, EachRowGivesItsMessagesAndStatus) {
  // The sign alone does not decide: INFO(1) = 2 from MA48A or MA48B means a singular matrix and an
  // error, 4 from MA48A only writes a line and leaves the status blank, and -8 from MA48C is a
  // warning while -5 is an error.
  const std::vector<FlagCase> cases = {
      {"ma28a structural", "kv", "ma28a", -1, 0, '1', "E-LHS structurally singular",
       {"  %% Left-hand-side matrix is STRUCTURALLY singular.",
        "   This indicates that either the exogenous/endogenous split is not",
        "    appropriate or else there is an error in the model implementation."},
       true},
      {"ma48a structural", "kv", "ma48a", 0, -4, '1', "E-LHS structurally singular",
       {"   (Structural rank is 17.)"}, true},
      {"ma28a numerical", "zx", "ma28a", -2, 0, 'm', "E-LHS numerically singular",
       {"  %% Left-hand-side matrix is NUMERICALLY singular."}, true},
      {"ma48b numerical", "kv", "ma48b", 0, 2, '1', "E-LHS numerically singular",
       {"  (Numerical rank seems to be 9.)"}, true},
      {"ma48a numerical", "kv", "ma48a", 0, 2, '1', "E-LHS numerically singular",
       {"  (Numerical rank seems to be 9.)"}, true},
      {"ma28a other", "kv", "ma28a", -7, 0, '1', "E--Problem detected in MA28A",
       {"  After call to MA28A, IFLAG = -7."}, false},
      {"ma48a information", "kv", "ma48a", 0, 4, '1', "", {"  [After call to ma48a, INFO(1) = 4.]"},
       false},
      {"ma48b other", "kv", "ma48b", 0, -1, '1', "E--Problem detected in MA48A/MA48B",
       {"  After call to ma48b, INFO(1) = -1."}, false},
      {"ma48c not converged", "", "ma48c", 0, -8, ' ',
       "W-Iterative refinement in MA48C did not converge",
       {" %%WARNING. Iterative refinement in MA48C has not converged.",
        "   The LHS matrix may be very ill-conditioned."},
       false},
      {"ma48c other", "", "ma48c", 0, -5, ' ', "E--Problem detected in MA48C",
       {"  After call to MA48C, INFO(1) = -5."}, false},
      {"zero flag", "kv", "ma48b", 0, 0, '1', "", {}, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    // Cleared for each row, since a singular row before it leaves a 1 here.
    kvsin1().word1 = 0;
    std::array<int32_t, 20> info{};
    info[0] = c.info1;
    // INFO(5) and INFO(10) in the library's numbering from 1. The numerical rank line must show 9
    // and the structural one 17; two different values expose a mix-up.
    info[4] = 9;
    info[9] = 17;
    Status st;
    // The parameter names and sizes are empty or 0 because no row here is a memory flag; those
    // have their own test below.
    PLIFLG(c.caller, c.routine, c.iflag, info, c.calctp, 0, "", 0, "", 0, 0, st);
    EXPECT_EQ(st.blank() ? std::string() : std::string(st.significant()), c.status);
    for (const std::string& line : c.lines) EXPECT_TRUE(written(terminal_lines(), line)) << line;
    EXPECT_EQ(kvsin1().word1, c.singular ? 1 : 0);
    // This prefix also matches the statuses that begin with E--, but not the warning from MA48C.
    if (std::string(c.status).starts_with("E-")) {
      EXPECT_TRUE(written(terminal_lines(), "  (ERROR RETURN FROM ROUTINE: PLIFLG)"));
    }
    // Converted to a string so that == compares the text and not the pointers.
    if (std::string(c.what) == "zero flag") {
      EXPECT_TRUE(terminal_lines().empty());
    }
  }
}

TEST_F(SolverFlags, TwoNonConvergedRefinementsRaiseTheWarningCountByTwo) {
  std::array<int32_t, 20> info{};
  info[0] = -8;
  const int32_t before = QXWRN("hm", 0);
  for (int i = 0; i < 2; ++i) {
    // Each call gets a new status, while the count read through QXWRN runs on over the calls.
    Status st;
    PLIFLG(" ", "ma48c", 0, info, ' ', 0, "", 0, "", 0, 0, st);
    EXPECT_EQ(st.significant(), "W-Iterative refinement in MA48C did not converge");
  }
  EXPECT_EQ(QXWRN("hm", 0), before + 2);
}

TEST_F(SolverFlags, MemoryGroupsNameTheParameters) {
  // In group A the needed size is known and the status names one parameter; in group B the size
  // may still be too small and the status names both. MA28A's needed sizes come from the
  // arguments, MA48B's from INFO(4) and MA48A's from INFO(3).
  struct MemoryCase {
    const char* what;
    const char* caller;
    const char* routine;
    int32_t iflag, info1, info3, info4;
    char calctp;
    int32_t present1, present2, needed1, needed2;
    std::string name1, name2;
    std::string status;
    std::vector<std::string> lines, absent;
  };
  // Statuses are cut to 70 characters. The opening words with their blank take 16, so 54 of the 60
  // letters remain. In the last case 16 + 50 leaves 4, enough for a blank and the word "and" but
  // not for what follows it.
  const std::string long_name(60, 'Q');
  // In the fourth case LICN has 300 where 200 are needed and LIRN has 10 where 40 are, so the
  // advice is about LIRN alone while the status still names both.
  const std::vector<MemoryCase> cases = {
      {"ma28a group A, multi-step", "kv", "ma28a", -5, 0, 0, 0, 'm', 100, 0, 250, 0, "LICN", "",
       "E-Must increase LICN",
       {"    (IFLAG returned from MA28A has the value -5.)", "  The parameter LICN must be increased",
        "   from its present value of 100 to 250.",
        "  (Increasing to this value will ensure completion of the LU decomposition",
        "  You should edit this KOVRA-generated program to make this change or",
        "   the program before running it again."},
       {}},
      {"ma48b group A, one step", "zx", "ma48b", 0, -3, 0, 777, '1', 0, 0, 0, 0, "MMNZ", "MMNZ1",
       "E-Must increase MMNZ",
       {"    (INFO(1) returned from MA48B has the value -3.)",
        "  The parameters MMNZ1 and MMNZ", "   must be increased from their present value to 777."},
       {"  You should edit this KOVRA-generated program to make this change or",
        "  (Increasing to this value will ensure completion of the LU decomposition"}},
      {"ma48a group B", "kv", "ma48a", 0, -3, 555, 0, '1', 0, 0, 0, 0, "MMNZ", "MMNZ1",
       "E-Must increase MMNZ and/or MMNZ1",
       {"   (INFO(1) returned from MA48A has the value -3.)",
        "  However the value 555 may not be large enough to ensure completion of",
        "   the LU decomposition, so we suggest using a larger value if possible."},
       {}},
      {"ma28a group B, only the second too small", "pl", "ma28a", -4, 0, 0, 0, '1', 300, 10, 200,
       40, "LICN", "LIRN", "E-Must increase LICN and/or LIRN",
       {"   (IFLAG returned from MA28A has the value -4.)", "  The parameter LIRN must be increased",
        "   from its present value of 10 to 40.",
        "  However the value 40 may not be large enough to ensure completion of"},
       {"  The parameter LICN must be increased"}},
      {"a first name of 60 characters", "kv", "ma48b", 0, -3, 0, 1, '1', 0, 0, 0, 0, long_name,
       "MMNZ1", "E-Must increase " + std::string(54, 'Q'), {}, {}},
      {"group B cut to 70 characters", "kv", "ma48a", 0, -3, 1, 0, '1', 0, 0, 0, 0,
       std::string(50, 'A'), "MMNZ1",
       "E-Must increase " + std::string(50, 'A') + " and", {}, {}},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    std::array<int32_t, 20> info{};
    info[0] = c.info1;
    info[2] = c.info3;
    info[3] = c.info4;
    Status st;
    // Each present size comes just before its name and the two needed sizes follow at the end,
    // which is not the order of the struct.
    PLIFLG(c.caller, c.routine, c.iflag, info, c.calctp, c.present1, c.name1, c.present2, c.name2,
           c.needed1, c.needed2, st);
    EXPECT_EQ(std::string(st.significant()), c.status);
    for (const std::string& line : c.lines) EXPECT_TRUE(written(terminal_lines(), line)) << line;
    // A line listed as absent cannot be left over from the case before, because the terminal was
    // cleared.
    for (const std::string& line : c.absent) EXPECT_FALSE(written(terminal_lines(), line)) << line;
  }
}

TEST_F(SolverFlags, BadArgumentsAreInternalErrors) {
  struct BadCase {
    const char* caller;
    const char* routine;
    char calctp;
    const char* status;
  };
  // Each row has one bad argument and two that are accepted elsewhere, so the status tells which
  // check fired.
  const BadCase cases[] = {{"kv", "ma57a", '1', "E-Unexpected WHICHR"},
                           {"kv", "ma48a", 'x', "E-Unexpected CALCTP"},
                           {"qq", "ma28a", '1', "E-Unexpected CALLER"}};
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.status);
    clear_terminal();
    std::array<int32_t, 20> info{};
    // INFO(1) is 2 and the iflag passed below is 1, so whichever the routine reads, the call is
    // not the silent zero flag case.
    info[0] = 2;
    Status st;
    PLIFLG(c.caller, c.routine, 1, info, c.calctp, 0, "", 0, "", 0, 0, st);
    EXPECT_EQ(std::string(st.significant()), c.status);
    // The routine reports the fatal error on the terminal and still returns, with the status set
    // for its caller.
    EXPECT_NE(terminal_text().find("A fatal error has occurred"), std::string::npos);
  }
}

}  // namespace
}  // namespace morvick::test
