// Extrapolation of multi-step results: figures of agreement (KVNFA), the
// classification of three results (KVTDS) and the extrapolation itself
// (KVREX1).  Expected values come from the rules worked by hand (in the
// comments) or from exact fractions, never from the code under test.
#include "simulation/extrapolation.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

constexpr StepCounts kEuler246{2, 4, 6};

class Extrapolation : public test::MorvickTest {};

TEST_F(Extrapolation, FiguresOfAgreement) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
    int32_t max, want;
  };
  const std::vector<Case> cases{
      {1.234f, 1.235f, 6, 3},  // difference 0.001 below 0.005
      {100.0f, 104.0f, 6, 2},  // 4 on 104: 0.04 below 0.05
      {7.5f, 7.5f, 6, 6},
      {3.0f, 1.0f, 6, 0},      // the difference exceeds |y|
      {1.0f, 3.0f, 6, 0},      // 2 on 3: only k = 0 remains, and 2 < 5 gives 0
      {0.0f, 1e-7f, 6, 0},     // scaled difference 1
      {1.0f, 1.0000001f, 6, 6},  // within half a unit of the 7th figure
      {2.0f, 2.5f, 6, 0},      // S = 0.5 is not below 0.5 (k = 1); k = 0
      {1.0f, inf, 6, 0},
      {inf, -1.0f, 6, 0},
      {inf, inf, 6, 6},
      {nan, 1.0f, 6, 6},
      {1.0f, 1.2f, 3, 1},
  };
  for (const Case& c : cases) {
    int32_t n = -9;
    Status st;
    KVNFA(c.x, c.y, c.max, n, st);
    EXPECT_EQ(n, c.want) << c.x << " " << c.y;
    EXPECT_TRUE(st.blank());
  }
}

struct Classified {
  int32_t code = 0, a = 0, b = 0;
};

Classified classify(float s1, float s2, float s3, int32_t rf = 0, char kind = ' ',
                    int32_t machf = 6, const StepCounts& steps = kEuler246,
                    const std::string& method = "euler") {
  Classified c;
  Status st;
  KVTDS(3, steps, s1, s2, s3, method, machf, rf, c.code, c.a, kind, c.b, st);
  EXPECT_TRUE(st.blank()) << st;
  return c;
}

// Euler with 2, 4 and 6 steps: E12 = 2 S2 - S1, E23 = 3 S3 - 2 S2,
// E13 = 1.5 S3 - 0.5 S1; W = 2 (6 - 4) / (6 (4 - 2)) = 1/3, so codes 7 and 8
// take d2/d1 in [2/9, 4/9] and [0.4/3, 1.6/3].
TEST_F(Extrapolation, EveryClassificationCode) {
  struct Case {
    const char* why;
    float s1, s2, s3;
    int32_t rf;
    int32_t code, a, b;
  };
  const std::vector<Case> cases{
      {"equal results", 1.0f, 1.0f, 1.0f, 0, 3, 6, 6},
      // S = 2 - 2/n + 1/n^2: E 1.875, 1.9583, 1.9167 agree to 1 figure.
      {"enough for RF 1", 1.25f, 1.5625f, 1.6944444f, 1, 4, 1, 1},
      {"all within 1e-8", 1.0e-9f, -2.0e-9f, 3.0e-9f, 0, 5, -1, 6},
      {"all within 1e-5", 1.0e-6f, -2.0e-6f, 3.0e-6f, 0, 6, -1, 6},
      // d2/d1 = 0.1319/0.3125 = 0.42, in [2/9, 4/9].
      {"ratio near W", 1.25f, 1.5625f, 1.6944444f, 0, 7, 1, 1},
      // d2/d1 = 0.5: in [0.133, 0.533], not [0.222, 0.444]; E 1.6, 1.75, 1.675.
      {"ratio fairly near W", 1.0f, 1.3f, 1.45f, 0, 8, 1, 1},
      // A23 (1.00001, 1.00004) and A12 (1, 1.00001) agree to 5 figures;
      // E12 1.00002 against E23 1.0001: 4.
      {"last two agree", 1.0f, 1.00001f, 1.00004f, 0, 9, 5, 4},
      // Within 1e-4, A23 0 (6e-5 on 9e-5); d2/d1 = 6.
      {"small results", 2.0e-5f, 3.0e-5f, 9.0e-5f, 0, 10, 0, 5},
      {"shrinking differences", 1.0f, 2.0f, 2.8f, 0, 11, 0, 0},
      {"growing, under twice", 1.0f, 2.0f, 3.5f, 0, 12, 0, 0},
      {"growing, over twice", 1.0f, 2.0f, 5.0f, 0, 13, 0, 0},
      // A23 (1.00003, 1.00001) 5, A12 5; E12 1.00004 against E23 0.99997: 3.
      {"last two agree, sign change", 1.00002f, 1.00003f, 1.00001f, 0, 14, 5, 3},
      {"small results, sign change", 5.0e-5f, 9.0e-5f, 2.0e-5f, 0, 15, 0, 5},
      // The worked example: E 1.4, 0.9, 1.15; A23 = A12 = 1.
      {"shrinking, sign change", 1.0f, 1.2f, 1.1f, 0, 16, 1, 0},
      {"growing under twice, sign change", 1.0f, 2.0f, 0.5f, 0, 17, 0, 0},
      {"growing over twice, sign change", 1.0f, 2.0f, -1.0f, 0, 18, 0, 0},
      // Code 7 with d2/d1 = 0.43 about E12 = 0: E23 0.29 agrees to 0
      // figures, so 11.
      {"7 without agreement", -2.0f, -1.0f, -0.57f, 0, 11, 0, 0},
      // Code 8 with d2/d1 = 0.5 about E12 = 0.
      {"8 without agreement", -2.0f, -1.0f, -0.5f, 0, 11, 0, 0},
  };
  for (const Case& c : cases) {
    const Classified got = classify(c.s1, c.s2, c.s3, c.rf);
    EXPECT_EQ(got.code, c.code) << c.why;
    EXPECT_EQ(got.a, c.a) << c.why;
    if (c.code != 16 && c.code != 9 && c.code != 14) {
      EXPECT_EQ(got.b, c.b) << c.why;
    }
  }
  // agree_b is the pairwise agreement; for the worked example 0, and after
  // the percentage transform (E/2 + 50: 50.7, 50.45, 50.575) 2 figures.
  EXPECT_EQ(classify(1.0f, 1.2f, 1.1f).b, 0);
  const Classified p = classify(1.0f, 1.2f, 1.1f, 0, 'p');
  EXPECT_EQ(p.code, 16);
  EXPECT_EQ(p.b, 2);
}

TEST_F(Extrapolation, ClassificationRefusals) {
  int32_t code = 0, a = 0, b = 0;
  Status st;
  KVTDS(2, kEuler246, 1, 2, 3, "euler", 6, 0, code, a, ' ', b, st);
  EXPECT_EQ(std::string(st.significant()), "E-Not implemented");
  EXPECT_EQ(code, -1);

  // A figure count asked for -5000 figures overflows while counting: the
  // flags read before it were clear, so the problem is reported.
  Status flagged;
  KVTDS(3, kEuler246, 1.0f, 1.2f, 1.1f, "euler", -5000, 0, code, a, ' ', b, flagged);
  EXPECT_EQ(std::string(flagged.significant()), "E-Arithmetic problems in KVNFA");
  EXPECT_NE(terminal_text().find(
                "%% Has been arithmetic problems in KVNFA. PRBDSC=\" arithmetic overflow\""),
            std::string::npos)
      << terminal_text();
}

TEST_F(Extrapolation, RichardsonExtrapolation) {
  double r = -1;
  Status st;
  // Euler 2 and 4 steps: 2 * 1.5 - 1 = 2.
  KVREX1(2, {2, 4, 0}, 1.0, 1.5, 0.0, "euler", 0, r, st);
  EXPECT_EQ(r, 2.0);
  // Gragg: x = 4 and 16: (16 * 1.5 - 4) / 12 = 5/3.
  KVREX1(2, {2, 4, 0}, 1.0, 1.5, 0.0, "gragg ", 0, r, st);
  EXPECT_EQ(static_cast<float>(r), static_cast<float>(5.0 / 3.0));
  EXPECT_NEAR(r, 1.6666667, 5e-8);
  // Other counts leave the result alone.
  r = 42;
  KVREX1(4, kEuler246, 1, 2, 3, "euler", 0, r, st);
  EXPECT_EQ(r, 42);

  // Three results: S = 2 - 2h + h^2 in h = 1/n (code 7 keeps the
  // extrapolated value), exactly 2 at h = 0.
  KVREX1(3, kEuler246, 1.25, 1.5625, 2.0 - 2.0 / 6 + 1.0 / 36, "euler", 0, r, st);
  EXPECT_NEAR(r, 2.0, 1e-12);

  // The worked example: raw value 1*4/8 + 1.2*16/(-4) + 1.1*36/8 = 0.65;
  // code 16 takes S3 unless debug option 196 (or 194) is set.
  const double s1 = 1.0, s2 = 1.2, s3 = 1.1;
  const double raw = s1 * 0.5 - s2 * 4.0 + s3 * 4.5;
  KVREX1(3, kEuler246, s1, s2, s3, "euler", 0, r, st);
  EXPECT_EQ(r, 1.1);
  debg(196) = 1;
  KVREX1(3, kEuler246, s1, s2, s3, "euler", 0, r, st);
  EXPECT_NEAR(r, 0.65, 1e-12);
  EXPECT_NEAR(r, raw, 1e-12);
  debg(196) = 0;

  // Code 15 (small results) takes the average 16e-5/3; debug option 194
  // keeps the extrapolation.
  const double a1 = 5.0e-5f, a2 = 9.0e-5f, a3 = 2.0e-5f;
  KVREX1(3, kEuler246, a1, a2, a3, "euler", 0, r, st);
  EXPECT_NEAR(r, (a1 + a2 + a3) / 3.0, 1e-15);
  debg(194) = 1;
  KVREX1(3, kEuler246, a1, a2, a3, "euler", 0, r, st);
  EXPECT_NEAR(r, a1 * 0.5 - a2 * 4.0 + a3 * 4.5, 1e-15);
  debg(194) = 0;

  // Code 13 takes S3 unless debug option 195.
  KVREX1(3, kEuler246, 1.0, 2.0, 5.0, "euler", 0, r, st);
  EXPECT_EQ(r, 5.0);
  debg(195) = 1;
  KVREX1(3, kEuler246, 1.0, 2.0, 5.0, "euler", 0, r, st);
  EXPECT_NEAR(r, 0.5 - 8.0 + 22.5, 1e-12);
  debg(195) = 0;
  EXPECT_TRUE(st.blank()) << st;
}

// The extrapolation of the updated values checks the arithmetic flags per
// block of values and per value only where a block raised one: values that
// raise them (overflowing extrapolations, infinities, not-a-number) among
// ordinary ones, across several blocks and with a problem pending on entry,
// give bit for bit what the extrapolation of each value alone gives.
TEST_F(Extrapolation, UpdatedValuesMatchEachValueAlone) {
  constexpr std::size_t kCount = 10000;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  ZXINC7& z = zxinc7();
  static_cast<UpdatedValues&>(z).DUCMEM = static_cast<int64_t>(kCount);
  StoreArray<float>* copies[] = {&z.UCMEMUD5, &z.UCMEMUD6, &z.UCMEMUD7};
  std::vector<std::array<float, 3>> s(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const float level = 1.0f + static_cast<float>(i % 97) * 0.01f;
    s[i] = {level * 1.25f, level * 1.5625f, level * (2.0f - 2.0f / 6 + 1.0f / 36)};
    if (i % 13 == 5) s[i] = {static_cast<float>(i), 2.0f * static_cast<float>(i), 0.5f};
  }
  s[7] = {-big, big, -big};  // extrapolations overflow
  s[5000] = {1.0f, inf, 2.0f};
  s[6001] = {nan, 1.0f, 1.0f};
  s[9999] = {inf, -inf, inf};
  for (std::size_t k = 0; k < 3; ++k) {
    copies[k]->resize(kCount);
    for (std::size_t i = 0; i < kCount; ++i) (*copies[k])[i] = s[i][k];
    z.present[k] = true;
  }
  std::feraiseexcept(FE_OVERFLOW);
  Status st;
  KVUCMEXT(3, kEuler246, "euler", 0, st);
  ASSERT_TRUE(st.blank()) << st;
  ASSERT_EQ(z.UCMEMExtrap.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    double r = 0.0;
    KVREX1(3, kEuler246, s[i][0], s[i][1], s[i][2], "euler", 0, r, st);
    const float alone = static_cast<float>(r);
    EXPECT_EQ(std::memcmp(&alone, &z.UCMEMExtrap[i], sizeof alone), 0)
        << i << ": " << alone << " alone, " << z.UCMEMExtrap[i] << " in the run";
  }
  EXPECT_TRUE(st.blank()) << st;
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Inputs for the fast forms: ordinary converging results, and values
// aimed at every boundary the fast forms must leave to the extended form:
// ties between two single-precision values (short results of exact
// weights), decade and octave ends of the figure count, its limits
// 5 10^-k, the closeness test, the ratio bounds of codes 7 and 8, zeros of
// both signs, denormals, the largest values, infinities and not-a-number.
std::vector<std::array<float, 3>> screen_inputs(uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> small_int(-64, 64);
  std::uniform_int_distribution<int> ulps(-3, 3);
  std::vector<std::array<float, 3>> v;
  const auto nudge = [&](float f) {
    int n = ulps(gen);
    for (; n > 0; --n) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    for (; n < 0; ++n) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
  };
  for (int i = 0; i < 3000; ++i) {
    // Converging: a + b/n + c/n^2 with n 2, 4, 6, scaled.
    const float scale = std::ldexp(1.0f, exponent(gen));
    const float a = unit(gen) * scale, b = unit(gen) * scale * 0.5f, c = unit(gen) * scale * 0.1f;
    v.push_back({a + b / 2 + c / 4, a + b / 4 + c / 16, a + b / 6 + c / 36});
    // Short values: exact products and sums, often ties.
    v.push_back({static_cast<float>(small_int(gen)) * 0.25f, static_cast<float>(small_int(gen)),
                 static_cast<float>(small_int(gen)) * 0.125f});
    // Nearly equal, a few units apart.
    const float base = unit(gen) * scale;
    v.push_back({nudge(base), nudge(base), nudge(base)});
    // Around the figure count's bounds: y = x (1 + 5 10^-k) and 10^k.
    const float x = std::pow(10.0f, static_cast<float>(exponent(gen) % 8)) * (1 + unit(gen) * 1e-6f);
    const float k = std::pow(10.0f, -static_cast<float>(i % 8));
    v.push_back({nudge(x), nudge(x * (1 + 5 * k)), nudge(x * (1 + 5 * k * (1 + unit(gen))))});
    v.push_back({nudge(x), nudge(x * (1 + 0.5f * k)), nudge(x)});
    // Ratio of differences at the ends of codes 7 and 8 (W = 1/3 for
    // Euler 2, 4, 6).
    const float d1 = unit(gen) * scale;
    const float r = std::array<float, 4>{2.0f / 9, 4.0f / 9, 0.4f / 3, 1.6f / 3}[i % 4];
    v.push_back({base, base + d1, nudge(base + d1 + d1 * r)});
    // Random bits.
    std::array<float, 3> bits{};
    for (float& f : bits) {
      const uint32_t u = static_cast<uint32_t>(gen());
      std::memcpy(&f, &u, sizeof f);
    }
    v.push_back(bits);
  }
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float big = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float edge = 0x1p64f;
  for (const std::array<float, 3>& special : std::vector<std::array<float, 3>>{
           {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}, {0.0f, 1.0f, 0.0f},
           {1.0f, 1.0f, 1.0f}, {tiny, -tiny, 2 * tiny}, {tiny, tiny, tiny}, {1e-39f, 2e-39f, 3e-39f},
           {big, big, big}, {-big, big, -big}, {edge, edge, edge}, {edge, 2 * edge, edge},
           {1.0f, inf, 2.0f}, {inf, inf, inf}, {nan, 1.0f, 1.0f}, {1.0f, 1.0f, nan},
           {1e-9f, -2e-9f, 3e-9f}, {1e-6f, -2e-6f, 3e-6f}, {2e-5f, 3e-5f, 9e-5f},
           {100.0f, 100.0f, 100.00001f}, {10.0f, 10.000001f, 10.0f}, {1e30f, -1e30f, 1e-30f}})
    v.push_back(special);
  return v;
}

struct ScreenSetting {
  StepCounts steps;
  const char* method;
  int32_t rf;
};

const std::vector<ScreenSetting> kScreenSettings{
    {{2, 4, 6}, "euler", 0},  {{1, 2, 3}, "euler", 2},    {{3, 5, 9}, "euler", 0},
    {{2, 4, 6}, "gragg", 0},  {{4, 8, 16}, "midpnt", 1}, {{7, 11, 13}, "euler", 0},
};

uint32_t bits_of(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The fast forms decide a value only where the result has the bits of the
// extended form, value by value: KVREX1's result (rounded to single, as
// stored) and KVTDS's code, for each setting and each debug option that
// changes the result.  They also decide most ordinary values (else they
// would not be fast, and this test would compare little).
TEST_F(Extrapolation, ScreenedResultsHaveTheBitsOfTheExtendedForm) {
  const std::vector<std::array<float, 3>> inputs = screen_inputs(20261214);
  for (const int32_t option : {0, 194, 195, 196}) {
    if (option != 0) debg(option) = 1;
    for (const ScreenSetting& set : kScreenSettings) {
      const ThreePointScreen screen(set.steps, set.method, 6, set.rf);
      ASSERT_TRUE(screen.usable());
      std::size_t decided = 0, ordinary = 0, ordinary_decided = 0;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& [s1, s2, s3] = inputs[i];
        float fast = 0;
        int32_t code = 0;
        if (!screen.decide(s1, s2, s3, fast, code)) continue;
        ++decided;
        Status st;
        double r = 0;
        KVREX1(3, set.steps, s1, s2, s3, set.method, set.rf, r, st);
        int32_t want_code = 0, a = 0, b = 0;
        KVTDS(3, set.steps, s1, s2, s3, set.method, 6, set.rf, want_code, a, ' ', b, st);
        ASSERT_TRUE(st.blank()) << st;
        ASSERT_EQ(bits_of(fast), bits_of(static_cast<float>(r)))
            << set.method << " " << set.steps[0] << " option " << option << ": " << s1 << " "
            << s2 << " " << s3 << " gives " << fast << ", extended " << r;
        ASSERT_EQ(code, want_code) << s1 << " " << s2 << " " << s3;
      }
      for (std::size_t i = 0; i < inputs.size(); i += 7) {
        float fast = 0;
        int32_t code = 0;
        ++ordinary;
        ordinary_decided += screen.decide(inputs[i][0], inputs[i][1], inputs[i][2], fast, code);
      }
      // Four at a time: the common cases only, with the same bits.
      std::vector<float> s1(inputs.size()), s2(inputs.size()), s3(inputs.size());
      for (std::size_t i = 0; i < inputs.size(); ++i)
        std::tie(s1[i], s2[i], s3[i]) = std::tuple(inputs[i][0], inputs[i][1], inputs[i][2]);
      std::vector<float> fast(inputs.size());
      std::vector<uint32_t> undecided(inputs.size());
      const std::size_t left = screen.decide_run(s1.data(), s2.data(), s3.data(), inputs.size(),
                                                 fast.data(), undecided.data());
      std::vector<bool> open(inputs.size(), false);
      for (std::size_t u = 0; u < left; ++u) open[undecided[u]] = true;
      std::size_t ordinary_run = 0;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (open[i]) continue;
        ordinary_run += i % 7 == 0;
        Status st;
        double r = 0;
        KVREX1(3, set.steps, s1[i], s2[i], s3[i], set.method, set.rf, r, st);
        ASSERT_EQ(bits_of(fast[i]), bits_of(static_cast<float>(r)))
            << set.method << " option " << option << ": " << s1[i] << " " << s2[i] << " " << s3[i];
      }
      EXPECT_GT(decided, inputs.size() / 2) << set.method;
      EXPECT_GT(ordinary_decided, ordinary * 9 / 10) << set.method;
      if (set.steps == kEuler246 && std::string(set.method) == "euler") {
        EXPECT_GT(ordinary_run, ordinary * 4 / 5);
      }
      std::feclearexcept(FE_ALL_EXCEPT);
    }
    if (option != 0) debg(option) = 0;
  }
}

// The figure count of the fast form against KVNFA at decade ends, at the
// limits 5 10^-k and the closeness test, a few units either side.
TEST_F(Extrapolation, ScreenedFiguresAreKvnfas) {
  const ThreePointScreen screen(kEuler246, "euler", 6, 0);
  std::vector<std::pair<float, float>> pairs;
  for (int e = -38; e <= 38; ++e) {
    const float ten = std::pow(10.0f, static_cast<float>(e));
    for (float x = ten; x != 0 && pairs.size() % 4000 != 3999; ) {
      for (int k = 0; k <= 7; ++k) {
        const float apart = 5.0f * std::pow(10.0f, -static_cast<float>(k));
        for (const float d : {apart, apart * 0.1f, 0.5e-6f, 0.05f}) {
          float y = x * (1 + d);
          for (int u = 0; u < 4; ++u) {
            pairs.push_back({x, y});
            pairs.push_back({y, x});
            pairs.push_back({-x, y});
            y = std::nextafter(y, 0.0f);
          }
        }
      }
      break;
    }
    for (float x : {std::nextafter(ten, 0.0f), std::nextafter(ten, 1e38f)})
      for (const float f : {1.01f, 1.5f, 0.7f, 1.0000005f}) pairs.push_back({x, x * f});
  }
  std::size_t decided = 0;
  for (const auto& [x, y] : pairs) {
    const int32_t fast = screen.figures(x, y);
    if (fast < 0) continue;
    ++decided;
    int32_t want = -1;
    Status st;
    KVNFA(x, y, 6, want, st);
    ASSERT_EQ(fast, want) << x << " against " << y;
  }
  EXPECT_GT(decided, pairs.size() * 3 / 4);
}

// The extrapolation of the updated values over the same inputs, with two
// and with three calculations, in every setting: bit for bit what
// KVREX1 gives value by value.
TEST_F(Extrapolation, UpdatedValuesOfEverySettingMatchEachValueAlone) {
  const std::vector<std::array<float, 3>> inputs = screen_inputs(7);
  ZXINC7& z = zxinc7();
  for (const ScreenSetting& set : kScreenSettings) {
    for (const int32_t ncalc : {2, 3}) {
      static_cast<UpdatedValues&>(z).DUCMEM = static_cast<int64_t>(inputs.size());
      StoreArray<float>* copies[] = {&z.UCMEMUD5, &z.UCMEMUD6, &z.UCMEMUD7};
      for (std::size_t k = 0; k < 3; ++k) {
        copies[k]->resize(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) (*copies[k])[i] = inputs[i][k];
        z.present[k] = true;
      }
      Status st;
      KVUCMEXT(ncalc, set.steps, set.method, set.rf, st);
      ASSERT_TRUE(st.blank()) << st;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        double r = 0.0;
        KVREX1(ncalc, set.steps, inputs[i][0], inputs[i][1], inputs[i][2], set.method, set.rf,
               r, st);
        ASSERT_EQ(bits_of(static_cast<float>(r)), bits_of(z.UCMEMExtrap[i]))
            << set.method << " ncalc " << ncalc << " value " << i << ": " << inputs[i][0] << " "
            << inputs[i][1] << " " << inputs[i][2];
      }
      std::feclearexcept(FE_ALL_EXCEPT);
    }
  }
}
// The two-point form over whole blocks of ordinary values (decided a
// block at a time), a block holding one difference that is not exact in
// double precision (1e30 against 1e-30), one holding a not-a-number, and a
// tail shorter than a block: bit for bit what KVREX1 gives value by value,
// for weights that are short binary fractions and for others.
TEST_F(Extrapolation, TwoPointBlocksMatchEachValueAlone) {
  constexpr std::size_t kBlock = 4096;
  constexpr std::size_t kCount = 5 * kBlock + 5;
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> unit(0.5f, 2.0f);
  std::vector<std::array<float, 3>> inputs(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const float level = unit(gen);
    inputs[i] = {level * 1.25f, level * 1.5625f, level * 1.6f};
  }
  inputs[2 * kBlock + 17] = {1e30f, 1e-30f, 1.0f};
  inputs[3 * kBlock + 4000] = {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f};
  inputs[kCount - 2] = {3.0f, 0.5f, 1.0f};
  ZXINC7& z = zxinc7();
  for (const ScreenSetting& set : kScreenSettings) {
    static_cast<UpdatedValues&>(z).DUCMEM = static_cast<int64_t>(kCount);
    StoreArray<float>* copies[] = {&z.UCMEMUD5, &z.UCMEMUD6, &z.UCMEMUD7};
    for (std::size_t k = 0; k < 3; ++k) {
      copies[k]->resize(kCount);
      for (std::size_t i = 0; i < kCount; ++i) (*copies[k])[i] = inputs[i][k];
      z.present[k] = true;
    }
    Status st;
    KVUCMEXT(2, set.steps, set.method, set.rf, st);
    ASSERT_TRUE(st.blank()) << st;
    for (std::size_t i = 0; i < kCount; ++i) {
      double r = 0.0;
      KVREX1(2, set.steps, inputs[i][0], inputs[i][1], inputs[i][2], set.method, set.rf, r, st);
      ASSERT_EQ(bits_of(static_cast<float>(r)), bits_of(z.UCMEMExtrap[i]))
          << set.method << " " << set.steps[0] << "," << set.steps[1] << " value " << i << ": "
          << inputs[i][0] << " " << inputs[i][1];
    }
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}
}  // namespace
}  // namespace morvick
