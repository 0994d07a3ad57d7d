// The flat stores, work arrays and accuracy-summary texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::set_values;
using test::TablesTest;
using test::values;

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class StoresTest : public TablesTest {};

// A plain cast of a float outside the 32-bit range, or of a NaN, is undefined in C++, so
// integer_fill has to settle these cases itself: too large or too small goes to the nearest limit,
// NaN to 0. 2147483520 is the largest float below the upper limit and must come through unchanged.
TEST(IntegerFill, TruncatesTowardZeroAndSaturates) {
  struct Case {
    float value;
    int32_t expected;
  };
  const Case cases[] = {
      {2.9f, 2},
      {-2.9f, -2},
      {0.0f, 0},
      {-0.5f, 0},
      {1e10f, std::numeric_limits<int32_t>::max()},
      {-1e10f, std::numeric_limits<int32_t>::min()},
      {2147483520.0f, 2147483520},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
      {std::nanf(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(integer_fill(c.value), c.expected) << c.value;
}

// The stores that take "d", "?" and "p": length recorded, fill, "?".
struct StoreCase {
  const char* trace;
  std::function<void(char, int64_t, Status&)> allocate;
  // Looks the length up at the time of the call, so one row stays valid while the store is freed,
  // reset and allocated again.
  std::function<int64_t()> length;
  // Copies the present contents as doubles, so that real and integer stores can go through the
  // same checks.
  std::function<std::vector<double>()> values;
  bool coefficient_fill;  // filled from KVINCF
  // Integer stores take the fill value with its fraction dropped.
  bool integer;
};

// A double holds both floats and 32-bit integers exactly, so comparing after the conversion loses
// nothing.
std::vector<double> as_doubles(const auto& v) { return std::vector<double>(v.begin(), v.end()); }

// ALLUCM takes the same letters as the four coefficient memories but fills with zero whatever
// KVINCF says, hence its false in the fill column.
std::vector<StoreCase> store_cases() {
  return {
      {"ALLRCM", ZXINC4_ALLRCM, [] { return zxinc4().DRCMEM; },
       [] { return as_doubles(zxinc4().RCMEM); }, true, false},
      {"ALLICM", ZXINC4_ALLICM, [] { return zxinc4().DICMEM; },
       [] { return as_doubles(zxinc4().ICMEM); }, true, true},
      {"ALLRCMPS", PSIMMOD2_ALLRCMPS, [] { return psimmod2().DRCMEMPS; },
       [] { return as_doubles(psimmod2().RCMEMPS); }, true, false},
      {"ALLICMPS", PSIMMOD2_ALLICMPS, [] { return psimmod2().DICMEMPS; },
       [] { return as_doubles(psimmod2().ICMEMPS); }, true, true},
      {"ALLUCM", ZXINC7_ALLUCM, [] { return zxinc7().DUCMEM; },
       [] { return as_doubles(zxinc7().UCMEM); }, false, false},
  };
}

// Takes one store through the letters in sequence: 'p' allocates, '?' keeps or lengthens, 'd'
// frees and allocates anew. The steps build on each other, so their order and the lengths 4, 6 and
// 2 matter.
TEST_F(StoresTest, CoefficientMemoriesFillAndKeepWithQuestionMark) {
  for (const StoreCase& c : store_cases()) {
    SCOPED_TRACE(c.trace);
    fresh();
    kvincf() = KVINCF{true, -2.9f};
    // The expected real is the float -2.9f widened to double. The double literal -2.9 is a
    // slightly different number and would not compare equal.
    const double fill = !c.coefficient_fill ? 0.0 : c.integer ? -2.0 : double{-2.9f};
    Status st;
    c.allocate('p', 4, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(c.length(), 4);
    EXPECT_EQ(c.values(), std::vector<double>(4, fill));

    // "?" with a length not above the present one: untouched, not refilled.
    kvincf().value = 7.0f;
    // The fill value has just changed to 7, so a store that was refilled without need would show
    // it. Asking for 3 must not shorten the store from 4 either.
    c.allocate('?', 3, st);
    c.allocate('?', 4, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(c.length(), 4);
    EXPECT_EQ(c.values(), std::vector<double>(4, fill));

    // "?" longer: allocated anew and filled.
    c.allocate('?', 6, st);
    EXPECT_EQ(c.length(), 6);
    EXPECT_EQ(c.values(), std::vector<double>(6, c.coefficient_fill ? 7.0 : 0.0));

    // "d": anew, old contents gone.
    kvincf().fill = false;
    // Unlike '?', 'd' also shortens: the store goes from 6 entries to 2, and with the fill
    // switched off they are zero.
    c.allocate('d', 2, st);
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c.values(), std::vector<double>(2, 0.0));

    // "?" on a store not allocated allocates it.
    fresh();
    // Here '?' acts like 'p': a store not allocated counts as too short and raises no error.
    c.allocate('?', 3, st);
    EXPECT_EQ(c.length(), 3);
  }
}

TEST_F(StoresTest, CoefficientMemoryKeepsContentsUnderQuestionMark) {
  kvincf() = KVINCF{true, 1.0f};
  Status st;
  ZXINC4_ALLRCM('p', 5, st);
  // Differs from the fill value of 1, so a new allocation or a refill under '?' would wipe it out.
  zxinc4().RCMEM[2] = 42.0f;
  ZXINC4_ALLRCM('?', 5, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(values(zxinc4().RCMEM), (std::vector<float>{1, 1, 42, 1, 1}));
}

// For each allocator: letters it does not take, 'd' on a store not allocated, 'p' twice, and 'p'
// without memory. Each part starts from fresh() because the one before leaves an error or an
// allocated store behind.
TEST_F(StoresTest, ActionLettersOfEveryStore) {
  struct Case {
    const char* trace;
    const char* taken;  // letters the allocator takes
    // Fixes the lengths and leaves the letter open, so QXALCM with its two lengths fits into the
    // same table.
    std::function<void(char, Status&)> call;
  };
  const Case cases[] = {
      {"ALLRCM", "dp?", [](char a, Status& st) { ZXINC4_ALLRCM(a, 2, st); }},
      {"ALLICM", "dp?", [](char a, Status& st) { ZXINC4_ALLICM(a, 2, st); }},
      {"ALLRCMPS", "dp?", [](char a, Status& st) { PSIMMOD2_ALLRCMPS(a, 2, st); }},
      {"ALLICMPS", "dp?", [](char a, Status& st) { PSIMMOD2_ALLICMPS(a, 2, st); }},
      {"ALLUCM", "dp?", [](char a, Status& st) { ZXINC7_ALLUCM(a, 2, st); }},
      {"ALLSSM", "dp", [](char a, Status& st) { ZXINC6_ALLSSM(a, 2, st); }},
      {"KVALCP", "dp", [](char a, Status& st) { ZXCOMP_KVALCP(a, 2, st); }},
      {"ALLCOW", "dp", [](char a, Status& st) { ZXINC8_ALLCOW(a, 2, st); }},
      {"QXALCM", "dp", [](char a, Status& st) { QXCM_QXALCM(a, 2, 3, st); }},
  };
  for (const Case& c : cases) {
    // The capital 'P' shows that letters are matched with case. '?' is tried just on the stores
    // that do not list it.
    for (char letter : {'x', 'P', '?'}) {
      if (std::string(c.taken).find(letter) != std::string::npos) continue;
      SCOPED_TRACE(std::string(c.trace) + " " + letter);
      fresh();
      clear_terminal();
      Status st;
      c.call(letter, st);
      EXPECT_EQ(st, "E-Unexpected ACTION");
      EXPECT_EQ(qxbas1().internal_error, 1);
      EXPECT_TRUE(traced(c.trace)) << terminal_text();
    }
    SCOPED_TRACE(c.trace);
    fresh();
    Status st;
    // 'd' frees first, so it needs a store that is already allocated and cannot stand in for 'p'.
    c.call('d', st);
    EXPECT_EQ(st, "E-Trying to deallocate something not allocated");
    fresh();
    clear_terminal();
    st.clear();
    c.call('p', st);
    // The same status goes through both calls; the first allocates and the second must be refused.
    c.call('p', st);
    EXPECT_EQ(st, "E-Trying to allocate something already allocated");
    EXPECT_TRUE(traced(c.trace));
    fresh();
    clear_terminal();
    st.clear();
    // With a limit of zero bytes, a request for even one byte fails.
    allocation_limit().fail_above_bytes = 0;
    c.call('p', st);
    EXPECT_EQ(st, "E-Insufficient memory");
    EXPECT_TRUE(traced(c.trace));
  }
}

// The store holds 4, 5, 6 before 'd' enlarges it. If old contents survived they would show up
// among the five zeros.
TEST_F(StoresTest, SubsetMapsAreZeroAfterEveryAllocation) {
  Status st;
  ZXINC6_ALLSSM('p', 3, st);
  set_values(zxinc6().SSMP, std::vector<int32_t>{4, 5, 6});
  ZXINC6_ALLSSM('d', 5, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(zxinc6().DSSMP, 5);
  EXPECT_EQ(values(zxinc6().SSMP), std::vector<int32_t>(5, 0));
}

// This index has no action letter. Its entries start at -1 rather than 0, a length of 0 is
// accepted, and a second allocation without freeing is refused.
TEST_F(StoresTest, SetMappingIndex) {
  Status st;
  SMVLST0_ALL_SMVLST(0, st);
  ASSERT_TRUE(st.blank());
  EXPECT_TRUE(smvlst0().SMVLST.empty());
  EXPECT_EQ(smvlst0().DSMVLST, 0);
  fresh();
  SMVLST0_ALL_SMVLST(14, st);
  EXPECT_EQ(smvlst0().SMVLST, std::vector<int32_t>(14, -1));
  SMVLST0_ALL_SMVLST(14, st);
  EXPECT_EQ(st, "E-Trying to allocate something already allocated");
  EXPECT_TRUE(traced("ALL_SMVLST"));
}

// SIMRES0_ALLSMR does not free by itself, so each new allocation needs SIMRES0_DALLSMR first. The
// freeing may be repeated: both calls leave the status blank.
TEST_F(StoresTest, ResultsStoreIsFreedBeforeEachAllocation) {
  Status st;
  SIMRES0_ALLSMR(10, st);
  EXPECT_EQ(simres0().DSMRES, 10);
  SIMRES0_DALLSMR(st);
  SIMRES0_DALLSMR(st);  // freeing a freed store does nothing
  SIMRES0_ALLSMR(20, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(simres0().SIMRES.size(), 20u);
  SIMRES0_ALLSMR(30, st);
  EXPECT_EQ(st, "E-Trying to allocate something already allocated");
  EXPECT_TRUE(traced("ALLSMR"));
}

// Some allocators size several arrays from one length, so the array sizes have to follow the
// recorded lengths together.
TEST_F(StoresTest, GroupShapes) {
  Status st;
  ZXCOMP_KVALCP('p', 3, st);
  ZXINC5B_ALLMCO1(4, st);
  // ZXINC5B_ALLMCO1 frees the old arrays itself, so calling it twice is no error, unlike
  // ZXINC7_ALLUCMEXTRAP further down.
  ZXINC5B_ALLMCO1(6, st);  // frees first
  ZXINC7_ALLUCMEXTRAP(5, st);
  QXCM_QXALCM('p', 1, 1, st);
  // Both lengths change under one 'd': 7 sizes CMST and CMEN, 300 sizes CMCH.
  QXCM_QXALCM('d', 7, 300, st);
  ASSERT_TRUE(st.blank()) << st;
  const ZXCOMP& cp = zxcomp();
  EXPECT_EQ(cp.DimCP, 3);
  // Three entries take 33 integers and 6 reals, which is 11 and 2 for each entry.
  EXPECT_EQ(cp.CPINT.size(), 33u);
  EXPECT_EQ(cp.CPREAL.size(), 6u);
  EXPECT_EQ(cp.CPCHAR.size(), 3u);
  EXPECT_EQ(cp.CPCHAR.width(), 63u);
  EXPECT_EQ(cp.CPEACTOL.size(), 3u);
  EXPECT_EQ(cp.CPBACTOL.size(), 3u);
  EXPECT_EQ(zxinc5b().DimMCO, 6);
  for (auto* v : {&zxinc5b().LRW, &zxinc5b().ADR, &zxinc5b().ICN, &zxinc5b().ENT})
    EXPECT_EQ(v->size(), 6u);
  EXPECT_EQ(zxinc7().DUCMEMExtrap, 5);
  EXPECT_EQ(zxinc7().UCMEMExtrap.size(), 5u);
  EXPECT_EQ(qxcm().MMCM, 7);
  EXPECT_EQ(qxcm().MMCMCH, 300);
  EXPECT_EQ(qxcm().CMST.size(), 7u);
  EXPECT_EQ(qxcm().CMEN.size(), 7u);
  EXPECT_EQ(qxcm().CMCH.size(), 300u);
  ZXINC7_ALLUCMEXTRAP(5, st);
  EXPECT_EQ(st, "E-Trying to allocate something already allocated");
  EXPECT_TRUE(traced("ALLUCMExtrap"));
  st.clear();
  // Too little for six entries of one array, so the allocation fails; the trace then names ALLMCO,
  // without the 1 of the function name.
  allocation_limit().fail_above_bytes = 8;
  ZXINC5B_ALLMCO1(6, st);
  EXPECT_EQ(st, "E-Insufficient memory");
  EXPECT_TRUE(traced("ALLMCO"));
}

// Each guard allocates its shared work array when it is built and frees it when it goes out of
// scope. The inner blocks therefore matter: leaving one is what makes the array available to the
// next user.
TEST_F(StoresTest, WorkArraysAreLentAndFreedByTheirGuards) {
  Status st;
  {
    RealWorkArray work(10, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(qxrwk().RWORK.size(), 10u);
    // Lent: a second user fails while the first holds it.
    QXRWK_QXARW(5, st);
    EXPECT_EQ(st, "E-Trying to allocate something already allocated");
    EXPECT_TRUE(traced("QXARW"));
  }
  // The guard freed it on the way out, so the next user gets it.
  st.clear();
  {
    // Succeeds although the status still held the refused request when the first guard ended, so
    // the freeing does not depend on a blank status.
    RealWorkArray work(3, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(qxrwk().DimRWORK, 3);
  }
  EXPECT_FALSE(qxrwk().allocated);
  {
    // The integer and character arrays are separate, so both can be lent at the same time.
    IntegerWorkArray iw(4, st);
    CharacterWorkArray cw(2, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(qxiwk().IWORK.size(), 4u);
    EXPECT_EQ(qxcwk().CWORK.size(), 2u);
    EXPECT_EQ(qxcwk().CWORK.width(), 1024u);
  }
  EXPECT_FALSE(qxiwk().allocated);
  EXPECT_FALSE(qxcwk().allocated);
  // A guard whose allocation failed frees nothing.
  allocation_limit().fail_above_bytes = 0;
  {
    // The constructor cannot return a value, so the status is the way to learn that no array was
    // obtained. Callers have to look at it before using the array.
    IntegerWorkArray iw(4, st);
    EXPECT_EQ(st, "E-Insufficient memory");
    EXPECT_TRUE(traced("QXAIW"));
  }
  EXPECT_FALSE(qxiwk().allocated);
}

// Calls the freeing routines directly, without a guard. Unlike the freeing of the results store, a
// free without a matching allocation is an error here.
TEST_F(StoresTest, FreeingAWorkArrayNotLentIsAnInternalError) {
  const std::pair<const char*, void (*)(Status&)> frees[] = {
      {"QXDIW", QXIWK_QXDIW}, {"QXDRW", QXRWK_QXDRW}, {"QXDCW", QXCWK_QXDCW}};
  for (const auto& [trace, free] : frees) {
    fresh();
    clear_terminal();
    Status st;
    free(st);
    EXPECT_EQ(st, "E-Trying to deallocate something not allocated") << trace;
    EXPECT_TRUE(traced(trace)) << trace;
  }
}

// Type 'v' and type 'd' have texts of their own, and allocating one leaves the other as it is. A
// repeated call for a type replaces its texts instead of being refused as already allocated.
TEST_F(StoresTest, AccuracySummaryTexts) {
  Status st;
  QXACCSUM_KVACSALL('v', 2, st);
  ASSERT_TRUE(st.blank());
  // Refers to the shared record, so the checks below see what the later calls do to it.
  QXACCSUM& a = qxaccsum();
  a.VarAccSumStrings.assign(0, "old line");
  // The count and the state letter are set so that the next call has something to reset; its
  // checks expect 0 and a blank.
  a.NVarAccSumStrings = 1;
  a.VarAccSumState = 'x';
  // A second call replaces the texts by n blank lines.
  QXACCSUM_KVACSALL('v', 3, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(a.DimVarAccSumStrings, 3);
  ASSERT_EQ(a.VarAccSumStrings.size(), 3u);
  // A line of these texts is 132 characters wide, so an empty one reads as 132 blanks.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a.VarAccSumStrings[i], std::string(132, ' '));
  EXPECT_EQ(a.NVarAccSumStrings, 0);
  EXPECT_EQ(a.VarAccSumState, ' ');
  QXACCSUM_KVACSALL('d', 1, st);
  EXPECT_EQ(a.DataAccSumStrings.size(), 1u);
  // Still the three lines of the earlier 'v' call: the 'd' call with length 1 did not touch them.
  EXPECT_EQ(a.VarAccSumStrings.size(), 3u);

  QXACCSUM_KVACSALL('x', 1, st);
  EXPECT_EQ(st, "E-Unexpected SumType");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVACSALL"));
}

}  // namespace
}  // namespace morvick
