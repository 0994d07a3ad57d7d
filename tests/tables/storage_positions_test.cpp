// Storage positions of the coefficients (KVAPR1), the equation system and
// the MODEL REPORT (KVAPR2), and the short component counts (QXRPSIZE).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/set_expressions.h"
#include "tables/storage_positions.h"
#include "tests/tables/size_tables_test.h"

namespace morvick {
namespace {

using test::SizeTablesTest;

// ---------------------------------------------------------------- KVAPR1

struct Lengths {
  // The -9 start tells a length that was left alone from one that was set to 0.
  int64_t real = -9, integer = -9, ps_real = -9, ps_integer = -9;
  double real_d = -9, integer_d = -9, ps_real_d = -9, ps_integer_d = -9;
};

class KVAPR1Test : public SizeTablesTest {
 protected:
  void SetUp() override {
    SizeTablesTest::SetUp();
    Status st;
    // Room for 4 entries is NUMSS + 1: KVAPR1 also writes the closing entry SSMPST(NUMSS + 1),
    // which is SSMPST[3] here.
    ZXINC5_ALLSS('p', 4, st);
    ASSERT_TRUE(st.blank());
    zxinc5().NUMSS = 3;
  }

  // prelim chooses the kind to place: true for the ordinary coefficients, false for the
  // post-simulation ones. The lengths go to l, which keeps its values between calls, so a test can
  // see that one pass leaves the other's lengths alone.
  void plan(bool prelim, Status& st, int32_t nssmp = 0) {
    ZXINC1& z = zxinc1();
    ZXINC5& s = zxinc5();
    KVAPR1("kv", prelim, kvprei().done, l.real, l.integer, l.ps_real, l.ps_integer, l.real_d,
           l.integer_d, l.ps_real_d, l.ps_integer_d, nssmp, s.NUMSS, s.SSMPST, z.MMNCS, z.NUMCS,
           z.CSWKST, z.CSNIND, z.CSSTNP, z.CSTP, z.CSNAM, z.CSDIM, z.CSPOSTSIM, z.CSSTN, s.SSZ,
           st);
  }

  static std::vector<int32_t> slots(int32_t c) {
    const ZXINC1& z = zxinc1();
    std::vector<int32_t> out;
    // CSDIM is stored by columns, with all coefficients' slot 1 first, so slot k of coefficient c
    // lies at (c - 1) + MMNCS * (k - 1). The stride is the allocated MMNCS, not the used count
    // NUMCS.
    for (int32_t k = 1; k <= 7; ++k) out.push_back(z.CSDIM[(c - 1) + z.MMNCS * (k - 1)]);
    return out;
  }

  Lengths l;
};

TEST_F(KVAPR1Test, RealCoefficientsArePlacedOneAfterAnother) {
  sets({10, 5, 3});
  coefficient("A", {1});
  coefficient("B", {});
  coefficient("C", {2});
  const int32_t m = coefficient("M", {2, 3}, 'i');
  Status st;
  plan(true, st, 41);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC1& z = zxinc1();
  // A takes 1 to 10, the scalar B takes one place at 11, and C takes 12 to 16, which gives the
  // real length 16. M is an integer coefficient and starts again at 1 in its own memory, with 5 *
  // 3 = 15 places.
  EXPECT_EQ(z.CSWKST[0], 1);
  EXPECT_EQ(z.CSWKST[1], 11);
  EXPECT_EQ(z.CSWKST[2], 12);
  EXPECT_EQ(z.CSWKST[m - 1], 1);
  EXPECT_EQ(l.real, 16);
  EXPECT_EQ(l.real_d, 16.0);
  EXPECT_EQ(l.integer, 15);
  EXPECT_EQ(l.integer_d, 15.0);
  EXPECT_EQ(l.ps_real, -9) << "the other kind's lengths are not touched";
  EXPECT_TRUE(kvprei().done);
  EXPECT_EQ(zxinc5().SSMPST[3], 42) << "SSMPST(NUMSS + 1) = NSSMP + 1";
  // Slots beyond a coefficient's own sets hold 1, so the product of all seven is its size, also
  // for a scalar.
  EXPECT_EQ(slots(1), (std::vector<int32_t>{10, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(slots(2), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(slots(m), (std::vector<int32_t>{5, 3, 1, 1, 1, 1, 1}));
}

TEST_F(KVAPR1Test, UnusedOrdinaryCoefficientTakesNoRoomButPostSimulationOneIsPlaced) {
  sets({10, 4});
  coefficient("A", {1});
  coefficient("P1", {2}, 'r', 'y');
  coefficient("B", {2});
  coefficient("P2", {1}, 'r', 'y');
  ZXINC1& z = zxinc1();
  // The entries are A, P1, B, P2 in order of declaration. The old 5 for A must not survive, and -1
  // means unused for B but does not keep P1 and P2 from being placed later.
  z.CSWKST = {5, -1, -1, -1};  // A and B: placed anew; B unused on the preliminary pass

  Status st;
  plan(true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.CSWKST[0], 1);
  EXPECT_EQ(z.CSWKST[2], 0);
  EXPECT_EQ(z.CSWKST[1], -1) << "post-simulation coefficients wait for their own pass";
  EXPECT_EQ(l.real, 10);

  plan(false, st);
  ASSERT_TRUE(st.blank()) << st;
  // P1 has 4 components and takes 1 to 4, so P2 starts at 5 and its 10 components bring the length
  // to 14.
  EXPECT_EQ(z.CSWKST[1], 1);
  EXPECT_EQ(z.CSWKST[3], 5);
  EXPECT_EQ(l.ps_real, 14);
  EXPECT_EQ(l.ps_real_d, 14.0);
  EXPECT_EQ(l.ps_integer, 0);
  EXPECT_EQ(l.real, 10) << "the ordinary lengths stay";
}

// A is an ordinary coefficient, so the post-simulation pass places nothing. It must still write 0
// over the -9 lengths and close the subset map with 0 + 1 = 1.
TEST_F(KVAPR1Test, NoCoefficientOfTheKindStillEndsTheSubsetMaps) {
  sets({3});
  coefficient("A", {1});
  Status st;
  plan(false, st, 0);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(l.ps_real, 0);
  EXPECT_EQ(l.ps_integer, 0);
  EXPECT_EQ(zxinc5().SSMPST[3], 1);
  EXPECT_EQ(zxinc1().CSWKST[0], 0);
}

TEST_F(KVAPR1Test, UnexpectedTypeIsAnInternalError) {
  sets({3});
  coefficient("A", {1}, 'x');
  Status st;
  plan(true, st);
  EXPECT_EQ(st, "E-Unexpected CSTP");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVAPR1"));
}

// 50000 * 50000 is 2500000000, above 2147483647 for a single array. The error is traced in KVCVSIZ
// and again in KVAPR1, which passes it on.
TEST_F(KVAPR1Test, CoefficientTooLargeStopsThePlanning) {
  sets({50000, 50000});
  coefficient("BIG", {1, 2});
  Status st;
  plan(true, st);
  EXPECT_EQ(st, "E-One array too large");
  EXPECT_TRUE(traced("KVCVSIZ"));
  EXPECT_TRUE(traced("KVAPR1"));
}

// Each coefficient has 50000 * 40000 = 2000000000 components and fits in 32 bits; the sum of two,
// 4000000000, does not. This separates the limit on the whole memory from the limit on one array.
TEST_F(KVAPR1Test, MemoryLongerThanTheLargestIntegerIsRefusedOnlyInTheInterpretingSolver) {
  struct Case {
    char type;
    char postsim;
    const char* memory;
  } cases[] = {
      {'r', 'n', "RCMEM"}, {'i', 'n', "ICMEM"}, {'r', 'y', "RCMEMPS"}, {'i', 'y', "ICMEMPS"}};
  for (const Case& c : cases) {
    for (const bool solver : {false, true}) {
      restart();
      Status ss;
      // restart() comes first in each round, so the subset arrays, sets, coefficients and solver
      // flag have to be set up anew after it.
      ZXINC5_ALLSS('p', 4, ss);
      sets({50000, 40000});
      coefficient("A", {1, 2}, c.type, c.postsim);
      coefficient("B", {1, 2}, c.type, c.postsim);
      kvbas1().interpreting_solver = solver;
      Status st;
      plan(c.postsim == 'n', st);
      if (!solver) {
        EXPECT_TRUE(st.blank()) << st;
        const int64_t length = c.postsim == 'n' ? (c.type == 'r' ? l.real : l.integer)
                                                : (c.type == 'r' ? l.ps_real : l.ps_integer);
        EXPECT_EQ(length, 4000000000) << "held in 64 bits";
        continue;
      }
      // The user's model is too large, not the program wrong, so internal_error stays 0, and the
      // message names the memory concerned.
      EXPECT_EQ(st, "E-Important array too large for ZANTEX") << c.memory;
      EXPECT_EQ(qxbas1().internal_error, 0);
      EXPECT_TRUE(lines_in_order({std::string(" %% Size of ") + c.memory +
                                  " exceeds 2147483647. This is not allowed with ZANTEX."}));
      EXPECT_TRUE(shows("qxd9.4.1.2")) << terminal_text();
      EXPECT_TRUE(traced("KVAPR1"));
    }
  }
}

// ---------------------------------------------------------------- KVAPR2

struct SystemSize {
  int32_t rows = -9, columns = -9, largest = -9;
  double rows_d = -9, columns_d = -9, largest_d = -9;
};

class KVAPR2Test : public SizeTablesTest {
 protected:
  // Through the entry with the set sizes, or with through_view through the
  // set-table view.
  void size_system(bool eq_system, bool doing_simulation, Status& st, bool through_view = false) {
    ZXINC1& z = zxinc1();
    if (through_view) {
      KVAPR2("kv", z.MMNVC, z.NUMVC, z.VCNIND, z.VCSTNP, z.VCDIM, z.VCSTAT, z.VCSTN,
             SetTableView{.sizes = zxinc5().SSZ}, numeq(), z.EQNIND, z.EQSTNP, z.EQSTAT, z.EQSTN,
             eq_system, doing_simulation, s.rows, s.columns, s.largest, s.rows_d, s.columns_d,
             s.largest_d, st);
      return;
    }
    KVAPR2("kv", z.MMNVC, z.NUMVC, z.VCNIND, z.VCSTNP, z.VCDIM, z.VCSTAT, z.VCSTN, zxinc5().SSZ,
           numeq(), z.EQNIND, z.EQSTNP, z.EQSTAT, z.EQSTN, eq_system, doing_simulation, s.rows,
           s.columns, s.largest, s.rows_d, s.columns_d, s.largest_d, st);
  }
  // The three results, and their 64-bit real forms the same.
  void expect_sizes(int32_t rows, int32_t columns, int32_t largest) const {
    EXPECT_EQ(s.rows, rows);
    EXPECT_EQ(s.columns, columns);
    EXPECT_EQ(s.largest, largest);
    // Comparing for equality is sound here: a double holds each 32-bit integer exactly.
    EXPECT_EQ(s.rows_d, rows);
    EXPECT_EQ(s.columns_d, columns);
    EXPECT_EQ(s.largest_d, largest);
  }
  SystemSize s;
};

// The condensed model keeps the 'c' variables and equations: columns 10 + 10 * 2000 = 20010 and
// rows 10 + 10 * 1200 = 12010, with v2's 20000 as the largest. 's' and 'B' together count as
// substituted out, 3 + 2 = 5 components, while 'b' counts as backsolved.
TEST_F(KVAPR2Test, ModelReport) {
  sets({10, 2000, 5, 3, 2, 7, 1200});
  variable("v1", 'c', {1});
  const int32_t v2 = variable("v2", 'c', {1, 2});
  variable("v3", 'b', {3});
  variable("v4", 's', {4});
  variable("v5", 'B', {5});
  variable("v6", 'o', {6});
  equation('c', {1});
  equation('c', {1, 7});
  equation('n', {4});

  Status st;
  size_system(true, true, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  expect_sizes(12010, 20010, 20000);
  // Before condensing there are 20027 components and 12013 equations. The report cuts both to
  // whole thousands, so the figures look the same before and after.
  const std::vector<std::string> report = {
      "  ",
      "  ------- MODEL REPORT ------",
      "  The un-condensed model contains:",
      "      6 variables comprising 20 thousand components",
      "  and 3 equation blocks comprising 12 thousand separate equations.",
      "  ",
      "      1 variables (comprising 5 components) will be backsolved for.",
      "      2 variables (comprising 5 components) were substituted out.",
      "      1 variables (comprising 7 components) were omitted.",
      "  ",
      "  So the condensed model contains:",
      "      2 variables comprising 20 thousand components",
      "  and 2 equation blocks comprising 12 thousand separate equations.",
      "  ------- END OF MODEL REPORT ------",
      "  ",
  };
  EXPECT_EQ(terminal_lines(), report) << terminal_text();
  const ZXINC1& z = zxinc1();
  std::vector<int32_t> slots;
  // VCDIM is laid out by columns with stride MMNVC; v2's sets fill the first two slots and the
  // rest hold 1.
  for (int32_t k = 1; k <= 7; ++k) slots.push_back(z.VCDIM[(v2 - 1) + z.MMNVC * (k - 1)]);
  EXPECT_EQ(slots, (std::vector<int32_t>{10, 2000, 1, 1, 1, 1, 1}));
}

TEST_F(KVAPR2Test, WithoutAnEquationSystemNothingIsDone) {
  sets({10});
  variable("v1", 'c', {1});
  equation('c', {1});
  Status st;
  size_system(false, true, st);
  EXPECT_TRUE(st.blank());
  // The results are set to 0, not left at -9, so a caller can use them without an equation system.
  expect_sizes(0, 0, 0);
  EXPECT_EQ(terminal_text(), "");
  EXPECT_EQ(zxinc1().VCDIM[0], 0) << "slots not filled";
}

TEST_F(KVAPR2Test, TooManyRowsOrColumns) {
  struct Case {
    bool big_rows;
    const char* what;
    const char* status;
    bool through_view = false;
  } cases[] = {{true, "rows", "E-Too many rows"},
               {false, "columns", "E-Too many columns"},
               {false, "columns", "E-Too many columns", true}};
  for (const Case& c : cases) {
    restart();
    sets({50000, 50000, 40000});
    if (c.big_rows) {
      variable("v1", 'c', {1});
      // One block of 50000 * 50000 = 2500000000 equations passes the limit on its own, while the
      // single variable keeps the columns at 50000.
      equation('c', {1, 2});
    } else {
      variable("v1", 'c', {1, 3});  // 2000000000 each: only their sum is too large
      variable("v2", 'c', {1, 3});
      equation('c', {1});
    }
    Status st;
    // No simulation is requested, so the row and column tests must stop the run by themselves, and
    // before a model report is printed.
    size_system(true, false, st, c.through_view);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_TRUE(lines_in_order({
        std::string(" %% It seems that there are more than 2147483647 ") + c.what,
        "     in the Equations Matrix.",
        "    At present QUORLAX does not allow this.",
    }));
    EXPECT_TRUE(shows("qxd9.4.1.1"));
    EXPECT_TRUE(traced("KVAPR2"));
    EXPECT_FALSE(shows("MODEL REPORT"));
  }
}

// There are 1500000000 columns and 1 row, both within the limit, so the first call passes.
// Condensed plus backsolved components make 2500000000, as does the total of all variables. Both
// messages must appear, so the first failed total may not end the testing.
TEST_F(KVAPR2Test, SimulationTotalsAreEachTested) {
  sets({50000, 30000, 20000});
  variable("v1", 'c', {1, 2});  // 1500000000
  variable("v2", 'b', {1, 3});  // 1000000000
  equation('c', {});
  Status st;
  size_system(true, false, st);
  EXPECT_TRUE(st.blank()) << "without a simulation only rows and columns count";

  clear_terminal();
  size_system(true, true, st);
  EXPECT_EQ(st, "E-Too many components of simulation variables");
  EXPECT_TRUE(lines_in_order({
      " %% It seems that there are more than 2147483647 total",
      "     components in all condensed+backsolved variables.",
      " %% It seems that there are more than 2147483647 total",
      "     components in all variables in the simulation.",
  }));
  // This total is rows plus backsolved components, here 1 + 1000000000, and stays within the
  // limit.
  EXPECT_FALSE(shows("of endogenous (including backsolved) variables."));
  EXPECT_TRUE(traced("KVAPR2"));
}

// The variables have just 50000 + 1000000000 components, so the other totals pass. Rows plus
// backsolved components, 1500000000 + 1000000000, do not.
TEST_F(KVAPR2Test, EndogenousTotalCountsRowsAndBacksolved) {
  sets({50000, 30000, 20000});
  variable("v1", 'c', {1});
  variable("v2", 'b', {1, 3});  // 1000000000
  equation('c', {1, 2});        // 1500000000 rows
  Status st;
  size_system(true, true, st);
  EXPECT_EQ(st, "E-Too many endog+backsolved components");
  EXPECT_TRUE(lines_in_order({
      " %% It seems that there are more than 2147483647 components",
      "     of endogenous (including backsolved) variables.",
  }));
}

// ---------------------------------------------------------------- QXRPSIZE

TEST_F(KVAPR2Test, ComponentCountsAsShortTexts) {
  struct Case {
    // Values are cut, not rounded: 9999.9 gives "9999" and 12345 gives "12 thousand". As a float,
    // 4.0e12 is really 3999999983616; an exact quotient by a million, cut off, would read 3999999,
    // while a division in float gives the expected 4000000.
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},
      {9999.0f, "9999"},
      {9999.9f, "9999"},
      {10000.0f, "10 thousand"},
      {12345.0f, "12 thousand"},
      {9999999.0f, "9999 thousand"},
      {10000000.0f, "10 million"},
      {2147483647.0f, "2147 million"},
      {4.0e12f, "4000000 million"},
  };
  for (const Case& c : cases) {
    // Filled with question marks so that the comparison also proves the unused tail is overwritten
    // with blanks.
    std::string text(20, '?');
    Status st;
    QXRPSIZE(c.value, text, st);
    EXPECT_TRUE(st.blank()) << st;
    std::string want(20, ' ');
    want.replace(0, std::string(c.text).size(), c.text);
    EXPECT_EQ(text, want) << c.value;
  }
}

TEST_F(KVAPR2Test, ComponentCountErrors) {
  struct Case {
    float value;
    std::size_t width;
    const char* status;
  } cases[] = {
      {-1.0f, 20, "E-Expect InputReal to be positive"},
      {9999999.0f, 12, "E-OutputString too short"},  // "9999 thousand" is 13
  };
  for (const Case& c : cases) {
    // Clears the flags between cases; otherwise the first error would still be counted in
    // internal_error when the second is checked.
    fresh_flags();
    std::string text(c.width, ' ');
    Status st;
    QXRPSIZE(c.value, text, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_TRUE(traced("QXRPSIZE"));
  }
  // A text of just 13 characters is enough, so the width test must refuse 12 but accept an exact
  // fit.
  std::string exact(13, ' ');
  Status st;
  QXRPSIZE(9999999.0f, exact, st);
  EXPECT_EQ(exact, "9999 thousand");
}

}  // namespace
}  // namespace morvick
