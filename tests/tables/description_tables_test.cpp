// Allocators of the model-description tables (units ZXINC5, ZXINC1, ZXINC3).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/run_records.h"
#include "tables/model_tables.h"
#include "tests/tables/tables_test.h"

namespace morvick {
namespace {

using test::TablesTest;

// One allocator: how to call it, the dimension it records, the lengths of
// its arrays, and the lengths expected for a count n.
struct TableCase {
  // Exact text looked for in the terminal's error-return line. It need not equal the C++ function
  // name: the function ZXINC3_KVAIINSVSK reports itself as KRAIINSVSK.
  const char* trace;
  // Uniform call with a count and a status. Allocators that also take an action letter or a second
  // number are wrapped in a lambda that supplies it.
  std::function<void(int32_t, Status&)> allocate;
  // Reads the flag through a cast to one table type, because several tables in the same record
  // each have a member called allocated and the cast picks the one meant.
  std::function<bool()> allocated;
  // Widened to 64 bits so that dimensions of different integer types can share one signature; the
  // braces in int64_t{...} reject a narrowing conversion.
  std::function<int64_t()> dimension;
  // Lists the array sizes in a fixed order. The function under expected must use the same order,
  // since the two vectors are compared element by element.
  std::function<std::vector<std::size_t>()> lengths;
  // Receives the count after it has been raised to its minimum, not the raw argument, so no row
  // has to deal with negative numbers.
  std::function<std::vector<std::size_t>(std::size_t)> expected;
  // True where a count below one still gives one entry. With n = -2 such a table has dimension 1,
  // while the others have dimension 0.
  bool raised_to_one = false;
};

// The braced list keeps the argument order, so position 5 in the result is the sixth array named
// in the call. The rows that change v[5] or v[7] depend on this.
template <class... V>
std::vector<std::size_t> sizes_of(const V&... v) {
  return {v.size()...};
}

// The length comes first and the number of arrays second, the reverse of the vector constructor:
// repeat(5, 3) gives {5, 5, 5}.
std::vector<std::size_t> repeat(std::size_t n, std::size_t times) {
  return std::vector<std::size_t>(times, n);
}

// The lambdas capture nothing and fetch the record when they are called, so a row stays valid
// after fresh() and reads the current tables. A new allocator needs a row here to be covered by
// the tests that loop over the list.
std::vector<TableCase> table_cases() {
  std::vector<TableCase> c;
  // The letter 'p' is the first-time allocation. The closing true marks this table as one that
  // holds at least one set, even when zero are asked for.
  c.push_back({"ALLST", [](int32_t n, Status& st) { ZXINC5_ALLST('p', n, st); },
               [] { return static_cast<SetTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNST}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.SSZ, z.SZUB, z.STIST, z.ELAD, z.STISCN, z.STIECN, z.STISIN,
                                 z.STIEIN, z.STTP, z.STELST, z.STNM, z.STLB, z.STISTM, z.STELHD,
                                 z.STELFN, z.STPOSTSIM);
               },
               [](std::size_t n) { return repeat(n, 16); }, true});
  // SSMPST, the fourth array, has one entry more than there are subsets. For n = 0 the lengths are
  // therefore {0, 0, 0, 1, 0, 0, 0}, while the recorded dimension stays 0.
  c.push_back({"ALLSS", [](int32_t n, Status& st) { ZXINC5_ALLSS('p', n, st); },
               [] { return static_cast<SubsetTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNSS}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.SSIOS, z.SSLTSN, z.SSBGSN, z.SSMPST, z.SSENFN, z.SSENHD,
                                 z.SSPOSTSIM);
               },
               [](std::size_t n) { return std::vector<std::size_t>{n, n, n, n + 1, n, n, n}; }});
  // This allocator already takes just a count and a status, so it is stored directly without a
  // lambda.
  c.push_back({"ALLIG", ZXINC5_ALLIG,
               [] { return static_cast<StatementTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNIG}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.NCSRIG, z.IGTP, z.DOIG, z.IGPOSTSIM, z.IGLNO, z.IGTBN);
               },
               [](std::size_t n) { return repeat(n, 6); }});
  c.push_back({"ALLRIG", ZXINC5_ALLRIG,
               [] { return static_cast<StatementCoefficients&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().DCSRIG}; }, [] { return sizes_of(zxinc5().CSRIG); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLFL", ZXINC5_ALLFL, [] { return static_cast<FileTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNFL}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.AFN, z.AFS, z.FLTYP, z.FLFM, z.FLUDST, z.FLSTAT, z.FLSPSP,
                                 z.FLLNAM, z.FLANAM, z.FLTOO, z.FLRLS, z.FLSM, z.FLUDH1, z.FLNTRU,
                                 z.FLTEMPCOPY);
               },
               [](std::size_t n) {
                 std::vector<std::size_t> v = repeat(n, 15);
                 // AFN and AFS, the first two arrays, hold nine entries for each file: two files
                 // give 18 entries in each, against 2 in the others.
                 v[0] = v[1] = 9 * n;
                 return v;
               }});
  c.push_back({"ALLWR", ZXINC5_ALLWR, [] { return static_cast<WriteTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNWR}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.WRFLN, z.WRHD, z.WRVLTP);
               },
               [](std::size_t n) { return repeat(n, 3); }});
  c.push_back({"ALLTR", ZXINC5_ALLTR,
               [] { return static_cast<TransferTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNTR}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.TRFLN1, z.TRFLN2, z.TRHD, z.TRIfHeaderExists);
               },
               [](std::size_t n) { return repeat(n, 4); }});
  c.push_back({"ALLFM", ZXINC5_ALLFM,
               [] { return static_cast<FormulaTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNFM}; }, [] { return sizes_of(zxinc5().FMHasRAS); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLIN", ZXINC5_ALLIN, [] { return static_cast<IndexNames&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNIN}; }, [] { return sizes_of(zxinc5().INNAM); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLSH", ZXINC5_ALLSH, [] { return static_cast<ShockTable&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNSH}; }, [] { return sizes_of(zxinc5().SHOCK); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLMLI", ZXINC5_ALLMLI,
               [] { return static_cast<ComponentLists&>(zxinc5()).allocated; },
               [] { return int64_t{zxinc5().MMNLI}; },
               [] {
                 const ZXINC5& z = zxinc5();
                 return sizes_of(z.EXLST, z.ENDLST, z.SHLST, z.SBLIST);
               },
               [](std::size_t n) { return repeat(n, 4); }});
  // A count below one is raised to one here too, so n = 0 still leaves one element name.
  c.push_back({"ALLEL", [](int32_t n, Status& st) { ZXINC3_ALLEL('p', n, st); },
               [] { return static_cast<ElementNames&>(zxinc3()).allocated; },
               [] { return zxinc3().MMEL; }, [] { return sizes_of(zxinc3().STEL); },
               [](std::size_t n) { return repeat(n, 1); }, true});
  // The extra argument 1 is a smaller size to fall back on. It plays no part with 'p', so this row
  // fails under a memory limit just as the others do.
  c.push_back({"KRAIINSVSK", [](int32_t n, Status& st) { ZXINC3_KVAIINSVSK('p', n, 1, st); },
               [] { return static_cast<IndexValueStack&>(zxinc3()).allocated; },
               [] { return zxinc3().Dim_IINS_Values_Stack; },
               [] { return sizes_of(zxinc3().IINS_Values_Stack); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLCS", ZXINC1_ALLCS,
               [] { return static_cast<CoefficientTable&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNCS}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.CSNAM, z.CSLB, z.CSTP, z.CSNIND, z.CSSTNP, z.CSDIM, z.CSWKST,
                                 z.UCWKST, z.DWKPOS, z.CSDIF, z.CSOW, z.CSMPDM, z.CSMPCD, z.CSMPTP,
                                 z.CSVRP, z.CSAS, z.CSCALC, z.CSNUD, z.CSIUFM, z.CSSMCH,
                                 z.CSPOSTSIM);
               },
               [](std::size_t n) {
                 std::vector<std::size_t> v = repeat(n, 21);
                 // Position 5 is CSDIM, with seven entries for each coefficient; 14 coefficients
                 // need 98.
                 v[5] = 7 * n;
                 // Position 7 is UCWKST, which has one extra entry. Its neighbour CSWKST at
                 // position 6 does not.
                 v[7] = n + 1;
                 return v;
               }});
  c.push_back({"ALLCSS", ZXINC1_ALLCSS,
               [] { return static_cast<CoefficientArgumentSets&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DCSSTN}; }, [] { return sizes_of(zxinc1().CSSTN); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALCSVR", ZXINC1_ALCSVR,
               [] { return static_cast<CoefficientLetters&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DCSVRST}; }, [] { return sizes_of(zxinc1().CSVRST); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLRD", ZXINC1_ALLRD, [] { return static_cast<ReadTable&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNRD}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.RDFLN, z.RDDRLS, z.RDCSN, z.RDLNM, z.RDTXOR, z.RDARG, z.RDINIT,
                                 z.RDHD);
               },
               [](std::size_t n) {
                 std::vector<std::size_t> v = repeat(n, 8);
                 // Position 5 is RDARG, with seven entries for each read, so two reads give 14.
                 v[5] = 7 * n;
                 return v;
               }});
  c.push_back({"ALLVC", ZXINC1_ALLVC,
               [] { return static_cast<VariableTable&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNVC}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.VCNIND, z.VCSTNP, z.NCP, z.VCWKST, z.COLBF, z.NCSMVC, z.VCDIM,
                                 z.VCNAM, z.VCPGCH, z.VCSTAT, z.SMND, z.VCTP, z.VCLB, z.VCLEV,
                                 z.VCLEVC);
               },
               [](std::size_t n) {
                 std::vector<std::size_t> v = repeat(n, 15);
                 // Positions 0 and 3 are VCNIND and VCWKST, each one entry longer than the number
                 // of variables.
                 v[0] = v[3] = n + 1;
                 // Position 6 is VCDIM, with seven entries for each variable.
                 v[6] = 7 * n;
                 return v;
               }});
  c.push_back({"ALLVCS", ZXINC1_ALLVCS,
               [] { return static_cast<VariableArgumentSets&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DVCSTN}; }, [] { return sizes_of(zxinc1().VCSTN); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLEQ", ZXINC1_ALLEQ,
               [] { return static_cast<EquationTable&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNEQ}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.EQNIND, z.EQSTNP, z.NEQ, z.ROWBF, z.EQPGCH, z.EQSTAT, z.EQLB,
                                 z.EQNAM, z.EqNSubmat);
               },
               [](std::size_t n) { return repeat(n, 9); }});
  c.push_back({"ALLEQS", ZXINC1_ALLEQS,
               [] { return static_cast<EquationArgumentSets&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DEQSTN}; }, [] { return sizes_of(zxinc1().EQSTN); },
               [](std::size_t n) { return repeat(n, 1); }});
  // The allocator takes two counts. Passing n for both lets one expected length serve all three
  // arrays, but it also means this row cannot show the two counts being swapped. Only DVcOccInfo
  // is read here; DEqOccInfo is checked in the typical run below.
  c.push_back({"AllOccInfo", [](int32_t n, Status& st) { ZXINC1_ALLOCCINFO(n, n, st); },
               [] { return static_cast<OccurrenceTables&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DVcOccInfo}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.EqOccInfo, z.VcOccInfo, z.VcOccsInfo);
               },
               [](std::size_t n) { return repeat(n, 3); }, true});
  c.push_back({"ALLCMV", ZXINC1_ALLCMV,
               [] { return static_cast<EquationCoefficients&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DCSMVC}; }, [] { return sizes_of(zxinc1().CSMVC); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLUD", ZXINC1_ALLUD, [] { return static_cast<UpdateTable&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNUD}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.UDLSCN, z.UDNCVI, z.UDCVIP, z.UDTP);
               },
               [](std::size_t n) { return repeat(n, 4); }});
  c.push_back({"ALLUDCVI", ZXINC1_ALLUDCVI,
               [] { return static_cast<UpdateItems&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DUDCVI}; }, [] { return sizes_of(zxinc1().UDCVI); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLCVC", ZXINC1_ALLCVC,
               [] { return static_cast<CondensedVariables&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNCVC}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.CVCNCP, z.CVCNIN, z.EXCMP, z.ENDCMP, z.SHCOMP, z.ONCOMP,
                                 z.COLBFC, z.CVCNAM, z.OVNAME, z.CVCTP, z.CVCLVN);
               },
               [](std::size_t n) { return repeat(n, 11); }});
  c.push_back({"ALLCVS", ZXINC1_ALLCVS,
               [] { return static_cast<CondensedArgumentSets&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DCVCSTN}; }, [] { return sizes_of(zxinc1().CVCSTN); },
               [](std::size_t n) { return repeat(n, 1); }});
  c.push_back({"ALLBVC", ZXINC1_ALLBVC,
               [] { return static_cast<BacksolvedVariables&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().MMNBVC}; },
               [] {
                 const ZXINC1& z = zxinc1();
                 return sizes_of(z.BVCNCP, z.BVCNIN, z.BVCNAM, z.BVCTP, z.VCLVC1, z.SBCOMP,
                                 z.BVCLVN);
               },
               [](std::size_t n) { return repeat(n, 7); }});
  c.push_back({"ALLBVS", ZXINC1_ALLBVS,
               [] { return static_cast<BacksolvedArgumentSets&>(zxinc1()).allocated; },
               [] { return int64_t{zxinc1().DBVCSTN}; }, [] { return sizes_of(zxinc1().BVCSTN); },
               [](std::size_t n) { return repeat(n, 1); }});
  return c;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class DescriptionTablesTest : public TablesTest {};

// Runs each row with four counts and compares the flag, the recorded dimension and the array
// lengths with the row's expectations.
TEST_F(DescriptionTablesTest, EveryAllocatorRecordsItsDimensionAndShapes) {
  for (const TableCase& c : table_cases()) {
    // An ordinary count, the smallest useful one, and two that reach the lower bound. Neither zero
    // nor a negative count is an error.
    for (int32_t n : {5, 1, 0, -2}) {
      SCOPED_TRACE(std::string(c.trace) + " n=" + std::to_string(n));
      // Needed on each pass, because allocating a table that is already allocated is refused.
      fresh();
      Status st;
      c.allocate(n, st);
      // A failure here ends the whole test, not just this row, since the checks that follow mean
      // nothing without the arrays.
      ASSERT_TRUE(st.blank()) << st;
      EXPECT_TRUE(c.allocated());
      // The minimum is applied while the count is still signed. Converting -2 to size_t first
      // would give a huge number. For -2 the result is 0, or 1 where the row raises it.
      const std::size_t used = static_cast<std::size_t>(std::max(n, c.raised_to_one ? 1 : 0));
      EXPECT_EQ(c.dimension(), static_cast<int64_t>(used));
      // The subset map starts keep their extra entry even for no subsets.
      EXPECT_EQ(c.lengths(), c.expected(used));
    }
  }
}

TEST_F(DescriptionTablesTest, AllocatingTwiceIsAnInternalErrorNamingTheAllocator) {
  for (const TableCase& c : table_cases()) {
    SCOPED_TRACE(c.trace);
    fresh();
    // Empties the terminal so that the error line found below can only come from this row.
    clear_terminal();
    Status st;
    c.allocate(3, st);
    ASSERT_TRUE(st.blank());
    // A different count from the first call, so the dimension still being 3 at the end proves that
    // the second call changed nothing.
    c.allocate(4, st);
    EXPECT_EQ(st, "E-Trying to allocate something already allocated");
    // Calling an allocator twice counts as a program error and sets this field; running out of
    // memory, tested next, leaves it at 0.
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_NE(terminal_text().find(std::string("(ERROR RETURN FROM ROUTINE: ") + c.trace + ")"),
              std::string::npos)
        << terminal_text();
    // The arrays are not replaced.
    EXPECT_EQ(c.dimension(), 3);
  }
}

// With 'p' or a plain count there is no second attempt at a smaller size, so each allocator must
// report the failure and leave its flag off.
TEST_F(DescriptionTablesTest, FailedAllocationLeavesTheGroupFreedAndReportsMemory) {
  for (const TableCase& c : table_cases()) {
    SCOPED_TRACE(c.trace);
    fresh();
    clear_terminal();
    // A hundred entries exceed 16 bytes even at one byte an entry, so no row can slip under the
    // limit.
    allocation_limit().fail_above_bytes = 16;
    Status st;
    c.allocate(100, st);
    EXPECT_EQ(st, "E-Insufficient memory");
    // Lack of memory is an ordinary error of the run, told apart from misuse of the allocator.
    EXPECT_EQ(qxbas1().internal_error, 0);
    // The flag must be off, so that later code does not take a partly built table for a usable
    // one.
    EXPECT_FALSE(c.allocated());
    EXPECT_NE(terminal_text().find(std::string("(ERROR RETURN FROM ROUTINE: ") + c.trace + ")"),
              std::string::npos);
  }
}

// Checks the values the arrays start with, which differ by array: -1, -9653, zero or blanks. Code
// that tests for "not set" depends on the right one.
TEST_F(DescriptionTablesTest, InitialFills) {
  Status st;
  // Asks for no sets and still gets one entry, which is why SSZ below holds a single -1.
  ZXINC5_ALLST('p', 0, st);
  ZXINC5_ALLSS('p', 3, st);
  ZXINC5_ALLFL(2, st);
  ZXINC1_ALLRD(2, st);
  ZXINC3_ALLEL('p', 3, st);
  // One check covers all the calls above, since they share the status.
  ASSERT_TRUE(st.blank());
  const ZXINC5& z = zxinc5();
  EXPECT_EQ(z.MMNST, 1);
  EXPECT_EQ(z.SSZ, std::vector<int32_t>{-1});
  EXPECT_EQ(z.SSIOS, (std::vector<int32_t>{-9653, -9653, -9653}));
  // Four entries for three subsets, the extra one "not yet placed" too.
  EXPECT_EQ(z.SSMPST, (std::vector<int32_t>{-9653, -9653, -9653, -9653}));
  EXPECT_EQ(z.FLRLS, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(zxinc1().RDDRLS, (std::vector<int32_t>{0, 0}));
  const TextArray& stel = zxinc3().STEL;
  // Must come before the loop: with an empty array the loop would check nothing and pass.
  ASSERT_EQ(stel.size(), 3u);
  for (std::size_t i = 0; i < stel.size(); ++i) EXPECT_EQ(stel[i], std::string(12, ' '));
  // Nothing is left indeterminate: names blank, numbers zero.
  EXPECT_EQ(z.STNM[0], std::string(12, ' '));
  // File names are 512 characters wide, against 12 for set and element names.
  EXPECT_EQ(z.AFN.width(), 512u);
  // Index 17 is the last of the 9 * 2 = 18 entries, so the blank fill reaches the end of the
  // array.
  EXPECT_EQ(z.AFN[17], std::string(512, ' '));
  // Seven arguments for each of the two reads make 14 zeros.
  EXPECT_EQ(zxinc1().RDARG, std::vector<int32_t>(14, 0));
}

// Covers the allocators that take an action letter: 'p' allocates for the first time, 'd' replaces
// an existing allocation, and other letters are refused.
TEST_F(DescriptionTablesTest, ActionLetters) {
  struct Case {
    const char* trace;
    std::function<void(char, Status&)> call;
  };
  const Case cases[] = {
      {"ALLST", [](char a, Status& st) { ZXINC5_ALLST(a, 2, st); }},
      {"ALLSS", [](char a, Status& st) { ZXINC5_ALLSS(a, 2, st); }},
      {"ALLEL", [](char a, Status& st) { ZXINC3_ALLEL(a, 2, st); }},
      {"KRAIINSVSK", [](char a, Status& st) { ZXINC3_KVAIINSVSK(a, 2, 1, st); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // A letter not taken.
    fresh();
    clear_terminal();
    Status st;
    c.call('x', st);
    EXPECT_EQ(st, "E-Unexpected ACTION");
    EXPECT_EQ(qxbas1().internal_error, 1);
    EXPECT_NE(terminal_text().find(std::string("(ERROR RETURN FROM ROUTINE: ") + c.trace + ")"),
              std::string::npos);
    // "d" on a group that is not allocated.
    fresh();
    // The status still holds the error of the previous step and has to be blank before the next
    // call is judged.
    st.clear();
    // 'd' does not fall back to a first allocation; the caller must know which of the two applies.
    c.call('d', st);
    EXPECT_EQ(st, "E-Trying to deallocate something not allocated");
    EXPECT_EQ(qxbas1().internal_error, 1);
    // "p" then "d": allocated anew.
    fresh();
    st.clear();
    c.call('p', st);
    // Both calls share one status, so the blank check below covers the first allocation as well as
    // the second.
    c.call('d', st);
    EXPECT_TRUE(st.blank()) << st;
  }
}

// With 'd' this table starts again from its initial fills, unlike the value stack below, which
// keeps its values.
TEST_F(DescriptionTablesTest, ReallocatingTheSetTableDropsItsContents) {
  Status st;
  ZXINC5_ALLST('p', 2, st);
  // A marker that differs from the fill value -1, so that a surviving entry would show.
  zxinc5().SSZ[0] = 7;
  zxinc5().STNM.assign(0, "REG");
  ZXINC5_ALLST('d', 4, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(zxinc5().MMNST, 4);
  // All four entries are -1, including the first, which held 7 before the call.
  EXPECT_EQ(zxinc5().SSZ, std::vector<int32_t>(4, -1));
  EXPECT_EQ(zxinc5().STNM[0], std::string(12, ' '));
}

TEST_F(DescriptionTablesTest, ValueStackGrowthKeepsOldValues) {
  Status st;
  // The last argument is the smaller size to accept if the wanted one cannot be had. Here the two
  // are equal.
  ZXINC3_KVAIINSVSK('p', 3, 3, st);
  IndexValueStack& s = zxinc3();
  // Three values match the three entries allocated, so the vector's length still agrees with the
  // recorded dimension.
  s.IINS_Values_Stack = {4, 5, 6};
  // The wanted size of 8 fits, so the fallback of 4 is not used.
  ZXINC3_KVAIINSVSK('d', 8, 4, st);
  ASSERT_TRUE(st.blank());
  EXPECT_EQ(s.Dim_IINS_Values_Stack, 8);
  // Old values keep their positions and the five new entries are zero.
  EXPECT_EQ(s.IINS_Values_Stack, (std::vector<int32_t>{4, 5, 6, 0, 0, 0, 0, 0}));
}

TEST_F(DescriptionTablesTest, ValueStackFallsBackWhenTheRequestedSizeFails) {
  Status st;
  ZXINC3_KVAIINSVSK('p', 3, 3, st);
  zxinc3().IINS_Values_Stack = {4, 5, 6};
  // Room for 5 integers but not for 8.
  allocation_limit().fail_above_bytes = 5 * sizeof(int32_t);
  // Wants 8 entries, 32 bytes, which is over the limit, and then takes 5, exactly 20 bytes, which
  // is allowed because only requests above the limit fail.
  ZXINC3_KVAIINSVSK('d', 8, 5, st);
  ASSERT_TRUE(st.blank()) << st;
  // Falling back leaves the status blank, so a caller learns the size it really got only from this
  // dimension.
  EXPECT_EQ(zxinc3().Dim_IINS_Values_Stack, 5);
  EXPECT_EQ(zxinc3().IINS_Values_Stack, (std::vector<int32_t>{4, 5, 6, 0, 0}));
  // Neither size fits: reported, the stack is then not allocated.
  ZXINC3_KVAIINSVSK('d', 16, 10, st);
  // Even the fallback of 10 entries needs 40 bytes against a limit of 20.
  EXPECT_EQ(st, "E-Insufficient memory");
  // The old five values are lost as well: after this error the stack has to be allocated with 'p'
  // again.
  EXPECT_FALSE(static_cast<IndexValueStack&>(zxinc3()).allocated);
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: KRAIINSVSK)"), std::string::npos);
}

// Two entries would fit in the 16 bytes allowed, but 'p' does not try the second size and reports
// the failure of the first.
TEST_F(DescriptionTablesTest, ValueStackFallbackIsOnlyForGrowth) {
  allocation_limit().fail_above_bytes = 4 * sizeof(int32_t);
  Status st;
  ZXINC3_KVAIINSVSK('p', 8, 2, st);
  EXPECT_EQ(st, "E-Insufficient memory");
}

// The main program's calling order for a run the size of the bundled
// model: 8 sets, 2 subsets, 14 coefficients, no variables or equations.
TEST_F(DescriptionTablesTest, TypicalRunAllocatesInCallingOrderAndResetsCleanly) {
  // The second round repeats each first-time allocation, which would be refused if the reset had
  // left any table allocated.
  for (int round = 0; round < 2; ++round) {
    Status st;
    ZXINC1_ALLCMV(1, st);
    ZXINC5_ALLIG(40, st);
    ZXINC5_ALLFM(8, st);
    ZXINC5_ALLIN(6, st);
    ZXINC5_ALLRIG(30, st);
    ZXINC5_ALLST('p', 8, st);
    ZXINC5_ALLSS('p', 2, st);
    ZXINC1_ALLCS(14, st);
    ZXINC1_ALLCSS(34, st);
    ZXINC5_ALLWR(11, st);
    ZXINC5_ALLTR(1, st);
    ZXINC1_ALLRD(8, st);
    ZXINC5_ALLFL(3, st);
    ZXINC1_ALLVC(1, st);
    ZXINC1_ALLVCS(1, st);
    ZXINC1_ALLEQ(1, st);
    ZXINC1_ALLEQS(1, st);
    ZXINC1_ALLOCCINFO(0, 0, st);
    ZXINC1_ALLCVC(1, st);
    ZXINC1_ALLBVC(1, st);
    ZXINC1_ALLCVS(1, st);
    ZXINC1_ALLBVS(1, st);
    ZXINC1_ALCSVR(1, st);
    ZXINC1_ALLUD(1, st);
    ZXINC1_ALLUDCVI(1, st);
    ZXINC3_KVAIINSVSK('p', 1, 1, st);
    ZXINC3_ALLEL('p', 1, st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(zxinc5().MMNST, 8);
    // Two subsets plus the extra entry.
    EXPECT_EQ(zxinc5().SSMPST.size(), 3u);
    EXPECT_EQ(zxinc1().MMNCS, 14);
    EXPECT_EQ(zxinc1().CSDIM.size(), 98u);
    // Both counts were given as 0, and the equation count is raised to 1 as well as the variable
    // count.
    EXPECT_EQ(zxinc1().DEqOccInfo, 1);
    EXPECT_TRUE(terminal_lines().empty());
    // A reset gives the load state: everything can be allocated again.
    reset_context();
    // Checked before fresh() runs, so that reset_context() alone has to account for the cleared
    // state.
    EXPECT_FALSE(static_cast<SetTable&>(zxinc5()).allocated);
    EXPECT_EQ(zxinc1().MMNCS, 0);
    fresh();
  }
}

}  // namespace
}  // namespace morvick
