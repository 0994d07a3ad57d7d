// The arithmetic-error report: stored formulas written with the token
// writers into a chunk record as the model compiler lays them out, the
// small model of walk_test.h loaded as the run's tables, and ARITHERROR
// filled as the formula routines fill it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formulas/arithmetic_error_record.h"
#include "formulas/arithmetic_error_report.h"
#include "formulas/distribution_functions.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tests/formulas/walk_test.h"
#include "tools/records/statement_records.h"

namespace morvick::test {
namespace {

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
    z5.SSZ = {3, 2, 2, 2};
    z5.ELAD = {1, 4, 6, 8};
    z5.STNM = TextArray(4, 12);
    for (std::size_t k = 0; k < 3; ++k) z5.STNM.assign(k, model_.set_names[k]);
    z5.STNM.assign(3, "TRAD");
    z5.INNAM = model_.index_names;
    zxinc3().STEL = TextArray(9, 12);
    for (std::size_t k = 0; k < 7; ++k) zxinc3().STEL.assign(k, model_.element_names[k]);
    zxinc3().STEL.assign(7, "MANUF");
    zxinc3().STEL.assign(8, "SERV");
    KVBAS1& b = kvbas1();
    b.generated_program = true;
    b.interpreting_solver = false;
    b.assert_failures = 9999;
    fassign(b.assert_name, "run-assert-arith-fail.har");
    ARITHERROR& a = aritherror();
    fassign(a.CurrentAction, "formula for \"X\"");
    fassign(a.CurrentAction2, "at line 130 in the TAB file");
    fassign(a.currentIGTP, "fm");
    a.CurrentIGNO = 1;
  }

  // The tokens stored as one array of chunk records (one record: 4 blanks,
  // KREC 1, TOTAL N, N, the records), then a sentinel; opened for reading.
  int32_t stored(const std::vector<Tok>& tokens) {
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
    const int32_t unit = stored(tokens);
    clear_terminal();
    KVIER(ier, unit, st);
    std::vector<std::string> out;
    for (const std::string& l : terminal_lines()) {
      std::string t = l.substr(0, l.find_last_not_of(' ') + 1);
      if (out.empty() && t.empty()) continue;
      out.push_back(t);
    }
    return out;
  }

  int files_ = 0;
};

const std::vector<Tok> kQuotient{op("BFM"), op("ALL"), in(I), st(COM), rv(D), in(I), op(":="),
                                 rv(E), in(I), op("/"), op("("), rv(D), in(I), op("-"),
                                 rv(F), in(I), in(I), op(")"), op("EALL"), op("EFM")};

TEST_F(ArithmeticErrorReportTest, DivisionReportLineByLine) {
  ARITHERROR& a = aritherror();
  a.NumActiveInd = 1;
  a.ErrorIndVal[0] = 2;
  a.ErrorIndSetNo[0] = COM;
  a.ErrorIndName.assign(0, "i");
  a.ErrorRVal1 = 1.0F;
  a.ErrorDivNo = 1;
  Status st;
  const auto lines = report(4, kQuotient, st);
  for (auto& l : lines) std::cerr << "[" << l << "]\n";
  EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
}

}  // namespace
}  // namespace morvick::test
