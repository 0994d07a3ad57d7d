#include "simulation/complementarity_changes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/new_files.h"
#include "datafiles/real_writer.h"
#include "help/manual_refs.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/complementarity_states.h"
#include "simulation/run_records.h"
#include "tables/run_file_records.h"
#include "tables/set_expressions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kName = "KVCPSC";

bool known_action(std::string_view a) {
  const std::string_view w = sig(a);
  return w == "acc" || w == "end-step" || w == "end-subint" || w == "end" || w == "rep-states";
}

// The description of complementarity i (0-based) as the tables hold it.
struct Description {
  char type = ' ', lower_kind = ' ', upper_kind = ' ';
  std::string_view name;
  bool lo = false, up = false;
  float lower = 0.0f, upper = 0.0f;
  int32_t lower_cs = 0, upper_cs = 0;      // bound coefficients (kind "a")
  bool lower_is_var = false, upper_is_var = false;
  int32_t lower_var = 0, upper_var = 0;    // variable numbers of levels bounds
};

// Where each coefficient's values come from, and the picking of them.
class Values {
 public:
  Values(const ComplementarityCall& k) : k_(k) {}

  int64_t size_of(int32_t cs) const {
    const ArgumentTables& t = k_.coefficients;
    int64_t before = 0;
    for (int32_t c = 1; c < cs; ++c) before += t.vcnind[static_cast<std::size_t>(c - 1)];
    int64_t n = 1;
    for (int32_t a = 0; a < t.vcnind[static_cast<std::size_t>(cs - 1)]; ++a) {
      const int32_t set = t.vcstn[static_cast<std::size_t>(before + a)];
      n *= std::max(t.ssz[static_cast<std::size_t>(set - 1)], 0);
    }
    return n;
  }

  // The start (1-based) of the current or updated values of cs in the
  // caller's memories; in a generated program the values are copied there
  // first, one coefficient after another.
  bool start_of(int32_t cs, bool updated, int64_t& start, Status& st) {
    const int64_t n = size_of(cs);
    const int64_t dim = updated ? std::min<int64_t>(k_.DUCMEM, static_cast<int64_t>(k_.ucmem.size()))
                                : std::min<int64_t>(k_.DRCMEM, static_cast<int64_t>(k_.rcmem.size()));
    const std::string_view small = updated ? "E-DUCMEM too small" : "E-DRCMEM too small";
    if (kvbas1().generated_program) {
      int64_t& next = updated ? next_updated_ : next_current_;
      if (next + n - 1 > dim) {
        fail_internal(small, kName, st);
        return false;
      }
      std::array<int32_t, 1> none{};
      if (updated) KVUTV(cs, k_.DUCMEM, k_.ucmem, next, st);
      else KVCTRI(cs, k_.DRCMEM, k_.rcmem, next, 1, none, 1, st);
      if (trace_failed(st, kName)) return false;
      start = next;
      next += n;
      return true;
    }
    const std::span<const int64_t> at = updated ? k_.ucwkst : k_.cswkst;
    if (static_cast<std::size_t>(cs) > at.size() || at[static_cast<std::size_t>(cs - 1)] < 1 ||
        at[static_cast<std::size_t>(cs - 1)] + n - 1 > dim) {
      fail_internal(small, kName, st);
      return false;
    }
    start = at[static_cast<std::size_t>(cs - 1)];
    return true;
  }

  // Values of cs at the positions of map (identity when empty) into out.
  bool pick(int32_t cs, bool updated, std::span<const int32_t> map, std::span<float> out,
            Status& st) {
    int64_t start = 0;
    if (!start_of(cs, updated, start, st)) return false;
    const std::span<const float> mem = updated ? k_.ucmem : k_.rcmem;
    for (std::size_t j = 0; j < out.size(); ++j) {
      const int64_t m = map.empty() ? static_cast<int64_t>(j) + 1 : map[j];
      out[j] = mem[static_cast<std::size_t>(start + m - 2)];
    }
    return true;
  }

  // The extrapolated updated values of cs.
  bool pick_extrapolated(int32_t cs, std::span<const int32_t> map, std::span<float> out,
                         Status& st) {
    const ZXINC7& z = zxinc7();
    const int64_t n = size_of(cs);
    const int64_t dim = std::min<int64_t>(z.DUCMEMExtrap, static_cast<int64_t>(z.UCMEMExtrap.size()));
    if (static_cast<std::size_t>(cs) > k_.ucwkst.size() ||
        k_.ucwkst[static_cast<std::size_t>(cs - 1)] < 1 ||
        k_.ucwkst[static_cast<std::size_t>(cs - 1)] + n - 1 > dim) {
      fail_internal("E-DUCMEM too small", kName, st);
      return false;
    }
    const int64_t start = k_.ucwkst[static_cast<std::size_t>(cs - 1)];
    for (std::size_t j = 0; j < out.size(); ++j) {
      const int64_t m = map.empty() ? static_cast<int64_t>(j) + 1 : map[j];
      out[j] = z.UCMEMExtrap[static_cast<std::size_t>(start + m - 2)];
    }
    return true;
  }

 private:
  const ComplementarityCall& k_;
  int64_t next_current_ = 1;
  int64_t next_updated_ = 1;
};

// The rank of variable v among the condensed variables (0 when it is not
// one).
int32_t condensed_number(const ComplementarityCall& k, int32_t v) {
  if (v < 1 || v > k.numvc || k.vcstat[static_cast<std::size_t>(v - 1)] != 'c') return 0;
  return static_cast<int32_t>(std::count(k.vcstat.begin(), k.vcstat.begin() + v, 'c'));
}

// The bound of one side: kind "s" a constant text, "a" a coefficient.
bool decode_bound(const ComplementarityCall& k, const ZXCOMP& cp, std::size_t i, bool lower,
                  Description& d, Status& st) {
  const char kind = lower ? d.lower_kind : d.upper_kind;
  if (kind == 's') {
    bool valid = false;
    float value = 0.0f;
    QXCHTR(sig(cp.CPCHAR[i].substr(lower ? 23 : 43, 20)), valid, value, st);
    if (trace_failed(st, kName)) return false;
    if (!valid) {
      fail_internal(lower ? "E-Error converting LB to real" : "E-Error converting UB to real",
                    kName, st);
      return false;
    }
    (lower ? d.lower : d.upper) = value;
    return true;
  }
  if (kind != 'a') {
    fail_internal(std::string(lower ? "E-Unexpected CPLBT0 " : "E-Unexpected CPUBT0 ") + kind,
                  kName, st);
    return false;
  }
  const int32_t cs = cp.CPINT[i * 11 + (lower ? 4 : 5)];
  if (cs < 1 || cs > k.ncs) {
    fail_internal("E-Bound coefficient out of range", kName, st);
    return false;
  }
  const int32_t dif = k.csdif[static_cast<std::size_t>(cs - 1)];
  if (dif < 0) {
    fail_internal(lower ? "E-Unexpected CSDIF for lower bound" : "E-Unexpected CSDIF for upper bound",
                  kName, st);
    return false;
  }
  (lower ? d.lower_cs : d.upper_cs) = cs;
  (lower ? d.lower_is_var : d.upper_is_var) = dif >= 1;
  (lower ? d.lower_var : d.upper_var) = dif;
  return true;
}

// The object text of the element-order report.
std::string object_text(std::string_view what, std::string_view coefficient) {
  return std::string(what) + " \"" + std::string(sig(coefficient));
}

// The element-order report of an object whose positions are not increasing.
void element_order_error(std::string_view name, int32_t nsets, std::string_view object,
                         int32_t narg, Status& st) {
  QXTOG('t', 0, R"(\n \%\% Complementarity "%t".)", R"(\n  The Complementarity statement ranges over %i sets.)",
        R"(\n  The Complementarity %t" has %i arguments.)", sig(name), object, "", nsets, narg,
        0.0f, 0.0f, st);
  if (!st.failed())
    QXTOG('t', 0, " For at least one of these %i sets, the elements are not",
          R"(\n  in the same order as the elements of the\n  %t %t.)",
          R"(\n Unfortunately, this is not allowed.)",
          "corresponding argument of the Complementarity", object, "", nsets, 0, 0.0f, 0.0f, st);
  if (!st.failed()) QXMANREF_MANREFTT("qxd2.4.14", "[See section 4.14 of QXD-2.]", st);
  if (!st.failed())
    QXTO1(R"( [However, it should be easy for you to change the order\n%t)",
          "  of the elements in the relevant subset.]", 0, st);
  if (trace_failed(st, kName)) return;
  fail_traced("E-Element order problem for a Complementarity", kName, st);
}

// The positions of the complementarity's components in coefficient cs
// appended to the work array from base.
bool positions_in(const ComplementarityCall& k, int32_t cs, std::span<const int32_t> sets,
                  int64_t esize, std::span<int32_t> work, int32_t base, std::string_view name,
                  std::string_view object, Status& st) {
  static const TextArray no_elements(7, 12);
  int32_t added = 0;
  bool ok = false, increasing = false;
  CLCMPA(sig(k.csnam[static_cast<std::size_t>(cs - 1)]), static_cast<int32_t>(sets.size()), sets,
         no_elements, k.ncs, k.csnam, k.coefficients, k.mmcomp, "MMCOMP", base, work, added, false,
         TextArrayView{}, ok, increasing, st);
  if (trace_failed(st, kName)) return false;
  if (added != esize) {
    fail_internal("E-NCOMP/ESIZE problem", kName, st);
    return false;
  }
  if (!ok) {
    fail_internal("E-ARGOK problem", kName, st);
    return false;
  }
  if (!increasing) {
    element_order_error(name, static_cast<int32_t>(sets.size()), object,
                        k.coefficients.vcnind[static_cast<std::size_t>(cs - 1)], st);
    return false;
  }
  return true;
}

// The three closure checks at the end of step 1; false when one fails.
bool closure_checks(const ComplementarityCall& k, std::string_view name, int32_t var,
                    int32_t exp, int32_t dummy, std::span<const int32_t> map, int64_t esize,
                    Status& st) {
  const auto flag = [&](const std::string& f, int32_t cv, int64_t comp) {
    return f[static_cast<std::size_t>(k.before[static_cast<std::size_t>(cv - 1)] + comp - 1)];
  };
  const auto vname = [&](int32_t cv) {
    // The name of the cv-th condensed variable.
    int32_t seen = 0;
    for (int32_t v = 0; v < k.numvc; ++v)
      if (k.vcstat[static_cast<std::size_t>(v)] == 'c' && ++seen == cv)
        return sig(k.vcnam[static_cast<std::size_t>(v)]);
    return std::string_view();
  };
  int32_t var_exo = 0, exp_exo = 0, dummy_shocked = 0;
  for (int64_t j = 0; j < esize; ++j) {
    if (flag(*k.xflags, var, map[static_cast<std::size_t>(j)]) != 'n') ++var_exo;
    if (flag(*k.xflags, exp, j + 1) != 'n') ++exp_exo;
    if (flag(*k.shflags, dummy, j + 1) == 'y') ++dummy_shocked;
  }
  const std::string_view head = R"(\n \%\% Complementarity %t. All components of the)";
  if (var_exo > 0) {
    QXTOG('t', 0, head, R"(\n  variable %t relevant to this complementarity must be %t.)",
          R"(\n However, %i such components are exogenous.)", sig(name), vname(var), "endogenous",
          var_exo, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
  }
  if (exp_exo > 0) {
    QXTOG('t', 0, head, R"(\n  complementarity expression variable %t must be %t.)",
          R"(\n However, %i components are exogenous.)", sig(name), vname(exp), "endogenous",
          exp_exo, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
  }
  if (dummy_shocked > 0) {
    QXTOG('t', 0, R"(\n \%\% Complementarity %t. No components of the)",
          R"(\n  complementarity dummy variable %t can be %t.)",
          R"(\n However, %i components are shocked.)", sig(name), vname(dummy), "shocked",
          dummy_shocked, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, kName)) return false;
  }
  if (var_exo + exp_exo + dummy_shocked == 0) return true;
  fail_traced("E-Problem with closure/shocks and complementarities", kName, st);
  return false;
}

// The CPINFO array of complementarity i (1-based) on the SLC file.
bool write_cpinfo(const ComplementarityCall& k, int32_t i, const Description& d,
                  std::span<const int32_t> sets, std::span<const float> starr, Status& st) {
  if (sets.size() >= 7) {
    fail_internal("E-ACDIM=7 so cannot write CPINFO to SLC file", kName, st);
    return false;
  }
  if (!k.cpinfo) return true;
  const std::vector<std::string_view> elements = cpinfo_elements(d.type, debg(181) != 0);
  const ArgumentTables& t = k.coefficients;
  const std::size_t nd = sets.size() + 1;
  TextArray set_names(7, 12);
  std::string stelst(7, 'k');
  Extents7 elad{}, dims{1, 1, 1, 1, 1, 1, 1};
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1}, none{};
  int64_t total = static_cast<int64_t>(elements.size());
  for (const int32_t s : sets) total += std::max(t.ssz[static_cast<std::size_t>(s - 1)], 0);
  TextArray xstel(static_cast<std::size_t>(std::max<int64_t>(total, 1)), 12);
  int32_t next = 1;
  for (std::size_t j = 0; j < nd; ++j) {
    const bool extra = j + 1 == nd;
    const int32_t set = extra ? 0 : sets[j];
    const int32_t size = extra ? static_cast<int32_t>(elements.size())
                               : t.ssz[static_cast<std::size_t>(set - 1)];
    set_names.assign(j, extra ? std::string_view("$CPINFO")
                              : sig(t.set_names[static_cast<std::size_t>(set - 1)]));
    if (!extra && static_cast<std::size_t>(set) <= t.stelst.size())
      stelst[j] = t.stelst[static_cast<std::size_t>(set - 1)];
    dims[j] = size;
    elad[j] = next;
    for (int32_t e = 0; e < size; ++e) {
      std::string_view name;
      if (extra) {
        name = elements[static_cast<std::size_t>(e)];
      } else {
        const int64_t at = int64_t{t.elad[static_cast<std::size_t>(set - 1)]} + e - 1;
        if (at >= 0 && static_cast<std::size_t>(at) < t.stel.size())
          name = t.stel[static_cast<std::size_t>(at)];
      }
      xstel.assign(static_cast<std::size_t>(next - 1 + e), name);
    }
    next += size;
  }
  char header[8];
  std::snprintf(header, sizeof header, "C%03d", static_cast<int>(i % 1000));
  std::string long_name = "Complementarity " + std::string(d.name);
  long_name.resize(70, ' ');
  std::string coefficient(d.name.substr(0, 12));
  PUT7RE(kvslc1().unit, std::string_view(header, 4), starr, dims, ones, dims, true, true,
         static_cast<int32_t>(nd), coefficient, true, set_names, stelst, none, elad,
         static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), xstel, long_name, false, st);
  return !trace_failed(st, kName);
}

// After the last complementarity of "end" and "end-subint": what the errors
// found mean for the run.
void act_on_errors(const ComplementarityCall& k, Status& st) {
  if (k.may_shrink) {
    if (k.accepted != nullptr) *k.accepted = false;
    QXTO1(R"(\n [Because of errors reported earlier, %t.]\n)", "will reduce subinterval length", 0,
          st);
    trace_failed(st, kName);
    return;
  }
  if (k.approx_done) {
    const std::string_view with = "    with the accurate complementarity simulation";
    if (cplog6()) {
      QXTO1(R"(\n \%\% Stopping because of errors reported earlier\n%t.)", with, 0, st);
      if (!st.failed() && kvlg1(21))
        QXTO(R"(\n  [Keeping Solution file to help you anlayse the problem.])", st);
      if (trace_failed(st, kName)) return;
      return fail_traced("E-Problem with accurate simulation", kName, st);
    }
    QXTO1(R"(\n \%\%WARNING. Not stopping despite errors noted earlier\n%t.)", with, 0, st);
    if (trace_failed(st, kName)) return;
    QXWRN("in", 1);
    st.set("W-Problem with accurate simulation");
    return;
  }
  const std::string_view statement = R"("complementarity do_approx_run = no ;")";
  const std::string_view then = "from your Command file and then rerun the simulation.";
  if (cplog6()) {
    QXTO2(R"(\n \%\% Stopping because of state changes reported earlier.)",
          R"(\n \%\% You should remove the statement\n   %t\n    %t)", statement, then, 0, 0, st);
    if (trace_failed(st, kName)) return;
    return fail_traced("E-Need to do approx and accurate runs", kName, st);
  }
  QXTO2(R"(\n\%\%WARNING Not stopping despite state changes noted earlier)",
        R"(\n \%\% Maybe you should remove the statement\n   %t\n    %t)", statement, then, 0, 0,
        st);
  if (trace_failed(st, kName)) return;
  QXWRN("in", 1);
  st.set("W-Need to do approx and accurate runs");
}

// "acc": the accurate run's lists from its flags, its shocks after "SHCI".
void lists_and_shocks(const ComplementarityCall& k, int32_t mmrlr, Status& st) {
  SSCTL('x', 1, *k.xflags, k.ncvc, k.cvcncp, 0, k.excmp, k.mmlist, "MMLIST", 0, k.exlst,
        *k.nexlst, st);
  if (trace_failed(st, kName)) return;
  SSCTL('n', 1, *k.xflags, k.ncvc, k.cvcncp, 0, k.endcmp, k.mmlist, "MMLIST", 0, k.endlst,
        *k.nendlst, st);
  if (trace_failed(st, kName)) return;
  SSCTL('y', 1, *k.shflags, k.ncvc, k.cvcncp, 0, k.shcomp, k.mmlist, "MMLIST", 0, k.shlst,
        *k.nshlst, st);
  if (trace_failed(st, kName)) return;
  QXREW(k.swk_unit, st);
  if (trace_failed(st, kName)) return;
  std::string work(4, ' ');
  POSFIL(k.swk_unit, "SHCI", work, st);
  if (trace_failed(st, kName)) return;
  // The sequential write ends the file here: "SHCI" is its last group.
  WR1R1B(k.swk_unit, k.mmshk, k.shocks, 1, *k.nshock, mmrlr, "    ", st);
  trace_failed(st, kName);
}

}  // namespace

void KVCPSC(const ComplementarityCall& k, Status& st) {
  if (!known_action(k.action)) return fail_internal("E-Unexpected ACTION", kName, st);
  const std::string_view action = sig(k.action);
  const bool acc = action == "acc", end_step = action == "end-step";
  const bool end_subint = action == "end-subint", end = action == "end";
  const bool rep = action == "rep-states";
  int32_t mmrlr = 0;
  QXBNF1("mmrlr", mmrlr, st);
  if (trace_failed(st, kName)) return;

  ZXCOMP& cp = zxcomp();
  const auto ncomp = static_cast<std::size_t>(std::max(cp.NUMCP, 0));
  if (cp.CPINT.size() < ncomp * 11 || cp.CPCHAR.size() < ncomp || cp.CPCHAR.width() < 63 ||
      cp.CPEACTOL.size() < ncomp || cp.CPBACTOL.size() < ncomp)
    return fail_internal("E-Complementarity tables shorter than NUMCP", kName, st);
  const auto nvc = static_cast<std::size_t>(std::max(k.numvc, 0));
  const auto ncv = static_cast<std::size_t>(std::max(k.ncvc, 0));
  if (k.vcstat.size() < nvc || k.ncp.size() < nvc || k.vctp.size() < nvc ||
      k.vcnam.size() < nvc || k.cvcncp.size() < ncv || k.before.size() < ncv ||
      k.excmp.size() < ncv || k.endcmp.size() < ncv || k.shcomp.size() < ncv ||
      k.csdif.size() < static_cast<std::size_t>(std::max(k.ncs, 0)) || k.xflags == nullptr ||
      k.shflags == nullptr || k.nshock == nullptr || k.nexlst == nullptr ||
      k.nendlst == nullptr || k.nshlst == nullptr)
    return fail_internal("E-Model tables shorter than their counts", kName, st);
  if (static_cast<int64_t>(k.xflags->size()) < k.ncomp_total ||
      static_cast<int64_t>(k.shflags->size()) < k.ncomp_total)
    return fail_internal("E-Flag arrays shorter than the components", kName, st);

  {
    // Every coefficient's argument sets must be sets of the tables.
    const ArgumentTables& t = k.coefficients;
    if (t.vcnind.size() < static_cast<std::size_t>(std::max(k.ncs, 0)) ||
        k.csnam.size() < static_cast<std::size_t>(std::max(k.ncs, 0)))
      return fail_internal("E-Model tables shorter than their counts", kName, st);
    std::size_t args = 0;
    for (int32_t c = 0; c < k.ncs; ++c) {
      const int32_t a = t.vcnind[static_cast<std::size_t>(c)];
      if (a < 0 || a > 7) return fail_internal("E-Unexpected CSNIND value", kName, st);
      args += static_cast<std::size_t>(a);
    }
    if (args > t.vcstn.size()) return fail_internal("E-Model tables shorter than their counts", kName, st);
    for (std::size_t j = 0; j < args; ++j)
      if (t.vcstn[j] < 1 || static_cast<std::size_t>(t.vcstn[j]) > t.ssz.size() ||
          t.vcstn[j] > t.nsets)
        return fail_internal("E-Unexpected argument set", kName, st);
  }

  std::vector<int32_t> cmpwk1;
  try {
    cmpwk1.assign(static_cast<std::size_t>(std::max(k.mmcomp, 0)), 0);
  } catch (const std::bad_alloc&) {
    return report_no_memory(kName, st);
  }

  if (acc || (end_step && k.step == 1)) {
    SSLTC('x', 'n', k.excmp, k.exlst, k.cvcncp, k.ncomp_total, k.ncvc, 1, *k.xflags, st);
    if (trace_failed(st, kName)) return;
    SSLTC('y', 'n', k.shcomp, k.shlst, k.cvcncp, k.ncomp_total, k.ncvc, 1, *k.shflags, st);
    if (trace_failed(st, kName)) return;
  }

  // One state letter per component of every complementarity, for the run.
  if (cp.CPCST.empty()) {
    int64_t total = 0;
    for (std::size_t i = 0; i < ncomp; ++i) {
      const int32_t v = cp.CPINT[i * 11 + 3];
      if (v < 1 || v > k.numvc) return fail_internal("E-Unexpected CPINT(4) value", kName, st);
      total += k.ncp[static_cast<std::size_t>(v - 1)];
    }
    try {
      cp.CPCST.assign(static_cast<std::size_t>(total), ' ');
    } catch (const std::bad_alloc&) {
      return report_no_memory(kName, st);
    }
  }

  ComplementarityStateRecord& rec = complementarity_states();
  rec.summary = false;
  // KVCPS1 clears it again at complementarity 1; without complementarities
  // nothing found in an earlier call may count.
  if (end || end_subint) rec.errors = false;
  if (end_subint) {
    if (k.subintervals > 1 || k.may_shrink) {
      rec.summary = true;
      QXTO1(R"(\n Summary of state changes after accurate\n%s:\n)", "   run for this subinterval",
            0, st);
    }
  } else if (end) {
    QXTO(R"(\n Summary of state changes over whole simulation:\n)", st);
  } else if (rep) {
    QXTO2(R"(\n In order to analyse this singularity problem, you may need)",
          R"(\n  to know the effective closure.)", "", "", 0, 0, st);
    if (!st.failed())
      QXTO2(" Because complementarity state changes affect this, below",
            R"(\n  we list the pre-step states for all complementarities.\n)", "", "", 0, 0, st);
  }
  if (trace_failed(st, kName)) return;

  Values values(k);
  int64_t cpcst_offset = 0;
  for (std::size_t i = 0; i < ncomp; ++i) {
    const std::string_view text = cp.CPCHAR[i];
    Description d;
    d.type = text[0];
    d.lower_kind = text[1];
    d.upper_kind = text[2];
    d.name = text.substr(3, 20);
    d.lo = d.type == 'L' || d.type == 'B';
    d.up = d.type == 'U' || d.type == 'B';
    if (!d.lo && !d.up)
      return fail_internal(std::string("E-Unexpected bound type ") + d.type, kName, st);
    if (acc || end || end_subint) {
      QXTO1(" [Processing complementarity %t.]", sig(d.name), 0, st);
      if (trace_failed(st, kName)) return;
    }
    if (d.lo && !decode_bound(k, cp, i, true, d, st)) return;
    if (d.up && !decode_bound(k, cp, i, false, d, st)) return;

    const auto word = [&](int w) { return cp.CPINT[i * 11 + static_cast<std::size_t>(w - 1)]; };
    const int32_t var = word(3), exp = word(4), dummy = word(7);
    const auto status_of = [&](int32_t v) {
      return v >= 1 && v <= k.numvc ? k.vcstat[static_cast<std::size_t>(v - 1)] : ' ';
    };
    bool condensed = status_of(var) == 'c' && status_of(exp) == 'c' && status_of(dummy) == 'c';
    if (d.lo && d.lower_is_var) {
      condensed = condensed && (status_of(d.lower_var) == 'c' || status_of(d.lower_var) == 'b') &&
                  status_of(word(9)) == 'c';
    }
    if (d.up && d.upper_is_var) {
      condensed = condensed && (status_of(d.upper_var) == 'c' || status_of(d.upper_var) == 'b') &&
                  status_of(word(11)) == 'c';
    }
    if (!condensed) {
      QXTO1(R"(\n A variable associated with a complementarity is \n%t)",
            "    not in the condensed system.", 0, st);
      if (trace_failed(st, kName)) return;
      return fail_internal("E-Var assoc with complementarity not in condensed", kName, st);
    }
    const int32_t cs_var = word(1), cs_exp = word(2);
    if (cs_var < 1 || cs_var > k.ncs || cs_exp < 1 || cs_exp > k.ncs)
      return fail_internal("E-Complementarity coefficient out of range", kName, st);
    const ArgumentTables& t = k.coefficients;
    const int32_t narg = t.vcnind[static_cast<std::size_t>(cs_exp - 1)];
    if (t.vcnind[static_cast<std::size_t>(cs_var - 1)] != narg)
      return fail_internal("E-ADCIM problem", kName, st);

    // The complementarity's sets: those of the expression coefficient.
    int64_t before = 0;
    for (int32_t c = 1; c < cs_exp; ++c) before += t.vcnind[static_cast<std::size_t>(c - 1)];
    const std::span<const int32_t> sets = t.vcstn.subspan(static_cast<std::size_t>(before),
                                                          static_cast<std::size_t>(narg));
    ComplementarityStep c;
    int64_t esize = 1;
    for (int32_t a = 0; a < narg && a < 7; ++a) {
      c.sizes[static_cast<std::size_t>(a)] = t.ssz[static_cast<std::size_t>(sets[static_cast<std::size_t>(a)] - 1)];
      esize *= std::max(c.sizes[static_cast<std::size_t>(a)], 0);
    }
    const auto n = static_cast<std::size_t>(esize);

    // Positions: the variable's, then each bound coefficient's.
    int32_t base = 0;
    if (!positions_in(k, cs_var, sets, esize, cmpwk1, base, d.name,
                      object_text("Variable", k.csnam[static_cast<std::size_t>(cs_var - 1)]), st))
      return;
    const std::span<const int32_t> map(cmpwk1.data(), n);
    base += static_cast<int32_t>(esize);
    std::span<const int32_t> lower_map, upper_map;
    if (d.lo && d.lower_kind == 'a') {
      if (!positions_in(k, d.lower_cs, sets, esize, cmpwk1, base, d.name,
                        object_text("Lower Bound", k.csnam[static_cast<std::size_t>(d.lower_cs - 1)]), st))
        return;
      lower_map = std::span<const int32_t>(cmpwk1.data() + base, n);
      base += static_cast<int32_t>(esize);
    }
    if (d.up && d.upper_kind == 'a') {
      if (!positions_in(k, d.upper_cs, sets, esize, cmpwk1, base, d.name,
                        object_text("Upper Bound", k.csnam[static_cast<std::size_t>(d.upper_cs - 1)]), st))
        return;
      upper_map = std::span<const int32_t>(cmpwk1.data() + base, n);
    }

    // The gathered values: X0, E0, X1, E1, L0, L1, U0, U1.
    std::vector<float> rcmemx;
    try {
      rcmemx.assign(n * 8, 0.0f);
    } catch (const std::bad_alloc&) {
      return report_no_memory(kName, st);
    }
    const auto section = [&](int s) { return std::span<float>(rcmemx.data() + n * static_cast<std::size_t>(s), n); };
    const LevelsTables levels{k.csdif, k.numvc, k.vcstat, k.ncp, k.vclev};
    // A levels variable's coefficient before and after the stretch.
    const auto gather_levels = [&](int32_t cs, std::span<const int32_t> at, int pre_s, int post_s) {
      if (end_step || rep) {
        if (!values.pick(cs, false, at, section(pre_s), st)) return false;
      } else {
        KVCPLV(cs, !at.empty(), static_cast<int32_t>(esize), k.levels,
               static_cast<int64_t>(rcmemx.size()), rcmemx, static_cast<int64_t>(n) * pre_s,
               levels, at, st);
        if (trace_failed(st, kName)) return false;
      }
      if (rep) return true;
      if (end_step || acc) return values.pick(cs, true, at, section(post_s), st);
      return values.pick_extrapolated(cs, at, section(post_s), st);
    };
    if (!gather_levels(cs_var, map, 0, 2)) return;
    if (!gather_levels(cs_exp, {}, 1, 3)) return;
    for (const bool lower : {true, false}) {
      if (lower ? !d.lo : !d.up) continue;
      const int pre_s = lower ? 4 : 6, post_s = pre_s + 1;
      const char kind = lower ? d.lower_kind : d.upper_kind;
      if (kind == 's') {
        const float v = lower ? d.lower : d.upper;
        std::fill(section(pre_s).begin(), section(pre_s).end(), v);
        std::fill(section(post_s).begin(), section(post_s).end(), v);
        continue;
      }
      const int32_t cs = lower ? d.lower_cs : d.upper_cs;
      const std::span<const int32_t> at = lower ? lower_map : upper_map;
      if (lower ? d.lower_is_var : d.upper_is_var) {
        if (!gather_levels(cs, at, pre_s, post_s)) return;
      } else {
        if (!values.pick(cs, false, at, section(pre_s), st)) return;
        std::copy(section(pre_s).begin(), section(pre_s).end(), section(post_s).begin());
      }
    }

    const int32_t cvar = condensed_number(k, var), cexp = condensed_number(k, exp);
    const int32_t cdummy = condensed_number(k, dummy);
    if (end_step && k.step == 1 && !closure_checks(k, d.name, cvar, cexp, cdummy, map, esize, st))
      return;

    c.action = action;
    c.name = d.name;
    c.i = static_cast<int32_t>(i) + 1;
    c.ncomp = static_cast<int32_t>(ncomp);
    c.bound_type = d.type;
    c.lower_is_var = d.lo && d.lower_is_var;
    c.upper_is_var = d.up && d.upper_is_var;
    c.lower_var = c.lower_is_var ? condensed_number(k, d.lower_var) : 0;
    c.upper_var = c.upper_is_var ? condensed_number(k, d.upper_var) : 0;
    c.lower_diff = c.lower_is_var ? condensed_number(k, word(9)) : 0;
    c.upper_diff = c.upper_is_var ? condensed_number(k, word(11)) : 0;
    c.x0 = section(0);
    c.e0 = section(1);
    c.x1 = section(2);
    c.e1 = section(3);
    c.l0 = section(4);
    c.l1 = section(5);
    c.u0 = section(6);
    c.u1 = section(7);
    c.var = cvar;
    c.exp = cexp;
    c.dummy = cdummy;
    c.var_number = var;
    c.var_name = k.vcnam[static_cast<std::size_t>(var - 1)];
    c.var_type = k.vctp[static_cast<std::size_t>(var - 1)];
    c.exp_type = k.vctp[static_cast<std::size_t>(exp - 1)];
    c.target = 0.0f;
    c.map = map;
    c.lower_map = lower_map;
    c.upper_map = upper_map;
    c.step = k.step;
    c.states_may_change = k.states_may_change;
    c.eactol = cp.CPEACTOL[i];
    c.bactol = cp.CPBACTOL[i];

    std::vector<float> starr;
    if (end) {
      try {
        starr.assign(n * (d.lo && d.up ? 10 : 8), 0.0f);
      } catch (const std::bad_alloc&) {
        return report_no_memory(kName, st);
      }
    }
    ComplementarityClosure cl;
    cl.ncvc = k.ncvc;
    cl.cvcncp = k.cvcncp;
    cl.before = k.before;
    cl.excmp = k.excmp;
    cl.endcmp = k.endcmp;
    cl.shcomp = k.shcomp;
    cl.xflags = std::span<char>(k.xflags->data(), k.xflags->size());
    cl.shflags = std::span<char>(k.shflags->data(), k.shflags->size());
    cl.mmshk = k.mmshk;
    cl.nshock = *k.nshock;
    cl.shocks = k.shocks;
    cl.cpcst = std::span<char>(cp.CPCST.data(), cp.CPCST.size());
    cl.cpcst_offset = cpcst_offset;
    cl.starr = starr;
    const ElementTextTables et{k.numvc, k.vcnam, k.vcnind, k.vcstn, t.stelst, t.ssz, t.elad, t.stel};
    KVCPS1(c, cl, et, st);
    *k.nshock = cl.nshock;
    if (trace_failed(st, kName)) return;
    cpcst_offset += esize;

    if (end && !write_cpinfo(k, c.i, d, sets, starr, st)) return;
  }

  if (end && k.cpinfo) {
    KVSLC1& slc = kvslc1();
    if (!kvslc2().discard) {
      QXFNRP("SLC file", slc.unit, st);
      if (trace_failed(st, kName)) return;
      CLNWHF(slc.unit, "keep", st);
      if (trace_failed(st, kName)) return;
      slc.complete = true;
    } else {
      QXTO("Closing and deleting new SLC file", st);
      if (trace_failed(st, kName)) return;
      CLSEQ(slc.unit, "delete", st);
      if (trace_failed(st, kName)) return;
    }
    slc.open = false;
  }
  if ((end || end_subint) && rec.errors) {
    act_on_errors(k, st);
    if (st.failed()) return;
  }
  if (acc) {
    lists_and_shocks(k, mmrlr, st);
    if (st.failed()) return;
  }
  if (rep) {
    QXTO2(R"(\n End of pre-step state information which you may need)",
          R"(\n  in order to analyse this singularity problem.)", "", "", 0, 0, st);
    if (!st.failed()) QXTO(R"(\n ** Earlier fatal error because LHS matrix is singular.)", st);
    if (!st.failed())
      QXTO2(R"( Search the LOG file from the top looking for "singular" in)",
            R"(\n  order to find the start of this very %t. **\n)", "long error message", "", 0, 0,
            st);
    trace_failed(st, kName);
  }
}

}  // namespace morvick
