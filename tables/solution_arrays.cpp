// Allocators of the solution and statistics arrays of unit ZXINC5.
#include "tables/solution_arrays.h"

#include <algorithm>

#include "tables/allocation.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// Entries kept for the last solutions of the midpoint and Gragg methods
// until they are written.
constexpr float kLastSolutionFill = -167.123f;

int64_t columns_with_subtotals() { return int64_t{std::max(zxinc5().NSUBTO, 0)} + 1; }

// The allocators that take only a count: the group must not be allocated.
template <class Group, class FillIn>
void allocate_new(Group& g, std::string_view trace, Status& st, FillIn&& fill_in) {
  if (!group_action(g, 'p', "p", trace, st)) return;
  build_group(g, trace, st, std::forward<FillIn>(fill_in));
}

// The allocators that free their group first when it is allocated.
template <class Group, class FillIn>
void reallocate(Group& g, std::string_view trace, Status& st, FillIn&& fill_in) {
  free_group(g);
  build_group(g, trace, st, std::forward<FillIn>(fill_in));
}

}  // namespace

void ZXINC5_ALLBNC(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<EndOfStepSolution>(zxinc5(), "ALLBNC", st, [n](EndOfStepSolution& t) {
    t.ENDSOL = make_array<float>(n);
    t.PNDSOL = make_array<float>(n);
    t.DimBNC = n;
  });
}

void ZXINC5_ALLMNR(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  const int64_t s1 = columns_with_subtotals();
  allocate_new<CumulativeResults>(zxinc5(), "ALLMNR", st, [n, s1](CumulativeResults& t) {
    t.CUMCOL = make_array<float>(checked_product(n, s1));
    t.DimMNR = n;
  });
}

void ZXINC5_ALLMNC(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  const int64_t s1 = columns_with_subtotals();
  allocate_new<ColumnArrays>(zxinc5(), "ALLMNC", st, [n, s1](ColumnArrays& t) {
    t.COLPTR = make_array<int32_t>(n + 1);
    t.XSHOCK = make_array<float>(n);
    t.XSHOC2 = make_array<float>(n);
    t.XSHOC3 = make_array<float>(n);
    t.LHSMAP = make_array<int32_t>(n, 0);
    t.ENV = make_array<char>(n, ' ');
    t.SHENV = make_array<char>(checked_product(n, s1), ' ');
    t.BGSET1 = make_array<char>(n, ' ');
    t.SBSET1 = make_array<char>(n, ' ');
    t.CPXNAP = make_array<char>(n, ' ');
    t.CPSHAP = make_array<char>(n, ' ');
    t.CPFSOL = make_array<float>(n, 0.0f);
    t.DimMNC = n;
  });
}

void ZXINC5_ALLSRW(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<SimulationRows>(zxinc5(), "ALLSRW", st, [n](SimulationRows& t) {
    t.SIMRW = make_array<int32_t>(n);
    t.DimSRW = n;
  });
}

// The levels arrays are zero whether or not the zero fill is asked for:
// nothing is left indeterminate.
void ZXINC5_ALLLVA(int64_t n, bool /*zero_fill*/, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<LevelsValues>(zxinc5(), "ALLLVA", st, [n](LevelsValues& t) {
    t.PRELEV = make_array<float>(n);
    t.PSTLEV = make_array<float>(n);
    t.PRELVI = make_array<float>(n);
    t.PSTLVI = make_array<float>(n);
    t.DimLVA = n;
  });
}

void ZXINC5_ALLFGA(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<ColumnTexts>(zxinc5(), "ALLFGA", st, [n](ColumnTexts& t) {
    t.VNFGA = make_texts(n, 6);
    t.DimFGA = n;
  });
}

void ZXINC5_ALLMV(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<ConvergenceStatistics>(zxinc5(), "ALLMV", st, [n](ConvergenceStatistics& t) {
    t.MVMAXP = make_array<float>(n, 0.0f);
    t.MVMAXC = make_array<float>(n, 0.0f);
    t.MVMEAP = make_array<float>(n, 0.0f);
    t.MVMEAC = make_array<float>(n, 0.0f);
    t.MVSINT = make_array<int32_t>(n, 0);
    t.MVXTPC = make_array<char>(n, ' ');
    t.DimMV = n;
  });
}

void ZXINC5_ALL_LEVRES(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<LevelsResults>(zxinc5(), "ALL_LEVRES", st, [n](LevelsResults& t) {
    t.LEVRES = make_array<float>(n);
    t.DimLEVRES = n;
  });
}

void ZXINC5_ALL_SOL1(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<CalculationSolution>(zxinc5(), "ALL_SOL1", st, [n](CalculationSolution& t) {
    t.FULSOL = make_array<float>(n, 0.0f);
    t.CPMSOL = make_array<float>(n, 0.0f);
    t.DimSOL1 = n;
  });
}

void ZXINC5_ALL_LSTSOL(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  const int64_t s1 = columns_with_subtotals();
  allocate_new<LastSolutions>(zxinc5(), "ALL_LSTSOL", st, [n, s1](LastSolutions& t) {
    t.LSTSOL = make_array<float>(checked_product(n, s1), kLastSolutionFill);
    t.DimLSTSOL = n;
  });
}

void ZXINC5_ALL_MSTSOL(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  const int64_t s1 = columns_with_subtotals();
  const int64_t m = std::max(zxinc5().NMSTSL, 0);
  allocate_new<MultiStepSolutions>(zxinc5(), "ALL_MSTSOL", st, [n, s1, m](MultiStepSolutions& t) {
    t.MSTSOL = make_array<float>(checked_product(checked_product(n, s1), m), 0.0f);
    t.DimMSTSOL = n;
  });
}

void ZXINC5_ALL_SCAL(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<ScaleFactors>(zxinc5(), "ALL_SCAL", st, [n](ScaleFactors& t) {
    t.RSCAL = make_array<float>(n);
    t.CSCAL = make_array<float>(n);
    t.DimSCAL = n;
  });
}

void ZXINC5_ALL_SIM1(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  reallocate<SparseSolveArrays>(zxinc5(), "ALL_SIM1", st, [n](SparseSolveArrays& t) {
    t.RHS = make_array<float>(n);
    t.ITREFY = make_array<float>(n);
    t.ITREFR = make_array<float>(n);
    t.ITRFAR = make_array<float>(n);
    t.ItrefAccWarnValues = make_array<float>(n);
    t.ITRFDR = make_array<double>(n);
    t.IWW = make_array<int32_t>(checked_product(9, n));
    t.IKEEP1 = make_array<int32_t>(checked_product(10, n) + 7);
    t.DimSIM1 = 10 * n + 7;
  });
}

void ZXINC5_ALL_NEWTERR(int64_t n, Status& st) {
  n = std::max<int64_t>(n, 0);
  allocate_new<NewtonErrors>(zxinc5(), "ALL_NEWTERR", st, [n](NewtonErrors& t) {
    t.NewtErr = make_array<float>(n);
    t.DimNEWTERR = n;
  });
}

void ZXINC5_DALLBNC(Status&) { free_group<EndOfStepSolution>(zxinc5()); }
void ZXINC5_DALFGA(Status&) { free_group<ColumnTexts>(zxinc5()); }
void ZXINC5_DALLMV(Status&) { free_group<ConvergenceStatistics>(zxinc5()); }
void ZXINC5_DALL_LEVRES(Status&) { free_group<LevelsResults>(zxinc5()); }
void ZXINC5_DALL_SOL1(Status&) { free_group<CalculationSolution>(zxinc5()); }
void ZXINC5_DALL_LSTSOL(Status&) { free_group<LastSolutions>(zxinc5()); }
void ZXINC5_DALL_MSTSOL(Status&) { free_group<MultiStepSolutions>(zxinc5()); }
void ZXINC5_DALL_NEWTERR(Status&) { free_group<NewtonErrors>(zxinc5()); }

}  // namespace morvick
