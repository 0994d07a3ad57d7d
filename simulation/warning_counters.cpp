// The counters of the range-check and assertion warnings.
#include "simulation/warning_counters.h"

#include "runenv/placeholder.h"
#include "tables/set_expressions.h"
#include "tables/simulation_records.h"

namespace morvick {

void KVIRWA(Status&) {
  for (int w = 2; w <= 6; w += 2) {
    kvrcw1(w) = 5;
    kvrcw1(w + 1) = 0;
  }
  KVBAS1& b = kvbas1();
  b.assert_print_limit = 5;
  b.assert_warnings = 0;
  b.assert_print_limit2 = 20;
}

void QXWIACS(char, int32_t, int32_t, Status& st) { not_yet_built("QXWIACS", st); }

}  // namespace morvick
