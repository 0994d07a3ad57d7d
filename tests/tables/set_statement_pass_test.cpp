// The set statements of the model morvick, run in the statement routine's
// order on the preliminary pass and again on pass 1: four sets of fixed
// sizes whose names the table-file loader placed, four sets read at
// headers, two subsets built by names, and the mappings "COM" and "REGD"
// read, checked and kept.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tables/set_mappings.h"
#include "tables/set_statements.h"
#include "tables/subsets.h"
#include "tests/tables/set_statement_fixture.h"

namespace morvick {
namespace {

using test::pad;
using test::RecordFile;
using Rec = test::SetRecord;
using Subset = test::OrdinarySubsetRecord;

// Keeps the statement file and the mapping results as members, because the same test runs pass()
// twice and the second run must find the tables the first one left.
class ModelPassTest : public test::SetStatementTest {
 protected:
  void SetUp() override {
    SetStatementTest::SetUp();
    const std::vector<std::string> comm = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    // Columns are size, bound, first entry, two status letters and names. The first four sets fill
    // entries 1-3, 4-11, 12-15 and 16-19, which is the store's whole room of 19. The other four
    // have size -1 and no first entry, so they are not counted as placed until their names are
    // read.
    tables({{"SRC", 3, 3, 1, 'k', 'n', {"dom", "imp", "tot"}},
            {"COMM", 8, 8, 4, 'k', 'n', comm},
            {"MARG", 4, 4, 12, 'k', 'n', {"c2", "c4", "c6", "c8"}},
            {"NMRG", 4, 4, 16, 'k', 'n', {"c1", "c3", "c5", "c7"}},
            {"DREG", -1, 10, 0, 'k', 'n', {}},
            {"DTRAD_COMM", -1, 10, 0, 'k', 'n', {}},
            {"REG", -1, 2, 0, 'k', 'n', {}},
            {"TRAD_COMM", -1, 6, 0, 'k', 'n', {}}},
           19, 2, 8);
    // The statement routine reserves the two maps before the statements.
    test::set_values(zxinc5().SSMPST, std::vector<int32_t>{1, 5, 9});
    // The first four headers hold the names of the sets. DCOM and DREG hold mapping values written
    // as element names, with repeats and with "PRIM" and "West" in another case, to show that the
    // lookup ignores case.
    name_file({{"HDRG", {"nsw", "vic", "qld", "wa"}},
               {"HDTC", {"agric", "mining", "manuf", "serv", "trade"}},
               {"HREG", {"east", "west"}},
               {"HTRC", {"prim", "sec", "tert"}},
               {"DCOM", {"prim", "PRIM", "sec", "tert", "tert"}},
               {"DREG", {"east", "east", "west", "West"}}});
    // Must follow name_file(), which sets the logical file number to 1, while the records below
    // and KVRMPE ask for file 3.
    lfnord_ = 3;  // the model's data file, open for reading
    const auto fixed = [](int32_t n, const char* name, int32_t size) {
      return Rec{.N1 = n, .name = name, .size = size};
    };
    // The size field carries the bound here. The 'e' sets find fewer names than that, such as 4 of
    // 10 for DREG, while the 'f' set REG finds exactly its 2.
    const auto read = [](int32_t n, const char* name, int32_t bound, char szst,
                         const char* header) {
      return Rec{.N1 = n, .name = name, .size = bound, .SZST = szst, .ELST = 'r', .file = 3,
                 .header = header};
    };
    // Both subsets lie in set 2, COMM, and are matched by element name.
    const auto subset = [](int32_t ssno, int32_t small, const char* name) {
      return Subset{.SSNO = ssno, .small = small, .big = 2, .source = 'e', .small_name = name,
                    .big_name = "COMM"};
    };
    // The order of these records must agree with the order of the calls in pass(), since each call
    // reads on from where the last one stopped.
    file_ = RecordFile()
                .marker("S001", "st").set(fixed(1, "SRC", 3))
                .marker("S002", "st").set(fixed(2, "COMM", 8))
                .marker("S003", "st").set(fixed(3, "MARG", 4))
                .marker("SS01", "ss").ordinary(subset(1, 3, "MARG"))
                .marker("S004", "st").set(fixed(4, "NMRG", 4))
                .marker("SS02", "ss").ordinary(subset(2, 4, "NMRG"))
                .marker("S005", "st").set(read(5, "DREG", 10, 'e', "HDRG"))
                .marker("S006", "st").set(read(6, "DTRAD_COMM", 10, 'e', "HDTC"))
                .marker("S007", "st").set(read(7, "REG", 2, 'f', "HREG"))
                .marker("S008", "st").set(read(8, "TRAD_COMM", 6, 'e', "HTRC"));
  }

  // One pass of the statement routine over these statements.
  void pass(bool first_pass) {
    // Opens the file again, so that the second pass also starts at the first record.
    statements(file_);
    // Counting from zero makes each pass end at 9 kept values, 5 of COM and 4 of REGD.
    kvsmvl().NSTMVAL = 0;  // the main program's reset before the pass
    // A failed ASSERT leaves just the lambda it stands in, so pass() goes on with the next call
    // and later failures may only follow from the first.
    const auto set = [&] { ASSERT_FALSE(kvst(first_pass).failed()) << terminal_text(); };
    const auto subset = [&](int32_t ssno) {
      ZXINC5& z = zxinc5();
      ZXINC6& m = zxinc6();
      Status st;
      KVNISS("kv", stmt_unit_, ssno, m.DSSMP, m.SSMP, z.MMNST, z.STNM, z.SSZ, z.ELAD,
             zxinc3().MMEL, zxinc3().STEL, 0, TextArrayView(), std::span<char>(), lfnord_, 1,
             names_unit_, first_pass, z.MMNSS, z.SSMPST, st);
      ASSERT_FALSE(st.failed()) << st << terminal_text();
    };
    // Reads a mapping by header; `domain` and `codomain` are set numbers from 1. Each name found
    // becomes its position in the codomain, so "sec" in TRAD_COMM gives 2.
    const auto read_mapping = [&](const char* name, const char* header, int32_t domain,
                                  int32_t codomain, std::vector<int32_t>& values) {
      const ZXINC5& z = zxinc5();
      const auto d = static_cast<std::size_t>(domain - 1);
      const auto c = static_cast<std::size_t>(codomain - 1);
      // One value for each domain element. The size comes from the set table, so the domain set
      // must have been read before.
      values.assign(static_cast<std::size_t>(z.SSZ[d]), 0);
      const std::array<int32_t, 6> ones{1, 1, 1, 1, 1, 1};
      Status st;
      KVRMPE(3, header, z.SSZ[d], z.SSZ[c], z.SSZ[d], pad(name, 12), std::string(z.STNM[d]),
             std::string(z.STNM[c]), static_cast<int32_t>(values.size()), values, 1,
             zxinc3().MMEL, zxinc3().STEL, z.ELAD[c], z.ELAD[d], 0, ones, pad("", 12), ' ',
             pad("", 12), zxinc6().DSSMP, zxinc6().SSMP, z.MMNSS, z.SSMPST, z.SSIOS, names_unit_,
             lfnord_, 1, 0, TextArrayView(), std::span<char>(), st);
      ASSERT_FALSE(st.failed()) << st << terminal_text();
    };
    const auto check_and_keep = [&](const char* name, int32_t csno, int32_t domain,
                                    int32_t codomain, const std::vector<int32_t>& values) {
      const ZXINC5& z = zxinc5();
      const auto c = static_cast<std::size_t>(codomain - 1);
      Status st;
      // This call takes the entry before the codomain's first name (ELAD - 1), whereas KVRMPE
      // above takes the first entry itself.
      KVCHMR(true, pad(name, 12), domain, codomain, z.MMNST, z.SSZ, values, 1, '?',
             std::string(z.STNM[static_cast<std::size_t>(domain - 1)]), std::string(z.STNM[c]),
             zxinc3().MMEL, zxinc3().STEL, z.ELAD[c] - 1, st);
      ASSERT_FALSE(st.failed()) << st;
      // Has to come before KVRSMV, which gets the values through the fake coefficient service;
      // without this entry the service answers "E-No such coefficient".
      test::fake_values().ints[csno] = values;  // the mapping's coefficient
      KVRSMV(csno, domain, z.MMNST, z.SSZ, 14, smvlst_, st);
      ASSERT_FALSE(st.failed()) << st;
    };

    set();
    set();
    set();
    // MARG is set 3 and has just been passed, as the records have it; NMRG's subset likewise waits
    // for set 4.
    subset(1);
    set();
    subset(2);
    // Sets 5 to 8 must be done before the mappings, which use their sizes and names.
    for (int k = 0; k < 4; ++k) set();
    read_mapping("COM", "DCOM", 6, 8, com_);
    read_mapping("REGD", "DREG", 5, 7, regd_);
    // COM is kept before REGD, and this order decides where their values start.
    check_and_keep("COM", 1, 6, 8, com_);
    check_and_keep("REGD", 2, 5, 7, regd_);
  }

  // The lines of the transcript that the set statements write.
  std::vector<std::string> transcript() const {
    // Leading blanks are dropped and the start of the line compared. Subset lines begin with the
    // name of the set, so their phrase is looked for anywhere in the line.
    std::vector<std::string> out;
    for (const std::string& line : terminal_lines()) {
      const std::size_t at = line.find_first_not_of(' ');
      if (at == std::string::npos) continue;
      const std::string t = line.substr(at);
      if (t.rfind("Set '", 0) == 0 || t.rfind("[Set has size", 0) == 0 ||
          t.find("as a subset of") != std::string::npos ||
          t.rfind("Reading the values of set mapping", 0) == 0)
        out.push_back(t);
    }
    return out;
  }

  RecordFile file_;
  std::vector<int32_t> com_, regd_;
  // Indexed by coefficient number - 1; -1 marks a coefficient without kept values.
  std::vector<int32_t> smvlst_ = std::vector<int32_t>(14, -1);
};

TEST_F(ModelPassTest, PreliminaryPassThenPassOne) {
  kvprei().wanted = true;
  kvprei().running = true;
  pass(false);

  // A reference, so the checks after the second pass see the table as it is then.
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.SSZ, (std::vector<int32_t>{3, 8, 4, 4, 4, 5, 2, 3}));
  // The bounds shrink to the sizes found, as from 10 to 4 for DREG.
  EXPECT_EQ(z.SZUB, z.SSZ);
  // The sets read from headers follow the 19 names already placed: 20, then 20 + 4, 24 + 5 and 29
  // + 2. The last ends at entry 33, which is the count checked next.
  EXPECT_EQ(z.ELAD, (std::vector<int32_t>{1, 4, 12, 16, 20, 24, 29, 31}));
  EXPECT_EQ(kvtpei().NEL, 33);
  EXPECT_EQ(names(5), (std::vector<std::string>{"nsw", "vic", "qld", "wa"}));
  EXPECT_EQ(names(8), (std::vector<std::string>{"prim", "sec", "tert"}));
  EXPECT_EQ(names(2)[7], "c8");
  // Positions in COMM: c2, c4, c6, c8 for MARG, then c1, c3, c5, c7 for NMRG.
  EXPECT_EQ(test::values(zxinc6().SSMP), (std::vector<int32_t>{2, 4, 6, 8, 1, 3, 5, 7}));
  // From prim, PRIM, sec, tert, tert: the two spellings of the first name give the same element.
  EXPECT_EQ(com_, (std::vector<int32_t>{1, 1, 2, 3, 3}));
  EXPECT_EQ(regd_, (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(smvlst_[0], 1);
  // COM's 5 values start at 1, so REGD's start at 6.
  EXPECT_EQ(smvlst_[1], 6);
  EXPECT_EQ(std::vector<int32_t>(kvsmvl().STMVAL.begin(), kvsmvl().STMVAL.begin() + 9),
            (std::vector<int32_t>{1, 1, 2, 3, 3, 1, 1, 2, 2}));
  const std::vector<std::string> expected = {
      "Set 'SRC'",        "[Set has size 3.]", "Set 'COMM'",       "[Set has size 8.]",
      "Set 'MARG'",       "[Set has size 4.]", "'MARG' as a subset of 'COMM'",
      "Set 'NMRG'",       "[Set has size 4.]", "'NMRG' as a subset of 'COMM'",
      "Set 'DREG'",       "[Set has size 4.]", "Set 'DTRAD_COMM'", "[Set has size 5.]",
      "Set 'REG'",        "[Set has size 2.]", "Set 'TRAD_COMM'",  "[Set has size 3.]",
      "Reading the values of set mapping 'COM'", "Reading the values of set mapping 'REGD'"};
  EXPECT_EQ(transcript(), expected) << terminal_text();

  // Pass 1 after the preliminary pass: the set and subset statements only
  // consume their records; the mappings are read, checked and kept again.
  clear_terminal();
  kvprei().running = false;
  kvprei().done = true;
  // A copy, because the second pass works on the same map and is compared with it.
  const std::vector<int32_t> ssmp = test::values(zxinc6().SSMP);
  pass(true);
  EXPECT_EQ(transcript(), (std::vector<std::string>{"Reading the values of set mapping 'COM'",
                                                    "Reading the values of set mapping 'REGD'"}));
  EXPECT_EQ(z.ELAD, (std::vector<int32_t>{1, 4, 12, 16, 20, 24, 29, 31}));
  // Still 33: had pass 1 placed the names again, the count and the first entries would have moved.
  EXPECT_EQ(kvtpei().NEL, 33);
  EXPECT_EQ(test::values(zxinc6().SSMP), ssmp);
  EXPECT_EQ(smvlst_[1], 6);
  EXPECT_EQ(kvsmvl().NSTMVAL, 9);
}

}  // namespace
}  // namespace morvick
