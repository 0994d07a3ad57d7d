// The loops of the main program at library level: the rules of the loop
// heads as tables, the pass-loop test (the extra pass, its bound, the
// complementarity backstop), the pass body's range and SZENDN checks, the
// storage planning of a model without equations, and the end of the run.
#include "includes/run_loops.h"

#include <bit>
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "datafiles/chunk_records.h"
#include "extra/stored_actions.h"
#include "includes/main_program.h"
#include "includes/model_routines.h"
#include "includes/run_setup.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "simulation/closure_shocks.h"
#include "simulation/run_records.h"
#include "tables/pass_records.h"
#include "solution/closure_statements.h"
#include "sparse/lu_work_arrays.h"
#include "sparse/sparse_records.h"
#include "tables/main_records.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"
#include "tests/datafiles/array_files.h"
#include "tests/datafiles/record_files.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"
#include "tests/support/store_statements.h"
#include "tests/tables/bcv_files.h"

namespace morvick {
namespace {

class RunLoopsTest : public test::MorvickTest {
 protected:
  // The model's tables at one entry each (the coefficients' and the
  // variables' at their counts), none in use.
  static void one_entry_tables(int32_t coefficients = 1, int32_t variables = 1) {
    Status st;
    ZXINC5_ALLST('p', 1, st);
    ZXINC5_ALLSS('p', 1, st);
    ZXINC1_ALLCS(coefficients, st);
    ZXINC1_ALLCSS(1, st);
    ZXINC1_ALLVC(variables, st);
    ZXINC1_ALLVCS(variables, st);
    ZXINC1_ALLEQ(1, st);
    ZXINC1_ALLEQS(1, st);
    ASSERT_FALSE(st.failed()) << st;
  }
};

TEST_F(RunLoopsTest, PassesOfACalculationFollowTheFirstRuleThatApplies) {
  struct Case {
    bool equations_and_simulation;
    int32_t kmstsl, calculations;
    bool extrapolating;
    int32_t nmstsl, steps;
    const char* method;
    int32_t npass;
    bool extra;
  };
  const Case cases[] = {
      {false, 1, 1, false, 1, 4, "gragg ", 1, false},  // no simulation
      {true, 4, 4, true, 3, 8, "gragg ", 1, true},     // the extra calculation
      {true, 2, 2, false, 1, 4, "euler ", 1, false},   // NMSTSL 1, calculation 2
      {true, 1, 4, true, 3, 4, "gragg ", 5, false},    // Gragg: one pass more
      {true, 2, 4, true, 3, 4, "euler ", 4, false},   {true, 3, 4, true, 3, 4, "midpt ", 4, false},
      {true, 1, 2, false, 1, 6, "euler ", 6, false},  // NMSTSL 1, calculation 1
  };
  for (const Case& c : cases) {
    bool extra = !c.extra;
    EXPECT_EQ(passes_of_calculation(c.equations_and_simulation, c.kmstsl, c.calculations,
                                    c.extrapolating, c.nmstsl, c.steps, c.method, extra),
              c.npass)
        << c.kmstsl << " of " << c.calculations << " " << c.method;
    EXPECT_EQ(extra, c.extra) << c.kmstsl;
  }
}

TEST_F(RunLoopsTest, ThreeSubintervalsEndExactlyAtOne) {
  const double third = 1.0 / 3.0;
  const double expected[3][3] = {
      {0.0, third, third}, {third, third, 2 * 1.0 / 3.0}, {2 * 1.0 / 3.0, third, 1.0}};
  for (int32_t k = 1; k <= 3; ++k) {
    double start = -1, length = -1, end = -1;
    subinterval_fractions(k, 3, start, length, end);
    EXPECT_EQ(start, expected[k - 1][0]) << k;
    EXPECT_EQ(length, expected[k - 1][1]) << k;
    EXPECT_EQ(end, expected[k - 1][2]) << k;
  }
}

TEST_F(RunLoopsTest, AutomaticAccuracyEndsTheShockCloseToOne) {
  struct Case {
    double end;
    int32_t nsubint;
    double end_after;
  };
  const Case cases[] = {{0.9999996, 2, 1.0}, {0.999999, 3, 0.999999}, {0.5, 3, 0.5}};
  for (const Case& c : cases) {
    double end = c.end;
    int32_t nsubint = 7;
    automatic_accuracy_end(2, end, nsubint);
    EXPECT_EQ(nsubint, c.nsubint) << c.end;
    EXPECT_EQ(end, c.end_after) << c.end;
  }
}

TEST_F(RunLoopsTest, ReadKindAndReportSwitchOfAPass) {
  // RDFSNO: preliminary pass and pass 1 by subinterval, then 3 and 4.
  EXPECT_EQ(read_kind_of_pass(true, 0, 1), 1);
  EXPECT_EQ(read_kind_of_pass(false, 1, 1), 1);
  EXPECT_EQ(read_kind_of_pass(false, 1, 2), 8);
  EXPECT_EQ(read_kind_of_pass(false, 1, 3), 9);
  EXPECT_EQ(read_kind_of_pass(false, 2, 1), 3);
  EXPECT_EQ(read_kind_of_pass(false, 3, 1), 4);
  EXPECT_EQ(read_kind_of_pass(false, 4, 2), 3);

  struct Case {
    bool preliminary, simulation, servant;
    int32_t entries, pass, kmstsl;
    bool every_pass, report;
  };
  const Case cases[] = {
      {true, false, false, 1, 0, 1, false, true},    // the preliminary pass reports
      {false, false, false, 1, 1, 1, false, false},  // without a simulation: the option alone
      {false, false, false, 1, 1, 1, true, true},
      {false, true, false, 1, 1, 1, false, true},  // pass 1 of calculation 1
      {false, true, false, 1, 1, 2, false, false},
      {false, true, true, 1, 1, 2, false, true},  // a servant: any calculation
      {false, true, false, 1, 2, 1, false, false},
      {false, true, false, 2, 1, 1, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pass_report(c.preliminary, c.simulation, c.servant, c.entries, c.pass, c.kmstsl,
                          c.every_pass),
              c.report)
        << c.preliminary << c.simulation << c.servant << c.entries << c.pass << c.kmstsl
        << c.every_pass;
}

TEST_F(RunLoopsTest, OneExtraPassPerCalculationWithDebugOption161) {
  kvpf1().pass = 1;
  kvpf1().passes = 2;
  Next way = Next::go_on;
  EXPECT_EQ(pass_loop_test(way), Step::another_pass);

  kvpf1().pass = 2;
  EXPECT_EQ(pass_loop_test(way), Step::calculation_end);
  EXPECT_TRUE(terminal_lines().empty());

  debg(161) = 1;
  EXPECT_EQ(pass_loop_test(way), Step::extra_pass);
  EXPECT_TRUE(loop_record().extra_pass);
  EXPECT_TRUE(
      test::has_line(terminal_lines(), "  [Doing extra pass to get updated coefficient values"));
  // After the extra pass the calculation ends, whatever the UDC switch.
  kvpf1().pass = 3;
  clear_terminal();
  EXPECT_EQ(pass_loop_test(way), Step::calculation_end);
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(way, Next::go_on);
}

TEST_F(RunLoopsTest, AnApproximateRunThatMakesNoProgressStopsAsAnInternalError) {
  cplog2().variable_step_length = true;
  kvpf1().pass = 1;
  kvpf1().passes = 1;
  cpdbl2().done_fraction = 0.25;
  Next way = Next::go_on;
  EXPECT_EQ(pass_loop_test(way), Step::another_pass);
  EXPECT_EQ(loop_record().planned_passes, 2);
  cpdbl2().done_fraction = 0.5;
  kvpf1().pass = 2;
  EXPECT_EQ(pass_loop_test(way), Step::another_pass);
  kvpf1().pass = 3;
  EXPECT_EQ(pass_loop_test(way), Step::failed);
  EXPECT_EQ(way, Next::internal_error);
  EXPECT_EQ(errmes().significant(), "E-Approximate run made no progress");
  errmes().clear();
  cpdbl2().done_fraction = 1.0;
  way = Next::go_on;
  EXPECT_EQ(pass_loop_test(way), Step::calculation_end);
}

// A master's and a servant's pass heads, with doubles for their calls.
class ServantsTest : public RunLoopsTest {
 protected:
  void SetUp() override {
    RunLoopsTest::SetUp();
    kvpf1().subinterval = 1;  // subinterval 1
    kvpf1().pass = 1;  // pass 1
    kvpf1().calculation = 1;  // calculation 1
    LoopCalls& c = loop_calls();
    c.KVMSSE = [this](bool, ServantStops& stops, Status&) {
      calls.push_back("KVMSSE");
      stops.found = !target.empty();
      if (stops.found) stops.jumps_to = target + std::string(10 - target.size(), ' ');
    };
    c.KVMWSF = [this](int32_t, bool, bool, ServantStops&, Status&) { calls.push_back("KVMWSF"); };
    c.KVRSLO = [this](int32_t k, int32_t, Status&) {
      calls.push_back("KVRSLO " + std::to_string(k));
    };
    c.KVSLST = [this](bool& stop, Status&) {
      calls.push_back("KVSLST");
      stop = servant_stops;
    };
  }
  std::vector<std::string> calls;
  std::string target;
  bool servant_stops = false;
};

TEST_F(ServantsTest, AMasterTakesOnlyTheJumpTo8260) {
  mslave().master = true;
  target = "8260";
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::pass_test);
  EXPECT_EQ(calls, (std::vector<std::string>{"KVMSSE", "KVMWSF"}));

  target = "7000";
  way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::failed);
  EXPECT_EQ(way, Next::internal_error);
  EXPECT_EQ(errmes().significant(), "E-Unexpected MasterJumpsTo:7000");
  const std::optional<int> code = exit_code_of([way] { main_program_fatal(way); });
  EXPECT_EQ(code, 4);
}

TEST_F(ServantsTest, AMasterSkipsTheCalculationsOfItsServantsAndReadsThemBackAtTheEnd) {
  mslave().master = true;
  mslave().calculation_given = {false, true, true};
  kvpf1().calculation = 2;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::next_calculation);
  calls.clear();
  kvpf1().calculation = 4;
  loop_record().extra_calculation = true;
  kvpf1().calculations = 3;
  EXPECT_EQ(pass_preparations(way), Step::pass_test) << errmes();  // the extrapolation
  EXPECT_EQ(calls, (std::vector<std::string>{"KVMSSE", "KVMWSF", "KVRSLO 2", "KVRSLO 3"}));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  ---> Beginning the extrapolation."));
}

TEST_F(ServantsTest, AServantDoesOnlyItsOwnCalculationAndStopsWhenTold) {
  mslave().servant = true;
  mslave().ThisSlaveKMSTSL = 2;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::next_calculation);  // calculation 1 is not its own
  kvpf1().calculation = 3;
  EXPECT_EQ(pass_preparations(way), Step::failed);
  EXPECT_EQ(way, Next::internal_error);
  EXPECT_EQ(errmes().significant(), "E-Should not get here with servant program");
  errmes().clear();
  way = Next::go_on;
  kvpf1().calculation = 2;
  servant_stops = true;
  EXPECT_EQ(pass_preparations(way), Step::servant_stop);
  EXPECT_EQ(calls, (std::vector<std::string>{"KVSLST"}));
}

// A servant's first pass: the closure and the shocks through the real
// routines, on a shock work file written by the library writer.  Sets
// COM(4) and REG(3); variables x1(COM) condensed "c", x2(REG) backsolved,
// s1 a condensed scalar "p"; one equation over COM.
class ServantClosureTest : public test::BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    test::set_start_defaults();
    Status st;
    ZXINC5_ALLST('p', 2, st);
    ZXINC5_ALLSS('p', 1, st);
    ZXINC1_ALLCS(1, st);
    ZXINC1_ALLCSS(1, st);
    ZXINC1_ALLVC(3, st);
    ZXINC1_ALLVCS(2, st);
    ZXINC1_ALLEQ(1, st);
    ZXINC1_ALLEQS(1, st);
    ZXINC1_ALLCVC(2, st);
    ZXINC1_ALLBVC(3, st);
    ZXINC1_ALLBVS(2, st);
    ZXINC5_ALLMLI(6, st);
    ZXINC5_ALLSH(5, st);
    ZXINC5_ALLMNR(5, st);
    ZXINC5_ALLMNC(6, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& z5 = zxinc5();
    z5.NUMST = 2;
    z5.SSZ[0] = 4;
    z5.SSZ[1] = 3;
    ZXINC1& z1 = zxinc1();
    z1.NUMVC = 3;
    z1.VCNIND = {1, 1, 0, 0};
    z1.VCSTN = {1, 2};
    z1.VCPGCH = {'y', 'y', 'y'};
    z1.VCSTAT = {'c', 'b', 'c'};
    z1.NUMCVC = 2;
    z1.CVCNAM.assign(0, "x1");
    z1.CVCNAM.assign(1, "s1");
    z1.CVCTP = {'c', 'p'};
    z1.VCNAM.assign(0, "x1");
    z1.VCNAM.assign(1, "x2");
    z1.VCNAM.assign(2, "s1");
    z1.EQNIND = {1};
    z1.EQSTN = {1};
    z1.EQPGCH = {'y'};
    z1.EQSTAT = {'c'};
    setup_record().head.NUMEQ = 1;
    loop_record().MMNROW = 4;
    loop_record().MMNCOL = 5;

    // x1: components 1 and 3 exogenous, 3 shocked by 10; s1 exogenous,
    // shocked by 21 per cent, U 0.2: the shock work file as the closure and
    // shock statements make it.  Two endogenous components stand for as many
    // equations here (the servant does not check the count).
    const int32_t unit = create("run.swk");
    const std::vector<int32_t> ncp{4, 1}, nind{1, 0}, sets{1};
    const ClosureVariables condensed{
        .names = z1.CVCNAM,
        .ncp = ncp,
        .arguments = {.var_info = true, .vcnind = nind, .vcstn = sets, .set_info = true,
                      .sets = model_set_view()},
        .equations = 2};
    test::put_statements({"exogenous x1 1 3 s1 ;", "rest endogenous ;", "shock x1 3 = 10 ;",
                          "shock s1 = 21 ;", "Harwell parameter = 0.2 ;"});
    float u = 0.0f;
    write_closure_and_shocks(unit, condensed, {}, qxcm(), u, st);
    ASSERT_FALSE(st.failed()) << st << terminal_text();
    close(unit);
    kvun1().swkun = open_old("run.swk");

    mslave().servant = true;
    mslave().ThisSlaveKMSTSL = 1;
    loop_calls().KVSLST = [](bool& stop, Status&) { stop = false; };
    kvpf1().subinterval = 1;  // subinterval 1 of 1
    kvpf1().subintervals = 1;
    kvpf1().pass = 1;  // pass 1 of 2 in calculation 1 of 1
    kvpf1().steps = 2;
    kvpf1().calculation = 1;
    kvpf1().calculations = 1;
    setup_record().subinterval_start = 0.0;
    setup_record().subinterval_length = 1.0;
  }
};

TEST_F(ServantClosureTest, TheFirstPassReadsTheClosureAndMakesThePassShares) {
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::pass_test) << errmes();
  EXPECT_EQ(way, Next::go_on);
  const ZXINC1& z1 = zxinc1();
  const ZXINC5& z5 = zxinc5();
  // Sizes and start positions: 4 + 1 columns, 4 rows.
  EXPECT_EQ(z1.NCP, (std::vector<int32_t>{4, 3, 1}));
  EXPECT_EQ(z1.COLBF, (std::vector<int32_t>{0, 4, 4}));
  EXPECT_EQ(z1.NEQ[0], 4);
  EXPECT_EQ(z1.CVCNCP, (std::vector<int32_t>{4, 1}));
  EXPECT_EQ((std::vector<int32_t>(z1.BVCNIN.begin(), z1.BVCNIN.end())),
            (std::vector<int32_t>{1, 1, 0}));
  // The closure, the U parameter bit for bit, and the shares of pass 1 of
  // 2: 10 / 2 for the change, 21 % as 10.5 % and 10.5 / 1.105 % after it.
  EXPECT_EQ(closure_counts().TSHOCK, 2);
  EXPECT_EQ(std::bit_cast<int32_t>(kvpf1().u_parameter), std::bit_cast<int32_t>(0.2f));
  EXPECT_EQ(z5.SHOCK[0], 5.0f);
  EXPECT_EQ(z5.SHOCK[1], 10.5f);
  EXPECT_EQ(std::string(z5.SHENV.begin(), z5.SHENV.begin() + 5), "xnsns");
}

TEST_F(ServantClosureTest, RowsAndColumnsBeyondThePlannedOnesStopTheServant) {
  loop_record().MMNROW = 3;
  loop_record().MMNCOL = 4;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::failed);
  EXPECT_EQ(way, Next::failed_callee);
  EXPECT_EQ(errmes().significant(), "E-At least one of MMNROW,MMNCOL is too small");
  const std::string text = terminal_text();
  EXPECT_NE(text.find("(Parameter problem with 'MMNROW'.)"), std::string::npos) << text;
  EXPECT_NE(text.find("(Parameter problem with 'MMNCOL'.)"), std::string::npos) << text;
}

TEST_F(ServantClosureTest, TheMultiStepSolutionsAreInMemoryWhileTheSharesAreMade) {
  // MSTSOL kept on its work file: brought in at the solution length before
  // the shares and written back (and released to one entry) after them.
  KVMEMWF& share = kvmemwf();
  share.MSTSOL.on = true;
  share.MSTSOL.unit = create("run.mst");
  ZXINC5& z5 = zxinc5();
  z5.MBNCOL = 5;
  z5.NMSTSL = 1;
  Status st;
  ZXINC5_ALL_MSTSOL(1, st);
  ASSERT_FALSE(st.failed()) << st;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::pass_test) << errmes();
  EXPECT_TRUE(share.MSTSOL.written);
  EXPECT_EQ(z5.DimMSTSOL, 1);
  // The file holds one slice of the solution's five values.
  QXREW(share.MSTSOL.unit, st);
  std::vector<float> back(5, -1.0f);
  int32_t count = 0;
  RD1R1(share.MSTSOL.unit, 5, back, 1, count, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(count, 5);
  EXPECT_EQ(back, std::vector<float>(5, 0.0f));
}

// A pass of a simulation up to the copy of the solutions; the pass stops
// there as the extra calculation's does.
class PassStepsTest : public RunLoopsTest {
 protected:
  void SetUp() override {
    RunLoopsTest::SetUp();
    at_pass(1, 1, 1);
  }
  // Pass counter `pass` of calculation kmstsl in subinterval ksint.
  static void at_pass(int32_t pass, int32_t kmstsl, int32_t ksint) {
    kvpf1().subinterval = ksint;
    kvpf1().pass = pass;
    kvpf1().calculation = kmstsl;
    loop_record().pass = pass - 1;
    loop_record().extra_calculation = true;
  }
  static Step prepare() {
    Next way = Next::go_on;
    const Step s = pass_preparations(way);
    EXPECT_EQ(s, Step::pass_test) << errmes();
    return s;
  }
  // A model with complementarities in its approximate-run set-up.
  static void complementarities() {
    SetupRecord& r = setup_record();
    r.approx_run = r.approx_run_copy = r.complementarities = true;
  }
};

TEST_F(PassStepsTest, ALaterPassTakesTheLastStepsStateChange) {
  struct Case {
    int32_t pass;
    bool changed, last_changed;
  };
  for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, true}}) {
    at_pass(c.pass, 1, 1);
    cplog9().change_this_step = true;
    cplog9().change_last_step = false;
    prepare();
    EXPECT_EQ(cplog9().change_this_step, c.changed) << c.pass;
    EXPECT_EQ(cplog9().change_last_step, c.last_changed) << c.pass;
  }
}

TEST_F(PassStepsTest, NewtonErrorsOfThePassFollowTheReportSwitches) {
  Status st;
  ZXINC1_ALLVC(3, st);
  ZXINC5_ALL_NEWTERR(4, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC1& z1 = zxinc1();
  z1.NUMVC = 3;
  z1.VCNAM.assign(0, "x");
  z1.VCNAM.assign(1, "$del_Newton");
  z1.VCNAM.assign(2, "y");
  struct Case {
    NEWTRPTLOG report;
    int32_t pass, kmstsl, ksint;
    bool newton, reported;
    char letter;
  };
  const Case cases[] = {
      {{true, false, false, false, false}, 1, 1, 1, false, true, 'y'},   // at the start
      {{true, false, false, false, false}, 1, 1, 2, false, false, 'n'},  // not a later start
      {{false, true, false, false, false}, 1, 1, 2, false, true, 'y'},   // each subinterval
      {{false, true, false, false, false}, 1, 1, 1, false, false, 'n'},
      {{true, true, false, false, false}, 2, 1, 1, false, false, 'n'},   // not a later pass
      {{false, false, true, false, true}, 2, 1, 1, false, true, 'y'},    // after the simulation
      {{false, false, true, false, false}, 2, 1, 1, false, false, 'n'},
      {{false, false, false, true, false}, 3, 2, 1, false, true, 'y'},   // at all stages
      {{false, false, false, false, false}, 2, 1, 1, true, false, 'y'},  // Newton's method
  };
  for (const Case& c : cases) {
    at_pass(c.pass, c.kmstsl, c.ksint);
    delnewtl() = {.newton_variable = true, .report_this_pass = !c.reported};
    newtrptlog() = c.report;
    setup_record().sim.newton = c.newton;
    z1.SMND.assign(3, '?');
    std::fill(zxinc5().NewtErr.begin(), zxinc5().NewtErr.end(), 7.0f);
    prepare();
    EXPECT_EQ(delnewtl().report_this_pass, c.reported) << c.pass << " " << c.ksint;
    EXPECT_EQ(std::string(z1.SMND.begin(), z1.SMND.end()), std::string("?") + c.letter + "?")
        << c.pass << " " << c.ksint;
    EXPECT_EQ(std::vector<float>(zxinc5().NewtErr.begin(), zxinc5().NewtErr.end()),
              std::vector<float>(4, 0.0f));
  }
  // Without the variable the letters stay as they are.
  at_pass(1, 1, 1);
  delnewtl() = {.newton_variable = false, .report_this_pass = false};
  z1.SMND.assign(3, '?');
  prepare();
  EXPECT_EQ(std::string(z1.SMND.begin(), z1.SMND.end()), "???");
}

// With Newton's method every pass of a model with equations takes its
// Newton decision: the preliminary pass gives the usual shocks, the first
// Euler step already adds its correction and plans the corrections after
// it, and a method other than Euler's is refused on the first pass there is.
TEST_F(PassStepsTest, EveryPassOfANewtonRunTakesItsNewtonDecision) {
  struct Case {
    int32_t pass;
    const char* method;
    int32_t planned;  // before the pass
    char mode;
    int32_t planned_after;
    bool refused;
  };
  const Case cases[] = {
      {0, "euler ", 4, 'u', 4, false},  // the preliminary pass
      {1, "euler ", 4, 'c', 6, false},  // step 1: two corrections after it
      {1, "euler ", 1, 'c', 7, false},  // the last step: four more
      {2, "euler ", 4, 'c', 6, false},
      {0, "gragg ", 5, 'u', 5, true},
      {1, "midpt ", 4, 'u', 4, true},   // a run without a preliminary pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pass) + " " + c.method);
    reset_context();
    clear_terminal();
    qxrcon(run_control::output_state) = 'n';
    one_entry_tables();
    at_pass(c.pass, 1, 1);
    kvpf1().calculations = 1;
    SetupRecord& r = setup_record();
    r.head.flags[1] = true;  // flag 2: the model has equations
    r.sim.newton = true;
    r.sim.method = c.method;
    newtl().method_newton = true;
    ctx().part<NEWTC>().word1 = 'c';
    newti() = {.steps_per_euler = 2, .extra_steps_at_end = 4};
    LoopRecord& L = loop_record();
    L.planned_passes = c.planned;
    Next way = Next::go_on;
    const Step s = pass_preparations(way);
    EXPECT_EQ(L.newton_mode.letter, c.mode);
    EXPECT_EQ(L.planned_passes, c.planned_after);
    if (c.refused) {
      EXPECT_EQ(s, Step::failed);
      EXPECT_EQ(way, Next::failed_callee);
      EXPECT_EQ(errmes().significant(), "E - Newton solution needs Euler method");
      EXPECT_TRUE(test::has_line(test::trimmed(terminal_lines()),
                                 "  For Newton solution, you must select Newton's  method or "
                                 "Euler's method."))
          << terminal_text();
    } else {
      EXPECT_EQ(s, Step::pass_test) << errmes();
    }
  }
}

TEST_F(PassStepsTest, TheFirstPassOfAComplementarityRunMarksTheVariablesItMoves) {
  Status st;
  ZXINC1_ALLVC(4, st);
  ZXINC1_ALLCVC(3, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC1& z1 = zxinc1();
  z1.NUMVC = 4;
  z1.VCSTAT = {'c', 'b', 'c', 'c'};
  z1.ENDCMP = {0, 3, 0};  // of the condensed variables 1, 3 and 4
  z1.SHCOMP = {2, 0, 0};
  complementarities();
  struct Case {
    int32_t pass, kmstsl, ksint;
    bool accurate, no_accurate_run;
    const char* letters;
  };
  const Case cases[] = {
      {1, 1, 2, false, false, "ynyn"},  // a later subinterval
      {1, 1, 1, true, false, "ynyn"},   // the accurate run
      {1, 1, 1, true, true, "????"},
      {1, 1, 1, false, false, "????"},  // the approximate run's first pass of the run
      {2, 1, 2, false, false, "????"},
      {1, 2, 2, false, false, "????"},
  };
  for (const Case& c : cases) {
    at_pass(c.pass, c.kmstsl, c.ksint);
    cplog1().accurate_run = c.accurate;
    cplog7() = c.no_accurate_run;
    z1.SMND.assign(4, '?');
    prepare();
    EXPECT_EQ(std::string(z1.SMND.begin(), z1.SMND.end()), c.letters)
        << c.pass << " " << c.kmstsl << " " << c.ksint << " " << c.accurate;
  }
}

TEST_F(PassStepsTest, AComplementarityRunWithSubtotalsCopiesTheApproximateSolutions) {
  // NMSTSL 1, calculation 2: the copy is due and the pass ends after it.
  struct Case {
    bool complementarities, cplog8;
    int32_t kvsubt1, nsubto;
    bool approximate, copy;
    const char* status;
  };
  const Case cases[] = {
      {false, true, 2, 2, false, true, ""},  // no complementarities: the copy of NMSTSL 1
      {true, false, 2, 2, false, true, ""},  // the subtotals on the accurate run
      {true, true, 0, 0, false, true, ""},   // no subtotals
      {true, true, 2, 2, true, true, ""},    // the approximate run copies
      {true, true, 2, 0, false, false, ""},  // the accurate run does not
      {true, true, 2, 1, true, false, "E-Expect NSUBTO=NSUBTOAC here"},
  };
  for (const Case& c : cases) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    at_pass(1, 2, 1);
    loop_record().extra_calculation = false;
    kvpf1().calculations = 1;
    SetupRecord& r = setup_record();
    r.approx_run = r.approx_run_copy = r.complementarities = c.complementarities;
    cplog8() = c.cplog8;
    kvsubt1() = c.kvsubt1;
    zxinc5().NSUBTO = c.nsubto;
    cplog1().approximate_run = c.approximate;
    cplog1().accurate_run = !c.approximate;
    Next way = Next::go_on;
    const Step s = pass_preparations(way);
    if (*c.status != 0) {
      EXPECT_EQ(s, Step::failed);
      EXPECT_EQ(way, Next::internal_error);
      EXPECT_EQ(errmes().significant(), c.status);
      continue;
    }
    EXPECT_EQ(s, Step::pass_test) << errmes();
    EXPECT_EQ(loop_record().copy_solutions, c.copy) << c.complementarities << c.cplog8 << c.kvsubt1;
  }
}

TEST_F(RunLoopsTest, TheRunThatDoesTheSubtotalsGetsThemBackAtTheSubintervalHead) {
  struct Case {
    bool cplog8, approximate, accurate;
    int32_t nsubto;
    bool files;
  };
  const Case cases[] = {
      {false, false, true, 2, true},   // subtotals on the accurate run, which is under way
      {true, true, false, 2, true},    // on the approximate run, under way
      {true, false, true, 0, false},   // on the approximate run, the accurate one under way
      {false, true, false, 0, false},  // on the accurate run, the approximate one under way
      {false, false, false, 5, false}, // no complementarity run: left alone
  };
  for (const Case& c : cases) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    kvpf1().subintervals = 1;
    cplog8() = c.cplog8;
    cplog1().accurate_run = c.accurate;
    cplog1().approximate_run = c.approximate;
    kvsubt1() = 2;
    zxinc5().NSUBTO = 5;
    setup_record().pns_open_at_setup = setup_record().ens_open_at_setup = true;
    Next way = Next::go_on;
    EXPECT_EQ(subinterval_head(way), Step::go_on) << errmes();
    EXPECT_EQ(zxinc5().NSUBTO, c.nsubto) << c.cplog8 << c.approximate << c.accurate;
    EXPECT_EQ(kvlg1().pns_open, c.files) << c.cplog8 << c.approximate << c.accurate;
    EXPECT_EQ(kvlg1().ens_open, c.files) << c.cplog8 << c.approximate << c.accurate;
  }
}

// A run that starts from existing Equations and BCV files: the preliminary
// pass takes the sets, subsets and element names from the BCV file.
class BcvStartTest : public test::ArrayFileTest {
 protected:
  void SetUp() override {
    ArrayFileTest::SetUp();
    // The model's tables: two sets and one subset, an element store of one
    // name (a model whose sets the BCV file outgrew).
    Status st;
    ZXINC5_ALLST('p', 2, st);
    ZXINC5_ALLSS('p', 1, st);
    ZXINC3_ALLEL('p', 1, st);
    ZXINC1_ALLCS(1, st);
    ZXINC1_ALLVC(1, st);
    ASSERT_FALSE(st.failed()) << st;
    zxinc5().NUMST = 2;
    zxinc5().NUMSS = 1;
    kvpf1().subinterval = 1;
    kvpf1().pass = 0;  // the preliminary pass
    kvpf1().calculation = 1;
    kvpf1().existing_equations_and_bcv = true;
    setup_record().subinterval_entries = 1;
    loop_record().pass = -1;
  }
  void write(const test::BcvFile& f) {
    const int32_t unit = create("model.bcv");
    Status st;
    test::write_bcv_file(unit, f, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    kvun1().bcvun = open_old("model.bcv");
  }
};

TEST_F(BcvStartTest, ThePreliminaryPassReadsTheSetsAndGoesOnToThePlanning) {
  write(test::typical_bcv());
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::planning) << errmes() << terminal_text();
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.MMNST, 3);
  EXPECT_EQ(z.NUMST, 3);
  EXPECT_EQ(z.SSZ, (std::vector<int32_t>{3, 2, 2}));
  EXPECT_EQ(z.SZUB, (std::vector<int32_t>{3, 2, 2}));  // the bounds became the sizes
  EXPECT_EQ(z.STIST, (std::vector<int32_t>{0, 4, 0}));
  EXPECT_EQ(std::string(z.STTP.begin(), z.STTP.end()), "nin");
  EXPECT_EQ(std::string(z.STELST.begin(), z.STELST.end()), "kku");
  EXPECT_EQ(std::string(z.STNM[1]), test::pad("T", 12));
  EXPECT_EQ(z.MMNSS, 2);
  EXPECT_EQ(z.NUMSS, 2);
  EXPECT_EQ(z.SSLTSN, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(z.SSBGSN, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(z.SSMPST, (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(kvtpsi().NSSMP, 4);
  const ZXINC6& maps = zxinc6();
  EXPECT_EQ(maps.DSSMP, 4);
  EXPECT_EQ(std::vector<int32_t>(maps.SSMP.begin(), maps.SSMP.end()),
            (std::vector<int32_t>{1, 3, 2, 2}));
  const ZXINC3& e = zxinc3();
  EXPECT_EQ(e.MMEL, 5);
  EXPECT_EQ(z.ELAD[0], 1);
  EXPECT_EQ(z.ELAD[1], 4);
  EXPECT_EQ(std::string(e.STEL[2]), test::pad("a3", 12));
  EXPECT_EQ(std::string(e.STEL[4]), test::pad("t[5]", 12));
  EXPECT_EQ(qxrcon(run_control::echo_headers), 'y');  // the preliminary pass echoes its headers
}

TEST_F(BcvStartTest, AFileWithFewerSetsThanTheModelStopsTheRun) {
  write(test::typical_bcv());
  zxinc5().NUMST = 4;
  ZXINC5_ALLST('d', 4, errmes());
  zxinc5().NUMST = 4;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::failed);
  EXPECT_EQ(way, Next::failed_callee);
  EXPECT_EQ(errmes().significant(), "E-Incompatible BCV file");
  EXPECT_TRUE(
      test::has_line(terminal_lines(), "  The BCV file has 3 sets but the model has 4."))
      << terminal_text();
}

TEST_F(BcvStartTest, SetsAlreadyMadeByAPreliminaryPassAreNotReadAgain) {
  write(test::typical_bcv());
  kvprei().done = true;
  Next way = Next::go_on;
  EXPECT_EQ(pass_preparations(way), Step::planning) << errmes();
  EXPECT_EQ(zxinc5().NUMST, 2);
  EXPECT_EQ(zxinc5().MMNST, 2);
  EXPECT_EQ(kvtpsi().NSSMP, 0);
}

// A pass body whose statement routine does nothing: the checks after it.
class PassBodyTest : public RunLoopsTest {
 protected:
  void SetUp() override {
    RunLoopsTest::SetUp();
    model_routines().statement_routine = [](int32_t, bool, DataStatementRun&, Status&) {};
  }
};

TEST_F(PassBodyTest, ACoefficientOutOfRangeIsAnOwnError) {
  loop_record().range_ok = false;
  Next way = Next::go_on;
  EXPECT_EQ(pass_body(false, way), Step::failed);
  EXPECT_EQ(way, Next::own_error);
  EXPECT_EQ(errmes().significant(), "E-Coeff out of range");
  EXPECT_TRUE(test::has_line(
      terminal_lines(), "  Values of at least one coefficient are not in the required range."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  (See the earlier message.)"));
}

TEST_F(PassBodyTest, TheFirstPassWithEquationsExpectsSzendn) {
  setup_record().head.flags[1] = true;  // flag 2: the model has equations
  loop_record().FSTPAS = true;
  Next way = Next::go_on;
  EXPECT_EQ(pass_body(false, way), Step::failed);
  EXPECT_EQ(way, Next::internal_error);
  EXPECT_EQ(errmes().significant(), "E-Expect SZENDN  true");
}

TEST_F(PassBodyTest, ThePreliminaryPassGoesOnToThePlanningAndOtherPassesToTheTest) {
  Next way = Next::go_on;
  kvprei().running = true;
  EXPECT_EQ(pass_body(false, way), Step::planning);
  kvprei().running = false;
  EXPECT_EQ(pass_body(false, way), Step::pass_test);
  EXPECT_EQ(way, Next::go_on);
}

// The extra statements after the model's: the stored actions of the EXS
// file, read from its start on every pass.
class ExtraLoopTest : public PassBodyTest {
 protected:
  void SetUp() override {
    PassBodyTest::SetUp();
    double_the_executor();
  }
  // A read, write or display that reads its record and notes the values
  // it was handed.
  void double_the_executor() {
    setup_record().extra_actions = true;
    extra_action_executors().read_write_display =
        [this](std::string_view, int32_t unit, ExtraActionRun& run, bool&, int32_t&, Status& s) {
          int32_t n = 0;
          if (io::read_record(unit, {io::bytes_into(n)}) != 0) s.set("E-double could not read");
          handed_over = run.data;
          ++actions;
        };
  }
  // An EXS file of these records on a new unit, rewound, in kvun1().exsun.
  void exs_file(const std::vector<std::string>& codes) {
    Status st;
    int32_t unit = 0;
    std::string desc = "EXSUN ";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    ASSERT_EQ(io::open(unit, (temp_dir() / "run.exs").string(), how), 0);
    const int32_t number = 7;
    for (const std::string& code : codes) {
      ASSERT_EQ(io::write_record(unit, {io::bytes_of("    "), io::bytes_of(code)}), 0);
      if (code == "3t") {
        ASSERT_EQ(io::write_record(unit, {io::bytes_of(number)}), 0);
      }
    }
    ASSERT_EQ(io::rewind(unit), 0);
    kvun1().exsun = unit;
  }
  int run_to_exit(Next& way) {
    const std::optional<int> code = exit_code_of([&way] {
      if (pass_body(false, way) == Step::failed) main_program_fatal(way);
    });
    return code.value_or(-1);
  }
  const DataStatementRun* handed_over = nullptr;
  int actions = 0;
};

TEST_F(ExtraLoopTest, EveryPassReadsTheFileFromItsStartWithThePasssValues) {
  exs_file({"3t", "3t", "dn"});
  Next way = Next::go_on;
  EXPECT_EQ(pass_body(false, way), Step::pass_test) << errmes();
  EXPECT_EQ(pass_body(false, way), Step::pass_test) << errmes();
  EXPECT_EQ(actions, 4);
  EXPECT_EQ(handed_over, &loop_record().run);
}

TEST_F(ExtraLoopTest, TheEndOfTheFileOrAnUnknownCodeStopsTheRun) {
  struct Case {
    std::vector<std::string> codes;
    const char* status;
    int exit_code;
  };
  const std::vector<Case> cases = {{{"3t"}, "E--END OF FILE DURING READ", 1},
                                   {{"3t", "xx"}, "E-Unexpected ThisACTP on extra (EXS) file", 4}};
  for (const Case& c : cases) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    test::set_start_defaults();
    qxrcon(run_control::output_state) = 'n';
    main_program_initial_values();
    double_the_executor();
    clear_terminal();
    exs_file(c.codes);
    Next way = Next::go_on;
    EXPECT_EQ(run_to_exit(way), c.exit_code) << terminal_text();
    EXPECT_EQ(errmes().significant(), c.status) << terminal_text();
    EXPECT_TRUE(test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
  }
}

TEST_F(RunLoopsTest, AModelWithoutEquationsGetsEveryStoreAtOneEntry) {
  one_entry_tables();
  kvprei().running = true;
  kvtpri().counted = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  const ZXINC5& z = zxinc5();
  // Without an equation system its row and column stores are skipped; the
  // others allocate one entry.
  EXPECT_EQ(z.DimMNR, 0);
  EXPECT_EQ(z.DimMNC, 0);
  EXPECT_EQ(z.DimBNC, 1);
  EXPECT_EQ(z.DimSOL1, 1);
  EXPECT_EQ(z.DimLSTSOL, 1);
  EXPECT_EQ(z.DimMSTSOL, 1);
  EXPECT_EQ(z.DimLEVRES, 1);
  EXPECT_EQ(z.DimSRW, 1);
  EXPECT_EQ(z.DimFGA, 1);
  EXPECT_EQ(z.DimMV, 1);
  EXPECT_EQ(z.DimSIM1, 17);  // 10 n + 7
  EXPECT_EQ(z.DimSCAL, 1);
  // One memory report, without sparse-LU arrays.
  int reports = 0;
  for (const std::string& l : test::trimmed(terminal_lines()))
    if (l.find("Total memory currently used for all arrays is approximately") != std::string::npos)
      ++reports;
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(loop_record().lu_planned);
}

// An equation system (here for an SVI file) and a simulation without a
// single row: the row stores still get one entry, CUMCOL max(1, 0 + 1)
// and the residual work array max(1, 5 x 0), and no row count reaches
// them below one.  (Closure statements would have the shock work file
// written, which a model without variables cannot have.)
TEST_F(RunLoopsTest, NoRowsStillAllocateOneEntryOfEachRowStore) {
  one_entry_tables();
  Status st;
  QXSCMP(st);
  ZXINC7_ALLUCM('p', 1, st);  // the updated values' store, released here
  ASSERT_FALSE(st.failed()) << st;
  setup_record().doing_simulation = true;
  setup_record().sim.WRSVI = true;
  kvprei().running = true;
  kvtpri().counted = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  EXPECT_EQ(loop_record().MMNROW, 0);
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.DimMNR, 1);
  EXPECT_EQ(z.DimSRW, 1);
}

TEST_F(RunLoopsTest, MemorySharingReleasesTheCoefficientsThenAllocatesThemAgain) {
  static std::vector<std::string>* calls = nullptr;
  std::vector<std::string> log;
  calls = &log;
  model_routines().release_all = [](Status&) { calls->push_back("SSDAAC"); };
  model_routines().allocate_all = [](int32_t, std::span<const char>, const SetTableView&,
                                     Status&) { calls->push_back("SSALAC"); };
  one_entry_tables();
  kvmemwf().CSSHM = true;
  kvprei().running = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  EXPECT_EQ(log, (std::vector<std::string>{"SSDAAC", "SSALAC"}));
}

TEST_F(RunLoopsTest, AModelWithEquationsCountsTheComponentsOfItsVariables) {
  // Sets of 3 and 4 elements; v1(s1,s2), v2 a scalar, v3(s2) not counted.
  one_entry_tables(1, 3);
  Status st;
  ZXINC5_ALLST('d', 2, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC5& z5 = zxinc5();
  z5.NUMST = 2;
  z5.SSZ = {3, 4};
  ZXINC1& z1 = zxinc1();
  z1.NUMVC = 3;
  z1.VCNIND = {2, 0, 1, 0};
  z1.VCSTNP = {1, 3, 3, 0};
  z1.VCSTN = {1, 2, 2};
  z1.VCPGCH = {'y', 'y', 'n'};
  z1.VCSTAT = {'o', 'o', 'o'};
  setup_record().head.flags[1] = true;  // flag 2: the model has equations
  kvprei().running = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  EXPECT_EQ(z1.NCP, (std::vector<int32_t>{12, 1, 0}));
}

TEST_F(RunLoopsTest, ASimulationWithLevelsCountsTheLevelsValuesKept) {
  // Condensed v1 (12 components, levels kept), backsolved v2 (5, levels
  // kept), condensed v3 (7, no levels), omitted v4 (9, levels).
  one_entry_tables(1, 4);
  Status st;
  ZXINC1_ALLBVC(3, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC1& z1 = zxinc1();
  z1.NUMVC = 4;
  z1.NCP = {12, 5, 7, 9};
  z1.VCSTAT = {'c', 'b', 'c', 'o'};
  z1.VCLEV = {1, 1, 0, 1};
  z1.NUMBVC = 3;
  z1.VCLVC1.assign(3, '?');
  setup_record().doing_simulation = true;
  ctx().part<DOLEVL>().word1 = true;
  kvprei().running = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  EXPECT_EQ(zxinc5().TLVAL, 17);
  EXPECT_EQ(std::string(z1.VCLVC1.begin(), z1.VCLVC1.end()), "yyn");
}

// A simulation with closure statements: after the preliminary pass the
// storage planning writes the shock work file from them, rewound for the
// closure reader.  p(REG) and the scalar q are condensed; the equation
// e(REG) gives 3 rows, as many as p has components.
TEST_F(RunLoopsTest, ASimulationWritesItsShockWorkFileFromTheClosureStatements) {
  test::set_start_defaults();
  one_entry_tables(1, 2);
  Status st;
  QXSCMP(st);
  ZXINC1_ALLCVC(2, st);
  ZXINC1_ALLBVC(2, st);
  ASSERT_FALSE(st.failed()) << st;
  ZXINC5& z5 = zxinc5();
  z5.NUMST = 1;
  z5.SSZ = {3};
  ZXINC1& z1 = zxinc1();
  z1.NUMVC = 2;
  z1.VCNAM.assign(0, "p");
  z1.VCNAM.assign(1, "q");
  z1.VCNIND = {1, 0, 0};
  z1.VCSTNP = {1, 2, 2};
  z1.VCSTN = {1};
  z1.VCPGCH = {'y', 'y'};
  z1.VCSTAT = {'c', 'c'};
  z1.NUMCVC = 2;
  z1.NUMBVC = 2;
  z1.EQNIND = {1};
  z1.EQSTNP = {1};
  z1.EQSTN = {1};
  z1.EQPGCH = {'y'};
  z1.EQSTAT = {'c'};
  setup_record().head.NUMEQ = 1;
  setup_record().head.flags[1] = true;  // flag 2: the model has equations
  setup_record().doing_simulation = true;
  setup_record().decisions.closure = true;
  test::put_statements({"exogenous q ;", "rest endogenous ;", "shock q = 5 ;"});
  std::string desc = "SWKUN ";
  QXUNI2("new", kvun1().swkun, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(kvun1().swkun, (temp_dir() / "run.swk").string(), how), 0);
  QXBAS1_SETQXISHAFILE(kvun1().swkun, true, st);
  kvprei().running = true;
  Next way = Next::go_on;
  EXPECT_EQ(storage_planning(way), Step::pass_test) << errmes() << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  (The closure has 1 exogenous and 3 endogenous components; 1 shocked.)"))
      << terminal_text();
  float u_parameter = 0.0f;
  KVRESL(kvun1().swkun, u_parameter, st);
  ASSERT_FALSE(st.failed()) << st << terminal_text();
  EXPECT_EQ(z1.CVCNCP, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(z1.EXCMP, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(z1.ENDCMP, (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(z1.SHCOMP, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(closure_counts().TSHOCK, 1);
  EXPECT_EQ(z5.SHOCK[0], 5.0f);
}

TEST_F(RunLoopsTest, ARestartAllocatesWhatIsNotAllocatedAndChecksTheEquationsFile) {
  static std::vector<std::string>* calls = nullptr;
  std::vector<std::string> log;
  calls = &log;
  struct Case {
    int32_t rows;
    Step step;
  };
  for (const Case c : {Case{1, Step::failed}, Case{0, Step::pass_test}}) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    log.clear();
    clear_terminal();
    one_entry_tables(2);
    ZXINC1& z1 = zxinc1();
    z1.NUMCS = 2;
    z1.CSTP[0] = z1.CSTP[1] = 'r';
    z1.CSPOSTSIM[0] = z1.CSPOSTSIM[1] = 'n';
    kvprei().running = true;
    kvpf1().existing_equations_and_bcv = true;
    ModelRoutines& model = model_routines();
    model.allocated = [](int32_t cs, Status&) { return cs == 1; };
    model.allocate_one = [](int32_t cs, const SetTableView&, Status&) {
      calls->push_back("SSAL1C " + std::to_string(cs));
    };
    loop_calls().RDNEQ = [c](int32_t, bool, std::string_view, ModelSizes& sizes,
                             EquationSizes& eq, Status&) {
      sizes.nvars = 0;
      eq.nrows = c.rows;  // the model has no rows
      eq.nonzeros = 12;
      eq.column_pointers = 0;
    };
    Next way = Next::go_on;
    EXPECT_EQ(storage_planning(way), c.step) << errmes() << terminal_text();
    EXPECT_EQ(log, (std::vector<std::string>{"SSAL1C 2"}));
    if (c.step == Step::failed) {
      EXPECT_EQ(way, Next::own_error);
      EXPECT_EQ(errmes().significant(), "E-Eq file not compatible with Auxiliary files");
      EXPECT_TRUE(
          test::has_line(terminal_lines(), "  Is count mismatch between some features of the"));
      EXPECT_FALSE(kvmnz().allocated);
    } else {
      // Without a simulation the sparse-LU arrays get the stored count.
      EXPECT_EQ(kvmnz().MMNZ, 12);
      EXPECT_EQ(kvmnz().MMNZ1, 12);
      EXPECT_EQ(ctx().part<PLNZ2>().MINNZ, 12);
      EXPECT_TRUE(loop_record().lu_planned);
    }
  }
}

// The end of the run with the shock/solution check report.
class EndOfRunTest : public RunLoopsTest {
 protected:
  void SetUp() override {
    RunLoopsTest::SetUp();
    prepare();
  }
  // The state start-up and the main program's starting values leave.
  void prepare() {
    test::set_start_defaults();
    qxrcon(run_control::output_state) = 'n';
    main_program_initial_values();
  }
  void problem(int32_t count) {
    SHSOLCHECK1& c = ctx().part<SHSOLCHECK1>();
    c.problem = true;
    c.error_size = 0.5f;
    c.count = count;
    ctx().part<SHSOLCHECK2>().lines.assign(1, "The shock to x was not reproduced.");
  }
  int run_to_exit() {
    const std::optional<int> code = exit_code_of([] {
      const Next next = main_program_end_of_run();
      main_program_fatal(next);
    });
    EXPECT_TRUE(code.has_value()) << terminal_text();
    return code.value_or(-1);
  }
};

TEST_F(EndOfRunTest, ACheckProblemIsFatalUnlessDebugOption30SuppressesIt) {
  struct Case {
    int32_t debug30;
    int32_t count;
    int exit_code;
    bool total_line;
  };
  const Case cases[] = {{0, 1, 4, false}, {1, 1, 0, false}, {1, 3, 0, true}};
  for (const Case& c : cases) {
    reset_context();
    clear_terminal();
    prepare();
    debg(30) = c.debug30;
    problem(c.count);
    EXPECT_EQ(run_to_exit(), c.exit_code) << c.debug30 << terminal_text();
    const std::vector<std::string> lines = test::trimmed(terminal_lines());
    EXPECT_TRUE(test::has_line(lines, " The shock to x was not reproduced."));
    EXPECT_TRUE(test::has_line(lines, "  [Size of error is 5.00000000E-01.]"));
    EXPECT_TRUE(
        test::has_line(lines, " Sorry, the above probably indicates a bug in this program."));
    EXPECT_EQ(test::has_line(lines, " There were a total of 3 such errors during the run."),
              c.total_line);
    EXPECT_EQ(test::has_line(lines, "  [Suppress the associated fatal error.]"), c.debug30 != 0);
  }
}

// More than 100 warnings about equations not satisfied accurately end a
// simulation with an error once every report is written; the switch
// kvpf1().warn_equations_solved leaves the summary out.
TEST_F(EndOfRunTest, TooManyPoorlySatisfiedEquationsEndTheRunWithAnError) {
  struct Case {
    int32_t warnings;
    bool summary_wanted;
    bool check_problem;  // a shock/solution check problem, suppressed
    int exit_code;
  };
  const Case cases[] = {
      {100, true, false, 0},
      {101, true, false, 1},
      {101, true, true, 1},   // the check report still comes before the stop
      {101, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warnings);
    reset_context();
    clear_terminal();
    prepare();
    main_program().doing_simulation = true;
    kvpf1().warn_equations_solved = c.summary_wanted;
    plwens().word1 = c.warnings;
    if (c.check_problem) {
      debg(30) = 1;
      problem(1);
    }
    EXPECT_EQ(run_to_exit(), c.exit_code) << terminal_text();
    const std::vector<std::string> lines = test::trimmed(terminal_lines());
    EXPECT_EQ(test::has_line(lines, "  %%WARNING. There have been " + std::to_string(c.warnings) +
                                        " warnings about"),
              c.summary_wanted);
    EXPECT_EQ(test::has_line(lines, "    warnings, this program is ending with a fatal error."),
              c.exit_code == 1);
    EXPECT_EQ(test::has_line(lines, "    since it is possible (even likely) they are not meaningful."),
              c.exit_code == 1);
    EXPECT_EQ(test::has_line(lines, "  (The program terminated with an error.)"), c.exit_code == 1);
    EXPECT_EQ(test::has_line(lines, "  [Suppress the associated fatal error.]"), c.check_problem);
  }
}

TEST_F(EndOfRunTest, ARunWithoutASimulationWritesNoSparseLuOrMemoryLines) {
  EXPECT_EQ(run_to_exit(), 0);
  for (const std::string& l : test::trimmed(terminal_lines())) {
    EXPECT_EQ(l.find("MMNZ"), std::string::npos) << l;
    EXPECT_EQ(l.find("most memory"), std::string::npos) << l;
  }
}

TEST_F(EndOfRunTest, WithoutMa48TheMinimumOfTheThirdArrayIsThatOfTheSecond) {
  setup_record().doing_simulation = true;
  run_options().use_ma48 = false;
  PLNZ2& minimum = ctx().part<PLNZ2>();
  minimum.MINNZ = 10;
  minimum.MINNZ1 = 20;
  minimum.MINNZ2 = 5;
  run_to_exit();
  EXPECT_TRUE(test::has_line(test::trimmed(terminal_lines()), "    MMNZ=10, MMNZ1=20, MMNZ2=20.)"))
      << terminal_text();
}

}  // namespace
}  // namespace morvick
