// Reading a text file line by line through QXINC2 (as the text data files
// are read), against a plain fgets loop that also finds each line's last
// non-blank character.  The file is 64 MiB of 80-character lines.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "runenv/answers.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace {

using namespace morvick;

constexpr std::size_t kTotalBytes = std::size_t{64} << 20;
constexpr std::size_t kLineBytes = 80;  // 79 characters and the line end

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = bench::make_scratch_dir("answers");
  return dir;
}

// Lines of values, each blank padded to 79 characters; every tenth line has
// a comment.
const std::string& text_file() {
  // The initialiser runs on the first call only, so both benchmarks read one file, and as each
  // calls this before its loop the writing is never timed.
  static const std::string path = [] {
    const std::string p = (work_dir() / "values.txt").string();
    std::FILE* f = std::fopen(p.c_str(), "wb");
    char line[kLineBytes + 32];
    // Whole lines are written until the total is reached, so the size rounds up: 67,108,864 / 80 =
    // 838,860.8 gives 838,861 lines, 16 bytes over 64 MiB.
    for (std::size_t written = 0, i = 0; written < kTotalBytes; ++i, written += kLineBytes) {
      int n = std::snprintf(line, sizeof line, "  %.6E  %.6E  %d", i * 0.5, -(i * 0.25),
                            static_cast<int>(i));
      if (i % 10 == 0) n += std::snprintf(line + n, sizeof line - n, " ! row %d", static_cast<int>(i));
      // Padding starts on snprintf's terminating null, so none reaches the file. The text must
      // stay within 79 characters or the length would wrap round as unsigned; the longest, at i =
      // 838,860 with its comment, has 50.
      std::memset(line + n, ' ', kLineBytes - 1 - static_cast<std::size_t>(n));
      line[kLineBytes - 1] = '\n';
      std::fwrite(line, 1, kLineBytes, f);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_Qxinc2Lines(benchmark::State& state) {
  const std::string& path = text_file();
  bench::QuietTerminal quiet;
  Terminal* saved = set_terminal(&quiet);
  std::string line(510, ' ');
  for (auto _ : state) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    QXSREC(true);
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    io::OpenRequest how;
    how.action = io::Action::read;
    if (io::open(unit, path, how) != 0) {
      state.SkipWithError("open");
      break;
    }
    std::size_t lines = 0;
    bool got = true;
    while (got) {
      QXINC2(unit, line, got, st);
      lines += got ? 1 : 0;
    }
    // The call that finds the end of the file clears got and adds nothing to lines, so the count
    // must equal the file's 838,861 lines, the same rounding up as in text_file.
    if (!st.blank() || lines != (kTotalBytes + kLineBytes - 1) / kLineBytes) {
      state.SkipWithError("QXINC2 failed");
      break;
    }
    (void)io::close(unit);
    benchmark::DoNotOptimize(lines);
  }
  reset_context();
  // The quiet terminal is a local object, so the saved one goes back before it is destroyed; the
  // breaks above also lead here.
  set_terminal(saved);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_FgetsLastNonBlank(benchmark::State& state) {
  const std::string& path = text_file();
  char field[513];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("fopen");
      break;
    }
    // The buffer has to be set before the first read on the stream.
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    std::size_t total = 0;
    while (std::fgets(field, sizeof field, f) != nullptr) {
      std::size_t n = std::strlen(field);
      while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\n')) --n;
      total += n;
    }
    std::fclose(f);
    // Using the sum keeps the compiler from dropping the search for the last non-blank.
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

BENCHMARK(BM_Qxinc2Lines)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FgetsLastNonBlank)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // The 0.5 lets QXINC2 take at most twice the time of the fgets loop.
  const int code =
      bench::run_with_ratio_checks(argc, argv, {{"BM_Qxinc2Lines", "BM_FgetsLastNonBlank", 0.5}});
  std::error_code ec;
  // With an error code the removal reports failure without throwing, so the benchmark's result is
  // still returned.
  std::filesystem::remove_all(work_dir(), ec);
  return code;
}
