// The solve of one right-hand side with the factors of a step, with the
// program's own iterative refinement and its accuracy warnings (M4828I).
//
// MA48 mode solves through the "ma48c" solve (the library's solve followed
// by the library's refinement, JOB 2; with error estimates, JOB 4), M28
// mode through the plain solve.  Around it the program refines on its own:
// residuals from the residual check (PLRSID), corrections solved with the
// same factors, until the residuals stop falling (NBAD reaches 2), the
// limit ITRLIM is reached or the residual is 0.  Then it warns about
// columns whose values changed so much during refinement that figures may
// be lost (not for the caller "pl").
//
//   SolveVectors v{.B = b, .X = x, .R = r, .W = w, .Y = y, .D = d, .B48 = b48};
//   M4828I("kvzx", n, lhs, factors, v, name, /*refine=*/true, /*use_ma48=*/true,
//          /*transpose=*/false, columns, warn_values, st);
//
// Every vector comes from the caller: a solve allocates nothing of its own.
#ifndef MORVICK_SPARSE_SOLVE_INTERFACE_H
#define MORVICK_SPARSE_SOLVE_INTERFACE_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "sparse/column_descriptions.h"
#include "sparse/lu_factors.h"
#include "sparse/residual_checks.h"

namespace morvick {

// The values of the last refinement, left for inspection.  ITRLIM,
// ITRDONE, CORRMAX and XGIVEN are in MA28H (sparse/sparse_records.h).
struct RefinementRecord {
  int32_t NBAD = 0;
  double SUMRS0 = 0.0;
  double MAXRS0 = 0.0;
  float condition = 0.0f;  // the "condition" estimate
};
inline RefinementRecord& refinement_record() { return ctx().part<RefinementRecord>(); }

// The vectors of a solve, N entries each at least.
struct SolveVectors {
  std::span<const float> B;  // right-hand side
  std::span<float> X;        // solution: the last accepted iterate
  std::span<float> R;        // residual, then correction
  std::span<float> W;        // work (the residual check's XMAX)
  std::span<float> Y;        // refinement iterate
  std::span<double> D;       // the residual check's sums of terms
  std::span<float> B48;      // right-hand side of the "ma48c" solve (the check's SABS)
};

// lhs gives the residual check the entries in memory or on the LHS work
// file (M28 mode); in MA48 mode it reads the factor object's kept matrix.
// warn_values is ItrefAccWarnValues, one element per LHS column.
void M4828I(std::string_view caller, int32_t N, LhsMatrix& lhs, LuFactors& factors,
            const SolveVectors& v, std::string_view HEADING, bool refine, bool use_ma48,
            bool transpose, const ColumnTables& columns, std::span<float> warn_values, Status& st);

// The "ma48c" solve: x = the solution for b by the library's solve and
// refinement; INFO(1) 0, -8 when the refinement stopped at its step limit
// with the backward error still above 2^-24, or the library's info.  JOB 3
// and more write the number of refinement steps; JOB 4 keeps the error
// estimates.  A non-zero INFO(1) is interpreted by PLIFLG.
void solve_ma48c(LuFactors& factors, int32_t job, bool transpose, std::span<const float> b,
                 std::span<float> x, Status& st);

}  // namespace morvick

#endif
