/*
 * Lays the updated coefficients end to end in one value memory: each coefficient marked 'y' gets
 * its 1-based start, the others get 0, and one further entry holds the total length.
 */
#include "simulation/run_driver.h"

#include <algorithm>

#include "runenv/error_reports.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/run_sizes.h"

namespace morvick {

void KVUCWKST(Status& st) {
  if (!kvtpri().counted) return;
  ZXINC1& c = zxinc1();
  const auto n = static_cast<std::size_t>(std::max(c.NUMCS, 0));
  if (c.UCWKST.size() < n + 1 || c.CSIUFM.size() < n)
    return fail_internal("E-Coefficient table shorter than NUMCS", "KVUCWKST", st);
  int64_t b = 1;
  for (std::size_t k = 0; k < n; ++k) {
    if (c.CSIUFM[k] != 'y') {
      c.UCWKST[k] = 0;
      continue;
    }
    c.UCWKST[k] = b;
    int32_t size = 0;
    KVCVSIZ("cs", static_cast<int32_t>(k + 1), size, st);
    if (st.failed()) return PERET("KVUCWKST");
    b += size;
  }
  // Sizes 6 and 4 with an unmarked coefficient between them give starts 1, 0, 7 and the total 10.
  c.UCWKST[n] = b - 1;
}

}  // namespace morvick
