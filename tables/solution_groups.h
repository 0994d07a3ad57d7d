// The solution and statistics arrays of unit ZXINC5: per-component
// solution vectors, the solutions of earlier steps and of every multi-step
// calculation, convergence statistics, closure work arrays and the work
// arrays of the sparse solution.  They are part of the ZXINC5 record
// (model_tables.h); the allocators and the work-file swaps are in
// solution_arrays.h.
//
// Arrays of shape n x (S+1) (x M) run their first index fastest:
// LSTSOL(i, s) is LSTSOL[(i - 1) + n * (s - 1)] and MSTSOL(i, s, m) is
// MSTSOL[(i - 1) + n * ((s - 1) + (S + 1) * (m - 1))].
#ifndef MORVICK_TABLES_SOLUTION_GROUPS_H
#define MORVICK_TABLES_SOLUTION_GROUPS_H

#include <cstdint>

#include "runenv/allocation.h"
#include "runenv/text_array.h"

namespace morvick {

struct EndOfStepSolution {  // ZXINC5.ALLBNC
  bool allocated = false;
  int64_t DimBNC = 0;
  StoreArray<float> ENDSOL;  // solution at the end of the current step
  StoreArray<float> PNDSOL;  // second solution vector of the step
};

struct CumulativeResults {  // ZXINC5.ALLMNR
  bool allocated = false;
  int64_t DimMNR = 0;
  StoreArray<float> CUMCOL;  // n x (S+1): the total and one column per subtotal
};

struct ColumnArrays {  // ZXINC5.ALLMNC
  bool allocated = false;
  int64_t DimMNC = 0;
  StoreArray<int32_t> COLPTR;  // n + 1 column pointers
  StoreArray<float> XSHOCK;    // shock values of the columns
  StoreArray<float> XSHOC2;
  StoreArray<float> XSHOC3;
  StoreArray<int32_t> LHSMAP;  // per-column map; 0 at allocation
  StoreArray<char> ENV;        // per-column letter
  StoreArray<char> SHENV;      // n x (S+1): "s" shocked
  StoreArray<char> BGSET1;
  StoreArray<char> SBSET1;
  StoreArray<char> CPXNAP;  // complementarity letters; blank at allocation
  StoreArray<char> CPSHAP;
  StoreArray<float> CPFSOL;  // complementarity solution values; 0
};

struct SimulationRows {  // ZXINC5.ALLSRW
  bool allocated = false;
  int64_t DimSRW = 0;
  StoreArray<int32_t> SIMRW;
};

struct LevelsValues {  // ZXINC5.ALLLVA
  bool allocated = false;
  int64_t DimLVA = 0;
  StoreArray<float> PRELEV;  // levels before the simulation
  StoreArray<float> PSTLEV;  // and after
  StoreArray<float> PRELVI;
  StoreArray<float> PSTLVI;
};

struct ColumnTexts {  // ZXINC5.ALLFGA
  bool allocated = false;
  int64_t DimFGA = 0;
  TextArray VNFGA;  // (6)
};

struct ConvergenceStatistics {  // ZXINC5.ALLMV
  bool allocated = false;
  int64_t DimMV = 0;
  StoreArray<float> MVMAXP;  // maxima and means of the convergence measures
  StoreArray<float> MVMAXC;
  StoreArray<float> MVMEAP;
  StoreArray<float> MVMEAC;
  StoreArray<int32_t> MVSINT;  // subinterval of the maximum
  StoreArray<char> MVXTPC;     // per-component letter; blank
};

struct LevelsResults {  // ZXINC5.ALL_LEVRES
  bool allocated = false;
  int64_t DimLEVRES = 0;
  StoreArray<float> LEVRES;
};

struct CalculationSolution {  // ZXINC5.ALL_SOL1
  bool allocated = false;
  int64_t DimSOL1 = 0;
  StoreArray<float> FULSOL;  // full solution of the current calculation
  StoreArray<float> CPMSOL;  // complementarity solution
};

struct LastSolutions {  // ZXINC5.ALL_LSTSOL
  bool allocated = false;
  int64_t DimLSTSOL = 0;
  StoreArray<float> LSTSOL;  // n x (S+1); -167.123 at allocation
};

struct MultiStepSolutions {  // ZXINC5.ALL_MSTSOL
  bool allocated = false;
  int64_t DimMSTSOL = 0;
  StoreArray<float> MSTSOL;  // n x (S+1) x M
};

struct ScaleFactors {  // ZXINC5.ALL_SCAL
  bool allocated = false;
  int64_t DimSCAL = 0;
  StoreArray<float> RSCAL;
  StoreArray<float> CSCAL;
};

struct SparseSolveArrays {  // ZXINC5.ALL_SIM1
  bool allocated = false;
  int64_t DimSIM1 = 0;  // 10n + 7, the length of IKEEP1
  StoreArray<float> RHS;
  StoreArray<float> ITREFY;
  StoreArray<float> ITREFR;
  StoreArray<float> ITRFAR;
  StoreArray<float> ItrefAccWarnValues;
  StoreArray<double> ITRFDR;
  StoreArray<int32_t> IWW;     // 9n
  StoreArray<int32_t> IKEEP1;  // 10n + 7
};

struct NewtonErrors {  // ZXINC5.ALL_NEWTERR
  bool allocated = false;
  int64_t DimNEWTERR = 0;
  StoreArray<float> NewtErr;
};

struct SolutionGroups : EndOfStepSolution,
                        CumulativeResults,
                        ColumnArrays,
                        SimulationRows,
                        LevelsValues,
                        ColumnTexts,
                        ConvergenceStatistics,
                        LevelsResults,
                        CalculationSolution,
                        LastSolutions,
                        MultiStepSolutions,
                        ScaleFactors,
                        SparseSolveArrays,
                        NewtonErrors {
  int32_t NSUBTO = 0;     // S, the number of subtotals (copied by the main program)
  int32_t NMSTSL = 0;     // M, the number of multi-step calculations
  int32_t MBNCOL = 0;     // solution length in use
  int32_t TLVAL = 0;      // levels values in use
  int32_t DIMFGAUSE = 0;  // entries of the FGA group in use (set by its reader)
  int32_t DIMMVUSE = 0;   // entries of the MV group in use (set by its reader)
};

}  // namespace morvick

#endif
