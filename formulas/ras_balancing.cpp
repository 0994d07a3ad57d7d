#include "formulas/ras_balancing.h"

#include <cmath>
#include <span>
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

namespace {

// One balancing and its report, phase by phase over the arrays they share.
// Each phase gives false when the report ends there (the status tells
// whether it failed).
// RASSIT's arguments: the matrix (nr rows, nc columns, by columns), the
// row and column targets, whether unequal target totals are scaled, the
// balanced matrix and the row and column multipliers, the iterations.
struct RasArguments {
  std::span<const float> m;
  int32_t nr = 0, nc = 0;
  std::span<const float> rt;
  int32_t nrt = 0;
  std::span<const float> ct;
  int32_t nct = 0;
  bool scale = false;
  std::span<float> out, rm, cm;
  int32_t nit = 0;
};

class RasBalancing {
 public:
  RasBalancing(const RasArguments& a, float& result, Status& st)
      : m_(a.m), nr_(a.nr), nc_(a.nc), NR_(static_cast<std::size_t>(std::max(a.nr, 0))),
        NC_(static_cast<std::size_t>(std::max(a.nc, 0))), rt_(a.rt), nrt_(a.nrt), ct_(a.ct),
        nct_(a.nct), scale_(a.scale), out_(a.out), rm_(a.rm), cm_(a.cm), nit_(a.nit),
        result_(result), st_(st) {}
  void run();

 private:
  static constexpr std::string_view kName = "RASSIT";

  bool fail() { return failed_message(st_, kName); }
  bool msg(std::string_view t) {
    QXTO(t, st_);
    return fail();
  }
  void warn(std::string_view status) {
    QXWRN("in", 1);
    st_.set(status);
  }
  float element(std::size_t i, std::size_t j) const { return m_[j * NR_ + i]; }
  bool large_negative(std::size_t i, std::size_t j, float v) const {
    return v < 0.0F && std::fabs(v) >= std::fabs(kLarge * row_tot_[i]) &&
           std::fabs(v) >= std::fabs(kLarge * col_tot_[j]);
  }
  bool singleton(std::size_t i, std::size_t j, float v) const {
    const float a = std::fabs(v);
    return a > 0.5F * std::fabs(row_tot_[i]) && a > 0.5F * std::fabs(col_tot_[j]);
  }

  bool heading();
  bool zero_size();
  bool tiny_threshold_and_targets();
  bool target_totals();
  bool matrix_sums();
  // When a list of zero or tiny values counts its warning: once with its
  // heading, or for each line listed, before or after the line.
  enum class TinyWarning { once, before_each, after_each };
  template <class T>
  bool list_tiny(std::span<const T> values, std::string_view heading, std::string_view label,
                 std::string_view warning, TinyWarning when);
  void scan_elements();
  bool negative_elements();
  bool singletons();
  bool tables(bool show);
  bool iterations();
  bool row_scaling(long double& change, double& err);
  bool col_scaling(long double& change, double& err);
  bool rescale(float target, long double total, float& multiplier, std::string_view line,
               std::size_t k, long double& change, double& err);
  void balanced_matrix();

  const std::span<const float> m_;
  const int32_t nr_, nc_;
  const std::size_t NR_, NC_;
  const std::span<const float> rt_;
  const int32_t nrt_;
  const std::span<const float> ct_;
  const int32_t nct_;
  const bool scale_;
  const std::span<float> out_, rm_, cm_;
  const int32_t nit_;
  float& result_;
  Status& st_;
  // Work arrays: the sums of the matrix (later of OUT) and the targets'
  // working copies.
  std::vector<float> row_tot_, col_tot_, row_tgt_, col_tgt_;
  std::vector<long double> sums_;  // row sums of one pass, filled column by column
  long double h_ = 0.0L;           // the threshold of "tiny"
  double sum_r_ = 0.0, sum_c_ = 0.0;
  bool performed_ = true;
  int32_t negatives_ = 0;
  bool any_large_ = false, any_singleton_ = false;
};

// The report's head: the matrix's and the targets' sizes and the
// iterations asked for.
bool RasBalancing::heading() {
  if (msg(R"(\n ****  RAS REPORT   ****)")) return false;
  QXMANREF_MANREFTT("qxd9.7.10.5", "[See section 7.10.5 of QXD-9.]", st_);
  if (fail()) return false;
  if (Line().x(1).a("Matrix has").i(nr_, 5).a(" rows and").i(nc_, 5).a(" columns.").write(st_))
    return !fail();
  if ((nrt_ != nr_ || nct_ != nc_) &&
      Line().x(1).a("With ").i(nrt_, 5).a(" row targets and").i(nct_, 5).a(" column targets.")
          .write(st_))
    return !fail();
  if (nr_ == 0 || nc_ == 0) return zero_size();
  if (BQXTO1("Requested number of iterations = %i", " ", nit_, st_)) return !fail();
  if (nit_ >= 1) {
    return !msg(nit_ % 2 == 0
                    ? "Even number of iterations, so last iteration will be a column scaling"
                    : "Odd number of iterations, so last iteration will be a row scaling");
  }
  if (msg("Since number of iterations < 1, NO RAS WILL BE PERFORMED.")) return false;
  performed_ = false;
  return true;
}

bool RasBalancing::zero_size() {
  if (msg("Since matrix has zero size, NO RAS WILL BE PERFORMED.")) return false;
  result_ = 0.0F;
  msg(R"(\n****  End of RAS REPORT   ****\n)");
  return false;
}

// The threshold of "tiny" from the targets, and the zero or tiny targets.
bool RasBalancing::tiny_threshold_and_targets() {
  for (std::size_t i = 0; i < NR_; ++i) row_tgt_[i] = rt_[i];
  for (std::size_t j = 0; j < NC_; ++j) col_tgt_[j] = ct_[j];
  long double total = 0.0L;
  for (std::size_t i = 0; i < NR_; ++i) total += std::fabs(static_cast<long double>(rt_[i]));
  for (std::size_t j = 0; j < NC_; ++j) total += std::fabs(static_cast<long double>(ct_[j]));
  h_ = total * static_cast<long double>(kTiny) /
       static_cast<long double>(static_cast<int64_t>(nrt_) + nct_ + 1);

  // Each total is summed in order, in extended precision.
  const auto total_of = [](std::span<const float> targets) {
    long double sum = 0.0L;
    for (float v : targets) sum += v;
    return static_cast<double>(sum);
  };
  if (!list_tiny<float>(row_tgt_, R"(\%\%WARNING 1: These row targets were zero or tiny:)", "Row ",
                        "W-Row targets were zero or tiny", TinyWarning::once))
    return false;
  sum_r_ = total_of(row_tgt_);
  if (!list_tiny<float>(col_tgt_, R"(\%\%WARNING 2: These col targets were zero or tiny:)", "Col ",
                        "W-Col targets were zero or tiny", TinyWarning::after_each))
    return false;
  sum_c_ = total_of(col_tgt_);
  return true;
}

// The targets' totals; unequal totals, when scaling is asked for, bring
// the targets scaled last to the other ones' total.
bool RasBalancing::target_totals() {
  if (msg(" ")) return false;
  if (Line().a("       Sum of original Row targets was ").f(sum_r_, 14, 4).write(st_) ||
      Line().a("       Sum of original Col targets was ").f(sum_c_, 14, 4).write(st_))
    return !fail();
  if ((sum_r_ == 0.0 || sum_c_ == 0.0) && msg("Error - Row/Col targets must not have zero sum"))
    return false;
  if (!scale_ || std::fabs(static_cast<long double>(sum_r_) - sum_c_) <= h_) return true;
  if (msg(R"(\%\%WARNING 3: Row and Col targets had different totals)")) return false;
  warn("W-Row and Col targets had different totals");
  if (nit_ % 2 == 0) {
    if (msg("Row targets will be scaled to sum to Col targets.")) return false;
    // A zero divisor sum was reported just above: the targets then stay.
    if (sum_r_ != 0.0) {
      const double ratio = sum_c_ / sum_r_;
      for (float& v : row_tgt_) v = static_cast<float>(static_cast<double>(v) * ratio);
    }
  } else {
    if (msg("Col targets will be scaled to sum to Row targets.")) return false;
    if (sum_c_ != 0.0) {
      const double ratio = sum_r_ / sum_c_;
      for (float& v : col_tgt_) v = static_cast<float>(static_cast<double>(v) * ratio);
    }
  }
  return true;
}

// Row and column sums of the matrix, in one pass over its columns (each
// row's terms still summed in column order), and the zero or tiny ones.
bool RasBalancing::matrix_sums() {
  std::vector<long double> col_sums(NC_);
  std::fill(sums_.begin(), sums_.end(), 0.0L);
  for (std::size_t j = 0; j < NC_; ++j) {
    const float* col = m_.data() + j * NR_;
    long double s = 0.0L;
    for (std::size_t i = 0; i < NR_; ++i) {
      sums_[i] += col[i];
      s += col[i];
    }
    col_sums[j] = s;
    col_tot_[j] = static_cast<float>(s);
  }
  for (std::size_t i = 0; i < NR_; ++i) row_tot_[i] = static_cast<float>(sums_[i]);
  constexpr std::string_view kRows = R"(\%\%WARNING 4: these matrix rows had zero or tiny sum:)";
  constexpr std::string_view kColumns = R"(\%\%WARNING 5: these matrix cols had zero or tiny sum:)";
  return list_tiny<long double>(sums_, kRows, "Row ", "W-matrix rows had zero or tiny sum",
                                TinyWarning::before_each) &&
         list_tiny<long double>(col_sums, kColumns, "Col ", "W-matrix cols had zero or tiny sum",
                                TinyWarning::once);
}

// The rows or columns whose value is zero or tiny, one line each under
// `heading` (written before the first).
template <class T>
bool RasBalancing::list_tiny(std::span<const T> values, std::string_view heading,
                             std::string_view label, std::string_view warning, TinyWarning when) {
  bool first = true;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (std::fabs(static_cast<long double>(values[k])) >= h_) continue;
    if (first) {
      first = false;
      if (msg(heading)) return false;
      if (when == TinyWarning::once) warn(warning);
    }
    if (when == TinyWarning::before_each) warn(warning);
    if (Line().x(1).a(label).i(static_cast<int64_t>(k + 1), 5)
            .f(static_cast<double>(values[k]), 16, 6).write(st_))
      return !fail();
    if (when == TinyWarning::after_each) warn(warning);
  }
  return true;
}

// Negative elements counted, large negative ones and possible singletons
// detected, in one pass over the columns.
void RasBalancing::scan_elements() {
  for (std::size_t j = 0; j < NC_; ++j) {
    const float* col = m_.data() + j * NR_;
    for (std::size_t i = 0; i < NR_; ++i) {
      negatives_ += col[i] < 0.0F ? 1 : 0;
      any_large_ = any_large_ || large_negative(i, j, col[i]);
      any_singleton_ = any_singleton_ || singleton(i, j, col[i]);
    }
  }
}

// The large negative elements, listed row by row when there is one, and
// the count of negative ones.
bool RasBalancing::negative_elements() {
  bool first = true;
  for (std::size_t i = 0; any_large_ && i < NR_; ++i) {
    for (std::size_t j = 0; j < NC_; ++j) {
      const float v = element(i, j);
      if (!large_negative(i, j, v)) continue;
      if (first) {
        first = false;
        if (msg(R"(\%\%WARNING 6: large negative elements in original matrix:)")) return false;
        warn("W-large negative elements in original matrix");
      }
      if (Line().x(1).a("Row").i(static_cast<int64_t>(i + 1), 5).a("  Col")
              .i(static_cast<int64_t>(j + 1), 5).a(" Value").f(v, 14, 4).write(st_))
        return !fail();
    }
  }
  if (negatives_ > 0) {
    QXTOG(/*dest=*/'t', /*unit=*/0, R"(\%\%WARNING 7: matrix to be RASsed contained %i%s)",
          R"(\x)", R"(\x)", " negative numbers ", " ", " ", negatives_, /*int2=*/0,
          /*real1=*/0.0F, /*real2=*/0.0F, st_);
    if (fail()) return false;
    warn("W-matrix to be RASsed contained negative numbers");
  }
  return true;
}

// Elements larger than half their row's and their column's sums, listed
// row by row when there is one.
bool RasBalancing::singletons() {
  bool first = true;
  for (std::size_t i = 0; any_singleton_ && i < NR_; ++i) {
    for (std::size_t j = 0; j < NC_; ++j) {
      if (!singleton(i, j, element(i, j))) continue;
      if (first) {
        first = false;
        if (msg(R"(\n\%\%WARNING 8: possible singleton problems at:)") ||
            msg("   Row  Col         Value      RowTotal      ColTotal"))
          return false;
        warn("W-possible singleton problems");
      }
      if (Line().x(1).i(static_cast<int64_t>(i + 1), 5).i(static_cast<int64_t>(j + 1), 5)
              .f(element(i, j), 14, 4).f(row_tot_[i], 14, 4).f(col_tot_[j], 14, 4).write(st_))
        return !fail();
    }
  }
  return true;
}

// The tables of totals against targets, and the total error.
bool RasBalancing::tables(bool show) {
  double row_err = 0.0, col_err = 0.0;
  RASREPA(row_tot_, row_tgt_, nr_, rm_, "Row", show, row_err, st_);
  if (fail() || msg(" ")) return false;
  RASREPA(col_tot_, col_tgt_, nc_, cm_, "Col", show, col_err, st_);
  if (fail()) return false;
  result_ = static_cast<float>(row_err + col_err);
  if (Line().x(1).a("Total RAS Error (ie, Row Error + Col Error) = ").f(result_, 14, 4)
          .write(st_))
    return !fail();
  return true;
}

// Row multipliers that bring the scaled rows to their targets.
bool RasBalancing::row_scaling(long double& change, double& err) {
  std::fill(sums_.begin(), sums_.end(), 0.0L);
  for (std::size_t j = 0; j < NC_; ++j) {
    const long double c = cm_[j];
    const float* col = m_.data() + j * NR_;
    for (std::size_t i = 0; i < NR_; ++i) sums_[i] += c * col[i];
  }
  for (std::size_t i = 0; i < NR_; ++i) {
    if (!rescale(row_tgt_[i], sums_[i], rm_[i], "row", i, change, err)) return false;
  }
  return true;
}

// Column multipliers that bring the scaled columns to their targets.
bool RasBalancing::col_scaling(long double& change, double& err) {
  for (std::size_t j = 0; j < NC_; ++j) {
    const float* col = m_.data() + j * NR_;
    long double tot = 0.0L;
    for (std::size_t i = 0; i < NR_; ++i) tot += static_cast<long double>(rm_[i]) * col[i];
    if (!rescale(col_tgt_[j], tot, cm_[j], "col", j, change, err)) return false;
  }
  return true;
}

// The multiplier of row or column k (0-based; line "row" or "col") from its
// target and its scaled total, with the error and the change it adds; a
// zero total with a nonzero target fails.
bool RasBalancing::rescale(float target, long double total, float& multiplier,
                           std::string_view line, std::size_t k, long double& change,
                           double& err) {
  const float old = multiplier;
  err = static_cast<double>(err + std::fabs(target - old * total));
  if (target == 0.0F) {
    multiplier = 0.0F;
  } else if (total == 0.0L) {
    const std::string what = "zero denominator in RAS " + std::string(line) + " scaling";
    msg("Error - " + what);
    Status mine;
    QXTO1("   at " + std::string(line) + " %i", " ", static_cast<int32_t>(k + 1), mine);
    st_.set("E- " + what);
    PERETM(kName, st_);
    return false;
  } else {
    multiplier = static_cast<float>(target / total);
  }
  change += std::fabs(static_cast<long double>(multiplier) - old);
  return true;
}

// The iterations, rows first, until the count or until the multipliers
// stop changing.
bool RasBalancing::iterations() {
  if (nit_ < 1) {
    if (BQXTO1(" Requested number of iterations = %i", " ", nit_, st_)) return !fail();
    if (msg(R"(\n\%\%WARNING 9: Requested number of iterations < 1)") ||
        msg("   NO RAS WILL BE PERFORMED"))
      return false;
    warn("W-NO RAS WILL BE PERFORMED");
    return true;
  }
  if (msg(R"(\n****  REPORT OF RAS ITERATIONS   ****)") ||
      msg("Iter   Type       Error     total multiplier change"))
    return false;
  long double change = kNoChange;
  for (int32_t it = 1; it <= nit_; ++it) {
    const long double prev = change;
    change = 0.0L;
    double err = 0.0;
    const bool rows = it % 2 == 1;
    if (!(rows ? row_scaling(change, err) : col_scaling(change, err))) return false;
    if (Line().x(1).i(it, 3).x(2).a(rows ? " Row " : " Col ").f(err, 14, 4)
            .f(static_cast<float>(change), 18, 8).write(st_))
      return !fail();
    if (it % 2 == nit_ % 2 && prev == 0.0L && change == 0.0L)
      return !msg("RAS finished early; multipliers stopped changing.");
  }
  return !msg("RAS completed all requested iterations.");
}

// The balanced matrix, always; with balancing performed, its sums in the
// same pass.
void RasBalancing::balanced_matrix() {
  std::fill(sums_.begin(), sums_.end(), 0.0L);
  for (std::size_t j = 0; j < NC_; ++j) {
    const long double c = cm_[j];
    const float* col = m_.data() + j * NR_;
    float* o = out_.data() + j * NR_;
    long double s = 0.0L;
    for (std::size_t i = 0; i < NR_; ++i) {
      o[i] = static_cast<float>(static_cast<long double>(rm_[i]) * col[i] * c);
      sums_[i] += o[i];
      s += o[i];
    }
    col_tot_[j] = static_cast<float>(s);
  }
}

void RasBalancing::run() {
  if (nr_ < 0 || nc_ < 0 || m_.size() < NR_ * NC_ || out_.size() < NR_ * NC_ ||
      rm_.size() < NR_ || cm_.size() < NC_ || rt_.size() < NR_ || ct_.size() < NC_)
    return fail_internal("E-RAS arrays smaller than their dimensions", kName, st_);
  row_tot_.resize(NR_);
  col_tot_.resize(NC_);
  row_tgt_.resize(NR_);
  col_tgt_.resize(NC_);
  sums_.resize(NR_);
  for (std::size_t i = 0; i < NR_; ++i) rm_[i] = 1.0F;
  for (std::size_t j = 0; j < NC_; ++j) cm_[j] = 1.0F;
  if (!heading() || !tiny_threshold_and_targets() || !target_totals() || !matrix_sums())
    return;
  scan_elements();
  if (!negative_elements() || !singletons()) return;
  if (msg(R"(\n BEFORE RAS:)") || !tables(false)) return;
  if (!iterations()) return;
  balanced_matrix();
  if (performed_) {
    for (std::size_t i = 0; i < NR_; ++i) row_tot_[i] = static_cast<float>(sums_[i]);
    if (msg(R"(\n AFTER RAS:)") || !tables(true)) return;
  }
  msg(R"(\n****  End of RAS REPORT   ****\n)");
}

}  // namespace

void RASSIT(std::span<const float> m, int32_t nr, int32_t nc, std::span<const float> rt,
            int32_t nrt, std::span<const float> ct, int32_t nct, bool scale,
            std::span<float> out, std::span<float> rm, std::span<float> cm, int32_t nit,
            float& result, Status& st) {
  const RasArguments a{.m = m, .nr = nr, .nc = nc, .rt = rt, .nrt = nrt, .ct = ct, .nct = nct,
                       .scale = scale, .out = out, .rm = rm, .cm = cm, .nit = nit};
  RasBalancing(a, result, st).run();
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
  RASSIT(m, nr, nc, rt, nr, ct, nc, /*scale=*/true, out, rm, cm, nit, total, st);
  if (st.failed()) {
    PERETM("KVFRAS", st);
    return keep.last_result;
  }
  keep.last_total = total;
  keep.last_result = total;
  return total;
}

}  // namespace morvick
