// Extrapolation of multi-step results and the copies of updated values.
#include "simulation/extrapolation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "runenv/allocation.h"
#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "statements/coefficient_copies.h"
#include "tables/model_tables.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

using Wide = long double;

bool is_euler(std::string_view method) {
  const std::size_t end = method.find_last_not_of(' ');
  return method.substr(0, end == std::string_view::npos ? 0 : end + 1) == "euler";
}

std::array<Wide, 3> abscissae(const StepCounts& steps, std::string_view method) {
  std::array<Wide, 3> x{};
  const bool euler = is_euler(method);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto n = static_cast<Wide>(steps[i]);
    x[i] = euler ? n : n * n;
  }
  return x;
}

// The two-point extrapolation through (1/xa, sa) and (1/xb, sb).
Wide two_point(Wide xa, Wide xb, Wide sa, Wide sb) {
  return xb / (xb - xa) * sb - xa / (xb - xa) * sa;
}

// The abscissae with the weights of the three two-point extrapolations
// formed once.  two_point groups as (xb / (xb - xa)) * sb - (xa / (xb - xa)) * sa,
// so the weights give its results exactly.  They are used only for distinct
// abscissae, where their divisions raise no flag: with equal ones the
// divisions are made per value, where they always were, as their flags
// decide which problems a classification reports.
struct Nodes {
  std::array<Wide, 3> x{};
  bool weighted = false;
  std::array<Wide, 3> high{};  // 12, 23, 13
  std::array<Wide, 3> low{};
  static constexpr std::array<std::array<std::size_t, 2>, 3> kPairs{{{0, 1}, {1, 2}, {0, 2}}};

  explicit Nodes(const std::array<Wide, 3>& abscissae) : x(abscissae) {
    weighted = x[0] != x[1] && x[1] != x[2] && x[0] != x[2];
    if (!weighted) return;
    for (std::size_t p = 0; p < 3; ++p) {
      const Wide xa = x[kPairs[p][0]], xb = x[kPairs[p][1]];
      high[p] = xb / (xb - xa);
      low[p] = xa / (xb - xa);
    }
  }

  // two_point for pair p (0: 1-2, 1: 2-3, 2: 1-3).
  Wide extrapolate(std::size_t p, Wide sa, Wide sb) const {
    if (weighted) return high[p] * sb - low[p] * sa;
    return two_point(x[kPairs[p][0]], x[kPairs[p][1]], sa, sb);
  }
};

// 10^n for |n| <= 20 by exponentiation, computed once at start-up.
struct PowersOfTen {
  std::array<Wide, 41> value{};
  PowersOfTen() {
    for (int32_t n = -20; n <= 20; ++n)
      value[static_cast<std::size_t>(n + 20)] = std::pow(Wide{10}, static_cast<Wide>(n));
  }
};
const PowersOfTen kPowersOfTen;

constexpr int32_t kTabled = 20;

// 10^n: by exponentiation for |n| <= 20, by repeated multiplication beyond.
Wide power_of_ten(int32_t n) {
  if (n >= -kTabled && n <= kTabled) return kPowersOfTen.value[static_cast<std::size_t>(n + 20)];
  Wide p = 1;
  const Wide factor = n > 0 ? Wide{10} : Wide{0.1L};
  for (int32_t i = 0; i < (n > 0 ? n : -n) && p != 0 && std::isfinite(p); ++i) p *= factor;
  return p;
}

// The figures on which two values agree (KVNFA without its status), with
// the bounds for one maximum formed once: a classification counts figures
// several times per value.  Bounds beyond the table are formed where they
// are needed, so their arithmetic problems arise where they always did.
class FigureCounter {
 public:
  explicit FigureCounter(int32_t max_figures) : max_(max_figures) {
    if (tabled(max_)) tolerance_ = power_of_ten(-max_);
    for (int32_t k = 0; k <= std::min(max_, kTabled); ++k)
      limit_[static_cast<std::size_t>(k)] = 5 * power_of_ten(-k);
  }

  int32_t operator()(float x, float y) const {
    if (!(x != y) || std::isnan(x) || std::isnan(y)) return max_;
    // A finite value never agrees with an infinite one (their difference
    // and reference would both be infinite and pass the closeness test).
    if (std::isinf(x) || std::isinf(y)) return 0;
    const Wide ref = y != 0.0f ? std::fabs(static_cast<Wide>(y)) : std::fabs(static_cast<Wide>(x));
    const Wide d = std::fabs(static_cast<Wide>(y) - static_cast<Wide>(x));
    if (d > ref) return 0;
    if (d <= Wide{0.5L} * ref * (tabled(max_) ? tolerance_ : power_of_ten(-max_))) return max_;
    int32_t n = 0;
    Wide scaled = ref;
    if (scaled < 1) {
      while (scaled < 1) {
        scaled *= 10;
        ++n;
      }
    } else {
      while (scaled >= 10) {
        scaled *= Wide{0.1L};
        --n;
      }
    }
    const Wide s = d * power_of_ten(n);
    for (int32_t k = max_; k >= 0; --k)
      if (s < (k <= kTabled ? limit_[static_cast<std::size_t>(k)] : 5 * power_of_ten(-k))) return k;
    return 0;
  }

 private:
  static bool tabled(int32_t n) { return n >= -kTabled && n <= kTabled; }

  int32_t max_;
  Wide tolerance_ = 0;
  std::array<Wide, kTabled + 1> limit_{};
};

int32_t count_figures(float x, float y, int32_t max_figures) {
  return FigureCounter(max_figures)(x, y);
}

}  // namespace

void KVNFA(float x, float y, int32_t max_figures, int32_t& figures, Status&) {
  figures = count_figures(x, y, max_figures);
}

namespace {

// KVTDS on the abscissae x.
// With check_flags false the floating-point flags are neither read nor
// cleared: the caller checks them around a whole block of values.
void classify(const Nodes& nodes, float s1, float s2, float s3, int32_t machf,
              const FigureCounter& figures, int32_t rf, int32_t& code, int32_t& agree_a, char kind,
              int32_t& agree_b, bool check_flags, Status& st) {
  constexpr std::string_view kMe = "KVTDS";
  code = -1;
  const Wide w1 = s1, w2 = s2, w3 = s3;
  const std::array<Wide, 3>& x = nodes.x;
  float e12 = static_cast<float>(nodes.extrapolate(0, w1, w2));
  float e23 = static_cast<float>(nodes.extrapolate(1, w2, w3));
  float e13 = static_cast<float>(nodes.extrapolate(2, w1, w3));
  const bool before = check_flags && arithmetic_problem_flags(true) != 0;
  const auto agreement = [&] {
    return std::min({figures(e12, e23), figures(e23, e13), figures(e13, e12)});
  };
  agree_a = agreement();
  if (kind == 'p') {
    for (float* e : {&e12, &e23, &e13}) *e = 0.5f * *e + 50.0f;
    agree_b = agreement();
  } else {
    agree_b = agree_a;
  }
  const int after = check_flags ? arithmetic_problem_flags(true) : 0;
  if (after != 0 && !before) {
    QXTOG('t', 0, R"(\%\% Has been arithmetic problems in KVNFA. PRBDSC=)", R"("%t")", R"(\x)",
          arithmetic_problem_list(after), " ", " ", 0, 0, 0.0f, 0.0f, st);
    return fail_internal("E-Arithmetic problems in KVNFA", kMe, st);
  }
  const Wide a1 = std::fabs(w1), a2 = std::fabs(w2), a3 = std::fabs(w3);
  const auto all_within = [&](Wide bound) { return a1 <= bound && a2 <= bound && a3 <= bound; };
  if (agree_a >= machf) {
    code = 3;
  } else if (rf > 0 && agree_a >= rf) {
    code = 4;
  } else if (all_within(power_of_ten(-2 - machf))) {
    code = 5;
    agree_a = -1;
    agree_b = machf;
  } else if (all_within(power_of_ten(1 - machf))) {
    code = 6;
    agree_a = -1;
    agree_b = machf;
  } else {
    const Wide d1 = w2 - w1;
    const Wide d2 = w3 - w2;
    const Wide w = static_cast<float>(x[0] * (x[2] - x[1]) / (x[2] * (x[1] - x[0])));
    // d2 within [low, high] times W d1, for either sign of d1.
    const auto between = [&](Wide low, Wide high) {
      const Wide p = low * w * d1;
      const Wide q = high * w * d1;
      return d2 >= std::min(p, q) && d2 <= std::max(p, q);
    };
    if (d1 != 0 && between(Wide{2} / 3, Wide{4} / 3)) {
      code = 7;
    } else if (d1 != 0 && between(Wide{0.4L}, Wide{1.6L})) {
      code = 8;
    } else {
      const bool same_sign = (d1 >= 0 && d2 >= 0) || (d1 <= 0 && d2 <= 0);
      const int32_t a23 = figures(s2, s3);
      const int32_t a12 = figures(s1, s2);
      agree_a = a23;
      if (a23 >= machf - 1 && a12 >= machf - 1) {
        code = 9;
      } else if (all_within(Wide{0.0001L})) {
        code = 10;
        agree_b = std::max(agree_b, 5);
      } else if (std::fabs(d1) > std::fabs(d2)) {
        code = 11;
      } else if (std::fabs(d2) <= 2 * std::fabs(d1)) {
        code = 12;
      } else {
        code = 13;
      }
      if (!same_sign) code += 5;
    }
  }
  if ((code == 7 || code == 8) && agree_a == 0) code = 11;
}

}  // namespace

void KVTDS(int32_t ncalc, const StepCounts& steps, float s1, float s2, float s3,
           std::string_view method, int32_t machf, int32_t rf, int32_t& code, int32_t& agree_a,
           char kind, int32_t& agree_b, Status& st) {
  code = -1;
  if (ncalc != 3) return fail_internal("E-Not implemented", "KVTDS", st);
  classify(Nodes(abscissae(steps, method)), s1, s2, s3, machf, FigureCounter(machf), rf, code,
           agree_a, kind, agree_b, true, st);
}

namespace {

// The debug options that change the three-point result, read once.
struct ResultSwitches {
  bool keep_formula = debg(194) != 0;
  bool keep_on_divergence = debg(195) != 0;
  bool keep_on_oscillation = debg(196) != 0;
};

// KVREX1 with the machine's figure count and the debug options already read.
void extrapolate(int32_t ncalc, const Nodes& nodes, double s1, double s2, double s3, int32_t machf,
                 const FigureCounter& figures, int32_t rf, const ResultSwitches& sw,
                 bool check_flags, double& result, Status& st) {
  constexpr std::string_view kMe = "KVREX1";
  const std::array<Wide, 3>& x = nodes.x;
  const Wide w1 = s1, w2 = s2, w3 = s3;
  if (ncalc == 2) {
    result = static_cast<double>(two_point(x[0], x[1], w1, w2));
    return;
  }
  const Wide value = w1 * x[0] * x[0] / ((x[0] - x[1]) * (x[0] - x[2])) +
                     w2 * x[1] * x[1] / ((x[1] - x[0]) * (x[1] - x[2])) +
                     w3 * x[2] * x[2] / ((x[2] - x[0]) * (x[2] - x[1]));
  result = static_cast<double>(value);
  int32_t code = -1, agree_a = 0, agree_b = 0;
  classify(nodes, static_cast<float>(s1), static_cast<float>(s2), static_cast<float>(s3), machf,
           figures, rf, code, agree_a, ' ', agree_b, check_flags, st);
  if (st.failed()) {
    PERET("KVTDS");
    return PERET(kMe);
  }
  if (sw.keep_formula) return;
  switch (code) {
    case 9:
    case 10:
    case 14:
    case 15:
      result = static_cast<double>((w2 + w1 + w3) * Wide{0.3333333333333333});
      break;
    case 12:
    case 13:
    case 17:
    case 18:
      if (!sw.keep_on_divergence) result = s3;
      break;
    case 11:
    case 16:
      if (!sw.keep_on_oscillation) result = s3;
      break;
    default:
      break;
  }
}

}  // namespace

void KVREX1(int32_t ncalc, const StepCounts& steps, double s1, double s2, double s3,
            std::string_view method, int32_t rf, double& result, Status& st) {
  if (ncalc != 2 && ncalc != 3) return;
  int32_t machf = 6;
  if (ncalc == 3) {
    QXBNF1("machf", machf, st);
    if (st.failed()) return PERET("KVREX1");
  }
  extrapolate(ncalc, Nodes(abscissae(steps, method)), s1, s2, s3, machf, FigureCounter(machf), rf,
              ResultSwitches{}, true, result, st);
}

namespace {

constexpr std::array<const char*, 3> kCopyNames{"UcmemUD5", "UcmemUD6", "UcmemUD7"};

StoreArray<float>& copy_of(int32_t which) {
  ZXINC7& u = zxinc7();
  switch (which) {
    case 0:
      return u.UCMEMUD5;
    case 1:
      return u.UCMEMUD6;
    case 2:
      return u.UCMEMUD7;
    default:
      return u.UCMEMExtrap;
  }
}

// Allocates copy `which` (0..2 the calculations', 3 the extrapolation) with
// n entries unless it is allocated.
bool ensure_copy(int32_t which, int64_t n, std::string_view me, Status& st) {
  UpdatedValuesByCalculation& g = zxinc7();
  if (g.present[static_cast<std::size_t>(which)]) return true;
  try {
    make_array(copy_of(which), n, 0.0f);
  } catch (const std::bad_alloc&) {
    QXAERR(iostat_no_memory(), st);
    PERETM(me, st);
    return false;
  }
  g.present[static_cast<std::size_t>(which)] = true;
  g.allocated = true;
  return true;
}

}  // namespace

void KVUCM567(int32_t k, Status& st) {
  constexpr std::string_view kMe = "KVUCM567";
  if (k < 1 || k > 3) return;
  const ZXINC1& c = zxinc1();
  const int64_t n = static_cast<const UpdatedValues&>(zxinc7()).DUCMEM;
  const std::string_view caller = kvbas1().interpreting_solver ? "zx" : "kv";
  const auto count = static_cast<std::size_t>(std::max(c.NUMCS, 0));
  for (std::size_t cs = 0; cs < count && cs < c.UCWKST.size(); ++cs) {
    if (c.UCWKST[cs] <= 0) continue;
    if (!ensure_copy(k - 1, n, kMe, st)) return;
    StoreArray<float>& copy = copy_of(k - 1);
    int32_t unused = 0;
    KVCUVTV(caller, "cs", static_cast<int32_t>(cs + 1), true, n,
            std::span<float>(copy.data(), copy.size()), c.UCWKST[cs], 1,
            std::span<int32_t>(&unused, 1), 1, st);
    if (st.failed()) return PERET(kMe);
  }
}

void KVUCMEXT(int32_t ncalc, const StepCounts& steps, std::string_view method, int32_t rf,
              Status& st) {
  constexpr std::string_view kMe = "KVUCMExt";
  const int64_t n = static_cast<const UpdatedValues&>(zxinc7()).DUCMEM;
  if (!ensure_copy(3, n, kMe, st)) return;
  UpdatedValuesByCalculation& g = zxinc7();
  for (int32_t i = 0; i < 3; ++i) {
    if (i > 0 && ncalc < i + 1) break;
    if (!g.present[static_cast<std::size_t>(i)])
      return fail_internal(std::string("E-Expect ") + kCopyNames[static_cast<std::size_t>(i)] +
                               " to be allocated",
                           kMe, st);
  }
  StoreArray<float>& out = g.UCMEMExtrap;
  const StoreArray<float>& c5 = g.UCMEMUD5;
  const StoreArray<float>& c6 = g.UCMEMUD6;
  const StoreArray<float>& c7 = g.UCMEMUD7;
  const auto len = static_cast<std::size_t>(
      std::min<int64_t>(n, static_cast<int64_t>(std::min(out.size(), c5.size()))));
  if (ncalc >= 2) {
    int32_t machf = 6;
    QXBNF1("machf", machf, st);
    if (st.failed()) return PERET(kMe);
    const Nodes nodes(abscissae(steps, method));
    const std::array<Wide, 3>& x = nodes.x;
    std::size_t m = std::min({len, c6.size(), ncalc >= 3 ? c7.size() : len});
    if (ncalc == 2) {
      // The two-point formula with its coefficients formed once: the same
      // divisions as per value, so the same results.
      const Wide a = x[1] / (x[1] - x[0]);
      const Wide b = x[0] / (x[1] - x[0]);
      for (std::size_t i = 0; i < m; ++i)
        out[i] = static_cast<float>(static_cast<double>(a * Wide{c6[i]} - b * Wide{c5[i]}));
      m = 0;
    }
    const ResultSwitches sw;
    const FigureCounter figures(machf);
    const auto one = [&](std::size_t i, bool check_flags, Status& s) {
      double r = 0.0;
      extrapolate(ncalc, nodes, c5[i], c6[i], static_cast<double>(c7[i]), machf, figures, rf, sw,
                  check_flags, r, s);
      return static_cast<float>(r);
    };
    // The flags are checked per value only where a block raised a problem:
    // a block that starts and ends without one had none at any value, so
    // per value nothing would have been reported.  Such a block is formed in
    // a buffer and copied out, so out is written exactly as per value.
    constexpr std::size_t kBlock = 4096;
    std::array<float, kBlock> block{};
    for (std::size_t start = 0; start < m; start += kBlock) {
      const std::size_t end = std::min(m, start + kBlock);
      if (arithmetic_problem_flags(false) == 0) {
        arithmetic_problem_flags(true);
        Status unused;
        for (std::size_t i = start; i < end; ++i) block[i - start] = one(i, false, unused);
        // The block's arithmetic stays before the second read.
        asm volatile("" : : "g"(block.data()) : "memory");
        if (arithmetic_problem_flags(true) == 0) {
          std::copy_n(block.begin(), end - start, out.begin() + static_cast<std::ptrdiff_t>(start));
          continue;
        }
        // A problem in the block: back to the state it started in (none
        // pending) and per value again.
      }
      for (std::size_t i = start; i < end; ++i) {
        const float r = one(i, true, st);
        if (st.failed()) return PERET(kMe);
        out[i] = r;
      }
    }
  } else {
    std::copy_n(c5.begin(), len, out.begin());
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!g.present[i]) continue;
    StoreArray<float>().swap(copy_of(static_cast<int32_t>(i)));
    g.present[i] = false;
  }
}

}  // namespace morvick
