// Helpers of the tests of binary records and Header Array files: bytes
// assembled by hand, files put and read whole, units handed out and opened.
#ifndef MORVICK_TESTS_DATAFILES_RECORD_FILES_H
#define MORVICK_TESTS_DATAFILES_RECORD_FILES_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/status.h"
#include "runenv/units.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"
#include "tests/support/whole_file.h"

namespace morvick::test {

// The whole file ("" when it cannot be read), taken in one piece: the
// test build is unoptimised and instrumented, where a character at a time
// costs seconds on the files of a few megabytes some tests write.
inline std::string file_bytes(const std::filesystem::path& p) { return whole_file(p); }

inline void put_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A 4-byte little-endian integer (or the bits of a real).
inline std::string le32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}
inline std::string le32f(float v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// One record in the fixed-marker layout.
inline std::string framed(const std::string& payload) {
  const int32_t n = static_cast<int32_t>(payload.size());
  return le32(n) + payload + le32(n);
}

// A text padded (or cut) to n characters.
inline std::string pad(const std::string& text, std::size_t n) {
  std::string s = text.substr(0, std::min(text.size(), n));
  s.resize(n, ' ');
  return s;
}

// Tests of binary files: units come from the unit table, so the Header
// Array flag and unit descriptions work as in the program.
class BinaryFileTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    Status st;
    QXSCMP(st);  // this build's compiler code in positions 27-28
    ASSERT_FALSE(st.failed());
  }

  std::filesystem::path path(const std::string& name) { return temp_dir() / name; }

  int32_t new_unit() {
    Status st;
    int32_t unit = 0;
    std::string desc = "TESTER";
    QXUNI2("new", unit, desc, st);
    EXPECT_FALSE(st.failed());
    return unit;
  }

  // A unit with the file opened unformatted sequential; Header Array flag
  // as asked.
  int32_t open_binary(const std::filesystem::path& p, io::OpenStatus status, bool header_array) {
    const int32_t unit = new_unit();
    io::OpenRequest how;
    how.status = status;
    how.form = io::Form::unformatted;
    EXPECT_EQ(io::open(unit, p.string(), how), 0) << p;
    Status st;
    QXBAS1_SETQXISHAFILE(unit, header_array, st);
    EXPECT_FALSE(st.failed());
    return unit;
  }
  int32_t create(const std::string& name, bool header_array = true) {
    return open_binary(path(name), io::OpenStatus::new_file, header_array);
  }
  int32_t open_old(const std::string& name, bool header_array = true) {
    return open_binary(path(name), io::OpenStatus::old_file, header_array);
  }
  int32_t open_bytes(const std::string& name, const std::string& bytes,
                     bool header_array = true) {
    put_file(path(name), bytes);
    return open_old(name, header_array);
  }
  void close(int32_t unit) {
    EXPECT_EQ(io::close(unit), 0);
    Status st;
    QXUNIT("end", unit, st);
    EXPECT_FALSE(st.failed());
  }

  // The first 4 bytes of the next record, or "<eof>".
  std::string next_lead(int32_t unit) {
    char lead[4];
    int64_t length = 0;
    if (io::peek_record_length(unit, length) != 0) return "<eof>";
    if (length < 4) {
      (void)io::skip_record(unit);
      return "<short>";
    }
    if (io::read_record(unit, {io::bytes_into(lead)}) != 0) return "<eof>";
    return std::string(lead, 4);
  }

  // The payload lengths of every record of a file.
  std::vector<int64_t> record_lengths(const std::string& name) {
    const int32_t unit = open_old(name, false);
    std::vector<int64_t> lengths;
    int64_t length = 0;
    while (io::peek_record_length(unit, length) == 0) {
      lengths.push_back(length);
      EXPECT_EQ(io::skip_record(unit), 0);
    }
    close(unit);
    return lengths;
  }
};

}  // namespace morvick::test

#endif
