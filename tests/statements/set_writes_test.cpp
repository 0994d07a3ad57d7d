// Sets and GAMS text: the SET, SCALAR and PARAMETER statements, the value
// field, one set and all sets on Header Array files with their headers and
// long names.
#include <gtest/gtest.h>

#include "datafiles/char_arrays.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "statements/set_writes.h"
#include "tables/model_set_view.h"
#include "tests/statements/statement_fixture.h"

namespace morvick {
namespace {

// Checks how sets and coefficients are written as GAMS text and how sets are written to Header
// Array files. The text tests open a unit with open_text, write through KVWRIG or KVWSE and
// compare the whole file through lines_of; the header tests call attach_write, write through
// KVWASE or KVWSE, call written() and read the names back with names_at. The writers take the sets
// from model_set_view(), so a test changes the zxinc5 tables first to set up its case. KVWRIG also
// shares a string of one letter per set, which carries from call to call which sets are already on
// the file.
class SetWritesTest : public test::DataStatementTest {
 protected:
  int32_t open_text(const std::string& name) {
    const int32_t unit = new_unit();
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::formatted;
    EXPECT_EQ(io::open(unit, path(name).string(), how), 0);
    return unit;
  }
  // Closes the unit before reading the bytes, so the unit cannot be written to afterwards. A
  // closing line end adds no extra entry: "a\n" gives one line, and "a\nb" gives two, the last
  // taken up to the end of the file.
  std::vector<std::string> lines_of(int32_t unit, const std::string& name) {
    close(unit);
    std::vector<std::string> lines;
    const std::string all = test::file_bytes(path(name));
    std::size_t at = 0;
    while (at < all.size()) {
      const std::size_t end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(SetWritesTest, ValuesAreWrittenAsGamsReadsThem) {
  struct Case {
    double value;
    const char* field;
  };
  // Each field is 20 characters wide with 12 digits after the point, and a minus sign takes one of
  // the leading blanks. The value 0.1f is widened from float, so its digits show the float's own
  // value, 0.100000001490, and not 0.1.
  for (const Case& c : std::vector<Case>{{1.5, "  0.150000000000E+01"},
                                         {-1.5, " -0.150000000000E+01"},
                                         {0.0, "  0.000000000000E+00"},
                                         {static_cast<double>(0.1f), "  0.100000001490E+00"},
                                         {2147483647.0, "  0.214748364700E+10"},
                                         {1e-30, "  0.100000000000E-29"}}) {
    EXPECT_EQ(gams_number(c.value), c.field) << c.value;
  }
}

TEST_F(SetWritesTest, CoefficientsBecomeParameterAndScalarStatements) {
  const int32_t unit = open_text("out.gms");
  std::string done = gams_sets_done_of(1, zxinc5().NUMST);
  // The first index runs fastest over the 3 x 3 values, so element (i, j) is at (i - 1) + 3 * (j -
  // 1): (mfg, usa) is at 1 and (svcs, eu) at 2 + 3 = 5. Just these two are expected in the output,
  // as zeros are left out.
  std::vector<float> flows(9, 0.0f);
  flows[1] = 1.5f;   // (mfg, usa)
  flows[5] = -2.0f;  // (svcs, eu)
  Status st;
  const GamsValues expts{.type = 'r', .nargs = 2, .sets = {1, 2}, .reals = flows, .integers = {}};
  KVWRIG(unit, expts, "EXPTS", model_set_view(), false, true, done, true, "", st);
  // A second coefficient over COM: its set is not written again.
  const std::vector<int32_t> zeros(3, 0);
  // With all values zero, one line is still expected, for the last element svcs. The name of 12
  // characters is cut to its first 10, TWELVECHAR.
  const GamsValues counts{.type = 'i', .nargs = 1, .sets = {1}, .reals = {}, .integers = zeros};
  KVWRIG(unit, counts, "TWELVECHARSX", model_set_view(), false, true, done, true, "", st);
  const std::vector<float> one{0.25f};
  const GamsValues scalar{.type = 'r', .nargs = 0, .sets = {}, .reals = one, .integers = {}};
  KVWRIG(unit, scalar, "SCALAR", model_set_view(), false, true, done, true, "", st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  // The two sets used as arguments are now marked 'w' and the other two keep 'n'. This mark is
  // what stops COM from being written a second time for the later PARAMETER.
  EXPECT_EQ(done.substr(0, 2), "ww");
  EXPECT_EQ(done.substr(2), "nn");
  // "\n" in a template starts a line; an empty line is written as one
  // blank.
  const std::vector<std::string> expected{
      " ", "SET COM /", " ", "food", "mfg", "svcs", " ", "/;",
      " ", "SET REG /", " ", "usa", "eu", "row", " ", "/;",
      " ", "PARAMETER EXPTS( COM, REG)  /", " ",
      R"("mfg"."usa"    0.150000000000E+01)",
      R"("svcs"."eu"   -0.200000000000E+01)",
      " ", "/;",
      " ", "PARAMETER TWELVECHAR( COM)  /", " ",
      R"("svcs"    0.000000000000E+00)",
      " ", "/;",
      " ", "SCALAR SCALAR  /", " ",
      "   0.250000000000E+00",
      " ", "/;",
  };
  EXPECT_EQ(lines_of(unit, "out.gms"), expected);
}

TEST_F(SetWritesTest, GamsWritesRefuseBrokenTables) {
  const std::vector<float> v(9, 1.0f);
  std::string done = "nnnn";
  Status st;
  KVWRIG(0, {.type = 'x', .nargs = 0, .sets = {}, .reals = v, .integers = {}}, "A",
         model_set_view(), false, true, done, true, "", st);
  EXPECT_EQ(text(st), "E-Unexpected DATTP");
  st.clear();
  // Two letters for four sets: the string must match the number of sets in the view.
  std::string wrong = "nn";
  KVWRIG(0, {.type = 'r', .nargs = 1, .sets = {1}, .reals = v, .integers = {}}, "A",
         model_set_view(), false, true, wrong, true, "", st);
  EXPECT_EQ(text(st), "E-MMNST2 problem");
  st.clear();
  // The letter for set 1 is neither 'n' nor 'w', so the call is refused instead of guessing
  // whether the set was written.
  done = "xnnn";
  KVWRIG(0, {.type = 'r', .nargs = 1, .sets = {1}, .reals = v, .integers = {}}, "A",
         model_set_view(), false, true, done, true, "", st);
  EXPECT_EQ(text(st), "E-SETDN problem");
  st.clear();
  zxinc5().STELST[1] = 'u';
  KVWRIG(0, {.type = 'r', .nargs = 1, .sets = {2}, .reals = v, .integers = {}}, "A",
         model_set_view(), false, false, done, true, "", st);
  EXPECT_EQ(text(st), "E-The elements of one of the sets have not been specified");
  st.clear();
  // The same unknown set, written on its own to a Header Array file, gives a status that ends in
  // the STELST letter found.
  KVWSE('h', 0, 2, model_set_view(), "SET2", "", st);
  EXPECT_EQ(text(st), "E-Unexpected STELST u");
  EXPECT_NE(qxbas1().internal_error, 0);
}

TEST_F(SetWritesTest, AllSetsGoToHeadersThatDoNotClash) {
  ZXINC5& z = zxinc5();
  z.STELHD.assign(1, "   4");  // REG's elements came from a header "   4"
  z.STPOSTSIM[2] = 'y';          // DREG is written only on post-simulation pass 3
  attach_write();
  Status st;
  KVWASE('h', run.write_unit, true, false, model_set_view(), st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_TRUE(terminal_has("(Writing all sets with known elements.)"));
  EXPECT_TRUE(terminal_has("(Set 'COM')"));
  written();
  std::string long_name;
  EXPECT_EQ(names_at("out.har", "   1", 3, long_name),
            (std::vector<std::string>{"food", "mfg", "svcs"}));
  EXPECT_EQ(long_name, test::pad("Set COM          Commodities", 70));
  EXPECT_EQ(names_at("out.har", "   4", 3, long_name),
            (std::vector<std::string>{"usa", "eu", "row"}));
  // ONE's own number is REG's header: it moves on by the number of sets.
  EXPECT_EQ(names_at("out.har", "   8", 1, long_name), (std::vector<std::string>{"x"}));
  EXPECT_FALSE(terminal_has("(Set 'DREG')"));

  st.clear();
  // With both pass flags false the call fails, as all sets are written just in the first pass or
  // in post-simulation pass 3.
  KVWASE('h', run.write_unit, false, false, model_set_view(), st);
  EXPECT_EQ(text(st), "E-Expect FSTPAS or PostsimPass3 to be true here");
}

TEST_F(SetWritesTest, AHeaderOfMoreThanFourDigitsIsRefused) {
  // 5000 sets; only the last has known elements, and its own number is
  // the header another set's elements came from.
  Status st;
  ZXINC5_ALLST('d', 5000, st);
  ASSERT_TRUE(st.blank()) << st;
  ZXINC5& z = zxinc5();
  z.NUMST = 5000;
  for (char& c : z.STELST) c = 'u';
  for (char& c : z.STPOSTSIM) c = 'n';
  z.STNM.assign(4999, "LAST");
  z.SSZ[4999] = 1;
  z.ELAD[4999] = 1;
  z.STELST[4999] = 'k';
  // Set 1 holds header "5000", so set 5000 cannot use its own number. Moving on by the number of
  // sets gives 10000, which does not fit the four characters of a header.
  z.STELHD.assign(0, "5000");
  attach_write();
  KVWASE('h', run.write_unit, true, false, model_set_view(), st);
  EXPECT_EQ(text(st), "E-No free header for set");
}

TEST_F(SetWritesTest, OneSetToEachKindOfFile) {
  const int32_t unit = open_text("com.gms");
  Status st;
  // For GAMS text the header name "SET1" leaves no trace in the output; for the Header Array file
  // below, both the header and the given long name are used.
  KVWSE('g', unit, 1, model_set_view(), "SET1", "", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(lines_of(unit, "com.gms"),
            (std::vector<std::string>{" ", "SET COM /", " ", "food", "mfg", "svcs", " ", "/;"}));
  attach_write();
  KVWSE('h', run.write_unit, 2, model_set_view(), "REGS", test::pad("Regions", 70), st);
  ASSERT_TRUE(st.blank()) << st;
  written();
  std::string long_name;
  EXPECT_EQ(names_at("out.har", "REGS", 3, long_name),
            (std::vector<std::string>{"usa", "eu", "row"}));
  EXPECT_EQ(long_name, test::pad("Regions", 70));
}

}  // namespace
}  // namespace morvick
