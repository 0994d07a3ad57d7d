// Helpers of the tests of 1C, 2I and 2R arrays, metadata headers and set
// information: the run-control settings those routines read, a fixed clock,
// text files on units, and the description records our writers put before
// data.
#ifndef MORVICK_TESTS_DATAFILES_ARRAY_FILES_H
#define MORVICK_TESTS_DATAFILES_ARRAY_FILES_H

#include <array>
#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/datafiles/record_files.h"

namespace morvick::test {

// The version-1 description record of a 1C, 2I or 2R array.
inline std::string v1_description(const std::string& type, const std::string& long_name,
                                  int32_t size1, int32_t size2) {
  return framed("    " + type + "FULL" + pad(long_name, 70) + le32(2) + le32(size1) + le32(size2));
}

// A header record and its version-1 description.
inline std::string v1_head(const std::string& header, const std::string& type,
                           const std::string& long_name, int32_t size1, int32_t size2) {
  return framed(header) + v1_description(type, long_name, size1, size2);
}

class ArrayFileTest : public BinaryFileTest {
 protected:
  void SetUp() override {
    BinaryFileTest::SetUp();
    Status st;
    QXSEHA("off", st);
    QXSCMF(false);
    set_wall_clock(ClockReading{2013, 10, 15, 15, 37, 46});
    ASSERT_FALSE(st.failed());
  }

  // A new file of that name, replacing one left by an earlier case.
  int32_t fresh(const std::string& name, bool header_array = true) {
    std::filesystem::remove(path(name));
    return create(name, header_array);
  }

  void echo(const std::string& word) {
    Status st;
    QXSEHA(word, st);
    ASSERT_FALSE(st.failed());
  }

  // A text file on a unit of the unit table (formatted sequential).
  int32_t open_text(const std::string& name, io::OpenStatus status) {
    const int32_t unit = new_unit();
    io::OpenRequest how;
    how.status = status;
    how.form = io::Form::formatted;
    EXPECT_EQ(io::open(unit, path(name).string(), how), 0);
    return unit;
  }

  // The lines of a text file.
  std::vector<std::string> text_lines(const std::string& name) {
    std::vector<std::string> lines;
    std::string all = file_bytes(path(name));
    std::size_t at = 0;
    while (at < all.size()) {
      const std::size_t end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }

  // The status as its significant text.
  static std::string text(const Status& st) { return std::string(st.significant()); }

  bool internal_error() const { return qxbas1().internal_error != 0; }
};

// Readers' tests: a file "r.har" open on unit_ with the 1C header "NAME"
// (elt1..elt4, 12 characters), the 2I header "INTS" (3 x 2, values 1..6)
// and the 2R header "REAL" (2 x 1).
class ArrayReadersTest : public ArrayFileTest {
 protected:
  void SetUp() override {
    ArrayFileTest::SetUp();
    const int32_t unit = fresh("r.har");
    Status st;
    TextArray names(4, 12);
    for (std::size_t i = 0; i < 4; ++i) names.assign(i, "elt" + std::to_string(i + 1));
    PUTCV(unit, "NAME", names, 4, 1, 4, 12, pad("Names", 70), st);
    const std::array<int32_t, 6> ints{1, 2, 3, 4, 5, 6};
    PUTIV(unit, "INTS", ints, 6, 1, 3, 2, pad("Integers", 70), st);
    const std::array<float, 2> reals{1.5f, 2.5f};
    PUTRV(unit, "REAL", reals, 2, 1, 2, 1, pad("Reals", 70), st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    unit_ = open_old("r.har");
  }
  void TearDown() override {
    close(unit_);
    ArrayFileTest::TearDown();
  }
  int32_t unit_ = 0;
};

}  // namespace morvick::test

#endif
