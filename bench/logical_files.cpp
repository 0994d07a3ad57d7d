// Switching the write unit back to a large Header Array data file for
// appending (KVCOFL with access 'w', which winds the file to its end),
// against a hand-written loop that opens the file and hops its records by
// their length fields.  The file: 10 000 arrays (a header record, a
// description record and a data record of 6 700 reals each), 268 MB.
#include "statements/logical_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/model_tables.h"

namespace {

using namespace morvick;

constexpr int32_t kArrays = 10000;
constexpr int32_t kReals = 6700;

const std::string& big_file() {
  static const std::string name = [] {
    const std::string path = (bench::make_scratch_dir("logical") / "big.har").string();
    bench::fresh_run();
    Status st;
    int32_t unit = 0;
    std::string desc = "BIGHAR";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    if (io::open(unit, path, how) != 0) std::abort();
    std::vector<float> values(kReals);
    for (int32_t i = 0; i < kReals; ++i) values[static_cast<std::size_t>(i)] = 0.5f * i;
    const std::string description = "    REFULL" + std::string(70, 'd') + std::string(12, '\0');
    for (int32_t a = 0; a < kArrays; ++a) {
      char header[5];
      std::snprintf(header, sizeof header, "%04d", a % 10000);
      if (io::write_record(unit, {io::bytes_of(std::string_view(header, 4))}) != 0 ||
          io::write_record(unit, {io::bytes_of(description)}) != 0 ||
          io::write_record(unit, {io::bytes_of("    "), io::bytes_of(std::span(values))}) != 0)
        std::abort();
    }
    if (io::close(unit) != 0) std::abort();
    return path;
  }();
  return name;
}

void BM_SwitchWriteUnitToTheEnd(benchmark::State& state) {
  const std::string& name = big_file();
  bench::fresh_run();
  QXSEFO(false);
  QXSECI(false);
  QXSTLF(false);
  QXSCLF(false, false);
  Status st;
  ZXINC5_ALLFL(1, st);
  FileTable& t = zxinc5();
  int32_t unit = 0;
  std::string desc = "WRUN  ";
  QXUNI2("new", unit, desc, st);
  for (auto _ : state) {
    int32_t open_file = 0;
    int32_t recl = 0;
    KVCOFL(name, unit, open_file, ' ', 'w', 'h', 1, 1, t.MMNFL, t.AFS, recl, st);
    if (st.failed() || open_file != 1) return state.SkipWithError("KVCOFL failed");
    if (io::close(unit) != 0) return state.SkipWithError("close failed");
  }
}

void BM_HopRecordsByHand(benchmark::State& state) {
  const std::string& name = big_file();
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDWR);
    if (fd < 0) return state.SkipWithError("open failed");
    const off_t size = ::lseek(fd, 0, SEEK_END);
    off_t p = 0;
    int64_t records = 0;
    while (p < size) {
      int32_t length = 0;
      if (::pread(fd, &length, 4, p) != 4) break;
      p += 8 + length;
      ++records;
    }
    ::close(fd);
    benchmark::DoNotOptimize(records);
  }
}

BENCHMARK(BM_SwitchWriteUnitToTheEnd)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_HopRecordsByHand)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // At most 1.5 times the hand-written loop's time: a ratio of at least 1 / 1.5.
  const int code = bench::run_with_ratio_checks(
      argc, argv, {{"BM_SwitchWriteUnitToTheEnd", "BM_HopRecordsByHand", 1.0 / 1.5}});
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(big_file()).parent_path(), ec);
  return code;
}
