#include "formulas/zero_division_report.h"

#include "runenv/fixed_text.h"
#include "runenv/messages.h"

namespace morvick {

namespace {

// One count line: the three pieces of the message and the text put for %t.
struct CountLine {
  std::string_view piece1;
  std::string_view piece2;
  std::string_view piece3;
  std::string_view text = " ";
};

// The ZERO/ZERO and the NONZERO/ZERO lines, after a formula and after any
// other calculation.
constexpr CountLine kZeroAfterFormula{R"( (Number of ZERO DIVIDED BY ZERO operations was %i.))",
                                      R"(\n   ( Default value used was %r. ))", R"(\x)"};
constexpr CountLine kZeroWarning{R"(\%\%WARNING.)",
                                 R"( Number of ZERO DIVIDED BY ZERO operations was %i.\n)",
                                 R"(   ( Default value used was %r. ))"};
constexpr CountLine kNonzeroAfterFormula{
    R"(  < Number of NONZERO DIVIDED BY ZERO operations was %i. >)",
    R"(   < Default value used was %r. >)", R"(\x)"};
constexpr CountLine kNonzeroWarning{R"(\%\%WARNING.)",
                                    R"( Number of NONZERO DIVIDED BY ZERO operations was %i. \n)",
                                    R"(   < Zero value replaced by %t >)", "0.00001"};

// Writes the line with its count and value when the count is at least 1.
void count_line(const CountLine& line, int32_t count, float value, Status& st) {
  if (count < 1) return;
  QXTOG('t', 0, line.piece1, line.piece2, line.piece3, line.text, " ", " ", count, 0, value, 0.0F,
        st);
  trace_failed(st, "KREDZ");
}

}  // namespace

void KREDZ(int32_t zero_count, float zero_default, int32_t nonzero_count, float nonzero_default,
           std::string_view kind, Status& st) {
  const bool formula = fequal(kind, "fm");
  count_line(formula ? kZeroAfterFormula : kZeroWarning, zero_count, zero_default, st);
  if (st.failed()) return;
  // The warning form names the replacement value as text, not the default.
  count_line(formula ? kNonzeroAfterFormula : kNonzeroWarning, nonzero_count,
             formula ? nonzero_default : 0.0F, st);
}

}  // namespace morvick
