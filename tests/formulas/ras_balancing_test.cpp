// RAS balancing: the report's lines as the formats lay them out, the
// balancing against a plain iterative fit, the warnings and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formulas/ras_balancing.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

class RasBalancingTest : public MorvickTest {
 protected:
  struct Run {
    float result = 0.0F;
    Status st;
    std::vector<float> out, rm, cm;
    std::vector<std::string> lines;  // trailing blanks removed
  };
  Run ras(int32_t nr, int32_t nc, const std::vector<float>& m, const std::vector<float>& rt,
          const std::vector<float>& ct, int32_t nit) {
    Run r;
    r.out.assign(m.size(), -7.0F);
    r.rm.assign(static_cast<std::size_t>(nr), -7.0F);
    r.cm.assign(static_cast<std::size_t>(nc), -7.0F);
    clear_terminal();
    r.result = KVFRAS(nr, nc, m, rt, ct, r.out, r.rm, r.cm, nit, r.st);
    // The lines as handed to the writer: the terminal's leading blank and
    // the trailing blanks removed.
    for (const std::string& l : terminal_lines()) {
      const std::string t = l.substr(0, l.find_last_not_of(' ') + 1);
      r.lines.push_back(t.empty() ? t : t.substr(1));
    }
    return r;
  }
  static bool has(const Run& r, const std::string& line) {
    return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
  }
  static int count(const Run& r, const std::string& part) {
    int n = 0;
    for (const auto& l : r.lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// [[1,2,3],[4,5,6]] column by column.
const std::vector<float> kM{1, 4, 2, 5, 3, 6};
const std::vector<float> kRT{10, 20};
const std::vector<float> kCT{8, 10, 12};

TEST_F(RasBalancingTest, ReportLinesFromTheFormats) {
  const Run r = ras(2, 3, kM, kRT, kCT, 2);
  EXPECT_TRUE(has(r, " Matrix has    2 rows and    3 columns."));
  EXPECT_TRUE(has(r, "    Row    Row Total    Row Target    Target-Total  Target/Total"));
  EXPECT_TRUE(has(r, "     1        6.0000       10.0000        4.0000      1.666667"));
  EXPECT_TRUE(has(r, " Row Error (ie, sum of absolute differences) =         9.0000"));
  EXPECT_TRUE(has(r, " Total RAS Error (ie, Row Error + Col Error) =        18.0000"));
  EXPECT_TRUE(has(r, "   1   Row         9.0000        1.00000000"));
  EXPECT_TRUE(has(r, "   2   Col         2.0000        0.21978015"));
}

TEST_F(RasBalancingTest, IterationCountsAndEarlyStops) {
  // NIT -1: one message, -1, outputs untouched, status unchanged.
  Run r = ras(2, 3, kM, kRT, kCT, -1);
  EXPECT_EQ(r.result, -1.0F);
  EXPECT_TRUE(r.st.blank());
  EXPECT_EQ(r.out, std::vector<float>(6, -7.0F));
  EXPECT_EQ(r.rm, std::vector<float>(2, -7.0F));
  EXPECT_TRUE(has(r, " [RAS_MATRIX called with negative iteration count:"));

  // NIT 0 with unequal totals: the row targets are rescaled; nothing
  // balanced; OUT is M; no after-table.
  const int32_t warnings = QXWRN("hm", 0);
  r = ras(2, 3, kM, {10, 10}, kCT, 0);
  EXPECT_EQ(r.st, "W-NO RAS WILL BE PERFORMED");
  EXPECT_EQ(r.out, kM);
  EXPECT_EQ(r.rm, std::vector<float>(2, 1.0F));
  EXPECT_EQ(r.cm, std::vector<float>(3, 1.0F));
  EXPECT_TRUE(has(r, "Row targets will be scaled to sum to Col targets."));
  EXPECT_TRUE(has(r, "     1        6.0000       15.0000        9.0000      2.500000"));
  EXPECT_TRUE(has(r, "%%WARNING 9: Requested number of iterations < 1"));
  EXPECT_TRUE(has(r, "   NO RAS WILL BE PERFORMED"));
  EXPECT_FALSE(has(r, " AFTER RAS:"));
  EXPECT_EQ(QXWRN("hm", 0), warnings + 2);  // WARNING 3 and 9
  // The before-table's total: rows |15-6| + |15-15|, columns 9.
  EXPECT_EQ(r.result, 18.0F);

  // Sums already on target: the multipliers never move.
  const std::vector<float> rt{6, 15}, ct{5, 7, 9};
  for (const int32_t nit : {4, 5}) {
    r = ras(2, 3, kM, rt, ct, nit);
    EXPECT_TRUE(has(r, "RAS finished early; multipliers stopped changing.")) << nit;
    int iterations = 0;
    for (const auto& l : r.lines)
      iterations += l.size() > 11 && (l.substr(6, 5) == " Row " || l.substr(6, 5) == " Col ");
    EXPECT_EQ(iterations, nit == 4 ? 2 : 3) << nit;
    EXPECT_EQ(r.out, kM);
    EXPECT_EQ(r.result, 0.0F);
  }
}

TEST_F(RasBalancingTest, WarningsAndTheirCounts) {
  // [[5,-1,1],[0,1,-1],[0,0,0]]: rows 2 and 3 and columns 2 and 3 sum to
  // zero and have zero targets; two large negative elements; three
  // singletons.
  const std::vector<float> m{5, 0, 0, -1, 1, 0, 1, -1, 0};
  const int32_t before = QXWRN("hm", 0);
  const Run r = ras(3, 3, m, {5, 0, 0}, {5, 0, 0}, 1);
  const int32_t added = QXWRN("hm", 0) - before;
  EXPECT_EQ(count(r, "%%WARNING 1:"), 1);
  EXPECT_EQ(count(r, "%%WARNING 2:"), 1);
  EXPECT_EQ(count(r, "%%WARNING 4:"), 1);
  EXPECT_EQ(count(r, "%%WARNING 5:"), 1);
  EXPECT_TRUE(has(r, " Row     2        0.000000"));
  EXPECT_TRUE(has(r, " Col     3        0.000000"));
  EXPECT_TRUE(has(r, "%%WARNING 7: matrix to be RASsed contained 2 negative numbers"));
  EXPECT_TRUE(has(r, " Row    1  Col    2 Value       -1.0000"));
  EXPECT_TRUE(has(r, " Row    2  Col    3 Value       -1.0000"));
  EXPECT_EQ(count(r, "%%WARNING 6:"), 1);
  EXPECT_TRUE(has(r, "     2    3       -1.0000        0.0000        0.0000"));
  EXPECT_TRUE(has(r, "     1    1        5.0000        5.0000        5.0000"));
  // WARNING 1 once, WARNING 2 per listed column (2), WARNING 4 per listed
  // row (2), WARNING 5 once, 6 and 7 once each, 8 once.
  EXPECT_EQ(added, 1 + 2 + 2 + 1 + 1 + 1 + 1);
  EXPECT_FALSE(r.st.failed()) << r.st;
  EXPECT_EQ(r.out[0], 5.0F);  // row 1 scaled to 5 / (5 - 1 + 1)
}

// Of five negative elements three are large: each reaches 5% of both its
// row and its column total.  [[10,-5,10],[-5,12,-0.1],[-0.1,-5,10]]: row
// totals 15, 6.9, 4.9 and column totals 4.9, 2, 19.9; the -0.1s fall
// below 5% of their row totals (0.345 and 0.245).
TEST_F(RasBalancingTest, ThreeLargeNegativesAmongFive) {
  const std::vector<float> m{10, -5, -0.1F, -5, 12, -5, 10, -0.1F, 10};
  const Run r = ras(3, 3, m, {15, 7, 5}, {5, 2, 20}, 1);
  EXPECT_FALSE(r.st.failed()) << r.st;
  const std::vector<std::string> block = {
      "%%WARNING 6: large negative elements in original matrix:",
      " Row    1  Col    2 Value       -5.0000",
      " Row    2  Col    1 Value       -5.0000",
      " Row    3  Col    2 Value       -5.0000",
      "%%WARNING 7: matrix to be RASsed contained 5 negative numbers"};
  EXPECT_TRUE(has_block(r.lines, block)) << terminal_text();
  EXPECT_EQ(count(r, "%%WARNING 6:"), 1);
}

// A 1 x 1 matrix is always a singleton when its element is not zero: 4 is
// more than half of its row total and of its column total, both 4.
TEST_F(RasBalancingTest, AOneByOneMatrixIsASingleton) {
  const int32_t before = QXWRN("hm", 0);
  Run r = ras(1, 1, {4}, {4}, {4}, 2);
  EXPECT_EQ(r.st, "W-possible singleton problems");
  EXPECT_EQ(QXWRN("hm", 0), before + 1);
  const std::vector<std::string> block = {
      "",
      "%%WARNING 8: possible singleton problems at:",
      "   Row  Col         Value      RowTotal      ColTotal",
      "     1    1        4.0000        4.0000        4.0000",
      "",
      " BEFORE RAS:"};
  EXPECT_TRUE(has_block(r.lines, block)) << terminal_text();
  // A zero element is none.
  r = ras(1, 1, {0}, {0}, {0}, 0);
  EXPECT_EQ(count(r, "%%WARNING 8:"), 0) << terminal_text();
}

TEST_F(RasBalancingTest, ZeroDenominatorsAndZeroSize) {
  // A nonzero target on a zero row fails at iteration 1.
  Run r = ras(2, 2, {0, 1, 0, 1}, {3, 2}, {2, 3}, 2);
  EXPECT_EQ(r.st, "E- zero denominator in RAS row scaling");
  EXPECT_TRUE(has(r, "   at row 1"));
  EXPECT_EQ(r.out, std::vector<float>(4, -7.0F));
  // Column scaling: row 1's target 0 zeroes it and leaves column 1 empty.
  r = ras(2, 2, {1, 0, 1, 1}, {0, 2}, {1, 1}, 2);
  EXPECT_EQ(r.st, "E- zero denominator in RAS col scaling");
  EXPECT_TRUE(has(r, "   at col 1"));
  // Zero size: 0, not an earlier total.
  r = ras(2, 3, kM, kRT, kCT, 2);
  ASSERT_GT(r.result, 0.0F);
  r = ras(0, 3, {}, {}, kCT, 2);
  EXPECT_TRUE(has(r, "Since matrix has zero size, NO RAS WILL BE PERFORMED."));
  EXPECT_EQ(r.result, 0.0F);
  // A zero row total shows the ratio 999.999023.
  r = ras(2, 2, {0, 1, 0, 1}, {0, 2}, {1, 1}, 1);
  EXPECT_TRUE(has(r, "     1        0.0000        0.0000        0.0000    999.999023"));
}

// Iterative proportional fitting in double to convergence, on the targets
// rescaled as the balancing rescales them.
std::vector<double> fitted(int nr, int nc, const std::vector<float>& m, std::vector<double> rt,
                           const std::vector<double>& ct) {
  double sr = 0, sc = 0;
  for (double v : rt) sr += v;
  for (double v : ct) sc += v;
  for (double& v : rt) v *= sc / sr;
  std::vector<double> r(static_cast<std::size_t>(nr), 1.0), c(static_cast<std::size_t>(nc), 1.0);
  for (int it = 0; it < 5000; ++it) {
    for (int i = 0; i < nr; ++i) {
      double t = 0;
      for (int j = 0; j < nc; ++j) t += c[j] * m[static_cast<std::size_t>(j * nr + i)];
      r[i] = rt[i] / t;
    }
    for (int j = 0; j < nc; ++j) {
      double t = 0;
      for (int i = 0; i < nr; ++i) t += r[i] * m[static_cast<std::size_t>(j * nr + i)];
      c[j] = ct[j] / t;
    }
  }
  std::vector<double> out(m.size());
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nr; ++i)
      out[static_cast<std::size_t>(j * nr + i)] = r[i] * m[static_cast<std::size_t>(j * nr + i)] * c[j];
  return out;
}

TEST_F(RasBalancingTest, AgreesWithAPlainFitInDouble) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 0.5 + static_cast<double>(seed >> 8) / 16777216.0 * 9.5;
  };
  const int shapes[][2] = {{1, 1}, {2, 3}, {5, 4}, {20, 30}};
  for (const auto& shape : shapes) {
    for (const bool equal : {true, false}) {
      const int nr = shape[0], nc = shape[1];
      std::vector<float> m(static_cast<std::size_t>(nr * nc));
      for (float& v : m) v = static_cast<float>(next());
      std::vector<float> rt(static_cast<std::size_t>(nr)), ct(static_cast<std::size_t>(nc));
      for (float& v : rt) v = static_cast<float>(next() * nc);
      double sr = 0;
      for (float v : rt) sr += v;
      for (float& v : ct) v = static_cast<float>(sr / nc);
      if (!equal) ct[0] += 3.0F;
      const Run r = ras(nr, nc, m, rt, ct, 400);
      ASSERT_FALSE(r.st.failed()) << r.st;
      const std::vector<double> ref =
          fitted(nr, nc, m, std::vector<double>(rt.begin(), rt.end()),
                 std::vector<double>(ct.begin(), ct.end()));
      double top = 0;
      for (double v : ref) top = std::max(top, std::fabs(v));
      for (std::size_t k = 0; k < m.size(); ++k)
        EXPECT_NEAR(r.out[k], ref[k], 1e-5 * top) << nr << "x" << nc << " " << equal;
    }
  }
}

}  // namespace
}  // namespace morvick::test
