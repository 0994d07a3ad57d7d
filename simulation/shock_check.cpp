// The shock check of a calculation.
#include "simulation/shock_check.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "simulation/component_lists.h"
#include "simulation/component_text.h"
#include "simulation/header_echo.h"
#include "simulation/pass_shocks.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/simulation_records.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

constexpr std::string_view kShockName = "KVCSHS";
constexpr std::size_t kWidth = 80;

std::string trimmed(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return std::string(s.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The length of a pointer list from its counts: only variables with some
// but not all of their components listed have entries.
int32_t list_length(std::span<const int32_t> counts, std::span<const int32_t> ncp) {
  int64_t n = 0;
  for (std::size_t k = 0; k < counts.size() && k < ncp.size(); ++k)
    if (counts[k] > 0 && counts[k] < ncp[k]) n += counts[k];
  return static_cast<int32_t>(n);
}

struct Lists {
  std::vector<int32_t> counts;
  std::vector<int32_t> list;
  int32_t nlist = 0;
};

// The components a pointer list marks, variable by variable, as SSLTC marks
// them in a flag string of the whole model: all of a variable whose count
// is its size, the next count entries of the list for another positive
// count, none else.  The marks of one variable are formed when it is
// reached, so no string of the whole model is needed.
class ListMarks {
 public:
  ListMarks(const Lists& l, std::span<const int32_t> ncp) : l_(l), ncp_(ncp) {}

  // Whether SSLTC marks the list for ncomp components without an error:
  // the checks it makes, in its order.
  bool fits(int64_t ncomp) const {
    std::size_t next = 0;
    int64_t base = 1;
    for (std::size_t k = 0; k < ncp_.size(); ++k) {
      const int32_t size = ncp_[k];
      const int32_t count = l_.counts[k];
      if (count == size) {
        if (size > 0 && (base < 1 || base + size - 1 > ncomp)) return false;
      } else if (count > 0) {
        if (l_.list.size() - next < static_cast<std::size_t>(count) || base < 1 ||
            base + size - 1 > ncomp)
          return false;
        for (int32_t j = 0; j < count; ++j) {
          const int32_t e = l_.list[next + static_cast<std::size_t>(j)];
          if (e < 1 || e > size) return false;
        }
        next += static_cast<std::size_t>(count);
      }
      base += size;
    }
    return true;
  }

  // The marks of variable k (the next one, in order): marks[j - 1] is 1
  // for component j when marked.  The number marked goes to marked.
  const char* next(std::size_t k, int32_t& marked) {
    const int32_t size = ncp_[k];
    const int32_t count = l_.counts[k];
    marked = 0;
    if (count == size) {
      marked = std::max(size, 0);
      return ones_.data();
    }
    if (count <= 0) return zeros_.data();
    std::fill_n(some_.begin(), size, 0);
    for (int32_t j = 0; j < count; ++j) {
      char& m = some_[static_cast<std::size_t>(l_.list[next_ + static_cast<std::size_t>(j)] - 1)];
      marked += m == 0;
      m = 1;
    }
    next_ += static_cast<std::size_t>(count);
    return some_.data();
  }

  // Room for the marks of the widest variable (may throw bad_alloc).
  void make_room(std::size_t widest) {
    ones_.assign(widest, 1);
    zeros_.assign(widest, 0);
    some_.assign(widest, 0);
  }

 private:
  const Lists& l_;
  std::span<const int32_t> ncp_;
  std::size_t next_ = 0;
  std::vector<char> ones_, zeros_, some_;
};

// The name without trailing blanks.
std::string_view significant(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// One condensed variable as the walk over the variables meets it.
struct CheckedVariable {
  int32_t v = 0;        // its number among all variables
  std::size_t k = 0;    // its place among the condensed ones (0-based)
  bool newton = false;  // the Newton variable, never compared
};

// KVCSHS over one calculation: the starting closure and the shocks read
// from the shock work file, then each exogenous component's solution
// compared with its shock (or with 0 when not shocked).  Each phase returns
// false when the call must end (the status set).
class ShockCheck {
 public:
  ShockCheck(std::string_view when, int32_t swkun, int32_t kmstsl, int32_t ksint, double start,
             double length, Status& st)
      : when_(when),
        mode_(trimmed(when)),
        swkun_(swkun),
        kmstsl_(kmstsl),
        ksint_(ksint),
        start_(start),
        length_(length),
        st_(st) {}

  void run() {
    if (!mode_known()) return;
    take_sizes();
    if (!make_lists() || !read_starting_closure() || !read_shocks() || !mark_lists() ||
        !locate_solution() || !walk_variables())
      return;
    finish();
  }

 private:
  bool mode_known() {
    endmstsl_ = mode_ == "endmstsl";
    endint_ = mode_ == "endint";
    end_ = mode_ == "end";
    if (endmstsl_ || endint_ || end_) return true;
    std::string text = "E-Unexpected WhenCalled:" + std::string(when_);
    text.resize(std::min<std::size_t>(text.size(), 70));
    fail_internal(text, kShockName, st_);
    return false;
  }

  // The tolerances and the sizes of the model's components and lists.
  void take_sizes() {
    check_ = &ctx().part<SHSOLCHECK1>();
    count_at_entry_ = check_->count;
    const bool fine = debg(198) != 0;
    const float g = fine ? 1.0e-7f : 0.01f;
    f_ = fine ? 2.0e-11f : 0.0002f;
    low_ = 1.0f - g;
    high_ = 1.0f + g;
    z1_ = &zxinc1();
    z5_ = &zxinc5();
    ncvc_ = std::max(z1_->NUMCVC, 0);
    ncp_ = std::span<const int32_t>(z1_->CVCNCP.data(),
                                    std::min<std::size_t>(ncvc_, z1_->CVCNCP.size()));
    int64_t ncomp64 = 0;
    for (int32_t n : ncp_) ncomp64 += std::max(n, 0);
    ncomp_ = sat32(ncomp64);
    mmshk_ = std::max(z5_->MMNSH, 1);
    mmlist_ = std::max(z5_->MMNLI, 1);
  }

  bool out_of_memory() {
    QXAERR(iostat_no_memory(), st_);
    PERETM(kShockName, st_);
    return false;
  }
  bool failed() {
    if (!st_.failed()) return false;
    PERET(kShockName);
    return true;
  }

  // The "Use" lists are copies of the starting ones except in the accurate
  // complementarity calculation: only then are they lists of their own.
  bool make_lists() {
    accurate_ = endmstsl_ && cplog1().accurate_run;
    try {
      use_shock_.assign(static_cast<std::size_t>(mmshk_), 0.0f);
      for (Lists* l : {&own_use_ex_, &own_use_sh_, &orig_ex_, &orig_sh_}) {
        if (!accurate_ && (l == &own_use_ex_ || l == &own_use_sh_)) continue;
        l->counts.assign(static_cast<std::size_t>(std::max(ncvc_, 1)), 0);
        l->list.assign(static_cast<std::size_t>(mmlist_), 0);
      }
    } catch (const std::bad_alloc&) {
      return out_of_memory();
    }
    return true;
  }

  // The starting closure as the shock work file holds it.
  bool read_starting_closure() {
    QXREW(swkun_, st_);
    if (failed()) return false;
    HeaderEchoOff echo(st_);
    if (failed()) return false;
    for (const auto& [header, l] : {std::pair{"OREX", &orig_ex_}, std::pair{"SHCK", &orig_sh_}}) {
      RPTRD(swkun_, header, /*type_given=*/true, /*read_type=*/"ha", ncvc_, ncp_, l->counts,
            l->nlist, mmlist_,
            /*dim_name=*/"MMLIST", l->list, st_);
      if (failed()) return false;
      st_.clear();
    }
    return true;
  }

  // The shocks the solution is checked against, stored at header.
  void read_stored_shocks(std::string_view header) {
    QXREW(swkun_, st_);
    if (st_.failed()) return;
    std::string work(4, ' ');
    POSFIL(swkun_, header, work, st_);
    if (st_.failed()) return;
    R1R1BD(swkun_, mmshk_, /*dim_name=*/"MMSHK", use_shock_, /*start=*/1, nshock_,
           /*expected=*/"    ", work, st_);
  }

  bool read_shocks() {
    const double upto = start_ + length_;
    if (accurate_) {
      read_stored_shocks("SHCI");
    } else if (end_ || (endint_ && upto >= 0.999995)) {
      read_stored_shocks("SHOC");
    } else {
      const double f0 = endmstsl_ ? start_ : 0.0;
      const double s = endmstsl_ ? length_ : upto;
      KVCPSI(swkun_, ncvc_, orig_sh_.counts, z1_->CVCTP, mmshk_, nshock_, use_shock_, f0, s, st_);
    }
    return !failed();
  }

  // The lists the shocks belong to: the current closure's in the accurate
  // complementarity calculation, else the starting ones (read in place:
  // a copy would be the same); then the components each list marks.  A
  // list SSLTC would refuse is handed to it, for its report.
  bool mark_lists() {
    if (accurate_) {
      const std::span<const int32_t> excmp(z1_->EXCMP.data(), static_cast<std::size_t>(ncvc_));
      const std::span<const int32_t> shcomp(z1_->SHCOMP.data(), static_cast<std::size_t>(ncvc_));
      EQPTR(ncvc_, excmp, list_length(excmp, ncp_), z5_->EXLST, own_use_ex_.counts,
            own_use_ex_.nlist, own_use_ex_.list);
      EQPTR(ncvc_, shcomp, list_length(shcomp, ncp_), z5_->SHLST, own_use_sh_.counts,
            own_use_sh_.nlist, own_use_sh_.list);
    }
    use_sh_ = accurate_ ? &own_use_sh_ : &orig_sh_;
    ex_marks_.emplace(orig_ex_, ncp_);
    sh_marks_.emplace(orig_sh_, ncp_);
    use_marks_.emplace(*use_sh_, ncp_);
    using Marking = std::pair<const Lists*, ListMarks*>;
    for (const auto& [l, m] : {Marking{&orig_ex_, &*ex_marks_}, Marking{&orig_sh_, &*sh_marks_},
                               Marking{use_sh_, &*use_marks_}}) {
      if (m->fits(ncomp_)) continue;
      std::string flags;
      try {
        flags.assign(static_cast<std::size_t>(std::max(ncomp_, 1)), 'n');
      } catch (const std::bad_alloc&) {
        return out_of_memory();
      }
      SSLTC(/*mark=*/'y', /*clear=*/'n', l->counts, l->list, ncp_, ncomp_, ncvc_, /*start=*/1,
            flags, st_);
      if (failed()) return false;
    }
    try {
      const int32_t widest =
          ncp_.empty() ? 0 : std::max(*std::max_element(ncp_.begin(), ncp_.end()), 0);
      for (ListMarks* m : {&*ex_marks_, &*sh_marks_, &*use_marks_})
        m->make_room(static_cast<std::size_t>(widest));
    } catch (const std::bad_alloc&) {
      return out_of_memory();
    }
    return true;
  }

  // The solution of result component c is solution_[c - 1] for c up to
  // components_ (MSTSOL's totals of calculation KMSTSL, or ENDSOL).
  bool locate_solution() {
    swapped_ = endmstsl_ && kvmemwf().MSTSOL.on;
    if (swapped_) {
      ZXINC5_KVARMSTSOL(true, mstsol_count_, debg(123) != 0, st_);
      if (failed()) return false;
    }
    const int64_t dim = z5_->DimMSTSOL;
    const int64_t plane = dim * (1 + std::max(z5_->NSUBTO, 0));
    const int64_t offset = endmstsl_ ? plane * (kmstsl_ - 1) : 0;
    const auto held = static_cast<int64_t>(endmstsl_ ? z5_->MSTSOL.size() : z5_->ENDSOL.size());
    components_ = offset >= 0 && offset <= held ? held - offset : 0;
    solution_ =
        components_ > 0 ? (endmstsl_ ? z5_->MSTSOL.data() : z5_->ENDSOL.data()) + offset : nullptr;
    return true;
  }

  bool walk_variables() {
    name_.assign(128, ' ');
    report_ = &ctx().part<SHSOLCHECK2>();
    digits_sub_ = std::to_string(ksint_);
    digits_calc_ = std::to_string(kmstsl_);
    show_each_ = debg(139) != 0;
    record_each_ = debg(197) != 0;
    show_overwrite_ = debg(199) != 0;
    for (int32_t v = 1; v <= z1_->NUMVC && static_cast<std::size_t>(v) <= z1_->VCSTAT.size(); ++v) {
      const char status = z1_->VCSTAT[static_cast<std::size_t>(v - 1)];
      if (status == 'c' && K_ < ncvc_) {
        ++K_;
        if (!condensed_variable(v)) return false;
      }
      if (status == 'c' || status == 'b') L_ += z1_->NCP[static_cast<std::size_t>(v - 1)];
    }
    return true;
  }

  // The K_-th condensed variable, number v: its components tested when it
  // is exogenous in both closures, and its share of each list counted.
  bool condensed_variable(int32_t v) {
    const auto k = static_cast<std::size_t>(K_ - 1);
    int32_t use_count = 0, unused = 0;
    const char* const use_of = use_marks_->next(k, use_count);
    const char* const sh_of = sh_marks_->next(k, unused);
    const char* const ex_of = ex_marks_->next(k, unused);
    const bool tested = orig_ex_.counts[k] > 0 && z1_->EXCMP[k] > 0;
    if (!tested) J_ += use_count;
    const CheckedVariable var{v, k, tested && significant(z1_->CVCNAM[k]) == "$del_Newton"};
    if (tested && !test_components(var, use_of, sh_of, ex_of)) return false;
    // Each list holds entries only for variables it lists in part.
    if (orig_ex_.counts[k] < ncp_[k]) TE_ += orig_ex_.counts[k];
    if (use_sh_->counts[k] < ncp_[k]) TU_ += use_sh_->counts[k];
    if (orig_sh_.counts[k] < ncp_[k]) TO_ += orig_sh_.counts[k];
    return true;
  }

  // The components of a tested variable.  Without debug lines, the
  // overwrite or the Newton variable, a component is taken in full only
  // when it fails its test; the plain test runs on copies held here, in
  // registers.
  bool test_components(const CheckedVariable& var, const char* use_of, const char* sh_of,
                       const char* ex_of) {
    const bool plain = !show_each_ && !end_ && !var.newton;
    const float* const solution = solution_;
    const int64_t components = components_;
    const float* const shocks = use_shock_.data();
    const auto nshocks = static_cast<int32_t>(use_shock_.size());
    const float f = f_, low = low_, high = high_;
    const int64_t L = L_;
    int32_t J = J_;
    float most = largest_;  // the largest error
    const int32_t size = ncp_[var.k];
    for (int32_t j = 1; j <= size; ++j) {
      J += use_of[j - 1];
      const bool shocked = sh_of[j - 1] != 0;
      if (!shocked && ex_of[j - 1] == 0) continue;
      const int64_t component = L + j;
      if (plain && component >= 1 && component <= components) {
        const float solval = solution[component - 1];
        if (shocked) {
          const float shval = J >= 1 && J <= nshocks ? shocks[J - 1] : 0.0f;
          if (std::fabs(shval) < 0.0002f) {
            if (!(std::fabs(solval - shval) > f)) continue;
          } else {
            most = std::max(most, std::fabs(1.0f - solval / shval));
            if (shval > 0 ? !(solval < low * shval || solval > high * shval)
                          : !(solval < high * shval || solval > low * shval))
              continue;
          }
        } else {
          most = std::max(most, std::fabs(solval));
          if (solval == 0.0f) continue;
        }
      }
      J_ = J;
      largest_ = most;
      if (!full(var, j, shocked)) return false;
      most = largest_;
    }
    J_ = J;
    largest_ = most;
    return true;
  }

  // Component j of var (shocked or else exogenous and unshocked) in full:
  // tests, records, debug lines and the overwrite.
  bool full(const CheckedVariable& var, int32_t j, bool shocked) {
    const int64_t component = L_ + j;
    if (component < 1 || component > components_) {
      fail_internal("E-SOLSKIP/TBCOL problem", kShockName, st_);
      return false;
    }
    float& solval_at = solution_[component - 1];
    const float solval = solval_at;
    float shval = 0.0f;
    bool problem = false;
    bool ratio = false;
    float error = 0.0f;
    if (shocked) {
      if (J_ >= 1 && J_ <= static_cast<int32_t>(use_shock_.size()))
        shval = use_shock_[static_cast<std::size_t>(J_ - 1)];
      if (show_each_) {
        QXTOG('t', 0, "%t. %t, component %i. SHVAL=%r, SOLVAL=%r", R"(\x)", R"(\x)", kShockName,
              trimmed(z1_->CVCNAM[var.k]), " ", j, 0, shval, solval, st_);
        if (failed()) return false;
      }
      if (var.newton) return true;
      if (std::fabs(shval) < 0.0002f) {
        error = std::fabs(solval - shval);
        problem = error > f_;
        if (problem) largest_ = std::max(largest_, error);
      } else {
        ratio = true;
        error = std::fabs(1.0f - solval / shval);
        largest_ = std::max(largest_, error);
        problem = shval > 0 ? (solval < low_ * shval || solval > high_ * shval)
                            : (solval < high_ * shval || solval > low_ * shval);
      }
    } else {
      error = std::fabs(solval);
      problem = solval != 0.0f;
      largest_ = std::max(largest_, error);
    }
    // The component's name, where it is written.
    std::string text;
    if (problem || (end_ && shocked && show_overwrite_)) {
      int32_t len = 0;
      KVCVAC("va", var.v, /*component_given=*/true, j, /*positions=*/{}, /*separator=*/",",
             /*quote=*/false, name_, len, st_);
      if (failed()) return false;
      text = trimmed(name_.substr(0, std::min<std::size_t>(std::max(len, 0), name_.size())));
    }
    if (problem) {
      const Problem p{text, shocked, ratio, error, shval, solval};
      if (!record_problem(p)) return false;
    }
    if (end_ && shocked) {
      if (show_overwrite_) {
        QXTOG('t', 0, R"( [%t. Overwriting ENDSOL value=%r)",
              R"(\n            with Shock value=%r.])", R"(\x)", text, " ", " ", 0, 0, solval,
              shval, st_);
        if (failed()) return false;
      }
      solval_at = shval;
    }
    return true;
  }

  // A component that failed its test.
  struct Problem {
    const std::string& name;
    bool shocked;
    bool ratio;  // the error is a ratio, not a difference
    float error;
    float shval;
    float solval;
  };

  // The problem kept in the report (the first one, or each one when each
  // is recorded) and counted.
  bool record_problem(const Problem& p) {
    if (!check_->problem || record_each_) {
      keep_report(p);
      check_->error_size = p.error;
    }
    check_->problem = true;
    ++check_->count;
    return !record_each_ || show_problem(p);
  }

  void keep_report(const Problem& p) {
    report_->lines.assign(0, " %%  There was a problem accumulating the results for");
    std::string line2(1, ' ');
    line2.append(p.name, 0, 79);
    line2 +=
        p.shocked ? " (which is a shocked component)." : " which is exogenous and not shocked.";
    report_->lines.assign(1, line2.substr(0, kWidth));
    report_->lines.assign(2, " This happened in subinterval number " + digits_sub_.substr(0, 43) +
                                 (endmstsl_ ? "" : "."));
    const std::string kind =
        p.ratio ? " [Error reported is a ratio.]" : " [Error reported is a difference.]";
    if (endmstsl_) {
      report_->lines.assign(
          3, "    at the end of multi-step solution number " + digits_calc_.substr(0, 35) + ".");
      report_->lines.assign(4, kind);
    } else {
      report_->lines.assign(3, kind);
    }
  }

  // The report's lines and the values, at the terminal.
  bool show_problem(const Problem& p) {
    for (std::size_t i = 0; i < 5; ++i) {
      const std::string line = trimmed(report_->lines[i]);
      if (line.empty()) continue;
      QXTO1("%t", line, 0, st_);
      if (failed()) return false;
    }
    QXTOG('t', 0, " [Size of error is %r.]", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, p.error, 0.0f,
          st_);
    if (p.shocked)
      QXTOG('t', 0, "SHVAL=%r, SOLVAL=%r", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, p.shval, p.solval,
            st_);
    else
      QXTOG('t', 0, "SOLVAL=%r", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, p.solval, 0.0f, st_);
    return !failed();
  }

  // The walk's totals checked against the lists, the debug line, the
  // solutions swapped back and the count of new errors.
  void finish() {
    if (J_ != nshock_) return fail_internal("E-SHKPOS/UseTShock problem", kShockName, st_);
    if (L_ != z5_->MBNCOL) return fail_internal("E-SOLSKIP/TBCOL problem", kShockName, st_);
    if (TE_ != orig_ex_.nlist)
        return fail_internal("E-OrigExLstSkip/TOrigExLst problem", kShockName, st_);
    if (TU_ != use_sh_->nlist)
        return fail_internal("E-UseShLstSkip/UseTShLst problem", kShockName, st_);
    if (TO_ != orig_sh_.nlist)
        return fail_internal("E-OrigShLstSkip/TOrigShLst problem", kShockName, st_);
    if (debg(192) != 0) {
      QXTOG('t', 0, "[%t. Maximum error SOLVAL/SHVAL from 1 is %r.]", R"(\x)", R"(\x)",
            kShockName, " ", " ", 0, 0, largest_, 0.0f, st_);
      if (failed()) return;
    }
    if (swapped_) {
      ZXINC5_KVWDMSTSOL(mstsol_count_, debg(123) != 0, st_);
      if (failed()) return;
    }
    if (check_->count > count_at_entry_) {
      QXTOG('t', 0, " [Information only. Found %i new fatal errors in routine %t.", R"(\x)",
            R"(\x)", kShockName, " ", " ", check_->count - count_at_entry_, 0, 0.0f, 0.0f, st_);
      if (!st_.failed())
        QXTOG('t', 0, "   On this call, WhenCalled=%t, KMSTSL=%i.]", R"(\x)", R"(\x)", mode_, " ",
              " ", kmstsl_, 0, 0.0f, 0.0f, st_);
      if (failed()) return;
    }
    st_.clear();
  }

  std::string_view when_;
  std::string mode_;
  int32_t swkun_, kmstsl_, ksint_;
  double start_, length_;
  Status& st_;
  bool endmstsl_ = false, endint_ = false, end_ = false;

  SHSOLCHECK1* check_ = nullptr;
  SHSOLCHECK2* report_ = nullptr;
  ZXINC1* z1_ = nullptr;
  ZXINC5* z5_ = nullptr;
  int32_t count_at_entry_ = 0;
  float f_ = 0.0f, low_ = 0.0f, high_ = 0.0f;  // the tolerances of a difference and a ratio
  int32_t ncvc_ = 0, ncomp_ = 0, mmshk_ = 1, mmlist_ = 1;
  std::span<const int32_t> ncp_;

  bool accurate_ = false;  // the accurate complementarity calculation
  std::vector<float> use_shock_;
  int32_t nshock_ = 0;
  Lists orig_ex_, orig_sh_, own_use_ex_, own_use_sh_;
  const Lists* use_sh_ = nullptr;
  std::optional<ListMarks> ex_marks_, sh_marks_, use_marks_;

  bool swapped_ = false;  // MSTSOL was brought back from its work file
  int32_t mstsol_count_ = 0;
  int64_t components_ = 0;
  float* solution_ = nullptr;

  // The walk over the variables.
  float largest_ = 0.0f;
  int32_t K_ = 0, J_ = 0;
  int64_t L_ = 0, TE_ = 0, TU_ = 0, TO_ = 0;
  std::string name_;
  std::string digits_sub_, digits_calc_;
  bool show_each_ = false, record_each_ = false, show_overwrite_ = false;
};

}  // namespace

void KVCSHS(std::string_view when, int32_t swkun, int32_t kmstsl, int32_t ksint, double start,
            double length, Status& st) {
  ShockCheck(when, swkun, kmstsl, ksint, start, length, st).run();
}

}  // namespace morvick
