// The complementarity tolerance statements (KVCPBT) over arbitrary bytes
// read as a Command file through both passes, for a fixed table of three
// complementarities ("C1", "Comp2" and a name of the full 20 characters).
//
// Whatever the input: nothing crashes, user input never sets the
// internal-error flag, and when KVCPBT succeeds every tolerance has been
// set (none keeps the NaN it started with).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "cmdfile/command_file.h"
#include "runenv/file_io.h"
#include "runenv/process_exit.h"
#include "runenv/run_records.h"
#include "simulation/complementarity_options.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"
#include "tests/fuzz/text_fuzzing.h"

namespace {

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

using fuzzing::Exited;
using fuzzing::throw_exit;

// The run's folder: made once, the current folder for the whole process.
struct TolerancesRunFolder {
  TolerancesRunFolder() {
    path = fuzzing::scratch_subfolder("cptol-");
    fs::current_path(path);
  }
  ~TolerancesRunFolder() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void three_complementarities() {
  Status st;
  ZXCOMP_KVALCP('p', 3, st);
  check(st.blank());
  ZXCOMP& cp = zxcomp();
  cp.NUMCP = 3;
  cp.CPCHAR.assign(0, "   C1");
  cp.CPCHAR.assign(1, "   Comp2");
  cp.CPCHAR.assign(2, "   LongComplementarity1");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; i < 3; ++i) cp.CPEACTOL[i] = cp.CPBACTOL[i] = nan;
}

void run_tolerances(std::string_view cmf) {
  fuzzing::fresh_run();
  three_complementarities();
  Status st;
  fuzzing::put_bytes("run.cmf", cmf);
  fassign(qxbas1().cmf_name, "run.cmf");
  if (!fuzzing::read_command_file(fuzzing::open_input("run.cmf", false, false))) return;
  QXCM& cm = qxcm();
  check(qxbas1().internal_error == 0);
  KVCPBT(true, cm, st);
  check(qxbas1().internal_error == 0);
  if (st.failed()) return;
  for (std::size_t i = 0; i < 3; ++i)
    check(!std::isnan(zxcomp().CPEACTOL[i]) && !std::isnan(zxcomp().CPBACTOL[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TolerancesRunFolder folder;
  static bool ready = [] {
    set_exit_hook(&throw_exit);
    return true;
  }();
  (void)ready;
  try {
    run_tolerances(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exited&) {
    check(qxbas1().internal_error == 0);
  }
  io::close_all();
  fuzzing::reset_after_input();
  return 0;
}
