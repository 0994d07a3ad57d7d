#include "runenv/allocation.h"

#include <sys/mman.h>

#include <cstdint>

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
  if (limit >= 0 && bytes > limit) throw std::bad_alloc();
}

namespace {
// From two huge pages on, an array is mapped on its own, aligned to the
// huge-page size so that the whole of it can be backed by huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBytes = 2 * kHugePage;

std::size_t mapped_bytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

bool is_large(std::size_t bytes) { return bytes >= kLargeBytes; }

void* allocate_large(std::size_t bytes) {
  const std::size_t length = mapped_bytes(bytes);
  // One huge page more than needed, then the unaligned head and the tail
  // are given back.
  void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(p, aligned - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* array = reinterpret_cast<void*>(aligned);
  madvise(array, length, MADV_HUGEPAGE);
  return array;
}

void free_large(void* p, std::size_t bytes) { munmap(p, mapped_bytes(bytes)); }

int64_t checked_product(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw std::length_error("table too large");
  return r;
}

TextArray make_texts(int64_t n, std::size_t width) {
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
  if (allowed.find(action) != std::string_view::npos) return true;
  st.set("E-Unexpected ACTION");
  QXPGER(0);
  PERETM(trace, st);
  return false;
}

}  // namespace morvick
