// The kernels that stream the formulas' data against the literal loop order
// (tests/model/formula_literal_loops.h), bit for bit (a NaN for a NaN):
// every result, the count of zero divided by zero, the first division of a
// nonzero number by zero (indices, numerator and denominator) and the
// floating-point flags the loops raise.  Random data of odd sizes, with
// mappings that leave aggregates empty or point outside the aggregated
// set, zeros (so zero denominators), -0.0, NaN and infinities among the
// values, and sizes 1 and 0.  And the routines when the kernels' work
// arrays cannot be had.
#include "model/formula_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "tests/model/formula_literal_loops.h"
#include "tests/model/model_fixture.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick {
namespace {

using formula_kernels::Divisions;
using formula_kernels::ShareSizes;
using formula_kernels::TradeSizes;

uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int64_t below(uint64_t& state, int64_t n) {
  return static_cast<int64_t>(next_random(state) % static_cast<uint64_t>(n));
}

// What one kind of data holds besides ordinary numbers.
struct Mix {
  int zeros = 0;        // in 64 values, how many are 0 or -0.0
  int specials = 0;     // in 1024 values, how many are NaN, inf or -inf
  bool strays = false;  // some mapping values outside the aggregated set
};

// Values of many magnitudes and both signs, so that every sum rounds.
std::vector<float> random_values(int64_t count, uint64_t& state, const Mix& mix) {
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[3] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf};
  std::vector<float> out(static_cast<std::size_t>(count));
  for (float& v : out) {
    const uint64_t r = next_random(state);
    if (static_cast<int>(r % 64) < mix.zeros) {
      v = ((r >> 8) & 1U) != 0 ? -0.0f : 0.0f;
    } else if (static_cast<int>((r >> 10) % 1024) < mix.specials) {
      v = specials[(r >> 20) % 3];
    } else {
      const float mantissa = 1.0f + static_cast<float>((r >> 20) & 0xFFFFFF) / 16777216.0f;
      const int exponent = static_cast<int>((r >> 44) % 24) - 12;
      v = std::ldexp(mantissa, exponent) * (((r >> 50) & 1U) != 0 ? -1.0f : 1.0f);
    }
  }
  return out;
}

// A mapping of n elements onto 1 .. count that reaches only some of the
// aggregates (the others stay empty); with strays, some values are 0 or
// count + 1.
std::vector<int32_t> random_mapping(int64_t n, int64_t count, uint64_t& state, bool strays) {
  std::vector<int32_t> reached;
  for (int64_t a = 1; a <= count; ++a)
    if (count == 1 || below(state, 4) != 0) reached.push_back(static_cast<int32_t>(a));
  std::vector<int32_t> map(static_cast<std::size_t>(n));
  for (int32_t& m : map) {
    if (reached.empty() || (strays && below(state, 5) == 0)) {
      m = below(state, 2) == 0 ? 0 : static_cast<int32_t>(count + 1);
    } else {
      m = reached[static_cast<std::size_t>(below(state, static_cast<int64_t>(reached.size())))];
    }
  }
  return map;
}

// The floating-point flags a call raises.
template <class Call>
int flags_of(Call&& call) {
  std::feclearexcept(FE_ALL_EXCEPT);
  call();
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  return raised;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The same bits, or both NaN: where two different NaNs meet in one
// operation (an input NaN and the NaN of inf - inf), which of them goes on
// is the choice of the instruction's operand order, which the compiler
// makes for each loop afresh.
bool same(float a, float b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

void expect_same_bits(const std::vector<float>& got, const std::vector<float>& want,
                      const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k)
    ASSERT_TRUE(same(got[k], want[k]))
        << what << " element " << k << ": " << got[k] << " instead of " << want[k];
}

void expect_same_divisions(const Divisions& got, const Divisions& want, const std::string& what) {
  EXPECT_EQ(got.zero_by_zero, want.zero_by_zero) << what;
  ASSERT_EQ(got.error, want.error) << what;
  if (!want.error) return;
  EXPECT_EQ(got.at, want.at) << what;
  EXPECT_TRUE(same(got.numerator, want.numerator)) << what;
  EXPECT_EQ(bits(got.denominator), bits(want.denominator)) << what;
}

struct Sizes {
  int64_t n1, n5, n6, n7, n8;
};

// One data set: the four formulas of the trade flows and the share
// formula, each run by the kernel and by the literal loops.
void compare_all(const Sizes& n, const Mix& mix, uint64_t seed) {
  const std::string what = "sizes " + std::to_string(n.n1) + " " + std::to_string(n.n5) + " " +
                           std::to_string(n.n6) + " " + std::to_string(n.n7) + " " +
                           std::to_string(n.n8) + ", seed " + std::to_string(seed);
  SCOPED_TRACE(what);
  uint64_t state = seed;
  const std::vector<int32_t> com = random_mapping(n.n6, n.n8, state, mix.strays);
  const std::vector<int32_t> regd = random_mapping(n.n5, n.n7, state, mix.strays);
  const std::vector<float> c3 = random_values(n.n6 * n.n5 * n.n5, state, mix);
  const std::vector<float> c4 = random_values(n.n1 * n.n6 * n.n5 * n.n5, state, mix);
  const auto sized = [](int64_t count) {
    return std::vector<float>(static_cast<std::size_t>(count), 7.0f);
  };

  // S00001 and S00002.
  for (bool by_source : {false, true}) {
    std::vector<float> got = sized(n.n5), want = sized(n.n5);
    const int got_flags =
        flags_of([&] { formula_kernels::flow_sums(c3.data(), n.n6, n.n5, by_source, got.data()); });
    const int want_flags =
        flags_of([&] { test::literal::flow_sums(c3.data(), n.n6, n.n5, by_source, want.data()); });
    expect_same_bits(got, want, by_source ? "IMPTS" : "EXPTS");
    EXPECT_EQ(got_flags, want_flags) << (by_source ? "IMPTS" : "EXPTS");
  }

  // S00003, then S00004 over its results with some of them made zero.
  const TradeSizes z{n.n1, n.n5, n.n6, n.n7, n.n8};
  std::vector<float> c9 = sized(n.n8 * n.n7 * n.n7), want9 = c9;
  const int flags9 = flags_of(
      [&] { formula_kernels::regional_sums(com.data(), regd.data(), c3.data(), z, c9.data()); });
  const int want_flags9 = flags_of(
      [&] { test::literal::regional_sums(com.data(), regd.data(), c3.data(), z, want9.data()); });
  expect_same_bits(c9, want9, "CVIWS");
  EXPECT_EQ(flags9, want_flags9) << "CVIWS";
  for (float& v : c9)
    if (below(state, 64) < mix.zeros) v = below(state, 2) == 0 ? 0.0f : -0.0f;
  std::vector<float> c10 = sized(n.n1 * n.n8 * n.n7 * n.n7), want10 = c10;
  Divisions d, want_d;
  const int flags10 = flags_of([&] {
    formula_kernels::regional_shares(com.data(), regd.data(), c3.data(), c4.data(), c9.data(), z,
                                     0.0f, c10.data(), d);
  });
  const int want_flags10 = flags_of([&] {
    test::literal::regional_shares(com.data(), regd.data(), c3.data(), c4.data(), c9.data(), z,
                                   0.0f, want10.data(), want_d);
  });
  expect_same_bits(c10, want10, "ATAU");
  expect_same_divisions(d, want_d, "ATAU");
  EXPECT_EQ(flags10, want_flags10) << "ATAU";

  // A share formula: p over a subset of np of the n2 elements of set 2;
  // some aggregates' flows total 0.
  const int64_t n2 = 1 + below(state, 9);
  const int64_t np = below(state, n2 + 1);
  std::vector<int32_t> superset;
  for (int64_t p = 0; p < np; ++p) superset.push_back(static_cast<int32_t>(1 + below(state, n2)));
  const std::vector<float> share = random_values(n.n5 * n2, state, mix);
  std::vector<float> flows = random_values(n.n5, state, mix);
  if (mix.zeros > 0) {
    // The flows of regions 2, 3, 5, 6, ... are 1, -1, 1, ... and 0 for the
    // last of an odd count: they total 0, under nonzero numerators too.
    std::vector<int64_t> last(static_cast<std::size_t>(n.n7 + 2), -1);
    for (std::size_t i = 0; i < flows.size(); ++i) {
      const int32_t a = regd[i];
      if (a < 1 || a > n.n7 || a % 3 == 1) continue;
      auto& before = last[static_cast<std::size_t>(a)];
      flows[i] = before >= 0 && flows[static_cast<std::size_t>(before)] == 1.0f ? -1.0f : 1.0f;
      before = static_cast<int64_t>(i);
    }
    for (int64_t i : last)
      if (i >= 0 && flows[static_cast<std::size_t>(i)] == 1.0f)
        flows[static_cast<std::size_t>(i)] = 0.0f;
  }
  const ShareSizes zs{n.n5, n.n7, np, n2};
  std::vector<float> out = sized(n.n7 * np), want_out = out;
  Divisions ds, want_ds;
  const int flags_s = flags_of([&] {
    formula_kernels::destination_shares(regd.data(), share.data(), flows.data(), superset.data(),
                                        zs, 0.0f, out.data(), ds);
  });
  const int want_flags_s = flags_of([&] {
    test::literal::destination_shares(regd.data(), share.data(), flows.data(), superset.data(), zs,
                                      0.0f, want_out.data(), want_ds);
  });
  expect_same_bits(out, want_out, "shares");
  expect_same_divisions(ds, want_ds, "shares");
  EXPECT_EQ(flags_s, want_flags_s) << "shares";
}

TEST(FormulaKernels, EqualTheLiteralLoopsBitForBit) {
  struct Case {
    std::string name;
    Mix mix;
  };
  const Case cases[] = {
      {"ordinary values", {}},
      {"zeros: zero denominators and empty sums", {.zeros = 24}},
      {"NaN and infinities among zeros", {.zeros = 12, .specials = 40}},
      {"mapping values outside the aggregated sets", {.zeros = 8, .specials = 8, .strays = true}},
  };
  const Sizes fixed[] = {{1, 1, 1, 1, 1},   {3, 1, 1, 1, 1}, {1, 0, 3, 2, 2}, {3, 3, 0, 2, 2},
                         {3, 5, 3, 0, 1},   {0, 5, 3, 2, 2}, {3, 9, 7, 1, 3}, {3, 13, 11, 5, 3},
                         {3, 37, 23, 5, 4}, {5, 11, 9, 7, 5}};
  // More partial sums (t, k, r) than the kernel holds at a time: the r
  // come in two blocks.
  const Sizes blocks{3, 139, 161, 1, 1};
  uint64_t seed = 59;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Sizes& n : fixed) compare_all(n, c.mix, ++seed);
    if (c.mix.zeros > 0 && c.mix.specials == 0) compare_all(blocks, c.mix, ++seed);
    // Odd sizes drawn at random, set 1 of 1 to 5 elements.
    uint64_t state = seed * 977;
    for (int trial = 0; trial < 24; ++trial) {
      const Sizes n{1 + below(state, 5), 1 + 2 * below(state, 6), 1 + 2 * below(state, 6),
                    1 + 2 * below(state, 4), 1 + 2 * below(state, 3)};
      compare_all(n, c.mix, ++seed);
    }
  }
}

// Worked by hand: the first failing division is the first in the order of
// the result elements (n, q, c, t for ATAU; p, a, i for the shares), the
// later ones give 1.0 and leave the record alone.
TEST(FormulaKernels, TheFirstFailingDivisionIsTheFirstInResultOrder) {
  // Sets: 1 rate, 2 detailed regions (r1 -> 2, r2 -> 1), 1 commodity, 2
  // regions, 1 aggregated commodity.
  const TradeSizes z{1, 2, 1, 2, 1};
  const std::vector<int32_t> com = {1}, regd = {2, 1};
  // c3(1, r, s) over (r, s): (1,1) 1, (2,1) 1, (1,2) 1, (2,2) 1; c4 = 2.
  const std::vector<float> c3 = {1.0f, 1.0f, 1.0f, 1.0f}, c4 = {2.0f, 2.0f, 2.0f, 2.0f};
  // c9(1, q, n): only (q, n) = (2, 1) and (1, 2) zero; the numerators of
  // all four are 2.
  const std::vector<float> c9 = {1.0f, 0.0f, -0.0f, 1.0f};
  std::vector<float> c10(4);
  Divisions d;
  formula_kernels::regional_shares(com.data(), regd.data(), c3.data(), c4.data(), c9.data(), z,
                                   0.0f, c10.data(), d);
  ASSERT_TRUE(d.error);
  EXPECT_EQ(d.at, (std::array<int32_t, 4>{1, 1, 2, 1}));
  EXPECT_EQ(d.numerator, 2.0f);
  EXPECT_EQ(bits(d.denominator), bits(0.0f));
  EXPECT_EQ(c10, (std::vector<float>{2.0f, 1.0f, 1.0f, 2.0f}));

  // Shares: the flows of each region total 0.  For p = 1 (share column 2)
  // region 2 fails at i = 1 before region 1 fails at i = 4, yet region 1
  // comes first among the results.
  const std::vector<int32_t> regd4 = {2, 2, 1, 1}, superset = {2, 1};
  const std::vector<float> share = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f};
  const std::vector<float> flows = {1.0f, -1.0f, 3.0f, -3.0f};
  std::vector<float> out(4);
  Divisions ds;
  formula_kernels::destination_shares(regd4.data(), share.data(), flows.data(), superset.data(),
                                      {4, 2, 2, 2}, 0.0f, out.data(), ds);
  ASSERT_TRUE(ds.error);
  EXPECT_EQ(ds.at, (std::array<int32_t, 4>{1, 1, 4, 0}));
  EXPECT_EQ(ds.numerator, -6.0f);
  // (a, p, i) = (2, 1, 2), (1, 1, 3), (2, 2, 1), (1, 2, 3), (1, 2, 4):
  // 0 x -1, 0 x 3, 0 x 1, 0 x 3 and 0 x -3 over 0; (2, 2, 2) fails.
  EXPECT_EQ(ds.zero_by_zero, 5);
  // (1, 1) the default + 1, (2, 1) 1 + the default, (1, 2) 0, (2, 2) 0 + 1.
  EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f, 0.0f, 1.0f}));
}

class FormulaWorkArrays : public test::ModelTest {};

// Memory that runs out for the work arrays: the routine reports it with its
// trace and leaves its coefficient as it was.
TEST_F(FormulaWorkArrays, MemoryRunOutIsReported) {
  make_tables({3, 8, 4, 4, 5, 3, 2, 2});
  place_subsets({2, 4, 6, 8}, {1, 3, 5, 7});
  allocate_all();
  const std::vector<int32_t> com = {1, 2, 1}, regd = {1, 2, 2, 1, 2};
  std::copy(com.begin(), com.end(), integer_coefficient(1).data());
  std::copy(regd.begin(), regd.end(), integer_coefficient(2).data());
  for (int32_t csno : {7, 10, 11}) {
    auto values = real_coefficient(csno).flat();
    std::fill(values.begin(), values.end(), 42.0f);
  }
  allocation_limit().fail_above_bytes = 0;
  const FormulaCall f = call(stored_arrays(3));
  auto r = [](int32_t n) { return real_coefficient(n); };
  auto i = [](int32_t n) { return integer_coefficient(n); };
  const struct {
    std::string routine;
    int32_t csno;
    std::function<void(Status&)> run;
  } cases[] = {
      {"S00001", 7, [&](Status& st) { S00001(f, r(3), r(7), st); }},
      {"S00004", 10,
       [&](Status& st) { S00004(f, i(1), i(2), r(3), r(4), r(9), r(10), 0.0f, 0.0f, st); }},
      {"S00005", 11, [&](Status& st) { S00005(f, i(2), r(5), r(7), r(11), 0.0f, 0.0f, st); }},
  };
  for (const auto& c : cases) {
    clear_terminal();
    Status st;
    c.run(st);
    EXPECT_EQ(st, "E-Insufficient memory") << c.routine;
    EXPECT_TRUE(
        test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: " + c.routine + ")"))
        << terminal_text();
    for (float v : real_coefficient(c.csno).flat()) EXPECT_EQ(v, 42.0f) << c.routine;
  }
  test::close_records(f.AXSUN);
}

}  // namespace
}  // namespace morvick
