// The solution and statistics arrays of ZXINC5 and their work-file swaps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/file_io.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tables/solution_arrays.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::set_values;
using test::TablesTest;
using test::values;

// The shapes of several arrays depend on NSUBTO (S) and NMSTSL (M), so both are set before each
// test. A test that wants other counts calls subtotals() again before it allocates.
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
  // True for allocators that may be called again while their group is allocated; the others answer
  // a second call with a failure.
  bool frees_first;
};

template <class... V>
std::vector<std::size_t> solution_sizes_of(const V&... v) {
  return {v.size()...};
}

// S = 1 and M = 2 are built into the expected lengths: LSTSOL has n x (S + 1) = 2n values and
// MSTSOL n x (S + 1) x M = 4n. Other counts in the test need other numbers here.
std::vector<GroupCase> group_cases() {
  const auto same = [](std::size_t k) {
    return [k](std::size_t n) { return std::vector<std::size_t>(k, n); };
  };
  return {
      {"ALLBNC", ZXINC5_ALLBNC, [] { return zxinc5().DimBNC; },
       [] { return solution_sizes_of(zxinc5().ENDSOL, zxinc5().PNDSOL); }, same(2), false},
      {"ALLMNR", ZXINC5_ALLMNR, [] { return zxinc5().DimMNR; },
       [] { return solution_sizes_of(zxinc5().CUMCOL); },
       [](std::size_t n) { return std::vector<std::size_t>{2 * n}; }, false},
      {"ALLMNC", ZXINC5_ALLMNC, [] { return zxinc5().DimMNC; },
       [] {
         const ZXINC5& z = zxinc5();
         return solution_sizes_of(z.COLPTR, z.XSHOCK, z.XSHOC2, z.XSHOC3, z.LHSMAP, z.ENV, z.SHENV,
                         z.BGSET1, z.SBSET1, z.CPXNAP, z.CPSHAP, z.CPFSOL);
       },
       [](std::size_t n) {
         std::vector<std::size_t> v(12, n);
         // The indexes follow the list above: 0 is COLPTR with one entry more than n, 6 is SHENV
         // with twice n. For n = 4 that is 5 and 8, and COLPTR has one entry even for n = 0.
         v[0] = n + 1;
         v[6] = 2 * n;
         return v;
       },
       false},
      {"ALLSRW", ZXINC5_ALLSRW, [] { return zxinc5().DimSRW; },
       [] { return solution_sizes_of(zxinc5().SIMRW); }, same(1), true},
      {"ALLLVA", [](int64_t n, Status& st) { ZXINC5_ALLLVA(n, true, st); },
       [] { return zxinc5().DimLVA; },
       [] {
         const ZXINC5& z = zxinc5();
         return solution_sizes_of(z.PRELEV, z.PSTLEV, z.PRELVI, z.PSTLVI);
       },
       same(4), true},
      {"ALLFGA", ZXINC5_ALLFGA, [] { return zxinc5().DimFGA; },
       [] { return solution_sizes_of(zxinc5().VNFGA); }, same(1), false},
      {"ALLMV", ZXINC5_ALLMV, [] { return zxinc5().DimMV; },
       [] {
         const ZXINC5& z = zxinc5();
         return solution_sizes_of(z.MVMAXP, z.MVMAXC, z.MVMEAP, z.MVMEAC, z.MVSINT, z.MVXTPC);
       },
       same(6), false},
      {"ALL_LEVRES", ZXINC5_ALL_LEVRES, [] { return zxinc5().DimLEVRES; },
       [] { return solution_sizes_of(zxinc5().LEVRES); }, same(1), false},
      {"ALL_SOL1", ZXINC5_ALL_SOL1, [] { return zxinc5().DimSOL1; },
       [] { return solution_sizes_of(zxinc5().FULSOL, zxinc5().CPMSOL); }, same(2), false},
      {"ALL_LSTSOL", ZXINC5_ALL_LSTSOL, [] { return zxinc5().DimLSTSOL; },
       [] { return solution_sizes_of(zxinc5().LSTSOL); },
       [](std::size_t n) { return std::vector<std::size_t>{2 * n}; }, false},
      {"ALL_MSTSOL", ZXINC5_ALL_MSTSOL, [] { return zxinc5().DimMSTSOL; },
       [] { return solution_sizes_of(zxinc5().MSTSOL); },
       [](std::size_t n) { return std::vector<std::size_t>{4 * n}; }, false},
      {"ALL_SCAL", ZXINC5_ALL_SCAL, [] { return zxinc5().DimSCAL; },
       [] { return solution_sizes_of(zxinc5().RSCAL, zxinc5().CSCAL); }, same(2), true},
      {"ALL_SIM1", ZXINC5_ALL_SIM1, [] { return zxinc5().DimSIM1 == 0 ? 0 : (zxinc5().DimSIM1 - 7) / 10; },
       [] {
         const ZXINC5& z = zxinc5();
         return solution_sizes_of(z.RHS, z.ITREFY, z.ITREFR, z.ITRFAR, z.ItrefAccWarnValues, z.ITRFDR,
                         z.IWW, z.IKEEP1);
       },
       [](std::size_t n) {
         // Index 6 is IWW and 7 is IKEEP1. DimSIM1 holds the longest length, 10n + 7, and not n,
         // so the dimension entry above undoes it: n = 3 is recorded as 37, and (37 - 7) / 10
         // gives 3 back.
         std::vector<std::size_t> v(8, n);
         v[6] = 9 * n;
         v[7] = 10 * n + 7;
         return v;
       },
       true},
      {"ALL_NEWTERR", ZXINC5_ALL_NEWTERR, [] { return zxinc5().DimNEWTERR; },
       [] { return solution_sizes_of(zxinc5().NewtErr); }, same(1), false},
  };
}

// Each allocator is tried with three lengths, called again while allocated, and at last made to
// run out of memory. Length 0 is a valid request that leaves the group allocated, so even then the
// allocators that do not free first refuse a second call.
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
      // n + 1 instead of n, so that a repeated allocation shows in the recorded dimension.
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

// The fills are what a reader sees before anything is stored: 0 for numbers, a blank for letters
// and -167.123 for LSTSOL, which tells its unwritten values from computed zeros.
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
  EXPECT_EQ(values(z.ENDSOL), std::vector<float>(2, 0.0f));
  EXPECT_EQ(values(z.LHSMAP), std::vector<int32_t>(2, 0));
  EXPECT_EQ(values(z.CPXNAP), std::vector<char>(2, ' '));
  EXPECT_EQ(values(z.CPSHAP), std::vector<char>(2, ' '));
  EXPECT_EQ(values(z.CPFSOL), std::vector<float>(2, 0.0f));
  EXPECT_EQ(values(z.MVMAXP), std::vector<float>(2, 0.0f));
  EXPECT_EQ(values(z.MVSINT), std::vector<int32_t>(2, 0));
  EXPECT_EQ(values(z.MVXTPC), std::vector<char>(2, ' '));
  EXPECT_EQ(values(z.FULSOL), std::vector<float>(2, 0.0f));
  // n = 2, S = 1: a 2 x 2 array of -167.123.
  EXPECT_EQ(values(z.LSTSOL), std::vector<float>(4, -167.123f));
  EXPECT_EQ(values(z.MSTSOL), std::vector<float>(8, 0.0f));
}

// With M = 0 the array has 3 x 3 x 0 = 0 values, yet the dimension 3 is recorded. An empty array
// is thus no sign of a freed group; the dimension is, as it goes back to 0.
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

// The allocators listed here refuse a group that is still allocated, so allocate(5) succeeds only
// if the free before it released the group.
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

// With the switches off the swaps free and re-allocate their groups
// without touching any work file.
TEST_F(SolutionArraysTest, SwapsWithTheSwitchOff) {
  Status st;
  ZXINC5& z = zxinc5();
  ZXINC5_ALL_SOL1(3, st);
  ZXINC5_ALL_LSTSOL(3, st);
  // With the switch off nothing is saved, but the group is still freed, so its values are given
  // up.
  ZXINC5_KVWDSOL1(3, "gragg", st);
  ASSERT_TRUE(st.blank()) << st;
  // The cast picks the flag of this one group; ConvergenceStatistics has an allocated of its own.
  EXPECT_FALSE(static_cast<CalculationSolution&>(z).allocated);
  EXPECT_TRUE(z.FULSOL.empty());
  EXPECT_EQ(z.DimLSTSOL, 3);  // only shrunk when the switch was on

  // No values are in use, yet KVARMV allocates length 1, not 0. The 5 stored below must be gone
  // afterwards, as the group is allocated anew with its fills.
  z.DIMMVUSE = 0;
  ZXINC5_ALLMV(6, st);
  z.MVMAXP[0] = 5.0f;
  ZXINC5_KVARMV(true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DimMV, 1);
  EXPECT_EQ(values(z.MVMAXP), std::vector<float>{0.0f});
  EXPECT_EQ(values(z.MVXTPC), std::vector<char>{' '});
  ZXINC5_KVWDMV(st);
  EXPECT_FALSE(static_cast<ConvergenceStatistics&>(z).allocated);

  z.DIMFGAUSE = 4;
  ZXINC5_KVARFGA(true, st);
  EXPECT_EQ(z.DimFGA, 4);
  ZXINC5_KVWFGA(st);

  int32_t count = -1;
  ZXINC5_KVARSOL1(true, count, "euler", st);
  EXPECT_EQ(count, -1);
  ZXINC5_KVWDSIMWK(3, true, st);
  ZXINC5_KVARSIMWK(3, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(terminal_lines().empty());
}

// In MSTSOL the values of a slice lie next to each other, then come the subtotals, then the
// calculations. Slice (s, m) starts after (s - 1) x 3 + (m - 1) x 6 values: 3 for (2, 1), so 4 to
// 6, and 6 for (1, 2), so 7 to 9. Each value is its own position, which makes the slices easy to
// tell apart.
TEST_F(SolutionArraysTest, PartOfTheMultiStepSolutionsInMemory) {
  subtotals(1, 2);
  Status st;
  ZXINC5& z = zxinc5();
  ZXINC5_ALL_MSTSOL(3, st);
  z.MBNCOL = 3;
  for (std::size_t i = 0; i < z.MSTSOL.size(); ++i) z.MSTSOL[i] = static_cast<float>(i + 1);
  // One place longer than a slice; the last -1 shows that nothing is written past its end.
  std::vector<float> w(4, -1.0f);
  // Slice (s = 2, m = 1): MSTSOL(1..3, 2, 1), positions 4..6.
  ZXINC5_READPARTMSTSOL(2, 1, w, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(w, (std::vector<float>{4, 5, 6, -1}));
  ZXINC5_READPARTMSTSOL(1, 2, w, st);
  EXPECT_EQ(w, (std::vector<float>{7, 8, 9, -1}));

  struct Bad {
    int32_t s, m;
    std::size_t length;
    const char* status;
  };
  // The array must hold 3 values, s must lie in 1 to S + 1 = 2 and m in 1 to M = 2. The length 3
  // in the last three rows suffices, so only the index can be refused there.
  const Bad bads[] = {
      {1, 1, 2, "E-DimWorkArray is too small"},
      {3, 1, 3, "E-ThisSubto or ThisMSTSL out of expected range"},
      {1, 3, 3, "E-ThisSubto or ThisMSTSL out of expected range"},
      {0, 1, 3, "E-ThisSubto or ThisMSTSL out of expected range"},
  };
  for (const Bad& b : bads) {
    clear_terminal();
    st.clear();
    std::vector<float> small(b.length);
    ZXINC5_READPARTMSTSOL(b.s, b.m, small, st);
    EXPECT_EQ(st, b.status);
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_TRUE(traced("ReadPartMSTSOL"));
  }
}

// The work-file swaps with their switches on, on real work files.

class WorkFileSwapsTest : public SolutionArraysTest {
 protected:
  // Opens a new work file for the group on a unit of its own.
  void open_work_file(WorkFileRecord& f, int32_t unit, const char* name) {
    // Prepares what a swap routine consults: a connected unit and a record with the switch on. The
    // file starts empty, and written = false says that no group was saved yet, in which case a
    // read takes nothing from it.
    io::OpenRequest how;
    how.status = io::OpenStatus::replace_file;
    how.form = io::Form::unformatted;
    ASSERT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    f.on = true;
    f.open = true;
    f.unit = unit;
    f.written = false;
  }
  // The units are closed before the base class tears down, so that none stays connected when the
  // next test opens its file; the SimulationWorkTest tests share unit 65.
  void TearDown() override {
    io::close_all();
    SolutionArraysTest::TearDown();
  }
  static std::vector<float> counting(std::size_t n, float from = 1.0f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = from + static_cast<float>(i);
    return v;
  }
};

// In memory the subtotal runs faster than the calculation, on the file the calculation runs
// faster, so slice (2, 1) is second in memory and third on the file. Reading one slice must find
// it by the file's order, and the full read must put the values back in memory order.
TEST_F(WorkFileSwapsTest, MultiStepSolutionsInSliceOrder) {
  open_work_file(kvmemwf().MSTSOL, 61, "run.msk");
  subtotals(1, 2);
  ZXINC5& z = zxinc5();
  z.MBNCOL = 3;
  Status st;
  ZXINC5_ALL_MSTSOL(3, st);
  set_values(z.MSTSOL, counting(12));
  ZXINC5_KVWDMSTSOL(3, false, st);
  ASSERT_TRUE(st.blank()) << st;
  // Shrunk to length 1 (zero fill).
  EXPECT_EQ(z.DimMSTSOL, 1);
  // Length 1 still has all subtotals and calculations: 1 x 2 x 2 = 4 values.
  EXPECT_EQ(values(z.MSTSOL), std::vector<float>(4, 0.0f));
  // On the file: (s1, m1), (s1, m2), (s2, m1), (s2, m2).  Subtotal 2 of
  // calculation 1 is the third slice: MSTSOL(1..3, 2, 1).
  std::vector<float> w(5, -1.0f);
  ZXINC5_READPARTMSTSOL(2, 1, w, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(w, (std::vector<float>{4, 5, 6, -1, -1}));
  ZXINC5_READPARTMSTSOL(1, 2, w, st);
  EXPECT_EQ(w, (std::vector<float>{7, 8, 9, -1, -1}));
  EXPECT_EQ(z.MBNCOL, 3);
  int32_t count = 0;
  ZXINC5_KVARMSTSOL(true, count, false, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(z.DimMSTSOL, 3);
  EXPECT_EQ(values(z.MSTSOL), counting(12));
}

// With S = 0 and M = 1 there is a single slice of 2 values. The argument true asks for a listing
// of them, which appears although this test opens no work file.
TEST_F(WorkFileSwapsTest, MultiStepSolutionsDump) {
  subtotals(0, 1);
  ZXINC5& z = zxinc5();
  z.MBNCOL = 2;
  Status st;
  ZXINC5_ALL_MSTSOL(2, st);
  set_values(z.MSTSOL, std::vector<float>{1.5f, 2.5f});
  ZXINC5_KVWDMSTSOL(2, true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_NE(terminal_text().find("1.5"), std::string::npos) << terminal_text();
  // The switch is off: nothing was shrunk.
  EXPECT_EQ(z.DimMSTSOL, 2);
}

// LSTSOL is written along with FULSOL and CPMSOL only for the method gragg. It is shrunk to length
// 1 and not freed, leaving 1 x 2 = 2 fill values, while the other two are freed.
TEST_F(WorkFileSwapsTest, CalculationSolutionWithLastSolutions) {
  open_work_file(kvmemwf().SOL1, 62, "run.s1k");
  subtotals(1, 2);
  ZXINC5& z = zxinc5();
  z.MBNCOL = 3;
  Status st;
  ZXINC5_ALL_SOL1(3, st);
  ZXINC5_ALL_LSTSOL(3, st);
  set_values(z.FULSOL, counting(3, 10));
  set_values(z.CPMSOL, counting(3, 20));
  set_values(z.LSTSOL, counting(6, 30));
  // The trailing blank is not significant: the read below gives the method without it and still
  // restores the last solutions.
  ZXINC5_KVWDSOL1(3, "gragg ", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_FALSE(static_cast<CalculationSolution&>(z).allocated);
  EXPECT_EQ(values(z.LSTSOL), std::vector<float>(2, -167.123f));
  int32_t count = 0;
  ZXINC5_KVARSOL1(true, count, "gragg", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values(z.FULSOL), counting(3, 10));
  EXPECT_EQ(values(z.CPMSOL), counting(3, 20));
  EXPECT_EQ(values(z.LSTSOL), counting(6, 30));
  // Another method keeps no last solutions: only FULSOL and CPMSOL.
  ZXINC5_KVWDSOL1(3, "euler", st);
  EXPECT_EQ(values(z.LSTSOL), counting(6, 30));
  ZXINC5_KVARSOL1(true, count, "euler", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(values(z.FULSOL), counting(3, 10));
}

TEST_F(WorkFileSwapsTest, ConvergenceStatisticsRoundTrip) {
  open_work_file(kvmemwf().MV, 63, "run.mvk");
  ZXINC5& z = zxinc5();
  Status st;
  // Never written since the file was opened: the read reads nothing and
  // the group stays at length 1 with its fills.
  ZXINC5_KVARMV(true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DIMMVUSE, 0);
  EXPECT_EQ(z.DimMV, 1);
  EXPECT_EQ(values(z.MVMAXP), std::vector<float>{0.0f});
  EXPECT_EQ(values(z.MVXTPC), std::vector<char>{' '});
  // ALLMV refuses a group that is still allocated, and the read above left it at length 1.
  ZXINC5_DALLMV(st);
  z.DIMMVUSE = 3;
  ZXINC5_ALLMV(3, st);
  set_values(z.MVMAXP, counting(3, 1));
  set_values(z.MVMAXC, counting(3, 4));
  set_values(z.MVMEAP, counting(3, 7));
  set_values(z.MVMEAC, counting(3, 10));
  set_values(z.MVSINT, std::vector<int32_t>{2, 1, 2});
  set_values(z.MVXTPC, std::vector<char>{'a', 'b', 'c'});
  ZXINC5_KVWDMV(st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_FALSE(static_cast<ConvergenceStatistics&>(z).allocated);
  ZXINC5_KVARMV(true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DIMMVUSE, 3);
  EXPECT_EQ(values(z.MVMAXP), counting(3, 1));
  EXPECT_EQ(values(z.MVMEAC), counting(3, 10));
  EXPECT_EQ(values(z.MVSINT), (std::vector<int32_t>{2, 1, 2}));
  EXPECT_EQ(values(z.MVXTPC), (std::vector<char>{'a', 'b', 'c'}));
}

TEST_F(WorkFileSwapsTest, ColumnTextsRoundTrip) {
  open_work_file(kvmemwf().FGA, 64, "run.fak");
  ZXINC5& z = zxinc5();
  Status st;
  ZXINC5_KVARFGA(true, st);  // never written: nothing read
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DimFGA, 1);
  ZXINC5_DALFGA(st);
  ZXINC5_ALLFGA(2, st);
  z.VNFGA.assign(0, "abcdef");
  z.VNFGA.assign(1, "x");
  z.DIMFGAUSE = 2;
  ZXINC5_KVWFGA(st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.VNFGA[0], "abcdef");  // writing does not free
  ZXINC5_KVARFGA(true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DIMFGAUSE, 2);
  ASSERT_EQ(z.VNFGA.size(), 2u);
  EXPECT_EQ(z.VNFGA[0], "abcdef");
  // The texts have a fixed width of 6, so "x" comes back with five blanks behind it.
  EXPECT_EQ(z.VNFGA[1], "x     ");
}

// Four columns, three solution values and two levels values: three different counts, so a routine
// that used the wrong one would be noticed. The arrays whose contents are compared after the round
// trip get distinct values here.
class SimulationWorkTest : public WorkFileSwapsTest {
 protected:
  void SetUp() override {
    WorkFileSwapsTest::SetUp();
    open_work_file(kvmemwf().SIMWK, 65, "run.smk");
    ZXINC5& z = zxinc5();
    z.TLVAL = 2;
    z.MBNCOL = 3;
    Status st;
    ZXINC5_ALLLVA(2, true, st);
    ZXINC5_ALLBNC(3, st);
    ZXINC5_ALLMNC(4, st);
    ASSERT_TRUE(st.blank());
    set_values(z.PRELEV, std::vector<float>{1, 2});
    set_values(z.PSTLEV, std::vector<float>{3, 4});
    set_values(z.PRELVI, std::vector<float>{5, 6});
    set_values(z.PSTLVI, std::vector<float>{7, 8});
    set_values(z.ENDSOL, counting(3, 10));
    set_values(z.PNDSOL, counting(3, 20));
    set_values(z.LHSMAP, std::vector<int32_t>{4, 3, 2, 1});
    set_values(z.CPFSOL, counting(4, 30));
    set_values(z.CPXNAP, std::vector<char>{'a', 'b', 'c', 'd'});
    set_values(z.CPSHAP, std::vector<char>{'e', 'f', 'g', 'h'});
  }
};

// The write treats the arrays in three ways: the levels values shrink to length 1, the solution
// vectors, LHSMAP and XSHOCK are emptied, and COLPTR and SHENV stay (4 + 1 = 5 and 2 x 4 = 8). The
// read restores the saved contents; XSHOCK and ENV are checked for their length.
TEST_F(SimulationWorkTest, RoundTrip) {
  ZXINC5& z = zxinc5();
  Status st;
  ZXINC5_KVWDSIMWK(4, true, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.PRELEV.size(), 1u);
  EXPECT_TRUE(z.ENDSOL.empty());
  EXPECT_TRUE(z.LHSMAP.empty());
  EXPECT_TRUE(z.XSHOCK.empty());
  EXPECT_EQ(z.COLPTR.size(), 5u);  // COLPTR and SHENV stay
  EXPECT_EQ(z.SHENV.size(), 8u);
  ZXINC5_KVARSIMWK(4, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(values(z.PRELEV), (std::vector<float>{1, 2}));
  EXPECT_EQ(values(z.PSTLVI), (std::vector<float>{7, 8}));
  EXPECT_EQ(values(z.ENDSOL), counting(3, 10));
  EXPECT_EQ(values(z.PNDSOL), counting(3, 20));
  EXPECT_EQ(values(z.LHSMAP), (std::vector<int32_t>{4, 3, 2, 1}));
  EXPECT_EQ(values(z.CPFSOL), counting(4, 30));
  EXPECT_EQ(values(z.CPXNAP), (std::vector<char>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(values(z.CPSHAP), (std::vector<char>{'e', 'f', 'g', 'h'}));
  EXPECT_EQ(z.XSHOCK.size(), 4u);
  EXPECT_EQ(z.ENV.size(), 4u);
}

TEST_F(SimulationWorkTest, WithoutLevelsValues) {
  ZXINC5& z = zxinc5();
  // SetUp allocated the levels values with length 2. With TLVAL at 0 the group ends the round trip
  // at length 1, while the solution vectors come back whole.
  z.TLVAL = 0;
  Status st;
  ZXINC5_KVWDSIMWK(4, true, st);
  ZXINC5_KVARSIMWK(4, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(z.DimLVA, 1);
  EXPECT_EQ(values(z.ENDSOL), counting(3, 10));
}

// The read compares the counts on the file with those now in the tables. Restoring 3 values into
// vectors meant for 4 would leave one without its value, so it stops. The two tests after this one
// cover the columns and the levels values, each with a status text of its own.
TEST_F(SimulationWorkTest, CountMismatchesAreInternalErrors) {
  ZXINC5& z = zxinc5();
  Status st;
  ZXINC5_KVWDSIMWK(4, true, st);
  ASSERT_TRUE(st.blank()) << st;
  z.MBNCOL = 4;  // the file holds 3 values of each solution vector
  ZXINC5_KVARSIMWK(4, st);
  EXPECT_EQ(st, "E-NHERE,TBCOL problem");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(traced("KVARSIMWK"));
}

TEST_F(SimulationWorkTest, ColumnCountMismatch) {
  Status st;
  // Saves 3 columns of the 4 allocated, and the read then asks for 4. MBNCOL is unchanged, so the
  // column count is what stops it.
  ZXINC5_KVWDSIMWK(3, true, st);
  ZXINC5_KVARSIMWK(4, st);
  EXPECT_EQ(st, "E-NHERE,TOTCOL problem");
}

TEST_F(SimulationWorkTest, LevelsCountMismatch) {
  Status st;
  ZXINC5_KVWDSIMWK(4, true, st);
  zxinc5().TLVAL = 3;  // the file holds 2
  ZXINC5_KVARSIMWK(4, st);
  EXPECT_EQ(st, "E-NHERE,TLVAL problem");
}

}  // namespace
}  // namespace morvick
