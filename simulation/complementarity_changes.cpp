/*
 * Works out, for one action of a simulation, how the states of the complementarities held in the
 * shared tables change, and passes on what that means for the run. KVCPSC accepts one of five
 * actions and runs a ComplementarityChanges object, which checks the tables first because later
 * steps index them unchecked. Each complementarity is then described, matched to positions in the
 * coefficients, given its before and after values and handed to KVCPS1. The flags, the shock
 * count, the state letters and the error record are shared by the complementarities, so they are
 * treated strictly in table order. Closing the SLC file, acting on errors and writing lists
 * follow.
 */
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
  // The defaults stand for a side that is absent: decode_bound runs just for the sides the type
  // calls for, so an unused side keeps kind data from the table but coefficient 0, variable 0 and
  // value 0. The name is a view into CPCHAR, so that table must not be reallocated while a
  // Description is in use.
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

  // The number of values of cs is the product of its argument set sizes. Argument sets are packed
  // one coefficient after another, so the counts of the earlier coefficients give the offset: with
  // counts 2, 1 and cs = 2, before is 2 and the set is vcstn[2]. A coefficient without arguments
  // has size 1; an empty set makes the size 0.
  int64_t size_of(int32_t cs) const {
    const ArgumentTables& t = k_.coefficients;
    int64_t before = 0;
    for (int32_t c = 1; c < cs; ++c) before += t.vcnind[static_cast<std::size_t>(c - 1)];
    int64_t n = 1;
    for (int32_t a = 0; a < t.vcnind[static_cast<std::size_t>(cs - 1)]; ++a) {
      const int32_t set = t.vcstn[static_cast<std::size_t>(before + a)];
      n *= std::max(t.sets.size(set), 0);
    }
    return n;
  }

  // The start (1-based) of the current or updated values of cs in the
  // caller's memories; in a generated program the values are copied there
  // first, one coefficient after another.
  bool start_of(int32_t cs, bool updated, int64_t& start, Status& st) {
    // The usable length is the smaller of the declared dimension and the real span, so neither can
    // be overrun. The block's last value is at start + n - 1: with start 5 and n 3 it is 7, which
    // must not exceed dim.
    const int64_t n = size_of(cs);
    const int64_t dim = updated ? std::min<int64_t>(k_.DUCMEM, static_cast<int64_t>(k_.ucmem.size()))
                                : std::min<int64_t>(k_.DRCMEM, static_cast<int64_t>(k_.rcmem.size()));
    const std::string_view small = updated ? "E-DUCMEM too small" : "E-DRCMEM too small";
    if (kvbas1().generated_program) {
      // The two counters live as long as the Values object, that is for the whole call, and are
      // not reset between complementarities. A coefficient asked for twice is copied twice and
      // takes its space twice, so the memories must hold the sum over the requests.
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
    // A start below 1 is refused like one that is too high, since pick subtracts from it to form
    // an index. The test on the length of the start table must come first, as the others read
    // entry cs - 1.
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
      // Both the start and the map entries count from 1, hence the 2 taken off below. With start 5
      // and m = 3 the value read is mem[6], the seventh of the memory. The length of out decides
      // how many values are taken, so a map that is not empty needs at least that many entries.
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
    // The extrapolated values share the layout of the updated ones, so the starts come from
    // ucwkst, but the limit is that of the extrapolated memory.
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
  // Counts the 'c' marks up to and including v. With statuses c b c c, variable 3 gives 2 and
  // variable 2 gives 0. Callers use the result as an index from 1 into the per-variable tables of
  // the condensed system, so a 0 must be excluded before such a use.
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
    // The lower bound's text fills characters 23 to 42 of the CPCHAR entry and the upper bound's
    // 43 to 62, counted from 0. A failed status and a text that is not a number are reported
    // separately, so both results need testing.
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
  // Words 5 and 6 of the eleven hold the lower and upper bound coefficients. The range test has to
  // precede the look-up in csdif, which is indexed by cs - 1.
  const int32_t cs = cp.CPINT[i * 11 + (lower ? 4 : 5)];
  if (cs < 1 || cs > k.ncs) {
    fail_internal("E-Bound coefficient out of range", kName, st);
    return false;
  }
  // A value of 1 or more is the number of the variable whose levels the coefficient holds; 0 marks
  // a coefficient that does not change, so gather_bound later uses the same values before and
  // after. With dif = 12 the bound is variable 12.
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
  // Each further message is printed only while the status is still good, so a failed write ends
  // the report and is the failure passed on. Otherwise the function finishes by setting the fatal
  // element-order error itself.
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
  // An empty element text for each of the seven possible arguments: the positions are asked for by
  // whole sets. It is static because nothing here alters it, so one copy serves the calls.
  static const TextArray no_elements(7, 12);
  int32_t added = 0;
  bool ok = false, increasing = false;
  CLCMPA(sig(k.csnam[static_cast<std::size_t>(cs - 1)]), static_cast<int32_t>(sets.size()), sets,
         no_elements, k.ncs, k.csnam, k.coefficients, k.mmcomp, "MMCOMP", base, work, added, false,
         TextArrayView{}, ok, increasing, st);
  if (trace_failed(st, kName)) return false;
  // One position per component is required: for sets of sizes 3 and 2, added must be 6. The count
  // is tested before the flags, and order last, because an order problem is the user's to mend and
  // gets its own explanation, while the first two are internal errors.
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

// The three closure checks at the end of the first step of the solution;
// false when one fails.
bool closure_checks(const ComplementarityCall& k, std::string_view name, int32_t var,
                    int32_t exp, int32_t dummy, std::span<const int32_t> map, int64_t esize,
                    Status& st) {
  // before holds the number of components ahead of variable cv in the flag string, and comp counts
  // from 1. With 10 components ahead, component 3 has its flag at index 12. cv must be at least 1,
  // which all_condensed has ensured for the three variables passed in.
  const auto flag = [&](const std::string& f, int32_t cv, int64_t comp) {
    return f[static_cast<std::size_t>(k.before[static_cast<std::size_t>(cv - 1)] + comp - 1)];
  };
  // The inverse of condensed_number: with statuses c b c, number 2 leads back to the third
  // variable. The result is empty when there are fewer than cv condensed variables.
  const auto vname = [&](int32_t cv) {
    // The name of the cv-th condensed variable.
    int32_t seen = 0;
    for (int32_t v = 0; v < k.numvc; ++v)
      if (k.vcstat[static_cast<std::size_t>(v)] == 'c' && ++seen == cv)
        return sig(k.vcnam[static_cast<std::size_t>(v)]);
    return std::string_view();
  };
  int32_t var_exo = 0, exp_exo = 0, dummy_shocked = 0;
  // The variable may range over more components than the complementarity, so its flags are reached
  // through map. The expression and dummy variables are read in the complementarity's own order,
  // hence j + 1. For exogeneity anything other than 'n' counts.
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
  // The three kinds of problem have each been printed by now, so the user sees them together
  // before the single fatal error ends the call.
  if (var_exo + exp_exo + dummy_shocked == 0) return true;
  fail_traced("E-Problem with closure/shocks and complementarities", kName, st);
  return false;
}

// The CPINFO array of complementarity i (1-based) on the SLC file.
bool write_cpinfo(const ComplementarityCall& k, int32_t i, const Description& d,
                  std::span<const int32_t> sets, std::span<const float> starr, Status& st) {
  // The array has one dimension per set plus one for the kinds of information, and Extents7 holds
  // seven, so six sets are the most that fit.
  if (sets.size() >= 7) {
    fail_internal("E-ACDIM=7 so cannot write CPINFO to SLC file", kName, st);
    return false;
  }
  if (!k.cpinfo) return true;
  // The length of this list becomes the last extent of the array, while find_states sizes starr on
  // its own: 10 values per component with two bounds, otherwise 8. A change to one needs the
  // matching change to the other.
  const std::vector<std::string_view> elements = cpinfo_elements(d.type, debg(181) != 0);
  const ArgumentTables& t = k.coefficients;
  const std::size_t nd = sets.size() + 1;
  TextArray set_names(7, 12);
  std::string stelst(7, 'k');
  Extents7 elad{}, dims{1, 1, 1, 1, 1, 1, 1};
  const Extents7 ones{1, 1, 1, 1, 1, 1, 1}, none{};
  int64_t total = static_cast<int64_t>(elements.size());
  for (const int32_t s : sets) total += std::max(t.sets.size(s), 0);
  TextArray xstel(static_cast<std::size_t>(std::max<int64_t>(total, 1)), 12);
  // Element names of the dimensions are stored end to end in xstel, and elad records where each
  // dimension begins, counted from 1. For sets of sizes 3 and 2 followed by 8 information names,
  // elad starts 1, 4, 6 and total is 13.
  int32_t next = 1;
  for (std::size_t j = 0; j < nd; ++j) {
    const bool extra = j + 1 == nd;
    const int32_t set = extra ? 0 : sets[j];
    const int32_t size = extra ? static_cast<int32_t>(elements.size())
                               : t.sets.size(set);
    set_names.assign(j, extra ? std::string_view("$CPINFO") : sig(t.sets.name(set)));
    // A set beyond the end of the status table keeps the 'k' given to stelst at the start, as does
    // the added last dimension.
    if (!extra && static_cast<std::size_t>(set) <= t.sets.element_status.size())
      stelst[j] = t.sets.status(set);
    dims[j] = size;
    elad[j] = next;
    for (int32_t e = 0; e < size; ++e) {
      std::string_view name;
      if (extra) {
        name = elements[static_cast<std::size_t>(e)];
      } else {
        name = t.sets.element_at(t.sets.position(set, e + 1));
      }
      xstel.assign(static_cast<std::size_t>(next - 1 + e), name);
    }
    next += size;
  }
  char header[8];
  // The number is padded to three digits, so complementarity 7 gets header C007. The remainder
  // keeps the name to the four characters passed to PUT7RE.
  std::snprintf(header, sizeof header, "C%03d", static_cast<int>(i % 1000));
  std::string long_name = "Complementarity " + std::string(d.name);
  long_name.resize(70, ' ');
  std::string coefficient(d.name.substr(0, 12));
  PUT7RE(kvslc1().unit, std::string_view(header, 4), starr, dims, ones, dims, true, true,
         static_cast<int32_t>(nd), coefficient, true, set_names, stelst, none, elad,
         sat32(total), xstel, long_name, false, st);
  return !trace_failed(st, kName);
}

// After the last complementarity of "end" and "end-subint": what the errors
// found mean for the run.
void act_on_errors(const ComplementarityCall& k, Status& st) {
  // The order of the cases matters. When the subinterval may be shortened the errors are not
  // fatal: the caller learns through accepted that this one must not stand, and the status is left
  // good unless the message itself failed.
  if (k.may_shrink) {
    if (k.accepted != nullptr) *k.accepted = false;
    QXTO1(R"(\n [Because of errors reported earlier, %t.]\n)", "will reduce subinterval length", 0,
          st);
    trace_failed(st, kName);
    return;
  }
  if (k.approx_done) {
    const std::string_view with = "    with the accurate complementarity simulation";
    // cplog6 decides here and below whether the run stops with an error or goes on with a warning
    // that is counted by QXWRN and left in the status.
    if (cplog6()) {
      QXTO1(R"(\n \%\% Stopping because of errors reported earlier\n%t.)", with, 0, st);
      if (!st.failed() && kvlg1().keep_solution)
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
  // Marks 'x' and 'n' are looked up in the closure flags, 'y' in the shock flags. This must come
  // after the last KVCPS1 call, which is given both strings to write to.
  for (const char mark : {'x', 'n', 'y'}) {
    list_flagged(mark, mark == 'y' ? *k.shflags : *k.xflags, *k.lists, st);
    if (trace_failed(st, kName)) return;
  }
  // The file is rewound so that the search for the group begins at the top. The write then puts
  // out shocks 1 to *nshock, the count as the last complementarity left it.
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

namespace {

// One complementarity as a call forms it: its description, its words of
// CPINT, its sets, the positions of its components and the values gathered
// for them (X0, E0, X1, E1, L0, L1, U0, U1, n each).
struct Complementarity {
  std::size_t i = 0;  // 0-based
  Description d;
  // Word numbers count from 1, as word() does. Those used here: 1 and 2 are the coefficients of
  // the variable and the expression, 3 and 4 their variables, 5 and 6 the bound coefficients, 7
  // the dummy variable, 9 and 11 the difference variables of levels bounds.
  std::span<const int32_t> words;  // the 11 words of CPINT
  int32_t cs_var = 0, cs_exp = 0;
  std::span<const int32_t> sets;
  Extents7 sizes{1, 1, 1, 1, 1, 1, 1};
  int64_t esize = 1;
  std::size_t n = 0;
  // Views into the shared work array of positions, which the next complementarity overwrites. An
  // empty map stands for positions 1, 2, 3 and so on.
  std::span<const int32_t> map, lower_map, upper_map;
  std::vector<float> rcmemx;

  int32_t word(int w) const { return words[static_cast<std::size_t>(w - 1)]; }
  // Section s covers floats n*s to n*s + n - 1: with n = 3, section 4 is floats 12 to 14. Valid
  // once gather has sized rcmemx, and until it is resized.
  std::span<float> section(int s) {
    return std::span<float>(rcmemx.data() + n * static_cast<std::size_t>(s), n);
  }
};

// KVCPSC over one call: the tables checked, the lists and state letters
// prepared, the headings, then each complementarity in turn (described,
// its positions and values gathered, its states found by KVCPS1), then
// the SLC file, the errors and the accurate run's lists.  Each step
// returns false when the call must end (reported).
class ComplementarityChanges {
 public:
  ComplementarityChanges(const ComplementarityCall& k, Status& st)
      : k_(k), st_(st), cp_(zxcomp()), values_(k) {
    const std::string_view action = sig(k.action);
    // The stored action is a view of the caller's text, and k_ is a reference, so the call record
    // must outlive this object.
    action_ = action;
    acc_ = action == "acc";
    end_step_ = action == "end-step";
    end_subint_ = action == "end-subint";
    end_ = action == "end";
    rep_ = action == "rep-states";
    ncomp_ = static_cast<std::size_t>(std::max(cp_.NUMCP, 0));
  }

  void run() {
    int32_t mmrlr = 0;
    QXBNF1("mmrlr", mmrlr, st_);
    if (trace_failed(st_, kName)) return;
    // The order is needed: argument_sets_ok relies on nothing checked earlier than itself, but
    // prepare passes on the lists and flag strings that call_tables_ok has found present and long
    // enough, and a heading is wasted if preparation fails.
    if (!call_tables_ok() || !argument_sets_ok() || !prepare() || !headings()) return;
    for (std::size_t i = 0; i < ncomp_; ++i)
      if (!one(i)) return;
    // The SLC file is finished before the errors are acted on, because act_on_errors may end the
    // call with a fatal status and the results would then be left in an open file.
    if (end_ && k_.cpinfo && !close_slc()) return;
    if ((end_ || end_subint_) && complementarity_states().errors) {
      act_on_errors(k_, st_);
      if (st_.failed()) return;
    }
    if (acc_) {
      lists_and_shocks(k_, mmrlr, st_);
      if (st_.failed()) return;
    }
    if (rep_) end_of_states();
  }

 private:
  bool internal(std::string_view text) {
    fail_internal(text, kName, st_);
    return false;
  }

  // The complementarity tables and the call's tables hold their counts.
  bool call_tables_ok() {
    // Each complementarity has eleven words in CPINT. The width of 63 is the sum of three
    // one-letter codes, a name of 20 and two bound texts of 20, which is what describe and
    // decode_bound cut out.
    if (cp_.CPINT.size() < ncomp_ * 11 || cp_.CPCHAR.size() < ncomp_ || cp_.CPCHAR.width() < 63 ||
        cp_.CPEACTOL.size() < ncomp_ || cp_.CPBACTOL.size() < ncomp_)
      return internal("E-Complementarity tables shorter than NUMCP");
    const ComplementarityCall& k = k_;
    const auto nvc = static_cast<std::size_t>(std::max(k.numvc, 0));
    // Tested alone and first, since the next line takes a reference through the pointer. The
    // string pointers are likewise tested before their lengths are compared with ncomp_total
    // further down.
    if (k.lists == nullptr) return internal("E-Model tables shorter than their counts");
    const ClosureLists& l = *k.lists;
    const auto ncv = static_cast<std::size_t>(std::max(l.ncvc, 0));
    if (k.vcstat.size() < nvc || k.ncp.size() < nvc || k.vctp.size() < nvc ||
        k.vcnam.size() < nvc || l.cvcncp.size() < ncv || k.before.size() < ncv ||
        l.excmp.size() < ncv || l.endcmp.size() < ncv || l.shcomp.size() < ncv ||
        k.csdif.size() < static_cast<std::size_t>(std::max(k.ncs, 0)) || k.xflags == nullptr ||
        k.shflags == nullptr || k.nshock == nullptr)
      return internal("E-Model tables shorter than their counts");
    if (static_cast<int64_t>(k.xflags->size()) < k.ncomp_total ||
        static_cast<int64_t>(k.shflags->size()) < k.ncomp_total)
      return internal("E-Flag arrays shorter than the components");
    return true;
  }

  // Every coefficient's argument sets must be sets of the tables.
  bool argument_sets_ok() {
    const ArgumentTables& t = k_.coefficients;
    if (t.vcnind.size() < static_cast<std::size_t>(std::max(k_.ncs, 0)) ||
        k_.csnam.size() < static_cast<std::size_t>(std::max(k_.ncs, 0)))
      return internal("E-Model tables shorter than their counts");
    std::size_t args = 0;
    for (int32_t c = 0; c < k_.ncs; ++c) {
      // The limit of 7 matches the seven extents kept for a complementarity. The counts are added
      // up to check the packed set list: counts 2, 0 and 1 need at least three entries in vcstn.
      // Later code walks that list without further tests.
      const int32_t a = t.vcnind[static_cast<std::size_t>(c)];
      if (a < 0 || a > 7) return internal("E-Unexpected CSNIND value");
      args += static_cast<std::size_t>(a);
    }
    if (args > t.vcstn.size()) return internal("E-Model tables shorter than their counts");
    for (std::size_t j = 0; j < args; ++j)
      if (!t.sets.valid(t.vcstn[j]) || static_cast<std::size_t>(t.vcstn[j]) > t.sets.sizes.size())
        return internal("E-Unexpected argument set");
    return true;
  }

  // The work array of positions, the lists of the closure and shocks (at
  // the first step), one state letter per component of every
  // complementarity for the run.
  bool prepare() {
    try {
      // Sized by the caller's limit and reused for each complementarity, so mmcomp must cover the
      // largest one: its components once for the variable and once more for each coefficient
      // bound.
      cmpwk1_.assign(static_cast<std::size_t>(std::max(k_.mmcomp, 0)), 0);
    } catch (const std::bad_alloc&) {
      report_no_memory(kName, st_);
      return false;
    }
    // The flag strings are rebuilt from the closure and shock lists at these two points. For the
    // other actions they are used as the caller holds them.
    if (acc_ || (end_step_ && k_.step == 1)) {
      const ClosureLists& l = *k_.lists;
      SSLTC('x', 'n', l.excmp, l.exlst, l.cvcncp, k_.ncomp_total, l.ncvc, 1, *k_.xflags, st_);
      if (trace_failed(st_, kName)) return false;
      SSLTC('y', 'n', l.shcomp, l.shlst, l.cvcncp, k_.ncomp_total, l.ncvc, 1, *k_.shflags, st_);
      if (trace_failed(st_, kName)) return false;
    }
    // Once allocated, the letters are kept from call to call, as they live in the shared tables;
    // clearing them here would lose the states found by earlier steps. New letters start blank.
    if (!cp_.CPCST.empty()) return true;
    int64_t total = 0;
    for (std::size_t i = 0; i < ncomp_; ++i) {
      // Word 4 is the expression variable, whose component count gives the number of letters. It
      // is checked here because this runs before all_condensed has looked at any complementarity.
      const int32_t v = cp_.CPINT[i * 11 + 3];
      if (v < 1 || v > k_.numvc) return internal("E-Unexpected CPINT(4) value");
      total += k_.ncp[static_cast<std::size_t>(v - 1)];
    }
    try {
      cp_.CPCST.assign(static_cast<std::size_t>(total), ' ');
    } catch (const std::bad_alloc&) {
      report_no_memory(kName, st_);
      return false;
    }
    return true;
  }

  // The state record cleared for the call, and the heading of its report.
  bool headings() {
    ComplementarityStateRecord& rec = complementarity_states();
    rec.summary = false;
    // KVCPS1 clears it again at complementarity 1; without complementarities
    // nothing found in an earlier call may count.
    if (end_ || end_subint_) rec.errors = false;
    if (end_subint_) {
      // A summary for one subinterval is printed only when there are several or when they may be
      // shortened; otherwise the summary at "end" would say the same.
      if (k_.subintervals > 1 || k_.may_shrink) {
        rec.summary = true;
        QXTO1(R"(\n Summary of state changes after accurate\n%s:\n)",
              "   run for this subinterval", 0, st_);
      }
    } else if (end_) {
      QXTO(R"(\n Summary of state changes over whole simulation:\n)", st_);
    } else if (rep_) {
      QXTO2(R"(\n In order to analyse this singularity problem, you may need)",
            R"(\n  to know the effective closure.)", "", "", 0, 0, st_);
      if (!st_.failed())
        QXTO2(" Because complementarity state changes affect this, below",
              R"(\n  we list the pre-step states for all complementarities.\n)", "", "", 0, 0,
              st_);
    }
    return !trace_failed(st_, kName);
  }

  // Complementarity i: its type, name and bounds from CPCHAR and CPINT.
  bool describe(Complementarity& c) {
    // Layout of the entry, counted from 0: the type at 0, the lower and upper bound kinds at 1 and
    // 2, the name at 3 to 22, then the two bound texts. Type 'B' sets both lo and up; a type
    // giving neither is an error.
    const std::string_view text = cp_.CPCHAR[c.i];
    Description& d = c.d;
    d.type = text[0];
    d.lower_kind = text[1];
    d.upper_kind = text[2];
    d.name = text.substr(3, 20);
    d.lo = d.type == 'L' || d.type == 'B';
    d.up = d.type == 'U' || d.type == 'B';
    if (!d.lo && !d.up) return internal(std::string("E-Unexpected bound type ") + d.type);
    if (acc_ || end_ || end_subint_) {
      QXTO1(" [Processing complementarity %t.]", sig(d.name), 0, st_);
      if (trace_failed(st_, kName)) return false;
    }
    if (d.lo && !decode_bound(k_, cp_, c.i, true, d, st_)) return false;
    if (d.up && !decode_bound(k_, cp_, c.i, false, d, st_)) return false;
    c.words = std::span<const int32_t>(cp_.CPINT).subspan(c.i * 11, 11);
    return true;
  }

  // Every variable of the complementarity is in the condensed system.
  bool all_condensed(const Complementarity& c) {
    // A number outside 1 to numvc yields a blank, so a word left at 0 fails the tests below
    // instead of indexing before the table.
    const auto status_of = [&](int32_t v) {
      return v >= 1 && v <= k_.numvc ? k_.vcstat[static_cast<std::size_t>(v - 1)] : ' ';
    };
    const Description& d = c.d;
    bool condensed = status_of(c.word(3)) == 'c' && status_of(c.word(4)) == 'c' &&
                     status_of(c.word(7)) == 'c';
    if (d.lo && d.lower_is_var) {
      // The variable of a levels bound may have status 'b' instead of 'c', but its difference
      // variable must be 'c'. For a 'b' variable step_of then passes on the number 0.
      condensed = condensed && (status_of(d.lower_var) == 'c' || status_of(d.lower_var) == 'b') &&
                  status_of(c.word(9)) == 'c';
    }
    if (d.up && d.upper_is_var) {
      condensed = condensed && (status_of(d.upper_var) == 'c' || status_of(d.upper_var) == 'b') &&
                  status_of(c.word(11)) == 'c';
    }
    if (condensed) return true;
    QXTO1(R"(\n A variable associated with a complementarity is \n%t)",
          "    not in the condensed system.", 0, st_);
    if (trace_failed(st_, kName)) return false;
    return internal("E-Var assoc with complementarity not in condensed");
  }

  // The complementarity's sets (those of the expression coefficient) and
  // their sizes.
  bool find_sets(Complementarity& c) {
    c.cs_var = c.word(1);
    c.cs_exp = c.word(2);
    if (c.cs_var < 1 || c.cs_var > k_.ncs || c.cs_exp < 1 || c.cs_exp > k_.ncs)
      return internal("E-Complementarity coefficient out of range");
    const ArgumentTables& t = k_.coefficients;
    const int32_t narg = t.vcnind[static_cast<std::size_t>(c.cs_exp - 1)];
    // The variable and the expression must have equally many arguments, because the sets found for
    // the expression are used to pick out the components of both.
    if (t.vcnind[static_cast<std::size_t>(c.cs_var - 1)] != narg)
      return internal("E-ADCIM problem");
    int64_t before = 0;
    for (int32_t cs = 1; cs < c.cs_exp; ++cs) before += t.vcnind[static_cast<std::size_t>(cs - 1)];
    const std::span<const int32_t> sets = t.vcstn.subspan(static_cast<std::size_t>(before),
                                                          static_cast<std::size_t>(narg));
    c.sets = sets;
    // Starting at 1 gives a complementarity without sets exactly one component. A set of size 0
    // makes esize 0, and the later loops over components then do nothing.
    c.esize = 1;
    for (int32_t a = 0; a < narg && a < 7; ++a) {
      c.sizes[static_cast<std::size_t>(a)] = t.sets.size(sets[static_cast<std::size_t>(a)]);
      c.esize *= std::max(c.sizes[static_cast<std::size_t>(a)], 0);
    }
    c.n = static_cast<std::size_t>(c.esize);
    return true;
  }

  // The positions of coefficient cs (named in messages as what) among the
  // complementarity's, placed at base in the work array; base moves past
  // them.
  bool place_positions(const Complementarity& c, int32_t cs, std::string_view what, int32_t& base,
                       std::span<const int32_t>& map) {
    if (!positions_in(k_, cs, c.sets, c.esize, cmpwk1_, base, c.d.name,
                      object_text(what, k_.csnam[static_cast<std::size_t>(cs - 1)]), st_))
      return false;
    // base counts the positions already placed, so it is also the index of the first new one. It
    // moves only after success.
    map = std::span<const int32_t>(cmpwk1_.data() + base, c.n);
    base += static_cast<int32_t>(c.esize);
    return true;
  }

  // Positions: the variable's, then each bound coefficient's.
  bool find_positions(Complementarity& c) {
    const Description& d = c.d;
    // The lists lie one behind another. With 4 components and two coefficient bounds, the variable
    // takes entries 0 to 3, the lower bound 4 to 7 and the upper 8 to 11. The expression needs no
    // list, as its own order defines the order of the components.
    int32_t base = 0;
    if (!place_positions(c, c.cs_var, "Variable", base, c.map)) return false;
    if (d.lo && d.lower_kind == 'a' &&
        !place_positions(c, d.lower_cs, "Lower Bound", base, c.lower_map))
      return false;
    return !(d.up && d.upper_kind == 'a') ||
           place_positions(c, d.upper_cs, "Upper Bound", base, c.upper_map);
  }

  // A levels variable's coefficient before (section pre_s) and after
  // (post_s) the stretch.
  bool gather_levels(Complementarity& c, int32_t cs, std::span<const int32_t> at, int pre_s,
                     int post_s) {
    // For "end-step" and "rep-states" the current values are the ones before the stretch. The
    // other actions cover a longer stretch, so KVCPLV supplies the starting values from the
    // levels, writing from index n * pre_s on.
    if (end_step_ || rep_) {
      if (!values_.pick(cs, false, at, c.section(pre_s), st_)) return false;
    } else {
      const LevelsTables levels{k_.csdif, k_.numvc, k_.vcstat, k_.ncp, k_.vclev};
      KVCPLV(cs, !at.empty(), static_cast<int32_t>(c.esize), k_.levels,
             static_cast<int64_t>(c.rcmemx.size()), c.rcmemx,
             static_cast<int64_t>(c.n) * pre_s, levels, at, st_);
      if (trace_failed(st_, kName)) return false;
    }
    // Pre-step states need no later values, so that section keeps the zeros set by gather. A step
    // and the accurate run use the updated values; "end" and "end-subint" use the extrapolated
    // ones.
    if (rep_) return true;
    if (end_step_ || acc_) return values_.pick(cs, true, at, c.section(post_s), st_);
    return values_.pick_extrapolated(cs, at, c.section(post_s), st_);
  }

  // One bound's values before and after: a constant, a levels variable or
  // a coefficient that does not change.
  bool gather_bound(Complementarity& c, bool lower) {
    const Description& d = c.d;
    // The lower bound uses sections 4 and 5, the upper 6 and 7, in agreement with step_of.
    const int pre_s = lower ? 4 : 6, post_s = pre_s + 1;
    const char kind = lower ? d.lower_kind : d.upper_kind;
    if (kind == 's') {
      const float v = lower ? d.lower : d.upper;
      std::fill(c.section(pre_s).begin(), c.section(pre_s).end(), v);
      std::fill(c.section(post_s).begin(), c.section(post_s).end(), v);
      return true;
    }
    const int32_t cs = lower ? d.lower_cs : d.upper_cs;
    const std::span<const int32_t> at = lower ? c.lower_map : c.upper_map;
    if (lower ? d.lower_is_var : d.upper_is_var) return gather_levels(c, cs, at, pre_s, post_s);
    if (!values_.pick(cs, false, at, c.section(pre_s), st_)) return false;
    std::copy(c.section(pre_s).begin(), c.section(pre_s).end(), c.section(post_s).begin());
    return true;
  }

  // The gathered values: X0, E0, X1, E1, L0, L1, U0, U1.
  bool gather(Complementarity& c) {
    try {
      // Eight sections of n values, zeroed at each complementarity, so the sections of a missing
      // bound read as zero. step_of hands out views of this vector, so it must not be resized
      // before KVCPS1 returns.
      c.rcmemx.assign(c.n * 8, 0.0f);
    } catch (const std::bad_alloc&) {
      report_no_memory(kName, st_);
      return false;
    }
    if (!gather_levels(c, c.cs_var, c.map, 0, 2)) return false;
    if (!gather_levels(c, c.cs_exp, {}, 1, 3)) return false;
    if (c.d.lo && !gather_bound(c, true)) return false;
    return !c.d.up || gather_bound(c, false);
  }

  // What KVCPS1 reads of complementarity c.
  ComplementarityStep step_of(Complementarity& c) const {
    const Description& d = c.d;
    const int32_t var = c.word(3), exp = c.word(4);
    ComplementarityStep s;
    s.sizes = c.sizes;
    s.action = action_;
    s.name = d.name;
    s.i = static_cast<int32_t>(c.i) + 1;
    s.ncomp = static_cast<int32_t>(ncomp_);
    s.bound_type = d.type;
    s.lower_is_var = d.lo && d.lower_is_var;
    s.upper_is_var = d.up && d.upper_is_var;
    s.lower_var = s.lower_is_var ? condensed_number(k_, d.lower_var) : 0;
    s.upper_var = s.upper_is_var ? condensed_number(k_, d.upper_var) : 0;
    s.lower_diff = s.lower_is_var ? condensed_number(k_, c.word(9)) : 0;
    s.upper_diff = s.upper_is_var ? condensed_number(k_, c.word(11)) : 0;
    s.x0 = c.section(0);
    s.e0 = c.section(1);
    s.x1 = c.section(2);
    s.e1 = c.section(3);
    s.l0 = c.section(4);
    s.l1 = c.section(5);
    s.u0 = c.section(6);
    s.u1 = c.section(7);
    // These three numbers are at least 1, because all_condensed has required status 'c' of the
    // variables. The same check makes the look-ups by var - 1 and exp - 1 below stay within their
    // tables.
    s.var = condensed_number(k_, var);
    s.exp = condensed_number(k_, exp);
    s.dummy = condensed_number(k_, c.word(7));
    s.var_number = var;
    s.var_name = k_.vcnam[static_cast<std::size_t>(var - 1)];
    s.var_type = k_.vctp[static_cast<std::size_t>(var - 1)];
    s.exp_type = k_.vctp[static_cast<std::size_t>(exp - 1)];
    s.target = 0.0f;
    s.map = c.map;
    s.lower_map = c.lower_map;
    s.upper_map = c.upper_map;
    s.step = k_.step;
    s.states_may_change = k_.states_may_change;
    s.eactol = cp_.CPEACTOL[c.i];
    s.bactol = cp_.CPBACTOL[c.i];
    return s;
  }

  // The states of complementarity c found and reported by KVCPS1 (its
  // CPINFO values into starr at "end").
  bool find_states(Complementarity& c, std::vector<float>& starr) {
    if (end_) {
      // The CPINFO values are wanted at "end" alone; for the other actions starr stays empty and
      // KVCPS1 receives an empty span.
      try {
        starr.assign(c.n * (c.d.lo && c.d.up ? 10 : 8), 0.0f);
      } catch (const std::bad_alloc&) {
        report_no_memory(kName, st_);
        return false;
      }
    }
    const ComplementarityStep s = step_of(c);
    const ComplementarityCall& k = k_;
    const ArgumentTables& t = k.coefficients;
    ComplementarityClosure cl;
    cl.lists = *k.lists;
    cl.before = k.before;
    cl.xflags = std::span<char>(k.xflags->data(), k.xflags->size());
    cl.shflags = std::span<char>(k.shflags->data(), k.shflags->size());
    cl.mmshk = k.mmshk;
    // The count goes in by value and is copied back after the call, so a complementarity continues
    // from the count its predecessor left.
    cl.nshock = *k.nshock;
    cl.shocks = k.shocks;
    cl.cpcst = std::span<char>(cp_.CPCST.data(), cp_.CPCST.size());
    cl.cpcst_offset = cpcst_offset_;
    cl.starr = starr;
    const ElementTextTables et{k.numvc, k.vcnam, k.vcnind, k.vcstn, t.sets};
    KVCPS1(s, cl, et, st_);
    *k.nshock = cl.nshock;
    if (trace_failed(st_, kName)) return false;
    // Each complementarity owns esize letters, in table order. With sizes 4 and 6 the second
    // starts at offset 4 and a third at 10. Skipping one or changing the order would pair letters
    // with the wrong components in later calls.
    cpcst_offset_ += c.esize;
    return true;
  }

  // Complementarity i (0-based) from its description to its states.
  bool one(std::size_t i) {
    Complementarity c;
    c.i = i;
    // Each step needs the ones before it: the bounds tell which variables to check, the sets give
    // the component count, and the positions are needed to pick the values.
    if (!describe(c) || !all_condensed(c) || !find_sets(c) || !find_positions(c) || !gather(c))
      return false;
    // Checked at the first step only, before KVCPS1 sees this complementarity, and just after
    // prepare has rebuilt the flags from the lists.
    if (end_step_ && k_.step == 1 &&
        !closure_checks(k_, c.d.name, condensed_number(k_, c.word(3)),
                        condensed_number(k_, c.word(4)), condensed_number(k_, c.word(7)), c.map,
                        c.esize, st_))
      return false;
    std::vector<float> starr;
    if (!find_states(c, starr)) return false;
    return !end_ || write_cpinfo(k_, static_cast<int32_t>(i) + 1, c.d, c.sets, starr, st_);
  }

  // "end" with CPINFO: the SLC file kept complete, or deleted.
  bool close_slc() {
    KVSLC1& slc = kvslc1();
    // complete is set only after the file has been closed and kept. A failure on either path
    // returns before open is cleared, so the record goes on showing an open file.
    if (!kvslc2().discard) {
      QXFNRP("SLC file", slc.unit, st_);
      if (trace_failed(st_, kName)) return false;
      CLNWHF(slc.unit, "keep", st_);
      if (trace_failed(st_, kName)) return false;
      slc.complete = true;
    } else {
      QXTO("Closing and deleting new SLC file", st_);
      if (trace_failed(st_, kName)) return false;
      CLSEQ(slc.unit, "delete", st_);
      if (trace_failed(st_, kName)) return false;
    }
    slc.open = false;
    return true;
  }

  // "rep-states": the end of the pre-step states.
  void end_of_states() {
    QXTO2(R"(\n End of pre-step state information which you may need)",
          R"(\n  in order to analyse this singularity problem.)", "", "", 0, 0, st_);
    if (!st_.failed()) QXTO(R"(\n ** Earlier fatal error because LHS matrix is singular.)", st_);
    if (!st_.failed())
      QXTO2(R"( Search the LOG file from the top looking for "singular" in)",
            R"(\n  order to find the start of this very %t. **\n)", "long error message", "", 0,
            0, st_);
    trace_failed(st_, kName);
  }

  const ComplementarityCall& k_;
  Status& st_;
  // A reference to the shared tables, not a copy: prepare allocates CPCST through it, and the
  // letters must still be there at the next call.
  ZXCOMP& cp_;
  Values values_;
  std::string_view action_;
  bool acc_ = false, end_step_ = false, end_subint_ = false, end_ = false, rep_ = false;
  std::size_t ncomp_ = 0;
  std::vector<int32_t> cmpwk1_;  // positions of the components
  int64_t cpcst_offset_ = 0;     // the first state letter of the complementarity
};

}  // namespace

void KVCPSC(const ComplementarityCall& k, Status& st) {
  // Refused before the object is built, because an unknown action would leave the five flags false
  // and the values would be gathered as if for the end of a simulation.
  if (!known_action(k.action)) return fail_internal("E-Unexpected ACTION", kName, st);
  ComplementarityChanges(k, st).run();
}

}  // namespace morvick
