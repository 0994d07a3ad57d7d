// The typical run, tried as a new user would: morvick-gen writes the tiny
// data set and its Command file into a fresh folder, "morvick -cmf run.cmf"
// runs there, and the results are read back with the program's readers and
// compared bit for bit with the values worked out by hand (docs/MODEL.md).
// With DTRADE(wheat,rb,rc) = -2 the run stops in the formula for ATAU with
// the arithmetic-error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/tools/generated_files.h"

namespace morvick {
namespace {

float bits(uint32_t b) { return std::bit_cast<float>(b); }

class TypicalRun : public test::GeneratedFilesTest {
 protected:
  // Writes the tiny set and runs the program on it, with more statements at
  // the end of its Command file and more command-line words.
  test::Outcome run_tiny(bool arith_error, const std::string& more = "",
                         const std::vector<std::string>& words = {}) {
    std::vector<std::string> made = {"tiny"};
    if (arith_error) made.emplace_back("--arith-error");
    EXPECT_TRUE(test::copy_generated(made, temp_dir()));
    if (!more.empty()) std::ofstream(temp_dir() / "run.cmf", std::ios::app) << more;
    std::vector<std::string> run_args = {"-cmf", "run.cmf"};
    run_args.insert(run_args.end(), words.begin(), words.end());
    return test::run_program(MORVICK_EXE, run_args, temp_dir());
  }
  static int count(const test::Outcome& o, const std::string& line) {
    return static_cast<int>(std::count(o.lines.begin(), o.lines.end(), line));
  }
  static int starting(const test::Outcome& o, const std::string& part) {
    return static_cast<int>(std::count_if(o.lines.begin(), o.lines.end(),
                                          [&](const std::string& l) { return l.starts_with(part); }));
  }

  // A set of the model with its elements in order.
  struct Set {
    std::string name;
    std::vector<std::string> elements;
  };
  // The result array at header: the coefficient it holds, its long name
  // (the coefficient's label), the set of each argument with its
  // elements, and the values bit for bit.
  void expect_array(const std::string& file, const std::string& header, const std::string& name,
                    const std::string& label, const std::vector<Set>& sets,
                    const std::vector<float>& expected) {
    SCOPED_TRACE(header);
    test::I7 n{1, 1, 1, 1, 1, 1, 1};
    for (std::size_t k = 0; k < sets.size(); ++k)
      n[k] = static_cast<int32_t>(sets[k].elements.size());
    test::SetInformation s;
    Status st;
    std::string long_name;
    const std::vector<float> got = array_at(file, header, n, s, st, &long_name);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(sig(s.coefficient), name);
    EXPECT_EQ(sig(long_name), label);
    ASSERT_TRUE(s.set_info);
    ASSERT_EQ(s.acdim, static_cast<int32_t>(sets.size()));
    for (std::size_t k = 0; k < sets.size(); ++k) {
      EXPECT_EQ(sig(s.set_names[k]), sets[k].name) << "argument " << k + 1;
      std::vector<std::string> elements;
      for (std::size_t e = 0; e < sets[k].elements.size(); ++e)
        elements.emplace_back(sig(s.stel[static_cast<std::size_t>(s.elad[k] - 1) + e]));
      EXPECT_EQ(elements, sets[k].elements) << "argument " << k + 1;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(test::same_bits(got[k], expected[k]))
          << "element " << k + 1 << ": " << got[k] << " instead of " << expected[k];
  }
};

TEST_F(TypicalRun, TheTinySetGivesTheResultsWorkedOutByHand) {
  const test::Outcome o = run_tiny(false);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.out;

  Status st;
  EXPECT_EQ(headers_of("aggdata.har", st),
            (std::vector<std::string>{"XXCR", "XXCD", "XXCP", "AREG", "ACOM", "CVWS", "ATAU",
                                      "XD07", "XD12", "MD07", "MD12"}));
  EXPECT_EQ(headers_of("weights.har", st),
            (std::vector<std::string>{"XXCR", "XXCD", "XXCP", "DRGN", "EXPT", "IMPT"}));
  ASSERT_FALSE(st.failed()) << st;
  {
    const int32_t unit = open_old("aggdata.har");
    TextArray lines(2, 70);
    std::string long_name(70, ' ');
    GETCVC(unit, "XXCR", lines, 2, 1, 2, 70, long_name, st);
    close(unit);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(sig(lines[0]), "<morvick 15-OCT-2013> [morvick.wep,morvick.sti]");
  }
  EXPECT_EQ(names_at("aggdata.har", "AREG", st), (std::vector<std::string>{"east", "west", "far"}));
  EXPECT_EQ(names_at("aggdata.har", "ACOM", st), (std::vector<std::string>{"food", "fuel"}));
  EXPECT_EQ(names_at("weights.har", "DRGN", st), (std::vector<std::string>{"ra", "rb", "rc"}));

  const Set dreg{"DREG", {"ra", "rb", "rc"}};
  const Set reg{"REG", {"east", "west", "far"}};
  const Set trad_comm{"TRAD_COMM", {"food", "fuel"}};
  const Set rate{"RATE", {"tariff", "exptax", "freight"}};
  const Set expind{"EXPIND", {"xproc", "xdelay", "xcharge", "xcheck"}};
  const Set impind{"IMPIND", {"mproc", "mdelay", "mcharge", "mcheck"}};
  expect_array("weights.har", "EXPT", "EXPTS",
               "Total exports of each detailed region (export weights)", {dreg}, {12, 6, 13});
  expect_array("weights.har", "IMPT", "IMPTS",
               "Total imports of each detailed region (import weights)", {dreg}, {11, 9, 11});

  // CVIWS(c, q, n) and ATAU(t, c, q, n) are nonzero only at (east, east),
  // (east, west) and (west, east).
  enum { east, west };  // "far" holds zeros only
  const int pairs[3][2] = {{east, east}, {east, west}, {west, east}};
  std::vector<float> cviws(2 * 3 * 3, 0.0f);
  std::vector<float> atau(3 * 2 * 3 * 3, 0.0f);
  const float flows[2][3] = {{5, 5, 5}, {2, 6, 8}};  // food, fuel at the three pairs
  const float tariff[2][3] = {{bits(0x4019999A), 8, 2}, {4, 8, 4}};
  const float exptax[2][3] = {{bits(0x3F4CCCCD), bits(0x3ECCCCCD), 3}, {0, 1, 3}};
  for (int c = 0; c < 2; ++c)
    for (int p = 0; p < 3; ++p) {
      const int q = pairs[p][0];
      const int n = pairs[p][1];
      cviws[static_cast<std::size_t>(c + 2 * (q + 3 * n))] = flows[c][p];
      const std::size_t at = static_cast<std::size_t>(3 * (c + 2 * (q + 3 * n)));
      atau[at] = tariff[c][p];
      atau[at + 1] = exptax[c][p];
      atau[at + 2] = 5;
    }
  expect_array("aggdata.har", "CVWS", "CVIWS",
               "Trade flows by commodity, source and destination, aggregated",
               {trad_comm, reg, reg}, cviws);
  expect_array("aggdata.har", "ATAU", "ATAU", "Trade-weighted rates on trade flows, aggregated (%)",
               {rate, trad_comm, reg, reg}, atau);

  // Indicators by region (east, west, far) over the four of each side;
  // each term divided by its own rounded total: 14.333334, not 14.333333.
  auto by_region = [](std::vector<float> east_values, std::vector<float> west_values) {
    std::vector<float> v(3 * 4, 0.0f);
    for (std::size_t p = 0; p < 4; ++p) {
      v[3 * p] = east_values[p];
      v[3 * p + 1] = west_values[p];
    }
    return v;
  };
  expect_array("aggdata.har", "XD07", "AEXPDB07",
               "Export-side indicators, export-weighted by region, 2007 edition", {reg, expind},
               by_region({bits(0x41655556), bits(0x4182AAAB), bits(0x4192AAAA), bits(0x41A2AAAA)},
                         {31, 33, 35, 37}));
  expect_array("aggdata.har", "XD12", "AEXPDB12",
               "Export-side indicators, export-weighted by region, 2012 edition", {reg, expind},
               by_region({bits(0x4280AAAB), bits(0x4284AAAB), bits(0x4288AAAA), bits(0x428CAAAB)},
                         {81, 83, 85, 87}));
  expect_array("aggdata.har", "MD07", "AIMPDB07",
               "Import-side indicators, import-weighted by region, 2007 edition", {reg, impind},
               by_region({16.5f, 18.5f, 20.5f, 22.5f}, {32, 34, 36, 38}));
  expect_array("aggdata.har", "MD12", "AIMPDB12",
               "Import-side indicators, import-weighted by region, 2012 edition", {reg, impind},
               by_region({66.5f, 68.5f, 70.5f, 72.5f}, {82, 84, 86, 88}));
}

TEST_F(TypicalRun, ANonzeroOverZeroStopsTheRunInTheFormulaForATAU) {
  const test::Outcome o = run_tiny(true);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_EQ(count(o, "   (E-Unexpected division of nonzero by zero)"), 1) << o.out;
  // The report's head, the error with its numerator (1 x 2 + 0 x -2, the
  // export taxes of ra and rb on their flows to rc) and the active indices
  // (ATAU's formula is at line 130 of the model file).
  const std::vector<std::string> report = {
      "",
      "     Arithmetic error report",
      "     -----------------------",
      "",
      "  %% Error doing formula for coefficient \"ATAU\",",
      "     at line 130 in the WEP file.",
      "",
      "     Division of a nonzero by zero when this is not allowed.",
      "     This occurred first when:",
      "",
      "     nonzero numerator=2.00000000E+00",
      "     (There are 4 active indices)",
      "     index \"t\" from set \"RATE\", value \"exptax\" (element 2)",
      "     index \"c\" from set \"TRAD_COMM\", value \"food\" (element 1)",
      "     index \"q\" from set \"REG\", value \"east\" (element 1)",
      "     index \"n\" from set \"REG\", value \"west\" (element 2)"};
  EXPECT_TRUE(test::has_block(o.lines, report)) << o.out;
}

TEST_F(TypicalRun, TheRunGoesThroughItsPassesInOrderAndEndsWithoutError) {
  const test::Outcome o = run_tiny(false);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.out;
  const std::vector<std::string> in_order = {
      " KVZXEI1. Reset NWENSStartThisSubint to 0",
      "  --->  Beginning the preliminary pass (aimed at sets and subsets).",
      "  [Add about 5-10 megabytes for the memory used by the code.]",
      "  --->  Beginning the reads, formulas (etc).",
      "  (The program has completed without error.)"};
  auto at = o.lines.begin();
  for (const std::string& line : in_order) {
    at = std::find(at, o.lines.end(), line);
    ASSERT_NE(at, o.lines.end()) << line << "\n" << o.out;
  }
  EXPECT_EQ(starting(o, "  Total memory currently used for all arrays is approximately"), 1);
  EXPECT_EQ(starting(o, "  (Inputs have been taken from the Command file"), 1) << o.out;
  for (const std::string& l : o.lines) EXPECT_EQ(l.find("MMNZ"), std::string::npos) << l;
}

TEST_F(TypicalRun, DebugOption161MakesOneExtraPass) {
  const test::Outcome o = run_tiny(false, "", {"-deb=161"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(count(o, "  [Doing extra pass to get updated coefficient values"), 1) << o.out;
  EXPECT_EQ(count(o, "  --->  Beginning the reads, formulas (etc)."), 2) << o.out;
}

TEST_F(TypicalRun, CpuTimesAreReportedWhenAsked) {
  const test::Outcome o = run_tiny(false, "CPU = yes ;\n");
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 0) << o.out;
  // One of each for the preliminary pass and for pass 1.
  EXPECT_EQ(starting(o, " [CPU for reads, formulas etc is "), 2) << o.out;
  EXPECT_EQ(starting(o, " Elapsed time for reads, formulas etc is:"), 2) << o.out;
  EXPECT_EQ(starting(o, "  [Total CPU is "), 1) << o.out;
}

}  // namespace
}  // namespace morvick
