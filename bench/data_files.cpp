// Binary data files against plain loops over the same bytes:
//
//   - 10^8 reals written (WR1R1B) and read back (R1R1BD) as chunk records,
//     against fwrite/fread of the same records with the same buffer size;
//   - a search for an absent header (two full passes) over a Header Array
//     file of 10 000 arrays and more than 256 MiB, against a loop that hops
//     the same records by their lengths;
//   - the conversion of a 400 MiB variable-marker file, against a raw copy
//     of its bytes; its peak heap use must stay under 16 MiB whatever the
//     record lengths (one record of the file is 96 MiB).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/ratio_check.h"
#include "datafiles/array_descriptions.h"
#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/record_layout.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"

// ---- Heap use: every operator new counted, the peak kept -----------------

namespace {
// Signed and atomic, because any thread that allocates or frees changes it. It is
// constant-initialized, so allocations made while other globals are being constructed are already
// counted.
std::atomic<int64_t> g_live{0};
// counted_alloc can only raise this mark, so a measurement must first store the current live total
// here, as BM_ConvertVariableMarker does.
std::atomic<int64_t> g_peak{0};

void* counted_alloc(std::size_t n) {
  // malloc(0) may return null, which would look like exhaustion here, so a request for zero bytes
  // asks for one.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  // The usable size is counted, not n, because counted_free can ask for the same figure again from
  // the pointer alone. The atomic += yields the total including this block, so no second load can
  // mix in another thread's change.
  const int64_t now = g_live += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  // When the exchange fails, peak is reloaded with the value now stored. The loop therefore ends
  // either when this total is in place or when another thread has stored one at least as large.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void counted_free(void* p) {
  if (p == nullptr) return;
  // The size has to be read before the free, since the block may not be examined afterwards.
  g_live -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

// These replacements hold for the whole program, so allocations made inside the libraries under
// test count too, not just those of this source. Array and plain forms share one pair of
// functions, so the totals balance whichever form is used.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
// The size passed in is ignored: it is the requested size, while the usable size was added on
// allocation.
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

using namespace morvick;

constexpr int32_t kReals = 100000000;
constexpr int32_t kLimit = 8000;  // the run's record limit for reals
constexpr int32_t kArrays = 10000;
// 6800 reals are 27200 bytes, and 10000 such arrays give 272000000 bytes, about 259 MiB. The count
// also stays below the 7996 reals that fit one chunk record, so each array has a single data
// record.
constexpr int32_t kArrayReals = 6800;  // about 26 KiB of data per array
constexpr int64_t kConvertBytes = int64_t{400} << 20;
constexpr int64_t kPeakLimit = int64_t{16} << 20;
// Carries a missed heap limit out of the benchmark to main, which turns it into a failing exit
// code.
bool g_peak_missed = false;

// Created on the first call. The process id in the name keeps runs going on at the same time
// apart, and main removes the whole directory at the end.
const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("morvick-bench-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}
std::string work_file(const char* name) { return (work_dir() / name).string(); }

void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

void fresh_context() {
  reset_context();
  qxrcon(run_control::output_state) = 'n';
  Status st;
  QXSCMP(st);
}

int32_t new_unit() {
  Status st;
  int32_t unit = 0;
  std::string desc = "BENCH ";
  QXUNI2("new", unit, desc, st);
  return unit;
}

// Returns -1 when the open fails, which callers test as unit < 0.
int32_t open_unit(const std::string& path, io::OpenStatus status) {
  const int32_t unit = new_unit();
  io::OpenRequest how;
  how.status = status;
  how.form = io::Form::unformatted;
  return io::open(unit, path, how) == 0 ? unit : -1;
}

// One 400 MB vector serves as source for the writers and destination for the readers. Reading back
// overwrites it with the values it already holds, so the order of the benchmarks does not change
// its contents.
std::vector<float>& reals() {
  static std::vector<float> v = [] {
    std::vector<float> r(static_cast<std::size_t>(kReals));
    for (int32_t i = 0; i < kReals; ++i) r[static_cast<std::size_t>(i)] = static_cast<float>(i % 1000) * 0.37f;
    return r;
  }();
  return v;
}

// ---- chunk records ----

const std::string& chunk_file() {
  // Built on the first call and kept for later repetitions. Callers fetch the path before their
  // timed loop, so making the file is not part of the measured time.
  static const std::string path = [] {
    fresh_context();
    const std::string p = work_file("chunks.bin");
    const int32_t unit = open_unit(p, io::OpenStatus::replace_file);
    Status st;
    WR1R1B(unit, kReals, reals(), 1, kReals, kLimit, "    ", st);
    (void)io::close(unit);
    return p;
  }();
  return path;
}

void BM_WR1R1B(benchmark::State& state) {
  const std::string path = work_file("wr1r1b.bin");
  const std::vector<float>& values = reals();
  for (auto _ : state) {
    fresh_context();
    const int32_t unit = open_unit(path, io::OpenStatus::replace_file);
    if (unit < 0) return fail(state, "open");
    Status st;
    WR1R1B(unit, kReals, values, 1, kReals, kLimit, "    ", st);
    if (st.failed() || io::close(unit) != 0) return fail(state, "write");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kReals} * 4);
}

void BM_FwriteChunks(benchmark::State& state) {
  const std::string path = work_file("fwrite.bin");
  const std::vector<float>& values = reals();
  // The four header words count against the limit: 8000 - 4 = 7996 reals, and a full record is 16
  // + 4 * 7996 = 32000 bytes, or 8000 words.
  const int32_t capacity = kLimit - 4;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return fail(state, "fopen");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    // Rounds up: 99999999 / 7996 + 1 = 12507 records, the last holding 2024 reals. The number
    // counts down to 1, which is how BM_FreadChunks recognizes the last record.
    int32_t krec = (kReals - 1) / capacity + 1;
    for (int32_t pos = 0; pos < kReals; pos += capacity, --krec) {
      const int32_t n = std::min(capacity, kReals - pos);
      const int32_t length = 16 + 4 * n;
      const int32_t head[4] = {0x20202020, krec, kReals, n};
      std::fwrite(&length, 4, 1, f);
      std::fwrite(head, 4, 4, f);
      std::fwrite(values.data() + pos, 4, static_cast<std::size_t>(n), f);
      std::fwrite(&length, 4, 1, f);
    }
    if (std::fclose(f) != 0) return fail(state, "fclose");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kReals} * 4);
}

void BM_R1R1BD(benchmark::State& state) {
  const std::string& path = chunk_file();
  std::vector<float>& into = reals();
  for (auto _ : state) {
    fresh_context();
    const int32_t unit = open_unit(path, io::OpenStatus::old_file);
    if (unit < 0) return fail(state, "open");
    Status st;
    std::string work(4, ' ');
    int32_t count = 0;
    R1R1BD(unit, kReals, "MMBENCH", into, 1, count, "    ", work, st);
    if (st.failed() || count != kReals) return fail(state, "read");
    (void)io::close(unit);
    benchmark::DoNotOptimize(into.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kReals} * 4);
}

void BM_FreadChunks(benchmark::State& state) {
  const std::string& path = chunk_file();
  std::vector<float>& into = reals();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(state, "fopen");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    int32_t pos = 0;
    for (;;) {
      // The leading length is not used to size the read, which goes by the count in head[3]; it is
      // kept to be compared with the trailing one.
      int32_t length = 0, trail = 0;
      int32_t head[4];
      if (std::fread(&length, 4, 1, f) != 1 || std::fread(head, 4, 4, f) != 4)
        return fail(state, "fread");
      const int32_t n = head[3];
      if (n < 0 || pos + n > kReals ||
          std::fread(into.data() + pos, 4, static_cast<std::size_t>(n), f) !=
              static_cast<std::size_t>(n) ||
          std::fread(&trail, 4, 1, f) != 1 || trail != length)
        return fail(state, "fread");
      pos += n;
      if (head[1] <= 1) break;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(into.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kReals} * 4);
}

// ---- header search ----

const std::string& header_file() {
  static const std::string path = [] {
    fresh_context();
    const std::string p = work_file("headers.har");
    const int32_t unit = open_unit(p, io::OpenStatus::replace_file);
    Status st;
    qxbas1().write_ha_v2 = 'y';
    for (int32_t a = 0; a < kArrays; ++a) {
      // Room for four digits and the terminator. Numbers 0 to 9999 give distinct headers "0000" to
      // "9999", none of which can match the "ZZZZ" searched for.
      char header[5];
      std::snprintf(header, sizeof header, "%04d", a);
      std::array<int32_t, 7> sizes{kArrayReals, 1, 1, 1, 1, 1, 1};
      int32_t version = 0;
      WRITER2HA7(unit, header, "RL", "FULL", "an array of the benchmark", 7, sizes, 0, 0, 12, 12,
                 12, version, st);
      WR1R1B(unit, kReals, reals(), 1, kArrayReals, kLimit, "    ", st);
    }
    (void)io::close(unit);
    return p;
  }();
  return path;
}

void BM_SearchAbsentHeader(benchmark::State& state) {
  const std::string& path = header_file();
  fresh_context();
  const int32_t unit = open_unit(path, io::OpenStatus::old_file);
  if (unit < 0) return fail(state, "open");
  Status st;
  QXBAS1_SETQXISHAFILE(unit, true, st);
  for (auto _ : state) {
    // Starts as true so that a search which never sets it is reported as a failure.
    bool found = true;
    PS4BFS(unit, "ZZZZ", found, st);
    if (st.failed() || found) return fail(state, "search");
  }
  (void)io::close(unit);
}

void BM_HopRecords(benchmark::State& state) {
  const std::string& path = header_file();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(state, "fopen");
  std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
  for (auto _ : state) {
    bool found = false;
    for (int pass = 0; pass < 2; ++pass) {
      // Besides going back to the start, this clears the end-of-file state left by the previous
      // pass.
      std::rewind(f);
      int32_t length = 0;
      while (std::fread(&length, 4, 1, f) == 1) {
        char lead[4];
        // Covers the payload and the trailing length. For a data record of 6800 reals the length
        // is 27216, so skip is 27220, less 4 once the lead is read. Records shorter than four
        // bytes are hopped whole, as reading a lead would run into their trailing length.
        long skip = length + 4;
        if (length >= 4) {
          if (std::fread(lead, 1, 4, f) != 4) return fail(state, "fread");
          found |= lead[0] == 'Z' && lead[1] == 'Z' && lead[2] == 'Z' && lead[3] == 'Z';
          skip -= 4;
        }
        if (std::fseek(f, skip, SEEK_CUR) != 0) return fail(state, "fseek");
      }
    }
    benchmark::DoNotOptimize(found);
  }
  std::fclose(f);
}

// ---- conversion ----

// A variable-marker file of 400 MiB: records of many lengths, one of them
// 96 MiB.
const std::string& variable_marker_file() {
  static const std::string path = [] {
    const std::string p = work_file("variable.bin");
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
    std::fputc(253, f);
    // Sized for the longest record; shorter ones write a prefix of it. It is released when the
    // lambda returns, before any conversion is measured.
    std::vector<char> payload(std::size_t{96} << 20, 'x');
    const auto record = [&](int64_t n) {
      unsigned char m[4];
      const int32_t count = variable_marker_bytes(n, m);
      std::fwrite(m, 1, static_cast<std::size_t>(count), f);
      std::fwrite(payload.data(), 1, static_cast<std::size_t>(n), f);
      // The trailing marker encodes the payload plus the leading marker's own bytes, and its bytes
      // go out last to first, so someone reading backwards meets m[0] first.
      const int64_t t = n + count;
      const int32_t tcount = variable_marker_bytes(t, m);
      for (int32_t i = tcount - 1; i >= 0; --i) std::fputc(m[i], f);
      return n + count + tcount;
    };
    int64_t written = 1 + record(4) + record(int64_t{96} << 20);
    const int64_t lengths[] = {0, 17, 63, 64, 5000, 16384, 100000, 4194304, 32004};
    // The nine lengths repeat until the total reaches 400 MiB. The test comes before each record,
    // so the file may run past that by part of one record.
    for (int i = 0; written < kConvertBytes; ++i) written += record(lengths[i % 9]);
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_ConvertVariableMarker(benchmark::State& state) {
  const std::string& path = variable_marker_file();
  const std::string out = work_file("converted.bin");
  for (auto _ : state) {
    fresh_context();
    // Whatever is already live, such as the 400 MB of reals, is subtracted later. Lowering the
    // peak to this level drops earlier high marks, which would otherwise hide the conversion's
    // own.
    const int64_t before = g_live.load();
    g_peak.store(before);
    Status st;
    bool done = false, answer = false;
    QXTCLF("vmk", path, "fmk", out, true, done, answer, st);
    if (!done || !answer) return fail(state, "conversion");
    const int64_t peak = g_peak.load() - before;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    if (peak >= kPeakLimit) {
      // Sets a flag rather than ending the benchmark, so the timing is still reported and its
      // ratio can be checked.
      g_peak_missed = true;
      std::printf("conversion peak heap %lld bytes: not under 16 MiB\n",
                  static_cast<long long>(peak));
    }
  }
  state.SetBytesProcessed(state.iterations() * kConvertBytes);
}

void BM_RawCopy(benchmark::State& state) {
  const std::string& path = variable_marker_file();
  const std::string out = work_file("copied.bin");
  std::vector<char> buffer(io::kBufferBytes);
  for (auto _ : state) {
    const int in = ::open(path.c_str(), O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || to < 0) return fail(state, "open");
    ssize_t n = 0;
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
      if (::write(to, buffer.data(), static_cast<std::size_t>(n)) != n) return fail(state, "write");
    }
    ::close(in);
    ::close(to);
  }
  state.SetBytesProcessed(state.iterations() * kConvertBytes);
}

// Each repetition calls the function anew and times one pass, so inputs that must outlive a
// repetition sit in function-local statics.
BENCHMARK(BM_WR1R1B)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_FwriteChunks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_R1R1BD)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_FreadChunks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SearchAbsentHeader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_HopRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ConvertVariableMarker)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // At most 1.5 times the baseline's time: a ratio of at least 1 / 1.5.
  constexpr double kRatio = 1.0 / 1.5;
  int code = bench::run_with_ratio_checks(argc, argv,
                                          {{"BM_WR1R1B", "BM_FwriteChunks", kRatio},
                                           {"BM_R1R1BD", "BM_FreadChunks", kRatio},
                                           {"BM_SearchAbsentHeader", "BM_HopRecords", kRatio},
                                           {"BM_ConvertVariableMarker", "BM_RawCopy", kRatio}});
  // A missed heap limit fails the run even when the ratios hold.
  if (g_peak_missed) code = 1;
  reset_context();
  std::error_code ec;
  // The error_code form does not throw, and a failed removal leaves the exit code unchanged.
  std::filesystem::remove_all(work_dir(), ec);
  return code;
}
