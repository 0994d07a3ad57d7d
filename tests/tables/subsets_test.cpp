// Subset chains, intertemporal and complement declarations, subset maps by
// names and by numbers, and the store of kept set-mapping values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/matrices.h"
#include "runenv/allocation.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/stores.h"
#include "tables/subsets.h"
#include "tests/datafiles/array_files.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/tables/set_fixtures.h"
#include "tools/records/statement_records.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// A blank status comes out as a single space and not as an empty string, which is why the tables
// below turn an empty expected status into " ".
std::string subset_text(const Status& st) { return std::string(st.significant()); }
bool internal_error() { return qxbas1().internal_error != 0; }

// ---- Chains -------------------------------------------------------------

struct Declarations {
  // Two parallel lists: entry k says that set small[k] is declared a subset of set big[k]. Sets
  // are numbered from 1, and a 0 in big stands for a declaration without a big set. Chains name
  // declarations by their place here, also counted from 1.
  std::vector<int32_t> small, big;
};

class SubsetChainTest : public TablesTest {
 protected:
  // The level starts at -1 so that it cannot be mistaken for level 0, which is a real result: a
  // set found to be a subset of itself.
  struct Found {
    bool found = false;
    int32_t level = -1;
    std::vector<int32_t> chain;
    Status st;
  };
  // Runs one search from set a up to set b. With honour set, post-simulation declarations are left
  // out of the walk; size is the number of chain levels there is room for.
  static Found search(const Declarations& d, int32_t a, int32_t b, bool honour = false,
                      int32_t size = 10) {
    Found out;
    // The chain is placed two entries into the array, matching the offset 2 passed to KRSMIS and
    // used when the result is copied out. A nonzero offset shows that the search respects it.
    std::vector<int32_t> chain(static_cast<std::size_t>(size) + 2, 0);
    KRSMIS(a, b, honour, static_cast<int32_t>(d.small.size()), d.small, d.big, out.found,
           out.level, size, "CHAIN", 2, chain, out.st);
    if (out.found)
      out.chain.assign(chain.begin() + 2, chain.begin() + 2 + out.level);
    return out;
  }
  // The post-simulation letters the walk asks for, from a table of the test.
  static std::vector<char>& letters() {
    // Static, so that the hook installed by use_letters can reach the table without capturing
    // anything.
    static std::vector<char> l;
    return l;
  }
  // Replaces the lookup of post-simulation letters by the test's table. The walk asks by
  // declaration number from 1, and the index is not checked, so the list needs a letter for each
  // declaration that is asked about.
  static void use_letters(const std::vector<char>& l) {
    letters() = l;
    subset_services().postsim_letter = [](int32_t d, char& letter, Status&) {
      letter = letters()[static_cast<std::size_t>(d - 1)];
    };
  }
};

// Equal sets count as found with level 0 even when there are no declarations, so callers must
// accept an empty chain as success.
TEST_F(SubsetChainTest, ASetIsASubsetOfItselfWithoutAChain) {
  const Found f = search({}, 4, 4);
  EXPECT_TRUE(f.found);
  EXPECT_EQ(f.level, 0);
}

// The search goes depth first in declaration order and does not return to a set already on the
// chain. The first chain that reaches the goal is reported, even if a later one would do as well.
TEST_F(SubsetChainTest, Searches) {
  struct Case {
    const char* what;
    Declarations d;
    int32_t a, b;
    bool found;
    // Declaration numbers in order from a up to b. For A in C (1), C in A (2), C in B (3), the way
    // from A to B is 1, 3.
    std::vector<int32_t> chain;
  };
  // Sets 1 A, 2 B, 3 C, 4 D.
  const std::vector<Case> cases = {
      {"no declarations", {}, 1, 2, false, {}},
      {"direct", {{1}, {2}}, 1, 2, true, {1}},
      {"A in C, C in A, C in B: through C, never back to A", {{1, 3, 3}, {3, 1, 2}}, 1, 2, true,
       {1, 3}},
      {"declarations without a big set are skipped", {{1, 1}, {0, 2}}, 1, 2, true, {2}},
      {"the first chain found in declaration order", {{1, 2, 1, 3}, {2, 4, 3, 4}}, 1, 4, true,
       {1, 2}},
      {"backtracking finds the later branch", {{1, 2, 1, 3}, {2, 3, 4, 1}}, 1, 4, true, {3}},
      {"no chain up to the set", {{1, 2}, {2, 3}}, 1, 4, false, {}},
      {"subset the other way is not a chain", {{2}, {1}}, 1, 2, false, {}},
  };
  // The backtracking row, traced: A goes to B by 1 and to C by 2, but 4 would lead back to A and
  // is refused. The walk drops 2 and 1 again and takes 3, straight from A to D, so the chain is
  // just 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Found f = search(c.d, c.a, c.b);
    EXPECT_TRUE(f.st.blank()) << f.st;
    EXPECT_EQ(f.found, c.found);
    // Without a chain there is no level or path to compare.
    if (c.found) {
      EXPECT_EQ(f.level, static_cast<int32_t>(c.chain.size()));
      EXPECT_EQ(f.chain, c.chain);
    }
  }
}

// Repeated steps give every cycle-free chain upward, depth first.
TEST_F(SubsetChainTest, StepsEnumerateTheChainsDepthFirst) {
  const Declarations d{{1, 2, 1}, {2, 3, 3}};  // A in B, B in C, A in C
  // The level and the chain array are the whole memory of the walk. They must be passed back
  // unchanged from one step to the next, and level 0 starts a new walk.
  std::vector<int32_t> chain(5, 0);
  int32_t level = 0;
  std::vector<std::vector<int32_t>> seen;
  // Three chains and one step that finds nothing are expected. The bound of 10 keeps a walk that
  // does not end from hanging the test.
  for (int k = 0; k < 10; ++k) {
    bool found = false;
    Status st;
    KRSMNS(1, level, false, 3, d.small, d.big, 5, "CHAIN", 0, chain, found, st);
    ASSERT_TRUE(st.blank()) << st;
    if (!found) break;
    seen.emplace_back(chain.begin(), chain.begin() + level);
  }
  // Each step first tries to go one declaration further up: 1, then 1 and 2. C has no big set, so
  // the walk backs up and continues with 3. When nothing is left the level is 0 again.
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{1}, {1, 2}, {3}}));
  EXPECT_EQ(level, 0);
}

// The direct way from A to B is a post-simulation declaration. With honour false it is used; with
// honour true it is passed over and the search takes the longer way through C, declarations 2 and
// 3.
TEST_F(SubsetChainTest, PostSimulationDeclarationsIgnoredWhenAsked) {
  const Declarations d{{1, 1, 3}, {2, 3, 2}};  // A in B (post-sim), A in C, C in B
  use_letters({'y', 'n', 'n'});
  EXPECT_EQ(search(d, 1, 2, false).chain, (std::vector<int32_t>{1}));
  EXPECT_EQ(search(d, 1, 2, true).chain, (std::vector<int32_t>{2, 3}));
}

TEST_F(SubsetChainTest, HonouringPostSimulationReadsTheSubsetTable) {
  // Without this the walk would not read SSPOSTSIM, which is what the test sets.
  test::install_program_hooks();  // the real letter lookup
  zxinc5().SSPOSTSIM = {'y'};
  EXPECT_FALSE(search({{1}, {2}}, 1, 2, true).found);
  zxinc5().SSPOSTSIM = {'n'};
  EXPECT_TRUE(search({{1}, {2}}, 1, 2, true).found);
  zxinc5().SSPOSTSIM = {'x'};
  // Only 'y' and 'n' are accepted in this test; the 'x' is reported as an internal error rather
  // than being read as one of the two.
  const Found f = search({{1}, {2}}, 1, 2, true);
  EXPECT_EQ(subset_text(f.st), "E-Invalid value for SSPOSTSIM");
  EXPECT_TRUE(internal_error());
}

// Too little room for the chain is an internal error, while a negative starting level is an
// ordinary one.
TEST_F(SubsetChainTest, RoomAndLevelChecks) {
  const Declarations d{{1, 3}, {3, 2}};
  const Found f = search(d, 1, 2, false, 1);  // room for one level, two needed
  EXPECT_EQ(subset_text(f.st), "E-Parameter value problem");
  EXPECT_TRUE(internal_error());

  // Clears the internal error left by the first half, since the second half expects none.
  fresh();
  std::vector<int32_t> chain(4, 0);
  int32_t level = -1;
  bool found = true;
  Status st;
  KRSMNS(1, level, false, 2, d.small, d.big, 4, "CHAIN", 0, chain, found, st);
  EXPECT_EQ(subset_text(st), "E-CURLEV must not be negative");
  EXPECT_FALSE(internal_error());
}

// ---- Declarations read from the statement file ---------------------------

class SubsetDeclarationTest : public TablesTest {
 protected:
  // Prepares the sets and room for three declarations. The tests act on number 2, so an offset
  // written to the wrong declaration would not reach the entry they look at.
  void SetUp() override {
    TablesTest::SetUp();
    // Intertemporal sets 1 YEARS (from 1, 10 elements), 2 SOME (from 3, 4),
    // 3 EARLY (from 0, 2), 4 LATE (from 8, 5); named sets 5 COM, 6 SUB.
    test::load_sets({{"YEARS", std::vector<std::string>(10, "")},
                     {"SOME", std::vector<std::string>(4, "")},
                     {"EARLY", std::vector<std::string>(2, "")},
                     {"LATE", std::vector<std::string>(5, "")},
                     {"COM", {"agr", "min", "man", "ser"}},
                     {"SUB", {"MAN", "ser"}}});
    ZXINC5& z = zxinc5();
    // The first element of each intertemporal set. With the set sizes this gives the ranges 1 to
    // 10, 3 to 6, 0 to 1 and 8 to 12, from which the offsets in the tests follow.
    z.STIST[0] = 1;
    z.STIST[1] = 3;
    z.STIST[2] = 0;
    z.STIST[3] = 8;
    Status st;
    ZXINC5_ALLSS('p', 3, st);
    z.NUMSS = 3;
    kvprei().wanted = false;  // no preliminary pass: declarations act on the first pass
  }

  std::filesystem::path file() { return temp_dir() / "statements.axs"; }

  // Writes the records to a file, opens it and has KVISS read one declaration from it. With
  // next_unit the unit is left open so the caller can see where reading stopped, and the caller
  // must then close it.
  Status run_kviss(const test::RecordFile& f, std::string_view caller = "kv", int32_t ssno = 2,
                   bool first_pass = true, int32_t* next_unit = nullptr) {
    f.save(file());
    const int32_t unit = test::open_records(file());
    EXPECT_NE(unit, 0);
    ZXINC5& z = zxinc5();
    Status st;
    if (over_view_)
      KVISS(caller, unit, ssno, z.SSIOS, model_set_view(), first_pass, st);
    else
      KVISS(caller, unit, ssno, z.SSIOS, z.SSZ, z.STIST, z.ELAD, zxinc3().MMEL, zxinc3().STEL,
            first_pass, st);
    if (next_unit != nullptr) {
      *next_unit = unit;
    } else {
      test::close_records(unit);
    }
    return st;
  }

  // KVISS over the set-table view, as the run calls it, rather than with
  // the columns.
  bool over_view_ = false;

  // Builds a record that agrees with the set table, names included, and with the default
  // declaration number 2. Tests change single fields to make it disagree.
  static test::IntertemporalSubsetRecord record(int32_t small, int32_t big, char kind) {
    test::IntertemporalSubsetRecord r;
    r.SSNO = 2;
    r.small = small;
    r.big = big;
    r.element_kind = kind;
    r.small_name = std::string(zxinc5().STNM[static_cast<std::size_t>(small - 1)]);
    r.big_name = std::string(zxinc5().STNM[static_cast<std::size_t>(big - 1)]);
    return r;
  }
};

// The offset is what must be added to a position in the small set to get the position in the big
// one. SOME starts at 3 and YEARS at 1, which gives 2; for named sets, 'MAN' is found as the third
// element of COM, again 2.
TEST_F(SubsetDeclarationTest, IntertemporalOffsets) {
  struct Case {
    const char* what;
    int32_t small, big;
    char kind;
    // When a range does not fit, the offset is still recorded: -1 for 0 against 1, and 7 for 8
    // against 1, where LATE would end at position 12 of 10. A missing element or an unknown kind
    // leaves the entry as it was.
    int32_t offset;
    const char* status;
    const char* line;
    bool internal;
  };
  const std::vector<Case> cases = {
      {"numbered, inside", 2, 1, 'i', 2, "", " 'SOME' as a subset of 'YEARS'", false},
      {"starts before", 3, 1, 'i', -1, "E-Not a subset",
       "  The first element of 'EARLY' is not in 'YEARS'.", false},
      {"ends after", 4, 1, 'i', 7, "E-Not a subset",
       "  The last element of 'LATE' is not in 'YEARS'.", false},
      {"named, found without case", 6, 5, 'f', 2, "", " 'SUB' as a subset of 'COM'", false},
      {"named with '='", 6, 5, '=', 2, "", " 'SUB' as a subset of 'COM'", false},
      {"named, first element missing", 5, 6, 'f', -9653, "E-Element not found", "", true},
      {"unknown kind", 2, 1, 'q', -9653, "E-Unexpected ELST:q", "", true},
  };
  for (const Case& c : cases) {
    // Both forms of KVISS, over the columns and over the view, must agree in status, offset and
    // messages.
    for (const bool over_view : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (over_view ? ", over the view" : ""));
      over_view_ = over_view;
      // Preset to a number that no offset in the table equals, so that an entry left alone can be
      // told from one that was written.
      zxinc5().SSIOS[1] = -9653;
      qxbas1().internal_error = 0;
      clear_terminal();
      test::RecordFile f;
      f.marker("SS02", "ss").intertemporal(record(c.small, c.big, c.kind));
      const Status st = run_kviss(f);
      EXPECT_EQ(subset_text(st), *c.status ? c.status : " ");
      EXPECT_EQ(zxinc5().SSIOS[1], c.offset);
      EXPECT_EQ(internal_error(), c.internal);
      if (*c.line) {
        EXPECT_TRUE(test::has_line(terminal_lines(), c.line)) << terminal_text();
      }
      if (!st.blank()) {
        EXPECT_TRUE(traced("KVISS"));
      }
    }
  }
}

// Caller "kv" expects a marker with lower-case "ss" ahead of the record, while "zx" reads the
// record straight away. Bad contents of the file are ordinary errors; an unknown caller is an
// internal one.
TEST_F(SubsetDeclarationTest, RecordsAndCallers) {
  struct Case {
    const char* what;
    test::RecordFile file;
    std::string caller;
    int32_t ssno;
    const char* status;
    bool internal;
  };
  test::IntertemporalSubsetRecord ok = record(2, 1, 'i');
  test::IntertemporalSubsetRecord other = ok;
  // The record carries number 3 while the call asks for declaration 2.
  other.SSNO = 3;
  const std::vector<Case> cases = {
      {"zx: no marker", test::RecordFile().intertemporal(ok), "zx", 2, "", false},
      {"marker of a set", test::RecordFile().marker("SS02", "st").intertemporal(ok), "kv", 2,
       "E-Expected SS", false},
      {"marker in capitals", test::RecordFile().marker("SS02", "SS").intertemporal(ok), "kv", 2,
       "E-Expected SS", false},
      {"another caller", test::RecordFile().marker("SS02", "ss").intertemporal(ok), "ab", 2,
       "E-Unexpected CALLER", true},
      // A number off the statement file: the file is damaged, not the program.
      {"another declaration", test::RecordFile().marker("SS02", "ss").intertemporal(other), "kv",
       2, "E-N1 unexpected value", false},
      {"end of file", test::RecordFile().marker("SS02", "ss"), "kv", 2,
       "E--END OF FILE DURING READ", false},
      {"record too short", test::RecordFile().marker("SS02", "ss").record("SS02abcd"), "kv", 2,
       "E--READ ERROR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sets and declarations stay loaded from row to row, so the flag and the terminal have to
    // be cleared by hand.
    qxbas1().internal_error = 0;
    clear_terminal();
    const Status st = run_kviss(c.file, c.caller, c.ssno);
    EXPECT_EQ(subset_text(st), *c.status ? c.status : " ");
    EXPECT_EQ(internal_error(), c.internal);
  }
  // Belongs to the last row, the record that is too short, because each row clears the terminal
  // before it runs.
  EXPECT_TRUE(test::has_line(terminal_lines(), "   **STOP since error during read from unit number 51."))
      << terminal_text();
}

// A declaration not built on this pass still consumes its records.
TEST_F(SubsetDeclarationTest, DeclarationsActOnTheirPassOnly) {
  struct Case {
    const char* what;
    char postsim;
    // An ordinary declaration acts on the preliminary pass when one is wanted, and otherwise on
    // the first pass. A post-simulation one acts on pass 2 of the post-simulation part and is
    // passed over on the first pass.
    bool first_pass, prelim_wanted, prelim, postsim2;
    bool acts;
  };
  const std::vector<Case> cases = {
      {"first pass of a run without preliminary pass", 'n', true, false, false, false, true},
      {"later pass", 'n', false, false, false, false, false},
      {"preliminary pass", 'n', false, true, true, false, true},
      {"first pass after the preliminary one", 'n', true, true, false, false, false},
      {"post-simulation, pass 2", 'y', false, false, false, true, true},
      {"post-simulation, first pass", 'y', true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvprei().wanted = c.prelim_wanted;
    kvprei().running = c.prelim;
    kvpostsim1().pass2 = c.postsim2;
    zxinc5().SSIOS[1] = -9653;
    test::IntertemporalSubsetRecord r = record(2, 1, 'i');
    r.postsim = c.postsim;
    test::RecordFile f;
    // A second marker follows the declaration. Reading it afterwards proves that all records of
    // the declaration were consumed, whether or not it acted.
    f.marker("SS02", "ss").intertemporal(r).marker("NEXT", "st");
    int32_t unit = 0;
    const Status st = run_kviss(f, "kv", 2, c.first_pass, &unit);
    EXPECT_TRUE(st.blank()) << st;
    // SOME starts at 3 and YEARS at 1, so a declaration that acts stores 2; otherwise the preset
    // number stays.
    EXPECT_EQ(zxinc5().SSIOS[1], c.acts ? 2 : -9653);
    char tag[4], kind[2];
    EXPECT_EQ(io::read_record(unit, {io::bytes_into(tag), io::bytes_into(kind)}), 0);
    // The four characters have no terminating zero, so the length must be given.
    EXPECT_EQ(std::string(tag, 4), "NEXT");
    // run_kviss was given a place for the unit and so left the closing to this test.
    test::close_records(unit);
  }
}

// Complement declarations: the elements of I1 that are not in I2.
class ComplementTest : public TablesTest {
 protected:
  // Sets 1 ALL (5), 2 TWO (2), 3 REST (3), 4 MID (3), 5 LOW (1), 6 REST2 (4).
  // Declarations: 1 TWO in ALL (positions 2, 4); 2 REST in ALL (map to
  // build); 3 MID in ALL (1, 2, 4); 4 LOW in MID (3); 5 REST2 in ALL.
  void SetUp() override {
    // The maps of all five declarations lie one after another in SSMP. The two that are
    // complements start as zeros, so the tests can see which positions were written.
    TablesTest::SetUp();
    test::load_sets({{"ALL", std::vector<std::string>(5, "")},
                     {"TWO", std::vector<std::string>(2, "")},
                     {"REST", std::vector<std::string>(3, "")},
                     {"MID", std::vector<std::string>(3, "")},
                     {"LOW", std::vector<std::string>(1, "")},
                     {"REST2", std::vector<std::string>(4, "")}});
    Status st;
    ZXINC5_ALLSS('p', 5, st);
    ZXINC6_ALLSSM('p', 20, st);
    ASSERT_FALSE(st.failed()) << st;
    ZXINC5& z = zxinc5();
    z.NUMSS = 5;
    // Where each declaration's map starts in SSMP, counted from 1: TWO at 1, REST at 3, MID at 6,
    // LOW at 9 and REST2 at 10. The starts must match the set sizes, or the maps would overlap.
    z.SSMPST = {1, 3, 6, 9, 10, 0};
    // In order: 2, 4 for TWO; three zeros for REST; 1, 2, 4 for MID; 3 for LOW; then zeros for
    // REST2.
    const std::vector<int32_t> maps = {2, 4, 0, 0, 0, 1, 2, 4, 3, 0, 0, 0, 0, 0};
    std::copy(maps.begin(), maps.end(), zxinc6().SSMP.begin());
  }

  // Saves one complement record, lets KVSSC read it and closes the unit. ssno is the declaration
  // to build and small the number of its small set; they have to belong together for the map to
  // fit its place.
  Status run(const test::ComplementSubsetRecord& r, int32_t ssno, int32_t small,
             bool first_pass = true) {
    test::RecordFile f;
    f.marker("SS03", "ss").complement(r);
    f.save(temp_dir() / "c.axs");
    const int32_t unit = test::open_records(temp_dir() / "c.axs");
    Status st;
    if (over_view_)
      KVSSC("kv", unit, first_pass, ssno, model_set_view(), small, zxinc6().DSSMP, "DSSMP",
            zxinc6().SSMP, st);
    else
      KVSSC("kv", unit, first_pass, ssno, zxinc5().SSMPST, small, zxinc5().SSZ, zxinc6().DSSMP,
            "DSSMP", zxinc6().SSMP, st);
    test::close_records(unit);
    // Checked here so that the failing cases are covered as well as the good ones.
    EXPECT_FALSE(qxiwk().allocated) << "the work array is freed on every way out";
    return st;
  }
  // KVSSC over the set-table view, as the run calls it, rather than with
  // the columns.
  bool over_view_ = false;

  // Returns n entries of SSMP. The first is counted from 1, as in SSMPST, hence the subtraction.
  static std::vector<int32_t> map(int32_t first, int32_t n) {
    const auto& s = zxinc6().SSMP;
    return {s.begin() + first - 1, s.begin() + first - 1 + n};
  }
  // The chain leads from I2 up to I1 by declaration numbers. The names stay REST and ALL for each
  // record, even where a test builds REST2 and still expects a blank status.
  static test::ComplementSubsetRecord record(int32_t i1, int32_t i2, std::vector<int32_t> chain) {
    test::ComplementSubsetRecord r;
    r.I1 = i1;
    r.I2 = i2;
    r.chain = std::move(chain);
    r.small_name = "REST";
    r.big_name = "ALL";
    return r;
  }
};

TEST_F(ComplementTest, MapListsThePositionsNotReached) {
  // Declaration 1 maps TWO to positions 2 and 4 of ALL. The five positions without these are 1, 3
  // and 5, written from entry 3 on, where the map of declaration 2 starts.
  const Status st = run(record(1, 2, {1}), 2, 3);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(map(3, 3), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_TRUE(test::has_line(terminal_lines(), " 'REST' as a subset of 'ALL'"));
}

TEST_F(ComplementTest, ChainOfTwoDeclarations) {
  // LOW -> MID position 3 -> ALL position 4.
  const Status st = run(record(1, 5, {4, 3}), 5, 6);
  EXPECT_TRUE(st.blank()) << st;
  // Position 4 is the only one reached, so the other four are listed in rising order in the
  // entries from 10 on.
  EXPECT_EQ(map(10, 4), (std::vector<int32_t>{1, 2, 3, 5}));
}

// Repeats the two builds above through the other form of KVSSC, which takes the starts and sizes
// from the view instead of separate columns.
TEST_F(ComplementTest, OverTheSetTableView) {
  over_view_ = true;
  Status st = run(record(1, 2, {1}), 2, 3);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(map(3, 3), (std::vector<int32_t>{1, 3, 5}));
  st = run(record(1, 5, {4, 3}), 5, 6);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(map(10, 4), (std::vector<int32_t>{1, 2, 3, 5}));
}

TEST_F(ComplementTest, NotOnThisPass) {
  kvprei().wanted = true;  // a preliminary pass is done, and this is not it
  const Status st = run(record(1, 2, {1}), 2, 3);
  EXPECT_TRUE(st.blank()) << st;
  // The call itself says first pass, but with a preliminary pass wanted and not running the
  // declaration does not act: the map keeps its zeros and no line is shown.
  EXPECT_EQ(map(3, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(ComplementTest, WorkSpaceThatCannotBeHadIsReported) {
  allocation_limit().fail_above_bytes = 7;  // the chain's one entry, not its 64-bit starts
  const Status st = run(record(1, 2, {1}), 2, 3);
  EXPECT_EQ(subset_text(st), "E-Insufficient memory");
  EXPECT_TRUE(traced("KVSSC"));
  // The failure comes before a position is written. run() has also checked that the integer work
  // array was given back.
  EXPECT_EQ(map(3, 3), (std::vector<int32_t>{0, 0, 0}));
}

// Numbers from the record and the tables serve as indexes, so each has to be checked before use.
// These failures are internal errors, whereas most faults of the record itself in the KVISS tests
// are not.
TEST_F(ComplementTest, DamagedRecordsAndTables) {
  struct Case {
    const char* what;
    test::ComplementSubsetRecord r;
    int32_t ssno, small;
    // Damages the tables after they are set up and before the record is read.
    std::function<void()> spoil;
    const char* status;
  };
  // Overrides the chain length written to the record without changing the chain, so the count and
  // the entries disagree. Here the count is -1; in the next record it is 5 with one entry present.
  test::ComplementSubsetRecord negative = record(1, 2, {1});
  negative.override_nssmap = true;
  negative.nssmap_override = -1;
  test::ComplementSubsetRecord longer = record(1, 2, {1});
  longer.override_nssmap = true;
  longer.nssmap_override = 5;
  const std::vector<Case> cases = {
      {"negative chain length", negative, 2, 3, [] {}, "E-NSSMAP problem"},
      {"chain longer than the record", longer, 2, 3, [] {}, "E-NSSMAP problem"},
      {"chain entry not a declaration", record(1, 2, {9}), 2, 3, [] {}, "E-NSSMAP problem"},
      {"map not placed", record(1, 2, {1}), 2, 3, [] { zxinc5().SSMPST[1] = -9653; },
       "E-NSSMAP problem"},
      {"image outside I1", record(1, 2, {1}), 2, 3, [] { zxinc6().SSMP[1] = 7; },
       "E-NSSMAP problem"},
      {"map runs past DSSMP", record(1, 2, {1}), 2, 3, [] { zxinc5().SSMPST[1] = 19; },
       "E-Parameter value problem"},
      {"complement larger than the subset", record(1, 2, {1}), 2, 2, [] {},
       "E--TYPE: 1  POSITION: 100"},
  };
  for (const Case& c : cases) {
    for (const bool over_view : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (over_view ? ", over the view" : ""));
      // The tables are rebuilt for each run, because spoil() may have damaged them and the
      // previous run may have filled the map.
      fresh();
      SetUp();
      over_view_ = over_view;
      // For the row that runs past DSSMP, the map of three entries is moved to start at 19 and
      // would need entry 21 of 20. In the row with the bad image, TWO's second position becomes 7
      // although ALL has 5 elements.
      c.spoil();
      const Status st = run(c.r, c.ssno, c.small);
      EXPECT_EQ(subset_text(st), c.status);
      EXPECT_TRUE(internal_error());
      EXPECT_TRUE(traced("KVSSC"));
    }
  }
  // The subset of 2 elements got 2 of the 3 positions, no more.
  EXPECT_EQ(map(3, 3), (std::vector<int32_t>{1, 3, 0}));
}

// Sets large enough that the marks are looked at a word at a time: the
// positions not reached, in order, across and inside words, and no more of
// them than the subset holds.
TEST_F(ComplementTest, LargerSetsInOrder) {
  struct Case {
    const char* what;
    std::vector<int32_t> some;  // the map of SOME in ALL (45 elements)
    int32_t rest;               // the size of REST
  };
  std::vector<int32_t> even, most;
  // Takes out the 22 even positions, which leaves the 23 odd ones.
  for (int32_t p = 2; p <= 44; p += 2) even.push_back(p);
  // Positions 9 and 17 and the tail 41 to 45 stay unreached, 7 in all, with long fully reached
  // stretches between them.
  for (int32_t p = 1; p <= 40; ++p) {
    if (p != 9 && p != 17) most.push_back(p);
  }
  const std::vector<Case> cases = {
      {"every other one", even, 23},
      {"only the last one", {45}, 44},
      {"a few words apart and the tail", most, 7},
      {"more than the subset holds", {2}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // Calls the base setup and not the fixture's own, since this test loads sets of other sizes.
    TablesTest::SetUp();
    const auto n_some = static_cast<int32_t>(c.some.size());
    test::load_sets({{"ALL", std::vector<std::string>(45, "")},
                     {"SOME", std::vector<std::string>(c.some.size(), "")},
                     {"REST", std::vector<std::string>(static_cast<std::size_t>(c.rest), "")}});
    Status st;
    ZXINC5_ALLSS('p', 2, st);
    // Exactly enough room for the two maps, with REST's directly behind SOME's.
    ZXINC6_ALLSSM('p', n_some + c.rest, st);
    ASSERT_FALSE(st.failed()) << st;
    zxinc5().NUMSS = 2;
    zxinc5().SSMPST = {1, n_some + 1, 0};
    std::copy(c.some.begin(), c.some.end(), zxinc6().SSMP.begin());
    st = run(record(1, 2, {1}), 2, 3);
    std::vector<int32_t> want;
    // Works out the expected positions by a plain search, one at a time, independent of how KVSSC
    // goes through its marks.
    for (int32_t p = 1; p <= 45; ++p) {
      if (std::find(c.some.begin(), c.some.end(), p) == c.some.end()) want.push_back(p);
    }
    // Must be taken before the list is cut to the size of REST, or it would be true in each row.
    const bool fits = static_cast<int32_t>(want.size()) == c.rest;
    want.resize(static_cast<std::size_t>(c.rest));
    // When the complement is too large, the positions that fit are still written in order: with
    // only 2 reached and room for 10, these are 1 and 3 to 11. The status then reports the
    // overflow.
    EXPECT_EQ(map(n_some + 1, c.rest), want);
    if (fits) {
      EXPECT_TRUE(st.blank()) << st;
    } else {
      EXPECT_EQ(subset_text(st), "E--TYPE: 1  POSITION: 100");
    }
  }
}

// ---- Maps by names -----------------------------------------------------

class SubsetByNamesTest : public TablesTest {
 protected:
  // BIG holds 'Agric' and 'agric', which are the same name once case is ignored, so the tests can
  // tell the first match from a later one.
  void SetUp() override {
    TablesTest::SetUp();
    test::load_sets({{"BIG", {"Agric", "Mining", "agric", "Serv"}},
                     {"SMALL", {"mining", "AGRIC"}},
                     {"WRONG", {"mining", "steel"}},
                     {"S@STEEL", {"steel"}},
                     {"S@", {"steel"}},
                     {"BLANK", {""}}});
  }
  // Checks a set against BIG, set 1. dimmap is the room KVSSEL is told about and must not exceed
  // the length of map.
  static Status run(int32_t small, std::vector<int32_t>& map, int32_t dimmap = 2) {
    const ZXINC5& z = zxinc5();
    Status st;
    KVSSEL(small, 1, dimmap, map, zxinc3().MMEL, zxinc3().STEL, z.STNM, z.SSZ, z.ELAD, st);
    return st;
  }
};

TEST_F(SubsetByNamesTest, PositionsOfTheFirstMatchIgnoringCase) {
  std::vector<int32_t> map(2, 0);
  const Status st = run(2, map);
  EXPECT_TRUE(st.blank()) << st;
  // 'mining' is element 2 of BIG. 'AGRIC' matches elements 1 and 3, and the lower position is
  // taken.
  EXPECT_EQ(map, (std::vector<int32_t>{2, 1}));
}

TEST_F(SubsetByNamesTest, MissingElementIsExplained) {
  std::vector<int32_t> map(2, 0);
  const Status st = run(3, map);
  EXPECT_EQ(subset_text(st), "E-Subset declaration not satisfied");
  // A subset declaration that the data do not satisfy is the user's error, not an internal one.
  EXPECT_FALSE(internal_error());
  const std::vector<std::string> expected = {
      "  Must stop because set 'WRONG' is not",
      "   a subset of the set 'BIG'. This is because",
      "    element 'steel' of set 'WRONG' is not",
      "           an element of set 'BIG'.",
  };
  std::vector<std::string> got = test::nonblank(terminal_lines());
  // Just the first four lines are compared. If fewer were written, resize adds empty ones, and the
  // comparison fails without reading past the end.
  got.resize(4);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(terminal_text().find("Please note"), std::string::npos);
}

// The message gets a note when the set is named "S@" followed by more characters. Such a name
// quotes its single element, so the note can point to the quoted element in the input.
TEST_F(SubsetByNamesTest, SetMadeForAQuotedElementGetsTheNote) {
  std::vector<int32_t> map(2, 0);
  const Status st = run(4, map);
  EXPECT_EQ(subset_text(st), "E-Subset declaration not satisfied");
  const std::vector<std::string> lines = test::trimmed(terminal_lines());
  const auto at = std::find(lines.begin(), lines.end(),
                            "  Please note that the set 'S@STEEL' is probably a set");
  // Stops the test if the line is missing, since the next checks step forward from it.
  ASSERT_NE(at, lines.end()) << terminal_text();
  EXPECT_EQ(*(at + 1), "   introduced by KOVRA to handle the quoted element");
  EXPECT_EQ(*(at + 2), R"(   "steel" in a statement in your KOVRA Input file.)");
  // Finding the text at position 0 means the line begins with it; the rest of the line is left
  // open.
  EXPECT_EQ((at + 3)->rfind("   [See", 0), 0u) << terminal_text();

  // A name of two characters is not such a set.
  clear_terminal();
  // The declaration still fails, as 'steel' is not in BIG, but the message must come without the
  // note.
  run(5, map);
  EXPECT_EQ(terminal_text().find("Please note"), std::string::npos);
}

TEST_F(SubsetByNamesTest, SizeAndBlankNames) {
  std::vector<int32_t> map(2, 0);
  // SMALL has two elements, so room for one is refused as an ordinary error.
  EXPECT_EQ(subset_text(run(2, map, 1)), "E-DIMMAP is too small");
  EXPECT_FALSE(internal_error());
  EXPECT_EQ(subset_text(run(6, map)), "E-Subset declaration not satisfied");  // blank matches nothing
}

// ---- Maps by numbers on a data file ----------------------------------------

class SubsetByNumbersTest : public test::ArrayFileTest {
 protected:
  // Writes vectors that are good or wrong in a single respect, closes the file and opens it again
  // as an existing one for reading. Room is made for two logical files; the second gets no name
  // yet.
  void SetUp() override {
    ArrayFileTest::SetUp();
    const int32_t unit = fresh("numbers.har");
    Status st;
    // The two last numbers give the shape, so the same count of values can be stored as a column,
    // a row or a matrix.
    const auto put = [&](const char* h, std::vector<int32_t> v, int32_t rows, int32_t cols) {
      PUTIV(unit, h, v, static_cast<int32_t>(v.size()), 1, rows, cols, "Element numbers", st);
    };
    put("NUMS", {3, 1, 2}, 3, 1);
    put("ROWV", {1, 2, 3}, 1, 3);
    put("DUPS", {1, 1, 2}, 3, 1);
    put("REPT", {2, 3, 3, 2}, 4, 1);
    put("ZERO", {2, 0, 1}, 3, 1);
    put("MATR", {1, 2, 3, 4}, 2, 2);
    put("LONG", {1, 2, 3, 4}, 4, 1);
    ASSERT_FALSE(st.failed()) << st;
    close(unit);
    unit_ = open_old("numbers.har");
    Status fl;
    ZXINC5_ALLFL(2, fl);
  }
  void TearDown() override {
    // The unit opened in SetUp is closed before the base class cleans up.
    close(unit_);
    ArrayFileTest::TearDown();
  }
  // Reads n numbers, each expected between 1 and u. wanted is the logical file to read and
  // open_now the one on the unit; the defaults are equal, so no other file is opened.
  Status run(const char* header, int32_t n, int32_t u, std::vector<int32_t>& out,
             int32_t wanted = 1, int32_t open_now = 1) {
    ZXINC5& z = zxinc5();
    Status st;
    KVSSEN(wanted, open_now, 1, z.MMNFL, z.AFN, z.AFS, unit_, header, n, u,
           static_cast<int32_t>(out.size()), out, st);
    return st;
  }
  int32_t unit_ = 0;
};

// The numbers must form a vector, a row being as good as a column, and have the expected count,
// lie within 1 to u and differ from each other. A violation is an ordinary error, as the numbers
// come from a data file.
TEST_F(SubsetByNumbersTest, NumbersAreCheckedForShapeRangeAndDistinctness) {
  struct Case {
    const char* header;
    int32_t n, u;
    const char* status;
    // Lines that must appear on the terminal; other lines may be there too.
    std::vector<std::string> lines;
    std::vector<int32_t> numbers;
  };
  const std::vector<Case> cases = {
      {"NUMS", 3, 3, "", {}, {3, 1, 2}},
      {"ROWV", 3, 5, "", {}, {1, 2, 3}},
      {"DUPS", 3, 3, "E-Values not distinct",
       {"   At header 'DUPS' expected numbers to be distinct,but", "    found two equal to 1."},
       {}},
      {"REPT", 4, 4, "E-Values not distinct", {"    found two equal to 3."}, {}},
      {"ZERO", 3, 3, "E-Value out of range",
       {"   At header 'ZERO' expected numbers between one and 3", "     but one is equal to 0."},
       {}},
      {"MATR", 4, 4, "E-Matrix found when vector expected",
       {"   At header 'MATR' expected vector of 4 integers but",
        "    found a matrix of size 2 by 2."},
       {}},
      {"LONG", 3, 4, "E-Size mismatch", {"   At header 'LONG' expected 3 integers but found 4."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // In REPT, which holds 2, 3, 3, 2, the message names 3: going through the values, the second 3
    // is met before the second 2.
    clear_terminal();
    std::vector<int32_t> out(static_cast<std::size_t>(c.n), 0);
    const Status st = run(c.header, c.n, c.u, out);
    EXPECT_EQ(subset_text(st), *c.status ? c.status : " ");
    EXPECT_FALSE(internal_error());
    // MATR holds the four integers asked for and would pass on count alone; its 2 by 2 shape is
    // what gets it refused.
    for (const std::string& l : c.lines)
      EXPECT_TRUE(test::has_line(terminal_lines(), l)) << terminal_text();
    // The contents of out are left unchecked when the numbers are refused.
    if (!c.numbers.empty()) {
      EXPECT_EQ(out, c.numbers);
    }
  }
}

TEST_F(SubsetByNumbersTest, AnotherFileIsOpenedThroughTheLogicalFiles) {
  std::vector<int32_t> out(3, 0);
  // Logical file 2 has no name yet.
  EXPECT_EQ(subset_text(run("NUMS", 3, 3, out, 2, 1)), "E-AFN problem");
  EXPECT_TRUE(internal_error());
  EXPECT_TRUE(test::has_line(terminal_lines(), "  [AFN(2,1) is blank.]")) << terminal_text();

  // Named, it replaces file 1 on the unit.
  qxbas1().internal_error = 0;
  QXSEFO(false);
  QXSECI(false);
  QXSCLF(true, true);
  QXSTLF(true);
  const int32_t unit = fresh("other.har");
  Status st;
  // The same header as in the first file but in another order, so reading from the wrong file
  // would show.
  const std::vector<int32_t> values{2, 3, 1};
  PUTIV(unit, "NUMS", values, 3, 1, 3, 1, "Element numbers", st);
  ASSERT_FALSE(st.failed()) << st;
  close(unit);
  ZXINC5& z = zxinc5();
  // The names are indexed from 0, so this is logical file 2.
  z.AFN.assign(1, path("other.har").string());
  // Both letters are set alike beforehand, so that the change on each side can be seen: file 1
  // ends with 'k' and file 2 with 'r'.
  z.AFS[0] = z.AFS[1] = 'n';
  EXPECT_EQ(subset_text(run("NUMS", 3, 3, out, 2, 1)), " ");
  EXPECT_EQ(out, values);
  EXPECT_EQ(z.AFS[0], 'k');
  EXPECT_EQ(z.AFS[1], 'r');
}

// ---- Kept set-mapping values -------------------------------------------

class MappingValuesTest : public TablesTest {};

// Growth carries over the first NSTMVAL entries and no others, so a caller has to keep that count
// up to date before asking for more room.
TEST_F(MappingValuesTest, GrowKeepingTheEntriesInUse) {
  Status st;
  KVSMVL_ALLSMV('p', 100, st);
  ASSERT_FALSE(st.failed()) << st;
  KVSMVL& m = kvsmvl();
  EXPECT_EQ(m.DSTMVAL, 100);
  EXPECT_EQ(m.STMVAL.size(), 100u);
  m.STMVAL[0] = 7;
  m.STMVAL[1] = 8;
  m.STMVAL[2] = 9;
  m.STMVAL[3] = 10;  // beyond the entries in use
  m.NSTMVAL = 3;
  // For this store 'd' means at least this long: a length at or below the present one changes
  // nothing, not even the entries beyond those in use.
  for (const int32_t n : {50, 100}) {
    KVSMVL_ALLSMV('d', n, st);
    EXPECT_EQ(m.DSTMVAL, 100);
    EXPECT_EQ(m.STMVAL[3], 10);
  }
  // An unknown letter is passed over without an error or a change, unlike in the allocators that
  // report an unexpected action.
  KVSMVL_ALLSMV('x', 500, st);
  EXPECT_EQ(m.DSTMVAL, 100);
  KVSMVL_ALLSMV('d', 200, st);
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(m.DSTMVAL, 200);
  EXPECT_EQ(m.STMVAL.size(), 200u);
  // Three entries are in use and survive. The fourth held 10 but was beyond the count, so it comes
  // back as zero, like the rest of the added room.
  EXPECT_EQ(std::vector<int32_t>(m.STMVAL.begin(), m.STMVAL.begin() + 4),
            (std::vector<int32_t>{7, 8, 9, 0}));
  // 'p' is for the first allocation and is refused once the store exists, even for a shorter
  // length.
  KVSMVL_ALLSMV('p', 10, st);
  EXPECT_EQ(subset_text(st), "E-Trying to allocate something already allocated");
}

TEST_F(MappingValuesTest, FailedGrowthKeepsTheStore) {
  Status st;
  KVSMVL_ALLSMV('p', 4, st);
  kvsmvl().NSTMVAL = 1;
  kvsmvl().STMVAL[0] = 5;
  // Set after the first allocation; a request for 1000 entries of 32 bits takes 4000 bytes and
  // fails.
  allocation_limit().fail_above_bytes = 64;
  KVSMVL_ALLSMV('d', 1000, st);
  EXPECT_EQ(subset_text(st), "E-Insufficient memory");
  // The old store must still be in place after the failure, with its recorded length and its
  // contents.
  EXPECT_EQ(kvsmvl().DSTMVAL, 4);
  EXPECT_EQ(kvsmvl().STMVAL[0], 5);
}

}  // namespace
}  // namespace morvick
