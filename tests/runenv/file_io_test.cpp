// The record I/O layer: lines, fixed-marker records, direct records.
#include "runenv/file_io.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runenv/process_exit.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"
#include "tests/support/whole_file.h"

namespace morvick {
namespace {

using test::MorvickTest;
namespace fs = std::filesystem;

constexpr int32_t kUnit = 51;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string le32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// One record in the fixed-marker layout.
std::string framed(const std::string& payload) {
  const int32_t n = static_cast<int32_t>(payload.size());
  return le32(n) + payload + le32(n);
}

class FileIoTest : public MorvickTest {
 protected:
  fs::path path(const char* name) { return temp_dir() / name; }

  void open_unit(const fs::path& p, io::OpenStatus status, io::Form form,
                 io::Access access = io::Access::sequential, int32_t recl = 0,
                 int32_t unit = kUnit) {
    io::OpenRequest how;
    how.status = status;
    how.form = form;
    how.access = access;
    how.record_length = recl;
    how.buffer_bytes = buffer_bytes_;
    ASSERT_EQ(io::open(unit, p.string(), how), 0) << p;
  }

  std::size_t buffer_bytes_ = io::kBufferBytes;

  // Every line of a text file, read into a field of the given width.
  std::vector<std::string> lines_of(const fs::path& p, std::size_t width = 512) {
    open_unit(p, io::OpenStatus::old_file, io::Form::formatted);
    std::vector<std::string> lines;
    std::string field(width, '?');
    std::size_t n = 0;
    int32_t r;
    while ((r = io::read_line(kUnit, field, &n)) == 0) lines.emplace_back(field.substr(0, n));
    EXPECT_EQ(r, io::kEndOfFile);
    EXPECT_EQ(io::close(kUnit), 0);
    return lines;
  }

  int32_t write_int_record(int32_t value, int32_t unit = kUnit) {
    return io::write_record(unit, {io::bytes_of(value)});
  }
  int32_t read_int_record(int32_t& value) {
    return io::read_record(kUnit, {io::bytes_into(value)});
  }
};

TEST_F(FileIoTest, CrLfTextReadsLikeItsLfTwin) {
  put_file(path("crlf.txt"), "first\r\nsecond\r\n\r\nlone\rcr\r\nlast");
  put_file(path("lf.txt"), "first\nsecond\n\nlone\rcr\nlast");
  const std::vector<std::string> want = {"first", "second", "", "lone\rcr", "last"};
  EXPECT_EQ(lines_of(path("crlf.txt")), want);
  EXPECT_EQ(lines_of(path("lf.txt")), want);
  // A CR at the very end of the file (no LF after it) stays.
  put_file(path("cr-end.txt"), "a\r");
  EXPECT_EQ(lines_of(path("cr-end.txt")), std::vector<std::string>{"a\r"});
}

// A reader that asks passes over a UTF-8 byte-order mark at the very start
// of a text file (again after a rewind), and only there.
TEST_F(FileIoTest, AByteOrderMarkIsPassedOverAtTheStartOfTheFileOnly) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {mark + "first\r\nsecond\n", {"first", "second"}},
      {"first\n" + mark + "second\n", {"first", mark + "second"}},
      {mark + mark + "x\n", {mark + "x"}},
      {"\xEF\xBB" "x\n", {"\xEF\xBB" "x"}},
      {mark, {}},
      {mark + "\n", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    put_file(path("marked.txt"), c.bytes);
    open_unit(path("marked.txt"), io::OpenStatus::old_file, io::Form::formatted);
    for (int pass = 1; pass <= 2; ++pass) {
      std::vector<std::string> lines;
      std::string field(80, '?');
      std::size_t n = 0;
      for (;;) {
        io::pass_byte_order_mark(kUnit);
        if (io::read_line(kUnit, field, &n) != 0) break;
        lines.emplace_back(field.substr(0, n));
      }
      EXPECT_EQ(lines, c.lines) << "pass " << pass;
      ASSERT_EQ(io::rewind(kUnit), 0);
    }
    ASSERT_EQ(io::close(kUnit), 0);
  }
  // A reader that does not ask reads the mark as text.
  put_file(path("marked.txt"), mark + "first\n");
  EXPECT_EQ(lines_of(path("marked.txt")), std::vector<std::string>{mark + "first"});
}

TEST_F(FileIoTest, LongLineIsCutToTheFieldAndTheRestSkipped) {
  const std::string long_line = std::string(1000, 'a') + std::string(1000, 'b');
  put_file(path("long.txt"), long_line + "\r\nnext\n");
  open_unit(path("long.txt"), io::OpenStatus::old_file, io::Form::formatted);
  std::string field(512, ' ');
  std::size_t n = 0;
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  EXPECT_EQ(n, 512u);
  EXPECT_EQ(field, long_line.substr(0, 512));
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(field, "next" + std::string(508, ' '));  // blank padded
  EXPECT_EQ(io::read_line(kUnit, field, &n), io::kEndOfFile);
  EXPECT_EQ(io::read_line(kUnit, field, &n), io::kEndOfFile);
}

TEST_F(FileIoTest, LineEndsAcrossTheBufferBoundary) {
  // The CR falls on the last byte of a buffer load: kept when no LF follows,
  // dropped when one does.  Both the default buffer and a small one.
  for (std::size_t buffer : {io::kBufferBytes, std::size_t{64}}) {
    buffer_bytes_ = buffer;
    const std::string head(buffer - 1, 'x');
    put_file(path("lone.txt"), head + "\ry\n" + "tail\n");
    put_file(path("pair.txt"), head + "\r\n" + "tail\r\n");
    std::string big(buffer + 10, ' ');
    std::size_t n = 0;
    open_unit(path("lone.txt"), io::OpenStatus::old_file, io::Form::formatted);
    ASSERT_EQ(io::read_line(kUnit, big, &n), 0);
    EXPECT_EQ(n, head.size() + 2);
    EXPECT_EQ(big.substr(head.size(), 2), "\ry");
    ASSERT_EQ(io::read_line(kUnit, big, &n), 0);
    EXPECT_EQ(big.substr(0, n), "tail");
    ASSERT_EQ(io::close(kUnit), 0);
    open_unit(path("pair.txt"), io::OpenStatus::old_file, io::Form::formatted);
    ASSERT_EQ(io::read_line(kUnit, big, &n), 0);
    EXPECT_EQ(n, head.size());
    ASSERT_EQ(io::read_line(kUnit, big, &n), 0);
    EXPECT_EQ(big.substr(0, n), "tail");
    ASSERT_EQ(io::close(kUnit), 0);
  }
}

// A bounded read keeps what fits, reads past the rest of the line, and
// stops where the limit is reached when the line has not ended by then;
// a CR before the LF is no character, on either side of a buffer's end.
TEST_F(FileIoTest, BoundedLineReads) {
  struct BoundedCase {
    const char* name;
    std::string bytes;
    std::string kept;  // what the 8-character field holds, without padding
    int64_t length;    // characters of the line read
    bool ended;
    std::string next;  // the next line, when the line ended
  };
  const BoundedCase cases[] = {
      {"short", "abc\nnext\n", "abc", 3, true, "next"},
      {"longer than the field", std::string(12, 'a') + "\r\nnext\n", "aaaaaaaa", 12, true,
       "next"},
      {"exactly the limit", std::string(16, 'a') + "\nnext\n", "aaaaaaaa", 16, true, "next"},
      {"the limit before CR LF", std::string(16, 'a') + "\r\nnext\n", "aaaaaaaa", 16, true,
       "next"},
      {"one past the limit", std::string(17, 'a') + "\nnext\n", "aaaaaaaa", 16, false, ""},
      {"a CR past the limit that ends nothing", std::string(16, 'a') + "\rb\n", "aaaaaaaa", 16,
       false, ""},
      {"a lone CR is a character", "ab\rc\nnext\n", "ab\rc", 4, true, "next"},
      {"the file ends the line", "abc", "abc", 3, true, ""},
      {"a CR last in the file stays", "a\r", "a\r", 2, true, ""},
      {"no line end at all", std::string(100, 'x'), "xxxxxxxx", 16, false, ""},
  };
  for (const std::size_t buffer : {io::kBufferBytes, std::size_t{16}}) {
    buffer_bytes_ = buffer;
    for (const BoundedCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
      put_file(path("bounded.txt"), c.bytes);
      open_unit(path("bounded.txt"), io::OpenStatus::old_file, io::Form::formatted);
      std::string field(8, '?');
      io::LineRead got;
      ASSERT_EQ(io::read_line_bounded(kUnit, field, 16, got), 0);
      EXPECT_EQ(field, c.kept + std::string(8 - c.kept.size(), ' '));
      EXPECT_EQ(got.stored, c.kept.size());
      EXPECT_EQ(got.length, c.length);
      EXPECT_EQ(got.ended, c.ended);
      if (c.ended) {
        std::size_t n = 0;
        const int32_t r = io::read_line(kUnit, field, &n);
        if (c.next.empty()) {
          EXPECT_EQ(r, io::kEndOfFile);
        } else {
          ASSERT_EQ(r, 0);
          EXPECT_EQ(field.substr(0, n), c.next);
        }
      }
      ASSERT_EQ(io::close(kUnit), 0);
    }
  }
}

// The console's lines are bounded the same way (here the tests' terminal,
// which holds whole lines).
TEST_F(FileIoTest, BoundedLineReadsOfTheConsole) {
  type_line(std::string(16, 'a'));
  type_line(std::string(17, 'b'));
  std::string field(8, '?');
  io::LineRead got;
  ASSERT_EQ(io::read_line_bounded(0, field, 16, got), 0);
  EXPECT_EQ(field, std::string(8, 'a'));
  EXPECT_EQ(got.length, 16);
  EXPECT_TRUE(got.ended);
  ASSERT_EQ(io::read_line_bounded(0, field, 16, got), 0);
  EXPECT_EQ(got.length, 16);
  EXPECT_FALSE(got.ended);
  EXPECT_EQ(io::read_line_bounded(0, field, 16, got), io::kEndOfFile);
}

TEST_F(FileIoTest, WrittenLinesEndWithLf) {
  open_unit(path("out.txt"), io::OpenStatus::new_file, io::Form::formatted);
  ASSERT_EQ(io::write_line(kUnit, "one"), 0);
  ASSERT_EQ(io::write_line(kUnit, ""), 0);
  ASSERT_EQ(io::write_line(kUnit, "three "), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("out.txt")), "one\n\nthree \n");
  // "new" refuses an existing file; "replace" empties it.
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  EXPECT_EQ(io::open(kUnit, path("out.txt").string(), how), EEXIST);
  how.status = io::OpenStatus::replace_file;
  ASSERT_EQ(io::open(kUnit, path("out.txt").string(), how), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("out.txt")), "");
}

TEST_F(FileIoTest, TextBackspaceAndRewind) {
  put_file(path("t.txt"), "a\nbb\nccc\n");
  open_unit(path("t.txt"), io::OpenStatus::old_file, io::Form::formatted);
  std::string field(8, ' ');
  std::size_t n = 0;
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  ASSERT_EQ(io::backspace(kUnit), 0);
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  EXPECT_EQ(field.substr(0, n), "bb");
  ASSERT_EQ(io::rewind(kUnit), 0);
  ASSERT_EQ(io::read_line(kUnit, field, &n), 0);
  EXPECT_EQ(field.substr(0, n), "a");
  // A write after reading the first line makes it the last line.
  ASSERT_EQ(io::write_line(kUnit, "new"), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("t.txt")), "a\nnew\n");
}

TEST_F(FileIoTest, RecordsInTheFixedMarkerLayout) {
  open_unit(path("r.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  const int32_t k = 3;
  const float v[2] = {1.5f, -2.0f};
  ASSERT_EQ(io::write_record(kUnit, {io::bytes_of("    "), io::bytes_of(k),
                                     io::bytes_of(std::span(v))}),
            0);
  ASSERT_EQ(io::write_record(kUnit, {}), 0);  // a record of 0 bytes
  ASSERT_EQ(io::close(kUnit), 0);
  std::string payload = "    " + le32(3);
  payload.append(reinterpret_cast<const char*>(v), sizeof v);
  EXPECT_EQ(file_bytes(path("r.bin")), framed(payload) + framed(""));
}

class RecordRoundTrip : public FileIoTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RecordRoundTrip, WrittenBackspacedAndReadAgain) {
  // Lengths from 0 bytes to more than one buffer (those take the direct path).
  buffer_bytes_ = GetParam();
  const std::vector<std::size_t> sizes = {0, 4, 100, 0, buffer_bytes_ + 7, 12,
                                          3 * buffer_bytes_ / 4, 5};
  std::vector<std::string> records;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string r(sizes[i], ' ');
    for (std::size_t j = 0; j < r.size(); ++j) r[j] = static_cast<char>('a' + (i * 7 + j) % 26);
    records.push_back(r);
  }
  open_unit(path("many.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  for (const std::string& r : records) ASSERT_EQ(io::write_record(kUnit, {io::bytes_of(r)}), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  for (std::size_t k : {std::size_t{1}, std::size_t{3}, records.size()}) {
    // Read all, step back over k records, read those k again.
    ASSERT_EQ(io::rewind(kUnit), 0);
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(io::skip_record(kUnit), 0);
    EXPECT_EQ(io::skip_record(kUnit), io::kEndOfFile);
    EXPECT_EQ(io::backspace(kUnit), 0);  // undoes the end of file only
    for (std::size_t i = 0; i < k; ++i) ASSERT_EQ(io::backspace(kUnit), 0) << k;
    for (std::size_t i = records.size() - k; i < records.size(); ++i) {
      std::string got(records[i].size(), '?');
      int64_t length = -1;
      ASSERT_EQ(io::peek_record_length(kUnit, length), 0);
      EXPECT_EQ(length, static_cast<int64_t>(records[i].size()));
      ASSERT_EQ(io::read_record(kUnit, {io::bytes_into(got)}, &length), 0);
      EXPECT_EQ(got, records[i]) << "record " << i << " after backspacing " << k;
    }
    EXPECT_EQ(io::skip_record(kUnit), io::kEndOfFile);
  }
  // Backspace at the start of the file does nothing.
  ASSERT_EQ(io::rewind(kUnit), 0);
  EXPECT_EQ(io::backspace(kUnit), 0);
  std::string first(4, ' ');
  ASSERT_EQ(io::skip_record(kUnit), 0);
  ASSERT_EQ(io::read_record(kUnit, {io::bytes_into(first)}), 0);
  EXPECT_EQ(first, records[1]);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, RecordRoundTrip,
                         ::testing::Values(io::kBufferBytes, std::size_t{64}, std::size_t{16}));

TEST_F(FileIoTest, ReadingFewerItemsSkipsTheRestMoreFails) {
  open_unit(path("items.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  const int32_t three[3] = {7, 8, 9};
  ASSERT_EQ(io::write_record(kUnit, {io::bytes_of(std::span(three))}), 0);
  ASSERT_EQ(write_int_record(10), 0);
  ASSERT_EQ(write_int_record(11), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  int32_t a = 0;
  ASSERT_EQ(read_int_record(a), 0);
  EXPECT_EQ(a, 7);
  int32_t pair[2] = {0, 0};
  // The next record holds one integer: asking for two fails and leaves the
  // file after that record.
  EXPECT_EQ(io::read_record(kUnit, {io::bytes_into(std::span(pair))}), io::kRecordTooShort);
  ASSERT_EQ(read_int_record(a), 0);
  EXPECT_EQ(a, 11);
}

TEST_F(FileIoTest, SequentialWriteMakesTheRecordTheLast) {
  open_unit(path("cut.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  for (int32_t i = 1; i <= 5; ++i) ASSERT_EQ(write_int_record(i), 0);
  ASSERT_EQ(io::backspace(kUnit), 0);
  ASSERT_EQ(io::backspace(kUnit), 0);
  ASSERT_EQ(io::backspace(kUnit), 0);
  ASSERT_EQ(write_int_record(40), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  std::vector<int32_t> seen;
  int32_t v = 0;
  while (read_int_record(v) == 0) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 40}));
  // After the end of file a backspace and a write append.
  ASSERT_EQ(io::backspace(kUnit), 0);
  ASSERT_EQ(write_int_record(50), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("cut.bin")).size(), 4u * 12u);
}

TEST_F(FileIoTest, EndFileRecordCutsTheFile) {
  open_unit(path("end.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  for (int32_t i = 1; i <= 3; ++i) ASSERT_EQ(write_int_record(i), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  int32_t v = 0;
  ASSERT_EQ(read_int_record(v), 0);
  ASSERT_EQ(io::end_file(kUnit), 0);
  EXPECT_EQ(read_int_record(v), io::kEndOfFile);
  ASSERT_EQ(io::rewind(kUnit), 0);
  ASSERT_EQ(read_int_record(v), 0);
  EXPECT_EQ(read_int_record(v), io::kEndOfFile);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("end.bin")).size(), 12u);
}

TEST_F(FileIoTest, DamagedLengthFieldsGiveAnErrorNotACrash) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t iostat;
  };
  const Case cases[] = {
      {"huge", le32(2000000000) + "abcd" + le32(4), io::kBadLengthField},
      {"negative", le32(-8) + "abcd" + le32(-8), io::kBadLengthField},
      {"past end", le32(8) + "abcd" + le32(8), io::kBadLengthField},
      {"mismatch", le32(4) + "abcd" + le32(5), io::kLengthMismatch},
      {"torn marker", framed("abcd") + std::string("\x04\x00", 2), io::kBadLengthField},
  };
  for (const Case& c : cases) {
    put_file(path(c.name), c.bytes);
    open_unit(path(c.name), io::OpenStatus::old_file, io::Form::unformatted);
    int64_t length = 0;
    const int32_t first = io::read_record(kUnit, {}, &length);
    const int32_t second = first == 0 ? io::skip_record(kUnit) : first;
    EXPECT_EQ(second, c.iostat) << c.name;
    EXPECT_GT(second, 0) << c.name;
    EXPECT_FALSE(io::iostat_text(second).empty());
    ASSERT_EQ(io::close(kUnit), 0);
  }
  // Backspacing over a damaged trailing length fails too.
  put_file(path("back"), le32(4) + "abcd" + le32(400));
  open_unit(path("back"), io::OpenStatus::old_file, io::Form::unformatted);
  EXPECT_EQ(io::skip_record(kUnit), io::kLengthMismatch);
}

TEST_F(FileIoTest, DirectRecordsOutOfOrder) {
  open_unit(path("d.bin"), io::OpenStatus::new_file, io::Form::unformatted, io::Access::direct, 12);
  ASSERT_EQ(io::write_direct(kUnit, 3, io::bytes_of(std::string_view("third"))), 0);
  ASSERT_EQ(io::write_direct(kUnit, 1, io::bytes_of(std::string_view("first-record"))), 0);
  ASSERT_EQ(io::write_direct(kUnit, 2, io::bytes_of(std::string_view("second"))), 0);
  std::string got(12, '?');
  for (auto [rec, want] : {std::pair{2, std::string("second\0\0\0\0\0\0", 12)},
                           std::pair{1, std::string("first-record")},
                           std::pair{3, std::string("third\0\0\0\0\0\0\0", 12)}}) {
    ASSERT_EQ(io::read_direct(kUnit, rec, io::bytes_into(got)), 0);
    EXPECT_EQ(got, want) << rec;
  }
  std::string part(5, '?');
  ASSERT_EQ(io::read_direct(kUnit, 3, io::bytes_into(part)), 0);
  EXPECT_EQ(part, "third");
  EXPECT_EQ(io::read_direct(kUnit, 4, io::bytes_into(got)), io::kNoSuchRecord);
  EXPECT_EQ(io::read_direct(kUnit, 0, io::bytes_into(got)), io::kBadRecordNumber);
  std::string too_long(13, ' ');
  EXPECT_EQ(io::write_direct(kUnit, 1, io::bytes_of(too_long)), io::kRecordTooLong);
  EXPECT_EQ(io::read_direct(kUnit, 1, io::bytes_into(too_long)), io::kRecordTooShort);
  ASSERT_EQ(io::write_direct(kUnit, 2, io::bytes_of(std::string_view("again"))), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("d.bin")),
            std::string("first-recordagain\0\0\0\0\0\0\0third\0\0\0\0\0\0\0", 36));
}

TEST_F(FileIoTest, FormattedDirectRecordsAreBlankPaddedWithoutLineEnds) {
  open_unit(path("d.txt"), io::OpenStatus::new_file, io::Form::formatted, io::Access::direct, 6);
  ASSERT_EQ(io::write_direct(kUnit, 2, io::bytes_of(std::string_view("bb"))), 0);
  ASSERT_EQ(io::write_direct(kUnit, 1, io::bytes_of(std::string_view("aaaaaa"))), 0);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(path("d.txt")), "aaaaaabb    ");
}

TEST_F(FileIoTest, InquiryAndClosing) {
  {
    test::InTempDir here(temp_dir());
    open_unit("rel.txt", io::OpenStatus::new_file, io::Form::formatted);
  }
  std::string name;
  ASSERT_TRUE(io::full_name(kUnit, name));
  EXPECT_EQ(name, (temp_dir() / "rel.txt").string());
  EXPECT_TRUE(io::connected(kUnit));
  EXPECT_TRUE(io::connected(0));
  EXPECT_FALSE(io::connected(52));
  EXPECT_FALSE(io::full_name(52, name));
  EXPECT_FALSE(io::full_name(0, name));
  bool found = false;
  ASSERT_EQ(io::exists(path("rel.txt").string(), found), 0);
  EXPECT_TRUE(found);
  // Closing with remove deletes the file (by its full name, whatever the
  // current folder is now).
  ASSERT_EQ(io::close(kUnit, io::Disposition::remove), 0);
  ASSERT_EQ(io::exists(path("rel.txt").string(), found), 0);
  EXPECT_FALSE(found);
  EXPECT_FALSE(io::connected(kUnit));
}

TEST_F(FileIoTest, RefusedRequests) {
  put_file(path("x"), "abc\n");
  open_unit(path("x"), io::OpenStatus::old_file, io::Form::formatted);
  io::OpenRequest how;
  EXPECT_EQ(io::open(kUnit, path("x").string(), how), io::kAlreadyConnected);
  EXPECT_EQ(io::open(50, path("x").string(), how), io::kUnitOutOfRange);
  EXPECT_EQ(io::open(291, path("x").string(), how), io::kUnitOutOfRange);
  EXPECT_EQ(io::open(52, "", how), io::kBadFileName);
  EXPECT_EQ(io::open(52, path("missing").string(), how), ENOENT);
  EXPECT_EQ(io::open(52, temp_dir().string(), how), EISDIR);
  how.access = io::Access::direct;
  EXPECT_EQ(io::open(52, path("x").string(), how), io::kBadOpenRequest);
  EXPECT_EQ(io::skip_record(kUnit), io::kWrongForm);
  EXPECT_EQ(io::read_direct(kUnit, 1, {}), io::kWrongAccess);
  EXPECT_EQ(io::write_line(52, "x"), io::kNotConnected);
  EXPECT_EQ(io::close(52), io::kNotConnected);
  for (int32_t code : {io::kEndOfFile, ENOENT, io::kNotConnected, 1001, 1003})
    EXPECT_FALSE(io::iostat_text(code).empty()) << code;
  EXPECT_TRUE(io::iostat_text(0).empty());
  EXPECT_TRUE(io::iostat_text(141).empty());
}

TEST_F(FileIoTest, ReadOnlyUnitRefusesWrites) {
  put_file(path("ro"), "");
  io::OpenRequest how;
  how.action = io::Action::read;
  ASSERT_EQ(io::open(kUnit, path("ro").string(), how), 0);
  EXPECT_EQ(io::write_line(kUnit, "x"), io::kNotWritable);
}

TEST_F(FileIoTest, WriteFailureOnADeviceIsReportedAtTheWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  open_unit("/dev/full", io::OpenStatus::old_file, io::Form::formatted);
  EXPECT_EQ(io::write_line(kUnit, "x"), ENOSPC);
}

TEST_F(FileIoTest, RemoveNeverDeletesADeviceOrPipe) {
  const fs::path fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  open_unit(fifo, io::OpenStatus::old_file, io::Form::formatted);
  ASSERT_EQ(io::write_line(kUnit, "through the pipe"), 0);
  EXPECT_EQ(io::close(kUnit, io::Disposition::remove), 0);
  EXPECT_TRUE(fs::exists(fifo));
}

// A binary file must be a regular file: on a pipe or a device it would read
// as empty (or without end) and the call would seem to succeed.  Text may
// come through a pipe; no open waits for a FIFO's other end.
TEST_F(FileIoTest, BinaryOpensRefuseWhatIsNotARegularFileAndNoOpenWaits) {
  const fs::path fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path name;
    io::Form form;
    io::Action action;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {fifo, io::Form::unformatted, io::Action::read, io::kNotRegularFile},
      {fifo, io::Form::unformatted, io::Action::read_write, io::kNotRegularFile},
      {"/dev/null", io::Form::unformatted, io::Action::read, io::kNotRegularFile},
      {fifo, io::Form::formatted, io::Action::read, 0},  // no writer: opens, reads as ended
      {fifo, io::Form::formatted, io::Action::read_write, 0},
  };
  for (const Case& c : cases) {
    io::OpenRequest how;
    how.form = c.form;
    how.action = c.action;
    EXPECT_EQ(io::open(kUnit, c.name.string(), how), c.expected) << c.name;
    EXPECT_EQ(io::connected(kUnit), c.expected == 0) << c.name;
    if (c.expected != 0) {
      EXPECT_NE(io::iostat_text(c.expected).find("is not a regular file"), std::string::npos);
      continue;
    }
    if (c.action == io::Action::read) {
      std::string line(8, ' ');
      EXPECT_EQ(io::read_line(kUnit, line), io::kEndOfFile);
    }
    ASSERT_EQ(io::close(kUnit), 0);
  }
}

// The seam of a disk that fails in the middle of a file: every kind of read
// delivers what lies before the failing byte and then fails with EIO, on the
// file named only; small buffers, so the failure comes mid-file.
TEST_F(FileIoTest, AReadFailingInTheMiddleOfTheFileEndsWithEio) {
  buffer_bytes_ = 16;
  std::string text;
  std::string records;
  for (int32_t i = 0; i < 10; ++i) {
    text += "line" + std::to_string(i) + "\n";  // 6 bytes a line
    records += framed(le32(i));                // 12 bytes a record
  }
  put_file(path("t.txt"), text);
  put_file(path("r.bin"), records);
  // Lines 0-4 lie before byte 30, records 0-4 before byte 60; the buffer
  // reads ahead, so the failure may come up to one buffer (16 bytes) early.
  io::read_failure() = {30, path("t.txt").string()};
  open_unit(path("t.txt"), io::OpenStatus::old_file, io::Form::formatted);
  std::string field(8, ' ');
  int32_t r = 0;
  int32_t lines = 0;
  while ((r = io::read_line(kUnit, field)) == 0) ++lines;
  EXPECT_EQ(r, EIO);
  EXPECT_GE(lines, 2);
  EXPECT_LE(lines, 5);
  EXPECT_EQ(io::close(kUnit), 0);

  io::read_failure() = {60, ""};
  open_unit(path("r.bin"), io::OpenStatus::old_file, io::Form::unformatted);
  int32_t value = -1;
  int32_t read = 0;
  while ((r = read_int_record(value)) == 0) EXPECT_EQ(value, read++);
  EXPECT_EQ(r, EIO);
  EXPECT_GE(read, 4);
  EXPECT_LE(read, 5);
  EXPECT_EQ(io::rewind(kUnit), 0);
  std::vector<int32_t> values(10, -1);
  std::vector<std::array<io::InBytes, 1>> items(10);
  std::vector<std::span<const io::InBytes>> all;
  for (std::size_t k = 0; k < 10; ++k) {
    items[k] = {io::bytes_into(values[k])};
    all.push_back(items[k]);
  }
  std::size_t intact = 99;
  EXPECT_EQ(io::read_records_into(kUnit, all, intact), EIO);
  EXPECT_EQ(io::rewind(kUnit), 0);
  io::SharedFile file;
  int64_t position = -1;
  ASSERT_EQ(io::share_file(kUnit, file, position), 0);
  int64_t end = 0;
  EXPECT_EQ(file.read(0, std::span(all).first(4), intact, end), 0);
  EXPECT_EQ(intact, 4u);
  EXPECT_EQ(file.read(0, all, intact, end), EIO);
  EXPECT_EQ(io::close(kUnit), 0);

  // Set for another file: this one reads whole.
  io::read_failure() = {0, path("other.bin").string()};
  EXPECT_EQ(lines_of(path("t.txt")).size(), 10u);
  io::read_failure() = {};
  EXPECT_EQ(io::iostat_text(EIO), "Input/output error");
}

// A write failing in the middle of a file (the seam: EIO as a failing
// disk, ENOSPC as a full one).  With a small buffer the failure comes at a
// write, with a big one at the flush; either way every later flush and the
// close fail as well, so a file written in part never closes as whole even
// when a caller did not look at the write that failed.  What lies before
// the failing byte is on the file.
TEST_F(FileIoTest, AWriteFailingInTheMiddleFailsEveryFlushAndTheClose) {
  struct Case {
    std::size_t buffer;
    int32_t error;
    bool fails_at_a_write;
  };
  std::string text;
  for (int32_t i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\n";  // 6 bytes a line
  for (const Case c : {Case{16, EIO, true}, Case{io::kBufferBytes, ENOSPC, false}}) {
    SCOPED_TRACE(c.buffer);
    buffer_bytes_ = c.buffer;
    fs::remove(path("t.txt"));
    io::write_failure() = {30, path("t.txt").string(), c.error};
    open_unit(path("t.txt"), io::OpenStatus::new_file, io::Form::formatted);
    int32_t first = 0;
    for (int32_t i = 0; i < 10; ++i) {
      const int32_t r = io::write_line(kUnit, "line" + std::to_string(i));
      if (first == 0) first = r;
    }
    EXPECT_EQ(first, c.fails_at_a_write ? c.error : 0);
    EXPECT_EQ(io::flush(kUnit), c.error);
    EXPECT_EQ(io::flush(kUnit), c.error);
    EXPECT_EQ(io::close(kUnit), c.error);
    io::write_failure() = {};
    std::ifstream in(path("t.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text.substr(0, 30));
  }
  // Records: a failure at the close of a file of records.
  buffer_bytes_ = io::kBufferBytes;
  io::write_failure() = {60, "", EIO};
  open_unit(path("r.bin"), io::OpenStatus::new_file, io::Form::unformatted);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(write_int_record(i), 0);
  EXPECT_EQ(io::close(kUnit), EIO);
  // Set for another file: this one is written whole.
  io::write_failure() = {0, path("other.bin").string(), EIO};
  open_unit(path("r.bin"), io::OpenStatus::replace_file, io::Form::unformatted);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(write_int_record(i), 0);
  EXPECT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(fs::file_size(path("r.bin")), 120u);
  io::write_failure() = {};
}

TEST_F(FileIoTest, AGrowingWriteBufferKeepsItsBytesAndFlushesOnlyWhenFull) {
  // A writing unit's buffer starts small and grows as bytes wait in it:
  // what waits moves with it, a direct record rewritten while it waits
  // lands in the file, and nothing goes to the file before the whole
  // buffer is full (with every write to the file failing, the first write
  // that fails is the one that no longer fits).  A buffer of 256 KiB: it
  // grows more than once before it is full.
  struct Kind {
    const char* name;
    io::Form form;
    io::Access access;
    int32_t recl;
  };
  constexpr std::size_t kRecl = 1000;
  const Kind kinds[] = {
      {"lines.txt", io::Form::formatted, io::Access::sequential, 0},
      {"records.bin", io::Form::unformatted, io::Access::sequential, 0},
      {"direct.bin", io::Form::unformatted, io::Access::direct, static_cast<int32_t>(kRecl)},
  };
  buffer_bytes_ = std::size_t{1} << 18;
  const std::size_t written = 5 * buffer_bytes_ / 2;
  auto piece = [](int32_t i) {
    return std::string(37 + static_cast<std::size_t>(i) * 131 % 900, static_cast<char>('a' + i % 26));
  };
  std::string want;
  want.reserve(written + 2 * kRecl);
  for (const Kind& k : kinds) {
    for (const bool failing : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (failing ? " failing" : " whole"));
      fs::remove(path(k.name));
      if (failing) io::write_failure() = {0, path(k.name).string(), EIO};
      open_unit(path(k.name), io::OpenStatus::new_file, k.form, k.access, k.recl);
      want.clear();
      for (int32_t i = 0; want.size() < written; ++i) {
        const std::string text = piece(i);
        int32_t r = 0;
        std::size_t adds = 0;  // bytes the write adds at the end of the file
        if (k.access == io::Access::direct) {
          // Record i+1 first holds a draft; the final text comes one record later.
          r = io::write_direct(kUnit, i + 1, io::bytes_of(std::string(text.size(), 'Z')));
          if (r == 0 && i > 0) {
            ASSERT_EQ(io::write_direct(kUnit, i, io::bytes_of(piece(i - 1))), 0);
          }
          adds = kRecl;
        } else if (k.form == io::Form::formatted) {
          r = io::write_line(kUnit, text);
          adds = text.size() + 1;
        } else {
          r = io::write_record(kUnit, {io::bytes_of(text)});
          adds = text.size() + 8;
        }
        if (failing) {
          const bool fits = want.size() + adds <= buffer_bytes_;
          ASSERT_EQ(r, fits ? 0 : EIO) << "write " << i << " ending at " << want.size() + adds;
          if (!fits) break;
        } else {
          ASSERT_EQ(r, 0) << i;
        }
        if (k.access == io::Access::direct) {
          if (i > 0) {
            const std::string before = piece(i - 1);
            want.replace(want.size() - kRecl, before.size(), before);
          }
          want.append(text.size(), 'Z').append(kRecl - text.size(), '\0');
        } else if (k.form == io::Form::formatted) {
          want.append(text).push_back('\n');
        } else {
          want.append(le32(static_cast<int32_t>(text.size()))).append(text);
          want.append(le32(static_cast<int32_t>(text.size())));
        }
      }
      if (failing) {
        EXPECT_EQ(io::close(kUnit), EIO);
        io::write_failure() = {};
        continue;
      }
      if (k.access == io::Access::direct) {
        const auto last = static_cast<int32_t>(want.size() / kRecl);
        const std::string text = piece(last - 1);
        ASSERT_EQ(io::write_direct(kUnit, last, io::bytes_of(text)), 0);
        want.replace(want.size() - kRecl, text.size(), text);
      }
      ASSERT_EQ(io::close(kUnit), 0);
      const std::string got = test::whole_file(path(k.name));
      EXPECT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want);  // (not printed: 640 KiB)
    }
  }
}

TEST_F(FileIoTest, StreamBytes) {
  open_unit(path("s"), io::OpenStatus::new_file, io::Form::unformatted, io::Access::stream);
  const unsigned char bytes[3] = {253, 20, 24};
  ASSERT_EQ(io::write_bytes(kUnit, io::bytes_of(std::span(bytes))), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  unsigned char got[2] = {0, 0};
  std::size_t n = 0;
  ASSERT_EQ(io::read_bytes(kUnit, io::bytes_into(std::span(got)), &n), 0);
  EXPECT_EQ(got[0], 253);
  EXPECT_EQ(got[1], 20);
  EXPECT_EQ(io::read_bytes(kUnit, io::bytes_into(std::span(got)), &n), io::kEndOfFile);
  EXPECT_EQ(n, 1u);
}

TEST_F(FileIoTest, CloseAllKeepsBufferedRecords) {
  open_unit(path("a.bin"), io::OpenStatus::new_file, io::Form::unformatted, io::Access::sequential,
            0, 51);
  open_unit(path("b.txt"), io::OpenStatus::new_file, io::Form::formatted, io::Access::sequential, 0,
            290);
  ASSERT_EQ(write_int_record(5, 51), 0);
  ASSERT_EQ(io::write_line(290, "kept"), 0);
  io::close_all();
  EXPECT_FALSE(io::connected(51));
  EXPECT_FALSE(io::connected(290));
  EXPECT_EQ(file_bytes(path("a.bin")), framed(le32(5)));
  EXPECT_EQ(file_bytes(path("b.txt")), "kept\n");
  // The process exit closes them the same way.
  open_unit(path("c.txt"), io::OpenStatus::new_file, io::Form::formatted);
  ASSERT_EQ(io::write_line(kUnit, "at exit"), 0);
  EXPECT_EQ(exit_code_of([] { process_exit(1); }), 1);
  EXPECT_FALSE(io::connected(kUnit));
  EXPECT_EQ(file_bytes(path("c.txt")), "at exit\n");
}

TEST_F(FileIoTest, CloseAllRemovesTemporaryCopies) {
  // Units the unit table marks as temporary copies lose their files; the
  // others keep theirs.
  Status st;
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  std::string desc = "SCRTCH";
  int32_t scratch = 0, kept = 0;
  QXUNI2("new", scratch, desc, st);
  QXUNI2("new", kept, desc, st);
  QXUNI2("tempcopy", scratch, desc, st);
  ASSERT_TRUE(st.blank()) << st;
  open_unit(path("scratch.bin"), io::OpenStatus::new_file, io::Form::unformatted,
            io::Access::sequential, 0, scratch);
  open_unit(path("kept.bin"), io::OpenStatus::new_file, io::Form::unformatted,
            io::Access::sequential, 0, kept);
  ASSERT_EQ(write_int_record(5, scratch), 0);
  ASSERT_EQ(write_int_record(6, kept), 0);
  EXPECT_EQ(exit_code_of([] { process_exit(1); }), 1);
  EXPECT_FALSE(std::filesystem::exists(path("scratch.bin")));
  EXPECT_EQ(file_bytes(path("kept.bin")), framed(le32(6)));
}

}  // namespace
}  // namespace morvick
