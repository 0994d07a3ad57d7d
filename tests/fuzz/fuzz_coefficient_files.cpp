// Arbitrary bytes as the files the coefficient-value readers take, with the
// small model of coefficient_fuzzing.h.  Byte 0, bit 0 clear: the rest is
// an old SLC file read for base values (KVRWCV "r" "b"); set: bytes 1-4
// give the length n of the SLC file (little-endian, cut to what is there),
// the next n bytes are the SLC file and the rest the UDC file, averaged by
// KVWAVC onto a new AVC file.  Every outcome is a status; the work arrays
// are sized from the model's sets, never from the file.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "tests/runenv/start_defaults.h"
#include "runenv/units.h"
#include "solution/coefficient_files.h"
#include "tests/fuzz/coefficient_fuzzing.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace morvick::fuzzing {
namespace {
void quiet_start_defaults() {
  test::set_start_defaults();
  Status st;
  QXSEHA("off", st);
  QXSEFO(false);
}
}  // namespace
}  // namespace morvick::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile slc, udc, avc;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  // The run-control settings start-up leaves, without the echoes.
  fuzzing::quiet_start_defaults();
  check(fuzzing::small_model());
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Status st;
  if ((data[0] & 1) == 0) {
    fuzzing::put_bytes(slc.path, bytes);
    const int32_t unit = fuzzing::open_input(slc.path, true, true);
    CoefficientTransfer t{.caller = "zx", .action = 'r', .kind = 'b', .unit = unit,
                          .name = slc.path};
    KVRWCV(t, st);
  } else {
    uint32_t n = 0;
    if (bytes.size() >= 4) std::memcpy(&n, bytes.data(), 4);
    const std::string_view rest = bytes.substr(bytes.size() >= 4 ? 4 : bytes.size());
    const std::size_t cut = n < rest.size() ? n : rest.size();
    fuzzing::put_bytes(slc.path, rest.substr(0, cut));
    fuzzing::put_bytes(udc.path, rest.substr(cut));
    const int32_t unit = fuzzing::new_unit("AVCUN ");
    bool opened = false;
    OPFLPN(unit, avc.path, "new", "unformatted", opened, st);
    check(opened && !st.failed());
    KVWAVC(slc.path, udc.path, unit, 5, st);
  }
  check(st.blank() || st.failed() || st.significant()[0] == 'W');
  io::close_all();
  return 0;
}
