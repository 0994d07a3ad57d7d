// The arithmetic-error report's writes to the Assert Fail file: the values
// of the right-hand side's coefficients and variables under numbered
// headers, through the value writers and the fake store of value_fixture.h.
#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/real_finders.h"
#include "formulas/arithmetic_error_record.h"
#include "formulas/arithmetic_error_report.h"
#include "runenv/fixed_text.h"
#include "tables/set_expressions.h"
#include "tests/datafiles/real_array_files.h"
#include "tests/formulas/walk_test.h"
#include "tests/statements/value_fixture.h"
#include "tools/records/statement_records.h"

namespace morvick {
namespace {

using test::Tok;

// Each test packs a statement into a record file, lets KVIER report the division error on it, and
// reads back the arrays the report wrote to af.har. The header number comes from assert_failures
// in the shared kvbas1 record, so it carries over from one report to the next within a test.
class ArithmeticErrorValues : public test::ValueTest {
 protected:
  void SetUp() override {
    test::ValueTest::SetUp();
    zxinc5().INNAM = TextArray(1, 12);
    zxinc5().INNAM.assign(0, "i");
    KVBAS1& b = kvbas1();
    b.generated_program = true;
    b.interpreting_solver = false;
    // The next header is this count plus one: from 0 the first value goes to "0001", and after two
    // values the count is 2.
    b.assert_failures = 0;
    b.assert_unit = fresh("af.har");
    fassign(b.assert_name, "af.har");
    ARITHERROR& a = aritherror();
    fassign(a.CurrentAction, "formula for \"UPD\"");
    fassign(a.CurrentAction2, "at line 7 in the TAB file");
    fassign(a.currentIGTP, "fm");
    a.ErrorDivNo = 1;
    // 2.5 is also the value of SCAL, the numerator of the statements below, which the first test
    // reads back under "0001".
    a.ErrorRVal1 = 2.5F;
  }

  // The statement as one chunk-record array, opened for reading.
  int32_t stored(const std::vector<Tok>& tokens) {
    // The tokens are laid end to end in four-byte entries. KRTTK puts one token at the 1-based pos
    // and returns in nrec how many entries it took, so pos has to advance by nrec and not by 1.
    // The whole statement must fit in 64 entries.
    TextArray rec(64, 4);
    int32_t pos = 1;
    for (const Tok& t : tokens) {
      int32_t nrec = 0;
      Status written;
      KRTTK(0, TokenArray(rec.span(), "MMREC"), pos, t.tktp, t.tkint, t.tkcha, nrec, written);
      EXPECT_FALSE(written.failed()) << written;
      pos += nrec;
    }
    // pos stands one past the last entry used. The record is then four blanks, the integers 1, n
    // and n, and n entries of four bytes.
    const int32_t n = pos - 1;
    std::string p(4, ' ');
    test::put_int(p, 1);
    test::put_int(p, n);
    test::put_int(p, n);
    for (int32_t r = 0; r < n; ++r) p += std::string(rec[static_cast<std::size_t>(r)]);
    test::RecordFile f;
    f.record(p);
    // The counter gives each call its own file, axs1, axs2 and so on, because a test may report on
    // more than one statement.
    const auto file = path("axs" + std::to_string(++files_));
    f.save(file);
    return test::open_records(file);
  }

  // Clearing the terminal first makes the returned lines those of this report alone. Trailing
  // blanks are cut so that has() can compare whole lines; for an all-blank line find_last_not_of
  // gives npos, npos + 1 wraps to 0, and the line becomes empty.
  std::vector<std::string> report(const std::vector<Tok>& tokens, Status& st) {
    const int32_t unit = stored(tokens);
    clear_terminal();
    KVIER(4, unit, st);
    std::vector<std::string> out;
    for (const std::string& l : terminal_lines()) out.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
    return out;
  }

  // Reads the array under one header and returns its values, with its long name in long_name. The
  // unit that wrote af.har has to be closed before this is called. Elements start at -9, so one
  // the reader did not fill shows up in the comparison.
  std::vector<float> values(std::string_view header, test::I7 d, std::string& long_name) {
    std::vector<float> v(static_cast<std::size_t>(test::elements(d)), -9.0F);
    const int32_t unit = open_old("af.har");
    bool dim_check = false, set_info = false;
    int32_t blocks = 0, tpstel = 0, acdim = 0;
    std::string coef(12, ' ');
    TextArray set_names{7, 12}, stel{20, 12};
    std::array<int32_t, 7> first{}, positions{}, sizes{}, elad{};
    std::array<char, 7> stelst{};
    long_name.assign(70, ' ');
    Status st;
    FGR7CESS(unit, header, v, d, test::kOnes, d, test::kNoMaps, {}, {}, {}, {}, false, long_name,
             true, dim_check, acdim, coef, set_info, 7, set_names, first, stelst, positions, elad,
             blocks, sizes, 20, "MMEL", stel, tpstel, st);
    EXPECT_FALSE(st.failed()) << st;
    close(unit);
    return v;
  }

  int files_ = 0;
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ArithmeticErrorValues, HeadersNumberedOverTheRun) {
  using namespace test;
  // (ALL,i,COM) UPD(i) = SCAL / xv(i): SCAL (coefficient 3), then xv.
  const std::vector<Tok> both{op("BFM"), op("ALL"), in(1), st(1), rv(6), in(1), op(":="),
                              rv(3), op("/"), vv(1), in(1), op("EALL"), op("EFM")};
  // SCAL takes "0001" and xv "0002". The message says "Coeff/Variable" because both kinds were
  // written, and gives a range of headers because there were two.
  Status first;
  auto lines = report(both, first);
  EXPECT_EQ(first, "E-Unexpected division of nonzero by zero");
  EXPECT_TRUE(has(lines, R"(  [Have written Coeff/Variable values to headers "0001" to "0002")"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, R"(   of file "af.har".])"));
  EXPECT_EQ(kvbas1().assert_failures, 2);

  // A second report in the same run: (ALL,i,COM) UPD(i) = SCAL / SCAL.
  const std::vector<Tok> one{op("BFM"), op("ALL"), in(1), st(1), rv(6), in(1), op(":="),
                             rv(3), op("/"), rv(3), op("EALL"), op("EFM")};
  // SCAL stands on both sides of the division but is written once, so the count goes from 2 to 3
  // and the message names a single header.
  Status second;
  lines = report(one, second);
  EXPECT_EQ(second, "E-Unexpected division of nonzero by zero");
  EXPECT_TRUE(has(lines, R"(  [Have written Coefficient values to header "0003")"))
      << ::testing::PrintToString(lines);
  EXPECT_EQ(kvbas1().assert_failures, 3);

  close(kvbas1().assert_unit);
  std::string long_name;
  EXPECT_EQ(values("0001", kOnes, long_name), std::vector<float>{2.5F});
  EXPECT_EQ(sig(long_name), "Values of SCAL");
  EXPECT_EQ(values("0002", dims({3}), long_name), (std::vector<float>{0.5F, 1.5F, 2.5F}));
  EXPECT_EQ(sig(long_name), "Values of xv");
  EXPECT_EQ(values("0003", kOnes, long_name), std::vector<float>{2.5F});
}

TEST_F(ArithmeticErrorValues, StatementOfTheSmKindIsNotReplayedAndWritesNoVariables) {
  using namespace test;
  // The tokens are those of the first statement above; the kind "sm" in place of "fm" is what
  // changes the report. The full expression is shown without a separate numerator, and xv gets no
  // header.
  fassign(aritherror().currentIGTP, "sm");
  const std::vector<Tok> tokens{op("BFM"), op("ALL"), in(1), st(1), rv(6), in(1), op(":="),
                                rv(3), op("/"), vv(1), in(1), op("EALL"), op("EFM")};
  Status status;
  const auto lines = report(tokens, status);
  EXPECT_EQ(status, "E-Unexpected division of nonzero by zero");
  EXPECT_FALSE(has(lines, "     Expression for numerator is:"));
  EXPECT_FALSE(has(lines, "  [Extra info about the error not found in KRRWOV2]"));
  EXPECT_TRUE(has(lines, "     Expression being evaluated is:"));
  // From record 1: SCAL (3) and UPD (6), no variable.
  EXPECT_TRUE(has(lines, R"(  [Have written Coefficient values to headers "0001" to "0002")"))
      << ::testing::PrintToString(lines);
  close(kvbas1().assert_unit);
  std::string long_name;
  // The values are not compared here, just the long name. UPD comes before SCAL in the statement
  // and yet takes the second header.
  values("0002", dims({3}), long_name);
  EXPECT_EQ(sig(long_name), "Values of UPD");
}

}  // namespace
}  // namespace morvick
