// Sets, subsets and element names read back from a BCV file: KVNTB1,
// KVRTB1, KVSZUB, KVRTB2.
#include "tables/bcv_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/datafiles/array_files.h"
#include "tests/tables/bcv_files.h"

namespace morvick {
namespace {

using test::BcvFile;
using test::FileSet;
using test::pad;

// Puts small BCV files on disk, reads them back through the set-table routines, and compares the
// tables, status, terminal text and header echo flag with worked values. The fixture's write()
// stores a BcvFile under one fixed name, open() opens that name again and notes the unit in unit_,
// and the unit is closed before the file is written anew. Tables begin filled with -9 or '?', so a
// cell that the reader should leave alone betrays any change. The test of size bounds works on
// plain vectors and needs no file.
BcvFile typical() { return test::typical_bcv(); }

class BcvSetsTest : public test::ArrayFileTest {
 protected:
  // Must stay void, because ASSERT_FALSE returns from the function it stands in. A failed write
  // therefore ends write() alone, and the calling test goes on.
  void write(const BcvFile& f) {
    const int32_t unit = fresh("model.bcv");
    Status st;
    test::write_bcv_file(unit, f, st);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
  }
  // Keeping the unit in unit_ lets TearDown() close it when an assertion ends a test early.
  // Whoever closes it sooner must set unit_ back to 0, which stands for nothing open, or it would
  // be closed twice.
  int32_t open() { return unit_ = open_old("model.bcv"); }
  // A fresh run inside a test (between the cases of a table).
  void restart_run() {
    if (unit_ != 0) close(unit_);
    unit_ = 0;
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    QXSCMP(st);
    QXSEHA("off", st);
    QXSCMF(false);
  }
  void TearDown() override {
    if (unit_ != 0) close(unit_);
    ArrayFileTest::TearDown();
  }

  // The tables KVRTB1 fills, MMNST 4 and MMNSS 3.
  struct Tables {
    // The order of declaration matters here: szubf and stist are copies of ssz, so ssz has to be
    // built before them. The same holds for stelst and sttp, and for ssios and the two after it.
    std::vector<int32_t> ssz = std::vector<int32_t>(4, -9), szubf = ssz, stist = ssz;
    std::string stelst = std::string(4, '?'), sttp = stelst;
    TextArray stnm = TextArray(4, 12);
    std::vector<int32_t> ssios = std::vector<int32_t>(3, -9), ssltsn = ssios, ssbgsn = ssios;
    // One entry more than the subset tables, since the entry after the last subset marks where its
    // map ends.
    std::vector<int32_t> ssmpst = std::vector<int32_t>(4, -9);
    std::vector<int32_t> ssmp = std::vector<int32_t>(6, -9);
    int32_t numss = 0, n_known = -1;
  };
  // t.numss goes in as the model's count and comes back as the file's. mmnss is just the room the
  // reader is told of; the vectors keep their three entries whatever it says, so a test can pass 1
  // to provoke a refusal.
  Status kvrtb1(Tables& t, int32_t numstf, int32_t nssmp, bool echo, int32_t mmnss = 3) {
    Status st;
    KVRTB1(open(), 4, numstf, t.ssz, t.szubf, t.stelst, t.stist, t.stnm, t.sttp, mmnss, t.numss,
           t.ssios, t.ssmpst, t.ssltsn, t.ssbgsn, 6, nssmp, t.ssmp, echo, t.n_known, st);
    close(unit_);
    unit_ = 0;
    return st;
  }

  int32_t unit_ = 0;
};

TEST_F(BcvSetsTest, CountsOfTheFileAgainstTheModel) {
  write(typical());
  struct Case {
    int32_t numst, numss;
    std::vector<std::string> lines;  // empty: compatible
    std::vector<std::string> absent;
  };
  // A file may hold more than the model: 3 sets and 2 subsets satisfy a model with 2 and 1. A
  // shortfall is refused, with one line for each count that falls short and none for a count that
  // fits.
  const std::vector<Case> cases = {
      {2, 1, {}, {}},
      {3, 2, {}, {}},
      {4, 2, {" The BCV file has 3 sets but the model has 4."}, {"subsets but"}},
      {3, 3, {" The BCV file has 2 subsets but the model has 3."}, {"The BCV file has 3 sets"}},
      {5, 4,
       {" The BCV file has 3 sets but the model has 5.",
        " The BCV file has 2 subsets but the model has 4."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numst) + " " + std::to_string(c.numss));
    clear_terminal();
    int32_t numstf = 0, numssf = 0, nssmpf = 0;
    Status st;
    KVNTB1(open(), c.numst, c.numss, numstf, numssf, nssmpf, st);
    close(unit_);
    unit_ = 0;
    // The counts are filled in even when the file is refused. The 4 map entries are the two
    // elements of U plus the two of T.
    EXPECT_EQ(numstf, 3);
    EXPECT_EQ(numssf, 2);
    EXPECT_EQ(nssmpf, 4);
    if (c.lines.empty()) {
      EXPECT_FALSE(st.failed()) << st;
      EXPECT_TRUE(terminal_text().empty()) << terminal_text();
      continue;
    }
    EXPECT_EQ(text(st), "E-Incompatible BCV file");
    EXPECT_NE(terminal_text().find(
                  "The BCV file you are reading is not compatible the model Auxiliary files."),
              std::string::npos)
        << terminal_text();
    EXPECT_NE(terminal_text().find("Rerun this, creating the Equations and BCV files from scratch."),
              std::string::npos);
    for (const std::string& line : c.lines)
      EXPECT_NE(terminal_text().find(line), std::string::npos) << line;
    for (const std::string& line : c.absent)
      EXPECT_EQ(terminal_text().find(line), std::string::npos) << line;
    EXPECT_EQ(qxbas1().internal_error, 0);
  }
}

TEST_F(BcvSetsTest, TablesOfAFileWithOneSubsetMoreThanTheModel) {
  write(typical());
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    this->echo("on");
    clear_terminal();
    Tables t;
    // The model has 1 subset and the file 2; there is room for 3, so the read succeeds and numss
    // becomes 2.
    t.numss = 1;
    ASSERT_FALSE(kvrtb1(t, 3, 4, echo).failed()) << terminal_text();
    EXPECT_EQ(t.numss, 2);
    EXPECT_EQ(t.ssz, (std::vector<int32_t>{3, 2, 2, -9}));
    EXPECT_EQ(t.szubf, (std::vector<int32_t>{5, 2, 4, -9}));
    EXPECT_EQ(t.stist, (std::vector<int32_t>{0, 4, 0, -9}));
    EXPECT_EQ(t.sttp, "nin?");
    EXPECT_EQ(t.stelst, "kku?");
    EXPECT_EQ(std::string(t.stnm[1]), pad("T", 12));
    EXPECT_EQ(t.ssios, (std::vector<int32_t>{0, 3, -9}));
    EXPECT_EQ(t.ssltsn, (std::vector<int32_t>{3, 2, -9}));
    EXPECT_EQ(t.ssbgsn, (std::vector<int32_t>{1, 1, -9}));
    // Subset 1 owns map entries 1 to 2 and subset 2 entries 3 to 4; the 5 is one past the end.
    EXPECT_EQ(t.ssmpst, (std::vector<int32_t>{1, 3, 5, -9}));
    EXPECT_EQ(t.ssmp, (std::vector<int32_t>{1, 3, 2, 2, -9, -9}));
    // Three names of A and two of T; U has no known names and adds nothing.
    EXPECT_EQ(t.n_known, 5);
    // Nothing was echoed; the echo is back only when the flag says so.
    EXPECT_TRUE(terminal_text().empty()) << terminal_text();
    EXPECT_EQ(qxrcon(run_control::echo_headers), echo ? 'y' : 'n');
  }
}

TEST_F(BcvSetsTest, FilesThatCannotBeUsed) {
  struct Case {
    const char* what;
    BcvFile file;
    int32_t numss, mmnss;
    std::string status;
    bool internal;
  };
  BcvFile old = typical();
  old.version = 0;
  BcvFile other = typical();
  other.version = 5;
  // The last two cases break the limits from either side: 2 subsets on file against room for 1,
  // and 2 against a model with 3. Both count as internal errors, while a wrong version does not.
  const std::vector<Case> cases = {
      {"no version", old, 2, 3, "E-Not current BCV file", false},
      {"another version", other, 2, 3, "E-Not current BCV file", false},
      {"more subsets than the table holds", typical(), 1, 1, "E-NMSTF/NUMSSF problem", true},
      {"fewer subsets than the model", typical(), 3, 3, "E-NMSTF/NUMSSF problem", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart_run();
    write(c.file);
    // Switched on after restart_run(), which turns the echo off, so that the 'n' checked below is
    // the work of the read.
    echo("on");
    Tables t;
    t.numss = c.numss;
    EXPECT_EQ(text(kvrtb1(t, 3, 4, true, c.mmnss)), c.status);
    EXPECT_EQ(qxbas1().internal_error != 0, c.internal);
    EXPECT_EQ(qxrcon(run_control::echo_headers), 'n');  // left off after a failure
    if (c.status == "E-Not current BCV file") {
      for (const char* line : {"%% This BCV file cannot be used. It must have been",
                               "  written by a different release of QUORLAX.",
                               " Rerun this program and create new Equations/BCV files."})
        EXPECT_NE(terminal_text().find(line), std::string::npos) << line << terminal_text();
    }
  }
}

TEST_F(BcvSetsTest, NoSetWithKnownNamesCountsNoNames) {
  BcvFile f = typical();
  // The names go along with the letter, because write_bcv_file would still store them for a set
  // whose address it writes as 0.
  for (FileSet& s : f.sets) {
    s.known = 'u';
    s.names.clear();
  }
  write(f);
  Tables t;
  t.numss = 2;
  ASSERT_FALSE(kvrtb1(t, 3, 4, false).failed()) << terminal_text();
  EXPECT_EQ(t.n_known, 0);
}

TEST_F(BcvSetsTest, SizeBoundsBecomeTheSizes) {
  const std::vector<int32_t> ssz{3, 2, 2, 7};
  const std::vector<int32_t> bounds_on_file{5, 2, 4, 7};
  struct Case {
    char action;
    std::vector<int32_t> szub;
  };
  // With 2 sets in the model and 4 on file, 'e' replaces every bound by the set's size, while 'o'
  // leaves the first two at 9 and fills in sets 3 and 4 alone.
  for (const Case& c : {Case{'e', {3, 2, 2, 7}}, Case{'o', {9, 9, 2, 7}}}) {
    SCOPED_TRACE(c.action);
    std::vector<int32_t> szub{9, 9, -1, -1};
    int32_t numst = 2;
    Status st;
    KVSZUB(c.action, 4, numst, 4, ssz, szub, bounds_on_file, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(szub, c.szub);
    EXPECT_EQ(numst, 4);
  }
  struct Bad {
    char action;
    int32_t numst;
    std::vector<int32_t> bounds;
    std::string status;
  };
  // The first case gives set 2 a bound of 1 below its size of 2; the second has 5 sets in the
  // model against 4 on file.
  for (const Bad& b : {Bad{'e', 2, {5, 1, 4, 7}, "E-SZUBF/SSZ problem"},
                       Bad{'e', 5, bounds_on_file, "E-NUMST,NUMSTF problem"},
                       Bad{'x', 2, bounds_on_file, "E-Unexpected ACTION x"}}) {
    SCOPED_TRACE(b.status);
    std::vector<int32_t> szub{9, 9, 9, 9};
    int32_t numst = b.numst;
    Status st;
    KVSZUB(b.action, 4, numst, 4, ssz, szub, b.bounds, st);
    EXPECT_EQ(text(st), b.status);
    // A refused call must leave both the bounds and numst as they were.
    EXPECT_EQ(szub, (std::vector<int32_t>{9, 9, 9, 9}));
    EXPECT_EQ(numst, b.numst);
  }
}

TEST_F(BcvSetsTest, ElementNamesOfTheKnownSets) {
  write(typical());
  std::vector<int32_t> ssz{3, 2, 2, 0};
  std::vector<int32_t> elad(4, -9);
  std::string stelst = "kku?";
  TextArray stel(8, 12);
  echo("on");
  Status st;
  KVRTB2(open(), 4, 3, ssz, elad, stelst, 8, stel, false, st);
  ASSERT_FALSE(st.failed()) << st << terminal_text();
  EXPECT_EQ(elad[0], 1);
  // T's names follow the three of A, so they start at address 1 + 3 = 4, which is stel[3] counted
  // from 0.
  EXPECT_EQ(elad[1], 4);
  EXPECT_EQ(std::string(stel[3]), pad("t[4]", 12));
  EXPECT_EQ(qxrcon(run_control::echo_headers), 'n');

  close(unit_);
  BcvFile bare = typical();
  // The writer then stores the known letters without names, so the sets still claim names that the
  // reader cannot find.
  bare.elements = false;
  write(bare);
  echo("on");
  KVRTB2(open(), 4, 3, ssz, elad, stelst, 8, stel, true, st);
  EXPECT_EQ(text(st), "E-RDSTE2:Elements not on BCV file");
  EXPECT_EQ(qxrcon(run_control::echo_headers), 'n');
}

}  // namespace
}  // namespace morvick
