// The logical data files of a run, tried as a new user would: a copy of
// the program in a fresh folder with morvick-gen's auxiliary files and
// example data, "morvick -cmf run.cmf" run there.  The same checks run at
// library level in tests/tools/example_data_files_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/printed_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class DataFileRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-datafiles-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(morvick::test::place_program(MORVICK_EXE, dir_ / "morvick"), "");
    for (const char* what : {"data", "tables"})
      ASSERT_TRUE(morvick::test::copy_generated({what}, dir_));
    command_file_ = morvick::test::file_text(dir_ / "run.cmf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome run() {
    return morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "run.cmf"}, dir_);
  }
  static bool opens_data_files(const Outcome& o) {
    return o.out.find("(Data file with logical name '") != std::string::npos;
  }
  static bool has(const Outcome& o, const std::string& text) {
    return o.out.find(text) != std::string::npos;
  }
  std::string bytes(const char* file) { return morvick::test::file_text(dir_ / file); }
  // Writes the example's Command file with its first `from` replaced by
  // `to`; false when it has no `from`.
  bool write_command_file(const std::string& from, const std::string& to) {
    std::string cmf = command_file_;
    const std::size_t at = cmf.find(from);
    if (at == std::string::npos) return false;
    cmf.replace(at, from.size(), to);
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
    return true;
  }

  fs::path dir_;
  std::string command_file_;
};

TEST_F(DataFileRuns, EveryFileIsAnnouncedAndASecondRunReplacesTheOutputs) {
  const Outcome first = run();
  ASSERT_TRUE(opens_data_files(first)) << first.out;
  for (const char* logical : {"DETAIL", "INDICATORS", "AGGMAP", "AGGDATA", "WEIGHTS"})
    EXPECT_TRUE(has(first, std::string("(Data file with logical name '") + logical + "')"))
        << logical;
  ASSERT_EQ(first.code, 0) << first.out;
  const Outcome second = run();
  ASSERT_EQ(second.code, 0) << second.out;
  for (const char* out : {"aggdata.har", "weights.har"})
    EXPECT_TRUE(has(second, std::string("(Existing file '") + out + "' has been deleted.)")) << out;
}

TEST_F(DataFileRuns, AMissingInputEndsTheRun) {
  fs::remove(dir_ / "aggmap.har");
  const Outcome o = run();
  ASSERT_TRUE(opens_data_files(o)) << o.out;
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has(o, "UNABLE TO OPEN EXISTING FILE")) << o.out;
  EXPECT_TRUE(has(o, "(ERROR RETURN FROM ROUTINE: KVOADF)")) << o.out;
}

// A file that is not there is reported with the folder in which its name
// was looked up: the folder the run was started in, with the name's own
// folder part taken from there.
TEST_F(DataFileRuns, AMissingInputNamesTheFolderItWasLookedForIn) {
  struct Case {
    const char* what;
    std::string start;         // the folder the run is started in, below dir_
    std::string command_file;  // as given after -cmf
    std::string detail;        // the name the Command file gives DETAIL
    std::string folder;        // the folder named, below dir_
  };
  const Case cases[] = {
      {"started in another folder", "elsewhere", "../run.cmf", "detail.har", "elsewhere"},
      {"a name with a folder part", "", "run.cmf", "./inputs/../missing/detail.har", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_command_file("detail.har", c.detail));
    const fs::path start = (dir_ / c.start).lexically_normal();
    fs::create_directories(start);
    const Outcome o =
        morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", c.command_file}, start);
    EXPECT_EQ(o.code, 1) << o.out;
    const fs::path folder = (dir_ / c.folder).lexically_normal();
    EXPECT_TRUE(morvick::test::printed(
        o.lines, "\n  %% UNABLE TO OPEN EXISTING FILE '" + c.detail + "'.\n" +
                     "   (Looked for in the folder '" + folder.string() + "'.)\n" +
                     "   It seems that the file does not exist.\n"));
  }
}

// A misspelt logical name is refused with a note on where the program's
// logical names come from, but not in the form of a damaged file's report
// (its unit and full name), which would make the table file look broken.
TEST_F(DataFileRuns, AMisspeltLogicalNameSaysWhereTheNamesComeFrom) {
  ASSERT_TRUE(write_command_file("file DETAIL =", "file DETIAL ="));
  const Outcome o = run();
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(morvick::test::has_block(
      o.lines,
      {"  %% Unknown logical file name 'DETIAL'.",
       "  %% The logical file names of this program are those its Auxiliary Table file lists."}))
      << o.out;
  EXPECT_FALSE(has(o, "[Unit is")) << o.out;
  EXPECT_FALSE(has(o, "File is:")) << o.out;
  EXPECT_TRUE(has(o, "E-Unknown logical file name")) << o.out;
}

TEST_F(DataFileRuns, AnOutputNamedLikeAnInputLeavesTheInput) {
  ASSERT_TRUE(write_command_file("aggdata.har", "./detail.har"));
  const std::string detail = bytes("detail.har");
  const Outcome o = run();
  EXPECT_EQ(o.code, 1) << o.out;
  // The new file AGGDATA (file 4) against the original DETAIL (file 1).
  const std::vector<std::string> message = {
      "",
      "  %% The same name has been given for files with",
      "   logical names 'AGGDATA' and 'DETAIL'.",
      "  You must change one of these since one is for",
      "   an existing file and the other for a new file."};
  EXPECT_TRUE(morvick::test::has_block(o.lines, message)) << o.out;
  EXPECT_TRUE(has(o, "E-File name conflict")) << o.out;
  EXPECT_EQ(bytes("detail.har"), detail);
}

}  // namespace
