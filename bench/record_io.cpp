// The record I/O layer and the message formatter against plain stdio.
//
//   - 64 MiB written and read back as unformatted records of 32 000 reals,
//     against fwrite/fread of the same bytes with the same buffer size;
//   - a 64 MiB text file read line by line, against an fgets loop;
//   - QXTOG writing 1 000 000 lines of "%i %r" to a file unit, against
//     snprintf and fwrite writing the same bytes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_check.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

namespace {

using namespace morvick;

// Both the record and the line benchmarks use this unit, so each pass has to close it before the
// next open. BM_MessagesToFile gets its unit number from QXUNIT instead.
constexpr int32_t kUnit = 51;
constexpr std::size_t kReals = 32000;
constexpr std::size_t kTotalBytes = std::size_t{64} << 20;
// Integer division rounds down: 67108864 / (32000 * 4) gives 524 whole records, which hold
// 67072000 bytes of reals.
constexpr std::size_t kRecords = kTotalBytes / (kReals * sizeof(float));
constexpr int kMessageLines = 1000000;

// The directory is created on the first call and its path kept in a static, so later calls return
// the same one. The process id in the name keeps concurrent runs apart.
const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("morvick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string work_file(const char* name) { return (work_dir() / name).string(); }

// The values depend only on the index, for example v[1] = 0.37 - 11 = -10.63, so both record
// benchmarks write identical data.
std::vector<float> sample_reals() {
  std::vector<float> v(kReals);
  for (std::size_t i = 0; i < kReals; ++i) v[i] = static_cast<float>(i) * 0.37f - 11.0f;
  return v;
}

io::OpenRequest request(io::OpenStatus status, io::Form form) {
  io::OpenRequest how;
  how.status = status;
  how.form = form;
  return how;
}

// SkipWithError marks the run as failed but does not leave the benchmark function. Callers
// therefore write "return fail(...)", which works because both functions return void.
void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// ---- unformatted records ----

void BM_RecordsWriteRead(benchmark::State& state) {
  const std::vector<float> out = sample_reals();
  std::vector<float> in(kReals);
  const std::string path = work_file("records.bin");
  for (auto _ : state) {
    if (io::open(kUnit, path, request(io::OpenStatus::replace_file, io::Form::unformatted)) != 0)
      return fail(state, "open for writing");
    for (std::size_t r = 0; r < kRecords; ++r) {
      if (io::write_record(kUnit, {io::bytes_of(std::span(out))}) != 0) return fail(state, "write");
    }
    // The file must be closed here because the same unit is reopened below for reading.
    if (io::close(kUnit) != 0) return fail(state, "close");
    if (io::open(kUnit, path, request(io::OpenStatus::old_file, io::Form::unformatted)) != 0)
      return fail(state, "open for reading");
    for (std::size_t r = 0; r < kRecords; ++r) {
      if (io::read_record(kUnit, {io::bytes_into(std::span(in))}) != 0) return fail(state, "read");
    }
    (void)io::close(kUnit);
    // Nothing else looks at the data read, so this keeps the compiler from treating the buffer as
    // unused.
    benchmark::DoNotOptimize(in.data());
  }
  // The factor 2 counts each pass as one write and one read of the nominal 64 MiB.
  // BM_StdioWriteRead uses the same formula, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kTotalBytes));
}

void BM_StdioWriteRead(benchmark::State& state) {
  const std::vector<float> out = sample_reals();
  std::vector<float> in(kReals);
  const std::string path = work_file("stdio.bin");
  // Byte length of one record, 32000 * 4 = 128000, written as a 4-byte marker before and after the
  // data.
  const int32_t n = static_cast<int32_t>(kReals * sizeof(float));
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return fail(state, "fopen for writing");
    // setvbuf has to come before any other operation on the stream. The null pointer lets stdio
    // allocate the buffer, sized like the record layer's own.
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    for (std::size_t r = 0; r < kRecords; ++r) {
      std::fwrite(&n, 4, 1, f);
      std::fwrite(out.data(), sizeof(float), kReals, f);
      std::fwrite(&n, 4, 1, f);
    }
    // fclose flushes what is still buffered, so a late write error can first show up here.
    if (std::fclose(f) != 0) return fail(state, "fclose");
    f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(state, "fopen for reading");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    for (std::size_t r = 0; r < kRecords; ++r) {
      int32_t lead = 0, trail = 0;
      // The tests short-circuit in file order: leading marker, data, trailing marker. A short read
      // or a marker other than 128000 ends the benchmark.
      if (std::fread(&lead, 4, 1, f) != 1 || lead != n ||
          std::fread(in.data(), sizeof(float), kReals, f) != kReals ||
          std::fread(&trail, 4, 1, f) != 1 || trail != n)
        return fail(state, "fread");
    }
    std::fclose(f);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kTotalBytes));
}

// ---- text lines ----

const std::string& text_file() {
  // Built once, on the first call, and shared by both line benchmarks. They call this ahead of
  // their timing loops, so generating the file is not measured.
  static const std::string path = [] {
    const std::string p = work_file("lines.txt");
    std::FILE* f = std::fopen(p.c_str(), "wb");
    char line[128];
    std::size_t written = 0;
    // The size is tested before each line, so the last line may carry the file past 64 MiB, by
    // less than one line.
    for (int i = 0; written < kTotalBytes; ++i) {
      const int n = std::snprintf(line, sizeof line, "  %.8E  %.8E  %.8E  %d\n", i * 0.5,
                                  -i * 0.25, i * 1e-3, i);
      // n leaves out the terminating null, so only the text and its newline reach the file.
      std::fwrite(line, 1, static_cast<std::size_t>(n), f);
      written += static_cast<std::size_t>(n);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_ReadLines(benchmark::State& state) {
  const std::string& path = text_file();
  std::string field(512, ' ');
  for (auto _ : state) {
    if (io::open(kUnit, path, request(io::OpenStatus::old_file, io::Form::formatted)) != 0)
      return fail(state, "open");
    // The loop stops at the first nonzero status from read_line, whatever its cause.
    std::size_t lines = 0, n = 0;
    while (io::read_line(kUnit, field, &n) == 0) ++lines;
    (void)io::close(kUnit);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_FgetsLines(benchmark::State& state) {
  const std::string& path = text_file();
  // 512 characters plus the terminating null, to match the 512-character field in BM_ReadLines.
  // The generated lines are far shorter, so each fgets call returns one whole line.
  char field[513];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(state, "fopen");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    std::size_t lines = 0;
    while (std::fgets(field, sizeof field, f) != nullptr) ++lines;
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

// ---- messages ----

void BM_MessagesToFile(benchmark::State& state) {
  const std::string path = work_file("messages.txt");
  for (auto _ : state) {
    // Every pass starts from a reset context and a new Status. The output state is set after the
    // reset, and QXUNIT must run before the open because it supplies the unit number.
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    if (io::open(unit, path, request(io::OpenStatus::replace_file, io::Form::formatted)) != 0)
      return fail(state, "open");
    for (int i = 0; i < kMessageLines; ++i) {
      QXTOG('f', unit, "%i %r", R"(\x)", R"(\x)", " ", " ", " ", i, 0,
            static_cast<float>(i) * 0.37f, 0.0f, st);
    }
    // The same st goes through QXUNIT and all the QXTOG calls and is tested once here, which keeps
    // a check out of the measured loop.
    if (!st.blank()) return fail(state, "QXTOG failed");
    (void)io::close(unit);
  }
  reset_context();
  state.SetItemsProcessed(state.iterations() * kMessageLines);
}

void BM_SnprintfToFile(benchmark::State& state) {
  const std::string path = work_file("snprintf.txt");
  char line[64];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return fail(state, "fopen");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    for (int i = 0; i < kMessageLines; ++i) {
      // The product is rounded to float before widening, so this prints the same value that QXTOG
      // receives. For i = 1 the line is "1 3.70000005E-01".
      const int n = std::snprintf(line, sizeof line, "%d %.8E\n", i,
                                  static_cast<double>(static_cast<float>(i) * 0.37f));
      std::fwrite(line, 1, static_cast<std::size_t>(n), f);
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kMessageLines);
}

// The function names registered here are also the strings main pairs up, so a rename has to be
// made in both places.
BENCHMARK(BM_RecordsWriteRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_StdioWriteRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FgetsLines)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MessagesToFile)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SnprintfToFile)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int code = bench::run_with_ratio_checks(argc, argv,
                                                {{"BM_RecordsWriteRead", "BM_StdioWriteRead", 0.8},
                                                 {"BM_ReadLines", "BM_FgetsLines", 0.6},
                                                 {"BM_MessagesToFile", "BM_SnprintfToFile", 0.25}});
  std::error_code ec;
  // Cleanup waits until all benchmarks are done, since they share this directory. The error_code
  // overload reports failure without throwing, so a failed removal leaves the exit code unchanged.
  std::filesystem::remove_all(work_dir(), ec);
  return code;
}
