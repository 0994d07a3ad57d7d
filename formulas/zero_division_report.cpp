#include "formulas/zero_division_report.h"

#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

void KREDZ(int32_t zero_count, float zero_default, int32_t nonzero_count, float nonzero_default,
           std::string_view kind, Status& st) {
  const bool formula = fequal(kind, "fm");
  if (zero_count >= 1) {
    if (formula)
      QXTOG('t', 0, R"( (Number of ZERO DIVIDED BY ZERO operations was %i.))",
            R"(\n   ( Default value used was %r. ))", R"(\x)", " ", " ", " ", zero_count, 0,
            zero_default, 0.0F, st);
    else
      QXTOG('t', 0, R"(\%\%WARNING.)", R"( Number of ZERO DIVIDED BY ZERO operations was %i.\n)",
            R"(   ( Default value used was %r. ))", " ", " ", " ", zero_count, 0, zero_default,
            0.0F, st);
    if (trace_failed(st, "KREDZ")) return;
  }
  if (nonzero_count >= 1) {
    if (formula)
      QXTOG('t', 0, R"(  < Number of NONZERO DIVIDED BY ZERO operations was %i. >)",
            R"(   < Default value used was %r. >)", R"(\x)", " ", " ", " ", nonzero_count, 0,
            nonzero_default, 0.0F, st);
    else
      QXTOG('t', 0, R"(\%\%WARNING.)",
            R"( Number of NONZERO DIVIDED BY ZERO operations was %i. \n)",
            R"(   < Zero value replaced by %t >)", "0.00001", " ", " ", nonzero_count, 0, 0.0F,
            0.0F, st);
    if (trace_failed(st, "KREDZ")) return;
  }
}

}  // namespace morvick
