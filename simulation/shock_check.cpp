// The shock check of a calculation.
#include "simulation/shock_check.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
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

constexpr std::string_view kMe = "KVCSHS";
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

}  // namespace

void KVCSHS(std::string_view when, int32_t swkun, int32_t kmstsl, int32_t ksint, double start,
            double length, Status& st) {
  const std::string mode = trimmed(when);
  const bool endmstsl = mode == "endmstsl";
  const bool endint = mode == "endint";
  const bool end = mode == "end";
  if (!endmstsl && !endint && !end) {
    std::string text = "E-Unexpected WhenCalled:" + std::string(when);
    text.resize(std::min<std::size_t>(text.size(), 70));
    return fail_internal(text, kMe, st);
  }
  SHSOLCHECK1& check = ctx().part<SHSOLCHECK1>();
  const int32_t count_at_entry = check.count;
  const bool fine = debg(198) != 0;
  const float g = fine ? 1.0e-7f : 0.01f;
  const float f = fine ? 2.0e-11f : 0.0002f;
  const float low = 1.0f - g;
  const float high = 1.0f + g;

  ZXINC1& z1 = zxinc1();
  ZXINC5& z5 = zxinc5();
  const int32_t ncvc = std::max(z1.NUMCVC, 0);
  const std::span<const int32_t> ncp(z1.CVCNCP.data(), std::min<std::size_t>(ncvc, z1.CVCNCP.size()));
  int64_t ncomp64 = 0;
  for (int32_t n : ncp) ncomp64 += std::max(n, 0);
  const auto ncomp = static_cast<int32_t>(std::min<int64_t>(ncomp64, INT32_MAX));
  const int32_t mmshk = std::max(z5.MMNSH, 1);
  const int32_t mmlist = std::max(z5.MMNLI, 1);

  // The "Use" lists are copies of the starting ones except in the accurate
  // complementarity calculation: only then are they lists of their own.
  const bool accurate = endmstsl && cplog1(1);
  std::vector<float> use_shock;
  Lists orig_ex, orig_sh, own_use_ex, own_use_sh;
  try {
    use_shock.assign(static_cast<std::size_t>(mmshk), 0.0f);
    for (Lists* l : {&own_use_ex, &own_use_sh, &orig_ex, &orig_sh}) {
      if (!accurate && (l == &own_use_ex || l == &own_use_sh)) continue;
      l->counts.assign(static_cast<std::size_t>(std::max(ncvc, 1)), 0);
      l->list.assign(static_cast<std::size_t>(mmlist), 0);
    }
  } catch (const std::bad_alloc&) {
    QXAERR(iostat_no_memory(), st);
    return PERETM(kMe, st);
  }

  // The starting closure as the shock work file holds it.
  QXREW(swkun, st);
  if (st.failed()) return PERET(kMe);
  {
    HeaderEchoOff echo(st);
    if (st.failed()) return PERET(kMe);
    for (const auto& [header, l] : {std::pair{"OREX", &orig_ex}, std::pair{"SHCK", &orig_sh}}) {
      RPTRD(swkun, header, true, "ha", ncvc, ncp, l->counts, l->nlist, mmlist, "MMLIST", l->list,
            st);
      if (st.failed()) return PERET(kMe);
      st.clear();
    }
  }

  // The shocks the solution is checked against.
  const double upto = start + length;
  int32_t nshock = 0;
  const auto stored = [&](std::string_view header) {
    QXREW(swkun, st);
    if (st.failed()) return;
    std::string work(4, ' ');
    POSFIL(swkun, header, work, st);
    if (st.failed()) return;
    R1R1BD(swkun, mmshk, "MMSHK", use_shock, 1, nshock, "    ", work, st);
  };
  if (accurate) {
    stored("SHCI");
  } else if (end || (endint && upto >= 0.999995)) {
    stored("SHOC");
  } else {
    const double f0 = endmstsl ? start : 0.0;
    const double s = endmstsl ? length : upto;
    KVCPSI(swkun, ncvc, orig_sh.counts, z1.CVCTP, mmshk, nshock, use_shock, f0, s, st);
  }
  if (st.failed()) return PERET(kMe);

  // The lists the shocks belong to: the current closure's in the accurate
  // complementarity calculation, else the starting ones (read in place:
  // a copy would be the same).
  if (accurate) {
    const std::span<const int32_t> excmp(z1.EXCMP.data(), static_cast<std::size_t>(ncvc));
    const std::span<const int32_t> shcomp(z1.SHCOMP.data(), static_cast<std::size_t>(ncvc));
    EQPTR(ncvc, excmp, list_length(excmp, ncp), z5.EXLST, own_use_ex.counts, own_use_ex.nlist,
          own_use_ex.list);
    EQPTR(ncvc, shcomp, list_length(shcomp, ncp), z5.SHLST, own_use_sh.counts, own_use_sh.nlist,
          own_use_sh.list);
  }
  const Lists& use_sh = accurate ? own_use_sh : orig_sh;
  // The components each list marks.  A list SSLTC would refuse is handed
  // to it, for its report.
  ListMarks ex_marks(orig_ex, ncp), sh_marks(orig_sh, ncp), use_marks(use_sh, ncp);
  using Marking = std::pair<const Lists*, ListMarks*>;
  for (const auto& [l, m] : {Marking{&orig_ex, &ex_marks}, Marking{&orig_sh, &sh_marks},
                             Marking{&use_sh, &use_marks}}) {
    if (m->fits(ncomp)) continue;
    std::string flags;
    try {
      flags.assign(static_cast<std::size_t>(std::max(ncomp, 1)), 'n');
    } catch (const std::bad_alloc&) {
      QXAERR(iostat_no_memory(), st);
      return PERETM(kMe, st);
    }
    SSLTC('y', 'n', l->counts, l->list, ncp, ncomp, ncvc, 1, flags, st);
    if (st.failed()) return PERET(kMe);
  }
  try {
    const int32_t widest = ncp.empty() ? 0 : std::max(*std::max_element(ncp.begin(), ncp.end()), 0);
    for (ListMarks* m : {&ex_marks, &sh_marks, &use_marks})
      m->make_room(static_cast<std::size_t>(widest));
  } catch (const std::bad_alloc&) {
    QXAERR(iostat_no_memory(), st);
    return PERETM(kMe, st);
  }

  int32_t mstsol_count = 0;
  const bool swapped = endmstsl && kvmemwf().MSTSOL.on;
  if (swapped) {
    ZXINC5_KVARMSTSOL(true, mstsol_count, debg(123) != 0, st);
    if (st.failed()) return PERET(kMe);
  }
  const int64_t dim = z5.DimMSTSOL;
  const int64_t plane = dim * (1 + std::max(z5.NSUBTO, 0));
  // The solution of result component c is solution[c - 1] for c up to
  // components (MSTSOL's totals of calculation KMSTSL, or ENDSOL).
  const int64_t offset = endmstsl ? plane * (kmstsl - 1) : 0;
  const auto held = static_cast<int64_t>(endmstsl ? z5.MSTSOL.size() : z5.ENDSOL.size());
  const int64_t components = offset >= 0 && offset <= held ? held - offset : 0;
  float* const solution =
      components > 0 ? (endmstsl ? z5.MSTSOL.data() : z5.ENDSOL.data()) + offset : nullptr;

  float largest = 0.0f;
  int32_t K = 0, J = 0;
  int64_t L = 0, TE = 0, TU = 0, TO = 0;
  std::string name(128, ' ');
  SHSOLCHECK2& report = ctx().part<SHSOLCHECK2>();
  const std::string digits_sub = std::to_string(ksint);
  const std::string digits_calc = std::to_string(kmstsl);
  const bool show_each = debg(139) != 0;
  const bool record_each = debg(197) != 0;
  const bool show_overwrite = debg(199) != 0;
  for (int32_t v = 1; v <= z1.NUMVC && static_cast<std::size_t>(v) <= z1.VCSTAT.size(); ++v) {
    const char status = z1.VCSTAT[static_cast<std::size_t>(v - 1)];
    if (status == 'c' && K < ncvc) {
      ++K;
      const auto k = static_cast<std::size_t>(K - 1);
      int32_t use_count = 0, unused = 0;
      const char* const use_of = use_marks.next(k, use_count);
      const char* const sh_of = sh_marks.next(k, unused);
      const char* const ex_of = ex_marks.next(k, unused);
      // Components are tested only in a variable exogenous in both closures.
      const bool tested = orig_ex.counts[k] > 0 && z1.EXCMP[k] > 0;
      if (!tested) J += use_count;
      const bool newton_variable = tested && significant(z1.CVCNAM[k]) == "$del_Newton";
      // Component j (shocked or else exogenous and unshocked) in full:
      // tests, records, debug lines and the overwrite; false when the call
      // must end with the status set.
      const auto full = [&](int32_t j, bool shocked) {
        const int64_t component = L + j;
        if (component < 1 || component > components)
          return (fail_internal("E-SOLSKIP/TBCOL problem", kMe, st), false);
        float& solval_at = solution[component - 1];
        const float solval = solval_at;
        float shval = 0.0f;
        bool problem = false;
        bool ratio = false;
        float error = 0.0f;
        if (shocked) {
          if (J >= 1 && J <= static_cast<int32_t>(use_shock.size()))
            shval = use_shock[static_cast<std::size_t>(J - 1)];
          if (show_each) {
            QXTOG('t', 0, "%t. %t, component %i. SHVAL=%r, SOLVAL=%r", R"(\x)", R"(\x)", kMe,
                  trimmed(z1.CVCNAM[k]), " ", j, 0, shval, solval, st);
            if (st.failed()) return (PERET(kMe), false);
          }
          if (newton_variable) return true;
          if (std::fabs(shval) < 0.0002f) {
            error = std::fabs(solval - shval);
            problem = error > f;
            if (problem) largest = std::max(largest, error);
          } else {
            ratio = true;
            error = std::fabs(1.0f - solval / shval);
            largest = std::max(largest, error);
            problem = shval > 0 ? (solval < low * shval || solval > high * shval)
                                : (solval < high * shval || solval > low * shval);
          }
        } else {
          error = std::fabs(solval);
          problem = solval != 0.0f;
          largest = std::max(largest, error);
        }
        // The component's name, where it is written.
        std::string text;
        if (problem || (end && shocked && show_overwrite)) {
          int32_t len = 0;
          KVCVAC("va", v, true, j, {}, ",", false, name, len, st);
          if (st.failed()) return (PERET(kMe), false);
          text = trimmed(name.substr(0, std::min<std::size_t>(std::max(len, 0), name.size())));
        }
        if (problem) {
          if (!check.problem || record_each) {
            report.lines.assign(0, " %%  There was a problem accumulating the results for");
            std::string line2(1, ' ');
            line2.append(text, 0, 79);
            line2 += shocked ? " (which is a shocked component)."
                             : " which is exogenous and not shocked.";
            report.lines.assign(1, line2.substr(0, kWidth));
            report.lines.assign(2, " This happened in subinterval number " + digits_sub.substr(0, 43) +
                                       (endmstsl ? "" : "."));
            const std::string kind = ratio ? " [Error reported is a ratio.]"
                                           : " [Error reported is a difference.]";
            if (endmstsl) {
              report.lines.assign(3, "    at the end of multi-step solution number " +
                                         digits_calc.substr(0, 35) + ".");
              report.lines.assign(4, kind);
            } else {
              report.lines.assign(3, kind);
            }
            check.error_size = error;
          }
          check.problem = true;
          ++check.count;
          if (record_each) {
            for (std::size_t i = 0; i < 5; ++i) {
              const std::string line = trimmed(report.lines[i]);
              if (line.empty()) continue;
              QXTO1("%t", line, 0, st);
              if (st.failed()) return (PERET(kMe), false);
            }
            QXTOG('t', 0, " [Size of error is %r.]", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, error,
                  0.0f, st);
            if (shocked)
              QXTOG('t', 0, "SHVAL=%r, SOLVAL=%r", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, shval,
                    solval, st);
            else
              QXTOG('t', 0, "SOLVAL=%r", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, solval, 0.0f, st);
            if (st.failed()) return (PERET(kMe), false);
          }
        }
        if (end && shocked) {
          if (show_overwrite) {
            QXTOG('t', 0, R"( [%t. Overwriting ENDSOL value=%r)",
                  R"(\n            with Shock value=%r.])", R"(\x)", text, " ", " ", 0, 0, solval,
                  shval, st);
            if (st.failed()) return (PERET(kMe), false);
          }
          solval_at = shval;
        }
        return true;
      };
      // Without debug lines, the overwrite or the Newton variable, a
      // component is taken in full only when it fails its test.
      const bool plain = !show_each && !end && !newton_variable;
      float most = largest;  // the largest error, kept in a register here
      for (int32_t j = 1; tested && j <= ncp[k]; ++j) {
        J += use_of[j - 1];
        const bool shocked = sh_of[j - 1] != 0;
        if (!shocked && ex_of[j - 1] == 0) continue;
        const int64_t component = L + j;
        if (plain && component >= 1 && component <= components) {
          const float solval = solution[component - 1];
          if (shocked) {
            const float shval = J >= 1 && J <= static_cast<int32_t>(use_shock.size())
                                    ? use_shock[static_cast<std::size_t>(J - 1)]
                                    : 0.0f;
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
        largest = most;
        if (!full(j, shocked)) return;
        most = largest;
      }
      largest = most;
      // Each list holds entries only for variables it lists in part.
      if (orig_ex.counts[k] < ncp[k]) TE += orig_ex.counts[k];
      if (use_sh.counts[k] < ncp[k]) TU += use_sh.counts[k];
      if (orig_sh.counts[k] < ncp[k]) TO += orig_sh.counts[k];
    }
    if (status == 'c' || status == 'b') L += z1.NCP[static_cast<std::size_t>(v - 1)];
  }

  if (J != nshock) return fail_internal("E-SHKPOS/UseTShock problem", kMe, st);
  if (L != z5.MBNCOL) return fail_internal("E-SOLSKIP/TBCOL problem", kMe, st);
  if (TE != orig_ex.nlist) return fail_internal("E-OrigExLstSkip/TOrigExLst problem", kMe, st);
  if (TU != use_sh.nlist) return fail_internal("E-UseShLstSkip/UseTShLst problem", kMe, st);
  if (TO != orig_sh.nlist) return fail_internal("E-OrigShLstSkip/TOrigShLst problem", kMe, st);
  if (debg(192) != 0) {
    QXTOG('t', 0, "[%t. Maximum error SOLVAL/SHVAL from 1 is %r.]", R"(\x)", R"(\x)", kMe, " ",
          " ", 0, 0, largest, 0.0f, st);
    if (st.failed()) return PERET(kMe);
  }
  if (swapped) {
    ZXINC5_KVWDMSTSOL(mstsol_count, debg(123) != 0, st);
    if (st.failed()) return PERET(kMe);
  }
  if (check.count > count_at_entry) {
    QXTOG('t', 0, " [Information only. Found %i new fatal errors in routine %t.", R"(\x)", R"(\x)",
          kMe, " ", " ", check.count - count_at_entry, 0, 0.0f, 0.0f, st);
    if (!st.failed())
      QXTOG('t', 0, "   On this call, WhenCalled=%t, KMSTSL=%i.]", R"(\x)", R"(\x)", mode, " ",
            " ", kmstsl, 0, 0.0f, 0.0f, st);
    if (st.failed()) return PERET(kMe);
  }
  st.clear();
}

}  // namespace morvick
