// Damaged Header Array files through every family of readers: a value read
// from the file that no file of this kind holds (a count, a size, a
// position, a record's order, a type letter) ends as an own error (no
// internal-error flag, so the run ends with exit status 1) that names the
// file and the header; a check on the caller's own arguments stays an
// internal error.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/array_descriptions.h"
#include "datafiles/char_arrays.h"
#include "datafiles/header_records.h"
#include "datafiles/header_transfer.h"
#include "datafiles/matrices.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_readers.h"
#include "datafiles/real_writer.h"
#include "runenv/text_array.h"
#include "tests/datafiles/array_files.h"
#include "tests/datafiles/real_array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::I7;
using test::kOnes;
using test::pad;
using test::payloads;

class DamagedFiles : public test::ArrayFileTest {
 protected:
  // "d.har": the 1C header CHRS (3 strings of 4), the 2I header INTS
  // (2 x 3), the 2R header MATR (2 x 2), the RL header FULL (2 x 3), the
  // RL header SPRS (stored sparse) and the RE header WSET (2 x 3 over the
  // sets REG and COM).  Its records are kept in records_.
  void SetUp() override {
    ArrayFileTest::SetUp();
    const int32_t unit = fresh("d.har");
    Status st;
    TextArray strings(3, 4);
    for (std::size_t i = 0; i < 3; ++i) strings.assign(i, "s" + std::to_string(i + 1));
    PUTCV(unit, "CHRS", strings, 3, 1, 3, 4, pad("Strings", 70), st);
    const std::array<int32_t, 6> ints{1, 2, 3, 4, 5, 6};
    PUTIM(unit, "INTS", ints, 2, 3, 2, 3, pad("Integers", 70), st);
    const std::array<float, 4> matrix{1, 2, 3, 4};
    PUTRM(unit, "MATR", matrix, 2, 2, 2, 2, pad("Matrix", 70), st);
    const std::array<float, 6> full{1, 2, 3, 4, 5, 6};
    const I7 d23{2, 3, 1, 1, 1, 1, 1};
    PUT7R(unit, "FULL", full, d23, kOnes, d23, pad("Full", 70), false, st);
    std::array<float, 20> sparse{};
    sparse[4] = 7;
    const I7 d20{20, 1, 1, 1, 1, 1, 1};
    PUT7R(unit, "SPRS", sparse, d20, kOnes, d20, pad("Sparse", 70), false, st);
    TextArray sets(2, 12), elements(5, 12);
    sets.assign(0, "REG");
    sets.assign(1, "COM");
    const std::array<const char*, 5> names{"r1", "r2", "c1", "c2", "c3"};
    for (std::size_t k = 0; k < names.size(); ++k) elements.assign(k, names[k]);
    const std::array<int32_t, 2> positions{0, 0}, elad{1, 3};
    PUT7RE(unit, "WSET", full, d23, kOnes, d23, true, true, 2, "WSET", true, sets, "kk", positions,
           elad, 5, elements, pad("With sets", 70), false, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    records_ = payloads(test::file_bytes(path("d.har")));
  }

  // Record `after` records past the header record of header.
  std::size_t record_of(const std::string& header, std::size_t after) const {
    for (std::size_t k = 0; k < records_.size(); ++k)
      if (records_[k] == header) return k + after;
    ADD_FAILURE() << "no header " << header;
    return 0;
  }

  // The file with the 4 bytes at byte `at` of that record replaced.
  void damage(std::size_t record, std::size_t at, const std::string& four) {
    std::vector<std::string> r = records_;
    r[record].replace(at, 4, four);
    std::string bytes;
    for (const std::string& p : r) bytes += framed(p);
    test::put_file(path("d.har"), bytes);
  }

  std::string damaged_line(const std::string& header) {
    return "  %% Data file '" + path("d.har").string() + "': header '" + header +
           "' is damaged or not a file of this kind.";
  }

  std::vector<std::string> records_;
};

TEST_F(DamagedFiles, EachReaderEndsWithAnOwnErrorNamingFileAndHeader) {
  struct Case {
    const char* what;
    const char* header;      // the header damaged and named
    std::size_t after;       // the record damaged, counted from the header record
    std::size_t at;          // its byte
    std::string four;        // the bytes put there
    std::function<void(int32_t, Status&)> read;
    const char* status;
  };
  const auto getimc = [](int32_t u, Status& st) {
    std::array<int32_t, 6> a{};
    std::string long_name(70, ' ');
    GETIMC(u, "INTS", a, 2, 3, 2, 3, long_name, st);
  };
  const auto gtrvad = [](const char* header) {
    return [header](int32_t u, Status& st) {
      std::vector<float> v(20);
      I7 sizes{};
      std::string long_name(70, ' ');
      GTRVAD(u, header, v, 20, 1, sizes, 7, long_name, false, st);
    };
  };
  const std::vector<Case> cases = {
      // The walk over the headers meets a description no file holds.
      {"header walk: no dimensions", "INTS", 1, 80, test::le32(0),
       [](int32_t u, Status& st) {
         int32_t count = 0;
         LSTHD2(u, true, 0, "MMHEAD", TextArraySpan(nullptr, 0, 40), count, st);
       },
       "E--TYPE: 3  POSITION: 105"},
      {"description: a type letter", "INTS", 1, 4, "2QFU", getimc, "E-UNEXPECTED DATA TYPE: 2Q"},
      {"integers: more rows than described", "INTS", 2, 8, test::le32(9), getimc,
       "E--TYPE: 3  POSITION: 310"},
      {"characters: another count", "CHRS", 2, 8, test::le32(5),
       [](int32_t u, Status& st) {
         TextArray a(3, 4);
         std::string long_name(70, ' ');
         GETCVC(u, "CHRS", a, 3, 1, 3, 4, long_name, st);
       },
       "E--TYPE: 4  POSITION: 250"},
      {"real matrix: more rows than described", "MATR", 2, 8, test::le32(9),
       [](int32_t u, Status& st) {
         std::array<float, 4> a{};
         std::string long_name(70, ' ');
         GETRMC(u, "MATR", a, 2, 2, 2, 2, long_name, st);
       },
       "E--TYPE: 3  POSITION: 310"},
      {"real array: records out of order", "FULL", 3, 4, test::le32(7), gtrvad("FULL"),
       "E-NREC not as expected"},
      {"sparse array: integer kind", "SPRS", 2, 8, test::le32(8), gtrvad("SPRS"),
       "E - Wrong KIND_INT on file"},
      {"set information: too many arguments", "WSET", 2, 12, test::le32(9),
       [](int32_t u, Status& st) {
         std::vector<float> a(6);
         const I7 d{2, 3, 1, 1, 1, 1, 1};
         bool dim_check = false, set_info = false;
         int32_t acdim = 0, blocks = 0, tpstel = 0;
         std::string coef(12, ' '), long_name(70, ' ');
         TextArray set_names(7, 12), stel(20, 12);
         std::array<int32_t, 7> first_arg{}, positions{}, elad{}, block_sizes{};
         std::array<char, 7> stelst{};
         const std::vector<int32_t> none{1};
         FGR7CESS(u, "WSET", a, d, kOnes, d, I7{}, none, none, none, none, false, long_name, true,
                  dim_check, acdim, coef, set_info, 7, set_names, first_arg, stelst, positions,
                  elad, blocks, block_sizes, 20, "MMEL", stel, tpstel, st);
       },
       "E-ACDIM problem"},
      {"header transfer: fewer values than the rows and columns", "INTS", 2, 24, test::le32(2),
       [this](int32_t u, Status& st) {
         const int32_t target = fresh("copy.har");
         QXTRHD("INTS", u, target, st);
         close(target);
       },
       "E--TYPE: 4  POSITION: 360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    damage(record_of(c.header, c.after), c.at, c.four);
    qxbas1().internal_error = 0;
    clear_terminal();
    const int32_t unit = open_old("d.har");
    Status st;
    c.read(unit, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
    EXPECT_FALSE(internal_error());
    EXPECT_TRUE(test::has_line(terminal_lines(), damaged_line(c.header))) << terminal_text();
  }
  // The undamaged file reads through every reader above.
  test::put_file(path("d.har"), [&] {
    std::string bytes;
    for (const std::string& p : records_) bytes += framed(p);
    return bytes;
  }());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("undamaged: ") + c.what);
    const int32_t unit = open_old("d.har");
    Status st;
    c.read(unit, st);
    close(unit);
    EXPECT_FALSE(st.failed()) << st;
  }
}

// Checks on what the caller passed stay internal errors, whatever the file.
TEST_F(DamagedFiles, CallersOwnArgumentsStayInternalErrors) {
  struct Case {
    const char* what;
    std::function<void(int32_t, Status&)> read;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"a negative number of strings",
       [](int32_t u, Status& st) {
         TextArray a(3, 4);
         std::string long_name(70, ' ');
         GETCVC(u, "CHRS", a, 3, 1, -1, 4, long_name, st);
       },
       "E--TYPE: 1  POSITION: 110"},
      {"room for fewer sizes than asked",
       [](int32_t u, Status& st) {
         bool found = false;
         PS4BFS(u, "INTS", found, st);
         std::string type(2, ' '), storage(4, ' '), long_name(70, ' ');
         std::array<int32_t, 2> sizes{};
         int32_t ndim = 0;
         bool v2 = false;
         HaExtraInfo info;
         RDR2HAV2(u, type, storage, 7, ndim, sizes, long_name, "", false, false, v2, info, st);
       },
       "E-Sizes array shorter than its dimension"},
      {"blanks longer than any record's",
       [](int32_t u, Status& st) {
         bool found = false;
         PS4BFS(u, "FULL", found, st);
         std::vector<float> v(6);
         I7 got{};
         RD7RB1(u, std::string(201, ' '), 6, v, 1, got, st);
       },
       "E-Blanks too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qxbas1().internal_error = 0;
    clear_terminal();
    const int32_t unit = open_old("d.har");
    Status st;
    c.read(unit, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
    EXPECT_TRUE(internal_error());
    EXPECT_EQ(terminal_text().find("is damaged or not a file of this kind."), std::string::npos)
        << terminal_text();
  }
}

}  // namespace
}  // namespace morvick
