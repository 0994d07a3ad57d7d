// The Command file's option statements (KVOPCF) and its debug statement
// (CMDBOP): echoes, settings, derived values and refusals.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/display_options.h"
#include "cmdfile/option_statements.h"
#include "cmdfile/run_options.h"
#include "runenv/duplicate_headers.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "runenv/file_open.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {
namespace {

// Puts Command file statements through KVOPCF, and debug statements through CMDBOP, then checks
// the terminal lines, the settings and the returned status. The settings live in records shared by
// the whole run, such as run_options(), kvpf1() and kvchel(), so each table of cases calls
// restart() before every case. For KVOPCF, starting_values() must follow, and changes special to a
// case come after both. apply() then reads the statements, clears the terminal and runs KVOPCF,
// which leaves only that routine's output for out() to return.
RunOptions& opt() { return run_options(); }
// Lets echoes be compared whatever their indentation: " [Sharing memory.]" and "  [Sharing
// memory.]" both become "[Sharing memory.]". A line of blanks gives an empty string.
std::string without_margin(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// Holds the starting state and the inputs for one test. starting_values() does not reset inputs,
// so a change to them lasts until the test ends.
class OptionStatementsTest : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    starting_values();
  }
  // The values the main program and the options menu give the settings.
  void starting_values() {
    // Runs first because the assignments below must have the last word on the values they set.
    set_start_defaults();
    kvpf1().report_cpu_times = false;
    kvpf1().reuse_pivots = kvpf1().iterative_refinement = kvpf1().warn_equations_solved = true;
    // The four letters are changed separately: from "wynn", "check-on-read elements = warn" gives
    // "wwnn" by changing the second, and "check-on-read exact = yes" sets the fourth. KVOPCF then
    // turns a 'y' in the first three into 'f', but leaves a 'y' in the fourth.
    kvchel().letter = {'w', 'y', 'n', 'n'};
    newtrptlog() = {.at_start = true};
    cplog5() = cplog6() = cplog8() = true;
    cplog7() = false;
    kvincf() = KVINCF{true, 0.0f};
    Status st;
    // Log state is kept apart from the run options, so it has to be put back as well; otherwise a
    // log opened by one case could make KVOPCF refuse the log statement of the next.
    QXSLOG(false, 0, 'n', st);
    run_options().temporary_log = false;
  }
  // Reads the lines, clears the terminal, runs KVOPCF.
  Status apply(const std::vector<std::string>& lines, std::string_view caller = "kv") {
    // A reading error is reported here but does not stop the test. The status is then made new, so
    // what apply() returns comes from KVOPCF alone, and the terminal is cleared so that echoes
    // from reading are not taken for its output.
    Status st = read_lines(lines);
    EXPECT_TRUE(st.blank()) << st;
    clear_terminal();
    st = Status();
    KVOPCF(caller, inputs, run_options(), store(), st);
    return st;
  }
  std::vector<std::string> out() const { return nonblank(terminal_lines()); }
  // The program's name, no servants given on the command line, and a servant count of 0.
  OptionInputs inputs{"MORVICK test program", false, 0};
};

TEST_F(OptionStatementsTest, WithoutStatementsOnlyTheDerivedValuesChange) {
  // These settings are chosen to differ from what KVOPCF should derive, so each expectation below
  // proves a change. For example, "yyyy" has to become "fffy", and the unknown order "xyz" has to
  // fall back to "row".
  kvchel().letter = {'y', 'y', 'y', 'y'};
  run_options().terminal_order = "xyz";
  run_options().terminal_writes_all_steps = true;
  run_options().cp_approx_run = false;
  run_options().approx_as_subtotal = 'l';
  // This statement sets no option, so KVOPCF should print nothing and only work out the derived
  // values.
  const Status st = apply({"auxiliary files = morvick ;"});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(out().empty()) << terminal_text();
  EXPECT_EQ(kvbas1().assertion_mode, 'y');
  EXPECT_EQ(std::string(kvchel().letter.data(), 4), "fffy");
  EXPECT_EQ(run_options().terminal_order, "row");
  // Writing to the terminal at all steps brings displays at all steps with it, although no DWS
  // statement was given.
  EXPECT_TRUE(run_options().displays_all_steps);
  // With cp_approx_run false there is no approximate run to take subtotals from: cplog8, true at
  // the start, goes off, and approx_as_subtotal is blanked on the next check.
  EXPECT_FALSE(cplog8());
  EXPECT_EQ(run_options().approx_as_subtotal, ' ');
  EXPECT_FALSE(ctx().part<MSLAVE>().master);

  // The no-assertions flag gives assertion mode 'n'; servants named on the
  // command line make the run a master without looking at the statement.
  restart();
  starting_values();
  run_options().no_assertions = true;
  // Must be set after the first apply(), which expects a run that is not a master.
  inputs.servants_from_command_line = true;
  inputs.servants = 2;
  // The statement asks for 1 servant and the command line for 2. The command line wins, and the
  // exact comparison of the output below also proves that the statement is not echoed.
  EXPECT_TRUE(apply({"servants = 1 ;"}).blank());
  EXPECT_EQ(kvbas1().assertion_mode, 'n');
  EXPECT_EQ(out(), std::vector<std::string>{" [Will be master with 2 servants (from command line)]"});
  EXPECT_TRUE(ctx().part<MSLAVE>().master);
  // A count from the command line goes into element 0. The "servants = 2" case in the next test
  // finds its count in element 1, so the two sources must not be mixed up.
  EXPECT_EQ(ctx().part<MSLAVE>().servant_counts[0], 2);
}

// Each statement's echo and setting, grouped by the steps that read them.
TEST_F(OptionStatementsTest, EachStatementEchoesAndSets) {
  // An empty echo demands that nothing at all is printed. The set function is called after KVOPCF
  // has run, so it sees the new settings and not those at the time the table was built.
  struct Case {
    std::string statement;
    std::string echo;
    std::function<bool()> set;
  };
  // Several settings are stored the opposite way to their statement: "NIR = yes" makes
  // iterative_refinement false, and "IZ1 = no" makes keep_zero_step1 true. One statement may also
  // set more than one value, as DWS does for displays and writes. The value 0.9 is echoed as
  // 8.99999976E-01 because it is held in single precision, and the check compares with 0.9f for
  // the same reason.
  const std::vector<Case> cases = {
      // simulation and the first switches
      {"simulation = no ;", " (Not doing a simulation.)", [] { return opt().not_doing_simulation; }},
      {"simulation = yes ;", " (Doing a simulation.)", [] { return !opt().not_doing_simulation; }},
      {"simulation = analyse-closure ;", " (Creating SLC and SL4 files for closure analysis.)",
       [] { return ctx().part<KVCLOSPLUSZEROS>().word1 && !opt().not_doing_simulation; }},
      {"simulation = policy-closure-analyse ;",
       " (Creating SLC and SL4 files for analysis of Policy closure.)",
       [] { return ctx().part<KVANALPOLCLOSURE>().word1; }},
      {"NIR = yes ;", " (Not doing iterative refinement of solutions.)",
       [] { return !kvpf1().iterative_refinement; }},
      {"NIR = no ;", " (Doing iterative refinement of solutions.)",
       [] { return kvpf1().iterative_refinement; }},
      {"CPU = yes ;", " (Reporting CPU times.)", [] { return kvpf1().report_cpu_times; }},
      {"EAA = yes ;", " (Echoing all activity.)", [] { return opt().eaa == 'y'; }},
      {"EAA = no ;", " (Not echoing all activity.)", [] { return opt().eaa == 'n'; }},
      // the second group
      {"NRP = yes ;", " (Not reusing pivots.)", [] { return !kvpf1().reuse_pivots; }},
      {"NWE = yes ;", " (Not warning how well equations are solved.)",
       [] { return !kvpf1().warn_equations_solved; }},
      {"IZ1 = no ;", " (Not ignoring zero coefficients on step 1.)", [] { return opt().keep_zero_step1; }},
      {"IZ1 = yes ;", " (Ignoring zero coefficients on step 1.)", [] { return !opt().keep_zero_step1; }},
      {"KZ2 = yes ;", " (Keeping zero coefficients on steps 2,3 etc.)", [] { return opt().keep_zero_later; }},
      {"DWS = yes ;", " (Doing displays and writes to terminal at all steps.)",
       [] { return opt().displays_all_steps && opt().terminal_writes_all_steps; }},
      {"TWC = yes ;", " (Writes to the terminal will be in column order.)",
       [] { return opt().terminal_order == "col"; }},
      {"NEQ = yes ;", " (Doing no equations.)", [] { return opt().no_equations; }},
      {"NDS = yes ;", " (Doing no displays.)", [] { return opt().no_displays; }},
      {"NWR = yes ;", " (Doing no writes.)", [] { return opt().no_writes; }},
      {"NUD = yes ;", " (Not doing the final updates.)", [] { return opt().no_final_updates; }},
      {"NAS = yes ;", " (Doing no assertions.)",
       [] { return opt().no_assertions && kvbas1().assertion_mode == 'n'; }},
      // assertions, RQF, display settings
      {"assertions = warn ;", " (Will only warn about assertion failures.)",
       [] { return !opt().no_assertions && kvbas1().assertion_mode == 'w'; }},
      {"assertions = no ;", " (Will ignore any assertion failures.)",
       [] { return opt().no_assertions && kvbas1().assertion_mode == 'n'; }},
      {"RQF = 5 ;", " (Requiring 5 figures accuracy.)", [] { return opt().required_figures == 5; }},
      {"display width = 70 ;", " (Display file width set to 70.)", [] { return kvdspi().DSPWID == 70; }},
      {"display width = 200 ;", " (Display file width set to 200.)", [] { return kvdspi().DSPWID == 200; }},
      {"display length = 20 ;", " (Display file length set to 20.)", [] { return kvdspi().DSPLPG == 20; }},
      {"display decimals = 0 ;", " (0 figures after decimal place in display files.)",
       [] { return kvdspi().decimals == 0; }},
      // the third group, Newton
      {"DPN = no ;", " (New page will be started on display file for each coefficient.)",
       [] { return kvdspl().new_page; }},
      {"D1C = yes ;", " (Will display 1-dimensional arrays as columns.)",
       [] { return !kvdspl().one_dim_as_row; }},
      {"DOI = yes ;", " (\"Identical\" row messages will be suppressed in displays.)",
       [] { return kvdspl().no_identical_rows; }},
      {"NEL = yes ;", " (No element labels will be written on text files.)", [] { return opt().no_element_labels; }},
      {"M28 = yes ;", " (Using MA28 routines (rather than MA48).)", [] { return !opt().use_ma48; }},
      {"NWT = yes ;", " (Using Newtons method.)",
       [] { return opt().newton && newtl().ask_at_terminal && newtl().nwt_statement; }},
      {"SUI = yes ;", " (Saving updated formula(initial) data.)", [] { return opt().save_updated_initial; }},
      {"report newton errors = all ;", " (Report Newton errors at all stages)",
       [] { return newtrptlog().at_all_stages; }},
      {"report newton errors = none ;", " (Do not report Newton errors)",
       [] { return !newtrptlog().at_start; }},
      {"SSL = all ;", "", [] { return opt().ssl == 'a'; }},
      {"SUP = last ;", "", [] { return opt().sup == 'l'; }},
      {"levels results = no ;", " (Will not put levels results on Solution file.)",
       [] { return !opt().levels_results; }},
      {"SVI file = <cmf>.svi ;", "", [] { return opt().svi.found && sig(opt().svi.name) == "opts.svi"; }},
      // check-on-read, duplicate headers, style
      {"check-on-read all = yes ;", "", [] { return std::string(kvchel().letter.data(), 4) == "fffn"; }},
      {"check-on-read elements = warn ;", "", [] { return std::string(kvchel().letter.data(), 4) == "wwnn"; }},
      {"check-on-read exact = yes ;", "", [] { return kvchel().letter[3] == 'y'; }},
      {"duplicate headers = warn ;", " (Duplicate headers on any file are not a fatal error.",
       [] { char p = ' ', o2 = ' '; Status s; QXDPHS("?", p, o2, 0, s); return p == 'w'; }},
      {"randomize = no ;", " (Not randomizing at the start.)", [] { return !opt().randomize; }},
      {"set elements read style = flexible ;",
       " (Will check set elements read using flexible style syntax.)", [] { return opt().set_read_style == 0; }},
      // complementarities
      {"complementarity steps_approx_run = 3 ;", " (Approximate run will use 3 Euler steps.)",
       [] { return opt().cp_approx_steps == 3; }},
      {"complementarity redo_step_min_fraction = 0.9 ;",
       " (Complmentarities: redo_step_min_fraction set at 8.99999976E-01.)",
       [] { return opt().cp_redo_min_fraction == 0.9f; }},
      {"complementarity subtotals = Approximate ;", " (Subtotals will be calculated on approximate run.)",
       [] { return cplog8(); }},
      {"complementarity subtotals = accurate ;", " (Subtotals will be calculated on accurate run.)",
       [] { return !cplog8(); }},
      {"complementarity approx_as_subtot = yes ;", " (Approximate solution will be first subtotal.)",
       [] { return opt().approx_as_subtotal == 'f'; }},
      {"complementarity do_acc_run = no ;", " (Will not do accurate run for complementarities.)",
       [] { return cplog7(); }},
      {"auto_shocks = no ;", " (Will not appply any automatic shocks.)", [] { return !opt().automatic_shocks; }},
      // initial values
      {"initialise coefficients = yes ;", " (Will initialise all coefficients to zero.)",
       [] { return kvincf().fill && kvincf().value == 0.0f; }},
      {"initialize coefficients = 1.5 ;", " (Will initialise all coefficients to 1.5.)",
       [] { return kvincf().fill && kvincf().value == 1.5f; }},
      {"initialise coefficients = no ;", " (Will not initialise coefficients.)", [] { return !kvincf().fill; }},
      // memory, solver, writing
      {"share_memory = yes ;", " [Sharing memory.]",
       [] { return kvmemwf().SHAREMEM && kvmemwf().CSSHM && qxbas1().ma48_compress == "yes" &&
                   qxbas1().mmnz_increase == "medium  "; }},
      {"ma48 compress = few ;", " (Will do only a FEW compressions in MA48A.)",
       [] { return qxbas1().ma48_compress == "few"; }},
      {"ma48 increase_mmnz = veryfast ;", " (Will increase MMNZ very fast in MA48.)",
       [] { return qxbas1().mmnz_increase == "veryfast"; }},
      {"LU decompose transpose = yes ;", " (Will LU decompose transpose of LHS Matrix.)", [] { return opt().transpose; }},
      {"arithmetic problems = warn ;", " (Arithmetic problems will not be fatal.)",
       [] { return qxbas1().arith_fatal == 0; }},
      {"postsim = no ;", " (Will NOT do postsim processing.)", [] { return opt().skip_postsim; }},
      {"WHS = no ;", " (Not Writing Header arrays Sparsely.)", [] { return !qxbas1().sparse_write; }},
      {"servants = 2 ;", " (Will be a master program with 2 servants.)",
       [] { return ctx().part<MSLAVE>().master && ctx().part<MSLAVE>().servant_counts[1] == 2; }},
      {"pivots modify MA48 = above ;", " (Will modify pivots for MA48",
       [] { return sig(opt().pivots_modify) == "above"; }},
      {"pivots keep adding MA48 = yes ;", " (Will keep adding to pivot set for MA48.)",
       [] { return sig(opt().pivots_keep_adding) == "yes"; }},
      {"WriteHAV2 = IfNeeded ;", " (Will write version 2 header arrays only if needed.)",
       [] { return qxbas1().write_ha_v2 == 'y'; }},
  };
  for (const Case& c : cases) {
    restart();
    starting_values();
    // Set after the restart so that it is not lost. The SVI case depends on it: "<cmf>.svi"
    // becomes "opts.svi" through the stem of this name.
    qxbas1().cmf_name = name_field("opts.cmf");
    const Status st = apply({c.statement});
    EXPECT_TRUE(st.blank()) << c.statement << ": " << st;
    const std::vector<std::string> lines = out();
    if (c.echo.empty()) {
      EXPECT_TRUE(lines.empty()) << c.statement << ": " << terminal_text();
    } else {
      EXPECT_FALSE(lines.empty()) << c.statement;
      // EXPECT_FALSE does not leave the test, so this guard keeps lines[0] from being read on an
      // empty vector.
      if (!lines.empty()) {
        // Only the first line is compared. An echo that runs over several lines is therefore
        // listed by its first line alone, such as the duplicate headers text with its bracket
        // still open.
        EXPECT_EQ(without_margin(lines[0]), without_margin(c.echo)) << c.statement;
      }
    }
    EXPECT_TRUE(c.set()) << c.statement;
  }
}

// Statements KVOPCF refuses: the explanation and the status.
TEST_F(OptionStatementsTest, RefusalsExplainAndFail) {
  // An empty line means that only the status is checked, as in the case with 0 Euler steps.
  struct Case {
    std::vector<std::string> statements;
    std::string line;  // a line of the explanation
    std::string status;
  };
  // Numeric cases sit just outside their ranges: widths 69 and 201 for 70 to 200, length 19 for a
  // minimum of 20, and decimals 11 for a maximum of 10. The test above accepts 70, 200, 20 and 0,
  // so together they fix those limits. The "initialise" and "initialize" pair shows that both
  // spellings count as one statement.
  const std::vector<Case> cases = {
      {{"log file = a.log ;", "log only = b.log ;"},
       "  \"LOG FILE =\" and \"LOG ONLY =\" cannot both occur.",
       "E-Unexpected input in non-recovery mode"},
      {{"NSC = yes ;"}, "  %% The statements \"NSC = yes|no ;\" and \"NSE = yes|no ;\"",
       "E-NSC/NSE statements no longer available"},
      {{"display width = 69 ;"}, "  %% Display width must be between 70 and 200.",
       "E-Unexpected input in non-recovery mode"},
      {{"display width = 201 ;"}, "  %% Display width must be between 70 and 200.",
       "E-Unexpected input in non-recovery mode"},
      {{"display length = 19 ;"}, "  %% Display length must be at least 20.",
       "E-Unexpected input in non-recovery mode"},
      {{"display decimals = 11 ;"}, "  %% Display decimals must be between 0 and 10.",
       "E-Unexpected input in non-recovery mode"},
      {{"check-on-read exact = warn ;"},
       "  %% The statement \"check-on-read exact = warn ;\" is not allowed.",
       "E-Unexpected check-on-read statement"},
      {{"check-on-read all = yes ;", "check-on-read sets = no ;"},
       "  %% Since is a \"check-on-read all\" statement,", "E:Check-on-read problem"},
      {{"complementarity steps_approx_run = 0 ;"}, "",
       "E-Must be at least 1 Euler step in approx run"},
      {{"complementarity redo_step_min_fraction = 0.95 ;"},
       "  %% redo_step_min_fraction value must be between zero and 0.9.",
       "E-Unexpected redo_step_min_fraction"},
      {{"complementarity subtotals = xx ;"},
       "  %% Invalid statement \"COMPLEMENTARITY SUBTOTALS = xx\"",
       "E-Unexpected input in non-recovery mode"},
      {{"initialise coefficients = yes ;", "initialize coefficients = no ;"},
       "  \"INITIALIZE COEFFICIENTS =\" cannot both occur.", "E-Unexpected input in non-recovery mode"},
      {{"initialise coefficients = abc ;"}, "   since \"abc\" does not represent a real number.",
       "E-Unexpected input in non-recovery mode"},
      {{"initialise coefficients = 1e99999 ;"},
       "   since \"1e99999\" does not represent a real number.",
       "E-Unexpected input in non-recovery mode"},
      {{"share_memory yes ;", "share_memory = no ;"},
       " %% Statements \"share_memory yes ;\" and \"share_memory no ;\" not both allowed.",
       "E-Problem with share_memory statements"},
      {{"log file = yes ;"}, "     because Command file name does not end with \".CMF\".",
       "E-\"Log=yes\" problem"},
  };
  for (const Case& c : cases) {
    restart();
    starting_values();
    // The ending ".txt" is needed by the last case: "log file = yes" takes the log's name from the
    // stem, and this name has none.
    qxbas1().cmf_name = name_field("run1.txt");
    const Status st = apply(c.statements);
    // A blank status becomes an empty string, so a statement that is wrongly accepted shows up as
    // a mismatch with the expected error.
    EXPECT_EQ(st.blank() ? std::string() : std::string(st.significant()), c.status) << c.statements[0];
    if (!c.line.empty()) {
      EXPECT_TRUE(has_line(terminal_lines(), c.line)) << c.statements[0] << "\n" << terminal_text();
    }
    // A mistake in the Command file is the user's, so it must not be flagged as an internal error.
    EXPECT_EQ(qxbas1().internal_error, 0) << c.statements[0];
  }
}

TEST_F(OptionStatementsTest, ShareMemoryStatements) {
  // shared is the expected SHAREMEM and coefficients the expected CSSHM; the second can be off
  // while the first is on, as "no_coeff" shows.
  struct Case {
    std::vector<std::string> statements;
    bool shared, coefficients;
    std::string echo;
  };
  // The first two cases show that the equals sign is optional. In the last, "share_memory no"
  // keeps both flags off even though a further statement names "nz".
  const std::vector<Case> cases = {
      {{"share_memory yes ;"}, true, true, "  [Sharing memory.]"},
      {{"share_memory = yes ;"}, true, true, "  [Sharing memory.]"},
      {{"share_memory yes ;", "share_memory no_coeff ;"}, true, false,
       "  [Sharing memory, but coefficients do not.]"},
      {{"share_memory no ;", "share_memory nz ;"}, false, false, ""},
  };
  for (const Case& c : cases) {
    restart();
    starting_values();
    EXPECT_TRUE(apply(c.statements).blank()) << c.statements[0];
    EXPECT_EQ(kvmemwf().SHAREMEM, c.shared) << c.statements[0];
    EXPECT_EQ(kvmemwf().CSSHM, c.coefficients) << c.statements[0];
    // Unlike the table of single statements above, an empty echo here leaves the output unchecked.
    if (!c.echo.empty()) {
      EXPECT_TRUE(has_line(terminal_lines(), c.echo)) << terminal_text();
    }
  }
  // The eleventh is refused.
  restart();
  starting_values();
  // Eleven is one more than allowed. The statements are identical, so they cannot contradict each
  // other and only their number can cause the refusal.
  std::vector<std::string> many(11, "share_memory coeff ;");
  const Status st = apply(many);
  EXPECT_EQ(std::string(st.significant()), "E-Too many share_memory statements");
  EXPECT_TRUE(has_line(terminal_lines(), "  %% At most 10 \"share_memory\" statements are allowed."))
      << terminal_text();
}

TEST_F(OptionStatementsTest, CallerMustBeKnown) {
  const Status st = apply({}, "xx");
  EXPECT_EQ(std::string(st.significant()), "E-Unexpected CALLER");
  // The caller's code comes from the program and not from the user, so an unknown one does count
  // as an internal error.
  EXPECT_NE(qxbas1().internal_error, 0);
}

// The LOG file the Command file names.
TEST_F(OptionStatementsTest, LogFileStatements) {
  // Log names in the cases are relative, so the test has to run inside its temporary folder.
  InTempDir here(temp_dir());
  struct Case {
    std::string cmf, statement, file;
  };
  // The stem keeps its letter case and its folder: "Run1.CMF" gives "Run1.log", and "sub/x.cmf"
  // with "<cmf>-b.log" gives "sub/x-b.log". A name without "<cmf>" is used as it stands.
  const std::vector<Case> cases = {
      {"Run1.CMF", "log file = yes ;", "Run1.log"},
      {"sub/x.cmf", "log only = <cmf>-b.log ;", "sub/x-b.log"},
      {"a.cmf", "log file = plain.log ;", "plain.log"},
  };
  // The second case writes its log here, so the folder must exist before the loop.
  std::filesystem::create_directory("sub");
  for (const Case& c : cases) {
    restart();
    starting_values();
    qxbas1().cmf_name = name_field(c.cmf);
    const Status st = apply({c.statement});
    EXPECT_TRUE(st.blank()) << c.statement << ": " << st;
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.file;
    // The state and unit start with values the checks below would reject, so QXLOG has to fill in
    // both.
    char state = ' ';
    int32_t unit = 0;
    Status s2;
    QXLOG(state, unit, s2);
    // State 'l' stands for output to the log only, 'b' for output to both log and terminal.
    EXPECT_EQ(state, c.statement.find("only") != std::string::npos ? 'l' : 'b');
    EXPECT_GT(unit, 0);
  }
  // A real LOG already open refuses a second.
  restart();
  starting_values();
  // The steps of apply() are written out here because the first log has to be opened between
  // reading the statement and running KVOPCF.
  Status st = read_lines({"log file = other.log ;"});
  ASSERT_TRUE(st.blank()) << st;
  clear_terminal();
  ASSERT_GT(open_log_file("first.log", 'b'), 0);
  KVOPCF("kv", inputs, run_options(), store(), st);
  EXPECT_EQ(std::string(st.significant()), "E-Log command invalid");
  EXPECT_TRUE(has_line(terminal_lines(), "  %% LOG file command invalid since a log file is already open.."))
      << terminal_text();
}

// The typical run: the temporary LOG of the start-up moves into the LOG
// file; a servant opens its own LOG without a statement.
TEST_F(OptionStatementsTest, TheTemporaryLogMovesIntoTheLogFile) {
  InTempDir here(temp_dir());
  Status st;
  QXTLOG("MORVICK", st);
  ASSERT_TRUE(st.blank()) << st;
  // SetUp() has set this flag to false, so the test must raise it to tell KVOPCF that a temporary
  // log is there to be moved.
  run_options().temporary_log = true;
  st = apply({"log file = run.log ;"});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(run_options().temporary_log);
  char state = ' ';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  EXPECT_EQ(state, 'b');
  // Logging is switched off before the unit is closed, so that later output is not sent to a
  // closed unit. The file is read only after the close, when its text is complete.
  QXSLOG(false, 0, 'n', st);
  CLSEQ(unit, "keep", st);
  const std::string log = [] {
    std::ifstream in("run.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  EXPECT_NE(log.find("(Writing output to log file, and also to the terminal.)"), std::string::npos)
      << log;
  // rfind with position 0 finds the text only at the start of the name, so this checks that no
  // file beginning with "qxxx" is left once the log has moved.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind("qxxx", 0), 0u) << e.path();

  restart();
  starting_values();
  // The servant flag and the log's name are set after the restart, which would otherwise undo
  // them. The statement applied next says nothing about a log, so the file can only come from
  // these two values.
  ctx().part<MSLAVE>().servant = true;
  fassign(ctx().part<MSLAVE>().log_file, "servant.log");
  st = apply({"auxiliary files = morvick ;"});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(std::filesystem::exists("servant.log"));
  // Stops the test on empty output, since the next line reads the first element.
  ASSERT_FALSE(out().empty());
  EXPECT_EQ(out()[0], "  (Writing output to log file, and also to the terminal.)");
}

// ---- CMDBOP ---------------------------------------------------------------

TEST_F(OptionStatementsTest, DebugStatement) {
  struct Case {
    std::vector<std::string> statements;
    std::string status;
    std::string line;
  };
  // 400 is accepted and 401 refused, which fixes the upper limit. The number of 70 digits fits no
  // integer type, yet must give the same "too large" error and not wrap round to a small value.
  // Zero and a word share one error because both fail to be a positive integer.
  const std::vector<Case> cases = {
      {{"debug options = 1 400 ;"}, "", " (2 debug options set.)"},
      {{"debug options = 176 ;"}, "", " (1 debug options set.)"},
      {{"debug options = 0 ;"}, "E-integer debug options expected",
       "  %% Positive integer debug options expected but not found."},
      {{"debug options = x ;"}, "E-integer debug options expected",
       "  %% Positive integer debug options expected but not found."},
      {{"debug options = 401 ;"}, "E-debug option too large", "  %% Debug options cannot exceed 400."},
      {{"debug options = " + std::string(70, '9') + " ;"}, "E-debug option too large",
       "  %% Debug options cannot exceed 400."},
      {{"debug options = ;"}, "E-No debug options listed", "  %% No debug options listed."},
      {{"debug options = 3 ;", "debug options = 4 ;"}, "E-Two 'DEBUG OPTIONS =' statements",
       "  %% Only one \"debug options = ... ;\" statement is allowed in a Command file."},
  };
  for (const Case& c : cases) {
    restart();
    Status st = read_lines(c.statements);
    if (!st.blank()) {
      ADD_FAILURE() << c.statements[0] << " not read: " << st;
      // CMDBOP must not run on statements that were not read; the failure is recorded and the
      // other cases still run.
      continue;
    }
    clear_terminal();
    // The limit is passed in together with the DEBG array, and this 400 is the figure that the
    // refusal message names.
    CMDBOP(store(), 400, ctx().part<KVDEBG>().DEBG, st);
    EXPECT_EQ(st.blank() ? std::string() : std::string(st.significant()), c.status) << c.statements[0];
    EXPECT_TRUE(has_line(terminal_lines(), c.line)) << c.statements[0] << "\n" << terminal_text();
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
  // Looks at what the last case left behind: option 3 from its first statement stays set although
  // the second statement was refused. The check holds only while that case is last in the table
  // and nothing restarts the run after the loop.
  EXPECT_EQ(debg(3), 1);
}

}  // namespace
}  // namespace morvick::test
