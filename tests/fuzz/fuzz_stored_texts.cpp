// Arbitrary bytes as the storage file of stored lines, read by QXDT4B's
// actions that write them back: "4btot" and "hatot" to a text file,
// "4btod" and "hatod" to a direct-access file, "4bto4b" to another storage
// file.  The first byte chooses the action, the unit's Header Array flag
// and the direct-access record length; the next four are the header; the
// rest is the file.  No crash, no allocation sized by the file beyond
// what it holds, nothing left allocated.
#include <cstdint>
#include <string>

#include "datafiles/stored_texts.h"
#include "tables/stores.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

struct Outputs {
  fuzzing::ScratchFile text, direct, storage;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  static const Outputs out;
  if (size < 5) return 0;
  const char* actions[] = {"4btot", "hatot", "4btod", "hatod", "4bto4b"};
  const char* action = actions[(data[0] & 7) % 5];
  const bool flagged = (data[0] & 8) != 0;
  const int32_t record_length = 1 + (data[0] >> 4) * 20;  // 1 to 301
  const std::string header(reinterpret_cast<const char*>(data) + 1, 4);
  fuzzing::text_run(true);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));
  const int32_t storage = fuzzing::open_input(scratch.path, true, flagged);
  const std::string_view a = action;
  int32_t first = storage, second = storage;
  int32_t other = 0;
  if (a == "4bto4b") {
    other = fuzzing::open_output(out.storage.path, true);
    second = other;
  } else if (a == "4btod" || a == "hatod") {
    other = fuzzing::open_output(out.direct.path, false, record_length);
    first = other;
  } else {
    other = fuzzing::open_output(out.text.path, false);
    first = other;
  }
  bool found = false;
  int32_t nlines = -1;
  Status st;
  QXDT4B(action, first, second, record_length, header, found, nlines, st);
  check(!qxcwk().allocated && !qxrwk().allocated && !qxiwk().allocated);
  fuzzing::close_input(storage);
  Status sc;
  io::close(other);
  QXUNIT("end", other, sc);
  return 0;
}
