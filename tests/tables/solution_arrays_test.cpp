// The solution and statistics arrays of ZXINC5 and their work-file swaps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runenv/run_records.h"
#include "tables/allocation.h"
#include "tables/model_tables.h"
#include "tables/solution_arrays.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

class SolutionArraysTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    subtotals(1, 2);
  }
  static void subtotals(int32_t s, int32_t m) {
    zxinc5().NSUBTO = s;
    zxinc5().NMSTSL = m;
  }
};

// One allocator: the lengths of its arrays for n (with S = 1, M = 2) and
// the dimension it records.
struct GroupCase {
  const char* trace;
  std::function<void(int64_t, Status&)> allocate;
  std::function<int64_t()> dimension;
  std::function<std::vector<std::size_t>()> lengths;
  std::function<std::vector<std::size_t>(std::size_t)> expected;
  bool frees_first;
};

template <class... V>
std::vector<std::size_t> sizes_of(const V&... v) {
  return {v.size()...};
}

std::vector<GroupCase> group_cases() {
  const auto same = [](std::size_t k) {
    return [k](std::size_t n) { return std::vector<std::size_t>(k, n); };
  };
  return {
      {"ALLBNC", ZXINC5_ALLBNC, [] { return zxinc5().DimBNC; },
       [] { return sizes_of(zxinc5().ENDSOL, zxinc5().PNDSOL); }, same(2), false},
      {"ALLMNR", ZXINC5_ALLMNR, [] { return zxinc5().DimMNR; },
       [] { return sizes_of(zxinc5().CUMCOL); },
       [](std::size_t n) { return std::vector<std::size_t>{2 * n}; }, false},
      {"ALLMNC", ZXINC5_ALLMNC, [] { return zxinc5().DimMNC; },
       [] {
         const ZXINC5& z = zxinc5();
         return sizes_of(z.COLPTR, z.XSHOCK, z.XSHOC2, z.XSHOC3, z.LHSMAP, z.ENV, z.SHENV,
                         z.BGSET1, z.SBSET1, z.CPXNAP, z.CPSHAP, z.CPFSOL);
       },
       [](std::size_t n) {
         std::vector<std::size_t> v(12, n);
         v[0] = n + 1;
         v[6] = 2 * n;
         return v;
       },
       false},
      {"ALLSRW", ZXINC5_ALLSRW, [] { return zxinc5().DimSRW; },
       [] { return sizes_of(zxinc5().SIMRW); }, same(1), true},
      {"ALLLVA", [](int64_t n, Status& st) { ZXINC5_ALLLVA(n, true, st); },
       [] { return zxinc5().DimLVA; },
       [] {
         const ZXINC5& z = zxinc5();
         return sizes_of(z.PRELEV, z.PSTLEV, z.PRELVI, z.PSTLVI);
       },
       same(4), true},
      {"ALLFGA", ZXINC5_ALLFGA, [] { return zxinc5().DimFGA; },
       [] { return sizes_of(zxinc5().VNFGA); }, same(1), false},
      {"ALLMV", ZXINC5_ALLMV, [] { return zxinc5().DimMV; },
       [] {
         const ZXINC5& z = zxinc5();
         return sizes_of(z.MVMAXP, z.MVMAXC, z.MVMEAP, z.MVMEAC, z.MVSINT, z.MVXTPC);
       },
       same(6), false},
      {"ALL_LEVRES", ZXINC5_ALL_LEVRES, [] { return zxinc5().DimLEVRES; },
       [] { return sizes_of(zxinc5().LEVRES); }, same(1), false},
      {"ALL_SOL1", ZXINC5_ALL_SOL1, [] { return zxinc5().DimSOL1; },
       [] { return sizes_of(zxinc5().FULSOL, zxinc5().CPMSOL); }, same(2), false},
      {"ALL_LSTSOL", ZXINC5_ALL_LSTSOL, [] { return zxinc5().DimLSTSOL; },
       [] { return sizes_of(zxinc5().LSTSOL); },
       [](std::size_t n) { return std::vector<std::size_t>{2 * n}; }, false},
      {"ALL_MSTSOL", ZXINC5_ALL_MSTSOL, [] { return zxinc5().DimMSTSOL; },
       [] { return sizes_of(zxinc5().MSTSOL); },
       [](std::size_t n) { return std::vector<std::size_t>{4 * n}; }, false},
      {"ALL_SCAL", ZXINC5_ALL_SCAL, [] { return zxinc5().DimSCAL; },
       [] { return sizes_of(zxinc5().RSCAL, zxinc5().CSCAL); }, same(2), true},
      {"ALL_SIM1", ZXINC5_ALL_SIM1, [] { return zxinc5().DimSIM1 == 0 ? 0 : (zxinc5().DimSIM1 - 7) / 10; },
       [] {
         const ZXINC5& z = zxinc5();
         return sizes_of(z.RHS, z.ITREFY, z.ITREFR, z.ITRFAR, z.ItrefAccWarnValues, z.ITRFDR,
                         z.IWW, z.IKEEP1);
       },
       [](std::size_t n) {
         std::vector<std::size_t> v(8, n);
         v[6] = 9 * n;
         v[7] = 10 * n + 7;
         return v;
       },
       true},
      {"ALL_NEWTERR", ZXINC5_ALL_NEWTERR, [] { return zxinc5().DimNEWTERR; },
       [] { return sizes_of(zxinc5().NewtErr); }, same(1), false},
  };
}

TEST_F(SolutionArraysTest, EveryAllocatorRecordsItsDimensionAndShapes) {
  for (const GroupCase& c : group_cases()) {
    for (int64_t n : {3, 1, 0}) {
      SCOPED_TRACE(std::string(c.trace) + " n=" + std::to_string(n));
      fresh();
      subtotals(1, 2);
      Status st;
      c.allocate(n, st);
      ASSERT_TRUE(st.blank()) << st;
      EXPECT_EQ(c.dimension(), n);
      EXPECT_EQ(c.lengths(), c.expected(static_cast<std::size_t>(n)));
      // A second call: the allocators that free first allocate anew, the
      // others refuse.
      clear_terminal();
      c.allocate(n + 1, st);
      if (c.frees_first) {
        EXPECT_TRUE(st.blank()) << st;
        EXPECT_EQ(c.dimension(), n + 1);
      } else {
        EXPECT_EQ(st, "E-Trying to allocate something already allocated");
        EXPECT_TRUE(traced(c.trace)) << terminal_text();
      }
    }
    SCOPED_TRACE(c.trace);
    fresh();
    subtotals(1, 2);
    clear_terminal();
    allocation_limit().fail_above_bytes = 8;
    Status st;
    c.allocate(100, st);
    EXPECT_EQ(st, "E-Insufficient memory");
    EXPECT_TRUE(traced(c.trace));
  }
}

TEST_F(SolutionArraysTest, Fills) {
  Status st;
  ZXINC5_ALLBNC(2, st);
  ZXINC5_ALLMNC(2, st);
  ZXINC5_ALLMV(2, st);
  ZXINC5_ALL_SOL1(2, st);
  ZXINC5_ALL_LSTSOL(2, st);
  ZXINC5_ALL_MSTSOL(2, st);
  ASSERT_TRUE(st.blank());
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.ENDSOL, std::vector<float>(2, 0.0f));
  EXPECT_EQ(z.LHSMAP, std::vector<int32_t>(2, 0));
  EXPECT_EQ(z.CPXNAP, std::vector<char>(2, ' '));
  EXPECT_EQ(z.CPSHAP, std::vector<char>(2, ' '));
  EXPECT_EQ(z.CPFSOL, std::vector<float>(2, 0.0f));
  EXPECT_EQ(z.MVMAXP, std::vector<float>(2, 0.0f));
  EXPECT_EQ(z.MVSINT, std::vector<int32_t>(2, 0));
  EXPECT_EQ(z.MVXTPC, std::vector<char>(2, ' '));
  EXPECT_EQ(z.FULSOL, std::vector<float>(2, 0.0f));
  // n = 2, S = 1: a 2 x 2 array of -167.123.
  EXPECT_EQ(z.LSTSOL, std::vector<float>(4, -167.123f));
  EXPECT_EQ(z.MSTSOL, std::vector<float>(8, 0.0f));
}

TEST_F(SolutionArraysTest, MultiStepSolutionsWithoutCalculations) {
  subtotals(2, 0);
  Status st;
  ZXINC5_ALL_MSTSOL(3, st);
  ASSERT_TRUE(st.blank());
  EXPECT_TRUE(zxinc5().MSTSOL.empty());
  EXPECT_EQ(zxinc5().DimMSTSOL, 3);
  ZXINC5_DALL_MSTSOL(st);
  EXPECT_EQ(zxinc5().DimMSTSOL, 0);
  // Freeing a group that is not allocated does nothing.
  ZXINC5_DALL_MSTSOL(st);
  EXPECT_EQ(zxinc5().DimMSTSOL, 0);
  EXPECT_TRUE(st.blank());
}

TEST_F(SolutionArraysTest, FreesLeaveTheGroupsReadyForAllocation) {
  const std::pair<void (*)(int64_t, Status&), void (*)(Status&)> pairs[] = {
      {ZXINC5_ALLBNC, ZXINC5_DALLBNC},       {ZXINC5_ALLFGA, ZXINC5_DALFGA},
      {ZXINC5_ALLMV, ZXINC5_DALLMV},         {ZXINC5_ALL_LEVRES, ZXINC5_DALL_LEVRES},
      {ZXINC5_ALL_SOL1, ZXINC5_DALL_SOL1},   {ZXINC5_ALL_LSTSOL, ZXINC5_DALL_LSTSOL},
      {ZXINC5_ALL_MSTSOL, ZXINC5_DALL_MSTSOL}, {ZXINC5_ALL_NEWTERR, ZXINC5_DALL_NEWTERR},
  };
  for (const auto& [allocate, free] : pairs) {
    Status st;
    free(st);  // not allocated: nothing happens
    allocate(4, st);
    free(st);
    allocate(5, st);
    EXPECT_TRUE(st.blank()) << st;
  }
}

}  // namespace
}  // namespace morvick
