// An array made a piece at a time (put_array_in_pieces) is written with
// the bytes, status and trace of PUT7RE writing the same array held whole:
// FULL arrays of one chunk and of many (across the writer's batches and
// buffers), SPSE arrays of one record and of many, sizes 0 and 1, the
// storage choice at its edge, NaN, the sparse-write option off, a forced
// split, RL and RE, the echo, and a write that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::dims;
using test::I7;
using test::kOnes;
using test::pad;

// Values by position: zero where zero(k), else a value telling k.
std::vector<float> made(int64_t n, int every_nonzero_of, int nonzero_in) {
  std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
  for (int64_t k = 0; k < n; ++k)
    if (k % every_nonzero_of < nonzero_in) v[static_cast<std::size_t>(k)] = static_cast<float>(k % 9973) + 0.5f;
  return v;
}

struct PiecesCase {
  const char* what;
  I7 n;
  std::vector<float> values;  // the whole array, first index fastest
  bool re = true;
  bool sparse_option = true;
  int debug = 0;  // DEBG option 214..218 set, 0 for none
  bool echo = false;
};

std::vector<PiecesCase> cases() {
  std::vector<PiecesCase> c = {
      {"one value", dims({}), {4.5f}},
      {"one zero", dims({}), {0.0f}},
      {"a size of 0", dims({3, 0, 2}), {}},
      {"2 of 5 nonzero: SPSE", dims({5}), {0, 7, 0, 0, 9}},
      {"3 of 5 nonzero: FULL", dims({5}), {0, 7, 1, 0, 9}},
      {"all zero: SPSE with one empty record", dims({40, 3}), std::vector<float>(120, 0.0f)},
      {"vector of 10000: two chunks", dims({10000}), made(10000, 1, 1)},
      {"100 x 100 x 3: split at 2", dims({100, 100, 3}), made(30000, 7, 5)},
      {"last dimension 12000", I7{1, 1, 1, 1, 1, 1, 12000}, made(12000, 3, 2)},
      {"SPSE of two records", dims({20000}), made(20000, 4, 1)},
      {"forced split, many chunks", dims({7, 5, 3}), made(105, 1, 1), true, true, 214},
      {"sparse option off", dims({9, 4}), made(36, 9, 1), true, false},
      {"RL with the echo", dims({30, 7}), made(210, 5, 1), false, true, 0, true},
      {"SPSE with the echoes", dims({30, 7}), made(210, 5, 1), true, true, 0, true},
      // Beyond the writer's batches of chunks and its buffers, with chunks
      // that straddle buffers; then SPSE beyond its batches of records.
      {"FULL of 1.2 million", dims({997, 401, 3}), made(int64_t{997} * 401 * 3, 5, 4)},
      {"SPSE of 1.5 million", dims({1500, 1000}), made(1500000, 10, 3)},
  };
  std::vector<float> nan = made(50, 1, 1);
  nan[3] = std::numeric_limits<float>::quiet_NaN();
  c.push_back({"NaN in FULL", dims({50}), nan});
  std::vector<float> nan_sparse = made(50, 10, 1);
  nan_sparse[7] = std::numeric_limits<float>::quiet_NaN();
  c.push_back({"NaN in SPSE", dims({50}), nan_sparse});
  return c;
}

class ArrayPieces : public test::RealArrayTest {
 protected:
  using ArrayFill = std::function<void(int64_t, std::span<float>)>;
  struct Written {
    std::string bytes;
    std::string status;
    std::string terminal;
  };

  // The array written by PUT7RE (pieces false) or made by pieces, to a
  // new file; requests records the pieces asked for.
  Written write(const PiecesCase& c, bool pieces, std::vector<std::pair<int64_t, int64_t>>* requests = nullptr) {
    TextArray set_names(7, 12);
    set_names.assign(0, "COM");
    set_names.assign(1, "REG");
    TextArray stel(1, 12);
    stel.assign(0, "x");
    const std::vector<int32_t> positions(2, 0);
    const std::vector<int32_t> elad{1, 1};
    const std::string coefficient = c.re ? pad("COEF", 12) : std::string(12, ' ');
    const std::string long_name = pad("An array made in pieces", 70);
    const std::string name = "a.har";
    std::filesystem::remove(path(name));
    clear_terminal();
    int32_t unit = create(name);
    io::write_failure().file = path(name).string();
    Status st;
    if (pieces) {
      const ArrayFill fill = [&](int64_t first, std::span<float> out) {
        if (requests != nullptr) requests->push_back({first, static_cast<int64_t>(out.size())});
        ASSERT_LE(first + static_cast<int64_t>(out.size()), static_cast<int64_t>(c.values.size()));
        std::copy_n(c.values.begin() + first, out.size(), out.begin());
      };
      const WrittenSetInfo info{.dimension_check = false,
                                .acdim = 0,
                                .coefficient_name = coefficient,
                                .set_info = false,
                                .set_names = set_names,
                                .stelst = "",
                                .element_positions = {},
                                .elad = {},
                                .mmel = 1,
                                .stel = stel};
      put_array_in_pieces(unit, "ABCD", c.n, fill, c.re ? &info : nullptr, long_name, c.echo, st);
    } else {
      PUT7RE(unit, "ABCD", c.values, c.n, kOnes, c.n, c.re, false, 0, coefficient, false,
             set_names, "", {}, {}, 1, stel, long_name, c.echo, st);
    }
    io::close(unit);  // fails after a failed write
    QXUNIT("end", unit, st);
    return {test::file_bytes(path(name)), std::string(st.text()), terminal_text()};
  }

  void set_up(const PiecesCase& c) {
    sparse_option(c.sparse_option);
    qxbas1().sparse_echo = c.echo;
    echo(c.echo ? "on" : "off");
    for (int f = 214; f <= 218; ++f) debg(f) = f == c.debug ? 1 : 0;
  }
};

TEST_F(ArrayPieces, SameBytesAsTheWholeArray) {
  for (const PiecesCase& c : cases()) {
    SCOPED_TRACE(c.what);
    set_up(c);
    const Written whole = write(c, false);
    ASSERT_EQ(whole.status.find_first_not_of(' '), std::string::npos) << whole.status;
    std::vector<std::pair<int64_t, int64_t>> requests;
    const Written pieces = write(c, true, &requests);
    EXPECT_EQ(pieces.status, whole.status);
    EXPECT_EQ(pieces.terminal, whole.terminal);
    ASSERT_EQ(pieces.bytes.size(), whole.bytes.size());
    EXPECT_TRUE(pieces.bytes == whole.bytes);
    // Pieces of a bounded size, each position inside the array.
    for (const auto& [first, count] : requests) {
      EXPECT_GE(first, 0);
      EXPECT_LE(count, int64_t{1} << 19);
    }
  }
}

// The records of an array of 1.2 million values (5 MB) are asked for a
// few pieces more than the array holds: the count of its nonzero values
// stops once it rules SPSE out.
TEST_F(ArrayPieces, TheCountAsksForLittleMore) {
  const PiecesCase c{"FULL", dims({997, 401, 3}), made(int64_t{997} * 401 * 3, 5, 4)};
  set_up(c);
  std::vector<std::pair<int64_t, int64_t>> requests;
  write(c, true, &requests);
  int64_t asked = 0;
  for (const auto& r : requests) asked += r.second;
  const auto total = static_cast<int64_t>(c.values.size());
  EXPECT_GE(asked, total);
  EXPECT_LE(asked, total + total / 2 + (int64_t{1} << 19));
}

// A write that fails halfway ends with the status and trace of PUT7RE's.
// (The arrays are large enough that both writers meet the failure while
// writing, not in the unit's buffer at its close.)
TEST_F(ArrayPieces, AFailedWriteEndsAsPut7reEnds) {
  for (const PiecesCase& c :
       {PiecesCase{"FULL", dims({997, 401}), made(int64_t{997} * 401, 5, 4)},
        PiecesCase{"SPSE", dims({1500, 1000}), made(1500000, 10, 3)}}) {
    SCOPED_TRACE(c.what);
    set_up(c);
    io::write_failure().at_byte = 600000;
    const Written whole = write(c, false);
    const Written pieces = write(c, true);
    io::write_failure().at_byte = -1;
    EXPECT_NE(whole.status.find("E-WRITE ERROR"), std::string::npos) << whole.status;
    EXPECT_EQ(pieces.status, whole.status);
    EXPECT_EQ(pieces.terminal, whole.terminal);
  }
}

}  // namespace
}  // namespace morvick
