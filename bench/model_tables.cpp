// Model tables against hand-written baselines: the duplicate-name search,
// the block copy of 7-dimensional arrays and the allocation of the
// coefficient memories.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench/ratio_check.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "tables/components.h"
#include "tables/model_tables.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"

namespace morvick {
namespace {

// ---- QXCDA "first" over 1,000,000 distinct 12-character names in mixed
// case with the upper-case flag on (no duplicate: every name is hashed),
// against inserting the same names, upper-cased beforehand, into a
// reserved std::unordered_set<std::string_view>.

constexpr std::size_t kNames = 1'000'000;

const TextArray& names(bool upper) {
  static const std::pair<TextArray, TextArray> lists = [] {
    std::pair<TextArray, TextArray> l{TextArray(kNames, 12), TextArray(kNames, 12)};
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = 0; i < kNames; ++i) {
      char name[12];
      std::size_t v = i * 7919 + 13;
      for (int k = 11; k >= 0; --k) {
        name[k] = digits[v % 36];
        v /= 36;
      }
      name[0] = (i % 2) != 0 ? 'C' : 'c';
      l.first.assign(i, std::string_view(name, 12));
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      l.second.assign(i, std::string_view(name, 12));
    }
    return l;
  }();
  return upper ? lists.second : lists.first;
}

void BM_DuplicateNames(benchmark::State& state) {
  const TextArray& list = names(false);
  reset_context();
  Status st;
  QXSCMP(st);
  bool found = false;
  for (auto _ : state) {
    int32_t first = 0, second = 0;
    QXCDA("first", static_cast<int32_t>(kNames), list, true, found, first, second, st);
    benchmark::DoNotOptimize(second);
  }
  if (found || st.failed()) state.SkipWithError("the search went wrong");
  reset_context();
}
BENCHMARK(BM_DuplicateNames)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DuplicateNamesBaseline(benchmark::State& state) {
  const TextArray& list = names(true);
  for (auto _ : state) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(kNames);
    for (std::size_t i = 0; i < kNames; ++i) seen.insert(list[i]);
    benchmark::DoNotOptimize(seen.size());
  }
}
BENCHMARK(BM_DuplicateNamesBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- QXEQR7 of a whole real array of 64 MB against memcpy of the bytes.

constexpr Extents7 kWhole{256, 256, 16, 16, 1, 1, 1};
constexpr std::size_t kWholeCount = std::size_t{256} * 256 * 16 * 16;

void BM_WholeArrayCopy(benchmark::State& state) {
  std::vector<float> src(kWholeCount, 1.5f), dst(kWholeCount, 0.0f);
  for (auto _ : state) {
    Status st;
    QXEQR7(kWhole, src, dst, st);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_WholeArrayCopy)->Unit(benchmark::kMillisecond)->Iterations(181);

void BM_WholeArrayCopyBaseline(benchmark::State& state) {
  std::vector<float> src(kWholeCount, 1.5f), dst(kWholeCount, 0.0f);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kWholeCount * sizeof(float));
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_WholeArrayCopyBaseline)->Unit(benchmark::kMillisecond)->Iterations(195);

// ---- QXEQAR of a block whose first dimension stops one short of its
// extent (N1 = D1 - 1) against one memcpy per run of N1 values.

constexpr int32_t kD1 = 1000;
constexpr int32_t kD2 = 16'000;

void BM_BlockCopy(benchmark::State& state) {
  const std::size_t n = std::size_t{kD1} * kD2;
  std::vector<float> src(n, 1.5f), dst(n, 0.0f);
  for (auto _ : state) {
    Status st;
    QXEQAR({kD1, kD2, 1, 1, 1, 1, 1}, src, dst, {1, 1, 1, 1, 1, 1, 1},
           {kD1 - 1, kD2, 1, 1, 1, 1, 1}, st);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_BlockCopy)->Unit(benchmark::kMillisecond)->Iterations(162);

void BM_BlockCopyBaseline(benchmark::State& state) {
  const std::size_t n = std::size_t{kD1} * kD2;
  std::vector<float> src(n, 1.5f), dst(n, 0.0f);
  for (auto _ : state) {
    for (std::size_t i2 = 0; i2 < kD2; ++i2) {
      const std::size_t at = i2 * kD1;
      std::memcpy(dst.data() + at, src.data() + at, (kD1 - 1) * sizeof(float));
    }
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_BlockCopyBaseline)->Unit(benchmark::kMillisecond)->Iterations(134);

// ---- ZXINC4.ALLRCM "d" with the fill option on at 50,000,000 entries
// against a hand-written allocate and std::fill_n.

constexpr int64_t kMemory = 50'000'000;

void BM_RealMemoryReallocation(benchmark::State& state) {
  reset_context();
  kvincf() = KVINCF{true, 0.25f};
  Status st;
  ZXINC4_ALLRCM('p', 1, st);
  for (auto _ : state) {
    ZXINC4_ALLRCM('d', kMemory, st);
    benchmark::DoNotOptimize(zxinc4().RCMEM.data());
  }
  if (st.failed()) state.SkipWithError("allocation failed");
  reset_context();
}
BENCHMARK(BM_RealMemoryReallocation)->Unit(benchmark::kMillisecond)->Iterations(39);

void BM_RealMemoryReallocationBaseline(benchmark::State& state) {
  std::unique_ptr<float[]> memory(new float[1]);
  for (auto _ : state) {
    memory.reset();
    memory.reset(new float[static_cast<std::size_t>(kMemory)]);
    std::fill_n(memory.get(), kMemory, 0.25f);
    benchmark::DoNotOptimize(memory.get());
  }
}
BENCHMARK(BM_RealMemoryReallocationBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- KVWDMSTSOL followed by KVARMSTSOL of 16,000,000 reals (written to
// the work file, freed, allocated again and read back) against raw fwrite
// and fread of the same bytes to a file in the same folder.

constexpr int32_t kSolution = 16'000'000;

}  // namespace

// The folder of the files the benchmarks write; removed at the end.
std::filesystem::path bench_folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path f = std::filesystem::temp_directory_path() /
                              ("morvick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

namespace {

void BM_MultiStepSwap(benchmark::State& state) {
  reset_context();
  Status st;
  QXSCMP(st);
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  const int32_t unit = 60;
  if (io::open(unit, (bench_folder() / "swap.msk").string(), how) != 0) {
    state.SkipWithError("cannot open the work file");
    return;
  }
  WorkFileRecord& f = kvmemwf().MSTSOL;
  f.on = true;
  f.open = true;
  f.unit = unit;
  ZXINC5& z = zxinc5();
  z.NSUBTO = 0;
  z.NMSTSL = 1;
  z.MBNCOL = kSolution;
  ZXINC5_ALL_MSTSOL(kSolution, st);
  std::fill(z.MSTSOL.begin(), z.MSTSOL.end(), 0.5f);
  for (auto _ : state) {
    int32_t count = 0;
    ZXINC5_KVWDMSTSOL(kSolution, false, st);
    ZXINC5_KVARMSTSOL(true, count, false, st);
    if (st.failed()) break;
    benchmark::DoNotOptimize(z.MSTSOL.data());
  }
  if (st.failed()) state.SkipWithError(std::string(st.significant()).c_str());
  io::close(unit, io::Disposition::remove);
  reset_context();
}
BENCHMARK(BM_MultiStepSwap)->Unit(benchmark::kMillisecond)->Iterations(22);

void BM_MultiStepSwapBaseline(benchmark::State& state) {
  std::vector<float> values(kSolution, 0.5f);
  const std::string name = (bench_folder() / "raw.bin").string();
  for (auto _ : state) {
    std::FILE* file = std::fopen(name.c_str(), "w+b");
    if (file == nullptr) {
      state.SkipWithError("cannot open the file");
      break;
    }
    std::fwrite(values.data(), sizeof(float), values.size(), file);
    std::rewind(file);
    const std::size_t got = std::fread(values.data(), sizeof(float), values.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_MultiStepSwapBaseline)->Unit(benchmark::kMillisecond)->Iterations(17);

}  // namespace
}  // namespace morvick

// "At most k times the baseline": the baseline's time over ours at least 1/k.
// Five rounds, each running every benchmark once, so that each routine and its
// baseline alternate; each ratio is the median of the rounds' ratios
// (bench/ratio_check.h).  Iteration counts are fixed (about half a second
// each on a quiet machine) so that no round spends time finding them.
int main(int argc, char** argv) {
  const int status = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_DuplicateNames", "BM_DuplicateNamesBaseline", 1 / 1.5},
       {"BM_WholeArrayCopy", "BM_WholeArrayCopyBaseline", 1 / 1.2},
       {"BM_BlockCopy", "BM_BlockCopyBaseline", 1 / 1.5},
       {"BM_RealMemoryReallocation", "BM_RealMemoryReallocationBaseline", 1 / 1.3},
       {"BM_MultiStepSwap", "BM_MultiStepSwapBaseline", 1 / 1.5}},
      bench::Rounds{5});
  std::error_code ignored;
  std::filesystem::remove_all(morvick::bench_folder(), ignored);
  return status;
}
