/*
 * Forms the residual of each equation of a sparse linear system, right-hand side minus summed
 * left-hand side, and can warn about poorly satisfied equations and print statistics. Both public
 * entry points end in residual_check, which tests vector lengths, lets form_residuals fill the
 * caller's ResidualVectors, and then runs the equation check and the statistics on those vectors.
 * The later stages read the sums and maxima left by the first, so the order is fixed. A failed
 * Status ends the sequence at the stage that set it.
 */
#include "sparse/residual_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "datafiles/header_records.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "sparse/solver_flags.h"
#include "sparse/sparse_records.h"

namespace morvick {

namespace {

// The helpers trace their failures under this one name, also when the work was started by PLRSOS.
constexpr std::string_view kResidualTrace = "PLRSID";
// Used for a row or column outside the matrix and also for entry arrays too short for FIRST and
// NZ.
constexpr std::string_view kOutside = "E-Entry outside the matrix";

// Compares in signed 64-bit arithmetic, so n is not converted to an unsigned size.
bool holds(std::size_t size, int64_t n) { return static_cast<int64_t>(size) >= n; }

// The entries of the LHS work file, read one record each: value, row and
// column (after four unused characters when the file has a header).  The
// count is checked against the bytes left before any record is read.
void add_file_terms(int32_t N, LhsMatrix& m, std::span<const float> X, EntryScales scales,
                    TermSums sums, Status& st) {
  QXREW(m.UNIT, st);
  if (trace_failed(st, kResidualTrace)) return;
  if (m.HASHDR) {
    std::string work(m.HEADER.size(), ' ');
    POSFIL(m.UNIT, m.HEADER, work, st);
    if (trace_failed(st, kResidualTrace)) return;
    std::string unused(4, ' ');
    // Read into a local first, so m.NZ keeps its old value if the record cannot be read.
    int32_t count = 0;
    if (int32_t r = io::read_record(m.UNIT, {io::bytes_into(unused), io::bytes_into(count)})) {
      report_read(m.UNIT, r, st);
      PERETM(kResidualTrace, st);
      return;
    }
    // The count in the file replaces the caller's NZ and stays in m afterwards; without a header,
    // the caller's NZ is used as given.
    m.NZ = count;
  }
  // Each entry record: its two length fields and its payload.
  const int64_t record_bytes = 8 + (m.HASHDR ? 16 : 12);
  int64_t left = 0;
  if (int32_t r = io::bytes_left(m.UNIT, left)) {
    QXRERR(m.UNIT, r, st);
    PERETM(kResidualTrace, st);
    return;
  }
  // The product is formed in 64 bits, so a huge count cannot wrap round. Without a header a record
  // takes 20 bytes: NZ = 10 needs 200 bytes, and 199 left is reported as end of file. A negative
  // count takes the same way out.
  if (m.NZ < 0 || static_cast<int64_t>(m.NZ) * record_bytes > left) {
    QXEOFE(m.UNIT, st);
    PERETM(kResidualTrace, st);
    return;
  }
  std::string unused(4, ' ');
  for (int32_t k = 0; k < m.NZ; ++k) {
    float a = 0.0f;
    int32_t row = 0, col = 0;
    int32_t r = m.HASHDR ? io::read_record(m.UNIT, {io::bytes_into(unused), io::bytes_into(a),
                                                    io::bytes_into(row), io::bytes_into(col)})
                         : io::read_record(m.UNIT, {io::bytes_into(a), io::bytes_into(row),
                                                    io::bytes_into(col)});
    if (r != 0) {
      report_read(m.UNIT, r, st);
      PERETM(kResidualTrace, st);
      return;
    }
    // Entries are added one at a time, so storage does not grow with NZ. A result of 0 or more
    // means that the entry was rejected; a negative one means success.
    if (add_entry_terms(N, &a, &row, &col, 1, X.data(), scales, sums) >= 0)
      return fail_internal(kOutside, kResidualTrace, st);
  }
}

// The sums of every equation's terms and the residuals.
void form_residuals(int32_t N, LhsMatrix& m, std::span<const float> RHS, std::span<const float> X,
                    const ResidualVectors& v, EntryScales scales, Status& st) {
  const auto n = static_cast<std::size_t>(N);
  // The term routines accumulate into these vectors, so values from an earlier call must be
  // cleared first.
  std::fill_n(v.LHS.begin(), n, 0.0);
  std::fill_n(v.SABS.begin(), n, 0.0f);
  std::fill_n(v.XMAX.begin(), n, 0.0f);
  TermSums sums{v.LHS.data(), v.SABS.data(), v.XMAX.data()};
  // The kept matrix takes precedence over the work file when both flags are set; PLRSOS relies on
  // this order when it chooses the scales.
  if (m.USEKEEP) {
    if (m.KEEP == nullptr || !m.KEEP->factorised || m.KEEP->kept.n != N)
      return fail_internal("E-No kept matrix of this order", kResidualTrace, st);
    if (add_column_terms(m.KEEP->kept, m.TRANSP, X.data(), scales, sums) >= 0)
      return fail_internal(kOutside, kResidualTrace, st);
    // The kept form's sums pass through single precision on their way
    // into the order of the equations.
    for (std::size_t i = 0; i < n; ++i) v.LHS[i] = static_cast<float>(v.LHS[i]);
  } else if (m.FROMFILE) {
    add_file_terms(N, m, X, scales, sums, st);
    if (st.failed()) return;
  } else {
    // FIRST is a 1-based offset into A and JCN only, while IRN is read from its start. With FIRST
    // = 101 and NZ = 50, A and JCN need at least 150 elements but IRN only 50.
    const int64_t first = m.FIRST, nz = m.NZ;
    if (first < 1 || nz < 0 || !holds(m.A.size(), first - 1 + nz) ||
        !holds(m.JCN.size(), first - 1 + nz) || !holds(m.IRN.size(), nz))
      return fail_internal(kOutside, kResidualTrace, st);
    if (add_entry_terms(N, m.A.data() + (first - 1), m.IRN.data(), m.JCN.data() + (first - 1), nz,
                        X.data(), scales, sums) >= 0)
      return fail_internal(kOutside, kResidualTrace, st);
  }
  // The subtraction is done in double and only the difference is rounded to single, which matters
  // when the two sides nearly cancel.
  for (std::size_t i = 0; i < n; ++i)
    v.RES[i] = static_cast<float>(static_cast<double>(RHS[i]) - v.LHS[i]);
  // The debug trace of debug option 67 names the equations of a built-in
  // list; that list is empty for this model, so it writes nothing.
}

// An equation is skipped when its right-hand side is 0 and no column with
// a nonzero coefficient has a value above 1.0E-5.
bool skipped(float rhs, float xmax) { return rhs == 0.0f && xmax <= 1.0e-5f; }

// The warning group of equation i (1-based).
void warn_equation(int32_t i, float res, float scale, Status& st) {
  std::string description(128, ' ');
  int32_t length = 0;
  equation_services().describe(i, description, length, st);
  if (trace_failed(st, kResidualTrace)) return;
  // The clamp keeps a negative length from turning into a huge unsigned count, and limits the text
  // to the 128-character buffer.
  const std::string_view shown =
      std::string_view(description).substr(0, static_cast<std::size_t>(std::clamp(length, 0, 128)));
  QXTOG('t', 0, R"( \%\%WARNING. Equation %t is not satisfied %s.)",
        R"(\n (Sum of its terms is %r while\b %s is %r.))", R"(\x)", shown, "very accurately",
        "sum of their absolute values", 0, 0, res, scale, st);
  if (trace_failed(st, kResidualTrace)) return;
  QXTO1(R"( This is serious since it means that the LHS matrix may\n%s)",
        "  not be really invertible.", 0, st);
  if (trace_failed(st, kResidualTrace)) return;
  manual_reference("qxd3.12.6.1", "[See Section 12.6.1 of QXD-3.]", kResidualTrace, st);
  if (st.failed()) return;
  // At least one character must follow the seven of "number " before the hint is considered.
  if (shown.size() > 7) {
    bool number = false;
    ICCHEQ(shown.substr(0, 7), "number ", number, st);
    if (trace_failed(st, kResidualTrace)) return;
    if (number) {
      QXTO1(R"( (Look at Map produced by program VELDA to see which \n%s.))", "  equation this is",
            0, st);
      if (trace_failed(st, kResidualTrace)) return;
    }
  }
  QXWRN("in", 1);
  st.set("W-One equation is not satisfied very accurately");
}

// The accuracy of each equation.
void check_equations(int32_t N, std::string_view HEADING, std::span<const float> RHS,
                     const ResidualVectors& v, Status& st) {
  int32_t c = 0;
  for (int32_t i = 1; i <= N; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (skipped(RHS[k], v.XMAX[k])) continue;
    const float d = std::fabs(v.RES[k]);
    const float s = std::fabs(RHS[k]) + v.SABS[k];
    if (!(s >= 1.0e-5f)) continue;
    // The tolerance loosens as the terms get smaller. A scale s of 8 warns from a residual of
    // 0.16, 0.5 from 0.05, and 0.001 from 0.0002; below 1.0E-5 the equation is not judged.
    const float f = s >= 1.0f ? 0.02f : (s >= 0.01f ? 0.1f : 0.2f);
    if (!(d >= f * s)) continue;
    ++c;
    // The heading is printed once, before the first warning, and not at all when no equation fails
    // the test.
    if (c == 1) {
      QXTO1(R"(\n %t)", HEADING, 0, st);
      if (trace_failed(st, kResidualTrace)) return;
    }
    if (c <= 10) {
      warn_equation(i, v.RES[k], s, st);
      if (st.failed()) return;
    }
  }
  // Only the first ten equations are described. With c = 14 this line reports another 4.
  if (c > 10) {
    QXTO1(R"( (\%\% Another %i such warnings %s.))", "for this RHS have been suppressed", c - 10,
          st);
    if (trace_failed(st, kResidualTrace)) return;
  }
  // Adds the suppressed warnings too; an early return above leaves the total unchanged.
  plwens().word1 += c;
}

// The residual statistics.
void write_statistics(int32_t N, std::span<const float> RHS, const ResidualVectors& v, Status& st) {
  // The largest residual and the sum cover all N equations, the ratios only those not skipped and
  // with a nonzero scale. The 1.0E-5 lower limit of check_equations does not apply here, so the
  // two can cover different equations.
  double largest = 0.0, sum = 0.0, largest_ratio = 0.0, sum_ratios = 0.0;
  int32_t ratios = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
    const double d = std::fabs(v.RES[k]);
    largest = std::max(largest, d);
    sum += d;
    if (skipped(RHS[k], v.XMAX[k])) continue;
    const float s = std::fabs(RHS[k]) + v.SABS[k];
    if (s == 0.0f) continue;
    const double ratio = d / s;
    ++ratios;
    largest_ratio = std::max(largest_ratio, ratio);
    sum_ratios += ratio;
  }
  QXTOG('t', 0, R"(\n Max (absolute) residual is %r.)", R"(\n Sum of (absolute) residuals is %r.)",
        R"(\x)", "", "", "", 0, 0, static_cast<float>(largest), static_cast<float>(sum), st);
  if (trace_failed(st, kResidualTrace)) return;
  // Dividing by N relies on residual_check having rejected N below 1.
  QXTOG('t', 0, R"( Average (absolute) residual is %r.)", R"(\x)", R"(\x)", "", "", "", 0, 0,
        static_cast<float>(sum / N), 0.0f, st);
  if (trace_failed(st, kResidualTrace)) return;
  QXTOG('t', 0, R"(\n Number of residual ratios is %i.\n Max residual )",
        R"(ratio is %r.\n Sum of residual ratios is %r.)", R"(\x)", "", "", "", ratios, 0,
        static_cast<float>(largest_ratio), static_cast<float>(sum_ratios), st);
  if (trace_failed(st, kResidualTrace)) return;
  // No ratio exists when, for example, all right-hand sides and all of X are zero; the average is
  // then left out instead of dividing by zero.
  if (ratios >= 1) {
    QXTOG('t', 0, R"( Average residual ratio is %r.)", R"(\x)", R"(\x)", "", "", "", 0, 0,
          static_cast<float>(sum_ratios / ratios), 0.0f, st);
    trace_failed(st, kResidualTrace);
  }
}

void residual_check(int32_t N, LhsMatrix& m, bool CHECK, std::string_view HEADING,
                    std::span<const float> RHS, std::span<const float> X, const ResidualVectors& v,
                    bool STATS, EntryScales scales, Status& st) {
  const int64_t n = N;
  if (N < 1 || !holds(RHS.size(), n) || !holds(X.size(), n) || !holds(v.RES.size(), n) ||
      !holds(v.LHS.size(), n) || !holds(v.SABS.size(), n) || !holds(v.XMAX.size(), n))
    return fail_internal("E-Vector shorter than N", kResidualTrace, st);
  form_residuals(N, m, RHS, X, v, scales, st);
  // The residuals are formed even without CHECK, but STATS has an effect only when CHECK is set.
  if (st.failed() || !CHECK) return;
  check_equations(N, HEADING, RHS, v, st);
  if (st.failed() || !STATS) return;
  write_statistics(N, RHS, v, st);
}

}  // namespace

// Default scales are passed on, and RHS is only read.
void PLRSID(int32_t N, LhsMatrix& m, bool CHECK, std::string_view HEADING,
            std::span<const float> RHS, std::span<const float> X, const ResidualVectors& v,
            bool STATS, Status& st) {
  residual_check(N, m, CHECK, HEADING, RHS, X, v, STATS, EntryScales{}, st);
}

// RHS is changed in place: each element is divided by its row scale, so 6 with a scale of 2
// becomes 3. The caller gets the divided values back, and a second call with the same vector would
// divide again.
void PLRSOS(int32_t N, LhsMatrix& m, std::string_view HEADING, std::span<float> RHS,
            std::span<const float> X, const ResidualVectors& v, bool STATS,
            std::span<const float> ROWSCL, std::span<const float> COLSCL, Status& st) {
  const int64_t n = N;
  if (N < 1 || !holds(RHS.size(), n) || !holds(ROWSCL.size(), n) || !holds(COLSCL.size(), n))
    return fail_internal("E-Vector shorter than N", "PLRSOS", st);
  for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) RHS[i] /= ROWSCL[i];
  QXTO(R"(\n [Above relates to scaled problem, below to original.])", st);
  if (trace_failed(st, "PLRSOS")) return;
  // The entries read from the LHS work file are taken as its writer left
  // them; those in memory and in the kept matrix are unscaled as summed.
  EntryScales scales{ROWSCL.data(), COLSCL.data()};
  // The scales are dropped only when form_residuals will really read the file, hence the test of
  // USEKEEP as well.
  if (m.FROMFILE && !m.USEKEEP) scales = EntryScales{};
  residual_check(N, m, true, HEADING, RHS, X, v, STATS, scales, st);
  if (st.failed()) PERET("PLRSOS");
}

}  // namespace morvick
