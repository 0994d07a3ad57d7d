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

#include <cstdint>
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

// The whole file ("" when it cannot be read), read in one piece into a
// string sized from the file's size: some cases compare the copy of
// the program (tens of megabytes) before and after a run, where growing a
// string stream through the instrumented library costs seconds.
inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string text;
  if (!in) return text;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (!ec && size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() < size) return text;
  }
  // What is past the size found (a file still growing, or one whose size
  // is not known in advance).
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    text.append(block, static_cast<std::size_t>(in.gcount()));
  return text;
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
