// Growth of the named dynamic stores (KVINCP).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/store_growth.h"
#include "tables/stores.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using KVINCPTest = test::TablesTest;

// A grown store gets the larger of the needed length and three halves of the current one, rounded
// down, with 2147483647 as the ceiling. From 1001 with 1002 needed, 1501.5 becomes 1501; from 100
// with 200 needed, 150 is too short and 200 wins.
TEST_F(KVINCPTest, NewLengthIsThreeHalvesOrNeededCapped) {
  struct Case {
    int64_t current, needed, length;
  } cases[] = {
      {1, 2, 2},      // three halves of 1 is 1
      {3, 4, 4},        {10, 11, 15},     {1001, 1002, 1501},
      {0, 5, 5},        {100, 101, 150},  {100, 200, 200},
      {2000000000, 2000000001, 2147483647},  // capped at the largest 32-bit position
      {2147483646, 2147483647, 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grown_length(c.needed, c.current), c.length) << c.current << " " << c.needed;
}

// Allocates every store that KVINCP grows with 10 entries, each entry
// telling its position.
void fill_stores() {
  // ASSERT_TRUE needs a function that returns void, and it leaves just this helper when it fails:
  // the calling test goes on with stores that may be missing.
  Status st;
  ZXINC4_ALLRCM('p', 10, st);
  ZXINC4_ALLICM('p', 10, st);
  PSIMMOD2_ALLRCMPS('p', 10, st);
  PSIMMOD2_ALLICMPS('p', 10, st);
  ZXINC6_ALLSSM('p', 10, st);
  ZXINC3_ALLEL('p', 10, st);
  ASSERT_TRUE(st.blank()) << st;
  for (int i = 0; i < 10; ++i) {
    // The halves and quarters are exact in binary, so the tests can compare reals with EXPECT_EQ.
    // The different bases (100, 200, 300) make entries that land in the wrong store visible.
    zxinc4().RCMEM[i] = 0.5f + i;
    zxinc4().ICMEM[i] = 100 + i;
    psimmod2().RCMEMPS[i] = 0.25f + i;
    psimmod2().ICMEMPS[i] = 200 + i;
    zxinc6().SSMP[i] = 300 + i;
    zxinc3().STEL.assign(static_cast<std::size_t>(i), "e" + std::to_string(i));
  }
}

// Copies the half-open range from..to into a vector with the standard allocator, so that a store
// with another allocator compares with a plain vector. The bounds are not checked here; the caller
// must know that the store reaches up to "to".
template <class T, class A>
std::vector<T> part(const std::vector<T, A>& v, std::size_t from, std::size_t to) {
  return std::vector<T>(v.begin() + static_cast<std::ptrdiff_t>(from),
                        v.begin() + static_cast<std::ptrdiff_t>(to));
}

// Growing from 10 for 11 or 12 entries gives 15. The old entries must keep their values, and the
// added ones take the KVINCF fill in the coefficient memories, zero in the subset maps and blanks
// in the element names.
TEST_F(KVINCPTest, GrowthKeepsTheContentsAndFillsTheAddedEntries) {
  for (const bool initialise : {false, true}) {
    // The second round allocates with 'p' again, which is refused for a store that is still
    // allocated, so the stores have to be reset first.
    fresh();
    kvincf().fill = initialise;
    kvincf().value = -2.9f;
    fill_stores();
    Status st;
    KVINCP(11, zxinc4().DRCMEM, "DRCMEM", st);
    KVINCP(12, zxinc4().DICMEM, "DICMEM", st);
    KVINCP(11, psimmod2().DRCMEMPS, "DRCMEMPS", st);
    KVINCP(11, psimmod2().DICMEMPS, "DICMEMPS", st);
    // Three halves of 10 is 15, below the 16 needed, so this store grows to exactly 16.
    KVINCP(16, zxinc6().DSSMP, "DSSMP", st);
    KVINCP(11, zxinc3().MMEL, "MMEL", st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();

    const float real_fill = initialise ? -2.9f : 0.0f;
    // The integer stores drop the fraction of the fill value: -2.9 becomes -2, where rounding
    // would give -3.
    const int32_t integer_fill = initialise ? -2 : 0;
    EXPECT_EQ(zxinc4().DRCMEM, 15);
    // The size is asserted before entries are read, because indexing or copying past the end would
    // be undefined.
    ASSERT_EQ(zxinc4().RCMEM.size(), 15u);
    EXPECT_EQ(zxinc4().RCMEM[9], 9.5f);
    EXPECT_EQ(part(zxinc4().RCMEM, 10, 15), std::vector<float>(5, real_fill));
    EXPECT_EQ(zxinc4().DICMEM, 15);
    ASSERT_EQ(zxinc4().ICMEM.size(), 15u);
    EXPECT_EQ(part(zxinc4().ICMEM, 0, 2), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(part(zxinc4().ICMEM, 10, 15), std::vector<int32_t>(5, integer_fill));
    EXPECT_EQ(psimmod2().DRCMEMPS, 15);
    EXPECT_EQ(psimmod2().RCMEMPS[3], 3.25f);
    EXPECT_EQ(psimmod2().RCMEMPS[14], real_fill);
    EXPECT_EQ(psimmod2().DICMEMPS, 15);
    EXPECT_EQ(psimmod2().ICMEMPS[9], 209);
    EXPECT_EQ(psimmod2().ICMEMPS[10], integer_fill);
    EXPECT_EQ(zxinc6().DSSMP, 16) << "needed is above three halves";
    ASSERT_EQ(zxinc6().SSMP.size(), 16u);
    EXPECT_EQ(zxinc6().SSMP[9], 309);
    // The subset maps do not follow KVINCF: the six added entries are zero in both rounds.
    EXPECT_EQ(part(zxinc6().SSMP, 10, 16), std::vector<int32_t>(6, 0));
    EXPECT_EQ(zxinc3().MMEL, 15);
    ASSERT_EQ(zxinc3().STEL.size(), 15u);
    // Element names are held in 12 characters, so "e9" comes back with ten blanks behind it.
    EXPECT_EQ(zxinc3().STEL[9], "e9          ");
    EXPECT_EQ(zxinc3().STEL[14], std::string(12, ' '));
  }
}

// When needed is not above current, KVINCP returns before it looks at the name or compares the
// current length with the store. The lower-case "mmel", the made-up name and the wrong lengths 5
// and 99 would otherwise be errors.
TEST_F(KVINCPTest, EnoughRoomReturnsWithoutAnyCheck) {
  fill_stores();
  const struct {
    int64_t needed, current;
    const char* name;
  } calls[] = {{10, 10, "DRCMEM"}, {3, 10, "DRCMEM"}, {5, 5, "mmel"}, {0, 99, "nonsense"}};
  for (const auto& c : calls) {
    Status st;
    KVINCP(c.needed, c.current, c.name, st);
    EXPECT_TRUE(st.blank()) << c.name;
  }
  EXPECT_EQ(zxinc4().DRCMEM, 10);
  EXPECT_EQ(terminal_text(), "");
}

// Names are matched with case, and by the name of the length rather than of the array: "mmel" and
// "RCMEM" are both unknown. For a known name, the current length passed in must equal the recorded
// one.
TEST_F(KVINCPTest, UnknownNamesAndDisagreeingSizesAreInternalErrors) {
  struct Case {
    const char* name;
    const char* status;
  } cases[] = {
      {"mmel", "E-Unexpected DNAME 'mmel'"},
      {"RCMEM", "E-Unexpected DNAME 'RCMEM'"},
      {"MMEL", "E-curval/MMEL problem"},
      {"DRCMEM", "E-curval/DRCMEM problem"},
      {"DICMEM", "E-curval/DICMEM problem"},
      {"DRCMEMPS", "E-curval/DRCMEMPS problem"},
      {"DICMEMPS", "E-curval/DICMEMPS problem"},
      {"DSSMP", "E-curval/DSSMP problem"},
      {"Dim_IINS_Values_Stack", "E-curval/Dim_IINS_Values_Stack problem"},
  };
  for (const Case& c : cases) {
    fresh();
    fill_stores();
    clear_terminal();
    Status st;
    // Needing 20 with 9 present gets past the early return, and 9 matches none of the recorded
    // lengths.
    KVINCP(20, 9, c.name, st);  // every store has 10 entries (the stack 0)
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_TRUE(traced("KVINCP"));
    EXPECT_EQ(zxinc4().DRCMEM, 10);
  }
}

TEST_F(KVINCPTest, FailedGrowthKeepsTheStoreItsContentsAndItsSize) {
  fill_stores();
  // Set after the stores are filled, so that it hits the growth alone. Eleven reals would fit in
  // 44 bytes, so the failure also shows that this store does not retry with just the needed
  // length.
  allocation_limit().fail_above_bytes = 50;  // 15 reals need 60 bytes
  Status st;
  KVINCP(11, zxinc4().DRCMEM, "DRCMEM", st);
  EXPECT_EQ(st, "E-Insufficient memory");
  // Running out of memory is reported as an ordinary error, not as an internal one.
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(traced("ALLRCM"));
  EXPECT_TRUE(traced("KVINCP"));
  EXPECT_EQ(zxinc4().DRCMEM, 10);
  ASSERT_EQ(zxinc4().RCMEM.size(), 10u);
  EXPECT_EQ(zxinc4().RCMEM[9], 9.5f);

  // The element names take 12 bytes each.
  fresh();
  // The ten names already take 120 bytes, so this filling relies on fresh() having lifted the
  // limit of 50.
  fill_stores();
  // Growing to 15 names takes 180 bytes and fails, though the 11 needed would fit in 132.
  allocation_limit().fail_above_bytes = 170;
  Status st2;
  KVINCP(11, zxinc3().MMEL, "MMEL", st2);
  EXPECT_EQ(st2, "E-Insufficient memory");
  EXPECT_EQ(zxinc3().MMEL, 10);
  EXPECT_EQ(zxinc3().STEL[9], "e9          ");
}

// One more than 2147483647 cannot be met by a length that is capped there, so the call reports
// insufficient memory and leaves the store at 10 entries.
TEST_F(KVINCPTest, NeededBeyondTheLargestPositionFailsCleanly) {
  fill_stores();
  Status st;
  KVINCP(int64_t{2147483648}, zxinc6().DSSMP, "DSSMP", st);
  EXPECT_EQ(st, "E-Insufficient memory");
  EXPECT_TRUE(traced("KVINCP"));
  EXPECT_EQ(zxinc6().DSSMP, 10);
  EXPECT_EQ(zxinc6().SSMP.size(), 10u);
}

// A current length of 0 agrees with the recorded 0, so the size check passes and the failure comes
// from the store not being allocated.
TEST_F(KVINCPTest, StoreNotAllocatedCannotGrow) {
  Status st;
  KVINCP(5, 0, "DRCMEM", st);
  EXPECT_EQ(st, "E-Trying to deallocate something not allocated");
  EXPECT_TRUE(traced("KVINCP"));
  EXPECT_EQ(zxinc4().DRCMEM, 0);
}

// This store does not follow the three-halves rule: for 10 needed it first asks for 20. If that is
// refused it takes exactly 10, and the refused first request must leave no error in the status.
TEST_F(KVINCPTest, ValueStackAsksForTwiceNeededAndFallsBackToNeeded) {
  for (const bool limited : {false, true}) {
    fresh();
    Status st;
    ZXINC3_KVAIINSVSK('p', 4, 4, st);
    ASSERT_TRUE(st.blank()) << st;
    test::set_values(zxinc3().IINS_Values_Stack, std::vector<int32_t>{7, 8, 9, 10});
    // Lies between the 40 bytes of the needed 10 entries and the 80 of the doubled request, so the
    // first attempt fails and the second succeeds.
    if (limited) allocation_limit().fail_above_bytes = 60;  // 20 entries need 80 bytes
    KVINCP(10, zxinc3().Dim_IINS_Values_Stack, "Dim_IINS_Values_Stack", st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    EXPECT_EQ(zxinc3().Dim_IINS_Values_Stack, limited ? 10 : 20);
    ASSERT_GE(zxinc3().IINS_Values_Stack.size(), 10u);
    EXPECT_EQ(part(zxinc3().IINS_Values_Stack, 0, 4), (std::vector<int32_t>{7, 8, 9, 10}));
  }
}

}  // namespace
}  // namespace morvick
