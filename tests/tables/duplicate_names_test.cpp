// The duplicate-name hash table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/duplicate_names.h"
#include "runenv/run_records.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// Names are padded with blanks to the given width, which makes all entries equally long.
TextArray names(const std::vector<std::string>& list, std::size_t width = 12) {
  TextArray t(list.size(), width);
  for (std::size_t i = 0; i < list.size(); ++i) t.assign(i, list[i]);
  return t;
}

class DuplicateNamesTest : public TablesTest {
 protected:
  // Stores every name of the list that is not found; answers the pairs found.
  std::vector<std::pair<int32_t, int32_t>> insert_all(const TextArray& list, bool upper,
                                                      Status& st, int32_t* probes = nullptr) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // One counter is handed to all the calls and returned at the end through the optional pointer.
    int32_t p = 0;
    // Names are numbered from 1, the way the table stores them; -1 marks a free slot. Hence list[h
    // - 1] below.
    for (std::size_t h = 1; h <= list.size(); ++h) {
      int32_t result = 0;
      bool found = false;
      QXDUP1_QXHASHPR(list[h - 1], list, upper, result, found, p, st);
      if (st.failed()) break;
      // The result has two meanings: the number of the earlier equal name when found, otherwise
      // the free slot where this name belongs. A repeat is not stored, so later repeats pair with
      // the first occurrence.
      if (found)
        pairs.emplace_back(result, static_cast<int32_t>(h));
      else
        QXDUP1_SETSLOT(result, static_cast<int32_t>(h), st);
    }
    if (probes) *probes = p;
    return pairs;
  }
};

// Each step multiplies h by 16 and adds a character. For "abc": c gives 99, b gives 99 * 16 + 98 =
// 1682, a gives 1682 * 16 + 97 = 27009. The slot is h modulo the slot count, plus 1: 27009 modulo
// 30 is 9, so slot 10.
TEST_F(DuplicateNamesTest, ElfHashFromTheLastCharacterToTheFirst) {
  struct Case {
    std::string name;
    int32_t slots;
    int32_t start;
  };
  const Case cases[] = {
      {"abc", 30, 10},              // h = 27009
      {"abc         ", 30, 10},     // trailing blanks do not count
      {"            ", 30, 3},      // one blank: h = 32
      {"            ", 32, 1},
      {"c", 4, 4},
      {"abc", 1, 1},
      // Long names fold the high nibble back in: h stays below 2^28.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1 << 30, 0},
  };
  for (const Case& c : cases) {
    const int32_t slot = QXDUP1_QXELFHSH(c.name, c.slots);
    // A start of 0 in the list means that only the range is checked. With 2^30 slots the modulo
    // leaves h unchanged, so the slot shows the bound on h directly.
    if (c.start > 0) {
      EXPECT_EQ(slot, c.start) << c.name;
    } else {
      EXPECT_GE(slot, 1);
      EXPECT_LE(slot, 1 << 28);
    }
  }
}

// Even a count of 0 gives one slot, so the modulo in the hash never divides by zero.
TEST_F(DuplicateNamesTest, AllocationOfTheTable) {
  struct Case {
    int32_t n;
    int32_t slots;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{30, 30}}) {
    fresh();
    Status st;
    QXDUP1_ALLHST('p', c.n, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(qxdup1().DimHashTable, c.slots);
    EXPECT_EQ(qxdup1().HashTable, std::vector<int32_t>(static_cast<std::size_t>(c.slots), -1));
  }
  Status st;
  // Replaces the 30-slot table left by the last pass of the loop.
  QXDUP1_ALLHST('d', 5, st);
  EXPECT_EQ(qxdup1().DimHashTable, 5);
  QXDUP1_ALLHST('p', 5, st);
  EXPECT_EQ(st, "E-Trying to allocate something already allocated");
  st.clear();
  QXDUP1_ALLHST('q', 5, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: ALLHST)"), std::string::npos);
  st.clear();
  // One past the end: the two refused calls above left the table at five slots.
  QXDUP1_SETSLOT(6, 1, st);
  EXPECT_EQ(st, "E-Inx out of range");
  st.clear();
  QXDUP1_DALLHST(st);
  // Freeing a second time is allowed and leaves the status blank.
  QXDUP1_DALLHST(st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(qxdup1().DuplicateHashTable::allocated);
}

TEST_F(DuplicateNamesTest, FindsTheFirstRepeatOfEachName) {
  const TextArray list = names({"A", "B", "A", "C", "B"});
  Status st;
  QXDUP1_ALLHST('p', 15, st);
  const auto pairs = insert_all(list, false, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 5}}));
}

TEST_F(DuplicateNamesTest, UpperCaseFlagMakesCaseBlindDuplicates) {
  const TextArray list = names({"abc", "ABC", "aBc"});
  Status st;
  QXDUP1_ALLHST('p', 9, st);
  EXPECT_TRUE(insert_all(list, false, st).empty());
  // Reallocating empties the table. Entries left from the first pass would make the names match
  // themselves.
  QXDUP1_ALLHST('d', 9, st);
  // The third name pairs with 1 and not with 2, because the second was a repeat and was not
  // stored.
  EXPECT_EQ(insert_all(list, true, st),
            (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 3}}));
  EXPECT_TRUE(st.blank());
}

TEST_F(DuplicateNamesTest, CollisionsWrapFromTheLastSlotToTheFirst) {
  // "c" and "g" both start at slot 4 of 4.
  const TextArray list = names({"c", "g"});
  Status st;
  QXDUP1_ALLHST('p', 4, st);
  int32_t probes = 0;
  EXPECT_TRUE(insert_all(list, false, st, &probes).empty());
  ASSERT_TRUE(st.blank());
  // "c", name 1, takes slot 4. "g" has code 103, also slot 4, finds it taken and moves on to slot
  // 1.
  EXPECT_EQ(qxdup1().HashTable, (std::vector<int32_t>{2, -1, -1, 1}));
  EXPECT_EQ(probes, 1);
}

TEST_F(DuplicateNamesTest, OneSlotTableIsFullForASecondDistinctName) {
  const TextArray list = names({"X", "Y"});
  Status st;
  QXDUP1_ALLHST('p', 1, st);
  // The pairs are ignored; the error arrives through the status. Any name hashes to slot 1 here,
  // and "X" already holds it.
  insert_all(list, false, st);
  EXPECT_EQ(st, "E-Hash table full");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXHASHPR)"), std::string::npos);
  // The table is left as it was.
  EXPECT_EQ(qxdup1().HashTable, std::vector<int32_t>{1});
}

TEST_F(DuplicateNamesTest, DamagedTableEntriesAreInternalErrors) {
  const TextArray list = names({"X"});
  struct Case {
    // All three entries are equal, so the slot where the search starts makes no difference. With
    // one name in the list, 0 lies below the valid numbers and 4 above them.
    std::vector<int32_t> table;
    const char* status;
  };
  const Case cases[] = {
      {{0, 0, 0}, "E-Q out of range"},
      {{4, 4, 4}, "E-Q out of range"},
  };
  for (const Case& c : cases) {
    fresh();
    // The record is filled by hand, since the allocator would write -1 everywhere. Table,
    // dimension and flag have to be set together to pass for an allocated table.
    qxdup1().HashTable = c.table;
    qxdup1().DimHashTable = static_cast<int32_t>(c.table.size());
    qxdup1().DuplicateHashTable::allocated = true;
    Status st;
    int32_t result = 0, probes = 0;
    // Starts as true, so the check below proves that the call itself sets it to false.
    bool found = true;
    QXDUP1_QXHASHPR(list[0], list, false, result, found, probes, st);
    EXPECT_EQ(st, c.status);
    EXPECT_FALSE(found);
  }
  // No table at all.
  fresh();
  Status st;
  int32_t result = 0, probes = 0;
  bool found = false;
  QXDUP1_QXHASHPR(list[0], list, false, result, found, probes, st);
  EXPECT_EQ(st, "E-Inx out of range");
}

TEST_F(DuplicateNamesTest, TestStringsGrowKeepingTheirNames) {
  Status st;
  QXDUP1_ALLDUP1('p', 2, st);
  qxdup1().DupTestStrings.assign(0, "first");
  qxdup1().DupTestStrings.assign(1, "second");
  // Growing keeps the stored names, and the added entries are blank.
  QXDUP1_ALLDUP1('d', 4, st);
  ASSERT_TRUE(st.blank());
  const TextArray& t = qxdup1().DupTestStrings;
  EXPECT_EQ(qxdup1().DimDupTestStrings, 4);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "first       ");
  EXPECT_EQ(t[1], "second      ");
  EXPECT_EQ(t[3], std::string(12, ' '));
  // Allocated only so that the closing call has both the hash table and the test strings to free.
  QXDUP1_ALLHST('p', 3, st);
  QXDUP1_QXEDP1(st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(qxdup1().DuplicateHashTable::allocated);
  EXPECT_FALSE(qxdup1().DuplicateTestStrings::allocated);
  QXDUP1_ALLDUP1('z', 1, st);
  EXPECT_EQ(st, "E-Unexpected ACTION");
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: ALLDUP1)"), std::string::npos);
}

}  // namespace
}  // namespace morvick
