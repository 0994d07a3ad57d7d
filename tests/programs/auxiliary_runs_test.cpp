// The auxiliary files of a typical run, tried as a new user would: a copy
// of the program in a fresh folder, morvick-gen's auxiliary files and
// example data beside it, "morvick -cmf run.cmf" run there.  The run set-up
// opens, checks and loads the files after the options menu and the Command
// file's options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::file_text;
using morvick::test::Outcome;

// Checks the Auxiliary files' part of a typical run by reading the program's printed lines, exit
// code and leftover files. Each test may first alter the generated folder, then calls run() and
// searches the Outcome. The line searches compare whole lines, leading blanks included, and
// positions in the output stand for the order of events.
class AuxiliaryRuns : public morvick::test::GeneratedFolderTest {
 protected:
  // Looks only at entries directly in the run's folder, not in subfolders.
  bool scratch_left() const {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".el2") return true;
    return false;
  }
  // Gives the first exact match, or lines.size() when there is none, so callers must compare with
  // the size before using the result as an index.
  static std::size_t index_of(const Outcome& o, const std::string& line) {
    for (std::size_t k = 0; k < o.lines.size(); ++k)
      if (o.lines[k] == line) return k;
    return o.lines.size();
  }
  static bool has(const Outcome& o, const std::string& line) { return index_of(o, line) < o.lines.size(); }
};

TEST_F(AuxiliaryRuns, ATypicalRunOpensChecksAndLoadsTheAuxiliaryFiles) {
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  const std::size_t xs = index_of(o, "  Auxiliary Statement File");
  // Adding one covers both a missing heading and one with nothing after it: with 40 lines, a
  // missing heading gives 41 and a heading on the last line gives 40, and neither is below 40.
  ASSERT_LT(xs + 1, o.lines.size()) << o.out;
  EXPECT_EQ(o.lines[xs + 1], "  ------------------------");
  const std::size_t xt = index_of(o, "  Auxiliary Table File");
  ASSERT_LT(xt + 1, o.lines.size()) << o.out;
  EXPECT_GT(xt, xs);
  EXPECT_EQ(o.lines[xt + 1], "  --------------------");
  const std::size_t created =
      index_of(o, " [Auxiliary Table File was created by KOVRA at 15:37:46 on 15-OCT-2013.]");
  // A missing line would give lines.size() and pass here; the later check that model_file exceeds
  // created then fails, because model_file is known to be a real index.
  EXPECT_GT(created, xt);
  const std::size_t model_file = index_of(o, " [KOVRA file used here is \"morvick.wep\".]");
  ASSERT_LT(model_file + 1, o.lines.size()) << o.out;
  EXPECT_GT(model_file, created);
  EXPECT_TRUE(o.lines[model_file + 1].starts_with(" [KOVRA STI file used here is \"") ||
              o.lines[model_file + 1] == " [No KOVRA STI file used when KOVRA was run.]");
  const std::size_t program =
      index_of(o, " [This KV-program was created by KOVRA at 15:37:46 on 15-OCT-2013.]");
  EXPECT_LT(program, o.lines.size());
  EXPECT_GT(program, model_file);
  // Searches the raw output, so the words are found anywhere within a line.
  EXPECT_EQ(o.out.find("QUORLAX release than"), std::string::npos);
  EXPECT_EQ(o.out.find("the compiler whose code is"), std::string::npos);
  EXPECT_FALSE(scratch_left());
}

TEST_F(AuxiliaryRuns, WithoutTheTableFileTheRunStops) {
  fs::remove(dir_ / "morvick.axt");
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has(o, "   (E-Unable to open an essential file)")) << o.out;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVOAXF)"));
}

TEST_F(AuxiliaryRuns, AStatementFileOfAnotherVersionIsRefused) {
  // Writes the tables again with version 61, where the program expects 62, before the run reads
  // them.
  generate({"tables", "--version", "61"});
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has(o, "  [RQVNO=62 but version number on AXS/ZXS file is 61.]")) << o.out;
  // The folder's path varies in length, so this line is matched whatever its line breaks.
  EXPECT_TRUE(morvick::test::printed(o.out, "   File is: " + (dir_ / "morvick.axs").string()));
  EXPECT_TRUE(has(o, "  %% This AXS/ZXS file must have been written by a different version of KOVRA."));
  EXPECT_TRUE(has(o, "    It is not compatible with the program you are running."));
  EXPECT_TRUE(has(o, "  You need to rerun the current version of KOVRA first."));
  EXPECT_TRUE(has(o, "   (E-Incompatible Auxiliary files)"));
}

TEST_F(AuxiliaryRuns, AFailureAmongTheExtraStatementsLeavesNoScratchFile) {
  // The extra statements are checked between KVRFE and KVTEM.
  std::ofstream(dir_ / "run.cmf", std::ios::app) << "xset faulty # no closing\n";
  // The temporary stream closed at the end of its statement, so the appended line is on disk
  // before the program starts.
  const Outcome o = run();
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0);
  EXPECT_FALSE(scratch_left());
}

}  // namespace
