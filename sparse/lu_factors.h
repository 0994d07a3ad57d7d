// The LU factors of a step's left-hand-side matrix and the solves with
// them, behind one small interface.
//
// The factor object (LuFactors) holds everything the solves of one step
// share: the factors and permutations of the LU library (a backend), the
// compressed-column copy of the matrix that was factorised (the residual
// check's kept form; with the transpose flag it is the transpose of the
// LHS, so its stored columns are equations), the controls and the
// information record of the last call.  The backend is SuperLU's single
// precision routines (superlu_factors.cpp); tests may give a backend of
// their own.  No type of the library leaves sparse/*.cpp.
//
//   LuFactors f;
//   LhsTriplets lhs{.N = n, .FIRST = 1, .NZ = nz, .A = a, .IRN = irn, .JCN = jcn};
//   factorise_lhs(lhs, FactoriseSettings{}, f, st);      // PLIFLG reports a singular matrix
//   f.solve(x, /*transpose=*/false);                    // x holds b, then the solution
//
// Indices of the compressed columns are 0-based; the callers' triplet
// arrays (IRN, JCN) stay 1-based.  Counts are 32-bit, as the library's.
#ifndef MORVICK_SPARSE_LU_FACTORS_H
#define MORVICK_SPARSE_LU_FACTORS_H

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runenv/status.h"

namespace morvick {

// A square matrix of order n in compressed-column form: the entries of
// column j are positions colptr[j] .. colptr[j+1]-1 of rowind and values.
struct CompressedColumns {
  int32_t n = 0;
  std::vector<int32_t> colptr;
  std::vector<int32_t> rowind;
  std::vector<float> values;
};

// What a backend answers.
struct LibraryResult {
  int32_t info = 0;              // 0; 1..n a zero pivot; > n memory ran out
  int32_t nonzero_pivots = 0;    // factorise: nonzero diagonal entries of U
  int32_t refinement_steps = 0;  // refined solve
  float BERR = 0.0f;             // refined solve: componentwise backward error
  float FERR = 0.0f;             // refined solve: forward error bound
};

// An LU library.  A solve overwrites x (holding the right-hand side) with
// the solution of M x = b (or M^T x = b) for the matrix M last factorised.
class LuBackend {
 public:
  virtual ~LuBackend() = default;
  virtual LibraryResult factorise(const CompressedColumns& m, float pivot_threshold) = 0;
  virtual int32_t solve(std::span<float> x, bool transpose) = 0;
  // Solves, then refines x by the library's own iterative refinement on m.
  virtual LibraryResult solve_refined(const CompressedColumns& m, std::span<const float> b,
                                      std::span<float> x, bool transpose) = 0;
};

std::unique_ptr<LuBackend> make_superlu_backend();

// The largest number of refinement steps of the library's refinement, and
// the backward error it aims at (2^-24, single precision).
inline constexpr int32_t kLibraryRefinementSteps = 5;
inline constexpr float kLibraryRefinementTarget = 5.9604645e-8f;

struct LuFactors {
  std::unique_ptr<LuBackend> backend;
  CompressedColumns kept;   // the matrix factorised: the LHS, or its transpose
  bool transposed = false;  // kept is the LHS's transpose
  bool factorised = false;
  // Controls: ICNTL(9), the program's refinement limit in MA48 mode.
  std::array<int32_t, 20> ICNTL{};
  // Information: INFO(1), (3), (4), (5), (10) as PLIFLG reads them.
  std::array<int32_t, 20> INFO{};
  int32_t refinement_steps = 0;  // of the last refined solve
  float BERR = 0.0f;             // error estimates of the last refined solve
  float FERR = 0.0f;

  LuFactors();
  // x holds b; becomes the solution of LHS x = b (the transposed solve of
  // the kept matrix when it is the transpose).  Answers the library's info.
  int32_t solve(std::span<float> x, bool transpose);
};

// The LHS entries as the caller holds them: entry k (1..NZ) has the value
// A(FIRST+k-1), the row (equation) IRN(k) and the column JCN(FIRST+k-1),
// all 1-based.
struct LhsTriplets {
  int32_t N = 0;
  int32_t FIRST = 1;
  int32_t NZ = 0;
  std::span<const float> A;
  std::span<const int32_t> IRN;
  std::span<const int32_t> JCN;
};

struct FactoriseSettings {
  bool transpose = false;         // factorise the transpose of the LHS
  bool use_ma48 = true;           // MA48 mode (else M28): names the routine in reports
  float pivot_threshold = -1.0f;  // used when in [0, 1], else 1.0 (partial pivoting)
  std::string_view caller = "kv";
  char calctp = '1';
};

// Builds the kept matrix from the triplets (duplicates summed; an index
// outside 1..N is the internal error "E-Entry outside the matrix"), checks
// the structural rank and factorises.  A structurally singular matrix is
// reported through PLIFLG ("ma48a" INFO(1) -4 with the rank in INFO(10),
// or "ma28a" IFLAG -1); a zero pivot as "ma48b" INFO(1) 2 with the number
// of nonzero pivots in INFO(5) (or "ma28a" IFLAG -2); the library out of
// memory through QXAERR.  Trace "LUFACT".
void factorise_lhs(const LhsTriplets& lhs, const FactoriseSettings& settings, LuFactors& f,
                   Status& st);

// ---- Pure kernels --------------------------------------------------------

// The compressed columns of the matrix of the triplets (or of its
// transpose), duplicates summed.  Answers -1, or the 0-based entry whose
// row or column lies outside 1..n (out is then unspecified).
int64_t build_columns(int32_t n, std::span<const float> a, std::span<const int32_t> rows,
                      std::span<const int32_t> cols, bool transpose, CompressedColumns& out);

// The structural rank: the size of a maximum matching of rows to columns
// over the pattern.
int32_t structural_rank(const CompressedColumns& m);

}  // namespace morvick

#endif
