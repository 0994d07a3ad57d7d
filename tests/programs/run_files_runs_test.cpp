// The simulation options and the run's files of a typical run, tried as a
// new user would: a copy of the program in a fresh folder, morvick-gen's
// auxiliary files and example data beside it, "morvick -cmf run.cmf" run
// there, with a few option statements added to the Command file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class RunFileRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-runfiles-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(morvick::test::place_program(MORVICK_EXE, dir_ / "morvick"), "");
    generate({"data"});
    generate({"tables"});
    command_file_ = morvick::test::file_text(dir_ / "run.cmf");
    if (!command_file_.empty() && command_file_.back() != '\n') command_file_ += '\n';
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts the files of "morvick-gen <words> --out dir_" into the folder.
  void generate(const std::vector<std::string>& words) {
    ASSERT_TRUE(morvick::test::copy_generated(words, dir_));
  }
  // Runs on the generated Command file with one statement added.
  Outcome run_with(const std::string& statement) {
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << command_file_ << statement << "\n";
    return run();
  }
  Outcome run(const std::string& cmf = "run.cmf") {
    return morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", cmf}, dir_);
  }
  static std::size_t index_of(const Outcome& o, const std::string& line) {
    for (std::size_t k = 0; k < o.lines.size(); ++k)
      if (o.lines[k] == line) return k;
    return o.lines.size();
  }
  static bool has(const Outcome& o, const std::string& line) { return index_of(o, line) < o.lines.size(); }
  static long count(const Outcome& o, const std::string& line) {
    return std::count(o.lines.begin(), o.lines.end(), line);
  }
  static long count_containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // The lines from the last one that starts with start (leading blanks
  // aside) to the line at end, as printed, without the blanks and empty
  // lines before and after them.
  static std::string closing_text(const Outcome& o, const std::string& start, std::size_t end) {
    std::size_t from = end;
    for (std::size_t k = 0; k < end; ++k) {
      const std::size_t first = o.lines[k].find_first_not_of(' ');
      if (first != std::string::npos && o.lines[k].compare(first, start.size(), start) == 0) from = k;
    }
    std::string text;
    for (std::size_t k = from; k < end; ++k) text += o.lines[k] + "\n";
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \n") + 1 - first);
  }
  bool exists(const char* name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
  std::string command_file_;
};

TEST_F(RunFileRuns, ATypicalRunClosesItsFilesAndNamesTheCommandFile) {
  // A stale RDT file of an earlier run is replaced and gone afterwards.
  std::ofstream(dir_ / "run.rdt") << "stale";
  for (const char* cmf : {"run.cmf", "./run.cmf"}) {
    SCOPED_TRACE(cmf);
    const Outcome o = run(cmf);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    // The options are read once, and the Command file is named once.
    EXPECT_EQ(count(o, " (Range test of initial values will produce warnings.)"), 1) << o.out;
    EXPECT_EQ(count_containing(o, "(Inputs have been taken from the Command file"), 1) << o.out;
    const std::size_t done = index_of(o, "  (The program has completed without error.)");
    ASSERT_LT(done, o.lines.size()) << o.out;
    // The last lines before the program's closing lines name the Command
    // file in full; a long name may be wrapped onto a line of its own.
    EXPECT_TRUE(morvick::test::printed_only(closing_text(o, "(Inputs have been taken from the Command file", done),
                           "(Inputs have been taken from the Command file '" +
                               (dir_ / "run.cmf").string() + "')"))
        << o.out;
    if (cmf == std::string("run.cmf")) {
      EXPECT_NE(o.out.find("(Existing file"), std::string::npos) << o.out;
    }
    EXPECT_FALSE(exists("run.rdt"));
    EXPECT_FALSE(exists("run-assert-arith-fail.har"));
  }
}

TEST_F(RunFileRuns, TheRangeTestOfInitialValuesFollowsItsStatement) {
  struct Case {
    const char* statement;
    const char* echo;
  };
  const std::vector<Case> cases = {
      {"range test initial values = no ;", " (Will not range test initial values.)"},
      {"range test initial values = w ;", " (Range test of initial values will produce warnings.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome o = run_with(c.statement);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(has(o, c.echo)) << o.out;
  }
}

TEST_F(RunFileRuns, RefusedOptionsEndTheRunWithTheErrorFormOfTheCommandFileLines) {
  struct Case {
    const char* statement;
    std::vector<std::string> message;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"range test initial values = both ;",
       {R"(  %% Unexpected "range test initial values =" value.)", "     Expect 'yes' or 'no' or 'warn'."},
       "   (E-Unexpected range test initial values)"},
      {"BCV file = x.bcv ;",
       {R"( %% BCV files are no longer produced so "BCV file =")",
        "     statements are no lonber allowed on a Command file.", "      Please delete that statement."},
       "   (E-BCV files no longer produced)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome o = run_with(c.statement);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    const std::size_t at = index_of(o, c.message[0]);
    ASSERT_LT(at + c.message.size(), o.lines.size()) << o.out;
    EXPECT_EQ(std::vector<std::string>(o.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                       o.lines.begin() + static_cast<std::ptrdiff_t>(at + c.message.size())),
              c.message);
    EXPECT_TRUE(has(o, c.status)) << o.out;
    const std::size_t named = index_of(o, " Inputs have been taken from the Command file");
    ASSERT_LT(named + 1, o.lines.size()) << o.out;
    ASSERT_GT(named, 0u);
    EXPECT_EQ(o.lines[named - 1], "");
    EXPECT_EQ(o.lines[named + 1], " run.cmf");
    EXPECT_LT(named, index_of(o, "  (The program terminated with an error.)"));
    EXPECT_FALSE(exists("run.rdt"));
  }
}

}  // namespace
