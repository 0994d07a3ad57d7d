// SUBSET statements and set mappings at run time: KVNISS, KVRMPE, KVCHMR
// and KVRSMV.
#include "tables/set_mappings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/matrices.h"
#include "datafiles/text_data_writer.h"
#include "runenv/run_records.h"
#include "tables/subsets.h"
#include "tests/tables/set_statement_fixture.h"

namespace morvick {
namespace {

using test::pad;
using test::RecordFile;
using test::TableSet;
using Subset = test::OrdinarySubsetRecord;

// Sets 1 COM (c1..c4), 2 AGG (food manu), 3 SUB (c2 C4) and 4 NONE (empty).
class SetMappingTest : public test::SetStatementTest {
 protected:
  // The base class goes first because sets() fills tables in the environment it prepares. Cases
  // that call restart() in a loop call sets() again for the same reason.
  void SetUp() override {
    SetStatementTest::SetUp();
    sets();
  }
  void sets() {
    // The names lie one set after another, so each start is the previous start plus the previous
    // size: 1, 1 + 4 = 5, 5 + 2 = 7, 7 + 2 = 9. NONE has a start but no names. SUB spells C4 in a
    // capital where COM has c4, so matching them depends on ignoring case.
    tables({{"COM", 4, 4, 1, 'k', 'n', {"c1", "c2", "c3", "c4"}},
            {"AGG", 2, 2, 5, 'k', 'n', {"food", "manu"}},
            {"SUB", 2, 2, 7, 'k', 'n', {"c2", "C4"}},
            {"NONE", 0, 0, 9, 'k', 'n', {}}},
           12, 2, 6);
  }

  // Calls KVNISS on the shared arrays, so a map it builds is found in zxinc6().SSMP from position
  // SSMPST(ssno). The statement file is read on from where it stands, and a test with two subsets
  // must therefore ask for them in file order. The status is returned unchecked, since many cases
  // expect a failure.
  Status kvniss(int32_t ssno, bool first_pass = true, std::string_view caller = "kv") {
    ZXINC5& z = zxinc5();
    ZXINC6& m = zxinc6();
    ZXINC3& e = zxinc3();
    Status st;
    KVNISS(caller, stmt_unit_, ssno, m.DSSMP, m.SSMP, z.MMNST, z.STNM, z.SSZ, z.ELAD, e.MMEL,
           e.STEL, 0, TextArrayView(), std::span<char>(), lfnord_, 1, names_unit_, first_pass,
           z.MMNSS, z.SSMPST, st);
    return st;
  }

  // A data file of headers, open as logical file 1.
  void data_file(const std::vector<std::pair<std::string, std::vector<std::string>>>& names,
                 char other_type = ' ', std::string other_header = "") {
    // Runs in either case; for integer or real data the file it opened is then closed and replaced
    // by one with a single numeric header.
    name_file(names);
    if (other_type == ' ') return;
    close(names_unit_);
    const int32_t unit = fresh("names.har");
    Status st;
    // Four values, as many as COM has elements, and each a valid position in AGG. The data type is
    // thus the one thing wrong with the header.
    const std::array<int32_t, 4> ints{1, 2, 1, 2};
    const std::array<float, 4> reals{1, 2, 1, 2};
    if (other_type == 'i') PUTIV(unit, other_header, ints, 4, 1, 4, 1, pad("Ints", 70), st);
    if (other_type == 'r') PUTRV(unit, other_header, reals, 4, 1, 4, 1, pad("Reals", 70), st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    names_unit_ = open_old("names.har");
  }

  // A text data file holding `bytes`, open for reading as logical file 1.
  void text_file(const std::string& bytes) {
    // Zero means that no data file is open. One left from an earlier step is closed before its
    // unit number is overwritten.
    if (names_unit_ != 0) close(names_unit_);
    test::put_file(path("names.txt"), bytes);
    names_unit_ = open_text("names.txt", io::OpenStatus::old_file);
    // Makes the file just opened logical file 1, the number the callers pass to kvrmpe().
    lfnord_ = 1;
  }

  // KVRMPE of mapping MAP from set `domain` into set `codomain`.
  Status kvrmpe(int32_t file, const std::string& header, int32_t domain, int32_t codomain,
                std::vector<int32_t>& values, char kind = ' ', const std::string& element = "",
                int32_t nmaps = 0) {
    // The set numbers are one-based, as in the tables, and are turned into zero-based indexes
    // here. Both name starts are passed: the codomain's to look up the images, the domain's to
    // find a single element. values is filled in place, so a caller can preset it and see which
    // entries were written.
    ZXINC5& z = zxinc5();
    ZXINC6& m = zxinc6();
    ZXINC3& e = zxinc3();
    const auto d = static_cast<std::size_t>(domain - 1);
    const auto c = static_cast<std::size_t>(codomain - 1);
    const std::array<int32_t, 6> arg_sets{1, 1, 1, 1, 1, 1};
    Status st;
    KVRMPE(file, pad(header, 4), z.SSZ[d], z.SSZ[c], z.SSZ[d], pad("MAP", 12),
           std::string(z.STNM[d]), std::string(z.STNM[c]), static_cast<int32_t>(values.size()),
           values, 1, e.MMEL, e.STEL, z.ELAD[c], z.ELAD[d], nmaps, arg_sets, pad("", 12), kind,
           pad(element, 12), m.DSSMP, m.SSMP, z.MMNSS, z.SSMPST, z.SSIOS, names_unit_, lfnord_,
           1, 0, TextArrayView(), std::span<char>(), st);
    return st;
  }

  Status kvchmr(const std::vector<int32_t>& values, int32_t domain, int32_t codomain, char onto,
                bool by_name = true, bool check = true) {
    const ZXINC5& z = zxinc5();
    const auto c = static_cast<std::size_t>(codomain - 1);
    Status st;
    // The offset of the codomain's names is ELAD - 1, which is 4 for AGG and 0 for COM. Since 0 is
    // a real offset, -1 is what asks for elements to be reported by number.
    KVCHMR(check, pad("MAP", 12), domain, codomain, z.MMNST, z.SSZ, values, 1, onto,
           std::string(z.STNM[static_cast<std::size_t>(domain - 1)]), std::string(z.STNM[c]),
           zxinc3().MMEL, zxinc3().STEL, by_name ? z.ELAD[c] - 1 : -1, st);
    return st;
  }
};

// ---- KVNISS ---------------------------------------------------------------

TEST_F(SetMappingTest, SubsetByNamesBuildsItsMapOnTheActingPassOnly) {
  // The map of subset 1 starts at the second place of SSMP, so a map wrongly written from the
  // first place would show.
  zxinc5().SSMPST[0] = 2;
  statements(RecordFile()
                 .marker("SS01", "ss")
                 .ordinary(Subset{.SSNO = 1, .small = 3, .big = 1, .source = 'e',
                                  .small_name = "SUB", .big_name = "COM"}));
  ASSERT_FALSE(kvniss(1).failed()) << terminal_text();
  EXPECT_TRUE(shown("'SUB' as a subset of 'COM'"));
  // c2 and C4 are elements 2 and 4 of COM. With the start at 2 they fill places 2 and 3, and the
  // other four places stay zero.
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{0, 2, 4, 0, 0, 0}));

  // A later pass consumes the records and builds nothing; so does a
  // post-simulation subset on the preliminary pass.
  for (const char postsim : {'n', 'y'}) {
    restart();
    sets();
    zxinc5().SSMPST[0] = 2;
    // This round is a later pass with an ordinary subset. The other round is the first pass with a
    // post-simulation subset, so each has a different reason for not building the map.
    if (postsim == 'n') kvprei().running = false;
    statements(RecordFile()
                   .marker("SS01", "ss")
                   .ordinary(Subset{.SSNO = 1, .small = 3, .big = 1, .source = 'e',
                                    .small_name = "SUB", .big_name = "COM", .postsim = postsim})
                   .marker("SS02", "ss")
                   .ordinary(Subset{.SSNO = 2, .small = 4, .big = 1, .source = 'f',
                                    .small_name = "NONE", .big_name = "COM"}));
    ASSERT_FALSE(kvniss(1, postsim == 'y').failed()) << terminal_text();
    EXPECT_FALSE(shown("as a subset of"));
    EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>(6, 0)));
    // Succeeds only if the call before it read past the marker and record of subset 1; otherwise
    // this one would meet the wrong subset number.
    ASSERT_FALSE(kvniss(2, postsim == 'y').failed()) << terminal_text();
  }
}

TEST_F(SetMappingTest, SubsetByNumbersReadsThemFromItsHeader) {
  struct Case {
    std::vector<int32_t> numbers;
    bool ok;
  };
  // Two numbers for the two elements of AGG; then one too many.
  for (const Case& c : {Case{{4, 2}, true}, Case{{4, 2, 1}, false}}) {
    SCOPED_TRACE(c.numbers.size());
    restart();
    sets();
    // The start is 1 here, so the expected map begins in the first place of SSMP.
    zxinc5().SSMPST[0] = 1;
    const int32_t unit = fresh("numbers.har");
    Status st;
    // The header is written as long as the list, so in the second case it has three numbers for a
    // set of two elements.
    const auto n = static_cast<int32_t>(c.numbers.size());
    PUTIV(unit, "NUMS", c.numbers, n, 1, n, 1, pad("Numbers", 70), st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    names_unit_ = open_old("numbers.har");
    lfnord_ = 1;
    statements(RecordFile().marker("SS01", "ss").ordinary(
        Subset{.SSNO = 1, .small = 2, .big = 1, .source = 'n', .file = 1, .header = "NUMS",
               .small_name = "AGG", .big_name = "COM"}));
    const Status got = kvniss(1);
    EXPECT_EQ(got.failed(), !c.ok) << got << terminal_text();
    if (c.ok) {
      // The numbers are positions in COM and are stored as read: food goes to element 4 and manu
      // to element 2.
      EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{4, 2, 0, 0, 0, 0}));
    } else {
      EXPECT_TRUE(traced("KVNISS"));
    }
  }

  // Kind "f" builds nothing here, also on the pass that acts.
  restart();
  sets();
  // A place for the map is given, so the zeros expected below come from the kind of the subset and
  // not from a missing start.
  zxinc5().SSMPST[1] = 1;
  statements(RecordFile().marker("SS02", "ss").ordinary(
      Subset{.SSNO = 2, .small = 3, .big = 1, .source = 'f', .small_name = "SUB",
             .big_name = "COM"}));
  ASSERT_FALSE(kvniss(2).failed()) << terminal_text();
  EXPECT_TRUE(shown("'SUB' as a subset of 'COM'"));
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>(6, 0)));
}

TEST_F(SetMappingTest, SubsetStatementFailures) {
  // start goes into SSMPST for subset 1, whatever number the record carries; ssno is the subset
  // that KVNISS is asked for.
  struct Case {
    const char* what;
    std::string caller;
    std::string kind;
    Subset record;
    int32_t start;
    int32_t ssno;
    std::string status;
  };
  // Each entry departs from a working statement in one respect. In the last one the start of 6 is
  // itself within SSMP, but the two elements of SUB need places 6 and 7 and there are six.
  const std::vector<Case> cases = {
      {"map without a place", "kv", "ss",
       Subset{.SSNO = 1, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}, 0, 1,
       "E-Expect SSMPST(SSNO) > 0"},
      {"another subset's record", "kv", "ss",
       Subset{.SSNO = 2, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}, 2, 1,
       "E-Unexpected N1"},
      {"wrong marker", "kv", "st",
       Subset{.SSNO = 1, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}, 2, 1,
       "E-Expected SS"},
      {"unknown kind", "kv", "ss",
       Subset{.SSNO = 1, .small = 3, .big = 1, .source = 'q', .small_name = "SUB",
              .big_name = "COM"},
       2, 1, "E-Unexpected SSTP"},
      {"unknown caller", "xy", "ss",
       Subset{.SSNO = 1, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}, 2, 1,
       "E-Unexpected CALLER"},
      {"map beyond the room", "kv", "ss",
       Subset{.SSNO = 1, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}, 6, 1,
       "E-Parameter value problem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    sets();
    zxinc5().SSMPST[0] = c.start;
    statements(RecordFile().marker("SS01", c.kind).ordinary(c.record));
    EXPECT_EQ(text(kvniss(c.ssno, true, c.caller)), c.status);
    // What the statement file holds is its fault, not the program's.
    const bool from_file = c.status == std::string("E-Expected SS") ||
                           c.status == std::string("E-Unexpected SSTP") ||
                           c.status == std::string("E-Unexpected N1");
    // The three statuses above leave the internal error flag clear; a missing start, an unknown
    // caller and a map without room set it.
    EXPECT_EQ(qxbas1().internal_error != 0, !from_file);
    // Either routine name will do, because the failure may be traced where the parameter is
    // checked rather than in KVNISS.
    EXPECT_TRUE(traced("KVNISS") || traced("INCPAR"));
  }
  // Caller "zx" reads no marker: a file that has one fails.
  restart();
  sets();
  zxinc5().SSMPST[0] = 2;
  statements(RecordFile().marker("SS01", "ss").ordinary(
      Subset{.SSNO = 1, .small = 3, .big = 1, .small_name = "SUB", .big_name = "COM"}));
  EXPECT_TRUE(kvniss(1, true, "zx").failed());
  // Failing is not enough: the map must also be untouched, although a start was given for it.
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>(6, 0)));
}

// ---- KVRMPE ---------------------------------------------------------------

TEST_F(SetMappingTest, MappingNamesBecomeCodomainPositionsWithoutRegardToCase) {
  data_file({{"DCOM", {"food", "MANU", "food", "Manu"}}});
  // -1 is no position in any set, so an entry that was not written stands out.
  std::vector<int32_t> values(4, -1);
  ASSERT_FALSE(kvrmpe(1, "DCOM", 1, 2, values).failed()) << terminal_text();
  // The results are positions within AGG, counted from 1, not places in STEL, where food stands at
  // 5 and manu at 6.
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 1, 2}));
  EXPECT_TRUE(shown("Reading the values of set mapping 'MAP'"));
}

TEST_F(SetMappingTest, MappingReadFailuresStoreNothing) {
  // When other is blank a file with names is written; otherwise names is ignored and the header
  // holds numbers of that type.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    char other;
    std::string status;
    std::vector<std::string> lines;
    bool internal;
  };
  // The expected lines stop right after a name, without its closing quote, so they match whether
  // or not padding blanks follow the name.
  const std::vector<Case> cases = {
      {"one string short",
       {"food", "manu", "food"},
       ' ',
       "E-Unexpected number of strings",
       {"%% Error reading elements for set mapping 'MAP", "Expected 4 strings at header 'DCOM' but found 3."},
       false},
      {"not in the codomain",
       {"food", "serv", "food", "manu"},
       ' ',
       "E-Element not in codomain",
       {"%% The element 'serv", "the set mapping 'MAP"},
       false},
      {"real data", {}, 'r', "E-Expected character data, found real data",
       {"Expected character data, found real data", "at header 'DCOM'."}, false},
      {"integer data", {}, 'i', "E-Expected character data, found integer data",
       {"Expected character data, found integer data", "at header 'DCOM'."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    sets();
    if (c.other == ' ') {
      data_file({{"DCOM", c.names}});
    } else {
      // The header keeps the name that is asked for, so the read finds it and fails on its type,
      // not on a missing header.
      data_file({}, c.other, "DCOM");
    }
    std::vector<int32_t> values(4, -1);
    EXPECT_EQ(text(kvrmpe(1, "DCOM", 1, 2, values)), c.status);
    for (const std::string& line : c.lines) EXPECT_TRUE(shown(line)) << line << "\n" << terminal_text();
    EXPECT_TRUE(traced("KVRMPE"));
    EXPECT_EQ(qxbas1().internal_error != 0, c.internal);
    // A list of the wrong length or type is refused before any value is stored. The case with four
    // names is left out, since food may already have been stored as 1 when serv is looked up.
    if (c.other != ' ' || c.names.size() != 4) {
      EXPECT_EQ(values, std::vector<int32_t>(4, -1));
    }
  }
}

TEST_F(SetMappingTest, MappingTypedAtTheTerminal) {
  // The answers are queued before the call, because the read takes them during it. There is one
  // line for each of the four elements of COM, in the order of the set.
  for (const char* name : {"manu", "food", "FOOD", "manu"}) type_line(name);
  std::vector<int32_t> values(4, -1);
  // File number -1 stands for the terminal, where no header name is needed.
  ASSERT_FALSE(kvrmpe(-1, "", 1, 2, values).failed()) << terminal_text();
  EXPECT_EQ(values, (std::vector<int32_t>{2, 1, 1, 2}));
  for (const char* line : {"Reading the set mapping 'MAP", "the set 'COM", "into the set 'AGG",
                           "Expecting 4 character strings, all elements of",
                           "Please input them one per line."})
    EXPECT_TRUE(shown(line)) << line << "\n" << terminal_text();
}

TEST_F(SetMappingTest, SingleElementFormAndSubsetFormOfAMapping) {
  // The image of c3 is stored at c3's position among all names.
  data_file({{"DONE", {"manu"}}});
  std::vector<int32_t> values(4, -1);
  ASSERT_FALSE(kvrmpe(1, "DONE", 1, 2, values, 'e', "C3").failed()) << terminal_text();
  // C3 matches c3, the third element of COM, so the single name on the file, manu, gives 2 in the
  // third place. The other places keep -1, which allows a mapping to be built up one element at a
  // time.
  EXPECT_EQ(values, (std::vector<int32_t>{-1, -1, 2, -1}));
  EXPECT_TRUE(shown(R"(Reading the values of set mapping 'MAP("C3")')"));

  // The file holds a valid image; what fails is the search for c9 among the names of COM.
  EXPECT_EQ(text(kvrmpe(1, "DONE", 1, 2, values, 'e', "c9")), "E-Element not in domain of mapping");
  EXPECT_TRUE(shown(R"(%% Element "c9)"));
  EXPECT_TRUE(shown("of this mapping."));

  // Values read over subsets of the domain are refused.
  EXPECT_EQ(text(kvrmpe(1, "DONE", 1, 2, values, 'n', "", 1)), "E-Unexpected SSTP0");
  EXPECT_NE(qxbas1().internal_error, 0);
}

TEST_F(SetMappingTest, MappingsReadOneAfterAnotherFromATextFile) {
  // COM into AGG as the text writer writes it; then AGG into COM typed by
  // hand: a comment, the how-much-data line over two lines in capitals,
  // CR LF line ends and a note after the twelfth character.
  std::filesystem::remove(path("written.txt"));
  const int32_t unit = open_text("written.txt", io::OpenStatus::new_file);
  const std::array<const char*, 4> written{"food", "MANU", "food", "Manu"};
  TextArray names(4, 12);
  // Each name takes a fixed 12 characters in the array, the same length that is given to the
  // writer below.
  for (std::size_t k = 0; k < 4; ++k) names.assign(k, written[k]);
  Status st;
  TXWCAR(unit, names, 4, 1, 4, 12, true, "DCOM", pad("Commodity groups", 70), st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  text_file(test::file_bytes(path("written.txt")) +
            "! AGG into COM\r\n2 STRINGS\r\n  LENGTH 12 ;\r\nC3          from food\r\nc1\r\n");

  // A text file has no header names to search by, so each read takes the next array on the file.
  // The calls must follow the file order: COM into AGG first, then AGG into COM.
  std::vector<int32_t> to_agg(4, -1);
  ASSERT_FALSE(kvrmpe(1, "", 1, 2, to_agg).failed()) << terminal_text();
  EXPECT_EQ(to_agg, (std::vector<int32_t>{1, 2, 1, 2}));
  std::vector<int32_t> to_com(2, -1);
  ASSERT_FALSE(kvrmpe(1, "", 2, 1, to_com).failed()) << terminal_text();
  // The image is cut after twelve characters, so "C3", ten blanks and the note is read as C3,
  // element 3 of COM; c1 is element 1.
  EXPECT_EQ(to_com, (std::vector<int32_t>{3, 1}));

  // Nothing more on the file.
  EXPECT_EQ(text(kvrmpe(1, "", 2, 1, to_com)), "E--END OF FILE DURING READ");
  EXPECT_TRUE(shown("**STOP since end of file reached during")) << terminal_text();
  EXPECT_TRUE(traced("KVRMPE"));
  // The failed read leaves the values of the previous one as they were.
  EXPECT_EQ(to_com, (std::vector<int32_t>{3, 1}));
}

TEST_F(SetMappingTest, TextMappingFailures) {
  // recovery is handed to QXSREC before the read; the real-data file appears with both settings
  // because the final status depends on it.
  struct Case {
    const char* what;
    std::string file;
    bool recovery;
    std::string status;
    std::vector<std::string> lines;
    bool untouched;  // no value written
  };
  const std::string names = "food\nmanu\nfood\nmanu\n";
  // Most of these fail on the how-much-data line: the count, the length or the type. A line
  // without a type counts as real data, so "4 ;" is refused although names follow it. An unknown
  // name and names that run out come to light while the strings are being handled, after a right
  // count, so for these two the values may be partly written.
  const std::vector<Case> cases = {
      {"three strings for four", "3 strings length 12 ;\nfood\nmanu\nfood\n", true,
       "E-Unexpected number of strings",
       {"%% Error reading elements for set mapping 'MAP", "Expected 4 strings at header",
        "but found 3."},
       true},
      {"strings longer than names", "4 strings length 13 ;\n" + names, true,
       "E-Unexpected length of strings",
       {"%% Error reading elements for set mapping 'MAP",
        "Found strings of length 13 but expect strings of length 12 or less."},
       true},
      {"real data", "4 real ;\n1 2 1 2\n", true, "E--READ ERROR",
       {"but found real data on the file.", "**STOP since error during read from unit number"},
       true},
      {"real data, not recovering", "4 real ;\n1 2 1 2\n", false,
       "E-Unexpected input in non-recovery mode", {"but found real data on the file."}, true},
      {"no type, so real", "4 ;\n" + names, true, "E--READ ERROR",
       {"but found real data on the file."}, true},
      {"integer data", "4 integer ;\n1 2 1 2\n", true, "E--READ ERROR",
       {"but found integer data on the file."}, true},
      {"not in the codomain", "4 strings length 12 ;\nfood\nserv\nfood\nmanu\n", true,
       "E-Element not in codomain", {"%% The element 'serv", "the set mapping 'MAP"}, false},
      {"names run out", "4 strings length 12 ;\nfood\nmanu\n", true,
       "E--END OF FILE DURING READ",
       {"**STOP since end of file reached during", "a read statement from unit number"}, false},
      {"empty file", "", true, "E--END OF FILE DURING READ",
       {"**STOP since end of file reached during"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    sets();
    // Set after restart() and in each round, so that one case's setting does not carry over to the
    // next.
    QXSREC(c.recovery);
    text_file(c.file);
    std::vector<int32_t> values(4, -1);
    EXPECT_EQ(text(kvrmpe(1, "", 1, 2, values)), c.status);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(shown(line)) << line << "\n" << terminal_text();
    EXPECT_TRUE(traced("KVRMPE"));
    // Bad contents of a data file are the fault of the input, so none of these cases may raise the
    // internal error flag.
    EXPECT_EQ(qxbas1().internal_error, 0);
    if (c.untouched) {
      EXPECT_EQ(values, std::vector<int32_t>(4, -1));
    }
  }
}

// ---- KVCHMR ---------------------------------------------------------------

TEST_F(SetMappingTest, OutOfRangeValuesAreAllReported) {
  // The values map COM into AGG, which has two elements, so 0 and 5 are out of range while 2 and 1
  // are valid. Checking goes on after the first bad value, and both are named with their one-based
  // positions.
  EXPECT_EQ(text(kvchmr({0, 2, 5, 1}, 1, 2, 'o')), "E-Set mapping goes out of range");
  for (const char* line :
       {"%% The value 0 in position 1 of set mapping 'MAP", "%% The value 5 in position 3 of set mapping 'MAP",
        "is out of range.", "(This value should be between 1 and 2.)"})
    EXPECT_TRUE(shown(line)) << line << "\n" << terminal_text();
  // The valid values 2 and 1 cover both elements of AGG, so no element is missed even though the
  // onto check was asked for.
  EXPECT_FALSE(shown("not onto"));
  EXPECT_TRUE(traced("KVCHMR"));
}

TEST_F(SetMappingTest, MissedCodomainElementsAreReportedByNameOrNumber) {
  // AGG into COM: c2 and c4 are not hit.
  EXPECT_EQ(text(kvchmr({1, 3}, 2, 1, 'o')), "E-Mapping MAP is not onto");
  EXPECT_TRUE(shown(R"(%% Set mapping "MAP)"));
  EXPECT_TRUE(shown(R"(is not onto since nothing from)"));
  const std::string t = terminal_text();
  // The two places are compared below to show that missed elements are reported in the order of
  // the codomain.
  const std::size_t c2 = t.find(R"(maps onto element "c2)");
  const std::size_t c4 = t.find(R"(maps onto element "c4)");
  EXPECT_NE(c2, std::string::npos) << t;
  EXPECT_NE(c4, std::string::npos) << t;
  EXPECT_LT(c2, c4);

  // Starts again with an empty terminal, so the lines found next come from the call that reports
  // by number.
  restart();
  sets();
  EXPECT_EQ(text(kvchmr({1, 3}, 2, 1, 'o', false)), "E-Mapping MAP is not onto");
  EXPECT_TRUE(shown("maps onto element number 2 of set")) << terminal_text();
  EXPECT_TRUE(shown("maps onto element number 4 of set")) << terminal_text();

  // Not required, or not checked: nothing.
  restart();
  sets();
  EXPECT_FALSE(kvchmr({1, 3}, 2, 1, '?').failed());
  // With checking switched off even 9, beyond the four elements of COM, is accepted.
  EXPECT_FALSE(kvchmr({9, 9}, 2, 1, 'o', true, false).failed());
  // Covers both calls since the restart, so it has to come before the call with the unknown code.
  EXPECT_TRUE(terminal_text().empty()) << terminal_text();
  EXPECT_EQ(text(kvchmr({1, 3}, 2, 1, 'x')), "E-Unexpected ONTOCH: x");
}

// ---- KVRSMV ---------------------------------------------------------------

TEST_F(SetMappingTest, KeptMappingsFollowOneAnotherAndAnEmptyDomainTakesOneEntry) {
  // Mapping 2 gets the four values for COM, and mapping 3 gets none because its domain NONE is
  // empty.
  test::fake_values().ints = {{2, {2, 1, 2, 1}}, {3, {}}};
  std::vector<int32_t> smvlst(4, -1);
  // The second pass must give the same places as the first. Without setting NSTMVAL back to 0,
  // mapping 2 would start at 6 instead of 1.
  for (int pass = 0; pass < 2; ++pass) {
    kvsmvl().NSTMVAL = 0;  // as the main program does on each of these passes
    Status st;
    KVRSMV(2, 1, zxinc5().MMNST, zxinc5().SSZ, 4, smvlst, st);
    KVRSMV(3, 4, zxinc5().MMNST, zxinc5().SSZ, 4, smvlst, st);
    ASSERT_FALSE(st.failed()) << st;
    // Mapping 2 starts at 1 and takes four entries, so mapping 3 starts at 5. Starts are stored by
    // mapping number, which leaves the places of mappings 1 and 4 at -1.
    EXPECT_EQ(smvlst, (std::vector<int32_t>{-1, 1, 5, -1}));
    // The empty domain still uses one entry, 4 + 1 = 5, so a mapping that followed would not share
    // its start.
    EXPECT_EQ(kvsmvl().NSTMVAL, 5);
    // The fifth entry belongs to the empty mapping and has no expected value, so it is left out of
    // the comparison.
    EXPECT_EQ(std::vector<int32_t>(kvsmvl().STMVAL.begin(), kvsmvl().STMVAL.begin() + 4),
              (std::vector<int32_t>{2, 1, 2, 1}));
  }
}

}  // namespace
}  // namespace morvick
