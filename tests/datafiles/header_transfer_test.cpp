// QXTRHD: one header of each type copied between Header Array files.  A
// copy of an array our writers wrote is the very same bytes.
#include "datafiles/header_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/char_arrays.h"
#include "datafiles/matrices.h"
#include "datafiles/real_finders.h"
#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::dims;
using test::file_bytes;
using test::framed;
using test::I7;
using test::kOnes;
using test::le32;
using test::le32f;
using test::pad;

class HeaderTransfer : public test::ArrayFileTest {
 protected:
  // Copies header from src.har into a new dst.har; returns the status.
  Status copy(const std::string& header = "ABCD") {
    const int32_t from = open_old("src.har");
    const int32_t to = fresh("dst.har");
    Status st;
    QXTRHD(header, from, to, st);
    close(from);
    close(to);
    return st;
  }
  // A file src.har written by write(unit).
  template <class F>
  void source(F write) {
    const int32_t unit = fresh("src.har");
    Status st;
    write(unit, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
  }
  bool work_arrays_free() const {
    return !qxiwk().allocated && !qxrwk().allocated && !qxcwk().allocated;
  }
};

TEST_F(HeaderTransfer, MatricesAndStringsCopyByteForByte) {
  const std::vector<int32_t> ints{1, -2, 3, 4, 5, 6};
  source([&](int32_t u, Status& st) { PUTIV(u, "ABCD", ints, 6, 1, 3, 2, pad("Integers", 70), st); });
  EXPECT_TRUE(copy().blank());
  EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("src.har")));

  const std::vector<float> reals{1.5f, -2.5f};
  source([&](int32_t u, Status& st) { PUTRV(u, "ABCD", reals, 2, 1, 1, 2, pad("Reals", 70), st); });
  EXPECT_TRUE(copy().blank());
  EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("src.har")));

  // Strings from entries of 1024 characters (29 to a record), as the copy
  // writes them: the same bytes.
  TextArray strings(31, 1024);
  for (std::size_t i = 0; i < 31; ++i) strings.assign(i, "string " + std::to_string(i));
  source([&](int32_t u, Status& st) {
    PUTCV(u, "ABCD", strings, 31, 1, 31, 10, pad("Strings", 70), st);
  });
  EXPECT_TRUE(copy().blank());
  EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("src.har")));
  EXPECT_TRUE(work_arrays_free());
}

TEST_F(HeaderTransfer, RealArraysFullSparseAndWithSetInformation) {
  // FULL, and SPSE through its lists: the same bytes as the writer made.
  const I7 n = dims({3, 4, 2});
  std::vector<float> full = test::numbered(24);
  std::vector<float> sparse(24, 0.0f);
  sparse[3] = 7.0f;
  sparse[17] = -1.5f;
  for (const std::vector<float>* v : {&full, &sparse}) {
    source([&](int32_t u, Status& st) { PUT7R(u, "ABCD", *v, n, kOnes, n, pad("Real", 70), false, st); });
    EXPECT_TRUE(copy().blank());
    EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("src.har")));
  }

  // An RE array keeps its set and element information.
  TextArray set_names(7, 12);
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  TextArray stel(5, 12);
  const char* names[] = {"c1", "c2", "c3", "r1", "r2"};
  for (std::size_t k = 0; k < 5; ++k) stel.assign(k, names[k]);
  const std::vector<int32_t> positions{0, 0};
  const std::vector<int32_t> elad{1, 4};
  const I7 m = dims({3, 2});
  for (const std::vector<float>& v : {test::numbered(6), std::vector<float>{0, 2, 0, 0, 5, 0}}) {
    source([&](int32_t u, Status& st) {
      PUT7RE(u, "ABCD", v, m, kOnes, m, true, true, 2, pad("COEF", 12), true, set_names, "kk",
             positions, elad, 5, stel, pad("An RE array", 70), false, st);
    });
    EXPECT_TRUE(copy().blank());
    EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("src.har")));
  }
  EXPECT_TRUE(work_arrays_free());
}

TEST_F(HeaderTransfer, SparseCopiesMatchTheWriterFromTheDenseArray) {
  const I7 n = dims({10, 10});
  std::vector<float> v(100, 0.0f);
  v[0] = 1.0f;
  v[55] = -0.0f;  // a stored zero is not stored again
  v[99] = 3.0f;
  // An SPSE source made by hand: positions out of order, one repeated
  // (the later value wins), and a stored -0.0.
  auto spse = [&](const std::vector<int32_t>& pos, const std::vector<float>& val) {
    std::string bytes = framed("ABCD");
    bytes += framed("    RLSPSE" + pad("Hand made", 70) + le32(7) + le32(10) + le32(10) + le32(1) +
                    le32(1) + le32(1) + le32(1) + le32(1));
    bytes += framed("    " + le32(static_cast<int32_t>(pos.size())) + le32(4) + le32(4) +
                    std::string(80, ' '));
    std::string record = "    " + le32(1) + le32(static_cast<int32_t>(pos.size())) +
                         le32(static_cast<int32_t>(pos.size()));
    for (int32_t p : pos) record += le32(p);
    for (float x : val) record += le32f(x);
    return bytes + framed(record);
  };
  test::put_file(path("src.har"), spse({100, 56, 1, 100}, {9.0f, -0.0f, 1.0f, 3.0f}));
  EXPECT_TRUE(copy().blank());
  // What the writer makes of the dense array those records give.
  const int32_t unit = fresh("dense.har");
  Status st;
  PUT7R(unit, "ABCD", v, n, kOnes, n, pad("Hand made", 70), false, st);
  close(unit);
  EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("dense.har")));

  // With the sparse option off the copy is FULL, as the writer makes it.
  qxbas1().sparse_write = false;
  EXPECT_TRUE(copy().blank());
  const int32_t full = fresh("dense.har");
  PUT7R(full, "ABCD", v, n, kOnes, n, pad("Hand made", 70), false, st);
  close(full);
  EXPECT_EQ(file_bytes(path("dst.har")), file_bytes(path("dense.har")));
  EXPECT_TRUE(work_arrays_free());

  // A position outside the array is a fault of the file's layout.
  test::put_file(path("src.har"), spse({101}, {1.0f}));
  const Status outside = copy();
  EXPECT_EQ(text(outside), "E-Data position outside array");
  EXPECT_TRUE(work_arrays_free());
}

TEST_F(HeaderTransfer, Refusals) {
  // A missing header: reported with the unit, no internal error.
  const std::vector<int32_t> ints{1};
  source([&](int32_t u, Status& st) { PUTIV(u, "ABCD", ints, 1, 1, 1, 1, pad("", 70), st); });
  const Status missing = copy("WXYZ");
  EXPECT_EQ(text(missing), "E-header \"WXYZ\" not found");
  EXPECT_FALSE(internal_error());
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  %% while searching unit number 51, unable to find header \"WXYZ\"."));

  // Strings of 1025 characters.
  test::put_file(path("src.har"), test::v1_head("ABCD", "1C", "Long", 1, 1025));
  const Status long_strings = copy();
  EXPECT_EQ(text(long_strings), "E-Cannot handle strings of length 1025");
  EXPECT_FALSE(internal_error());  // the file's length, not the program, is at fault
  EXPECT_TRUE(test::has_line(terminal_lines(), "   [Maximum length is 1024 at present.]"));

  // A description that promises more than the file holds.
  for (const char* type : {"2I", "2R", "1C"}) {
    test::put_file(path("src.har"), test::v1_head("ABCD", type, "Big", 100000, 1000));
    EXPECT_EQ(text(copy()), "E--END OF FILE DURING READ");
  }
  test::put_file(path("src.har"),
                 framed("ABCD") + framed("    RLFULL" + pad("Big", 70) + le32(7) + le32(100000) +
                                         le32(100000) + le32(1) + le32(1) + le32(1) + le32(1) + le32(1)));
  EXPECT_EQ(text(copy()), "E--END OF FILE DURING READ");
  EXPECT_TRUE(work_arrays_free());

  // Seven sizes whose product passes 64 bits: FULL promises more than the
  // file holds; SPSE without the sparse option cannot have its dense array.
  std::string sizes7;
  for (int k = 0; k < 7; ++k) sizes7 += le32(2000000000);
  for (const std::string storage : {"FULL", "SPSE"}) {
    SCOPED_TRACE(storage);
    std::string bytes = framed("ABCD") + framed("    RL" + storage + pad("Huge", 70) + le32(7) + sizes7);
    if (storage == "SPSE")
      bytes += framed("    " + le32(0) + le32(4) + le32(4) + std::string(80, ' '));
    test::put_file(path("src.har"), bytes);
    qxbas1().sparse_write = false;
    const Status huge = copy();
    EXPECT_TRUE(huge.failed());
    if (storage == "FULL") {
      EXPECT_EQ(text(huge), "E--END OF FILE DURING READ");
    }
    EXPECT_TRUE(work_arrays_free());
  }
}

}  // namespace
}  // namespace morvick
