// Ranked sets, the names of set products, the look-ahead at a set record,
// and the case-folded name index they and the subset maps use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/set_statement_helpers.h"
#include "tools/records/statement_records.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// Turns the significant part of a status into a string, so that a failed comparison prints the two
// texts.
std::string text(const Status& st) { return std::string(st.significant()); }

// Reads n names starting at entry `first`, counted from 1 as the routines under test count, hence
// the -1. For example first 4 and n 3 read indices 3 to 5.
std::vector<std::string> entries(const TextArray& a, std::size_t first, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < n; ++k) out.emplace_back(sig(a[first - 1 + k]));
  return out;
}

// Builds an element store of names 12 characters wide, the given names first and `spare`
// unassigned entries after them. The tests let the routines write their results into those spare
// entries, so `spare` sets how much room a result has.
TextArray store(const std::vector<std::string>& names, std::size_t spare) {
  TextArray a(names.size() + spare, 12);
  for (std::size_t k = 0; k < names.size(); ++k) a.assign(k, names[k]);
  return a;
}

// ---- Ranked sets ---------------------------------------------------------

TEST_F(TablesTest, RankedNamesFollowTheValues) {
  // The smallest value is the second, so ascending order gives e2, e1, e3 and descending order e3,
  // e1, e2.
  const std::vector<float> values = {2.0f, 1.0f, 3.0f};
  for (const bool descending : {false, true}) {
    TextArray stel = store({"e1", "e2", "e3"}, 3);
    Status st;
    // Three names are read from entry 1 on and the ranked names written from entry 4 on, which are
    // exactly the three spare entries.
    KVSTRNK(3, descending, 1, 4, stel, values, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ(entries(stel, 4, 3), descending ? (std::vector<std::string>{"e3", "e1", "e2"})
                                              : (std::vector<std::string>{"e2", "e1", "e3"}));
    // The source set keeps its own order; ranking makes a second list and does not sort in place.
    EXPECT_EQ(entries(stel, 1, 3), (std::vector<std::string>{"e1", "e2", "e3"}));
  }
}

TEST_F(TablesTest, RankedNamesMayOverlapTheirSource) {
  // Falling values with an ascending rank reverse the names. A plain front-to-back copy would fail
  // here: writing "d" into entry 3 destroys "c" before it is read for entry 4. The expected d, c,
  // b, a therefore needs the source names held aside first.
  const std::vector<float> values = {4.0f, 3.0f, 2.0f, 1.0f};
  TextArray stel = store({"a", "b", "c", "d", "", ""}, 0);
  Status st;
  KVSTRNK(4, false, 1, 3, stel, values, st);  // entries 3-6 overlap 1-4
  ASSERT_FALSE(st.failed()) << st;
  EXPECT_EQ(entries(stel, 3, 4), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(TablesTest, RankedNamesMustFitTheStore) {
  const std::vector<float> values = {1.0f, 2.0f};
  // The store has three entries, but two names from entry 3 on need entries 3 and 4, so the call
  // must be refused.
  TextArray stel = store({"a", "b"}, 1);
  Status st;
  KVSTRNK(2, false, 1, 3, stel, values, st);
  EXPECT_EQ(text(st), "E-Parameter value problem");
  EXPECT_TRUE(traced("KVSTRNK"));
}

// ---- Product names ---------------------------------------------------------

struct ProductCase {
  // Label that SCOPED_TRACE adds to a failure, to tell which row of the table it came from.
  const char* what;
  std::string first_name, second_name;
  std::vector<std::string> first, second;
  // Expected names in store order: the first set's element varies fastest, so a_x and b_x come
  // before a_y.
  std::vector<std::string> product;
};

TEST_F(TablesTest, ProductNames) {
  // A product name is first part, underscore, second part, in at most 12 characters.
  // "agriculture_usa" would need 15, so the first set's parts become initial, element number and a
  // cut name: "C1" + "agricu" + "_usa" is 12. The choice is made for a whole set, so "mining" gets
  // its prefix too although "mining_usa" would fit. When both sets are shortened, 6 + 1 + 5
  // characters remain, as in "I1agri_R1aus".
  const std::vector<ProductCase> cases = {
      {"short names kept", "S1", "S2", {"a", "b"}, {"x", "y", "z"},
       {"a_x", "b_x", "a_y", "b_y", "a_z", "b_z"}},
      {"first set's parts abbreviated", "COM", "REG", {"agriculture", "mining"}, {"usa", "row"},
       {"C1agricu_usa", "C2mining_usa", "C1agricu_row", "C2mining_row"}},
      {"the prefix is not repeated", "com", "REG", {"c1xyz", "manufacture"}, {"usa"},
       {"C1xyz_usa", "C2manufa_usa"}},
      {"second set's parts abbreviated", "ind", "reg", {"ag", "mn"}, {"australiaxx", "r2world"},
       {"ag_R1austral", "mn_R1austral", "ag_R2world", "mn_R2world"}},
      {"both abbreviated", "ind", "reg", {"agriculture"}, {"australia"}, {"I1agri_R1aus"}},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> all = c.first;
    all.insert(all.end(), c.second.begin(), c.second.end());
    // The store holds the first set, then the second set, then room for the product, which gives
    // the start entries 1, n1 + 1 and n1 + n2 + 1 passed below.
    TextArray stel = store(all, c.product.size());
    const auto n1 = static_cast<int32_t>(c.first.size());
    const auto n2 = static_cast<int32_t>(c.second.size());
    // Starts false, so that the check for true shows the routine set it; the test of clashing
    // names starts it at true for the same reason.
    bool ok = false;
    std::string name1(12, ' '), name2(12, ' ');
    int32_t i = 0, j = 0;
    Status st;
    KVELPR(0, stel, c.first_name, c.second_name, 1, n1 + 1, n1 + n2 + 1, n1, n2, ok, name1,
           name2, i, j, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_TRUE(ok);
    EXPECT_EQ(entries(stel, static_cast<std::size_t>(n1 + n2 + 1), c.product.size()), c.product);
  }
}

TEST_F(TablesTest, ProductNamesThatClash) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
    std::string name1, name2;
    int32_t i, j;
  };
  // Ten elements with long names: "S1" + "0pqrstuvwxy" and "S10" +
  // "pqrstuvwxyz" both cut to "S10pqr".
  std::vector<std::string> ten = {"0pqrstuvwxy"};
  // The names need 11 characters and the second set's 9, so both sets are abbreviated and the
  // first part keeps 6 characters, which is what makes elements 1 and 10 meet.
  for (int k = 2; k <= 9; ++k) ten.push_back("element" + std::to_string(k) + "xyz");
  ten.push_back("pqrstuvwxyz");
  // The reported pair is the later one of the clash, with its uncut names and its element numbers
  // in the two sets: "alpha" is element 2 after "Alpha", and "pqrstuvwxyz" is element 10 after
  // "0pqrstuvwxy".
  const std::vector<Case> cases = {
      {"equal without case", {"Alpha", "alpha"}, {"x"}, "alpha", "x", 2, 1},
      {"equal after cutting", ten, {"longname1", "longname2"}, "pqrstuvwxyz", "longname1", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> all = c.first;
    all.insert(all.end(), c.second.begin(), c.second.end());
    const auto n1 = static_cast<int32_t>(c.first.size());
    const auto n2 = static_cast<int32_t>(c.second.size());
    TextArray stel = store(all, static_cast<std::size_t>(n1 * n2));
    bool ok = true;
    std::string name1(12, ' '), name2(12, ' ');
    int32_t i = 0, j = 0;
    Status st;
    KVELPR(0, stel, "S", "T", 1, n1 + 1, n1 + n2 + 1, n1, n2, ok, name1, name2, i, j, st);
    // A clash is not an error status. The caller learns of it from `ok` alone and builds its own
    // message from the names and numbers.
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_FALSE(ok);
    EXPECT_EQ(sig(name1), c.name1);
    EXPECT_EQ(sig(name2), c.name2);
    EXPECT_EQ(i, c.i);
    EXPECT_EQ(j, c.j);
    // Every name is stored all the same.
    for (std::size_t k = 0; k < static_cast<std::size_t>(n1 * n2); ++k)
      EXPECT_NE(sig(stel[static_cast<std::size_t>(n1 + n2) + k]), " ") << k;
  }
}

// With a nonzero unit the names are read from and written to a direct-access file, where the
// record number plays the part of the store's entry number.
TEST_F(TablesTest, ProductNamesThroughTheScratchFile) {
  Status st;
  int32_t unit = 0;
  std::string desc = "ELTSCR";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.access = io::Access::direct;
  how.form = io::Form::unformatted;
  // One record holds one 12-character name, so record k is entry k.
  how.record_length = 12;
  ASSERT_EQ(io::open(unit, (temp_dir() / "el.scr").string(), how), 0);
  const std::vector<std::string> names = {"a", "b", "x", "y"};
  for (std::size_t k = 0; k < names.size(); ++k)
    KRPTRC(unit, static_cast<int32_t>(k + 1), fixed(names[k], 12), st);
  // Has no names in it, so a correct result can only have come through the file.
  TextArray unused;
  bool ok = false;
  std::string n1(12, ' '), n2(12, ' ');
  int32_t i = 0, j = 0;
  KVELPR(unit, unused, "S", "T", 1, 3, 5, 2, 2, ok, n1, n2, i, j, st);
  ASSERT_FALSE(st.failed()) << st;
  std::vector<std::string> got;
  std::string name(12, ' ');
  // Two sets of two names fill records 1 to 4, so the four product names are records 5 to 8.
  for (int32_t k = 5; k <= 8; ++k) {
    KRGTRC(unit, k, name, st);
    got.emplace_back(sig(name));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a_x", "b_x", "a_y", "b_y"}));
  io::close(unit);
}

// ---- Look-ahead at the set record ---------------------------------------

class SetRecordTest : public TablesTest {
 protected:
  // Saves the records and opens them for reading; the caller closes the unit.
  int32_t open(const test::RecordFile& f) {
    f.save(temp_dir() / "s.axs");
    return test::open_records(temp_dir() / "s.axs");
  }
  // The four numbers differ from one another, so a field read from the wrong place shows up.
  static test::SetRecord example() {
    test::SetRecord r;
    r.N1 = 7;
    r.name = "COM";
    r.SZCN = 11;
    r.ISCN = 12;
    r.IECN = 13;
    return r;
  }
};

TEST_F(SetRecordTest, ReadsTheNumbersAndLeavesTheFileWhereItWas) {
  // For caller "kv" a marker record stands before the set record; for "zx" the set record comes
  // first.
  for (const std::string caller : {"kv", "zx"}) {
    SCOPED_TRACE(caller);
    test::RecordFile f;
    if (caller == "kv") f.marker("ST07", "st");
    f.set(example());
    const int32_t unit = open(f);
    int32_t n1 = 0, szcn = 0, iscn = 0, iecn = 0;
    Status st;
    KVRSTI(caller, unit, n1, szcn, iscn, iecn, st);
    ASSERT_FALSE(st.failed()) << st;
    EXPECT_EQ((std::vector<int32_t>{n1, szcn, iscn, iecn}), (std::vector<int32_t>{7, 11, 12, 13}));
    int64_t length = 0;
    // The length of the next record shows where the file stands: 6 is the marker ("ST07" and
    // "st"), 75 the set record. For "kv" the routine must thus step back over two records, not
    // one.
    ASSERT_EQ(io::peek_record_length(unit, length), 0);
    EXPECT_EQ(length, caller == "kv" ? 6 : 75);
    test::close_records(unit);
  }
}

TEST_F(SetRecordTest, Failures) {
  struct Case {
    const char* what;
    test::RecordFile file;
    const char* status;
    bool internal;
  };
  // A whole set record has 75 bytes; cutting it to 73 leaves it two bytes short of what is read.
  const std::string st_record = test::payload(example());
  const std::vector<Case> cases = {
      {"marker of a subset", test::RecordFile().marker("SS01", "ss").set(example()),
       "E-Expected ST", false},
      {"record shorter than read", test::RecordFile().marker("ST07", "st").record(st_record.substr(0, 73)),
       "E--READ ERROR", false},
      {"end of file", test::RecordFile().marker("ST07", "st"), "E--END OF FILE DURING READ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const int32_t unit = open(c.file);
    int32_t n1 = 0, szcn = 0, iscn = 0, iecn = 0;
    Status st;
    KVRSTI("kv", unit, n1, szcn, iscn, iecn, st);
    EXPECT_EQ(text(st), c.status);
    EXPECT_EQ(qxbas1().internal_error != 0, c.internal);
    EXPECT_TRUE(traced("KVRSTI"));
    test::close_records(unit);
  }
}

TEST_F(SetRecordTest, WriterMakesRecordsOfTheirLengths) {
  EXPECT_EQ(test::payload(test::SetRecord{}).size(), 75u);
  EXPECT_EQ(test::payload(test::OrdinarySubsetRecord{}).size(), 50u);
  EXPECT_EQ(test::payload(test::IntertemporalSubsetRecord{}).size(), 42u);
  test::ComplementSubsetRecord c;
  // The chain adds 4 bytes for each number to a fixed part of 41, so three numbers give 53.
  c.chain = {1, 2, 3};
  EXPECT_EQ(test::payload(c).size(), 41u + 12u);
}

}  // namespace
}  // namespace morvick
