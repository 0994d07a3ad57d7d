// Runs killed with SIGKILL part way, as a batch job that hits its time
// limit is: the LOG on disk holds the run up to the point it reached, since
// every line reaches the LOG's file as it is written, whether the LOG is
// named in the Command file or on the command line with -lon (LOG only,
// nothing on the terminal).  Each run is killed once the LOG holds the line
// of its first formula; displays of the Command file after the formulas
// keep it going long after that line, so the kill never comes too late.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/generated_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::file_text;
using morvick::test::lines_of;

constexpr std::string_view kFirstFormula = "  Formula for 'EXPTS'";
// Displays after the formulas, which keep a run going long after its first
// formula (seconds under the sanitizers).
constexpr long kDisplays = 100;

// How a killed run ended and what it left.
struct KilledRun {
  bool line_seen = false;    // the LOG held the line before the run ended
  bool killed = false;       // ended by SIGKILL
  std::vector<std::string> log;       // the LOG's lines on disk afterwards
  std::vector<std::string> terminal;  // the terminal's lines
};

class KilledRuns : public morvick::test::GeneratedFolderTest {
 protected:
  // Starts the program in dir_ with args, its terminal a file, and kills it
  // with SIGKILL as soon as the file log holds line (polled every
  // millisecond, for at most a generous bound).
  KilledRun run_killed(const std::vector<std::string>& args, const std::string& log,
                       std::string_view line) {
    KilledRun k;
    const fs::path terminal = dir_ / "terminal.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> words = {(dir_ / "morvick").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start the program";
      return k;
    }
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < bound) {
      if (file_text(dir_ / log).find(line) != std::string::npos) {
        k.line_seen = true;
        break;
      }
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    k.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    k.log = lines_of(file_text(dir_ / log));
    k.terminal = lines_of(file_text(terminal));
    return k;
  }

  // The example's Command file without its LOG, and displays that keep the
  // run going after its formulas.
  void write_command_file(const std::string& log_statement) {
    std::string text;
    for (const std::string& l : lines_of(file_text(dir_ / "run.cmf")))
      if (l.find("log file") == std::string::npos) text += l + "\n";
    text += log_statement;
    for (int i = 0; i < kDisplays; ++i) text += "xdisplay DTAU ;\n";
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << text;
  }

};

// The displays a LOG tells of: a LOG that reached its file only at the end
// of the run would hold the first formula only with all of them.
long displays_in(const std::vector<std::string>& lines) {
  return std::count(lines.begin(), lines.end(), " Displaying 'DTAU'");
}

// Whether lines holds want in this order (other lines may lie between).
bool holds_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  auto at = lines.begin();
  for (const std::string& w : want) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

// The LOG named in the Command file, written to the terminal as well: the
// LOG holds every line the terminal got up to the first formula, in order
// and none missing.
TEST_F(KilledRuns, TheLogOfTheCommandFileHoldsTheRunUpToItsFirstFormula) {
  write_command_file("log file = run.log ;\n");
  const KilledRun k = run_killed({"-cmf", "run.cmf"}, "run.log", kFirstFormula);
  ASSERT_TRUE(k.line_seen) << "the run ended before its LOG held its first formula";
  EXPECT_TRUE(k.killed);
  EXPECT_LT(displays_in(k.log), kDisplays) << file_text(dir_ / "run.log");
  const auto formula = std::find(k.terminal.begin(), k.terminal.end(), kFirstFormula);
  ASSERT_NE(formula, k.terminal.end()) << file_text(dir_ / "terminal.txt");
  const std::vector<std::string> up_to_formula(k.terminal.begin(), formula + 1);
  EXPECT_NE(std::search(k.log.begin(), k.log.end(), up_to_formula.begin(), up_to_formula.end()),
            k.log.end())
      << file_text(dir_ / "run.log");
}

// The LOG alone (-lon): nothing on the terminal, and the LOG holds the run
// from its heading through the Command file and the reads to the first
// formula.
TEST_F(KilledRuns, TheLogAloneHoldsTheRunUpToItsFirstFormula) {
  write_command_file("");
  const KilledRun k = run_killed({"-cmf", "run.cmf", "-lon", "job.log"}, "job.log", kFirstFormula);
  ASSERT_TRUE(k.line_seen) << "the run ended before its LOG held its first formula";
  EXPECT_TRUE(k.killed);
  EXPECT_LT(displays_in(k.log), kDisplays) << file_text(dir_ / "job.log");
  EXPECT_EQ(std::find(k.terminal.begin(), k.terminal.end(), kFirstFormula), k.terminal.end());
  std::vector<std::string> want = {"  (Opening log file 'job.log')", "  --> Reading the Command file."};
  for (const std::string& l : lines_of(file_text(dir_ / "run.cmf"))) want.push_back(" " + l);
  want.insert(want.end(), {"  --->  Beginning the preliminary pass (aimed at sets and subsets).",
                           "  --->  Beginning the reads, formulas (etc).", " Reading 'DTRADE'",
                           " Reading 'DTAU'", " Reading 'DB07'", " Reading 'DB12'",
                           std::string(kFirstFormula)});
  EXPECT_TRUE(holds_in_order(k.log, want)) << file_text(dir_ / "job.log");
  ASSERT_GE(k.log.size(), 2u);
  EXPECT_NE(k.log[1].find("This QUORLAX log file was created"), std::string::npos)
      << file_text(dir_ / "job.log");
}

}  // namespace
