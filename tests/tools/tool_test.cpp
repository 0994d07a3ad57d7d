// The command line of morvick-gen: bad arguments are refused with a message
// and exit code 1 before anything is written, each override of "tables"
// changes exactly its field, and the build puts the program's own pair
// beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/tool.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::le32;
using test::pad;

class Tool : public test::GeneratedFilesTest {
 protected:
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return gen::run_tool(args, out_, err_);
  }
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Tool, BadArgumentsAreRefusedAndNothingIsWritten) {
  const std::string d = dir();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{}, "no command"},
      {{"compile", "--out", d}, "unknown command \"compile\""},
      {{"tables"}, "tables needs --out DIR"},
      {{"tables", "--out"}, "--out needs a value"},
      {{"tables", "--out", ""}, "--out needs a folder"},
      {{"tables", "--out", d, "--seed", "3"}, "unknown argument \"--seed\" for tables"},
      {{"tables", "--out", d, "--out", d}, "--out is given twice"},
      {{"tables", "--out", d + "/missing"}, "no folder"},
      {{"tables", "--out", d, "--version", "6x"}, "--version needs a whole number"},
      {{"tables", "--out", d, "--compiler", "F2"}, "--compiler takes the two letters"},
      {{"tables", "--out", d, "--90cd", "yn"}, "--90cd takes one letter"},
      {{"tables", "--out", d, "--axs-stamp", std::string(41, 'a')}, "at most 40 characters"},
      {{"data", "--out", d, "--preset", "huge"}, "--preset is example, medium or large"},
      {{"data", "--out", d, "--dreg", "0"}, "--dreg needs a whole number from 1"},
      {{"data", "--out", d, "--comm", "-3"}, "--comm needs a whole number from 1"},
      {{"data", "--out", d, "--seed", "-1"}, "--seed needs a whole number from 0"},
      {{"data", "--out", d, "--dreg", "30000", "--dcomm", "1"}, "the coefficient DTAU"},
      {{"tiny", "--out", d, "--arith-error", "--arith-error"}, "--arith-error is given twice"},
      {{"tiny", "--out", d, "--preset", "large"}, "unknown argument \"--preset\" for tiny"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(run(c.args), 1);
    EXPECT_TRUE(err_.str().starts_with("morvick-gen: ")) << err_.str();
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("usage: morvick-gen"), std::string::npos);
    EXPECT_EQ(out_.str(), "");
    EXPECT_TRUE(fs::is_empty(temp_dir()));
  }
}

TEST_F(Tool, EachCommandWritesItsFilesAndSaysSo) {
  EXPECT_EQ(run({"tables", "--out", dir()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "morvick-gen: wrote " + file("morvick.axs") + " " + file("morvick.axt") + "\n");
  EXPECT_EQ(run({"data", "--out", file("m"), "--preset", "example", "--dreg", "5", "--seed", "9"}), 0)
      << err_.str();
  EXPECT_NE(out_.str().find(file("m/run.cmf")), std::string::npos);
  Status st;
  EXPECT_EQ(names_at("m/detail.har", "DRGN", st).size(), 5u);
  EXPECT_EQ(names_at("m/detail.har", "DCMN", st).size(), 10u);  // the preset's, not overridden
  EXPECT_FALSE(st.failed()) << st;
  EXPECT_EQ(run({"tiny", "--out", file("t"), "--arith-error"}), 0) << err_.str();
  EXPECT_EQ(names_at("t/detail.har", "DRGN", st), (std::vector<std::string>{"ra", "rb", "rc"}));
  EXPECT_EQ(err_.str(), "");
}

// Each override changes its own field and no other.
TEST_F(Tool, OverridesMakePairsThatDoNotBelongToTheProgram) {
  ASSERT_EQ(run({"tables", "--out", dir()}), 0) << err_.str();
  const std::string axs = file_bytes(temp_dir() / "morvick.axs");
  const std::string axt = file_bytes(temp_dir() / "morvick.axt");
  const std::string stamp = "at 09:00:00 on 01-JAN-2014";
  struct Case {
    std::vector<std::string> args;
    std::size_t axs_record;   // the statement file's record that changes (from 1), or 0
    std::string axs_payload;  // ... and its payload
    const char* axt_header;   // the table file's header that changes, or empty
    std::string axt_value;    // ... and its text, or its integers as bytes
  };
  const std::vector<Case> cases = {
      {{"--version", "61"}, 2, "    " + le32(61), "", ""},
      {{"--axs-stamp", stamp}, 16, "    " + pad(stamp, 40), "", ""},
      {{"--axt-stamp", stamp}, 0, "", "DTXT", pad(stamp, 40)},
      {{"--release", "110002"}, 0, "", "XXPR", le32(41000) + le32(110002)},
      {{"--compiler", "f2"}, 0, "", "XXCP", "FXMRK2"},
      {{"--90cd", "n"}, 0, "", "90CD", "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string sub = c.args[0].substr(2);
    fs::create_directories(temp_dir() / sub);
    std::vector<std::string> args = {"tables", "--out", file(sub)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(run(args), 0) << err_.str();

    const std::string new_axs = file_bytes(temp_dir() / sub / "morvick.axs");
    const std::string new_axt = file_bytes(temp_dir() / sub / "morvick.axt");
    if (c.axs_record > 0) {
      EXPECT_EQ(test::payloads(new_axs).at(c.axs_record - 1), c.axs_payload);
    } else {
      EXPECT_TRUE(new_axs == axs);
    }
    if (std::string(c.axt_header).empty()) {
      EXPECT_TRUE(new_axt == axt);
      continue;
    }
    Status st;
    std::string long_name(70, ' ');
    const int32_t unit = open_old(sub + "/morvick.axt");
    std::string got;
    if (std::string(c.axt_header) == "XXPR") {
      std::vector<int32_t> ints(2);
      GETIMC(unit, "XXPR", ints, 2, 1, 2, 1, long_name, st);
      got = le32(ints[0]) + le32(ints[1]);
    } else {
      got.assign(c.axt_value.size(), '?');
      GETCVC(unit, c.axt_header, TextArraySpan(got), 1, 1, 1, static_cast<int32_t>(got.size()),
             long_name, st);
    }
    close(unit);
    EXPECT_FALSE(st.failed()) << st;
    EXPECT_EQ(got, c.axt_value);
    // Nothing else moved: the same size, no more bytes changed than the field's.
    ASSERT_EQ(new_axt.size(), axt.size());
    std::size_t changed = 0;
    for (std::size_t k = 0; k < axt.size(); ++k) changed += axt[k] != new_axt[k];
    EXPECT_GE(changed, 1u);
    EXPECT_LE(changed, c.axt_value.size());
  }
}

TEST_F(Tool, AFailedTableFileLeavesNeitherFile) {
  fs::create_directories(temp_dir() / "morvick.axt");  // a folder in the way
  EXPECT_EQ(run({"tables", "--out", dir()}), 1);
  EXPECT_NE(err_.str().find("morvick.axt"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(temp_dir() / "morvick.axs"));
  EXPECT_TRUE(fs::is_directory(temp_dir() / "morvick.axt"));
}

// The build writes the program's own pair beside the executable.
TEST_F(Tool, TheBuildPutsTheProgramsPairBesideIt) {
  ASSERT_EQ(run({"tables", "--out", dir()}), 0) << err_.str();
  const fs::path beside = fs::path(MORVICK_EXE).parent_path();
  for (const char* f : {"morvick.axs", "morvick.axt"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(beside / f));
    EXPECT_TRUE(file_bytes(beside / f) == file_bytes(temp_dir() / f));
  }
}

}  // namespace
}  // namespace morvick
