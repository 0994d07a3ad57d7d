// The run set-up of a typical run, tried as a new user would: a copy of the
// program in a fresh folder, morvick-gen's auxiliary files and example data
// beside it, "morvick -cmf run.cmf" run there.  The set-up goes through to
// the loops, whose first line is "KVZXEI1. Reset NWENSStartThisSubint to 0".
// Each test asserts that the run reaches the loops, or that a file that is
// missing or does not belong stops it with exit code 1 and the trace of
// the routine that refused it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class SetupRuns : public morvick::test::GeneratedFolderTest {
 protected:
  void add_to_command_file(const std::string& line) {
    std::ofstream(dir_ / "run.cmf", std::ios::app) << line << "\n";
  }

  static constexpr const char* kLoops = " KVZXEI1. Reset NWENSStartThisSubint to 0";
  static std::size_t index_of(const Outcome& o, const std::string& line, std::size_t from = 0) {
    for (std::size_t k = from; k < o.lines.size(); ++k)
      if (o.lines[k] == line) return k;
    return o.lines.size();
  }
  static bool has(const Outcome& o, const std::string& line) { return index_of(o, line) < o.lines.size(); }
  static bool reached_the_loops(const Outcome& o) { return o.exited && has(o, kLoops); }
};

TEST_F(SetupRuns, TheTypicalRunIsSetUpAndReachesTheLoops) {
  const Outcome o = run();
  ASSERT_TRUE(reached_the_loops(o)) << o.out;
  // In order: the auxiliary-file checks, the capability report, the data
  // files opened, the loops.
  const std::size_t tables = index_of(o, "  Auxiliary Table File");
  const std::string plus = " " + std::string(50, '+');
  const std::size_t report = index_of(o, plus, tables);
  const std::size_t writes = index_of(o, "      o can carry out 11 WRITEs", report);
  const std::size_t report_end = index_of(o, plus, report + 1);
  const std::size_t loops = index_of(o, kLoops);
  EXPECT_LT(tables, report) << o.out;
  EXPECT_LT(report, writes) << o.out;
  ASSERT_LT(report_end, o.lines.size()) << o.out;
  int can = 0;
  for (std::size_t k = report; k < report_end; ++k) can += o.lines[k].starts_with("      o can");
  EXPECT_EQ(can, 1) << "no other \"o can\" line";
  const std::size_t data = index_of(o, "  (Data file with logical name 'DETAIL')", report_end);
  EXPECT_LT(data, loops) << "the data files are echoed after the report";
  EXPECT_TRUE(has(o, "  This program was written by the QUORLAX program KOVRA")) << o.out;
}

TEST_F(SetupRuns, DebugOption81ReportsTheTableSizes) {
  const Outcome o = run({"-deb=81"});
  ASSERT_TRUE(reached_the_loops(o)) << o.out;
  std::size_t at = index_of(o, "  [NUMST=8, MMNST=58]");
  ASSERT_LT(at, o.lines.size()) << o.out;
  for (const char* line : {"  [NUMSS=2, MMNSS=52]", "  [NUMWR=11, MMNWR=11]",
                                  "  [NUMTR=0, MMNTR=1]"}) {
    const std::size_t next = index_of(o, line, at);
    EXPECT_LT(next, o.lines.size()) << line;
    at = next;
  }
}

TEST_F(SetupRuns, AServantsStatementIsIgnoredWithoutASimulation) {
  add_to_command_file("servants = 1 ;");
  const Outcome o = run();
  ASSERT_TRUE(reached_the_loops(o)) << o.out;
  const std::size_t master = index_of(o, "  (Will be a master program with 1 servants.)");
  ASSERT_LT(master, o.lines.size()) << o.out;
  std::size_t info = o.lines.size();
  for (std::size_t k = master; k < o.lines.size(); ++k)
    if (o.lines[k].find("INFORMATION. Ignoring servants statement in Command") !=
        std::string::npos)
      info = k;
  EXPECT_LT(info, o.lines.size()) << o.out;
  EXPECT_NE(o.out.find("[Will not be a master.]"), std::string::npos);
}

TEST_F(SetupRuns, ClosureAndShockStatementsHaveNoEffectWithoutASimulation) {
  add_to_command_file("exogenous p_x ;\nrest endogenous ;\nshock p_x = 10 ;");
  const Outcome o = run();
  ASSERT_TRUE(reached_the_loops(o)) << o.out;
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has(o, " shock p_x = 10 ;")) << o.out;
  EXPECT_EQ(o.out.find("The closure has"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("%%"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(dir_ / "aggdata.har"));
}

TEST_F(SetupRuns, AnotherCreationStampStopsTheRunUnlessDebugOption26) {
  generate({"tables", "--axs-stamp", "at 09:00:00 on 01-JAN-2014",
            "--axt-stamp", "at 09:00:00 on 01-JAN-2014"});
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "   (E-PG date problem)")) << o.out;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVPROG)"));

  const Outcome passed = run({"-deb=26"});
  EXPECT_TRUE(reached_the_loops(passed)) << passed.out;
}

TEST_F(SetupRuns, AMissingInputFileStopsTheRun) {
  fs::remove(dir_ / "detail.har");
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVOADF)")) << o.out;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
}

}  // namespace
