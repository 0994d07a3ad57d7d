// Pieces shared by the bench programs: a terminal that swallows every line,
// a fresh run state and a scratch folder of this process, removed by the
// program at its end.
#ifndef MORVICK_BENCH_BENCH_SUPPORT_H
#define MORVICK_BENCH_BENCH_SUPPORT_H

#include <unistd.h>

#include <filesystem>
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
  morvick::qxrcon(19) = 'n';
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

}  // namespace bench

#endif
