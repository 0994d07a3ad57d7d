// Arbitrary contents of the "master-stop" files of two active servants
// (byte 0: where the first file ends; bit 7 of byte 1: automatic
// accuracy): the master's look at the stop files ends with a blank status
// and the jump to "8260" after "outrange", or with a failure, never with a
// crash, and never leaves a servant it has seen stop marked active.
// The stop files are the servants' own, written by the program: an
// unexpected word is an internal error (the corpus replay allows it).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runenv/fixed_text.h"
#include "simulation/servants.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;
namespace fs = std::filesystem;

MORVICK_FUZZ_INTERNAL_ERRORS_ALLOWED(
    "the stop files are written by the servants, the program itself")

namespace {

// The master's folder: made once, the current folder for the process.
struct MasterFolder {
  MasterFolder() {
    path = fuzzing::scratch_subfolder("stops-").string();
    fs::current_path(path);
  }
  ~MasterFolder() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MasterFolder folder;
  if (size < 2) return 0;
  fuzzing::fresh_run();
  MSLAVE& m = mslave();
  m.master = true;
  Status st;
  MSLAVE_MASTERSLAVEFILENAMES("kvzx", "run.sl4", st);
  check(!st.failed());
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = std::min<std::size_t>(data[0], rest.size());
  for (int k = 1; k <= 2; ++k) {
    const std::string dir = "run-ms" + std::to_string(k);
    fs::create_directory(dir);
    fs::remove(dir + "/servant-stop");
    fuzzing::put_bytes(dir + "/master-stop", k == 1 ? rest.substr(0, split) : rest.substr(split));
    m.servant_active[static_cast<std::size_t>(k - 1)] = true;
  }
  ServantStops stops;
  KVMSSE((data[1] & 0x80) != 0, stops, st);
  check(stops.found);
  if (!st.failed()) {
    check(sig(stops.stop_reason) == "outrange" && sig(stops.jumps_to) == "8260");
    check(!m.servant_active[0] && !m.servant_active[1]);
  }
  return 0;
}
