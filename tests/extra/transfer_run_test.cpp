// A stored xtransfer action run through the loop of every pass with the data
// statements' own transfer executor, on Header Array files written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "extra/extra_checking.h"
#include "extra/stored_actions.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/run_file_records.h"
#include "tests/statements/logical_file_fixture.h"
#include "tests/support/store_statements.h"

namespace morvick::test {
namespace {

// Runs one stored xtransfer action through the preliminary pass and then the first pass, and
// checks the report and both Header Array files. SetUp() writes the two files and sizes the
// tables. The test compiles the statement onto the EXS file with KVPEAC and hands the units and
// flags to run_extra_actions() in one run record that both passes share.
class TransferRunTest : public LogicalFileTest {
 protected:
  void SetUp() override {
    LogicalFileTest::SetUp();
    QXSEFO(false);
    QXSECI(false);
    table({{"old", 'h', true}, {"new"}});
    files().FLLNAM.assign(0, "IN");
    files().FLLNAM.assign(1, "OUT");
    name(1, 1, "in.har");
    name(2, 1, "out.har");
    ha_file("in.har", {"AAAA", "bbbb"});
    ha_file("out.har", {"ZZZZ"});
    // One status serves all five calls, so the single assertion below covers them together.
    Status st;
    ZXINC1_ALLRD(1, st);
    ZXINC5_ALLWR(1, st);
    ZXINC5_ALLTR(1, st);
    ZXINC5_ALLIG(1, st);
    ZXINC5_ALLRIG(2, st);
    ASSERT_FALSE(st.failed()) << st;
  }
};

TEST_F(TransferRunTest, TheFirstPassCopiesTheHeader) {
  put_statements({R"(xtransfer "AAAA" from file in to file out ;)"});
  // The name field is fixed-width text, so it is sized to 512 blanks before fassign() fills it.
  std::string cmf(512, ' ');
  fassign(cmf, path("run.cmf").string());
  qxbas1().cmf_name = cmf;
  bool actions = false;
  int32_t numfl = 2;
  int32_t csrig = 0;
  Status st;
  KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, true, numfl, 0, qxcm(), true, csrig, 0, st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  ASSERT_TRUE(actions);
  const DataFileUnits u = units();
  ExtraActionRun run;
  run.RDUN = u.RDUN;
  run.WRUN = u.WRUN;
  run.RDFSNO = run.WRFSNO = 1;
  run.DOWR = run.DOUD = true;
  run.ECHO1 = true;
  run.NUMFL = numfl;
  // The preliminary pass copies nothing; the first pass copies the header.
  for (const bool preliminary : {true, false}) {
    kvprei().wanted = true;
    kvprei().running = preliminary;
    run.FSTPAS = !preliminary;
    // Clearing in each round means the line looked for after the loop can come only from the first
    // pass.
    clear_terminal();
    run_extra_actions(kvun1().exsun, run, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(run.LFNOWR, preliminary ? 0 : 2);
  }
  EXPECT_TRUE(has_line(terminal_lines(), R"( Transferring "AAAA" from file 'IN' to file 'OUT')"))
      << terminal_text();
  // The test closes both units itself before headers_of() reads the files back. AAAA must then
  // follow the header already there, and the input file must be unchanged.
  CLSEQ(run.WRUN, "keep", st);
  CLSEQ(run.RDUN, "keep", st);
  EXPECT_EQ(headers_of("out.har"), (std::vector<std::string>{"ZZZZ", "AAAA"}));
  EXPECT_EQ(headers_of("in.har"), (std::vector<std::string>{"AAAA", "bbbb"}));
}

}  // namespace
}  // namespace morvick::test
