// Arbitrary bytes as the start of an existing file whose creation
// information is read: as a binary file, a text file, or a Header Array
// file (printing to the silent terminal or not).  The first byte chooses
// the kind and the print flag; the rest is the file.  Nothing may crash,
// and a file left at its creation information is still readable.
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/creation_info.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 1) return 0;
  fuzzing::fresh_run();
  const int kind = data[0] % 4;
  const bool print = (data[0] & 4) != 0;
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const bool text = kind == 1;
  const int32_t unit = fuzzing::open_input(scratch.path, !text, kind == 2);
  static constexpr std::array<std::string_view, 4> kKinds = {"unformatted", "formatted", "header",
                                                             "UNFORMATTED"};
  Status st;
  RCREPW(unit, kKinds[static_cast<std::size_t>(kind)], print, 0, st);
  if (!st.failed()) {
    // Whatever follows can be read on.
    if (text) {
      std::array<char, 80> line{};
      (void)io::read_line(unit, line);
    } else {
      int64_t length = 0;
      (void)io::peek_record_length(unit, length);
    }
  }
  fuzzing::close_input(unit);
  return 0;
}
