// Writing values: rows of reals and integers with and without labels,
// spreadsheet rows of integers, character data, index and argument texts.
#include "datafiles/text_data_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/datafiles/text_files.h"

namespace morvick {
namespace {

using Lines = std::vector<std::string>;
using test::I7;
using test::split_lines;

// A line made of texts placed at 1-based columns (blanks between).
std::string at(std::initializer_list<std::pair<std::size_t, std::string>> pieces) {
  std::string line;
  for (const auto& [column, piece] : pieces) {
    // Only ever lengthens the line, so a piece that starts inside the text so far overwrites it.
    // Columns start at 1; a 0 would wrap around in the unsigned subtraction.
    if (line.size() < column - 1) line.resize(column - 1, ' ');
    // The line grows when a piece runs past its end. For {1, "!%2="} and {6, "     1"} it goes
    // from 4 characters to 5 by padding and then to 11.
    line.replace(column - 1, piece.size(), piece);
  }
  return line;
}

// Writes rows through QXOARE to a scratch file and compares the lines, with the three test sets
// supplying the labels.
class TextDataWriter : public test::TextFileTest {
 protected:
  // The lines QXOARE writes to a file.
  Lines real_row(const std::vector<float>& v, bool labelled, bool always, int32_t row_set,
                 int32_t row_index, int32_t column_set, int32_t stride = 1) {
    const int32_t unit = text_out("row.txt");
    Status st;
    // Rounds up, so that a last partial step still counts: 5 places with stride 2 hold (5 + 2 - 1)
    // / 2 = 3 values, at places 1, 3 and 5.
    const int32_t count = static_cast<int32_t>((v.size() + stride - 1) / stride);
    // The characters '1' and '2' become the argument numbers in the labels, %1 for the row and %2
    // for the columns.
    QXOARE('f', unit, 0, v, 1, count, stride, labelled, true, always, '1', '2', row_set, row_index,
           column_set, 0, sets.flags, sets.first, 0, sets.elements, st);
    EXPECT_TRUE(st.blank()) << st;
    return split_lines(finish(unit, "row.txt"));
  }
  test::ThreeSets sets;
};

// The values k..m (integers) in the E form, one blank between fields.
std::string e(int k, int m) {
  std::string s;
  // Holds for one-digit values only, since 10 would need another exponent. The blank before each
  // number is the place of its sign, which makes a field 15 wide.
  for (int v = k; v <= m; ++v) {
    if (v > k) s += ' ';
    s += " " + std::to_string(v) + ".00000000E+00";
  }
  return s;
}

TEST_F(TextDataWriter, RealRowsFiveToALineOnFilesWithOneMoreBlank) {
  // Five fields of 15, four blanks between them and the extra blank in front fill 80 columns.
  EXPECT_EQ(real_row({1, 2, 3, 4, 5, 6, 7}, false, false, 0, 0, 0),
            (Lines{" " + e(1, 5), " " + e(6, 7)}));
  // Every other value (stride 2).
  EXPECT_EQ(real_row({1, 0, 2, 0, 3}, false, false, 0, 0, 0, 2), (Lines{" " + e(1, 3)}));
  // 1.5 alone: two blanks on a file; one blank on the terminal's own one.
  EXPECT_EQ(real_row({1.5f}, false, false, 0, 0, 0), (Lines{"  1.50000000E+00"}));
  Status st;
  const float half[1] = {1.5f};
  QXOARE('t', 0, 0, half, 1, 1, 1, false, false, false, ' ', ' ', 0, 0, 0, 0, " ", {}, 0, {}, st);
  EXPECT_EQ(terminal_lines().back(), "  1.50000000E+00");
}

TEST_F(TextDataWriter, LabelledRealRows) {
  // 7 values over a set of unknown elements: label lines with numbers,
  // 4 values a line, the row's label (element c2 of COM) after the first.
  const Lines seven = real_row({1, 2, 3, 4, 5, 6, 7}, true, false, 1, 2, 3);
  // Labels take room, so 7 values split into 4 and 3. Each part has its own label line, numbered
  // on from the part before, while the row label appears once, after the first part.
  const Lines expected = {
      " ",
      " " + at({{1, "!%2="}, {6, "     1"}, {21, "     2"}, {37, "     3"}, {53, "     4"}}),
      " " + e(1, 4) + " !%1=c2",
      " " + at({{1, "!%2="}, {6, "     5"}, {21, "     6"}, {37, "     7"}}),
      " " + e(5, 7)};
  EXPECT_EQ(seven, expected);

  // 3 values fit one line: no label line unless asked, the row label all
  // the same; names of REG as labels when asked.
  EXPECT_EQ(real_row({1, 2, 3}, true, false, 1, 1, 2), (Lines{" " + e(1, 3) + " !%1=c1"}));
  // The sixth argument group differs from the call above just in always being true, which adds the
  // blank line and the label line even though the row fits on one line.
  EXPECT_EQ(real_row({1, 2, 3}, true, true, 1, 1, 2),
            (Lines{" ", " " + at({{1, "!%2="}, {6, "r1"}, {21, "r2"}, {37, "r3"}}),
                   " " + e(1, 3) + " !%1=c1"}));
  // Without names the row label is the index.
  EXPECT_EQ(real_row({1}, true, false, 3, 4, 0), (Lines{" " + e(1, 1) + " !%1=4"}));

  Status st;
  const float v[1] = {1};
  // A set number of -1 is outside the valid ones. It gives an error status and also raises the
  // internal error flag.
  QXOARE('f', 0, 0, v, 1, 1, 1, true, true, false, '1', '2', -1, 1, 0, 0, sets.flags, sets.first,
         0, sets.elements, st);
  EXPECT_EQ(text(st), "E-Bad SETNO");
  EXPECT_TRUE(internal_error());
}

TEST_F(TextDataWriter, IntegerRows) {
  std::vector<int32_t> twelve(12);
  // Multiples of 100 up to 1200 have three or four digits, so a mistake in the right-justification
  // would show.
  for (int32_t k = 0; k < 12; ++k) twelve[static_cast<std::size_t>(k)] = (k + 1) * 100;
  auto row = [&](bool labelled, int32_t count, int32_t row_set, int32_t column_set) {
    const int32_t unit = text_out("int.txt");
    Status st;
    // The row index is fixed at 2, which is why the label expected for set COM is c2.
    QXOAIE('u', unit, 0, twelve, 1, count, 1, labelled, true, false, '1', '2', row_set, 2,
           column_set, 0, sets.flags, sets.first, 0, sets.elements, st);
    EXPECT_TRUE(st.blank()) << st;
    return split_lines(finish(unit, "int.txt"));
  };
  auto ints = [](int from, int to, int width) {
    std::string s;
    for (int k = from; k <= to; ++k) {
      std::string v = std::to_string(k * 100);
      // The width must not be less than the number of digits, because the subtraction is unsigned.
      // The widths 11 and 12 used here leave ample room.
      s += std::string(static_cast<std::size_t>(width) - v.size(), ' ') + v;
    }
    return s;
  };
  // 12 values: 5, 5 and 2 in 11 columns each (one blank and 10).
  EXPECT_EQ(row(false, 12, 0, 0),
            (Lines{" " + ints(1, 5, 11), " " + ints(6, 10, 11), " " + ints(11, 12, 11)}));
  // With labels: three blanks, then values in 12 columns; labels (here
  // numbers) right-justified in 11 under them; the row label from column
  // 12N+5.
  auto label = [](int k) { return std::string(10, ' ') + std::to_string(k); };
  // Leaving out the first blank, value 1 ends in column 3 + 12 = 15, and its label fills columns 5
  // to 15, so both end together. The next label starts 12 columns on, at 17.
  EXPECT_EQ(row(true, 7, 1, 3),
            (Lines{" ",
                   " " + at({{1, "!%2="}, {5, label(1)}, {17, label(2)}, {29, label(3)},
                             {41, label(4)}, {53, label(5)}}),
                   " " + std::string(3, ' ') + ints(1, 5, 12) + "  !%1=c2",
                   " " + at({{1, "!%2="}, {5, label(6)}, {17, label(7)}}),
                   " " + std::string(3, ' ') + ints(6, 7, 12)}));
}

TEST_F(TextDataWriter, SpreadsheetRowsOfIntegers) {
  const std::vector<int32_t> v{1, 2, 3, 4, 5, -6};
  auto rows = [&](int32_t longest, std::string_view separator, int32_t count) {
    const int32_t unit = text_out("ss.txt");
    bool ok = false;
    Status st;
    TXWISS(unit, 0, v, 1, count, 1, longest, separator, ok, st);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st.blank()) << st;
    return finish(unit, "ss.txt");
  };
  // (50 - 1) / 12 = 4 values a line, each followed by the separator.
  EXPECT_EQ(rows(50, ",", 6), "          1,         2,         3,         4,\n"
                              "          5,        -6,\n");
  // The separator is written just as given, blanks included, also after the last value. A longest
  // length of 0 puts no limit on the line.
  EXPECT_EQ(rows(0, " ; ", 3), "          1 ;          2 ;          3 ; \n");
  // No values means no output at all, not even an empty line, and the call still succeeds.
  EXPECT_EQ(rows(0, ",", 0), "");
}

TEST_F(TextDataWriter, CharacterData) {
  TextArray names(4, 20);
  names.assign(0, "agriculture");
  names.assign(1, "manufactures");
  names.assign(2, "");
  names.assign(3, "services");
  // The first string is counted from 1, although assign above counts from 0.
  auto written = [&](int32_t first, int32_t count, int32_t length, bool header) {
    const int32_t unit = text_out("c.txt");
    Status st;
    TXWCAR(unit, names, 4, first, count, length, header, "SECT",
           test::pad("Sectors of the model", 70), st);
    EXPECT_TRUE(st.blank()) << st;
    return finish(unit, "c.txt");
  };
  // The empty third name is written as a line with one blank, so each string still has a line of
  // its own.
  EXPECT_EQ(written(1, 4, 12, true),
            " 4 strings length 12 header \"SECT\"  longname\n"
            "  \"Sectors of the model\" ;\n"
            "agriculture\nmanufactures\n \nservices\n");
  // Starts at the second name and cuts it to 4 characters. The strings are 20 wide, but the length
  // passed decides what is written.
  EXPECT_EQ(written(2, 2, 4, false), " 2 strings length 4 ;\nmanu\n \n");
  EXPECT_EQ(written(1, 0, 4, false), " 0 strings length 4 ;\n");

  // Strings longer than the unit's record width stay on one line.
  TextArray wide(1, 100);
  // The z at the end shows that the hundredth character is written too.
  wide.assign(0, std::string(99, 'w') + "z");
  const int32_t unit = text_out("w.txt");
  Status st;
  TXWCAR(unit, wide, 1, 1, 1, 100, false, "", "", st);
  EXPECT_EQ(finish(unit, "w.txt"), " 1 strings length 100 ;\n" + std::string(99, 'w') + "z\n");

  struct Bad {
    int32_t first, count, length;
    const char* status;
  };
  // In turn: a length below 1, a length over the 20 columns of the array, a start before the first
  // string, a negative count, and a range that ends at 3 + 3 - 1 = 5 with just 4 strings.
  for (const Bad& b : {Bad{1, 1, 0, "E--TYPE: 1  POSITION: 110"},
                       Bad{1, 1, 21, "E--TYPE: 1  POSITION: 120"},
                       Bad{0, 1, 4, "E--TYPE: 1  POSITION: 140"},
                       Bad{1, -1, 4, "E--TYPE: 1  POSITION: 150"},
                       Bad{3, 3, 4, "E--TYPE: 1  POSITION: 160"}}) {
    Status bad;
    TXWCAR(unit, names, 4, b.first, b.count, b.length, false, "", "", bad);
    EXPECT_EQ(text(bad), b.status);
  }
}

TEST_F(TextDataWriter, IndexTexts) {
  struct Case {
    int32_t ndim;
    I7 index, range;
    const char* text;
  };
  // An index of -1 marks a running argument, written as % and a number that counts just such
  // arguments; in the third case the second argument is therefore %1. A range of 0 gives 0
  // whatever the index.
  for (const Case& c : {Case{3, {-1, -1, 3, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, "(%1,%2,3)"},
                        Case{3, {1, 2, 1, 1, 1, 1, 1}, {4, 1, 1, 1, 1, 1, 1}, "(1-4,2,1)"},
                        Case{2, {5, -1, 1, 1, 1, 1, 1}, {0, 7, 1, 1, 1, 1, 1}, "(0,%1)"}}) {
    // Filled with # so that the comparison, one character longer than the text, proves that a
    // blank follows it.
    std::string text(20, '#');
    int32_t length = 0;
    Status st;
    QXCPSZ(c.ndim, c.index, c.range, text, length, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length) + 1), std::string(c.text) + " ");
  }
  // Six places, while the text "(%1,%2,3)" needs nine.
  std::string shortish(6, ' ');
  int32_t length = 0;
  Status st;
  QXCPSZ(3, I7{-1, -1, 3, 1, 1, 1, 1}, I7{1, 1, 1, 1, 1, 1, 1}, shortish, length, st);
  EXPECT_EQ(text(st), "E-CHAR not long enough");
  // A text that is too short gives an error status here but does not count as an internal error,
  // unlike in QXSES2.
  EXPECT_FALSE(internal_error());
  Status bad;
  QXCPSZ(1, I7{1, 1, 1, 1, 1, 1, 1}, I7{-2, 1, 1, 1, 1, 1, 1}, shortish, length, bad);
  EXPECT_EQ(text(bad), "E-Unexpected N value");
  Status none;
  QXCPSZ(0, I7{}, I7{}, shortish, length, none);
  EXPECT_EQ(text(none), "E-Expected ACDIM at least 1");
}

TEST_F(TextDataWriter, ArgumentTexts) {
  // An index of 0 stands for the whole set and gives its name, -1 gives a running argument, and a
  // positive index gives one element: its quoted name where names are known, otherwise its number.
  auto args = [&](int32_t n, char separator, I7 set_of, I7 index, std::size_t room,
                  Status& st) {
    std::string text(room, '#');
    int32_t length = 0;
    QXSES2(n, separator, set_of, index, sets.names, sets.flags, sets.first, sets.elements, text,
           length, st);
    return text.substr(0, static_cast<std::size_t>(length));
  };
  Status st;
  EXPECT_EQ(args(2, ',', {1, 2}, {0, -1}, 40, st), "(COM,%1)");
  EXPECT_EQ(args(3, ':', {1, 2, 3}, {2, 0, 4}, 40, st), "(\"c2\":REG:4)");
  // The same set may stand in two positions, each with its own index.
  EXPECT_EQ(args(3, ',', {1, 2, 1}, {-1, -1, 1}, 40, st), "(%1,%2,\"c1\")");
  EXPECT_TRUE(st.blank());
  Status small;
  // The text would be "(COM,REG)", nine characters for eight places.
  args(2, ',', {1, 2}, {0, 0}, 8, small);
  EXPECT_EQ(text(small), "E-SECH too small");
  EXPECT_TRUE(internal_error());
}

}  // namespace
}  // namespace morvick
