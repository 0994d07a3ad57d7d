// Extrapolation of multi-step results and the copies of updated values.
#include "simulation/extrapolation.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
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

// The n with ref 10^n in [1, 10), found by repeated multiplication by 10
// or by 0.1 (each product rounded, as the figure count has it).
int32_t decimal_scale(Wide ref) {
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
  return n;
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
    const Wide s = d * power_of_ten(decimal_scale(ref));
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

// Codes 9 to 18 (d1, d2 exact): 9 when the last two results agree, 10 when
// all are small, 11 when the differences shrink, 12 when they grow by less
// than twice, 13 otherwise; 5 more when the differences change sign.
template <class Real>
int32_t late_code(bool last_two_agree, bool small, Real d1, Real d2) {
  const bool same_sign = (d1 >= 0 && d2 >= 0) || (d1 <= 0 && d2 <= 0);
  int32_t code = 13;
  if (last_two_agree) {
    code = 9;
  } else if (small) {
    code = 10;
  } else if (std::fabs(d1) > std::fabs(d2)) {
    code = 11;
  } else if (std::fabs(d2) <= 2 * std::fabs(d1)) {
    code = 12;
  }
  return same_sign ? code : code + 5;
}

// What a code does to the three-point result.
enum class Replacement { kNone, kAverage, kLast };

Replacement replacement_of(int32_t code, bool keep_formula, bool keep_on_divergence,
                           bool keep_on_oscillation) {
  if (keep_formula) return Replacement::kNone;
  switch (code) {
    case 9:
    case 10:
    case 14:
    case 15:
      return Replacement::kAverage;
    case 12:
    case 13:
    case 17:
    case 18:
      return keep_on_divergence ? Replacement::kNone : Replacement::kLast;
    case 11:
    case 16:
      return keep_on_oscillation ? Replacement::kNone : Replacement::kLast;
    default:
      return Replacement::kNone;
  }
}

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
      const int32_t a23 = figures(s2, s3);
      const int32_t a12 = figures(s1, s2);
      agree_a = a23;
      const bool agree_last = a23 >= machf - 1 && a12 >= machf - 1;
      // (Not compared when code 9 is found: the comparisons raise flags.)
      code = late_code(agree_last, !agree_last && all_within(Wide{0.0001L}), d1, d2);
      if (code == 10 || code == 15) agree_b = std::max(agree_b, 5);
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
  switch (replacement_of(code, sw.keep_formula, sw.keep_on_divergence, sw.keep_on_oscillation)) {
    case Replacement::kAverage:
      result = static_cast<double>((w2 + w1 + w3) * Wide{0.3333333333333333});
      break;
    case Replacement::kLast:
      result = s3;
      break;
    case Replacement::kNone:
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

// decimal_scale of every positive normal single-precision value, by its
// binary exponent.  The scale falls as the value grows (each rounded
// product grows with its operand) and by one at most once within an octave
// (decades are wider), so an octave holds the scale at its low end and the
// first bit pattern from which the scale is one less.  Formed once, by the
// very loop the figure count runs.
struct DecimalScales {
  static constexpr int32_t kWidest = 40;
  std::array<uint32_t, 256> from{};
  std::array<int8_t, 256> lower{}, upper{};
  std::array<bool, 256> known{};
  std::array<double, 2 * kWidest + 1> power{};  // 10^n as the figure count forms it

  DecimalScales() {
    for (int32_t n = -kWidest; n <= kWidest; ++n)
      power[static_cast<std::size_t>(n + kWidest)] = static_cast<double>(power_of_ten(n));
    const auto scale_of = [](uint32_t bits) {
      return decimal_scale(static_cast<Wide>(std::bit_cast<float>(bits)));
    };
    for (uint32_t e = 1; e < 255; ++e) {
      const uint32_t first = e << 23, last = first | 0x7fffffu;
      const int32_t a = scale_of(first), b = scale_of(last);
      if (a - b > 1 || a < b || a > kWidest || b < -kWidest) continue;
      lower[e] = static_cast<int8_t>(a);
      upper[e] = static_cast<int8_t>(b);
      known[e] = true;
      if (a == b) {
        from[e] = last + 1;
        continue;
      }
      uint32_t lo = first, hi = last;  // scale a at lo, b at hi
      while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        (scale_of(mid) == a ? lo : hi) = mid;
      }
      from[e] = hi;
    }
  }
};

namespace {

const DecimalScales& decimal_scales() {
  static const DecimalScales scales;
  return scales;
}

// Relative margins around a double-precision stand-in for an extended
// value.  Every stand-in below is within 2^-50 of its value relative to
// the magnitudes it is formed from; the margins are wider.
constexpr double kBelow = 1.0 - 0x1p-46;
constexpr double kAbove = 1.0 + 0x1p-46;
constexpr float kLargestInput = 0x1p64f;
constexpr float kFloatMax = std::numeric_limits<float>::max();

uint32_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }

// The largest single-precision value not above bound.
float largest_within(Wide bound) {
  float f = static_cast<float>(bound);
  while (static_cast<Wide>(f) > bound) f = std::nextafter(f, 0.0f);
  while (static_cast<Wide>(std::nextafter(f, kFloatMax)) <= bound) f = std::nextafter(f, kFloatMax);
  return f;
}

// Whether b - a is exact in double precision: the exact difference of two
// single-precision values within a factor 2^27 of each other needs at most
// 53 bits.
bool exact_difference(float a, float b) {
  const float x = std::fabs(a), y = std::fabs(b);
  if (x == 0.0f || y == 0.0f) return true;
  return std::max(x, y) <= std::min(x, y) * 0x1p27f;
}

// Single-precision rounding of a value known to lie in [v - bound, v + bound]
// (the extended value, or the double it is rounded to first): decided when
// both ends round to the same finite value.
bool rounds_alike(double v, double bound, float& out) {
  const float lo = static_cast<float>(v - bound);
  const float hi = static_cast<float>(v + bound);
  if (bits_of(lo) != bits_of(hi) || !(std::fabs(lo) <= kFloatMax)) return false;
  out = lo;
  return true;
}

// Whether a + b is exact in double precision (Knuth's two-sum: the
// rounding error of the sum, itself exact, is zero).
bool exact_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return (a - (s - bb)) + (b - bb) == 0;
}

// Single-precision rounding of a value v that equals the extended value
// exactly: finite values only.
bool rounds_exactly(double v, float& out) {
  const auto f = static_cast<float>(v);
  if (!(std::fabs(f) <= kFloatMax)) return false;
  out = f;
  return true;
}

// Whether a / b (positive integers below 2^62) is a binary fraction of at
// most 29 significant bits: its product with a single-precision value is
// then exact in double precision.
bool short_binary_fraction(uint64_t a, uint64_t b) {
  const uint64_t g = std::gcd(a, b);
  a /= g;
  b /= g;
  return std::has_single_bit(b) && a < (uint64_t{1} << 29);
}

}  // namespace

ThreePointScreen::ThreePointScreen(const StepCounts& steps, std::string_view method,
                                   int32_t machf, int32_t rf)
    : machf_(machf), rf_(rf) {
  const ResultSwitches sw;
  keep_formula_ = sw.keep_formula;
  keep_on_divergence_ = sw.keep_on_divergence;
  keep_on_oscillation_ = sw.keep_on_oscillation;
  if (std::fegetround() != FE_TONEAREST) return;
  if (!(steps[0] > 0 && steps[0] < steps[1] && steps[1] < steps[2] && steps[2] <= (1 << 20)))
    return;
  if (machf < 1 || machf > 15) return;
  const Nodes nodes(abscissae(steps, method));
  const std::array<Wide, 3>& x = nodes.x;
  x_ = x;
  high_x_ = nodes.high;
  low_x_ = nodes.low;
  for (std::size_t p = 0; p < 3; ++p) {
    high_[p] = static_cast<double>(nodes.high[p]);
    low_[p] = static_cast<double>(nodes.low[p]);
  }
  term_[0] = static_cast<double>(x[0] * x[0] / ((x[0] - x[1]) * (x[0] - x[2])));
  term_[1] = static_cast<double>(x[1] * x[1] / ((x[1] - x[0]) * (x[1] - x[2])));
  term_[2] = static_cast<double>(x[2] * x[2] / ((x[2] - x[0]) * (x[2] - x[1])));
  half_tolerance_ = 0.5 * static_cast<double>(power_of_ten(-machf));
  small5_ = largest_within(power_of_ten(-2 - machf));
  small6_ = largest_within(power_of_ten(1 - machf));
  small10_ = largest_within(Wide{0.0001L});
  const Wide w = static_cast<float>(x[0] * (x[2] - x[1]) / (x[2] * (x[1] - x[0])));
  if (!(w > 0)) return;
  near_low_ = static_cast<double>(Wide{2} / 3 * w);
  near_high_ = static_cast<double>(Wide{4} / 3 * w);
  fair_low_ = static_cast<double>(Wide{0.4L} * w);
  fair_high_ = static_cast<double>(Wide{1.6L} * w);
  // Per binary octave [2^j, 2^(j+1)) of S: the figures for S below every
  // limit 5 10^-k (k <= MACHF) in the octave, and the one limit the octave
  // may hold (limits are a factor 10 apart).
  for (int32_t j = kLowestOctave; j <= kHighestOctave; ++j) {
    OctaveFigures& o = octaves_[static_cast<std::size_t>(j - kLowestOctave)];
    const double bottom = std::ldexp(1.0, j), top = std::ldexp(1.0, j + 1);
    o.figures = 0;
    for (int32_t k = machf; k >= 0; --k) {
      const auto limit = static_cast<double>(5 * power_of_ten(-k));
      if (limit >= top) {
        o.figures = k;
        break;
      }
      if (limit >= bottom) {
        o.limit_figures = k;
        o.limit_below = limit * kBelow;
        o.limit_above = limit * kAbove;
      }
    }
  }
  // Weights that are short binary fractions of steps below 2^20 make the
  // extended products exact; a double-precision stand-in formed without
  // rounding is then the extended value itself (often a tie between two
  // single-precision values, which the bounds cannot settle).
  if (x[2] < Wide{0x1p20L}) {
    std::array<uint64_t, 3> n{};
    for (std::size_t i = 0; i < 3; ++i) n[i] = static_cast<uint64_t>(x[i]);
    for (std::size_t p = 0; p < 3; ++p) {
      const auto [a, b] = Nodes::kPairs[p];
      exact_pairs_[p] = short_binary_fraction(n[b], n[b] - n[a]) &&
                        short_binary_fraction(n[a], n[b] - n[a]);
    }
    exact_terms_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t j = (i + 1) % 3, k = (i + 2) % 3;
      const uint64_t dj = n[i] > n[j] ? n[i] - n[j] : n[j] - n[i];
      const uint64_t dk = n[i] > n[k] ? n[i] - n[k] : n[k] - n[i];
      exact_terms_ = exact_terms_ && short_binary_fraction(n[i] * n[i], dj * dk);
    }
  }
  scales_ = &decimal_scales();
  usable_ = true;
  four_ = FourAtOnce{true,
                     exact_terms_,
                     high_,
                     low_,
                     term_,
                     half_tolerance_ * (1.0 - 0x1p-40),
                     0.05 * (1.0 - 0x1p-30),
                     fair_low_ * (1.0 + 0x1p-40),
                     fair_high_ * (1.0 - 0x1p-40)};
}

// The pairwise extrapolation p rounded to single precision.
bool ThreePointScreen::pairwise(std::size_t p, float sa, float sb, float& e) const {
  const double hb = high_[p] * static_cast<double>(sb);
  const double la = low_[p] * static_cast<double>(sa);
  const double v = hb - la;
  if (exact_pairs_[p] && exact_sum(hb, -la)) return rounds_exactly(v, e);
  if (rounds_alike(v, (std::fabs(hb) + std::fabs(la)) * 0x1p-48, e)) return true;
  // Too near a tie between two single-precision values (often an exact
  // one, as with weights 4/3 and 1/3): formed in extended precision.
  e = static_cast<float>(high_x_[p] * Wide{sb} - low_x_[p] * Wide{sa});
  return std::fabs(e) <= kFloatMax;
}

int32_t ThreePointScreen::figures(float x, float y) const {
  if (!usable_ || !(std::fabs(x) <= kFloatMax) || !(std::fabs(y) <= kFloatMax)) return -1;
  return agreement(x, y);
}

// The figure count on finite values: equal values agree fully, zero and
// non-zero not at all (the difference is the reference, whose scaled value
// is at least 1); otherwise the difference is exact, and the closeness test
// and the comparisons with 5 10^-k are decided with margins.
int32_t ThreePointScreen::agreement(float x, float y) const {
  if (x == y) return machf_;
  if (x == 0.0f || y == 0.0f) return 0;
  if (!exact_difference(x, y)) return -1;
  const double ref = std::fabs(static_cast<double>(y));
  const double d = std::fabs(static_cast<double>(y) - static_cast<double>(x));
  if (d > ref) return 0;
  const double close = ref * half_tolerance_;
  if (d < close * kBelow) return machf_;
  if (d <= close * kAbove) return -1;
  const uint32_t bits = bits_of(std::fabs(y));
  const uint32_t e = bits >> 23;
  if (!scales_->known[e]) return -1;
  const int32_t n = bits < scales_->from[e] ? scales_->lower[e] : scales_->upper[e];
  const double s = d * scales_->power[static_cast<std::size_t>(n + DecimalScales::kWidest)];
  // The first k from MACHF down with S < 5 10^-k, by the binary octave of
  // the stand-in, away from the octave's ends and its limit.
  const uint64_t sb = std::bit_cast<uint64_t>(s);
  const int64_t octave = static_cast<int64_t>(sb >> 52) - 1023;
  if (octave < kLowestOctave) return machf_;
  if (octave > kHighestOctave) return 0;
  const uint64_t fraction = sb & ((uint64_t{1} << 52) - 1);
  if (fraction < (uint64_t{1} << 7) || fraction > (uint64_t{1} << 52) - (uint64_t{1} << 7))
    return -1;
  const OctaveFigures& o = octaves_[static_cast<std::size_t>(octave - kLowestOctave)];
  if (o.limit_figures < 0) return o.figures;
  if (s < o.limit_below) return o.limit_figures;
  if (s <= o.limit_above) return -1;
  return o.figures;
}

// 1 when d2 lies between low d1 and high d1 (0 < low < high; ends
// included), 0 when not, -1 when too near an end to tell.
int32_t ThreePointScreen::within(double d1, double d2, double low, double high) {
  const double p = low * d1, q = high * d1;
  const double a = d1 > 0 ? p : q, b = d1 > 0 ? q : p;
  const double ma = std::fabs(a) * 0x1p-46, mb = std::fabs(b) * 0x1p-46;
  if (d2 < a - ma || d2 > b + mb) return 0;
  if (d2 > a + ma && d2 < b - mb) return 1;
  return -1;
}

namespace {

// The vector code below passes no vector between functions; the note on
// the calling convention of wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Four lanes of doubles, of single-precision values and of their bits; the
// comparisons give all-ones lanes.  Compiled for the processor's widest
// vectors where that has four doubles, for plain SSE2 otherwise.
using Doubles4 = double __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Masks4 = int64_t __attribute__((vector_size(32)));

// Bit i set for each all-ones lane i; all four tested in two words first.
[[gnu::always_inline]] inline int32_t lane_bits(Ints4 ok) {
  std::array<uint64_t, 2> words;
  std::memcpy(words.data(), &ok, sizeof words);
  if ((words[0] & words[1]) == ~uint64_t{0}) return 0xf;
  return (ok[0] & 1) | (ok[1] & 2) | (ok[2] & 4) | (ok[3] & 8);
}

[[gnu::always_inline]] inline bool all_lanes(Masks4 m) {
  return (m[0] & m[1] & m[2] & m[3]) == -1;
}

[[gnu::always_inline]] inline Doubles4 abs4(Doubles4 x) {
  Masks4 bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= INT64_MAX;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Lanes where a + b is exact (two-sum, as exact_sum).
[[gnu::always_inline]] inline Masks4 exact_sum4(Doubles4 a, Doubles4 b) {
  const Doubles4 s = a + b;
  const Doubles4 bb = s - a;
  return (a - (s - bb)) + (b - bb) == 0;
}

// The figure counts are replaced by sufficient conditions on the pairwise
// extrapolations before rounding (ex, ey with err_x, err_y bounding their
// distance from the single-precision values x, y, rounding included):
// d = |y - x| <= |ey - ex| + err_x + err_y and |y| >= |ey| - err_y.
//  - d <= 0.5 |y| 10^-MACHF gives MACHF figures (the closeness test);
//  - d < 0.05 |y| gives at least one: the scaled difference S = d 10^n with
//    |y| 10^n < 10 is then below 0.5, the limit for one figure.
// Every pair at MACHF figures is code 3.  With the differences' ratio
// strictly inside 0.4 W .. 1.6 W the code is at most 8, and one figure
// everywhere keeps 7 or 8 from becoming 11.  Codes 3 to 8 keep the
// extrapolated value.
[[gnu::always_inline]] inline int32_t decide_four(
    const ThreePointScreen::FourAtOnce& k, const float* p1, const float* p2, const float* p3,
    float* result) {
  Floats4 f1, f2, f3;
  std::memcpy(&f1, p1, sizeof f1);
  std::memcpy(&f2, p2, sizeof f2);
  std::memcpy(&f3, p3, sizeof f3);
  const Doubles4 s1 = __builtin_convertvector(f1, Doubles4);
  const Doubles4 s2 = __builtin_convertvector(f2, Doubles4);
  const Doubles4 s3 = __builtin_convertvector(f3, Doubles4);
  constexpr double kLargest = 0x1p64;
  const Masks4 finite = (abs4(s1) <= kLargest) & (abs4(s2) <= kLargest) & (abs4(s3) <= kLargest);
  struct Extrapolation {
    Doubles4 e, err;
  };
  // The extended value lies within 2^-50 of e relative to |hb| + |la|, and
  // its single-precision rounding within 2^-24 of that: 2^-23 covers both.
  const std::array<const Doubles4*, 3> first{&s1, &s2, &s1}, second{&s2, &s3, &s3};
  std::array<Extrapolation, 3> e{};  // 12, 23, 13
  for (std::size_t p = 0; p < 3; ++p) {
    const Doubles4 hb = k.high[p] * *second[p], la = k.low[p] * *first[p];
    e[p] = Extrapolation{hb - la, 0x1p-23 * (abs4(hb) + abs4(la))};
  }
  // The figure counts of (E12, E23), (E23, E13) and (E13, E12).
  Masks4 all = finite, one = finite;
  for (std::size_t p = 0; p < 3; ++p) {
    const Extrapolation& x = e[p];
    const Extrapolation& y = e[(p + 1) % 3];
    const Doubles4 apart = abs4(y.e - x.e) + x.err + y.err;
    const Doubles4 ref = abs4(y.e) - y.err;
    all &= apart <= k.all_figures * ref;
    one &= apart < k.one_figure * ref;
  }
  const Doubles4 d1 = s2 - s1, d2 = s3 - s2;
  const Doubles4 rise = d1 > 0 ? d2 : -d2, step = abs4(d1);
  const Masks4 fair = (rise > k.fair_low * step) & (rise < k.fair_high * step);
  const Masks4 keep = all | (fair & one);
  const Doubles4 t1 = s1 * k.term[0], t2 = s2 * k.term[1], t3 = s3 * k.term[2];
  const Doubles4 t12 = t1 + t2;
  const Doubles4 v = t12 + t3;
  const Masks4 exact = k.exact_terms ? exact_sum4(t1, t2) & exact_sum4(t12, t3) : Masks4{};
  const Doubles4 zero{};
  const Doubles4 bound = exact ? zero : 0x1p-47 * (abs4(t1) + abs4(t2) + abs4(t3));
  // Both ends of each value's interval rounded to single precision: decided
  // where they agree bit for bit and are finite.
  const Floats4 below = __builtin_convertvector(v - bound, Floats4);
  const Floats4 above = __builtin_convertvector(v + bound, Floats4);
  Ints4 below_bits, above_bits;
  std::memcpy(&below_bits, &below, sizeof below_bits);
  std::memcpy(&above_bits, &above, sizeof above_bits);
  const Ints4 ok = (below_bits == above_bits) & ((below_bits & INT32_MAX) < 0x7f800000) &
                   __builtin_convertvector(keep, Ints4);
  std::memcpy(result, &below, sizeof below);
  return lane_bits(ok);
}

// The two-point formula on four values: weights (the extended ones in
// double precision) and whether they are short binary fractions.
struct TwoPointWeights {
  double high = 0, low = 0;
  bool exact = false;
};

// out[i] = a s6[i] - b s5[i] rounded (to double, then single precision) as
// the extended form rounds it, for the lanes that come out all ones:
// stand-ins exact where the weights and the difference are (the bound is
// then zero), otherwise within 2^-50 of the extended value relative to the
// terms.  No branch, so that a run of them is formed in straight vector
// code.
[[gnu::always_inline]] inline Ints4 two_point_decided(const TwoPointWeights& k, const float* p5,
                                                     const float* p6, float* out) {
  Floats4 f5, f6;
  std::memcpy(&f5, p5, sizeof f5);
  std::memcpy(&f6, p6, sizeof f6);
  const Doubles4 hi = k.high * __builtin_convertvector(f6, Doubles4);
  const Doubles4 lo = k.low * __builtin_convertvector(f5, Doubles4);
  const Doubles4 v = hi - lo;
  const Masks4 exact = exact_sum4(hi, -lo) & -static_cast<int64_t>(k.exact);
  const Doubles4 zero{};
  const Doubles4 bound = exact ? zero : 0x1p-48 * (abs4(hi) + abs4(lo));
  const Floats4 below = __builtin_convertvector(v - bound, Floats4);
  const Floats4 above = __builtin_convertvector(v + bound, Floats4);
  Ints4 below_bits, above_bits;
  std::memcpy(&below_bits, &below, sizeof below_bits);
  std::memcpy(&above_bits, &above, sizeof above_bits);
  std::memcpy(out, &below, sizeof below);
  return (below_bits == above_bits) & ((below_bits & INT32_MAX) < 0x7f800000);
}

// Eight lanes of the same, for the lightest of the kernels: with the
// widest vectors one instruction covers them all.
using Doubles8 = double __attribute__((vector_size(64)));
using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = int32_t __attribute__((vector_size(32)));
using Masks8 = int64_t __attribute__((vector_size(64)));

// A run of n values formed as two_point_run forms them, with no branch
// per value: true when every value is decided.  With exact weights the
// run is formed eight at a time on the guess that every difference is
// exact (the common case, and the lightest test); with others, four at a
// time by the bound of two_point_decided.  A run where the guess fails or
// a value is left undecided (or whose length is not a whole number of
// such groups) is formed again by two_point_run, which names the values
// left undecided; both write the same values to out.
[[gnu::always_inline]] inline bool two_point_exact_run(const TwoPointWeights& k, const float* s5, const float* s6,
                         std::size_t n, float* out) {
  const Doubles8 high = Doubles8{} + k.high, low = Doubles8{} + k.low;
  Masks8 exact = ~Masks8{};
  Ints8 finite = ~Ints8{};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Floats8 f5, f6;
    std::memcpy(&f5, s5 + i, sizeof f5);
    std::memcpy(&f6, s6 + i, sizeof f6);
    const Doubles8 hi = high * __builtin_convertvector(f6, Doubles8);
    const Doubles8 lo = low * __builtin_convertvector(f5, Doubles8);
    const Doubles8 v = hi - lo;
    const Doubles8 bb = v - hi;
    exact &= (hi - (v - bb)) + (-lo - bb) == 0;  // exact_sum4 on eight lanes
    const Floats8 f = __builtin_convertvector(v, Floats8);
    Ints8 bits;
    std::memcpy(&bits, &f, sizeof bits);
    finite &= (bits & INT32_MAX) < 0x7f800000;
    std::memcpy(out + i, &f, sizeof f);
  }
  if (i != n) return false;
  for (std::size_t l = 0; l < 8; ++l)
    if (exact[l] != -1 || finite[l] != -1) return false;
  return true;
}

[[gnu::always_inline]] inline bool two_point_bound_run(const TwoPointWeights& k, const float* s5, const float* s6,
                         std::size_t n, float* out) {
  const TwoPointWeights w = k;  // kept in registers across the stores to out
  Ints4 decided = ~Ints4{};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) decided &= two_point_decided(w, s5 + i, s6 + i, out + i);
  return i == n && lane_bits(decided) == 0xf;
}

// The clones hold the loops, so that their arithmetic is compiled for the
// processor's widest vectors.
__attribute__((target_clones("avx512f", "avx2", "default"))) bool two_point_all(
    const TwoPointWeights& k, const float* s5, const float* s6, std::size_t n, float* out) {
  return k.exact ? two_point_exact_run(k, s5, s6, n, out) : two_point_bound_run(k, s5, s6, n, out);
}

// A run of n values is formed four at a time (in clones for wide vectors
// where the processor has them; the loops stay inside the clones, so the
// arithmetic is compiled for them): the positions of the values left
// undecided (the last n % 4 among them) go to undecided, counted in count.
[[gnu::always_inline]] inline void note_undecided(int32_t done, std::size_t i, uint32_t* undecided,
                                                  std::size_t& count) {
  if (done == 0xf) return;
  for (uint32_t k = 0; k < 4; ++k)
    if ((done & (1 << k)) == 0) undecided[count++] = static_cast<uint32_t>(i) + k;
}

[[gnu::always_inline]] inline std::size_t tail_undecided(std::size_t i, std::size_t n,
                                                         uint32_t* undecided, std::size_t count) {
  for (; i < n; ++i) undecided[count++] = static_cast<uint32_t>(i);
  return count;
}

__attribute__((target_clones("avx2", "default"))) std::size_t two_point_run(
    const TwoPointWeights& k, const float* s5, const float* s6, std::size_t n, float* out,
    uint32_t* undecided) {
  const TwoPointWeights w = k;  // kept in registers across the stores to out
  std::size_t count = 0, i = 0;
  for (; i + 4 <= n; i += 4)
    note_undecided(lane_bits(two_point_decided(w, s5 + i, s6 + i, out + i)), i, undecided, count);
  return tail_undecided(i, n, undecided, count);
}

__attribute__((target_clones("avx2", "default"))) std::size_t three_point_run(
    const ThreePointScreen::FourAtOnce& k, const float* s1, const float* s2, const float* s3,
    std::size_t n, float* out, uint32_t* undecided) {
  const ThreePointScreen::FourAtOnce w = k;  // kept in registers across the stores to out
  std::size_t count = 0, i = 0;
  for (; i + 4 <= n; i += 4)
    note_undecided(decide_four(w, s1 + i, s2 + i, s3 + i, out + i), i, undecided, count);
  return tail_undecided(i, n, undecided, count);
}

}  // namespace

std::size_t ThreePointScreen::decide_run(const float* s1, const float* s2, const float* s3,
                                         std::size_t n, float* result,
                                         uint32_t* undecided) const {
  if (!four_.usable) {
    for (std::size_t i = 0; i < n; ++i) undecided[i] = static_cast<uint32_t>(i);
    return n;
  }
  return three_point_run(four_, s1, s2, s3, n, result, undecided);
}

bool ThreePointScreen::decide(float s1, float s2, float s3, float& result, int32_t& code) const {
  const float a1 = std::fabs(s1), a2 = std::fabs(s2), a3 = std::fabs(s3);
  if (!usable_ || !(a1 <= kLargestInput && a2 <= kLargestInput && a3 <= kLargestInput))
    return false;
  float e12 = 0, e23 = 0, e13 = 0;
  if (!pairwise(0, s1, s2, e12) || !pairwise(1, s2, s3, e23) || !pairwise(2, s1, s3, e13))
    return false;
  // The least of the three agreements; a 0 decides it.
  int32_t agree = agreement(e12, e23);
  for (const auto& [x, y] : {std::pair{e23, e13}, std::pair{e13, e12}}) {
    if (agree <= 0) break;
    const int32_t f = agreement(x, y);
    if (f < 0) return false;
    agree = std::min(agree, f);
  }
  if (agree < 0) return false;
  const auto all_within = [&](float bound) { return a1 <= bound && a2 <= bound && a3 <= bound; };
  int32_t c = 0;
  if (agree >= machf_) {
    c = 3;
  } else if (rf_ > 0 && agree >= rf_) {
    c = 4;
  } else if (all_within(small5_)) {
    c = 5;
    agree = -1;
  } else if (all_within(small6_)) {
    c = 6;
    agree = -1;
  } else {
    if (!exact_difference(s1, s2) || !exact_difference(s2, s3)) return false;
    const double d1 = static_cast<double>(s2) - static_cast<double>(s1);
    const double d2 = static_cast<double>(s3) - static_cast<double>(s2);
    const int32_t near = d1 != 0 ? within(d1, d2, near_low_, near_high_) : 0;
    const int32_t fair = near == 0 && d1 != 0 ? within(d1, d2, fair_low_, fair_high_) : 0;
    if (near < 0 || fair < 0) return false;
    if (near == 1) {
      c = 7;
    } else if (fair == 1) {
      c = 8;
    } else {
      const int32_t a23 = agreement(s2, s3);
      const int32_t a12 = a23 >= machf_ - 1 ? agreement(s1, s2) : 0;
      if (a23 < 0 || a12 < 0) return false;
      agree = a23;
      c = late_code(a23 >= machf_ - 1 && a12 >= machf_ - 1, all_within(small10_), d1, d2);
    }
  }
  if ((c == 7 || c == 8) && agree == 0) c = 11;
  code = c;
  const Replacement how =
      replacement_of(c, keep_formula_, keep_on_divergence_, keep_on_oscillation_);
  if (how == Replacement::kLast) {
    result = s3;
    return true;
  }
  if (how == Replacement::kAverage) {
    const double sum = static_cast<double>(s2) + static_cast<double>(s1) + static_cast<double>(s3);
    const double magnitude =
        static_cast<double>(a1) + static_cast<double>(a2) + static_cast<double>(a3);
    if (rounds_alike(sum * 0.3333333333333333, magnitude * 0x1p-48, result)) return true;
    const Wide w1 = s1, w2 = s2, w3 = s3;
    return rounds_exactly(static_cast<double>((w2 + w1 + w3) * Wide{0.3333333333333333}), result);
  }
  const double t1 = static_cast<double>(s1) * term_[0];
  const double t2 = static_cast<double>(s2) * term_[1];
  const double t3 = static_cast<double>(s3) * term_[2];
  const double v = t1 + t2 + t3;
  if (exact_terms_ && exact_sum(t1, t2) && exact_sum(t1 + t2, t3)) return rounds_exactly(v, result);
  if (rounds_alike(v, (std::fabs(t1) + std::fabs(t2) + std::fabs(t3)) * 0x1p-47, result))
    return true;
  const Wide w1 = s1, w2 = s2, w3 = s3;
  const std::array<Wide, 3>& x = x_;
  return rounds_exactly(static_cast<double>(w1 * x[0] * x[0] / ((x[0] - x[1]) * (x[0] - x[2])) +
                                            w2 * x[1] * x[1] / ((x[1] - x[0]) * (x[1] - x[2])) +
                                            w3 * x[2] * x[2] / ((x[2] - x[0]) * (x[2] - x[1]))),
                        result);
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
    const std::size_t m = std::min({len, c6.size(), ncalc >= 3 ? c7.size() : len});
    // Values are formed a block at a time by a fast form, and a block is
    // formed again value by value in the extended form when the flags show
    // an arithmetic problem after it (or one was pending before it), so the
    // results, the messages and the flags left raised are those of the
    // extended form alone.
    constexpr std::size_t kBlock = 4096;
    if (ncalc == 2) {
      // The two-point formula with its coefficients formed once: the same
      // divisions as per value, so the same results.  The fast form takes
      // double-precision stand-ins where they round alike (the extended
      // value lies within 2^-50 of the stand-in relative to the terms).
      const Wide a = x[1] / (x[1] - x[0]);
      const Wide b = x[0] / (x[1] - x[0]);
      const bool fast = std::fegetround() == FE_TONEAREST && x[0] > 0 && x[0] < x[1];
      const bool exact_weights = fast && x[1] < Wide{0x1p20L} &&
                                 short_binary_fraction(static_cast<uint64_t>(x[1]),
                                                       static_cast<uint64_t>(x[1] - x[0])) &&
                                 short_binary_fraction(static_cast<uint64_t>(x[0]),
                                                       static_cast<uint64_t>(x[1] - x[0]));
      const TwoPointWeights weights{static_cast<double>(a), static_cast<double>(b), exact_weights};
      const auto exact = [&](std::size_t i) {
        return static_cast<float>(static_cast<double>(a * Wide{c6[i]} - b * Wide{c5[i]}));
      };
      std::array<uint32_t, kBlock> undecided{};
      for (std::size_t start = 0; start < m; start += kBlock) {
        const std::size_t end = std::min(m, start + kBlock);
        if (fast && arithmetic_problem_flags(false) == 0) {
          if (!two_point_all(weights, &c5[start], &c6[start], end - start, &out[start])) {
            const std::size_t left = two_point_run(weights, &c5[start], &c6[start], end - start,
                                                   &out[start], undecided.data());
            for (std::size_t u = 0; u < left; ++u)
              out[start + undecided[u]] = exact(start + undecided[u]);
          }
          asm volatile("" : : "g"(out.data()) : "memory");
          if (arithmetic_problem_flags(false) == 0) continue;
          arithmetic_problem_flags(true);
        }
        for (std::size_t i = start; i < end; ++i) out[i] = exact(i);
      }
    } else {
      const ResultSwitches sw;
      const FigureCounter figures(machf);
      const ThreePointScreen screen(steps, method, machf, rf);
      const auto one = [&](std::size_t i, bool check_flags, Status& s) {
        double r = 0.0;
        extrapolate(ncalc, nodes, c5[i], c6[i], static_cast<double>(c7[i]), machf, figures, rf,
                    sw, check_flags, r, s);
        return static_cast<float>(r);
      };
      // The flags are checked per value only where a block raised a
      // problem: a block that starts and ends without one had none at any
      // value, so per value nothing would have been reported.  Such a block
      // is formed in a buffer and copied out, so out is written exactly as
      // per value (which may stop at an error).
      std::array<float, kBlock> block{};
      std::array<uint32_t, kBlock> undecided{};
      for (std::size_t start = 0; start < m; start += kBlock) {
        const std::size_t end = std::min(m, start + kBlock);
        if (arithmetic_problem_flags(false) == 0) {
          arithmetic_problem_flags(true);
          Status unused;
          const std::size_t left = screen.decide_run(&c5[start], &c6[start], &c7[start],
                                                     end - start, block.data(), undecided.data());
          for (std::size_t u = 0; u < left; ++u) {
            const std::size_t i = start + undecided[u];
            int32_t code = 0;
            float& r = block[i - start];
            if (!screen.decide(c5[i], c6[i], c7[i], r, code)) r = one(i, false, unused);
          }
          // The block's arithmetic stays before the second read.
          asm volatile("" : : "g"(block.data()) : "memory");
          if (arithmetic_problem_flags(true) == 0) {
            std::copy_n(block.begin(), end - start,
                        out.begin() + static_cast<std::ptrdiff_t>(start));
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
