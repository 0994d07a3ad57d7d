/*
 * Guards table allocations and reports allocation failures through Status. A requested size goes
 * through checked_product and then the configured limit, so an oversized request throws before
 * storage is made, as make_texts shows. The report functions pass a fixed run-time value to QXAERR
 * or QXDERR and then hand the caller's trace to PERETM.
 */
#include "tables/allocation.h"

#include "runenv/error_reports.h"

namespace morvick {

namespace {
// This build's run-time values for a failed allocation: "already
// allocated" and "not allocated" are the ones QXAERR and QXDERR recognise;
// any other value means that memory ran out.
constexpr int32_t kAlreadyAllocated = 1001;
constexpr int32_t kNoMemory = 1002;
constexpr int32_t kNotAllocated = 1003;
}  // namespace

int32_t iostat_no_memory() { return kNoMemory; }
int32_t iostat_already_allocated() { return kAlreadyAllocated; }
int32_t iostat_not_allocated() { return kNotAllocated; }

void check_allocation(int64_t count, std::size_t element_bytes) {
  if (count < 0) count = 0;
  const int64_t bytes = checked_product(count, static_cast<int64_t>(element_bytes));
  const int64_t limit = allocation_limit().fail_above_bytes;
  // A negative limit turns the test off; a request of exactly the limit still passes.
  if (limit >= 0 && bytes > limit) throw std::bad_alloc();
}

int64_t checked_product(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw std::length_error("table too large");
  return r;
}

TextArray make_texts(int64_t n, std::size_t width) {
  // A negative n gives an empty array, matching the clamp in check_allocation.
  const int64_t count = n > 0 ? n : 0;
  check_allocation(count, width);
  return TextArray(static_cast<std::size_t>(count), width);
}

void report_no_memory(std::string_view trace, Status& st) {
  QXAERR(kNoMemory, st);
  PERETM(trace, st);
}

void report_already_allocated(std::string_view trace, Status& st) {
  QXAERR(kAlreadyAllocated, st);
  PERETM(trace, st);
}

void report_not_allocated(std::string_view trace, Status& st) {
  QXDERR(kNotAllocated, st);
  PERETM(trace, st);
}

bool action_letter_ok(char action, std::string_view allowed, std::string_view trace, Status& st) {
  // An allowed letter leaves st untouched.
  if (allowed.find(action) != std::string_view::npos) return true;
  st.set("E-Unexpected ACTION");
  QXPGER(0);
  PERETM(trace, st);
  return false;
}

}  // namespace morvick
