// Counting the extra statements and the checking pass: scratch files,
// xpostsim blocks, refusals and the stop after errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "extra/name_lookups.h"
#include "tests/extra/extra_fixture.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::ExtraCounts;

// Drives the counting of extra statements and the checking pass through the shared fixture, and
// compares counts, tables, terminal text and scratch files with expected values. The counting
// tests put lines in the statement store and call count() on it. The checking tests go further:
// the model's tables are sized from those counts and KVPEAC then runs over the store. Sizing has
// to come before a table is edited by hand, because it fills in the same entries.
class CountTest : public test::ExtraTest {};

TEST_F(CountTest, CountsByKindAndImpliedSubsets) {
  struct Case {
    std::vector<std::string> lines;
    // Seven numbers in the order of ExtraCounts: fl, st, ss, wr, ds, ig, tr. The sixth sums the
    // statement entries: C = A union B makes one set and two implied subsets, so ig is 1 + 2 = 3.
    ExtraCounts want;
  };
  const std::vector<Case> cases = {
      {{"xset C = A union B ;"}, {0, 1, 2, 0, 0, 3, 0}},
      {{"xset C (c1-c5) ;"}, {0, 1, 1, 0, 0, 2, 0}},
      {{"xset C (a,b) ;"}, {0, 1, 0, 0, 0, 1, 0}},
      // A set expression implies one subset per operand, at least two.
      {{"xset u = a union b + c ;"}, {0, 1, 3, 0, 0, 4, 0}},
      {{"xset u = a - b ;"}, {0, 1, 2, 0, 0, 3, 0}},
      {{"xset u = a + b - c \\ d intersect e ;"}, {0, 1, 5, 0, 0, 6, 0}},
      {{"XSET u = a INTERSECT b ;"}, {0, 1, 2, 0, 0, 3, 0}},
      {{"xset u (x1 - x4) = b ;"}, {0, 1, 2, 0, 0, 3, 0}},
      {{"xfile (new) out ;", "xsubset x is subset of y ;", "xw (all,c,COM) v(c) ;",
        "XDISPLAY x ;", "xdisplay y ;", "xtransfer \"ab\" from file a to file b ;",
        "xpostsim ( begin ) ;", "method = euler ;"},
       {1, 0, 1, 1, 2, 7, 1}},
      // xpostsim statements have no table of their own, but each takes a
      // statement entry.
      {{"xpostsim ( begin ) ;", "xpostsim ( end ) ;"}, {0, 0, 0, 0, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    restart();
    ASSERT_TRUE(read_lines(c.lines).blank()) << c.lines[0];
    EXPECT_EQ(count(), c.want) << c.lines[0] << " / " << statements()[0];
  }
}

TEST_F(CountTest, UsedStatementsAndNoCommandFile) {
  ASSERT_TRUE(read_lines({"xfile (new) a ;", "xfile (new) b ;", "xset c (a,b) ;"}).blank());
  int64_t num = 0;
  Status st;
  // Takes the first xfile statement, so num becomes 1. The counts below then have fl = 1 although
  // two xfile lines were read, and ig = 2 for the other file and the set.
  CMGNCK("xfile", num, qxcm(), st);
  ASSERT_EQ(num, 1);
  clear_terminal();
  EXPECT_EQ(count(), (ExtraCounts{1, 1, 0, 0, 0, 2, 0}));
  EXPECT_EQ(count(), (ExtraCounts{1, 1, 0, 0, 0, 2, 0}));  // counting takes nothing
  // Without a Command file the counts are zero even though the store still holds the statements.
  EXPECT_EQ(count(false), ExtraCounts{});
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(CountTest, DebugSettingWritesTheCounts) {
  ASSERT_TRUE(read_lines({"xset C = A union B ;", "xwrite x ;"}).blank());
  debg(81) = 1;
  clear_terminal();
  count();
  // NEXIG is 4: one for the set, two for its implied subsets A and B, and one for the write.
  EXPECT_TRUE(says(" NEXFL=0, NEXIG=4")) << terminal_text();
  EXPECT_TRUE(says(" NEXST=1, NEXSS=2"));
  EXPECT_TRUE(says(" NEXWR=1, NEXDS=0"));
  EXPECT_TRUE(says(" NEXTR=0"));
}

class CheckingTest : public test::ExtraTest {
 protected:
  // Both paths come from the name that check() stores in cmf_name, so they mean something only
  // after it has run: run.cmf gives run.exs and run.inx.
  fs::path exs() const { return fs::path(sig(qxbas1().cmf_name)).replace_extension(".exs"); }
  fs::path inx() const { return fs::path(sig(qxbas1().cmf_name)).replace_extension(".inx"); }
  bool stopped_with_errors(const Status& st) const {
    return std::string(st.significant()) ==
               R"(E-Errors found in "extra" statements on Command file)" &&
           says(R"( %% Stopping because errors have been found in)") &&
           says(R"(  the "extra" KOVRA-like statements on the Command file.)");
  }
};

TEST_F(CheckingTest, WithoutExtraStatements) {
  const Status st = check_lines({"method = euler ;"});
  EXPECT_TRUE(st.blank()) << st;
  const std::vector<std::string> want = {
      "", R"(  [Starting to check "extra" statements on the Command file.])", "", "",
      R"(  [Finished checking "extra" statements on the Command file.])", ""};
  std::vector<std::string> got = terminal_lines();
  // For a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
  // erased and compares equal to "".
  for (std::string& l : got) l.erase(l.find_last_not_of(' ') + 1);
  EXPECT_EQ(got, want) << terminal_text();
  EXPECT_FALSE(actions);
  EXPECT_TRUE(kvlg1().exs_open);
  EXPECT_TRUE(fs::exists(exs()));
  // The file is created and left open but stays empty: with no action to store, not even the
  // closing "dn" marker is written.
  EXPECT_EQ(fs::file_size(exs()), 0u);
  EXPECT_FALSE(fs::exists(inx()));
  EXPECT_EQ(zxinc5().NUMIG, model_statements);
  EXPECT_NE(extra_checking().inf_unit, 0);
}

TEST_F(CheckingTest, ScratchFilesOfACommandFileNotEndingInCmf) {
  ASSERT_TRUE(read_lines({"xpostsim ( begin ) ;"}).blank());
  size_model();
  // The fallback scratch names have no directory, so the working directory must be the temporary
  // one for as long as the files are looked for.
  test::InTempDir here(temp_dir());
  const std::string name = (temp_dir() / "run.txt").string();
  qxbas1().cmf_name = test::name_field(name);
  Status st;
  // KVPEAC is called directly because check() would put run.cmf back in cmf_name.
  KVPEAC(kvun1().exsun, kvlg1().exs_open, actions, true, numfl, 0, qxcm(), true, csrig_used, 0, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(fs::exists(temp_dir() / "qxxx1.exs"));
  EXPECT_FALSE(fs::exists(temp_dir() / "qxxx1.inx"));
  EXPECT_FALSE(fs::exists(temp_dir() / "run.exs"));
}

TEST_F(CheckingTest, PostSimulationBlocks) {
  // The repeated begin and the repeated end are accepted without an error. The second begin finds
  // the block open and leaves it open; the second end finds it closed.
  const Status st = check_lines({"xpostsim ( begin ) ;", "XPOSTSIM (Begin);", "xpostsim (END) ;",
                                 "xpostsim (end) ;"});
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  const ZXINC5& z = zxinc5();
  ASSERT_EQ(z.NUMIG, model_statements + 4);
  std::string letters, kinds;
  for (int32_t k = model_statements + 1; k <= z.NUMIG; ++k) {
    letters += z.IGPOSTSIM[static_cast<std::size_t>(k - 1)];
    kinds += std::string(z.IGTP[static_cast<std::size_t>(k - 1)]);
  }
  // Each entry has the letter before its own statement took effect.
  EXPECT_EQ(letters, "nyyn");
  // Four entries of the two-letter kind "ps", joined together.
  EXPECT_EQ(kinds, "pspspsps");
  EXPECT_EQ(extra_checking().CURPOSTSIM, 'n');
  EXPECT_FALSE(actions);
  EXPECT_EQ(fs::file_size(exs()), 0u);
}

TEST_F(CheckingTest, BlocksFitWithoutTheSpareEntries) {
  // Without the spare entries (DEBG(165)) the statement table holds the
  // model's statements and the counted extra ones exactly.
  ASSERT_TRUE(read_lines({"xpostsim ( begin ) ;", "xpostsim ( end ) ;"}).blank());
  // With no spare entries and no writes or displays, the room for implied entries is 0, so the
  // table gets 4 + 2 = 6 places and the pass must fill it to the last one.
  size_model(true);
  EXPECT_EQ(zxinc5().MMNIG, model_statements + 2);
  const Status st = check();
  EXPECT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(zxinc5().NUMIG, zxinc5().MMNIG);
}

TEST_F(CheckingTest, ErrorsInEveryStatementThenTheStop) {
  const Status st = check_lines({"xpostsim (start) ;", "method = euler ;", "xpostsim begin ;",
                                 "xpostsim ( % ) ;", "xpostsim ( end ;", "xpostsim ( end ) ) ;"});
  EXPECT_TRUE(stopped_with_errors(st)) << st << terminal_text();
  EXPECT_TRUE(says(R"( Expected "BEGIN" or "END".)")) << terminal_text();
  EXPECT_TRUE(says(" Expected '('."));
  EXPECT_TRUE(says(" Expected ')'."));
  EXPECT_TRUE(says(" Expected ';'."));
  EXPECT_TRUE(says(" Unexpected character '%'."));
  // One report each: the bad token's report stands for its statement.
  EXPECT_EQ(reports(), 5) << terminal_text();
  EXPECT_TRUE(shown("statement number 1 near"));
  // Statement numbers count the method statement too, so the fifth faulty statement is number 6.
  EXPECT_TRUE(shown("statement number 6 near"));
  EXPECT_FALSE(shown("Finished checking"));
  EXPECT_FALSE(fs::exists(inx()));
  EXPECT_FALSE(internal_error());
}

TEST_F(CheckingTest, ExtraStatementsNotAllowed) {
  const Status st = check_lines({"method = euler ;", "xpostsim ( begin ) ;"}, false);
  EXPECT_EQ(std::string(st.significant()), "E-Extra statements not allowed");
  EXPECT_TRUE(says(R"( Cannot have "extra" statements here.)")) << terminal_text();
  EXPECT_TRUE(says(" (These can only be allowed if you rerun KOVRA"));
  EXPECT_TRUE(says("  without selecting option NXS at the Code stage.)"));
  EXPECT_FALSE(fs::exists(inx()));
}

TEST_F(CheckingTest, BadPostSimulationLettersAreInternal) {
  ASSERT_TRUE(read_lines({"method = euler ;"}).blank());
  size_model();
  // Must follow size_model, which sets these letters to valid values. Index 1 is set 2 in the
  // message, and index 0 is subset 1, the model's IND in COM.
  zxinc5().STPOSTSIM[1] = 'x';
  zxinc5().SSPOSTSIM[0] = '?';
  const Status st = check();
  EXPECT_EQ(std::string(st.significant()), "E-Bad ST/SSPOSTSIM - see earlier messages");
  EXPECT_TRUE(internal_error());
  EXPECT_TRUE(says(R"( %% STPOSTSIM(2)="x" - bad value - STNAM here is "IND")")) << terminal_text();
  EXPECT_TRUE(says(R"( %% SSPOSTSIM(1)="?" - bad value)"));
  EXPECT_TRUE(says(R"( STNAM(LITSN)="IND" and STNAM(BIGSN)="COM" here)"));
  EXPECT_FALSE(fs::exists(inx()));
}

TEST_F(CheckingTest, StatementLetterFollowsTheBlockBeforeEachStatement) {
  // A "y" left by a post-simulation write must not open post-simulation
  // sets to the next ordinary statement; inside a block every statement
  // may name the block's sets.
  put_statements({"xsubset ps is subset of com ;"});
  size_model();
  ExtraChecking& x = extra_checking();
  x.SEMCHK = true;
  for (char block : {'n', 'y'}) {
    clear_terminal();
    x.CURPOSTSIM = block;
    x.STMPOSTSIM = 'y';
    begin_extra_statement(1);
    EXPECT_EQ(x.STMPOSTSIM, block);
    int32_t setno = 0;
    std::vector<int32_t> none;
    Status st;
    const ZXINC5& z = zxinc5();
    KRSMST("PS", 9, z.MMNST, z.NUMST, z.STNM, false, 0, none, x.STMPOSTSIM, setno, st);
    // PS is found as set 3 in both rounds; the block letter decides only whether its use is
    // reported.
    EXPECT_EQ(setno, 3);
    EXPECT_EQ(reports(), block == 'n' ? 1 : 0) << block;
  }
}

}  // namespace
}  // namespace morvick
