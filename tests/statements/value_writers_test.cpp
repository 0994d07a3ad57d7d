// Writing the values of a coefficient or variable to its destinations, the
// refusals of KVWCVVA and KVWCVV, and updated values copied into current
// values.
#include <numeric>
#include <tuple>

#include "cmdfile/display_options.h"
#include "datafiles/matrices.h"
#include "datafiles/real_finders.h"
#include "runenv/run_records.h"
#include "statements/value_writers.h"
#include "tests/datafiles/real_array_files.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/statements/value_fixture.h"

namespace morvick {
namespace {

using I7 = std::array<int32_t, 7>;
// Calls KVWCVVA, KVWCVV and KVUTCA on the small store of coefficients and variables that the base
// fixture supplies. Array forms are checked in the vector passed in, file forms by closing the
// file and reading the header again, and terminal and display forms by searching the captured
// lines. Selections are given as one set number and one element number per argument, where element
// 0 takes the whole set; kNone, all zeros, stands for no selection. EXPTS values show their own
// position, 23 being row 2, column 3, so a misplaced value is visible at once.
const I7 kNone{};

// Keeps the long argument lists in two helpers: one for the array forms, one for reading a header
// back with its values, long name, set names and elements.
class ValueWriters : public test::ValueTest {
 protected:
  // KVWCVVA into an array of `length` entries (filled with -1).
  std::vector<float> to_array(std::string_view style, int32_t number, int64_t length,
                              int64_t start, bool use, I7 sets, I7 elts, Status& st,
                              std::string_view kind = "cs") {
    // The -1 filling marks entries the call left alone, so tests can check gaps and refusals as
    // well as the values written.
    std::vector<float> out(static_cast<std::size_t>(length), -1.0f);
    KVWCVVA("kv", kind, number, false, style, 0, "    ", " ", false, false, length, out, start,
            use, sets, elts, false, zxinc5().NUMSS, st);
    return out;
  }
  // The values, long name, set names and element names of header on file.
  struct ReadBack {
    std::vector<float> values;
    std::string long_name = std::string(70, ' ');
    std::string coef = std::string(12, ' ');
    int32_t acdim = 0;
    TextArray set_names{7, 12};
    TextArray stel{20, 12};
    std::array<int32_t, 7> elad{};
  };
  ReadBack read_back(const std::string& file, std::string_view header, I7 d) {
    ReadBack r;
    // The -9 filling matches no expected value, so an entry the read does not fill makes the
    // comparison fail.
    r.values.assign(static_cast<std::size_t>(test::elements(d)), -9.0f);
    const int32_t unit = open_old(file);
    bool dim_check = false, set_info = false;
    int32_t blocks = 0, tpstel = 0;
    std::array<int32_t, 7> first{}, positions{}, sizes{};
    std::array<char, 7> stelst{};
    Status st;
    // Every argument is read in full: d gives both the array's size and the part wanted, and no
    // maps are passed. The set names and elements come back in r, with r.elad locating each set's
    // elements in r.stel.
    FGR7CESS(unit, header, r.values, d, test::kOnes, d, test::kNoMaps, {}, {}, {}, {}, false,
             r.long_name, true, dim_check, r.acdim, r.coef, set_info, 7, r.set_names, first,
             stelst, positions, r.elad, blocks, sizes, 20, "MMEL", r.stel, tpstel, st);
    EXPECT_FALSE(st.failed()) << st;
    close(unit);
    return r;
  }
};

// Checks the smallest array that each form accepts. With gaps the length must reach the last place
// of the full array; without gaps it need only hold the selected values.
TEST_F(ValueWriters, ArrayFormsWithGapsAndWithout) {
  Status st;
  // The whole of EXPTS from position 3: exactly 2 + 12 entries suffice.
  std::vector<float> out = to_array("arr-gaps", 1, 14, 3, false, kNone, kNone, st);
  ASSERT_FALSE(st.failed()) << st;
  // Start 3 is counted from 1, so the first value lands at index 2 and the twelfth at index 13,
  // the last of the 14 entries.
  EXPECT_EQ(std::vector<float>(out.begin() + 2, out.end()), test::fake_store().reals[1]);
  EXPECT_EQ(out[1], -1.0f);
  // One entry fewer is refused before any value is stored, which the untouched -1 filling shows.
  out = to_array("arr-gaps", 1, 13, 3, false, kNone, kNone, st);
  EXPECT_EQ(st, "E-DimOutArray is too small");
  EXPECT_EQ(out, std::vector<float>(13, -1.0f));

  // One element along each argument: one entry changes, at its place in
  // the full array; without gaps it comes first.
  Status s2;
  out = to_array("arr-gaps", 1, 12, 1, true, {1, 2}, {2, 3}, s2);
  ASSERT_FALSE(s2.failed()) << s2;
  std::vector<float> want(12, -1.0f);
  // The first argument varies fastest: element 2 of COM and element 3 of REG are offsets 1 and 2,
  // so with three rows the place is 1 + 3 * 2 = 7.
  want[1 + 3 * 2] = 23.0f;
  EXPECT_EQ(out, want);
  // Only one value is selected, so from start 2 an array of two entries is enough.
  out = to_array("arr-nogaps", 1, 2, 2, true, {1, 2}, {2, 3}, s2);
  EXPECT_EQ(out, (std::vector<float>{-1.0f, 23.0f}));
}

// Selections over subsets: a subset (one step through its map), a subset
// of a subset (two steps), an intertemporal subset (a negative step).
TEST_F(ValueWriters, SelectionsOverSubsetChains) {
  // For EXPTS, set 3 picks rows 1 and 3, giving 11, 31 and then 12, 32 for the next column. Set 4
  // leaves row 3 alone, giving 31 to 34.
  struct Case {
    int32_t number;
    I7 sets;
    std::vector<float> want;
  } cases[] = {
      {1, {3, 2}, {11, 31, 12, 32, 13, 33, 14, 34}},
      {1, {4, 2}, {31, 32, 33, 34}},
      {10, {9}, {2, 3}},
  };
  for (const Case& c : cases) {
    Status st;
    // The length passed is exactly the number of expected values, so the case also shows that a
    // selection without gaps needs no spare room.
    const std::vector<float> out =
        to_array("arr-nogaps", c.number, static_cast<int64_t>(c.want.size()), 1, true, c.sets,
                 kNone, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(ValueWriters, HeaderArrayWithSetsElementsAndLongNames) {
  // A blank long name asks for the default, which is the name alone for EXPTS and the name with
  // its label between # signs for xv. "%none%" gives a blank long name, and other text is stored
  // as it is.
  struct Case {
    const char* kind;
    int32_t number;
    const char* long_name;
    std::string want_long;
  } cases[] = {
      {"cs", 1, " ", "EXPTS"},
      {"cs", 1, "%none%", ""},
      {"cs", 1, "Exports by region", "Exports by region"},
      {"vc", 1, " ", "xv #export volume#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_long);
    const int32_t unit = fresh("w.har");
    Status st;
    // The one-entry array only fills the argument: a file form writes all twelve values without
    // the array's length limiting it.
    std::array<float, 1> none{};
    KVWCVVA("kv", c.kind, c.number, false, "har", unit, "EXPT", c.long_name, false, false, 1, none,
            1, false, kNone, kNone, false, 0, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    const bool coefficient = std::string(c.kind) == "cs";
    const ReadBack r = read_back("w.har", "EXPT", coefficient ? I7{3, 4, 1, 1, 1, 1, 1}
                                                              : I7{3, 1, 1, 1, 1, 1, 1});
    // sig gives a single blank for a blank field, so an empty expectation is compared as " ".
    EXPECT_EQ(sig(r.long_name), c.want_long.empty() ? " " : c.want_long);
    const std::vector<float> want =
        coefficient ? test::fake_store().reals[1] : std::vector<float>{0.5f, 1.5f, 2.5f};
    EXPECT_EQ(r.values, want);
    EXPECT_EQ(sig(r.coef), coefficient ? "EXPTS" : "xv");
    EXPECT_EQ(sig(r.set_names[0]), "COM");
    if (coefficient) {
      EXPECT_EQ(sig(r.set_names[1]), "REG");
    }
    // elad holds the place, counted from 1, where a set's elements begin in stel. Subtracting 1
    // and adding 2 reaches the third element of COM.
    EXPECT_EQ(sig(r.stel[static_cast<std::size_t>(r.elad[0] - 1 + 2)]), "ser");
  }
  // A part: COM's subset SUBC and the element "eu" of REG.
  const int32_t unit = fresh("p.har");
  Status st;
  std::array<float, 1> none{};
  // Element 0 keeps all of SUBC and element 2 fixes REG at "eu". Rows 1 and 3 of column 2 remain,
  // so the values are 12 and 32 and the header is read back as 2 by 1.
  KVWCVVA("kv", "cs", 1, false, "har", unit, "PART", " ", false, false, 1, none, 1, true,
          I7{3, 2}, I7{0, 2}, false, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  const ReadBack r = read_back("p.har", "PART", {2, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(r.values, (std::vector<float>{12, 32}));
  EXPECT_EQ(sig(r.set_names[0]), "SUBC");
}

// A scalar is one value; an argument over an empty set writes an empty
// array; an integer coefficient of three arguments goes as reals.
TEST_F(ValueWriters, ScalarsEmptySetsAndThreeDimensionalIntegers) {
  const int32_t unit = fresh("s.har");
  Status st;
  std::array<float, 1> none{};
  // The three headers go to one unit in turn. Only the integer coefficient asks for reals; without
  // that flag the same coefficient is refused, as a row of the refusals test shows.
  for (const auto& [number, header, as_real] :
       {std::tuple{3, "SCAL", false}, std::tuple{7, "EMPT", false}, std::tuple{8, "INT3", true}}) {
    KVWCVVA("kv", "cs", number, false, "har", unit, header, " ", false, as_real, 1, none, 1, false,
            kNone, kNone, false, 0, st);
    ASSERT_FALSE(st.failed()) << header << ": " << st;
  }
  close(unit);
  EXPECT_EQ(read_back("s.har", "SCAL", test::kOnes).values, std::vector<float>{2.5f});
  std::vector<float> ints(12);
  std::iota(ints.begin(), ints.end(), 1.0f);
  EXPECT_EQ(read_back("s.har", "INT3", {2, 3, 2, 1, 1, 1, 1}).values, ints);
  // The terminal's comment block of a scalar.
  clear_terminal();
  // The flag after the long name is true here, and the comment line about the values is then
  // expected ahead of a single number too.
  KVWCVVA("kv", "cs", 3, false, "ter", 0, " ", " ", true, false, 1, none, 1, false, kNone, kNone,
          false, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_NE(terminal_text().find(" ! Values of SCAL  (a single number)"), std::string::npos);
}

// Writes one integer coefficient under two headers, changing only the as-real flag. INT2 must then
// be readable as an integer matrix and INTR as a real array.
TEST_F(ValueWriters, IntegersAsMatricesOrAsReals) {
  const int32_t unit = fresh("i.har");
  Status st;
  std::array<float, 1> none{};
  KVWCVVA("kv", "cs", 4, false, "har", unit, "INT2", " ", false, false, 1, none, 1, false, kNone,
          kNone, false, 0, st);
  KVWCVVA("kv", "cs", 4, false, "har", unit, "INTR", " ", false, true, 1, none, 1, false, kNone,
          kNone, false, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  const int32_t in = open_old("i.har");
  std::vector<int32_t> m(12);
  std::string long_name(70, ' ');
  GETIMC(in, "INT2", m, 3, 4, 3, 4, long_name, st);
  ASSERT_FALSE(st.failed()) << st;
  close(in);
  EXPECT_EQ(m, test::fake_store().ints[4]);
  const ReadBack r = read_back("i.har", "INTR", {3, 4, 1, 1, 1, 1, 1});
  EXPECT_EQ(r.values, test::fake_store().reals[1]);  // the same numbers, as reals
}

TEST_F(ValueWriters, TextTerminalAndDisplay) {
  Status st;
  std::array<float, 1> none{};
  clear_terminal();
  // Unit 77 is passed, yet the text is looked for on the terminal.
  KVWCVVA("kv", "cs", 1, false, "ter", 77, " ", " ", true, false, 1, none, 1, false, kNone, kNone,
          false, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  const std::string all = terminal_text();
  EXPECT_NE(all.find(" ! Values of EXPTS(COM,REG) - an array of size 3x4"), std::string::npos);
  // 34 is row 3, column 4, the last value of EXPTS, so finding it shows that the writing ran to
  // the end; its comment names the row's element.
  EXPECT_NE(all.find("3.40000000E+01 !%1=ser"), std::string::npos) << all;
  // The display keeps its state in this record, so it is set before the call and its page is
  // looked at again afterwards.
  kvdspi() = KVDSPI{80, 30, 3, 1, 15};
  const int32_t unit = display_unit();
  KVWCVVA("kv", "cs", 1, false, "dsp", unit, " ", " ", false, false, 1, none, 1, false, kNone,
          kNone, false, 0, st);
  ASSERT_FALSE(st.failed()) << st;
  const std::vector<std::string> lines = display_lines(unit);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Display of (all of) 'EXPTS(COM,REG)'."),
            lines.end());
  EXPECT_GT(kvdspi().page, 1);
}

// The refusals: each with its class, an internal error (the banner and
// exit code 4) or a trace only, and the lines it writes first (the
// internal-error banner starts with a blank line).
TEST_F(ValueWriters, RefusalsWithTheirClass) {
  // Each row is one call and the outcome expected of it. An argument with set 0 is refused even
  // when it has an element, as with sets {1, 0} and elements {0, 2}, and so is a negative element.
  // Sets {2, 2} fail because set 2 is not a subset of set 1, the first argument's own set.
  struct Case {
    const char* caller;
    const char* kind;
    int32_t number;
    bool updated;
    const char* to;
    bool use;
    I7 sets, elts;
    bool as_real;
    const char* status;
    bool internal;
    std::vector<std::string> first_lines;  // trailing blanks cut
  } cases[] = {
      {"kv", "cs", 0, false, "har", false, {}, {}, false, "E - csno out of range", true, {}},
      {"kv", "vc", 5, false, "har", false, {}, {}, false, "E - vcno out of range", true, {}},
      {"kv", "vc", 2, false, "har", false, {}, {}, false, "E-Unable to write in KVWCVVA", true,
       {"  Variable om number 2 is not in condensed model",
        "  Unable to write variable \"om\". CSVCNO=2 in KVWCVV", ""}},
      {"kv", "xx", 1, false, "har", false, {}, {}, false, "E - bad csvctp (cs/vc)", true, {}},
      {"ab", "cs", 1, false, "har", false, {}, {}, false, "E - caller should be kv or zx", true,
       {}},
      {"kv", "cs", 1, false, "arr-nogaps", false, {}, {}, false,
       "E-Expect UseArgInfo true in arr-nogaps case", true, {}},
      {"kv", "cs", 1, false, "xyz", false, {}, {}, false, "E-Invalid WriteTo value:xyz", false, {}},
      {"kv", "cs", 1, true, "har", false, {}, {}, false,
       "E-Invalid call with WriteUpdatedValues true", true, {}},
      {"kv", "vc", 1, true, "har", false, {}, {}, false,
       "E-Invalid call with WriteUpdatedValues true", true, {}},
      {"kv", "cs", 1, false, "txt", true, {1, 2}, {}, false,
       "E-Set/Elt arguments not allowed when WriteTo=txt", true, {}},
      {"kv", "cs", 1, false, "har", true, {1, 0}, {0, 2}, false,
       "E-Invalid input ArgSet/EltNo information", true, {}},
      {"kv", "cs", 1, false, "har", true, {1, 2}, {0, -1}, false,
       "E-Invalid input ArgSet/EltNo information", true, {}},
      {"kv", "cs", 1, false, "har", true, {1, 0}, {}, false, "E-Invalid input ArgSetNo information",
       true, {}},
      {"kv", "cs", 1, false, "har", true, {2, 2}, {}, false, "E-Not a subset", true,
       {" LocalArgSetNo(i)=2, FullArgSetNo(i)=1", ""}},
      {"zx", "vc", 1, false, "har", false, {}, {}, false, "E-Unable to write in KVWCVVA", true,
       {"  VCWKST not set up", "  Unable to write variable \"xv\". CSVCNO=1 in KVWCVV", ""}},
      // The message fills the 79 columns up to its number: the "." that
      // follows goes to a line of its own.
      {"kv", "cs", 8, false, "har", false, {}, {}, false, "E-Unable to write in KVWCVVA", true,
       {"  Can only write integer coefficients upto 2 dimensions - this coefficient has 3", " .",
        "  Unable to write coefficient \"INT3\". CSNO=8 in KVWCVV", ""}},
      // Integers as integers: no array form, and only the leading block.
      {"kv", "cs", 4, false, "arr-gaps", false, {}, {}, false, "E-Unable to write in KVWCVVA",
       true, {"  Unable to write coefficient \"INT2\". CSNO=4 in KVWCVV", ""}},
      {"kv", "cs", 4, false, "har", true, {1, 2}, {2, 0}, false, "E-Unable to write in KVWCVVA",
       true, {}},
      {"kv", "cs", 4, false, "har", true, {3, 2}, {}, false, "E-Unable to write in KVWCVVA", true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.to);
    clear_terminal();
    // The flag is cleared for each row; otherwise an earlier internal error would still show in a
    // row that expects a trace only.
    qxbas1().internal_error = 0;
    // A zero start stands for a variable with no place in the solver's memory. It is put back to 1
    // at the end of the loop body so that later rows find it set up.
    if (std::string(c.caller) == "zx") zxinc1().VCWKST[0] = 0;
    const int32_t unit = fresh("r.har");
    std::vector<float> out(12, -1.0f);
    Status st;
    KVWCVVA(c.caller, c.kind, c.number, c.updated, c.to, unit, "HEAD", " ", false, c.as_real, 12,
            out, 1, c.use, c.sets, c.elts, false, 3, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, c.internal ? 1 : 0);
    // An empty list means the row makes no claim about the lines written, not that there are none.
    if (!c.first_lines.empty()) {
      EXPECT_EQ(test::first_lines(terminal_lines(), c.first_lines.size()), c.first_lines)
          << terminal_text();
    }
    // A refusal must leave both destinations alone, so the array is checked here and the file's
    // bytes after closing.
    EXPECT_EQ(out, std::vector<float>(12, -1.0f));
    zxinc1().VCWKST[0] = 1;
    close(unit);
    EXPECT_EQ(test::file_bytes(path("r.har")), "");  // nothing written
  }
  Status st;
  // KVWCVV takes no output array, so it refuses the array forms by a message of its own.
  KVWCVV("kv", "cs", 1, "arr-gaps", 0, " ", " ", false, false, st);
  EXPECT_EQ(st, "E-Invalid WriteTo value for KVWCVV: arr-gaps");
}

// The interpreting solver's values come from the flat memories: RCMEM from
// the coefficient's start, SIMRES from the variable's.
TEST_F(ValueWriters, InterpretingSolverWritesFromTheFlatMemories) {
  Status st;
  ZXINC4_ALLRCM('p', 200, st);
  SIMRES0_ALLSMR(10, st);
  ASSERT_FALSE(st.failed()) << st;
  // These numbers differ from the ones in the store, so the results show which memory was read.
  for (std::size_t k = 0; k < 12; ++k) zxinc4().RCMEM[k] = 100.0f + static_cast<float>(k);
  for (std::size_t k = 0; k < 3; ++k) simres0().SIMRES[k] = -1.0f - static_cast<float>(k);
  std::vector<float> out(4, 0.0f);
  // Element 2 of COM with all of REG takes every third entry from offset 1: offsets 1, 4, 7 and
  // 10, hence 101, 104, 107 and 110.
  KVWCVVA("zx", "cs", 1, false, "arr-nogaps", 0, " ", " ", false, false, 4, out, 1, true,
          I7{1, 2}, I7{2, 0}, false, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(out, (std::vector<float>{101, 104, 107, 110}));  // row "man" of EXPTS
  std::vector<float> v(3, 0.0f);
  KVWCVVA("zx", "vc", 1, false, "arr-gaps", 0, " ", " ", false, false, 3, v, 1, false, kNone,
          kNone, false, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(v, (std::vector<float>{-1, -2, -3}));
}

TEST_F(ValueWriters, UpdatedValuesIntoCurrentValues) {
  Status st;
  const I7 com{1}, subc{3}, one{0};
  // One element, then the subset (agr ser), then the whole coefficient.
  KVUTCA("kv", 6, true, com, I7{2}, false, 3, st);
  EXPECT_EQ(test::fake_store().reals[6], (std::vector<float>{1, 20, 3}));
  KVUTCA("kv", 6, true, subc, one, false, 3, st);
  EXPECT_EQ(test::fake_store().reals[6], (std::vector<float>{10, 20, 30}));
  // The old values are put back first, since the copies above have already made all three equal to
  // the updated ones.
  test::fake_store().reals[6] = {1, 2, 3};
  KVUTCA("kv", 6, false, kNone, kNone, false, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(test::fake_store().reals[6], (std::vector<float>{10, 20, 30}));
  // The interpreting solver: RCMEM from CSWKST (61) takes UCMEM's values.
  ZXINC4_ALLRCM('p', 100, st);
  ZXINC7_ALLUCM('p', 100, st);
  ASSERT_FALSE(st.failed()) << st;
  // Start 61 is counted from 1, so the three values 5, 6 and 7 go to offsets 60 to 62.
  for (int k = 0; k < 3; ++k) zxinc7().UCMEM[static_cast<std::size_t>(60 + k)] = 5.0f + static_cast<float>(k);
  KVUTCA("zx", 6, false, kNone, kNone, false, 3, st);
  ASSERT_FALSE(st.failed()) << st;
  // The whole memory is compared, so a copy that starts too early or runs too far is caught by a
  // nonzero neighbour.
  for (std::size_t k = 0; k < 100; ++k) {
    EXPECT_EQ(zxinc4().RCMEM[k], k >= 60 && k < 63 ? 5.0f + static_cast<float>(k - 60) : 0.0f);
  }
  // An integer coefficient is refused before anything changes.
  const auto before = test::fake_store().ints[2];
  Status bad;
  KVUTCA("kv", 2, false, kNone, kNone, false, 3, bad);
  EXPECT_EQ(bad, "E-Invalid CSNO");
  EXPECT_EQ(test::fake_store().ints[2], before);
}

}  // namespace
}  // namespace morvick
