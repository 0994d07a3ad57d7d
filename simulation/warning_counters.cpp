// The counters of the range-check and assertion warnings.
#include "simulation/warning_counters.h"

#include <string>

#include "runenv/messages.h"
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

void KVERWA(Status& st) {
  const int32_t range = kvrcw1(3) + kvrcw1(5) + kvrcw1(7);
  if (range > 0) {
    QXTOG('t', 0, R"(\n \%\%WARNING. There have been %i range-check warnings.)",
          R"(\n  [Search for '\%\% Test that ' in your log \n%s)", R"(\x)", 
          "    file to see the first few of each type of these warnings.]", " ", " ", range, 0,
          0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
    std::string kinds;
    if (kvrcw1(3) > 0) kinds += " Initial";
    if (kvrcw1(5) > 0) kinds += " Updated";
    if (kvrcw1(7) > 0) kinds += " Extrapolated";
    QXTO1(R"(These warnings relate to the following types of values:\n%t)", kinds, 0, st);
    if (st.failed()) return PERET("KVERWA");
  }
  const KVBAS1& b = kvbas1();
  if (b.assert_warnings >= 1) {
    QXTOG('t', 0, R"(\n \%\%WARNING. There have been %i warnings that %s.)",
          R"(\n  [Search for "\%\% Assertion " or "\%\% This assertion"\n%s)", R"(\x)",
          "an assertion failed", " in your log file to see the first few of these warnings.]",
          " ", b.assert_warnings, 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
    QXTOG('t', 0, " The values of the Coefficients and Variables involved in",
          R"(  these assertion failures are in Header Array file\n  "%t".)", R"(\x)",
          b.assert_name, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET("KVERWA");
  }
}

void QXWIACS(char, int32_t, int32_t, Status& st) { not_yet_built("QXWIACS", st); }

}  // namespace morvick
