// Integer and real matrices (2I, 2R): data records, their division, the
// writers' and readers' checks and explanations.
#include "datafiles/matrices.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "datafiles/char_arrays.h"
#include "tests/datafiles/array_files.h"

namespace morvick {
namespace {

using test::framed;
using test::has_line;
using test::le32;
using test::nonblank;
using test::pad;
using test::v1_head;

// The leading fields of a matrix data record: KREC, rows, columns, first
// and last row, first and last column.
using Fields = std::array<int32_t, 7>;

class Matrices : public test::ArrayFileTest {
 protected:
  // The fields of every data record of the file's first matrix.
  std::vector<Fields> record_fields(const std::string& name) {
    // The records are read directly here, without the matrix readers, so the division can be
    // checked apart from the code that puts a matrix together again.
    const int32_t unit = open_old(name, false);
    std::vector<Fields> out;
    io::skip_record(unit);  // header
    io::skip_record(unit);  // description
    for (;;) {
      char blanks[4];
      Fields f{};
      // Only the four filler bytes and the seven fields are asked for. The values behind them in
      // the record are passed over, and the next read starts at the next record.
      if (io::read_record(unit, {io::bytes_into(blanks), io::bytes_into(std::span<int32_t>(f))}) !=
          0)
        break;
      out.push_back(f);
      // KREC counts down to 1 at the last record, so a file of two records gives 2, then 1. A
      // failed read also ends the loop, so a file that lacks its last record gives a shorter list
      // instead of hanging the test.
      if (f[0] <= 1) break;
    }
    close(unit);
    return out;
  }

  // The values are not compared with the row and column ranges in the fields. Tests rely on this
  // to build records that contradict themselves or are too short.
  static std::string record(Fields f, const std::vector<int32_t>& values) {
    std::string p = "    ";
    for (int32_t v : f) p += le32(v);
    for (int32_t v : values) p += le32(v);
    return framed(p);
  }
};

TEST_F(Matrices, BlankCountHeaderByteForByte) {
  const int32_t unit = fresh("nb.har");
  const std::array<int32_t, 1> four{4};
  Status st;
  PUTIV(unit, "XXNB", four, 1, 1, 1, 1,
        pad("How many blanks before each non-header record on this file", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // The explicit size 4 is needed: these literals contain zero bytes, and without a size the
  // string would end after its first character.
  std::string expected = std::string("\x04\0\0\0", 4) + "XXNB" + std::string("\x04\0\0\0", 4);
  // The length 0x5C is 92: 4 filler bytes, 2 for the type, 4 for the storage, 70 for the long name
  // and three integers of 4 bytes (the number of dimensions, then 1 and 1 for the sizes).
  expected += std::string("\x5C\0\0\0", 4) + "    2IFULL" +
              pad("How many blanks before each non-header record on this file", 70) + le32(2) +
              le32(1) + le32(1) + std::string("\x5C\0\0\0", 4);
  // The length 0x24 is 36: 4 filler bytes and eight integers, which are the seven fields, all 1
  // for a 1 x 1 matrix in one record, and then the value 4.
  expected += std::string("\x24\0\0\0", 4) + "    ";
  for (int32_t v : {1, 1, 1, 1, 1, 1, 1, 4}) expected += le32(v);
  expected += std::string("\x24\0\0\0", 4);
  // Each record carries a length word in front and behind, so the total is (4 + 8) + (92 + 8) +
  // (36 + 8) = 156. A mismatch here points to the expected text, not to the writer.
  ASSERT_EQ(expected.size(), 156u);
  EXPECT_EQ(test::file_bytes(path("nb.har")), expected);
}

TEST_F(Matrices, FromVectorAndSectionAsLaidOut) {
  // A 3 x 2 matrix from a vector, starting at position 5.
  std::vector<int32_t> vector(10);
  std::iota(vector.begin(), vector.end(), 1);
  int32_t unit = fresh("v.har");
  Status st;
  // Six values from position 5 end at 5 + 6 - 1 = 10, exactly the last place of the vector, so
  // this also shows that the upper limit itself is accepted.
  PUTIV(unit, "VECT", vector, 10, 5, 3, 2, pad("From a vector", 70), st);
  close(unit);
  EXPECT_EQ(test::file_bytes(path("v.har")),
            v1_head("VECT", "2I", "From a vector", 3, 2) +
                record({1, 3, 2, 1, 3, 1, 2}, {5, 6, 7, 8, 9, 10}));

  // Rows 2-3 and columns 2-3 of a 4 x 3 array (values 1..12, column after
  // column), as reals.
  std::vector<float> array(12);
  std::iota(array.begin(), array.end(), 1.0f);
  unit = fresh("s.har");
  // With 4 rows per column, column 2 holds 5 to 8 and column 3 holds 9 to 12. Rows 2 and 3 of
  // these are 6, 7, 10 and 11, so the writer has to step over the rows outside the section.
  PUTRS(unit, "SECT", array, 4, 3, 2, 2, 2, 2, pad("From a section", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  std::string values;
  for (float v : {6.0f, 7.0f, 10.0f, 11.0f}) values += test::le32f(v);
  std::string p = "    ";
  // The ranges in the record count from 1 within the section, not within the array it came from:
  // rows 1 to 2, although they were rows 2 to 3 in memory.
  for (int32_t v : {1, 2, 2, 1, 2, 1, 2}) p += le32(v);
  EXPECT_EQ(test::file_bytes(path("s.har")),
            v1_head("SECT", "2R", "From a section", 2, 2) + framed(p + values));
}

TEST_F(Matrices, DivisionIntoRecords) {
  struct Case {
    int32_t rows, cols;
    std::vector<Fields> records;
  };
  // A record takes at most 7991 values. Whole columns are grouped while they fit: with 2000 rows,
  // three columns make 6000 values and a fourth would make 8000, so the columns split 3 and 2. A
  // column that is too long by itself is cut by rows, as 8000 into 7991 and 9, and such a piece
  // shares its record with no other column. A matrix without rows or columns still gets one
  // record, whose last row or column is 0.
  const std::vector<Case> cases = {
      {2000, 5, {{2, 2000, 5, 1, 2000, 1, 3}, {1, 2000, 5, 1, 2000, 4, 5}}},
      {8000,
       2,
       {{4, 8000, 2, 1, 7991, 1, 1},
        {3, 8000, 2, 7992, 8000, 1, 1},
        {2, 8000, 2, 1, 7991, 2, 2},
        {1, 8000, 2, 7992, 8000, 2, 2}}},
      {7991, 1, {{1, 7991, 1, 1, 7991, 1, 1}}},
      {1, 7992, {{2, 1, 7992, 1, 1, 1, 7991}, {1, 1, 7992, 1, 1, 7992, 7992}}},
      {0, 3, {{1, 0, 3, 1, 0, 1, 3}}},
      {4, 0, {{1, 4, 0, 1, 4, 1, 0}}},
  };
  for (const Case& c : cases) {
    const int64_t n = int64_t{c.rows} * c.cols;
    // An empty matrix still gets one place, so that start position 1 lies inside the vector handed
    // to the writer.
    std::vector<int32_t> values(static_cast<std::size_t>(std::max<int64_t>(n, 1)));
    std::iota(values.begin(), values.end(), 100);
    const int32_t unit = fresh("d.har");
    Status st;
    PUTIV(unit, "DIVI", values, static_cast<int32_t>(values.size()), 1, c.rows, c.cols, pad("", 70),
          st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    EXPECT_EQ(record_fields("d.har"), c.records) << c.rows << " x " << c.cols;

    // Read back: into a vector, and into a section of a larger array.
    const int32_t r = open_old("d.har");
    // The read starts at position 3, so the values land from index 2 on. The three extra places
    // leave room for the two skipped in front and one behind.
    std::vector<int32_t> back(values.size() + 3, -7);
    int32_t rows = -1, cols = -1;
    std::string long_name(70, ' ');
    GETIVN(r, "DIVI", back, static_cast<int32_t>(back.size()), 3, rows, cols, long_name, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
    EXPECT_TRUE(std::equal(values.begin(), values.begin() + n, back.begin() + 2));
    if (c.rows > 0 && c.cols > 0 && n < 100000) {
      // The section starts at row 2 and column 3, so one extra row and two extra columns make it
      // end exactly in the last row and column of the grid.
      const int32_t d1 = c.rows + 1, d2 = c.cols + 2;
      std::vector<int32_t> grid(static_cast<std::size_t>(d1) * d2, -7);
      GETISC(r, "DIVI", grid, d1, d2, 2, 3, c.rows, c.cols, long_name, st);
      ASSERT_FALSE(st.failed()) << st;
      for (int32_t col = 1; col <= c.cols; ++col)
        for (int32_t row = 1; row <= c.rows; ++row)
          ASSERT_EQ(grid[static_cast<std::size_t>((row) + (col + 1) * d1)],
                    values[static_cast<std::size_t>(row - 1 + (col - 1) * c.rows)]);
      EXPECT_EQ(grid[0], -7);
    }
    close(r);
  }
}

TEST_F(Matrices, WritersCheckTheirPlacesByForm) {
  struct Case {
    bool section;
    // The vector form uses n_or_dim1 as the vector's size and start_or_row0 as the start position;
    // its dim2 and col0 are not passed on and stay 0.
    int32_t n_or_dim1, dim2, start_or_row0, col0, rows, cols, limit;
    std::string status;
  };
  // The position in the status tells which check refused the call. In the vector form, start 2
  // with 3 x 2 values would end at 7, beyond 6. In the section form, three rows from row 3 would
  // end at row 5 of 4, and three columns from column 2 at column 4 of 3. A start of row 5 also
  // ends too far, yet gives 130 and not 170, so the start is checked before the end.
  const std::vector<Case> cases = {
      {false, 6, 0, 1, 0, -1, 2, 8000, "E--TYPE: 1  POSITION: 120"},
      {false, 6, 0, 1, 0, 3, -1, 8000, "E--TYPE: 1  POSITION: 130"},
      {false, 6, 0, 0, 0, 3, 2, 8000, "E--TYPE: 1  POSITION: 110"},
      {false, 6, 0, 2, 0, 3, 2, 8000, "E--TYPE: 1  POSITION: 140"},
      {false, 6, 0, 1, 0, 3, 2, 9, "E--TYPE: 1  POSITION: 150"},
      {true, 4, 3, 1, 1, -1, 2, 8000, "E--TYPE: 1  POSITION: 150"},
      {true, 4, 3, 1, 1, 2, -1, 8000, "E--TYPE: 1  POSITION: 160"},
      {true, 4, 3, 0, 1, 2, 2, 8000, "E--TYPE: 1  POSITION: 110"},
      {true, 4, 3, 5, 1, 1, 2, 8000, "E--TYPE: 1  POSITION: 130"},
      {true, 4, 3, 3, 1, 3, 2, 8000, "E--TYPE: 1  POSITION: 170"},
      {true, 4, 3, 1, 0, 2, 2, 8000, "E--TYPE: 1  POSITION: 120"},
      {true, 4, 3, 1, 4, 2, 1, 8000, "E--TYPE: 1  POSITION: 140"},
      {true, 4, 3, 1, 2, 2, 3, 8000, "E--TYPE: 1  POSITION: 180"},
      {true, 4, 3, 1, 1, 2, 2, 9, "E--TYPE: 1  POSITION: 190"},
  };
  // Twelve places cover the whole 4 x 3 array of the section cases; the vector cases declare only
  // 6 of them.
  std::vector<int32_t> store(12, 1);
  for (const Case& c : cases) {
    const int32_t unit = fresh("c.har");
    Status st;
    if (c.section) {
      XW2I2B(unit, c.n_or_dim1, c.dim2, store, c.start_or_row0, c.col0, c.rows, c.cols, c.limit,
             "    ", st);
    } else {
      XW1I2B(unit, c.n_or_dim1, store, c.start_or_row0, c.rows, c.cols, c.limit, "    ", st);
    }
    EXPECT_EQ(text(st), c.status) << c.section << " " << c.status;
    close(unit);
    // The checks must all come before the first record is written: a refused call leaves an empty
    // file, not the beginning of a matrix.
    EXPECT_EQ(test::file_bytes(path("c.har")), "") << c.status;
  }
}

using MatrixReaders = test::ArrayReadersTest;

TEST_F(MatrixReaders, RefusalsExplainedWithTheirStatusClass) {
  const std::string unable = "   ** Unable to read matrix with header 'INTS'.";
  struct Case {
    bool vector;
    std::string header;
    // For a vector, dim1 is its size and row0 the start position, and the other numbers are
    // unused. Its rows and columns come back from the reader instead of being given.
    int32_t dim1, dim2, row0, col0, rows, cols;
    std::vector<std::string> lines;
    std::string status;
    bool internal;
  };
  // INTS is 3 x 2 on the file. In the 4 x 3 array from row 3 and column 2 it needs 3 + 3 - 1 = 5
  // rows and 2 + 2 - 1 = 3 columns; in the vector from position 3 it needs 3 + 6 - 1 = 8 places.
  // Only lack of memory counts as an internal error; wrong sizes, a wrong type or an absent header
  // do not.
  const std::vector<Case> cases = {
      {false,
       "INTS",
       5,
       5,
       1,
       1,
       2,
       2,
       {unable, "   The integer matrix on the file has", "     3 rows and 2 columns.",
        "   This does not match the specified size of", "     2 rows and 2 columns."},
       "E-SIZES DO NOT MATCH",
       false},
      {false,
       "INTS",
       4,
       3,
       3,
       2,
       3,
       2,
       {unable, "  Insufficient memory has been allocated to read this",
        "   integer matrix, because", "     (i) the matrix on the file has 3 rows",
        "         and 2 columns, but",
        "    (ii) you are attempting to read into an integer matrix in",
        "         memory with 4 rows and 3 columns altogether,",
        "         starting in row 3 and column 2.",
        "  This can only be remedied by increasing the size of the",
        "   matrix in (ii) to at least 5 rows and 3 columns.",
        "    (You may be able to do this by increasing one or more",
        "     parameter values, as declared in the main program.)"},
       "E-INSUFFICIENT MEMORY TO READ DATA",
       true},
      {true,
       "INTS",
       7,
       0,
       3,
       0,
       0,
       0,
       {unable, "  Insufficient memory has been allocated to read this",
        "   integer matrix, because", "     (i) the matrix on the file has 3 rows",
        "         and 2 columns, but",
        "    (ii) you are attempting to read into an integer vector in",
        "         memory of total size 7,", "         starting in position 3.",
        "  This can only be remedied by increasing the size of the",
        "   vector in (ii) to at least 8.",
        "    (You may be able to do this by increasing one or more",
        "     parameter values, as declared in the main program.)"},
       "E-INSUFFICIENT MEMORY TO READ DATA",
       true},
      {true,
       "REAL",
       9,
       0,
       1,
       0,
       0,
       0,
       {"  Expected integer data, found real data", "   at header 'REAL'."},
       "E-Expected integer data, found real data",
       false},
      {false,
       "NAME",
       9,
       1,
       1,
       1,
       1,
       1,
       {"  Expected integer data, found character data", "   at header 'NAME'."},
       "E-Expected integer data, found character data",
       false},
      {true,
       "NONE",
       9,
       0,
       1,
       0,
       0,
       0,
       {"  There is no header 'NONE' on the file."},
       "E-HEADER NOT FOUND",
       false},
  };
  for (const Case& c : cases) {
    clear_terminal();
    // The flag is shared state that outlives a call, so without this a case that expects false
    // could see the true of the case before it.
    qxbas1().internal_error = 0;
    // Vector cases have dim2 0, and without the maximum their store would be empty.
    std::vector<int32_t> store(static_cast<std::size_t>(c.dim1) * std::max(c.dim2, 1), -7);
    std::string long_name(70, ' ');
    Status st;
    if (c.vector) {
      int32_t rows = 0, cols = 0;
      GETIVN(unit_, c.header, store, c.dim1, c.row0, rows, cols, long_name, st);
    } else {
      GETISC(unit_, c.header, store, c.dim1, c.dim2, c.row0, c.col0, c.rows, c.cols, long_name, st);
    }
    EXPECT_EQ(text(st), c.status) << c.header;
    EXPECT_EQ(internal_error(), c.internal) << c.status;
    const std::vector<std::string> lines = nonblank(terminal_lines());
    // This has to stop the test when too few lines were printed, because the comparison below
    // takes an iterator range as long as the expected lines. Lines printed after these are not
    // compared.
    ASSERT_GE(lines.size(), c.lines.size()) << c.status;
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + static_cast<std::ptrdiff_t>(c.lines.size())),
              c.lines)
        << c.status;
    EXPECT_EQ(std::count(store.begin(), store.end(), -7), static_cast<std::ptrdiff_t>(store.size()))
        << "stored before its checks: " << c.status;
  }
}

TEST_F(Matrices, EchoUnlessFileInformation) {
  echo("on");
  const int32_t unit = fresh("x.har");
  Status st;
  const std::array<int32_t, 2> values{8, 9};
  PUTIV(unit, "xxab", values, 2, 1, 1, 2, pad("", 70), st);
  PUTIM(unit, "ABCD", values, 1, 2, 1, 2, pad("", 70), st);
  std::array<int32_t, 2> back{};
  std::string long_name(70, ' ');
  GETIMC(unit, "xxab", back, 1, 2, 1, 2, long_name, st);
  GETIMC(unit, "ABCD", back, 1, 2, 1, 2, long_name, st);
  PUTRM(unit, "REAL", std::array<float, 1>{1}, 1, 1, 1, 1, pad("", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  // The whole list is compared, so it also shows that neither writing nor reading "xxab" printed
  // anything. Its lower case xx is enough to mark the array as file information.
  EXPECT_EQ(nonblank(terminal_lines()),
            (std::vector<std::string>{
                "   (Integer matrix with 1 rows and 2 columns written. Header 'ABCD')",
                "   (Integer matrix with 1 rows and 2 columns read. Header 'ABCD')",
                "   (Real matrix with 1 rows and 1 columns written. Header 'REAL')"}));
}

TEST_F(Matrices, FailedDescriptionStopsTheWriter) {
  // A header that needs a version-2 description while those are never
  // written: nothing reaches the file.
  const int32_t unit = fresh("l.har");
  const std::array<float, 2> values{1, 2};
  Status st;
  // LONGER has six characters, more than the four that a plain header record holds.
  PUTRV(unit, "LONGER", values, 2, 1, 2, 1, pad("", 70), st);
  EXPECT_EQ(text(st), "E-Cannot write version 2 header here");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: PUTRV)"));
  close(unit);
  EXPECT_EQ(test::file_bytes(path("l.har")), "");
}

TEST_F(Matrices, OtherStorageRefused) {
  // A 2I description with storage SPSE is refused while the description
  // is read, by both readers alike.
  const int32_t unit = open_bytes(
      "o.har", framed("SPAR") + framed("    2ISPSE" + pad("", 70) + le32(2) + le32(1) + le32(1)));
  std::vector<int32_t> store(4, -7);
  std::string long_name(70, ' ');
  Status st;
  GETIMC(unit, "SPAR", store, 2, 2, 1, 1, long_name, st);
  EXPECT_EQ(text(st), "E-UNEXPECTED STORAGE METHOD");
  // Both readers are expected to give the same text, so a status left over from the first call
  // could hide that the second one did not fail.
  st.clear();
  int32_t rows = 0, cols = 0;
  GETIVN(unit, "SPAR", store, 4, 1, rows, cols, long_name, st);
  EXPECT_EQ(text(st), "E-UNEXPECTED STORAGE METHOD");
  close(unit);
}

// Data records read on their own into 6 places holding -7.
TEST_F(Matrices, FaultyRecordStoresNothing) {
  struct Case {
    std::string records;
    std::string status;
    int32_t stored;  // places written (before the faulty record)
  };
  const std::vector<int32_t> six{1, 2, 3, 4, 5, 6};
  // Each record carries as many values as its ranges claim where they can be counted, so that the
  // intended fault is the one found. In order: last row 4 of 3, last column 3 of 2, first row 0,
  // first column 0, first row after last row, 10 values for 6 places, a second record with other
  // sizes, KREC 2 repeated instead of 1, KREC 1 with column 2 still to come, a promised record
  // that is absent, and five values where six are due.
  const std::vector<Case> cases = {
      {record({1, 3, 2, 1, 4, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), "E--TYPE: 2  POSITION: 260", 0},
      {record({1, 3, 2, 1, 3, 1, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "E--TYPE: 2  POSITION: 270", 0},
      {record({1, 3, 2, 0, 3, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}), "E--TYPE: 2  POSITION: 220", 0},
      {record({1, 3, 2, 1, 3, 0, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "E--TYPE: 2  POSITION: 230", 0},
      {record({1, 3, 2, 3, 2, 1, 2}, six), "E--TYPE: 2  POSITION: 240", 0},
      {record({1, 5, 2, 1, 5, 1, 2}, std::vector<int32_t>(10, 1)), "E--TYPE: 3  POSITION: 310", 0},
      {record({2, 3, 2, 1, 3, 1, 1}, {1, 2, 3}) + record({1, 3, 3, 1, 3, 2, 2}, {4, 5, 6}),
       "E--TYPE: 3  POSITION: 340", 3},
      {record({2, 3, 2, 1, 3, 1, 1}, {1, 2, 3}) + record({2, 3, 2, 1, 3, 2, 2}, {4, 5, 6}),
       "E--TYPE: 2  POSITION: 210", 3},
      {record({1, 3, 2, 1, 3, 1, 1}, {1, 2, 3}), "E--TYPE: 4  POSITION: 360", 3},
      {record({2, 3, 2, 1, 3, 1, 1}, {1, 2, 3}), "E--END OF FILE DURING READ", 3},
      {record({1, 3, 2, 1, 3, 1, 2}, {1, 2, 3, 4, 5}), "E--READ ERROR", 0},
  };
  for (const Case& c : cases) {
    std::string bad = c.records;
    const int32_t unit = open_bytes("f.bin", bad, false);
    std::vector<int32_t> store(6, -7);
    int32_t rows = 0, cols = 0;
    std::string filler(4, ' ');
    Status st;
    XR2I1B(unit, 6, store, 1, rows, cols, "    ", filler, st);
    close(unit);
    EXPECT_EQ(text(st), c.status);
    // No record contains -7, so each place that no longer holds it was written. Good records
    // before the faulty one keep their effect: column 1 stays stored as three values.
    EXPECT_EQ(6 - std::count(store.begin(), store.end(), -7), c.stored) << c.status;
  }

  // The filler is checked first; a section's first record must fit.
  std::string wrong_filler = record({1, 3, 2, 1, 3, 1, 2}, {1, 2, 3, 4, 5, 6});
  // Offset 4 skips the length word in front of the record, so the filler is replaced and the
  // length stays right.
  wrong_filler.replace(4, 4, "XXXX");
  int32_t unit = open_bytes("g.bin", wrong_filler, false);
  std::vector<int32_t> grid(6, -7);
  int32_t rows = 0, cols = 0;
  std::string filler(4, ' ');
  Status st;
  XR2I2B(unit, 3, 2, grid, 1, 1, rows, cols, "    ", filler, st);
  EXPECT_EQ(text(st), "E--TYPE: 2  POSITION: 205");
  close(unit);
  unit = open_bytes("h.bin", record({1, 2, 2, 1, 2, 1, 2}, {1, 2, 3, 4}), false);
  st.clear();
  // A 2 x 2 matrix from row 2 and column 2 would fill rows 2 to 3, which fit, but columns 2 to 3
  // of only 2.
  XR2I2B(unit, 3, 2, grid, 2, 2, rows, cols, "    ", filler, st);
  EXPECT_EQ(text(st), "E--TYPE: 3  POSITION: 320");
  // The same grid served both calls, so this covers the wrong filler as well as the section that
  // did not fit.
  EXPECT_EQ(std::count(grid.begin(), grid.end(), -7), 6);
  close(unit);
}

}  // namespace
}  // namespace morvick
