// The run set-up at library level: its calls in order for the typical
// run's flags, the table sizes, its own errors and their exit codes, and
// the decisions that morvick's typical run does not reach (equations,
// post-simulation statements, masters and servants, complementarities,
// Newton's method, SSL/SUP), each on values a test sets, with doubles at
// the calls (tests/includes/setup_calls_support.h).
#include "includes/run_setup.h"

#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "cmdfile/run_options.h"
#include "includes/main_program.h"
#include "includes/run_setup_calls.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/closure_shocks.h"
#include "simulation/run_records.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/pass_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/set_expressions.h"
#include "tables/solution_arrays.h"
#include "tests/cmdfile/auxiliary_fixtures.h"
#include "tests/includes/setup_calls_support.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/store_statements.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::trimmed;

// The head of a model like morvick's: no equations, eleven writes.
AuxiliaryHead typical_head() {
  // The flags count from zero here, while the comments count from one, so flags[7] is flag 8. The
  // equations flag, flags[1], stays at its default, and tests that need equations turn it on
  // themselves. The counts are the base of the table sizes checked below: with 100 spare statement
  // rows, NUMIG 30 leads to a table of 130.
  AuxiliaryHead h;
  h.NUMIG = 30;
  h.DCSRIG = 40;
  h.NUMIN = 5;
  h.NUMFM = 8;
  h.NUMCS = 14;
  h.DCSSTN = 20;
  h.NUMST = 8;
  h.NUMSS = 2;
  h.NUMRD = 6;
  h.NUMWR = 11;
  h.NUMFL = 5;
  h.writes = 11;
  h.flags[7] = true;  // flag 8: writes are done
  h.model_writes = 11;
  h.model_files = 5;
  h.model_statements = 30;
  fassign(h.information_file, "morvick.inf");
  return h;
}

// Shared start for the cases: a context as start-up leaves it, with doubles in place of the
// set-up's calls. A test that wants real behaviour copies single members from a newly made
// SetupCalls over the doubles. Tests that loop over a table call fresh() at the top of each round,
// unless they set again whatever the step under test reads.
class RunSetupTest : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    prepare();
  }
  // A fresh process state for the next case of a table.
  void fresh() {
    // The context goes first, because prepare() writes its starting values into the current one.
    // The log belongs to the fixture and not to the context, so it has to be emptied separately,
    // or the calls of the previous case would show up in the next comparison.
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    log.clear();
    prepare();
  }
  // The run-control state start-up leaves, the model's own lines of the
  // main program, its starting values, and a double at every call.
  void prepare() {
    // The order matters. The general defaults come first, so the settings after them have the last
    // word, and the doubles come at the end, since a case may then replace single ones. After
    // fresh() any double set earlier by a test is gone and has to be set again.
    test::set_start_defaults();
    qxrcon(run_control::output_state) = 'n';
    QXSEFO(false);
    QXSECI(false);
    Status st;
    QXSEHA("off", st);
    kvbas1().generated_program = true;
    MainProgram& m = main_program();
    fassign(m.program_name, "morvick");
    fassign(m.PROGNV, "<morvick 15-OCT-2013 (a KOVRA-generated program)>");
    fassign(m.creation_text, "at 15:37:46 on 15-OCT-2013");
    m.RQVNO = 62;
    main_program_initial_values();
    test::double_every_call(log);
  }

  // The terminal's lines without trailing blanks.
  std::vector<std::string> lines() const { return trimmed(terminal_lines()); }

  // The exit code of the fatal path taken the given way.
  int exit_code_after(Next way) {
    // If the fatal path ends without an exit code, the check fails here and the caller gets -1,
    // which cannot be mistaken for the 1 that the tests expect.
    const std::optional<int> code = exit_code_of([way] { main_program_fatal(way); });
    EXPECT_TRUE(code.has_value());
    return code.value_or(-1);
  }

  // Names of the doubled calls in the order they were made, some with the arguments that matter,
  // such as "ZXINC5_ALLIG 130". The doubles write to it by reference, so tests clear it and do not
  // replace it.
  std::vector<std::string> log;
};

// ---- The calls in order ---------------------------------------------------

TEST_F(RunSetupTest, TheTypicalRunCallsEveryRoutineInOrder) {
  // The generic lambda spares the test the full signature. std::tie turns the arguments into
  // references, so std::get<4> writes to the caller's fifth argument. The index follows the
  // parameter order of the call: if parameters of the same type change places, this still compiles
  // but sets the wrong one.
  SetupCalls& c = setup_calls();
  c.KVCOP = [this](auto&&... a) {
    log.push_back("KVCOP");
    std::get<4>(std::tie(a...)) = true;  // a Command file is in use
  };
  // The fourth argument receives the whole head and the fifth the complementarity answer.
  // Everything sized after this call comes from that head, so the numbers in the expected list
  // below can be worked out from typical_head().
  c.KVRAXS = [this](auto&&... a) {
    log.push_back("KVRAXS");
    std::get<3>(std::tie(a...)) = typical_head();
    std::get<4>(std::tie(a...)) = false;  // no complementarities
  };
  ASSERT_EQ(main_program_run_setup(), Next::go_on) << errmes();
  // The sizes follow from the head: statements 30 + 100 = 130, sets 8 + 50 = 58, subsets 2 + 50 =
  // 52, files 5 + 3 = 8. Tables that the model leaves empty, such as transfers and those of the
  // equations, get one entry. The update table is the exception: it is asked for with 0, and only
  // its companion ALLUDCVI is raised to 1.
  const std::vector<std::string> expected = {
      // run_setup_options.
      "KVCOP", "QXRPT", "QXCM_QXALCM p", "KVRCMF", "QXCM_QXALCM d", "KVRCMF", "CMDBOP", "KVCEXS",
      "KVOAXF", "KVIPNV", "KVOPCF", "command_line_overrides", "QXBNF1 machf",
      // run_setup_clock.
      "QXSRND", "QXCPU",
      // run_setup_tables.
      "KVRAXS", "ZXINC1_ALLCMV 1", "ZXINC5_ALLIG 130", "ZXINC5_ALLFM 8", "ZXINC5_ALLIN 5",
      "ZXINC5_ALLRIG 140", "ZXINC5_ALLST p 58", "KVBAS1_KVANTERMSSETEXP 58",
      "KVBAS1_KVANUMSETSINGLETON 58", "ZXINC5_ALLSS p 52", "ZXINC1_ALLCS 14", "ZXINC1_ALLCSS 20",
      "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC1_ALLRD 6", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 1",
      "ZXINC1_ALLVCS 1", "ZXINC1_ALLEQ 1", "ZXINC1_ALLEQS 1", "ZXINC1_ALLOCCINFO 1 1",
      "ZXINC1_ALLCVC 1", "ZXINC1_ALLBVC 1", "ZXINC1_ALLCVS 1", "ZXINC1_ALLBVS 1",
      "ZXCOMP_KVALCP p 1", "KVSMVL_ALLSMV p 100", "KVIAFS", "QXSEHA off",
      // run_setup_stamps.
      "KVCAXD", "KVCGRN",
      // run_setup_model_tables.
      "GETIMC TPCR", "ZXINC1_ALCSVR 1", "GETIMC PGCN", "ZXINC1_ALLUD 0", "ZXINC1_ALLUDCVI 1",
      "KVRXT1", "check_model_tables", "ZXINC3_KVAIINSVSK", "KVRFE", "QXSEHA on",
      // run_setup_decisions.
      "KVPEAC", "KVTEM", "KVPOP", "KVMELS", "KVCSBT", "KRCDPD",
      // run_setup_simulation.
      "KVONDF", "KVOADF", "KVNTDS", "KVSNZ", "KVIRWA", "QXSEHA off", "QXTLG", "QXSEHA on"};
  EXPECT_EQ(log, expected);

  // The capability report around KRCDPD's lines, and what the fatal path
  // reads from here on.
  const std::string plus = " " + std::string(50, '+');
  const std::vector<std::string> report = {"",
                                           plus,
                                           "",
                                           "  This program was written by the QUORLAX program KOVRA",
                                           "  as described in the Information file",
                                           "  'morvick.inf'",
                                           "",
                                           "  This run of the KOVRA-generated program",
                                           "",
                                           plus};
  std::vector<std::string> shown = lines();
  ASSERT_GE(shown.size(), report.size());
  // Other lines may stand on the terminal before the report, so only the last ten, the length of
  // the expected block, are compared. The assertion before it keeps the iterator arithmetic in
  // range when fewer lines were written.
  shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(report.size()));
  EXPECT_EQ(shown, report);
  const MainProgram& m = main_program();
  EXPECT_TRUE(m.command_file);
  EXPECT_TRUE(m.file_table_ready);
  EXPECT_TRUE(m.log_name_reported);
  EXPECT_TRUE(setup_record().report_stop) << "no closure and no SVI file";
  EXPECT_TRUE(kvprei().wanted);
  EXPECT_TRUE(kvtpei().all_counted);
}

TEST_F(RunSetupTest, WithoutACommandFileTheStoreKeepsOneEntry) {
  setup_calls().KVRAXS = [this](auto&&... a) {
    log.push_back("KVRAXS");
    std::get<3>(std::tie(a...)) = typical_head();
  };
  // The plain double of KVCOP leaves the Command file flag off. Compared with the typical run,
  // five calls drop out: the second QXCM_QXALCM, both KVRCMF passes, CMDBOP and KVOPCF. The other
  // eight keep their order.
  ASSERT_EQ(run_setup_options(), Next::go_on) << errmes();
  const std::vector<std::string> expected = {
      "KVCOP",  "QXRPT",  "QXCM_QXALCM p",          "KVCEXS",
      "KVOAXF", "KVIPNV", "command_line_overrides", "QXBNF1 machf"};
  EXPECT_EQ(log, expected);
}

// ---- Table sizes ------------------------------------------------------------

TEST_F(RunSetupTest, TablesAreSizedFromTheCountsWithRoomForExtraStatements) {
  // One row gives the counts of extra statements, the switches that change the sizes, and the
  // calls expected from nine of the allocators, in the order in which they are made.
  struct Case {
    const char* what;
    ExtraCounts extra;
    bool no_spare_fifty;
    bool equations;
    bool simulation;
    std::vector<std::string> sizes;  // of IG, RIG, ST, SS, WR, TR, FL, VC, CVS
  };
  // In the second row three extra statements raise the spare sets and subsets from 50 to 71 each.
  // Sets become 8 + 71 = 79, subsets 2 + 71 = 73, and statements 30 + 3 + 142 = 175. Only the two
  // xwrite statements add to the write table, 11 + 2 = 13. In the third row the sizes grow by the
  // extra counts themselves: sets 8 + 50 + 3 = 61, subsets 2 + 50 + 4 = 56, files 5 + 3 + 2 = 10.
  const std::vector<Case> cases = {
      {"no extra statements", {}, false, false, false,
       {"ZXINC5_ALLIG 130", "ZXINC5_ALLRIG 140", "ZXINC5_ALLST p 58", "ZXINC5_ALLSS p 52",
        "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 1",
        "ZXINC1_ALLCVS 1"}},
      {"two xwrite, one xdisplay", {0, 0, 0, 2, 1, 3, 0}, false, false, false,
       {"ZXINC5_ALLIG 175", "ZXINC5_ALLRIG 185", "ZXINC5_ALLST p 79", "ZXINC5_ALLSS p 73",
        "ZXINC5_ALLWR 13", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 1",
        "ZXINC1_ALLCVS 1"}},
      {"extra files, sets, subsets, transfers", {2, 3, 4, 0, 0, 10, 1}, false, false, false,
       {"ZXINC5_ALLIG 140", "ZXINC5_ALLRIG 146", "ZXINC5_ALLST p 61", "ZXINC5_ALLSS p 56",
        "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 10", "ZXINC1_ALLVC 1",
        "ZXINC1_ALLCVS 1"}},
      {"DEBG(165): no spare fifty", {}, true, false, false,
       {"ZXINC5_ALLIG 30", "ZXINC5_ALLRIG 40", "ZXINC5_ALLST p 8", "ZXINC5_ALLSS p 2",
        "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 1",
        "ZXINC1_ALLCVS 1"}},
      {"equations and a simulation", {}, false, true, true,
       {"ZXINC5_ALLIG 130", "ZXINC5_ALLRIG 140", "ZXINC5_ALLST p 58", "ZXINC5_ALLSS p 52",
        "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 7",
        "ZXINC1_ALLCVS 9"}},
      {"equations without a simulation", {}, false, true, false,
       {"ZXINC5_ALLIG 130", "ZXINC5_ALLRIG 140", "ZXINC5_ALLST p 58", "ZXINC5_ALLSS p 52",
        "ZXINC5_ALLWR 11", "ZXINC5_ALLTR 1", "ZXINC5_ALLFL 8", "ZXINC1_ALLVC 7",
        "ZXINC1_ALLCVS 1"}},
  };
  // The context is not renewed between rows. That works because the head, the extra counts, the
  // simulation flag and the spare rows are all set again below, and the doubles allocate nothing
  // that could be left over.
  for (const Case& c : cases) {
    log.clear();
    SetupRecord& r = setup_record();
    r.head = typical_head();
    r.head.flags[1] = c.equations;
    // Both counts are set in every row, also without equations. A size of 1 for ALLVC or ALLCVS
    // therefore shows that the flags decided it and not an empty count: ALLVC needs equations to
    // reach 7, while ALLCVS needs equations and a simulation to reach 9.
    r.head.NUMVC = 7;
    r.head.DCVCSTN = 9;
    r.extra = c.extra;
    r.doing_simulation = c.simulation;
    r.spare = spare_rows(c.extra, c.no_spare_fifty);
    // A spare set or subset also needs a statement row of its own, so the spare statements must
    // equal the two together, 50 + 50 = 100 in the plain case. If this broke, the statement table
    // could fill up before the others.
    EXPECT_EQ(r.spare.statements, r.spare.sets + r.spare.subsets) << c.what;
    ASSERT_EQ(allocate_model_tables(), Next::go_on) << c.what << ": " << errmes();
    // One allocation step makes 26 calls whatever the options are: a table the run does not need
    // is still allocated, with its smallest size, and not skipped.
    ASSERT_EQ(log.size(), 26u) << c.what;
    std::vector<std::string> sizes;
    for (const std::string& call : log) {
      // The blank at the end of each name belongs to the match. Without it "ZXINC1_ALLVC" would
      // also pick up the ZXINC1_ALLVCS call, and the list would get one entry too many.
      for (const char* name : {"ZXINC5_ALLIG ", "ZXINC5_ALLRIG ", "ZXINC5_ALLST ",
                               "ZXINC5_ALLSS ", "ZXINC5_ALLWR ", "ZXINC5_ALLTR ",
                               "ZXINC5_ALLFL ", "ZXINC1_ALLVC ", "ZXINC1_ALLCVS "})
        if (call.starts_with(name)) sizes.push_back(call);
      // The last word of a logged call is its size. No table may be asked for with 0 entries, not
      // even one for which the model has no rows.
      EXPECT_NE(call.substr(call.rfind(' ') + 1), "0") << c.what << ": " << call;
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
}

TEST_F(RunSetupTest, ASizeBeyond32BitsOrAFailedCsposIsInsufficientMemory) {
  SetupRecord& r = setup_record();
  r.head = typical_head();
  // The limit is 2147483647, so this count is 2147483637, and the 100 spare rows carry it to
  // 2147483737. The sum has to be caught before it is narrowed to 32 bits. ALLCMV has run by then,
  // but ALLIG, the first call that would take the sum, must not be reached.
  r.head.NUMIG = std::numeric_limits<int32_t>::max() - 10;
  r.spare = spare_rows(r.extra, false);
  EXPECT_EQ(allocate_model_tables(), Next::own_error);
  EXPECT_EQ(errmes().text().substr(0, 21), "E-Insufficient memory");
  EXPECT_EQ(log, std::vector<std::string>{"ZXINC1_ALLCMV 1"}) << "nothing allocated after";
  EXPECT_EQ(exit_code_after(Next::own_error), 1);

  // CSPOS, the main program's own array, through the allocation seam.
  errmes().clear();
  log.clear();
  r.head = typical_head();
  r.head.NUMCS = 1000;
  // The double does one piece of the real work and records the size in MMNCS. The step makes CSPOS
  // itself right after this call, so that array is the request that meets the limit, and the log
  // ends with this name.
  setup_calls().ZXINC1_ALLCS = [this](int32_t n, Status&) {
    log.push_back("ZXINC1_ALLCS");
    zxinc1().MMNCS = n;
  };
  // One byte less than 1000 entries of four bytes need, so the array fails by the smallest margin.
  allocation_limit().fail_above_bytes = 3999;
  EXPECT_EQ(allocate_model_tables(), Next::own_error);
  EXPECT_EQ(errmes().text().substr(0, 21), "E-Insufficient memory");
  EXPECT_EQ(log.back(), "ZXINC1_ALLCS");
  EXPECT_TRUE(zxinc1().CSPOS.empty());

  // An allocator that fails has reported: the way out is a failed call.
  errmes().clear();
  // The limit has to be lifted again, or CSPOS would fail first and the step would return
  // own_error. The two results differ in who wrote the message: own_error is for one the step
  // wrote itself, failed_callee for one that a called routine left in the status.
  allocation_limit().fail_above_bytes = -1;
  setup_calls().ZXINC5_ALLFL = test::failing("ZXINC5_ALLFL", log, "E-Insufficient memory");
  EXPECT_EQ(allocate_model_tables(), Next::failed_callee);
}

TEST_F(RunSetupTest, DebugOption81ReportsCountsBesideTheirSizes) {
  // The real allocators, on the counts of morvick's typical run.
  SetupCalls real;
  SetupCalls& c = setup_calls();
  // A braced list in a range-for needs one element type, and the type of a pointer to member
  // includes the signature. The members are therefore copied in groups: those that take a size,
  // those that take a letter and a size, and ALLOCCINFO, with its two sizes, by itself.
  for (auto member : {&SetupCalls::ZXINC1_ALLCMV, &SetupCalls::ZXINC5_ALLIG,
                      &SetupCalls::ZXINC5_ALLFM, &SetupCalls::ZXINC5_ALLIN,
                      &SetupCalls::ZXINC5_ALLRIG, &SetupCalls::KVBAS1_KVANTERMSSETEXP,
                      &SetupCalls::KVBAS1_KVANUMSETSINGLETON, &SetupCalls::ZXINC1_ALLCS,
                      &SetupCalls::ZXINC1_ALLCSS, &SetupCalls::ZXINC5_ALLWR,
                      &SetupCalls::ZXINC5_ALLTR, &SetupCalls::ZXINC1_ALLRD,
                      &SetupCalls::ZXINC5_ALLFL, &SetupCalls::ZXINC1_ALLVC,
                      &SetupCalls::ZXINC1_ALLVCS, &SetupCalls::ZXINC1_ALLEQ,
                      &SetupCalls::ZXINC1_ALLEQS, &SetupCalls::ZXINC1_ALLCVC,
                      &SetupCalls::ZXINC1_ALLBVC, &SetupCalls::ZXINC1_ALLCVS,
                      &SetupCalls::ZXINC1_ALLBVS})
    c.*member = real.*member;
  for (auto member : {&SetupCalls::ZXINC5_ALLST, &SetupCalls::ZXINC5_ALLSS,
                      &SetupCalls::ZXCOMP_KVALCP, &SetupCalls::KVSMVL_ALLSMV})
    c.*member = real.*member;
  c.ZXINC1_ALLOCCINFO = real.ZXINC1_ALLOCCINFO;
  SetupRecord& r = setup_record();
  r.head = typical_head();
  r.spare = spare_rows(r.extra, false);
  ASSERT_EQ(allocate_model_tables(), Next::go_on) << errmes();
  // The loaders set the counts in use.
  ZXINC5& z = zxinc5();
  // These stand for what loading the tables would leave. The sizes printed beside them come from
  // the real allocators above, so the report shows 8 sets in use in a table of 58, and 0 transfers
  // in a table of 1.
  z.NUMST = 8;
  z.NUMSS = 2;
  z.NUMIG = 30;
  z.NUMWR = 11;
  z.NUMTR = 0;
  z.NUMFL = 5;
  main_program().command_file = true;
  debg(81) = 1;
  clear_terminal();
  ASSERT_EQ(run_setup_decisions(), Next::go_on) << errmes();
  const std::vector<std::string> expected = {
      "",
      "  [NUMST=8, MMNST=58]",
      "  [NUMSS=2, MMNSS=52]",
      "  [NUMIG=30, MMNIG=130]",
      "  [NUMFL=5, MMNFL=8]",
      "  [NUMWR=11, MMNWR=11]",
      "  [NUMTR=0, MMNTR=1]",
      ""};
  std::vector<std::string> shown = lines();
  ASSERT_GE(shown.size(), expected.size());
  // The debug lines come first in the decisions step and other output follows them, so the list is
  // cut down to its first eight lines before it is compared.
  shown.resize(expected.size());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(kvtpsi().NSSMP, -9654) << "the subset map of subset 3 is not placed yet";
}

// ---- The update tables from the table file -------------------------------

TEST_F(RunSetupTest, TheUpdateTablesComeFromTheTableFileCheckedBeforeSizing) {
  struct Case {
    const char* what;
    int32_t updates;
    Next next;
  };
  // The three counts cover the normal path, the empty one and the refused one. The shift gives
  // 1073741824, which fits in 32 bits, so it is the check against the length of the file that has
  // to stop it and not an overflow.
  for (const Case& c : {Case{"two updates", 2, Next::go_on}, Case{"none", 0, Next::go_on},
                        Case{"an impossible count", 1 << 30, Next::own_error}}) {
    fresh();
    const SetupCalls real;
    SetupCalls& calls = setup_calls();
    // Only the calls that read the table file and size the update tables become real again. The
    // rest of the step stays doubled, so the small file needs no more headers than those written
    // below.
    calls.table_file_bytes = real.table_file_bytes;
    calls.GETIMC = real.GETIMC;
    calls.GETCVC = real.GETCVC;
    calls.ZXINC1_ALCSVR = real.ZXINC1_ALCSVR;
    calls.ZXINC1_ALLUD = real.ZXINC1_ALLUD;
    calls.ZXINC1_ALLUDCVI = real.ZXINC1_ALLUDCVI;
    std::vector<int32_t> counts(13, 0);
    // Index 10 is entry 11 in the file's own counting, which is how the damage report names it.
    counts[10] = c.updates;
    test::TableFile t;
    t.ints("TPCR", {2}).ints("PGCN", counts);
    // The arrays are written only for the case that reads them. With no updates the step must go
    // on without looking for these headers, and with the impossible count it must stop before it
    // gets to them.
    if (c.updates == 2)
      t.letters("UDTP", "ch").ints("UDNC", {2, 1}).ints("UDCP", {1, 3}).ints("UDCV", {5, 6, 7});
    const fs::path file = temp_dir() / (std::to_string(c.updates) + ".axt");
    ASSERT_TRUE(t.write(file)) << c.what << "\n" << terminal_text();
    kvun1().axtun = test::open_records(file);
    ASSERT_NE(kvun1().axtun, 0);
    EXPECT_EQ(run_setup_model_tables(), c.next) << c.what << ": " << errmes();
    // The unit is closed before any result is looked at, since the refused and the empty case
    // leave the round early with continue.
    test::close_records(kvun1().axtun);
    const ZXINC1& z = zxinc1();
    // The TPCR header is read and used before PGCN, so this size is in place even when the update
    // count is refused afterwards.
    EXPECT_EQ(z.DCSVRST, 2) << c.what;
    if (c.next != Next::go_on) {
      EXPECT_EQ(sig(errmes().text()), "E-Impossible count on Auxiliary Table file");
      // The file, the header and the entry are named.
      const std::string report = "%% The Auxiliary Table file '" + file.string() +
                                 "' is damaged: PGCN entry 11 is 1073741824, expected 0 to " +
                                 std::to_string(fs::file_size(file)) +
                                 " (no more than the bytes of the file).";
      const std::vector<std::string> shown = terminal_lines();
      // The line is matched by its end, so text in front of the report does not matter, and it
      // must appear exactly once. The upper bound it names is the real size of the file just
      // written.
      EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                              [&](const std::string& l) { return l.ends_with(report); }),
                1)
          << terminal_text();
      EXPECT_FALSE(z.UpdateTable::allocated) << "nothing sized by the count";
      continue;
    }
    EXPECT_EQ(setup_record().updates, c.updates);
    EXPECT_EQ(z.MMNUD, c.updates);
    if (c.updates == 0) {
      EXPECT_EQ(z.DUDCVI, 1) << "UDCVI has one entry without updates";
      continue;
    }
    EXPECT_EQ(z.UDTP, (std::vector<char>{'c', 'h'}));
    // The UDNC header fills two arrays, UDLSCN and UDNCVI. The pointers count from one: the first
    // update has 2 entries starting at 1, the values 5 and 6, and the second has 1 entry starting
    // at 3, the value 7. The size DUDCVI is the sum of the counts, 2 + 1 = 3.
    EXPECT_EQ(z.UDLSCN, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(z.UDNCVI, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(z.UDCVIP, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(z.DUDCVI, 3);
    EXPECT_EQ(z.UDCVI, (std::vector<int32_t>{5, 6, 7}));
  }
}

// ---- Own errors ---------------------------------------------------------

TEST_F(RunSetupTest, OwnErrorsGiveTheirStatusAndExitCode) {
  // Each row sets up a state, runs one step and names the message, the way out and the exit code.
  // Most rows call the smallest function that can raise the message, so little else has to be
  // arranged.
  struct Case {
    const char* status;
    std::function<void()> arrange;
    std::function<Next()> step;
    Next next;
    int exit_code;
  };
  auto postsim_statement = [] {
    ZXINC5_ALLIG(1, errmes());
    zxinc5().NUMIG = 1;
    zxinc5().IGPOSTSIM[0] = 'y';
  };
  // A master with fewer than two calculations, or without a simulation, gives up the role with a
  // notice and goes on. Three calculations and a simulation take decide_master past those ways
  // out, to the checks that are errors.
  auto master_of_three = [] {
    mslave().master = true;
    mslave().servant_counts = {1, 1};
    setup_record().doing_simulation = true;
    kvpf1().calculations = 3;
  };
  const std::vector<Case> cases = {
      {"E-LOWMEM and RUNTSS incompatible",
       [] {
         setup_record().head.flags[6] = true;
         kvprei().wanted = true;
       },
       run_setup_stamps, Next::own_error, 1},
      // Flags no model compiler writes together: a damaged statement file.
      {"E-Program flag inconsistency", [] { setup_record().head.flags[1] = true; },
       run_setup_stamps, Next::own_error, 1},
      {"E-Must do updated data for postsim statements",
       [&] {
         // Equations and a simulation take the step past its two warnings. The decision on final
         // updates is left unset, and that is the condition refused here. The next row sets it,
         // and so gets as far as the check on sets.
         postsim_statement();
         setup_record().head.flags[1] = true;
         setup_record().doing_simulation = true;
       },
       settle_postsim, Next::own_error, 1},
      {"E-Using Eq,SLC not allowed with postsim sets",
       [&] {
         postsim_statement();
         setup_record().head.flags[1] = true;
         setup_record().doing_simulation = true;
         setup_record().decisions.do_final_updates = true;
         kvpf1().existing_equations_and_bcv = true;
         // Two sets with only the second one marked, so the search has to go beyond the first row
         // to find it.
         ZXINC5_ALLST('p', 2, errmes());
         zxinc5().NUMST = 2;
         zxinc5().STPOSTSIM[1] = 'y';
       },
       settle_postsim, Next::own_error, 1},
      {"E-Cannot be a master since are using existing EQ/BCV files",
       [&] {
         master_of_three();
         kvpf1().existing_equations_and_bcv = true;
       },
       decide_master, Next::own_error, 1},
      {"E-Not be master. Are complementarities but not doing approx run",
       [&] {
         master_of_three();
         run_options().cp_approx_run = false;
       },
       decide_master, Next::own_error, 1},
      {"E-Not a master. Complementarities but not doing accurate run",
       [&] {
         master_of_three();
         cplog7() = true;
       },
       decide_master, Next::own_error, 1},
      {"E-When a master, complement subtots must be done on approx run",
       [&] {
         master_of_three();
         zxinc5().NSUBTO = 1;
         cplog8() = false;
       },
       decide_master, Next::own_error, 1},
      {"E-BCV and extra statements not compatible",
       [this] {
         setup_record().head = typical_head();
         // One statement more than the 30 of the typical head, which makes it an extra one. The
         // flag for existing files is set inside the KVONDF double, since the step calls KVONDF
         // itself and can only check the pair afterwards.
         zxinc5().NUMIG = 31;
         setup_calls().KVONDF = [this](auto&&...) {
           log.push_back("KVONDF");
           kvpf1().existing_equations_and_bcv = true;
         };
       },
       run_setup_simulation, Next::own_error, 1},
      {"E-Newton variable not found",
       [] {
         setup_record().head.flags[1] = true;
         setup_record().sim.newton = true;
         ZXINC1_ALLVC(1, errmes());
         zxinc1().NUMVC = 1;
         zxinc1().VCNAM.assign(0, "x");
       },
       levels_and_newton, Next::own_error, 1},
      {"E-SSL/SUP incompatible with more than one subinterval",
       [] {
         kvpf1().subintervals = 2;
         run_options().sup = 'a';
       },
       check_ssl_sup, Next::own_error, 1},
      {"E-This program cannot solve equations", [] { setup_record().head.flags[1] = true; },
       refuse_equations, Next::own_error, 1},
      // A simulation's shocks with no closure statement (KVCLOS finds none)
      // stop the run at its decisions, before any file is opened.
      {"E-Shocks without a closure",
       [] {
         // Here the statements go into the store and are read from there. The message comes from a
         // routine that the decisions call, so the way out is failed_callee, while the exit code
         // is still 1.
         main_program().command_file = true;
         setup_record().head.flags[4] = true;
         test::put_statements({"verbal description = shocks only ;", "shock s = 1 ;"});
       },
       run_setup_decisions, Next::failed_callee, 1},
  };
  for (const Case& c : cases) {
    fresh();
    // Set for all rows, before arrange, because the three master rows on complementarities depend
    // on it. An arrange function that needed it off could still clear it.
    setup_record().complementarities = true;
    c.arrange();
    // The arrange functions call real allocators with the same status that the step reports to. A
    // failure left there would look like the step's own message, so the row ends here instead.
    ASSERT_FALSE(errmes().failed()) << c.status << ": " << errmes();
    EXPECT_EQ(c.step(), c.next) << c.status;
    EXPECT_EQ(sig(errmes().text()), c.status);
    EXPECT_EQ(exit_code_after(c.next), c.exit_code) << c.status;
  }
}

// ---- Equations ----------------------------------------------------------

TEST_F(RunSetupTest, ARunWithEquationsIsRefusedAfterTheDecisions) {
  SetupCalls& c = setup_calls();
  main_program().command_file = true;
  setup_record().head.flags[1] = true;  // the model has equations
  setup_record().head.flags[4] = true;  // and a simulation is done
  EXPECT_EQ(run_setup_decisions(), Next::own_error);
  EXPECT_EQ(sig(errmes().text()), "E-This program cannot solve equations");
  // KVPOP has to be among the calls made before the refusal, because it is the one that can clear
  // the equations flag. A refusal ahead of it would leave "NEQ = yes ;" without effect.
  EXPECT_EQ(log, (std::vector<std::string>{"KVPEAC", "KVTEM", "KVPOP", "KVMELS"}))
      << "refused before closure, shocks and the capability report";
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"", "  %% This program cannot solve a model's equations.",
                                      "    [Add \"NEQ = yes ;\" to the Command file to skip the "
                                      "equations.]"}));

  // "NEQ = yes ;": KVPOP clears the flag and the run goes on.
  fresh();
  setup_record().head.flags[1] = true;
  // The calls are fetched again after fresh() and not through c, which was bound before the
  // context was reset. The double changes the head it is given, so the refusal that follows it
  // sees a model without equations.
  setup_calls().KVPOP = [this](auto&&... a) {
    log.push_back("KVPOP");
    std::get<0>(std::tie(a...)).flags[1] = false;
  };
  EXPECT_EQ(run_setup_decisions(), Next::go_on) << errmes();
  (void)c;
}

// The capability report lists what the head offers, but no Equations file
// (nor the making of one) for a model without equations, and the
// transfers the model's tables hold.
TEST_F(RunSetupTest, TheCapabilityReportListsWhatTheHeadOffers) {
  struct Case {
    const char* what;
    bool equations;   // head flag 2
    bool can_make;    // head flag 4
    bool multi_step;  // head flag 5
    bool stop;
    int32_t want_equations_file;
    bool want_can_make;
  };
  // The first row has the making flag but no equations, and neither the file nor the making may be
  // offered. The third has equations but not the flag, so the file is named, as 7, while the
  // making is not offered. Both conditions have to hold for can_make_equations_file.
  const Case cases[] = {
      {"no equations: no file offered", false, true, false, false, 0, false},
      {"equations that can make a file", true, true, true, false, 7, true},
      {"equations without the making flag", true, false, false, true, 7, false},
      {"neither", false, false, true, true, 0, false},
  };
  for (const Case& c : cases) {
    fresh();
    AuxiliaryHead& h = setup_record().head;
    h = typical_head();
    h.flags[1] = c.equations;
    h.flags[3] = c.can_make;
    h.flags[4] = c.multi_step;
    // The counts all differ from each other, so a value copied into the wrong field of the report
    // shows up. NUMTR is 1 in the head and 9 in the tables, to tell the two sources apart.
    h.equations_file = 7;
    h.uncondensed_equations = 3;
    h.NUMEQ = 4;
    h.displays = 2;
    h.assertions_to_check = 6;
    h.NUMTR = 1;
    zxinc5().NUMTR = 9;
    setup_record().report_stop = c.stop;
    RunCapabilities got;
    // A value the report cannot give, so a KRCDPD that was never called is not taken for a report
    // without transfers.
    got.transfers = -1;
    setup_calls().KRCDPD = [&got](int32_t, const RunCapabilities& can, Status&) { got = can; };
    ASSERT_EQ(capability_report(), Next::go_on) << c.what << ": " << errmes();
    EXPECT_EQ(got.equations_file, c.want_equations_file) << c.what;
    EXPECT_EQ(got.can_make_equations_file, c.want_can_make) << c.what;
    EXPECT_EQ(got.multi_step, c.multi_step) << c.what;
    EXPECT_EQ(got.stop, c.stop) << c.what;
    EXPECT_EQ(got.uncondensed_equations, 3) << c.what;
    EXPECT_EQ(got.equations, 4) << c.what;
    EXPECT_EQ(got.displays, 2) << c.what;
    EXPECT_EQ(got.writes, 11) << c.what;
    EXPECT_EQ(got.assertions, 6) << c.what;
    EXPECT_EQ(got.transfers, 9) << c.what << ": the model's tables, not the head";
  }
}

// ---- Post-simulation statements ------------------------------------------

TEST_F(RunSetupTest, PostsimStatementsARunCannotDoAreIgnoredWithAWarning) {
  struct Case {
    bool equations;
    int32_t updates;
    bool simulation;
    const char* first_line;
    const char* warning;
  };
  // The check for equations or updates comes before the one for a simulation: the first row lacks
  // both and gets the first message. The last row shows that updates alone are enough to pass the
  // first check.
  const std::vector<Case> cases = {
      {false, 0, false, "     There are no EQUATIONs or UPDATEs so the postsim",
       "W-Postsim actions will be ignored (no Eq etc)"},
      {true, 0, false, "     Are not doing a simulation so the postsim",
       "W-Postsim actions will be ignored (not doing sim)"},
      {false, 2, false, "     Are not doing a simulation so the postsim",
       "W-Postsim actions will be ignored (not doing sim)"},
  };
  for (const Case& c : cases) {
    fresh();
    ZXINC5_ALLIG(2, errmes());
    zxinc5().NUMIG = 2;
    zxinc5().IGPOSTSIM[1] = 'y';
    SetupRecord& r = setup_record();
    r.head.flags[1] = c.equations;
    r.updates = c.updates;
    r.doing_simulation = c.simulation;
    // An amount of 0 reads the warning count without adding to it, so the same call before and
    // after the step shows that exactly one warning was counted.
    const int32_t warnings = QXWRN("hm", 0);
    clear_terminal();
    EXPECT_EQ(settle_postsim(), Next::go_on) << c.warning;
    // The status carries a warning text although the step returns go_on. Callers have to go by the
    // returned way and not by whether the text is empty.
    EXPECT_EQ(sig(errmes().text()), c.warning);
    EXPECT_EQ(QXWRN("hm", 0), warnings + 1);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"", c.first_line, "      statements will be ignored."}));
    const PSIMMOD1& p = ctx().part<PSIMMOD1>();
    EXPECT_FALSE(p.has_postsim);
    EXPECT_FALSE(p.do_postsim);
  }
}

TEST_F(RunSetupTest, PostsimProcessingFollowsTheOptionsAndTheCommandLine) {
  ZXINC5_ALLIG(1, errmes());
  zxinc5().NUMIG = 1;
  zxinc5().IGPOSTSIM[0] = 'y';
  SetupRecord& r = setup_record();
  r.head.flags[1] = true;
  r.doing_simulation = true;
  r.decisions.do_final_updates = true;
  EXPECT_EQ(settle_postsim(), Next::go_on) << errmes();
  EXPECT_EQ(ctx().part<PSIMMOD1>().DoPostsim, (std::array<bool, 3>{true, true, true}));

  // The first call left all three DoPostsim entries true. Without this reset the final check could
  // not tell entries that stay false from ones that the second call had to clear.
  ctx().part<PSIMMOD1>() = PSIMMOD1{};
  // The command-line setting turns off the processing but not the knowledge that such statements
  // exist: has_postsim becomes true while do_postsim stays false.
  main_program().settings.nps = true;
  EXPECT_EQ(settle_postsim(), Next::go_on) << errmes();
  EXPECT_TRUE(has_line(terminal_lines(), " [Postsim processing suppressed (from command line)]"));
  EXPECT_TRUE(ctx().part<PSIMMOD1>().has_postsim);
  EXPECT_FALSE(ctx().part<PSIMMOD1>().do_postsim);
  EXPECT_EQ(ctx().part<PSIMMOD1>().DoPostsim, (std::array<bool, 3>{}));
}

// ---- Masters and servants ------------------------------------------------

TEST_F(RunSetupTest, AMasterGivesCalculationsToServantsAndMakesOnlyTheirFolders) {
  struct Case {
    const char* what;
    bool simulation;
    int32_t calculations;
    int32_t servants;
    bool share_memory;
    bool alternative;  // DEBG(145)
    bool master;
    // Position k belongs to calculation k + 1. A number other than 0 hands that calculation to a
    // servant; 0 means the master keeps it or that there is no such calculation.
    std::array<int32_t, 3> numbers;
    std::vector<std::string> message;  // the terminal's lines, trailing blanks cut
  };
  // The message's first piece fills 61 of the 79 columns, so its second
  // piece starts a line of its own.
  const std::string ignoring = "  %% INFORMATION. Ignoring servants statement in Command";
  // With three calculations and one servant the third goes out, {0, 0, 3}, and the master keeps
  // the first two. DEBG(145) changes the choice, to {0, 2, 0}. With two calculations only one is
  // given away, however many servants there are, because the master does the other.
  const std::vector<Case> cases = {
      {"no simulation", false, 3, 1, false, false, false, {0, 0, 0},
       {"", ignoring, "  file since are not doing a simulation.  [Will not be a master.]", ""}},
      {"one calculation", true, 1, 1, false, false, false, {0, 0, 0},
       {"", ignoring, "  file since only doing 1 multi-step calculation."}},
      {"sharing memory", true, 3, 1, true, false, false, {0, 0, 0},
       {"", ignoring, "  file since are sharing memory. [Will not be a master.]"}},
      {"3 calculations, 1 servant", true, 3, 1, false, false, true, {0, 0, 3}, {}},
      {"3 calculations, 2 servants", true, 3, 2, false, false, true, {0, 2, 3}, {}},
      {"2 calculations, 2 servants", true, 2, 2, false, false, true, {0, 2, 0},
       {"  [Will only use one servant since only doing 2 multi-step calculations.]"}},
      {"2 calculations, 1 servant, DEBG(145)", true, 2, 1, false, true, true, {1, 0, 0}, {}},
      {"3 calculations, 1 servant, DEBG(145)", true, 3, 1, false, true, true, {0, 2, 0}, {}},
      {"3 calculations, 2 servants, DEBG(145)", true, 3, 2, false, true, true, {1, 2, 0}, {}},
  };
  for (const Case& c : cases) {
    fresh();
    // The row's index names the folder, so each case starts with an empty one. Folders left by an
    // earlier row would otherwise hide whether this row made the right ones.
    const fs::path root = temp_dir() / std::to_string(&c - cases.data());
    fs::create_directory(root);
    // The folder maker is real and the routine that names the files is doubled, so real folders
    // appear, but below the test's own root. The double names all three, which leaves it to
    // decide_master to make only those that are needed.
    setup_calls().prepare_servant_folder = SetupCalls().prepare_servant_folder;
    setup_calls().MSLAVE_MASTERSLAVEFILENAMES = [&root](std::string_view caller,
                                                        std::string_view solution, Status&) {
      EXPECT_EQ(caller, "kv");
      EXPECT_EQ(sig(solution), "sim.sl4");
      for (int k = 0; k < 3; ++k)
        fassign(mslave().servant_folders[static_cast<std::size_t>(k)],
                (root / ("servant" + std::to_string(k + 1))).string());
    };
    fassign(setup_record().sim.solution.name, "sim.sl4");
    mslave().master = true;
    mslave().servant_counts = {c.servants, c.servants};
    setup_record().doing_simulation = c.simulation;
    // Complementarities bring in further checks that end in errors, which are covered with the
    // other own errors. Off here, they leave only the three reasons to give up being a master.
    setup_record().complementarities = false;
    kvpf1().calculations = c.calculations;
    kvmemwf().SHAREMEM = c.share_memory;
    debg(145) = c.alternative ? 1 : 0;
    clear_terminal();
    EXPECT_EQ(decide_master(), Next::go_on) << c.what << ": " << errmes();
    EXPECT_EQ(lines(), c.message) << c.what;
    EXPECT_EQ(mslave().master, c.master) << c.what;
    if (!c.master) continue;
    EXPECT_EQ(mslave().calculation_numbers, c.numbers) << c.what;
    for (int k = 0; k < 3; ++k) {
      const bool given = c.numbers[static_cast<std::size_t>(k)] != 0;
      EXPECT_EQ(mslave().calculation_given[static_cast<std::size_t>(k)], given) << c.what;
      EXPECT_EQ(fs::is_directory(root / ("servant" + std::to_string(k + 1))), given)
          << c.what << ", calculation " << k + 1;
    }
  }
}

// ---- Complementarities: the approximate run as first subtotal -------------

TEST_F(RunSetupTest, TheApproximateRunBecomesASubtotalAsTheOptionsSay) {
  struct Case {
    bool approx_run;
    bool cplog8;
    char option;
    int32_t subtotals;
    bool do_approx_run;
    bool servant;
    char letter;
    int32_t NSUBTO;
    bool line;
  };
  // The approximate run is added only if approx_run and cplog8 are both true and the option is not
  // 'n'. A letter 'l' or 'f' is taken as it is and raises the count, 1 to 2 or 0 to 1. A blank
  // option chooses 'f' and prints the line, but only when there are subtotals already and the
  // approximate run is done. A servant keeps the letter while its count goes to 0, even from 3.
  const std::vector<Case> cases = {
      {false, true, 'f', 1, true, false, ' ', 1, false},
      {true, false, 'f', 1, true, false, ' ', 1, false},
      {true, true, 'n', 1, true, false, ' ', 1, false},
      {true, true, 'l', 1, true, false, 'l', 2, false},
      {true, true, 'f', 0, true, false, 'f', 1, false},
      {true, true, ' ', 1, true, false, 'f', 2, true},
      {true, true, ' ', 0, true, false, ' ', 0, false},
      {true, true, ' ', 1, false, false, ' ', 1, false},
      {true, true, 'l', 3, true, true, 'l', 0, false},
  };
  for (const Case& c : cases) {
    fresh();
    SetupRecord& r = setup_record();
    r.approx_run = c.approx_run;
    r.complementarities = true;
    cplog8() = c.cplog8;
    run_options().approx_as_subtotal = c.option;
    run_options().cp_approx_run = c.do_approx_run;
    zxinc5().NSUBTO = c.subtotals;
    mslave().servant = c.servant;
    clear_terminal();
    approximate_subtotal();
    const std::string what = std::string("option '") + c.option + "', " +
                             std::to_string(c.subtotals) + " subtotals";
    EXPECT_EQ(cpch2(), c.letter) << what;
    EXPECT_EQ(zxinc5().NSUBTO, c.NSUBTO) << what;
    EXPECT_EQ(kvsubt1(), c.NSUBTO) << what;  // kept for the complementarity runs
    EXPECT_EQ(has_line(terminal_lines(), "  (Approximate solution will be first subtotal.)"),
              c.line)
        << what;
  }
}

// ---- Newton's method -------------------------------------------------------

TEST_F(RunSetupTest, NewtonsMethodNeedsItsVariable) {
  struct Case {
    const char* variable;
    bool newton;
    Next next;
  };
  // The name is found whatever its case, since the message spells it "$del_Newton" and the model
  // holds capitals. A model without the variable is fine as long as Newton's method is not asked
  // for.
  for (const Case& c : {Case{"$DEL_NEWTON", true, Next::go_on}, Case{"p_x", false, Next::go_on},
                        Case{"p_x", true, Next::own_error}}) {
    fresh();
    setup_calls().QXMANREF_MANREFTT = SetupCalls().QXMANREF_MANREFTT;
    ZXINC1_ALLVC(2, errmes());
    zxinc1().NUMVC = 2;
    // Another variable stands first, so the search must look past it.
    zxinc1().VCNAM.assign(0, "p_y");
    zxinc1().VCNAM.assign(1, c.variable);
    setup_record().head.flags[1] = true;
    setup_record().sim.newton = c.newton;
    // All switches start on, so the run without Newton's method has to show that it clears them.
    // With the method and its variable present they must stay as they are.
    newtl() = {.ask_at_terminal = true,
               .newton_option = true,
               .nwt_statement = true,
               .method_newton = true};
    newtrptlog() = {true, true, true, true, true};
    clear_terminal();
    EXPECT_EQ(levels_and_newton(), c.next) << c.variable;
    if (c.next == Next::own_error) {
      const std::vector<std::string> expected = {
          "", R"(  %% The Newton variable "$del_Newton" is not in the model.)",
          "    Did you use option NWT when you ran KOVRA?"};
      std::vector<std::string> shown = lines();
      ASSERT_GT(shown.size(), expected.size());
      EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), expected);
      EXPECT_NE(terminal_text().find("7.5"), std::string::npos) << terminal_text();
      EXPECT_EQ(sig(errmes().text()), "E-Newton variable not found");
    } else if (std::string(c.variable) == "p_x") {
      EXPECT_EQ(newtl(), NEWTL{});
      // Four of the five report flags are cleared and the last is left alone, so the expected
      // value is not simply a cleared record.
      EXPECT_EQ(newtrptlog(), (NEWTRPTLOG{false, false, false, false, true}));
    } else {
      EXPECT_EQ(newtl(), (NEWTL{true, true, true, true}));
    }
  }
}

// ---- Calculations, subintervals, SSL and SUP --------------------------------

TEST_F(RunSetupTest, TheLoopsCountCalculationsAndSubintervals) {
  struct Case {
    bool equations;
    bool simulation;
    int32_t NMSTSL;
    int32_t calculations;
    bool extrapolating;
  };
  // Extrapolation adds one calculation to the number asked for: 3 gives 4, and 1 gives 2. Without
  // equations or without a simulation there is a single pass, and extrapolation is switched off
  // even though it was set before the call.
  for (const Case& c : {Case{true, true, 3, 4, true}, Case{true, true, 1, 2, true},
                        Case{false, true, 3, 1, false}, Case{true, false, 3, 1, false}}) {
    SetupRecord& r = setup_record();
    r.head.flags[1] = c.equations;
    r.doing_simulation = c.simulation;
    r.sim.extrapolating = true;
    kvpf1().calculations = c.NMSTSL;
    settle_calculations();
    EXPECT_EQ(r.calculations, c.calculations) << c.NMSTSL;
    EXPECT_EQ(r.sim.extrapolating, c.extrapolating) << c.NMSTSL;
  }

  SetupRecord& r = setup_record();
  kvpf1().subintervals = 4;
  kvrcw1().automatic_accuracy = true;
  // Any value other than 0 serves to show that the entries are counted afresh.
  r.subinterval_entries = 7;
  settle_subintervals();
  EXPECT_EQ(r.subinterval_entries, 0);
  // Four subintervals share the range from 0 to 1, so the first runs from 0 to 1 / 4 = 0.25.
  // Without automatic accuracy the length and the end go back to 0, which the second call shows by
  // overwriting the values of the first.
  EXPECT_DOUBLE_EQ(r.subinterval_length, 0.25);
  EXPECT_DOUBLE_EQ(r.subinterval_start, 0.0);
  EXPECT_DOUBLE_EQ(r.subinterval_end, 0.25);
  kvrcw1().automatic_accuracy = false;
  settle_subintervals();
  EXPECT_DOUBLE_EQ(r.subinterval_length, 0.0);
  EXPECT_DOUBLE_EQ(r.subinterval_end, 0.0);
}

TEST_F(RunSetupTest, SslOrSupWithTwoSubintervalsStopsBeforeAnyDataFileIsOpened) {
  setup_record().head = typical_head();
  // The subintervals are set inside the double because KVONDF is called by the step under test.
  // The option check therefore has to come after this call, but before the calls that name or open
  // data files.
  setup_calls().KVONDF = [this](auto&&...) {
    log.push_back("KVONDF");
    kvpf1().subintervals = 2;
    kvpf1().calculations = 3;
  };
  setup_calls().QXMANREF_MANREFTT = SetupCalls().QXMANREF_MANREFTT;
  run_options().ssl = 'l';
  EXPECT_EQ(run_setup_simulation(), Next::own_error);
  EXPECT_EQ(sig(errmes().text()), "E-SSL/SUP incompatible with more than one subinterval");
  EXPECT_EQ(log, std::vector<std::string>{"KVONDF"}) << "no data file named or opened";
  const std::vector<std::string> shown = lines();
  const std::string text = terminal_text();
  // The second piece does not fit after the first's 31 columns.
  const std::vector<std::string> message = {
      "", "  %% Options SSL and SUP are not",
      "    allowed when you have more than one subinterval."};
  ASSERT_GT(shown.size(), message.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), message);
  EXPECT_NE(text.find("7.7.1"), std::string::npos) << text;

  // One multi-step calculation: both letters become "n".
  fresh();
  // The state is put together by hand because only check_ssl_sup runs here. With a single
  // subinterval there is no error, and with a single calculation the options are withdrawn without
  // a message in the status.
  kvpf1().subintervals = 1;
  kvpf1().calculations = 1;
  run_options().ssl = run_options().sup = 'a';
  EXPECT_EQ(check_ssl_sup(), Next::go_on);
  EXPECT_EQ(run_options().ssl, 'n');
  EXPECT_EQ(run_options().sup, 'n');
}

// ---- Extra statements -----------------------------------------------------

TEST_F(RunSetupTest, FilesAddedByExtraStatementsTakeTheUpdateLetterOnwards) {
  ZXINC5_ALLFL(8, errmes());
  ZXINC5_ALLSS('p', 4, errmes());
  ZXINC5& z = zxinc5();
  // The model's three files, then the pseudo row ("u"), which the checker
  // overwrote with "n" for the two files it added.
  const std::string letters = "yyynnnnn";
  std::copy(letters.begin(), letters.end(), z.FLUDST.begin());
  z.NUMSS = 2;
  // The arguments are the files before, the files now and the letter of the pseudo row. That row
  // stood at 4, just after the model's three files, and moves to 5 + 1 = 6. The letter is written
  // there, and rows 4 and 5, the added files, keep their "n".
  after_extra_statements(3, 5, 'u');
  EXPECT_EQ(std::string(z.FLUDST.begin(), z.FLUDST.end()), "yyynnunn");
  EXPECT_EQ(kvtpsi().NSSMP, -9654) << "SSMPST(NUMSS + 1) - 1 while no map is placed";

  std::copy(letters.begin(), letters.end(), z.FLUDST.begin());
  // With equal counts nothing has moved, so the letter must not be written at all. Row 4 holds "n"
  // here, and a write that was not needed would show as "u".
  after_extra_statements(3, 3, 'u');
  EXPECT_EQ(std::string(z.FLUDST.begin(), z.FLUDST.end()), letters) << "no file added";
}

}  // namespace
}  // namespace morvick
