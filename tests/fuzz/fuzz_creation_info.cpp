// Arbitrary bytes as the start of an existing file whose creation
// information is read: as a binary file, a text file, or a Header Array
// file (printing to the silent terminal or not).  The first byte chooses
// the kind and the print flag; the rest is the file.  Nothing may crash,
// and a file left at its creation information is still readable: after a
// read that succeeds the unit stands at the start of a record (a line)
// of the file, as the bytes frame them, or at its end, and the next read
// gives that record (line), or the end of the file, or fails where the
// bytes hold no sound record.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/creation_info.h"
#include "tests/fuzz/datafile_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

// The unit stands at a record boundary of the file's chain of sound
// records from its start, and peeks the record there.
void expect_record_at(int32_t unit, std::string_view file, std::size_t at) {
  const std::vector<fuzzing::FramedRecord> records = fuzzing::framed_records(file);
  const std::size_t chain_end =
      records.empty() ? 0 : records.back().offset + 8 + records.back().payload.size();
  const auto here = std::find_if(records.begin(), records.end(),
                                 [at](const fuzzing::FramedRecord& r) { return r.offset == at; });
  check(here != records.end() || at == chain_end);
  int64_t length = -1;
  const int32_t r = io::peek_record_length(unit, length);
  if (here != records.end()) {
    check(r == 0 && length == static_cast<int64_t>(here->payload.size()));
  } else if (at == file.size()) {
    check(r == io::kEndOfFile);
  } else {
    check(r != 0);
  }
}

// The unit stands at the start of a line of the file, or at its end (a
// last line without a line end read whole), and reads it: the bytes up to
// the next LF (a CR right before it dropped), or the end of the file.
void expect_line_at(int32_t unit, std::string_view file, std::size_t at) {
  check(at == 0 || at == file.size() || file[at - 1] == '\n');
  std::array<char, 256> line{};
  std::size_t length = 0;
  const int32_t r = io::read_line(unit, line, &length);
  if (at == file.size()) {
    check(r == io::kEndOfFile);
    return;
  }
  std::string_view expected = file.substr(at, file.find('\n', at) - at);
  if (at + expected.size() < file.size() && !expected.empty() && expected.back() == '\r')
    expected.remove_suffix(1);
  expected = expected.substr(0, line.size());
  check(r == 0 && length == expected.size() &&
        std::string_view(line.data(), length) == expected);
}

}  // namespace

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
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    int64_t left = 0;
    check(io::bytes_left(unit, left) == 0);
    check(left >= 0 && static_cast<std::size_t>(left) <= file.size());
    const std::size_t at = file.size() - static_cast<std::size_t>(left);
    if (text) {
      expect_line_at(unit, file, at);
    } else {
      expect_record_at(unit, file, at);
    }
  }
  fuzzing::close_input(unit);
  return 0;
}
