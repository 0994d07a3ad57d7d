// Operating-system services.  No name or command ever reaches a command
// interpreter: folders and files are handled through std::filesystem and
// processes are started from their words with posix_spawnp.
#include "runenv/os_services.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runenv/command_line.h"
#include "runenv/compiler_warnings.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/name_standing.h"
#include "runenv/run_control.h"

extern char** environ;

namespace morvick {

namespace {

namespace fs = std::filesystem;

// The work buffer of the folder, path and environment queries.
constexpr std::size_t kWorkLength = 512;
// The work text of QXGETENV.
constexpr std::size_t kEnvWorkLength = 5120;

// A name as handed to the operating system: cut after its last non-blank
// character.  A name holding a NUL cannot be passed on.
bool os_name(std::string_view name, std::string& out) {
  const std::string_view s = sig(name);
  if (s.empty() || s.find('\0') != std::string_view::npos) return false;
  out.assign(s);
  return true;
}

// Whether a file or a folder is at the name, links followed (the one look
// at a name on disk, io::on_disk); folder tells whether it is a folder.  A
// blank name, one holding a NUL, and one that cannot be looked at are
// nothing.
bool exists_as(std::string_view name, bool& folder) {
  folder = false;
  std::string path;
  if (!os_name(name, path)) return false;
  const io::OnDisk there = io::on_disk(path);
  folder = there.leads_to_folder();
  return folder || there.leads_to_file();
}

int32_t capped(unsigned long long bytes) {
  return bytes > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX
                                                            : static_cast<int32_t>(bytes);
}

// Copies a result of count characters into the caller's text: ok false and
// a blank text when it does not fit; NULs within it become blanks.
void hand_back(std::string_view result, std::string& text, bool& ok) {
  std::fill(text.begin(), text.end(), ' ');
  ok = false;
  if (result.empty() || result.size() > text.size()) return;
  fassign(text, result);
  Status mine;
  QXRCST(text, std::string_view("\0", 1), " ", mine);
  if (mine.failed()) {
    std::fill(text.begin(), text.end(), ' ');
    return;
  }
  ok = true;
}

// The words of a command line, split as the program's own command line is:
// blanks and tabs separate, a word that begins with a double quote runs to
// the next one, enclosing quotes are removed.
bool command_words(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  int32_t pos = 1;
  const int32_t n = static_cast<int32_t>(line.size());
  while (pos <= n) {
    bool found = false;
    int32_t first = 0;
    int32_t last = 0;
    Status st;
    QXGNW3(line, pos, false, " ", true, found, first, last, st);
    if (st.failed()) return false;
    if (!found) break;
    std::string word(line.substr(static_cast<std::size_t>(first - 1),
                                 static_cast<std::size_t>(last - first + 1)));
    if (word.size() > 2 && word.front() == '"') {
      QXOMQ(word, st);
      if (st.failed()) return false;
      word.resize(static_cast<std::size_t>(KRSLL(word)));
    }
    words.push_back(std::move(word));
    pos = last + 1;
  }
  return !words.empty();
}

}  // namespace

// ---- The process's surroundings ----------------------------------------------

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken: this one, the lower ones being open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0 || opened == fd) continue;
    (void)::dup2(opened, fd);
    (void)::close(opened);
  }
}

// ---- QXJOBS ------------------------------------------------------------------

int32_t QXJOBS_GETNUMLOGICALPROC() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
}

void QXJOBS_QXFILEEXISTS(std::string_view name, bool& done, bool& exists, Status&) {
  done = true;
  bool folder = false;
  exists = exists_as(name, folder) && !folder;
}

void QXJOBS_QXDIREXISTS(std::string_view name, bool& done, bool& exists, Status&) {
  done = true;
  bool folder = false;
  exists = exists_as(name, folder) && folder;
}

void QXJOBS_QXGETCURRENTDIRECTORY(std::string& text, bool& ok) {
  char buf[kWorkLength + 1];
  // getcwd fails (ERANGE) for a folder longer than the work buffer.
  const char* r = ::getcwd(buf, sizeof buf);
  hand_back(r != nullptr ? std::string_view(buf) : std::string_view(), text, ok);
}

void QXJOBS_QXGETPROGRAMPATHNAME(std::string& text, bool& ok, bool& relative) {
  relative = false;
  char buf[kWorkLength + 1];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // A path that fills the buffer may have been cut: not handed back.
  const bool whole = n > 0 && static_cast<std::size_t>(n) <= kWorkLength;
  hand_back(whole ? std::string_view(buf, static_cast<std::size_t>(n)) : std::string_view(), text,
            ok);
}

int32_t QXJOBS_QXLAUNCHJOB(std::string_view command_line, std::string_view folder, int16_t,
                           int32_t& thread_handle, int32_t& process_handle) {
  thread_handle = 0;
  process_handle = 0;
  std::string_view line = sig(command_line);
  if (line.size() > kWorkLength) line = line.substr(0, kWorkLength);
  std::vector<std::string> words;
  if (line.find('\0') != std::string_view::npos || !command_words(line, words)) return -1;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  bool prepared = true;
  std::string dir;
  if (KRSLL(folder) > 0 && sig(folder) != " ") {
    std::string_view f = sig(folder);
    if (f.size() > kWorkLength) f = f.substr(0, kWorkLength);
    dir.assign(f);
    prepared = dir.find('\0') == std::string::npos &&
               ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0;
  }
  // A process group of its own stands for the new console.
  prepared = prepared && ::posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
             ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0;
  pid_t pid = 0;
  const bool started =
      prepared && ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (!started) return -1;
  thread_handle = static_cast<int32_t>(pid);
  process_handle = static_cast<int32_t>(pid);
  return 0;
}

int32_t QXJOBS_QXISJOBDONE(int32_t, int32_t process_handle, int32_t timeout_ms, int32_t& flag,
                           Status& st) {
  flag = 0;
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout_ms < 0;  // the "infinite" time-out
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  for (;;) {
    int wstatus = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(process_handle), &wstatus, forever ? 0 : WNOHANG);
    if (r == static_cast<pid_t>(process_handle) && process_handle > 0) return 1;
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == ECHILD || errno == EINVAL) {
        fail_traced("E-Wait for job failed", "QXIsJobDone", st);
        return -1;
      }
      fail_traced("E-Unknown Wait error", "QXIsJobDone", st);
      return -3;
    }
    if (r != 0) {
      // Some other child answered: cannot happen for a positive handle.
      fail_traced("E-Unknown Wait error", "QXIsJobDone", st);
      return -3;
    }
    const Clock::time_point now = Clock::now();
    if (now >= end) return 0;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(5)));
  }
}

int32_t QXJOBS_WINEXECWAIT(std::string_view command_line, std::string_view folder,
                           int16_t show_window) {
  int32_t thread_handle = 0;
  int32_t process_handle = 0;
  const int32_t launched =
      QXJOBS_QXLAUNCHJOB(command_line, folder, show_window, thread_handle, process_handle);
  if (launched != 0) return launched;
  for (;;) {
    Status mine;
    int32_t flag = 0;
    const int32_t r = QXJOBS_QXISJOBDONE(thread_handle, process_handle, 1000, flag, mine);
    if (r == 1) return 0;
    if (r != 0) return r;
  }
}

void QXJOBS_QXSLEEP(int32_t milliseconds) {
  PauseCount& p = pause_count();
  ++p.pauses;
  p.during_pause();
  if (milliseconds <= 0) return;
  p.milliseconds += milliseconds;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QXJOBS_QXGETENVWIN32(std::string_view name, std::string& value, int32_t& length, bool& ok) {
  Status mine;
  QXTO("Calling QXGetEnvWin32", mine);
  std::string_view n = sig(name);
  if (n.size() > kWorkLength + 1) n = n.substr(0, kWorkLength + 1);
  const std::string key(n);
  const char* v = key.find('\0') == std::string::npos ? std::getenv(key.c_str()) : nullptr;
  const std::size_t count = v != nullptr ? std::strlen(v) : 0;
  if (count >= kWorkLength || count > value.size()) {
    ok = false;
    fassign(value, "?");
    length = 1;
    return;
  }
  ok = true;
  if (count == 0) {
    fassign(value, "");
    length = 1;
    return;
  }
  fassign(value, std::string_view(v, count));
  length = static_cast<int32_t>(count);
}

void QXJOBS_MEM_STAT(MemoryStatus& status) {
  status = MemoryStatus{};
  status.length = static_cast<int32_t>(sizeof(MemoryStatus));
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) return;
  const unsigned long long unit = si.mem_unit == 0 ? 1 : si.mem_unit;
  const unsigned long long total = si.totalram * unit;
  const unsigned long long free = si.freeram * unit;
  status.memory_load = total == 0 ? 0 : static_cast<int32_t>(100 - free * 100 / total);
  status.total_physical = capped(total);
  status.available_physical = capped(free);
  status.total_page_file = capped(total + si.totalswap * unit);
  status.available_page_file = capped(free + si.freeswap * unit);
  // The address space of this process is far beyond what the fields hold.
  status.total_virtual = INT32_MAX;
  status.available_virtual = INT32_MAX;
}

void QXJOBS_QXGETPHYSICALRAM(int32_t& bytes) {
  MemoryStatus status;
  QXJOBS_MEM_STAT(status);
  bytes = status.total_physical;
}

bool parse_os_release(std::string_view release, int32_t& major, int32_t& minor, int32_t& build) {
  int32_t numbers[3] = {-1, -1, -1};
  std::size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (p >= release.size() || release[p] != '.') return false;
      ++p;
    }
    const std::size_t start = p;
    int64_t v = 0;
    while (p < release.size() && release[p] >= '0' && release[p] <= '9' && p - start < 9) {
      v = v * 10 + (release[p] - '0');
      ++p;
    }
    if (p == start) return false;
    numbers[k] = static_cast<int32_t>(v);
  }
  major = numbers[0];
  minor = numbers[1];
  build = numbers[2];
  return true;
}

void QXJOBS_QXOSVERSION(int32_t& platform, int32_t& major, int32_t& minor, int32_t& build,
                        bool& ok) {
  platform = major = minor = build = -1;
  ok = false;
  struct utsname u {};
  if (::uname(&u) != 0) return;
  int32_t a = -1;
  int32_t b = -1;
  int32_t c = -1;
  if (!parse_os_release(u.release, a, b, c)) return;
  platform = 0;
  major = a;
  minor = b;
  build = c;
  ok = true;
}

// ---- Commands, folders, environment ------------------------------------------

void QXSYST(std::string_view command_line, Status& st) {
  // The one command the system builds: "rmdir " and one folder name, in
  // double quotes when it holds a blank.
  constexpr std::string_view kRmdir = "rmdir ";
  std::string_view line = sig(command_line);
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
  std::string folder;
  if (line.size() > kRmdir.size() && line.substr(0, kRmdir.size()) == kRmdir) {
    std::string_view rest = line.substr(kRmdir.size());
    rest.remove_prefix(rest.find_first_not_of(' '));
    std::string name(rest);
    if (rest.front() == '"') {
      Status mine;
      QXOMQ(name, mine);
      if (mine.failed() || name.front() == '"') name.clear();
    } else if (name.find(' ') != std::string::npos) {
      name.clear();  // unquoted, a blank would make two arguments
    }
    if (KRSLL(name) > 0 && sig(name) != " ") folder.assign(sig(name));
  }
  if (folder.empty() || folder.find_first_of(std::string_view("\"\0", 2)) != std::string::npos) {
    QXNCAL("QXSYST", st);
    return;
  }
  std::error_code ec;
  const fs::file_status s = fs::symlink_status(folder, ec);
  if (ec || !fs::is_directory(s) || !fs::is_empty(folder, ec) || ec) return;
  fs::remove(folder, ec);
}

void QXMKDIR(std::string_view folder, Status&) {
  std::string path;
  if (!os_name(folder, path) || path == " ") return;
  std::error_code ec;
  fs::create_directory(path, ec);
}

void QXDFLD(std::string_view folder, Status& st) {
  bool echo = false;
  QXEFO(echo, st);
  if (trace_failed(st, "QXDFLD")) return;
  QXSEFO(false);
  const std::string os = QXWOPSYS();
  if (!fequal(os, "windows") && !fequal(os, "unix"))
    return fail_internal("E-Unexpected operating system: " + std::string(sig(os)), "QXDFLD", st);
  int32_t separator = 0;
  QXBNF1("dirsep", separator, st);
  if (trace_failed(st, "QXDFLD")) return;
  std::string dir;
  if (!os_name(folder, dir) || dir == " ")
    return fail_internal("E-Blank folder name in QXDFLD", "QXDFLD", st);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = dir + static_cast<char>(separator) + it->path().filename().string();
    std::error_code one;
    // Links are removed themselves, never followed; folders stay.
    io::remove_unless_folder(name, one);
  }
  QXSEFO(echo);
}

void QXGETENV(std::string_view name, std::string& value, int32_t& length, Status& st) {
  const std::string key(sig(name));
  std::string_view work;
  if (key.find('\0') == std::string::npos) {
    if (const char* v = std::getenv(key.c_str())) work = v;
  }
  if (work.size() > kEnvWorkLength) work = work.substr(0, kEnvWorkLength);
  std::string quoted;
  if (all_blank(work)) {
    quoted = "\"\"";
  } else {
    quoted.reserve(work.size() + 2);
    quoted += '"';
    quoted += sig(work);
    quoted += '"';
    if (quoted.size() > value.size()) quoted.resize(value.size());
  }
  int32_t l = KRSLL(quoted);
  if (sig(quoted) == "\"\"") {
    MORVICK_FALSE_RESTRICT_BEGIN  // GCC 12, see runenv/compiler_warnings.h
    quoted = " ";
    MORVICK_FALSE_RESTRICT_END
    l = 1;
  }
  if (l > static_cast<int32_t>(kEnvWorkLength))
    return fail_internal("E-ENV2 too short", "QXGETENV", st);
  fassign(value, l >= 2 ? std::string_view(quoted).substr(1, static_cast<std::size_t>(l - 2))
                        : std::string_view());
  length = l - 2;
}

void QXRCST(std::string& text, std::string_view in_char, std::string_view out_char, Status& st) {
  if (in_char.size() != 1 || out_char.size() != 1)
    return fail_traced("E-Expect InChar and OutChar to be single characters", "QXRCST", st);
  const std::size_t n = static_cast<std::size_t>(KRSLL(text));
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] == in_char[0]) text[i] = out_char[0];
}

}  // namespace morvick
