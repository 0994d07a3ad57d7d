// The record rules every binary reader relies on, as the record layer
// carries them: framing, leading-item reads, reads past a record's end, the
// end of the file, backspace, rewind and damaged frames.
#include <vector>

#include "datafiles/chunk_records.h"
#include "runenv/run_control.h"
#include "tests/datafiles/record_files.h"

namespace morvick {
namespace {

using test::framed;
using test::le32;

class RecordRules : public test::BinaryFileTest {};

TEST_F(RecordRules, RecordOfNBytesTakesEightMore) {
  const int32_t unit = create("frames.bin", false);
  const int32_t k = -2;
  const float x = 0.1f;
  const int32_t yes = 1;
  ASSERT_EQ(io::write_record(unit, {}), 0);
  ASSERT_EQ(io::write_record(unit, {io::bytes_of("ab")}), 0);
  ASSERT_EQ(io::write_record(unit, {io::bytes_of("    "), io::bytes_of(k), io::bytes_of(x),
                                    io::bytes_of(yes), io::bytes_of("text")}),
            0);
  close(unit);
  const std::string want = le32(0) + le32(0) + le32(2) + "ab" + le32(2) + le32(20) + "    " +
                           le32(-2) + test::le32f(0.1f) + le32(1) + "text" + le32(20);
  EXPECT_EQ(test::file_bytes(path("frames.bin")), want);
}

TEST_F(RecordRules, ReadsFollowTheRecords) {
  // Records of 12, 4 and 0 bytes; each step is one operation and what it
  // returns; "r<n>" reads n bytes, "b" backspaces, "w" rewinds.
  const std::string file =
      framed(le32(1) + le32(2) + le32(3)) + framed(le32(4)) + framed("");
  struct Step {
    const char* op;
    int32_t iostat;
    int32_t first;  // the first integer read, when the read succeeded
  };
  const std::vector<Step> steps = {
      {"r4", 0, 1},                    // leading item only; the rest skipped
      {"r8", io::kRecordTooShort, 0},  // more than the record holds...
      {"r0", 0, 0},                    // ...leaves the file after that record
      {"r0", io::kEndOfFile, 0},       // the end, at a record boundary
      {"b", 0, 0},                     // undoes the end of file only
      {"b", 0, 0},
      {"b", 0, 0},
      {"r4", 0, 4},
      {"w", 0, 0},
      {"r12", 0, 1},
      {"b", 0, 0},
      {"r4", 0, 1},
  };
  const int32_t unit = open_bytes("rules.bin", file, false);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    int32_t r = 0;
    int32_t values[3] = {0, 0, 0};
    switch (s.op[0]) {
      case 'r': {
        const std::size_t n = static_cast<std::size_t>(std::atoi(s.op + 1));
        r = io::read_record(unit, {io::InBytes(reinterpret_cast<std::byte*>(values), n)});
        break;
      }
      case 'b': r = io::backspace(unit); break;
      default: r = io::rewind(unit); break;
    }
    EXPECT_EQ(r, s.iostat) << "step " << i << " " << s.op;
    if (r == 0 && s.op[0] == 'r' && s.op[1] != '0') {
      EXPECT_EQ(values[0], s.first) << "step " << i;
    }
  }
  close(unit);
}

TEST_F(RecordRules, DamagedFramesAreReadErrorsNeverTheEnd) {
  const std::string good = framed(le32(1));
  struct Case {
    const char* name;
    std::string bytes;
    int32_t iostat;  // of the read after the good record
  };
  const Case cases[] = {
      {"negative length", good + le32(-4) + le32(1) + le32(-4), io::kBadLengthField},
      {"lengths differ", good + le32(4) + le32(1) + le32(8), io::kLengthMismatch},
      {"payload cut", good + le32(40) + le32(1), io::kBadLengthField},
      {"leading length cut", good + std::string("\x04\x00", 2), io::kBadLengthField},
      {"trailing length cut", good + le32(4) + le32(1) + std::string("\x04", 1),
       io::kBadLengthField},
  };
  for (const Case& c : cases) {
    const int32_t unit = open_bytes(c.name, c.bytes, false);
    int32_t v = 0;
    ASSERT_EQ(io::read_record(unit, {io::bytes_into(v)}), 0) << c.name;
    EXPECT_EQ(io::read_record(unit, {io::bytes_into(v)}), c.iostat) << c.name;
    ASSERT_EQ(io::rewind(unit), 0);
    // A reader of this system reports it as a read error.
    Status st;
    SKAR(unit, 2, st);
    EXPECT_EQ(st, "E-Read error") << c.name;
    close(unit);
  }
}

TEST_F(RecordRules, ItemsThatDependOnLeadingOnes) {
  // A count followed by that many values; the second record claims more
  // values than it holds.
  const int32_t unit = open_bytes(
      "counted.bin", framed(le32(2) + le32(7) + le32(8) + le32(9)) + framed(le32(3) + le32(1)),
      false);
  int32_t n = 0;
  std::vector<int32_t> values(3, -1);
  io::InBytes further;
  int64_t seen = -1;
  auto more = [&](int64_t length) {
    seen = length;
    further = io::bytes_into(std::span(values).first(static_cast<std::size_t>(n)));
    return std::span<const io::InBytes>(&further, 1);
  };
  ASSERT_EQ(io::read_record_then(unit, {io::bytes_into(n)}, more), 0);
  EXPECT_EQ(seen, 16);
  EXPECT_EQ(values, (std::vector<int32_t>{7, 8, -1}));
  EXPECT_EQ(io::read_record_then(unit, {io::bytes_into(n)}, more), io::kRecordTooShort);
  EXPECT_EQ(io::skip_record(unit), io::kEndOfFile);
  int64_t left = -1;
  ASSERT_EQ(io::bytes_left(unit, left), 0);
  EXPECT_EQ(left, 0);
  ASSERT_EQ(io::rewind(unit), 0);
  ASSERT_EQ(io::bytes_left(unit, left), 0);
  EXPECT_EQ(left, 40);
  close(unit);
}

TEST_F(RecordRules, LogicalsReadNonzeroAsTrue) {
  for (int32_t v : {1, -1, 2, 256, 0}) {
    int32_t flag = v;
    QXCLOG(flag);
    EXPECT_EQ(flag, v != 0 ? 1 : 0) << v;
  }
}

}  // namespace
}  // namespace morvick
