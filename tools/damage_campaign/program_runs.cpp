/*
 * Runs a program once for each damaged copy of its inputs and sorts each run by how it ended.
 * Files that form a chain of records are damaged through damaged_copies and damaged_values, other
 * files as text. Campaign gives each copy its own folder holding all the inputs, starts the
 * program there, polls the children from a single thread, then judges a finished run from its exit
 * status, its two output streams and the state of its inputs. The result goes to the caller's
 * Tally before the folder is deleted. prepare must succeed before run, and finish comes last.
 */
#include "tools/damage_campaign/program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. posix_spawn passes it on, so the runs inherit the
// campaign's own environment.
extern char** environ;

namespace morvick::campaign {

namespace {

namespace fs = std::filesystem;

// Copies the bytes because a word in a file need not lie on a 4-byte boundary. The value is in the
// byte order of this machine, and the caller must make sure that at + 4 lies within bytes.
int32_t word_at(std::string_view bytes, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// One array of a Header Array file: its header, type, the length of its
// strings (1C) and its data records.
struct ArrayAt {
  std::string header;
  std::string type;
  // Stays 0 when the description gives no such length; values_of then takes no strings from the
  // array.
  int32_t string_length = 0;
  std::vector<Record> data;
};

// The version-1 arrays of a chain of records: a header record of 4
// characters not all blank, a description record, data records beginning
// with 4 blanks.
std::vector<ArrayAt> arrays_of(std::string_view bytes, const std::vector<Record>& chain) {
  std::vector<ArrayAt> arrays;
  const auto payload = [&](const Record& r) { return bytes.substr(r.start + 4, r.length); };
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    const std::string_view head = payload(chain[k]);
    // A description record is at least 92 bytes long, so when the loop reaches it as a possible
    // header it fails this test, as do data records, which are longer than 4 bytes or all blank.
    if (head.size() != 4 || head == "    ") continue;
    const std::string_view d = payload(chain[k + 1]);
    // 92 bytes are needed because the last word read below starts at byte 88 and ends at 92.
    if (d.size() < 92 || d.substr(0, 4) != "    ") continue;
    ArrayAt a;
    a.header = head;
    a.type = d.substr(4, 2);
    if (word_at(d, 80) >= 2) a.string_length = word_at(d, 88);
    for (std::size_t j = k + 2; j < chain.size(); ++j) {
      const std::string_view p = payload(chain[j]);
      // The next array's header is not blank, so it ends the data of this one.
      if (p.size() < 4 || p.substr(0, 4) != "    ") break;
      a.data.push_back(chain[j]);
    }
    arrays.push_back(std::move(a));
  }
  return arrays;
}

// A value of a file that can be damaged: where it lies and what it is.
struct ValueAt {
  std::string label;
  // Counted from the start of the file, not of the record, so that damaged_values can write there
  // directly.
  std::size_t at = 0;
  // False for a string, of which only the first character is replaced.
  bool integer = true;
};

// Entries are numbered from 1 through all the data records of an array, so a label stays unique
// within it. A 2I record of 40 bytes gives two values, at payload bytes 32 and 36.
std::vector<ValueAt> values_of(std::string_view bytes, const std::vector<ArrayAt>& arrays) {
  std::vector<ValueAt> values;
  for (const ArrayAt& a : arrays) {
    int64_t entry = 0;
    for (const Record& r : a.data) {
      const std::size_t payload = r.start + 4;
      if (a.type == "2I" && r.length >= 32) {
        // 4 blanks, KREC, the matrix's sizes and the block's corners.
        for (std::size_t at = 32; at + 4 <= r.length; at += 4)
          values.push_back({a.header + " entry " + std::to_string(++entry), payload + at, true});
      } else if (a.type == "1C" && a.string_length >= 1 && a.string_length <= 3 &&
                 r.length >= 16) {
        // 4 blanks, KREC, strings in the array, strings in this record.
        const int32_t n = word_at(bytes, payload + 12);
        const auto length = static_cast<std::size_t>(a.string_length);
        // The count n comes from the file, so the record's length limits the loop too. With
        // strings of 2 characters in a record of 22 bytes, at most three fit (16 + 3 * 2 = 22),
        // whatever n says; a negative n gives none.
        for (int32_t s = 0; s < n && 16 + (static_cast<std::size_t>(s) + 1) * length <= r.length;
             ++s)
          values.push_back({a.header + " string " + std::to_string(++entry),
                            payload + 16 + static_cast<std::size_t>(s) * length, false});
      }
    }
  }
  return values;
}

}  // namespace

// Overwrites values in place and never changes a length, so each copy is still an unbroken chain
// of records and the damage lies in the data alone. Bytes that are no such chain give no copies.
std::vector<Damage> damaged_values(std::string_view bytes, std::size_t most) {
  std::vector<Damage> copies;
  const auto chain = record_chain(bytes);
  if (!chain) return copies;
  const std::vector<ValueAt> values = values_of(bytes, arrays_of(bytes, *chain));
  // Rounded up so that at most most values are taken: 10 values with most 4 give step 3 and the
  // values 0, 3, 6 and 9. The limit is on values, and each value can give several copies.
  const std::size_t step =
      most == 0 ? 1 : std::max<std::size_t>(1, (values.size() + most - 1) / most);
  const std::string whole(bytes);
  constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
  constexpr int32_t kSmallest = std::numeric_limits<int32_t>::min();
  for (std::size_t k = 0; k < values.size(); k += step) {
    const ValueAt& v = values[k];
    if (v.integer) {
      const int32_t was = word_at(whole, v.at);
      std::vector<int32_t> tried{-1, 0, 1, kLargest, kSmallest};
      // The test against kLargest comes first because was + 1 would overflow there. An old value
      // of 5 adds 6 to the list and gives six copies; an old value of 0 adds nothing, as 1 is
      // already listed, and gives four.
      if (was != kLargest && std::count(tried.begin(), tried.end(), was + 1) == 0)
        tried.push_back(was + 1);
      for (int32_t x : tried) {
        // Writing the old value back would give an undamaged copy.
        if (x == was) continue;
        std::string c = whole;
        std::memcpy(&c[v.at], &x, 4);
        copies.push_back({v.label + " = " + std::to_string(x), std::move(c)});
      }
    } else {
      for (char x : {' ', 'y', 'n', '?'}) {
        if (whole[v.at] == x) continue;
        std::string c = whole;
        c[v.at] = x;
        copies.push_back({v.label + " starts '" + std::string(1, x) + "'", std::move(c)});
      }
    }
  }
  return copies;
}

// Looks for the file's path and a sign of an error on the same line; a path that is merely echoed,
// or that stands in an information line without such a sign, does not count. The command file and
// the table file may also be named by their role instead of their path.
bool failure_names_file(std::string_view output, std::string_view path, DamagedInput input) {
  const bool command_file = input == DamagedInput::command_file;
  for (std::size_t s = 0; s < output.size();) {
    std::size_t e = output.find('\n', s);
    if (e == std::string_view::npos) e = output.size();
    const std::string_view line = output.substr(s, e - s);
    s = e + 1;
    const auto has = [&](std::string_view part) { return line.find(part) != std::string_view::npos; };
    // "rror" matches both "Error" and "error".
    const bool report_line = (has("%%") && !has("%%Information") && !has("%%WARNING")) ||
                             has("File is:") || has("damaged") || has("rror") ||
                             has("ERROR") || has("**STOP");
    if (has(path) && report_line) return true;
    // The Command file of a run is one: its reader's reports name it so.
    if (command_file && has("Command file") && (report_line || has("your Command file")))
      return true;
    // A file the Command file names that cannot be opened is reported by
    // the name the Command file gave.
    if (command_file && has("UNABLE TO OPEN")) return true;
    // The program has one table file: its reports name it so.
    if (input == DamagedInput::table_file && has("Auxiliary Table file") && report_line)
      return true;
  }
  return false;
}

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; outcome_of has
// to tell the two apart.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// An input of the run: its name in the run's folder and its bytes.
struct Input {
  std::string name;
  std::string bytes;
};

// The inputs of a run: every regular file of the example folder and the
// program's two auxiliary files.
std::vector<Input> inputs_of(const RunSettings& s) {
  std::vector<Input> inputs;
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.example, ec))
    if (e.is_regular_file()) found.push_back(e.path());
  // Directory order is unspecified; sorting keeps the order of the runs, and so their folder
  // numbers, the same from one campaign to the next.
  std::sort(found.begin(), found.end());
  const fs::path program(s.program);
  for (const char* suffix : {".axs", ".axt"}) {
    fs::path aux = program;
    // Appends to the whole name and replaces no extension: a program "prog" gives "prog.axs" and
    // "prog.axt".
    aux += suffix;
    found.push_back(aux);
  }
  for (const fs::path& p : found) inputs.push_back({p.filename().string(), read_bytes(p)});
  return inputs;
}

// The damaged copies of one input, as what it is (of a file of records,
// those the settings ask for); with most above 0, at most that many, spread
// evenly over them.
std::vector<Damage> copies_of(const Input& in, std::size_t most, RunSettings::Damages damages) {
  std::vector<Damage> copies;
  if (record_chain(in.bytes)) {
    if (damages != RunSettings::Damages::values) copies = damaged_copies(in.bytes);
    std::vector<Damage> values;
    if (damages != RunSettings::Damages::records) values = damaged_values(in.bytes);
    copies.insert(copies.end(), std::make_move_iterator(values.begin()),
                  std::make_move_iterator(values.end()));
  } else {
    copies = damaged_text_copies(in.bytes, 0);
  }
  if (most == 0 || copies.size() <= most) return copies;
  std::vector<Damage> spread;
  // Takes exactly most copies. With 10 copies and most 4 the indices are 0, 2, 5 and 7; they never
  // repeat because there are more copies than most, so each copy is moved from at most once.
  for (std::size_t k = 0; k < most; ++k)
    spread.push_back(std::move(copies[k * copies.size() / most]));
  return spread;
}

// One run: its folder, its inputs as written, the process.
struct Running {
  pid_t pid = 0;
  fs::path folder;
  std::string damaged;  // the input damaged
  std::string label;
  // What the run was given, including the damaged bytes; outcome_of compares the folder with it
  // afterwards.
  std::map<std::string, std::string> written;  // name -> bytes
  std::chrono::steady_clock::time_point start;
  // Set when the time limit ran out. It, and not the exit status, marks the run as a hang.
  bool killed = false;
};

// Keeps references to the settings and the tally, so both must outlive it. No locks are needed:
// only the programs run in parallel, while starting, waiting and counting happen in one thread.
class Campaign {
 public:
  Campaign(const RunSettings& s, Tally& tally) : s_(s), tally_(tally) {}

  bool prepare() {
    // The process id in the name keeps campaigns that run at the same time apart.
    work_ = fs::temp_directory_path() / ("morvick-runs-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(work_, ec);
    fs::create_directories(work_ / "base", ec);
    program_name_ = fs::path(s_.program).filename().string();
    // The runs take links to one copy of the program: a run that wrote to
    // its program would not reach the one that was built.
    if (!ec) fs::copy_file(s_.program, work_ / "base" / program_name_, ec);
    if (ec) {
      std::fprintf(stderr, "damage-campaign: cannot copy %s to %s\n", s_.program.c_str(),
                   work_.c_str());
      return false;
    }
    inputs_ = inputs_of(s_);
    return true;
  }

  void run() {
    // Never reused, so a new run cannot meet the folder or output files of an earlier one.
    std::size_t slot = 0;
    for (const Input& in : inputs_) {
      if (!s_.files.empty() &&
          std::find(s_.files.begin(), s_.files.end(), in.name) == s_.files.end())
        continue;
      // Copies are made for one input at a time, which limits what is held in memory. Before each
      // start, wait_one frees a place if the allowed number of jobs is already running.
      for (Damage& d : copies_of(in, s_.most, s_.damages)) {
        while (running_.size() >= static_cast<std::size_t>(std::max(s_.jobs, 1))) wait_one();
        start(in.name, std::move(d), slot++);
      }
    }
    while (!running_.empty()) wait_one();
  }

  void finish() {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }

 private:
  void start(const std::string& damaged, Damage d, std::size_t slot) {
    Running r;
    r.folder = work_ / ("run-" + std::to_string(slot));
    r.damaged = damaged;
    r.label = damaged + ": " + d.label;
    std::error_code ec;
    fs::create_directories(r.folder, ec);
    fs::create_hard_link(work_ / "base" / program_name_, r.folder / program_name_, ec);
    // Falls back to a copy where the file system refuses the hard link.
    if (ec) fs::copy_file(work_ / "base" / program_name_, r.folder / program_name_, ec);
    // Each run gets its own files for all inputs, not just the damaged one, so a program that
    // changes an input cannot affect another run.
    for (const Input& in : inputs_) {
      const std::string& bytes = in.name == damaged ? d.bytes : in.bytes;
      write_bytes(r.folder / in.name, bytes);
      r.written.emplace(in.name, bytes);
    }
    const std::string out = (work_ / (r.folder.filename().string() + ".out")).string();
    const std::string err = (work_ / (r.folder.filename().string() + ".err")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Makes the relative name "run.cmf" refer to this run's folder.
    posix_spawn_file_actions_addchdir_np(&actions, r.folder.c_str());
    // A program that asks for input gets end of file at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = (r.folder / program_name_).string();
    std::string cmf = "-cmf", name = "run.cmf";
    // argv takes pointers to writable characters, hence the named strings, which must live until
    // the spawn call.
    std::array<char*, 4> argv{program.data(), cmf.data(), name.data(), nullptr};
    r.start = std::chrono::steady_clock::now();
    // posix_spawn returns the error number itself and does not report through errno. The pid is
    // meaningful only when it returned 0.
    const int failed = ::posix_spawn(&r.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      // A run that could not start is still counted, so no copy drops out of the totals.
      tally_.add({Outcome::crash, "not started: " + std::string(std::strerror(failed)), false},
                 r.label);
      fs::remove_all(r.folder, ec);
      return;
    }
    running_.push_back(std::move(r));
  }

  // Waits until one run has ended (killing those past their time) and
  // counts its outcome.
  void wait_one() {
    // Needs at least one entry in running_, or it would never return; both loops in run make sure
    // of that.
    for (;;) {
      for (std::size_t k = 0; k < running_.size(); ++k) {
        int status = 0;
        // WNOHANG lets one pass look at every child, so runs are collected in whatever order they
        // end.
        const pid_t got = ::waitpid(running_[k].pid, &status, WNOHANG);
        if (got == running_[k].pid) {
          // Moved out before the erase, which shifts the later entries; returning at once avoids
          // going on with stale indices.
          Running r = std::move(running_[k]);
          running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(k));
          ended(r, status);
          return;
        }
        Running& r = running_[k];
        // A killed run stays in the list until a later waitpid collects it. The flag keeps it from
        // being signalled again on each pass.
        if (!r.killed && std::chrono::steady_clock::now() - r.start >
                             std::chrono::seconds(s_.seconds)) {
          ::kill(r.pid, SIGKILL);
          r.killed = true;
        }
      }
      // Keeps the polling from using up a processor that the runs need.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void ended(const Running& r, int status) {
    const fs::path out = work_ / (r.folder.filename().string() + ".out");
    const fs::path err = work_ / (r.folder.filename().string() + ".err");
    const std::string output = read_bytes(out);
    const std::string errors = read_bytes(err);
    // Must come before the folder is removed, as it reads the inputs back from there.
    const CaseResult result = outcome_of(r, status, output, errors);
    tally_.add(result, r.label);
    if (tally_.total() % 500 == 0) {
      std::fprintf(stderr, "damage-campaign: %lld runs\n", static_cast<long long>(tally_.total()));
    }
    // Faults as they come, so that a long campaign shows them early.
    const bool unnamed = result.outcome == Outcome::own_error && !result.named && !result.arithmetic;
    // An own error is printed only when it is unnamed, which leaves out those marked as
    // arithmetic.
    if (result.outcome != Outcome::success && (result.outcome != Outcome::own_error || unnamed)) {
      std::printf("  [%s] %s: %s\n", unnamed ? "not named" : std::string(outcome_name(result.outcome)).c_str(),
                  r.label.c_str(), result.detail.c_str());
      std::fflush(stdout);
    }
    // Removing each run's files as it ends limits the disk space to the runs in progress.
    std::error_code ec;
    fs::remove_all(r.folder, ec);
    fs::remove(out, ec);
    fs::remove(err, ec);
  }

  // The order of the tests decides: time limit, sanitizer report, changed input, signal, then exit
  // status. The earlier ones must come first because a run can show them and still exit with 0;
  // the undefined-behaviour sanitizer, for one, by default reports and carries on.
  CaseResult outcome_of(const Running& r, int status, const std::string& output,
                        const std::string& errors) const {
    if (r.killed) return {Outcome::hang, "more than " + std::to_string(s_.seconds) + " s", false};
    for (std::string_view report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                    "runtime error:", "ERROR: UndefinedBehaviorSanitizer"}) {
      const std::size_t at = errors.find(report);
      // Keeps the report's first line, at most 160 characters. Without a line end, find gives
      // npos, the difference is huge and the limit of 160 applies.
      if (at != std::string::npos)
        return {Outcome::crash, errors.substr(at, std::min<std::size_t>(160, errors.find('\n', at) - at)),
                false};
    }
    for (const auto& [name, bytes] : r.written) {
      std::error_code ec;
      // The separate test for existence matters when the copy written was empty: a deleted file
      // would read back as the same empty bytes.
      if (!fs::exists(r.folder / name, ec) || read_bytes(r.folder / name) != bytes)
        return {Outcome::crash, "input changed: " + name, false};
    }
    if (!WIFEXITED(status))
      return {Outcome::crash, "signal " + std::to_string(WTERMSIG(status)), false};
    const int code = WEXITSTATUS(status);
    const std::string detail = failure_of(output);
    if (code == 0) return {};
    if (code == 4) return {Outcome::internal_error, detail, false};
    if (code == 1 || code == 2) {
      // The path is built as in start, so it is the full path of the damaged file that the output
      // is searched for.
      const std::string path = (r.folder / r.damaged).string();
      const DamagedInput input = r.damaged == "run.cmf"            ? DamagedInput::command_file
                                 : r.damaged == program_name_ + ".axt" ? DamagedInput::table_file
                                                                       : DamagedInput::other;
      return {Outcome::own_error, detail, failure_names_file(output, path, input),
              output.find("(E-Arithmetic error)") != std::string::npos};
    }
    return {Outcome::crash, "exit " + std::to_string(code), false};
  }

  // The first routine of the error trace and the status it shows.
  static std::string failure_of(const std::string& output) {
    std::string routine, status;
    // The two parts may come in either order, and the first of each is kept. Reading stops once
    // both are found; if neither is, the result is just ": ".
    for (std::size_t s = 0; s < output.size() && (routine.empty() || status.empty());) {
      std::size_t e = output.find('\n', s);
      if (e == std::string::npos) e = output.size();
      std::string_view line(output.data() + s, e - s);
      s = e + 1;
      const std::size_t first = line.find_first_not_of(' ');
      if (first == std::string_view::npos) continue;
      line.remove_prefix(first);
      constexpr std::string_view kTrace = "(ERROR RETURN FROM ROUTINE: ";
      if (routine.empty() && line.starts_with(kTrace)) {
        routine = line.substr(kTrace.size());
        routine = routine.substr(0, routine.find(')'));
        // Drops the blanks that pad the name: "ABC   " becomes "ABC". For a name of blanks only,
        // npos + 1 is 0 and the whole string is erased, so a later trace line can still supply the
        // routine.
        routine.erase(routine.find_last_not_of(' ') + 1);
      } else if (status.empty() && (line.starts_with("(E-") || line.starts_with("(E ") ||
                                    line.starts_with("(E:"))) {
        status = line.substr(0, 100);
      }
    }
    return routine + ": " + status;
  }

  const RunSettings& s_;
  Tally& tally_;
  // Holds base with the program's copy, a folder run-N for each run in progress, and beside it
  // that run's .out and .err files, where they cannot be mistaken for files of the run.
  fs::path work_;
  std::string program_name_;
  // The undamaged bytes, read once in prepare and not changed afterwards; start replaces the
  // damaged one only in what it writes.
  std::vector<Input> inputs_;
  // Children started and not yet collected by waitpid, never more than the allowed number of jobs.
  std::vector<Running> running_;
};

}  // namespace

bool run_program_campaign(const RunSettings& settings, Tally& tally) {
  Campaign c(settings, tally);
  if (!c.prepare()) return false;
  c.run();
  // By now run has waited for every child, so nothing is still working in the folders being
  // deleted.
  c.finish();
  return true;
}

}  // namespace morvick::campaign
