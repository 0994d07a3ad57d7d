// Runs started in surroundings a user does not see, on morvick-gen's files
// beside a copy of the program: a standard stream closed by the shell
// ("<&-", ">&-", "2>&-"), a current folder removed before the start or
// nested too deep for the names of its files, input files saved by an
// editor with a UTF-8 byte-order mark, and a LOG or Display file named like
// a data file, refused, which must leave no file under a staging name and
// reach the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/programs/bounded_runs.h"
#include "tests/programs/generated_folder.h"
#include "tests/support/nested_folders.h"

namespace fs = std::filesystem;
using morvick::test::content_hash;
using morvick::test::file_text;
using morvick::test::lines_of;
using morvick::test::Outcome;

// The names of this file in a namespace of their own: the files of the
// folder are compiled as one unit.
namespace surroundings_runs {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How a run is started.
struct Start {
  int closed = -1;             // the standard descriptor the run starts without
  bool open_input = false;     // standard input a pipe the test keeps open
  bool folder_removed = false; // started in a folder removed just before
  const morvick::test::NestedFolders* nested = nullptr;  // started in its deepest folder
};

struct Ended {
  Outcome o;
  bool killed = false;  // did not end within the bound
  double seconds = 0.0;
};

class SurroundingsRuns : public morvick::test::GeneratedFolderTest {
 protected:
  // Starts the program with args as start says, in dir_ (or in a folder
  // "gone" inside it, removed before the program starts, or in the deepest
  // of the nested folders); its standard
  // output is read back unless it is the stream closed.  With open_input,
  // once the run asks its first question (" Your selection >"), waiting
  // is called with its process id, and then the input is closed.
  Ended run_started(const std::vector<std::string>& args, const Start& start,
                    const std::function<void(pid_t)>& waiting = {}) {
    Ended e;
    const fs::path gone = dir_ / "gone";
    if (start.folder_removed) fs::create_directory(gone);
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (::pipe(out) != 0 || (start.open_input && ::pipe(in) != 0)) return e;
    std::vector<std::string> words = {(dir_ / "morvick").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto begun = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      if (start.open_input) {
        ::dup2(in[0], 0);
      } else {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::close(null);
      }
      for (int fd : {out[0], out[1], in[0], in[1]})
        if (fd > 2) ::close(fd);
      if (start.closed >= 0) ::close(start.closed);
      const fs::path folder = start.folder_removed ? gone : dir_;
      if (start.nested != nullptr ? !start.nested->enter() : ::chdir(folder.c_str()) != 0)
        ::_exit(127);
      if (start.folder_removed && ::rmdir(gone.c_str()) != 0) ::_exit(127);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    if (start.open_input) ::close(in[0]);
    bool asked = false;
    e.killed = morvick::test::read_until_deadline(
        out[0], pid, begun + std::chrono::seconds(60), e.o.out, [&] {
          if (!start.open_input || asked || e.o.out.find(" Your selection >") == std::string::npos)
            return;
          asked = true;
          if (waiting) waiting(pid);
          ::close(in[1]);
        });
    ::close(out[0]);
    if (start.open_input && !asked) ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    e.o.exited = WIFEXITED(status);
    e.o.code = e.o.exited ? WEXITSTATUS(status) : -1;
    e.o.lines = lines_of(e.o.out);
    return e;
  }
};

bool has_line(const Outcome& o, const std::string& line) {
  for (const std::string& l : o.lines)
    if (l == line) return true;
  return false;
}

// The file begins with the LOG's heading: an empty line, then the line of
// its making.
bool headed_log(const fs::path& log) {
  const std::vector<std::string> lines = lines_of(file_text(log));
  return lines.size() > 2 && lines[0].empty() &&
         lines[1].starts_with(" This QUORLAX log file was created ");
}

// A standard stream the shell closed is opened on /dev/null before any
// file is opened: no file of the run takes its number, so the run's LOG is
// neither read as the answers (standard input) nor written over by the
// terminal's lines (standard output), nor the place of error output.
TEST_F(SurroundingsRuns, AClosedStandardStreamIsTakenByNoFileOfTheRun) {
  // No input: the options menu meets the end of its input at once.
  Ended e = run_started({}, {.closed = 0});
  ASSERT_FALSE(e.killed) << e.o.out;
  EXPECT_EQ(e.o.code, 1) << e.o.out;
  EXPECT_TRUE(has_line(e.o, "   (E--END OF FILE DURING READ)")) << e.o.out;
  EXPECT_EQ(e.o.out.find("invalid answers"), std::string::npos) << e.o.out;
  EXPECT_TRUE(headed_log(dir_ / "qxxx1.log"));
  fs::remove(dir_ / "qxxx1.log");

  // No terminal: the run is whole, its LOG too.
  e = run_started({"-cmf", "run.cmf"}, {.closed = 1});
  ASSERT_FALSE(e.killed);
  EXPECT_EQ(e.o.code, 0) << file_text(dir_ / "run.log");
  EXPECT_TRUE(headed_log(dir_ / "run.log")) << file_text(dir_ / "run.log");
  EXPECT_NE(file_text(dir_ / "run.log").find(" (The program has completed without error.)"),
            std::string::npos);

  // No error output: while the run waits at the options menu, its
  // descriptor 2 is /dev/null, not the temporary LOG.
  std::string error_output;
  e = run_started({}, {.closed = 2, .open_input = true}, [&](pid_t pid) {
    error_output = fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/2").string();
  });
  ASSERT_FALSE(e.killed) << e.o.out;
  EXPECT_EQ(error_output, "/dev/null");
  EXPECT_EQ(e.o.code, 1) << e.o.out;
  EXPECT_TRUE(headed_log(dir_ / "qxxx1.log"));
}

// A run started in a folder that is gone is refused at once, naming the
// folder and why, and no temporary LOG it never made.
TEST_F(SurroundingsRuns, AFolderRemovedBeforeTheStartIsRefusedAtOnce) {
  const Ended e = run_started({"-cmf", (dir_ / "run.cmf").string()}, {.folder_removed = true});
  ASSERT_FALSE(e.killed) << e.o.out;
  EXPECT_EQ(e.o.code, 1) << e.o.out;
  EXPECT_TRUE(has_line(e.o, "  %% Unable to create the temporary LOG file: the current folder"))
      << e.o.out;
  // The folder's line, over as many lines as its long name takes.
  EXPECT_TRUE(morvick::test::printed(
      e.o.out, "the current folder '" + (dir_ / "gone").string() + "' has been removed."));
  EXPECT_TRUE(has_line(e.o, "   (E-Unable to open temporary log file)")) << e.o.out;
  EXPECT_EQ(e.o.out.find("qxxx"), std::string::npos) << e.o.out;
  // One look at the folder, not hundreds of tries with pauses (seconds).
  EXPECT_LT(e.seconds, 3.0) << e.o.out;
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

// A run started in a folder whose files cannot be named by their full
// names stops at the file it cannot name, with the reason, and leaves
// nothing of it: nested past PATH_MAX (by 400 characters), the
// folder itself is refused at once, before the temporary LOG, whether the
// Command file is named from the root or from there; where the folder
// leaves room for the temporary LOG's name and the LOG's, but not for an
// output's, the run stops at that output.
TEST_F(SurroundingsRuns, AFolderWhoseFilesCannotBeNamedStopsTheRunWithTheReason) {
  const std::string cmf = file_text(dir_ / "run.cmf");
  // Inputs from dir_, outputs (and the LOG) in the current folder.
  std::string from_dir;
  for (const char* f : {"detail", "indicators", "aggmap"})
    from_dir += "file " + std::string(f) + " = " + (dir_ / f).string() + ".har ;\n";
  from_dir += "file AGGDATA = aggdata.har ;\nfile WEIGHTS = weights.har ;\nlog file = run.log ;\n";
  std::ofstream(dir_ / "outputs-here.cmf", std::ios::binary) << from_dir;
  const std::size_t room = PATH_MAX - 1 - std::string_view("/qxxx1.log").size();
  const std::size_t past = PATH_MAX + 400;
  const struct {
    std::string what;
    std::size_t length;  // of the current folder's full name
    std::string command_file;  // after -cmf
    std::string report;        // a line of the report
    std::string status;
    std::vector<std::string> left;  // in the folder after the run
  } cases[] = {
      {"nested past PATH_MAX, the Command file from the root", past,
       (dir_ / "run.cmf").string(),
       "  %% Unable to create the temporary LOG file: the name of the current",
       "   (E-Unable to open temporary log file)", {}},
      {"nested past PATH_MAX, the Command file from there", past, "run.cmf",
       "  %% Unable to create the temporary LOG file: the name of the current",
       "   (E-Unable to open temporary log file)", {"run.cmf"}},
      {"room for the LOG's name, not for an output's", room,
       (dir_ / "outputs-here.cmf").string(), "  %% UNABLE TO CREATE NEW FILE 'aggdata.har'.",
       "   (E-File not opened)", {"run.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path base = dir_ / std::to_string(&c - cases);
    fs::create_directory(base);
    const morvick::test::NestedFolders deep(
        base, morvick::test::NestedFolders::levels_of(base, c.length));
    ASSERT_TRUE(deep.made());
    ASSERT_EQ(deep.name().size(), c.length);
    if (!c.command_file.starts_with("/")) {
      ASSERT_TRUE(deep.write(c.command_file, cmf));
    }
    const std::size_t indicators = content_hash(dir_ / "indicators.har");
    const Ended e = run_started({"-cmf", c.command_file}, {.nested = &deep});
    ASSERT_FALSE(e.killed) << e.o.out;
    EXPECT_EQ(e.o.code, 1) << e.o.out;
    EXPECT_TRUE(has_line(e.o, c.report)) << e.o.out;
    EXPECT_TRUE(has_line(e.o, " File name too long")) << e.o.out;
    EXPECT_TRUE(has_line(e.o, c.status)) << e.o.out;
    EXPECT_TRUE(has_line(e.o, "  (The program terminated with an error.)")) << e.o.out;
    // Refused before anything is tried: no tries with pauses, which took
    // some 13 seconds.  The bound leaves room for a loaded machine and the
    // sanitizers; the run itself takes a fraction of a second.
    if (c.length == past) {
      EXPECT_LT(e.seconds, 5.0) << e.o.out;
    }
    EXPECT_EQ(deep.files(), c.left) << e.o.out;
    for (const fs::directory_entry& d : fs::directory_iterator(dir_))
      EXPECT_FALSE(d.path().filename().string().starts_with("qxx")) << d.path();
    EXPECT_EQ(content_hash(dir_ / "indicators.har"), indicators);
  }
}

// A UTF-8 byte-order mark that an editor put at the very start of the
// Command file or of a Stored-input file is passed over; anywhere else it
// is part of the text (here, of the first word of a statement).
TEST_F(SurroundingsRuns, AByteOrderMarkStartingAnInputFileIsPassedOver) {
  const std::string cmf = file_text(dir_ / "run.cmf");
  const std::size_t second_line = cmf.find('\n') + 1;
  const struct {
    std::string what;
    std::string command_file;
    std::string stored_input;  // with -sti when not empty
    int code;
    std::string line;  // a line of the terminal
  } cases[] = {
      {"Command file", std::string(kByteOrderMark) + cmf, "", 0,
       "  (The program has completed without error.)"},
      {"Stored-input file", cmf, std::string(kByteOrderMark) + "cmf\nrun.cmf\n", 0,
       "  (The program has completed without error.)"},
      {"Command file, second line",
       cmf.substr(0, second_line) + std::string(kByteOrderMark) + cmf.substr(second_line), "", 1,
       "  %% Unknown keyword '" + std::string(kByteOrderMark) + "file'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"aggdata.har", "weights.har", "run.log"}) fs::remove(dir_ / f);
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << c.command_file;
    std::vector<std::string> args = {"-cmf", "run.cmf"};
    if (!c.stored_input.empty()) {
      std::ofstream(dir_ / "run.sti", std::ios::binary) << c.stored_input;
      args = {"-sti", "run.sti"};
    }
    const Ended e = run_started(args, {});
    ASSERT_FALSE(e.killed) << e.o.out;
    EXPECT_EQ(e.o.code, c.code) << e.o.out;
    EXPECT_TRUE(has_line(e.o, c.line)) << e.o.out;
    EXPECT_EQ(fs::exists(dir_ / "aggdata.har"), c.code == 0) << e.o.out;
  }
}

// A LOG named like a data file is refused once the Command file names the
// data files, and a Display file named like one once they are opened: the
// refusal reaches the terminal, whatever -lon or -los asked, the file
// written under a staging name until then is removed, and no line names
// it, neither a progress line of its opening nor a closing line.
TEST_F(SurroundingsRuns, ARefusedLogOrDisplayFileLeavesNoStagingFile) {
  const std::string cmf = file_text(dir_ / "run.cmf");
  const struct {
    std::vector<std::string> words;  // after -cmf run.cmf
    std::string added;               // to the Command file
    std::string named;               // the data file named
    std::string report;              // the refusal's first line
    std::string status;
  } cases[] = {
      {{"-los", "indicators.har"}, "", "indicators.har", "  %% The LOG file 'indicators.har'",
       "   (E-One file in two roles)"},
      {{"-lon", "indicators.har"}, "", "indicators.har", "  %% The LOG file 'indicators.har'",
       "   (E-One file in two roles)"},
      {{"-log", "indicators.har"}, "", "indicators.har", "  %% The LOG file 'indicators.har'",
       "   (E-One file in two roles)"},
      {{}, "xdisplay DTRADE ;\ndisplay file = aggdata.har ;\n", "aggdata.har",
       "  %% The name of the output file with logical name 'AGGDATA'",
       "   (E-Display file is same as for another file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.empty() ? c.added : c.words[0]);
    for (const fs::directory_entry& d : fs::directory_iterator(dir_)) {
      const std::string f = d.path().filename().string();
      if (f.starts_with("aggdata.har") || f.starts_with("weights.har") || f == "run.log" ||
          f.starts_with("qxxx"))
        fs::remove(d.path());
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf << c.added;
    const std::size_t indicators = content_hash(dir_ / "indicators.har");
    std::vector<std::string> args = {"-cmf", "run.cmf"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Ended e = run_started(args, {});
    ASSERT_FALSE(e.killed) << e.o.out;
    EXPECT_EQ(e.o.code, 1) << e.o.out;
    EXPECT_TRUE(has_line(e.o, c.status)) << e.o.out;
    EXPECT_TRUE(has_line(e.o, "  (The program terminated with an error.)")) << e.o.out;
    // No line names the staging file or takes it for the Display file.
    EXPECT_TRUE(has_line(e.o, c.report)) << e.o.out;
    for (const std::string& l : e.o.lines) {
      EXPECT_EQ(l.find(".qxnew"), std::string::npos) << e.o.out;
      EXPECT_EQ(l.find("(Display file is"), std::string::npos) << e.o.out;
    }
    for (const fs::directory_entry& d : fs::directory_iterator(dir_))
      EXPECT_FALSE(d.path().filename().string().starts_with(c.named + ".qxnew")) << d.path();
    EXPECT_EQ(content_hash(dir_ / "indicators.har"), indicators);
  }
}

}  // namespace
}  // namespace surroundings_runs
