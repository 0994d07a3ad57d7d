// Arbitrary bytes as a file whose write type (XXWT), blank count (XXNB),
// amount at a header and time-date stamp are read: QXFLWT "rd", QXFLNB
// "rd", RHMD1H and RDTMDT on a binary file, RDTMDT on a text file.  The
// first byte chooses binary or text and the Header Array flag, the next
// four are the stamp's header; the rest is the file.  A write type read is
// "ha" or "4b"; nothing may crash.
#include <cstdint>
#include <string>

#include "datafiles/creation_info.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 5) return 0;
  fuzzing::fresh_run();
  const bool binary = (data[0] & 1) == 0;
  const std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));
  const int32_t unit = fuzzing::open_input(scratch.path, binary, (data[0] & 2) != 0);
  std::string stamp(40, ' '), long_name(70, ' ');
  bool found = false;
  if (binary) {
    std::string wt(2, ' ');
    Status s1;
    QXFLWT("rd", unit, wt, s1);
    if (!s1.failed()) check(wt == "ha" || wt == "4b");
    Status s2;
    int32_t blanks = -1;
    QXFLNB("rd", unit, blanks, s2);
    Status s3;
    int64_t amount = 0;
    RHMD1H(unit, header, amount, s3);
    Status s4;
    RDTMDT(unit, "unformatted", header, found, stamp, long_name, s4);
  } else {
    Status s5;
    RDTMDT(unit, "formatted", header, found, stamp, long_name, s5);
  }
  check(stamp.size() == 40 && long_name.size() == 70);
  fuzzing::close_input(unit);
  return 0;
}
