// Allocators of the solution and statistics arrays of unit ZXINC5.
#include "tables/solution_arrays.h"

#include <algorithm>

#include "runenv/allocation.h"
#include "tables/group_arrays.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Entries kept for the last solutions of the midpoint and Gragg methods
// until they are written.
constexpr float kLastSolutionFill = -167.123f;

// Gives the second extent of the n x (S+1) arrays: the total and one column per subtotal, so
// NSUBTO = 3 gives 4 and a negative NSUBTO still gives 1. Widening before the 1 is added keeps the
// largest NSUBTO from overflowing. NSUBTO must have its final value before an allocator that calls
// this runs, because later changes do not resize the arrays.
int64_t columns_with_subtotals() { return int64_t{std::max(zxinc5().NSUBTO, 0)} + 1; }

// The allocators that free their group first when it is allocated.
template <class Group, class FillIn>
void reallocate(Group& g, std::string_view trace, Status& st, FillIn&& fill_in) {
  // The old arrays are released before the new ones are made, so the two are not held together and
  // the old values are lost, even when the length stays the same.
  free_group(g);
  build_group(g, trace, st, std::forward<FillIn>(fill_in));
}

}  // namespace

KVMEMWF& kvmemwf() { return ctx().part<KVMEMWF>(); }

void ZXINC5_ALLBNC(int64_t n, Status& st) {
  // The group has to be named as template argument: the record derives from many groups that each
  // have a member called allocated, and the base type selects the right one.
  allocate_group<EndOfStepSolution>(zxinc5(), n, "ALLBNC", st, [](auto& t, int64_t n) {
    make_array(t.ENDSOL, n);
    make_array(t.PNDSOL, n);
    t.DimBNC = n;
  });
}

void ZXINC5_ALLMNR(int64_t n, Status& st) {
  const int64_t s1 = columns_with_subtotals();
  allocate_group<CumulativeResults>(zxinc5(), n, "ALLMNR", st, [s1](auto& t, int64_t n) {
    // Only the array length includes the subtotal columns. With n = 100 and NSUBTO = 2 it has 300
    // entries, while DimMNR stays 100, the step from one column to the next.
    make_array(t.CUMCOL, checked_product(n, s1));
    t.DimMNR = n;
  });
}

void ZXINC5_ALLMNC(int64_t n, Status& st) {
  const int64_t s1 = columns_with_subtotals();
  allocate_group<ColumnArrays>(zxinc5(), n, "ALLMNC", st, [s1](auto& t, int64_t n) {
    // The extra pointer lets the end of the last column be read like that of the others, as the
    // start of the column after it.
    make_array(t.COLPTR, n + 1);
    make_array(t.XSHOCK, n);
    make_array(t.XSHOC2, n);
    make_array(t.XSHOC3, n);
    make_array(t.LHSMAP, n, 0);
    make_array(t.ENV, n, ' ');
    // The one array of this group with a column per subtotal. The first index runs fastest: for n
    // = 5, component 2 in column 3 is at offset 1 + 5 * 2 = 11.
    make_array(t.SHENV, checked_product(n, s1), ' ');
    make_array(t.BGSET1, n, ' ');
    make_array(t.SBSET1, n, ' ');
    make_array(t.CPXNAP, n, ' ');
    make_array(t.CPSHAP, n, ' ');
    make_array(t.CPFSOL, n, 0.0f);
    t.DimMNC = n;
  });
}

void ZXINC5_ALLSRW(int64_t n, Status& st) {
  // The fill function takes no count and captures this n instead, so a negative count must become
  // 0 here. The group is still built, with an empty array.
  n = std::max<int64_t>(n, 0);
  reallocate<SimulationRows>(zxinc5(), "ALLSRW", st, [n](SimulationRows& t) {
    make_array(t.SIMRW, n);
    t.DimSRW = n;
  });
}

// The levels arrays are zero whether or not the zero fill is asked for:
// nothing is left indeterminate.
void ZXINC5_ALLLVA(int64_t n, bool /*zero_fill*/, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<LevelsValues>(zxinc5(), "ALLLVA", st, [n](LevelsValues& t) {
    make_array(t.PRELEV, n);
    make_array(t.PSTLEV, n);
    make_array(t.PRELVI, n);
    make_array(t.PSTLVI, n);
    t.DimLVA = n;
  });
}

void ZXINC5_ALLFGA(int64_t n, Status& st) {
  allocate_group<ColumnTexts>(zxinc5(), n, "ALLFGA", st, [](auto& t, int64_t n) {
    t.VNFGA = make_texts(n, 6);
    t.DimFGA = n;
  });
}

void ZXINC5_ALLMV(int64_t n, Status& st) {
  allocate_group<ConvergenceStatistics>(zxinc5(), n, "ALLMV", st, [](auto& t, int64_t n) {
    make_array(t.MVMAXP, n, 0.0f);
    make_array(t.MVMAXC, n, 0.0f);
    make_array(t.MVMEAP, n, 0.0f);
    make_array(t.MVMEAC, n, 0.0f);
    make_array(t.MVSINT, n, 0);
    make_array(t.MVXTPC, n, ' ');
    t.DimMV = n;
  });
}

void ZXINC5_ALL_LEVRES(int64_t n, Status& st) {
  allocate_array(zxinc5(), &LevelsResults::LEVRES, &LevelsResults::DimLEVRES, n, "ALL_LEVRES", st);
}

void ZXINC5_ALL_SOL1(int64_t n, Status& st) {
  allocate_group<CalculationSolution>(zxinc5(), n, "ALL_SOL1", st, [](auto& t, int64_t n) {
    make_array(t.FULSOL, n, 0.0f);
    make_array(t.CPMSOL, n, 0.0f);
    t.DimSOL1 = n;
  });
}

void ZXINC5_ALL_LSTSOL(int64_t n, Status& st) {
  const int64_t s1 = columns_with_subtotals();
  allocate_group<LastSolutions>(zxinc5(), n, "ALL_LSTSOL", st, [s1](auto& t, int64_t n) {
    make_array(t.LSTSOL, checked_product(n, s1), kLastSolutionFill);
    t.DimLSTSOL = n;
  });
}

void ZXINC5_ALL_MSTSOL(int64_t n, Status& st) {
  const int64_t s1 = columns_with_subtotals();
  // With no multi-step calculations M is 0, not 1, and MSTSOL is empty although DimMSTSOL still
  // records n. A reader must check NMSTSL as well as the dimension.
  const int64_t m = std::max(zxinc5().NMSTSL, 0);
  allocate_group<MultiStepSolutions>(zxinc5(), n, "ALL_MSTSOL", st, [s1, m](auto& t, int64_t n) {
    // Both multiplications go through checked_product, as three factors grow quickly: n = 100,
    // NSUBTO = 1 and NMSTSL = 3 give 100 * 2 * 3 = 600 entries.
    make_array(t.MSTSOL, checked_product(checked_product(n, s1), m), 0.0f);
    t.DimMSTSOL = n;
  });
}

void ZXINC5_ALL_SCAL(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<ScaleFactors>(zxinc5(), "ALL_SCAL", st, [n](ScaleFactors& t) {
    make_array(t.RSCAL, n);
    make_array(t.CSCAL, n);
    t.DimSCAL = n;
  });
}

void ZXINC5_ALL_SIM1(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<SparseSolveArrays>(zxinc5(), "ALL_SIM1", st, [n](SparseSolveArrays& t) {
    make_array(t.RHS, n);
    make_array(t.ITREFY, n);
    make_array(t.ITREFR, n);
    make_array(t.ITRFAR, n);
    make_array(t.ItrefAccWarnValues, n);
    make_array(t.ITRFDR, n);
    make_array(t.IWW, checked_product(9, n));
    // The 7 entries beyond 10n are there even for n = 0, so this array is not empty when the
    // others are.
    make_array(t.IKEEP1, checked_product(10, n) + 7);
    // The dimension recorded here is the length of IKEEP1, unlike the plain n of the other groups:
    // n = 100 gives 1007. Code that needs n must take off the 7 and divide by 10.
    t.DimSIM1 = 10 * n + 7;
  });
}

void ZXINC5_ALL_NEWTERR(int64_t n, Status& st) {
  allocate_array(zxinc5(), &NewtonErrors::NewtErr, &NewtonErrors::DimNEWTERR, n, "ALL_NEWTERR", st);
}

// The status argument of these calls is unnamed: they neither look at it nor change it, so an
// earlier failure stays in it while the group is freed.
void ZXINC5_DALLBNC(Status&) { free_group<EndOfStepSolution>(zxinc5()); }
void ZXINC5_DALFGA(Status&) { free_group<ColumnTexts>(zxinc5()); }
void ZXINC5_DALLMV(Status&) { free_group<ConvergenceStatistics>(zxinc5()); }
void ZXINC5_DALL_LEVRES(Status&) { free_group<LevelsResults>(zxinc5()); }
void ZXINC5_DALL_SOL1(Status&) { free_group<CalculationSolution>(zxinc5()); }
void ZXINC5_DALL_LSTSOL(Status&) { free_group<LastSolutions>(zxinc5()); }
void ZXINC5_DALL_MSTSOL(Status&) { free_group<MultiStepSolutions>(zxinc5()); }
void ZXINC5_DALL_NEWTERR(Status&) { free_group<NewtonErrors>(zxinc5()); }

}  // namespace morvick
