// The record-mode writer: sequential records as the Header Array writer's
// FULL storage with a prefix of the caller's, and direct-access records.
#include "datafiles/record_mode_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_readers.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::box;
using test::dims;
using test::I7;
using test::int_at;
using test::kOnes;
using test::numbered;
using test::parse_real;
using test::RealRecords;

class RecordModeWriter : public test::RealArrayTest {
 protected:
  // A direct-access file of records of `bytes` bytes on a new unit.
  int32_t open_direct(const std::string& name, int32_t bytes) {
    std::filesystem::remove(path(name));
    const int32_t unit = new_unit();
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    how.access = io::Access::direct;
    how.record_length = bytes;
    EXPECT_EQ(io::open(unit, path(name).string(), how), 0);
    return unit;
  }
  std::string record(int32_t unit, int64_t rec, std::size_t bytes) {
    std::string s(bytes, '\0');
    EXPECT_EQ(io::read_direct(unit, rec, io::InBytes(reinterpret_cast<std::byte*>(s.data()), bytes)), 0);
    return s;
  }
};

TEST_F(RecordModeWriter, DirectRecords) {
  // 3 x 2 values: the size record at REC and one chunk record after it.
  const std::vector<float> v = numbered(6);
  const int32_t unit = open_direct("a.dir", 4 * 8000);
  Status st;
  WR7RM(unit, "dir", "", 11, dims({3, 2}), v, kOnes, dims({3, 2}), 8000, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(record(unit, 11, 36), test::ints({2, 7, 3, 2, 1, 1, 1, 1, 1}));
  EXPECT_EQ(record(unit, 12, 84),
            test::ints({1, 1, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) + test::reals(v));

  // 20000 values in chunks of 7980: three chunk records, T = 4.
  const std::vector<float> w = numbered(20000);
  WR7RM(unit, "dir", "", 1, dims({20000}), w, kOnes, dims({20000}), 8000, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(int_at(record(unit, 1, 4), 0), 4);
  const std::vector<std::array<int32_t, 2>> runs = {{1, 7980}, {7981, 15960}, {15961, 20000}};
  for (int32_t k = 0; k < 3; ++k) {
    const std::string r = record(unit, 2 + k, 12);
    EXPECT_EQ(int_at(r, 0), 3 - k);
    EXPECT_EQ(int_at(r, 4), runs[static_cast<std::size_t>(k)][0]);
    EXPECT_EQ(int_at(r, 8), runs[static_cast<std::size_t>(k)][1]);
  }
  // Read back by the record-mode reader, window inside a larger array.
  std::vector<float> a(20010, -9.0f);
  int32_t recno = 1;
  I7 got{};
  RD7RM(unit, "dir", "", recno, dims({20010}), a, dims({6}), got, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(recno, 5);
  EXPECT_EQ(got, dims({20000}));
  EXPECT_EQ(std::vector<float>(a.begin() + 5, a.begin() + 20005), w);
  EXPECT_EQ(a[4], -9.0f);
  close(unit);
}

TEST_F(RecordModeWriter, SequentialRecordsAreFullStorage) {
  // A header and a description, then WR7RM's records with 4 blanks: the
  // finders read them as FULL storage.
  const I7 n = I7{1, 1, 1, 1, 1, 1, 12000};
  const std::vector<float> v = numbered(12000);
  std::filesystem::remove(path("s.har"));
  const int32_t unit = create("s.har");
  Status st;
  int32_t version = 0;
  WRITER2HA7(unit, "ABCD", "RL", "FULL", test::pad("From WR7RM", 70), 7, n, 0, 0, 1, 1, 1,
             version, st);
  ASSERT_FALSE(st.failed()) << st;
  WR7RM(unit, "seq", "    ", 0, n, v, kOnes, n, 8000, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  const auto p = test::payloads(test::file_bytes(path("s.har")));
  const RealRecords r = parse_real(p, "FULL");
  EXPECT_EQ(r.size_krec, 5);
  ASSERT_EQ(r.chunks.size(), 2u);
  EXPECT_EQ(r.chunks[0].pairs, box({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7996}));
  EXPECT_EQ(r.chunks[1].val_krec, 1);

  std::vector<float> a(12000, 0.0f);
  std::string long_name(70, ' ');
  std::vector<float> work(1);
  const int32_t in = open_old("s.har");
  FGTR7C(in, "ABCD", a, n, kOnes, n, false, long_name, 1, work, 1, st);
  ASSERT_FALSE(st.failed()) << st;
  close(in);
  EXPECT_EQ(a, v);
  EXPECT_EQ(long_name, test::pad("From WR7RM", 70));

  // Another prefix: every record begins with it.
  const int32_t u2 = create("p.bin", false);
  WR7RM(u2, "seq", "PREFIX", 0, dims({3}), v, kOnes, dims({3}), 8000, st);
  ASSERT_FALSE(st.failed()) << st;
  close(u2);
  const auto q = test::payloads(test::file_bytes(path("p.bin")));
  ASSERT_EQ(q.size(), 3u);
  for (const std::string& rec : q) EXPECT_EQ(rec.substr(0, 6), "PREFIX");
  std::vector<float> b(3);
  int32_t recno = 0;
  I7 got{};
  const int32_t u3 = open_old("p.bin", false);
  RD7RM(u3, "seq", "PREFIX", recno, dims({3}), b, kOnes, got, st);
  ASSERT_FALSE(st.failed()) << st;
  close(u3);
  EXPECT_EQ(b, std::vector<float>(v.begin(), v.begin() + 3));
}

TEST_F(RecordModeWriter, Refusals) {
  const std::vector<float> v = numbered(6);
  Status st;
  WR7RM(0, "xyz", "", 1, dims({6}), v, kOnes, dims({6}), 8000, st);
  EXPECT_EQ(text(st), "E-Unexpected access type");
  EXPECT_FALSE(internal_error());
  st.clear();
  WR7RM(0, "dir", "", 1, dims({6}), v, kOnes, dims({6}), 20, st);
  EXPECT_EQ(text(st), "E-MMRECL too small");
  EXPECT_TRUE(internal_error());
  // A record longer than the file's records is a write failure.
  const int32_t unit = open_direct("short.dir", 40);
  st.clear();
  WR7RM(unit, "dir", "", 1, dims({6}), v, kOnes, dims({6}), 8000, st);
  close(unit);
  EXPECT_EQ(text(st), "E-WRITE ERROR");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Writing to record number 2."));
}

}  // namespace
}  // namespace morvick
