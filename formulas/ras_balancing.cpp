#include "formulas/ras_balancing.h"

#include <cmath>
#include <string>
#include <vector>

#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/extended_precision.h"
#include "runenv/messages.h"
#include "statements/display_numbers.h"

namespace morvick {

namespace {

// The single-precision constants of the checks.
constexpr float kTiny = 1.0e-6F;
constexpr float kLarge = 0.05F;
constexpr float kNoRatio = 999.999F;
constexpr float kNoChange = 999.999F;

// One report line built from fixed fields, as the formats lay them out.
class Line {
 public:
  Line& x(int n) {
    text_.append(static_cast<std::size_t>(n), ' ');
    return *this;
  }
  Line& a(std::string_view t) {
    text_ += t;
    return *this;
  }
  Line& i(int64_t v, int w) {
    char field[kMaxEditWidth];
    edit_i(v, w, field);
    text_.append(field, static_cast<std::size_t>(w));
    return *this;
  }
  Line& f(double v, int w, int d) {
    char field[kMaxEditWidth];
    edit_f(v, w, d, field);
    text_.append(field, static_cast<std::size_t>(w));
    return *this;
  }
  // Written under "%t"; true when that failed.
  bool write(Status& st) const { return BQXTO1("%t", text_, 0, st); }

 private:
  std::string text_;
};

bool failed_message(Status& st, std::string_view trace) {
  if (!st.failed()) return false;
  PERET(trace);
  return true;
}

}  // namespace

bool BQXTO1(std::string_view tmpl, std::string_view text, int32_t value, Status& st) {
  QXTO1(tmpl, text, value, st);
  return st.failed();
}

void RASREPA(std::span<const float> t, std::span<const float> g, int32_t n,
             std::span<const float> mult, std::string_view label, bool show, double& error,
             Status& st) {
  constexpr std::string_view kName = "RASREP";
  const std::string l = std::string(label.substr(0, 3)) + std::string(3 - std::min<std::size_t>(3, label.size()), ' ');
  Line head;
  head.x(1).a("   ").a(l).a("    ").a(l).a(" Total    ").a(l);
  head.a(show ? " Target    Target-Total  Target/Total   Multiplier"
              : " Target    Target-Total  Target/Total");
  if (head.write(st)) return PERET(kName);
  error = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const long double d = static_cast<long double>(g[u]) - static_cast<long double>(t[u]);
    error = static_cast<double>(static_cast<long double>(error) + std::fabs(d));
    const float ratio = t[u] == 0.0F ? kNoRatio : g[u] / t[u];
    Line line;
    line.x(1).i(k + 1, 5).f(t[u], 14, 4).f(g[u], 14, 4).f(static_cast<double>(d), 14, 4);
    line.f(ratio, 14, 6);
    if (show) line.f(mult[u], 14, 6);
    if (line.write(st)) return PERET(kName);
  }
  Line last;
  last.x(1).a(l).a(" Error (ie, sum of absolute differences) = ").f(error, 14, 4);
  if (last.write(st)) return PERET(kName);
}

void RASSIT(std::span<const float> m, int32_t nr, int32_t nc, std::span<const float> rt,
            int32_t nrt, std::span<const float> ct, int32_t nct, bool scale,
            std::span<float> out, std::span<float> rm, std::span<float> cm, int32_t nit,
            float& result, Status& st) {
  constexpr std::string_view kName = "RASSIT";
  const auto NR = static_cast<std::size_t>(std::max(nr, 0));
  const auto NC = static_cast<std::size_t>(std::max(nc, 0));
  if (nr < 0 || nc < 0 || m.size() < NR * NC || out.size() < NR * NC || rm.size() < NR ||
      cm.size() < NC || rt.size() < NR || ct.size() < NC)
    return fail_internal("E-RAS arrays smaller than their dimensions", kName, st);
  // Work arrays: the sums of the matrix (later of OUT) and the targets'
  // working copies.
  std::vector<float> row_tot(NR), col_tot(NC), row_tgt(NR), col_tgt(NC);
  std::vector<long double> sums(NR);  // row sums of one iteration, filled column by column
  for (std::size_t i = 0; i < NR; ++i) rm[i] = 1.0F;
  for (std::size_t j = 0; j < NC; ++j) cm[j] = 1.0F;
  bool performed = true;
  const auto at = [&](std::size_t i, std::size_t j) { return m[j * NR + i]; };
  const auto fail = [&]() { return failed_message(st, kName); };
  const auto msg = [&](std::string_view t) {
    QXTO(t, st);
    return fail();
  };
  const auto warn = [&](std::string_view status) {
    QXWRN("in", 1);
    st.set(status);
  };

  if (msg(R"(\n ****  RAS REPORT   ****)")) return;
  QXMANREF_MANREFTT("qxd9.7.10.5", "[See section 7.10.5 of QXD-9.]", st);
  if (fail()) return;
  if (Line().x(1).a("Matrix has").i(nr, 5).a(" rows and").i(nc, 5).a(" columns.").write(st))
    return void(fail());
  if ((nrt != nr || nct != nc) &&
      Line().x(1).a("With ").i(nrt, 5).a(" row targets and").i(nct, 5).a(" column targets.")
          .write(st))
    return void(fail());

  if (nr == 0 || nc == 0) {
    if (msg("Since matrix has zero size, NO RAS WILL BE PERFORMED.")) return;
    result = 0.0F;
    msg(R"(\n****  End of RAS REPORT   ****\n)");
    return;
  }
  if (BQXTO1("Requested number of iterations = %i", " ", nit, st)) return void(fail());
  if (nit >= 1) {
    if (msg(nit % 2 == 0 ? "Even number of iterations, so last iteration will be a column scaling"
                         : "Odd number of iterations, so last iteration will be a row scaling"))
      return;
  } else {
    if (msg("Since number of iterations < 1, NO RAS WILL BE PERFORMED.")) return;
    performed = false;
  }

  // The threshold of "tiny".
  for (std::size_t i = 0; i < NR; ++i) row_tgt[i] = rt[i];
  for (std::size_t j = 0; j < NC; ++j) col_tgt[j] = ct[j];
  long double total = 0.0L;
  for (std::size_t i = 0; i < NR; ++i) total += std::fabs(static_cast<long double>(rt[i]));
  for (std::size_t j = 0; j < NC; ++j) total += std::fabs(static_cast<long double>(ct[j]));
  const long double h = total * static_cast<long double>(kTiny) /
                        static_cast<long double>(static_cast<int64_t>(nrt) + nct + 1);

  bool first = true;
  long double sum = 0.0L;
  for (std::size_t i = 0; i < NR; ++i) {
    sum += row_tgt[i];
    if (std::fabs(static_cast<long double>(row_tgt[i])) >= h) continue;
    if (first) {
      first = false;
      if (msg(R"(\%\%WARNING 1: These row targets were zero or tiny:)")) return;
      warn("W-Row targets were zero or tiny");
    }
    if (Line().x(1).a("Row ").i(static_cast<int64_t>(i + 1), 5).f(row_tgt[i], 16, 6).write(st))
      return void(fail());
  }
  const auto sum_r = static_cast<double>(sum);
  first = true;
  sum = 0.0L;
  for (std::size_t j = 0; j < NC; ++j) {
    sum += col_tgt[j];
    if (std::fabs(static_cast<long double>(col_tgt[j])) >= h) continue;
    if (first) {
      first = false;
      if (msg(R"(\%\%WARNING 2: These col targets were zero or tiny:)")) return;
    }
    if (Line().x(1).a("Col ").i(static_cast<int64_t>(j + 1), 5).f(col_tgt[j], 16, 6).write(st))
      return void(fail());
    warn("W-Col targets were zero or tiny");
  }
  const auto sum_c = static_cast<double>(sum);
  if (msg(" ")) return;
  if (Line().a("       Sum of original Row targets was ").f(sum_r, 14, 4).write(st) ||
      Line().a("       Sum of original Col targets was ").f(sum_c, 14, 4).write(st))
    return void(fail());
  if ((sum_r == 0.0 || sum_c == 0.0) && msg("Error - Row/Col targets must not have zero sum"))
    return;
  if (scale && std::fabs(static_cast<long double>(sum_r) - sum_c) > h) {
    if (msg(R"(\%\%WARNING 3: Row and Col targets had different totals)")) return;
    warn("W-Row and Col targets had different totals");
    if (nit % 2 == 0) {
      if (msg("Row targets will be scaled to sum to Col targets.")) return;
      // A zero divisor sum was reported just above: the targets then stay.
      if (sum_r != 0.0) {
        const double ratio = sum_c / sum_r;
        for (float& v : row_tgt) v = static_cast<float>(static_cast<double>(v) * ratio);
      }
    } else {
      if (msg("Col targets will be scaled to sum to Row targets.")) return;
      if (sum_c != 0.0) {
        const double ratio = sum_r / sum_c;
        for (float& v : col_tgt) v = static_cast<float>(static_cast<double>(v) * ratio);
      }
    }
  }

  // Row and column sums of the matrix, in one pass over its columns (each
  // row's terms still summed in column order).
  std::vector<long double> col_sums(NC);
  std::fill(sums.begin(), sums.end(), 0.0L);
  for (std::size_t j = 0; j < NC; ++j) {
    const float* col = m.data() + j * NR;
    long double s = 0.0L;
    for (std::size_t i = 0; i < NR; ++i) {
      sums[i] += col[i];
      s += col[i];
    }
    col_sums[j] = s;
    col_tot[j] = static_cast<float>(s);
  }
  first = true;
  for (std::size_t i = 0; i < NR; ++i) {
    row_tot[i] = static_cast<float>(sums[i]);
    if (std::fabs(sums[i]) >= h) continue;
    if (first) {
      first = false;
      if (msg(R"(\%\%WARNING 4: these matrix rows had zero or tiny sum:)")) return;
    }
    warn("W-matrix rows had zero or tiny sum");
    if (Line().x(1).a("Row ").i(static_cast<int64_t>(i + 1), 5)
            .f(static_cast<double>(sums[i]), 16, 6).write(st))
      return void(fail());
  }
  first = true;
  for (std::size_t j = 0; j < NC; ++j) {
    if (std::fabs(col_sums[j]) >= h) continue;
    if (first) {
      first = false;
      if (msg(R"(\%\%WARNING 5: these matrix cols had zero or tiny sum:)")) return;
      warn("W-matrix cols had zero or tiny sum");
    }
    if (Line().x(1).a("Col ").i(static_cast<int64_t>(j + 1), 5)
            .f(static_cast<double>(col_sums[j]), 16, 6).write(st))
      return void(fail());
  }

  // Negative elements and singletons: counted and detected in one pass over
  // the columns; listed row by row only when there is something to list.
  const auto large_negative = [&](std::size_t i, std::size_t j, float v) {
    return v < 0.0F && std::fabs(v) >= std::fabs(kLarge * row_tot[i]) &&
           std::fabs(v) >= std::fabs(kLarge * col_tot[j]);
  };
  const auto singleton = [&](std::size_t i, std::size_t j, float v) {
    const float a = std::fabs(v);
    return a > 0.5F * std::fabs(row_tot[i]) && a > 0.5F * std::fabs(col_tot[j]);
  };
  int32_t negatives = 0;
  bool any_large = false, any_singleton = false;
  for (std::size_t j = 0; j < NC; ++j) {
    const float* col = m.data() + j * NR;
    for (std::size_t i = 0; i < NR; ++i) {
      negatives += col[i] < 0.0F ? 1 : 0;
      any_large = any_large || large_negative(i, j, col[i]);
      any_singleton = any_singleton || singleton(i, j, col[i]);
    }
  }
  first = true;
  for (std::size_t i = 0; any_large && i < NR; ++i) {
    for (std::size_t j = 0; j < NC; ++j) {
      const float v = at(i, j);
      if (!large_negative(i, j, v)) continue;
      if (first) {
        first = false;
        if (msg(R"(\%\%WARNING 6: large negative elements in original matrix:)")) return;
        warn("W-large negative elements in original matrix");
      }
      if (Line().x(1).a("Row").i(static_cast<int64_t>(i + 1), 5).a("  Col")
              .i(static_cast<int64_t>(j + 1), 5).a(" Value").f(v, 14, 4).write(st))
        return void(fail());
    }
  }
  if (negatives > 0) {
    QXTOG('t', 0, R"(\%\%WARNING 7: matrix to be RASsed contained %i%s)", R"(\x)", R"(\x)",
          " negative numbers ", " ", " ", negatives, 0, 0.0F, 0.0F, st);
    if (fail()) return;
    warn("W-matrix to be RASsed contained negative numbers");
  }
  first = true;
  for (std::size_t i = 0; any_singleton && i < NR; ++i) {
    for (std::size_t j = 0; j < NC; ++j) {
      if (!singleton(i, j, at(i, j))) continue;
      if (first) {
        first = false;
        if (msg(R"(\n\%\%WARNING 8: possible singleton problems at:)") ||
            msg("   Row  Col         Value      RowTotal      ColTotal"))
          return;
        warn("W-possible singleton problems");
      }
      if (Line().x(1).i(static_cast<int64_t>(i + 1), 5).i(static_cast<int64_t>(j + 1), 5)
              .f(at(i, j), 14, 4).f(row_tot[i], 14, 4).f(col_tot[j], 14, 4).write(st))
        return void(fail());
    }
  }

  // The tables before balancing.
  const auto tables = [&](bool show) {
    double row_err = 0.0, col_err = 0.0;
    RASREPA(row_tot, row_tgt, nr, rm, "Row", show, row_err, st);
    if (fail() || msg(" ")) return false;
    RASREPA(col_tot, col_tgt, nc, cm, "Col", show, col_err, st);
    if (fail()) return false;
    result = static_cast<float>(row_err + col_err);
    if (Line().x(1).a("Total RAS Error (ie, Row Error + Col Error) = ").f(result, 14, 4)
            .write(st))
      return !fail();
    return true;
  };
  if (msg(R"(\n BEFORE RAS:)") || !tables(false)) return;

  if (nit < 1) {
    if (BQXTO1(" Requested number of iterations = %i", " ", nit, st)) return void(fail());
    if (msg(R"(\n\%\%WARNING 9: Requested number of iterations < 1)") ||
        msg("   NO RAS WILL BE PERFORMED"))
      return;
    warn("W-NO RAS WILL BE PERFORMED");
  } else {
    if (msg(R"(\n****  REPORT OF RAS ITERATIONS   ****)") ||
        msg("Iter   Type       Error     total multiplier change"))
      return;
    long double change = kNoChange;
    bool early = false;
    for (int32_t it = 1; it <= nit; ++it) {
      const long double prev = change;
      change = 0.0L;
      double err = 0.0;
      const bool rows = it % 2 == 1;
      if (rows) {
        std::fill(sums.begin(), sums.end(), 0.0L);
        for (std::size_t j = 0; j < NC; ++j) {
          const long double c = cm[j];
          const float* col = m.data() + j * NR;
          for (std::size_t i = 0; i < NR; ++i) sums[i] += c * col[i];
        }
        for (std::size_t i = 0; i < NR; ++i) {
          const float old = rm[i];
          const long double tot = sums[i];
          err = static_cast<double>(err + std::fabs(row_tgt[i] - old * tot));
          if (row_tgt[i] == 0.0F) {
            rm[i] = 0.0F;
          } else if (tot == 0.0L) {
            msg("Error - zero denominator in RAS row scaling");
            Status mine;
            QXTO1("   at row %i", " ", static_cast<int32_t>(i + 1), mine);
            st.set("E- zero denominator in RAS row scaling");
            return PERETM(kName, st);
          } else {
            rm[i] = static_cast<float>(row_tgt[i] / tot);
          }
          change += std::fabs(static_cast<long double>(rm[i]) - old);
        }
      } else {
        for (std::size_t j = 0; j < NC; ++j) {
          const float old = cm[j];
          const float* col = m.data() + j * NR;
          long double tot = 0.0L;
          for (std::size_t i = 0; i < NR; ++i) tot += static_cast<long double>(rm[i]) * col[i];
          err = static_cast<double>(err + std::fabs(col_tgt[j] - old * tot));
          if (col_tgt[j] == 0.0F) {
            cm[j] = 0.0F;
          } else if (tot == 0.0L) {
            msg("Error - zero denominator in RAS col scaling");
            Status mine;
            QXTO1("   at col %i", " ", static_cast<int32_t>(j + 1), mine);
            st.set("E- zero denominator in RAS col scaling");
            return PERETM(kName, st);
          } else {
            cm[j] = static_cast<float>(col_tgt[j] / tot);
          }
          change += std::fabs(static_cast<long double>(cm[j]) - old);
        }
      }
      if (Line().x(1).i(it, 3).x(2).a(rows ? " Row " : " Col ").f(err, 14, 4)
              .f(static_cast<float>(change), 18, 8).write(st))
        return void(fail());
      if (it % 2 == nit % 2 && prev == 0.0L && change == 0.0L) {
        if (msg("RAS finished early; multipliers stopped changing.")) return;
        early = true;
        break;
      }
    }
    if (!early && msg("RAS completed all requested iterations.")) return;
  }

  // The balanced matrix, always; with balancing performed, its sums in the
  // same pass.
  std::fill(sums.begin(), sums.end(), 0.0L);
  for (std::size_t j = 0; j < NC; ++j) {
    const long double c = cm[j];
    const float* col = m.data() + j * NR;
    float* o = out.data() + j * NR;
    long double s = 0.0L;
    for (std::size_t i = 0; i < NR; ++i) {
      o[i] = static_cast<float>(static_cast<long double>(rm[i]) * col[i] * c);
      sums[i] += o[i];
      s += o[i];
    }
    col_tot[j] = static_cast<float>(s);
  }
  if (performed) {
    for (std::size_t i = 0; i < NR; ++i) row_tot[i] = static_cast<float>(sums[i]);
    if (msg(R"(\n AFTER RAS:)") || !tables(true)) return;
  }
  msg(R"(\n****  End of RAS REPORT   ****\n)");
}

float KVFRAS(int32_t nr, int32_t nc, std::span<const float> m, std::span<const float> rt,
             std::span<const float> ct, std::span<float> out, std::span<float> rm,
             std::span<float> cm, int32_t nit, Status& st) {
  KVFRASState& keep = kvfras_state();
  if (nit < 0) {
    QXTO1(R"( [RAS_MATRIX called with negative iteration count:\n %t)",
          "  Function result set to -1; no further action.]", 0, st);
    if (st.failed()) {
      PERET("KVFRAS");
      return keep.last_result;
    }
    keep.last_result = -1.0F;
    return -1.0F;
  }
  float total = 0.0F;
  RASSIT(m, nr, nc, rt, nr, ct, nc, true, out, rm, cm, nit, total, st);
  if (st.failed()) {
    PERETM("KVFRAS", st);
    return keep.last_result;
  }
  keep.last_total = total;
  keep.last_result = total;
  return total;
}

}  // namespace morvick
