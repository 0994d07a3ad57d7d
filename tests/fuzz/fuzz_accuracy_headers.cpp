// Arbitrary bytes as a Header Array file from which QXWIACS "rw" copies
// the accuracy-summary headers "ACSV" and "ACSD" to a new file: byte 0
// picks the unit's Header Array flag; the rest is the file.  No crash, the
// work arrays freed on every path and the header echo put back.
#include <cstdint>
#include <string>

#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/warning_counters.h"
#include "tables/stores.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  static const fuzzing::ScratchFile target;
  if (size < 1) return 0;
  fuzzing::text_run(true);
  Status st;
  QXSEHA("on", st);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const int32_t source = fuzzing::open_input(scratch.path, true, (data[0] & 1) != 0);
  const int32_t to = fuzzing::open_output(target.path, true);
  QXWIACS("rw", to, source, st);
  check(!qxcwk().allocated && !qxrwk().allocated && !qxiwk().allocated);
  std::string echo(5, ' ');
  Status se;
  QXEHA(echo, se);
  check(echo.substr(0, 2) == "on");
  fuzzing::close_input(source);
  io::close(to);
  Status sc;
  int32_t unit = to;
  QXUNIT("end", unit, sc);
  return 0;
}
