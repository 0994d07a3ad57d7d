// Programs run as a user runs them: in a given folder, with their words on
// the command line, their standard output read back.
//
//   test::Outcome o = test::run_program(MORVICK_EXE, {"-cmf", "run.cmf"}, dir);
//   EXPECT_EQ(o.code, 0);
#ifndef MORVICK_TESTS_PROGRAMS_PROGRAM_RUNS_H
#define MORVICK_TESTS_PROGRAMS_PROGRAM_RUNS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::test {

inline constexpr std::string_view kElapsed = "  Total elapsed time is:";

struct Outcome {
  bool exited = false;  // ended by its own exit, not by a signal
  int code = -1;
  std::string out;
  std::vector<std::string> lines;  // trailing blanks removed
};

// True when the run reached a routine that is not built and ended there
// (its line " %% <NAME> is not yet built in this program." and the status
// "E-Not yet built: <NAME>").  No run of these tests may: a test asserts
// the run did not stop there, so such a routine fails it.
inline bool stopped_at_a_stand_in(const std::string& out) {
  return out.find("is not yet built in this program.") != std::string::npos ||
         out.find("(E-Not yet built: ") != std::string::npos;
}

inline std::vector<std::string> lines_of(const std::string& text) {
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

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program in the folder; with read_output false its standard
// output is a pipe nobody reads.
inline Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& dir, bool read_output = true) {
  Outcome o;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return o;
  if (!read_output) ::close(pipe_fds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  if (read_output) posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int r = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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

}  // namespace morvick::test

#endif
