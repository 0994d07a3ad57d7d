// The memory probe QXHMEM and the real-to-text edit RTOCH.
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "runenv/clocks.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"

namespace morvick {

namespace {

// A request for no bytes is granted without a mapping.
char empty_block;

// The system's probe: anonymous memory, mapped and never touched, so the
// probe costs no real memory.
void* system_allocate(std::size_t bytes) {
  if (bytes == 0) return &empty_block;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool system_release(void* block, std::size_t bytes) {
  if (bytes == 0 || block == &empty_block) return true;
  return ::munmap(block, bytes) == 0;
}

// The four probe arrays of one trial, held as one block.
class ProbeArrays {
 public:
  ProbeArrays(const ProbeAllocator& a, int64_t bytes_per_real) : a_(a), b_(bytes_per_real) {}
  ~ProbeArrays() { (void)release(); }
  ProbeArrays(const ProbeArrays&) = delete;
  ProbeArrays& operator=(const ProbeArrays&) = delete;

  // Four arrays of count / 4 reals each, in one request.
  bool allocate(int64_t count) {
    const int64_t each = std::max<int64_t>(count / 4, 0);
    bytes_ = static_cast<std::size_t>(4 * each * b_);
    block_ = a_.allocate(bytes_);
    return block_ != nullptr;
  }
  // Releases the arrays when allocated; false when the release failed.
  bool release() {
    if (block_ == nullptr) return true;
    void* p = block_;
    block_ = nullptr;
    return a_.release(p, bytes_);
  }

 private:
  const ProbeAllocator& a_;
  int64_t b_;
  void* block_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace

ProbeAllocator::ProbeAllocator() : allocate(&system_allocate), release(&system_release) {}

ProbeAllocator& probe_allocator() { return ctx().part<ProbeAllocator>(); }

void QXHMEM(std::string_view note, float& megabytes, Status& st) {
  const ProbeAllocator allocator = probe_allocator();
  int32_t b = 4;
  {
    Status own;
    QXBNF1("chprl", b, own);
    if (own.failed() || b < 1) b = 4;
  }
  ProbeArrays arrays(allocator, b);
  const auto release_failed = [&]() {
    (void)arrays.release();
    if (st.blank()) fail_internal("E-Error deallocating", "QXHMEM", st);
  };

  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t s = 0;  // largest count known to be allocatable
  int64_t f = 0;  // smallest count known not to be (0: none yet)
  int64_t t = 1048576 / b;
  for (;;) {
    if (!arrays.release()) return release_failed();
    if (!arrays.allocate(t)) {
      f = t;
      if (s > 0) break;
      // Nothing at all can be had: not even an empty request.
      if (t == 0) break;
      t /= 2;
      continue;
    }
    if (!arrays.release()) return release_failed();
    s = t;
    if (f > 0) break;
    if (t == kMax) {
      f = kMax;  // try the largest count once more
    } else if (t < (int64_t{1} << 30)) {
      t *= 2;
    } else {
      t = kMax;
    }
  }
  if (s > f) {
    fail_internal("E-MAXSUCC,MINFAIL problem", "QXHMEM", st);
    return;
  }
  if (s != f) {
    const int64_t step = 10485760 / b;
    do {
      const int64_t m = (s + f) / 2;
      if (!arrays.release()) return release_failed();
      if (arrays.allocate(m)) {
        s = m;
        if (!arrays.release()) return release_failed();
      } else {
        f = m;
      }
    } while (f - s > step);
  }
  // What the granted arrays held: four arrays of s / 4 reals.
  const double granted = static_cast<double>(4 * (s / 4));
  megabytes = static_cast<float>(static_cast<long double>(b) * granted * 9.5367431640625E-7L);

  Status own;
  std::string edited(9, ' ');
  RTOCH(megabytes, 1, edited, own);
  QXTO2(R"(\n (Are approx %t Mb of allocatable memory available)", R"(\n %t.))", edited, note,
        0, 0, own);
}

void RTOCH(float value, int32_t decimals, std::string& text, Status& st) {
  std::fill(text.begin(), text.end(), ' ');
  const int64_t length = static_cast<int64_t>(text.size());
  if (length < int64_t{decimals} + 3) return fail_traced("E-NDEC too large", "RTOCH", st);
  if (decimals < 0) return fail_traced("E-NDEC too small", "RTOCH", st);
  const std::size_t d = static_cast<std::size_t>(decimals);
  const std::size_t len = text.size();
  if (value == 0.0f) {
    text[len - 1] = '*';
    text[len - d - 2] = '.';
    text[len - d - 3] = '0';
    for (std::size_t k = len - d - 1; k < len - 1; ++k) text[k] = '0';
    return;
  }
  const std::size_t w = len - 1;
  const double x = value;
  std::string out;
  char buf[128];
  bool ok = true;
  if (std::isnan(x)) {
    out = "NaN";
  } else if (std::isinf(x)) {
    out = x > 0 ? (w >= 8 ? "Infinity" : "Inf") : (w >= 9 ? "-Infinity" : "-Inf");
  } else {
    const double limit_pos = 0.95 * std::pow(10.0, static_cast<double>(w) - decimals - 1);
    const double limit_neg = 0.95 * std::pow(10.0, static_cast<double>(w) - decimals - 2);
    const bool fixed_form = (x > 0 && x < limit_pos) || (x < 0 && -x < limit_neg);
    if (fixed_form) {
      // Fw.d: the integer part, '.', d decimals, rounded; the leading zero
      // of a value below 1 is dropped only when it does not fit.
      const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
      out.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (out.size() > w) {
        if (out.rfind("0.", 0) == 0) {
          out.erase(0, 1);
        } else if (out.rfind("-0.", 0) == 0) {
          out.erase(1, 1);
        }
      }
    } else if (decimals == 0) {
      ok = false;  // Ew.0 cannot be written
    } else {
      // Ew.d: 0.ddd with d significant digits and a two-digit exponent.
      const int n = std::snprintf(buf, sizeof buf, "%.*e", decimals - 1, std::fabs(x));
      const std::string_view e(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      const std::size_t epos = e.find('e');
      std::string digits;
      for (char c : e.substr(0, epos))
        if (c != '.') digits += c;
      const int exponent = std::atoi(std::string(e.substr(epos + 1)).c_str()) + 1;
      const int shown = std::abs(exponent);
      if (shown > 99) {
        ok = false;
      } else {
        std::snprintf(buf, sizeof buf, "%s0.%sE%c%02d", x < 0 ? "-" : "", digits.c_str(),
                      exponent < 0 ? '-' : '+', shown);
        out = buf;
      }
    }
  }
  if (ok && out.size() <= w) {
    std::copy(out.begin(), out.end(), text.begin() + static_cast<std::ptrdiff_t>(w - out.size()));
    return;
  }
  // The value does not fit its field.
  text[0] = x > 0 ? '+' : '-';
  for (std::size_t k = 1; k + 1 < len; ++k) text[k] = '*';
}

}  // namespace morvick
