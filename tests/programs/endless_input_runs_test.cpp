// Runs of the program on input that never ends: a line without an end on
// standard input, in a Command file or in a Stored-input file, and answers
// that are refused again and again.  Each run must end by itself with exit
// code 1 and the message that says why, with its memory and its files
// (the temporary LOG above all) small.  The program runs from where it was
// built (its auxiliary files are beside it), in an empty folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/bounded_runs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Bounded;
using morvick::test::StandardInput;

// A run that ends by itself ends well inside this, even on a loaded
// machine under the sanitizers; a run that waits or grows is killed here.
constexpr int kBoundSeconds = 20;
// Far above what a run of the program needs under the sanitizers (about
// 50 MiB), far below what reading without end reaches in the bound.
constexpr long kMostResidentKib = 200 * 1024;
// The temporary LOG and every other file the run leaves.
constexpr std::uintmax_t kMostFileBytes = 64 * 1024;

struct EndlessCase {
  const char* name;
  std::vector<std::string> args;
  StandardInput input;
  std::string report;  // a part of the line that says why the run ended
};

class EndlessInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-endless-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void run_cases(const std::vector<EndlessCase>& cases) {
    for (const EndlessCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<fs::path> inputs;
      for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        if (e.path().filename().string().starts_with("qxxx")) {
          fs::remove(e.path());
        } else {
          inputs.push_back(e.path());
        }
      }
      const Bounded b = morvick::test::run_bounded(MORVICK_EXE, dir_, c.args, RLIM_INFINITY,
                                                   kBoundSeconds, c.input);
      if (b.killed) {
        ADD_FAILURE() << "still running after " << kBoundSeconds << " s\n"
                      << b.o.out.substr(0, 4000);
        continue;
      }
      EXPECT_TRUE(b.o.exited) << "ended by a signal\n" << b.o.out;
      EXPECT_EQ(b.o.code, 1) << b.o.out;
      EXPECT_TRUE(morvick::test::has_part(b.o, c.report)) << b.o.out;
      EXPECT_LT(b.max_rss_kib, kMostResidentKib);
      EXPECT_LT(b.o.out.size(), kMostFileBytes);
      for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        if (std::find(inputs.begin(), inputs.end(), e.path()) != inputs.end()) continue;
        EXPECT_LT(e.file_size(), kMostFileBytes) << e.path();
      }
    }
  }

  fs::path dir_;
};

StandardInput repeated(std::string head, std::string text) {
  StandardInput in;
  in.head = std::move(head);
  in.repeated = std::move(text);
  return in;
}

StandardInput from_file(std::string path) {
  StandardInput in;
  in.path = std::move(path);
  return in;
}

const std::string kUnended = "input line has not ended after 1048576 characters.";

TEST_F(EndlessInput, LinesWithoutEndAreRefused) {
  run_cases({
      {"zeros on standard input", {}, from_file("/dev/zero"),
       "%% Found a Control Character in the terminal data (or input file)"},
      {"a line of x at the menu", {}, repeated("", "x"), kUnended},
      {"a line of x at the file-name prompt after cmf", {}, repeated("cmf\n", "x"), kUnended},
      {"a Command-file comment without end", {"-cmf", "/dev/stdin"}, repeated("!", "x"),
       "%% This line of the Command file is too long."},
      {"a Command file of zeros", {"-cmf", "/dev/zero"}, from_file("/dev/null"),
       "%% Found a Control Character in the Command file"},
      {"a Stored-input file of zeros", {"-sti", "/dev/zero"}, from_file("/dev/null"),
       "%% Found a Control Character in the Stored-input file"},
  });
}

TEST_F(EndlessInput, LongLinesThatEndAreReadAsTheyStand) {
  // 100,000 blanks after the text: the line is its text; each run then
  // ends where its input runs out.
  std::ofstream(dir_ / "blank.cmf") << "CPU = yes ;" << std::string(100000, ' ') << "\n";
  std::ofstream(dir_ / "blank.sti") << "cmf" << std::string(100000, ' ') << "\n";
  run_cases({
      {"a blank-padded Command-file line", {"-cmf", "blank.cmf"}, from_file("/dev/null"),
       "(Finished reading the command file.)"},
      {"a blank-padded Stored-input answer", {"-sti", "blank.sti"}, from_file("/dev/null"),
       "Command file to use"},
  });
}

TEST_F(EndlessInput, AnswersRefusedWithoutEndStopTheRun) {
  const std::string stopped = "%% Stopping after 100 invalid answers in a row to the same question.";
  run_cases({
      {"an invalid menu choice again and again", {}, repeated("", "zzz\n"), stopped},
      {"blank file names again and again", {}, repeated("", "\n"), stopped},
  });
}

}  // namespace
