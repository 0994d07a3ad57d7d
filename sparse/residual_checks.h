// Residual checks of a solved step (PLRSID, PLRSOS) and the model's
// equation hook they name equations with (QXEQN1).
//
// PLRSID forms, for every equation i, the sum of its terms LHS(i) (each
// term a x v formed exactly, summed in double precision), the sum of their
// absolute values SABS(i), the largest solution value XMAX(i) over the
// columns with a nonzero coefficient, and the residual RES(i) = RHS(i) -
// LHS(i) rounded to single precision.  With CHECK it warns about each
// equation not satisfied very accurately (ten warnings at most, the rest
// counted), adds the count to PLWENS word 1 and, with STATS, writes the
// residual statistics.  The matrix comes in one of three forms
// (LhsMatrix): entries in memory, entries on the LHS work file, or the
// kept matrix of the factor object.  Every row and column index is checked
// against 1..N before use ("E-Entry outside the matrix").
//
// PLRSOS repeats the check on the unscaled system: it unscales the right-
// hand side in place and each entry as it is summed, so the entries in
// memory and the kept matrix are never written.
//
//   LhsMatrix m;  m.NZ = nz;  m.A = a;  m.IRN = irn;  m.JCN = jcn;
//   ResidualVectors v{res, lhs, sabs, xmax};
//   PLRSID(n, m, /*CHECK=*/true, "Cumulative solution", rhs, x, v, /*STATS=*/false, st);
#ifndef MORVICK_SPARSE_RESIDUAL_CHECKS_H
#define MORVICK_SPARSE_RESIDUAL_CHECKS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"
#include "sparse/lu_factors.h"

namespace morvick {

// The model's description of an equation (a row of the LHS matrix): its
// name with the elements of its arguments, in a 128-character text, and
// the description's length.  Generated with each model program
// (model/equation_descriptions.h); this model has no equations.
struct EquationServices {
  Hook<"QXEQN1", void(int32_t, std::string&, int32_t&, Status&)> describe;
};
inline EquationServices& equation_services() { return installed_hooks<EquationServices>; }

// The LHS matrix as the residual check reads it.  The kept matrix
// (USEKEEP) wins over the file (FROMFILE), which wins over memory.
struct LhsMatrix {
  // In memory: entry k (1..NZ) is A(FIRST+k-1) in row IRN(k), column
  // JCN(FIRST+k-1).  NZ is also set from the file in the file form with a
  // header.
  int32_t FIRST = 1;
  int32_t NZ = 0;
  std::span<const float> A;
  std::span<const int32_t> JCN;
  std::span<const int32_t> IRN;
  // On the LHS work file: records of value, row and column (each after
  // four unused characters, and the whole after the header HEADER and a
  // count record, when HASHDR).
  bool FROMFILE = false;
  int32_t UNIT = 0;
  bool HASHDR = false;
  std::string_view HEADER = "    ";
  // The kept matrix of the factor object; TRANSP: it is the LHS's
  // transpose (its stored columns are equations).
  bool USEKEEP = false;
  const LuFactors* KEEP = nullptr;
  bool TRANSP = false;
};

// Per-equation results, N entries each (at least).
struct ResidualVectors {
  std::span<float> RES;
  std::span<double> LHS;
  std::span<float> SABS;
  std::span<float> XMAX;
};

void PLRSID(int32_t N, LhsMatrix& m, bool CHECK, std::string_view HEADING,
            std::span<const float> RHS, std::span<const float> X, const ResidualVectors& v,
            bool STATS, Status& st);

// A scaled entry is ROWSCL(row) x entry x COLSCL(column), a scaled
// right-hand side ROWSCL(row) x right-hand side; X is already the
// solution of the unscaled system.  RHS is unscaled in place.
void PLRSOS(int32_t N, LhsMatrix& m, std::string_view HEADING, std::span<float> RHS,
            std::span<const float> X, const ResidualVectors& v, bool STATS,
            std::span<const float> ROWSCL, std::span<const float> COLSCL, Status& st);

// ---- Pure kernels --------------------------------------------------------

// Where the terms go: the three per-equation sums (0-based arrays).
struct TermSums {
  double* lhs;
  float* sabs;
  float* xmax;
};

// Optional unscaling of each entry as it is summed: a / (col[c] x row[r]).
struct EntryScales {
  const float* row = nullptr;
  const float* col = nullptr;
};

// Adds the terms of nz entries given by value, row and column (1-based).
// Answers -1, or the 0-based entry whose row or column lies outside 1..n
// (the entries before it have been added).
int64_t add_entry_terms(int32_t n, const float* a, const int32_t* rows, const int32_t* cols,
                        int64_t nz, const float* x, EntryScales scales, TermSums sums);

// Adds the terms of a compressed-column matrix: its stored rows are
// equations, or (transposed) its stored columns are.  Answers -1, or the
// 0-based position of a row index outside the matrix.
int64_t add_column_terms(const CompressedColumns& m, bool transposed, const float* x,
                         EntryScales scales, TermSums sums);

}  // namespace morvick

#endif
