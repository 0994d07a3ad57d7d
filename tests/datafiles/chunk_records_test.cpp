// One-dimensional chunk records, SKAR and SKARB.
#include "datafiles/chunk_records.h"

#include <numeric>
#include <vector>

#include "datafiles/skip_arrays.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"

namespace morvick {
namespace {

using test::framed;
using test::le32;

// Fixture for the chunk tests. Most of them write arrays with the WR1 routines or frame records by
// hand, then check the bytes, the record lengths or what the readers store.
class ChunkRecords : public test::BinaryFileTest {
 protected:
  // Gives 0.5, 1, 1.5 and so on: each position has its own value, and halves of small integers are
  // exact in a float, so results can be compared with ==.
  std::vector<float> ramp(int32_t n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i + 1);
    return v;
  }
  // Receives the lead of each record in the B form reads. It has the length of the lead, 4; SKARB,
  // for one, refuses a buffer of another length.
  std::string work = std::string(4, ' ');
};

TEST_F(ChunkRecords, RecordsCountDownAndHoldTheirCapacity) {
  struct Case {
    int32_t count;
    std::vector<int64_t> payloads;  // "B" form reals with the limit 8000
  };
  // In the B form, 4 is taken off the limit, so a record holds 8000 - 4 = 7996 values after its 16
  // bytes of lead and counters. 7996 values fill one record exactly, one more starts a second of
  // 16 + 4 = 20 bytes, and an empty array still gets one record of 16.
  const Case cases[] = {
      {0, {16}},
      {1, {20}},
      {7996, {16 + 4 * 7996}},
      {7997, {16 + 4 * 7996, 20}},
      {3 * 7996, {16 + 4 * 7996, 16 + 4 * 7996, 16 + 4 * 7996}},
  };
  for (const Case& c : cases) {
    // For a count of 0 the array still has one value, so that case shows that the count, not the
    // array's size, decides what is written.
    const std::vector<float> values = ramp(std::max(c.count, 1));
    const int32_t unit = create("r.bin");
    Status st;
    WR1R1B(unit, static_cast<int32_t>(values.size()), values, 1, c.count, 8000, "    ", st);
    ASSERT_FALSE(st.failed()) << c.count;
    close(unit);
    EXPECT_EQ(record_lengths("r.bin"), c.payloads) << c.count;
    // The counters: KREC falls to 1, TOTAL is the same in every record.
    const int32_t in = open_old("r.bin");
    int32_t expect_krec = static_cast<int32_t>(c.payloads.size());
    for (std::size_t r = 0; r < c.payloads.size(); ++r, --expect_krec) {
      char lead[4];
      int32_t krec = 0, total = 0, n = 0;
      // Only the first 16 bytes are asked for. The values after them are passed over, and the next
      // read starts at the next record.
      ASSERT_EQ(io::read_record(in, {io::bytes_into(lead), io::bytes_into(krec),
                                     io::bytes_into(total), io::bytes_into(n)}),
                0);
      EXPECT_EQ(std::string(lead, 4), "    ");
      EXPECT_EQ(krec, expect_krec);
      EXPECT_EQ(total, c.count);
      EXPECT_EQ(n, (c.payloads[r] - 16) / 4);
    }
    close(in);
    // The next case creates a file of the same name, so this one is removed first.
    std::filesystem::remove(path("r.bin"));
  }
}

TEST_F(ChunkRecords, ExactBytesOfEachForm) {
  const int32_t unit = create("f.bin");
  Status st;
  const std::vector<int32_t> ints = {7, 8, 9};
  // Start 2 and count 2 pick the values 8 and 9. The limit 5 less 4 leaves room for one value, so
  // each gets its own record, with the counter falling from 2 to 1 and the lead "AB  " repeated in
  // both.
  WR1I1B(unit, 3, ints, 2, 2, 5, "AB  ", st);  // capacity 1: two records
  WR1I1(unit, 3, ints, 1, 0, 8000, st);         // empty: one record 1 0 0
  TextArray names(2, 3);
  names.assign(0, "ab");
  names.assign(1, "cde");
  WR1C1(unit, 2, names, 1, 2, 9, st);  // (9 - 3) / 3 = 2 strings a record
  ASSERT_FALSE(st.failed());
  close(unit);
  // The forms without B have no lead, so their records begin with the counters. The names are 3
  // wide, which is why "ab" goes out with a blank before "cde".
  const std::string want = framed("AB  " + le32(2) + le32(2) + le32(1) + le32(8)) +
                           framed("AB  " + le32(1) + le32(2) + le32(1) + le32(9)) +
                           framed(le32(1) + le32(0) + le32(0)) +
                           framed(le32(1) + le32(2) + le32(2) + "ab cde");
  EXPECT_EQ(test::file_bytes(path("f.bin")), want);
}

TEST_F(ChunkRecords, StringCapacityOfBothForms) {
  // Strings of 12 characters with the limit 30000: 2499 a record either way.
  TextArray names(2500, 12);
  for (std::size_t i = 0; i < names.size(); ++i) names.assign(i, "name" + std::to_string(i));
  const int32_t unit = create("s.bin");
  Status st;
  // For WR1C1, (30000 - 3) / 12 is 2499.75, rounded down to 2499. The lead of the B form makes its
  // record 4 bytes longer, 30004 in all, without costing a string, so the limit is not a bound on
  // the record's bytes.
  WR1C1B(unit, 2500, names, 1, 2500, 30000, "    ", st);
  WR1C1(unit, 2500, names, 1, 2500, 30000, st);
  ASSERT_FALSE(st.failed());
  close(unit);
  EXPECT_EQ(record_lengths("s.bin"),
            (std::vector<int64_t>{16 + 12 * 2499, 16 + 12, 12 + 12 * 2499, 12 + 12}));
  const int32_t in = open_old("s.bin");
  TextArray back(2500, 12), back2(2500, 12);
  int32_t count = 0;
  // The two arrays are read in the order written, each with the reader of its own form: one
  // expects a lead before the counters and the other does not, so they cannot be exchanged.
  R1C1BD(in, 2500, "MMEL", back, 1, count, "    ", work, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(count, 2500);
  RD1C1(in, 2500, back2, 1, count, st);
  ASSERT_FALSE(st.failed());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(back[i], names[i]);
    ASSERT_EQ(back2[i], names[i]);
  }
  close(in);
}

TEST_F(ChunkRecords, ArraysBackToBackAndSkipped) {
  const std::vector<float> a = ramp(20000);
  const std::vector<int32_t> b = {5, 6, 7};
  const int32_t unit = create("two.bin");
  Status st;
  WR1R1(unit, 20000, a, 1, 20000, 8000, st);
  WR1I1(unit, 3, b, 1, 3, 8000, st);
  WR1R1(unit, 20000, a, 101, 50, 8000, st);
  ASSERT_FALSE(st.failed());
  // The unit is rewound, not reopened, and the arrays are then read one after another. Each reader
  // must stop exactly after the last record of its array, or the next would begin in the wrong
  // place.
  ASSERT_EQ(io::rewind(unit), 0);
  std::vector<float> got(20000, -1.0f);
  int32_t count = 0;
  RD1R1(unit, 20000, got, 1, count, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(got, a);
  std::vector<int32_t> ints(10, -1);
  // Position 4 is index 3, so the three values land in indexes 3 to 5. The -1 around them shows
  // that nothing else is stored, although the array has room for more.
  RD1I1(unit, 10, ints, 4, count, st);  // from position 4
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ints, (std::vector<int32_t>{-1, -1, -1, 5, 6, 7, -1, -1, -1, -1}));
  // SKAR 1 from the start skips exactly the first array (three records).
  ASSERT_EQ(io::rewind(unit), 0);
  // Two arrays are passed over here, the three records of the first and the single record of the
  // second. The read then finds the third array, 50 values taken from position 101 of a, hence
  // a[100].
  SKAR(unit, 2, st);
  ASSERT_FALSE(st.failed());
  RD1R1(unit, 20000, got, 1, count, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(count, 50);
  EXPECT_EQ(got[0], a[100]);
  close(unit);
}

TEST_F(ChunkRecords, EmptyArrayTouchesNothing) {
  const int32_t unit = create("e.bin");
  Status st;
  const std::vector<float> none;
  // Start 1 lies beyond a dimension of 0, yet the call is accepted because nothing is to be
  // written. The file gets one record with a total of 0.
  WR1R1B(unit, 0, none, 1, 0, 8000, "    ", st);
  ASSERT_FALSE(st.failed());
  ASSERT_EQ(io::rewind(unit), 0);
  std::vector<float> got(3, 9.0f);
  // Set to -1 so that the 0 expected below can only come from the reader.
  int32_t count = -1;
  R1R1BD(unit, 3, "MMSHK", got, 2, count, "    ", work, st);
  ASSERT_FALSE(st.failed());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(got, std::vector<float>(3, 9.0f));
  close(unit);
}

TEST_F(ChunkRecords, TooSmallArrayFailsAfterTheFirstRecordStoringNothingBeyondIt) {
  // 10 values in records of 4 (limit 8); the reader has room for 6 from
  // position 2, guarded by a canary beyond its declared size.
  const std::vector<float> values = ramp(10);
  const int32_t unit = create("big.bin");
  Status st;
  WR1R1B(unit, 10, values, 1, 10, 8, "    ", st);
  // Without a lead the limit loses 3, not 4, so 7 gives the same 4 values a record that 8 gives
  // the B form above.
  WR1I1(unit, 10, std::vector<int32_t>(10, 3), 1, 10, 7, st);
  ASSERT_FALSE(st.failed());
  close(unit);
  {
    const int32_t in = open_old("big.bin");
    std::vector<float> got(8, -1.0f);
    int32_t count = 0;
    const auto code = exit_code_of([&] {
      // The total, 10, is known once the first record is in, and the room is 7 - 2 + 1 = 6. Those
      // first 4 values fit and are stored before the read is refused. The span covers 7 of the 8
      // floats, so the last one is the canary.
      R1R1BD(in, 7, "MMSHK", std::span(got).first(7), 2, count, "    ", work, st);
    });
    EXPECT_FALSE(code.has_value());
    EXPECT_EQ(st, "E-Parameter value problem");
    EXPECT_TRUE(test::has_line(terminal_lines(), "  (Parameter problem with 'MMSHK'.)"));
    // The count is the total on the file even though the read failed, so it tells how much room
    // was needed.
    EXPECT_EQ(count, 10);
    // The first record (4 values) went to positions 2..5; nothing else.
    EXPECT_EQ(got, (std::vector<float>{-1, 0.5f, 1, 1.5f, 2, -1, -1, -1}));
    EXPECT_EQ(qxbas1().internal_error, 1);
    close(in);
  }
  st.clear();
  const int32_t in = open_old("big.bin");
  SKAR(in, 0, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  st.clear();
  std::string skip_work(4, ' ');
  // Passes over the array of reals. It finds its first record still ahead, so the refused SKAR
  // call before it cannot have moved the unit.
  SKARB(in, 1, "    ", skip_work, st);
  ASSERT_FALSE(st.failed());
  std::vector<int32_t> ints(11, -7);
  int32_t count = 0;
  // The 10 values do not fit in 9. This reader is given no name for the array, so the refusal is a
  // coded check and not a parameter message; again only the first record's 4 values are stored.
  RD1I1(in, 9, std::span(ints).first(9), 1, count, st);
  EXPECT_EQ(st, "E--TYPE: 3  POSITION: 240");
  EXPECT_EQ(ints, (std::vector<int32_t>{3, 3, 3, 3, -7, -7, -7, -7, -7, -7, -7}));
  close(in);
}

TEST_F(ChunkRecords, CodedChecksOfTheWriters) {
  const std::vector<float> v = ramp(5);
  struct Case {
    int32_t dim, start, count, limit;
    const char* status;
  };
  // In order: a start below 1; a start beyond the dimension; a negative count; a range that ends
  // at 3 + 4 - 1 = 6 in an array of 5; a limit of 4, which leaves no room for even one value after
  // the 4 taken off.
  const Case cases[] = {
      {5, 0, 1, 8000, "E--TYPE: 1  POSITION: 110"},
      {5, 6, 1, 8000, "E--TYPE: 1  POSITION: 120"},
      {5, 1, -1, 8000, "E--TYPE: 1  POSITION: 130"},
      {5, 3, 4, 8000, "E--TYPE: 1  POSITION: 140"},
      {5, 1, 5, 4, "E--TYPE: 1  POSITION: 150"},
  };
  const int32_t unit = create("w.bin");
  for (const Case& c : cases) {
    Status st;
    WR1R1B(unit, c.dim, v, c.start, c.count, c.limit, "    ", st);
    EXPECT_EQ(st, c.status) << c.start << " " << c.count;
  }
  close(unit);
  // Checked once after all five calls: none of them wrote anything before it was refused.
  EXPECT_EQ(test::file_bytes(path("w.bin")), "");
}

TEST_F(ChunkRecords, DamagedRunsAreCodedChecks) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
  };
  const std::string lead = "    ";
  // The counters are records left, total and values in this record. Each run breaks one rule: in
  // "krec" the first counter goes from 3 to 1, in "total" the total changes from 2 to 3, in
  // "short" the last record leaves one of 2 values undelivered, and in "end" the promised second
  // record is missing.
  const Case cases[] = {
      {"lead", framed("HDR " + le32(1) + le32(0) + le32(0)), "E--TYPE: 2  POSITION: 225"},
      {"negative n", framed(lead + le32(1) + le32(0) + le32(-1)), "E--TYPE: 1  POSITION: 210"},
      {"n over total", framed(lead + le32(1) + le32(1) + le32(2) + le32(0) + le32(0)),
       "E--TYPE: 1  POSITION: 220"},
      {"krec", framed(lead + le32(3) + le32(2) + le32(1) + le32(0)) +
                   framed(lead + le32(1) + le32(2) + le32(1) + le32(0)),
       "E--TYPE: 2  POSITION: 230"},
      {"total", framed(lead + le32(2) + le32(2) + le32(1) + le32(0)) +
                    framed(lead + le32(1) + le32(3) + le32(1) + le32(0)),
       "E--TYPE: 4  POSITION: 250"},
      {"short", framed(lead + le32(1) + le32(2) + le32(1) + le32(0)),
       "E--TYPE: 4  POSITION: 260"},
      {"end", framed(lead + le32(2) + le32(2) + le32(1) + le32(0)),
       "E--END OF FILE DURING READ"},
      // A record shorter than its counters say is a read error.
      {"cut", framed(lead + le32(1) + le32(2) + le32(2) + le32(0)), "E-Read error"},
      {"header", framed("ABCD"), "E-Read error"},
  };
  for (const Case& c : cases) {
    const int32_t unit = open_bytes(c.name, c.bytes);
    std::vector<int32_t> got(4, 0);
    int32_t count = 0;
    Status st;
    // The reader has to come back with a status; exit_code_of would hold a value if the call had
    // ended the program instead.
    const auto code = exit_code_of([&] { R1I1BD(unit, 4, "MMX", got, 1, count, lead, work, st); });
    EXPECT_FALSE(code.has_value());
    EXPECT_EQ(st, c.status) << c.name;
    close(unit);
  }
}

TEST_F(ChunkRecords, SkarbSkipsWholeArraysAndChecksThem) {
  // Arrays of 1, 4 and 2 records, then a marker record.
  const auto run = [&](std::initializer_list<int32_t> counts) {
    std::string bytes;
    // Only the lead and the first counter are real. The rest is filler, which is enough because
    // SKARB follows the arrays by the counter alone and does not look at totals or values.
    for (int32_t k : counts) bytes += framed("    " + le32(k) + "data");
    return bytes;
  };
  const std::string arrays = run({1}) + run({4, 3, 2, 1}) + run({2, 1});
  struct Case {
    const char* name;
    std::string bytes;
    int32_t n;
    const char* status;
    std::string next;  // the lead of the record after the skipped arrays
  };
  // An array must count down by one to 1. A wrong step before the last record is position 130, as
  // in 3, 1; a last record that is not 1 is position 140, as in 2, 2 or 3, 2, 0. A first counter
  // of 0 is refused at once.
  const Case cases[] = {
      {"one", run({1}) + framed("NEXT"), 1, "", "NEXT"},
      {"two", run({2, 1}) + framed("NEXT"), 1, "", "NEXT"},
      {"three", arrays + framed("NEXT"), 3, "", "NEXT"},
      {"middle", run({3, 1, 0}), 1, "E--TYPE: 2  POSITION: 130", ""},
      {"last", run({2, 2}), 1, "E--TYPE: 2  POSITION: 140", ""},
      {"not one", run({3, 2, 0}), 1, "E--TYPE: 2  POSITION: 140", ""},
      {"name", framed("STMT" + le32(1)), 1, "E--TYPE: 2  POSITION: 115", ""},
      {"zero", run({0}), 1, "E--TYPE: 2  POSITION: 120", ""},
      {"none", run({1}), 0, "E--TYPE: 1  POSITION: 110", ""},
      {"end", run({3, 2}), 1, "E--END OF FILE DURING READ", ""},
  };
  for (const Case& c : cases) {
    const int32_t unit = open_bytes(c.name, c.bytes);
    Status st;
    std::string buffer(4, ' ');
    SKARB(unit, c.n, "    ", buffer, st);
    EXPECT_EQ(st, c.status) << c.name;
    // next is empty for the refused cases; where the unit stands after a refusal is left
    // unchecked.
    if (!c.next.empty()) {
      EXPECT_EQ(next_lead(unit), c.next) << c.name;
    }
    close(unit);
  }
  // Lengths that differ are a coded check; a read error names the buffer.
  Status st;
  std::string three(3, ' ');
  const int32_t unit = open_bytes("len", run({1}));
  SKARB(unit, 1, "    ", three, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 105");
  close(unit);
  st.clear();
  clear_terminal();
  // The first record is good and promises one more, but the second has only 2 bytes, too few for
  // the lead and counter. The read therefore fails inside an array, and the message quotes the
  // buffer.
  const int32_t bad = open_bytes("bad", framed("    " + le32(2)) + framed("  "));
  std::string buffer(4, ' ');
  SKARB(bad, 1, "    ", buffer, st);
  EXPECT_EQ(st, "E-Read error");
  EXPECT_TRUE(test::has_line(terminal_lines(), R"( 23700:tfilpb="    ")")) << terminal_text();
  close(bad);
}

}  // namespace
}  // namespace morvick
