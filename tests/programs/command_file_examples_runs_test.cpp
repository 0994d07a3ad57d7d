// The examples of docs/COMMAND-FILE.md, run as the page says they run: a
// block whose first line is one of the page's two marks is added at the
// end of the bundled example's run.cmf, or is the whole Command file, in a
// fresh folder with a copy of the program beside morvick-gen's auxiliary
// files and example data.  Every run must end with exit code 0, so the
// page cannot show a statement the program does not accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAddedExampleMark = "! Added at the end of examples/run.cmf";
constexpr std::string_view kWholeExampleMark = "! A whole Command file, run in a copy of examples/";

struct PageExample {
  int line = 0;  // the page's line of the block's mark
  bool whole = false;
  std::string text;  // the block, its mark included
};

// The fenced blocks of the page whose first line is a mark, in page order.
std::vector<PageExample> page_examples(const std::string& page) {
  std::vector<PageExample> found;
  std::istringstream in(page);
  bool fenced = false;  // between a block's fences
  bool marked = false;  // the block is an example
  PageExample block;
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (l.starts_with("```")) {
      if (fenced && marked) found.push_back(block);
      fenced = !fenced;
      marked = false;
      block = PageExample{};
      continue;
    }
    if (!fenced) continue;
    if (block.line == 0) {
      block.line = n;
      block.whole = l == kWholeExampleMark;
      marked = block.whole || l == kAddedExampleMark;
    }
    if (marked) block.text += l + "\n";
  }
  return found;
}

class CommandFileExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "docs" / "COMMAND-FILE.md");
  }

  // The run of one example in a folder of its own.
  morvick::test::Outcome run_example(const PageExample& e) {
    char name[] = "/tmp/morvick-page-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return {};
    }
    const fs::path dir = name;
    morvick::test::Outcome o;
    if (morvick::test::place_program(MORVICK_EXE, dir / "morvick").empty() &&
        morvick::test::copy_generated({"data"}, dir) &&
        morvick::test::copy_generated({"tables"}, dir)) {
      const std::string before = e.whole ? "" : morvick::test::file_text(dir / "run.cmf");
      std::ofstream(dir / "run.cmf", std::ios::binary) << before << e.text;
      o = morvick::test::run_program((dir / "morvick").string(), {"-cmf", "run.cmf"}, dir);
    } else {
      ADD_FAILURE() << "the program or morvick-gen's files could not be put in " << dir;
    }
    fs::remove_all(dir);
    return o;
  }

  std::string page_;
};

TEST_F(CommandFileExamples, EveryExampleOfThePageRunsToItsEnd) {
  ASSERT_FALSE(page_.empty());
  const std::vector<PageExample> examples = page_examples(page_);
  // Both kinds are found: a mark changed on the page, or misread here,
  // would otherwise leave its examples unrun.
  bool added = false;
  bool whole = false;
  for (const PageExample& e : examples) (e.whole ? whole : added) = true;
  ASSERT_TRUE(added && whole) << "no example of one kind found on the page";
  for (const PageExample& e : examples) {
    SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of docs/COMMAND-FILE.md");
    const morvick::test::Outcome o = run_example(e);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << e.text << "\n" << o.out;
  }
}

// The page shows the bundled example's Command file as it is, each line
// indented as a block of the page.
TEST_F(CommandFileExamples, ThePageShowsTheBundledCommandFile) {
  const std::string cmf =
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "examples" / "run.cmf");
  ASSERT_FALSE(cmf.empty());
  std::string shown;
  std::istringstream in(cmf);
  for (std::string l; std::getline(in, l);) shown += "    " + l + "\n";
  EXPECT_NE(page_.find(shown), std::string::npos) << shown;
}

}  // namespace
