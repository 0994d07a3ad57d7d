// Real arrays large enough to be moved in bulk: records read ahead, many
// at once, with their values straight into the window; SPSE entries placed
// by helper threads; the writer's counting and gathering on helper
// threads.  Each way must give what record-by-record work gives: the same
// values, bytes, statuses, messages and position in the file, also when
// the file is damaged somewhere in the records read ahead.  The bulk paths
// run with the helpers as the machine allows, with none (the calling
// thread does everything), and with three of which one is late in every
// job it takes, as on a busy machine (the calling thread then does
// batches again itself or waits for them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/real_readers.h"
#include "datafiles/real_walk.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::dims;
using test::I7;
using test::kNoMaps;
using test::kOnes;

// How an array is read or written: records one by one (the reference),
// read ahead, or in bulk from the smallest window: with helper threads as
// the machine allows, with none, or with three of which the first sleeps
// in each job it takes (microseconds).  The blocks the SPSE writer counts
// by are made small in bulk, so that there are many.
struct Way {
  const char* name;
  bool read_ahead;
  int64_t large;
  int helpers = -1;
  int late_us = 0;
};
const Way kOneByOne{"one by one", false, int64_t{1} << 40};
const Way kAhead{"read ahead", true, int64_t{1} << 40};
const Way kHelped{"with helpers", true, 1};
const Way kNoHelper{"helpers off", true, 1, 0};
const Way kLateHelper{"a helper late", true, 1, 3, 1000};
const std::vector<Way> kBulk{kAhead, kHelped, kNoHelper, kLateHelper};

// What a reading left behind.
struct Outcome {
  std::string status;
  bool failed = false;
  bool internal = false;
  std::vector<std::string> lines;
  std::vector<float> values;
  int records_left = 0;   // records after the position reached
  std::string next;       // the first bytes of the next one
};

// Bit for bit (NaNs included).
bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), 4 * a.size()) == 0;
}

class RealBulk : public test::RealArrayTest {
 protected:
  void use(const Way& way) {
    real_walk::RealWalkTuning& t = real_walk::real_walk_tuning();
    t.read_ahead = way.read_ahead;
    t.large = way.large;
    t.helpers = way.helpers;
    t.first_helper_delay_us = way.late_us;
    t.write_segment = way.large == 1 ? 5000 : real_walk::RealWalkTuning{}.write_segment;
  }

  // RD7RBSS over the data records in bytes (file sizes n) into an array of
  // extents d (filled with -9 first) at start, as o: o's array is filled
  // again in place, so that a reading into an array of millions of elements
  // does not take fresh pages for it, under the sanitizers, each time.
  void read_into(Outcome& o, const Way& way, const std::string& bytes, const I7& d,
                 const I7& start, const I7& n, bool sparse) {
    use(way);
    qxbas1().internal_error = 0;
    clear_terminal();
    o.records_left = 0;
    // Copied from an array filled once per size: filling element by
    // element is slow in the unoptimised, instrumented test build.
    const auto count = static_cast<std::size_t>(test::elements(d));
    if (minus_nine_.size() != count) minus_nine_.assign(count, -9.0f);
    o.values.assign(minus_nine_.begin(), minus_nine_.end());
    const int32_t unit = open_records(bytes);
    Status st;
    RD7RBSS(unit, "seq", d, o.values, start, n, n, sparse, false, kNoMaps, {}, {}, {}, {}, st);
    o.status = text(st);
    o.failed = st.failed();
    o.internal = internal_error();
    o.lines = terminal_lines();
    o.next = next_lead(unit);
    if (o.next != "<eof>") {
      ++o.records_left;
      while (io::skip_record(unit) == 0) ++o.records_left;
    }
    close(unit);
  }
  // The same into the fixture's own outcome, kept until the next reading.
  const Outcome& read(const Way& way, const std::string& bytes, const I7& d, const I7& start,
                      const I7& n, bool sparse) {
    read_into(got_, way, bytes, d, start, n, sparse);
    return got_;
  }

  // The data records PUT7R writes for v (sizes n).
  std::string data_records(const std::vector<float>& v, const I7& n, bool sparse) {
    use(kOneByOne);
    sparse_option(sparse);
    const auto records = put7r(v, n);
    EXPECT_EQ(test::storage_of(records[1]), sparse ? "SPSE" : "FULL");
    std::string bytes;
    for (std::size_t i = 2; i < records.size(); ++i) bytes += test::framed(records[i]);
    return bytes;
  }

  // The file PUT7R writes for the window (start, n) of v (extents d).
  std::string file_bytes_of(const std::vector<float>& v, const I7& d, const I7& start,
                            const I7& n) {
    Status st;
    put7r(v, d, start, n, st);
    EXPECT_FALSE(st.failed()) << st;
    return test::file_bytes(path("w.har"));
  }

  // Offset of the leading length of record r (0-based) in bytes.
  static std::size_t record_at(const std::string& bytes, int r) {
    std::size_t at = 0;
    for (int i = 0; i < r; ++i) {
      int32_t n = 0;
      std::memcpy(&n, bytes.data() + at, 4);
      at += 8 + static_cast<std::size_t>(n);
    }
    return at;
  }
  // The bytes with a 32-bit value put into one record.
  struct Damage {
    const char* name;
    int record;          // 0-based
    std::size_t offset;  // from the record's leading length
    int32_t value;
  };
  static std::string damaged(std::string bytes, const Damage& d) {
    const int32_t v = d.value;
    std::memcpy(bytes.data() + record_at(bytes, d.record) + d.offset, &v, 4);
    return bytes;
  }

  // Every way reads bytes as the one-by-one reading does; returns what
  // that one did (kept until the next call).
  const Outcome& expect_same_reading(const std::string& bytes, const I7& d, const I7& start,
                                     const I7& n, bool sparse, const std::vector<Way>& ways) {
    read_into(want_, kOneByOne, bytes, d, start, n, sparse);
    const Outcome& want = want_;
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      const Outcome& got = read(way, bytes, d, start, n, sparse);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.failed, want.failed);
      EXPECT_EQ(got.internal, want.internal);
      EXPECT_EQ(got.lines, want.lines);
      EXPECT_EQ(got.records_left, want.records_left);
      EXPECT_EQ(got.next, want.next);
      // Values: those the reference placed; beyond them reading ahead may
      // have placed more only after a failure.
      if (!want.failed) {
        EXPECT_TRUE(same_values(got.values, want.values));
      } else {
        std::size_t k = 0;
        while (k < want.values.size() && test::same_bits(want.values[k], got.values[k])) ++k;
        for (std::size_t j = k; j < want.values.size(); ++j) {
          if (!test::same_bits(want.values[j], -9.0f)) {
            ADD_FAILURE() << "element " << j << " differs from what one by one wrote";
            break;
          }
        }
      }
    }
    return want;
  }

  std::vector<float> minus_nine_;  // -9 in every element, for read()
  Outcome got_;                    // the last reading of read()
  Outcome want_;                   // the last one-by-one reading of expect_same_reading()
};

// Element k (0-based) of an array where about `percent` of the values are
// nonzero; the nonzero ones tell their place.
std::vector<float> scattered(int64_t count, uint64_t percent) {
  std::vector<float> v(static_cast<std::size_t>(count), 0.0f);
  uint64_t x = 12345;
  for (int64_t k = 0; k < count; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    if ((x >> 33) % 100 < percent) v[static_cast<std::size_t>(k)] = static_cast<float>(k) + 0.5f;
  }
  return v;
}

TEST_F(RealBulk, FullArraysReadAheadIntoTheWindow) {
  // Chunks of every size pattern the writer makes: a run split in
  // dimension 2 (equal chunks and a last smaller one), dimension 1 split
  // in two uneven chunks per column, a split in the last dimension.
  for (const I7& n : {dims({100, 1000}), dims({10000, 9}), I7{3, 1, 1, 1, 1, 2, 9000}}) {
    SCOPED_TRACE(n[0]);
    const std::vector<float> v = test::numbered(test::elements(n));
    const std::string bytes = data_records(v, n, false);
    for (const Way& way : kBulk) {
      SCOPED_TRACE(way.name);
      const Outcome& o = read(way, bytes, n, kOnes, n, false);
      EXPECT_FALSE(o.failed) << o.status;
      EXPECT_EQ(o.next, "<eof>");
      EXPECT_TRUE(o.values == v);
    }
    // Into a window of a larger array (not back to back: no reading ahead).
    const I7 d{n[0] + 1, n[1], n[2], n[3], n[4], n[5], n[6]};
    expect_same_reading(bytes, d, kOnes, n, false, kBulk);
  }
}

TEST_F(RealBulk, DamagedFullRecordsFailAsOneByOne) {
  const I7 n = dims({100, 1000});  // 13 chunks: records 1, 2 the first one
  const std::string good = data_records(test::numbered(test::elements(n)), n, false);
  // Record 0 is the size record, then position and value records.
  const std::size_t payload = 4;
  const Damage cases[] = {
      {"value record's trailing length", 10, payload + 8 + 4 * 7900, 12},
      {"value record's leading length", 10, 0, 8},
      {"position record's first index", 11, payload + 8 + 8, 400},
      {"box of another size", 11, payload + 8 + 12, 400},
      {"position record KREC", 13, payload + 4, 99},
      {"value record KREC", 14, payload + 4, 99},
      {"value record blanks", 16, payload, 0x58585858},
      {"last value record KREC", 26, payload + 4, 2},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = damaged(good, c);
    EXPECT_TRUE(expect_same_reading(bytes, n, kOnes, n, false, kBulk).failed);
  }
  // The file cut inside a value record.
  EXPECT_TRUE(expect_same_reading(good.substr(0, record_at(good, 12) + 1000), n, kOnes, n, false,
                                  kBulk)
                  .failed);
}

TEST_F(RealBulk, SparseArraysReadAheadAndPlacedByHelpers) {
  for (uint64_t percent : {40, 5, 100}) {
    SCOPED_TRACE(percent);
    const I7 n = dims({600, 500});
    std::vector<float> v = scattered(test::elements(n), percent);
    if (percent == 100) {
      // Dense rows, then nothing: long runs and a long gap at the end.
      for (std::size_t k = 100000; k < v.size(); ++k) v[k] = 0.0f;
    }
    if (percent == 40) {
      // A stretch with no entry inside the records, longer than the
      // pieces an array is filled in.
      for (std::size_t k = 150000; k < 170000; ++k) v[k] = 0.0f;
    }
    v[7] = std::numeric_limits<float>::quiet_NaN();
    const std::string bytes = data_records(v, n, true);
    for (const Way& way : kBulk) {
      SCOPED_TRACE(way.name);
      const Outcome& o = read(way, bytes, n, kOnes, n, true);
      EXPECT_FALSE(o.failed) << o.status;
      EXPECT_EQ(o.next, "<eof>");
      EXPECT_TRUE(same_values(o.values, v));
    }
    // Into a window of a larger array (through the walk).
    expect_same_reading(bytes, dims({601, 501}), dims({2, 1}), n, true, kBulk);
  }
}

TEST_F(RealBulk, DamagedSparseRecordsFailAsOneByOne) {
  const I7 n = dims({600, 500});
  const std::string good = data_records(scattered(test::elements(n), 40), n, true);
  // Record 0 is the count record; each chunk record: blanks, KREC, NTOT, K,
  // 3996 positions, 3996 values.
  const std::size_t head = 4;
  const std::size_t positions = head + 16;
  const Damage cases[] = {
      {"positions not increasing", 7, positions + 4 * 100, 5},
      {"position beyond the array", 9, positions + 4 * 3995, 400000},
      {"first position before the previous record's last", 12, positions, 3},
      {"the same in another record", 10, positions, 3},
      {"KREC", 9, head + 4, 7},
      {"blanks", 10, head, 0x58585858},
      {"fewer entries than the record holds", 5, head + 12, 3000},
      {"trailing length", 11, 8 + 16 + 8 * 3996, 9},
      {"leading length", 11, 0, 100},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = damaged(good, c);
    EXPECT_TRUE(expect_same_reading(bytes, n, kOnes, n, true, kBulk).failed);
  }
  EXPECT_TRUE(expect_same_reading(good.substr(0, record_at(good, 20) + 5000), n, kOnes, n, true,
                                  kBulk)
                  .failed);
}

// Enough SPSE records for many batches of helper reading, so that the
// work lists of each are used again (and, with a late helper, batches are
// read again by the calling thread); damage far into them.
TEST_F(RealBulk, ManySparseBatches) {
  const I7 n = dims({2500, 2000});  // about 500 records, 16 batches
  const std::string good = data_records(scattered(test::elements(n), 40), n, true);
  const std::size_t head = 4;
  const std::size_t positions = head + 16;
  for (const Way& way : {kHelped, kLateHelper}) {
    SCOPED_TRACE(way.name);
    const Outcome& o = read(way, good, n, kOnes, n, true);
    EXPECT_FALSE(o.failed) << o.status;
    EXPECT_EQ(o.next, "<eof>");
  }
  const Damage cases[] = {
      {"first position before the previous record's last", 450, positions, 3},
      {"KREC", 480, head + 4, 7},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = damaged(good, c);
    EXPECT_TRUE(
        expect_same_reading(bytes, n, kOnes, n, true, {kHelped, kNoHelper, kLateHelper}).failed);
  }
}

// The writer with helper threads (counting, making the records) writes the
// bytes it writes without them, and its SPSE records hold the nonzeros in
// order, K0 to a record but the last.
TEST_F(RealBulk, HelpedWritingWritesTheSameBytes) {
  struct Case {
    const char* name;
    I7 d;
    I7 start;
    I7 n;
    std::vector<float> v;
  };
  // 1022976 nonzeros fill 256 records of 3996 exactly: no shorter last one.
  std::vector<float> exact(2100000, 0.0f);
  for (std::size_t k = 0; k < 1022976; ++k) exact[k * 2] = static_cast<float>(k) + 1.0f;
  std::vector<float> dense = test::numbered(200000);
  dense[5] = -0.0f;
  // 519480 nonzeros: 130 records, two whole chunks of records.
  std::vector<float> two_chunks(1100000, 0.0f);
  for (std::size_t k = 0; k < 519480; ++k) two_chunks[k * 2 + 1] = -static_cast<float>(k) - 1.0f;
  std::vector<float> sparse = scattered(700000, 40);
  sparse[3] = std::numeric_limits<float>::quiet_NaN();
  // Whole blocks without a nonzero (blocks of 5000 elements in bulk) at
  // the start, in the middle and at the end.
  std::vector<float> gaps = scattered(600000, 40);
  std::fill(gaps.begin(), gaps.begin() + 23000, 0.0f);
  std::fill(gaps.begin() + 260000, gaps.begin() + 300000, 0.0f);
  std::fill(gaps.end() - 31000, gaps.end(), 0.0f);
  const Case cases[] = {
      {"FULL", dims({400, 500}), kOnes, dims({400, 500}), dense},
      {"SPSE", dims({700, 1000}), kOnes, dims({700, 1000}), sparse},
      {"SPSE of whole batches", dims({2100000}), kOnes, dims({2100000}), exact},
      {"SPSE of whole chunks", dims({1100000}), kOnes, dims({1100000}), two_chunks},
      {"SPSE with empty blocks", dims({600, 1000}), kOnes, dims({600, 1000}), gaps},
      {"SPSE of no nonzeros", dims({300000}), kOnes, dims({300000}),
       std::vector<float>(300000, 0.0f)},
      {"FULL window", dims({400, 500}), dims({3, 2}), dims({390, 480}), dense},
      {"SPSE window", dims({700, 1000}), dims({1, 7}), dims({699, 990}), sparse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sparse_option(true);
    use(kOneByOne);
    const std::string plain = file_bytes_of(c.v, c.d, c.start, c.n);
    std::string helped;
    for (const Way& way : {kHelped, kNoHelper, kLateHelper}) {
      SCOPED_TRACE(way.name);
      use(way);
      helped = file_bytes_of(c.v, c.d, c.start, c.n);
      EXPECT_TRUE(helped == plain);
    }
    const auto p = test::payloads(helped);
    if (test::storage_of(p[1]) != "SPSE" || c.n != c.d) continue;
    const test::RealRecords r = test::parse_real(p, "SPSE");
    std::vector<int32_t> pos;
    std::vector<float> val;
    for (std::size_t i = 0; i < r.sparse.size(); ++i) {
      EXPECT_EQ(r.sparse[i].krec, static_cast<int32_t>(r.sparse.size() - i));
      EXPECT_EQ(r.sparse[i].ntot, r.nnz);
      if (i + 1 < r.sparse.size()) {
        EXPECT_EQ(r.sparse[i].pos.size(), 3996u);
      }
      pos.insert(pos.end(), r.sparse[i].pos.begin(), r.sparse[i].pos.end());
      val.insert(val.end(), r.sparse[i].val.begin(), r.sparse[i].val.end());
    }
    std::vector<int32_t> want_pos;
    for (std::size_t k = 0; k < c.v.size(); ++k) {
      if (real_walk::nonzero(c.v[k])) want_pos.push_back(static_cast<int32_t>(k + 1));
    }
    EXPECT_EQ(r.nnz, static_cast<int32_t>(want_pos.size()));
    EXPECT_TRUE(pos == want_pos);
    bool same = val.size() == pos.size();
    for (std::size_t k = 0; same && k < val.size(); ++k) {
      same = test::same_bits(val[k], c.v[static_cast<std::size_t>(pos[k] - 1)]);
    }
    EXPECT_TRUE(same);
  }
}


// A FULL write through a map (each seventh element of dimension 1 left
// out), whose values do not lie in place: taken by helpers just before
// each batch goes out, the bytes are those of the calling thread alone,
// and the values those the map picks, in walk order.
TEST_F(RealBulk, MappedWritingWritesTheSameBytes) {
  const I7 d = dims({3000, 300});
  const std::vector<float> a = test::numbered(test::elements(d));
  std::vector<int32_t> ssmp;
  for (int32_t i = 1; i <= 3000; ++i) {
    if (i % 7 != 0) ssmp.push_back(i);
  }
  const std::vector<int32_t> ssmpst{1};
  const std::vector<int32_t> subsets{1};
  const I7 maps{1, 0, 0, 0, 0, 0, 0};
  const I7 n = dims({static_cast<int32_t>(ssmp.size()), 300});
  const TextArray none;
  auto write = [&]() {
    std::filesystem::remove(path("m.har"));
    const int32_t unit = create("m.har");
    Status st;
    PUT7RESS(unit, "ABCD", false, 1, {}, 1, " ", kOnes, a, d, kOnes, n, maps, subsets, ssmp,
             ssmpst, {}, false, false, 0, std::string(12, ' '), false, none, "", {}, {}, 0, none,
             std::string(70, ' '), false, st);
    close(unit);
    EXPECT_FALSE(st.failed()) << st;
    return test::file_bytes(path("m.har"));
  };
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse option on" : "sparse option off");
    sparse_option(sparse);
    use(kOneByOne);
    const std::string plain = write();
    for (const Way& way : {kHelped, kNoHelper, kLateHelper}) {
      SCOPED_TRACE(way.name);
      use(way);
      EXPECT_TRUE(write() == plain);
    }
    const test::RealRecords r = test::parse_real(test::payloads(plain), "FULL");
    std::vector<float> got;
    for (const auto& c : r.chunks) got.insert(got.end(), c.values.begin(), c.values.end());
    std::vector<float> want;
    for (int64_t j = 0; j < 300; ++j) {
      for (const int32_t i : ssmp) want.push_back(a[static_cast<std::size_t>(j * 3000 + i - 1)]);
    }
    EXPECT_TRUE(got == want);
  }
}

}  // namespace
}  // namespace morvick
