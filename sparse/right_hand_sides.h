// The solve of every right-hand side of a step with its factors (KVS3C,
// KVS1C).
//
// A block holds N rows by NSUB + 1 columns (the subtotals, then the
// cumulative column), column-major with its own leading dimension.  Each
// column is negated, solved through the solve interface (M4828I), checked
// (PLRSID; with scaling also unscaled, PLRSOS) and unscaled; on return
// every column holds its solution.  KVS3C solves one block and, when asked,
// a second and a third with the same factors.
//
//   RhsSolve s{.lhs = lhs, .factors = f, ...};
//   KVS3C(ld, n, block, s, /*scaling=*/false, 1, 1, 1, {}, 0, /*NSUB=*/0, st);
#ifndef MORVICK_SPARSE_RIGHT_HAND_SIDES_H
#define MORVICK_SPARSE_RIGHT_HAND_SIDES_H

#include <cstdint>
#include <span>
#include <string>

#include "runenv/context.h"
#include "runenv/status.h"
#include "sparse/solve_interface.h"

namespace morvick {

// What the solves of a step share: the arguments KVS1C takes besides the
// block, its sizes and the status.  B and X of `work` are set per column.
struct RhsSolve {
  LhsMatrix& lhs;  // FIRST, NZ, entries, FROMFILE, UNIT
  LuFactors& factors;
  std::span<float> saved_rhs{};  // the right-hand side kept for the check
  SolveVectors work{};           // W, R, Y, D and B48 of the solve interface
  bool refine = false;
  bool check = false;
  bool cpu_report = false;
  bool use_ma48 = true;
  bool scaling = false;
  bool transpose = false;
  bool statistics = false;  // tenth settings element: STATS, and PLRSOS with scaling
  std::span<const float> ROWSCL{};
  std::span<const float> COLSCL{};
  const ColumnTables& columns;
  std::span<float> warn_values{};  // ItrefAccWarnValues
  std::string marker = "    ";     // LHS work-file marker, "LIW " once set
};

// The clock readings of KVS1C.
struct KVS1CClock {
  float start = 0.0f;
  float latest = 0.0f;
};
inline KVS1CClock& kvs1c_clock() { return ctx().part<KVS1CClock>(); }

void KVS1C(int32_t N, std::span<float> block, RhsSolve& s, int32_t NSUB, int32_t LD, Status& st);

// ncum cumulative solutions wanted (1 to 3); the second and third blocks
// are the second and third of three consecutive blocks of `more` (leading
// dimension LD2), solved only when ctl1 and ctl2 are both 1.
void KVS3C(int32_t LD1, int32_t N, std::span<float> block1, RhsSolve& s, bool scaling, int32_t ncum,
           int32_t ctl1, int32_t ctl2, std::span<float> more, int32_t LD2, int32_t NSUB,
           Status& st);

}  // namespace morvick

#endif
