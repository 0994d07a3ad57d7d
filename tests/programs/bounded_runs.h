// The program run by fork and exec with a time bound, so that a run that
// never ends fails its test instead of stopping it: SIGXFSZ at its default
// action in the child whatever the test process does with it, an optional
// file-size limit, and standard input from a file or from a pipe fed
// without end.
//
//   Bounded b = run_bounded(MORVICK_EXE, dir, {"-cmf", "/dev/stdin"}, RLIM_INFINITY, 20,
//                           StandardInput{.head = "!", .repeated = "x"});
//   ASSERT_FALSE(b.killed);
//   EXPECT_EQ(b.o.code, 1);
#ifndef MORVICK_TESTS_PROGRAMS_BOUNDED_RUNS_H
#define MORVICK_TESTS_PROGRAMS_BOUNDED_RUNS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/programs/program_runs.h"

namespace morvick::test {

// What the program reads on its standard input: the file at path, or,
// when repeated is not empty, a pipe that receives head and then repeated
// over and over, without end, until the program stops reading.
struct StandardInput {
  std::string path = "/dev/null";
  std::string head;
  std::string repeated;
};

// How the child runs.  As an ordinary user: a run by root without its
// power over other users' files (the bounding set loses CAP_DAC_OVERRIDE
// and CAP_DAC_READ_SEARCH before the program starts), so that a file it
// may not read or write is refused to it as to anyone else; for any other
// user nothing changes.
struct ChildSettings {
  bool as_ordinary_user = false;
};

struct Bounded {
  Outcome o;
  bool killed = false;      // did not end within the bound
  long max_rss_kib = 0;     // the child's largest resident size
  double seconds = 0.0;     // from the start to the end of the run
};

namespace bounded_detail {

// The pipe's feeder: a child process of its own, so that a program that
// never reads cannot stall the test.  It ends when the program closes its
// end (SIGPIPE or EPIPE), or is killed once the run has ended.
inline pid_t start_feeder(const StandardInput& in, int write_fd, int read_fd) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::close(read_fd);
  auto put = [&](const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(write_fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) ::_exit(0);
      at += static_cast<std::size_t>(n);
    }
  };
  put(in.head);
  // The repeated text in blocks of about 64 KiB.
  std::string block;
  while (block.size() < (std::size_t{1} << 16)) block += in.repeated;
  for (;;) put(block);
}

}  // namespace bounded_detail

// Reads what the child pid writes to fd, appending it to out, until fd
// ends or the deadline passes; then the child is killed and the answer is
// true.  after_read, when given, is called after each piece.
inline bool read_until_deadline(int fd, pid_t pid, std::chrono::steady_clock::time_point deadline,
                                std::string& out, const std::function<void()>& after_read = {}) {
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
    if (after_read) after_read();
  }
}

inline Bounded run_bounded(const std::string& program, const std::filesystem::path& dir,
                           const std::vector<std::string>& args,
                           rlim_t file_limit = RLIM_INFINITY, int seconds = 60,
                           const StandardInput& in = {}, const ChildSettings& child = {}) {
  Bounded b;
  int feed[2] = {-1, -1};
  pid_t feeder = -1;
  if (!in.repeated.empty()) {
    if (::pipe(feed) != 0) return b;
    feeder = bounded_detail::start_feeder(in, feed[1], feed[0]);
    ::close(feed[1]);
  }
  int fds[2];
  if (::pipe(fds) != 0) return b;
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    const int input = feeder > 0 ? feed[0] : ::open(in.path.c_str(), O_RDONLY);
    ::dup2(input, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    if (file_limit != RLIM_INFINITY) {
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = file_limit;
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (child.as_ordinary_user && ::geteuid() == 0 &&
        (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
         ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
      ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (feeder > 0) ::close(feed[0]);
  b.killed = read_until_deadline(fds[0], pid, start + std::chrono::seconds(seconds), b.o.out);
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  b.max_rss_kib = usage.ru_maxrss;
  if (feeder > 0) {
    ::kill(feeder, SIGKILL);
    ::waitpid(feeder, nullptr, 0);
  }
  b.o.exited = WIFEXITED(status);
  b.o.code = b.o.exited ? WEXITSTATUS(status) : -1;
  b.o.lines = lines_of(b.o.out);
  return b;
}

// Whether some output line holds part.
inline bool has_part(const Outcome& o, const std::string& part) {
  for (const std::string& l : o.lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace morvick::test

#endif
