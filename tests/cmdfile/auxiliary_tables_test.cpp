// The model tables from the Auxiliary Table file (KVIAFS, KVRXT1, KVRXT2).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmdfile/auxiliary_tables.h"
#include "datafiles/record_checks.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"
#include "tests/cmdfile/auxiliary_support.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

using TablesTest = AuxiliaryTest;

// The letters of entries 1..n of a table of letters.
std::string letters(const std::vector<char>& v, std::size_t n) { return std::string(v.data(), n); }
// The tables are allocated with spare entries behind the model's own, so a whole table would not
// equal the expected list. The caller must keep n within the size of the table, as nothing here
// checks it.
std::vector<int32_t> first(const std::vector<int32_t>& v, std::size_t n) {
  return std::vector<int32_t>(v.begin(), v.begin() + static_cast<long>(n));
}

// KVRXT1 on the model of morvick's shape after change, in fresh files and
// tables; false when the changed model cannot be written.
class ChangedTablesTest : public TablesTest {
 protected:
  // The change is applied before anything is written, so it reaches the files, the head and the
  // sizes of the allocated tables alike. The result tells only whether KVRXT1 was reached; how
  // KVRXT1 itself ended is in st, which the caller must look at separately.
  bool read_changed(const std::function<void(AuxiliaryModel&)>& change, Status& st) {
    restart_files();
    reset_tables();
    AuxiliaryModel m = morvick_shaped_model();
    change(m);
    AuxiliaryHead head;
    // Writes both files, reads the head and allocates the tables. KVRXT1 needs all three done,
    // since it fills tables that already have their size.
    if (!load_head(m, head)) return false;
    std::string creation;
    int32_t nucs = 0;
    KVRXT1(axt, head, creation, nucs, st);
    return true;
  }
};

TEST_F(TablesTest, AModelOfMorvicksShapeLoads) {
  AuxiliaryHead head;
  ASSERT_TRUE(load_head(morvick_shaped_model(), head));
  Status st;
  // Switched on before the read to show two things: KVRXT1 keeps its headers off the terminal even
  // so, and it puts the setting back afterwards. Clearing the terminal next removes anything
  // printed while loading.
  QXSEHA("on", st);
  clear_terminal();
  std::string creation;
  // Starts at a value the file does not hold, so the 2 expected below must come from header NUCS.
  int32_t nucs = -1;
  KVRXT1(axt, head, creation, nucs, st);
  ASSERT_TRUE(st.blank()) << st;
  // Nothing echoed while reading; the echo is on again.
  EXPECT_TRUE(terminal_lines().empty());
  // QXEHA fills the text at the width it is given, so five blanks go in and "on" comes back with
  // three blanks behind it.
  std::string echo(5, ' ');
  QXEHA(echo, st);
  EXPECT_EQ(echo, "on   ");

  EXPECT_EQ(creation, fixed(kFixtureCreation, 40));
  EXPECT_EQ(nucs, 2);
  const ZXINC5& z = zxinc5();
  const ZXINC1& c = zxinc1();
  EXPECT_EQ(z.NUMST, 8);
  EXPECT_EQ(z.NUMSS, 2);
  EXPECT_EQ(z.NUMIG, 37);
  EXPECT_EQ(z.NUMWR, 11);
  EXPECT_EQ(z.NUMTR, 0);
  EXPECT_EQ(c.NUMCS, 14);
  EXPECT_EQ(c.NUMRD, 8);
  EXPECT_EQ(sig(z.STNM[1]), "IND");
  EXPECT_EQ(first(z.SZUB, 8), (std::vector<int32_t>{3, 8, 4, 4, 0, 0, 0, 0}));
  EXPECT_EQ(letters(z.STELST, 8), "ffffuuuu");
  // The table has ten entries, the 8 sets and the 2 spare ones load_head asks for. The spare
  // entries are marked "?", while those of the model hold the letters of the file.
  EXPECT_EQ(letters(z.STPOSTSIM, z.STPOSTSIM.size()), "nnnnnnnn??");
  EXPECT_EQ(z.STELHD[4], "REGS");
  EXPECT_EQ(letters(z.SSPOSTSIM, 4), "nn??");
  EXPECT_EQ(z.SSENHD[1], "SUBS");
  // Behind the two subsets of the model the header names are four blanks, and the file numbers
  // checked next are 0, so a spare entry does not look like a subset that is read from a file.
  EXPECT_EQ(z.SSENHD[2], "    ");
  EXPECT_EQ(first(z.SSENFN, 4), (std::vector<int32_t>{0, 1, 0, 0}));
  EXPECT_EQ(first(z.SSLTSN, 2), (std::vector<int32_t>{4, 5}));
  // Statements 1 to 8 are sets and 9 and 10 subsets, so index 10 is statement 11, the first READ.
  EXPECT_EQ(z.IGTP[10], "rd");
  // CSSTNP is not on the file; it is the running sum of CNIN, starting at 1. With 2, 2, 1, 1, 0, 2
  // arguments the positions are 1, 3, 5, 6, 7, 7. Coefficients 5 and 12 have no argument and share
  // the position of the one after them, so a position alone does not show that there are
  // arguments.
  EXPECT_EQ(first(c.CSSTNP, 14),
            (std::vector<int32_t>{1, 3, 5, 6, 7, 7, 9, 10, 12, 13, 14, 16, 16, 17}));
  // The first coefficient of each READ, also when one lists two.
  EXPECT_EQ(first(c.RDCSN, 8), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 13, 14}));
  // The letters of CSOW become numbers, "y" 1 and "n" 0; the file has its single "y" at
  // coefficient 13.
  EXPECT_EQ(first(c.CSOW, 14), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(letters(c.CSTP, 14), "rrrrrrrrrrrrii");
  // The file holds "yyx": the x of the third file, which no statement uses, becomes 0.
  EXPECT_EQ(first(z.FLSM, 3), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(letters(z.FLSTAT, 3), "on ");
  // FLUS has one letter more than there are files, 4 for 3. A model without files therefore still
  // has one entry.
  EXPECT_EQ(letters(z.FLUDST, 4), "nnnn");
  EXPECT_EQ(sig(z.FLLNAM[1]), "OUTPUT");
  // The length of this list comes from TPCR, here 3. load_head takes the same number from the
  // model to allocate CSVRST.
  EXPECT_EQ(letters(c.CSVRST, 3), "rri");
  EXPECT_EQ(c.CSMPTP[12], "mp");
  EXPECT_EQ(c.RDHD[7], "MAP2");
  EXPECT_EQ(c.RDARG[0], 1);
  EXPECT_EQ(z.WRHD[10], "W110");
  EXPECT_EQ(sig(z.INNAM[4]), "r");
  // The set-expression tables (none on this file) and stacks.
  EXPECT_EQ(first(kvbas1().NTermsSetExp, 8), std::vector<int32_t>(8, 0));
  EXPECT_TRUE(kvbas1().stacks_allocated);
  EXPECT_EQ(kvbas1().DimSetExpStack, 100);
}

TEST_F(TablesTest, DebugOption211GivesMinimalExpressionStacks) {
  AuxiliaryHead head;
  ASSERT_TRUE(load_head(morvick_shaped_model(), head));
  // Set after the head is loaded and before KVRXT1, which is the call that allocates the stacks.
  // With the option on, both dimensions are 2; without it the test above finds 100 for the first
  // of them.
  debg(211) = 1;
  std::string creation;
  int32_t nucs = 0;
  Status st;
  KVRXT1(axt, head, creation, nucs, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(kvbas1().DimSetExpStack, 2);
  EXPECT_EQ(kvbas1().DimSetExpEltStack, 2);
}

// A group whose condition fails is skipped whole: its headers need not be
// on the file.
TEST_F(TablesTest, GroupsAreReadOnlyWhenTheModelHasThem) {
  struct Case {
    std::string what;
    std::vector<std::string> removed;  // headers taken off the file
    // Makes the rest of the model agree with the missing group. Taking the headers off alone would
    // leave counts and statements that still refer to it.
    std::function<void(AuxiliaryModel&)> change;
    std::function<void()> check;
  };
  const std::vector<std::string> coefficient_headers = {
      "CSNM", "CNIN", "CSTN", "CSOW", "CSSM", "CSTP", "CSAS", "CSNU", "CSMD", "CSMC",
      "CSIU", "CSDI", "CSLB", "CSRP", "TPCR", "CSRT", "NUCS", "CSPI", "CSMT"};
  const std::vector<std::string> set_headers = {"STNM", "SZUB", "ELAD", "STLB", "STEH",
                                                "STEF", "ELST", "STTP", "STIS", "STIE",
                                                "STSI", "STEI", "STTM", "STPS"};
  const std::vector<std::string> file_headers = {"FLSM", "FLTP", "FLST", "FLFM",
                                                 "FLLN", "FLAN", "FLTO", "FLSP"};
  const std::vector<std::string> read_headers = {"RDFN", "RDAG", "RDIN", "RDHD", "RDLN"};
  const std::vector<std::string> write_headers = {"WRFN", "WRHD", "WRVL"};
  // Statements that list no coefficient, read nothing and write nothing.
  auto plain_statements = [&](AuxiliaryModel& m) {
    // The number of "rd" and "wr" statements in IGTP must equal the counts of reads and writes in
    // the head. With both counts 0 none may remain, so all 37 statements become "st".
    m.table.find("IGTP")->strings = std::vector<std::string>(37, "st");
    m.table.find("NCSR")->ints = std::vector<int32_t>(37, 0);
    m.table.find("CSRI")->ints = {};
    // TableFile::write takes the size from rows, not from the vector, so clearing the values alone
    // would still write the old number of entries, filled with zeros. The head's own count of
    // CSRI, benf2[1], has to follow as well.
    m.table.find("CSRI")->rows = 0;
    m.head.benf2[1] = 0;
    m.head.counts[6] = 0;  // reads
    m.head.counts[7] = 0;  // writes
    for (const std::string& h : read_headers) m.table.remove(h);
    for (const std::string& h : write_headers) m.table.remove(h);
  };
  const std::vector<Case> cases = {
      {"no coefficients", coefficient_headers,
       [&](AuxiliaryModel& m) {
         plain_statements(m);
         m.head.counts[0] = 0;
         // Entry 11 is the length of CSTN, the list of argument sets. It goes to 0 together with
         // the coefficients, because that header is taken off too.
         m.head.counts[11] = 0;
       },
       [] { EXPECT_EQ(zxinc1().NUMCS, 0); }},
      {"no sets", set_headers,
       [](AuxiliaryModel& m) {
         m.head.counts[4] = 0;
         m.head.counts[5] = 0;
         m.head.counts[11] = 0;  // no argument sets either
         m.head.counts[0] = 0;
         // The subset headers are not among those removed: they stay on the file with no entries.
         // SSPS holds letters and the other three integers, so clearing both vectors serves either
         // kind.
         for (const char* h : {"SSLS", "SSBS", "SSEF", "SSPS"}) {
           m.table.find(h)->ints.clear();
           m.table.find(h)->strings.clear();
           m.table.find(h)->rows = 0;
         }
         m.table.find("SSEH")->strings.clear();
       },
       [] {
         const ZXINC5& z = zxinc5();
         EXPECT_EQ(letters(z.STPOSTSIM, z.STPOSTSIM.size()), "??");
         EXPECT_EQ(letters(z.SSPOSTSIM, z.SSPOSTSIM.size()), "??");
       }},
      {"no logical files", file_headers,
       [&](AuxiliaryModel& m) {
         // Nothing is read or written, no set or subset is read.
         plain_statements(m);
         // STEF and SSEF give the logical file a set or subset is read from. The model has 1 in
         // three places, which would point at a file that no longer exists, so they are set to 0.
         m.table.find("STEF")->ints = std::vector<int32_t>(8, 0);
         m.table.find("SSEF")->ints = {0, 0};
         m.head.counts[3] = 0;
         // The one entry left when there are no files. "y" differs from the "n" of the usual
         // model, so the check proves that FLUS is still read.
         m.table.find("FLUS")->strings = {"y"};
       },
       [] { EXPECT_EQ(zxinc5().FLUDST[0], 'y'); }},
      {"no writes", write_headers,
       [](AuxiliaryModel& m) {
         // The count alone is not enough: with 0 writes in the head, an IGTP that still holds 11
         // "wr" would be refused, so their kind must change too.
         m.head.counts[7] = 0;
         // The statements that were writes display their coefficients.
         for (std::size_t k = 26; k < 37; ++k) m.table.find("IGTP")->strings[k] = "ds";
       },
       [] { EXPECT_EQ(zxinc5().NUMWR, 0); }},
      {"transfers", {},
       [](AuxiliaryModel& m) {
         // Entry 13 is NUMTR, 0 in the usual model, which has no transfer headers. This case goes
         // the other way from the ones before it: the group is added, with two entries in each
         // header to match the count.
         m.head.counts[13] = 2;
         m.table.ints("TRF1", {1, 2}).ints("TRF2", {2, 1});
         m.table.texts("TRHD", 4, {"ABCD", "EFGH"}).letters("TRIH", "yn");
       },
       [] {
         EXPECT_EQ(zxinc5().NUMTR, 2);
         EXPECT_EQ(zxinc5().TRHD[1], "EFGH");
         EXPECT_EQ(letters(zxinc5().TRIfHeaderExists, 2), "yn");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    reset_tables();
    AuxiliaryModel m = morvick_shaped_model();
    if (c.what == "no sets") {
      // Without sets no coefficient may have arguments.
      for (const std::string& h : coefficient_headers) m.table.remove(h);
      plain_statements(m);
    }
    // Runs before the headers are taken off, because the changes look headers up with find, which
    // returns null for one that is gone.
    c.change(m);
    for (const std::string& h : c.removed) m.table.remove(h);
    AuxiliaryHead head;
    ASSERT_TRUE(load_head(m, head));
    std::string creation;
    int32_t nucs = -1;
    Status st;
    KVRXT1(axt, head, creation, nucs, st);
    ASSERT_TRUE(st.blank()) << st;
    c.check();
  }
}

// Values that later code takes as counts, positions or indices: a value no
// model compiler writes is a damaged table file (an own error naming the
// file, the header and the entry), never an internal error later on.  The
// model: statements 1-10 list nothing, 11-18 are READs (statement 13 lists
// two entries), 19-26 formulas (two entries each, CSRI 10-25), 27-37
// writes (CSRI 26-36).
TEST_F(ChangedTablesTest, ValuesUsedAsPositionsAreChecked) {
  struct Case {
    std::string what;
    std::function<void(AuxiliaryModel&)> change;
    std::string line;  // the report after "is damaged: "
    std::string status = std::string(kTableDamaged);
  };
  // The index k counts from 0 while the reports count from 1, so set_int("NCSR", 3, -1) is
  // reported as entry 4. The lambda copies its values, since it runs long after this call has
  // returned.
  auto set_int = [](std::string name, std::size_t k, int32_t v) {
    return [=](AuxiliaryModel& m) { m.table.find(name)->ints[k] = v; };
  };
  auto set_text = [](std::string name, std::size_t k, std::string v) {
    return [=](AuxiliaryModel& m) { m.table.find(name)->strings[k] = v; };
  };
  // The totals come from the model. NCSR adds up to 9 for the READs, 16 for the formulas and 11
  // for the writes, 36 in all; raising the last write to 2 gives 37. CNIN adds up to 17; raising
  // coefficient 5 from 0 to 3 gives 20. A listed set must start right after the one before: sizes
  // 3 and 8 give positions 1, 4 and 12, and a size of 2000000000 for set 2 moves the place
  // expected for set 3 to 4 + 2000000000.
  const std::vector<Case> cases = {
      {"NCSR negative", set_int("NCSR", 3, -1), "NCSR entry 4 is -1, expected 0 or more"},
      {"NCSR total", set_int("NCSR", 36, 2), "NCSR entries add up to 37 but CSRI holds 36"},
      {"CNIN negative", set_int("CNIN", 4, -1), "CNIN entry 5 is -1, expected 0 to 7"},
      {"CNIN over 7", set_int("CNIN", 4, 8), "CNIN entry 5 is 8, expected 0 to 7"},
      {"CNIN total", set_int("CNIN", 4, 3), "CNIN entries add up to 20 but CSTN holds 17"},
      {"CSTN zero", set_int("CSTN", 0, 0), "CSTN entry 1 is 0, expected 1 to 8"},
      {"CSTN beyond the sets", set_int("CSTN", 16, 9), "CSTN entry 17 is 9, expected 1 to 8"},
      {"CSMD beyond the sets", set_int("CSMD", 12, 9), "CSMD entry 13 is 9, expected at most 8"},
      {"CSMC beyond the sets", set_int("CSMC", 13, 2147483647),
       "CSMC entry 14 is 2147483647, expected at most 8"},
      {"TPCR negative", set_int("TPCR", 0, -1), "TPCR entry 1 is -1, expected 0 or more"},
      {"NUCS beyond the coefficients", set_int("NUCS", 0, 15),
       "NUCS entry 1 is 15, expected 0 to 14"},
      {"CSOW neither y nor n", set_text("CSOW", 5, "x"),
       "CSOW entry 6 is \"x\", expected \"y\" or \"n\"", "E-Unexpected CSOW"},
      {"a listed set of negative size", set_int("SZUB", 2, -4),
       "SZUB entry 3 is -4, expected 0 or more"},
      {"a listed set before the first position", set_int("ELAD", 0, 0),
       "ELAD entry 1 is 0, expected 1"},
      {"a listed set not after the one before", set_int("ELAD", 1, 5),
       "ELAD entry 2 is 5, expected 4"},
      {"a listed set larger than its place", set_int("SZUB", 1, 2000000000),
       "ELAD entry 3 is 12, expected 2000000004"},
      {"a set not listed with a place among the names", set_int("ELAD", 4, 20),
       "ELAD entry 5 is 20, expected at most 0"},
      {"SSLS zero", set_int("SSLS", 1, 0), "SSLS entry 2 is 0, expected 1 to 8"},
      {"SSLS beyond the sets", set_int("SSLS", 0, 9), "SSLS entry 1 is 9, expected 1 to 8"},
      {"SSBS negative", set_int("SSBS", 0, -4), "SSBS entry 1 is -4, expected 1 to 8"},
      {"SSBS beyond the sets", set_int("SSBS", 1, 99), "SSBS entry 2 is 99, expected 1 to 8"},
      {"a READ too many", set_text("IGTP", 36, "rd"),
       "IGTP holds 9 statements \"rd\" but the model has 8"},
      {"a WRITE too few", set_text("IGTP", 36, "ds"),
       "IGTP holds 10 statements \"wr\" but the model has 11"},
      {"a READ without its coefficient",
       [](AuxiliaryModel& m) {
         // The first READ lists none; the second lists its own and the first's.
         m.table.find("NCSR")->ints[10] = 0;
         // The two READs still list 2 entries together, so the total agrees with CSRI and the
         // check of the single statement is the one that must catch it.
         m.table.find("NCSR")->ints[11] = 2;
       },
       "NCSR entry 11 is 0, expected 1 or more for statement 11 (\"rd\")"},
      {"RDCSN zero", set_int("CSRI", 0, 0),
       "CSRI entry 1 is 0, expected 1 to 14 in the list of statement 11 (\"rd\")"},
      {"RDCSN beyond the coefficients", set_int("CSRI", 0, 15),
       "CSRI entry 1 is 15, expected 1 to 14 in the list of statement 11 (\"rd\")"},
      {"a formula's coefficient zero", set_int("CSRI", 9, 0),
       "CSRI entry 10 is 0, expected 1 to 14 in the list of statement 19 (\"fm\")"},
      {"a coefficient a formula uses not positive", set_int("CSRI", 10, -3),
       "CSRI entry 11 is -3, expected 1 to 14 in the list of statement 19 (\"fm\")"},
      {"a formula number beyond the formulas", set_int("IGTN", 18, 9),
       "IGTN entry 19 is 9, expected the number of a formula, 1 to 8"},
      {"a RAS formula of two entries", set_text("FMHR", 0, "y"),
       "NCSR entry 19 is 2, expected 7 to 8 for statement 19 (\"fm\")"},
      {"a WRITE of two entries",
       [](AuxiliaryModel& m) {
         // Same idea as for the READs: 2 and 0 replace 1 and 1, the total stays 36, and the report
         // must come from the rule that a write lists exactly one entry.
         m.table.find("NCSR")->ints[26] = 2;
         m.table.find("NCSR")->ints[27] = 0;
       },
       "NCSR entry 27 is 2, expected 1 for statement 27 (\"wr\")"},
      {"a WRITE of a coefficient beyond them", set_int("CSRI", 25, 15),
       "CSRI entry 26 is 15, expected at most 14 in the list of statement 27 (\"wr\")"},
      {"a WRITE neither of a coefficient nor of a variable", set_text("WRVL", 0, "x"),
       "WRVL entry 1 is \"x\", expected \"c\" or \"v\" for the write of statement 27 (\"wr\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status st;
    ASSERT_TRUE(read_changed(c.change, st));
    EXPECT_EQ(st.significant(), c.status);
    // Values of the table file: a damaged file, not an internal error.
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_EQ(count_printed(terminal_text(), " %% The Auxiliary Table file '" +
                                                 axt_path().string() + "' is damaged: " + c.line +
                                                 "."),
              1u);
    // The routine reports its error return once, so the refusal is not repeated on the way out.
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRXT1)"), 1);
  }
}

// What the damaged-value checks let pass: a post-simulation formula may
// list coefficients that are not of this pass (0 or negative), a write may
// write no coefficient (a set, by its negative number), a RAS formula has
// 7 or 8 entries.
TEST_F(ChangedTablesTest, ValuesTheModelCompilerWritesPass) {
  struct Case {
    std::string what;
    std::function<void(AuxiliaryModel&)> change;
  };
  const std::vector<Case> cases = {
      {"a post-simulation formula using no coefficient of this pass",
       [](AuxiliaryModel& m) {
         // Index 18 is statement 19, the first formula, and CSRI index 10 is the second entry of
         // its list. The same place with -3 is refused in the test above, where the formula is not
         // marked as post-simulation.
         m.table.find("IGPS")->strings[18] = "y";
         m.table.find("CSRI")->ints[10] = 0;
       }},
      {"a write of a set", [](AuxiliaryModel& m) { m.table.find("CSRI")->ints[25] = -3; }},
      {"a formula assigning no coefficient, an assertion",
       [](AuxiliaryModel& m) {
         // Index 9 is the first entry of statement 19, the place of the coefficient it assigns,
         // and index 11 the first of statement 20. Negative numbers pass there, although 0 in the
         // same place is refused.
         m.table.find("CSRI")->ints[9] = -1;
         m.table.find("CSRI")->ints[11] = -100;
       }},
      {"a RAS formula of 7 entries",
       [](AuxiliaryModel& m) {
         // Entry 0 belongs to formula 1, which is statement 19 by its IGTN. The refusal case above
         // uses a lower-case "y".
         m.table.find("FMHR")->strings[0] = "Y";
         m.table.find("NCSR")->ints[18] = 7;
         std::vector<int32_t>& csri = m.table.find("CSRI")->ints;
         // Statement 19 has its two entries at indices 9 and 10. The five new ones go in right
         // behind them, giving it 7, so the lists of the later statements move along unharmed.
         // CSRI grows from 36 to 41 entries, and both its rows and the count in the head are set
         // from the new size.
         csri.insert(csri.begin() + 11, {2, 3, 4, 5, 6});
         m.table.find("CSRI")->rows = static_cast<int32_t>(csri.size());
         m.head.benf2[1] = static_cast<int32_t>(csri.size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status st;
    ASSERT_TRUE(read_changed(c.change, st));
    EXPECT_TRUE(st.blank()) << st;
  }
}

TEST_F(TablesTest, HeadersThatDoNotMatchTheCountsAreRefused) {
  struct Case {
    std::string what;
    std::function<void(AuxiliaryModel&)> change;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"a header missing", [](AuxiliaryModel& m) { m.table.remove("STTP"); },
       "E-HEADER NOT FOUND"},
      // The statement file's count against the table file's array: the
      // two files disagree, and the run cannot tell which one is damaged.
      {"a string short", [](AuxiliaryModel& m) { m.table.find("STNM")->strings.pop_back(); },
       "E-Auxiliary files disagree"},
      {"another length", [](AuxiliaryModel& m) { m.table.find("STEH")->length = 5; },
       "E-UNEXPECTED LENGTH OF STRINGS"},
      {"a matrix of another size",
       [](AuxiliaryModel& m) { m.table.find("SZUB")->ints.push_back(1), m.table.find("SZUB")->rows = 9; },
       "E-Auxiliary files disagree"},
      {"integers where texts belong",
       [](AuxiliaryModel& m) {
         // The new header has the same name and the right number of entries, 8, so the kind of
         // data is the one thing wrong. It now stands at the end of the file instead of among the
         // set headers.
         m.table.remove("STLB");
         m.table.ints("STLB", std::vector<int32_t>(8, 1));
       },
       "E-Expected character data, found integer data"},
      // A count of the head against the table file before any group is
      // read: a group the head calls empty is never read, and the values
      // of one group are checked against the counts of another (a
      // statement's coefficients against the coefficients, a coefficient's
      // argument sets against the sets).
      {"the head counts no coefficients", [](AuxiliaryModel& m) { m.head.counts[0] = 0; },
       "E-Auxiliary files disagree"},
      {"the head counts a set fewer", [](AuxiliaryModel& m) { m.head.counts[4] = 7; },
       "E-Auxiliary files disagree"},
      {"the head counts no reads", [](AuxiliaryModel& m) { m.head.counts[6] = 0; },
       "E-Auxiliary files disagree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_files();
    reset_tables();
    AuxiliaryModel m = morvick_shaped_model();
    c.change(m);
    AuxiliaryHead head;
    // Loading must still succeed: reading the head alone does not notice these mismatches, and
    // KVRXT1 is the one to find them.
    ASSERT_TRUE(load_head(m, head));
    // KVRXT1 is handed only the unit of the table file. The unit of the statement file is stored
    // here so that a disagreement can name that file too.
    kvun1().axsun = axs;
    Status st;
    QXSEHA("local", st);
    std::string creation;
    int32_t nucs = 0;
    KVRXT1(axt, head, creation, nucs, st);
    EXPECT_EQ(st.significant(), c.status);
    EXPECT_EQ(count_lines_with(terminal_lines(), "(ERROR RETURN FROM ROUTINE: KVRXT1)"), 1);
    // A disagreement names both files; any other refusal the table file.
    const std::size_t both = c.status == "E-Auxiliary files disagree" ? 1 : 0;
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axs_path().string()), both)
        << terminal_text();
    EXPECT_EQ(count_printed(terminal_text(), "File is: " + axt_path().string()), 1u)
        << terminal_text();
  }
}

// ---- Variables, equations and complementarities -----------------------------

TEST_F(TablesTest, VariablesEquationsAndComplementarities) {
  for (const bool multi_step : {true, false}) {
    SCOPED_TRACE(multi_step ? "multi-step" : "one step");
    restart_files();
    reset_tables();
    AuxiliaryModel m = equations_model();
    // Index 4 is flag 5. When it is off, CVTP and BVTP are taken off the file, which shows that
    // the two headers are needed only by a multi-step model.
    m.head.flags[4] = multi_step ? 1 : 0;
    if (!multi_step) m.table.remove("CVTP").remove("BVTP");
    AuxiliaryHead head;
    ASSERT_TRUE(load_head(m, head));
    Status st;
    QXSEHA("on", st);
    clear_terminal();
    // Called without KVRXT1 before it: the head and the allocated tables are enough for this part
    // of the file.
    KVRXT2(axt, head, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_TRUE(terminal_lines().empty());
    const ZXINC1& c = zxinc1();
    EXPECT_EQ(c.NUMVC, 3);
    EXPECT_EQ(sig(c.VCNAM[2]), "q");
    // Positions are again running sums starting at 1. VNIN is 1, 0, 2, so variable 2, without
    // arguments, starts at 2 like variable 3. ENIN is 1, 2, which gives 1 and 2 for the equations.
    EXPECT_EQ(first(c.VCSTNP, 3), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(first(c.EQSTNP, 2), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(first(c.CSMVC, 2), (std::vector<int32_t>{3, 4}));
    // These are the values of VOSI. VOIN holds 5, 6, 7 in the same model, so a mix-up of the two
    // headers would show here.
    EXPECT_EQ(first(c.VcOccsInfo, 3), (std::vector<int32_t>{8, 9, 10}));
    EXPECT_EQ(c.EQNAM[1], fixed("E_p", 20));
    if (multi_step) {
      EXPECT_EQ(letters(c.CVCTP, 2), "cc");
      EXPECT_EQ(c.BVCTP[0], 'h');
    }
    EXPECT_EQ(zxcomp().NUMCP, 2);
    // The matrix has 11 rows and 2 columns, 22 entries, so index 21 is the last one; a read that
    // stopped after the first complementarity would miss it.
    EXPECT_EQ(zxcomp().CPINT[21], 7);
    EXPECT_EQ(sig(zxcomp().CPCHAR[1]), "second");
    std::string echo(5, ' ');
    QXEHA(echo, st);
    EXPECT_EQ(echo, "on   ");
  }
}

TEST_F(TablesTest, WithoutEquationsOnlyTheComplementaritiesAreRead) {
  // Flag 6 alone: no variable or equation header is needed; no
  // complementarities still read CPIN (11 x 0) and CPCH (0 strings).
  AuxiliaryModel m = morvick_shaped_model();
  m.head.flags[5] = 1;
  // The head counts 3 variables and 2 equations although the file has no header for them. As flag
  // 2 is off, KVRXT2 must leave them alone, and NUMVC stays 0 below.
  m.head.counts[1] = 3;
  m.head.counts[2] = 2;
  m.table.matrix("CPIN", 11, 0, {}).texts("CPCH", 63, {});
  AuxiliaryHead head;
  ASSERT_TRUE(load_head(m, head));
  Status st;
  KVRXT2(axt, head, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(zxinc1().NUMVC, 0);
  EXPECT_EQ(zxcomp().NUMCP, 0);
}

TEST_F(TablesTest, FlagsAskingForHeadersTheTableFileLacksNameBothFiles) {
  // Flag 6 asks for the complementarity headers; the table file has none.
  AuxiliaryModel m = morvick_shaped_model();
  m.head.flags[5] = 1;
  AuxiliaryHead head;
  ASSERT_TRUE(load_head(m, head));
  // As with KVRXT1, the reader gets the table file's unit alone; the stored unit lets the report
  // name the statement file.
  kvun1().axsun = axs;
  Status st;
  KVRXT2(axt, head, st);
  EXPECT_EQ(st.significant(), "E-Auxiliary files disagree");
  EXPECT_EQ(count_lines_with(terminal_lines(),
                             "%% The Auxiliary Statement file and the Auxiliary Table file"
                             " disagree: the statement file's flags ask for header 'CPIN', which"
                             " the table file does not hold. One of them is damaged."),
            1)
      << terminal_text();
  EXPECT_EQ(count_printed(terminal_text(), "File is: " + axs_path().string()), 1u);
  EXPECT_EQ(count_printed(terminal_text(), "File is: " + axt_path().string()), 1u);
  // The two files contradict each other, which is a fault of the data, so no internal error may be
  // recorded.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(TablesTest, VariableAndEquationPositionsAreChecked) {
  struct Case {
    std::string header;
    std::size_t k;
    int32_t value;
    std::string line;  // the report after "is damaged: "
  };
  // An entry may be 0 to 7, and the entries must add up to the length of the list of sets. VNIN 1,
  // 0, 2 adds up to 3; a 3 in its last place is allowed by itself but gives 4. An 8 in that place
  // breaks the total as well, yet the report names the entry, so the range is checked first. The
  // sets themselves run from 1 to 8.
  const std::vector<Case> cases = {
      {"VNIN", 0, -1, "VNIN entry 1 is -1, expected 0 to 7"},
      {"VNIN", 2, 8, "VNIN entry 3 is 8, expected 0 to 7"},
      {"VNIN", 2, 3, "VNIN entries add up to 4 but VSTN holds 3"},
      {"VSTN", 0, 0, "VSTN entry 1 is 0, expected 1 to 8"},
      {"VSTN", 0, 9, "VSTN entry 1 is 9, expected 1 to 8"},
      {"ENIN", 0, -2, "ENIN entry 1 is -2, expected 0 to 7"},
      {"ENIN", 1, 8, "ENIN entry 2 is 8, expected 0 to 7"},
      {"ENIN", 1, 3, "ENIN entries add up to 4 but ESTN holds 3"},
      {"ESTN", 0, 0, "ESTN entry 1 is 0, expected 1 to 8"},
      {"ESTN", 0, 10, "ESTN entry 1 is 10, expected 1 to 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " " + std::to_string(c.value));
    restart_files();
    reset_tables();
    AuxiliaryModel m = equations_model();
    // Changes one value after the model is complete, leaving the head as it was, so the counts
    // still match the sizes of the headers and the value itself is what gets refused.
    m.table.find(c.header)->ints[c.k] = c.value;
    AuxiliaryHead head;
    ASSERT_TRUE(load_head(m, head));
    Status st;
    KVRXT2(axt, head, st);
    EXPECT_EQ(st.significant(), kTableDamaged);
    EXPECT_EQ(qxbas1().internal_error, 0);  // the table file is at fault
    EXPECT_EQ(count_printed(terminal_text(), " %% The Auxiliary Table file '" +
                                                 axt_path().string() + "' is damaged: " + c.line +
                                                 "."),
              1u);
  }
}

TEST_F(TablesTest, EveryAllocatedFileStartsWithStateLettersN) {
  Status st;
  ZXINC5_ALLFL(4, st);
  ZXINC5& z = zxinc5();
  // Both tables are filled with other letters first; otherwise an "n" left by the allocation could
  // pass for the work of KVIAFS.
  std::fill(z.AFS.begin(), z.AFS.end(), 'o');
  std::fill(z.FLTEMPCOPY.begin(), z.FLTEMPCOPY.end(), 'y');
  // Takes the allocated number of files, MMNFL, here 4, not the number in a model, so spare
  // entries are set as well.
  KVIAFS(z.MMNFL, z.AFS, z.FLTEMPCOPY, st);
  ASSERT_TRUE(st.blank()) << st;
  // AFS has nine letters for each file, 36 for the four allocated, while FLTEMPCOPY has one for
  // each.
  EXPECT_EQ(std::string(z.AFS.begin(), z.AFS.end()), std::string(36, 'n'));
  EXPECT_EQ(std::string(z.FLTEMPCOPY.begin(), z.FLTEMPCOPY.end()), "nnnn");
}

}  // namespace
}  // namespace morvick::test
