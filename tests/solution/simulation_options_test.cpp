// The simulation options of KVONDF: the order of the command line, the
// Command file's statements and the defaults; every echo and refusal;
// the options of every run; KVCAA.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/run_records.h"
#include "solution/simulation_options.h"
#include "tables/main_records.h"
#include "tests/solution/run_files_fixture.h"

namespace morvick::test {
namespace {

// The terminal lines without trailing blanks.
std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
  // Gives one output line for each input line. A line of blanks becomes an empty string instead of
  // being dropped, so spacer lines keep their place and the tables can expect them as "".
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const std::size_t end = l.find_last_not_of(' ');
    // Blanks at the front survive, because the indentation is part of the expected text: "
    // (Method is gragg.)  " becomes "  (Method is gragg.)".
    out.push_back(end == std::string::npos ? std::string() : l.substr(0, end + 1));
  }
  return out;
}

// Whether expected appears in lines as a run of consecutive lines.
bool has_run(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // An empty expectation is met by whatever was written. Table rows that leave their lines empty
  // rely on this and then check only the status and the settings.
  if (expected.empty()) return true;
  // The sum stays on the left because the sizes are unsigned. With 2 lines and 3 expected, 0 + 3
  // <= 2 is false and the loop does not start, whereas 2 - 3 would wrap to a huge number.
  for (std::size_t i = 0; i + expected.size() <= lines.size(); ++i) {
    bool all = true;
    // The comparison is exact, leading blanks included, and stops at the first line that differs.
    // The outer loop then tries the next starting line.
    for (std::size_t k = 0; k < expected.size() && all; ++k) all = lines[i + k] == expected[k];
    if (all) return true;
  }
  return false;
}

// Used for failure messages. The brackets make leading blanks and empty lines visible, which
// matter here because has_run compares them exactly.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "[" + l + "]\n";
  return out;
}

// Adds to the shared fixture only a trimmed view of the terminal record, the form in which the
// tests below state their expectations.
class OptionsTest : public RunFilesTest {
 protected:
  // Takes the terminal record afresh at each call, so it has to be called after the run or routine
  // whose lines are wanted.
  std::vector<std::string> output() const { return trimmed(terminal_lines()); }
};

// ---- Runs without a simulation --------------------------------------------------

TEST_F(OptionsTest, ARunWithoutSimulationReadsOnlyTheRangeTestOfInitialValues) {
  // Starts from a value that is neither the expected 1 nor the 3 of the statement below, so the
  // check for 1 can pass only if KVONDF itself sets the field.
  kvpf1().subintervals = 5;
  // doing_simulation is left as SetUp made it; the tests of simulations set it to true themselves.
  // The statements given here would change the steps, method, subintervals and accuracy of a
  // simulation, and the checks below show that none of them takes effect.
  const Status st = run({"steps = 2 4 6 ;", "method = euler ;", "subintervals = 3 ;",
                         "automatic accuracy = yes ;", "file IN = in.har ;"});
  EXPECT_TRUE(st.blank()) << st;
  // Compares the complete output, not a run of lines within it, so an echo of one of the unused
  // statements would fail the test.
  EXPECT_EQ(output(), (std::vector<std::string>{
                          " (Range test of initial values will produce warnings.)"}));
  EXPECT_EQ(kvrcw2().initial_range_test, 'w');
  EXPECT_FALSE(kvrcw1().automatic_accuracy);
  EXPECT_EQ(kvpf1().calculations, 1);
  EXPECT_EQ(kvpf1().subintervals, 1);  // no extrapolation: one subinterval
  EXPECT_EQ(sig(setup.method), " ");
  EXPECT_EQ(kvpf1().integer_record_limit, 8000);
  EXPECT_EQ(kvpf1().real_record_limit, 8000);
  EXPECT_EQ(kvpf1().character_record_limit, 30000);
  EXPECT_EQ(setup.MMRDR, 200);
  // The simulation statements stay unused for whoever reads them later.
  for (int64_t k = 1; k <= 4; ++k) EXPECT_GT(store().CMST[static_cast<std::size_t>(k - 1)], 0);
}

// One row of the range test table: the statement to add (null for none), the status KVONDF must
// return (empty for success), lines that must appear consecutively, and the letter left in
// initial_range_test.
struct InitialRangeCase {
  const char* statement;
  const char* status;
  std::vector<std::string> lines;
  char letter;
};

TEST_F(OptionsTest, RangeTestOfInitialValues) {
  // The two refused rows also expect 'w', the letter of the row without a statement: a value that
  // is not accepted does not change the setting. The last row gives no lines, so only its status
  // and letter are checked.
  const std::vector<InitialRangeCase> cases = {
      {nullptr, "", {" (Range test of initial values will produce warnings.)"}, 'w'},
      {"range test initial values = no ;", "", {" (Will not range test initial values.)"}, 'n'},
      {"range test initial values = yes ;", "", {" (Will range test initial values.)"}, 'y'},
      // An abbreviation of the prototype's alternative arrives in full.
      {"range test initial values = w ;",
       "",
       {" (Range test of initial values will produce warnings.)"},
       'w'},
      {"Range Test Initial Values = WARN ;",
       "",
       {" (Range test of initial values will produce warnings.)"},
       'w'},
      // Words the prototype allows but this option does not.
      {"range test initial values = both ;",
       "E-Unexpected range test initial values",
       {R"(  %% Unexpected "range test initial values =" value.)",
        "     Expect 'yes' or 'no' or 'warn'.", "", "   (ERROR RETURN FROM ROUTINE: KVONDF)",
        "   (E-Unexpected range test initial values)"},
       'w'},
      {"range test initial values = updated ;", "E-Unexpected range test initial values", {}, 'w'},
  };
  for (const InitialRangeCase& c : cases) {
    // The first row has a null statement, so a readable label stands in for it in failure
    // messages.
    SCOPED_TRACE(c.statement ? c.statement : "(none)");
    // The rows share one test, so each needs a fresh context. Otherwise the setting and files of
    // the row before would still be there when the next one runs.
    again();
    // This statement is in every row, so the row without a range test statement still reads a
    // Command file. The default with no Command file at all has its own test further down.
    std::vector<std::string> lines = {"file IN = in.har ;"};
    if (c.statement) lines.push_back(c.statement);
    const Status st = run(lines);
    EXPECT_EQ(st, std::string_view(c.status));
    EXPECT_TRUE(has_run(output(), c.lines)) << joined(output());
    // Checked for refused rows too, since the letter must be right whether or not KVONDF
    // succeeded.
    EXPECT_EQ(kvrcw2().initial_range_test, c.letter);
  }
}

// No simulation is asked for here, and the statement is refused all the same. The exact comparison
// also fixes the order: the range test echo comes first, then the refusal, then the two lines that
// name the routine and the status.
TEST_F(OptionsTest, BcvFileStatementsAreRefusedInEveryRun) {
  const Status st = run({"BCV file = x.bcv ;"});
  EXPECT_EQ(st, "E-BCV files no longer produced");
  EXPECT_EQ(output(), (std::vector<std::string>{
                          " (Range test of initial values will produce warnings.)",
                          R"( %% BCV files are no longer produced so "BCV file =")",
                          "     statements are no lonber allowed on a Command file.",
                          "      Please delete that statement.",
                          "",
                          "   (ERROR RETURN FROM ROUTINE: KVONDF)",
                          "   (E-BCV files no longer produced)"}));
}

// With no file to read, the result must be the same as for a file that has no range test
// statement: one echo line and the letter 'w'.
TEST_F(OptionsTest, WithoutCommandFileTheDefaultsStand) {
  const Status st = run_without_command_file();
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(output(), (std::vector<std::string>{
                          " (Range test of initial values will produce warnings.)"}));
  EXPECT_EQ(kvrcw2().initial_range_test, 'w');
}

// Tries the two reasons for needing a Command file one at a time. Both refusals carry the same
// status, so only the message lines show which of the two was found.
TEST_F(OptionsTest, SimulationOrEquationsNeedACommandFile) {
  setup.doing_simulation = true;
  Status st = run_without_command_file();
  EXPECT_EQ(st, "E-Must use Command file");
  EXPECT_TRUE(has_run(output(), {"  %% You must use a Command file when", "      doing a simulation."}))
      << joined(output());
  // A missing Command file is the user's mistake, so the refusal must not be counted as an
  // internal error.
  EXPECT_EQ(qxbas1().internal_error, 0);

  // Makes the settings of SetUp again before the second half, so that forms_equations is the only
  // reason left for a refusal.
  again();
  setup.forms_equations = true;
  st = run_without_command_file();
  EXPECT_EQ(st, "E-Must use Command file");
  EXPECT_TRUE(has_run(output(), {"  %% You must use a Command file when there",
                                 "      are Equations in the WEP file."}))
      << joined(output());
}

// ---- Simulations ------------------------------------------------------------------

struct SimulationCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts in a name, which rules out blanks and hyphens.
  const char* name;
  // The statements of the Command file, in the order they are written to it.
  std::vector<std::string> cmf;
  // Fills in the option words as a command line would. It is null for a row that uses the Command
  // file alone.
  std::function<void(OptionWords&)> command_line;
  // The status expected from KVONDF; empty means success. Rows with a status may leave out the
  // members after runs, because the test returns before it looks at them.
  const char* status;
  std::vector<std::vector<std::string>> runs;  // each a run of consecutive lines
  int32_t calculations = 0;                     // checked when the run succeeds
  // Only the first calculations entries are compared. In {4, 6, 0} with two calculations, the 0
  // just fills the array.
  std::array<int32_t, 3> steps{};
  int32_t subintervals = 0;
  // The method as KVONDF leaves it, which can differ from the word in the statement: "midpoint" is
  // stored as "midpt", while both "newton" and "johansen" leave "euler".
  const char* method = "";
};

// Each table row runs as a test of its own with its own SetUp, so the body needs no call of
// again() as the loops over tables above do.
class SimulationOptionsTest : public OptionsTest,
                              public ::testing::WithParamInterface<SimulationCase> {};

// The steps are the same for each row: prepare the settings, let the row change the option words,
// run KVONDF, compare the status and lines, and on success compare the settings it left. The
// option words must be filled in before run, which hands them to KVONDF.
TEST_P(SimulationOptionsTest, Run) {
  const SimulationCase& c = GetParam();
  setup.doing_simulation = true;
  // Gives the field a known start. Rows without a subintervals statement or option expect 1
  // afterwards, or 2 when automatic accuracy is on.
  kvpf1().subintervals = 1;
  // Calling an empty std::function throws, so rows with a null command_line have to be passed over
  // here.
  if (c.command_line) c.command_line(words);
  const Status st = run(c.cmf);
  EXPECT_EQ(st, std::string_view(c.status)) << joined(output());
  // Each group is looked for on its own. Lines inside a group must be adjacent, but the order of
  // the groups and what stands between them are not checked.
  for (const auto& r : c.runs) EXPECT_TRUE(has_run(output(), r)) << joined(output());
  // Stands before the early return so that refused rows are covered as well: a wrong option is an
  // error of the user, not of the program.
  EXPECT_EQ(qxbas1().internal_error, 0);
  // A refused row has no final settings to compare; its expected values are just the defaults of
  // SimulationCase.
  if (!st.blank()) return;
  EXPECT_EQ(kvpf1().calculations, c.calculations);
  // Stays within the three entries of steps only while a row's calculations is at most 3, which is
  // also the largest number of solutions KVONDF allows.
  for (int32_t i = 0; i < c.calculations; ++i)
    EXPECT_EQ(setup.steps[static_cast<std::size_t>(i)], c.steps[static_cast<std::size_t>(i)]);
  EXPECT_EQ(kvpf1().subintervals, c.subintervals);
  EXPECT_EQ(sig(setup.method), c.method);
  // Extrapolation needs at least two solutions. SelectionThree reduces three counts to one and so
  // expects false; SelectionTwoThree keeps two and expects true.
  EXPECT_EQ(setup.extrapolating, c.calculations > 1);
}

// Shared by many rows because it changes the defaults: with no steps statement KVONDF takes 2, 4
// and 6 steps, and with no subintervals statement it starts with 2.
const char* const kAaOn = "automatic accuracy = yes ;";

// The rows are independent of each other. Where one gives both a statement and a command line word
// for the same option, the command line is expected to win.
const std::vector<SimulationCase> kSimulationCases = {
    // Edge cases of the steps.
    {"GraggOneAndTwoAreInconsistent",
     {"steps = 1 2 ;"},
     nullptr,
     "E-Step numbers inconsistent",
     {{"", "  steps = 1 2 ;", "  ?",
       "  %% Semantic error in Command file statement number 1 near", "       character number 1."},
      {"  %% For this method, all step numbers must be even or all must be odd."}}},
    {"GraggTwoFourSix",
     {"steps = 2 4 6 ;"},
     nullptr,
     "",
     {{" (Range test of updated or extrapolated values will produce warnings.)", "",
       "  (Method is gragg.)", "  (Extrapolating from 2, 4 and 6-step solutions.)"}},
     3,
     {2, 4, 6},
     1,
     "gragg"},
    {"DecreasingCounts",
     {"steps = 6 4 ;"},
     nullptr,
     "E-Step numbers not in increasing order",
     {{"  %% Numbers of steps must be in increasing order."}}},
    {"EqualCounts",
     {"steps = 4 4 ;"},
     nullptr,
     "E-Step numbers not in increasing order",
     {}},
    {"ZeroCountFailsAfterTheSubintervals",
     {"steps = 0 2 4 ;", "subintervals = 2 ;"},
     nullptr,
     "E-Unexpected input in non-recovery mode",
     {{"  (Extrapolating from 0, 2 and 4-step solutions.)"},
      {"", "  (Number of subintervals is 2.)", "  Each answer must be at least one."}}},
    {"ASingleZeroCountIsRefusedToo",
     {"steps = 0 ;", "method = euler ;"},
     nullptr,
     "E-Unexpected input in non-recovery mode",
     {{"  Each answer must be at least one."}}},
    {"ACommandLineZeroCountIsRefused",
     {"steps = 3 ;", "method = euler ;"},
     [](OptionWords& w) {
       // An option is a flag together with its text, and the flag says that it was given. Here "0"
       // replaces the acceptable 3 of the statement and must be refused just as a zero in the
       // statement is.
       w.steps_given = true;
       fassign(w.steps, "0");
     },
     "E-Unexpected input in non-recovery mode",
     {}},
    {"FourthCount",
     {"steps = 2 4 6 8 ;"},
     nullptr,
     "E-Too many solutions requested",
     {{"", "  steps = 2 4 6 8 ;", "                ?",
       "  %% Semantic error in Command file statement number 1 near",
       "       character number 15.", "  %% At most 3 separate solutions are allowed."}}},
    {"NotAnInteger",
     {"steps = 2 x ;"},
     nullptr,
     "E-integer steps expected",
     {{"  %% Integer number of steps expected but not found."}}},
    {"NoNumbers",
     {"steps = ;"},
     nullptr,
     "E-No step numbers",
     {{"  %% No step numbers present."}}},
    {"NoStepsStatement",
     {"method = euler ;"},
     nullptr,
     "E-Number of steps not specified",
     {{"", "  %% Number of steps has not been specified.", "  (Put a statement of the form",
       R"(   "steps = ... ;")", "  in your Command file.)"}}},
    {"TwoStepsStatements",
     {"steps = 2 4 ;", "steps = 3 5 ;"},
     nullptr,
     "E-Two 'STEPS =' statements",
     {{"", R"(  %% Only one "steps = ... ;" statement is allowed in a Command file.)"}}},
    {"AutomaticAccuracyWithoutSteps",
     {kAaOn},
     nullptr,
     "",
     {{"", "  (Method is gragg.)", "  (Extrapolating from 2, 4 and 6-step solutions.)",
       " (Setting 2 subintervals initially, by default.)"}},
     3,
     {2, 4, 6},
     2,
     "gragg"},
    {"AutomaticAccuracyWithTwoCounts",
     {kAaOn, "steps = 2 4 ;"},
     nullptr,
     "E-Unexpected number of steps specified",
     {{"", "  steps = 2 4 ;", "  ?"},
      {"  %% Three different step numbers are required if",
       "   you specify step numbers and automatic accuracy."}}},
    {"CommandLineListReplacesTheStatement",
     {kAaOn, "steps = 2 4 6 ;"},
     [](OptionWords& w) {
       // The statement alone would satisfy automatic accuracy, which needs three counts. The list
       // leaves two, so the refusal proves that it replaces the statement and is not merged with
       // it.
       w.steps_given = true;
       fassign(w.steps, "2,4");
     },
     "E-Unexpected number of steps specified",
     {{"  [Steps set as 2,4 (from command line).]"}}},
    {"CommandLineListAloneIsNotEnough",
     {"method = euler ;"},
     [](OptionWords& w) {
       // There is neither a steps statement nor automatic accuracy to supply counts. The list only
       // replaces counts that are already there, so the run is refused as if no steps had been
       // given.
       w.steps_given = true;
       fassign(w.steps, "2,4");
     },
     "E-Number of steps not specified",
     {}},
    {"CommandLineListAfterTheDefaultsIsCheckedWithoutAStatement",
     {kAaOn},
     [](OptionWords& w) {
       // Automatic accuracy supplies 2, 4 and 6 by default, and the list then replaces them. The
       // order is checked after that replacement, so 6,4,2 is caught.
       w.steps_given = true;
       fassign(w.steps, "6,4,2");
     },
     "E-Step numbers not in increasing order",
     // No statement was read: the refusal comes without a statement report.
     {{"  [Steps set as 6,4,2 (from command line).]", "", "  (Method is gragg.)",
       "  %% Numbers of steps must be in increasing order."}}},
    {"CommandLineListOfFourValues",
     {"steps = 2 ;"},
     [](OptionWords& w) {
       // Four values are one too many. The refusal names the command line option, unlike the one
       // for a fourth count in the steps statement, which points into the Command file.
       w.steps_given = true;
       fassign(w.steps, "1,2,3,4");
     },
     R"(E-Expect up to 3 integers after "-steps=" on command line)",
     {}},
    {"CommandLineListThatIsNoList",
     {"steps = 2 ;"},
     [](OptionWords& w) {
       // An empty item between two commas makes the list invalid; it is neither skipped nor read
       // as zero.
       w.steps_given = true;
       fassign(w.steps, "2,,4");
     },
     R"(E-Expect up to 3 integers after "-steps=" on command line)",
     {}},
    {"SelectionTwoThree",
     {"steps = 2 4 6 ;"},
     [](OptionWords& w) {
       // The digits are positions in the steps list, not numbers of steps. With 2 4 6, "23" picks
       // the second and third counts, so 4 and 6 move to the front and the number of calculations
       // falls to two.
       w.msc_given = true;
       fassign(w.msc, "23");
     },
     "",
     {{"  [Doing 4 and 6-step solutions (from command line).]"},
      {"  (Extrapolating from 4 and 6-step solutions.)"}},
     2,
     {4, 6, 0},
     1,
     "gragg"},
    {"SelectionThree",
     {"steps = 2 4 6 ;"},
     [](OptionWords& w) {
       // A single position leaves a single calculation: the third count of 2 4 6 is 6, and nothing
       // is extrapolated.
       w.msc_given = true;
       fassign(w.msc, "3");
     },
     "",
     {{"  [Doing a single 6-step solution (from command line).]"},
      {"  (Doing a single 6-step gragg solution.)"}},
     1,
     {6, 0, 0},
     1,
     "gragg"},
    {"SelectionOneThreeAfterOneCount",
     {"steps = 2 ;"},
     [](OptionWords& w) {
       // Position 1 exists but position 3 does not, as the statement has one count. The whole
       // selection is refused instead of being cut down to the part that fits.
       w.msc_given = true;
       fassign(w.msc, "13");
     },
     R"(E-Unexpected value after "msc=" on command line:13)",
     {}},
    {"SelectionOfACalculationWithoutCount",
     {"steps = 2 ;"},
     [](OptionWords& w) {
       w.msc_given = true;
       fassign(w.msc, "2");
     },
     R"(E-Unexpected value after "msc=" on command line:2)",
     {}},
    {"SelectionFour",
     {"steps = 2 4 6 ;"},
     [](OptionWords& w) {
       // There are at most three counts, so 4 cannot be a position, however long the list in the
       // statement is. The row after this one sets the flag but no text, and that has a status of
       // its own.
       w.msc_given = true;
       fassign(w.msc, "4");
     },
     R"(E-Unexpected value after "msc=" on command line:4)",
     {}},
    {"BlankSelection",
     {"steps = 2 4 6 ;"},
     [](OptionWords& w) { w.msc_given = true; },
     "E-No values after -msc= on command line",
     {}},
    {"SelectionIsIgnoredAfterACommandLineList",
     {"steps = 2 4 6 ;"},
     [](OptionWords& w) {
       // The "9" names no position and would be refused if it were read. Success with 2 and 4
       // steps shows that a steps list on the command line makes KVONDF pass over the selection.
       w.steps_given = true;
       fassign(w.steps, "2,4");
       w.msc_given = true;
       fassign(w.msc, "9");
     },
     "",
     {},
     2,
     {2, 4, 0},
     1,
     "gragg"},
    // Newton's method.
    {"NewtonWithTwoCounts",
     {"method = newton ;", "steps = 2 4 ;"},
     nullptr,
     "E-Newton's method and nmstsl > 1",
     {{"  %% For Newton's method, only one number  after steps is allowed, not 2."}}},
    {"NewtonDefaults",
     {"method = newton ;", "steps = 5 ;"},
     nullptr,
     "",
     {{"    (Newton correction added to shocks for each euler step.)",
       "    (Using default Newton steps-per-euler of 2.)",
       "    (Using default Newton extra-steps-at-end of 4.)"},
      {"", "  (Method is newton.)", "  (Doing a single 5-step euler solution.)",
       "  (Each euler step followed by 2 newton corrections,  with 4",
       "  extra newton corrections after the last step.)"}},
     1,
     {5, 0, 0},
     1,
     "euler"},
    {"NewtonStatements",
     {"method = newton ;", "steps = 5 ;", "newton shock = no ;", "newton steps-per-euler = 3 ;",
      "newton extra-steps-at-end = 0 ;"},
     nullptr,
     "",
     {{"    (Usual shocks for each euler step.)", "    (Newton steps-per-euler set at 3.)",
       "    (Newton extra-steps-at-end set at 0.)"}},
     1,
     {5, 0, 0},
     1,
     "euler"},
    {"NewtonShockWithEuler",
     {"method = euler ;", "steps = 2 ;", "newton shock = yes ;"},
     nullptr,
     "E - wrong method for newton shock command",
     {}},
    {"NewtonStepsWithGragg",
     {"steps = 2 ;", "newton steps-per-euler = 3 ;"},
     nullptr,
     "E - wrong method for newton step-per-euler command",
     {}},
    {"NewtonExtraStepsWithMidpoint",
     {"method = midpoint ;", "steps = 2 ;", "newton extra-steps-at-end = 3 ;"},
     nullptr,
     R"(E - wrong method for "newton extra-steps-at-end" command)",
     {}},
    {"NewtonShockNeitherYesNorNo",
     {"method = newton ;", "steps = 2 ;", "newton shock = maybe ;"},
     nullptr,
     "E-Newton shock not = yes/no",
     {{"", R"(  %% Expect yes or no after "newton shock =")"}}},
    {"NegativeNewtonSteps",
     {"method = newton ;", "steps = 2 ;", "newton steps-per-euler = -1 ;"},
     nullptr,
     "E-Expected integer in Command file statement",
     {}},
    // Subintervals.
    {"ThreeSubintervalsWithOneCalculation",
     {"method = euler ;", "steps = 4 ;", "subintervals = 3 ;"},
     nullptr,
     "E-Subinterval/steps problem",
     {{"", "  %% You have specified 3 subintervals but are only",
       "     doing a single multi-step calculation.",
       "   You must extrapolate from 2 or 3 multi-step",
       "    calculations when you specify more than one subinterval."}}},
    {"ZeroSubintervals",
     {"steps = 2 4 ;", "subintervals = 0 ;"},
     nullptr,
     "E-Subinterval number problem",
     {{"", R"(  %% Error in "subintervals =" statement in Command file:)",
       "   Number of subintervals must be at least 1."}}},
    {"OneSubintervalIsSilent",
     {"method = euler ;", "steps = 4 ;", "subintervals = 1 ;"},
     nullptr,
     "",
     {},
     1,
     {4, 0, 0},
     1,
     "euler"},
    {"CommandLineSubintervalsComeFirst",
     {"steps = 2 4 ;", "subintervals = 3 ;"},
     [](OptionWords& w) {
       // The statement asks for 3 and the option for 2; both the echo and the final setting must
       // show 2.
       w.subintervals_given = true;
       w.subintervals = 2;
     },
     "",
     {{" [Using 2 subintervals (command line)]", "", "  (Number of subintervals is 2.)"}},
     2,
     {2, 4, 0},
     2,
     "gragg"},
    // Automatic accuracy settings.
    {"AccuracyDefaults",
     {kAaOn},
     nullptr,
     "",
     {{"", "  (Automatic accuracy testing will be done.)",
       " (Using default accuracy figures value of 4.)",
       " (Using default accuracy percent value of 8.00000000E+01.)",
       " (Using default accuracy criterion DATA.)",
       " (Using default minimum subinterval length of 9.99999997E-07.)",
       " (Will STOP - the default - if minimum subinterval length fails.)",
       " (Will range test both updated and extrapolated values.)"}},
     3,
     {2, 4, 6},
     2,
     "gragg"},
    {"AccuracyStatements",
     {kAaOn, "accuracy figures = 5 ;", "accuracy percent = 100 ;",
      "accuracy criterion = Solution ;", "minimum subinterval length = 0.5 ;",
      "minimum subinterval fails = continue ;"},
     nullptr,
     "",
     {{" (Accuracy figures set at 5.)", " (Accuracy percent set at 1.00000000E+02.)",
       " (Accuracy criterion is the SOLUTION.)",
       " (Minimum subinterval length set at 5.00000000E-01.)",
       " (Will CONTINUE if minimum subinterval length fails.)"}},
     3,
     {2, 4, 6},
     2,
     "gragg"},
    {"AccuracyCommandLineComesFirst",
     {kAaOn, "accuracy figures = 5 ;", "accuracy criterion = data ;"},
     [](OptionWords& w) {
       // Figures and criterion override statements, while the percent has none to override. Each
       // value is echoed twice: in square brackets when taken from the command line, then in round
       // brackets as the setting in force.
       w.figures_given = true;
       w.figures = 3;
       w.percent_given = true;
       w.percent = 50.0f;
       w.criterion_given = true;
       fassign(w.criterion, "both");
     },
     "",
     {{" [Automatic accuracy figures set to 3 (command line).]",
       " (Accuracy figures set at 3.)",
       " [Automatic accuracy percent set to 5.00000000E+01 (command line).]",
       " (Accuracy percent set at 5.00000000E+01.)",
       " [Automatic accuracy criterion set to both (command line).]",
       " (Accuracy criterion is both DATA and the SOLUTION.)"}},
     3,
     {2, 4, 6},
     2,
     "gragg"},
    {"AutomaticAccuracyFromTheCommandLine",
     {"automatic accuracy = no ;"},
     [](OptionWords& w) { w.automatic_accuracy = true; },
     "",
     {{" [Doing automatic accuracy (command line)]"}},
     3,
     {2, 4, 6},
     2,
     "gragg"},
    {"AccuracyFiguresOutOfRange",
     {kAaOn, "accuracy figures = 7 ;"},
     nullptr,
     "E-Unexpected Accuracy figures",
     {{"", "  %% Accuracy figures must be between 1 and 6"}}},
    {"AccuracyFiguresZeroFromTheCommandLine",
     {kAaOn},
     [](OptionWords& w) {
       // The flag keeps a given 0 apart from an option that was not given, so 0 reaches the check
       // for 1 to 6 and does not fall back to the default of 4.
       w.figures_given = true;
       w.figures = 0;
     },
     "E-Unexpected Accuracy figures",
     {}},
    {"AccuracyPercentZero",
     {kAaOn, "accuracy percent = 0 ;"},
     nullptr,
     "E-Unexpected Accuracy percent",
     {{"", "  %% Accuracy percent must be positive and not more than 100."}}},
    {"AccuracyPercentAboveHundred",
     {kAaOn, "accuracy percent = 100.5 ;"},
     nullptr,
     "E-Unexpected Accuracy percent",
     {}},
    {"AccuracyCriterionUnknown",
     {kAaOn, "accuracy criterion = dat ;"},
     nullptr,
     "E-Unexpected accuracy criterion",
     {{"  %% Unexpected accuracy criterion - expect 'data', 'solution' or 'both'."}}},
    {"MinimumSubintervalLengthZero",
     {kAaOn, "minimum subinterval length = 0 ;"},
     nullptr,
     "E-Unexpected Min subinterval length",
     {{"", "  %% Minimum subinterval length must be positive."}}},
    {"MinimumSubintervalFailsUnknown",
     {kAaOn, "minimum subinterval fails = go ;"},
     nullptr,
     "E-Unexpected min subint fails value",
     {{R"(  %% Unexpected "minimum subinterval fails =" value -)",
       " expect 'stop' or 'continue'."}}},
    {"AccuracySettingsNeedAutomaticAccuracy",
     {"steps = 2 4 ;", "accuracy figures = 9 ;"},
     nullptr,
     "",
     {},
     2,
     {2, 4, 0},
     1,
     "gragg"},
    // Range test of updated values.
    {"RangeTestUpdatedWarnInCapitals",
     {"steps = 2 4 ;", "range test updated values = WARN ;"},
     nullptr,
     "",
     {{" (Range test of updated or extrapolated values will produce warnings.)"}},
     2,
     {2, 4, 0},
     1,
     "gragg"},
    {"RangeTestUpdatedExtrapolated",
     {"steps = 2 4 ;", "range test updated values = extrapolated ;"},
     nullptr,
     "",
     {{" (Will only range test extrapolated updated values.)"}},
     2,
     {2, 4, 0},
     1,
     "gragg"},
    {"RangeTestUpdatedYesIsRefused",
     {"steps = 2 4 ;", "range test updated values = yes ;"},
     nullptr,
     "E-Unexpected range test upd values",
     {{R"(  %% Unexpected "range test updated values =" value.)",
       "     Expect 'updated', 'extrapolated', 'both', 'no' or 'warn'."}}},
    // The method.
    {"MidpointFromTheStatement",
     {"method = MIDPOINT ;", "steps = 3 5 ;"},
     nullptr,
     "",
     {{"", "  (Method is midpt.)", "  (Extrapolating from 3 and 5-step solutions.)"}},
     2,
     {3, 5, 0},
     1,
     "midpt"},
    {"CommandLineMethodComesFirst",
     {"method = midpoint ;", "steps = 2 3 ;"},
     [](OptionWords& w) {
       // The word is echoed as typed but stored in lower case. The counts 2 and 3 also show that
       // the method has changed in time for the step checks: mixed even and odd counts are refused
       // for gragg but accepted for euler.
       w.method_given = true;
       fassign(w.method, "Euler");
     },
     "",
     {{R"( [Method is "Euler" (command line)])"}, {"", "  (Method is euler.)"}},
     2,
     {2, 3, 0},
     1,
     "euler"},
    {"CommandLineMethodThatNamesNoMethod",
     {"steps = 2 4 ;"},
     [](OptionWords& w) {
       // An unknown word is refused and does not fall back to gragg. Only a blank one does, as the
       // next row shows.
       w.method_given = true;
       fassign(w.method, "x");
     },
     "E-Unexpected method on command line",
     {{"", R"(  %% Unexpected method "x" on the command line.)"}}},
    {"CommandLineBlankMethodIsGragg",
     {"steps = 2 4 ;"},
     [](OptionWords& w) { w.method_given = true; },
     "",
     {},
     2,
     {2, 4, 0},
     1,
     "gragg"},
    // Path from the command line is one 1-step calculation; a steps list
    // that makes it another is the user's error, not an internal one.
    {"CommandLinePathWithOneOneStepCalculation",
     {"subintervals = 2 ;"},
     [](OptionWords& w) {
       // A steps list is accepted with path when it says what path does anyway, one calculation of
       // 1 step. Two subintervals are allowed here although there is a single calculation, which
       // is refused for euler.
       w.method_given = true;
       fassign(w.method, "path");
       w.steps_given = true;
       fassign(w.steps, "1");
     },
     "",
     {{R"( [Method is "path" (command line)])"}, {"", "  (Method is path.)"}},
     1,
     {1, 0, 0},
     2,
     "path"},
    {"CommandLinePathWithThreeCalculations",
     {"subintervals = 2 ;"},
     [](OptionWords& w) {
       // Three calculations contradict path. The message repeats the list as it was typed, so the
       // user can find it on the command line.
       w.method_given = true;
       fassign(w.method, "path");
       w.steps_given = true;
       fassign(w.steps, "2,4,6");
     },
     "E-Steps list with the path method",
     {{"  %% The path method does a single 1-step calculation, so",
       R"(     "-steps=2,4,6" on the command line cannot be used with it.)"}}},
    {"CommandLinePathWithOneCalculationOfThreeSteps",
     {"subintervals = 2 ;"},
     [](OptionWords& w) {
       // "p" is enough to name path. The list has one calculation, as path needs, but with 3 steps
       // instead of 1, so the number of steps is checked as well as the number of calculations.
       w.method_given = true;
       fassign(w.method, "p");
       w.steps_given = true;
       fassign(w.steps, "3");
     },
     "E-Steps list with the path method",
     {{"  %% The path method does a single 1-step calculation, so",
       R"(     "-steps=3" on the command line cannot be used with it.)"}}},
    {"Johansen",
     {"method = johansen ;", "steps = 2 4 6 ;", "subintervals = 4 ;"},
     nullptr,
     "",
     {{"", "  (Using Johansen's method.)", " (Range test of initial values will produce warnings.)"}},
     1,
     {1, 0, 0},
     1,
     "euler"},
    {"JohansenWithAutomaticAccuracy",
     {"method = johansen ;", kAaOn},
     nullptr,
     "E-Johansen and auto accuracy inconsistent",
     {{"", "  (Using Johansen's method.)",
       "  %% Automatic accuracy cannot be used with Johansen's method"}}},
};

// Names each test after its row, so a failure reads
// Cases/SimulationOptionsTest.Run/GraggTwoFourSix and not a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, SimulationOptionsTest, ::testing::ValuesIn(kSimulationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, PathHasOneCalculationOfOneStepAndKeepsItsSubintervals) {
  debg(130) = 1;
  setup.doing_simulation = true;
  // The counts 9 and 9 do not increase, so reading this statement would end in a refusal. The
  // blank status below therefore shows that path leaves it alone.
  const Status st = run({"method = path ;", "subintervals = 3 ;", "steps = 9 9 ;"});
  EXPECT_TRUE(st.blank()) << st << joined(output());
  EXPECT_EQ(sig(setup.method), "path");
  EXPECT_EQ(kvpf1().calculations, 1);
  EXPECT_EQ(setup.steps[0], 1);
  // Unlike euler with one calculation, path may keep more than one subinterval.
  EXPECT_EQ(kvpf1().subintervals, 3);
  EXPECT_TRUE(has_run(output(), {"", "  (Number of subintervals is 3.)"})) << joined(output());
  // Path reads no "steps =" statement.
  EXPECT_GT(store().CMST[2], 0);
}

TEST_F(OptionsTest, NewtonWithAnNwtOptionIsRefused) {
  setup.doing_simulation = true;
  // Has to be set before run, because KVONDF compares it with the method while it reads the
  // options.
  newtl().newton_option = true;
  const Status st = run({"method = newton ;", "steps = 2 ;"});
  EXPECT_EQ(st, "E-NWT not needed with method=newton");
  EXPECT_TRUE(has_run(
      output(),
      {"", R"(  %% NWT = yes ; or NWT option can not be used with "method = newton" statement.)"}))
      << joined(output());
  // The method is already recorded when the refusal comes, so these flags are set although KVONDF
  // returns an error.
  EXPECT_TRUE(newtl().method_newton);
  EXPECT_FALSE(newtl().ask_at_terminal);
  EXPECT_TRUE(setup.newton);
}

// ---- KVCAA --------------------------------------------------------------------------

struct CaaCase {
  // The first eight members are the arguments of KVCAA in the order of its call, so each row can
  // be read as one call.
  bool newton, lmc, ecs, scs, ucs, final_updates;
  // The letter 'n' in both means that neither option is selected. The last row has 'n' and 'l', so
  // one of the two is enough for a refusal.
  char sup, ssl;
  const char* status;
  std::vector<std::string> lines;
};

TEST_F(OptionsTest, AutomaticAccuracyIsRefusedWithOptionsThatCannotSupportIt) {
  // Most refused rows break more than one rule, which fixes the order of the checks. The second
  // row has Newton, low memory, no final updates and SUP/SSL together and reports only Newton; the
  // next has low memory and no final updates and reports low memory; the one after puts missing
  // final updates before SUP/SSL.
  const std::vector<CaaCase> cases = {
      {false, false, false, false, false, true, 'n', 'n', "", {}},
      {true, true, false, false, false, false, 'a', 'l', "E-Aut acc and Newton incompatible",
       {"", "  %% Automatic accuracy cannot be used with Newton's method.", "",
        "   (ERROR RETURN FROM ROUTINE: KVCAA)", "   (E-Aut acc and Newton incompatible)"}},
      {false, false, false, true, false, false, 'n', 'n',
       "E-Aut acc and low memory options incompatible",
       {"", "  %% Automatic accuracy cannot be used with", "  low memory options LMC,ECS,SCS,UCS.",
        "", "   (ERROR RETURN FROM ROUTINE: KVCAA)",
        "   (E-Aut acc and low memory options incompatible)"}},
      {false, false, false, false, false, false, 'a', 'n', "E-Aut acc and NUD incompatible",
       {"", "  %% Automatic accuracy cannot be used when not doing final updates.", "",
        "   (ERROR RETURN FROM ROUTINE: KVCAA)", "   (E-Aut acc and NUD incompatible)"}},
      {false, false, false, false, false, true, 'n', 'l', "E-Aut acc and SUP,SSL incompatible",
       {"", "  %% Automatic accuracy cannot be used when SUP or SSL are selected.", "",
        "   (ERROR RETURN FROM ROUTINE: KVCAA)", "   (E-Aut acc and SUP,SSL incompatible)"}},
  };
  for (const CaaCase& c : cases) {
    SCOPED_TRACE(c.status);
    // The rows share one run, and the complete output is compared below, so the lines of the row
    // before must be gone first.
    clear_terminal();
    // A new status for each row, so that the refusal of one row cannot be taken for the result of
    // the next.
    Status st;
    KVCAA(c.newton, c.lmc, c.ecs, c.scs, c.ucs, c.final_updates, c.sup, c.ssl, st);
    EXPECT_EQ(st, std::string_view(c.status));
    // For the first row this also checks silence: a combination that is allowed must write
    // nothing.
    EXPECT_EQ(output(), c.lines);
  }
}

}  // namespace
}  // namespace morvick::test
