// The arithmetic-error record ARITHERROR.
//
// A formula routine writes what it is doing at its start (the two action
// texts, the statement's kind and number) and, at its first arithmetic
// error only, which operation failed: the values involved, the active
// indices and the number of the failing operation among the statement's
// operations of its kind (divisions, powers, each function), counted in the
// order in which the expression walker reduces them
// (formulas/expression_walker.h).  The arithmetic-error report reads it;
// the expression text writer reads the statement kind to name a statement
// printed in place of a coefficient.  One record for the process, blank
// and zero at load, never cleared between statements.
//
//   ARITHERROR& a = aritherror();
//   fassign(a.currentIGTP, "fm");
//   if (a.ErrorDivNo == 0) a.ErrorDivNo = 1;
#ifndef MORVICK_FORMULAS_ARITHMETIC_ERROR_RECORD_H
#define MORVICK_FORMULAS_ARITHMETIC_ERROR_RECORD_H

#include <array>
#include <cstdint>
#include <string>

#include "runenv/context.h"
#include "runenv/text_array.h"

namespace morvick {

// Active indices recorded at most.
inline constexpr int32_t kMaxRecordedIndices = 10;

struct ARITHERROR {
  std::string CurrentAction = std::string(120, ' ');   // what is being done
  std::string CurrentAction2 = std::string(120, ' ');  // where, e.g. the line in the model
  std::string currentIGTP = std::string(2, ' ');       // statement kind: "fm", "ud", "sm", ...
  int32_t CurrentIGNO = 0;                             // statement number
  int32_t NumActiveInd = 0;                            // 0 to 10
  std::array<int32_t, kMaxRecordedIndices> ErrorIndVal{};    // element within its set
  std::array<int32_t, kMaxRecordedIndices> ErrorIndSetNo{};  // the index's set
  TextArray ErrorIndName{kMaxRecordedIndices, 12};           // the index's name
  float ErrorRVal1 = 0.0F;  // numerator, value raised to a power, or function argument
  float ErrorRVal2 = 0.0F;  // denominator or power
  int32_t ErrorDivNo = 0;
  int32_t ErrorPowerNo = 0;
  int32_t ErrorLog10No = 0;
  int32_t ErrorSqrtNo = 0;
  int32_t ErrorLogeNo = 0;
  int32_t ErrorLogNormalNo = 0;
  int32_t ErrorCumLogNormalNo = 0;
};
inline ARITHERROR& aritherror() { return ctx().part<ARITHERROR>(); }

}  // namespace morvick

#endif
