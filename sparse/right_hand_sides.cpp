/*
 * Turns blocks of right-hand sides into solutions in place. KVS3C optionally scales the rows of a
 * block and hands it to KVS1C, which takes the columns one by one: negate, save, solve through
 * M4828I, check the residuals, undo the column scaling. The vectors in RhsSolve are shared by the
 * columns, so each column overwrites what the one before left there. The order of the last steps
 * matters: PLRSID needs the solution of the scaled system, PLRSOS that of the unscaled one. The
 * first failure ends the work and leaves the later columns unsolved.
 */
#include "sparse/right_hand_sides.h"

#include <algorithm>
#include <string>

#include "runenv/arithmetic.h"
#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"
#include "sparse/solver_flags.h"

namespace morvick {

namespace {

constexpr std::string_view kRightHandTrace = "KVS1C";

// The 64-character name of column j of a block with NSUB subtotals.
void column_name(int32_t j, int32_t NSUB, std::string& name, Status& st) {
  if (j == NSUB + 1) {
    fassign(name, "Cumulative solution");
    return;
  }
  std::string digits(12, ' ');
  int32_t count = 0;
  QXPITC(j, digits, count, st);
  fassign(name, "Subtotal number " + digits.substr(0, static_cast<std::size_t>(count)));
}

// The 132-character context of the arithmetic-problem checks.
std::string context(std::string_view when, const std::string& name) {
  std::string text(132, ' ');
  fassign(text, std::string(when) + name);
  return text;
}

// The last column needs just its N entries, not a full LD: N = 3, LD = 5 and NSUB = 2 need 5 x 2 +
// 3 = 13 elements. The product is formed in 64 bits, so large sizes cannot overflow it.
bool block_fits(int32_t N, int32_t NSUB, int32_t LD, std::size_t size) {
  if (N < 1 || NSUB < 0 || LD < N) return false;
  return static_cast<int64_t>(LD) * NSUB + N <= static_cast<int64_t>(size);
}

}  // namespace

void KVS1C(int32_t N, std::span<float> block, RhsSolve& s, int32_t NSUB, int32_t LD, Status& st) {
  // Every vector written here before the solve interface checks its own.
  if (!block_fits(N, NSUB, LD, block.size()) ||
      ((s.refine || s.check) && static_cast<int64_t>(s.saved_rhs.size()) < N) ||
      (s.use_ma48 && static_cast<int64_t>(s.work.B48.size()) < N) ||
      (s.scaling && static_cast<int64_t>(s.COLSCL.size()) < N))
    return fail_internal("E-Block smaller than its sizes", kRightHandTrace, st);
  KVS1CClock& clock = kvs1c_clock();
  QXCPU(clock.start);
  std::string name(64, ' ');
  const auto n = static_cast<std::size_t>(N);
  for (int32_t j = 1; j <= NSUB + 1; ++j) {
    column_name(j, NSUB, name, st);
    if (trace_failed(st, kRightHandTrace)) return;
    QXAPRW(context("before calculating ", name), "", st);
    if (trace_failed(st, kRightHandTrace)) return;
    const std::span<float> column = block.subspan(static_cast<std::size_t>(j - 1) * LD, n);
    for (float& x : column) x = -x;
    // Without refinement or check the column itself is the right-hand
    // side: it is never read after the solve begins.
    std::span<const float> rhs = column;
    // The solve writes X over the column, while refinement and the residual checks still need the
    // right-hand side afterwards; they read this copy.
    if (s.refine || s.check) {
      std::copy(column.begin(), column.end(), s.saved_rhs.begin());
      s.marker = "LIW ";
      rhs = s.saved_rhs.first(n);
    }
    if (s.use_ma48) std::copy(column.begin(), column.end(), s.work.B48.begin());
    SolveVectors v = s.work;
    v.B = rhs;
    v.X = column;
    // The LHS work file's entries follow the marker's header.
    LhsMatrix m = s.lhs;
    m.HASHDR = true;
    m.HEADER = s.marker;
    M4828I("kvzx", N, m, s.factors, v, name, s.refine, s.use_ma48, s.transpose, s.columns,
           s.warn_values, st);
    // The solve worked on the copy m, so a count it took from the work file has to be carried back
    // to the caller's matrix by hand.
    s.lhs.NZ = m.NZ;
    if (trace_failed(st, kRightHandTrace)) return;
    m.USEKEEP = s.use_ma48;
    m.KEEP = &s.factors;
    m.TRANSP = s.transpose;
    // The check borrows the solve's vectors: its SABS lands in B48, which therefore no longer
    // holds the right-hand side afterwards.
    const ResidualVectors check{s.work.R, s.work.D, s.work.B48, s.work.W};
    if (s.use_ma48 && s.factors.INFO[0] != 0) {
      PLIFLG(" ", "ma48c", 0, s.factors.INFO, ' ', 0, "", 0, "", 0, 0, st);
      if (trace_failed(st, kRightHandTrace)) return;
    }
    QXCPU(clock.latest);
    if (s.cpu_report && NSUB == 0) {
      QXTOG('t', 0, R"( [CPU time for MA48C/MA28I is %r seconds.])", R"(\x)", R"(\x)", "", "", "",
            0, 0, clock.latest - clock.start, 0.0f, st);
      if (trace_failed(st, kRightHandTrace)) return;
    }
    if (s.check) {
      // With a single column the clock restarts here, so the report covers the check alone. With
      // subtotals, start keeps the reading from before the first column for the total after the
      // loop.
      if (NSUB == 0) QXCPU(clock.start);
      PLRSID(N, m, true, name, rhs, column, check, s.statistics, st);
      s.lhs.NZ = m.NZ;
      if (trace_failed(st, kRightHandTrace)) return;
      QXCPU(clock.latest);
      if (s.cpu_report && NSUB == 0) {
        QXTOG('t', 0, R"( [CPU time for solution accuracy check is %r seconds.])", R"(\x)", R"(\x)",
              "", "", "", 0, 0, clock.latest - clock.start, 0.0f, st);
        if (trace_failed(st, kRightHandTrace)) return;
      }
    }
    // Multiplying by COLSCL gives the solution of the unscaled system, so it has to follow PLRSID.
    // PLRSOS then unscales saved_rhs in place; the next column refills it.
    if (s.scaling) {
      for (std::size_t i = 0; i < n; ++i) column[i] *= s.COLSCL[i];
      if (s.check && s.statistics) {
        PLRSOS(N, m, name, s.saved_rhs, column, check, s.statistics, s.ROWSCL, s.COLSCL, st);
        if (trace_failed(st, kRightHandTrace)) return;
      }
    }
    QXAPRW(context("while calculating ", name), "", st);
    if (trace_failed(st, kRightHandTrace)) return;
  }
  QXCPU(clock.latest);
  if (s.cpu_report && NSUB > 0) {
    QXTOG('t', 0, R"( [CPU time for solving all RH sides is %r seconds.])", R"(\x)", R"(\x)", "",
          "", "", 0, 0, clock.latest - clock.start, 0.0f, st);
    trace_failed(st, kRightHandTrace);
  }
}

void KVS3C(int32_t LD1, int32_t N, std::span<float> block1, RhsSolve& s, bool scaling, int32_t ncum,
           int32_t ctl1, int32_t ctl2, std::span<float> more, int32_t LD2, int32_t NSUB,
           Status& st) {
  constexpr std::string_view trace = "KVS3C";
  // The sizes are tested before the first write, so a refused block keeps its values. Without
  // scaling nothing is tested here, because KVS1C tests the block itself.
  const auto scale_rows = [&](std::span<float> block, int32_t ld) {
    if (!scaling) return true;
    if (!block_fits(N, NSUB, ld, block.size()) || static_cast<int64_t>(s.ROWSCL.size()) < N)
      return false;
    for (int32_t j = 0; j <= NSUB; ++j)
      for (int32_t i = 0; i < N; ++i)
        block[static_cast<std::size_t>(j) * ld + i] *= s.ROWSCL[static_cast<std::size_t>(i)];
    return true;
  };
  // Block b (2 or 3) of `more`: the b-th of three consecutive blocks.
  const auto later_block = [&](int32_t b) {
    // With LD2 = 10 and NSUB = 1 a block has 20 elements: block 2 starts at offset 20, block 3 at
    // 40 and needs 60 elements in all. An empty span tells the caller that the block does not fit.
    const int64_t size = static_cast<int64_t>(LD2) * (NSUB + 1);
    const int64_t start = size * (b - 1);
    if (LD2 < N || start + size > static_cast<int64_t>(more.size())) return std::span<float>();
    return more.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
  };
  struct Round {
    int32_t wanted;
    std::string_view done;
  };
  const Round rounds[] = {{1, R"( (Cumulative solution obtained.))"},
                          {2, R"( (Second cumulative solution obtained.))"},
                          {3, R"( (Third cumulative solution obtained.))"}};
  for (const Round& r : rounds) {
    // The first round runs whatever ncum is; ncum = 2 with both controls 1 adds the second round
    // and stops before the third.
    if (r.wanted > 1 && !(ctl1 == 1 && ctl2 == 1 && ncum >= r.wanted)) break;
    const std::span<float> block = r.wanted == 1 ? block1 : later_block(r.wanted);
    const int32_t ld = r.wanted == 1 ? LD1 : LD2;
    if (block.empty() || !scale_rows(block, ld))
      return fail_internal("E-Block smaller than its sizes", trace, st);
    KVS1C(N, block, s, NSUB, ld, st);
    if (trace_failed(st, trace)) return;
    QXTO(r.done, st);
    if (trace_failed(st, trace)) return;
  }
}

}  // namespace morvick
