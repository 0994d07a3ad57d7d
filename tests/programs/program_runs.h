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
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/whole_file.h"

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

// The whole file ("" when it cannot be read), read in one piece: some
// cases compare the copy of the program (tens of megabytes) before and
// after a run.
inline std::string file_text(const std::filesystem::path& p) { return whole_file(p); }

// Whether the file holds exactly these bytes, read block by block into one
// buffer kept for every call: the program's own file (tens of megabytes)
// is compared after every run that could have changed it, where reading
// it whole into a fresh string costs tens of thousands of fresh zeroed
// pages under the sanitizers each time.
inline bool holds_bytes(const std::filesystem::path& p, std::string_view bytes) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (ec || size != bytes.size()) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  static std::vector<char> block(std::size_t{1} << 20);
  std::size_t at = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > bytes.size() - at || bytes.compare(at, got, block.data(), got) != 0) return false;
    at += got;
  }
  return at == bytes.size();
}

// A hash of a file's bytes, taken block by block into one buffer kept for
// every call: the program's own file is large, and is hashed before and
// after every run that names it, where a fresh megabyte each time costs
// fresh zeroed pages under the sanitizers.
inline std::size_t content_hash(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  static std::vector<char> block(std::size_t{1} << 20);
  std::size_t h = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const std::string_view read(block.data(), static_cast<std::size_t>(in.gcount()));
    h = h * 1000003u ^ std::hash<std::string_view>{}(read);
  }
  return h;
}

// Every file of a folder with a hash of its bytes; a file named `skipped`
// (the program's own, large file where a case does not name it) is left
// out.
inline std::map<std::string, std::size_t> file_hashes(const std::filesystem::path& dir,
                                                      std::string_view skipped = {}) {
  std::map<std::string, std::size_t> h;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != skipped)
      h[e.path().filename().string()] = content_hash(e.path());
  return h;
}

// Puts the built program into a case's folder as `at`: a hard link where
// the file system allows one, else a copy.  The program finds its
// auxiliary files beside the path it was started by (/proc/self/exe names
// the link, not the build folder), so a link serves as a copy would,
// without writing and then freeing tens of megabytes for every case.  The
// file is the build's own: a test never writes to it (a running program
// cannot be opened for writing; a name the program puts over it replaces
// the link alone).  An empty text when it is there, else why not.
inline std::string place_program(const std::filesystem::path& program,
                                 const std::filesystem::path& at) {
  std::error_code ec;
  std::filesystem::create_hard_link(program, at, ec);
  if (!ec) return {};
  std::error_code copied;
  std::filesystem::copy_file(program, at, copied);
  if (!copied) return {};
  return "cannot link (" + ec.message() + ") or copy (" + copied.message() + ") " +
         program.string() + " to " + at.string();
}

// Runs the program in the folder; with read_output false its standard
// output is a pipe nobody reads.  Its standard input is the file input
// (nothing to read unless a case gives one).
inline Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& dir, bool read_output = true,
                           const std::filesystem::path& input = "/dev/null") {
  Outcome o;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return o;
  if (!read_output) ::close(pipe_fds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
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
