// The main program run in the test process from its command line to its
// exit: start-up, its own command-line words, the fatal path, and the way
// into the run set-up (whose first call, the options menu, a double stops).
#include "model/main_program.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "includes/main_program.h"
#include "includes/run_setup_calls.h"
#include "tables/main_records.h"
#include "runenv/clocks.h"
#include "runenv/command_line.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "simulation/servants.h"
#include "tests/includes/setup_doubles.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::read_file;
using test::trimmed;

class MainProgramTest : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    dir_.emplace(temp_dir());
  }
  void TearDown() override {
    dir_.reset();
    MorvickTest::TearDown();
  }
  // A fresh process state for the next run of a table.
  void fresh() {
    reset_context();
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    clear_terminal();
  }
  // Runs the program with these arguments; its exit code.
  int run(const std::vector<std::string>& args) {
    set_program_arguments(args);
    const std::optional<int> code = exit_code_of([] { enter_main_program(); });
    EXPECT_TRUE(code.has_value());
    return code.value_or(-1);
  }
  // The lines from the first trace line of KVPROG to the end.
  std::vector<std::string> tail_from(const std::string& first) const {
    const std::vector<std::string> lines = trimmed(terminal_lines());
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == first) return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
    return {};
  }

 private:
  std::optional<test::InTempDir> dir_;
};

// The closing lines of a run that failed, up to the line naming the LOG
// kept (the temporary one, which a long folder name may wrap).
std::vector<std::string> closing_after_error(const std::string& status) {
  return {"   (ERROR RETURN FROM ROUTINE: KVPROG)",
          "   (" + status + ")",
          "",
          "  (The program terminated with an error.)",
          "  Total elapsed time is: less than one second.",
          ""};
}

// The lines after those name the temporary LOG as the LOG of the run, and
// nothing else.
::testing::AssertionResult names_the_log(const std::vector<std::string>& tail) {
  if (tail.size() < 6) return ::testing::AssertionFailure() << "too few lines";
  return test::printed_only(std::vector<std::string>(tail.begin() + 6, tail.end()),
                            "(Output has also been written to log file '" +
                                (fs::current_path() / "qxxx1.log").string() + "'.)");
}

TEST_F(MainProgramTest, OwnWordsThatStopTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string status;
  };
  const std::vector<Case> cases = {
      {{"-steps=2"}, R"(E-Options on command line allowed only if also have "-cmf")"},
      {{"-cmf", "r.cmf", "-deb=0"}, R"(E-"-deb=" value out of range)"},
      {{"-cmf", "r.cmf", "-deb=401"}, R"(E-"-deb=" value out of range)"},
      {{"-cmf", "r.cmf", "-deb"}, "E-deb string not a positive integer"},
      {{"-cmf", "r.cmf", "-NRP"}, "E-Unexpected option on command line: NRP"},
      {{"-cmf", "r.cmf", "-aaflsix=3"}, "E-Unexpected AAFLSI word:aaflsix"},
      {{"-cmf", "r.cmf", "-aaflsi"}, "E-aaflsi string not a positive integer"},
      {{"-cmf", "r.cmf", "-csiflud=2"}, R"(E-Expect two integers after "-csiflud=")"},
      {{"-cmf", "r.cmf", "-csiflud=1,2,3"}, R"(E-Expect two integers after "-csiflud=")"},
      {{"-cmf", "r.cmf", "foo"}, "E-Found unknown options on command line"},
      {{"-cmf", "r.cmf", "-servant4=x"}, "E-Unexpected -servantx on command line"},
      {{"-cmf", "r.cmf", "-si"}, "E-si string not a positive integer"},
      {{"-cmf", "r.cmf", "-si=-3"}, "E-si string not a positive integer"},
      {{"-cmf", "r.cmf", "-af=x"}, "E-af string not a positive integer"},
      {{"-cmf", "r.cmf", "-ap=abc"}, "E-ap string not a positive integer"},
      {{"-cmf", "r.cmf", "-csifludexsi"}, "E-csifludexsi string not a positive integer"},
      {{"-cmf", "r.cmf", "-" + std::string(60, 'k')},
       "E-Unexpected option on command line: " + std::string(33, 'k')},
      {{"-cmf", "r.cmf", "-aaflsi" + std::string(60, 'x') + "=1"},
       "E-Unexpected AAFLSI word:aaflsi" + std::string(39, 'x')},
  };
  for (const Case& c : cases) {
    fresh();
    fs::remove("qxxx1.log");
    EXPECT_EQ(run(c.args), 1) << c.status;
    const std::vector<std::string> tail = tail_from("   (ERROR RETURN FROM ROUTINE: KVPROG)");
    ASSERT_GE(tail.size(), 7u) << c.args.back();
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 6),
              closing_after_error(c.status))
        << c.args.back();
    EXPECT_TRUE(names_the_log(tail)) << c.args.back();
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_TRUE(has_line(terminal_lines(), "  Operating system is Unix")) << "after the banner";
  }
}

TEST_F(MainProgramTest, AcceptedWordsReachTheRunSetUp) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> lines;  // report lines written on the way
  };
  const std::vector<Case> cases = {
      {{"-deb=47"},
       {" [DEBG(47) set (from command line)]",
        "  ** [Now using Release 10 reuse of pivots strategy.] **"}},
      {{"-deb=47", "-deb=100", "-deb=148"},
       {"  ** DEBG(100,148) set so get Rel 9 reuse of pivots strategy. **"}},
      {{"-NRP=1", "-Si=3", "-steps=2,4,8", "-meth=euler", "-ap=2.5", "-af=4"}, {}},
      {{"-csiflud=2,3", "-csifludexsi=4"},
       {"  [CSIFLUD set to KSINT=2, KMSTSL=3 (command line)]",
        "  [CSIFLUDEXSI set to 4 (command line)]"}},
      {{"-deb=400", "-serv1", "-serv2", "-likeserv1", "-aaflsia=2", "-aafllast"}, {}},
  };
  for (const Case& c : cases) {
    fresh();
    std::vector<std::string> calls;
    setup_calls().KVCOP = test::failing("KVCOP", calls, "E-Stopped at the options");
    std::vector<std::string> args = {"-cmf", "run.cmf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(run(args), 1) << c.words[0];
    for (const std::string& l : c.lines) EXPECT_TRUE(has_line(terminal_lines(), l)) << l;
    EXPECT_EQ(calls, std::vector<std::string>{"KVCOP"}) << c.words[0];
    EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
  }
  // The settings of the last runs.
  const CommandLineSettings& s = main_program().settings;
  EXPECT_EQ(s.servants, 2) << "the later word wins";
  EXPECT_TRUE(s.servants_from_command_line);
  EXPECT_TRUE(s.likeserv1);
  EXPECT_TRUE(s.aaflsia);
  EXPECT_EQ(s.aaflsia_value, 2);
  EXPECT_EQ(debg(400), 1);

  fresh();
  run({"-cmf", "run.cmf", "-NRP=1", "-Si=3", "-steps=2,4,8", "-meth=euler", "-ap=2.5", "-af=4"});
  const CommandLineSettings& t = main_program().settings;
  EXPECT_TRUE(t.nrp);
  EXPECT_EQ(t.words.subintervals, 3);
  EXPECT_EQ(sig(t.words.steps), "2,4,8");
  EXPECT_EQ(t.words.method, "euler ");
  EXPECT_FLOAT_EQ(t.words.percent, 2.5f);
  EXPECT_EQ(t.words.figures, 4);
}

TEST_F(MainProgramTest, TheFirstFailingWordStopsTheRun) {
  EXPECT_EQ(run({"-cmf", "r.cmf", "-deb=5", "-bad", "-deb=6"}), 1);
  EXPECT_EQ(debg(5), 1);
  EXPECT_EQ(debg(6), 0);
  EXPECT_TRUE(has_line(terminal_lines(), " [DEBG(5) set (from command line)]"));
  EXPECT_FALSE(has_line(terminal_lines(), " [DEBG(6) set (from command line)]"));
}

TEST_F(MainProgramTest, AServantWordWithoutAFolder) {
  // An own error, after the word made the run a servant: with no folder
  // the fatal path has no stop or finished file to write, and the run ends
  // with its own error.
  EXPECT_EQ(run({"-cmf", "r.cmf", "-servant1"}), 1);
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
  EXPECT_TRUE(
      has_line(terminal_lines(), R"(   (E-Expect "=" after -servantx on command line))"));
  EXPECT_TRUE(mslave().servant);
  for (const std::string& line : terminal_lines()) {
    EXPECT_EQ(line.find("Unable to write"), std::string::npos) << line;
  }
  for (const fs::directory_entry& e : fs::directory_iterator(temp_dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with("servant")) << e.path();
  EXPECT_FALSE(fs::exists(temp_dir() / "master-stop"));
}

TEST_F(MainProgramTest, AServantWordAloneIsAccepted) {
  // Started as a new user would, in an empty folder: the running marker is
  // written at once; the run then ends on its fatal path (the folder holds
  // no Command file), which leaves the stop file with the run's status and
  // the finished marker, each whole.
  const fs::path folder = temp_dir() / "servant folder";
  fs::create_directory(folder);
  const int code = run({"-servant2=" + folder.string()});
  EXPECT_NE(code, 0);
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  [Servant Running file created at 14:05:09 on 05-MAR-2026.]"));
  EXPECT_FALSE(has_line(terminal_lines(),
                        R"(   (E-Options on command line allowed only if also have "-cmf"))"));
  EXPECT_TRUE(mslave().servant);
  EXPECT_EQ(mslave().ThisSlaveKMSTSL, 2);
  EXPECT_EQ(sig(mslave().folder), folder.string());
  EXPECT_EQ(read_file(folder / "servant-running.ms0"), "Running\n");
  EXPECT_EQ(read_file(folder / "servant-finished.ms0"), "Finished\n");
  // The stop file holds the status of the run's last trace line.
  std::string last_status;
  for (const std::string& line : trimmed(terminal_lines()))
    if (line.starts_with("   (E-")) last_status = line.substr(4, line.size() - 5);
  ASSERT_FALSE(last_status.empty());
  EXPECT_EQ(read_file(folder / "master-stop"), last_status + "\n");
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  bool banner = false;
  for (const std::string& line : terminal_lines())
    if (line.find("%%%%%%%%%%") != std::string::npos) banner = true;
  EXPECT_EQ(code == 4, banner);
}

TEST_F(MainProgramTest, StartUpFailuresLeaveByTheFatalPath) {
  EXPECT_EQ(run({"-sti", "a.sti", "-cmf", "b.cmf"}), 1);
  const std::vector<std::string> start = {
      "",
      R"(  %% Both "-sti" and "-cmf" appear on the command line.)",
      "",
      "   (ERROR RETURN FROM ROUTINE: QXPCML)",
      "   (E-sti and cmf both on command line)",
      "   (ERROR RETURN FROM ROUTINE: QXSTRT)"};
  const std::vector<std::string> lines = trimmed(terminal_lines());
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), start);
  // A failed callee: the trace line of KVPROG without a status line.
  const std::vector<std::string> closing = {
      "   (ERROR RETURN FROM ROUTINE: KVPROG)", "", "  (The program terminated with an error.)",
      "  Total elapsed time is: less than one second.", ""};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 11), closing);
  // names_the_log looks from the seventh line of what it is given.
  EXPECT_TRUE(names_the_log(std::vector<std::string>(lines.begin() + 5, lines.end())));
  const std::string log = test::read_file("qxxx1.log");
  EXPECT_NE(log.find("   (E-sti and cmf both on command line)\n"), std::string::npos);
  const std::string end = "\n This run ended at 14:05:09 on 05-MAR-2026\n";
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
}

TEST_F(MainProgramTest, TooManyWordsForTheCommandLine) {
  // The run environment allows 15 words, so the main program's own limit
  // cannot be passed: the sixteenth word is refused first.
  std::vector<std::string> args = {"-cmf", "r.cmf"};
  for (int i = 0; i < 16; ++i) args.push_back("-nps");
  EXPECT_EQ(run(args), 1);
  EXPECT_EQ(qxbas1().internal_error, 0);
}

// A terminal that fails by throwing, once, when a line holding the text is
// written; it records like the fixture's.
class ThrowingTerminal final : public Terminal {
 public:
  ThrowingTerminal(Terminal& inner, std::string text) : inner_(inner), text_(std::move(text)) {}
  bool write_line(std::string_view line) override {
    if (!thrown_ && line.find(text_) != std::string_view::npos) {
      thrown_ = true;
      throw std::runtime_error("terminal gone");
    }
    return inner_.write_line(line);
  }
  int read_line(std::string& line) override { return inner_.read_line(line); }

 private:
  Terminal& inner_;
  std::string text_;
  bool thrown_ = false;
};

TEST_F(MainProgramTest, AnEscapingExceptionIsAnInternalError) {
  ThrowingTerminal throwing(term(), "Pelmar compiler");
  Terminal* saved = set_terminal(&throwing);
  const int code = run({"-cmf", "run.cmf"});
  set_terminal(saved);
  EXPECT_EQ(code, 4);
  EXPECT_TRUE(has_line(terminal_lines(), "  %% Internal error: terminal gone"));
  EXPECT_TRUE(has_line(terminal_lines(), "   (E-Unexpected exception)"));
  EXPECT_TRUE(has_line(terminal_lines(), "  (The program terminated with an error.)"));
  EXPECT_EQ(qxbas1().internal_error, 1);
}

}  // namespace
}  // namespace morvick
