// The typical run, tried as a new user would: morvick-gen writes the tiny
// data set and its Command file into a fresh folder, "morvick -cmf run.cmf"
// runs there, and the results are read back with the program's readers and
// compared bit for bit with the values worked out by hand (docs/MODEL.md).
// With DTRADE(wheat,rb,rc) = -2 the run stops in the formula for ATAU with
// the arithmetic-error report.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/programs/program_runs.h"
#include "tests/tools/generated_files.h"

namespace morvick {
namespace {

using test::dims;

float bits(uint32_t b) { return std::bit_cast<float>(b); }

class TypicalRun : public test::GeneratedFilesTest {
 protected:
  // Writes the tiny set and runs the program on it.
  test::Outcome run_tiny(bool arith_error) {
    std::vector<std::string> args = {"tiny", "--out", temp_dir().string()};
    if (arith_error) args.emplace_back("--arith-error");
    const test::Outcome made = test::run_program(MORVICK_GEN_EXE, args, temp_dir());
    EXPECT_EQ(made.code, 0) << made.out;
    return test::run_program(MORVICK_EXE, {"-cmf", "run.cmf"}, temp_dir());
  }

  void expect_array(const std::string& file, const std::string& header, const test::I7& n,
                    const std::vector<float>& expected) {
    SCOPED_TRACE(header);
    test::SetInformation s;
    Status st;
    const std::vector<float> got = array_at(file, header, n, s, st);
    ASSERT_FALSE(st.failed()) << st;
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

  expect_array("weights.har", "EXPT", dims({3}), {12, 6, 13});
  expect_array("weights.har", "IMPT", dims({3}), {11, 9, 11});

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
  expect_array("aggdata.har", "CVWS", dims({2, 3, 3}), cviws);
  expect_array("aggdata.har", "ATAU", dims({3, 2, 3, 3}), atau);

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
  expect_array("aggdata.har", "XD07", dims({3, 4}),
               by_region({bits(0x41655556), bits(0x4182AAAB), bits(0x4192AAAA), bits(0x41A2AAAA)},
                         {31, 33, 35, 37}));
  expect_array("aggdata.har", "XD12", dims({3, 4}),
               by_region({bits(0x4280AAAB), bits(0x4284AAAB), bits(0x4288AAAA), bits(0x428CAAAB)},
                         {81, 83, 85, 87}));
  expect_array("aggdata.har", "MD07", dims({3, 4}),
               by_region({16.5f, 18.5f, 20.5f, 22.5f}, {32, 34, 36, 38}));
  expect_array("aggdata.har", "MD12", dims({3, 4}),
               by_region({66.5f, 68.5f, 70.5f, 72.5f}, {82, 84, 86, 88}));
}

TEST_F(TypicalRun, ANonzeroOverZeroStopsTheRunInTheFormulaForATAU) {
  const test::Outcome o = run_tiny(true);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  auto has = [&](const std::string& line) {
    for (const std::string& l : o.lines)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("   (E-Unexpected division of nonzero by zero)")) << o.out;
  EXPECT_TRUE(has(" %% Error doing formula for coefficient \"ATAU\",")) << o.out;
  EXPECT_TRUE(has("    (There are 4 active indices)")) << o.out;
  EXPECT_TRUE(has("    index \"t\" from set \"RATE\", value \"exptax\" (element 2)")) << o.out;
  EXPECT_TRUE(has("    index \"c\" from set \"TRAD_COMM\", value \"food\" (element 1)")) << o.out;
  EXPECT_TRUE(has("    index \"q\" from set \"REG\", value \"east\" (element 1)")) << o.out;
  EXPECT_TRUE(has("    index \"n\" from set \"REG\", value \"west\" (element 2)")) << o.out;
  bool numerator = false;
  for (const std::string& l : o.lines)
    numerator = numerator || (l.starts_with("    nonzero numerator=") && l.find('2') != std::string::npos);
  EXPECT_TRUE(numerator) << o.out;
}

}  // namespace
}  // namespace morvick
