// The model language's matrix-balancing intrinsic "RAS_MATRIX".
//
// The rows and the columns of a matrix are scaled in turn (one iteration
// scales all rows, or all columns) so that the row sums approach the row
// targets and the column sums the column targets.  Every call writes a
// "RAS REPORT" to the terminal and the LOG: checks of the inputs with
// numbered warnings, the sums before, one line per iteration, the sums
// after.  The matrix is stored column by column: element (i, j) is
// m[(j - 1) * nr + i - 1].  Warnings leave a "W-" status and never stop
// the call; a zero row or column total with a nonzero target does.
//
//   float err = KVFRAS(nr, nc, m, row_targets, col_targets, out, rm, cm, nit, st);
//   if (trace_failed(st, "S00009")) return;
#ifndef MORVICK_FORMULAS_RAS_BALANCING_H
#define MORVICK_FORMULAS_RAS_BALANCING_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// What KVFRAS keeps between calls: the result it returned last and the
// last total error the balancing delivered to it.
struct KVFRASState {
  float last_result = 0.0F;
  float last_total = 0.0F;
};
inline KVFRASState& kvfras_state() { return ctx().part<KVFRASState>(); }

// "RAS_MATRIX": the total absolute difference between the balanced sums
// and the targets, or -1 for a negative iteration count (nothing else
// done).  out (nr x nc), rm (nr) and cm (nc) receive the balanced matrix
// and the multipliers.
float KVFRAS(int32_t nr, int32_t nc, std::span<const float> m, std::span<const float> rt,
             std::span<const float> ct, std::span<float> out, std::span<float> rm,
             std::span<float> cm, int32_t nit, Status& st);

// The balancing and its report.  nrt and nct are the target vectors'
// lengths (only reported when they differ from the matrix's); scale allows
// the rescaling of targets whose totals differ.  result is the total error
// of the last table written; untouched for a matrix of zero size.
void RASSIT(std::span<const float> m, int32_t nr, int32_t nc, std::span<const float> rt,
            int32_t nrt, std::span<const float> ct, int32_t nct, bool scale,
            std::span<float> out, std::span<float> rm, std::span<float> cm, int32_t nit,
            float& result, Status& st);

// One block of the before or after tables: totals t, targets g, n lines,
// multipliers shown when show is set; error is the sum of |g - t|.
void RASREPA(std::span<const float> t, std::span<const float> g, int32_t n,
             std::span<const float> mult, std::string_view label, bool show, double& error,
             Status& st);

// QXTO1, answering whether the status then begins with "E".
bool BQXTO1(std::string_view tmpl, std::string_view text, int32_t value, Status& st);

}  // namespace morvick

#endif
