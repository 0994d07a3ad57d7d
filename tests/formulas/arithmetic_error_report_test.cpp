// The arithmetic-error report: stored formulas written with the token
// writers into a chunk record as the model compiler lays them out, the
// small model of walk_test.h loaded as the run's tables, and ARITHERROR
// filled as the formula routines fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formulas/arithmetic_error_record.h"
#include "formulas/arithmetic_error_report.h"
#include "formulas/distribution_functions.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/formulas/walk_test.h"
#include "tools/records/statement_records.h"

namespace morvick::test {
namespace {

// Stores a formula as token records, fills ARITHERROR with the place and values of a failure, runs
// KVIER and compares the terminal text and the final status. SetUp() and load_model() supply the
// tables from which the report takes its names, stored() writes the tokens to a file, and report()
// ties these together and returns trimmed lines. The cases that loop must call fresh() and
// load_model() again before setting their own ARITHERROR fields. A last, separate test pins the
// results of the distribution functions and of the zero guards.
class ArithmeticErrorReportTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    load_model();
  }

  // The small model as the run's tables; headers already used up so that
  // no values are written unless a case asks for them.
  void load_model() {
    ZXINC1& z1 = zxinc1();
    z1.MMNCS = z1.NUMCS = 10;
    z1.CSNIND = model_.coefficient_arguments;
    z1.CSTP = model_.coefficient_types;
    z1.CSNAM = model_.coefficient_names;
    z1.MMNVC = z1.NUMVC = 3;
    z1.VCNIND = model_.variable_arguments;
    z1.VCNAM = model_.variable_names;
    ZXINC5& z5 = zxinc5();
    z5.MMNST = z5.NUMST = 4;
    // Set 4 is a subset of COM holding MANUF and SERV.
    z5.STELST = {'k', 'k', 'f', 'k'};
    // The sets lie one after another in STEL, and ELAD is the position of each first element,
    // counted from 1. With sizes 3, 2, 2, 2 the starts are 1, 1+3=4, 4+2=6 and 6+2=8, and the last
    // set ends at 9, the size given to STEL. A changed size means changing the later starts too.
    z5.SSZ = {3, 2, 2, 2};
    z5.ELAD = {1, 4, 6, 8};
    z5.STNM = TextArray(4, 12);
    for (std::size_t k = 0; k < 3; ++k) z5.STNM.assign(k, model_.set_names[k]);
    z5.STNM.assign(3, "TRAD");
    z5.INNAM = model_.index_names;
    zxinc3().STEL = TextArray(9, 12);
    for (std::size_t k = 0; k < 7; ++k) zxinc3().STEL.assign(k, model_.element_names[k]);
    // Set 4 starts at position 8, so its two elements go to the zero-based entries 7 and 8.
    zxinc3().STEL.assign(7, "MANUF");
    zxinc3().STEL.assign(8, "SERV");
    KVBAS1& b = kvbas1();
    // The report accepts this caller setting; with both flags false it ends in "E-Unexpected
    // caller".
    b.generated_program = true;
    b.interpreting_solver = false;
    b.assert_failures = 9999;
    fassign(b.assert_name, "run-assert-arith-fail.har");
    ARITHERROR& a = aritherror();
    // The report quotes these two texts in its heading and again near its end, so the expected
    // lines below depend on their exact wording.
    fassign(a.CurrentAction, "formula for \"X\"");
    fassign(a.CurrentAction2, "at line 130 in the TAB file");
    fassign(a.currentIGTP, "fm");
    a.CurrentIGNO = 1;
  }

  // The tokens stored as one array of chunk records (one record: 4 blanks,
  // KREC 1, TOTAL N, N, the records), then a sentinel; opened for reading.
  int32_t stored(const std::vector<Tok>& tokens) {
    // load_vesk() leaves the tokens in the shared VESK array and returns their number. They are
    // copied into the record here, before the report runs. TOTAL and N are equal because one chunk
    // holds the whole statement.
    const int32_t n = load_vesk(tokens);
    std::string p(4, ' ');
    put_int(p, 1);
    put_int(p, n);
    put_int(p, n);
    for (int32_t r = 0; r < n; ++r) p += std::string(krstack().VESK[static_cast<std::size_t>(r)]);
    RecordFile f;
    f.record(p);
    f.record("SENT");
    const auto path = temp_dir() / ("axs" + std::to_string(++files_));
    f.save(path);
    return open_records(path);
  }

  // Runs the report; answers the terminal lines from the first non-blank
  // one, trailing blanks removed.
  std::vector<std::string> report(int32_t ier, const std::vector<Tok>& tokens, Status& st) {
    // The statement is stored before the terminal is cleared, so the lines returned below come
    // from KVIER alone.
    const int32_t unit = stored(tokens);
    clear_terminal();
    KVIER(ier, unit, st);
    std::vector<std::string> out;
    for (const std::string& l : terminal_lines()) {
      // For a line of blanks find_last_not_of() gives npos, and npos + 1 wraps to 0, so the line
      // becomes empty instead of raising an error.
      std::string t = l.substr(0, l.find_last_not_of(' ') + 1);
      // Only leading empty lines are dropped. Later ones stay, because the cases check the spacing
      // of the report.
      if (out.empty() && t.empty()) continue;
      out.push_back(t);
    }
    return out;
  }

  // Goes into the file name, so each statement stored within a test gets its own file: axs1, axs2
  // and so on.
  int files_ = 0;
};

// (ALL,i,COM) D(i) = E(i) / (D(i) - F(i,i))
const std::vector<Tok> kQuotient{op("BFM"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="),
                                 rv(E), in(I), op("/"), op("("), rv(D), in(I), op("R-"),
                                 rv(F), in(I), in(I), op(")"), op("EALL"), op("EFM")};
// X = A ^ 2 + B / C
const std::vector<Tok> kPowerSum{op("BFM"), rv(X), op(":="), rv(A), op("^"), rc("2"),
                                 op("R+"), rv(B), op("/"), rv(C), op("EFM")};

// Returns the lines from the first match of `from` through the next match of `to`, both included.
// A `to` that occurs earlier is ignored, which matters for texts the report prints twice. If
// `from` is missing the result is empty; if `to` is missing it runs to the last line. Either way a
// comparison with the full expected block fails.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (l == from) in = true;
    if (in) out.push_back(l);
    if (in && l == to) break;
  }
  return out;
}

// Looks for a whole line, not a part of one, so leading blanks count.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ArithmeticErrorReportTest, DivisionReportLineByLine) {
  ARITHERROR& a = aritherror();
  a.NumActiveInd = 1;
  // Element 2 of COM is reported as "MANUF", so the index line shows both the looked-up name and
  // the number.
  a.ErrorIndVal[0] = 2;
  a.ErrorIndSetNo[0] = COM;
  a.ErrorIndName.assign(0, "i");
  a.ErrorRVal1 = 1.0F;
  // Selects the first division of the stored formula. The operands are printed without the
  // parentheses that enclose them, while the full expression shows those as braces.
  a.ErrorDivNo = 1;
  Status st;
  const auto lines = report(4, kQuotient, st);
  const std::vector<std::string> head{
      "     Arithmetic error report",
      "     -----------------------",
      "",
      "  %% Error doing formula for \"X\",",
      "     at line 130 in the TAB file.",
      "",
      "     Division of a nonzero by zero when this is not allowed.",
      "     This occurred first when:",
      "",
      "     nonzero numerator=1.00000000E+00",
      "     (There is 1 active index)",
      "     index \"i\" from set \"COM\", value \"MANUF\" (element 2)",
      "",
      "     Expression for numerator is:",
      "",
      "       E(i)",
      "",
      "",
      "     Expression for the denominator is:",
      "",
      "       D(i) - F(i,i)",
      "",
      "",
      "     Expression being evaluated is:",
      "",
      "       (ALL,i,COM) D(i) = E(i) / {D(i) - F(i,i)}",
  };
  // Guards the iterator range built from head.size() in the next check.
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())),
            head);
  // The right-hand side's coefficients, ascending: D E F; D is named.
  EXPECT_EQ(lines[head.size() + 1],
            "  [Sorry unable to write values of \"D\" - have run out of headers]");
  EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
}

TEST_F(ArithmeticErrorReportTest, TrailerAndStatusWhenOutOfHeaders) {
  ARITHERROR& a = aritherror();
  a.ErrorRVal1 = 1.0F;
  a.ErrorDivNo = 1;
  // With no active index the whole block about indices must be missing, not printed with a count
  // of 0.
  a.NumActiveInd = 0;
  Status st;
  const auto lines = report(4, kPowerSum, st);
  EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
  EXPECT_FALSE(has(lines, "     (There is 1 active index)"));
  // The numerator is B alone and not A^2 + B: the operands follow the precedence of the operators
  // in X = A^2 + B / C.
  EXPECT_EQ(between(lines, "     Expression for numerator is:", "       C"),
            (std::vector<std::string>{"     Expression for numerator is:", "", "       B", "", "",
                                      "     Expression for the denominator is:", "",
                                      "       C"}));
  EXPECT_TRUE(has(lines, "       X = A^2   + B / C"));
  // A, B, C on the right: only the first is named, once.
  int sorry = 0;
  // Each comparison adds 0 or 1, so the sum is the number of lines that carry the message.
  for (const auto& l : lines) sorry += l.find("Sorry unable") != std::string::npos;
  EXPECT_EQ(sorry, 1);
  EXPECT_TRUE(has(lines, "  [Sorry unable to write values of \"A\" - have run out of headers]"));
  for (const auto& l : lines) EXPECT_EQ(l.find("Have written"), std::string::npos);
  const std::vector<std::string> tail{
      "     This occurred doing formula for \"X\",",
      "     at line 130 in the TAB file.",
  };
  // The second text also stands in the heading, but between() starts at "This occurred doing", so
  // it finds the later copy and shows that the two lines are adjacent.
  EXPECT_EQ(between(lines, tail[0], tail[1]), tail);
  EXPECT_TRUE(has(lines, "     If you have a log file search for \"Arithmetic error report\" to locate the"));
  EXPECT_TRUE(has(lines, "     End of arithmetic error report"));
  EXPECT_EQ(lines.back(), "   (E-Unexpected division of nonzero by zero)");
  // The exhausted counter must not move, and a failure in the user's arithmetic must not be
  // counted as an internal error.
  EXPECT_EQ(kvbas1().assert_failures, 9999);
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(ArithmeticErrorReportTest, EveryErrorCode) {
  struct Case {
    int32_t ier;
    const char* description;  // the first description line
    const char* status;
    const char* value;        // the value line, or nullptr
  };
  // A null value means that the report prints no operand for that code. Codes 11 and 21, 12 and
  // 22, and 13 and 23 share their texts in pairs.
  const Case cases[] = {
      {2, "     Division by zero when this is not allowed.", "E-Division by zero",
       "     numerator=1.50000000E+00"},
      {3, "     Division of zero by zero when this is not allowed.",
       "E-Unexpected division of zero by zero", nullptr},
      {4, "     Division of a nonzero by zero when this is not allowed.",
       "E-Unexpected division of nonzero by zero", "     nonzero numerator=1.50000000E+00"},
      {11, "     Zero raised to the power zero.", "E-Zero raised to power zero", nullptr},
      {21, "     Zero raised to the power zero.", "E-Zero raised to power zero", nullptr},
      {12, "     Zero raised to a negative power.", "E-Zero raised to negative power",
       "     power = -2.00000000E+00"},
      {22, "     Zero raised to a negative power.", "E-Zero raised to negative power",
       "     power = -2.00000000E+00"},
      {13, "     Negative number raised to the power zero.",
       "E-Negative number raised to power zero", "     negative number = 1.50000000E+00"},
      {23, "     Negative number raised to the power zero.",
       "E-Negative number raised to power zero", "     negative number = 1.50000000E+00"},
      {14, "     Negative number raised to non-integer power.",
       "E-Negative raised to non-integer power",
       "     negative = 1.50000000E+00, non-integer power= -2.00000000E+00"},
      {24, "     Integer raised to negative power in an integer expression.",
       "E-integer raised to negative power in int expression",
       "     integer = 1.50000000E+00, negative power = -2.00000000E+00"},
      {31, "     Attempt to take square root of a negative number.",
       "E-square root of a negative number",
       "     value of square root argument is 1.50000000E+00"},
      {32, "     Attempt to take LOGE of zero or of a negative number.",
       "E-loge of zero or of a negative number", "     value of LOGE argument is 1.50000000E+00"},
      {33, "     Attempt to take LOG10 of zero or of a negative number.",
       "E-log10 of zero or of a negative number",
       "     value of LOG10 argument is 1.50000000E+00"},
      {34, "     Attempt to take LOGNORMAL of zero or of a negative number.",
       "E-LOGNORMAL of zero or of a negative number",
       "     value of LOGNORMAL argument is 1.50000000E+00"},
      {35, "     Attempt to take CUMLOGNORMAL of zero or of a negative number.",
       "E-CUMLOGNORMAL of zero or of a negative number",
       "     value of CUMLOGNORMAL argument is 1.50000000E+00"},
  };
  for (const Case& c : cases) {
    // The reset clears what the previous code left behind, and the tables have to be loaded again
    // after it.
    fresh();
    load_model();
    ARITHERROR& a = aritherror();
    // The same two values serve every code, so some lines call 1.5 negative. The report prints the
    // stored numbers under the wording of the code. Codes 12 and 22 show the second value, 14 and
    // 24 both, and the other codes with a value line the first.
    a.ErrorRVal1 = 1.5F;
    a.ErrorRVal2 = -2.0F;
    // Sets every operation number to 1 so that one setup suits all codes. The formula has one "/"
    // and one "^" but no function call, so for codes 31 to 35 only the description and value lines
    // are compared.
    a.ErrorDivNo = a.ErrorPowerNo = a.ErrorSqrtNo = a.ErrorLogeNo = a.ErrorLog10No =
        a.ErrorLogNormalNo = a.ErrorCumLogNormalNo = 1;
    Status st;
    const auto lines = report(c.ier, kPowerSum, st);
    EXPECT_EQ(st, c.status) << c.ier;
    const auto at = std::find(lines.begin(), lines.end(), c.description);
    ASSERT_NE(at, lines.end()) << c.ier << ::testing::PrintToString(lines);
    // The lines after the description are read by position: +1 the "first when" line, +2 a spacer
    // that is not checked, +3 the value line, or an empty line when there is no value.
    ASSERT_LT(at + 3, lines.end());
    EXPECT_EQ(*(at + 1), "     This occurred first when:") << c.ier;
    EXPECT_EQ(*(at + 3), c.value ? c.value : "")
        << c.ier;
  }
}

TEST_F(ArithmeticErrorReportTest, RefusedCodesAndCallers) {
  struct Case {
    int32_t ier;
    const char* igtp;
    bool generated;
    const char* status;
  };
  // Three rows carry a code that is refused, the fourth an unknown statement type, and the last
  // runs with neither caller flag set. The last two use code 4, which is valid elsewhere, so the
  // code cannot be the cause.
  const Case cases[] = {
      {7, "fm", true, "E-Unexpected IER=7"},
      {-7, "fm", true, "E-Unexpected IER=-7"},
      {1, "fm", true, "E-Do not expect IER=1 here"},
      {4, "xx", true, "E-Unexpected currentIGTP:xx"},
      {4, "fm", false, "E-Unexpected caller"},
  };
  for (const Case& c : cases) {
    fresh();
    load_model();
    fassign(aritherror().currentIGTP, c.igtp);
    kvbas1().generated_program = c.generated;
    kvbas1().interpreting_solver = !c.generated;
    if (!c.generated) kvbas1().interpreting_solver = false;
    Status st;
    report(c.ier, kPowerSum, st);
    EXPECT_EQ(st, c.status) << c.ier;
    // A refused call counts as an internal error, unlike the arithmetic errors in the other cases.
    EXPECT_EQ(qxbas1().internal_error, 1) << c.ier;
  }
}

TEST_F(ArithmeticErrorReportTest, ActiveIndicesAndSubsetElements) {
  ARITHERROR& a = aritherror();
  a.NumActiveInd = 3;
  // The third index runs over the subset, set 4, whose elements start at position 8. Its value 1
  // therefore leads to entry 7 of STEL, "MANUF", although MANUF is element 2 of COM. The report
  // must count within the index's own set.
  const int32_t sets[] = {COM, REG, 4};
  const int32_t values[] = {1, 2, 1};
  const char* names[] = {"i", "r", "t"};
  for (std::size_t n = 0; n < 3; ++n) {
    a.ErrorIndSetNo[n] = sets[n];
    a.ErrorIndVal[n] = values[n];
    a.ErrorIndName.assign(n, names[n]);
  }
  a.ErrorDivNo = 1;
  Status st;
  const auto lines = report(3, kPowerSum, st);
  EXPECT_EQ(between(lines, "     (There are 3 active indices)",
                    "     index \"t\" from set \"TRAD\", value \"MANUF\" (element 1)"),
            (std::vector<std::string>{
                "     (There are 3 active indices)",
                "     index \"i\" from set \"COM\", value \"AGRIC\" (element 1)",
                "     index \"r\" from set \"REG\", value \"SOUTH\" (element 2)",
                "     index \"t\" from set \"TRAD\", value \"MANUF\" (element 1)"}));
}

TEST_F(ArithmeticErrorReportTest, PowerAndLogeOperands) {
  // This is X = C + LOGE(A / B). BFARG and EFARG mark the limits of the argument, and the report
  // must print just what lies between them.
  const std::vector<Tok> loge{op("BFM"), rv(X), op(":="), rv(C), op("R+"), fn("LOGE"),
                              op("("), op("BFARG"), rv(A), op("/"), rv(B), op("EFARG"),
                              op(")"), op("EFM")};
  struct Case {
    int32_t ier;
    std::vector<Tok> tokens;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {12, kPowerSum,
       {"     Expression for value being raised to power is:", "", "       A", "", "",
        "     Expression for the power is:", "", "       2"}},
      {32, loge, {"     Expression for the function argument is:", "", "       A / B"}},
  };
  for (const Case& c : cases) {
    fresh();
    load_model();
    // Set after fresh() and load_model(), because a number set earlier would be lost in the reset.
    aritherror().ErrorPowerNo = 1;
    aritherror().ErrorLogeNo = 1;
    Status st;
    const auto lines = report(c.ier, c.tokens, st);
    EXPECT_EQ(between(lines, c.expected.front(), c.expected.back()), c.expected)
        << ::testing::PrintToString(lines);
  }
}

TEST_F(ArithmeticErrorReportTest, OperationNotReached) {
  aritherror().ErrorDivNo = 5;
  for (const int32_t debug : {0, 1}) {
    fresh();
    load_model();
    // The formula holds a single division, so the walk through it ends without reaching number 5.
    // The report then prints a note in place of the operands and still finishes with the status of
    // the original error.
    aritherror().ErrorDivNo = 5;
    debg(45) = debug;
    Status st;
    const auto lines = report(4, kPowerSum, st);
    EXPECT_TRUE(has(lines, "  [Extra info about the error not found in KRRWOV2]"));
    // The number that was searched for is shown only when debug switch 45 is on.
    EXPECT_EQ(has(lines, "  [ErrorDivNo=5]"), debug == 1);
    EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
  }
}

TEST_F(ArithmeticErrorReportTest, WalkerFailureIsTakenOverAndTheRunStopsWithCodeOne) {
  // "-" is not an operator of the stored form: the walker fails.
  const std::vector<Tok> bad{op("BFM"), rv(X), op(":="), rv(A), op("/"), op("("), rv(B),
                             op("-"), rv(C), op(")"), op("EFM")};
  aritherror().ErrorDivNo = 1;
  // The count is taken before the report, so that the comparison below measures only the warnings
  // that the report adds.
  const int32_t warnings = QXWRN("hm", 0);
  Status st;
  const auto lines = report(4, bad, st);
  // The failed walk must leave no trace in either error counter, since the report goes on to its
  // end and returns the division error as its status.
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(qxbas1().internal_errors_suppressed, 0);
  for (const auto& l : lines) EXPECT_EQ(l.find("A fatal error has occurred"), std::string::npos);
  EXPECT_EQ(between(lines, "   %%INFORMATION. Suppressing the fatal error in KRRWOV2",
                    "    so that can continue with this error report."),
            (std::vector<std::string>{"   %%INFORMATION. Suppressing the fatal error in KRRWOV2",
                                      "    so that can continue with this error report."}));
  // One warning for the failure taken over, one from the text writer for
  // the token it cannot print in the whole statement.
  EXPECT_EQ(QXWRN("hm", 0), warnings + 2);
  EXPECT_TRUE(has(lines, "     End of arithmetic error report"));
  EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
}

TEST_F(ArithmeticErrorReportTest, AStoredStatementTheFileCannotHoldIsADamagedStatementFile) {
  // The stored statement's count of token records (its TOTAL and N) and
  // its records, as a damaged Auxiliary Statement file holds them.
  struct Case {
    int32_t count;
    std::string records;
    const char* status;
  };
  // Token records are four characters wide, so "OBFMI1x " is two records and "OBFME1  S99 " three,
  // in line with their counts. These rows fail on the content of a record. The first two hold one
  // record against a count of 0 or 1000 and fail on the count itself.
  const std::vector<Case> cases = {
      {0, "OBFM", "E-nrec/nrec2 problem"},
      {1000, "OBFM", "E-nrec/nrec2 problem"},
      {2, "OBFM#12 ", "E-Unexpected next token: \"#12 \""},
      {2, "OBFMI1x ", "E-Bad integer in token record"},
      {2, "OBFMXABC", "E-Unexpected operator:ABC"},
      {3, "OBFME1  S99 ", "E-ELSTN out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records + " " + std::to_string(c.count));
    fresh();
    load_model();
    aritherror().ErrorDivNo = 1;
    // Builds the same chunk layout as stored(), but from raw text, because load_vesk() starts from
    // token values and these records are deliberately malformed.
    std::string p(4, ' ');
    put_int(p, 1);
    put_int(p, c.count);
    put_int(p, c.count);
    p += c.records;
    RecordFile f;
    f.record(p);
    const auto path = temp_dir() / ("axs" + std::to_string(++files_));
    f.save(path);
    const int32_t unit = open_records(path);
    clear_terminal();
    Status st;
    KVIER(4, unit, st);
    EXPECT_EQ(st, c.status);
    // Damage in the file must be reported as such and not as an internal error of the program.
    EXPECT_EQ(qxbas1().internal_error, 0);
    const std::vector<std::string> lines = terminal_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("A statement on the Auxiliary Statement file is damaged.") != std::string::npos;
    })) << testing::PrintToString(lines);
  }
}

TEST_F(ArithmeticErrorReportTest, RunTimeCheckCodes) {
  // -100: no indices, no replay, the whole statement; -120: the update's
  // entries, no closing "This occurred doing".
  aritherror().NumActiveInd = 1;
  Status st;
  auto lines = report(-100, kPowerSum, st);
  EXPECT_EQ(st, "E-Arithmetic error");
  EXPECT_EQ(lines.front(), "    This occurred doing formula for \"X\",");
  EXPECT_FALSE(has(lines, "     (There is 1 active index)"));
  EXPECT_FALSE(has(lines, "     Expression for numerator is:"));
  EXPECT_TRUE(has(lines, "     Expression being evaluated is:"));

  fresh();
  load_model();
  ZXINC1& z1 = zxinc1();
  z1.MMNUD = 3;
  // Three updates, for 7, 8 and 7, share the flat list UDCVI, and UDNCVI says how many items
  // belong to each: 2 + 1 + 2 = 5, which is DUDCVI. The items of 7 are thus -2, 3 and 3, -2, and
  // the 4 of update 8 in the middle has to be stepped over.
  z1.UDLSCN = {7, 8, 7};
  z1.UDNCVI = {2, 1, 2};
  z1.UDCVI = {-2, 3, 4, 3, -2};
  z1.DUDCVI = 5;
  Status st2;
  lines = report(-120, kPowerSum, st2);
  (void)lines;
  clear_terminal();
  Status st3;
  // report() always passes the unit of its file as the second argument. Here that argument must be
  // 7, the number listed in UDLSCN, so KVIER is called directly.
  KVIER(-120, 7, st3);
  std::vector<std::string> out;
  for (const auto& l : terminal_lines()) out.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  EXPECT_EQ(st3, "E-Arithmetic error");
  EXPECT_TRUE(has(out, "    This occurred while completing formula for \"X\"."))
      << ::testing::PrintToString(out);
  EXPECT_TRUE(has(out, "  [Sorry unable to write values of \"q\" - have run out of headers]"));
  for (const auto& l : out) EXPECT_EQ(l.find("This occurred doing"), std::string::npos);

  // A list longer than the items held.
  fresh();
  load_model();
  zxinc1().MMNUD = 1;
  zxinc1().UDLSCN = {7};
  // The update claims 4 items while UDCVI holds 2, so stepping through the list would run past its
  // end. The report must stop with a status of its own.
  zxinc1().UDNCVI = {4};
  zxinc1().UDCVI = {1, 2};
  zxinc1().DUDCVI = 2;
  Status st4;
  KVIER(-120, 7, st4);
  EXPECT_EQ(st4, "E-UDCVISkip problem");
}

TEST(DistributionFunctions, BitsAndZeroGuards) {
  // Compares floats by their bit pattern, so a result that differs only in the last place, or only
  // in the sign of a zero, is still noticed. memcpy does this without breaking the aliasing rules.
  const auto bits = [](float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
  };
  EXPECT_EQ(bits(KVFCMN(1.0F)), 0x3F57625Eu);
  EXPECT_EQ(bits(KVFCMN(2.0F)), 0x3F7A2D0Cu);
  EXPECT_EQ(bits(KVFCMN(-1.0F)), 0x3E227688u);
  EXPECT_EQ(bits(KVFNOR(0.0F)), 0x3ECC422Au);
  EXPECT_EQ(bits(KVFLNOR(1.0F)), 0x3ECC422Au);
  EXPECT_EQ(bits(KVERFCC(0.5F)), 0x3EF5810Au);
  EXPECT_EQ(bits(KVFCMLN(2.0F)), 0x3F41821Au);
  EXPECT_EQ(KVERFCC(0.0F), 1.0F);
  EXPECT_EQ(KVERF(0.0F), 0.0F);
  EXPECT_EQ(KVFCMN(0.0F), 0.5F);
  EXPECT_EQ(KVFCMLN(1.0F), 0.5F);
  // The function must be even to the last bit, so each x and -x have to give identical patterns,
  // also far from the centre.
  for (const float x : {0.3F, 1.7F, 4.2F, 12.0F}) EXPECT_EQ(bits(KVFNOR(-x)), bits(KVFNOR(x)));
  EXPECT_EQ(ID01(0.0F), 1.0F);
  // Negative zero compares equal to zero, so it must be replaced too. ID01 puts 1 in place of a
  // zero, ID0V its second argument, and both return other values unchanged, such as -3.5.
  EXPECT_EQ(ID01(-0.0F), 1.0F);
  EXPECT_EQ(ID01(-3.5F), -3.5F);
  EXPECT_EQ(ID0V(0.0F, 7.0F), 7.0F);
  EXPECT_EQ(ID0V(-0.0F, 0.0F), 0.0F);
  EXPECT_EQ(ID0V(2.0F, 7.0F), 2.0F);
}

}  // namespace
}  // namespace morvick::test
