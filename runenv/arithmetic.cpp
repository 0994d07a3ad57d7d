// Arithmetic-problem checks, integer arithmetic with overflow detection and
// the run-time random numbers.
#include "runenv/arithmetic.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Underflow and inexact are left out: ordinary rounding raises inexact, so counting it would
// report nearly every formula.
constexpr int kCountedFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
// Room for the longest list: the three flag names with their commas and leading blank take 57
// characters, and ", integer overflow" brings that to 75.
constexpr std::size_t kListLength = 78;

// The floating-point flags are read and cleared only through these two
// functions, which the compiler may not inline: no arithmetic of the
// caller moves across them.
[[gnu::noinline]] int read_fp_flags() { return std::fetestexcept(kCountedFlags); }
// Clears more than is counted, so underflow and inexact do not linger either.
[[gnu::noinline]] void clear_fp_flags() { std::feclearexcept(FE_ALL_EXCEPT); }

// Real to an integer power by repeated squaring, as compiled code raises a
// real to an integer power.
float real_to_int_power(float x, int32_t m) {
  // The negation is done in unsigned arithmetic because -m has no 32-bit form when m is INT32_MIN;
  // here it gives 2147483648. The loop then walks the bits of n: for n = 5 (binary 101) y starts
  // as x, skips x^2 and takes x^4, giving x^5.
  uint32_t n = m < 0 ? 0u - static_cast<uint32_t>(m) : static_cast<uint32_t>(m);
  float y = (n % 2) != 0 ? x : 1.0f;
  while ((n >>= 1) != 0) {
    x = x * x;
    if ((n % 2) != 0) y = y * x;
  }
  return m < 0 ? 1.0f / y : y;
}

// 32-bit integer power, wrapping as 32-bit arithmetic does.  A negative
// exponent gives 1 / a^|b| in integer division.
int32_t wrapped_int_power(int32_t a, int32_t b) {
  // Integer division makes 1 / a^|b| zero unless a is 1 or -1. Zero to a negative power also gives
  // 0 here; QXINTOP then finds the exact power infinite and reports an overflow.
  if (b < 0) {
    if (a == 1) return 1;
    if (a == -1) return (b % 2 == 0) ? 1 : -1;
    return 0;
  }
  // Unsigned multiplication wraps modulo 2^32, where signed overflow would be undefined.
  uint32_t base = static_cast<uint32_t>(a);
  uint32_t result = 1;
  uint32_t n = static_cast<uint32_t>(b);
  while (n != 0) {
    if ((n & 1u) != 0) result *= base;
    base *= base;
    n >>= 1;
  }
  return static_cast<int32_t>(result);
}

// The run-time generator: splitmix64, whose output depends on nothing but
// its 64-bit state.
struct RunRandom {
  static constexpr uint64_t kDefaultSeed = 0x6d6f7276696b3031ULL;
  uint64_t state = kDefaultSeed;
};

// Only the addition changes the state. The shifts and multiplications scramble a copy, so one seed
// always gives the same sequence.
uint64_t next_raw(uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

// The flags must be read before they are cleared, or the problem would be lost.
int arithmetic_problem_flags(bool clear) {
  const int flags = read_fp_flags();
  if (clear) clear_fp_flags();
  return flags;
}

// The list starts with one blank, so a size above 1 means a name is already there and a comma is
// due. With no flag set the result is all blank.
std::string arithmetic_problem_list(int flags) {
  std::string names = " ";
  const auto add = [&](int flag, const char* name) {
    if ((flags & flag) == 0) return;
    if (names.size() > 1) names += ", ";
    names += name;
  };
  add(FE_OVERFLOW, "arithmetic overflow");
  add(FE_DIVBYZERO, "division by zero");
  add(FE_INVALID, "invalid operation");
  return fixed(names, kListLength);
}

// Only the value 1 clears the flags; any other value leaves them raised for the next check.
void QXAPRB(int32_t clear, bool& problem, std::string& list) {
  const int flags = arithmetic_problem_flags(clear == 1);
  problem = (flags & kCountedFlags) != 0;
  list = arithmetic_problem_list(flags);
}

// Takes and clears the floating-point flags, adds the integer-overflow flag that QXINTOP and
// QXRINTOP set, and returns quietly when neither shows a problem. Otherwise it counts the problem,
// prints a report and ends in one of three ways: a warning status when problems are not fatal,
// found alone when they are fatal but stop is 0, or an error status through PERETM.
void QXAPW3(int32_t in_formula, int32_t record1, int32_t selector, int32_t record2,
            std::string_view where, std::string_view what, int32_t stop, bool& found,
            Status& st) {
  found = false;
  bool problem = false;
  std::string list;
  QXAPRB(1, problem, list);
  QXBAS1& bas = qxbas1();
  if (bas.integer_overflow != 0) {
    if (!problem) {
      problem = true;
      list = fixed("integer overflow", kListLength);
    } else {
      std::string longer(sig(list));
      longer += ", integer overflow";
      list = fixed(longer, kListLength);
    }
  }
  if (!problem) return;
  // Counted in unsigned arithmetic so that a very long run wraps instead of overflowing a signed
  // integer.
  bas.arith_count = static_cast<int32_t>(static_cast<uint32_t>(bas.arith_count) + 1u);
  const bool fatal = bas.arith_fatal != 0;
  // Warnings are printed for the first 20 problems; from the 21st on they are only counted and
  // given a status. Fatal problems are printed whatever the count.
  if (fatal || bas.arith_count <= 20) {
    if (fatal && in_formula != 0) {
      QXTO1(R"(\n    Arithmetic error report\n%t)", "    -----------------------", 0, st);
      if (trace_failed(st, "QXAPW3")) return;
    }
    if (fatal) {
      QXTO2(R"(\n \%\% Have encountered the following arithmetic problem(s))", R"(\n   %t)",
            list, "", 0, 0, st);
    } else {
      QXTO2(R"(\n \%\%WARNING. Have encountered the following arithmetic problem(s))",
            R"(\n   %t)", list, "", 0, 0, st);
    }
    if (trace_failed(st, "QXAPW3")) return;
    if (in_formula == 0) {
      QXTO1(R"( This problem occurred \b %t)", where, 0, st);
      if (trace_failed(st, "QXAPW3")) return;
      if (!all_blank(what)) {
        QXTO1(R"( %t)", what, 0, st);
        if (trace_failed(st, "QXAPW3")) return;
      }
      arithmetic_report_services().manual_reference(
          "qxd9.7.4", "[See section 7.4 of QXD-9 about arithmetic problems.]", st);
      if (trace_failed(st, "QXAPW3")) return;
    }
  }
  // With stop 0 the caller learns of the problem through found alone and decides what to do; no
  // error status is set here.
  if (fatal) {
    found = true;
    if (stop == 0) return;
    if (in_formula != 0) {
      // A nonzero selector reports the formula through record2, zero through record1.
      if (selector != 0) {
        arithmetic_report_services().formula_report(-120, record2, st);
      } else {
        arithmetic_report_services().formula_report(-100, record1, st);
      }
    }
    st.set("E-Arithmetic problem - " + list);
    PERETM("QXAPW3", st);
    return;
  }
  QXWRN("in", 1);
  st.set("W-Arithmetic problem - " + list);
}

// The fatal setting is also passed as stop, so a fatal problem always ends in an error status and
// found need not be looked at.
void QXAPRW(std::string_view where, std::string_view what, Status& st) {
  bool found = false;
  QXAPW3(0, 0, 0, 0, where, what, qxbas1().arith_fatal, found, st);
  trace_failed(st, "QXAPRW");
}

void QXAPRW2(int32_t in_formula, int32_t record1, int32_t selector, int32_t record2,
             std::string_view where, std::string_view what, Status& st) {
  bool found = false;
  QXAPW3(in_formula, record1, selector, record2, where, what, qxbas1().arith_fatal, found, st);
  trace_failed(st, "QXAPRW2");
}

// Unlike QXAPRW, the caller chooses stop: with 0 a fatal problem comes back as found.
void QXAPW2(std::string_view where, std::string_view what, int32_t stop, bool& found,
            Status& st) {
  QXAPW3(0, 0, 0, 0, where, what, stop, found, st);
  trace_failed(st, "QXAPW2");
}

// Computes the result twice, wrapped to 32 bits and in long double, and compares the two.
// 2000000000 + 2000000000 wraps to -294967296 while the exact sum is 4000000000; the difference,
// 2^32, is far above the limit of 10000. The limit leaves room for rounding in std::pow and for
// the fraction dropped by a negative power, as 2^-1 gives 0 against 0.5.
int32_t QXINTOP(char op, int32_t a, int32_t b) {
  QXBAS1& bas = qxbas1();
  if (bas.integer_overflow != 0) return 1;
  // The test's own inexact or overflow flags must not reach the formula's check.
  const KeepFpFlags keep;
  const uint32_t ua = static_cast<uint32_t>(a);
  const uint32_t ub = static_cast<uint32_t>(b);
  int32_t wrapped;
  long double exact;
  switch (op) {
    case '+':
      wrapped = static_cast<int32_t>(ua + ub);
      exact = static_cast<long double>(a) + static_cast<long double>(b);
      break;
    case '-':
      wrapped = static_cast<int32_t>(ua - ub);
      exact = static_cast<long double>(a) - static_cast<long double>(b);
      break;
    case '*':
      wrapped = static_cast<int32_t>(ua * ub);
      exact = static_cast<long double>(a) * static_cast<long double>(b);
      break;
    case '^':
      wrapped = wrapped_int_power(a, b);
      exact = std::pow(static_cast<long double>(a), static_cast<long double>(b));
      break;
    default:
      // An unknown operator gives 1 without setting the overflow flag.
      return 1;
  }
  const long double diff = std::fabs(static_cast<long double>(wrapped) - exact);
  // A difference that is not a number (an undefined power) counts as an
  // overflow; the quiet comparison raises no flag.
  if (!std::islessequal(diff, 10000.0L)) {
    bas.integer_overflow = 1;
    return 1;
  }
  return wrapped;
}

// An unknown operator or an unreadable limit is an internal error in st; a result out of range
// only sets the overflow flag, which the next QXAPW3 reports. Both return 1.
int32_t QXRINTOP(char op, float a, int32_t b, Status& st) {
  QXBAS1& bas = qxbas1();
  if (bas.integer_overflow != 0) return 1;
  if (op != '+' && op != '-' && op != '*' && op != '^') {
    fail_internal(std::string("E-Unexpected OpType: ") + op, "QXRINTOP", st);
    return 1;
  }
  // The limits come from the basic facts, as texts.
  const auto fact = [&st](std::string_view key, std::string_view failure, int32_t& value) {
    // Eleven characters just hold "-2147483647", the longest of the two limits.
    std::string text(11, ' ');
    int32_t length = 0;
    bool valid = false;
    QXBNFC(key, text, length, st);
    if (trace_failed(st, "QXRINTOP")) return false;
    QXCTAI(std::string_view(text).substr(0, static_cast<std::size_t>(length)), valid, value, st);
    if (trace_failed(st, "QXRINTOP")) return false;
    if (!valid) {
      fail_internal(failure, "QXRINTOP", st);
      return false;
    }
    return true;
  };
  int32_t max_int = 0;
  int32_t min_int = 0;
  if (!fact("max int", "E-Max Int / integer problem", max_int)) return 1;
  if (!fact("min int", "E-Min Int / integer problem", min_int)) return 1;
  // The stores to the volatile r keep the arithmetic inside the bracket
  // that restores the caller's flags.
  volatile float r;
  {
    const KeepFpFlags keep;
    const float fb = static_cast<float>(b);
    switch (op) {
      case '+': r = a + fb; break;
      case '-': r = a - fb; break;
      case '*': r = a * fb; break;
      default: r = real_to_int_power(a, b); break;
    }
  }
  // Quiet comparisons: a result that is not a number is out of range
  // without raising the invalid-operation flag.
  const float truncated = std::trunc(r);
  // This rough test in float keeps the cast to int64_t defined, since casting an infinity or a
  // huge value is not. Float cannot hold the limits exactly, so the integer comparison decides:
  // 2147483648.0 passes here but fails against 2147483647.
  if (std::isgreaterequal(truncated, static_cast<float>(min_int) - 1.0f) &&
      std::islessequal(truncated, 4294967296.0f)) {
    const int64_t t = static_cast<int64_t>(truncated);
    if (t >= min_int && t <= max_int) return static_cast<int32_t>(t);
  }
  bas.integer_overflow = 1;
  return 1;
}

// The first character of text is kept for the sign and the digits go after it, so -45 gives length
// 3. Zero gets a '+'. INT32_MIN needs a text of at least 11 characters.
void QXISTC(int32_t value, std::string& text, int32_t& length, Status& st) {
  if (text.empty()) {
    fail_internal("E-CHAR not long enough", "QXISTC", st);
    return;
  }
  std::string digits(text.size() - 1, ' ');
  int32_t count = 0;
  if (value == INT32_MIN) {
    // The magnitude has no 32-bit form; its digits are known.
    constexpr std::string_view kMin = "2147483648";
    if (digits.size() < kMin.size()) {
      fail_internal("E-CHAR not long enough", "QXISTC", st);
      return;
    }
    fassign(digits, kMin);
    count = static_cast<int32_t>(kMin.size());
  } else {
    QXPITC(value < 0 ? -value : value, digits, count, st);
    if (trace_failed(st, "QXISTC")) return;
  }
  text[0] = value < 0 ? '-' : '+';
  std::copy(digits.begin(), digits.end(), text.begin() + 1);
  length = count + 1;
}

// The state belongs to the current context, not to the whole process.
void seed_run_random(uint64_t seed) { ctx().part<RunRandom>().state = seed; }

float next_run_random() {
  const uint64_t raw = next_raw(ctx().part<RunRandom>().state);
  // The top 24 bits, scaled exactly into [0, 1).
  return static_cast<float>(raw >> 40) * (1.0f / 16777216.0f);
}

// The draw weights low, not high: u = 0 gives high, and u = 0.25 between 10 and 20 gives 17.5.
float QXRAND(float low, float high) {
  const float u = next_run_random();
  return u * low + (1.0f - u) * high;
}

// The integer argument is ignored. With flag set the clock seeds the generator, so the numbers
// differ between runs; without it the state stays as it was.
void QXSRND(int32_t, bool flag) {
  if (!flag) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  seed_run_random(static_cast<uint64_t>(ticks));
}

}  // namespace morvick
