// The built program, run as a user runs it: in a fresh folder, with its
// words on the command line, its standard output read back.  Runs stop at
// the run set-up, which is not built yet.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kElapsed = "  Total elapsed time is:";

struct Outcome {
  bool exited = false;  // ended by its own exit, not by a signal
  int code = -1;
  std::string out;
  std::vector<std::string> lines;  // trailing blanks removed
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    const std::size_t end = l.find_last_not_of(' ');
    lines.push_back(end == std::string::npos ? std::string() : l.substr(0, end + 1));
    // The elapsed time depends on the machine's load.
    if (lines.back().starts_with(kElapsed)) lines.back() = std::string(kElapsed) + " ...";
  }
  return lines;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MorvickRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/morvick-run-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the folder; with read_output false its standard
  // output is a pipe nobody reads.
  Outcome run(const std::vector<std::string>& args, bool read_output = true) {
    Outcome o;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return o;
    if (!read_output) ::close(pipe_fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    if (read_output) posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::vector<std::string> words = {program_.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (r != 0) {
      if (read_output) ::close(pipe_fds[0]);
      return o;
    }
    if (read_output) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) o.out.append(buf, static_cast<size_t>(n));
      ::close(pipe_fds[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.exited = WIFEXITED(status);
    o.code = o.exited ? WEXITSTATUS(status) : -1;
    o.lines = lines_of(o.out);
    return o;
  }

  const fs::path& dir() const { return dir_; }
  // Runs this copy of the program from now on.
  void use_program(const fs::path& program) { program_ = program; }

  // The last line names the LOG kept (a long name on a line of its own).
  static bool ends_naming(const Outcome& o, const fs::path& log) {
    const std::string prefix = " (Output has also been written to log file";
    const std::string name = "'" + log.string() + "'.)";
    const std::size_t n = o.lines.size();
    if (n >= 1 && o.lines[n - 1] == prefix + " " + name) return true;
    return n >= 2 && o.lines[n - 2] == prefix && o.lines[n - 1] == "  " + name;
  }

 private:
  fs::path dir_;
  fs::path program_ = MORVICK_EXE;
};

// The line of the current folder, and the closing lines of a failed run.
std::vector<std::string> failure_closing() {
  return {"", "  (The program terminated with an error.)",
          "  Total elapsed time is: ...", ""};
}

bool has(const Outcome& o, const std::string& line) {
  for (const std::string& l : o.lines)
    if (l == line) return true;
  return false;
}

TEST_F(MorvickRuns, ACommandFileRunWritesTheBannerAndStopsAtTheRunSetUp) {
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 4);
  const std::vector<std::string> banner = {
      "",
      " <morvick 15-OCT-2013 (a KOVRA-generated program)>",
      "   This program accesses some of the routines in the QUORLAX software release",
      " <QUORLAX  Release 11.0-001   November 2011>",
      "",
      "",
      "  Copyright 1987-2010 the authors of morvick.",
      "",
      "  Current directory is: " + dir().string(),
      "",
      ""};
  ASSERT_GT(o.lines.size(), banner.size() + 3);
  EXPECT_EQ(std::vector<std::string>(o.lines.begin(), o.lines.begin() + 11), banner) << o.out;
  // The program's path, then the compiler and the system.
  std::size_t at = 11;
  std::string path_text = o.lines[at];
  while (at + 1 < o.lines.size() && !o.lines[at + 1].starts_with("  Pelmar compiler = "))
    path_text += o.lines[++at];
  EXPECT_EQ(path_text.substr(0, 35), "  Full path name of running EXE is:");
  EXPECT_NE(path_text.find(fs::canonical(MORVICK_EXE).string()), std::string::npos) << path_text;
  ASSERT_LT(at + 2, o.lines.size());
  EXPECT_EQ(o.lines[at + 1], "  Pelmar compiler = MORVIK");
  EXPECT_EQ(o.lines[at + 2], "  Operating system is Unix");
  EXPECT_EQ(o.lines[at + 4], "  %% KVPROG_SETUP is not yet built in this program.");
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVPROG_SETUP)"));
  EXPECT_TRUE(has(o, "   (E-Not yet built: KVPROG_SETUP)"));
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
  EXPECT_TRUE(has(o, "  (The program terminated with an error.)"));
  EXPECT_TRUE(ends_naming(o, dir() / "qxxx1.log")) << o.out;

  // The temporary LOG is kept with the run's lines and its trailer.
  const std::vector<std::string> log = lines_of(file_text(dir() / "qxxx1.log"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[log.size() - 1].starts_with(" This run ended at "));
  EXPECT_EQ(log[log.size() - 2], "");
  EXPECT_NE(file_text(dir() / "qxxx1.log").find("  Operating system is Unix\n"), std::string::npos);
}

TEST_F(MorvickRuns, BothStoredInputAndCommandFileIsRefusedWithoutTheBanner) {
  const Outcome o = run({"-sti", "a.sti", "-cmf", "b.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  std::vector<std::string> expected = {
      "",
      R"(  %% Both "-sti" and "-cmf" appear on the command line.)",
      "",
      "   (ERROR RETURN FROM ROUTINE: QXPCML)",
      "   (E-sti and cmf both on command line)",
      "   (ERROR RETURN FROM ROUTINE: QXSTRT)",
      "   (ERROR RETURN FROM ROUTINE: KVPROG)"};
  for (const std::string& l : failure_closing()) expected.push_back(l);
  ASSERT_GE(o.lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(o.lines.begin(), o.lines.begin() + 11), expected) << o.out;
  EXPECT_TRUE(ends_naming(o, dir() / "qxxx1.log")) << o.out;
  const std::vector<std::string> log = lines_of(file_text(dir() / "qxxx1.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with(" This run ended at "));
  EXPECT_EQ(log.back().size(), std::string(" This run ended at HH:MM:SS on DD-MON-YYYY").size());
}

TEST_F(MorvickRuns, AnOwnWordErrorEndsWithItsStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string status;
  };
  const std::vector<Case> cases = {
      {{"-steps=2"}, R"(E-Options on command line allowed only if also have "-cmf")"},
      {{"-cmf", "r.cmf", "-deb=401"}, R"(E-"-deb=" value out of range)"},
      {{"-cmf", "r.cmf", "foo"}, "E-Found unknown options on command line"},
  };
  for (const Case& c : cases) {
    fs::remove(dir() / "qxxx1.log");
    const Outcome o = run(c.args);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << c.status;
    std::vector<std::string> expected = {"   (ERROR RETURN FROM ROUTINE: KVPROG)",
                                         "   (" + c.status + ")"};
    for (const std::string& l : failure_closing()) expected.push_back(l);
    std::size_t at = 0;
    while (at < o.lines.size() && o.lines[at] != expected[0]) ++at;
    ASSERT_LE(at + expected.size(), o.lines.size()) << o.out;
    EXPECT_EQ(std::vector<std::string>(o.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                       o.lines.begin() + static_cast<std::ptrdiff_t>(at) + 6),
              expected);
  }
}

TEST_F(MorvickRuns, ALogFromTheCommandLineTakesOverTheTemporaryLog) {
  const Outcome o = run({"-cmf", "run.cmf", "-log", "run.log"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 4);
  EXPECT_TRUE(has(o, "  (Processing command line options.)"));
  EXPECT_TRUE(has(o, "  (Opening log file 'run.log')"));
  EXPECT_TRUE(has(o, " Sending output to a log file (and the terminal)"));
  EXPECT_TRUE(ends_naming(o, dir() / "run.log")) << o.out;
  EXPECT_FALSE(fs::exists(dir() / "qxxx1.log"));

  // The LOG: its heading once, every terminal line but the one naming it,
  // the trailer.
  const std::vector<std::string> log = lines_of(file_text(dir() / "run.log"));
  ASSERT_GT(log.size(), 8u);
  EXPECT_EQ(log[1].substr(0, 35), " This QUORLAX log file was created ");
  int headings = 0;
  for (const std::string& l : log) headings += l.starts_with(" This QUORLAX log file was created");
  EXPECT_EQ(headings, 1);
  std::vector<std::string> terminal = o.lines;
  while (!terminal.empty() && !terminal.back().starts_with(" (Output has also")) terminal.pop_back();
  terminal.pop_back();
  const std::vector<std::string> body(log.begin() + 6, log.end() - 2);
  EXPECT_EQ(body, terminal);
  EXPECT_TRUE(log.back().starts_with(" This run ended at "));
}

TEST_F(MorvickRuns, StoredInputAndLogFromTheCommandLine) {
  std::ofstream(dir() / "a.sti") << "\n";
  const Outcome o = run({"-sti", "a.sti", "-log", "run.log"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 4);
  EXPECT_TRUE(has(o, "  (Opening log file 'run.log')"));
  EXPECT_TRUE(has(o, " Sending output to a log file (and the terminal)"));
  EXPECT_TRUE(has(o, "  (Opening Stored-input file 'a.sti')"));
  EXPECT_TRUE(has(o, " Taking inputs from a Stored-input file"));
  EXPECT_NE(file_text(dir() / "run.log").find(" Taking inputs from a Stored-input file\n"),
            std::string::npos);
}

TEST_F(MorvickRuns, AClosedStandardOutputIsAnErrorNotASignal) {
  const Outcome o = run({"-cmf", "run.cmf"}, false);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  // The temporary LOG still records the run.
  EXPECT_TRUE(fs::exists(dir() / "qxxx1.log"));
}

}  // namespace

// ---- The auxiliary files of a typical run -------------------------------

// The bundled example's files beside a copy of the program, as a new user
// would set them up; no ".el2" scratch file may be left in the folder.
class AuxiliaryRuns : public MorvickRuns {
 protected:
  void SetUp() override {
    MorvickRuns::SetUp();
    const fs::path examples = fs::path(MORVICK_SOURCE_DIR) / "examples";
    for (const auto& e : fs::directory_iterator(examples))
      fs::copy(e.path(), dir() / e.path().filename(), fs::copy_options::recursive);
    fs::copy_file(MORVICK_EXE, dir() / "morvick");
    use_program(dir() / "morvick");
  }
  bool scratch_left() const {
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.path().extension() == ".el2") return true;
    return false;
  }
  static std::size_t index_of(const Outcome& o, const std::string& line) {
    for (std::size_t k = 0; k < o.lines.size(); ++k)
      if (o.lines[k] == line) return k;
    return o.lines.size();
  }
};

constexpr const char* kWaitsForRunSetUp =
    "the run set-up (KVPROG_SETUP) that calls the auxiliary-file routines is not built yet";

TEST_F(AuxiliaryRuns, ATypicalRunOpensChecksAndLoadsTheAuxiliaryFiles) {
  GTEST_SKIP() << kWaitsForRunSetUp;
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  const std::size_t xs = index_of(o, "  Auxiliary Statement File");
  ASSERT_LT(xs + 1, o.lines.size()) << o.out;
  EXPECT_EQ(o.lines[xs + 1], "  ------------------------");
  const std::size_t xt = index_of(o, "  Auxiliary Table File");
  ASSERT_LT(xt + 1, o.lines.size()) << o.out;
  EXPECT_GT(xt, xs);
  EXPECT_EQ(o.lines[xt + 1], "  --------------------");
  const std::size_t created =
      index_of(o, " [Auxiliary Table File was created by KOVRA at 15:37:46 on 15-OCT-2013.]");
  EXPECT_GT(created, xt);
  std::size_t model_file = o.lines.size();
  for (std::size_t k = 0; k < o.lines.size(); ++k)
    if (o.lines[k].starts_with(" [KOVRA file used here is \"")) model_file = k;
  ASSERT_LT(model_file + 1, o.lines.size()) << o.out;
  EXPECT_GT(model_file, created);
  EXPECT_TRUE(o.lines[model_file + 1].starts_with(" [KOVRA STI file used here is \"") ||
              o.lines[model_file + 1] == " [No KOVRA STI file used when KOVRA was run.]");
  EXPECT_GT(index_of(o, " [This KV-program was created by KOVRA at 15:37:46 on 15-OCT-2013.]"),
            model_file);
  EXPECT_LT(index_of(o, " [This KV-program was created by KOVRA at 15:37:46 on 15-OCT-2013.]"),
            o.lines.size());
  EXPECT_EQ(o.out.find("QUORLAX release than"), std::string::npos);
  EXPECT_EQ(o.out.find("the compiler whose code is"), std::string::npos);
  EXPECT_FALSE(scratch_left());
}

TEST_F(AuxiliaryRuns, WithoutTheTableFileTheRunStops) {
  GTEST_SKIP() << kWaitsForRunSetUp;
  fs::remove(dir() / "morvick.axt");
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has(o, "   (E-Unable to open an essential file)")) << o.out;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVOAXF)"));
}

TEST_F(AuxiliaryRuns, AStatementFileOfAnotherVersionIsRefused) {
  GTEST_SKIP() << kWaitsForRunSetUp;
  // The version record after the XSVN marker: 4 blanks and the version.
  std::string bytes = file_text(dir() / "morvick.axs");
  const std::string marker = std::string("\x04\0\0\0", 4) + "XSVN" + std::string("\x04\0\0\0", 4);
  const std::size_t at = bytes.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::size_t version = at + marker.size() + 4 + 4;
  ASSERT_EQ(bytes.substr(version, 4), std::string("\x3e\0\0\0", 4));  // 62
  bytes[version] = '\x3d';                                             // 61
  std::ofstream(dir() / "morvick.axs", std::ios::binary | std::ios::trunc) << bytes;
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has(o, "  [RQVNO=62 but version number on AXS/ZXS file is 61.]")) << o.out;
  EXPECT_TRUE(has(o, "  %% This AXS/ZXS file must have been written by a different version of KOVRA."));
  EXPECT_TRUE(has(o, "    It is not compatible with the program you are running."));
  EXPECT_TRUE(has(o, "  You need to rerun the current version of KOVRA first."));
  EXPECT_TRUE(has(o, "   (E-Incompatible Auxiliary files)"));
}

TEST_F(AuxiliaryRuns, AFailureAmongTheExtraStatementsLeavesNoScratchFile) {
  GTEST_SKIP() << kWaitsForRunSetUp;
  // The extra statements are checked between KVRFE and KVTEM.
  std::ofstream(dir() / "run.cmf", std::ios::app) << "xset faulty # no closing\n";
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0);
  EXPECT_FALSE(scratch_left());
}
