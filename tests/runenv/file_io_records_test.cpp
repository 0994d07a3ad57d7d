// Several records in one call: written, the same bytes as one record after
// another, whether they go through the unit's buffer or straight to the
// file; read straight into place, the same records as read one by one, and
// a record that is not as expected (damaged, cut short, another length)
// left to the ordinary read, which tells why.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runenv/file_io.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

constexpr int32_t kRecordsUnit = 51;

std::string records_file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileIoRecords : public test::MorvickTest {
 protected:
  // Writes `records` records of `values` floats each (record r holds r, r +
  // 1, ...) after a small leading record, either in one call or one by
  // one, through a unit buffer of `buffer` bytes; returns the file.
  std::string write(const char* name, bool together, int records, int values, std::size_t buffer,
                    int64_t expected = 0) {
    const auto p = temp_dir() / name;
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    how.buffer_bytes = buffer;
    EXPECT_EQ(io::open(kRecordsUnit, p.string(), how), 0);
    const int32_t lead = 7;
    EXPECT_EQ(io::write_record(kRecordsUnit, {io::bytes_of(lead)}), 0);
    if (expected > 0) io::expect_bytes(kRecordsUnit, expected);
    std::vector<std::vector<float>> data(static_cast<std::size_t>(records));
    std::vector<int32_t> numbers(static_cast<std::size_t>(records));
    std::vector<std::array<io::OutBytes, 3>> items(static_cast<std::size_t>(records));
    std::vector<std::span<const io::OutBytes>> list;
    for (int r = 0; r < records; ++r) {
      auto& v = data[static_cast<std::size_t>(r)];
      for (int k = 0; k < values; ++k) v.push_back(static_cast<float>(r + k));
      numbers[static_cast<std::size_t>(r)] = r;
      items[static_cast<std::size_t>(r)] = {io::bytes_of(std::string_view("    ")),
                                            io::bytes_of(numbers[static_cast<std::size_t>(r)]),
                                            io::bytes_of(std::span<const float>(v))};
      list.push_back(items[static_cast<std::size_t>(r)]);
    }
    if (together) {
      EXPECT_EQ(io::write_records(kRecordsUnit, list), 0);
    } else {
      for (const auto& rec : list) EXPECT_EQ(io::write_record(kRecordsUnit, rec), 0);
    }
    EXPECT_EQ(io::close(kRecordsUnit), 0);
    return records_file_bytes(p);
  }
};

TEST_F(FileIoRecords, SameBytesAsOneRecordAfterAnother) {
  struct Case {
    const char* name;
    int records;
    int values;
    std::size_t buffer;
  };
  // Small lists go through the buffer; large ones (half the buffer or
  // more) straight to the file, the buffered leading record first.
  for (const Case& c : {Case{"small", 3, 5, std::size_t{1} << 20},
                        Case{"just under half the buffer", 16, 8187, std::size_t{1} << 20},
                        Case{"half the buffer", 16, 8188, std::size_t{1} << 20},
                        Case{"large", 40, 8000, std::size_t{1} << 20},
                        Case{"large with a small buffer", 300, 50, 4096}}) {
    SCOPED_TRACE(c.name);
    const std::string one_by_one = write("a.bin", false, c.records, c.values, c.buffer);
    const std::string together = write("b.bin", true, c.records, c.values, c.buffer);
    EXPECT_EQ(together, one_by_one);
    EXPECT_EQ(together.size(), 12u + static_cast<std::size_t>(c.records) *
                                         (16u + 4u * static_cast<std::size_t>(c.values)));
    std::filesystem::remove(temp_dir() / "a.bin");
    std::filesystem::remove(temp_dir() / "b.bin");
  }
}

TEST_F(FileIoRecords, BytesAnnouncedAheadLeaveTheFileAsItWouldBe) {
  // The room announced (more or less than what follows) changes neither
  // the bytes nor the size of the file.
  const std::string plain = write("p.bin", true, 40, 8000, std::size_t{1} << 20);
  for (const int64_t announced : {int64_t{1} << 20, int64_t{8} << 20}) {
    SCOPED_TRACE(announced);
    EXPECT_EQ(write("h.bin", true, 40, 8000, std::size_t{1} << 20, announced), plain);
    EXPECT_EQ(std::filesystem::file_size(temp_dir() / "h.bin"), plain.size());
    std::filesystem::remove(temp_dir() / "h.bin");
  }
}

TEST_F(FileIoRecords, WrittenInTheMiddleTheyEndTheFile) {
  // After a backspace the records written replace the rest of the file.
  const auto p = temp_dir() / "m.bin";
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  how.buffer_bytes = 4096;
  ASSERT_EQ(io::open(kRecordsUnit, p.string(), how), 0);
  const int32_t a = 1, b = 2;
  ASSERT_EQ(io::write_record(kRecordsUnit, {io::bytes_of(a)}), 0);
  ASSERT_EQ(io::write_record(kRecordsUnit, {io::bytes_of(b)}), 0);
  ASSERT_EQ(io::backspace(kRecordsUnit), 0);
  std::vector<float> big(3000, 1.5f);
  const std::array<io::OutBytes, 1> one{io::bytes_of(std::span<const float>(big))};
  const std::vector<std::span<const io::OutBytes>> list{one, one};
  ASSERT_EQ(io::write_records(kRecordsUnit, list), 0);
  ASSERT_EQ(io::rewind(kRecordsUnit), 0);
  int32_t first = 0;
  ASSERT_EQ(io::read_record(kRecordsUnit, {io::bytes_into(first)}), 0);
  EXPECT_EQ(first, 1);
  int64_t length = 0;
  ASSERT_EQ(io::peek_record_length(kRecordsUnit, length), 0);
  EXPECT_EQ(length, 12000);
  ASSERT_EQ(io::skip_record(kRecordsUnit), 0);
  ASSERT_EQ(io::skip_record(kRecordsUnit), 0);
  EXPECT_EQ(io::skip_record(kRecordsUnit), io::kEndOfFile);
  ASSERT_EQ(io::close(kRecordsUnit), 0);
  EXPECT_EQ(records_file_bytes(p).size(), 12u + 2u * 12008u);
}

// A file of a small leading record and `count` records of a 4-byte number
// and `values` floats each (record r: number r, values r + k / 8).
class ReadIntoPlace : public test::MorvickTest {
 protected:
  static constexpr int kValues = 300;
  std::string make(int count) {
    std::string bytes;
    auto frame = [&](const std::string& payload) {
      const auto n = static_cast<int32_t>(payload.size());
      bytes.append(reinterpret_cast<const char*>(&n), 4);
      bytes += payload;
      bytes.append(reinterpret_cast<const char*>(&n), 4);
    };
    frame("lead");
    for (int r = 0; r < count; ++r) {
      std::string payload(4 + 4 * kValues, '\0');
      const int32_t number = r;
      std::memcpy(payload.data(), &number, 4);
      for (int k = 0; k < kValues; ++k) {
        const float v = static_cast<float>(r) + static_cast<float>(k) / 8;
        std::memcpy(payload.data() + 4 + 4 * k, &v, 4);
      }
      frame(payload);
    }
    return bytes;
  }
  // Offset of the leading length of record r (0 the leading record).
  static std::size_t record_at(int r) { return r == 0 ? 0 : 12 + (r - 1) * (12 + 4 * kValues); }
  static void put_int(std::string& bytes, std::size_t at, int32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
  }
  void open(const std::string& bytes, std::size_t buffer) {
    const auto p = temp_dir() / "into.bin";
    {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    io::OpenRequest how;
    how.status = io::OpenStatus::old_file;
    how.form = io::Form::unformatted;
    how.buffer_bytes = buffer;
    ASSERT_EQ(io::open(kRecordsUnit, p.string(), how), 0);
  }
  // Reads the leading record, then asks for `count` records straight into
  // place (record r expected `extra[r]` bytes longer than it is).
  std::size_t read_ahead(int count, std::vector<int32_t>& numbers,
                         std::vector<std::vector<float>>& values,
                         const std::vector<int>& extra = {}) {
    char lead[4];
    EXPECT_EQ(io::read_record(kRecordsUnit, {io::bytes_into(lead)}), 0);
    numbers.assign(static_cast<std::size_t>(count), -1);
    values.assign(static_cast<std::size_t>(count), std::vector<float>(kValues + 4, -1.0f));
    std::vector<std::array<io::InBytes, 2>> items(static_cast<std::size_t>(count));
    std::vector<std::span<const io::InBytes>> records;
    for (std::size_t r = 0; r < items.size(); ++r) {
      const std::size_t more = r < extra.size() ? static_cast<std::size_t>(extra[r]) / 4 : 0;
      items[r] = {io::bytes_into(numbers[r]),
                  io::bytes_into(std::span(values[r]).first(kValues + more))};
      records.push_back(items[r]);
    }
    std::size_t intact = 99;
    EXPECT_EQ(io::read_records_into(kRecordsUnit, records, intact), 0);
    return intact;
  }
  // Record r as read_record reads it: its number (or the I/O status).
  int32_t next_number(int32_t& number) {
    return io::read_record(kRecordsUnit, {io::bytes_into(number)});
  }
};

TEST_F(ReadIntoPlace, RecordsArriveWhereTheirItemsSay) {
  // Buffers larger and smaller than a record, so that some of the records
  // are partly or wholly in the unit's buffer already.
  for (std::size_t buffer : {io::kBufferBytes, std::size_t{4096}, std::size_t{700}, std::size_t{16}}) {
    SCOPED_TRACE(buffer);
    open(make(20), buffer);
    std::vector<int32_t> numbers;
    std::vector<std::vector<float>> values;
    EXPECT_EQ(read_ahead(15, numbers, values), 15u);
    for (int r = 0; r < 15; ++r) {
      const auto& v = values[static_cast<std::size_t>(r)];
      EXPECT_EQ(numbers[static_cast<std::size_t>(r)], r);
      EXPECT_EQ(v[0], static_cast<float>(r));
      EXPECT_EQ(v[kValues - 1], static_cast<float>(r) + static_cast<float>(kValues - 1) / 8);
      EXPECT_EQ(v[kValues], -1.0f);  // nothing beyond the items
    }
    int32_t number = -1;
    ASSERT_EQ(next_number(number), 0);  // the position is after the 15
    EXPECT_EQ(number, 15);
    ASSERT_EQ(io::backspace(kRecordsUnit), 0);
    ASSERT_EQ(io::backspace(kRecordsUnit), 0);
    ASSERT_EQ(next_number(number), 0);
    EXPECT_EQ(number, 14);
    // Asking for more records than the file holds reads those it holds.
    std::vector<std::span<const io::InBytes>> more;
    std::vector<std::array<io::InBytes, 2>> items(10);
    std::vector<std::vector<float>> v(10, std::vector<float>(kValues));
    std::vector<int32_t> n(10);
    for (std::size_t r = 0; r < 10; ++r) {
      items[r] = {io::bytes_into(n[r]), io::bytes_into(std::span(v[r]))};
      more.push_back(items[r]);
    }
    std::size_t intact = 0;
    ASSERT_EQ(io::read_records_into(kRecordsUnit, more, intact), 0);
    EXPECT_EQ(intact, 5u);
    EXPECT_EQ(n[4], 19);
    EXPECT_EQ(next_number(number), io::kEndOfFile);
    EXPECT_EQ(io::read_records_into(kRecordsUnit, more, intact), io::kEndOfFile);
    EXPECT_EQ(intact, 0u);
    ASSERT_EQ(io::close(kRecordsUnit), 0);
  }
}

TEST_F(ReadIntoPlace, ARecordNotAsExpectedIsLeftToTheOrdinaryRead) {
  struct Case {
    const char* name;
    int record;          // 1-based record that is not as expected
    std::size_t offset;  // from its leading length; SIZE_MAX: none changed
    int32_t value;
    bool cut;            // the file ends inside the record instead
    int extra;           // the caller expects it this many bytes longer
    int32_t iostat;      // what read_record then says of it
  };
  constexpr std::size_t kTrail = 8 + 4 * kValues;
  const Case cases[] = {
      {"trailing length differs", 4, kTrail, 7, false, 0, io::kLengthMismatch},
      {"leading length differs", 4, 0, 4 + 4 * kValues - 4, false, 0, io::kLengthMismatch},
      {"leading length beyond the file", 4, 0, 1 << 30, false, 0, io::kBadLengthField},
      {"negative length", 4, 0, -4, false, 0, io::kBadLengthField},
      {"file cut inside the record", 4, 0, 0, true, 0, io::kBadLengthField},
      {"another length than expected", 4, SIZE_MAX, 0, false, 8, 0},
  };
  for (std::size_t buffer : {io::kBufferBytes, std::size_t{2000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with a buffer of " + std::to_string(buffer));
      std::string bytes = make(8);
      const std::size_t at = record_at(c.record);
      if (c.cut) {
        bytes.resize(at + 100);
      } else if (c.offset != SIZE_MAX) {
        put_int(bytes, at + c.offset, c.value);
      }
      open(bytes, buffer);
      std::vector<int32_t> numbers;
      std::vector<std::vector<float>> values;
      std::vector<int> extra(8, 0);
      extra[static_cast<std::size_t>(c.record - 1)] = c.extra;
      // The records before it are read whole and in place.
      EXPECT_EQ(read_ahead(8, numbers, values, extra), static_cast<std::size_t>(c.record - 1));
      EXPECT_EQ(numbers[static_cast<std::size_t>(c.record - 2)], c.record - 2);
      EXPECT_EQ(values[static_cast<std::size_t>(c.record - 2)][kValues - 1],
                static_cast<float>(c.record - 2) + static_cast<float>(kValues - 1) / 8);
      // The position is at it: the ordinary read meets what is wrong.
      int32_t number = -1;
      EXPECT_EQ(next_number(number), c.iostat);
      if (c.iostat == 0) {
        EXPECT_EQ(number, c.record - 1);
      }
      ASSERT_EQ(io::close(kRecordsUnit), 0);
    }
  }
}

// The unit's file read at offsets by several threads at once: each gets
// its records as read_records_into would, a damaged one ends its intact
// ones, and the unit then goes on from the record it is moved to.
TEST_F(ReadIntoPlace, SharedFileReadsAtOffsetsFromSeveralThreads) {
  std::string bytes = make(40);
  put_int(bytes, record_at(25) + 8 + 4 * kValues, 5);  // record 25's trailing length
  open(bytes, 700);
  char lead[4];
  ASSERT_EQ(io::read_record(kRecordsUnit, {io::bytes_into(lead)}), 0);  // the buffer holds more
  io::SharedFile file;
  int64_t position = -1;
  ASSERT_EQ(io::share_file(kRecordsUnit, file, position), 0);
  EXPECT_EQ(position, static_cast<int64_t>(record_at(1)));
  // Four threads: records 1-10, 11-20, 21-30 (the damaged one among
  // them) and 31-41 (one more than the file holds).
  struct Part {
    std::vector<int32_t> numbers = std::vector<int32_t>(11, -1);
    std::vector<std::vector<float>> values =
        std::vector<std::vector<float>>(11, std::vector<float>(kValues));
    std::vector<std::array<io::InBytes, 2>> items = std::vector<std::array<io::InBytes, 2>>(11);
    std::vector<std::span<const io::InBytes>> records;
    std::size_t intact = 99;
    int64_t end = 0;
    int32_t iostat = -9;
  };
  std::vector<Part> parts(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < parts.size(); ++t) {
    Part& part = parts[t];
    for (std::size_t r = 0; r < (t == 3 ? 11u : 10u); ++r) {
      part.items[r] = {io::bytes_into(part.numbers[r]), io::bytes_into(std::span(part.values[r]))};
      part.records.push_back(part.items[r]);
    }
    const auto offset = static_cast<int64_t>(record_at(static_cast<int>(10 * t) + 1));
    threads.emplace_back([&part, file, offset] {
      part.iostat = file.read(offset, part.records, part.intact, part.end);
    });
  }
  for (std::thread& t : threads) t.join();
  const std::size_t want_intact[] = {10, 10, 4, 10};
  const int64_t want_end[] = {static_cast<int64_t>(record_at(11)),
                              static_cast<int64_t>(record_at(21)),
                              static_cast<int64_t>(record_at(25)),
                              static_cast<int64_t>(bytes.size())};
  for (std::size_t t = 0; t < parts.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(parts[t].iostat, 0);
    EXPECT_EQ(parts[t].intact, want_intact[t]);
    EXPECT_EQ(parts[t].end, want_end[t]);
    for (std::size_t r = 0; r < want_intact[t]; ++r) {
      EXPECT_EQ(parts[t].numbers[r], static_cast<int32_t>(10 * t + r));
      EXPECT_EQ(parts[t].values[r][kValues - 1],
                static_cast<float>(10 * t + r) + static_cast<float>(kValues - 1) / 8);
    }
  }
  // The unit reads on from where it is moved to.
  ASSERT_EQ(io::seek_record(kRecordsUnit, static_cast<int64_t>(record_at(24))), 0);
  int32_t number = -1;
  ASSERT_EQ(next_number(number), 0);
  EXPECT_EQ(number, 23);
  EXPECT_EQ(next_number(number), io::kLengthMismatch);
  ASSERT_EQ(io::seek_record(kRecordsUnit, static_cast<int64_t>(record_at(40))), 0);
  ASSERT_EQ(next_number(number), 0);
  EXPECT_EQ(number, 39);
  EXPECT_EQ(next_number(number), io::kEndOfFile);
  // Refused after the end of the file was met, and beyond the file.
  EXPECT_EQ(io::share_file(kRecordsUnit, file, position), io::kWrongAccess);
  EXPECT_EQ(io::seek_record(kRecordsUnit, static_cast<int64_t>(bytes.size()) + 1), io::kWrongAccess);
  ASSERT_EQ(io::close(kRecordsUnit), 0);
}

}  // namespace
}  // namespace morvick
