// Pieces shared by the bench programs: a terminal that swallows every line,
// a fresh run state, a scratch folder of this process (removed by the
// program at its end), a repeatable mixing function for making data, the
// process's peak resident memory, and the flush of a written file to disk.
#ifndef MORVICK_BENCH_BENCH_SUPPORT_H
#define MORVICK_BENCH_BENCH_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/terminal.h"
#include "runenv/units.h"

namespace bench {

// Writes go nowhere; reads meet the end of input.
class QuietTerminal final : public morvick::Terminal {
 public:
  bool write_line(std::string_view) override { return true; }
  int read_line(std::string& line) override {
    line.clear();
    return -1;
  }
};

// A fresh context with the run control of the start-up, a quiet terminal,
// the unit table and the compiler facts: the state a benchmarked routine
// finds in a run.
inline void fresh_run() {
  static QuietTerminal quiet;
  morvick::reset_context();
  morvick::fill_run_control_at_start();
  morvick::qxrcon(morvick::run_control::output_state) = 'n';
  morvick::set_terminal(&quiet);
  morvick::Status st;
  int32_t unit = 0;
  morvick::QXUNIT("begin", unit, st);
  morvick::QXSCMP(st);
}

// A fresh folder "<temp>/morvick-bench-<tag>-<pid>", made on first use.
inline std::filesystem::path make_scratch_dir(std::string_view tag) {
  auto d = std::filesystem::temp_directory_path() /
           ("morvick-bench-" + std::string(tag) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// splitmix64's finaliser: the same "random" numbers on every build.
inline uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The peak resident memory of this process so far (VmHWM), -1 when unknown.
inline int64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  }
  return -1;
}

// Puts the data of a file just written on disk, untimed: otherwise the
// kernel writes it back while the next benchmarks run, and whichever runs
// first pays for it.
inline void flush_to_disk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  (void)::fdatasync(fd);
  ::close(fd);
}

}  // namespace bench

#endif
