// Arithmetic problems: the floating-point exception flags checked around
// formulas, integer arithmetic with overflow detection, and the run-time
// random numbers.
//
// Every formula is bracketed:
//
//   QXAPRW(where_before, what, st);            // reports left-over problems
//   if (trace_failed(st, "S00001")) return;    //   and starts with clean flags
//   ... the formula ...
//   QXAPRW2(1, axs_unit, 0, 0, where_during, what, st);
//   if (trace_failed(st, "S00001")) return;
//
// The flags are read and cleared in functions that are not inlined, so no
// arithmetic moves across the check.
#ifndef MORVICK_RUNENV_ARITHMETIC_H
#define MORVICK_RUNENV_ARITHMETIC_H

#include <cfenv>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/hooks.h"
#include "runenv/status.h"

namespace morvick {

// Keeps the floating-point exception flags across a computation that is
// not the run's arithmetic (reading a number, an overflow test), so that
// its flags are never reported as a problem of a formula.
class KeepFpFlags {
 public:
  KeepFpFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~KeepFpFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  KeepFpFlags(const KeepFpFlags&) = delete;
  KeepFpFlags& operator=(const KeepFpFlags&) = delete;

 private:
  std::fexcept_t saved_;
};

// The same for conversions that use only SSE arithmetic (the C library's
// text-to-number conversions on x86-64): restores the SSE flags with one
// register load, and only when they changed.  Used once per number read
// from a text file, where the full form costs more than the conversion.
class KeepSseFlags {
 public:
#if defined(__x86_64__)
  KeepSseFlags() : mxcsr_(_mm_getcsr()) {}
  ~KeepSseFlags() {
    if (_mm_getcsr() != mxcsr_) _mm_setcsr(mxcsr_);
  }
#endif
  KeepSseFlags(const KeepSseFlags&) = delete;
  KeepSseFlags& operator=(const KeepSseFlags&) = delete;

 private:
#if defined(__x86_64__)
  unsigned mxcsr_;
#else
  KeepFpFlags all_;
#endif
};

// What the report of an arithmetic problem calls on: the manual reference
// under a problem met outside a formula (QXMANREF_MANREFTT,
// help/manual_refs.h) and the report of the formula a fatal problem was met
// in (KVIER, formulas/arithmetic_error_report.h).  Installed at start-up.
struct ArithmeticReportServices {
  Hook<"QXMANREF_MANREFTT", void(std::string_view, std::string_view, Status&)> manual_reference;
  Hook<"KVIER", void(int32_t, int32_t, Status&)> formula_report;
};
inline ArithmeticReportServices& arithmetic_report_services() {
  return installed_hooks<ArithmeticReportServices>;
}

// Check before a formula (or outside one): in-formula flag 0, records 0.
void QXAPRW(std::string_view where, std::string_view what, Status& st);
// Check after a formula.
void QXAPRW2(int32_t in_formula, int32_t record1, int32_t selector, int32_t record2,
             std::string_view where, std::string_view what, Status& st);
// Check for other callers, with their own stop flag; found is set when a
// problem was found and problems are fatal.
void QXAPW2(std::string_view where, std::string_view what, int32_t stop, bool& found,
            Status& st);
// The common body of the three above.
void QXAPW3(int32_t in_formula, int32_t record1, int32_t selector, int32_t record2,
            std::string_view where, std::string_view what, int32_t stop, bool& found,
            Status& st);

// Reads the overflow, division-by-zero and invalid-operation flags (clears
// them all when clear is 1).  list (78 characters) names those present,
// e.g. " arithmetic overflow, invalid operation".
void QXAPRB(int32_t clear, bool& problem, std::string& list);

// The overflow, division-by-zero and invalid-operation flags now raised (a
// set of FE_* bits, 0 when none), clearing all flags when clear is set; for
// callers that check per value and need QXAPRB's list only on a problem.
int arithmetic_problem_flags(bool clear);
// QXAPRB's list for a set of flags read by arithmetic_problem_flags.
std::string arithmetic_problem_list(int flags);

// a op b on 32-bit integers ('+', '-', '*', '^'); on overflow the
// integer-overflow flag is set and the result is 1; once the flag is set
// the result is 1 without computing.
int32_t QXINTOP(char op, int32_t a, int32_t b);
// a op b with a real a, truncated toward zero; limits are the basic facts
// "max int" and "min int" (-2147483647).
int32_t QXRINTOP(char op, float a, int32_t b, Status& st);

// "+" or "-" and the digits of the magnitude; length includes the sign.
void QXISTC(int32_t value, std::string& text, int32_t& length, Status& st);

// A uniform random real u*low + (1-u)*high, u in [0, 1), from the run-time
// generator (see QXSRND).
float QXRAND(float low, float high);

// The run-time generator's starting state; the same seed gives the same
// numbers on every build.
void seed_run_random(uint64_t seed);
// Its next draw, uniform in [0, 1).
float next_run_random();

}  // namespace morvick

#endif
