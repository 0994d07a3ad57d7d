// The statement routine in lockstep with a statement file written by the
// test-side record writer: SET and SUBSET records for the real set and
// subset statements, set mappings read from a Header Array file of names,
// one record per data statement for a double of the executor, one stored
// array per formula and a sentinel after the last statement.
#include "model/statement_routine.h"

#include <string>
#include <vector>

#include "model/coefficient_storage.h"
#include "statements/coefficient_copies.h"
#include "runenv/file_io.h"
#include "tables/pass_flags.h"
#include "tables/run_sizes.h"
#include "tables/stores.h"
#include "tables/subsets.h"
#include "tests/model/model_fixture.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/tables/set_statement_fixture.h"

namespace morvick {
namespace {

using test::has_line;
using test::RecordFile;
using test::TableSet;

// The data statements the double of the executor consumed.
struct DataStatementsSeen {
  int count = 0;
};
DataStatementsSeen& seen() { return ctx().part<DataStatementsSeen>(); }

void data_statement_double(int32_t unit, DataStatementRun&, Status& st) {
  if (test::next_record(unit) != "DATA") return st.set("E-Not a data statement's record");
  ++seen().count;
}

// Sets of the model: 1 TAXT (3), 2 COMM (8), 3 and 4 subsets of COMM (4
// each), 5 DREG (3), 6 DTRAD_COMM (4), 7 REG (2), 8 TRAD_COMM (2).
const std::vector<TableSet> kSets = {
    {"TAXT", 3, 3, 1, 'k', 'n', {"t1", "t2", "t3"}},
    {"COMM", 8, 8, 4, 'k', 'n', {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}},
    {"SUBA", 4, 4, 12, 'k', 'n', {"c3", "c4", "c6", "c7"}},
    {"SUBB", 4, 4, 16, 'k', 'n', {"c8", "c2", "c5", "c1"}},
    {"DREG", 3, 3, 20, 'k', 'n', {"d1", "d2", "d3"}},
    {"DTRAD_COMM", 4, 4, 23, 'k', 'n', {"x1", "x2", "x3", "x4"}},
    {"REG", 2, 2, 27, 'k', 'n', {"r1", "r2"}},
    {"TRAD_COMM", 2, 2, 29, 'k', 'n', {"food", "manu"}},
};

class StatementRoutine : public test::SetStatementTest {
 protected:
  void SetUp() override {
    SetStatementTest::SetUp();
    prepare();
  }

  void prepare() {
    tables(kSets, 40, 2, 1);
    for (char& c : zxinc5().SSPOSTSIM) c = 'n';
    zxinc5().NUMSS = 2;
    test::load_model_tables();
    Status st;
    SMVLST0_ALL_SMVLST(14, st);
    ASSERT_FALSE(st.failed()) << st;
    statement_routine_calls().data_statement = &data_statement_double;
    // The mappings are kept from the model's own storage.
    set_statement_services().coefficient_values = &SSCTRI;
    name_file({{"DCOM", {"manu", "food", "food", "manu"}}, {"DREG", {"r2", "r1", "r2"}}});
  }

  // The model's statement records in order, then the sentinel.
  static RecordFile statement_file() {
    RecordFile f;
    auto set = [&](int32_t n) {
      const TableSet& s = kSets[static_cast<std::size_t>(n - 1)];
      f.marker("    ", "st").set(test::SetRecord{
          .tag = "    ", .N1 = n, .name = s.name, .size = s.size, .SZST = 'f', .ELST = 'f'});
    };
    auto subset = [&](int32_t ssno, int32_t small) {
      f.marker("    ", "ss").ordinary(test::OrdinarySubsetRecord{
          .tag = "    ", .SSNO = ssno, .small = small, .big = 2, .source = 'e',
          .small_name = kSets[static_cast<std::size_t>(small - 1)].name, .big_name = "COMM"});
    };
    auto arrays = [&](int n) {
      for (int k = 0; k < n; ++k) f.record(std::string(4, ' ') + test::ints({1, 0, 0}));
    };
    auto data = [&](int n) {
      for (int k = 0; k < n; ++k) f.record("DATA");
    };
    set(1), set(2), set(3), subset(1, 3), set(4), subset(2, 4);
    set(5), set(6), set(7), set(8);
    data(6);
    arrays(8);
    data(11);
    f.record("SENT");
    return f;
  }

  // One pass: the file positioned at its first statement.
  Status pass(bool prelim, bool first) {
    statements(statement_file());
    kvprei().running = prelim;
    kvtpsi().NSSMP = 0;
    seen().count = 0;
    args_.AXSUN = stmt_unit_;
    args_.run.first_pass = first;
    args_.run.read_unit = names_unit_;
    args_.run.read_file = 3;  // the names file is open as logical file 3
    args_.run.read_kind = 1;
    Status st;
    M00001(args_, st);
    return st;
  }

  StatementRoutineArgs args_;
};

TEST_F(StatementRoutine, PassesInLockstepWithTheStatementFile) {
  // The preliminary pass: no formulas done.
  // Terminal lines carry one leading blank before the text written.
  for (int ig : {31, 33, 35, 37, 39, 41, 43, 45}) zxinc5().DOIG[ig - 1] = 'n';
  Status st = pass(true, false);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(test::next_record(stmt_unit_), "SENT");
  EXPECT_EQ(seen().count, 17);
  // Every coefficient allocated with the sizes of this pass.
  for (int32_t csno = 1; csno <= 14; ++csno) EXPECT_TRUE(coefficient_allocated(csno)) << csno;
  EXPECT_EQ(real_coefficient(10).size(), 3 * 2 * 2 * 2);
  // The subset maps placed one after the other, and built.
  EXPECT_EQ(zxinc5().SSMPST[0], 1);
  EXPECT_EQ(zxinc5().SSMPST[1], 5);
  EXPECT_EQ(kvtpsi().NSSMP, 8);
  EXPECT_GE(zxinc6().DSSMP, 8);
  EXPECT_EQ(std::vector<int32_t>(zxinc6().SSMP.begin(), zxinc6().SSMP.begin() + 8),
            (std::vector<int32_t>{3, 4, 6, 7, 8, 2, 5, 1}));
  // The mappings read, checked and kept.
  EXPECT_EQ(std::vector<int32_t>(integer_coefficient(1).flat().begin(),
                                 integer_coefficient(1).flat().end()),
            (std::vector<int32_t>{2, 1, 1, 2}));
  EXPECT_EQ(std::vector<int32_t>(integer_coefficient(2).flat().begin(),
                                 integer_coefficient(2).flat().end()),
            (std::vector<int32_t>{2, 1, 2}));
  const int32_t kept = kvsmvl().NSTMVAL;
  EXPECT_EQ(kept, 4 + 3);
  EXPECT_FALSE(has_line(terminal_lines(), "  Formula for 'EXPTS'"));

  // The first pass: formulas done but IMPTS; nothing allocated again (a
  // second allocation would fail); mappings read again; maps keep their
  // places.
  for (int ig : {31, 35, 37, 39, 41, 43, 45}) zxinc5().DOIG[ig - 1] = 'y';
  zxinc1().pass_report = true;
  real_coefficient(3).flat()[0] = 5.0f;
  real_coefficient(8).flat()[0] = 42.0f;
  clear_terminal();
  st = pass(false, true);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(test::next_record(stmt_unit_), "SENT");
  EXPECT_EQ(seen().count, 17);
  EXPECT_TRUE(has_line(terminal_lines(), "  Formula for 'EXPTS'")) << terminal_text();
  EXPECT_FALSE(has_line(terminal_lines(), "  Formula for 'IMPTS'"));
  EXPECT_TRUE(has_line(terminal_lines(), "  Formula for 'AIMPDB12'"));
  EXPECT_EQ(real_coefficient(7).flat()[0], 5.0f);   // EXPTS(d1) from C00003(x1, d1, d1)
  EXPECT_EQ(real_coefficient(8).flat()[0], 42.0f);  // IMPTS not done
  EXPECT_EQ(kvsmvl().NSTMVAL, 2 * kept);
  EXPECT_EQ(zxinc5().SSMPST[1], 5);

  // A later pass: the mappings neither read nor kept again.
  integer_coefficient(1).flat()[0] = 1;
  zxinc1().pass_report = false;
  clear_terminal();
  st = pass(false, false);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(test::next_record(stmt_unit_), "SENT");
  EXPECT_EQ(integer_coefficient(1).flat()[0], 1);
  EXPECT_EQ(kvsmvl().NSTMVAL, 2 * kept);
  EXPECT_FALSE(has_line(terminal_lines(), "  Formula for 'EXPTS'"));
}

TEST_F(StatementRoutine, AFailingStatementEndsThePass) {
  // A name of DCOM outside TRAD_COMM: the first mapping read fails.
  name_file({{"DCOM", {"manu", "fuel", "food", "manu"}}, {"DREG", {"r2", "r1", "r2"}}});
  const Status st = pass(true, false);
  EXPECT_TRUE(st.failed());
  EXPECT_TRUE(traced("KVRMPE"));
  EXPECT_TRUE(traced("M00001"));
  EXPECT_EQ(seen().count, 0);
  EXPECT_NE(test::next_record(stmt_unit_), "SENT");
  EXPECT_EQ(std::vector<int32_t>(integer_coefficient(2).flat().begin(),
                                 integer_coefficient(2).flat().end()),
            (std::vector<int32_t>{0, 0, 0}));

  // An allocation that fails (C00006 already there) stops the group: the
  // coefficients before it in the group are allocated, those after not.
  restart();
  prepare();
  Status pre;
  MORVICK_C5_SSAL1C(6, 8, std::vector<int32_t>{3, 8, 4, 4, 3, 4, 2, 2}, pre);
  ASSERT_FALSE(pre.failed()) << pre;
  const Status again = pass(true, false);
  EXPECT_EQ(again, "E-Trying to allocate something already allocated");
  EXPECT_TRUE(coefficient_allocated(2));
  EXPECT_TRUE(coefficient_allocated(5));
  EXPECT_FALSE(coefficient_allocated(7));
  EXPECT_FALSE(coefficient_allocated(1));
}

}  // namespace
}  // namespace morvick
