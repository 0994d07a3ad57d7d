// Starting lengths of the sparse-LU arrays from the Command file (KVSNZ),
// driven through a test double of the three Command-file lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdfile/command_file.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/units.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tables/run_sizes.h"
#include "tables/solution_arrays.h"
#include "tables/sparse_start_sizes.h"
#include "tests/runenv/start_defaults.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

// The Command file as the double sees it: statements of blank-separated
// words; a statement is used once a lookup took it.
struct FakeCommandFile {
  // Index k here holds statement number k + 1 and pairs with used[k] and with CMST[k] of the real
  // store, so the three must be filled together.
  std::vector<std::vector<std::string>> statements;
  std::vector<bool> used;
  // Filled by double_cmpsc alone; a lookup through double_cmgnck leaves no entry here.
  std::vector<std::string> keywords_asked;  // every CMPSC keyword, in order
  int64_t marked_statement = 0;             // CMSEP's statement and position
  int64_t marked_position = 0;
};
// The double lives in the test context, and command_file() appends to it. A test that loads a
// second Command file therefore calls fresh() first and then installs the lookups again.
FakeCommandFile& fake() { return ctx().part<FakeCommandFile>(); }

// Splits at white space alone, so "=" and ";" count as words only because the test statements put
// blanks around them.
std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool same_word(const std::string& a, const std::string& b) {
  // Whole words must agree in length, which keeps MMNZ from matching MMNZ1 or MMNZ2 whatever order
  // the keywords are asked in.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first unused statement whose leading words are the keyword's, marked
// used (in the store too, as the lookups do); 0 when none.
int64_t take(std::string_view keyword, QXCM& cm) {
  const std::vector<std::string> key = words_of(keyword);
  FakeCommandFile& f = fake();
  for (std::size_t k = 0; k < f.statements.size(); ++k) {
    const std::vector<std::string>& s = f.statements[k];
    // The length test also guards s[w] below: a statement shorter than the keyword would otherwise
    // be read past its end.
    if (f.used[k] || s.size() < key.size()) continue;
    bool match = true;
    for (std::size_t w = 0; w < key.size() && match; ++w) match = same_word(s[w], key[w]);
    if (!match) continue;
    f.used[k] = true;
    // The sign of CMST carries the used mark and its magnitude the start position: 41 becomes -41.
    // Taking the absolute value first keeps an entry that is already negative from turning
    // positive again.
    cm.CMST[k] = -std::llabs(cm.CMST[k]);
    // Statement numbers count from 1, which leaves 0 free to mean that nothing matched.
    return static_cast<int64_t>(k) + 1;
  }
  return 0;
}

void double_cmpsc(std::string_view keyword, char kind, int32_t nw, bool& found, std::string&,
                  int32_t& ival, float&, QXCM& cm, Status&) {
  EXPECT_EQ(kind, 'i');
  fake().keywords_asked.emplace_back(keyword);
  const int64_t k = take(keyword, cm);
  found = k != 0;
  // A miss gives -1, the same value the tests expect for a size that no statement set.
  ival = -1;
  // Both k and nw count from 1. In "start with MMNZ = 5000 ;" the number is word 5, index 4.
  // std::stoi throws if the chosen word is not a number, so a wrong nw shows up at once.
  if (found) ival = std::stoi(fake().statements[static_cast<std::size_t>(k - 1)][nw - 1]);
}

void double_cmgnck(std::string_view keyword, int64_t& num, QXCM& cm, Status&) {
  // Shares take() with the value lookup, so it finds just what earlier lookups left unused, and it
  // marks that statement used as well.
  num = take(keyword, cm);
}

void double_cmsep(std::string_view kind, const QXCM&, int64_t num, int64_t position,
                  Status& st) {
  EXPECT_EQ(kind, "sm");
  // Number and position are recorded for the tests to compare; the message printed below carries
  // the statement number but not the position.
  fake().marked_statement = num;
  fake().marked_position = position;
  QXTO1(R"( \%\% Semantic error in Command file statement number %i.)", " ",
        static_cast<int32_t>(num), st);
}

struct Result {
  // Starts at 0 rather than -1, so a -1 seen by a test must have been written by KVSNZ.
  int32_t mmnz = 0, mmnz1 = 0, mmnz2 = 0;
};

class KVSNZTest : public test::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    // Has to follow the base SetUp, and is repeated in every test that calls fresh(), so that
    // KVSNZ reaches the doubles and not the real lookups.
    statement_lookups() = StatementLookups{double_cmpsc, double_cmgnck, double_cmsep};
    QXSCMF(true);
  }

  // A Command file of these statements; statement k starts at store
  // position 1 + 40 (k - 1).
  static void command_file(const std::vector<std::string>& statements) {
    Status st;
    // The store must be allocated before the loop below writes CMST; it gets one entry more than
    // there are statements.
    QXCM_QXALCM('p', static_cast<int64_t>(statements.size()) + 1, 1000, st);
    // A failed ASSERT here leaves this helper but not the calling test, which then runs on without
    // statements.
    ASSERT_TRUE(st.blank()) << st;
    FakeCommandFile& f = fake();
    for (std::size_t k = 0; k < statements.size(); ++k) {
      f.statements.push_back(words_of(statements[k]));
      f.used.push_back(false);
      // Positions run 1, 41, 81 and are all positive, so the sign is free to become the used mark.
      qxcm().CMST[k] = 1 + 40 * static_cast<int64_t>(k);
    }
  }

  Result run(std::string_view caller, bool use_ma48, Status& st) {
    Result r;
    KVSNZ(caller, use_ma48, r.mmnz, r.mmnz1, r.mmnz2, qxcm(), st);
    return r;
  }
};

// An unrelated statement is neither taken nor reported: the sizes stay -1 and nothing is printed,
// whether or not the Command file is flagged as in use.
TEST_F(KVSNZTest, NoStatementsLeaveEverySizeUnset) {
  for (const bool command_file_in_use : {false, true}) {
    QXSCMF(command_file_in_use);
    command_file({"steps = 2 4 ;"});
    Status st;
    const Result r = run("kv", true, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(r.mmnz, -1);
    EXPECT_EQ(r.mmnz1, -1);
    EXPECT_EQ(r.mmnz2, -1);
    EXPECT_EQ(terminal_text(), "");
    fresh();
    statement_lookups() = StatementLookups{double_cmpsc, double_cmgnck, double_cmsep};
  }
}

// With MA48, MMNZ is raised to MMNZ1 while MMNZ2 defaults to MMNZ as stated: 5000 and 8000 give
// 8000, 8000, 5000. Without MA48, MMNZ stays as stated and MMNZ2 follows MMNZ1: 5000, 8000, 8000.
// There a larger MMNZ2 also lifts MMNZ1, from 8000 to 9000 in the fifth case.
TEST_F(KVSNZTest, WorkedResults) {
  struct Case {
    std::vector<std::string> statements;
    bool use_ma48;
    int32_t mmnz, mmnz1, mmnz2;
  } cases[] = {
      {{"start with MMNZ = 5000 ;"}, true, 5000, 5000, 5000},
      {{"start with MMNZ = 5000 ;"}, false, 5000, 5000, 5000},
      {{"start with MMNZ = 5000 ;", "start with MMNZ1 = 8000 ;"}, true, 8000, 8000, 5000},
      {{"start with MMNZ = 5000 ;", "start with MMNZ1 = 8000 ;"}, false, 5000, 8000, 8000},
      {{"start with mmnz1 = 8000 ;", "start with mmnz2 = 9000 ;"}, false, -1, 9000, 9000},
      {{"start with MMNZ2 = 3000 ;", "start with MMNZ = 5000 ;"}, true, 5000, 5000, 3000},
  };
  for (const Case& c : cases) {
    fresh();
    clear_terminal();
    statement_lookups() = StatementLookups{double_cmpsc, double_cmgnck, double_cmsep};
    QXSCMF(true);
    command_file(c.statements);
    Status st;
    const Result r = run("kv", c.use_ma48, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(r.mmnz, c.mmnz);
    EXPECT_EQ(r.mmnz1, c.mmnz1);
    EXPECT_EQ(r.mmnz2, c.mmnz2);
    // Unset sizes are printed as they are, so the fifth case expects "MMNZ=-1" in this line.
    const std::string line = "  (Starting with MMNZ=" + std::to_string(c.mmnz) +
                             ", MMNZ1=" + std::to_string(c.mmnz1) +
                             ", MMNZ2=" + std::to_string(c.mmnz2) + ".)";
    EXPECT_EQ(terminal_lines(), (std::vector<std::string>{"  ", line})) << terminal_text();
  }
}

// MMNZ2 ends as 4000, not 9000, yet its statement must still be looked up: left unused, it would
// end the run as an unexpected "start with" statement.
TEST_F(KVSNZTest, PublishedMa48RoutinesIgnoreMmnz2) {
  kv48or().use_original = true;
  command_file({"start with MMNZ = 4000 ;", "start with MMNZ2 = 9000 ;"});
  Status st;
  const Result r = run("kv", true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(r.mmnz2, 4000);
  EXPECT_EQ(terminal_lines(),
            (std::vector<std::string>{
                "  ",
                " (Ignoring \"start with mmnz2\" statement since are using original MA48 routines.)",
                "  ",
                "  (Starting with MMNZ=4000, MMNZ1=4000, MMNZ2=4000.)"}))
      << terminal_text();
}

TEST_F(KVSNZTest, UnsetMmnz2IsShownWithItsSignAndTheRunGoesOn) {
  struct Case {
    std::vector<std::string> statements;
    bool published;
  } cases[] = {
      // MA48 with MMNZ1 only: MMNZ2 copies the unset MMNZ.
      {{"start with MMNZ1 = 8000 ;"}, false},
      // Published MA48 with MMNZ2 only: MMNZ2 becomes the larger of two
      // unset values.
      {{"start with MMNZ2 = 9000 ;"}, true},
  };
  for (const Case& c : cases) {
    fresh();
    clear_terminal();
    statement_lookups() = StatementLookups{double_cmpsc, double_cmgnck, double_cmsep};
    QXSCMF(true);
    kv48or().use_original = c.published;
    command_file(c.statements);
    Status st;
    const Result r = run("kv", true, st);
    EXPECT_TRUE(st.blank()) << st << terminal_text();
    // In the first case 8000 reaches MMNZ1 but not MMNZ2; in the second the 9000 is ignored and
    // the larger of -1 and -1 remains. Neither counts as an error.
    EXPECT_EQ(r.mmnz2, -1);
    EXPECT_EQ(qxbas1().internal_error, 0);
    EXPECT_NE(terminal_text().find("MMNZ2=-1.)"), std::string::npos) << terminal_text();
  }
}

TEST_F(KVSNZTest, ShareMemorySaysWillStartWith) {
  // The flag and the caller "zx" are set together, so this fixes the wording for that pair; the
  // sizes come out as in an ordinary run.
  kvmemwf().SHAREMEM = true;
  command_file({"start with MMNZ = 5000 ;"});
  Status st;
  run("zx", true, st);
  EXPECT_EQ(terminal_lines().back(), "  (Will start with MMNZ=5000, MMNZ1=5000, MMNZ2=5000.)");
}

TEST_F(KVSNZTest, JohansenProgramTakesNoMmnz2Statement) {
  command_file({"start with MMNZ = 5000 ;", "steps = 2 ;", "start with MMNZ2 = 9000 ;"});
  Status st;
  const Result r = run("pl", true, st);
  EXPECT_EQ(st, R"(E-Unexpected "start with" statement)");
  EXPECT_EQ(qxbas1().internal_error, 0);
  // MMNZ1 is asked before MMNZ, and MMNZ2 not at all, which is what leaves statement 3 unused.
  // "steps" is unused too, but the final search passes over it because its leading words differ.
  EXPECT_EQ(fake().keywords_asked,
            (std::vector<std::string>{"start with MMNZ1 =", "start with MMNZ ="}));
  EXPECT_EQ(r.mmnz, 5000);
  EXPECT_EQ(fake().marked_statement, 3);
  // Statement 3 starts at 1 + 40 * 2 = 81, and one more gives 82. By then the lookup has turned
  // the entry into -81, so KVSNZ must work from the magnitude.
  EXPECT_EQ(fake().marked_position, 82) << "the character after the statement's start";
  const std::vector<std::string>& lines = terminal_lines();
  // The line with the sizes comes out before the error and leaves MMNZ2 out for this caller.
  // Searching on from this point checks that order.
  const auto at = std::find(lines.begin(), lines.end(), "  (Starting with MMNZ=5000, MMNZ1=5000.)");
  ASSERT_NE(at, lines.end()) << terminal_text();
  EXPECT_NE(std::find(at, lines.end(), "  Unexpected statement."), lines.end());
  EXPECT_TRUE(traced("KVSNZ"));
}

// "mmnz3" equals none of the three keywords, so it survives to the final search even for a caller
// that accepts MMNZ2. Its start is 1, hence position 2.
TEST_F(KVSNZTest, LeftoverStatementEndsTheRunForEveryCaller) {
  command_file({"start with mmnz3 = 1 ;"});
  Status st;
  const Result r = run("kv", false, st);
  EXPECT_EQ(st, R"(E-Unexpected "start with" statement)");
  EXPECT_EQ(r.mmnz, -1);
  EXPECT_EQ(fake().marked_statement, 1);
  EXPECT_EQ(fake().marked_position, 2);
}

// A wrong caller code is a program error and sets internal_error, unlike a leftover statement,
// which is the user's mistake and leaves it 0.
TEST_F(KVSNZTest, UnexpectedCallerIsAnInternalError) {
  Status st;
  run("kr", true, st);
  EXPECT_EQ(st, "E-Unexpected CALLER: kr");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVSNZ"));
}

// The same through the Command-file reader and its own lookups: a Command
// file read through both passes as the main program reads it.
class KVSNZCommandFileTest : public test::TablesTest {
 protected:
  bool shows_line(const std::string& line) const {
    const std::vector<std::string>& lines = terminal_lines();
    // Compares whole lines after adding one leading blank, so callers pass the text without the
    // first blank of the terminal line.
    return std::find(lines.begin(), lines.end(), " " + line) != lines.end();
  }
  Status read_command_file(const std::string& text) {
    const std::filesystem::path path = temp_dir() / "run.cmf";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // OPFLPN opens the file.
    std::ofstream(path, std::ios::binary) << text;
    test::set_start_defaults();  // the run-control settings the file openers read
    Status st;
    int32_t unit = 0;
    std::string description = "CMDFUN";
    QXUNI2("new", unit, description, st);
    bool opened = false;
    OPFLPN(unit, path.string(), "old", "formatted", opened, st);
    EXPECT_TRUE(opened) << st << terminal_text();
    // A store of the smallest size serves the first pass, which leaves the true counts in NCM and
    // characters_needed. The store is then sized from them before the second pass fills it;
    // swapping these steps would leave the second pass without room.
    QXCM_QXALCM('p', 1, 1, st);
    const auto& debug = ctx().part<KVDEBG>().DEBG;
    KVRCMF(unit, qxcm(), 1, debug, st);
    QXCM_QXALCM('d', qxcm().NCM, qxcm().characters_needed, st);
    KVRCMF(unit, qxcm(), 0, debug, st);
    QXSCMF(true);
    // Drops whatever the reading printed, so the tests see the output of KVSNZ alone.
    clear_terminal();
    return st;
  }
};

// No doubles are installed here. The mixed case of "Start With mmnz1" must be accepted by the real
// lookups, and without MA48 the 8000 carries over to MMNZ2.
TEST_F(KVSNZCommandFileTest, StatementsOfARealCommandFile) {
  ASSERT_TRUE(read_command_file("steps = 2 ;\nstart with MMNZ = 5000 ;\n"
                                "Start With mmnz1 = 8000 ;\n")
                  .blank());
  Result r;
  Status st;
  KVSNZ("kv", false, r.mmnz, r.mmnz1, r.mmnz2, qxcm(), st);
  ASSERT_TRUE(st.blank()) << st << terminal_text();
  EXPECT_EQ(r.mmnz, 5000);
  EXPECT_EQ(r.mmnz1, 8000);
  EXPECT_EQ(r.mmnz2, 8000);
  EXPECT_EQ(terminal_lines().back(), "  (Starting with MMNZ=5000, MMNZ1=8000, MMNZ2=8000.)");
}

TEST_F(KVSNZCommandFileTest, LeftoverStatementOfARealCommandFile) {
  ASSERT_TRUE(read_command_file("start with MMNZ2 = 9000 ;\n").blank());
  Result r;
  Status st;
  // Caller "pl" does not accept MMNZ2, so the file's one statement is left over. It starts at
  // character 1 and is reported at character 2.
  KVSNZ("pl", true, r.mmnz, r.mmnz1, r.mmnz2, qxcm(), st);
  EXPECT_EQ(st, R"(E-Unexpected "start with" statement)");
  EXPECT_TRUE(shows_line(" %% Semantic error in Command file statement number 1 near"));
  EXPECT_TRUE(shows_line("      character number 2.")) << terminal_text();
  EXPECT_TRUE(shows_line(" Unexpected statement."));
}

}  // namespace
}  // namespace morvick
