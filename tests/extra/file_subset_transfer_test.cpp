// The xfile, xsubset and xtransfer statements through the Command-file
// reader and the checking pass, their actions on the EXS file (compared
// byte for byte with an independent record writer), and the header-clash
// check on tables built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extra/file_subset_transfer.h"
#include "extra/header_clashes.h"
#include "extra/stored_actions.h"
#include "runenv/file_io.h"
#include "runenv/positions.h"
#include "runenv/units.h"
#include "tables/pass_flags.h"
#include "tables/run_sizes.h"
#include "tests/extra/extra_fixture.h"
#include "tools/records/statement_records.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
// A fixed-width text without its trailing blanks ("" when blank).
std::string trimmed(std::string_view text) {
  // An empty text and one of blanks both give npos here, so a caller can compare an unset table
  // field with "".
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? "" : std::string(text.substr(0, end + 1));
}

// The header and the subset record of a subset action.
void subset_action_head(test::RecordFile& f, int32_t ssno, char type, int32_t setno, char form) {
  // The payload is built field by field in the order of the stored record, because the tests
  // compare bytes: a four-wide empty text, the subset number, the set's type letter, the set
  // number and the form letter. The "ss" marker goes in front of it.
  std::string p;
  test::put_text(p, "", 4);
  test::put_int(p, ssno);
  p.push_back(type);
  test::put_int(p, setno);
  p.push_back(form);
  f.marker("", "ss").record(p);
}

// A statement the checking refuses: the lines it shows (in order) and the
// number of error reports.
struct Refusal {
  // One statement, checked alone in a fresh store, so an error in it cannot be mixed up with one
  // from another case.
  std::string line;
  // These are looked up one at a time with says(), so an empty list leaves just the status and the
  // number of reports to be checked.
  std::vector<std::string> lines;
  // Not the length of the list above: one report can take several lines, and a case may list fewer
  // lines than it gets reports. It is 0 where the refusal does not come as a numbered statement
  // error.
  int reports;
};

// The model of the fixture with element names and more sets:
//   1 COM (c1 c2 c3)  2 IND (c1 C2)  3 PS (c1 c2 c3, post-simulation)
//   4 BAD (c1 x9)     5 UNK (no elements)  6 SMALL (c1)
//   7 TB (y1 y2 y3, intertemporal)  8 TG (y1 y3, intertemporal)
//   9 TI1, 10 TI2, 11 TI3 (intertemporal, elements known at run time)
// and the files 1 INPUT (old), 2 OUTPUT (new), 3 TXT (new text file).
class FileSubsetTransferTest : public test::ExtraTest {
 protected:
  // Follows the name that check() gives the Command file, so it is valid once a run has been made.
  fs::path exs() const { return fs::path(sig(qxbas1().cmf_name)).replace_extension(".exs"); }

  // The order matters. The counts taken from the read lines size the tables, size_model then puts
  // in its three small sets, and fill_model overwrites those with the larger model before the pass
  // starts.
  Status run(const std::vector<std::string>& lines) {
    Status st = read_lines(lines);
    EXPECT_TRUE(st.blank()) << st;
    size_model();
    fill_model();
    return check();
  }

  // Lays the model over the tables that size_model has just made. The 50 spare entries there leave
  // room for the eleven sets here and the few that single tests add after them.
  void fill_model() {
    Status st;
    // The eleven listed sets use 16 names and one test adds four more at places 28 to 31, so 40
    // places are enough for them. The names of the large sets are added on top.
    std::size_t more = 0;
    for (const LargeSet& l : large_sets) more += l.elements.size();
    ZXINC3_ALLEL('p', 40 + static_cast<int64_t>(more), st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC5& z = zxinc5();
    ZXINC3& e = zxinc3();
    struct Set {
      const char* name;
      char type, elst, postsim;
      std::vector<std::string> elements;
    };
    std::vector<Set> sets = {
        {"COM", 'n', 'f', 'n', {"c1", "c2", "c3"}}, {"IND", 'n', 'f', 'n', {"c1", "C2"}},
        {"PS", 'n', 'f', 'y', {"c1", "c2", "c3"}},  {"BAD", 'n', 'f', 'n', {"c1", "x9"}},
        {"UNK", 'n', 'u', 'n', {}},                 {"SMALL", 'n', 'f', 'n', {"c1"}},
        {"TB", 'i', 'f', 'n', {"y1", "y2", "y3"}},  {"TG", 'i', 'f', 'n', {"y1", "y3"}},
        {"TI1", 'i', 'i', 'n', {}},                 {"TI2", 'i', 'i', 'n', {}},
        {"TI3", 'i', 'i', 'n', {}}};
    // These come after the eleven fixed sets, so the set numbers that the tests spell out, such as
    // 6 for SMALL, do not move.
    for (const LargeSet& l : large_sets) sets.push_back({l.name, l.type, 'f', 'n', l.elements});
    int32_t next = 1;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      z.STNM.assign(k, sets[k].name);
      z.STTP[k] = sets[k].type;
      z.STELST[k] = sets[k].elst;
      z.STPOSTSIM[k] = sets[k].postsim;
      z.SZUB[k] = z.SSZ[k] = static_cast<int32_t>(sets[k].elements.size());
      // Place of the set's first name in the shared list, counting from 1: COM gets 1, IND 4, PS 6
      // and BAD 9. UNK has no names, so it gets 11 and SMALL after it gets 11 as well.
      z.ELAD[k] = next;
      for (const std::string& el : sets[k].elements) e.STEL.assign(at(next++), el);
    }
    z.NUMST = static_cast<int32_t>(sets.size());
    // TI1 y[0..5], TI2 z[0..5], TI3 y[-1..9]: start and end by coefficient 2.
    for (int32_t s : {9, 10, 11}) {
      z.STISCN[at(s)] = 2;
      z.STIECN[at(s)] = 2;
    }
    z.STISTM.assign(at(9), "y");
    z.STISTM.assign(at(10), "z");
    // The capital is deliberate test data: TI1 with stem "y" must be accepted as a subset of TI3
    // with stem "Y", so stems are compared without regard to case, while "z" of TI2 must be
    // refused.
    z.STISTM.assign(at(11), "Y");
    z.STISIN[at(9)] = 0, z.STIEIN[at(9)] = 5;
    z.STISIN[at(10)] = 0, z.STIEIN[at(10)] = 5;
    z.STISIN[at(11)] = -1, z.STIEIN[at(11)] = 9;
    const char* files[][3] = {{"INPUT", "old", "h"}, {"OUTPUT", "new", "h"}, {"TXT", "new", "t"}};
    for (std::size_t k = 0; k < 3; ++k) {
      z.FLLNAM.assign(k, files[k][0]);
      z.FLTYP.assign(k, files[k][1]);
      z.FLFM[k] = files[k][2][0];
      z.FLUDST[k] = 'n';
    }
    // The pass takes this member by reference and raises it when it accepts a file, so it has to
    // be put back to 3 before each run in a loop of cases.
    numfl = 3;
    // Lets INPUT count as a file with updated data, which a transfer to the updated file needs.
    if (updated_input) z.FLUDST[0] = 'y';
  }

  bool stopped_with_errors(const Status& st) const {
    return std::string(st.significant()) ==
           R"(E-Errors found in "extra" statements on Command file)";
  }

  // Read in binary mode, since the result is compared byte for byte with what the independent
  // record writer produced.
  std::string exs_bytes() const {
    std::ifstream in(exs(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Checks the statement alone and expects the stop after its errors.
  void expect_refused(const Refusal& c) {
    restart();
    const Status st = run({c.line});
    EXPECT_TRUE(stopped_with_errors(st)) << c.line << st;
    for (const std::string& l : c.lines) EXPECT_TRUE(says(l)) << c.line << "\n" << terminal_text();
    EXPECT_EQ(reports(), c.reports) << c.line << "\n" << terminal_text();
    // A mistake in the user's statement must end as an ordinary error and must not raise the flag
    // kept for inconsistent tables.
    EXPECT_FALSE(internal_error()) << c.line;
  }

  // Read by fill_model, so it has to be set before run(). It stays set for later runs in the same
  // test.
  bool updated_input = false;
  // Sets after the eleven above (12, 13, ...), with listed elements.
  struct LargeSet {
    const char* name;
    char type;
    std::vector<std::string> elements;
  };
  // fill_model reads this at each run, so one test can fill it once and then make several runs and
  // refusals on the same sets.
  std::vector<LargeSet> large_sets;
};

// ---- xfile -------------------------------------------------------------

TEST_F(FileSubsetTransferTest, FilesAccepted) {
  struct Case {
    std::string line;
    // The order kept for a text file: "row" when none is named, "col", "sso" for SPREADSHEET or
    // "sse". Header Array and GAMS files keep it blank.
    std::string type, too, actual;
    // The state is 'a' when the statement gives an actual file name and 'u' when it gives none.
    // The separator is a blank unless one is named, and the word "Tab" in any of its spellings
    // used here stands for the tab character.
    char form, separator, state;
  };
  // The second case shows what holds without qualifiers: an old Header Array file. The fifth has
  // information between the logical and the actual name, and the last has it after both, so the
  // two may come in either order.
  const std::vector<Case> cases = {
      {R"(xfile (new, text, spreadsheet, separator = ";") sheet "s.csv" ;)", "new", "sso", "s.csv",
       't', ';', 'a'},
      {"xfile only ;", "old", "", "", 'h', ' ', 'u'},
      {"xfile (new, text) t2 ;", "new", "row", "", 't', ' ', 'u'},
      {R"(xfile (text, new, col_order) c "c.txt" ;)", "new", "col", "c.txt", 't', ' ', 'a'},
      {R"(xfile (new,text,sse,separator="Tab") tb #tab separated# "t.csv" ;)", "new", "sse",
       "t.csv", 't', '\t', 'a'},
      {"xfile (new, gams) g ;", "new", "", "", 'g', ' ', 'u'},
      {R"(xfile (NEW) Out2 "out.har" #results# ;)", "new", "", "out.har", 'h', ' ', 'a'},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run({c.line});
    ASSERT_TRUE(st.blank()) << c.line << st << terminal_text();
    const ZXINC5& z = zxinc5();
    // The three files of the model and the new one, which is therefore at index 3 below.
    ASSERT_EQ(numfl, 4) << c.line;
    EXPECT_EQ(trimmed(z.FLTYP[3]), c.type) << c.line;
    EXPECT_EQ(z.FLFM[3], c.form) << c.line;
    EXPECT_EQ(trimmed(z.FLTOO[3]), c.too) << c.line;
    EXPECT_EQ(z.FLSPSP[3], c.separator) << c.line;
    EXPECT_EQ(trimmed(z.FLANAM[3]), c.actual) << c.line;
    EXPECT_EQ(z.FLSTAT[3], c.state) << c.line;
    EXPECT_EQ(z.FLSM[3], 1) << c.line;
    EXPECT_EQ(z.FLUDST[3], 'n') << c.line;
    EXPECT_FALSE(actions) << c.line;  // a file writes no action
    EXPECT_EQ(fs::file_size(exs()), 0u);
  }
}

TEST_F(FileSubsetTransferTest, FilesRefused) {
  // A qualifier is judged by those read before it, so their order counts: (new, gams) is accepted
  // in the test above, while (gams, new) is refused here. In the same way col_order must not come
  // ahead of new and text.
  const std::vector<Refusal> cases = {
      {"xfile (col_order, new, text) c ;", {" This is only valid for a NEW, TEXT file."}, 1},
      {R"(xfile (new, text, col_order, separator = ",") c ;)",
       {" This is only valid for a NEW, TEXT file with SPREADSHEET or SSE order."}, 1},
      {R"(xfile (new, text, sso_bad) c ;)",
       {" Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],",
        "  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'."}, 1},
      {R"(xfile (new, text, spreadsheet, separator = "ab") c ;)",
       {R"( SEPARATOR must be one character or "TAB".)"}, 1},
      {R"(xfile (new, text, spreadsheet, separator "x") c ;)",
       {" Expected '=' following 'SEPARATOR'."}, 1},
      {"xfile (new, text, spreadsheet, separator = x) c ;",
       {R"( Expecting "<ch>" - SEPARATOR character.)"}, 1},
      {"xfile input ;", {" This has already been used as a logical file name."}, 1},
      {"xfile OutPut ;", {" This has already been used as a logical file name."}, 1},
      {R"(xfile x "" ;)", {" First character cannot be part of a legal file name."}, 1},
      {"xfile (for_updates) u ;",
       {R"( File qualifier FOR_UPDATES is not allowed in "extra" statements.)"}, 1},
      {"xfile (gams) g ;", {" This is only valid for a NEW file."}, 1},
      {"xfile (gams, new) g ;", {" This is only valid for a NEW file."}, 1},
      {"xfile (old, new) g ;", {" File origin [OLD/NEW] has already been specified."}, 1},
      {"xfile (new, text, gams) g ;",
       {" File form [HEADER/TEXT/GAMS] has already been specified."}, 1},
      {"xfile (new, text, row_order, col_order) g ;",
       {"Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]",
        " has already been specified."}, 1},
      {"xfile 123 ;", {" Logical file names must begin with a letter."}, 1},
      // Checking goes on after a bad name, a long name, a second name or a
      // second information.
      {R"(xfile x "a" "b" #i# #j# ;)",
       {" More than one actual file name given. All but the first are ignored.",
        " More than one lot of information given.  All but the first are ignored."}, 2},
      {R"(xfile 1x "" ;)",
       {" Logical file names must begin with a letter.",
        " First character cannot be part of a legal file name."}, 2},
      // The four state-2 expectations.
      {R"(xfile a "x" #i# , ;)", {" Expected ';'."}, 1},
      {R"(xfile a "x" , ;)", {" Expected information or ';'."}, 1},
      {"xfile a #i# , ;", {" Expected actual file name or ';'."}, 1},
      {"xfile a , ;", {" Expected actual file name, information or ';'."}, 1},
      // State 4: the expectation changes at the fourth qualifier.
      {"xfile (new text) a ;", {" Expected ',' or ')'."}, 1},
      {R"(xfile (new, text, sse, separator = "x" old) a ;)", {" Expected ')'."}, 1},
      {R"(xfile (new) "a.har" a ;)", {" Expected logical file name."}, 1},
      {"xfile ? a ;", {" Expected logical file name or '('."}, 1},
  };
  for (const Refusal& c : cases) {
    expect_refused(c);
    EXPECT_EQ(numfl, 3) << c.line;  // NUMFL unchanged
  }
}

TEST_F(FileSubsetTransferTest, FileNameLimitAndReservedWord) {
  // One character over the limit of 40.
  const std::string long_name(41, 'n');
  Status st = run({"xfile x \"" + long_name + "\" ;"});
  EXPECT_TRUE(stopped_with_errors(st));
  EXPECT_TRUE(says(" Actual file names are restricted to 40 characters.")) << terminal_text();
  // The refused statement still leaves its name in the fourth entry, cut to the first 40
  // characters; the number of files is what tells whether the entry counts.
  EXPECT_EQ(std::string(zxinc5().FLANAM[3]), long_name.substr(0, 40));

  restart();
  // The second actual name would earn a report of its own, as it does in FilesRefused. A single
  // report therefore shows that a reserved logical name stops the checking of the statement at
  // once.
  st = run({R"(xfile sum "a" "b" ;)"});
  EXPECT_TRUE(stopped_with_errors(st));
  EXPECT_TRUE(says(" SUM is reserved as an operator. It cannot be used as the name of a FILE."))
      << terminal_text();
  EXPECT_TRUE(shown("4.2.1")) << terminal_text();
  EXPECT_EQ(reports(), 1);  // checking of the statement ended there
}

// ---- xsubset -----------------------------------------------------------

TEST_F(FileSubsetTransferTest, SubsetsAccepted) {
  // The accepted relations rest on the model's elements: c1 of SMALL is in both IND and COM, TB is
  // allowed as a subset of itself, and 0 to 5 of TI1 lies within -1 to 9 of TI3.
  Status st = run({"xsubset small is subset of ind ;", "XSUBSET (by_elements) Small IS subset OF com ;",
                   "xsubset tb is subset of tb ;", "xsubset ti1 is subset of ti3 ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC5& z = zxinc5();
  // The model's own IND in COM and the four declared here; the redundant one is entered too.
  ASSERT_EQ(z.NUMSS, 5);
  // Index 1 is the first new declaration, SMALL (set 6) in IND (set 2). Being by elements, it has
  // file number 0 and a blank header.
  EXPECT_EQ(z.SSLTSN[1], 6);
  EXPECT_EQ(z.SSBGSN[1], 2);
  EXPECT_EQ(z.SSENFN[1], 0);
  EXPECT_EQ(std::string(z.SSENHD[1]), "    ");
  EXPECT_EQ(z.SSPOSTSIM[1], 'n');
  // The second follows from the first and the model's IND in COM: only
  // information, no error.
  EXPECT_TRUE(says("Declaration of 'SMALL' as a SUBSET of 'COM'.")) << terminal_text();
  EXPECT_TRUE(says("%% Information only.")) << terminal_text();
  EXPECT_TRUE(says("    This subset relation is a consequence of earlier subset declarations."));
  // The note on the redundant declaration is not in the form of an error report, so it is not
  // counted.
  EXPECT_EQ(reports(), 0);
  EXPECT_TRUE(actions);
}

TEST_F(FileSubsetTransferTest, SubsetsRefused) {
  // Checking can go on after a first error, so one statement may earn several reports: IND in COM
  // by numbers is refused for having elements on both sides and again for the missing READ. TG has
  // y1 and y3, at places 1 and 3 of TB, and the skipped y2 is the gap. PS is refused because no
  // post-simulation block is open.
  const std::vector<Refusal> cases = {
      {"xsubset ind is subset of com ;", {" This subset declaration has been made before."}, 1},
      {"xsubset bad is subset of com ;", {" Element 'x9' of the first set is not in this set."}, 1},
      {"xsubset unk is subset of com ;",
       {" Cannot be a subset (BY_ELEMENTS) as no elements of it have been specified."}, 1},
      {"xsubset tg is subset of tb ;", {" This intertemporal set has a gap in its elements."}, 1},
      {"xsubset ind is subset of tb ;",
       {" Sets 'IND' and 'TB' are of different types; one is",
        "  intertemporal, the other is not."}, 3},
      {"xsubset ti1 is subset of ti2 ;", {" The sets have different intertemporal elements stems."}, 1},
      {"xsubset ti3 is subset of ti1 ;",
       {" The first element of 'TI3' is not in 'TI1'.", " The last element of 'TI3' is not in 'TI1'."},
       2},
      {"xsubset (by_numbers) ind is subset of com ;",
       {" Cannot be 'BY_NUMBERS' as both sets have elements specified.", " Expecting 'READ'."}, 2},
      {"xsubset (by_numbers) tb is subset of tb ;",
       {" Intertemporal sets are not allowed in SUBSET (BY_NUMBERS)."}, 3},
      {"xsubset (by_elements) (by_elements) ind is subset of com ;",
       {" Expecting name of the small set."}, 1},
      {"xsubset (by_names) ind is subset of com ;",
       {" Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS)."}, 1},
      {"xsubset (by_elements ind is subset of com ;", {" Expecting ')'."}, 1},
      {"xsubset small is subset of ; ", {" Expecting name of the big set."}, 1},
      {"xsubset small is subset of ind ind ;", {" Expecting ';'."}, 1},
      {"xsubset nothere is subset of com ;", {" Unknown set."}, 1},
      {"xsubset ps is subset of com ;", {}, 1},
      // A bad token in each keyword state: the lexer's report and the line
      // of the keyword.
      {"xsubset small % subset of com ;", {" Expecting 'IS'."}, 1},
      {"xsubset small is % of com ;", {" Expecting 'SUBSET'."}, 1},
      {"xsubset small is subset % com ;", {" Expecting 'OF'."}, 1},
      {"xsubset small is subset of com read % ;", {" Expecting ';'."}, 1},
      {"xsubset (by_numbers) unk is subset of com % ;", {" Expecting 'READ'."}, 1},
      {"xsubset (by_numbers) unk is subset of com read % ;", {" Expecting 'ELEMENT'."}, 1},
      {"xsubset (by_numbers) unk is subset of com read element % ;", {" Expecting 'NUMBERS'."}, 1},
      {"xsubset small is sub of com ;", {" Expecting 'SUBSET'."}, 1},
  };
  for (const Refusal& c : cases) {
    expect_refused(c);
    // A refused declaration leaves the model's own subset as the only one.
    EXPECT_EQ(zxinc5().NUMSS, 1) << c.line;
  }
}

// Sets of thousands of elements, whose names the check deals into many
// buckets: each element of the small set is found whatever the case of its
// name, the missing ones are reported in the small set's order, and an
// element named twice in the big set is found at its first position.
TEST_F(FileSubsetTransferTest, SubsetsOfLargeSets) {
  constexpr int32_t kBig = 9000;
  std::vector<std::string> big, small, times;
  for (int32_t k = 0; k < kBig; ++k) big.push_back("n" + std::to_string(k));
  // Every third name, written with a capital: 3000 names from N0 to N8997 that must match n0 to
  // n8997 of the big set.
  for (int32_t k = 0; k < kBig; k += 3) small.push_back("N" + std::to_string(k));
  // "n9000" looks like a member but is one past the last name, n8999.
  const std::vector<std::string> missing = {"zz1", "n9000", "NX"};
  // The three strangers go near the start, in the middle and at the end, so a report in the small
  // set's order names them as they are listed above.
  small.insert(small.begin() + 5, missing[0]);
  small.insert(small.begin() + 1700, missing[1]);
  small.push_back(missing[2]);
  // t0, T4500, t1, t2, ...: t4500 is named twice, first at position 2.
  for (int32_t k = 0; k < kBig; ++k) times.push_back("t" + std::to_string(k));
  // Moves t1 and the names after it up by one, so tk is at place k + 2 for k from 1: t4499 at
  // 4501, the second t4500 at 4502 and t4501 at 4503.
  times.insert(times.begin() + 1, "T4500");
  large_sets = {{"BIGN", 'n', big},
                {"SMALLN", 'n', small},
                {"BIGT", 'i', times},
                {"RUN", 'i', {"t4497", "t4498", "t4499"}},
                {"TWICE", 'i', {"t4499", "t4500", "t4501"}},
                {"AFTER", 'i', {"t4501", "T4502"}}};

  // Both runs avoid the doubled name. RUN is at places 4499 to 4501 of BIGT and AFTER at 4503 and
  // 4504, so each has neighbouring places and no gap.
  Status st = run({"xsubset run is subset of bigt ;", "xsubset after is subset of bigt ;",
                   "xsubset bign is subset of bign ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(reports(), 0) << terminal_text();

  expect_refused({"xsubset smalln is subset of bign ;",
                  {" Element 'zz1' of the first set is not in this set.",
                   " Element 'n9000' of the first set is not in this set.",
                   " Element 'NX' of the first set is not in this set."},
                  3});
  // says() proves only that the lines are there. Their places in the terminal text, still that of
  // the last run, prove the order.
  std::vector<std::size_t> at_line;
  for (const std::string& name : missing)
    at_line.push_back(terminal_text().find("Element '" + name + "'"));
  EXPECT_TRUE(std::is_sorted(at_line.begin(), at_line.end())) << terminal_text();
  // t4500 at position 2 of BIGT: neither t4499 (4501) nor t4501 (4503) is
  // next to it.
  expect_refused({"xsubset twice is subset of bigt ;",
                  {" This intertemporal set has a gap in its elements."},
                  2});
}

TEST_F(FileSubsetTransferTest, SubsetsEndingEarly) {
  // Statements put straight into the store: the end of the statement in a
  // keyword state is reported once, with the keyword.
  for (const auto& [line, word] : std::vector<std::pair<std::string, std::string>>{
           {"xsubset small is", " Expecting 'SUBSET'."},
           {"xsubset (by_numbers) unk is subset of com read", " Expecting 'ELEMENT'."},
           {"xsubset small", " Expecting 'IS'."}}) {
    restart();
    // The line has no closing ";" and goes round the reader, so the steps that run() takes after
    // reading are made here by hand.
    put_statements({line});
    size_model();
    fill_model();
    const Status st = check();
    EXPECT_TRUE(stopped_with_errors(st)) << line << st;
    EXPECT_TRUE(says(word)) << line << "\n" << terminal_text();
    EXPECT_EQ(reports(), 1) << line;
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(FileSubsetTransferTest, SubsetActionsByteForByte) {
  // Inside a block the subset and its records carry "y"; after it "n".
  const Status st = run({"xpostsim (begin) ;", "xsubset ps is subset of com ;", "xpostsim (end) ;",
                         "xsubset small is subset of bad ;", "xsubset tg is subset of tg ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC5& z = zxinc5();
  // The model's subset and the three new ones; the xpostsim statements add none, and they leave no
  // record in the expected file either.
  ASSERT_EQ(z.NUMSS, 4);
  EXPECT_EQ(z.SSPOSTSIM[1], 'y');
  EXPECT_EQ(z.SSPOSTSIM[2], 'n');
  test::RecordFile want;
  // The first record is for subset 2, because subset 1 belongs to the model and was not declared
  // by an extra statement.
  subset_action_head(want, 2, 'n', 3, 'e');
  want.ordinary({.tag = "", .SSNO = 2, .small = 3, .big = 1, .source = 'e', .file = 0,
                 .header = "", .small_name = "PS", .big_name = "COM", .postsim = 'y'});
  subset_action_head(want, 3, 'n', 6, 'e');
  want.ordinary({.tag = "", .SSNO = 3, .small = 6, .big = 4, .source = 'e', .file = 0,
                 .header = "", .small_name = "SMALL", .big_name = "BAD", .postsim = 'n'});
  subset_action_head(want, 4, 'i', 8, 'e');
  // The intertemporal record has the element state of the set, 'f' for TG, where the ordinary one
  // has the source, file and header.
  want.intertemporal({.tag = "", .SSNO = 4, .small = 8, .big = 8, .element_kind = 'f',
                      .small_name = "TG", .big_name = "TG", .postsim = 'n'});
  // Closes a file that holds at least one action.
  want.marker("", "dn");
  EXPECT_EQ(exs_bytes(), want.bytes());
}

TEST_F(FileSubsetTransferTest, ByNumbersReadsTheLocationClause) {
  const Status st = run({R"(xsubset (by_numbers) unk is subset of com read element numbers from file input header "UNK" ;)"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  // UNK has no elements, which is what makes BY_NUMBERS possible for it. The numbers are to come
  // from file 1, INPUT, under a header filled up to four characters.
  EXPECT_EQ(zxinc5().NUMSS, 2);
  EXPECT_EQ(zxinc5().SSENFN[1], 1);
  EXPECT_EQ(std::string(zxinc5().SSENHD[1]), "UNK ");
  // The location clause reports its own errors, once each; a clause that
  // ends without HEADER leaves the ";" to the statement.
  const std::string head = "xsubset (by_numbers) unk is subset of com read element numbers ";
  // The number of reports follows from the file. OUTPUT is a Header Array file but new, which
  // gives one; TXT is new and a text file, which gives one for the direction, one for the kind and
  // one for the header.
  const std::vector<Refusal> cases = {
      {head + "to file input header \"UNK\" ;", {" Expecting 'FROM'."}, 1},
      {head + "from terminal ;",
       {" Header Array file required here.", " Expecting 'FILE' or 'TERMINAL'."}, 2},
      {head + "from file output header \"UNK\" ;", {" Wrong file type to read from."}, 1},
      {head + "from file txt header \"UNK\" ;",
       {" Wrong file type to read from.", " Header Array file expected.",
        " Header specified but file is not Header Array file."},
       3},
      {head + "from file input ;", {" Header not specified but file is Header Array file."}, 1},
      {head + "from file nofile header \"UNK\" ;", {" Unknown logical file."}, 1},
      {head + "from file input header \"abcde\" ;",
       {" Headers must not have more than 4 characters."}, 1},
      {head + "from file input header unk ;", {" Expecting a header."}, 1},
  };
  for (const Refusal& c : cases) {
    expect_refused(c);
    EXPECT_EQ(zxinc5().NUMSS, 1) << c.line;
  }
}

// ---- Subset actions on tables built by hand -------------------------------

class SubsetActionTest : public FileSubsetTransferTest {
 protected:
  // Also called by a test between cases, after restart(), to get the tables back to this state.
  void SetUp() override {
    FileSubsetTransferTest::SetUp();
    // Not an extra statement, so the tables get the model's entries and the spare ones, which is
    // room enough for the twelfth set.
    put_statements({"method = euler ;"});
    size_model();
    fill_model();
    ZXINC5& z = zxinc5();
    // Declarations: 1 IND in COM (the model's), 2 SMALL in IND, 3 CMP in
    // COM (CMP = COM less SMALL, elements unknown), 4 TI1 in TI3.
    z.STNM.assign(11, "CMP");
    z.STTP[11] = 'n';
    z.STELST[11] = 'u';
    z.STPOSTSIM[11] = 'n';
    // In a complement these fields do not hold a start and an end. The two -100 mark it, STISIN is
    // the superset (1, COM) and STIEIN the set taken away (6, SMALL).
    z.STISCN[11] = z.STIECN[11] = -100;
    z.STISIN[11] = 1;
    z.STIEIN[11] = 6;
    z.NUMST = 12;
    // Pairs of small set and big set, by set number. The first repeats the model's declaration.
    const int32_t decl[][2] = {{2, 1}, {6, 2}, {12, 1}, {9, 11}};
    for (std::size_t d = 0; d < 4; ++d) {
      z.SSLTSN[d] = decl[d][0];
      z.SSBGSN[d] = decl[d][1];
      z.SSPOSTSIM[d] = 'n';
    }
    z.NUMSS = 4;
    Status st;
    std::string desc = "EXSUN ";
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    // A repeated SetUp uses the same path, so the file must start empty again.
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    path = temp_dir() / "actions.exs";
    ASSERT_EQ(io::open(unit, path.string(), how), 0);
  }
  // Closes the unit first so that what was written is in the file when it is read back. No action
  // can be written after this.
  std::string written() {
    io::close(unit);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Passes on three fields of the small set of declaration ssno. For declaration 3 that is set 12,
  // and they are -100, -100 and 6.
  void action(int32_t ssno, char postsim, char form, Status& st) {
    const ZXINC5& z = zxinc5();
    const int32_t s = z.SSLTSN[at(ssno)];
    KRCDSS(unit, ssno, postsim, form, z.STISCN[at(s)], z.STIECN[at(s)], z.STIEIN[at(s)], st);
  }
  int32_t unit = 0;
  fs::path path;
};

TEST_F(SubsetActionTest, RecordsOfEachKind) {
  ZXINC5& z = zxinc5();
  // Gives declaration 1 the file and header that a BY_NUMBERS statement would have left, since no
  // such statement was checked here.
  z.SSENFN[0] = 1;
  z.SSENHD.assign(0, "NUMS");
  Status st;
  action(1, 'n', 'n', st);  // BY_NUMBERS: the file and header
  // The record takes its letter from this argument: the expected one has 'y' although SetUp put
  // 'n' in SSPOSTSIM.
  action(2, 'y', 'e', st);  // by elements, inside a block
  action(4, 'n', 'e', st);  // intertemporal: STELST of the subset's set
  // SMALL reaches COM through declaration 2 (SMALL in IND) and then declaration 1 (IND in COM), so
  // the expected chain is 2, 1.
  action(3, 'n', 'C', st);  // complement: chain SMALL -> IND -> COM
  ASSERT_TRUE(st.blank()) << st;
  // A complement whose subtracted set is the superset: no chain entries.
  z.STIEIN[11] = 1;
  action(3, 'y', 'C', st);
  ASSERT_TRUE(st.blank()) << st;
  test::RecordFile want;
  subset_action_head(want, 1, 'n', 2, 'n');
  want.ordinary({.tag = "", .SSNO = 1, .small = 2, .big = 1, .source = 'n', .file = 1,
                 .header = "NUMS", .small_name = "IND", .big_name = "COM", .postsim = 'n'});
  subset_action_head(want, 2, 'n', 6, 'e');
  want.ordinary({.tag = "", .SSNO = 2, .small = 6, .big = 2, .source = 'e', .file = 0,
                 .header = "", .small_name = "SMALL", .big_name = "IND", .postsim = 'y'});
  subset_action_head(want, 4, 'i', 9, 'e');
  want.intertemporal({.tag = "", .SSNO = 4, .small = 9, .big = 11, .element_kind = 'i',
                      .small_name = "TI1", .big_name = "TI3", .postsim = 'n'});
  subset_action_head(want, 3, 'n', 12, 'C');
  want.complement({.tag = "", .I1 = 1, .I2 = 6, .chain = {2, 1}, .small_name = "CMP",
                   .big_name = "COM", .postsim = 'n'});
  subset_action_head(want, 3, 'n', 12, 'C');
  want.complement({.tag = "", .I1 = 1, .I2 = 1, .chain = {}, .small_name = "CMP",
                   .big_name = "COM", .postsim = 'y'});
  EXPECT_EQ(written(), want.bytes());
}

TEST_F(SubsetActionTest, InconsistentTablesAreInternalErrors) {
  struct Case {
    const char* what;
    // Changes one entry of freshly built tables, so the status can be put down to that entry
    // alone.
    std::function<void(ZXINC5&)> spoil;
    int32_t ssno;
    char form;
    std::string status;
  };
  // Each case breaks one agreement between the tables. With STISIN at 2 the complement names IND
  // while declaration 3 says COM; with STIEIN at 4 the set taken away is BAD, which no declaration
  // leads to COM; and with TI3 marked 'f' its state differs from the 'i' of TI1.
  const std::vector<Case> cases = {
      {"complement of known elements", [](ZXINC5& z) { z.STELST[11] = 'f'; }, 3, 'C',
       "E-Expected special KUSimpleComplement case"},
      {"complement in an unknown set", [](ZXINC5& z) { z.STELST[0] = 'u'; }, 3, 'C',
       "E-Expected special KUSimpleComplement case"},
      {"complement without its marks", [](ZXINC5& z) { z.STIECN[11] = 0; }, 3, 'C',
       "E-Unexpected STISECN values"},
      {"complement of another superset", [](ZXINC5& z) { z.STISIN[11] = 2; }, 3, 'C',
       "765"},
      {"subtracted set not below", [](ZXINC5& z) { z.STIEIN[11] = 4; }, 3, 'C', "E-Not subset"},
      {"element states differ", [](ZXINC5& z) { z.STELST[10] = 'f'; }, 4, 'e',
       "E-Expected ELST equal"},
  };
  for (const Case& c : cases) {
    restart();
    // Rebuilds the tables and the file, so that the entry spoiled by the case before does not
    // reach this one.
    SetUp();
    c.spoil(zxinc5());
    Status st;
    action(c.ssno, 'n', c.form, st);
    // Searched for as a part of the status, because one case gives only a number that stands
    // somewhere in it.
    EXPECT_NE(std::string(st.significant()).find(c.status), std::string::npos)
        << c.what << ": " << st;
    EXPECT_TRUE(internal_error()) << c.what;
  }
}

// ---- xtransfer ---------------------------------------------------------

TEST_F(FileSubsetTransferTest, TransfersAccepted) {
  Status st = run({R"(xtransfer (ifheaderexists) "ABCD" from file input to file output ;)",
                   R"(XTRANSFER "abC" FROM File Input TO FILE output ;)",
                   "xtransfer unread from file input to file output ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC5& z = zxinc5();
  ASSERT_EQ(z.NUMTR, 3);
  // Headers keep the case in which they were typed and are filled with blanks to four characters.
  EXPECT_EQ(std::string(z.TRHD[0]), "ABCD");
  EXPECT_EQ(std::string(z.TRHD[1]), "abC ");
  // An unread transfer has this code where others have a header. That is why a typed header equal
  // to it, in either case, is refused in TransfersRefused.
  EXPECT_EQ(std::string(z.TRHD[2]), " % r");
  EXPECT_EQ(z.TRIfHeaderExists[0], 'y');
  EXPECT_EQ(z.TRIfHeaderExists[1], 'n');
  for (std::size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(z.TRFLN1[t], 1);
    EXPECT_EQ(z.TRFLN2[t], 2);
  }
  // Three "tr" actions in Command-file order.
  const auto record = [](const char* header, int32_t from, int32_t to, char exists) {
    // The same bytes as a stored transfer: a four-wide empty text, the header, the file numbers
    // from and to, and the letter for IFHEADEREXISTS.
    std::string p;
    test::put_text(p, "", 4);
    test::put_text(p, header, 4);
    test::put_int(p, from);
    test::put_int(p, to);
    p.push_back(exists);
    return p;
  };
  test::RecordFile want;
  want.marker("", "tr").record(record("ABCD", 1, 2, 'y'));
  want.marker("", "tr").record(record("abC", 1, 2, 'n'));
  want.marker("", "tr").record(record(" % r", 1, 2, 'n'));
  want.marker("", "dn");
  EXPECT_EQ(exs_bytes(), want.bytes());

  // An accepted transfer to the updated file needs a file that is updated,
  // which morvick's own model never has.
  restart();
  updated_input = true;
  st = run({"xtransfer unread from file input to updated file ;"});
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  // Instead of a file number, -1 stands for the updated version of the file transferred from.
  EXPECT_EQ(zxinc5().TRFLN2[0], -1);
  test::RecordFile updated;
  updated.marker("", "tr").record(record(" % r", 1, -1, 'n'));
  updated.marker("", "dn");
  EXPECT_EQ(exs_bytes(), updated.bytes());
}

TEST_F(FileSubsetTransferTest, TransfersRefused) {
  // The two files are checked separately, so from OUTPUT to INPUT earns two reports, one for
  // reading a new file and one for writing to an old one. For TXT the first two lines belong to
  // one report and the third line to another.
  const std::vector<Refusal> cases = {
      {R"(xtransfer "abcde" from file input to file output ;)",
       {" Headers are limited to 4 characters."}, 1},
      {"xtransfer abcd from file input to file output ;",
       {R"( Expecting header or "UNREAD" or "UNWRITTEN" or "IFHEADEREXISTS".)"}, 1},
      {"xtransfer (ifheaderexists) unread from file input to file output ;",
       {" Expecting header after qualifier (IFHEADEREXISTS)."}, 1},
      {"xtransfer unwritten from file input to updated file ;",
       {R"( "Transfer Unwritten from File xx to Updated File" is not allowed.)",
        R"m(  Use "Transfer Unread (etc)" instead.)m"}, 1},
      {"xtransfer unread from file input to updated file input ;", {" Expecting ';'."}, 1},
      {"xtransfer unread from file nothere to updated file ;", {" Unknown logical file."}, 1},
      {R"(xtransfer "ab" from file txt to file output ;)",
       {" Transfer statements only apply to Header Array files.",
        R"(  Logical file "TXT" is not a Header Array file.)", " Old file required here."}, 2},
      {R"(xtransfer "ab" from file output to file input ;)",
       {" Old file required here.", " New file required here."}, 2},
      {R"(xtransfer "ab" from file input to disk output ;)", {}, 1},
      {R"(xtransfer "ab" from disk input to file output ;)", {" Expecting 'FILE'."}, 1},
      {R"(xtransfer "ab" from file input to file ;)",
       {" Expecting logical name of file data is to be transferred to."}, 1},
      {R"(xtransfer "ab" from file ; )", {" Expecting logical name of file original data is on."}, 1},
      {"xtransfer ;", {R"( Expecting header or "UNREAD" or "UNWRITTEN" or "IFHEADEREXISTS".)"}, 1},
      {R"(xtransfer (ifheaderexists) ( "ab" from file input to file output ;)",
       {" Expecting header after qualifier (IFHEADEREXISTS).", " Expecting header."}, 2},
      {R"(xtransfer (ifheaderexists "ab" from file input to file output ;)", {" Expecting ')'."}, 1},
      {R"(xtransfer ( "ab" ) "ab" from file input to file output ;)",
       {R"( Expecting qualifier "IFHEADEREXISTS".)"}, 1},
      {R"(xtransfer (exists) "ab" from file input to file output ;)",
       {" Expecting 'IFHEADEREXISTS'."}, 1},
      // The two mends: a blank header and a header equal to a transfer code.
      {R"(xtransfer "" from file input to file output ;)",
       {" Headers must contain an nonblank character."}, 1},
      {R"(xtransfer "    " from file input to file output ;)",
       {" Headers must contain an nonblank character."}, 1},
      {R"(xtransfer " % R" from file input to file output ;)",
       {R"( Header " % R" is reserved for UNREAD and UNWRITTEN transfers.)"}, 1},
      {R"(xtransfer " % w" from file input to file output ;)",
       {R"( Header " % w" is reserved for UNREAD and UNWRITTEN transfers.)"}, 1},
      // Nothing on INPUT is updated: the driver refuses.
      {"xtransfer unread from file input to updated file ;",
       {"%% Semantic problem. Nothing on file 'INPUT' is being",
        "   updated, so updated version of this file is  .",
        "  Hence transferring to updated version is not allowed."}, 0},
  };
  for (const Refusal& c : cases) {
    expect_refused(c);
    // The driver's refusal comes after the checker entered the transfer.
    EXPECT_EQ(zxinc5().NUMTR, c.reports == 0 ? 1 : 0) << c.line;
    // Even the transfer that was entered before its refusal must not count as an action to run.
    EXPECT_FALSE(actions) << c.line;
  }
}

TEST_F(FileSubsetTransferTest, TransfersClashInCommandFileOrder) {
  struct Case {
    // Two statements: the first is accepted and the second clashes with it, which accounts for the
    // one report and the one entry expected below.
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{"xtransfer unread from file input to file output ;",
        "xtransfer unwritten from file input to file output ;"},
       {R"( This transfers all unwritten from file "INPUT" to file "OUTPUT".)",
        " A previous TRANSFER statement transfers all unread"}},
      {{"xtransfer unwritten from file input to file output ;",
        "xtransfer unread from file input to file output ;"},
       {R"( This transfers all unread from file "INPUT" to file "OUTPUT".)",
        " A previous TRANSFER statement transfers all unwritten",
        "  between the same files.", " Together these will produce duplicate headers on the new file."}},
      {{R"(xtransfer "ab" from file input to file output ;)",
        R"(xtransfer "AB" from file input to file output ;)"},
       {" A previous TRANSFER statement writes to the",
        R"(  same header "AB  " on this file 'OUTPUT'.)"}},
      {{"xtransfer unread from file input to file output ;",
        "xtransfer unread from file input to file output ;"},
       {" A previous TRANSFER statement already does this."}},
  };
  for (const Case& c : cases) {
    restart();
    const Status st = run(c.lines);
    EXPECT_TRUE(stopped_with_errors(st)) << c.lines[1];
    // The second header is shown as typed and filled up, "AB  ", though it clashed with "ab": the
    // comparison ignores case.
    for (const std::string& l : c.messages) EXPECT_TRUE(says(l)) << l << "\n" << terminal_text();
    EXPECT_EQ(reports(), 1) << terminal_text();
    EXPECT_EQ(zxinc5().NUMTR, 1);
  }
  // An UNREAD transfer and a named one between the same files: no clash.
  restart();
  const Status st = run({"xtransfer unread from file input to file output ;",
                         R"(xtransfer "ab" from file input to file output ;)"});
  EXPECT_TRUE(st.blank()) << st << terminal_text();
}

// ---- Header clashes on tables built by hand ---------------------------------

class HeaderClashTest : public FileSubsetTransferTest {
 protected:
  // The statements are never checked. They are there to be counted, which gives the write and
  // transfer tables four entries each for the tests to fill.
  void SetUp() override {
    FileSubsetTransferTest::SetUp();
    // The write and transfer tables sized for four of each.
    put_statements({"xwrite a ;", "xwrite b ;", "xwrite c ;", "xwrite d ;", "xtransfer a ;",
                    "xtransfer b ;", "xtransfer c ;", "xtransfer d ;"});
    size_model();
    fill_model();
    Status st;
    // size_model makes no room for reads, so that table is sized here.
    ZXINC1_ALLRD(4, st);
    ASSERT_TRUE(st.blank()) << st;
    // The check is called without the pass around it, so the context needs a current statement for
    // its reports to name, and the number of files set by hand.
    begin(1);
    extra_checking().NUMFL = 3;
    clear_terminal();
  }

 public:
  // Public because the cases call it through a HeaderClashTest reference, which a derived test
  // class may not do with a protected member. The count goes up first and is then the number of
  // the new entry; there is room for four.
  void write(int32_t file, const char* header) {
    ZXINC5& z = zxinc5();
    z.WRFLN[at(++z.NUMWR)] = file;
    z.WRHD.assign(at(z.NUMWR), header);
  }
  void read(int32_t file, const char* header) {
    ZXINC1& r = zxinc1();
    r.RDFLN[at(++r.NUMRD)] = file;
    r.RDHD.assign(at(r.NUMRD), header);
  }
  // A transfer to the updated version of a file is entered with -1 as its target, and the file it
  // belongs to is then the one transferred from.
  void transfer(int32_t from, int32_t to, const char* header) {
    ZXINC5& z = zxinc5();
    ++z.NUMTR;
    z.TRFLN1[at(z.NUMTR)] = from;
    z.TRFLN2[at(z.NUMTR)] = to;
    z.TRHD.assign(at(z.NUMTR), header);
  }

 protected:
  int32_t clash(int32_t file, const char* header, char kind, Status& st) {
    // Starts at -1, so an answer that was never set cannot pass for 0 (no clash) or 1 (clash).
    int32_t found = -1;
    KRSWTR(file, header, kind, 5, found, st);
    return found;
  }
};

TEST_F(HeaderClashTest, EachRuleWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(HeaderClashTest&)> earlier;
    int32_t file;
    const char* header;
    char kind;
    std::vector<std::string> lines;  // empty: no clash
  };
  // Kind 'w' asks about a new file and 'u' about the updated version of the given file. A read
  // counts as a write only for 'u', so the same read from file 1 clashes in one case and not in
  // the other.
  const std::vector<Case> cases = {
      {"empty tables", [](HeaderClashTest&) {}, 2, "abcd", 'w', {}},
      {"write then write, other case",
       [](HeaderClashTest& t) { t.write(2, "ABCD"); }, 2, "abcd", 'w',
       {" A previous WRITE statement writes to the", R"(  same header "abcd" on this file 'OUTPUT'.)"}},
      {"transfer then write", [](HeaderClashTest& t) { t.transfer(1, 2, "xy"); }, 2, "XY", 'w',
       {" A previous TRANSFER statement writes to the"}},
      {"read then updated", [](HeaderClashTest& t) { t.read(1, "rd"); }, 1, "rd", 'u',
       {" A previous READ statement means is a write to the",
        R"(  same header "rd  " on updated file 'INPUT'.)"}},
      {"read then new file", [](HeaderClashTest& t) { t.read(1, "rd"); }, 2, "rd", 'w', {}},
      {"updated transfer then updated", [](HeaderClashTest& t) { t.transfer(1, -1, "up"); }, 1,
       "UP", 'u', {" A previous TRANSFER statement writes to the",
                   R"(  same header "UP  " on updated file 'INPUT'.)"}},
      {"unread twice to updated", [](HeaderClashTest& t) { t.transfer(1, -1, " % r"); }, 1,
       " % r", 'u', {" A previous TRANSFER statement already does this."}},
      {"files 0 and below never clash",
       [](HeaderClashTest& t) {
         // The header is the one asked about, so the file number alone must keep these three
         // entries from clashing.
         t.write(0, "abcd");
         t.write(-2, "abcd");
         t.read(0, "abcd");
       },
       2, "abcd", 'w', {}},
      {"a code is never compared with names", [](HeaderClashTest& t) { t.write(2, " % r"); }, 2,
       "x", 'w', {}},
  };
  for (const Case& c : cases) {
    restart();
    SetUp();
    c.earlier(*this);
    Status st;
    const int32_t found = clash(c.file, c.header, c.kind, st);
    EXPECT_TRUE(st.blank()) << c.what << st;
    // An empty list of lines means no clash: the answer must be 0 and no report may appear.
    EXPECT_EQ(found, c.lines.empty() ? 0 : 1) << c.what << "\n" << terminal_text();
    EXPECT_EQ(reports(), c.lines.empty() ? 0 : 1) << c.what;
    for (const std::string& l : c.lines) EXPECT_TRUE(says(l)) << c.what << "\n" << terminal_text();
  }
}

TEST_F(HeaderClashTest, TwoReportsInOneCall) {
  write(2, "abcd");
  transfer(1, 2, "ABCD");
  Status st;
  // The search does not stop at the first clash: the write and the transfer are both reported. The
  // answer is still 1, so it is a flag and not a count.
  EXPECT_EQ(clash(2, "AbCd", 'w', st), 1);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(reports(), 2) << terminal_text();
  EXPECT_TRUE(says(" A previous WRITE statement writes to the"));
  EXPECT_TRUE(says(" A previous TRANSFER statement writes to the"));
  EXPECT_FALSE(extra_checking().QXOK);
}

TEST_F(HeaderClashTest, InternalErrors) {
  // File 0, a blank header and an unknown kind are faults of the caller, so they must end in an
  // internal error and not in a report on the statement.
  for (const auto& [file, header, kind, status] :
       std::vector<std::tuple<int32_t, const char*, char, std::string>>{
           {0, "abcd", 'w', "E-Unexpected WRFLNO/WRHEAD"},
           {2, "    ", 'w', "E-Unexpected WRFLNO/WRHEAD"},
           {2, "abcd", 'x', "E-Unexpected WRFLTP"}}) {
    restart();
    SetUp();
    Status st;
    clash(file, header, kind, st);
    EXPECT_EQ(std::string(st.significant()), status);
    EXPECT_TRUE(internal_error());
  }
  // A transfer code to a new file reads entry NUMTR + 1: it must exist.
  restart();
  SetUp();
  // Fills the transfer table to its four entries, so a fifth does not exist and the call with a
  // code must be refused.
  for (int k = 0; k < 4; ++k) transfer(1, 2, "h");
  Status st;
  clash(2, " % r", 'w', st);
  EXPECT_EQ(std::string(st.significant()), "E-Unexpected WRFLNO/WRHEAD");
}

// ---- Execution through the loop of every pass --------------------------------

TEST_F(FileSubsetTransferTest, SubsetActionsRunWithTheRealExecutors) {
  // run() cannot be used: REV and TC are not in the model that fill_model builds and have to be
  // added before the pass looks them up.
  ASSERT_TRUE(read_lines({"xsubset rev is subset of com ;", "xsubset tc is subset of tb ;"}).blank());
  size_model();
  fill_model();
  // REV (c3 c1) in COM: the map 3 1; TC (y2 y3) in TB: the offset 1.
  ZXINC5& z = zxinc5();
  ZXINC3& e = zxinc3();
  const std::vector<std::tuple<const char*, char, std::vector<std::string>>> more = {
      {"REV", 'n', {"c3", "c1"}}, {"TC", 'i', {"y2", "y3"}}};
  // Past the 16 names that fill_model puts in and within its 40 places: REV takes 28 and 29, TC 30
  // and 31.
  int32_t next = 28;
  for (const auto& [name, type, elements] : more) {
    const std::size_t k = static_cast<std::size_t>(z.NUMST++);
    z.STNM.assign(k, name);
    z.STTP[k] = type;
    z.STELST[k] = 'f';
    z.STPOSTSIM[k] = 'n';
    z.SZUB[k] = z.SSZ[k] = static_cast<int32_t>(elements.size());
    z.ELAD[k] = next;
    for (const std::string& el : elements) e.STEL.assign(at(next++), el);
  }
  ASSERT_TRUE(check().blank()) << terminal_text();
  ASSERT_TRUE(actions);
  ASSERT_EQ(z.NUMSS, 3);
  Status st;
  ZXINC6_ALLSSM('p', 1, st);
  ASSERT_TRUE(st.blank()) << st;
  // Both fields start far from the expected values, so a right answer below must come from the
  // run. Declaration 1, the model's own, has no action and is left alone.
  for (std::size_t d = 1; d < 3; ++d) z.SSMPST[d] = z.SSIOS[d] = -9653;
  // No map place is in use yet, so the map of REV is expected to start at place 1.
  kvtpsi().NSSMP = 0;
  ExtraActionRun run;
  // The preliminary pass places and builds the map and the offset; the
  // first pass after it leaves both as they are.
  for (const bool preliminary : {true, false}) {
    kvprei().wanted = true;
    kvprei().running = preliminary;
    // True only in the second round, which makes that the first pass after the preliminary one.
    run.FSTPAS = !preliminary;
    run_extra_actions(kvun1().exsun, run, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    ASSERT_EQ(z.SSMPST[1], 1);
    const auto& map = zxinc6().SSMP;
    // One entry for each element of REV, giving its place in COM: c3 is third and c1 is first.
    // Only the two entries that belong to REV are compared.
    EXPECT_EQ(std::vector<int32_t>(map.begin(), map.begin() + 2), (std::vector<int32_t>{3, 1}));
    // An intertemporal subset needs one number instead of a map: y2 is first in TC and second in
    // TB, y3 second and third, so adding 1 gives the place in TB.
    EXPECT_EQ(z.SSIOS[2], 1);
  }
  EXPECT_FALSE(internal_error());
}

}  // namespace
}  // namespace morvick
