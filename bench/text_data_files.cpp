// Text data files and header copies against plain baselines:
//
//   - writing 10^7 reals (1000 x 10000) as a text data file in row order
//     (RWR7TX): within 1.5 x a plain loop that formats the same lines with
//     the C library's %E conversion into one buffer per line and writes
//     them with stdio;
//   - reading that file back (RWR7TX): within 1.5 x a plain line-by-line
//     loop of fgets and strtof over it;
//   - with BENCH_TEXT_MEMORY=transfer the program instead copies one SPSE
//     array of 10^8 reals at 5 % nonzero with QXTRHD (the source file is
//     made by a child process first) and checks the copying process's peak
//     resident memory (VmHWM) against 2 x the source file's bytes + 64 MiB.
//
// BENCH_TEXT_ROWS sets the rows (1000; 10000 reals each), BENCH_TEXT_REPS
// the rounds (3): each round runs every case once, so ours and its
// baseline alternate, and each ratio is the median of the rounds' ratios
// (bench/ratio_check.h).  Files go to a temporary folder that is removed
// at the end.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/header_transfer.h"
#include "datafiles/real_writer.h"
#include "datafiles/text_arrays.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace {

using namespace morvick;
namespace fs = std::filesystem;
using I7 = std::array<int32_t, 7>;

constexpr I7 kOnes{1, 1, 1, 1, 1, 1, 1};
constexpr int32_t kColumns = 10000;

int env_int(const char* name, int fallback) {
  const char* e = std::getenv(name);
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : fallback;
}
int32_t rows() { return env_int("BENCH_TEXT_ROWS", 1000); }
int repetitions() { return env_int("BENCH_TEXT_REPS", 3); }

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("morvick-text-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}
std::string work_file(const std::string& name) { return (work_dir() / name).string(); }

class QuietTerminal final : public Terminal {
 public:
  bool write_line(std::string_view) override { return true; }
  int read_line(std::string&) override { return -1; }
};

// A fresh run: terminal only (quiet), recovery mode, no header echo.
void fresh_run() {
  static QuietTerminal quiet;
  reset_context();
  fill_run_control_at_start();
  qxrcon(run_control::output_state) = 'n';
  set_terminal(&quiet);
  Status st;
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  QXSREC(true);
  QXSEHA("off", st);
}

using bench::mix;

const std::vector<float>& values() {
  static const std::vector<float> v = [] {
    std::vector<float> out(static_cast<std::size_t>(rows()) * kColumns);
    for (std::size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<float>(static_cast<int64_t>(mix(k) % 2000001) - 1000000) * 1.0e-3f;
    return out;
  }();
  return v;
}

int32_t open_unit(const std::string& path, io::OpenStatus status, bool binary) {
  Status st;
  int32_t unit = 0;
  QXUNIT("new", unit, st);
  io::OpenRequest how;
  how.status = status;
  how.form = binary ? io::Form::unformatted : io::Form::formatted;
  if (st.failed() || io::open(unit, path, how) != 0) return 0;
  QXBAS1_SETQXISHAFILE(unit, binary, st);
  return st.failed() ? 0 : unit;
}

void close_unit(int32_t unit) {
  (void)io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

// RWR7TX on the array (rows x 10000) and the text file at path.
bool text_array(char action, const std::string& path, std::vector<float>& v) {
  fresh_run();
  std::error_code ec;
  if (action == 'w') fs::remove(path, ec);
  const int32_t unit =
      open_unit(path, action == 'w' ? io::OpenStatus::new_file : io::OpenStatus::old_file, false);
  if (unit == 0) return false;
  I7 sizes{rows(), kColumns, 1, 1, 1, 1, 1};
  const I7 sets{1, 2, 1, 1, 1, 1, 1};
  const I7 fixed{};
  const TextArray none;
  bool ok = false;
  Status st;
  RWR7TX(action, unit, 'v', true, false, 2, kOnes, {}, kOnes, static_cast<int64_t>(v.size()),
         "NVEC", v, 1, sizes, "row", ',', false, 0, true, false, "X           ", sets, fixed, none,
         "", {}, none, false, ok, true, "XVAL", std::string(70, ' '), st);
  close_unit(unit);
  return ok && !st.failed();
}

void BM_TextWrite(benchmark::State& state) {
  std::vector<float> v = values();
  for (auto _ : state) {
    if (!text_array('w', work_file("ours.txt"), v)) state.SkipWithError("write failed");
  }
}

// The same lines as ours: 5 values a line, each " %.8E" in 15 characters
// after one blank, through one buffer per line.
void BM_TextWriteSnprintf(benchmark::State& state) {
  const std::vector<float>& v = values();
  for (auto _ : state) {
    std::FILE* f = std::fopen(work_file("plain.txt").c_str(), "w");
    if (f == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fputs(" 1000 10000 real row_order header \"XVAL\" ;\n", f);
    char line[128];
    for (int32_t r = 0; r < rows(); ++r) {
      for (int32_t c = 0; c < kColumns; c += 5) {
        int at = 0;
        line[at++] = ' ';
        for (int32_t k = c; k < c + 5 && k < kColumns; ++k)
          at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " %14.8E",
                              static_cast<double>(v[static_cast<std::size_t>(r) +
                                                    static_cast<std::size_t>(k) * rows()]));
        line[at++] = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(at), f);
      }
    }
    std::fclose(f);
  }
}

void BM_TextRead(benchmark::State& state) {
  std::vector<float> v = values();
  if (!fs::exists(work_file("ours.txt")) && !text_array('w', work_file("ours.txt"), v)) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    if (!text_array('r', work_file("ours.txt"), v)) state.SkipWithError("read failed");
  }
  if (v != values()) state.SkipWithError("read back differs");
}

// Every line of the same file through fgets, every number on it through
// strtof (the header lines give none).
void BM_TextReadStrtof(benchmark::State& state) {
  std::vector<float> v = values();
  if (!fs::exists(work_file("ours.txt")) && !text_array('w', work_file("ours.txt"), v)) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    std::FILE* f = std::fopen(work_file("ours.txt").c_str(), "r");
    if (f == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    char line[1024];
    std::size_t n = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      char* p = line;
      for (;;) {
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        if (end == p) break;
        if (n < v.size()) v[n++] = x;
        p = end;
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(v.data());
  }
}

// ---- the copy of a sparse array, peak memory ----------------------------

using bench::peak_resident_bytes;

// 10^8 reals (10000 x 10000), 5 % nonzero, written SPSE by PUT7R.
bool make_sparse_source(const std::string& path) {
  fresh_run();
  const int32_t side = 10000;
  std::vector<float> v(static_cast<std::size_t>(side) * side, 0.0f);
  for (std::size_t k = 0; k < v.size(); ++k)
    if (mix(k) % 100 < 5) v[k] = static_cast<float>(k % 997) + 1.5f;
  const int32_t unit = open_unit(path, io::OpenStatus::new_file, true);
  if (unit == 0) return false;
  const I7 n{side, side, 1, 1, 1, 1, 1};
  Status st;
  PUT7R(unit, "ABCD", v, n, kOnes, n, std::string(70, ' '), false, st);
  close_unit(unit);
  return !st.failed();
}

int transfer_memory() {
  const std::string source = work_file("sparse.har");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(make_sparse_source(source) ? 0 : 1);
  int wstatus = 0;
  if (child < 0 || ::waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus) ||
      WEXITSTATUS(wstatus) != 0) {
    std::printf("memory transfer: the source file could not be made\n");
    return 1;
  }
  fresh_run();
  const int32_t from = open_unit(source, io::OpenStatus::old_file, true);
  const int32_t to = open_unit(work_file("copy.har"), io::OpenStatus::new_file, true);
  Status st;
  if (from != 0 && to != 0) QXTRHD("ABCD", from, to, st);
  close_unit(from);
  close_unit(to);
  const bool ok = from != 0 && to != 0 && !st.failed();
  const auto file_bytes = static_cast<int64_t>(fs::file_size(source));
  const bool same = ok && fs::file_size(work_file("copy.har")) == fs::file_size(source);
  const int64_t limit = 2 * file_bytes + (int64_t{64} << 20);
  const int64_t peak = peak_resident_bytes();
  const bool within = same && peak > 0 && peak <= limit;
  std::printf("memory transfer: peak %lld MiB, limit %lld MiB (file %lld MiB) %s\n",
              static_cast<long long>(peak >> 20), static_cast<long long>(limit >> 20),
              static_cast<long long>(file_bytes >> 20),
              within ? "ok" : (same ? "MISSED" : "FAILED"));
  return within ? 0 : 1;
}

}  // namespace

#define TEXT_CASE(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)

TEXT_CASE(BM_TextWrite);
TEXT_CASE(BM_TextWriteSnprintf);
TEXT_CASE(BM_TextRead);
TEXT_CASE(BM_TextReadStrtof);

int main(int argc, char** argv) {
  int rc = 0;
  if (const char* m = std::getenv("BENCH_TEXT_MEMORY"); m != nullptr && *m != '\0') {
    rc = std::strcmp(m, "transfer") == 0 ? transfer_memory() : 2;
  } else {
    rc = bench::run_with_ratio_checks(argc, argv,
                                      {{"BM_TextWrite", "BM_TextWriteSnprintf", 1 / 1.5},
                                       {"BM_TextRead", "BM_TextReadStrtof", 1 / 1.5}},
                                      bench::Rounds{repetitions()});
  }
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return rc;
}
