// The whole typical run, as a user starts it, against a plain program that
// moves the same bytes:
//
//   - BM_WholeRun: "morvick -cmf run.cmf" on the data of morvick-gen's
//     large preset (DREG 200, DTRAD_COMM 300, REG 20, TRAD_COMM 30);
//   - BM_WholeRun40: the same detail aggregated to 40 regions;
//   - BM_PlainReadWrite: a fresh process (this program, started again with
//     "--plain-io") that reads each file the run reads (the Command file,
//     the two auxiliary files beside the program, the three data files)
//     with one fread into fresh memory, and writes as many bytes as the
//     run writes to each of its output files with one fwrite.
//
// Each iteration is one process, timed from its start to its end.  The
// program runs in rounds (BENCH_WHOLE_REPS, 7), so the cases alternate;
// each ratio is the median of the rounds' ratios (bench/ratio_check.h).
// In each round every case runs three times in a row and its best run
// counts: most of a run's time is the first touch of the ~190 MB it
// reads into (its system time), and on a virtual machine that gives free
// memory back to its host a second or two after it is freed, that touch
// costs three to four times more when the memory a process is given has
// just been handed back than when it has not.  Which of the two a run
// meets depends on when the machine last gave memory back, not on the run:
// in one program run the same case took 70-80 ms in about two rounds of three
// and 125-310 ms in the others, with the same page faults and huge pages
// each time (system time 50-85 ms against 150-340 ms), so a single run per
// case and round decided the 40-region ratio by which side met such
// memory.  The best of three gives each side the same, least disturbed,
// state; every timed run is still a whole process (start-up, reading, the
// formulas, writing, exit).  The run must take at
// most 1.3 times the plain program, and the run with 40 regions at most
// 1.2 times the run with 20 (its cost follows the data, not the data times
// the regions).  The peak resident memory of every run is at most the
// bytes of its input arrays (DTRADE, DTAU, DB07, DB12, COM, REGD) +
// 64 MiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "tools/morvick-gen/data_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using morvick::gen::DataSizes;

int repetitions() {
  const char* e = std::getenv("BENCH_WHOLE_REPS");
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 7;
}

const fs::path& work_dir() {
  static const fs::path dir = bench::make_scratch_dir("whole");
  return dir;
}

// The files the run reads in its folder (it reads the auxiliary files
// beside the program too), and the files it writes.
const std::vector<std::string> kInputFiles = {"run.cmf", "detail.har", "indicators.har",
                                              "aggmap.har"};
const std::vector<std::string> kOutputFiles = {"aggdata.har", "weights.har", "run.log"};

// One case: its data, the peak memory of its runs and the bytes of its
// output files.
struct Case {
  std::string name;
  DataSizes sizes;
  fs::path dir;
  int64_t peak_kib = 0;
  bool made = false;
};

std::map<std::string, Case>& cases() {
  static std::map<std::string, Case> c = {
      {"large", {"large", morvick::gen::kLargePreset, {}}},
      {"large40", {"large40", DataSizes{200, 300, 40, 30}, {}}},
  };
  return c;
}

// The bytes of the input arrays.
int64_t input_array_bytes(const DataSizes& z) {
  const int64_t cube = int64_t{z.dcomm} * z.dreg * z.dreg;
  return 4 * (cube + 3 * cube + 2 * int64_t{z.dreg} * 8 + z.dcomm + z.dreg);
}

struct Outcome {
  bool ok = false;
  int64_t peak_kib = 0;
};

// Runs program with words in dir, standard input and output on /dev/null;
// waits for it.
Outcome run_process(const std::string& program, const std::vector<std::string>& words,
                    const fs::path& dir) {
  Outcome o;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all = {program};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : all) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int r = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return o;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return o;
  o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.peak_kib = usage.ru_maxrss;
  return o;
}

// A benchmark that could not run is a failure of the program, not a ratio
// left unmeasured.
int& failures() {
  static int count = 0;
  return count;
}
void fail(benchmark::State& state, const char* why) {
  ++failures();
  state.SkipWithError(why);
}

// The case's data, made once, and one run of the program on it, so that
// the files are in the page cache and the outputs exist.
Case* prepared(const std::string& name) {
  Case& c = cases().at(name);
  if (c.made) return &c;
  c.dir = work_dir() / c.name;
  bench::fresh_run();
  std::string error;
  if (!morvick::gen::write_data(c.dir, c.sizes, morvick::gen::kDefaultSeed, error)) {
    std::printf("morvick-gen data failed: %s\n", error.c_str());
    return nullptr;
  }
  if (!run_process(MORVICK_EXE, {"-cmf", "run.cmf"}, c.dir).ok) {
    std::printf("morvick -cmf run.cmf failed in %s\n", c.dir.c_str());
    return nullptr;
  }
  // The data just written goes to disk now, untimed, not while the first
  // rounds run.
  for (const std::vector<std::string>* files : {&kInputFiles, &kOutputFiles})
    for (const std::string& f : *files) bench::flush_to_disk(c.dir / f);
  c.made = true;
  return &c;
}

void whole_run(benchmark::State& state, const std::string& name) {
  Case* c = prepared(name);
  if (c == nullptr) return fail(state, "the case could not be prepared");
  for (auto _ : state) {
    const Outcome o = run_process(MORVICK_EXE, {"-cmf", "run.cmf"}, c->dir);
    if (!o.ok) return fail(state, "morvick -cmf run.cmf failed");
    c->peak_kib = std::max(c->peak_kib, o.peak_kib);
  }
}

void BM_WholeRun(benchmark::State& state) { whole_run(state, "large"); }
void BM_WholeRun40(benchmark::State& state) { whole_run(state, "large40"); }

// The words of the plain program for the large case: the files to read,
// then "=" and the name and size of each file to write.
std::vector<std::string> plain_words(const Case& c) {
  const fs::path program_dir = fs::path(MORVICK_EXE).parent_path();
  std::vector<std::string> words = {"--plain-io", (program_dir / "morvick.axs").string(),
                                    (program_dir / "morvick.axt").string()};
  for (const std::string& f : kInputFiles) words.push_back((c.dir / f).string());
  words.emplace_back("=");
  for (const std::string& f : kOutputFiles) {
    words.push_back((c.dir / "plain" / f).string());
    words.push_back(std::to_string(fs::file_size(c.dir / f)));
  }
  return words;
}

void BM_PlainReadWrite(benchmark::State& state) {
  Case* c = prepared("large");
  if (c == nullptr) return fail(state, "the case could not be prepared");
  fs::create_directories(c->dir / "plain");
  const std::vector<std::string> words = plain_words(*c);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (auto _ : state)
    if (!run_process(self, words, c->dir).ok) return fail(state, "the plain program failed");
}

// The plain program: one fread of each file into fresh memory, one fwrite
// of each output's bytes.
int plain_io(int argc, char** argv) {
  int k = 2;
  for (; k < argc && std::string(argv[k]) != "="; ++k) {
    FILE* in = std::fopen(argv[k], "rb");
    if (in == nullptr) return 1;
    const auto size = static_cast<std::size_t>(fs::file_size(argv[k]));
    char* bytes = static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
    const bool read = bytes != nullptr && std::fread(bytes, 1, size, in) == size;
    std::fclose(in);
    if (!read) return 1;
    std::free(bytes);
  }
  for (++k; k + 1 < argc; k += 2) {
    const auto size = static_cast<std::size_t>(std::atoll(argv[k + 1]));
    char* bytes = static_cast<char*>(std::calloc(std::max<std::size_t>(size, 1), 1));
    FILE* out = std::fopen(argv[k], "wb");
    if (bytes == nullptr || out == nullptr) return 1;
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    std::free(bytes);
    if (std::fclose(out) != 0 || !written) return 1;
  }
  return 0;
}

// The peak memory of each case's runs against its limit.
int memory_checks() {
  int missed = 0;
  for (const auto& [name, c] : cases()) {
    if (c.peak_kib == 0) continue;
    const int64_t arrays = input_array_bytes(c.sizes);
    const int64_t limit = arrays + (int64_t{64} << 20);
    const int64_t peak = c.peak_kib * 1024;
    const bool ok = peak <= limit;
    std::printf("memory %s: peak %lld MiB, limit %lld MiB (input arrays %lld MiB) %s\n",
                name.c_str(), static_cast<long long>(peak >> 20),
                static_cast<long long>(limit >> 20), static_cast<long long>(arrays >> 20),
                ok ? "ok" : "MISSED");
    if (!ok) ++missed;
  }
  return missed;
}

}  // namespace

// Three runs of each case in each round, the best counting (see the top).
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_WholeRun40)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--plain-io") return plain_io(argc, argv);
  int rc = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_WholeRun", "BM_PlainReadWrite", 1 / 1.3}, {"BM_WholeRun40", "BM_WholeRun", 1 / 1.2}},
      bench::Rounds{repetitions()});
  if (memory_checks() != 0 || failures() != 0) rc = 1;
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return rc;
}
