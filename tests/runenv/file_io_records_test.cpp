// Several records written in one call: the same bytes as one record after
// another, whether they go through the unit's buffer or straight to the
// file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

constexpr int32_t kUnit = 51;

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileIoRecords : public test::MorvickTest {
 protected:
  // Writes `records` records of `values` floats each (record r holds r, r +
  // 1, ...) after a small leading record, either in one call or one by
  // one, through a unit buffer of `buffer` bytes; returns the file.
  std::string write(const char* name, bool together, int records, int values, std::size_t buffer) {
    const auto p = temp_dir() / name;
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    how.buffer_bytes = buffer;
    EXPECT_EQ(io::open(kUnit, p.string(), how), 0);
    const int32_t lead = 7;
    EXPECT_EQ(io::write_record(kUnit, {io::bytes_of(lead)}), 0);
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
      EXPECT_EQ(io::write_records(kUnit, list), 0);
    } else {
      for (const auto& rec : list) EXPECT_EQ(io::write_record(kUnit, rec), 0);
    }
    EXPECT_EQ(io::close(kUnit), 0);
    return file_bytes(p);
  }
};

TEST_F(FileIoRecords, SameBytesAsOneRecordAfterAnother) {
  struct Case {
    const char* name;
    int records;
    int values;
    std::size_t buffer;
  };
  // Small lists go through the buffer; large ones (more than the buffer
  // holds) straight to the file, the buffered leading record first.
  for (const Case& c : {Case{"small", 3, 5, std::size_t{1} << 20},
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

TEST_F(FileIoRecords, WrittenInTheMiddleTheyEndTheFile) {
  // After a backspace the records written replace the rest of the file.
  const auto p = temp_dir() / "m.bin";
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  how.buffer_bytes = 4096;
  ASSERT_EQ(io::open(kUnit, p.string(), how), 0);
  const int32_t a = 1, b = 2;
  ASSERT_EQ(io::write_record(kUnit, {io::bytes_of(a)}), 0);
  ASSERT_EQ(io::write_record(kUnit, {io::bytes_of(b)}), 0);
  ASSERT_EQ(io::backspace(kUnit), 0);
  std::vector<float> big(3000, 1.5f);
  const std::array<io::OutBytes, 1> one{io::bytes_of(std::span<const float>(big))};
  const std::vector<std::span<const io::OutBytes>> list{one, one};
  ASSERT_EQ(io::write_records(kUnit, list), 0);
  ASSERT_EQ(io::rewind(kUnit), 0);
  int32_t first = 0;
  ASSERT_EQ(io::read_record(kUnit, {io::bytes_into(first)}), 0);
  EXPECT_EQ(first, 1);
  int64_t length = 0;
  ASSERT_EQ(io::peek_record_length(kUnit, length), 0);
  EXPECT_EQ(length, 12000);
  ASSERT_EQ(io::skip_record(kUnit), 0);
  ASSERT_EQ(io::skip_record(kUnit), 0);
  EXPECT_EQ(io::skip_record(kUnit), io::kEndOfFile);
  ASSERT_EQ(io::close(kUnit), 0);
  EXPECT_EQ(file_bytes(p).size(), 12u + 2u * 12008u);
}

}  // namespace
}  // namespace morvick
