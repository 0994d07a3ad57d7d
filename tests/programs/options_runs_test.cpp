// The options of a typical run, tried as a new user would: a copy of the
// program in a fresh folder with morvick-gen's auxiliary files and example
// data beside it, "morvick -cmf run.cmf" with the example's Command file
// or a variant of it, or the options menu answered from a Stored-input
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class OptionRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-options-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(morvick::test::place_program(MORVICK_EXE, dir_ / "morvick"), "");
    for (const char* what : {"data", "tables"})
      ASSERT_TRUE(morvick::test::copy_generated({what}, dir_));
    example_ = morvick::test::file_text(dir_ / "run.cmf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The example's Command file with its LOG statement replaced by log.
  Outcome run_with(const std::string& log, const std::string& more,
                   std::vector<std::string> args = {"-cmf", "run.cmf"}) {
    std::string text = example_;
    const std::string statement = "log file = run.log ;\n";
    const std::size_t at = text.find(statement);
    if (at != std::string::npos) text.replace(at, statement.size(), log);
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << text << more;
    return morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
  }
  static bool has(const Outcome& o, const std::string& line) {
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  bool temporary_log_left() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("qxxx", 0) == 0 && n.size() > 4 && n.ends_with(".log")) return true;
    }
    return false;
  }

  fs::path dir_;
  std::string example_;
};

TEST_F(OptionRuns, TheTypicalRunTakesItsOptionsFromTheCommandFile) {
  const Outcome o = run_with("log file = run.log ;\n", "");
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 0) << o.out;
  // The menu once, IZ1 the only option in effect, no prompt.
  EXPECT_EQ(containing(o, "KOVRA-GENERATED PROGRAM OPTIONS"), 1) << o.out;
  // The menu's "-->" lines: not its legend, nor the run's "-->" and "--->"
  // announcements.
  EXPECT_EQ(containing(o, "-->") - containing(o, "( --> indicates") - containing(o, "--->") -
                containing(o, "--> Reading the Command file."),
            1)
      << o.out;
  EXPECT_EQ(containing(o, "--> IZ1 Ignore zero coefficients in step 1"), 1) << o.out;
  EXPECT_EQ(containing(o, "Your selection >"), 0) << o.out;
  EXPECT_TRUE(has(o, "  (Taking inputs from a command file.)")) << o.out;
  EXPECT_TRUE(has(o, "  (Writing output to log file, and also to the terminal.)")) << o.out;
  EXPECT_EQ(containing(o, "o can "), 1) << o.out;
  EXPECT_TRUE(has(o, "      o can carry out 11 WRITEs")) << o.out;
  EXPECT_TRUE(fs::exists(dir_ / "run.log"));
  EXPECT_FALSE(temporary_log_left());
}

TEST_F(OptionRuns, VariantsOfTheCommandFile) {
  struct Case {
    std::string log, more;
    int code;
    std::vector<std::string> lines;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"log file = run.log ;\n", "NWR = yes ;\n", 1,
       {"  (Doing no writes.)", "      o can carry out no actions (as yet)",
        "  %% Stopping because are no actions to carry out."},
       "E-No actions to carry out"},
      // The refusal shows the statement, as the Command file's other
      // refusals do: the example's six statements, then this one.
      {"log file = run.log ;\n", "display width = 69 ;\n", 1,
       {"  display width = 69 ;", "  %% Semantic error in Command file statement number 7 near",
        "       character number 17.", "  %% Display width must be between 70 and 200."},
       ""},
      {"log file = run.log ;\n", "debug options = 176 ;\n", 0, {" (1 debug options set.)"}, ""},
      {"log file = yes ;\n", "", 0, {"  (Writing output to log file, and also to the terminal.)"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.more + c.log);
    fs::remove(dir_ / "run.log");
    const Outcome o = run_with(c.log, c.more);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, c.code) << o.out;
    for (const std::string& l : c.lines) {
      EXPECT_TRUE(has(o, l)) << l << "\n" << o.out;
    }
    if (!c.status.empty()) {
      EXPECT_NE(o.out.find(c.status), std::string::npos) << o.out;
    }
    if (c.code == 0) {
      EXPECT_TRUE(fs::exists(dir_ / "run.log"));
    }
  }
}

TEST_F(OptionRuns, CommandLinesTheOptionsRefuse) {
  Outcome o = run_with("log file = run.log ;\n", "", {"-cmf", "missing.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_EQ(containing(o, "KOVRA-GENERATED PROGRAM OPTIONS"), 1) << o.out;
  EXPECT_NE(o.out.find("E-Unable to open Command file"), std::string::npos) << o.out;

  o = run_with("log file = run.log ;\n", "", {"-cmf", "run.cmf", "-log", "a.log"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "  %% LOG file command invalid since a log file is already open..")) << o.out;
  EXPECT_NE(o.out.find("E-Log command invalid"), std::string::npos) << o.out;
}

// A double quote with no closing quote on its line is an error of the
// Command file, whatever the statement: the word reader's report, once, the
// file's error summary, exit 1, and no data file read, made or changed
// (no AGGDATA under the name the next line would have ended, 'line.har"').
TEST_F(OptionRuns, AnUnclosedQuoteIsAnErrorOfTheCommandFile) {
  const std::string aggdata = "file AGGDATA = aggdata.har ;\n";
  ASSERT_NE(example_.find(aggdata), std::string::npos);
  const struct {
    std::string what;
    std::string replaced;  // the example's statement replaced
    std::string by;
    std::string report;
  } cases[] = {
      {"a data file's name", aggdata, "file AGGDATA = \"new\nline.har\" ;\n",
       "  %% No matching quote for quote in position 16."},
      {"an option statement", "log file = run.log ;\n", "log file = \"run.log ;\n",
       "  %% No matching quote for quote in position 12."},
      {"an extra statement", aggdata, aggdata + "xfile (new) XOUT \"x.har\n;\n",
       "  %% No matching quote for quote in position 18."},
  };
  const std::vector<std::string> inputs = {"detail.har", "indicators.har", "aggmap.har"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = example_;
    text.replace(text.find(c.replaced), c.replaced.size(), c.by);
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << text;
    std::vector<std::string> before;
    for (const std::string& f : inputs) before.push_back(morvick::test::file_text(dir_ / f));
    std::vector<std::string> names_before;
    for (const auto& e : fs::directory_iterator(dir_))
      names_before.push_back(e.path().filename().string());
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "run.cmf"},
                                                 dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(std::count(o.lines.begin(), o.lines.end(), c.report), 1) << o.out;
    EXPECT_TRUE(has(o, "  There is at least one error in your Command file.")) << o.out;
    EXPECT_TRUE(has(o, "   (E-Error in command file input)")) << o.out;
    EXPECT_TRUE(has(o, "  (The program terminated with an error.)")) << o.out;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      EXPECT_EQ(morvick::test::file_text(dir_ / inputs[i]), before[i]) << inputs[i];
    // Nothing new but the temporary LOG, kept as the run's LOG.
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (std::find(names_before.begin(), names_before.end(), n) != names_before.end()) continue;
      EXPECT_EQ(n, "qxxx1.log") << o.out;
      fs::remove(e.path());
    }
  }
}

TEST_F(OptionRuns, TheMenuAnsweredFromAStoredInputFile) {
  std::ofstream(dir_ / "menu.sti") << "nds\ncmf\nrun.cmf\n";
  const Outcome o = run_with("log file = run.log ;\n", "", {"-sti", "menu.sti"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has(o, " Not doing displays")) << o.out;
  EXPECT_TRUE(has(o, "  Command file to use")) << o.out;
  EXPECT_TRUE(has(o, "  (Taking inputs from a command file.)")) << o.out;
  EXPECT_TRUE(has(o, "      o can carry out 11 WRITEs")) << o.out;
}

}  // namespace
