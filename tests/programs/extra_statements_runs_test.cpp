// The extra statements of a Command file in a typical run: a copy of the
// program in a fresh folder beside morvick-gen's auxiliary files and
// example data, "morvick -cmf run.cmf" run there.  Every run reaches the
// checking of the extra statements (its "[Starting to check" line).
#include <gtest/gtest.h>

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

// Checks how the program handles extra statements appended to a working Command file, judging each
// run by its output lines, its exit code and the files it leaves. SetUp fills a fresh folder and
// saves the generated Command file's text; run_with writes that text plus one test's statements
// and starts the program. Tests first assert checks_extras, so that a run which stopped earlier is
// not mistaken for a verdict on the statement.
class ExtraStatementRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-extra-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(morvick::test::place_program(MORVICK_EXE, dir_ / "morvick"), "");
    for (const char* what : {"data", "tables"})
      ASSERT_TRUE(morvick::test::copy_generated({what}, dir_));
    command_file_ = morvick::test::file_text(dir_ / "run.cmf");
    // Ends the saved text with a newline, so that an appended statement starts on a line of its
    // own instead of running on from the last one.
    if (!command_file_.empty() && command_file_.back() != '\n') command_file_ += '\n';
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome run_with(const std::string& statement) {
    // Rewrites the whole file from the saved text, so a second call in one test does not inherit
    // the first call's statement. The unnamed stream closes at the end of this line, before the
    // program starts.
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << command_file_ << statement << "\n";
    return morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "run.cmf"}, dir_);
  }
  // Matches whole lines exactly, leading spaces included; the tests search o.out when only part of
  // a line is known.
  static bool has(const Outcome& o, const std::string& line) {
    for (const std::string& l : o.lines)
      if (l == line) return true;
    return false;
  }
  static bool checks_extras(const Outcome& o) {
    return o.out.find("[Starting to check \"extra\" statements") != std::string::npos;
  }
  // True if even one of the two remains, so EXPECT_FALSE demands that both are gone.
  bool scratch_files_left() const {
    return fs::exists(dir_ / "run.exs") || fs::exists(dir_ / "run.inx");
  }

  fs::path dir_;
  std::string command_file_;
};

TEST_F(ExtraStatementRuns, WithoutExtraStatementsBothLinesAndNoScratchFiles) {
  // An empty statement adds just a blank line, which makes this the baseline run.
  const Outcome o = run_with("");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  EXPECT_TRUE(has(o, R"(  [Starting to check "extra" statements on the Command file.])")) << o.out;
  EXPECT_TRUE(has(o, R"(  [Finished checking "extra" statements on the Command file.])"));
  EXPECT_FALSE(scratch_files_left());
  EXPECT_EQ(o.code, 0) << o.out;
}

TEST_F(ExtraStatementRuns, AnErrorIsReportedAndStopsTheRun) {
  const Outcome o = run_with("xpostsim (start) ;");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, R"(  Expected "BEGIN" or "END".)")) << o.out;
  EXPECT_TRUE(has(o, R"(  %% Stopping because errors have been found in)"));
  EXPECT_FALSE(scratch_files_left());
}

TEST_F(ExtraStatementRuns, SubsetsOfTheListedSets) {
  Outcome o = run_with("xsubset impind is subset of impind ;");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  // The statement names the set in lower case, but the message shows it in upper case.
  EXPECT_TRUE(has(o, " Declaration of 'IMPIND' as a SUBSET of 'IMPIND'.")) << o.out;
  EXPECT_FALSE(has(o, R"(  %% Stopping because errors have been found in)"));
  o = run_with("xsubset rate is subset of bpind ;");
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "  Element 'tariff' of the first set is not in this set.")) << o.out;
}

TEST_F(ExtraStatementRuns, TransfersToANewFileAndTheRefusedUpdatedOne) {
  Outcome o = run_with("xtransfer unread from file detail to updated file ;");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, " %% Semantic problem. Nothing on file 'DETAIL' is being")) << o.out;
  EXPECT_FALSE(scratch_files_left());
  for (const char* what : {"\"DTRD\"", "unread"}) {
    // Declares XOUT as a new file before the transfer that writes to it, as two statements in one
    // call.
    o = run_with(std::string("xfile (new) XOUT \"xout.har\" ;\nxtransfer ") + what +
                 " from file detail to file XOUT ;");
    EXPECT_EQ(o.code, 0) << o.out;
    // The named header is there; the unread ones are those the run leaves.
    if (std::string(what) == "\"DTRD\"") {
      EXPECT_NE(morvick::test::file_text(dir_ / "xout.har").find("DTRD"), std::string::npos);
    } else {
      EXPECT_TRUE(fs::exists(dir_ / "xout.har"));
    }
  }
}

// Sets of xset statements among the run's sets, with their sizes.
TEST_F(ExtraStatementRuns, ExtraSetsAreBuiltWithTheirSizes) {
  const Outcome o = run_with("xset NEWS (n1 - n3) ;\nxset COPY = DREG ;\nxset P = RATE x IMPIND ;");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  EXPECT_EQ(o.code, 0) << o.out;
  // Wants the size on the line directly after the set's name. Testing k + 1 < size, rather than k
  // < size - 1, keeps the unsigned arithmetic from wrapping when there is no output.
  const auto set_line = [&](const std::string& name, int size) {
    for (std::size_t k = 0; k + 1 < o.lines.size(); ++k)
      if (o.lines[k].find("Set '" + name + "'") != std::string::npos &&
          o.lines[k + 1].find("[Set has size " + std::to_string(size) + ".]") != std::string::npos)
        return true;
    return false;
  };
  // The range n1 - n3 expands to n1, n2 and n3, hence 3.
  EXPECT_TRUE(set_line("NEWS", 3)) << o.out;
  EXPECT_NE(o.out.find("Set 'COPY'"), std::string::npos) << o.out;
  EXPECT_TRUE(set_line("P", 12)) << o.out;
}

TEST_F(ExtraStatementRuns, ARepeatedElementStopsTheRun) {
  // Elements are compared without regard to case: A repeats a, so the message gives positions 1
  // and 3, counted from one.
  const Outcome o = run_with("xset D (a, b, A) ;");
  ASSERT_TRUE(checks_extras(o)) << o.out;
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(o.out.find("element numbers 1 and 3 in this set."), std::string::npos) << o.out;
  EXPECT_FALSE(scratch_files_left());
}

}  // namespace
