// Arbitrary bytes as an unformatted file, as a text file, and as texts in
// messages.  The first byte chooses which, the second the buffer size of
// the units (16 to 270 bytes, or the default); the rest is the material.
//
// Unformatted: every record is read (its length peeked first), then the
// records are skipped and read in turn, then the file is backspaced over all
// of them and read again; every pass must agree.  Text: lines are read into fields of 1, 512 and 1024 characters
// and compared with a plain split of the bytes.  Messages: three texts go
// through "%t" and "%s" with possible breaks to a file unit of a width from
// the input; every line written must fit the width.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace {

using namespace morvick;

constexpr int32_t kUnit = 51;

using fuzzing::check;
using fuzzing::ScratchFile;

// The buffer of the units opened: small ones put buffer boundaries
// everywhere in the material.
std::size_t g_buffer = io::kBufferBytes;

io::OpenRequest request(io::OpenStatus status, io::Form form) {
  io::OpenRequest how;
  how.status = status;
  how.form = form;
  how.buffer_bytes = g_buffer;
  return how;
}

void records(const std::string& path, std::string_view bytes) {
  fuzzing::put_bytes(path, bytes);
  check(io::open(kUnit, path, request(io::OpenStatus::old_file, io::Form::unformatted)) == 0);
  std::vector<std::string> first;
  int32_t r = 0;
  for (;;) {
    int64_t length = -1;
    r = io::peek_record_length(kUnit, length);
    if (r != 0) break;
    check(length >= 0 && length <= static_cast<int64_t>(bytes.size()));
    std::string record(static_cast<std::size_t>(length), '\0');
    int64_t read_length = -1;
    check(io::read_record(kUnit, {io::bytes_into(record)}, &read_length) == 0);
    check(read_length == length);
    first.push_back(std::move(record));
  }
  // Skipping goes over the same records and meets the same end: every
  // other record skipped, the others read and compared.
  check(io::rewind(kUnit) == 0);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i % 2 == 0) {
      check(io::skip_record(kUnit) == 0);
    } else {
      std::string got(first[i].size(), '\0');
      check(io::read_record(kUnit, {io::bytes_into(got)}) == 0);
      check(got == first[i]);
    }
  }
  check(io::skip_record(kUnit) == r);
  if (r == io::kEndOfFile) {
    check(io::backspace(kUnit) == 0);
    for (std::size_t i = 0; i < first.size(); ++i) check(io::backspace(kUnit) == 0);
    for (const std::string& want : first) {
      std::string got(want.size(), '\0');
      check(io::read_record(kUnit, {io::bytes_into(got)}) == 0);
      check(got == want);
    }
    check(io::skip_record(kUnit) == io::kEndOfFile);
  } else {
    check(r > 0);
    (void)io::backspace(kUnit);
    (void)io::skip_record(kUnit);
  }
  check(io::close(kUnit) == 0);
}

void text_lines(const std::string& path, std::string_view bytes) {
  fuzzing::put_bytes(path, bytes);
  // The lines as a plain split: LF ends a line, a CR right before it goes.
  std::vector<std::string_view> want;
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t nl = bytes.find('\n', p);
    std::string_view line = bytes.substr(p, nl == std::string_view::npos ? nl : nl - p);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    want.push_back(line);
    if (nl == std::string_view::npos) break;
    p = nl + 1;
  }
  for (std::size_t width : {1, 512, 1024}) {
    check(io::open(kUnit, path, request(io::OpenStatus::old_file, io::Form::formatted)) == 0);
    std::string field(width, '?');
    for (std::string_view line : want) {
      std::size_t n = 0;
      check(io::read_line(kUnit, field, &n) == 0);
      const std::size_t k = std::min(line.size(), width);
      check(n == k && std::string_view(field).substr(0, k) == line.substr(0, k));
      check(field.find_first_not_of(' ', k) == std::string::npos);
    }
    std::size_t n = 0;
    check(io::read_line(kUnit, field, &n) == io::kEndOfFile);
    check(io::close(kUnit) == 0);
  }
}

void messages(const std::string& path, std::string_view bytes) {
  if (bytes.size() < 2) return;
  const int32_t width = 2 + (static_cast<unsigned char>(bytes[0]) * 4 +
                             static_cast<unsigned char>(bytes[1])) % 998;
  bytes.remove_prefix(2);
  const std::size_t third = bytes.size() / 3;
  const std::string_view t1 = bytes.substr(0, third), t2 = bytes.substr(third, third),
                         t3 = bytes.substr(2 * third);
  Status st;
  std::string desc = "FUZZUN";
  int32_t unit = 0;
  QXUNI2("new", unit, desc, st);
  int32_t u = unit;
  QXUNIT("w" + std::to_string(width), u, st);
  check(st.blank());
  check(io::open(unit, path, request(io::OpenStatus::replace_file, io::Form::formatted)) == 0);
  QXTOG('f', unit, R"(!%t\b )", R"(%s\b)", R"(\n%t)", t1, t2, t3, 0, 0, 0.0f, 0.0f, st);
  QXTOG('b', unit, R"(%s\b\t)", R"(\b%t)", R"( %t\n)", t1, t2, t3, 0, 0, 0.0f, 0.0f, st);
  check(st.blank());
  check(io::close(unit) == 0);
  // Every line is at most the width (texts may hold line ends of their own,
  // which only make lines shorter).
  check(io::open(unit, path, request(io::OpenStatus::old_file, io::Form::formatted)) == 0);
  std::string field(1000, ' ');
  std::size_t n = 0;
  while (io::read_line(unit, field, &n) == 0) {
    const std::size_t used = field.find_last_not_of(' ');
    check(used == std::string::npos || used < static_cast<std::size_t>(width));
  }
  check(io::close(unit) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile scratch;
  static fuzzing::NullTerminal null_terminal;
  const std::string& path = scratch.path;
  if (size < 2) return 0;
  reset_context();
  qxrcon(run_control::output_state) = 'n';
  set_terminal(&null_terminal);
  g_buffer = data[1] == 255 ? io::kBufferBytes : 16 + std::size_t{data[1]};
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0: records(path, bytes); break;
    case 1: text_lines(path, bytes); break;
    default: messages(path, bytes); break;
  }
  fuzzing::reset_after_input();
  return 0;
}
