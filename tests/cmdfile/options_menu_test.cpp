// The options menu (KVCOP, KVDOP) and the display-options screen (KVCXO1,
// KVDXO1, KVHXO1), answered from the terminal.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cmdfile/display_options.h"
#include "cmdfile/options_menu.h"
#include "cmdfile/run_options.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tables/main_records.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/command_file_support.h"

namespace morvick::test {
namespace {

// Tests KVCOP by queueing terminal answers first, then calling it and reading back the status, the
// three result members, the option records and the terminal text.
class OptionsMenuTest : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    set_start_defaults();
  }
  // Repeats the two steps of SetUp, so a case in a loop starts from the same defaults as a new
  // test. It does not touch command_file, cmf_unit or cleared, which keep what the previous call
  // left there.
  void restart() {
    CommandFileTest::restart();
    set_start_defaults();
  }
  // Every answer is queued before KVCOP runs, so the list must hold a reply for each question in
  // turn. A list that should end the menu normally closes with an empty string; one that ends in
  // an error or in an opened Command file does not need it.
  Status menu(const std::vector<std::string>& answers, bool ask_about_log = true) {
    for (const std::string& a : answers) type_line(a);
    Status st;
    KVCOP("kv", "MORVICK", ask_about_log, run_options(), command_file, cmf_unit, cleared, st);
    return st;
  }
  // The lines that carry a marker.
  std::vector<std::string> marked() const {
    // Collects across all showings of the menu since the start or restart, in output order. The
    // explanatory line containing "indicates" is left out because it shows the arrow without
    // marking an option. Options are printed two to a line, so one entry can carry two markers.
    std::vector<std::string> out;
    for (const std::string& l : trimmed(terminal_lines()))
      if (l.find("-->") != std::string::npos && l.find("indicates") == std::string::npos)
        out.push_back(l);
    return out;
  }
  // KVCOP fills these three. Each begins at the opposite of what a successfully opened Command
  // file gives (true, a unit above 0, false), so a call that failed to set them would be noticed.
  bool command_file = false;
  int32_t cmf_unit = 0;
  bool cleared = true;
};

// Gives an empty string for a blank status, so the case tables can write "" for success and
// compare it like an error text.
std::string text_of(const Status& st) { return st.blank() ? std::string() : std::string(st.significant()); }

TEST_F(OptionsMenuTest, CommandFileOnTheCommandLineAsksNothing) {
  InTempDir here(temp_dir());
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // flushed and closed before the menu opens it.
  std::ofstream("run.cmf") << "auxiliary files = morvick ;\n";
  qxbas1().cmf_given = true;
  qxbas1().cmf_name = name_field("run.cmf");
  // No answers are queued: the name comes from qxbas1, and the check below confirms that the
  // selection prompt was not printed.
  const Status st = menu({});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(command_file);
  EXPECT_GT(cmf_unit, 0);
  EXPECT_FALSE(cleared);
  EXPECT_TRUE(has_line(terminal_lines(), "  (Taking inputs from a command file.)")) << terminal_text();
  EXPECT_FALSE(has_line(terminal_lines(), " Your selection >"));
  // Only IZ1 is marked; the menu is shown once.
  const std::vector<std::string> m = marked();
  // An assertion that ends the test on failure, because m[0] is read next.
  ASSERT_EQ(m.size(), 1u) << terminal_text();
  EXPECT_NE(m[0].find("IZ1 Ignore zero coefficients in step 1"), std::string::npos);
  EXPECT_TRUE(has_line(terminal_lines(), "       CR  Check-on-read options")) << terminal_text();
  // Both variables start at the reverse of the expected values, so the checks fail if the calls
  // leave them unchanged.
  bool recovery = true, cmf = false;
  Status s2;
  QXREC(recovery, s2);
  QXCMDF(cmf, s2);
  EXPECT_FALSE(recovery);
  EXPECT_TRUE(cmf);
  // The defaults leave the menu as settings.
  EXPECT_TRUE(kvpf1().warn_equations_solved);
  EXPECT_EQ(kvpf1().subintervals, 1);
  EXPECT_TRUE(run_options().use_ma48);
  EXPECT_EQ(run_options().terminal_order, "row");
  EXPECT_TRUE(kvdspl().one_dim_as_row);
  EXPECT_FALSE(kvdspl().new_page);
  EXPECT_EQ(kvdspi().DSPWID, 132);
  // The four letters are taken by count, so nothing here depends on a terminator after them.
  EXPECT_EQ(std::string(kvchel().letter.data(), 4), "wynn");

  // The second half keeps command_file at true from the first call; finding it false below
  // therefore shows that KVCOP sets it even when the open fails.
  restart();
  qxbas1().cmf_given = true;
  qxbas1().cmf_name = name_field("missing.cmf");
  EXPECT_EQ(text_of(menu({})), "E-Unable to open Command file");
  EXPECT_FALSE(command_file);
}

TEST_F(OptionsMenuTest, CodesSwitchAndAnswer) {
  // The status is compared exactly, the lines must each appear somewhere on the terminal, and the
  // check looks at the records after the menu has returned.
  struct Case {
    std::vector<std::string> answers;
    std::string status;
    std::vector<std::string> lines;  // lines that must appear
    std::function<bool()> check;
  };
  // The checks capture nothing and call the record accessors when they run, so they see the state
  // the menu left. In the SSI case, 1 does not settle the question and 3 is stored. NAX, -NSE and
  // the bad code after BAT have no closing blank answer because the error itself ends the menu.
  const std::vector<Case> cases = {
      {{"NIR", "-nir", "nds", ""}, "",
       {" Not doing iterative refinement", " Doing iterative refinement", " Not doing displays"},
       [] { return kvpf1().iterative_refinement && run_options().no_displays; }},
      {{"rqf", "-3", "/", ""}, "", {" Default figures of accuracy changed"},
       [] { return run_options().required_figures == 0; }},
      {{"rqf", "4", ""}, "", {}, [] { return run_options().required_figures == 4; }},
      {{"ssi", "1", "3", ""}, "", {" More than one subinterval"},
       [] { return kvpf1().subintervals == 3; }},
      {{"nax"}, "E-Option NAX no longer supported", {}, [] { return true; }},
      {{"-nse"}, "E-Options NSC/NSE no longer available",
       {"  %% The options NSC and NSE are no longer available.",
        "  See section 14.4 of the Release 8 version of QXD-3."},
       [] { return true; }},
      {{"?cr", ""}, "",
       {"  There are several options related to how check-on-read", "   discrepancies are treated.",
        "     CRF       Check-on-read discrepancies are fatal"},
       [] { return std::string(kvchel().letter.data(), 4) == "wynn"; }},
      {{"crn", ""}, "", {" Check-on-read turned off"},
       [] { return std::string(kvchel().letter.data(), 4) == "nnnn"; }},
      {{"crw", ""}, "", {}, [] { return std::string(kvchel().letter.data(), 4) == "wwwn"; }},
      {{"crf", "-crw", ""}, "", {" Check-on-read reverts to the default checks"},
       [] { return std::string(kvchel().letter.data(), 4) == "wynn"; }},
      {{"-deb", ""}, "", {"  Invalid option code"}, [] { return true; }},
      {{"bat", "xyz"}, "E-Unexpected input in non-recovery mode", {"  Invalid option code"},
       [] { return true; }},
      {{"-cmf", ""}, "", {" Not taking inputs from a Command file"}, [] { return true; }},
      {{"eaa", "iz1", "-iz1", "m28", "nwe", "nwt", ""}, "", {" Will use MA28 routines to solve equations"},
       [] {
         // IZ1 means that zeros are ignored, so keep_zero_step1 is its reverse: "iz1" leaves the
         // default, and "-iz1" then sets the flag to true. Likewise "m28" clears use_ma48 and
         // "nwe" clears the warning flag.
         const RunOptions& o = run_options();
         return o.eaa == 'y' && o.keep_zero_step1 && !o.use_ma48 &&
                !kvpf1().warn_equations_solved && o.newton;
       }},
      {{"dto", "dpw", "69", "70", "d1c", "-dpn", "", ""}, "", {" Display page width changed to 70"},
       [] {
         // The width 69 is refused and the question is asked again, so 70 is taken. The first
         // blank answer leaves the display screen and the second leaves the menu. "-dpn" sets
         // new_page, since the marked default DPN goes with new_page being false.
         return kvdspi().DSPWID == 70 && !kvdspl().one_dim_as_row && kvdspl().new_page;
       }},
      {{"?nds", ""}, "", {}, [] { return true; }},
  };
  for (const Case& c : cases) {
    // Without this, options and terminal lines from one case would carry into the next and could
    // satisfy its checks by accident.
    restart();
    const Status st = menu(c.answers);
    EXPECT_EQ(text_of(st), c.status) << c.answers[0];
    for (const std::string& l : c.lines)
      EXPECT_TRUE(has_line(terminal_lines(), l)) << c.answers[0] << ": " << l << "\n" << terminal_text();
    EXPECT_TRUE(c.check()) << c.answers[0];
    // Also holds for the cases that return an error: a refused option is a user error and leaves
    // this flag at 0, unlike the unknown caller tested further down.
    EXPECT_EQ(qxbas1().internal_error, 0) << c.answers[0];
  }
}

// The hundredth invalid answer in a row at one prompt stops the run; a
// valid answer between them starts the count again.
TEST_F(OptionsMenuTest, InvalidSelectionsInARow) {
  const auto times = [](int n, const std::string& answer) {
    return std::vector<std::string>(static_cast<std::size_t>(n), answer);
  };
  const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    bool stopped;
  };
  // The second case has 198 invalid answers but never more than 99 together, since "cpu" comes
  // between them. A blank answer ends the menu at the selection prompt, yet counts as invalid at
  // the help question, so 100 blanks after "?" stop the run while "bat" after 99 does not.
  const Case cases[] = {
      {"unknown codes", times(100, "zzz"), true},
      {"a valid code between them", joined({times(99, "zzz"), {"cpu"}, times(99, "zzz"), {""}}),
       false},
      {"a basic code refused", times(100, "-dro"), true},
      {"blank answers to the help question", joined({{"?"}, times(100, "")}), true},
      {"a help code after 99 blank answers", joined({{"?"}, times(99, ""), {"bat", ""}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Status st = menu(c.answers);
    EXPECT_EQ(text_of(st), c.stopped ? "E-Too many invalid answers" : "");
    EXPECT_EQ(has_line(terminal_lines(),
                       "  %% Stopping after 100 invalid answers in a row to the same question."),
              c.stopped);
    // Shows that all queued answers were read, so a stop came at the hundredth invalid answer and
    // not sooner.
    EXPECT_TRUE(term().input.empty());
  }
}

// CMF typed at the menu: a name that does not open is asked again; with a
// LOG already chosen the LOG question comes first.
TEST_F(OptionsMenuTest, CommandFileChosenAtTheMenu) {
  InTempDir here(temp_dir());
  std::ofstream("run.cmf") << "auxiliary files = morvick ;\n";
  struct Case {
    std::string answer;
    char letter;
  };
  // The answer goes to the LOG question. A blank one keeps the letter the log was opened with,
  // which is 'b'.
  for (const Case& c : {Case{"b", 'b'}, Case{"l", 'l'}, Case{"", 'b'}}) {
    restart();
    const int32_t log_unit = open_log_file("menu.log", 'b');
    ASSERT_GT(log_unit, 0);
    // The LOG question comes up here although ask_about_log is false, because a log is already
    // open. The first "cmf" fails on the missing name, "n" declines another try, and the second
    // "cmf" opens run.cmf, which ends the menu without a blank answer.
    Status st = menu({"cmf", "b", "missing.cmf", "n", "cmf", c.answer, "run.cmf"}, false);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_TRUE(command_file);
    EXPECT_TRUE(has_line(terminal_lines(), " Unable to open command file")) << terminal_text();
    EXPECT_TRUE(has_line(terminal_lines(), "  Command file to use"));
    char letter = ' ';
    int32_t unit = 0;
    QXLOG(letter, unit, st);
    EXPECT_EQ(letter, c.letter) << c.answer;
    // Choosing a letter again leaves the log on the unit it already had.
    EXPECT_EQ(unit, log_unit);
    EXPECT_FALSE(run_options().temporary_log);
  }

  // A Command file already in use cannot be turned off.
  restart();
  // Marks a Command file as in use before the menu starts, so "-cmf" is refused and the refusal
  // ends the call with an error.
  QXSCMF(true);
  EXPECT_EQ(text_of(menu({"-cmf"})), "E-Unexpected input in non-recovery mode");
  EXPECT_TRUE(has_line(terminal_lines(), "  Cannot turn off Command file input."));
}

TEST_F(OptionsMenuTest, MarkersFollowTheChoices) {
  // "-rqf" asks for no number, so the next answer is again a code; "rqf" then takes the 2. "-iz1"
  // removes the one default marker, and "/" shows the menu again with the new markers before the
  // blank answer ends it.
  const Status st = menu({"cpu", "-rqf", "rqf", "2", "nwt", "crf", "-iz1", "/", ""});
  EXPECT_TRUE(st.blank()) << st;
  // The redisplayed menu: the markers of the second showing.
  std::vector<std::string> m = marked();
  m.erase(m.begin());  // IZ1 of the first showing
  // DTO appears without a marker because it shares a line with NWT. Choosing CRF marks the CR
  // entry, since the main menu has only that one line for the check-on-read options.
  const std::vector<std::string> expected = {
      "   --> CPU Report CPU times      -->   RQF Required figures agreement (extrap)",
      "   --> NWT Use Newton's method      DTO Display, Terminal/Text write Options",
      "   --> CR  Check-on-read options"};
  EXPECT_EQ(m, expected) << terminal_text();
}

TEST_F(OptionsMenuTest, CallerMustBeKnown) {
  Status st;
  KVCOP("ab", "MORVICK", true, run_options(), command_file, cmf_unit, cleared, st);
  EXPECT_EQ(text_of(st), "E-Unexpected CALLER");
  EXPECT_NE(qxbas1().internal_error, 0);
}

// ---- The display-options screen ----------------------------------------------

class DisplayOptionsTest : public CommandFileTest {
 protected:
  void SetUp() override {
    CommandFileTest::SetUp();
    set_start_defaults();
  }
  // Leaves choices alone; a test that needs fresh values must reset it itself.
  void restart() {
    CommandFileTest::restart();
    set_start_defaults();
  }
  // The choices member goes in and comes back changed, so a second call in the same test starts
  // from the result of the first.
  Status screen(const std::vector<std::string>& answers, bool batch = false) {
    for (const std::string& a : answers) type_line(a);
    Status st;
    KVCXO1(batch, 'n', choices, DisplayDefaults{}, st);
    return st;
  }
  DisplayChoices choices;
};

TEST_F(DisplayOptionsTest, ValuesWithinTheirBounds) {
  struct Case {
    std::vector<std::string> answers;
    int32_t width, length, decimals;
    std::string message;
  };
  // Each bound is tried from both sides: widths 69 and 201 are refused while 70 and 200 are taken,
  // length 19 is refused and 20 taken, 11 decimals are refused and 10 taken. The other values show
  // the defaults 132, 58 and 6, which "-ddc" and "-dpw" bring back.
  const std::vector<Case> cases = {
      {{"dpw", "69", "201", "70", ""}, 70, 58, 6, " Display page width changed to 70"},
      {{"dpw", "200", ""}, 200, 58, 6, " Display page width changed to 200"},
      {{"dpl", "19", "20", ""}, 132, 20, 6, " Display page length changed to 20"},
      {{"ddc", "11", "10", ""}, 132, 58, 10,
       " Resetting number of figures after decimal point indisplays to 10"},
      {{"ddc", "0", "-ddc", ""}, 132, 58, 6,
       " Resetting number of figures after decimal point in displays to 6"},
      {{"dpw", "80", "dpl", "30", "-dpw", ""}, 132, 30, 6,
       " Resetting display page width to its default value of 132"},
  };
  for (const Case& c : cases) {
    restart();
    choices = DisplayChoices{};
    const Status st = screen(c.answers);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(choices.width, c.width) << c.answers[0];
    EXPECT_EQ(choices.length, c.length) << c.answers[0];
    EXPECT_EQ(choices.decimals, c.decimals) << c.answers[0];
    EXPECT_TRUE(has_line(terminal_lines(), c.message)) << terminal_text();
  }
  // These read what the last case of the table left: "dpl" with 30 sets its flag, and "-dpw"
  // clears the one that "dpw" with 80 had set. A case added at the end would change what is
  // checked here.
  EXPECT_TRUE(choices.length_chosen);
  EXPECT_FALSE(choices.width_chosen);
}

TEST_F(DisplayOptionsTest, ScreenMarkersAndSwitches) {
  const Status st = screen({"dwS", "twc", "-dpn", "doi", "nel", "dpl", "25", "/", ""});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(choices.dws && choices.twc && !choices.dpn && choices.doi && choices.nel);
  const std::vector<std::string> lines = trimmed(terminal_lines());
  std::vector<std::string> last;
  // The prefix is eight characters long and a blank follows it, so the three-letter code starts at
  // position 9. Lines from both showings are collected in order.
  for (const std::string& l : lines)
    if (l.rfind("     -->", 0) == 0) last.push_back(l.substr(9, 3));
  // First screen: DPN; second: DWS, TWC, DPL, DOI, NEL.
  const std::vector<std::string> expected = {"DPN", "DWS", "TWC", "DPL", "DOI", "NEL"};
  EXPECT_EQ(last, expected) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), " Element labels will be not written onROW_ORDER or COL_ORDER text files"));
  EXPECT_TRUE(has_line(terminal_lines(), " \"Identical\" messages will be not be given in displays"));
}

TEST_F(DisplayOptionsTest, InvalidCodesInARow) {
  // Here too the valid "twc" between two runs of 99 starts the count again, so the 198 invalid
  // answers do not stop the screen.
  std::vector<std::string> answers(99, "xyz");
  answers.push_back("twc");
  answers.insert(answers.end(), 99, "xyz");
  answers.push_back("");
  EXPECT_TRUE(screen(answers).blank());
  restart();
  EXPECT_EQ(text_of(screen(std::vector<std::string>(100, "xyz"))), "E-Too many invalid answers");
}

TEST_F(DisplayOptionsTest, InvalidCodesAndHelp) {
  Status st = screen({"xyz", "?xyz", ""});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(has_line(terminal_lines(), "  Invalid option code"));
  EXPECT_TRUE(has_line(terminal_lines(), "  Either 'xyz' is not an option or help is not available yet."))
      << terminal_text();

  restart();
  // The same wrong code that was only reported above ends the call at once when batch is true, so
  // no closing blank answer is queued.
  st = screen({"xyz"}, /*batch=*/true);
  EXPECT_EQ(text_of(st), "E-Unexpected input in non-recovery mode");

  // "??" shows DPW first; an answer to stop ends the help.
  restart();
  // DPL is checked as absent because its help must not be shown once "q" has been answered after
  // DPW.
  st = screen({"??", "q", ""});
  EXPECT_TRUE(st.blank()) << st;
  const std::string text = terminal_text();
  EXPECT_NE(text.find("Option DPW allows you to change the page width"), std::string::npos) << text;
  EXPECT_EQ(text.find("Option DPL allows you"), std::string::npos) << text;

  // TWC ends with its manual reference.
  restart();
  st = screen({"?twc", ""});
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_NE(terminal_text().find("Option TWC selects column order"), std::string::npos);
  // Checks every line on the terminal, the screen as well as the help text, against a width of 80
  // characters.
  for (const std::string& l : terminal_lines()) EXPECT_LE(l.size(), 80u) << l;
}

}  // namespace
}  // namespace morvick::test
