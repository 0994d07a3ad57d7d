// Real arrays on Header Array files against plain stdio, on arrays of
// side x side reals (10000 x 10000 unless BENCH_REAL_SIDE says otherwise):
//
//   - FULL write (PUT7R, sparse option on, every value nonzero, so the
//     counting walk is included) and FULL read (FGR7CESS): each within
//     1.5 x raw fwrite / fread of as many bytes as the file holds;
//   - SPSE at 40 % nonzero, write and read: within 1.5 x raw fwrite / fread
//     of the same bytes ("raw": one fwrite / fread of all the file's bytes,
//     stdio with a 1 MiB buffer);
//   - SPSE at 5 % nonzero: within 1.5 x a hand-written loop that counts the
//     nonzeros and writes (position, value) records, and one that reads them
//     and scatters them into a zeroed array;
//   - a FULL write through a subset map on each of two dimensions: within
//     2 x the same write without maps.
//
// With BENCH_REAL_MEMORY=<case> the program instead runs that one case of
// ours once and checks its peak resident memory (VmHWM) against 2 x the
// array's bytes + 64 MiB; cases: full_write, full_read, sparse40_write,
// sparse40_read, sparse5_write, sparse5_read, mapped_write.  Files go to a
// temporary folder that is removed at the end.  BENCH_REAL_REPS sets the
// rounds (5): each round runs every case once, so ours and its baseline
// alternate, and each ratio is the median of the rounds' ratios
// (bench/ratio_check.h).  The read cases run all their rounds first, the
// write cases theirs after: a write case leaves files of hundreds of
// megabytes written and removed behind, and a read that followed it in the
// same round copied at up to half its speed (the page cache already held
// the whole file and the read took no page faults), ours with its helper
// threads more than one thread's fread.  Each write case, ours and the
// baselines alike, first writes and removes a file of its array's bytes,
// untimed, so that the memory its file takes is in the same state for
// every side (settle_memory_untimed).
//
// Quiet and busy.  The limits above are those of a busy machine; on its
// own (the default, "quiet") the program asks more: FULL write and read
// and SPSE 40 % write and read within 1.2 x raw fwrite / fread, and the
// FULL read faster than fread.  With BENCH_REAL_BUSY=1 every case runs
// while the program keeps each processor it may run on busy with a
// spinning thread of its own (a load that stops by itself after at most
// ten minutes), and every case must stay within 1.5 x its baseline
// measured in that same busy run (the mapped write within 2 x the FULL
// write), except the SPSE 40 % write and read.  Those are held to the
// floor of one thread, measured in that busy run by the same cases with no
// helper threads (BM_Sparse40WriteOneThread, BM_Sparse40ReadOneThread):
// each must be at least as fast as that thread, and the write besides
// within 1 / 0.45 of its fwrite.  The format allows one thread no better:
// the nonzero count comes before the data, so the writer reads the array
// twice, and one thread's work is about 2.1 x one fwrite of the file; under
// outside load the helper threads share the caller's processor time
// instead of adding to it.  The read has no fixed bound against fread: it
// fills the whole array at memory speed besides the copy fread makes, so
// one thread reads at about a quarter of fread's speed under this load,
// and with a spinner on every processor the caller and its helpers share
// about the one processor fread's thread has to itself.
// BENCH_REAL_HELPERS=<n> sets the helper threads of the large arrays (0:
// none), to see what the calling thread alone does.
//
// The routines run in the state start-up leaves (terminal only, no LOG).
// A case whose routine fails ends with the routine's status, and the lines
// it wrote go to standard error; a read case whose file could not be
// written says so rather than reading what is there.
#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_walk.h"
#include "datafiles/real_writer.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace {

using namespace morvick;
namespace fs = std::filesystem;
using I7 = std::array<int32_t, 7>;

constexpr I7 kOnes{1, 1, 1, 1, 1, 1, 1};
constexpr I7 kNoMaps{0, 0, 0, 0, 0, 0, 0};

int32_t side() {
  static const int32_t s = [] {
    const char* e = std::getenv("BENCH_REAL_SIDE");
    return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 10000;
  }();
  return s;
}

int repetitions() {
  const char* e = std::getenv("BENCH_REAL_REPS");
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 5;
}

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("morvick-real-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string work_file(const std::string& name) { return (work_dir() / name).string(); }

// ---- data ------------------------------------------------------------

enum class Fill { full, sparse40, sparse5, mapped };

using bench::mix;

// The storage of a case; "mapped" has 10 % more elements in each of its
// two dimensions, of which the maps select all but every eleventh.
struct Dataset {
  Fill fill = Fill::full;
  I7 d = kOnes;
  I7 n = kOnes;
  std::vector<float> values;
  std::vector<int32_t> ssmp, ssmpst, subsets;
  I7 maps = kNoMaps;
  std::string file;          // written by ours, for the read cases
  std::size_t file_bytes = 0;
  Status written;            // the status of that writing
  std::vector<char> raw;     // the baselines' bytes (as many as the file holds)
};

std::unique_ptr<Dataset>& current() {
  static std::unique_ptr<Dataset> d;
  return d;
}

Dataset& data(Fill fill) {
  std::unique_ptr<Dataset>& cur = current();
  if (cur && cur->fill == fill) return *cur;
  cur.reset();
  auto ds = std::make_unique<Dataset>();
  ds->fill = fill;
  const int32_t s = side();
  ds->n = I7{s, s, 1, 1, 1, 1, 1};
  ds->d = ds->n;
  if (fill == Fill::mapped) {
    const int32_t big = s + s / 10;
    ds->d = I7{big, big, 1, 1, 1, 1, 1};
    // Subset 1 (dimension 1) and subset 2 (dimension 2) of the set of
    // `big` elements: every element but each eleventh.
    std::vector<int32_t> map;
    for (int32_t j = 1; j <= big && static_cast<int32_t>(map.size()) < s; ++j) {
      if (j % 11 != 0) map.push_back(j);
    }
    for (int32_t j = 1; static_cast<int32_t>(map.size()) < s; ++j) map.push_back(j);
    ds->ssmp = map;
    ds->ssmp.insert(ds->ssmp.end(), map.begin(), map.end());
    ds->ssmpst = {1, s + 1};
    ds->subsets = {1, 2};
    ds->maps = I7{1, 1, 0, 0, 0, 0, 0};
  }
  const int64_t count = static_cast<int64_t>(ds->d[0]) * ds->d[1];
  ds->values.resize(static_cast<std::size_t>(count));
  const uint64_t percent = fill == Fill::sparse40 ? 40 : (fill == Fill::sparse5 ? 5 : 100);
  for (int64_t k = 0; k < count; ++k) {
    const bool keep = percent == 100 || mix(static_cast<uint64_t>(k)) % 100 < percent;
    ds->values[static_cast<std::size_t>(k)] = keep ? static_cast<float>(k % 997) + 1.5f : 0.0f;
  }
  cur = std::move(ds);
  return *cur;
}

// ---- ours ------------------------------------------------------------

// The terminal of the run: the last lines written are kept, so that a case
// whose routine fails can show what it said.
class KeptLines final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    if (lines_.size() == kMost) lines_.pop_front();
    lines_.emplace_back(text);
    return true;
  }
  int read_line(std::string& line) override {
    line.clear();
    return -1;
  }
  void clear() { lines_.clear(); }
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  static constexpr std::size_t kMost = 200;
  std::deque<std::string> lines_;
};

KeptLines& kept_lines() {
  static KeptLines lines;
  return lines;
}

// Ends the case with what failed and the routine's status; its lines go to
// standard error.
void fail_case(benchmark::State& state, std::string_view what, const Status& st) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(st.significant().size()), st.significant().data());
  for (const std::string& line : kept_lines().lines()) {
    std::fprintf(stderr, "  | %s\n", line.c_str());
  }
  state.SkipWithError((std::string(what) + ": " + std::string(st.significant())).c_str());
}

int32_t open_unit(const std::string& path, io::OpenStatus status, Status& st) {
  int32_t unit = 0;
  QXUNIT("new", unit, st);
  io::OpenRequest how;
  how.status = status;
  how.form = io::Form::unformatted;
  if (st.failed()) return 0;
  if (io::open(unit, path, how) != 0) {
    st.set("E-Cannot open " + path);
    Status ended;
    QXUNIT("end", unit, ended);
    return 0;
  }
  QXBAS1_SETQXISHAFILE(unit, true, st);
  return st.failed() ? 0 : unit;
}

void close_unit(int32_t unit) {
  (void)io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

bool write_ours(const Dataset& ds, const std::string& path, Status& st) {
  std::error_code ec;
  fs::remove(path, ec);
  kept_lines().clear();
  const int32_t unit = open_unit(path, io::OpenStatus::new_file, st);
  if (unit == 0) return false;
  const std::string long_name(70, ' ');
  if (ds.fill != Fill::mapped) {
    PUT7R(unit, "ABCD", ds.values, ds.d, kOnes, ds.n, long_name, false, st);
  } else {
    const TextArray none;
    PUT7RESS(unit, "ABCD", false, 1, {}, 1, " ", kOnes, ds.values, ds.d, kOnes, ds.n, ds.maps,
             ds.subsets, ds.ssmp, ds.ssmpst, {}, false, false, 0, "            ", false, none, "",
             {}, {}, 0, none, long_name, false, st);
  }
  close_unit(unit);
  return !st.failed();
}

bool read_ours(const std::string& path, Dataset& ds, Status& st) {
  kept_lines().clear();
  const int32_t unit = open_unit(path, io::OpenStatus::old_file, st);
  if (unit == 0) return false;
  std::string long_name(70, ' ');
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, blocks_read = 0, tpstel = 0;
  std::string coef(12, ' ');
  TextArray set_names(7, 12), stel(1, 12);
  std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
  std::array<char, 7> stelst{};
  FGR7CESS(unit, "ABCD", ds.values, ds.d, kOnes, ds.n, kNoMaps, {}, {}, {}, {}, false, long_name,
           false, dim_check, acdim, coef, set_info, 7, set_names, first_arg, stelst, positions,
           elad, blocks_read, block_sizes, 1, "MMEL", stel, tpstel, st);
  close_unit(unit);
  return !st.failed();
}

// The file of a read case, written once by ours (file_bytes stays 0 when
// that failed).
Dataset& read_case(Fill fill) {
  Dataset& ds = data(fill);
  if (ds.file.empty()) {
    ds.file = work_file("read.har");
    if (write_ours(ds, ds.file, ds.written)) ds.file_bytes = fs::file_size(ds.file);
  }
  return ds;
}

// The baselines' bytes: a copy of the file.
std::vector<char>& raw_bytes(Dataset& ds) {
  if (ds.raw.size() != ds.file_bytes) {
    ds.raw.assign(ds.file_bytes, 0);
    std::FILE* f = std::fopen(ds.file.c_str(), "rb");
    if (f != nullptr) {
      if (std::fread(ds.raw.data(), 1, ds.file_bytes, f) != ds.file_bytes) ds.raw.clear();
      std::fclose(f);
    }
  }
  return ds.raw;
}

// ---- baselines ---------------------------------------------------------

std::FILE* open_stdio(const std::string& path, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f != nullptr) std::setvbuf(f, nullptr, _IOFBF, io::kBufferBytes);
  return f;
}

bool fwrite_bytes(const std::string& path, const char* from, std::size_t bytes) {
  std::FILE* f = open_stdio(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(from, 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
}

bool fread_bytes(const std::string& path, char* to, std::size_t bytes) {
  std::FILE* f = open_stdio(path, "rb");
  if (f == nullptr) return false;
  const bool ok = std::fread(to, 1, bytes, f) == bytes;
  std::fclose(f);
  return ok;
}

// Counts the nonzeros, then writes records of (position, value) pairs.
bool sparse_loop_write(const std::string& path, const std::vector<float>& v) {
  std::FILE* f = open_stdio(path, "wb");
  if (f == nullptr) return false;
  int32_t nnz = 0;
  for (float x : v) nnz += x != 0.0f;
  const int32_t head = 4;
  std::fwrite(&head, 4, 1, f);
  std::fwrite(&nnz, 4, 1, f);
  std::fwrite(&head, 4, 1, f);
  constexpr int32_t kMost = 3996;
  std::vector<int32_t> pos(kMost);
  std::vector<float> val(kMost);
  int32_t k = 0;
  auto flush = [&] {
    const int32_t bytes = 8 * k + 4;
    std::fwrite(&bytes, 4, 1, f);
    std::fwrite(&k, 4, 1, f);
    std::fwrite(pos.data(), 4, static_cast<std::size_t>(k), f);
    std::fwrite(val.data(), 4, static_cast<std::size_t>(k), f);
    std::fwrite(&bytes, 4, 1, f);
    k = 0;
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != 0.0f) {
      pos[static_cast<std::size_t>(k)] = static_cast<int32_t>(i + 1);
      val[static_cast<std::size_t>(k)] = v[i];
      if (++k == kMost) flush();
    }
  }
  if (k > 0) flush();
  return std::fclose(f) == 0;
}

bool sparse_loop_read(const std::string& path, std::vector<float>& v) {
  std::FILE* f = open_stdio(path, "rb");
  if (f == nullptr) return false;
  std::fill(v.begin(), v.end(), 0.0f);
  int32_t head[3];
  if (std::fread(head, 4, 3, f) != 3) return std::fclose(f), false;
  const int32_t nnz = head[1];
  std::vector<int32_t> pos(3996);
  std::vector<float> val(3996);
  for (int32_t done = 0; done < nnz;) {
    int32_t lead[2];
    if (std::fread(lead, 4, 2, f) != 2) break;
    const int32_t k = lead[1];
    if (k < 0 || k > 3996) break;
    std::fread(pos.data(), 4, static_cast<std::size_t>(k), f);
    std::fread(val.data(), 4, static_cast<std::size_t>(k), f);
    std::fread(lead, 4, 1, f);
    for (int32_t j = 0; j < k; ++j) v[static_cast<std::size_t>(pos[static_cast<std::size_t>(j)] - 1)] = val[static_cast<std::size_t>(j)];
    done += k;
  }
  std::fclose(f);
  return true;
}

// ---- the benchmarks ----------------------------------------------------

void remove_untimed(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  std::error_code ec;
  fs::remove(path, ec);
  state.ResumeTiming();
}

// Before each timed write, whichever side of a ratio it is: a file of the
// array's bytes written and removed, untimed, so that the memory the
// timed write's file takes is in the same state for ours and its baseline.
// Memory the system has left free for a second or two is handed back to
// the host by this virtual machine's balloon, and a write into such
// memory copies up to ten times more slowly (600-700 ms instead of 60-80
// for 381 MiB, both sides alike).  Without this, which side met such
// memory depended on what the cases before it had freed: ours, right
// after its data set was made, took 690 ms in every round of a whole run
// while the fwrite after it, whose file followed a rewrite of the file to
// read, took 220-740 ms.  The timed write still allocates and fills every
// page of its file.
void settle_memory_untimed(benchmark::State& state, const std::vector<float>& values) {
  state.PauseTiming();
  const std::string path = work_file("settle.bin");
  (void)fwrite_bytes(path, reinterpret_cast<const char*>(values.data()), values.size() * 4);
  std::error_code ec;
  fs::remove(path, ec);
  state.ResumeTiming();
}

void write_case(benchmark::State& state, Fill fill) {
  Dataset& ds = data(fill);
  const std::string path = work_file("w.har");
  for (auto _ : state) {
    settle_memory_untimed(state, ds.values);
    Status st;
    if (!write_ours(ds, path, st)) return fail_case(state, "write failed", st);
    state.PauseTiming();
    ds.file_bytes = fs::file_size(path);
    state.ResumeTiming();
    remove_untimed(state, path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ds.file_bytes));
}

void fwrite_case(benchmark::State& state, Fill fill) {
  Dataset& ds = read_case(fill);
  const std::string path = work_file("f.bin");
  std::vector<char>& raw = raw_bytes(ds);
  for (auto _ : state) {
    settle_memory_untimed(state, ds.values);
    if (!fwrite_bytes(path, raw.data(), raw.size())) return state.SkipWithError("fwrite");
    remove_untimed(state, path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ds.file_bytes));
}

void read_case_bm(benchmark::State& state, Fill fill) {
  Dataset& ds = read_case(fill);
  if (ds.file_bytes == 0) return fail_case(state, "writing the file to read failed", ds.written);
  for (auto _ : state) {
    Status st;
    if (!read_ours(ds.file, ds, st)) return fail_case(state, "read failed", st);
    benchmark::DoNotOptimize(ds.values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ds.file_bytes));
}

void fread_case(benchmark::State& state, Fill fill) {
  Dataset& ds = read_case(fill);
  std::vector<char>& raw = raw_bytes(ds);
  for (auto _ : state) {
    if (!fread_bytes(ds.file, raw.data(), raw.size())) return state.SkipWithError("fread");
    benchmark::DoNotOptimize(raw.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ds.file_bytes));
}

void BM_FullWrite(benchmark::State& s) { write_case(s, Fill::full); }
void BM_FullWriteFwrite(benchmark::State& s) { fwrite_case(s, Fill::full); }
void BM_FullRead(benchmark::State& s) { read_case_bm(s, Fill::full); }
void BM_FullReadFread(benchmark::State& s) { fread_case(s, Fill::full); }
void BM_MappedWrite(benchmark::State& s) { write_case(s, Fill::mapped); }
void BM_Sparse40Write(benchmark::State& s) { write_case(s, Fill::sparse40); }
void BM_Sparse40WriteFwrite(benchmark::State& s) { fwrite_case(s, Fill::sparse40); }
void BM_Sparse40Read(benchmark::State& s) { read_case_bm(s, Fill::sparse40); }
void BM_Sparse40ReadFread(benchmark::State& s) { fread_case(s, Fill::sparse40); }
// The same with the calling thread alone (the helpers as the program had
// them put back after).
void one_thread(benchmark::State& s, void (*bm)(benchmark::State&, Fill)) {
  int& helpers = real_walk::real_walk_tuning().helpers;
  const int kept = helpers;
  helpers = 0;
  bm(s, Fill::sparse40);
  helpers = kept;
}
void BM_Sparse40WriteOneThread(benchmark::State& s) { one_thread(s, write_case); }
void BM_Sparse40ReadOneThread(benchmark::State& s) { one_thread(s, read_case_bm); }
void BM_Sparse5Write(benchmark::State& s) { write_case(s, Fill::sparse5); }
void BM_Sparse5Read(benchmark::State& s) { read_case_bm(s, Fill::sparse5); }

void BM_Sparse5WriteLoop(benchmark::State& state) {
  Dataset& ds = data(Fill::sparse5);
  const std::string path = work_file("loop.bin");
  for (auto _ : state) {
    settle_memory_untimed(state, ds.values);
    if (!sparse_loop_write(path, ds.values)) return state.SkipWithError("loop write");
    remove_untimed(state, path);
  }
}

void BM_Sparse5ReadLoop(benchmark::State& state) {
  Dataset& ds = read_case(Fill::sparse5);
  const std::string path = work_file("loop.bin");
  if (!sparse_loop_write(path, ds.values)) return state.SkipWithError("loop write");
  for (auto _ : state) {
    if (!sparse_loop_read(path, ds.values)) return state.SkipWithError("loop read");
    benchmark::DoNotOptimize(ds.values.data());
  }
}

// ---- a busy machine ---------------------------------------------------

// One spinning thread for each processor the process may run on, from
// construction to destruction, each stopping by itself after `most` at
// the latest.
class BusyLoad {
 public:
  explicit BusyLoad(std::chrono::seconds most) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    const auto until = std::chrono::steady_clock::now() + most;
    for (int t = 0; t < cores; ++t) {
      threads_.emplace_back([this, until] {
        uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int i = 0; i < 4096; ++i) spins = spins * 6364136223846793005ull + 1;
          benchmark::DoNotOptimize(spins);
          if (std::chrono::steady_clock::now() >= until) break;
        }
      });
    }
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;
  ~BusyLoad() {
    stop_.store(true);
    for (std::thread& t : threads_) t.join();
  }
  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

bool env_set(const char* name) {
  const char* e = std::getenv(name);
  return e != nullptr && *e != '\0' && std::string(e) != "0";
}

// ---- peak memory of one case -----------------------------------------

using bench::peak_resident_bytes;

int memory_case(const std::string& name) {
  Fill fill = Fill::full;
  bool reading = false;
  if (name == "full_write") {
  } else if (name == "full_read") {
    reading = true;
  } else if (name == "sparse40_write") {
    fill = Fill::sparse40;
  } else if (name == "sparse40_read") {
    fill = Fill::sparse40, reading = true;
  } else if (name == "sparse5_write") {
    fill = Fill::sparse5;
  } else if (name == "sparse5_read") {
    fill = Fill::sparse5, reading = true;
  } else if (name == "mapped_write") {
    fill = Fill::mapped;
  } else {
    std::printf("memory %s: unknown case\n", name.c_str());
    return 2;
  }
  bool ok = false;
  Status st;
  if (reading) {
    Dataset& ds = read_case(fill);
    std::fill(ds.values.begin(), ds.values.end(), 0.0f);
    st = ds.written;
    ok = ds.file_bytes > 0 && read_ours(ds.file, ds, st);
  } else {
    ok = write_ours(data(fill), work_file("w.har"), st);
  }
  if (!ok) {
    std::printf("memory %s: %.*s\n", name.c_str(), static_cast<int>(st.significant().size()),
                st.significant().data());
  }
  const int64_t array_bytes = static_cast<int64_t>(data(fill).values.size()) * 4;
  const int64_t limit = 2 * array_bytes + (int64_t{64} << 20);
  const int64_t peak = peak_resident_bytes();
  const bool within = ok && peak > 0 && peak <= limit;
  std::printf("memory %s: peak %lld MiB, limit %lld MiB (array %lld MiB) %s\n", name.c_str(),
              static_cast<long long>(peak >> 20), static_cast<long long>(limit >> 20),
              static_cast<long long>(array_bytes >> 20), within ? "ok" : (ok ? "MISSED" : "FAILED"));
  return within ? 0 : 1;
}

}  // namespace

#define REAL_CASE(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)

REAL_CASE(BM_FullWrite);
REAL_CASE(BM_FullWriteFwrite);
REAL_CASE(BM_FullRead);
REAL_CASE(BM_FullReadFread);
REAL_CASE(BM_MappedWrite);
REAL_CASE(BM_Sparse40Write);
REAL_CASE(BM_Sparse40WriteFwrite);
REAL_CASE(BM_Sparse40Read);
REAL_CASE(BM_Sparse40ReadFread);
REAL_CASE(BM_Sparse5Write);
REAL_CASE(BM_Sparse5WriteLoop);
REAL_CASE(BM_Sparse5Read);
REAL_CASE(BM_Sparse5ReadLoop);

int main(int argc, char** argv) {
  int rc = 0;
  bench::fresh_run();
  set_terminal(&kept_lines());
  // The reads' rounds, then the writes'.
  std::vector<std::vector<std::string>> phases = {
      {"BM_FullRead", "BM_FullReadFread", "BM_Sparse40Read", "BM_Sparse40ReadFread",
       "BM_Sparse5Read", "BM_Sparse5ReadLoop"},
      {"BM_FullWrite", "BM_FullWriteFwrite", "BM_MappedWrite", "BM_Sparse40Write",
       "BM_Sparse40WriteFwrite", "BM_Sparse5Write", "BM_Sparse5WriteLoop"}};
  if (const char* h = std::getenv("BENCH_REAL_HELPERS"); h != nullptr && *h != '\0') {
    real_walk::real_walk_tuning().helpers = std::atoi(h);
  }
  if (const char* m = std::getenv("BENCH_REAL_MEMORY"); m != nullptr && *m != '\0') {
    rc = memory_case(m);
  } else if (env_set("BENCH_REAL_BUSY")) {
    phases[0].push_back("BM_Sparse40ReadOneThread");
    phases[1].push_back("BM_Sparse40WriteOneThread");
    const BusyLoad load(std::chrono::minutes(10));
    std::printf("busy: %d spinning threads\n", load.threads());
    for (const auto& [name, fn] : {std::pair{"BM_Sparse40WriteOneThread", &BM_Sparse40WriteOneThread},
                                   std::pair{"BM_Sparse40ReadOneThread", &BM_Sparse40ReadOneThread}}) {
      benchmark::RegisterBenchmark(name, fn)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
    rc = bench::run_with_ratio_checks(
        argc, argv,
        {{"BM_FullWrite", "BM_FullWriteFwrite", 1 / 1.5},
         {"BM_FullRead", "BM_FullReadFread", 1 / 1.5},
         {"BM_Sparse40Write", "BM_Sparse40WriteFwrite", 0.45},
         {"BM_Sparse40Write", "BM_Sparse40WriteOneThread", 1.0},
         {"BM_Sparse40Read", "BM_Sparse40ReadOneThread", 1.0},
         {"BM_Sparse5Write", "BM_Sparse5WriteLoop", 1 / 1.5},
         {"BM_Sparse5Read", "BM_Sparse5ReadLoop", 1 / 1.5},
         {"BM_MappedWrite", "BM_FullWrite", 1 / 2.0}},
        bench::Rounds{repetitions(), phases});
  } else {
    rc = bench::run_with_ratio_checks(argc, argv,
                                      {{"BM_FullWrite", "BM_FullWriteFwrite", 1 / 1.2},
                                       {"BM_FullRead", "BM_FullReadFread", 1.0},
                                       {"BM_Sparse40Write", "BM_Sparse40WriteFwrite", 1 / 1.2},
                                       {"BM_Sparse40Read", "BM_Sparse40ReadFread", 1 / 1.2},
                                       {"BM_Sparse5Write", "BM_Sparse5WriteLoop", 1 / 1.5},
                                       {"BM_Sparse5Read", "BM_Sparse5ReadLoop", 1 / 1.5},
                                       {"BM_MappedWrite", "BM_FullWrite", 1 / 2.0}},
                                      bench::Rounds{repetitions(), phases});
  }
  current().reset();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return rc;
}
