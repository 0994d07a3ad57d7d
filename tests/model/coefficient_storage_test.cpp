// The model's coefficient storage unit: views by number, allocation with
// extents, fills and refusals, allocation of all and freeing of all.
#include "model/coefficient_storage.h"
#include "model/equation_descriptions.h"

#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/run_records.h"
#include "tests/model/model_fixture.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick {
namespace {

using test::has_line;

// Checks how the fourteen numbered coefficient arrays are allocated, looked up, refused and freed,
// against state kept outside the tests. Each test that allocates first calls make_tables, whose
// eight numbers are the sizes of sets 1 to 8, because the extents are taken from zxinc5().SSZ. A
// refusal is judged by what it leaves behind: the status text, the trace on the terminal, the
// internal error mark and whether the array is allocated. Loops over cases that allocate rebuild
// the fixture for each case, so nothing carries over.
class CoefficientStorage : public test::ModelTest {};

TEST_F(CoefficientStorage, ViewsByNumberTakeOneSlotOfTheirTypeAndRank) {
  make_tables({3, 8, 4, 4, 5, 6, 2, 3});
  Status st;
  MORVICK_C5_SSAL1C(3, 8, zxinc5().SSZ, st);
  ASSERT_FALSE(st.failed()) << st;
  struct Case {
    int32_t csno;
    char type;
    int rank;
  };
  // Type and rank give the one slot that must be associated: {4, 'r', 4} means v.real[3], with the
  // other thirteen slots empty.
  const std::vector<Case> cases = {{1, 'i', 1}, {2, 'i', 1},  {3, 'r', 3},  {4, 'r', 4},
                                   {5, 'r', 2}, {6, 'r', 2},  {7, 'r', 1},  {8, 'r', 1},
                                   {9, 'r', 3}, {10, 'r', 4}, {11, 'r', 2}, {12, 'r', 2},
                                   {13, 'r', 2}, {14, 'r', 2}};
  for (const Case& c : cases) {
    CoefficientViews v;
    MORVICK_C3_SSCTP(c.csno, v.real, v.integer, st);
    ASSERT_FALSE(st.failed()) << c.csno;
    for (int k = 1; k <= 7; ++k) {
      const bool real_here = c.type == 'r' && k == c.rank;
      const bool integer_here = c.type == 'i' && k == c.rank;
      EXPECT_EQ(v.real[k - 1].associated(), real_here) << c.csno << " R" << k;
      EXPECT_EQ(v.integer[k - 1].associated(), integer_here) << c.csno << " I" << k;
    }
    const int64_t size = c.type == 'r' ? v.real[c.rank - 1].size() : v.integer[c.rank - 1].size();
    // Only C00003 is allocated: the others are associated without elements.
    EXPECT_EQ(size, c.csno == 3 ? 6 * 5 * 5 : 0) << c.csno;
  }
  // The view is the array itself.
  CoefficientViews v;
  MORVICK_C3_SSCTP(3, v.real, v.integer, st);
  // Subscripts start at 1, so (6, 5, 5) is the last of the 150 elements. Reading it back through a
  // second view shows that both share the same storage.
  v.real[2](6, 5, 5) = 7.5f;
  EXPECT_EQ(real_coefficient(3).flat().back(), 7.5f);

  // The numbers just outside the valid range 1 to 14.
  for (int32_t csno : {0, 15}) {
    clear_terminal();
    Status bad;
    // Associates the slot beforehand; otherwise the check that a refused number clears it could
    // pass without any clearing.
    v.real[2] = real_coefficient(3);
    MORVICK_C3_SSCTP(csno, v.real, v.integer, bad);
    EXPECT_EQ(bad, "E-Unexpected CSNO");
    EXPECT_FALSE(v.real[2].associated());  // all cleared first
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: SSCTP     )"))
        << terminal_text();
  }
}

TEST_F(CoefficientStorage, AllocationTakesItsExtentsFromTheSetSizesAndFills) {
  struct Case {
    std::string name;
    bool fill;
    float value;
    float real;
    int32_t integer;
  };
  // The integer results show truncation toward zero: -2.9 gives -2, where rounding down would give
  // -3. Without fill the value 5.0 must be ignored and the elements are 0.
  const std::vector<Case> cases = {{"fill 2.9", true, 2.9f, 2.9f, 2},
                                   {"fill -2.9", true, -2.9f, -2.9f, -2},
                                   {"no fill", false, 5.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    // Ends the fixture's current set-up before starting another, since the arrays of the previous
    // case would make allocate_all meet arrays already allocated.
    TearDown();
    SetUp();
    make_tables({3, 8, 4, 4, 5, 6, 2, 3});
    kvincf() = {.fill = c.fill, .value = c.value};
    allocate_all();
    EXPECT_EQ(real_coefficient(4).extent(1), 3) << c.name;
    EXPECT_EQ(real_coefficient(4).extent(2), 6);
    EXPECT_EQ(real_coefficient(4).extent(4), 5);
    EXPECT_EQ(real_coefficient(10).extent(1), 3);
    EXPECT_EQ(real_coefficient(10).extent(2), 3);
    EXPECT_EQ(real_coefficient(10).extent(3), 2);
    EXPECT_EQ(real_coefficient(5).extent(2), 8);
    EXPECT_EQ(real_coefficient(13).extent(2), 4);
    EXPECT_EQ(integer_coefficient(1).size(), 6);
    for (float x : real_coefficient(10).flat()) ASSERT_EQ(x, c.real) << c.name;
    for (int32_t x : integer_coefficient(2).flat()) ASSERT_EQ(x, c.integer) << c.name;
  }
  // A set of size 0: allocated, no elements.
  TearDown();
  SetUp();
  // Set 5 is empty. It sizes integer array 2 directly and two dimensions of real array 3, so the
  // latter has 6 x 0 x 0 elements.
  make_tables({3, 8, 4, 4, 0, 6, 2, 3});
  allocate_all();
  EXPECT_TRUE(coefficient_allocated(2));
  EXPECT_EQ(integer_coefficient(2).size(), 0);
  EXPECT_TRUE(integer_coefficient(2).associated());
  EXPECT_EQ(real_coefficient(3).size(), 0);
}

TEST_F(CoefficientStorage, AllocationRefusals) {
  struct Case {
    std::string name;
    std::array<int32_t, 8> sizes;
    int32_t csno;
    int64_t limit;  // allocation_limit; -1 none
    bool twice;
    std::string status;
    std::vector<std::string> traces;
    bool internal;
  };
  // Array 3 needs 6 x 5 x 5 floats, 600 bytes, against a limit of 16. With set 5 at 50000 and set
  // 6 at 1 it would have 2,500,000,000 elements, more than a signed 32-bit count holds. The last
  // case changes only set 1, the first extent of array 4.
  const std::vector<Case> cases = {
      {"twice", {3, 8, 4, 4, 5, 6, 2, 3}, 7, -1, true,
       "E-Trying to allocate something already allocated", {"QXAERR", "SSAL1C    "}, true},
      {"no memory", {3, 8, 4, 4, 5, 6, 2, 3}, 3, 16, false, "E-Insufficient memory",
       {"SSAL1C    "}, false},
      {"too large", {3, 8, 4, 4, 50000, 1, 2, 3}, 3, -1, false, "E-One array too large",
       {"KVCVSIZ", "SSAL1C    "}, false},
      {"set 1 not 3", {5, 8, 4, 4, 5, 6, 2, 3}, 4, -1, false,
       "E-Coefficient extents differ from set sizes", {"SSAL1C    "}, true},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    clear_terminal();
    make_tables(c.sizes);
    // Set after the tables are built, so that the limit applies to the allocation under test, and
    // set in every case, so that 16 does not stay in force for the next.
    allocation_limit().fail_above_bytes = c.limit;
    Status st;
    if (c.twice) MORVICK_C5_SSAL1C(c.csno, 8, zxinc5().SSZ, st);
    // True only for the repeated allocation. A refusal must neither release an array that exists
    // nor leave a new one behind.
    const bool before = coefficient_allocated(c.csno);
    MORVICK_C5_SSAL1C(c.csno, 8, zxinc5().SSZ, st);
    EXPECT_EQ(st, c.status) << c.name;
    EXPECT_EQ(coefficient_allocated(c.csno), before) << c.name;
    for (const std::string& t : c.traces)
      EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: " + t + ")"))
          << c.name << " " << t << "\n" << terminal_text();
    EXPECT_EQ(qxbas1().internal_error, c.internal ? 1 : 0) << c.name;
  }
}

TEST_F(CoefficientStorage, AllocateAllSkipsPostSimulationAndStopsAtTheFirstFailure) {
  make_tables({3, 8, 4, 4, 5, 6, 2, 3});
  // The flags count from 0, so index 4 marks array 5.
  zxinc1().CSPOSTSIM[4] = 'y';
  Status st;
  MORVICK_C5_SSAL1C(9, 8, zxinc5().SSZ, st);  // already there: the run stops at 9
  MORVICK_C0_SSALAC(14, zxinc1().CSPOSTSIM, 8, zxinc5().SSZ, st);
  EXPECT_EQ(st, "E-Trying to allocate something already allocated");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: SSALAC)"))
      << terminal_text();
  // Arrays 1 to 4 and 6 to 8 come from the run, 9 from the call before it; 10 to 14 are never
  // reached.
  for (int32_t csno = 1; csno <= 14; ++csno)
    EXPECT_EQ(coefficient_allocated(csno), csno <= 9 && csno != 5) << csno;

  // Freeing all passes over the arrays that are not allocated.
  Status free_st;
  MORVICK_C6_SSDAAC(free_st);
  EXPECT_TRUE(free_st.blank());
  for (int32_t csno = 1; csno <= 14; ++csno) EXPECT_FALSE(coefficient_allocated(csno));
  // An array that freeing had left behind would be refused as already allocated and stop the run
  // before 14.
  allocate_all();  // and they can be allocated again
  EXPECT_TRUE(coefficient_allocated(14));
}

TEST_F(CoefficientStorage, TheModelHasNoUpdatedValuesVariablesOrEquations) {
  RealViews r;
  Status st;
  MORVICK_C3_SSUTP(1, r, st);
  MORVICK_C3_SSVTP(1, r, st);
  SSDAUC(st);
  SSALVC(8, {}, st);
  // The filler text and the length -1 are values that any write by QXEQN1 would disturb.
  std::string text(128, 'x');
  int32_t length = -1;
  QXEQN1(1, text, length, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(text, std::string(128, 'x'));
  EXPECT_EQ(length, -1);
  // The data statements reach SSCTP through their hook.
  make_tables({3, 8, 4, 4, 5, 6, 2, 3});
  allocate_all();
  CoefficientViews v;
  // Array 7 has rank 1 over set 5, hence the first real slot and 5 elements.
  model_storage_services().coefficient(7, v.real, v.integer, st);
  EXPECT_EQ(v.real[0].size(), 5);
}

}  // namespace
}  // namespace morvick
