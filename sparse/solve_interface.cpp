/*
 * Solves one right-hand side and improves the solution by iterative refinement. M4828I makes a
 * first solve, then alternates between PLRSID, which gives the residual of the iterate Y, and
 * solve_once, which turns that residual into a correction; X receives an iterate only after its
 * residual has been judged. Meanwhile warn_values collects the largest magnitude each column has
 * had, which accuracy_warnings finally compares with X. Counters and residual sums live in the
 * context records MA28H and RefinementRecord, so they outlast the call and the next call
 * overwrites them.
 */
#include "sparse/solve_interface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "sparse/solver_flags.h"
#include "sparse/sparse_records.h"

namespace morvick {

namespace {

constexpr std::string_view kSolveTrace = "M4828I";

bool holds(std::size_t size, int32_t n) { return static_cast<int64_t>(size) >= n; }

// Answers 0 for an empty vector. The callers test the result against 0 before dividing by it.
double largest_magnitude(std::span<const float> v) {
  double m = 0.0;
  for (float x : v) m = std::max(m, static_cast<double>(std::fabs(x)));
  return m;
}

// The plain solve of the factor object (M28 mode), in place.
void solve_m28(LuFactors& factors, bool transpose, std::span<float> x, Status& st) {
  if (factors.solve(x, transpose) != 0) {
    fail_internal("E-Unexpected solve failure", kSolveTrace, st);
  }
}

// One solve in the mode in use: into x, from b48 (MA48) or in place (M28).
void solve_once(LuFactors& factors, bool use_ma48, bool transpose, std::span<const float> b48,
                std::span<float> x, Status& st) {
  // B48 is the input in MA48 mode and must be filled beforehand; in M28 mode it is ignored and x
  // must already hold the right-hand side.
  if (use_ma48) {
    solve_ma48c(factors, 2, transpose, b48, x, st);
    if (st.failed()) PERET(kSolveTrace);
  } else {
    solve_m28(factors, transpose, x, st);
  }
}

// The heading of the accuracy warnings.
void warning_heading(std::string_view heading, Status& st) {
  QXTO2(R"(\n ITERATIVE REFINEMENT ACCURACY WARNINGS)",
        R"(\n --------------------------------------)", "", "", 0, 0, st);
  if (st.failed()) return;
  QXTO2(R"( \%\%WARNING. Relatively large changes during iterative %t)",
        R"(\n   that the %t results for the following variables)", "refinement indicate", heading,
        0, 0, st);
  if (st.failed()) return;
  QXTO2(R"(   may not be very accurate. Please be careful when %t)",
        R"(\n   results for these variables.)", "using/reporting", "", 0, 0, st);
  if (st.failed()) return;
  QXTO2(R"( [NOTE. If you are able to backsolve for these variables,)",
        R"(\n         you may avoid these problems.])", "", "", 0, 0, st);
}

// The warnings about columns that may have lost figures.
void accuracy_warnings(int32_t N, std::span<const float> X, std::string_view heading,
                       const ColumnTables& columns, std::span<const float> warn_values,
                       Status& st) {
  const bool all_types = debg(29) != 0, no_limit = debg(42) != 0;
  int32_t count = 0, tested = 0;
  const auto nvar = static_cast<std::size_t>(std::max(columns.NVAR, 0));
  if (columns.NCOL.size() < nvar || columns.CVCTP.size() < nvar)
    return fail_internal("E-numTested/N mismatch", kSolveTrace, st);
  // Columns are numbered by walking the variables in order and the components within each, so
  // tested is the 1-based column of X. The test against N comes before X is read, and the one
  // after the loop catches tables with too few columns.
  for (std::size_t var = 0; var < nvar; ++var) {
    const char type = columns.CVCTP[var];
    for (int32_t c = 0; c < columns.NCOL[var]; ++c) {
      if (++tested > N) return fail_internal("E-numTested/N mismatch", kSolveTrace, st);
      const auto k = static_cast<std::size_t>(tested - 1);
      const float x = X[k];
      if (x == 0.0f) continue;
      // The figures lost are the decimal orders between the largest value seen and the result:
      // 2000 against 0.5 gives log10(4000) = 3.6, reported as 3. A zero result was skipped above
      // because it cannot be a divisor, and the negated comparison also drops a NaN.
      const float lost = std::log10(warn_values[k] / std::fabs(x));
      if (!(lost >= 3.0f)) continue;
      if (!all_types) {
        // Small results are ignored: 0.5 counts for type 'p' but not for type 'c', which needs at
        // least 5.
        const bool counts =
            (type == 'p' && std::fabs(x) >= 0.1f) || (type == 'c' && std::fabs(x) >= 5.0f);
        if (!counts) continue;
      }
      if (++count == 1) {
        warning_heading(heading, st);
        if (trace_failed(st, kSolveTrace)) return;
      }
      // Counting goes on after the tenth warning, so that the closing message can give the number
      // suppressed: 12 in all leaves 2.
      if (count > 10 && !no_limit) continue;
      std::string description(160, ' ');
      int32_t length = 0;
      EQDVLH(tested, columns, true, true, true, description, length, st);
      if (trace_failed(st, kSolveTrace)) return;
      QXTOG('t', 0, R"(  %t. Result:%r, \bOne candidate:%r\b [Lose %i figs.])", R"(\x)", R"(\x)",
            std::string_view(description)
                .substr(0, static_cast<std::size_t>(std::clamp(length, 0, 160))),
            "", "", static_cast<int32_t>(lost), 0, x, warn_values[k], st);
      if (trace_failed(st, kSolveTrace)) return;
      QXWRN("in", 1);
      st.set("W-Iterative refinement accuracy warnings");
    }
  }
  if (tested != N) return fail_internal("E-numTested/N mismatch", kSolveTrace, st);
  if (count > 10 && !no_limit) {
    QXTO1(R"( (\%\% Another %i iterative refinement accurace warnings\n%s)",
          "  for this RHS have been suppressed.)", count - 10, st);
    if (trace_failed(st, kSolveTrace)) return;
  }
  if (count > 0) {
    QXTO1(R"( [End of iterative refinement accuracy warnings for %t]\n)", heading, 0, st);
    if (trace_failed(st, kSolveTrace)) return;
    manual_reference("qxd9.7.6", "[See section 7.6 of QXD-9.]", kSolveTrace, st);
  }
}

}  // namespace

void solve_ma48c(LuFactors& factors, int32_t job, bool transpose, std::span<const float> b,
                 std::span<float> x, Status& st) {
  const LibraryResult r = factors.backend->solve_refined(factors.kept, b, x, transpose);
  // The library's info is kept unless it is 0 and the refinement used up its steps with the error
  // still above the target; then -8 replaces it. INFO(1) is stored before any message, so callers
  // can read it even when a message fails.
  int32_t info = r.info;
  if (info == 0 && r.refinement_steps >= kLibraryRefinementSteps &&
      r.BERR > kLibraryRefinementTarget)
    info = -8;
  factors.INFO[0] = info;
  factors.refinement_steps = r.refinement_steps;
  // Other jobs leave BERR and FERR from an earlier solve in place.
  if (job == 4) {
    factors.BERR = r.BERR;
    factors.FERR = r.FERR;
  }
  if (job >= 3) {
    QXTO1(R"( [Number of iterations in MA48C was %i.])", "", r.refinement_steps, st);
    if (st.failed()) return;
  }
  if (info != 0) PLIFLG(" ", "ma48c", 0, factors.INFO, ' ', 0, "", 0, "", 0, 0, st);
}

void M4828I(std::string_view caller, int32_t N, LhsMatrix& lhs, LuFactors& factors,
            const SolveVectors& v, std::string_view HEADING, bool refine, bool use_ma48,
            bool transpose, const ColumnTables& columns, std::span<float> warn_values, Status& st) {
  // Caller "pl" gets no warnings and may therefore pass a warn_values shorter than N.
  const bool warnings = caller != "pl";
  if (N < 1 || !holds(v.B.size(), N) || !holds(v.X.size(), N) || !holds(v.R.size(), N) ||
      !holds(v.W.size(), N) || !holds(v.Y.size(), N) || !holds(v.D.size(), N) ||
      !holds(v.B48.size(), N) || (warnings && !holds(warn_values.size(), N)))
    return fail_internal("E-Vector shorter than N", kSolveTrace, st);
  if (!factors.factorised || !factors.backend || factors.kept.n != N)
    return fail_internal("E-No factors of this order", kSolveTrace, st);
  const auto n = static_cast<std::size_t>(N);
  const auto B = v.B.first(n);
  const auto X = v.X.first(n), R = v.R.first(n), Y = v.Y.first(n), B48 = v.B48.first(n);
  MA28H& h = ma28h();
  RefinementRecord& rec = refinement_record();
  h.ITRDONE = 0;
  h.CORRMAX = 0.0f;
  rec.NBAD = 0;
  // In M28 mode the limit already in MA28H applies.
  if (use_ma48) h.ITRLIM = factors.ICNTL[8];

  // The first solve.
  if (use_ma48) {
    std::copy(B.begin(), B.end(), B48.begin());
    // The solve reads B48 instead of B because B48 is reused for the residuals later on. Job 4
    // leaves the refinement to the library, so it returns without the program's loop and without
    // the accuracy warnings.
    const int32_t job = refine && debg(77) != 0 ? 4 : 2;
    solve_ma48c(factors, job, transpose, B48, X, st);
    if (trace_failed(st, kSolveTrace)) return;
    if (job == 4) return;  // the library's refinement instead of ours
  } else if (h.XGIVEN != 1) {
    // With XGIVEN = 1 this solve is skipped and the X passed in is the starting iterate.
    std::copy(B.begin(), B.end(), X.begin());
    solve_m28(factors, transpose, X, st);
    if (st.failed()) return;
  }
  // From here on B is read again for every residual, so with refinement it must not share storage
  // with X, which already holds the solution.
  if (!refine || h.ITRLIM == 0) return;
  if (h.ITRLIM < 0) return fail_internal("E-Should not reach here", kSolveTrace, st);

  // The program's refinement.
  LhsMatrix m = lhs;
  m.USEKEEP = use_ma48;
  m.KEEP = &factors;
  m.TRANSP = transpose;
  const ResidualVectors check{R, v.D, B48, v.W};
  // Y runs ahead of X: it takes each correction at once, and X keeps the last accepted iterate.
  std::copy(X.begin(), X.end(), Y.begin());
  const double xmax0 = largest_magnitude(X);
  if (warnings)
    for (std::size_t i = 0; i < n; ++i) warn_values[i] = std::fabs(X[i]);
  const double bmax = largest_magnitude(B);
  // Pass it measures the iterate after it - 1 corrections. ITRLIM = 3 thus allows four residual
  // checks and three corrections.
  for (int32_t it = 1; it <= h.ITRLIM + 1; ++it) {
    PLRSID(N, m, false, HEADING, B, Y, check, false, st);
    lhs.NZ = m.NZ;
    if (trace_failed(st, kSolveTrace)) return;
    double sumres = 0.0, maxres = 0.0;
    for (float r : R) {
      sumres += std::fabs(r);
      maxres = std::max(maxres, static_cast<double>(std::fabs(r)));
    }
    if (it >= 2) {
      // NBAD adds up over the passes. After a sum of 4 and a maximum of 2, the pair 3 and 2 is
      // exempt, since one fell and the other held; 5 and 1 adds one; 4 and 2 again adds two and
      // ends the loop.
      const bool exempt = (sumres < rec.SUMRS0 && maxres == rec.MAXRS0) ||
                          (sumres == rec.SUMRS0 && maxres < rec.MAXRS0);
      if (!exempt) {
        if (sumres >= rec.SUMRS0) ++rec.NBAD;
        if (maxres >= rec.MAXRS0) ++rec.NBAD;
      }
      if (debg(10) != 0) {
        QXTOG('t', 0, "ITERATION number %i. NBAD = %i.", " SUMRES=%r, SUMRS0=%r.", R"(\x)", "", "",
              "", it, rec.NBAD, static_cast<float>(sumres), static_cast<float>(rec.SUMRS0), st);
        if (!st.failed())
          QXTOG('t', 0, "MAXRES=%r, MAXRS0=%r ", "[0 ones from previous iteration]", R"(\x)", "",
                "", "", 0, 0, static_cast<float>(maxres), static_cast<float>(rec.MAXRS0), st);
        if (trace_failed(st, kSolveTrace)) return;
      }
      // The estimate divides the relative size of the last correction by the relative residual
      // left: (0.01 / 10) / (0.000001 / 1) = 1000. A zero in any of the three divisors keeps the
      // previous estimate.
      if (maxres != 0.0 && xmax0 != 0.0 && bmax != 0.0) {
        rec.condition = static_cast<float>((h.CORRMAX / xmax0) / (maxres / bmax));
        if (debg(7) != 0) {
          QXTOG('t', 0, R"(("Condition" estimate=%r, Iteration number=%i))", R"(\x)", R"(\x)", "",
                "", "", it, 0, rec.condition, 0.0f, st);
          if (trace_failed(st, kSolveTrace)) return;
        }
      }
      // Leaving before the copy below discards Y, so X stays at the iterate before it. A single
      // bad mark does not prevent acceptance.
      if (rec.NBAD >= 2) break;
    }
    rec.SUMRS0 = sumres;
    rec.MAXRS0 = maxres;
    if (it >= 2) {
      ++h.ITRDONE;
      std::copy(Y.begin(), Y.end(), X.begin());
      if (h.ITRDONE == h.ITRLIM) break;
    }
    // An exact solution needs no correction; on the first pass X already equals Y.
    if (maxres == 0.0) break;
    // The correction, solved into R.
    if (use_ma48) std::copy(R.begin(), R.end(), B48.begin());
    solve_once(factors, use_ma48, transpose, B48, R, st);
    if (st.failed()) return;
    // CORRMAX is taken now and used by the next pass, because PLRSID then overwrites R with the
    // new residual.
    h.CORRMAX = static_cast<float>(largest_magnitude(R));
    for (std::size_t i = 0; i < n; ++i) Y[i] += R[i];
    // The iterate is recorded before it is judged, so even one that is later discarded can raise
    // the figures lost.
    if (warnings)
      for (std::size_t i = 0; i < n; ++i)
        warn_values[i] = std::max(warn_values[i], std::fabs(Y[i]));
  }
  if (warnings) accuracy_warnings(N, X, HEADING, columns, warn_values, st);
}

}  // namespace morvick
