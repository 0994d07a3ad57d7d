// PLRSID and PLRSOS: the three matrix forms, the warning thresholds and
// their edge cases, the ten-warning limit, the statistics, the file form's
// checks, and the unscaled check that leaves the entries untouched.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/equation_descriptions.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "sparse/residual_checks.h"
#include "sparse/sparse_records.h"
#include "tests/sparse/sparse_fixtures.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// The per-equation results of one call.
struct Sums {
  // All four vectors get one zero element per equation up front, so a call finds room for each
  // result.
  explicit Sums(int32_t n)
      : res(static_cast<std::size_t>(n)), lhs(static_cast<std::size_t>(n)),
        sabs(static_cast<std::size_t>(n)), xmax(static_cast<std::size_t>(n)) {}
  std::vector<float> res;
  std::vector<double> lhs;
  std::vector<float> sabs, xmax;
  // The view refers to this object's own vectors: results of a call appear here, and the Sums must
  // outlive the view.
  ResidualVectors view() { return {res, lhs, sabs, xmax}; }
};

// Fixture for PLRSID, which forms the right-hand side minus LHS x for each equation, and PLRSOS,
// which does so for a scaled system after undoing the scaling. An LhsMatrix tells them where the
// entries are: in memory, on a file made by work_file(), or in the matrix kept in LuFactors. The
// tests compare the resulting Sums, the terminal lines and the warning counters.
class ResidualChecks : public MorvickTest {
 protected:
  // An LHS work file with the entries of t, with or without the header
  // record "LIW " and the count record; answers its unit.
  int32_t work_file(const Triplets& t, bool header, int32_t count_on_file) {
    // QXUNI2 supplies the unit number, which is then opened here. The file stays open for PLRSID
    // to read, and the caller closes it.
    int32_t unit = 0;
    std::string description = "LHSWK ";
    Status st;
    QXUNI2("new", unit, description, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    // The counter gives each file of a test its own name; a repeated name would clash with opening
    // it as a new file.
    const std::string name = "lhs" + std::to_string(++files_) + ".wk";
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    if (header) {
      io::write_record(unit, {io::bytes_of("LIW ")});
      // The count is a parameter and not t.a.size(), so a test can announce more entries than
      // follow.
      io::write_record(unit, {io::bytes_of("    "), io::bytes_of(count_on_file)});
    }
    // One record per entry: value, row, column, with indices starting at 1. In the header form
    // four blanks come first, as in the count record, so the two forms cannot be read alike.
    for (std::size_t k = 0; k < t.a.size(); ++k) {
      if (header)
        io::write_record(unit, {io::bytes_of("    "), io::bytes_of(t.a[k]), io::bytes_of(t.row[k]),
                                io::bytes_of(t.col[k])});
      else
        io::write_record(unit, {io::bytes_of(t.a[k]), io::bytes_of(t.row[k]), io::bytes_of(t.col[k])});
    }
    return unit;
  }
  int files_ = 0;
};

std::vector<float> values(int32_t n, float base) {
  std::vector<float> v(static_cast<std::size_t>(n));
  // The values cycle from base - 0.5 to base + 0.5 in steps of 0.25; for base 1 they are 0.5,
  // 0.75, 1, 1.25 and 1.5. The bases used here make them exact in single precision, so the inputs
  // carry no rounding of their own.
  for (int32_t i = 0; i < n; ++i) v[i] = base + 0.25f * static_cast<float>(i % 5) - 0.5f;
  return v;
}

TEST_F(ResidualChecks, TheThreeFormsGiveTheSameSums) {
  const Triplets t = convection_diffusion(3);
  const int32_t n = t.n;
  const std::vector<float> x = values(n, 1.0f), rhs = values(n, 2.0f);
  Status st;
  Sums memory(n);
  LhsMatrix m = t.memory();
  PLRSID(n, m, false, "", rhs, x, memory.view(), false, st);
  ASSERT_TRUE(st.blank());
  // Sums worked out here: exact products summed in double.
  const std::vector<double> xd(x.begin(), x.end());
  const std::vector<double> ax = t.times(xd);
  for (int32_t i = 0; i < n; ++i) {
    // EXPECT_DOUBLE_EQ allows the double sums a few units in the last place. The residual must
    // equal the double difference rounded once to float; taking it from an lhs already rounded to
    // float could give another value.
    EXPECT_DOUBLE_EQ(memory.lhs[i], ax[i]);
    EXPECT_EQ(memory.res[i], static_cast<float>(rhs[i] - ax[i]));
  }
  for (bool header : {false, true}) {
    SCOPED_TRACE(header ? "file with header" : "file without header");
    const int32_t unit = work_file(t, header, static_cast<int32_t>(t.a.size()));
    Sums file(n);
    LhsMatrix f;
    f.FROMFILE = true;
    f.UNIT = unit;
    f.HASHDR = header;
    f.HEADER = "LIW ";
    // With a header NZ starts at 0 and has to be filled from the count record; without one the
    // caller must supply it. The check after the call covers both.
    f.NZ = header ? 0 : static_cast<int32_t>(t.a.size());
    PLRSID(n, f, false, "", rhs, x, file.view(), false, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    EXPECT_EQ(f.NZ, static_cast<int32_t>(t.a.size()));
    // The file holds the entries in their order in memory, so both sums round alike and can be
    // compared exactly.
    EXPECT_EQ(file.lhs, memory.lhs);
    EXPECT_EQ(file.sabs, memory.sabs);
    EXPECT_EQ(file.xmax, memory.xmax);
    EXPECT_EQ(file.res, memory.res);
    io::close(unit);
  }
  for (bool transpose : {false, true}) {
    SCOPED_TRACE(transpose ? "kept transposed" : "kept");
    LuFactors factors;
    fake_factors(t, factors, transpose, st);
    Sums kept(n);
    LhsMatrix k;
    k.USEKEEP = true;
    k.KEEP = &factors;
    k.TRANSP = transpose;
    k.FROMFILE = true;  // the kept matrix wins
    PLRSID(n, k, false, "", rhs, x, kept.view(), false, st);
    ASSERT_TRUE(st.blank()) << st.significant();
    for (int32_t i = 0; i < n; ++i) {
      // In the kept form each lhs is the memory result rounded to float and widened again. A
      // maximum involves no adding, so xmax must match exactly, while sabs and res get the few
      // units that EXPECT_FLOAT_EQ allows.
      EXPECT_EQ(kept.lhs[i], static_cast<double>(static_cast<float>(memory.lhs[i])));
      EXPECT_FLOAT_EQ(kept.sabs[i], memory.sabs[i]);
      EXPECT_EQ(kept.xmax[i], memory.xmax[i]);
      EXPECT_FLOAT_EQ(kept.res[i], memory.res[i]);
    }
  }
}

// h such that d + (h + h) is exactly s in single precision.
float half_scale(float s, float d) {
  // Plain division may miss s by rounding, so h moves one float at a time, up while the sum is
  // below s and towards 0 while it is above. The steps are capped at 200, and the check at the end
  // fails the test if s was not reached.
  float h = (s - d) / 2.0f;
  for (int i = 0; i < 200 && d + (h + h) != s; ++i)
    h = std::nextafter(h, d + (h + h) < s ? std::numeric_limits<float>::infinity() : 0.0f);
  EXPECT_EQ(d + (h + h), s);
  return h;
}

TEST_F(ResidualChecks, ThresholdsAndSkippedEquations) {
  // Equation e has the terms +h and -h (columns 1 and 2, both at 1) and the
  // right-hand side d: its residual is d and its scale d + 2h.
  struct Equation {
    const char* what;
    float s, d;
    bool warns;
  };
  const float below = 0.0f;
  // Each pair puts one scale exactly at its threshold and one float below it. A residual of 0.02
  // at scale 1 warns, as does one of 0.1 times the scale at 0.01 and 0.2 times at 1e-5, so
  // equality already counts as inaccurate and smaller scales are allowed larger ratios.
  std::vector<Equation> eqs = {
      {"scale 1 at 0.02", 1.0f, 0.02f * 1.0f, true},
      {"scale 1 just below", 1.0f, std::nextafter(0.02f * 1.0f, below), false},
      {"scale 0.01 at 0.1", 0.01f, 0.1f * 0.01f, true},
      {"scale 0.01 just below", 0.01f, std::nextafter(0.1f * 0.01f, below), false},
      {"scale 1e-5 at 0.2", 1.0e-5f, 0.2f * 1.0e-5f, true},
      {"scale 1e-5 just below", 1.0e-5f, std::nextafter(0.2f * 1.0e-5f, below), false},
  };
  Triplets t;
  std::vector<float> rhs;
  int32_t row = 0;
  for (const Equation& e : eqs) {
    ++row;
    // The scale has to be e.s to the last bit: the two rows of a pair differ by a single float
    // step in the residual, and a rounding error in the scale could tip the comparison.
    const float h = half_scale(e.s, e.d);
    t.add(row, 1, h);
    t.add(row, 2, -h);
    rhs.push_back(e.d);
  }
  // Right-hand side 0 and the only column with a nonzero coefficient at -3:
  // skipped, though its residual is 15.
  t.add(++row, 3, 5.0f);
  rhs.push_back(0.0f);
  // No terms and a zero right-hand side: scale 0.
  ++row;
  rhs.push_back(0.0f);
  // Eight equations: six from the table, the skipped one and the empty one, which exists only
  // through its row number and right-hand side.
  t.n = row;
  std::vector<float> x(static_cast<std::size_t>(row), 1.0f);
  x[2] = -3.0f;
  // Rows 1 to 5 have a text, which covers the rows that must warn: 1, 3 and 5. Their texts differ
  // in length and include a space and brackets, so a name cut short would not match the expected
  // line.
  equation_services().describe = [](int32_t row, std::string& d, int32_t& len, Status&) {
    static constexpr std::array<std::string_view, 5> kText{"eq1", "eq2", "number 3", "eq4",
                                                           "eq5(a,b)"};
    if (row < 1 || row > 5) return;
    fassign(d, kText[static_cast<std::size_t>(row - 1)]);
    len = static_cast<int32_t>(kText[static_cast<std::size_t>(row - 1)].size());
  };
  // The warning counter is compared with its value before the call, so the test does not depend on
  // where it starts.
  const int32_t warnings_before = QXWRN("hm", 0);
  // Starting at 5 shows that PLRSID adds its three failures to this count, giving 8, and does not
  // overwrite it.
  plwens().word1 = 5;
  Sums s(row);
  LhsMatrix m = t.memory();
  Status st;
  PLRSID(row, m, true, "Cumulative solution", rhs, x, s.view(), true, st);
  // Three equations fail, but the status carries the warning only once.
  EXPECT_EQ(st.significant(), "W-One equation is not satisfied very accurately");
  EXPECT_EQ(plwens().word1, 8);
  EXPECT_EQ(QXWRN("hm", 0), warnings_before + 3);
  const auto& lines = terminal_lines();
  EXPECT_TRUE(written(lines, " Cumulative solution"));
  for (const char* eq : {"eq1", "number 3", "eq5(a,b)"})
    EXPECT_TRUE(written(lines, std::string(" %%WARNING. Equation ") + eq +
                                   " is not satisfied very accurately."))
        << eq;
  for (const char* eq : {"eq2", "eq4"})
    EXPECT_FALSE(written(lines, std::string(" %%WARNING. Equation ") + eq +
                                    " is not satisfied very accurately."))
        << eq;
  // This counts whole lines, so the explanation must follow each of the three warnings and no
  // other equation.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       std::string("  This is serious since it means that the LHS matrix may")),
            3);
  EXPECT_TRUE(written(lines, " (Look at Map produced by program VELDA to see which"));
  // Statistics: the skipped equation's residual 15 is the largest; six
  // ratios (the skipped and the empty equations have none).
  EXPECT_TRUE(written(lines, " Max (absolute) residual is 1.50000000E+01."));
  EXPECT_TRUE(written(lines, " Number of residual ratios is 6."));
}

TEST_F(ResidualChecks, TwelveBadEquationsGiveTenWarningsAndACount) {
  const int32_t n = 12;
  Triplets t;
  t.n = n;
  // Each equation has the sum 1 and right-hand side 3: residual 2, scale 3 + 1 = 4, ratio 0.5.
  // That is far above 0.02, so all twelve fail.
  for (int32_t i = 1; i <= n; ++i) t.add(i, i, 1.0f);
  const std::vector<float> x(n, 1.0f), rhs(n, 3.0f);
  int calls = 0;
  equation_services().describe = [](int32_t row, std::string& d, int32_t& len, Status&) {
    // The last digit keeps each name at three characters, in step with len: row 10 becomes eq0 and
    // row 12 becomes eq2.
    d.replace(0, 3, "eq" + std::to_string(row % 10));
    len = 3;
  };
  const int32_t warnings_before = QXWRN("hm", 0);
  Sums s(n);
  LhsMatrix m = t.memory();
  Status st;
  PLRSID(n, m, true, "Subtotal number 2", rhs, x, s.view(), false, st);
  const auto& lines = terminal_lines();
  for (const std::string& l : lines)
    if (l.find("%%WARNING. Equation") != std::string::npos) ++calls;
  EXPECT_EQ(calls, 10);
  EXPECT_TRUE(written(lines, " (%% Another 2 such warnings for this RHS have been suppressed.)"));
  // The two counters part here: QXWRN moves by the ten warnings written, while plwens().word1
  // takes in all twelve failures.
  EXPECT_EQ(QXWRN("hm", 0), warnings_before + 10);
  EXPECT_EQ(plwens().word1, 12);
  EXPECT_EQ(st.significant(), "W-One equation is not satisfied very accurately");
  // The flag before st is false in this call, so the statistics must be absent although the check
  // ran.
  for (const std::string& l : lines) EXPECT_EQ(l.find("Max (absolute) residual"), std::string::npos);
}

TEST_F(ResidualChecks, WithoutCheckNothingIsWrittenOrCounted) {
  const int32_t n = 3;
  Triplets t;
  t.n = n;
  // With no entries the ratio of residual to scale is 1 in all three equations, so each would warn
  // if the check were on. The statistics flag is true below, yet nothing may be written while the
  // check is off.
  const std::vector<float> x(n, 1.0f), rhs = {1.0f, -2.0f, 0.5f};
  Sums s(n);
  LhsMatrix m = t.memory();  // NZ = 0: every residual is the right-hand side
  Status st;
  PLRSID(n, m, false, "Cumulative solution", rhs, x, s.view(), true, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(s.res, rhs);
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(plwens().word1, 0);
}

TEST_F(ResidualChecks, BadInputIsRefused) {
  const Triplets t = convection_diffusion(2);
  const int32_t n = t.n;
  const std::vector<float> x(n, 1.0f), rhs(n, 1.0f);
  struct Case {
    const char* what;
    int kind;       // 0 memory row, 1 file column, 2 count beyond the file, 3 no header
    int32_t index;  // the bad row or column of kinds 0 and 1
    const char* status;
  };
  // Subtracting 1 from the lowest int32 to get a zero-based index would overflow, so these cases
  // require the range test to come before the conversion.
  constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
  const Case cases[] = {{"row outside in memory", 0, n + 1, "E-Entry outside the matrix"},
                        {"row of the lowest integer in memory", 0, lowest,
                         "E-Entry outside the matrix"},
                        {"column outside on file", 1, 0, "E-Entry outside the matrix"},
                        {"column of the lowest integer on file", 1, lowest,
                         "E-Entry outside the matrix"},
                        {"count beyond the file", 2, 0, "E--END OF FILE DURING READ"},
                        {"header absent", 3, 0, "E-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Triplets bad = t;
    Status st;
    Sums s(n);
    if (c.kind == 0) {
      bad.row[2] = c.index;
      LhsMatrix m = bad.memory();
      PLRSID(n, m, false, "", rhs, x, s.view(), false, st);
    } else {
      if (c.kind == 1) bad.col[1] = c.index;
      // Kind 2 announces 1000 entries more than were written, so the reading runs into the end of
      // the file.
      const int32_t count = static_cast<int32_t>(bad.a.size()) + (c.kind == 2 ? 1000 : 0);
      const int32_t unit = work_file(bad, c.kind != 3 || true, count);
      LhsMatrix f;
      f.FROMFILE = true;
      f.UNIT = unit;
      f.HASHDR = true;
      // The file carries "LIW ", so asking for "XYZ " looks for a header that is not there.
      f.HEADER = c.kind == 3 ? "XYZ " : "LIW ";
      PLRSID(n, f, false, "", rhs, x, s.view(), false, st);
      io::close(unit);
    }
    // Only the start of the status is compared; for the absent header it is enough that it is an
    // error.
    EXPECT_TRUE(std::string(st.significant()).starts_with(c.status)) << st.significant();
    EXPECT_TRUE(written(terminal_lines(), "  (ERROR RETURN FROM ROUTINE: PLRSID)"));
    // Without this, the error line of one case would satisfy the check of the next.
    clear_terminal();
  }
}

TEST_F(ResidualChecks, UnscaledCheckLeavesTheEntriesBitIdentical) {
  const Triplets u = convection_diffusion(3);
  const int32_t n = u.n;
  std::vector<float> row_scale(n), col_scale(n);
  for (int32_t i = 0; i < n; ++i) {
    // The row factors run from 0.5 to 0.875 and the column factors from 1.5 to 2. None is zero,
    // since unscaling divides by them.
    row_scale[i] = 0.5f + 0.125f * static_cast<float>(i % 4);
    col_scale[i] = 2.0f - 0.25f * static_cast<float>(i % 3);
  }
  Triplets scaled = u;
  for (std::size_t k = 0; k < u.a.size(); ++k)
    scaled.a[k] = row_scale[u.row[k] - 1] * u.a[k] * col_scale[u.col[k] - 1];
  const std::vector<float> x = values(n, 1.0f), b = values(n, 3.0f);
  std::vector<float> scaled_rhs(n);
  for (int32_t i = 0; i < n; ++i) scaled_rhs[i] = row_scale[i] * b[i];

  // What the check of the explicitly unscaled entries writes.
  Triplets unscaled = scaled;
  // The reference comes from dividing the scaled entries again, not from u, because scaling and
  // unscaling may change the last bits. The expected lines are later compared as text, so the
  // rounding has to be the same.
  for (std::size_t k = 0; k < u.a.size(); ++k)
    unscaled.a[k] = scaled.a[k] / (col_scale[u.col[k] - 1] * row_scale[u.row[k] - 1]);
  std::vector<float> unscaled_rhs(n);
  for (int32_t i = 0; i < n; ++i) unscaled_rhs[i] = scaled_rhs[i] / row_scale[i];
  Sums want(n);
  LhsMatrix um = unscaled.memory();
  Status st;
  PLRSID(n, um, true, "Cumulative solution", unscaled_rhs, x, want.view(), true, st);
  // A copy is needed, because clear_terminal() in the loop empties the lines.
  const std::vector<std::string> expected = terminal_lines();
  ASSERT_FALSE(expected.empty());

  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept matrix" : "entries in memory");
    clear_terminal();
    const Triplets before = scaled;
    LuFactors factors;
    fake_factors(scaled, factors, false, st);
    const std::vector<float> kept_before = factors.kept.values;
    // PLRSOS unscales the right-hand side in place, as the comparison with unscaled_rhs shows, so
    // each pass needs a fresh scaled copy. The entries, in contrast, must stay scaled.
    std::vector<float> rhs = scaled_rhs;
    Sums got(n);
    LhsMatrix m = scaled.memory();
    // KEEP is set in both passes; USEKEEP alone decides which entries are used.
    m.USEKEEP = kept;
    m.KEEP = &factors;
    PLRSOS(n, m, "Cumulative solution", rhs, x, got.view(), true, row_scale, col_scale, st);
    // The chosen x does not solve the system, so a warning status may come back; only an error
    // would be wrong.
    EXPECT_FALSE(st.failed());
    // Comparing bytes also catches an entry that was unscaled and scaled back with a change in its
    // last bit.
    EXPECT_EQ(std::memcmp(scaled.a.data(), before.a.data(), before.a.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(factors.kept.values.data(), kept_before.data(),
                          kept_before.size() * sizeof(float)),
              0);
    EXPECT_EQ(rhs, unscaled_rhs);
    std::vector<std::string> lines = terminal_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(written(lines, " [Above relates to scaled problem, below to original.]"));
    if (!kept) {
      // The bracket line (and the blank one before it), then the same
      // lines as the check of the unscaled entries.
      lines.erase(lines.begin(), lines.begin() + 2);
      EXPECT_EQ(lines, expected);
    } else {
      // The lines are not compared for the kept form, since rounded sums can change printed
      // digits. The residuals must agree within 2e-7 of the equation's lhs, a little more than the
      // spacing of floats near 1.
      EXPECT_EQ(got.res.size(), want.res.size());
      // The kept form's sums pass through single precision.
      for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(got.res[i], want.res[i], 2e-7 * std::fabs(want.lhs[i]));
    }
  }
}

}  // namespace
}  // namespace morvick::test
