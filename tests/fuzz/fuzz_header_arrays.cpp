// Arbitrary bytes as a Header Array file: every header is listed, a header
// taken from the input is searched for and described, its amount of data
// asked for in both read styles, and the description after the first header
// record read directly.  The first byte chooses whether the unit is flagged
// as a Header Array file and whether long headers are allowed; the next four
// (or forty) are the header to look for; the rest is the file.  Nothing may
// crash, hang, allocate without bound or stop the process.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/array_descriptions.h"
#include "datafiles/header_records.h"
#include "datafiles/new_files.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile scratch;
  if (size < 5) return 0;
  fuzzing::fresh_run();
  const bool flagged = (data[0] & 1) != 0;
  const bool long_header = (data[0] & 2) != 0;
  const std::size_t header_length = long_header && size >= 41 ? 40 : 4;
  const std::string header(reinterpret_cast<const char*>(data) + 1, header_length);
  fuzzing::put_bytes(scratch.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1 + header_length,
                                      size - 1 - header_length));
  const int32_t unit = fuzzing::open_input(scratch.path, true, flagged);
  Status st;

  // Every header in file order.
  int32_t count = 0;
  LSTHD2(unit, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, 40), count, st);
  if (!st.failed()) {
    check(count >= 0 && static_cast<std::size_t>(count) <= size / 12);
    TextArray list(static_cast<std::size_t>(count > 0 ? count : 1), 40);
    LSTHD2(unit, false, count > 0 ? count : 1, "MMHEAD", list, count, st);
  }

  // The search and the queries.
  Status search;
  bool found = false;
  PS4BFS(unit, header, found, search);
  Status describe;
  char letter = ' ';
  int32_t ndim = 0;
  std::array<int32_t, 7> sizes{};
  int64_t amount = 0;
  HAHMD7(unit, header, true, (data[0] & 4) != 0, (data[0] & 8) != 0, 'r', letter, ndim, sizes,
         amount, describe);
  for (const char* style : {"ha", "4b"}) {
    Status s;
    RHMDV2(unit, style, header, (data[0] & 16) != 0, found, amount, s);
  }

  // The description after the first header record.
  Status direct;
  if (io::rewind(unit) == 0) {
    bool got = false, eof = false;
    std::string next(40, ' ');
    int32_t after = 0;
    QXBAS1_SETQXISHAFILE(unit, false, direct);
    GETNEXTHEADERON4BFILE(unit, true, got, next, after, eof, direct);
    if (got && !direct.failed()) {
      std::string type(2, ' '), storage(4, ' '), long_name(1024, ' ');
      bool v2 = false;
      HaExtraInfo info;
      RDR2HAV2(unit, type, storage, 7, ndim, sizes, long_name, header, long_header, true, v2,
               info, direct);
    }
  }
  fuzzing::close_input(unit);
  fuzzing::reset_after_input();
  return 0;
}
