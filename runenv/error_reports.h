// Internal-error banner, standard failure reports and coded checks.
//
// The routine that detects a failure writes the explanation and stores the
// short status; the reports below do both for the common failures.  A
// failed coded check is an internal error: it writes its explanation, sets
// the status from the check code, raises the internal-error flag (QXPGER)
// and writes its trace (PERETM).
//
//   TSTEQI(got, want, "E 1 110", st);        // status "E--TYPE: 1  POSITION: 110"
//   if (trace_failed(st, "KVDEMO")) return;
#ifndef MORVICK_RUNENV_ERROR_REPORTS_H
#define MORVICK_RUNENV_ERROR_REPORTS_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Sets the internal-error flag (exit code 4) and writes the fatal-error
// banner to the unit (0 = terminal).  Does not touch any status.
void QXPGER(int32_t unit);

// While one lives, QXPGER writes no banner and leaves the internal-error
// flag alone: for a caller that takes over a failure of the routine it
// calls and goes on (the trace lines of that routine still appear).
class ScopedInternalErrorSuppression {
 public:
  ScopedInternalErrorSuppression();
  ~ScopedInternalErrorSuppression();
  ScopedInternalErrorSuppression(const ScopedInternalErrorSuppression&) = delete;
  ScopedInternalErrorSuppression& operator=(const ScopedInternalErrorSuppression&) = delete;
};

// The detecting routine's half of an internal inconsistency, in one call:
// stores the status text, writes the banner on the terminal (QXPGER) and
// the trace with the status (PERETM).
//
//   if (width <= 2) return fail_internal("E-WIDTH too small", "QXPTCS2", st);
void fail_internal(std::string_view status_text, std::string_view routine, Status& st);
// The same for a failure that is not internal: status and PERETM only.
void fail_traced(std::string_view status_text, std::string_view routine, Status& st);

// A failed allocation: "E-Insufficient memory", or, when the I/O value means
// "already allocated" under this build's compiler code, the internal error
// "E-Trying to allocate something already allocated".
void QXAERR(int32_t iostat, Status& st);
// A failed deallocation: "E-Deallocation error", or the internal error
// "E-Trying to deallocate something not allocated".
void QXDERR(int32_t iostat, Status& st);

// Input/output failures.  The message is written with a private status (a
// failure to write it is ignored); then the caller's status is set.
void QXRERR(int32_t unit, int32_t iostat, Status& st);  // "E-Read error"
void QXWERR(int32_t unit, int32_t iostat, Status& st);  // "E-WRITE ERROR"
void QXEOFE(int32_t unit, Status& st);                  // "E--END OF FILE DURING READ"
void QXIWER(int32_t iostat, Status& st);                // "E-Internal write error"
void QXEFER(int32_t unit, int32_t iostat, Status& st);  // "E-ENDFILE error"
// A read of unit that failed with iostat: QXEOFE at the end of the file,
// QXRERR for any other failure.
void report_read(int32_t unit, int32_t iostat, Status& st);

// Coded checks.  The check code is a 7-character text such as "E 1 110";
// a code that does not begin with "E" is itself a misuse (warning, "E" in
// character 1 of the status).
void TSTEQI(int32_t a, int32_t b, std::string_view code, Status& st);  // a == b
void TSTLEI(int32_t a, int32_t b, std::string_view code, Status& st);  // a <= b
// a == b as texts (the shorter blank padded); texts of different declared
// lengths first give the warning "W-Warning in TSTEQC" and the check goes on.
void TSTEQC(std::string_view a, std::string_view b, std::string_view code, Status& st);
// The status made from a check code: "E 1 110" -> "E--TYPE: 1  POSITION: 110".
void DCDEV(std::string_view code, Status& st);

// The current value of a dimension parameter must be at least the required
// value; else "E-Parameter value problem" (internal error).
void INCPAR(int32_t required, int32_t current, std::string_view name, Status& st);

// A routine called where it must not be: "E-Routine should not be called".
void QXNCAL(std::string_view routine, Status& st);

// The warning counter (run integer warning_count).  Action "st" sets the
// count to value, "in" adds value, "hm" asks how many.  Answers the count
// for "hm" and value itself otherwise; any other action does nothing.
int32_t QXWRN(std::string_view action, int32_t value);

// True when a and b have the same declared length and are equal ignoring
// the case of letters.
void ICCHEQ(std::string_view a, std::string_view b, bool& equal, Status& st);

}  // namespace morvick

#endif
