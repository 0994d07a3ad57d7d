// The formula routines against the exact reference, bit for bit, on small
// fixtures that separate the rules (rounding of each partial sum, the
// fused product, loop order, subset positions, empty sets, zero
// divisions); and the protocol around them: the context of an error
// report, the checks before and after, the zero-division report, the first
// division of a nonzero number by zero and the stored records passed.
#include "model/formulas.h"

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "formulas/arithmetic_error_record.h"
#include "runenv/arithmetic.h"
#include "runenv/run_records.h"
#include "tests/model/formula_reference.h"
#include "tests/model/model_fixture.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick {
namespace {

using test::bits_of;
using test::has_line;
using test::next_record;
using test::ModelData;

// What the arithmetic-error report double saw.
struct ReportCalls {
  std::vector<int32_t> codes;
  std::vector<std::string> next_records;  // the record at AXSUN when called
};
ReportCalls& report_calls() { return ctx().part<ReportCalls>(); }

void report_double(int32_t ier, int32_t unit, Status& st) {
  report_calls().codes.push_back(ier);
  report_calls().next_records.push_back(test::next_record(unit));
  if (ier == 4) st.set("E-Unexpected division of nonzero by zero");
}

using test::next_random;

// Values of many magnitudes and both signs, so that every sum rounds.
std::vector<float> random_values(int64_t count, uint64_t seed) {
  std::vector<float> out(static_cast<std::size_t>(count));
  for (float& v : out) {
    const uint64_t r = next_random(seed);
    const float mantissa = 1.0f + static_cast<float>(r & 0xFFFFFF) / 16777216.0f;
    const int exponent = static_cast<int>((r >> 24) % 24) - 12;
    v = std::ldexp(mantissa, exponent) * (((r >> 40) & 1U) != 0 ? -1.0f : 1.0f);
  }
  return out;
}

// The model data for set sizes n5..n8 (sets 1 to 4 are 3, 8, 4, 4).
ModelData make_data(int64_t n5, int64_t n6, int64_t n7, int64_t n8, uint64_t seed) {
  ModelData d;
  d.n = {0, 3, 8, 4, 4, n5, n6, n7, n8};
  for (int64_t k = 0; k < n6; ++k) d.com.push_back(static_cast<int32_t>(n8 == 0 ? 1 : k % n8 + 1));
  for (int64_t r = 0; r < n5; ++r) d.regd.push_back(static_cast<int32_t>(n7 == 0 ? 1 : (r * 7) % n7 + 1));
  d.set3 = {3, 4, 6, 7};
  d.set4 = {1, 2, 5, 8};
  d.c3 = random_values(n6 * n5 * n5, seed);
  d.c4 = random_values(3 * n6 * n5 * n5, seed + 1);
  d.c5 = random_values(n5 * 8, seed + 2);
  d.c6 = random_values(n5 * 8, seed + 3);
  return d;
}

class Formulas : public test::ModelTest {
 protected:
  void load(const ModelData& d) {
    make_tables({3, 8, 4, 4, static_cast<int32_t>(d.n[5]), static_cast<int32_t>(d.n[6]),
                 static_cast<int32_t>(d.n[7]), static_cast<int32_t>(d.n[8])});
    place_subsets(d.set3, d.set4);
    allocate_all();
    zxinc1().pass_report = true;
    std::copy(d.com.begin(), d.com.end(), integer_coefficient(1).data());
    std::copy(d.regd.begin(), d.regd.end(), integer_coefficient(2).data());
    std::copy(d.c3.begin(), d.c3.end(), real_coefficient(3).data());
    std::copy(d.c4.begin(), d.c4.end(), real_coefficient(4).data());
    std::copy(d.c5.begin(), d.c5.end(), real_coefficient(5).data());
    std::copy(d.c6.begin(), d.c6.end(), real_coefficient(6).data());
    arithmetic_report_services().formula_report = &report_double;
  }

  // The count of the zero-division report just written, 0 without one.
  int64_t reported_zero_divisions() const {
    static const std::regex count(R"(ZERO DIVIDED BY ZERO operations was (\d+)\.)");
    std::smatch m;
    for (const std::string& l : terminal_lines())
      if (std::regex_search(l, m, count)) return std::stoll(m[1]);
    return 0;
  }

  static std::vector<float> values(int32_t csno) {
    auto f = real_coefficient(csno).flat();
    return {f.begin(), f.end()};
  }

  // Runs formula k (1..8) with the unit's next stored array.
  void run(int k, int32_t unit, Status& st) {
    const FormulaCall f = call(unit);
    const float zd = zxinc1().zero_by_zero;
    const float nd = zxinc1().nonzero_by_zero;
    auto r = [](int32_t n) { return real_coefficient(n); };
    auto i = [](int32_t n) { return integer_coefficient(n); };
    switch (k) {
      case 1: return S00001(f, r(3), r(7), st);
      case 2: return S00002(f, r(3), r(8), st);
      case 3: return S00003(f, i(1), i(2), r(3), r(9), st);
      case 4: return S00004(f, i(1), i(2), r(3), r(4), r(9), r(10), zd, nd, st);
      case 5: return S00005(f, i(2), r(5), r(7), r(11), zd, nd, st);
      case 6: return S00006(f, i(2), r(6), r(7), r(12), zd, nd, st);
      case 7: return S00007(f, i(2), r(5), r(8), r(13), zd, nd, st);
      default: return S00008(f, i(2), r(6), r(8), r(14), zd, nd, st);
    }
  }
};

void expect_same_bits(const std::vector<float>& got, const std::vector<float>& want,
                      const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k)
    ASSERT_EQ(bits_of(got[k]), bits_of(want[k]))
        << what << " element " << k << ": " << got[k] << " vs " << want[k];
}

TEST_F(Formulas, EqualTheExactReferenceBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    ModelData data;
    std::function<void(ModelData&)> adjust;
    // Run after S00003 (on the stored CVIWS) and after S00001 (EXPTS).
    std::function<void()> after3;
    int64_t atau_zero_divisions;  // -1: not fixed by the fixture
  };
  std::vector<Case> cases;
  cases.push_back({"random", make_data(7, 5, 3, 2, 11), {}, {}, -1});
  cases.push_back({"fused product after a term of 1.0",
                   make_data(2, 1, 1, 1, 5),
                   [](ModelData& d) {
                     d.regd = {1, 1};
                     std::fill(d.c3.begin(), d.c3.end(), 0.0f);
                     std::fill(d.c4.begin(), d.c4.end(), 0.0f);
                     // (k, r, s) = (1, 1, 1) then (1, 1, 2), for t = 1.
                     d.c3[0] = 1.0f;
                     d.c4[0] = 1.0f;
                     d.c3[2] = std::ldexp(16773121.0f, -30);
                     d.c4[3 * 2] = std::ldexp(4097.0f, -30);
                   },
                   [] { std::fill_n(real_coefficient(9).data(), 1, 1.0f); }, 0});
  cases.push_back({"1e8, 1, -1e8 across c and s", make_data(3, 3, 2, 2, 3),
                   [](ModelData& d) {
                     const float v[3] = {1e8f, 1.0f, -1e8f};
                     for (std::size_t k = 0; k < d.c3.size(); ++k) d.c3[k] = v[(k * 5 + k / 3) % 3];
                     for (std::size_t k = 0; k < d.c4.size(); ++k) d.c4[k] = v[(k * 2 + 1) % 3];
                   },
                   {}, -1});
  cases.push_back({"set 4 is elements 8, 2, 5, 1 of set 2", make_data(5, 3, 2, 2, 21),
                   [](ModelData& d) { d.set4 = {8, 2, 5, 1}; }, {}, -1});
  cases.push_back({"empty sets 5 to 8", make_data(0, 0, 0, 0, 1), {}, {}, 0});
  cases.push_back({"a region with no preimage", make_data(4, 3, 3, 2, 8),
                   [](ModelData& d) { d.regd = {1, 1, 3, 1}; }, {}, -1});
  cases.push_back({"all-zero terms", make_data(4, 3, 2, 2, 9),
                   [](ModelData& d) {
                     std::fill(d.c3.begin(), d.c3.end(), 0.0f);
                     std::fill(d.c4.begin(), d.c4.end(), 0.0f);
                   },
                   {}, 3 * 2 * 2 * 2});
  cases.push_back({"-0.0 denominators", make_data(3, 2, 2, 2, 4),
                   [](ModelData& d) { std::fill(d.c4.begin(), d.c4.end(), 0.0f); },
                   [] {
                     auto c9 = real_coefficient(9).flat();
                     std::fill(c9.begin(), c9.end(), -0.0f);
                   },
                   3 * 2 * 2 * 2});
  cases.push_back({"NaN terms", make_data(3, 2, 2, 2, 6),
                   [nan](ModelData& d) { d.c3[1] = nan; d.c5[4] = nan; }, {}, -1});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.adjust) c.adjust(c.data);
    load(c.data);
    const int32_t unit = stored_arrays(8);
    ModelData d = c.data;
    test::Reference ref{d};
    Status st;

    run(1, unit, st);
    ASSERT_TRUE(st.blank()) << st << terminal_text();
    expect_same_bits(values(7), ref.flows(false), "EXPTS");
    run(2, unit, st);
    expect_same_bits(values(8), ref.flows(true), "IMPTS");
    run(3, unit, st);
    expect_same_bits(values(9), ref.cviws(), "CVIWS");
    if (c.after3) c.after3();

    clear_terminal();
    test::Division div;
    run(4, unit, st);
    expect_same_bits(values(10), ref.atau(values(9), div), "ATAU");
    EXPECT_EQ(reported_zero_divisions(), div.zero_by_zero);
    if (c.atau_zero_divisions >= 0) {
      EXPECT_EQ(div.zero_by_zero, c.atau_zero_divisions);
    }

    const std::vector<float> expts = values(7), imports = values(8);
    const struct {
      int k;
      int32_t csno;
      const std::vector<float>& share;
      const std::vector<float>& flows;
      const std::vector<int32_t>& map;
    } shares[] = {{5, 11, d.c5, expts, d.set4}, {6, 12, d.c6, expts, d.set4},
                  {7, 13, d.c5, imports, d.set3}, {8, 14, d.c6, imports, d.set3}};
    for (const auto& s : shares) {
      clear_terminal();
      test::Division sdiv;
      run(s.k, unit, st);
      expect_same_bits(values(s.csno), ref.shares(s.share, s.flows, s.map, sdiv),
                       "formula " + std::to_string(s.k));
      EXPECT_EQ(reported_zero_divisions(), sdiv.zero_by_zero) << s.k;
      EXPECT_FALSE(sdiv.first.found);
    }
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(next_record(unit), "SENT");
    test::close_records(unit);
  }
}

// The fused product: exactly the case that separates it from a product
// rounded first or a sum formed in double.
TEST_F(Formulas, TheFusedCaseGivesTheNextValueAboveOne) {
  const float a = std::ldexp(4097.0f, -30), b = std::ldexp(16773121.0f, -30);
  EXPECT_EQ(bits_of(test::fused(a, b, 1.0f)), 0x3F800001U);
  EXPECT_EQ(bits_of(test::add(1.0f, test::mul(a, b))), 0x3F800000U);
}

TEST_F(Formulas, ProtocolContextChecksAndSkippedFormulas) {
  ModelData d = make_data(3, 2, 2, 2, 1);
  load(d);
  zxinc1().pass_report = false;
  std::fill_n(real_coefficient(3).data(), 12, 0.0f);  // zero divisions in S00004
  const int32_t unit = stored_arrays(3);
  Status st;
  run(1, unit, st);
  ARITHERROR& a = aritherror();
  EXPECT_EQ(a.CurrentAction, fixed("formula for coefficient \"EXPTS\"", 120));
  EXPECT_EQ(a.CurrentAction2, fixed("at line 106 in the WEP file", 120));
  EXPECT_EQ(a.currentIGTP, "fm");
  EXPECT_EQ(a.CurrentIGNO, 31);
  // A problem left over from before the formula is reported with the
  // formula's texts.
  qxbas1().arith_fatal = 0;
  clear_terminal();
  std::feraiseexcept(FE_DIVBYZERO);
  run(1, stored_arrays(1), st);
  EXPECT_EQ(st.first(), 'W') << st;
  EXPECT_NE(terminal_text().find("before calculating formula for coefficient \"EXPTS\""),
            std::string::npos)
      << terminal_text();
  EXPECT_NE(terminal_text().find("at line 106 in the WEP file"), std::string::npos);
  st.clear();
  // A formula not done on this pass: context and the check before, then
  // its records skipped; nothing computed.
  auto c8 = real_coefficient(8).flat();
  std::fill(c8.begin(), c8.end(), 42.0f);
  S00002(call(unit, 'n'), real_coefficient(3), real_coefficient(8), st);
  EXPECT_EQ(a.CurrentIGNO, 33);
  EXPECT_EQ(c8[0], 42.0f);
  // Without the report flag, no zero-division lines.
  clear_terminal();
  run(3, unit, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(next_record(unit), "SENT");
  test::close_records(unit);
  const int32_t unit2 = stored_arrays(1);
  run(4, unit2, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(reported_zero_divisions(), 0);
  EXPECT_EQ(next_record(unit2), "SENT");
  test::close_records(unit2);

  // Extents that are not the set sizes: an internal error, nothing done.
  zxinc5().SSZ[4] = 4;
  Status bad;
  run(1, unit2, bad);
  EXPECT_EQ(bad, "E-Coefficient extents differ from set sizes");
  EXPECT_EQ(qxbas1().internal_error, 1);
  // A subset map outside set 2.
  zxinc5().SSZ[4] = 3;
  zxinc6().SSMP[5] = 9;
  Status map_st;
  run(5, unit2, map_st);
  EXPECT_EQ(map_st, "E-Subset map entry out of range");
}

TEST_F(Formulas, TheFirstNonzeroDivisionByZeroIsReported) {
  struct Case {
    std::string name;
    int k;
    std::function<void(ModelData&)> adjust;
    std::vector<int32_t> at, sets;
    std::vector<std::string> names;
    bool nan_numerator;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      // C00004 nonzero, CVIWS zero where all C00003 of region pair (q, n)
      // = (1, 2) are zero: two bad elements, the first in loop order kept.
      {"ATAU",
       4,
       [](ModelData& d) {
         // CVIWS(c, 1, 2) = 2 + -2 = 0 while ATAU's numerator is 3 x 2 - 2.
         d.regd = {1, 2, 2};
         std::fill(d.c4.begin(), d.c4.end(), 1.0f);
         auto c3 = [&](int64_t k, int64_t r, int64_t s) -> float& {
           return d.c3[static_cast<std::size_t>((k - 1) + 2 * ((r - 1) + 3 * (s - 1)))];
         };
         for (int64_t k = 1; k <= 2; ++k) {
           c3(k, 1, 2) = 2.0f;
           c3(k, 1, 3) = -2.0f;
           for (int64_t t = 1; t <= 3; ++t)
             d.c4[static_cast<std::size_t>((t - 1) + 3 * ((k - 1) + 2 * (0 + 3 * 1)))] = 3.0f;
         }
       },
       {1, 1, 1, 2},
       {1, 8, 7, 7},
       {"t", "c", "q", "n"},
       false},
      {"AIMPDB07 over a NaN",
       7,
       [nan](ModelData& d) {
         d.regd = {1, 2, 2};
         // IMPTS(1) = 0: no flows into region 1's only element.
         for (int64_t c = 1; c <= 2; ++c)
           for (int64_t r = 1; r <= 3; ++r) d.c3[static_cast<std::size_t>((c - 1) + 2 * ((r - 1)))] = 0.0f;
         d.c5[static_cast<std::size_t>(0 + 3 * (6 - 1))] = nan;  // C00005(1, 6): p = 3 of set 3
       },
       {1, 3, 1},
       {7, 3, 5},
       {"a", "p", "i"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ModelData d = make_data(3, 2, 2, 2, 17);
    c.adjust(d);
    load(d);
    Status st;
    const int32_t unit = stored_arrays(8);
    for (int k = 1; k < c.k; ++k) run(k, unit, st);
    ASSERT_TRUE(st.blank()) << st;
    test::Reference ref{d};
    test::Division div;
    std::vector<float> want;
    want = c.k == 4 ? ref.atau(values(9), div) : ref.shares(d.c5, values(8), d.set3, div);
    clear_terminal();
    run(c.k, unit, st);
    EXPECT_EQ(st, "E-Unexpected division of nonzero by zero");
    // Every element still written, the failing ones as 1.
    expect_same_bits(values(c.k == 4 ? 10 : 13), want, "values");
    ASSERT_TRUE(div.first.found);
    ARITHERROR& a = aritherror();
    EXPECT_EQ(a.ErrorDivNo, 1);
    ASSERT_EQ(a.NumActiveInd, static_cast<int32_t>(c.at.size()));
    for (std::size_t k = 0; k < c.at.size(); ++k) {
      EXPECT_EQ(a.ErrorIndVal[k], c.at[k]) << k;
      EXPECT_EQ(a.ErrorIndVal[k], div.first.at[k]) << k;
      EXPECT_EQ(a.ErrorIndSetNo[k], c.sets[k]) << k;
      EXPECT_EQ(a.ErrorIndName[k], fixed(c.names[k], 12)) << k;
    }
    EXPECT_EQ(std::isnan(a.ErrorRVal1), c.nan_numerator);
    EXPECT_EQ(a.ErrorRVal2, 0.0f);
    // The report saw code 4 with the file at the formula's stored array;
    // then the routine's trace.  No zero-division lines, records not skipped.
    EXPECT_EQ(report_calls().codes, std::vector<int32_t>{4});
    EXPECT_EQ(report_calls().next_records, std::vector<std::string>{"    "});
    EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: S0000" +
                                               std::to_string(c.k) + ")"))
        << terminal_text();
    EXPECT_EQ(reported_zero_divisions(), 0);
    test::close_records(unit);
  }
}

TEST_F(Formulas, AnOverflowingSumIsAnArithmeticProblem) {
  for (bool fatal : {true, false}) {
    SCOPED_TRACE(fatal ? "fatal" : "warning");
    TearDown();
    SetUp();
    ModelData d = make_data(2, 2, 1, 1, 3);
    std::fill(d.c3.begin(), d.c3.end(), 3e38f);
    load(d);
    qxbas1().arith_fatal = fatal ? 1 : 0;
    const int32_t unit = stored_arrays(1);
    Status st;
    run(1, unit, st);
    if (fatal) {
      // The list of problems begins with a blank.
      EXPECT_EQ(st, "E-Arithmetic problem -  arithmetic overflow");
      EXPECT_EQ(report_calls().codes, std::vector<int32_t>{-100});
      // The report found the formula's stored array: it was not skipped.
      EXPECT_EQ(report_calls().next_records, std::vector<std::string>{"    "});
    } else {
      EXPECT_EQ(st.first(), 'W') << st;
      EXPECT_EQ(next_record(unit), "SENT");
    }
    EXPECT_TRUE(std::isinf(values(7)[0]));
    test::close_records(unit);
  }
}

}  // namespace
}  // namespace morvick
