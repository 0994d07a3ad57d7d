// The command line of morvick-gen: bad arguments are refused with a message
// and exit code 1 before anything is written, each override of "tables"
// changes exactly its field, the build puts the program's own pair beside
// it, and a file of the folder that differs from what a command writes is
// replaced only with --force.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/printed_text.h"
#include "tests/tools/generated_files.h"
#include "runenv/file_io.h"
#include "tools/morvick-gen/auxiliary_files.h"
#include "tools/morvick-gen/model.h"
#include "tools/morvick-gen/tool.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::le32;
using test::pad;

// Calls gen::run_tool inside the test process, so a test can check the exit code, the normal
// output and the error text of a command without starting the program.
class Tool : public test::GeneratedFilesTest {
 protected:
  // Both streams are emptied first, so out_ and err_ hold the text of the latest call alone. args
  // carries no program name: its first entry is the command word, and an empty list is the call
  // without a command.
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
  // says is searched for inside the error text, so it need only be the telling part of the
  // message; it also labels the case when a check fails.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Several cases sit just past a limit: 41 characters where 40 are allowed, 0 for --dreg whose
  // lowest value is 1, and -1 for --seed whose lowest value is 0. The pair --dreg 30000 --dcomm 1
  // is different: each number is accepted by itself and the refusal comes from the two together.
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
    // The cases share one folder, so a file or folder left by a refused command fails this check
    // for its own case and for those after it.
    EXPECT_TRUE(fs::is_empty(temp_dir()));
  }
}

TEST_F(Tool, EachCommandWritesItsFilesAndSaysSo) {
  EXPECT_EQ(run({"tables", "--out", dir()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "morvick-gen: wrote " + file("morvick.axs") + " " + file("morvick.axt") + "\n");
  // Nothing here creates the folder m before the data command, whereas the next test creates each
  // subfolder it hands to tables, which refuses a missing one.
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
  // The pair without overrides is the baseline. It is written to the top folder and each case
  // writes to a subfolder of its own, so no case disturbs the files the others are compared with.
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
  // A changed statement record is expected as four blanks and then the value, so version 61 gives
  // 8 bytes and the 26-character stamp, padded to 40, gives 44. Under XXPR lie two integers and
  // --release sets the second, so 41000 must come back unchanged beside 110002.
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
    // Dropping the two dashes turns the option into a folder name: --version writes to the folder
    // version.
    const std::string sub = c.args[0].substr(2);
    fs::create_directories(temp_dir() / sub);
    std::vector<std::string> args = {"tables", "--out", file(sub)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(run(args), 0) << err_.str();

    const std::string new_axs = file_bytes(temp_dir() / sub / "morvick.axs");
    const std::string new_axt = file_bytes(temp_dir() / sub / "morvick.axt");
    if (c.axs_record > 0) {
      // Records are counted from 1 and the list from 0, so record 16 is at(15). With too few
      // records at() throws, which fails the test instead of reading past the end.
      EXPECT_EQ(test::payloads(new_axs).at(c.axs_record - 1), c.axs_payload);
    } else {
      // Comparing inside EXPECT_TRUE keeps a failure from printing the whole contents of both
      // files.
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
      // The text starts as question marks, so characters the reader does not fill cannot pass for
      // the blanks expected at the end of a padded value.
      got.assign(c.axt_value.size(), '?');
      GETCVC(unit, c.axt_header, TextArraySpan(got), 1, 1, 1, static_cast<int32_t>(got.size()),
             long_name, st);
    }
    close(unit);
    EXPECT_FALSE(st.failed()) << st;
    EXPECT_EQ(got, c.axt_value);
    // Nothing else moved: the same size, no more bytes changed than the field's.
    ASSERT_EQ(new_axt.size(), axt.size());
    // At least one byte must differ, or the override had no effect, and at most as many as the
    // field holds. For --release the limit is the 8 bytes of both integers; for --90cd it is a
    // single byte.
    std::size_t changed = 0;
    for (std::size_t k = 0; k < axt.size(); ++k) changed += axt[k] != new_axt[k];
    EXPECT_GE(changed, 1u);
    EXPECT_LE(changed, c.axt_value.size());
  }
}

// Calls the writing function directly instead of going through the command line. The statement
// file has nothing in its way, so its absence afterwards shows that the two files succeed or fail
// as a pair.
TEST_F(Tool, AFailedTableFileLeavesNeitherFile) {
  fs::create_directories(temp_dir() / "morvick.axt");  // a folder in the way
  std::string error;
  EXPECT_FALSE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error));
  EXPECT_NE(error.find("morvick.axt"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(temp_dir() / "morvick.axs"));
  EXPECT_TRUE(fs::is_directory(temp_dir() / "morvick.axt"));
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  // A directory is listed in no fixed order, so the names are sorted before tests compare them
  // with lists. Folders are listed as well as files, so a leftover staging folder shows up too.
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct ToolCommand {
  std::string word;
  // Compared directly with the result of names_in, so the list must stay in sorted order and name
  // everything the command leaves in the folder.
  std::vector<std::string> files;  // sorted
  std::string edited;              // the file a user changes
};

std::vector<ToolCommand> tool_commands() {
  const std::vector<std::string> data = {"aggmap.har", "detail.har", "indicators.har", "run.cmf"};
  return {{"tables", {"morvick.axs", "morvick.axt"}, "morvick.axt"},
          {"data", data, "run.cmf"},
          {"tiny", data, "detail.har"}};
}

// A command run again over its own files: a file with the same bytes is
// left alone (its time too); one that differs is named, and nothing at all
// is written, unless --force replaces it.
TEST_F(Tool, AnExistingFileIsReplacedOnlyWhenItDiffersAndForceIsGiven) {
  struct Case {
    const char* what;
    bool edit;
    bool force;
    int code;
  };
  const std::vector<Case> cases = {
      {"the same bytes", false, false, 0},
      {"the same bytes, with --force", false, true, 0},
      {"an edited file", true, false, 1},
      {"an edited file, with --force", true, true, 0},
  };
  // A day in the past is far enough from now that a rewritten file cannot have this time by
  // chance, even where file times are coarse.
  const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
  int k = 0;
  for (const ToolCommand& c : tool_commands()) {
    for (const Case& t : cases) {
      SCOPED_TRACE(c.word + ": " + t.what);
      // The counter runs on over all commands and cases, so each of the twelve combinations starts
      // in an empty folder of its own.
      const fs::path folder = temp_dir() / std::to_string(++k);
      fs::create_directories(folder);
      ASSERT_EQ(run({c.word, "--out", folder.string()}), 0) << err_.str();
      std::map<std::string, std::string> fresh;
      for (const std::string& f : c.files) fresh[f] = file_bytes(folder / f);
      // The temporary stream closes at the end of this statement, so the added line is on disk
      // before the file is read below. The edit must also come before the times are set back,
      // because writing would renew the time.
      if (t.edit) std::ofstream(folder / c.edited, std::ios::app) << "! edited\n";
      std::map<std::string, std::string> before;
      for (const std::string& f : c.files) {
        fs::last_write_time(folder / f, long_ago);
        before[f] = file_bytes(folder / f);
      }

      std::vector<std::string> args = {c.word, "--out", folder.string()};
      if (t.force) args.push_back("--force");
      EXPECT_EQ(run(args), t.code) << err_.str();
      EXPECT_EQ(names_in(folder), c.files) << "no file more, none less";
      const std::string edited = (folder / c.edited).string();
      const bool replaced = t.edit && t.force;
      for (const std::string& f : c.files) {
        SCOPED_TRACE(f);
        // Only the edited file may change, and only with --force: it returns to the fresh bytes
        // and gets a new time. The other files keep both bytes and time, even when --force is
        // given.
        const bool new_bytes = replaced && f == c.edited;
        EXPECT_TRUE(file_bytes(folder / f) == (new_bytes ? fresh[f] : before[f]));
        EXPECT_EQ(fs::last_write_time(folder / f) == long_ago, !new_bytes);
      }
      if (t.code == 1) {
        EXPECT_EQ(err_.str(), "morvick-gen: " + edited +
                                  " differs from what this command writes; --force replaces it\n"
                                  "morvick-gen: no file written\n");
        EXPECT_EQ(out_.str(), "");
        continue;
      }
      EXPECT_EQ(err_.str(), "");
      // The newline right after the edited path means that no second file is named as written.
      // When nothing was edited, the output must not begin with this line.
      EXPECT_EQ(out_.str().find("morvick-gen: wrote " + edited + "\n") == 0, replaced) << out_.str();
      // Each case that gets here has at least one unchanged file: all of them without an edit, the
      // remaining ones after a forced replacement.
      EXPECT_NE(out_.str().find("morvick-gen: unchanged, already the same: "), std::string::npos)
          << out_.str();
    }
  }
}

// A command that cannot put its files in place leaves the folder as it
// found it: no new file, the user's file unchanged, no staging folder.
TEST_F(Tool, AFailureLeavesTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after "--out <folder>"
    const char* in_the_way;         // a folder made at this name first, or empty
    bool disk_fails;
    // An @ marks where the path of the case's folder goes, which is known only once the case runs;
    // the first one is replaced before the text is compared.
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a folder where run.cmf goes", {"data", "--force"}, "run.cmf", false,
       "cannot replace @/run.cmf: it is a folder"},
      {"a folder where morvick.axt goes", {"tables", "--force"}, "morvick.axt", false,
       "cannot replace @/morvick.axt: it is a folder"},
      {"a folder where run.cmf goes, without --force", {"tiny"}, "run.cmf", false,
       "@/run.cmf differs from what this command writes"},
      {"the disk fails while writing", {"data", "--force"}, "", true, "writing "},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_dir() / ("f" + std::to_string(++k));
    fs::create_directories(folder);
    std::ofstream(folder / "aggmap.har") << "the user's own";
    if (*c.in_the_way) fs::create_directory(folder / c.in_the_way);
    // Taken after the user's file and the obstacle are in place, so the later comparison finds
    // whatever the command itself added or removed.
    const std::vector<std::string> before = names_in(folder);
    // The write failure is a setting shared by the whole process. It is cleared before the case
    // and again right after the command, so that neither the checks below nor later tests run with
    // a failing disk.
    io::write_failure() = {};
    if (c.disk_fails) io::write_failure().at_byte = 0;
    std::vector<std::string> args = {c.args[0], "--out", folder.string()};
    // The first entry is the command word and has been used already; the rest, such as --force,
    // follow the folder.
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    EXPECT_EQ(run(args), 1);
    io::write_failure() = {};
    std::string says = c.says;
    if (says.find('@') != std::string::npos) says.replace(says.find('@'), 1, folder.string());
    EXPECT_TRUE(test::printed(err_.str(), says));
    EXPECT_EQ(names_in(folder), before);
    EXPECT_EQ(file_bytes(folder / "aggmap.har"), "the user's own");
  }
}

// The build writes the program's own pair beside the executable.
TEST_F(Tool, TheBuildPutsTheProgramsPairBesideIt) {
  ASSERT_EQ(run({"tables", "--out", dir()}), 0) << err_.str();
  // MORVICK_EXE is the program's path, fixed when the test is compiled. The pair in its folder
  // must equal what tables writes now without overrides, so a pair left from an earlier state of
  // the generator fails here.
  const fs::path beside = fs::path(MORVICK_EXE).parent_path();
  for (const char* f : {"morvick.axs", "morvick.axt"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(beside / f));
    EXPECT_TRUE(file_bytes(beside / f) == file_bytes(temp_dir() / f));
  }
}

}  // namespace
}  // namespace morvick
