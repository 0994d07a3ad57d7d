#include "simulation/complementarity_states.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/run_records.h"
#include "statements/coefficient_copies.h"
#include "tables/components.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

constexpr std::string_view kName = "KVCPS1";

// The single-precision constants of the state tests, used widened.
constexpr double kLate = static_cast<double>(0.999f);
constexpr double kTinyStep = static_cast<double>(1.0E-5f);
constexpr double kSmallStep = static_cast<double>(1.0E-4f);
constexpr double kRedoMargin = static_cast<double>(1.0E-4f);
constexpr double kRedoMargin192 = static_cast<double>(2.0E-4f);
constexpr double kPastBoundary = static_cast<double>(1.00001f);

enum class Action { acc, end_step, end_subint, end, rep_states, none };

Action action_of(std::string_view a) {
  const std::string_view w = sig(a);
  if (w == "acc") return Action::acc;
  if (w == "end-step") return Action::end_step;
  if (w == "end-subint") return Action::end_subint;
  if (w == "end") return Action::end;
  if (w == "rep-states") return Action::rep_states;
  return Action::none;
}

bool has_lower(char type) { return type == 'L' || type == 'B'; }
bool has_upper(char type) { return type == 'U' || type == 'B'; }

// The state of D = X - E against the bounds (doubles from the singles).
int state_of(char type, float x, float e, float l, float u) {
  const double d = static_cast<double>(x) - static_cast<double>(e);
  if (has_lower(type) && d < static_cast<double>(l)) return 1;
  if (has_upper(type) && d > static_cast<double>(u)) return 3;
  return 2;
}

// The quantity that defines a state: |X - L|, |E| or |X - U|.
double defining(int state, float x, float e, float l, float u) {
  switch (state) {
    case 1: return std::fabs(static_cast<double>(x) - static_cast<double>(l));
    case 3: return std::fabs(static_cast<double>(x) - static_cast<double>(u));
    default: return std::fabs(static_cast<double>(e));
  }
}

bool within(int state, float x, float e, float l, float u, double tol_var, double tol_exp) {
  return defining(state, x, e, l, u) <= (state == 2 ? tol_exp : tol_var);
}

// Bound thresholds on X1 with the variable tolerance t.
double lower_threshold(float l1, float t) {
  const double l = l1, tt = t;
  if (l > 0.0) return l * (1.0 - tt);
  if (l < 0.0) return l * (1.0 + tt);
  return -tt;
}
double upper_threshold(float u1, float t) {
  const double u = u1, tt = t;
  if (u > 0.0) return u * (1.0 + tt);
  if (u < 0.0) return u * (1.0 - tt);
  return tt;
}

// The shock that moves value to target: a change, or for a percentage
// change 0 at the target, -100 for a target of 0, else the percentage.
bool shock_to(double target, float value, char type, std::string_view zero_error, double& shock,
              Status& st) {
  const double v = value;
  if (type != 'p') {
    shock = target - v;
    return true;
  }
  if (target == v) {
    shock = 0.0;
  } else if (target == 0.0) {
    shock = -100.0;
  } else if (v == 0.0) {
    fail_internal(zero_error, kName, st);
    return false;
  } else {
    shock = (target - v) * 100.0 / v;
  }
  return true;
}

std::string element_text(const ElementTextTables& et, int32_t vcno, int64_t cmp, Status& st) {
  if (et.vcnam.size() == 0 || vcno < 1) return {};
  std::string text(200, ' ');
  int32_t len = 0;
  QXCTA2(vcno, cmp, et.nvc, et.vcnam, et.vcnind, et.vcstn, et.sets, ",", false, text, len, st);
  if (trace_failed(st, kName)) return {};
  const std::size_t name = sig(et.vcnam[static_cast<std::size_t>(vcno - 1)]).size();
  const std::string_view all = sig(text);
  return name < all.size() ? std::string(all.substr(name)) : std::string();
}

std::string number_text(int32_t n, Status& st) {
  std::string text(12, ' ');
  int32_t count = 0;
  QXPITC(n, text, count, st);
  return text.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

// The per-complementarity summaries after the last component.
void summaries(const ComplementarityStep& c, Status& st) {
  const auto& n = complementarity_states().counts;
  auto col = [&](int s) { return n[0][s - 1] + n[1][s - 1] + n[2][s - 1]; };
  auto cnt = [&](int a, int b) { return n[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)]; };
  if (c.bound_type == 'L' || c.bound_type == 'U') {
    const int a = c.bound_type == 'L' ? 1 : 2, b = a + 1;
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    if (cnt(a, b) + cnt(b, a) > 0) {
      QXTO2I("  [Are %i changing from state " + sa + " to state " + sb + ", and",
             "\\n       %i changing from state " + sb + " to state " + sa + ".]", cnt(a, b),
             cnt(b, a), st);
      if (!st.failed())
        QXTO2I("  [Are %i remaining unchanged in state " + sa + ", and",
               "\\n       %i remaining unchanged in state " + sb + ".]", cnt(a, a), cnt(b, b), st);
      if (!st.failed())
        QXTO2I("  [Total numbers in post-sim states " + sa + " and " + sb + " are",
               "\\n    %i and %i respectively.]", col(a), col(b), st);
    } else {
      QXTO("  [Are no state changes.]", st);
      if (!st.failed())
        QXTO2I("  [Total numbers in pre- and post-sim states " + sa + " and " + sb + " are",
               "\\n    %i and %i respectively.]", col(a), col(b), st);
    }
    return;
  }
  bool changes = false;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) changes = changes || (a != b && cnt(a, b) > 0);
  if (changes) {
    QXTO2I("  [Are %i changing from state 1 to state 2, and",
           "\\n       %i changing from state 1 to state 3.]", cnt(1, 2), cnt(1, 3), st);
    if (!st.failed())
      QXTO2I("  [Are %i changing from state 2 to state 1, and",
             "\\n       %i changing from state 2 to state 3.]", cnt(2, 1), cnt(2, 3), st);
    if (!st.failed())
      QXTO2I("  [Are %i changing from state 3 to state 1, and",
             "\\n       %i changing from state 3 to state 2.]", cnt(3, 1), cnt(3, 2), st);
    if (st.failed()) return;
    const std::string unchanged = number_text(cnt(3, 3), st);
    QXTOG('t', 0, "  [Numbers remaining unchanged in states 1,2 and 3 are",
          "\\n    %i, %i and %t respectively.]", "\\x", unchanged, "", "", cnt(1, 1), cnt(2, 2),
          0.0f, 0.0f, st);
    if (st.failed()) return;
    QXTOG('t', 0, "  [Total numbers in post-sim states 1,2 and 3 are",
          "\\n    %i, %i and %t respectively.]", "\\x", number_text(col(3), st), "", "", col(1),
          col(2), 0.0f, 0.0f, st);
  } else {
    QXTO("  [Are no state changes.]", st);
    if (st.failed()) return;
    QXTOG('t', 0, "  [Total numbers in pre- and post-sim states 1,2 and 3 are",
          "\\n    %i, %i and %t respectively.]", "\\x", number_text(col(3), st), "", "", col(1),
          col(2), 0.0f, 0.0f, st);
  }
}

void initial_states(const ComplementarityStep& c, Status& st) {
  const auto& n = complementarity_states().counts;
  auto row = [&](int s) {
    const auto& r = n[static_cast<std::size_t>(s - 1)];
    return r[0] + r[1] + r[2];
  };
  const std::string_view head = " [Complementarity %t. Numbers initially in states";
  if (c.bound_type == 'L') {
    QXTOG('t', 0, head, "\\n  1 and 2 are %i and %i respectively.]", "\\x", sig(c.name), "", "",
          row(1), row(2), 0.0f, 0.0f, st);
  } else if (c.bound_type == 'U') {
    QXTOG('t', 0, head, "\\n  2 and 3 are %i and %i respectively.]", "\\x", sig(c.name), "", "",
          row(2), row(3), 0.0f, 0.0f, st);
  } else {
    const std::string first = number_text(row(1), st);
    QXTOG('t', 0, head, "\\n  1, 2 and 3 are %t, %i and %i respectively.]", "\\x", sig(c.name),
          first, "", row(2), row(3), 0.0f, 0.0f, st);
  }
}

// The state machine of a step of the approximate run, after the last
// complementarity of an "end-step".
void redo_decision(Status& st) {
  bool& redoing = cplog2(1);
  double& fraction = cpdbl1();
  if (!redoing) {
    const double step = cpdbl2(1);
    if (fraction < kLate && step > kTinyStep && (debg(189) == 0 || step > kSmallStep) &&
        cplog5()) {
      redoing = true;
      cplog3() = false;
      if (debg(183) == 0) fraction += kRedoMargin;
      if (debg(192) != 0) fraction += kRedoMargin192;
    }
    return;
  }
  if (complementarity_states().change_count > 0 || debg(187) != 0) {
    redoing = false;
    cplog3() = false;
    return;
  }
  cplog3() = true;
  QXTO1("\\n No state change when redoing this step.\\n%t.",
        " Will increase step length slightly and redo the step again", 0, st);
}

// Insertion bookkeeping of one of the four variables that may gain shocks
// at "acc": the existing shocks before its first component, and a cursor
// over its own components that counts the shocks it has passed.
struct ShockCursor {
  int32_t var = 0;       // condensed number, 0 for none
  int64_t first = 0;     // flag index of its first component
  int32_t base = 0;      // shocks before its first component
  int32_t passed = 0;    // its own shocks before the cursor
  int64_t cursor = 0;    // components looked at
};

}  // namespace

std::vector<std::string_view> cpinfo_elements(char bound_type, bool debug_order) {
  const bool lo = has_lower(bound_type), up = has_upper(bound_type);
  std::vector<std::string_view> e;
  if (!debug_order) {
    e = {"STATE-PRE", "STATE-POST", "VAR-PRE", "VAR-POST", "EXP-PRE", "EXP-POST"};
    if (lo) e.insert(e.end(), {"LB-PRE", "LB-POST"});
    if (up) e.insert(e.end(), {"UB-PRE", "UB-POST"});
    return e;
  }
  e = {"VAR-PRE", "EXP-PRE"};
  if (lo) e.push_back("LB-PRE");
  if (up) e.push_back("UB-PRE");
  e.insert(e.end(), {"STATE-PRE", "VAR-POST", "EXP-POST"});
  if (lo) e.push_back("LB-POST");
  if (up) e.push_back("UB-POST");
  e.push_back("STATE-POST");
  return e;
}

void merge_new_shocks(std::span<const NewShock> added, std::span<float> shocks, int32_t& nshock) {
  // From the back: the block of existing values after each new shock moves
  // up by the number of new shocks still to place before it.
  int64_t old_end = nshock;
  int64_t out = nshock + static_cast<int64_t>(added.size());
  for (std::size_t j = added.size(); j-- > 0;) {
    // A count outside 0..old_end (a caller's fault) cannot move values
    // outside the array.
    const int64_t from = std::clamp<int64_t>(added[j].before, 0, old_end);
    const int64_t count = old_end - from;
    if (count > 0) {
      std::memmove(shocks.data() + (out - count), shocks.data() + from,
                   static_cast<std::size_t>(count) * sizeof(float));
      out -= count;
    }
    old_end = from;
    shocks[static_cast<std::size_t>(--out)] = added[j].value;
  }
  nshock += static_cast<int32_t>(added.size());
}

void KVCPS1(const ComplementarityStep& c, ComplementarityClosure& cl, const ElementTextTables& et,
            Status& st) {
  ComplementarityStateRecord& rec = complementarity_states();
  const Action act = action_of(c.action);
  if (act == Action::none) return fail_internal("E-Unexpected ACTION", kName, st);
  if (c.i == 1) {
    rec.change_count = 0;
    if (act == Action::end || act == Action::end_subint) rec.errors = false;
  }
  if (act == Action::end_step && c.i == 1) {
    if (cplog2(1)) cplog3() = false;
    else cpdbl1() = 1.0;
  }
  const bool lo = has_lower(c.bound_type), up = has_upper(c.bound_type);
  if (!lo && !up) {
    std::string text = "E-Unexpected bound type ";
    text += c.bound_type;
    return fail_internal(text, kName, st);
  }
  int64_t esize = 1;
  for (const int32_t s : c.sizes) esize *= std::max(s, 0);
  const auto ncp_of = [&](int32_t v) -> int64_t {
    return v >= 1 && v <= cl.ncvc && static_cast<std::size_t>(v) <= cl.cvcncp.size()
               ? cl.cvcncp[static_cast<std::size_t>(v - 1)]
               : -1;
  };
  const bool lower_diff = lo && c.lower_is_var, upper_diff = up && c.upper_is_var;
  if (ncp_of(c.exp) != esize || ncp_of(c.dummy) != esize || ncp_of(c.var) < esize ||
      (lower_diff && ncp_of(c.lower_diff) != esize) || (upper_diff && ncp_of(c.upper_diff) != esize))
    return fail_internal("E-CVCNCP problem", kName, st);
  const auto n = static_cast<std::size_t>(esize);
  // The sections and tables must hold what is read of them.
  const bool post = act != Action::rep_states;
  auto holds = [&](std::span<const float> s) { return s.size() >= n; };
  if (!holds(c.x0) || !holds(c.e0) || (lo && !holds(c.l0)) || (up && !holds(c.u0)) ||
      (post && (!holds(c.x1) || !holds(c.e1) || (lo && !holds(c.l1)) || (up && !holds(c.u1)))) ||
      c.map.size() < n || (lo && c.lower_is_var && c.lower_map.size() < n) ||
      (up && c.upper_is_var && c.upper_map.size() < n))
    return fail_internal("E-Value sections shorter than the components", kName, st);
  const auto flag_at = [&](int32_t v, int64_t comp) -> int64_t {
    return int64_t{cl.before[static_cast<std::size_t>(v - 1)]} + comp - 1;
  };
  if (act == Action::acc || act == Action::end_subint) {
    if (cl.before.size() < static_cast<std::size_t>(std::max(cl.ncvc, 0)))
      return fail_internal("E-Closure tables shorter than NUMCVC", kName, st);
    for (const int32_t v : {c.var, c.exp, c.dummy, lower_diff ? c.lower_diff : 0,
                            upper_diff ? c.upper_diff : 0}) {
      if (v == 0) continue;
      if (flag_at(v, ncp_of(v)) >= static_cast<int64_t>(std::min(cl.xflags.size(), cl.shflags.size())))
        return fail_internal("E-Flag arrays shorter than the components", kName, st);
    }
    if (cl.cpcst_offset < 0 || cl.cpcst_offset + esize > static_cast<int64_t>(cl.cpcst.size()))
      return fail_internal("E-CPCST too small", kName, st);
    for (std::size_t k = 0; k < n; ++k)
      if (c.map[k] < 1 || c.map[k] > ncp_of(c.var))
        return fail_internal("E-Component map outside the variable", kName, st);
  }
  const int nel = lo && up ? 10 : 8;
  if (act == Action::end && cl.starr.size() < n * static_cast<std::size_t>(nel))
    return fail_internal("E-STARR too small", kName, st);

  std::array<ShockCursor, 4> cursors{};  // variable, expression, lower diff, upper diff
  std::vector<NewShock> added;
  std::array<std::vector<NewShock>, 4> added_by_var;
  int64_t n_added = 0;
  if (act == Action::acc) {
    for (int64_t k = 1; k <= esize; ++k)
      if (cl.shflags[static_cast<std::size_t>(flag_at(c.dummy, k))] == 'y')
        return fail_internal("E-Dummy variable was shocked in approx sim", kName, st);
    const std::array<int32_t, 4> vars{c.var, c.exp, lower_diff ? c.lower_diff : 0,
                                      upper_diff ? c.upper_diff : 0};
    for (std::size_t j = 0; j < 4; ++j) {
      ShockCursor& s = cursors[j];
      s.var = vars[j];
      if (s.var == 0) continue;
      s.first = flag_at(s.var, 1);
      s.base = static_cast<int32_t>(
          std::count(cl.shflags.begin(), cl.shflags.begin() + s.first, 'y'));
    }
  }
  rec.counts = {};
  if (act == Action::end_subint) rec.closeness.assign(n * 3, 'n');

  const double real_var = c.bactol, real_exp = c.eactol;
  const double acc_var = debg(186) != 0 ? 0.0 : real_var;
  const double acc_exp = debg(186) != 0 ? 0.0 : real_exp;
  const bool debug_order = debg(181) != 0;
  const std::vector<std::string_view> elements = cpinfo_elements(c.bound_type, debug_order);

  for (std::size_t k = 0; k < n; ++k) {
    const float x0 = c.x0[k], e0 = c.e0[k];
    const float l0 = lo ? c.l0[k] : 0.0f, u0 = up ? c.u0[k] : 0.0f;
    const int s0 = state_of(c.bound_type, x0, e0, l0, u0);
    float x1 = 0.0f, e1 = 0.0f, l1 = 0.0f, u1 = 0.0f;
    int s1 = 0;
    if (post) {
      x1 = c.x1[k];
      e1 = c.e1[k];
      l1 = lo ? c.l1[k] : 0.0f;
      u1 = up ? c.u1[k] : 0.0f;
      s1 = state_of(c.bound_type, x1, e1, l1, u1);
    }
    // The element text only when a message needs it.
    std::string elem;
    bool elem_done = false;
    auto element = [&]() -> const std::string& {
      if (!elem_done) {
        elem = element_text(et, c.var_number, c.map[k], st);
        elem_done = true;
      }
      return elem;
    };
    if (act == Action::end_subint) {
      char* cc = rec.closeness.data() + k * 3;
      for (int s = 1; s <= 3; ++s) {
        if ((s == 1 && !lo) || (s == 3 && !up)) continue;
        if (s == s1) {
          if (within(s, x1, e1, l1, u1, acc_var, acc_exp)) cc[s - 1] = 'a';
        } else if (within(s, x1, e1, l1, u1, real_var, real_exp)) {
          cc[s - 1] = 'c';
        }
      }
    }
    if (act == Action::rep_states) {
      const std::string& e = element();
      if (st.failed()) return;
      QXTOG('t', 0, " Complementarity %t%t: Pre-step state is %i.", "\\x", "\\x", sig(c.name), e,
            "", s0, 0, 0.0f, 0.0f, st);
      if (trace_failed(st, kName)) return;
    }
    // A state whose defining value is not close enough to what the state
    // implies: a warning naming the complementarity and its element.
    auto warn_inaccurate = [&](const char* line, int state, float x, float e, float l,
                               float u, const char* status) {
      const std::string& el = element();
      if (st.failed()) return false;
      QXTOG('t', 0, " \\%\\%WARNING for Complementarity %t%t:", line,
            "\\n   [Difference from expected value is %r.]", sig(c.name), el, "", state, 0,
            static_cast<float>(defining(state, x, e, l, u)), 0.0f, st);
      if (trace_failed(st, kName)) return false;
      QXWRN("in", 1);
      st.set(status);
      return true;
    };
    if (act == Action::end_step && c.step == 1 && !within(s0, x0, e0, l0, u0, acc_var, acc_exp) &&
        !warn_inaccurate("\\n   Pre-sim state %i is not very accurate.", s0, x0, e0, l0, u0,
                         "W-At least one pre-sim state not very accurate"))
      return;
    if (act == Action::end_subint && !within(s1, x1, e1, l1, u1, acc_var, acc_exp) &&
        !warn_inaccurate("\\n   Post-sim state %i is not very accurate.", s1, x1, e1, l1, u1,
                         "W-At least one post-sim state not very accurate"))
      return;
    double f = 1.0;
    if (act == Action::end_step && s0 != s1) {
      const double d0 = static_cast<double>(x0) - static_cast<double>(e0);
      const double d1 = static_cast<double>(x1) - static_cast<double>(e1);
      const double dl0 = d0 - static_cast<double>(l0), dl1 = d1 - static_cast<double>(l1);
      const double du0 = d0 - static_cast<double>(u0), du1 = d1 - static_cast<double>(u1);
      if (s1 == 1) {
        if (dl0 - dl1 == 0.0) return fail_internal("E-Division by zero 1", kName, st);
        f = dl0 / (dl0 - dl1);
      } else if (s1 == 2) {
        if (s0 == 1) {
          if (dl1 - dl0 == 0.0) return fail_internal("E-Division by zero 2", kName, st);
          f = -dl0 / (dl1 - dl0);
        } else {
          if (du0 - du1 == 0.0) return fail_internal("E-Division by zero 2", kName, st);
          f = du0 / (du0 - du1);
        }
        const double past = f * kPastBoundary;
        if (!(static_cast<float>(past) > static_cast<float>(f)))
          return fail_internal("E-STFRA0 problem", kName, st);
        f = past;
      } else {
        if (du1 - du0 == 0.0) return fail_internal("E-Division by zero 3", kName, st);
        f = -du0 / (du1 - du0);
      }
      if (!cplog2(1)) cpdbl1() = std::min(cpdbl1(), f);
    }
    if (post) {
      ++rec.counts[static_cast<std::size_t>(s0 - 1)][static_cast<std::size_t>(s1 - 1)];
      if (s0 != s1) ++rec.change_count;
    }
    if (act == Action::acc) {
      cl.cpcst[static_cast<std::size_t>(cl.cpcst_offset) + k] = static_cast<char>('0' + s1);
      // Closure swaps and the new shock of this component.
      const auto kk = static_cast<int64_t>(k) + 1;
      char& dflag = cl.xflags[static_cast<std::size_t>(flag_at(c.dummy, kk))];
      if (dflag != 'x') return fail_internal(std::string("E-Unexpected DPOS value ") + dflag, kName, st);
      const int64_t vpos = flag_at(c.var, c.map[k]);
      const int64_t epos = flag_at(c.exp, kk);
      const char vflag = cl.xflags[static_cast<std::size_t>(vpos)];
      const char eflag = cl.xflags[static_cast<std::size_t>(epos)];
      if (vflag != 'n' || eflag != 'n')
        return fail_internal(std::string("E-Unexpected VPOS/EPOS value ") + vflag + eflag, kName, st);
      dflag = 'n';
      --cl.excmp[static_cast<std::size_t>(c.dummy - 1)];
      ++cl.endcmp[static_cast<std::size_t>(c.dummy - 1)];
      if (cl.shflags[static_cast<std::size_t>(flag_at(c.dummy, kk))] == 'y')
        return fail_internal("E-Expect no shock in approx run to dummy variable", kName, st);
      if (lower_diff && cl.shflags[static_cast<std::size_t>(flag_at(c.lower_diff, kk))] == 'y')
        return fail_internal("E-Expect no shock in approx run to lower-bound-diff", kName, st);
      if (upper_diff && cl.shflags[static_cast<std::size_t>(flag_at(c.upper_diff, kk))] == 'y')
        return fail_internal("E-Expect no shock in approx run to upper-bound-diff", kName, st);
      // Which variable becomes exogenous and shocked.
      std::size_t chosen = 1;  // the expression variable
      int64_t comp = kk;
      double shock = 0.0;
      auto bound_endogenous = [&](bool is_var, int32_t bvar, std::span<const int32_t> bmap) {
        if (!is_var || bvar < 1) return false;
        const int64_t p = flag_at(bvar, bmap[k]);
        return p >= 0 && p < static_cast<int64_t>(cl.xflags.size()) &&
               cl.xflags[static_cast<std::size_t>(p)] == 'n';
      };
      if (s1 == 1 || s1 == 3) {
        const bool lower = s1 == 1;
        if (lower ? bound_endogenous(c.lower_is_var, c.lower_var, c.lower_map)
                  : bound_endogenous(c.upper_is_var, c.upper_var, c.upper_map)) {
          chosen = lower ? 2 : 3;
          shock = lower ? static_cast<double>(l0) - static_cast<double>(x0)
                        : static_cast<double>(u0) - static_cast<double>(x0);
        } else {
          chosen = 0;
          comp = c.map[k];
          if (!shock_to(lower ? l1 : u1, x0, c.var_type, "E-Division by zero getting Comp Var shock",
                        shock, st))
            return;
        }
      } else if (!shock_to(c.target, e0, c.exp_type, "E-Division by zero getting Comp Exp shock",
                           shock, st)) {
        return;
      }
      ShockCursor& cur = cursors[chosen];
      const int64_t pos = flag_at(cur.var, comp);
      cl.xflags[static_cast<std::size_t>(pos)] = 'x';
      ++cl.excmp[static_cast<std::size_t>(cur.var - 1)];
      --cl.endcmp[static_cast<std::size_t>(cur.var - 1)];
      // Past the existing shocks of this variable before the component.
      for (; cur.cursor < comp - 1; ++cur.cursor)
        if (cl.shflags[static_cast<std::size_t>(cur.first + cur.cursor)] == 'y') ++cur.passed;
      cl.shflags[static_cast<std::size_t>(pos)] = 'y';
      ++cl.shcomp[static_cast<std::size_t>(cur.var - 1)];
      const int64_t total = int64_t{cl.nshock} + (++n_added);
      if (total > std::min<int64_t>(cl.mmshk, static_cast<int64_t>(cl.shocks.size()))) {
        INCPAR(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), cl.mmshk, "MMSHK", st);
        trace_failed(st, kName);
        return;
      }
      std::vector<NewShock>& run = added_by_var[chosen];
      if (run.empty()) run.reserve(n - k);
      run.push_back({pos, cur.base + cur.passed, static_cast<float>(shock)});
      ++cur.cursor;  // the new shock is not an existing one
    }
    if (act == Action::end_subint) {
      const char a = cl.cpcst[static_cast<std::size_t>(cl.cpcst_offset) + k];
      if (a < '1' || a > '3') return fail_internal("E-Unexpected APRPST value", kName, st);
      const int approx = a - '0';
      if (approx != s1) {
        const char* cc = rec.closeness.data() + k * 3;
        const std::string& e = element();
        if (st.failed()) return;
        if (cc[s1 - 1] == 'a' && cc[approx - 1] == 'c') {
          QXTOG('t', 0, " \\%\\%INFORMATION. Complementarity %t%t: State %i after",
                "\\n   accurate simulation is different from state %i after",
                "\\n    approx run, but states are sufficiently close to %t.", sig(c.name), e,
                "be ok", s1, approx, 0.0f, 0.0f, st);
        } else {
          QXTOG('t', 0, " \\%\\% Complementarity %t%t: State %i after accurate",
                "\\n   simulation is different from state %i after approx",
                "\\n    run (so complementarity simulation has not worked).\\n ", sig(c.name), e,
                "", s1, approx, 0.0f, 0.0f, st);
          rec.errors = true;
        }
        if (trace_failed(st, kName)) return;
      }
    }
    if (act == Action::end_step && s0 != s1) {
      const std::string& e = element();
      if (st.failed()) return;
      QXTOG('t', 0, " [Complementarity %t%t:", "\\n   State change from %i to %i during this step.",
            "\\n    Occurs after %r part of the step.]", sig(c.name), e, "", s0, s1,
            static_cast<float>(f), 0.0f, st);
      if (trace_failed(st, kName)) return;
      if (cplog1(2)) cplog9(1) = true;
    }
    if (act == Action::end && s0 != s1 && !c.states_may_change) {
      const std::string& e = element();
      if (st.failed()) return;
      QXTOG('t', 0, " \\%\\% Complementarity %t%t: Post-sim state %i",
            "\\n   is different from pre-sim state %i",
            "\\n    so complementarity simulation has not worked.\\n ", sig(c.name), e, "", s1,
            s0, 0.0f, 0.0f, st);
      if (trace_failed(st, kName)) return;
      rec.errors = true;
    }
    if (act == Action::end || act == Action::end_subint) {
      const bool subint = act == Action::end_subint;
      const std::string_view second = subint ? "\\n   %t after accurate simulation is %r."
                                             : "\\n   %t after simulation is %r.";
      const std::string_view last = subint ? "    (so complementarity simulation has not worked)."
                                           : "    so complementarity simulation has not worked.";
      const bool below = lo && static_cast<double>(x1) < lower_threshold(l1, c.bactol);
      const bool above = up && static_cast<double>(x1) > upper_threshold(u1, c.bactol);
      for (const bool lower : {true, false}) {
        if (lower ? !below : !above) continue;
        const std::string& e = element();
        if (st.failed()) return;
        const std::string who = std::string(sig(c.var_name)) + e;
        QXTOG('t', 0, " \\%\\% Complementarity %t: Value of complementarity variable", second,
              lower ? "\\n  This is lower than specified lower bound of %r\\n%t\\n "
                    : "\\n  This is larger than specified upper bound of %r\\n%t\\n ",
              sig(c.name), who, last, 0, 0, x1, lower ? l1 : u1, st);
        if (trace_failed(st, kName)) return;
        rec.errors = true;
      }
    }
    if (act == Action::end) {
      const float values[] = {static_cast<float>(s0), static_cast<float>(s1), x0, x1, e0, e1,
                              l0, l1, u0, u1};
      for (std::size_t j = 0; j < elements.size(); ++j) {
        const std::string_view el = elements[j];
        std::size_t at = 0;
        if (el == "STATE-PRE") at = 0;
        else if (el == "STATE-POST") at = 1;
        else if (el == "VAR-PRE") at = 2;
        else if (el == "VAR-POST") at = 3;
        else if (el == "EXP-PRE") at = 4;
        else if (el == "EXP-POST") at = 5;
        else if (el == "LB-PRE") at = 6;
        else if (el == "LB-POST") at = 7;
        else if (el == "UB-PRE") at = 8;
        else at = 9;
        cl.starr[j * n + k] = values[at];
      }
    }
  }
  if (act == Action::acc) {
    // Each variable's new shocks are in flag order and the variables' flags
    // do not overlap: the runs one after another in the order of the
    // variables' first flags are in flag order.
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return cursors[a].first < cursors[b].first; });
    added.reserve(static_cast<std::size_t>(n_added));
    for (const std::size_t j : order)
      added.insert(added.end(), added_by_var[j].begin(), added_by_var[j].end());
    merge_new_shocks(added, cl.shocks, cl.nshock);
  }
  if (act == Action::acc || act == Action::end ||
      (act == Action::end_subint && (rec.errors || rec.summary))) {
    summaries(c, st);
    if (trace_failed(st, kName)) return;
  }
  if (act == Action::end_step && c.step == 1 && !cplog2(1)) {
    initial_states(c, st);
    if (trace_failed(st, kName)) return;
  }
  if (act == Action::end_step && c.i == c.ncomp) {
    redo_decision(st);
    trace_failed(st, kName);
  }
}

void KVCTRI(int32_t csno, int64_t length, std::span<float> vector, int64_t position,
            int64_t integer_length, std::span<int32_t> integer_vector, int64_t integer_first,
            Status& st) {
  if (!kvbas1().generated_program) return;
  KVCUVTV("kv", "cs", csno, false, length, vector, position, integer_length, integer_vector,
          integer_first, st);
  trace_failed(st, "KVCTRI");
}

void KVUTV(int32_t csno, int64_t length, std::span<float> vector, int64_t position, Status& st) {
  if (!kvbas1().generated_program) return;
  std::array<int32_t, 1> none{};
  KVCUVTV("kv", "cs", csno, true, length, vector, position, 1, none, 1, st);
  trace_failed(st, "KVUTV");
}

void KVCPLV(int32_t csno, bool use_map, int32_t n, std::span<const float> levels,
            int64_t dest_size, std::span<float> dest, int64_t p, const LevelsTables& t,
            std::span<const int32_t> map, Status& st) {
  constexpr std::string_view me = "KVCPLV";
  if (csno < 1 || static_cast<std::size_t>(csno) > t.csdif.size() ||
      t.csdif[static_cast<std::size_t>(csno - 1)] < 1)
    return fail_internal("E-Unexpected CSDIF", me, st);
  if (n < 0 || (use_map && map.size() < static_cast<std::size_t>(n)))
    return fail_internal("E-Component map shorter than the values", me, st);
  if (p < 0 || p + n > std::min<int64_t>(dest_size, static_cast<int64_t>(dest.size())))
    return fail_internal("E-DRCMX too small", me, st);
  int64_t offset = 0;
  int32_t found = 0;
  const int32_t nv = std::min<int32_t>(
      t.numvc, static_cast<int32_t>(std::min({t.vcstat.size(), t.ncp.size(), t.vclev.size()})));
  for (int32_t v = 0; v < nv && found == 0; ++v) {
    const auto o = static_cast<std::size_t>(v);
    if ((t.vcstat[o] != 'c' && t.vcstat[o] != 'b') || t.vclev[o] == 0) continue;
    if (t.vclev[o] == csno) found = v + 1;
    else offset += t.ncp[o];
  }
  if (found == 0) return fail_internal("E-VCSN not found in VCLEV", me, st);
  const int64_t ncp = t.ncp[static_cast<std::size_t>(found - 1)];
  for (int32_t k = 1; k <= n; ++k) {
    const int64_t c = use_map ? map[static_cast<std::size_t>(k - 1)] : k;
    const int64_t at = offset + c;
    if (c < 1 || c > ncp || at > static_cast<int64_t>(levels.size()))
      return fail_internal("E-Levels vector shorter than its variables", me, st);
    dest[static_cast<std::size_t>(p + k - 1)] = levels[static_cast<std::size_t>(at - 1)];
  }
}

}  // namespace morvick
