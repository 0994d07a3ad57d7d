// Memory estimates (KVMEM1, KVMEM2) and the memory report (KVTMEM).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/memory_estimates.h"
#include "tables/solution_arrays.h"
#include "tests/tables/size_tables_test.h"

namespace morvick {
namespace {

// A megabyte here is 2 to the power 20, so scaling a float by it changes the exponent and not the
// digits. A test can set a figure in megabytes and expect the same figure back in the report.
constexpr float kBytesPerMB = 1048576.0f;

// The inputs of KVMEM1 with the values of a run without equations or a
// simulation; tests change what they need.
struct Mem1 {
  // KVMEM1 refuses the caller "pl" with "E-Unexpected CALLER", so a test that wants estimates
  // keeps "kv".
  const char* caller = "kv";
  bool doing_simulation = false, shocks = false;
  // The method names passed in these tests are six characters wide, with a trailing blank after
  // "euler" and "gragg".
  const char* method = "euler ";
  bool has_equations = false, eq_system = false, scaling = false;
  int32_t nlev = 0;
  double rl = 0, il = 0;
  // The column, row and maxv counts are passed twice, as integers here and as doubles in cold,
  // rowd and maxvd. A test that changes one sets its partner to the same value, as with ncol = 50
  // and cold = 50.
  int32_t ncol = 0, nrow = 0, maxv = 0, newt = 1;
  double rowd = 0, cold = 0, maxvd = 0;
  int64_t uc = 0, sv = 0, cb = 0, rc = 0;
  // One subinterval together with auto_accuracy false keeps a single statistics component.
  // Changing either default makes the statistics arrays grow with cb.
  int32_t nsubt = 0, nsubint = 1;
  bool auto_accuracy = false;
  int32_t nmstsl = 1;

  // Passes the fields by position, so their order must follow the parameter list of KVMEM1; many
  // neighbours share a type and a swap would still compile. The results are not returned but left
  // in the record kvmemwf(), which tests read afterwards.
  void run(Status& st) const {
    KVMEM1(caller, doing_simulation, shocks, method, has_equations, eq_system, scaling, nlev, rl,
           il, ncol, nrow, maxv, newt, rowd, cold, maxvd, uc, sv, cb, rc, nsubt, nsubint,
           auto_accuracy, nmstsl, st);
  }
};

using Counts = std::array<int64_t, kMem2Counts>;
using SolverCounts = std::array<int64_t, kMem2SolverCounts>;

// The counts of a small data-processing model: 1 CSMVC entry, 20
// statements, 30 CSRIG entries, 8 sets, 4 subsets, 14 coefficients, 30
// CSSTN entries, 11 writes, 8 reads, 5 logical files: 486 integers and
// 9011 characters, 10955 bytes.
constexpr Counts kSmallModel = {1, 20, 30, 8, 4, 14, 30, 11, 8, 5, 0, 0, 0, 0, 0, 0, 0, 0};

class MemoryTest : public test::SizeTablesTest {
 protected:
  // KVTMEM as the storage planning calls it before the sparse-LU arrays
  // exist (all six lengths 1).
  static void report(bool doing_simulation, bool eq_without_sim, Status& st) {
    // The last number is what the detailed report shows as LHSNZBIG, and the flag before it
    // belongs to the fatal path. With false there, this helper exercises the ordinary report.
    KVTMEM(false, 1, doing_simulation, eq_without_sim, 1, 1, 1, 1, 1, 1, false, 1, st);
  }
  // Estimates as KVMEM1 and KVMEM2 would leave them, in megabytes.
  static KVMEMWF& estimates(float coefficients, float formulas, float tables,
                            float unshareable) {
    // This is a reference to the shared record, not a copy. A test can go on to set SHAREMEM,
    // CSSHM or work file units through the result, and the next report sees them.
    KVMEMWF& w = kvmemwf();
    w.CoefMem = coefficients * kBytesPerMB;
    w.FormulasMem = formulas * kBytesPerMB;
    w.KVMem2Total = tables * kBytesPerMB;
    w.UnShareableKVMem1 = unshareable * kBytesPerMB;
    return w;
  }
  // Whether the output has lines beginning with these texts, in this order.
  ::testing::AssertionResult starts_in_order(const std::vector<std::string>& starts) const {
    const std::vector<std::string>& lines = terminal_lines();
    // The position is kept from one text to the next, which is what enforces the order. Lines
    // between two matches are passed over, so a list need not name every line of the output.
    std::size_t at = 0;
    for (const std::string& want : starts) {
      while (at < lines.size() && lines[at].rfind(" " + want, 0) != 0) ++at;
      // Reached when the lines run out before the text is found, which includes output with no
      // lines at all. An empty text is satisfied by the next line that begins with a blank,
      // whatever follows it, so it does not prove an empty line.
      if (at == lines.size())
        return ::testing::AssertionFailure() << "missing '" << want << "' in:\n"
                                             << terminal_text();
      // Steps past the matched line, so that one line cannot satisfy two texts in a row.
      ++at;
    }
    return ::testing::AssertionSuccess();
  }
};

// ---------------------------------------------------------------- the typical run

TEST_F(MemoryTest, RunWithoutEquationsOrSimulationReportsCoefficientsAndTables) {
  // The order of the three calls matters: KVMEM1 and KVMEM2 leave their totals in the shared
  // record, and the report then adds them up.
  Mem1 m;
  m.rl = 2000000;  // 8000000 bytes of reals
  m.il = 50;       // 200 bytes of integers
  Status st;
  m.run(st);
  KVMEM2("kv", false, false, kSmallModel, SolverCounts{}, st);
  report(false, false, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();

  const KVMEMWF& w = kvmemwf();
  // Exact comparison of floats is sound here because the byte counts are whole numbers below 2 to
  // the power 24, which a float holds without rounding.
  EXPECT_EQ(w.CoefMem, 8000200.0f);
  // From the counts of kSmallModel: 486 integers x 4 = 1944 bytes, and 1944 + 9011 characters =
  // 10955.
  EXPECT_EQ(w.KVMem2Total, 10955.0f);
  EXPECT_EQ(w.UnShareableKVMem1, 0.0f) << "nothing beyond the coefficients";
  EXPECT_EQ(w.UpdCoefMem, 0.0f);
  EXPECT_EQ(w.VarMem, 0.0f);
  // (10955 + 8000200) / 1048576 = 7.640...
  const std::vector<std::string> lines = {
      "  ",
      "  Total memory currently used for all arrays is approximately 7.64 megabytes.",
      "  [Add about 5-10 megabytes for the memory used by the code.]",
  };
  // The whole output is compared, so this also proves that a run without a simulation gets no
  // remark about MMNZ and no line about sharing.
  EXPECT_EQ(terminal_lines(), lines) << terminal_text();
}

TEST_F(MemoryTest, FiguresHaveOneDecimalFrom10000MegabytesOn) {
  struct Case {
    float megabytes;
    const char* figure;
  } cases[] = {{12345.678f, "12345.7"}, {123.456f, "123.46"}, {9999.99f, "9999.99"}};
  for (const Case& c : cases) {
    restart();
    // CoefMem is the one estimate set, so the total printed is the case's own figure. 9999.99 lies
    // just below the change of format and keeps two decimals.
    kvmemwf().CoefMem = c.megabytes * kBytesPerMB;
    Status st;
    report(false, false, st);
    EXPECT_TRUE(lines_in_order({std::string(" Total memory currently used for all arrays is "
                                            "approximately ") +
                                c.figure + " megabytes."}));
  }
}

// ---------------------------------------------------------------- KVMEM1

TEST_F(MemoryTest, OneSubintervalWithoutAutomaticAccuracyKeepsOneStatisticsComponent) {
  struct Case {
    int32_t nsubint;
    bool auto_accuracy;
    // The bytes expected for the two statistics arrays. One component takes 6 and 21 bytes, the
    // latter being 4 x 4 + 4 + 1; otherwise there are cb = 1000 components, which gives 6000 and
    // 21000.
    float vnfga, dimmv;
  } cases[] = {
      {1, false, 6.0f, 21.0f},  // 4 x chprl + chpi + 1
      {2, false, 6000.0f, 21000.0f},
      {1, true, 6000.0f, 21000.0f},
  };
  for (const Case& c : cases) {
    Mem1 m;
    m.doing_simulation = true;
    m.cb = 1000;
    m.nsubint = c.nsubint;
    m.auto_accuracy = c.auto_accuracy;
    Status st;
    m.run(st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(kvmemwf().VNFGAMEM, c.vnfga);
    EXPECT_EQ(kvmemwf().DIMMVMEM, c.dimmv);
  }
}

TEST_F(MemoryTest, SimulationEstimatesByHand) {
  // The sizes differ from one another where possible, so that a wrong factor shows up in a sum.
  // Worked through, the expected total is 357 + 6832 + 4332 = 11521 bytes, and taking off 800,
  // 2227, 6518 and 320 leaves 1656 that cannot be shared.
  Mem1 m;
  m.doing_simulation = true;
  m.has_equations = m.eq_system = true;
  m.method = "gragg ";
  m.rl = 100;
  m.il = 10;
  m.ncol = 50;
  m.cold = 50;
  m.nrow = 40;
  m.rowd = 40;
  m.maxv = 20;
  m.maxvd = 20;
  m.uc = 30;
  m.sv = 60;
  m.cb = 55;
  m.rc = 7;
  m.nsubt = 1;
  m.nmstsl = 3;
  m.newt = 1;
  Status st;
  m.run(st);
  ASSERT_TRUE(st.blank()) << st;
  const KVMEMWF& w = kvmemwf();
  EXPECT_EQ(w.CoefMem, 440.0f);                  // 100 x 4 + 10 x 4
  EXPECT_EQ(w.UpdCoefMem, 120.0f);               // 30 x 4
  EXPECT_EQ(w.VarMem, 240.0f);                   // 60 x 4
  EXPECT_EQ(w.FormulasMem, 560.0f);
  EXPECT_EQ(w.SubmatricesMem, 320.0f);           // 20 x (3 x 4 + 4)
  EXPECT_EQ(w.MSTSOLMEM, 1320.0f);               // 55 x 3 x 2 x 4
  EXPECT_EQ(w.SOL1MEM, 880.0f);                  // 55 x (1 + 3) entries x 4
  EXPECT_EQ(w.LUSolveMemExcMMNZ, 6148.0f);       // (11 x 40) x 4 + (19 x 40 + 7) x 4 + MSTSOL
  // The terms are bytes: VarMem 240, then 440 for 110 reals, 21 for the statistics, SOL1 880 and
  // MSTSOL 1320, together 2901. SOL1 and MSTSOL therefore count in full here as well as in their
  // own fields.
  EXPECT_EQ(w.BacksolveMem, 240.0f + 440.0f + 21.0f + 880.0f + 1320.0f);
  EXPECT_EQ(w.UpdateMem, 800.0f);
  // The 6 and 21 bytes are one statistics component, since nsubint and auto_accuracy keep their
  // defaults.
  EXPECT_EQ(w.ExtrapMem, 6.0f + 21.0f + 1320.0f);
  // Reals: 100 + 40 x 2 + 200 + 40 (equation system) + 10 + 20 + 1 + 30
  // (simulation) + 4 (statistics) + 60 + 110 + 1 + 330 + 55 + 220 (results)
  // + 7 (RCOW) = 1268, plus the LU solve's 440; integers: 10 + 100 + 1 +
  // 204 + 1 = 316, plus 767; bytes: 7 x 50 + 7 = 357.
  EXPECT_EQ(w.KVMem1Total, 357.0f + 4.0f * (1268 + 440) + 4.0f * (316 + 767));
  // SIMWK: 50 x 25 + 0 + 2 x 55 x 4 = 1690.
  EXPECT_EQ(w.UnShareableKVMem1, w.KVMem1Total - (120.0f + 440.0f + 240.0f) -
                                     (6.0f + 21.0f + 880.0f + 1320.0f) - (1690.0f + 4828.0f) -
                                     320.0f);
}

TEST_F(MemoryTest, BreakdownUnderDebugOption96) {
  // Must be set before the run, because KVMEM1 writes the breakdown while it computes the
  // estimates.
  debg(96) = 1;
  Mem1 m;
  m.doing_simulation = m.shocks = true;
  m.has_equations = m.eq_system = true;
  m.ncol = 50;
  m.cold = 50;
  m.nrow = 40;
  m.rowd = 40;
  m.maxv = 20;
  m.maxvd = 20;
  m.cb = 55;
  Status st;
  m.run(st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  // Beginnings of lines are enough here: the figures after them are covered by the tests that read
  // the record.
  EXPECT_TRUE(starts_in_order({
      "",
      " Memory required for coefficient and sim-related",
      "  arrays (KVMEM1 part) in this program will be",
      "   approximately 0.0",
      "  [This includes ",
      "   ",
      "  [It also includes ",
      "  [This does NOT include memory related to MMNZ,MMNZ1.]",
      "  [Some of the associated arrays may not have been allocated memory at this",
      "   point.]",
      "",
      "  [XMNROWMEM=",
      "  [XMNCOLMEM=",
      "  [MMLISTMEM=",
      "  [MCOMEM=",
      "  [XBNCOLMEM=",
      "  [XBNCOLMEM was ",
      "  [MMSHKMEM=",
      "  [DIMMVMEM=",
      "  [VNFGAMEM=",
      "  [LEVRESMEM is ",
      "  [SOL1MEM is ",
      "  [MSTSOLMEM is ",
      "  [MMLVALMEM is ",
      "  [SIMWKMEM is ",
      "  [FormulasMem is ",
      "  [BacksolveMem is ",
      "  [ExtrapMem is ",
      "  [SubmatricesMem is ",
  }));
  EXPECT_TRUE(shows("(MMNROW=40)"));
  EXPECT_TRUE(shows("(MMNCOL=50)"));
  EXPECT_TRUE(shows("(MMLIST=51)"));
  EXPECT_TRUE(shows("(MMCOMP=20)"));
  EXPECT_TRUE(shows("(MMSHKUSE=31)"));
  // One statistics component although cb is 55, as the run has one subinterval and no automatic
  // accuracy.
  EXPECT_TRUE(shows("(DIMMVUSE=1)"));

  // Without the option nothing is written.
  clear_terminal();
  debg(96) = 0;
  m.run(st);
  EXPECT_EQ(terminal_text(), "");
}

TEST_F(MemoryTest, UnexpectedCallerIsAnInternalError) {
  Mem1 m;
  m.caller = "pl";
  Status st;
  m.run(st);
  EXPECT_EQ(st, "E-Unexpected CALLER");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVMEM1"));

  fresh_flags();
  // A blank status of its own, so that the error text compared below can only come from KVMEM2.
  Status st2;
  KVMEM2("pl", false, false, kSmallModel, SolverCounts{}, st2);
  EXPECT_EQ(st2, "E-Unexpected CALLER");
  EXPECT_TRUE(traced("KVMEM2"));
}

// ---------------------------------------------------------------- KVMEM2

TEST_F(MemoryTest, Mem2CountsByTheModelsFlags) {
  Counts counts{};
  // With every count at 1, the total is simply the sum of the weights KVMEM2 gives to the counts,
  // so a changed weight changes the expected number.
  counts.fill(1);
  struct Case {
    bool has_equations, doing_simulation;
    // The additions for equations and for a simulation are independent: 45 + 27 + 5 = 77 integers
    // and 1510 + 247 + 29 = 1786 characters when both apply.
    float total;
  } cases[] = {
      // Always: 45 integers, 1510 characters.
      {false, false, 4.0f * 45 + 1510},
      // With equations: 27 integers more, 247 characters.
      {true, false, 4.0f * 72 + 1757},
      // With a simulation: 5 integers more, 29 characters.
      {false, true, 4.0f * 50 + 1539},
      {true, true, 4.0f * 77 + 1786},
  };
  for (const Case& c : cases) {
    Status st;
    // The solver counts are deliberately not zero. If they were added for the caller "kv", each
    // total would come out too large.
    KVMEM2("kv", c.has_equations, c.doing_simulation, counts, SolverCounts{7, 7, 7, 7, 7, 7, 7},
           st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(kvmemwf().KVMem2Total, c.total) << "solver counts only for zx";
  }
  // The interpreting solver's counts c1 .. c7 = 2, 3, 4, 5, 6, 7, 8:
  // integers (4 + 5) x 2 + 7 + 8 = 33, reals 3 x 3 = 9, characters 12.
  Status st;
  KVMEM2("zx", false, false, counts, SolverCounts{2, 3, 4, 5, 6, 7, 8}, st);
  // In bytes: 312 for 78 integers, 36 for 9 reals and 1522 characters, 1870 in all. The 12 solver
  // characters are two for each unit of c5 = 6.
  EXPECT_EQ(kvmemwf().KVMem2Total, 4.0f * (45 + 33) + 4.0f * 9 + 1510 + 12);
}

TEST_F(MemoryTest, Mem2ShowsKilobytesUpTo999999Bytes) {
  // KVMEM2 is silent in the typical run; the text checked here needs this option.
  debg(96) = 1;
  // One statement (4 + 3 bytes) and c6 = 249998 solver integers: 999999
  // bytes; two characters more (c5 = 1) make 1000001.
  Counts counts{};
  // The two sides of the limit: 7 + 4 x 249998 = 999999 bytes is shown as 999999 / 1024 = 976.56
  // KB, while 1000001 bytes is shown as 1000001 / 1048576 = 0.95 MB.
  counts[1] = 1;
  // The figure is written at its full 10 characters, so the unit falls
  // on the next line.
  struct Case {
    int64_t c5;
    const char* figure;
    const char* unit;
  } cases[] = {
      {0, "976.56", " KB (kilobytes)."},
      {1, "0.95", " MB (megabytes)."},
  };
  for (const Case& c : cases) {
    clear_terminal();
    Status st;
    KVMEM2("zx", true, false, counts, SolverCounts{0, 0, 0, 0, c.c5, 249998, 0}, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_TRUE(lines_in_order({
        " Memory required for arrays whose size is",
        "   determined by the KOVRA file and condensation",
        std::string("  (the KVMEM2 part) in this program will be approximately ") + c.figure,
        c.unit,
        "  [This does NOT include memory related to MMNZ,MMNZ1.]",
        "  [Some of the associated arrays may not have been allocated memory at this",
        "   point.]",
    }));
  }
}

// ---------------------------------------------------------------- KVTMEM

TEST_F(MemoryTest, SparseArraysNotAllocatedYet) {
  Status st;
  report(true, false, st);
  EXPECT_TRUE(lines_in_order({
      " [This does NOT include memory related to MMNZ, MMNZ1 and MMNZ2. The",
      "  associated arrays are not allocated.]",
      " [Add about 5-10 megabytes for the memory used by the code.]",
  }));
  EXPECT_FALSE(shows("If memory sharing"));
}

TEST_F(MemoryTest, SparseArraysInUseAreIncluded) {
  // 4 x (5000 + 5000) + 4 x 8000 bytes = 0.0687 MB.
  Status st;
  // The six lengths start at the fifth argument; the first three are printed as MMNZ, MMNZ1 and
  // MMNZ2. The remaining three stay at 1, the value for arrays that do not exist yet.
  KVTMEM(false, 1, false, true, 5000, 8000, 5000, 1, 1, 1, false, 1, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(lines_in_order({
      " Total memory currently used for all arrays is approximately 0.07 megabytes.",
  }));
  EXPECT_TRUE(shows("This includes memory relating to current values:"));
  EXPECT_TRUE(shows("MMNZ=5000, MMNZ1=8000 and MMNZ2=5000.]"));
}

TEST_F(MemoryTest, ShareMemoryWithoutGeneralSharingIsAnEstimate) {
  KVMEMWF& w = estimates(2, 0, 1, 0);
  // With SHAREMEM set the report speaks of an "estimate" instead of memory "currently used", even
  // though CSSHM is off and no line about sharing or work files follows.
  w.SHAREMEM = true;
  w.CSSHM = false;
  Status st;
  report(false, false, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(lines_in_order({
      " Total memory estimate for all arrays is approximately 3.00 megabytes.",
      " [Add about 5-10 megabytes for the memory used by the code.]",
  }));
  EXPECT_FALSE(shows("If memory sharing"));
  EXPECT_FALSE(shows("work files"));
}

TEST_F(MemoryTest, SharingCountsWhenItsWorkFilesAreInUse) {
  KVMEMWF& w = estimates(2, 3, 1, 0.5f);
  w.SHAREMEM = true;
  w.CSSHM = true;
  // Equations without a simulation: no work file needed.
  Status st;
  report(false, true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(lines_in_order({
      " Total memory estimate for all arrays is approximately 4.50 megabytes.",
      " [Add about 5-10 megabytes for the memory used by the code.]",
      " [If memory sharing was not being used, this would be approx 3.50 megabytes.]",
      " [Total size of work files used to share memory is about 2.2 MB.]",
  }));

  // With a simulation the SOL1 and MSTSOL work files must be in use.
  for (const bool files : {false, true}) {
    // Needed because the report above already wrote the line about sharing. Without clearing, the
    // pass with no files in use would find that old line and fail.
    clear_terminal();
    // A unit of 0 stands for a work file not in use; the numbers 60 and 61 matter only in being
    // other than 0.
    w.SOL1.unit = files ? 60 : 0;
    w.MSTSOL.unit = files ? 61 : 0;
    report(true, false, st);
    EXPECT_EQ(shows("If memory sharing was not"), files);
  }
}

TEST_F(MemoryTest, ReportOnTheFatalPathKeepsTheStatusAndShowsTheDetail) {
  kvmemwf().CoefMem = kBytesPerMB;
  // The status already holds the error when the report starts. The report must still be written in
  // full, and must leave that text as it is for the caller.
  Status st("E-Insufficient memory");
  KVTMEM(false, 1, true, false, 1, 1, 1, 1, 1, 1, true, 77, st);
  EXPECT_EQ(st, "E-Insufficient memory");
  EXPECT_TRUE(starts_in_order({
      "",
      " Total memory currently used for all arrays is approximately 1.00 megabytes.",
      " [This does NOT include memory related to MMNZ, MMNZ1 and MMNZ2. The",
      " [Add about 5-10 megabytes",
      " [FormulasMem=",
      " [BacksolveMem=",
      " [ExtrapMem=",
      " [LHSNZBIG=77.]",
      " In megabytes, LUSolveMemUse_RMB = ",
      " In megabytes, TmemUseIfShare_RMB = ",
      " In megabytes, KVMem1UseIfShare_RMB= ",
      " In megabytes, LUSolveMemUseIfShare_RMB = ",
      "               LUSolveMemUseNoShare_RMB = ",
      " In megabytes, MA48AMMNZMemUseIfShare_RMB= ",
      "               MA48BMMNZMemUseIfShare_RMB= ",
      " In megabytes, MMNZMemUseIfShare_RMB = ",
      "               MMNZMemUseNoShare_RMB = ",
  }));

  // On a blank status without the option, no detail.
  clear_terminal();
  Status blank;
  // The same call as above except for the blank status, which shows that the flag alone does not
  // bring out the detail.
  KVTMEM(false, 1, true, false, 1, 1, 1, 1, 1, 1, true, 77, blank);
  EXPECT_TRUE(blank.blank());
  EXPECT_FALSE(shows("FormulasMem"));
}

}  // namespace
}  // namespace morvick
