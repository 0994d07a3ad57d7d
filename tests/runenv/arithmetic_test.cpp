// The arithmetic-problem checks, integer arithmetic with overflow detection
// and the run-time random numbers.
#include "runenv/arithmetic.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/text_helpers.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::nonblank;

// Arithmetic the compiler can neither fold nor drop.
float divide(float a, float b) {
  // Going through volatile makes the division happen at run time, where it raises the
  // floating-point flags as a side effect. Those flags are what the checks read; several callers
  // throw the quotient away.
  volatile float x = a;
  volatile float y = b;
  volatile float q = x / y;
  return q;
}

class Arithmetic : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    // The flags belong to the thread and not to the run's context, so they are cleared by hand.
    // Doing it after the base set-up also drops whatever that raised.
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  void TearDown() override {
    // A test may end with a flag still raised, as the first one below does with FE_DIVBYZERO; it
    // must not reach the next test.
    std::feclearexcept(FE_ALL_EXCEPT);
    MorvickTest::TearDown();
  }
};

TEST_F(Arithmetic, ProblemListNamesTheCountedFlagsInOrder) {
  // The expected order is overflow, division by zero, invalid operation, whatever the order in the
  // mask. Underflow and inexact are raised too but do not count as problems.
  const struct {
    int raise;
    bool problem;
    const char* list;
  } cases[] = {
      {0, false, " "},
      {FE_INVALID | FE_OVERFLOW, true, " arithmetic overflow, invalid operation"},
      {FE_DIVBYZERO, true, " division by zero"},
      {FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID, true,
       " arithmetic overflow, division by zero, invalid operation"},
      {FE_UNDERFLOW | FE_INEXACT, false, " "},
  };
  for (const auto& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (c.raise != 0) std::feraiseexcept(c.raise);
    // Starting from the opposite of the expected answer makes a call that leaves the argument
    // untouched fail.
    bool problem = !c.problem;
    std::string list;
    QXAPRB(1, problem, list);
    EXPECT_EQ(problem, c.problem) << c.list;
    // The list has a fixed width of 78 and is padded with blanks; with no problem, sig gives back
    // a single blank.
    EXPECT_EQ(list.size(), 78u);
    EXPECT_EQ(sig(list), c.list);
    // Cleared: a second reading finds nothing.
    QXAPRB(0, problem, list);
    EXPECT_FALSE(problem);
  }
  // Without clearing the flags stay.
  std::feraiseexcept(FE_DIVBYZERO);
  // The value checked is that of the second reading, which is true only if the first one, made
  // with 0, left the flag raised.
  bool problem = false;
  std::string list;
  QXAPRB(0, problem, list);
  QXAPRB(0, problem, list);
  EXPECT_TRUE(problem);
}

TEST_F(Arithmetic, NoReportWithoutAProblem) {
  qxbas1().arith_fatal = 1;
  Status st;
  QXAPRW(" before calculating formula for coefficient \"X\"", "line 3", st);
  // Set to true beforehand, so that QXAPW2 has to reset it when there is nothing to report.
  bool found = true;
  QXAPW2(" while extrapolating", "", 1, found, st);
  EXPECT_FALSE(found);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(qxbas1().arith_count, 0);
}

TEST_F(Arithmetic, DivisionByZeroInAFormulaIsFatal) {
  qxbas1().arith_fatal = 1;
  Status st;
  QXAPRW(" before calculating formula for coefficient \"X\"", "line 3", st);
  // The check before the formula must find nothing; otherwise the later report could come from
  // something other than the division.
  ASSERT_TRUE(st.blank());
  EXPECT_TRUE(std::isinf(divide(1.0f, 0.0f)));
  QXAPRW2(1, 61, 0, 0, " while calculating formula for coefficient \"X\"", "line 3", st);
  // Two blanks follow the dash because the list of problems itself begins with one.
  EXPECT_TRUE(st == "E-Arithmetic problem -  division by zero") << st;
  EXPECT_EQ(qxbas1().arith_count, 1);
  const std::vector<std::string> lines = nonblank(terminal_lines());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"     Arithmetic error report",
                                      "     -----------------------",
                                      "  %% Have encountered the following arithmetic problem(s)",
                                      "     division by zero"}));
  // The trace runs from the inside out: QXAPW3 finds the problem and fails, its status is written,
  // and QXAPRW2 then passes the failure on.
  EXPECT_EQ(lines[lines.size() - 3], "   (ERROR RETURN FROM ROUTINE: QXAPW3)");
  EXPECT_EQ(lines[lines.size() - 2], "   (E-Arithmetic problem -  division by zero)");
  EXPECT_EQ(lines.back(), "   (ERROR RETURN FROM ROUTINE: QXAPRW2)");
}

TEST_F(Arithmetic, FatalProblemWithoutStopLeavesTheStatus) {
  qxbas1().arith_fatal = 1;
  divide(1.0f, 0.0f);
  Status st;
  bool found = false;
  // The 0 before found is the stop flag. Even with arith_fatal at 1 the problem is then only
  // written and counted, and the caller has to act on found.
  QXAPW3(1, 61, 0, 0, "where", "what", 0, found, st);
  EXPECT_TRUE(found);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(qxbas1().arith_count, 1);
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(nonblank(terminal_lines()).size(), 4u);
}

TEST_F(Arithmetic, LeftOverProblemIsReportedBeforeTheFormula) {
  qxbas1().arith_fatal = 0;
  // Zero divided by zero raises FE_INVALID and not FE_DIVBYZERO, hence the "invalid operation"
  // below.
  divide(0.0f, 0.0f);
  Status st;
  QXAPRW(" before calculating formula for coefficient \"X\"", "line 3", st);
  EXPECT_TRUE(st == "W-Arithmetic problem -  invalid operation") << st;
  // With arith_fatal at 0 the problem is a warning, and it also enters the run's count of
  // warnings.
  EXPECT_EQ(QXWRN("hm", 0), 1);
  const std::vector<std::string> lines = nonblank(terminal_lines());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  %%WARNING. Have encountered the following arithmetic problem(s)");
  EXPECT_EQ(lines[1], "     invalid operation");
  EXPECT_EQ(lines[2],
            "  This problem occurred   before calculating formula for coefficient \"X\"");
  EXPECT_EQ(lines[3], "  line 3");
}

TEST_F(Arithmetic, StopFlagDecidesWhetherAFatalProblemFails) {
  qxbas1().arith_fatal = 1;
  divide(1.0f, 0.0f);
  Status st;
  bool found = false;
  QXAPW2(" while extrapolating", "  to find updated values", 0, found, st);
  EXPECT_TRUE(found);
  EXPECT_TRUE(st.blank());
  const std::vector<std::string> lines = nonblank(terminal_lines());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  %% Have encountered the following arithmetic problem(s)");
  EXPECT_EQ(lines[1], "     division by zero");
  EXPECT_EQ(lines[2], "  This problem occurred   while extrapolating");
  // The second text is written after two blanks and brings two of its own, which makes four.
  EXPECT_EQ(lines[3], "    to find updated values");

  clear_terminal();
  // The first check has used up the flags, so the second one needs a new division to find
  // anything.
  divide(1.0f, 0.0f);
  QXAPW2(" while extrapolating", "", 1, found, st);
  EXPECT_TRUE(found);
  EXPECT_TRUE(st == "E-Arithmetic problem -  division by zero") << st;
  EXPECT_EQ(nonblank(terminal_lines()).back(), "   (ERROR RETURN FROM ROUTINE: QXAPW2)");
  EXPECT_EQ(qxbas1().arith_count, 2);
}

TEST_F(Arithmetic, WarningsAfterTheTwentiethAreCountedButNotWritten) {
  qxbas1().arith_fatal = 0;
  // The next problem is number 21, the first one past the limit for written warnings.
  qxbas1().arith_count = 20;
  QXWRN("st", 0);
  divide(1.0f, 0.0f);
  Status st;
  bool found = true;
  QXAPW2(" while updating", "", 0, found, st);
  // A warning that is only counted is not reported through found, yet the status still carries it.
  // A caller looking at found alone would miss it.
  EXPECT_FALSE(found);
  EXPECT_TRUE(st == "W-Arithmetic problem -  division by zero") << st;
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(qxbas1().arith_count, 21);
  EXPECT_EQ(QXWRN("hm", 0), 1);
  // The flags were cleared by the check.
  st.clear();
  QXAPW2(" while updating", "", 0, found, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(qxbas1().arith_count, 21);
}

TEST_F(Arithmetic, FatalProblemsAreWrittenPastTheTwentieth) {
  qxbas1().arith_fatal = 1;
  // A count of 30 would silence a warning; a fatal problem is still written and still sets found.
  qxbas1().arith_count = 30;
  divide(1.0f, 0.0f);
  Status st;
  bool found = false;
  QXAPW3(1, 61, 0, 0, "where", "what", 0, found, st);
  EXPECT_TRUE(found);
  EXPECT_FALSE(terminal_lines().empty());
}

TEST_F(Arithmetic, IntegerOverflowJoinsTheList) {
  qxbas1().arith_fatal = 0;
  qxbas1().arith_count = 25;  // counted, not written
  // Integer overflow has no floating-point flag. It is kept in this field, and the check adds it
  // after the names of the raised flags.
  qxbas1().integer_overflow = 1;
  Status st;
  bool found = false;
  QXAPW2("where", "", 0, found, st);
  EXPECT_TRUE(st == "W-Arithmetic problem - integer overflow") << st;
  st.clear();
  std::feraiseexcept(FE_OVERFLOW);
  QXAPW2("where", "", 0, found, st);
  EXPECT_TRUE(st == "W-Arithmetic problem -  arithmetic overflow, integer overflow") << st;
  // The flag stays until its owner clears it.
  EXPECT_EQ(qxbas1().integer_overflow, 1);
}

TEST_F(Arithmetic, IntegerOperations) {
  // An operation that overflows gives 1 and sets the flag. The cases stand on both sides of the
  // limits: 46341 * 46340 is 2147441940 and fits, while 46341 * 46341 is 2147488281 and does not.
  // A negative power drops the fraction, so 2^-1 gives 0.
  const struct {
    char op;
    int32_t a;
    int32_t b;
    int32_t result;
    bool overflow;
  } cases[] = {
      {'+', 2147483000, 647, 2147483647, false},
      {'+', 2147483647, 1, 1, true},
      {'-', -2147483647, 1, INT32_MIN, false},
      {'-', INT32_MIN, 1, 1, true},
      {'*', 46341, 46340, 2147441940, false},
      {'*', 46341, 46341, 1, true},
      {'*', -65536, 32768, INT32_MIN, false},
      {'^', 2, 30, 1073741824, false},
      {'^', 2, 31, 1, true},
      {'^', -2, 31, INT32_MIN, false},
      {'^', 10, 1000, 1, true},
      {'^', 7, 0, 1, false},
      {'^', 2, -1, 0, false},
  };
  for (const auto& c : cases) {
    // A flag left by the previous case would make QXINTOP return 1 at once, and the case would say
    // nothing about its own operands.
    qxbas1().integer_overflow = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(QXINTOP(c.op, c.a, c.b), c.result) << c.a << c.op << c.b;
    EXPECT_EQ(qxbas1().integer_overflow, c.overflow ? 1 : 0) << c.a << c.op << c.b;
    // No floating-point flag is left behind.
    EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), 0);
  }
  // Once the flag is set nothing is computed.
  qxbas1().integer_overflow = 1;
  EXPECT_EQ(QXINTOP('+', 2, 3), 1);
}

TEST_F(Arithmetic, RealToIntegerOperations) {
  // The fraction is dropped towards zero: 1.5 * 3 = 4.5 gives 4, and -0.5 - 2 = -2.5 gives -2 and
  // not -3. 2147483520 is the largest float below 2^31, and the next one is already too big.
  // Unlike in QXINTOP, -2147483648 counts as an overflow here.
  const struct {
    char op;
    float a;
    int32_t b;
    int32_t result;
    bool overflow;
  } cases[] = {
      {'*', 2147483647.0f, 2, 1, true},
      {'*', 1.5f, 3, 4, false},
      {'-', -0.5f, 2, -2, false},
      {'+', 2147483520.0f, 0, 2147483520, false},
      {'+', 2147483648.0f, 0, 1, true},
      {'-', -2147483520.0f, 0, -2147483520, false},
      {'-', -2147483648.0f, 0, 1, true},  // below the smallest integer of the facts
      {'^', 2.0f, 10, 1024, false},
      {'^', 2.0f, -1, 0, false},
      {'^', 10.0f, 40, 1, true},  // infinite
      {'*', 1e30f, 1000000000, 1, true},
  };
  for (const auto& c : cases) {
    qxbas1().integer_overflow = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    Status st;
    EXPECT_EQ(QXRINTOP(c.op, c.a, c.b, st), c.result) << c.a << c.op << c.b;
    EXPECT_EQ(qxbas1().integer_overflow, c.overflow ? 1 : 0) << c.a << c.op << c.b;
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), 0);
  }
  // A second call before the flag is cleared returns 1 without computing.
  Status st;
  qxbas1().integer_overflow = 0;
  EXPECT_EQ(QXRINTOP('*', 2147483647.0f, 2, st), 1);
  EXPECT_EQ(QXRINTOP('+', 1.0f, 1, st), 1);
  qxbas1().integer_overflow = 0;
  // A NaN fits no integer and is treated as an overflow.
  EXPECT_EQ(QXRINTOP('+', std::nanf(""), 1, st), 1);
  EXPECT_EQ(qxbas1().integer_overflow, 1);

  qxbas1().integer_overflow = 0;
  // An unknown operator is a programming error: besides giving 1 it fails the status and is
  // counted as an internal error.
  EXPECT_EQ(QXRINTOP('/', 4.0f, 2, st), 1);
  EXPECT_TRUE(st == "E-Unexpected OpType: /");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(Arithmetic, SignedIntegerText) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "+0"}, {17, "+17"}, {-17, "-17"}, {INT32_MIN, "-2147483648"},
               {INT32_MAX, "+2147483647"}};
  for (const auto& c : cases) {
    std::string text(12, ' ');
    int32_t length = 0;
    Status st;
    QXISTC(c.value, text, length, st);
    // The length includes the sign, so 17 gives 3; the rest of the text stays blank. INT32_MIN
    // needs 11 of the 12 places.
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.text);
    EXPECT_EQ(sig(text), c.text);
    EXPECT_TRUE(st.blank());
  }
  // "+1234" needs five places and only three are there.
  std::string shorter(3, ' ');
  int32_t length = 0;
  Status st;
  QXISTC(1234, shorter, length, st);
  EXPECT_TRUE(st == "E-CHAR not long enough");
}

TEST_F(Arithmetic, RandomNumbersRepeatFromASeed) {
  std::vector<float> first;
  for (int i = 0; i < 1000; ++i) first.push_back(QXRAND(2.0f, 5.0f));
  for (float v : first) {
    EXPECT_GE(v, 2.0f);
    EXPECT_LE(v, 5.0f);
  }
  // A fresh context puts the generator back to its starting seed, so the same thousand draws must
  // come again, bit for bit.
  reset_context();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(QXRAND(2.0f, 5.0f), first[static_cast<std::size_t>(i)]);
  // The draws of a seed are the same on every build: splitmix64 from 1.
  seed_run_random(1);
  // Shifting by 40 keeps the top 24 bits, and dividing by 2^24 puts them in the range from 0 up to
  // but not including 1. A float holds 24 bits exactly, so nothing is rounded.
  EXPECT_EQ(next_run_random(), static_cast<float>(0x910a2dec89025cc1ULL >> 40) / 16777216.0f);
  // u = 0 gives HIGH; the formula is u*LOW + (1-u)*HIGH.
  seed_run_random(1);
  const float u = next_run_random();
  // Each draw moves the generator on, so it is seeded again for QXRAND to use the same u.
  seed_run_random(1);
  EXPECT_EQ(QXRAND(10.0f, 20.0f), u * 10.0f + (1.0f - u) * 20.0f);
  // Seeding from the clock only when asked.
  seed_run_random(1);
  QXSRND(0, false);
  EXPECT_EQ(next_run_random(), u);
  QXSRND(0, true);
  // Four draws are compared, since a single one could match by chance.
  std::vector<float> after;
  for (int i = 0; i < 4; ++i) after.push_back(next_run_random());
  seed_run_random(1);
  std::vector<float> from_one;
  for (int i = 0; i < 4; ++i) from_one.push_back(next_run_random());
  EXPECT_NE(after, from_one);
}

}  // namespace
}  // namespace morvick
