// The auxiliary table file morvick-gen writes: every header read back with
// the program's readers, with its type, shape and values, and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/generated_files.h"
#include "tools/morvick-gen/auxiliary_files.h"

namespace morvick {
namespace {

using Texts = std::vector<std::string>;
using Ints = std::vector<int32_t>;

// Shorthand for columns in which every entry is the same, such as the 56 flags of IGPS, so that
// the count stands in view beside the value.
Texts times(std::size_t n, const std::string& text) { return Texts(n, text); }
// The parentheses matter: braces would ask for a list holding the two arguments instead of n
// copies of v. A plain integer as second argument picks this overload, a string literal the one
// above.
Ints times(std::size_t n, int32_t v) { return Ints(n, v); }
// Lays the parts end to end in the order given, so a column can mix spelled-out values with
// repeated ones: join<int32_t>({{6, 5}, times(12, 0)}) is 6, 5 and twelve zeros, one entry for
// each of the 14 coefficients.
template <typename T>
std::vector<T> join(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> out;
  for (const std::vector<T>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A 1C header of strings of one length.
struct TextHeader {
  const char* header;
  // Width of each stored string. The values below are written without their padding and are filled
  // out to this width when compared.
  int32_t length;
  // May be empty, as for CSRT, a header that must be there but holds no strings.
  Texts values;
};
// A 2I header of rows x columns, column after column.
struct IntHeader {
  const char* header;
  int32_t rows;
  int32_t columns;
  // Must hold rows x columns values, which the read-back test asserts. In RDAG, with 8 rows, read
  // 4 is the fourth value of each run of eight: 1, 6, 5, 5, then zeros.
  Ints values;
};

// The position here, counted from 1, is the coefficient's number in the integer headers: DTRADE is
// 3 and EXPTS is 7. The other lists with 14 entries follow the same order, so moving a name means
// moving its entry in each of them.
const Texts kCoefficients = {"COM",  "REGD",  "DTRADE", "DTAU",     "DB07",     "DB12",     "EXPTS",
                             "IMPTS", "CVIWS", "ATAU",   "AEXPDB07", "AEXPDB12", "AIMPDB07", "AIMPDB12"};

// Expected contents of the string headers. Both tests use this list: one reads each header back,
// the other takes only the names, so a header added to the table file has to be added here or in
// int_headers() for the name comparison to pass. The order of the rows is free, since the names
// are sorted before they are compared.
std::vector<TextHeader> text_headers() {
  // Lists that describe the same things must agree in length and order. IGTP has 5 + 10 + 8 + 6 +
  // 16 + 11 = 56 kinds, one for each statement, which puts the first "fm" at statement 31. STEL
  // holds the elements of the first four sets one after another, 3 + 8 + 4 + 4 = 19 names; the
  // other four sets have no names here because they are read at the headers STEH gives.
  return {
      {"XXCR", 70,
       {"<morvick model tables (morvick-gen)>", "<QUORLAX  Release 11.0-001   November 2011>"}},
      {"XXCD", 70, {"at 15:37:46 on 15-OCT-2013"}},
      {"XXCP", 6, {"MORVIK"}},
      {"DTXT", 40, {"at 15:37:46 on 15-OCT-2013"}},
      {"TSFN", 256, {"morvick.wep", "morvick.sti"}},
      {"90CD", 1, {"y"}},
      {"IGTP", 2,
       join<std::string>({times(5, "fl"),
                          {"st", "st", "st", "ss", "st", "ss", "st", "st", "st", "st"},
                          {"mp", "mp", "rd", "rd", "cs", "cs", "cs", "cs"},
                          times(6, "rd"),
                          {"cs", "fm", "cs", "fm", "cs", "fm", "cs", "fm", "cs", "fm", "cs", "fm",
                           "cs", "fm", "cs", "fm"},
                          times(11, "wr")})},
      {"IGPS", 1, times(56, "n")},
      {"FMHR", 1, times(8, "n")},
      {"INNM", 12, {"c", "r", "s", "t", "p", "q", "n", "k", "a", "i", "i2"}},
      {"CSNM", 12, kCoefficients},
      {"CSOW", 1, times(14, "n")},
      {"CSSM", 1, join<std::string>({{"y", "y"}, times(12, "n")})},
      {"CSTP", 1, join<std::string>({{"i", "i"}, times(12, "r")})},
      {"CSAS", 1, times(14, "a")},
      {"CSNU", 1, times(14, "n")},
      {"CSIU", 1, times(14, "n")},
      {"CSLB", 80,
       {"Mapping from detailed to aggregated traded commodities",
        "Mapping from detailed to aggregated regions",
        "Trade flows by commodity, source and destination, detailed",
        "Rates on trade flows by kind, commodity, source, destination (%)",
        "Border-procedure indicators by detailed region, 2007 edition",
        "Border-procedure indicators by detailed region, 2012 edition",
        "Total exports of each detailed region (export weights)",
        "Total imports of each detailed region (import weights)",
        "Trade flows by commodity, source and destination, aggregated",
        "Trade-weighted rates on trade flows, aggregated (%)",
        "Export-side indicators, export-weighted by region, 2007 edition",
        "Export-side indicators, export-weighted by region, 2012 edition",
        "Import-side indicators, import-weighted by region, 2007 edition",
        "Import-side indicators, import-weighted by region, 2012 edition"}},
      {"CSRT", 1, {}},
      {"CSPI", 1, times(14, "n")},
      {"CSMT", 2, join<std::string>({{"ep", "ep"}, times(12, "")})},
      {"CSRC", 1, times(14, "n")},
      {"STNM", 12, {"RATE", "BPIND", "IMPIND", "EXPIND", "DREG", "DTRAD_COMM", "REG", "TRAD_COMM"}},
      {"STLB", 80,
       {"Kinds of rate on trade flows", "Border-procedure indicators",
        "Import-side border-procedure indicators", "Export-side border-procedure indicators",
        "Detailed regions", "Detailed traded commodities", "Aggregated regions",
        "Aggregated traded commodities"}},
      {"STEH", 4, {"", "", "", "", "DRGN", "DCMN", "AREG", "ACOM"}},
      {"ELST", 1, {"f", "f", "f", "f", "r", "r", "r", "r"}},
      {"STTP", 1, times(8, "n")},
      {"STTM", 6, times(8, "")},
      {"STPS", 1, times(8, "n")},
      {"STEL", 12,
       {"tariff", "exptax", "freight", "xproc", "mproc", "xdelay", "mdelay", "xcharge", "mcharge",
        "xcheck", "mcheck", "mproc", "mdelay", "mcharge", "mcheck", "xproc", "xdelay", "xcharge",
        "xcheck"}},
      {"SSEH", 4, {"", ""}},
      {"SSPS", 1, {"n", "n"}},
      {"FLSM", 1, times(5, "y")},
      {"FLTP", 3, {"old", "old", "old", "new", "new"}},
      {"FLST", 1, times(5, "")},
      {"FLFM", 1, times(5, "h")},
      {"FLLN", 20, {"DETAIL", "INDICATORS", "AGGMAP", "AGGDATA", "WEIGHTS"}},
      {"FLAN", 40, times(5, "")},
      {"FLTO", 3, times(5, "row")},
      {"FLSP", 1, times(5, "")},
      {"FLUS", 1, times(6, "n")},
      {"RDIN", 1, times(8, "y")},
      {"RDHD", 4, {"DCOM", "DREG", "DTRD", "DTAU", "IM07", "IX07", "IM12", "IX12"}},
      {"RDLN", 70, times(8, "")},
      {"WRHD", 4,
       {"AREG", "ACOM", "CVWS", "ATAU", "XD07", "XD12", "MD07", "MD12", "DRGN", "EXPT", "IMPT"}},
      {"WRVL", 1, {"s", "s", "c", "c", "c", "c", "c", "c", "s", "c", "c"}},
  };
}

// Expected contents of the integer headers. Several are lists cut up by a column of counts: CNIN
// says how many entries of CSTN belong to each coefficient, and its 14 counts add up to the 30
// entries there. The first two coefficients take one each (6 and 5), so DTRADE, with 3, gets 6, 5,
// 5: set 6 and then set 5 twice.
std::vector<IntHeader> int_headers() {
  // RDAG: the reads' argument sets, reads x 7, column after column.
  const Ints read_args = join<int32_t>({{6, 5, 6, 1, 5, 5, 5, 5},
                                        {0, 0, 5, 6, 3, 4, 3, 4},
                                        {0, 0, 5, 5, 0, 0, 0, 0},
                                        {0, 0, 0, 5, 0, 0, 0, 0},
                                        times(24, 0)});
  // NCSR counts the CSRI entries of each statement, and its 56 counts add up to 49. A formula's
  // run starts with the coefficient it computes, followed by those it uses: statement 35 has 4
  // entries, 9, 1, 2, 3. A write of a set is entered as the set's number with a minus sign, so -7
  // is REG. SZUB and ELAD cut up STEL in the same way: set 3 has 4 names from element 12 on, and
  // the sets read at a header have 0 in both.
  return {
      {"XXPR", 2, 1, {41000, 110001}},
      {"IGLN", 56, 1,
       {12,  14,  16,  18,  20,  24,  26,  29,  30,  32,  33,  36,  38,  40,  42,  46,  47,  49,  50,
        54,  57,  61,  63,  67,  68,  72,  74,  76,  78,  103, 106, 111, 113, 116, 119, 126, 130, 138,
        140, 144, 146, 151, 153, 157, 159, 166, 167, 168, 169, 170, 171, 172, 173, 175, 176, 177}},
      {"NCSR", 56, 1,
       join<int32_t>({times(17, 0), {1, 1}, times(4, 0), times(6, 1),
                      {0, 2, 0, 2, 0, 4, 0, 6, 0, 4, 0, 4, 0, 4, 0, 4}, times(11, 1)})},
      {"CSRI", 49, 1,
       {1,  2, 3, 4, 5, 5,  6, 6, 7, 3,  8, 3,  9, 1, 2, 3, 10, 1, 2, 3, 4, 9, 11, 2, 5,
        7,  12, 2, 6, 7, 13, 2, 5, 8, 14, 2, 6, 8, -7, -8, 9, 10, 11, 12, 13, 14, -5, 7, 8}},
      {"IGTN", 56, 1,
       join<int32_t>({{1, 2, 3, 4, 5, 1, 2, 3, 1, 4, 2, 5, 6, 7, 8, 1, 2, 1, 2, 1, 2, 3, 4},
                      {3, 4, 5, 6, 7, 8},
                      {5, 1, 6, 2, 7, 3, 8, 4, 9, 5, 10, 6, 11, 7, 12, 8},
                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}})},
      {"CNIN", 14, 1, {1, 1, 3, 4, 2, 2, 1, 1, 3, 4, 2, 2, 2, 2}},
      {"CSTN", 30, 1, {6, 5, 6, 5, 5, 1, 6, 5, 5, 5, 2, 5, 2, 5, 5,
                       8, 7, 7, 1, 8, 7, 7, 7, 4, 7, 4, 7, 3, 7, 3}},
      {"CSMD", 14, 1, join<int32_t>({{6, 5}, times(12, 0)})},
      {"CSMC", 14, 1, join<int32_t>({{8, 7}, times(12, 0)})},
      {"CSDI", 14, 1, times(14, 0)},
      {"CSRP", 14, 1, times(14, 0)},
      {"TPCR", 1, 1, {0}},
      {"NUCS", 1, 1, {14}},
      {"SZUB", 8, 1, {3, 8, 4, 4, 0, 0, 0, 0}},
      {"ELAD", 8, 1, {1, 4, 12, 16, 0, 0, 0, 0}},
      {"STEF", 8, 1, {0, 0, 0, 0, 1, 1, 3, 3}},
      {"STIS", 8, 1, times(8, -1)},
      {"STIE", 8, 1, times(8, -1)},
      {"STSI", 8, 1, times(8, 0)},
      {"STEI", 8, 1, times(8, 0)},
      {"SSLS", 2, 1, {3, 4}},
      {"SSBS", 2, 1, {2, 2}},
      {"SSEF", 2, 1, {0, 0}},
      {"RDFN", 8, 1, {3, 3, 1, 1, 2, 2, 2, 2}},
      {"RDAG", 8, 7, read_args},
      {"WRFN", 11, 1, join<int32_t>({times(8, 4), times(3, 5)})},
      {"PGCN", 13, 1, times(13, 0)},
  };
}

// Each test gets table and statement files newly written from the unchanged model, then opens the
// table file by name.
class TableFile : public test::GeneratedFilesTest {
 protected:
  void SetUp() override {
    GeneratedFilesTest::SetUp();
    std::string error;
    // A fatal failure here keeps the test body from running, so a refused write is reported with
    // its own message and not as a missing file.
    ASSERT_TRUE(gen::write_auxiliary_files(temp_dir(), gen::morvick_model(), {}, error)) << error;
  }
};

TEST_F(TableFile, EveryHeaderReadsBackWithItsTypeShapeAndValues) {
  const int32_t unit = open_old("morvick.axt");
  std::string long_name(70, ' ');
  for (const TextHeader& h : text_headers()) {
    SCOPED_TRACE(h.header);
    Status st;
    const std::size_t n = h.values.size();
    // The buffer keeps at least one row even when no strings are expected. For CSRT the call
    // passes 1 row of room and a count of 0, and the loop below then compares nothing, so there
    // the status is the whole check.
    TextArray got(std::max<std::size_t>(n, 1), static_cast<std::size_t>(h.length));
    GETCVC(unit, h.header, got, static_cast<int32_t>(got.size()), 1, static_cast<int32_t>(n),
           h.length, long_name, st);
    ASSERT_FALSE(st.failed()) << st;
    // Compares at full width, so what follows the text counts too: "morvick.wep" is 11 characters
    // and must come back filled out to 256.
    for (std::size_t k = 0; k < n; ++k)
      EXPECT_EQ(got[k], test::pad(h.values[k], static_cast<std::size_t>(h.length))) << k + 1;
  }
  for (const IntHeader& h : int_headers()) {
    SCOPED_TRACE(h.header);
    Status st;
    // Checks the expected list itself before the file is read, so that a value dropped or doubled
    // in a long row such as CSRI is not taken for a wrong header.
    ASSERT_EQ(h.values.size(), static_cast<std::size_t>(h.rows * h.columns));
    // No expected value is -99, so an entry the reader leaves unfilled shows up as a difference.
    Ints got(h.values.size(), -99);
    GETIMC(unit, h.header, got, h.rows, h.columns, h.rows, h.columns, long_name, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(got, h.values);
  }
  close(unit);
}

TEST_F(TableFile, HoldsNoOtherHeaderAndNoneTwice) {
  Status st;
  std::vector<std::string> found = headers_of("morvick.axt", st);
  ASSERT_FALSE(st.failed()) << st;
  std::vector<std::string> expected;
  for (const TextHeader& h : text_headers()) expected.push_back(h.header);
  for (const IntHeader& h : int_headers()) expected.push_back(h.header);
  // Comparing the counts first gives a short message when a header is missing or extra, ahead of
  // the long one from the full comparison.
  EXPECT_EQ(found.size(), expected.size());
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  // Finds only neighbours that are equal, so it depends on the sort above to bring repeated names
  // together.
  EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
  EXPECT_EQ(found, expected);
  // The creation information comes first.
  const std::vector<std::string> in_order = headers_of("morvick.axt", st);
  // The range below reaches three names in, which would run past the end of a shorter list, so
  // this has to stop the test. The names were read from the file again because the first list has
  // lost its file order to the sort.
  ASSERT_GE(in_order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(in_order.begin(), in_order.begin() + 3),
            (std::vector<std::string>{"XXCR", "XXCD", "XXCP"}));
}

}  // namespace
}  // namespace morvick
