/*
 * Works out the state of each component of one complementarity and does what the call's action
 * asks. KVCPS1 builds a ComplementarityStates, whose run() checks the sizes, goes through the
 * components (accurate_run for "acc", component() otherwise) and ends in finish(). The change
 * count, error flag, step fraction and redo switches outlive a call, so the calls of an action
 * must go from c.i = 1, which resets them, to c.i = c.ncomp, where "end-step" decides on a redo.
 * "acc" leaves its states in cpcst for "end-subint" to compare with.
 */
#include "simulation/complementarity_states.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/run_records.h"
#include "statements/coefficient_copies.h"
#include "tables/components.h"
#include "tables/set_expressions.h"

namespace morvick {

namespace {

constexpr std::string_view kStatesName = "KVCPS1";

// The single-precision constants of the state tests, used widened.
constexpr double kLate = static_cast<double>(0.999f);
// A step is redone only if its step_fraction is above this, or also above kSmallStep when
// debg(189) is not 0.
constexpr double kTinyStep = static_cast<double>(1.0E-5f);
constexpr double kSmallStep = static_cast<double>(1.0E-4f);
// Added to the fraction of a redone step so that it ends beyond the change. Both margins apply
// when debg(183) is 0 and debg(192) is not, 3.0E-4 in all.
constexpr double kRedoMargin = static_cast<double>(1.0E-4f);
constexpr double kRedoMargin192 = static_cast<double>(2.0E-4f);
constexpr double kPastBoundary = static_cast<double>(1.00001f);

enum class Action { acc, end_step, end_subint, end, rep_states, none };

// An unknown word gives none, which run() refuses before it touches any record.
Action action_of(std::string_view a) {
  const std::string_view w = sig(a);
  if (w == "acc") return Action::acc;
  if (w == "end-step") return Action::end_step;
  if (w == "end-subint") return Action::end_subint;
  if (w == "end") return Action::end;
  if (w == "rep-states") return Action::rep_states;
  return Action::none;
}

// Type 'B' passes this test and the next one. A type that passes neither is refused by run().
bool has_lower(char type) { return type == 'L' || type == 'B'; }
bool has_upper(char type) { return type == 'U' || type == 'B'; }

// The state of D = X - E against the bounds (doubles from the singles).
int state_of(char type, float x, float e, float l, float u) {
  // The tests are strict, so D equal to a bound is state 2, and a bound the type lacks is not
  // looked at. With type 'L' and L = 0, X = 0 and E = 3 give D = -3 and state 1; X = 5 and E = 0
  // give state 2.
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

// State 2 implies E = 0 and is judged by the expression tolerance. States 1 and 3 imply X at its
// bound and use the variable tolerance. The comparison is absolute, and with a tolerance of 0 only
// an exact match passes.
bool within(int state, float x, float e, float l, float u, double tol_var, double tol_exp) {
  return defining(state, x, e, l, u) <= (state == 2 ? tol_exp : tol_var);
}

// Bound thresholds on X1 with the variable tolerance t.
double lower_threshold(float l1, float t) {
  // The tolerance is relative and widens the allowed range downwards for either sign. With t =
  // 0.01 a bound of 2 gives 1.98, -2 gives -2.02, and 0, where a relative margin would vanish,
  // gives -0.01.
  const double l = l1, tt = t;
  if (l > 0.0) return l * (1.0 - tt);
  if (l < 0.0) return l * (1.0 + tt);
  return -tt;
}
double upper_threshold(float u1, float t) {
  // The mirror image of lower_threshold: with t = 0.01 a bound of 2 gives 2.02, -2 gives -1.98 and
  // 0 gives 0.01.
  const double u = u1, tt = t;
  if (u > 0.0) return u * (1.0 + tt);
  if (u < 0.0) return u * (1.0 - tt);
  return tt;
}

// The shock that moves value to target: a change, or for a percentage
// change 0 at the target, -100 for a target of 0, else the percentage.
bool shock_to(double target, float value, char type, std::string_view zero_error, double& shock,
              Status& st) {
  // Value 4 and target 5 give a shock of 1 as a change and 25 as a percentage change. No
  // percentage moves 0 to another value, so that case fails with the caller's zero_error.
  const double v = value;
  if (type != 'p') {
    shock = target - v;
    return true;
  }
  // Tested first so that a value of 0 with target 0 needs no shock, instead of getting -100 or the
  // error for a zero value.
  if (target == v) {
    shock = 0.0;
  } else if (target == 0.0) {
    shock = -100.0;
  } else if (v == 0.0) {
    fail_internal(zero_error, kStatesName, st);
    return false;
  } else {
    shock = (target - v) * 100.0 / v;
  }
  return true;
}

// Gives the part of the component's text after the variable's name, because messages put the
// complementarity's name in front instead. The result is empty without name tables or when QXCTA2
// fails, so callers must look at the status.
std::string element_text(const ElementTextTables& et, int32_t vcno, int64_t cmp, Status& st) {
  if (et.vcnam.size() == 0 || vcno < 1) return {};
  std::string text(200, ' ');
  int32_t len = 0;
  QXCTA2(vcno, cmp, et.nvc, et.vcnam, et.vcnind, et.vcstn, et.sets, ",", false, text, len, st);
  if (trace_failed(st, kStatesName)) return {};
  const std::size_t name = sig(et.vcnam[static_cast<std::size_t>(vcno - 1)]).size();
  const std::string_view all = sig(text);
  return name < all.size() ? std::string(all.substr(name)) : std::string();
}

// The message calls here pass two integers at most, so a third count goes in as text.
std::string number_text(int32_t n, Status& st) {
  std::string text(12, ' ');
  int32_t count = 0;
  QXPITC(n, text, count, st);
  return text.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

// The per-complementarity summaries after the last component.
void summaries(const ComplementarityStep& c, Status& st) {
  const auto& n = complementarity_states().counts;
  // The counts are indexed by pre state, then post state. Summing over the first index gives the
  // number of components that end in state s.
  auto col = [&](int s) { return n[0][s - 1] + n[1][s - 1] + n[2][s - 1]; };
  auto cnt = [&](int a, int b) { return n[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)]; };
  if (c.bound_type == 'L' || c.bound_type == 'U') {
    // One bound leaves two possible states: 1 and 2 for type 'L', 2 and 3 for type 'U'.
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
      // Without changes the off-diagonal counts are 0, so the column sums are the pre-sim totals
      // as well and one message serves for both.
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
  // Sums over the post states, giving the number of components that were in state s before the
  // step.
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
  bool& redoing = cplog2().redoing_step;
  double& fraction = cpdbl1();
  // First pass over a step. Here fraction is the smallest part of the step after which a component
  // changed state, or 1.0 if none did. A redo starts when it is below 0.999, the step is long
  // enough and cplog5 allows it. The margin lengthens the shortened step slightly: 0.4 becomes
  // 0.4001.
  if (!redoing) {
    const double step = cpdbl2().step_fraction;
    if (fraction < kLate && step > kTinyStep && (debg(189) == 0 || step > kSmallStep) &&
        cplog5()) {
      redoing = true;
      cplog3() = false;
      if (debg(183) == 0) fraction += kRedoMargin;
      if (debg(192) != 0) fraction += kRedoMargin192;
    }
    return;
  }
  // On a redone step at least one change of state is expected. Once one is counted, or debg(187)
  // is not 0, the redo ends and both switches go off.
  if (complementarity_states().change_count > 0 || debg(187) != 0) {
    redoing = false;
    cplog3() = false;
    return;
  }
  // The shortened step stopped before the change. redoing_step stays on and cplog3 signals another
  // redo, with a longer step.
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

// Six elements plus two for each bound: 8 for type 'L' or 'U', 10 for 'B'. closure_fits sizes the
// state table by the same numbers, and store_states recognises these very words, so all three must
// change together.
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

// The runs taken in order must have before values that do not fall, and shocks must have room for
// the old and new values together. Take values a, b, c with new v (before 1) and w (before 3).
// Going backwards, w lands at index 4, b and c move to 2 and 3, v lands at 1, and the result is a,
// v, b, c, w.
void merge_new_shocks(std::span<const std::span<const NewShock>> runs, std::span<float> shocks,
                      int32_t& nshock) {
  // From the back: the block of existing values after each new shock moves
  // up by the number of new shocks still to place before it.
  int64_t old_end = nshock, total = 0;
  for (const std::span<const NewShock> run : runs) total += static_cast<int64_t>(run.size());
  int64_t out = nshock + total;
  for (std::size_t r = runs.size(); r-- > 0;) {
    const std::span<const NewShock> added = runs[r];
    for (std::size_t j = added.size(); j-- > 0;) {
      // A count outside 0..old_end (a caller's fault) cannot move values
      // outside the array.
      const int64_t from = std::clamp<int64_t>(added[j].before, 0, old_end);
      const int64_t count = old_end - from;
      if (count > 0) {
        // Source and target overlap when the block is longer than its shift, so memmove is needed
        // here.
        std::memmove(shocks.data() + (out - count), shocks.data() + from,
                     static_cast<std::size_t>(count) * sizeof(float));
        out -= count;
      }
      old_end = from;
      shocks[static_cast<std::size_t>(--out)] = added[j].value;
    }
  }
  // Raised only after the moves, which rely on the old count as the end of the existing values.
  nshock += static_cast<int32_t>(total);
}

void merge_new_shocks(std::span<const NewShock> added, std::span<float> shocks, int32_t& nshock) {
  merge_new_shocks(std::span<const std::span<const NewShock>>(&added, 1), shocks, nshock);
}

namespace {

// One component of a complementarity: its values before and after the
// step, its states, and its element text once a message needs it.
struct StateComponent {
  std::size_t k = 0;  // 0-based
  float x0 = 0, e0 = 0, l0 = 0, u0 = 0;
  float x1 = 0, e1 = 0, l1 = 0, u1 = 0;
  int s0 = 0, s1 = 0;
  double f = 1.0;  // the part of the step after which the state changes
  std::string elem;
  bool elem_done = false;
};

// One call of KVCPS1: the action's checks and bookkeeping over the
// components of one complementarity.  Each step returns false once the
// call must end (the status set).
class ComplementarityStates {
 public:
  ComplementarityStates(const ComplementarityStep& c, ComplementarityClosure& cl,
                        const ElementTextTables& et, Status& st)
      : c_(c), cl_(cl), et_(et), st_(st), rec_(complementarity_states()),
        act_(action_of(c.action)), lo_(has_lower(c.bound_type)), up_(has_upper(c.bound_type)) {}

  void run() {
    if (act_ == Action::none) return fail_internal("E-Unexpected ACTION", kStatesName, st_);
    start_of_step();
    if (!lo_ && !up_) {
      std::string text = "E-Unexpected bound type ";
      text += c_.bound_type;
      return fail_internal(text, kStatesName, st_);
    }
    // The order matters: sizes_fit sets the component count and the two flags for variable bounds,
    // closure_fits uses them to check the tables, and start_shock_cursors then reads flags without
    // further tests.
    if (!sizes_fit() || !closure_fits() || !start_shock_cursors()) return;
    // Cleared in every call, because the summaries are for one complementarity. change_count, in
    // contrast, runs over all of them.
    rec_.counts = {};
    // Three characters per component, one per state. 'n' stands until mark_closeness finds the
    // values close to that state.
    if (act_ == Action::end_subint) rec_.closeness.assign(n_ * 3, 'n');
    real_var_ = c_.bactol;
    real_exp_ = c_.eactol;
    // A nonzero debg(186) sets the accuracy tolerances to 0, so that anything but an exact match
    // is reported. The real ones stay in use for closeness to another state.
    acc_var_ = debg(186) != 0 ? 0.0 : real_var_;
    acc_exp_ = debg(186) != 0 ? 0.0 : real_exp_;
    elements_ = cpinfo_elements(c_.bound_type, debg(181) != 0);
    if (act_ == Action::acc) {
      if (!accurate_run()) return;
    } else {
      for (std::size_t k = 0; k < n_; ++k)
        if (!component(k)) return;
    }
    finish();
  }

 private:
  bool internal(std::string_view text) {
    fail_internal(text, kStatesName, st_);
    return false;
  }

  // The first complementarity of a call: counts cleared, and at an
  // "end-step" the fraction of the step or the redo flag reset.
  void start_of_step() {
    // Reset at the first complementarity only, since redo_decision needs the number of changes
    // over all of them.
    if (c_.i == 1) {
      rec_.change_count = 0;
      if (act_ == Action::end || act_ == Action::end_subint) rec_.errors = false;
    }
    if (act_ == Action::end_step && c_.i == 1) {
      // A redo keeps the fraction found at the first try, which set the length of the step. A new
      // step starts from 1.0, the whole step, and change_fraction lowers it.
      if (cplog2().redoing_step) cplog3() = false;
      else cpdbl1() = 1.0;
    }
  }

  int64_t ncp_of(int32_t v) const {
    // The -1 for a number outside the closure's variables can equal no component count, so
    // sizes_fit turns it into an error.
    return v >= 1 && v <= cl_.lists.ncvc && static_cast<std::size_t>(v) <= cl_.lists.cvcncp.size()
               ? cl_.lists.cvcncp[static_cast<std::size_t>(v - 1)]
               : -1;
  }
  int64_t flag_at(int32_t v, int64_t comp) const {
    // Index from 0 of a component counted from 1: with 10 flags before the variable, component 1
    // is at 10 and component 3 at 12.
    return int64_t{cl_.before[static_cast<std::size_t>(v - 1)]} + comp - 1;
  }

  // The variables' components, and the sections and tables that must hold
  // what is read of them.
  bool sizes_fit() {
    // Sizes 2 and 3 give 6 components. No sizes give 1, and a size of 0 or less gives none.
    for (const int32_t s : c_.sizes) esize_ *= std::max(s, 0);
    lower_diff_ = lo_ && c_.lower_is_var;
    upper_diff_ = up_ && c_.upper_is_var;
    // The expression, the dummy and the bound differences must match component for component, as
    // they are indexed by k. The variable may have more, because map picks the components that
    // take part.
    if (ncp_of(c_.exp) != esize_ || ncp_of(c_.dummy) != esize_ || ncp_of(c_.var) < esize_ ||
        (lower_diff_ && ncp_of(c_.lower_diff) != esize_) ||
        (upper_diff_ && ncp_of(c_.upper_diff) != esize_))
      return internal("E-CVCNCP problem");
    n_ = static_cast<std::size_t>(esize_);
    // "rep-states" reads pre-step values alone, so the post-step sections may be empty for it.
    post_ = act_ != Action::rep_states;
    auto holds = [&](std::span<const float> s) { return s.size() >= n_; };
    if (!holds(c_.x0) || !holds(c_.e0) || (lo_ && !holds(c_.l0)) || (up_ && !holds(c_.u0)) ||
        (post_ &&
         (!holds(c_.x1) || !holds(c_.e1) || (lo_ && !holds(c_.l1)) || (up_ && !holds(c_.u1)))) ||
        c_.map.size() < n_ || (lo_ && c_.lower_is_var && c_.lower_map.size() < n_) ||
        (up_ && c_.upper_is_var && c_.upper_map.size() < n_))
      return internal("E-Value sections shorter than the components");
    return true;
  }

  // The closure's tables that "acc" and "end-subint" change or read, and
  // the state table of "end".
  bool closure_fits() {
    if (act_ == Action::acc || act_ == Action::end_subint) {
      if (cl_.before.size() < static_cast<std::size_t>(std::max(cl_.lists.ncvc, 0)))
        return internal("E-Closure tables shorter than NUMCVC");
      // Testing a variable's last flag covers its earlier ones. Bound differences that are not in
      // use enter as 0 and are skipped.
      for (const int32_t v : {c_.var, c_.exp, c_.dummy, lower_diff_ ? c_.lower_diff : 0,
                              upper_diff_ ? c_.upper_diff : 0}) {
        if (v == 0) continue;
        if (flag_at(v, ncp_of(v)) >=
            static_cast<int64_t>(std::min(cl_.xflags.size(), cl_.shflags.size())))
          return internal("E-Flag arrays shorter than the components");
      }
      if (cl_.cpcst_offset < 0 ||
          cl_.cpcst_offset + esize_ > static_cast<int64_t>(cl_.cpcst.size()))
        return internal("E-CPCST too small");
      // accurate_run uses the map as an index into the flags without testing it again, so each
      // entry must be in 1..components here.
      for (std::size_t k = 0; k < n_; ++k)
        if (c_.map[k] < 1 || c_.map[k] > ncp_of(c_.var))
          return internal("E-Component map outside the variable");
    }
    const int nel = lo_ && up_ ? 10 : 8;
    if (act_ == Action::end && cl_.starr.size() < n_ * static_cast<std::size_t>(nel))
      return internal("E-STARR too small");
    return true;
  }

  // "acc": the dummy is never shocked; the four variables that may gain
  // shocks get their cursors.
  bool start_shock_cursors() {
    if (act_ != Action::acc) return true;
    // The runs are kept in the shared record, so those of the previous complementarity must go
    // first.
    for (std::vector<NewShock>& run : rec_.new_shocks) run.clear();
    for (int64_t k = 1; k <= esize_; ++k)
      if (cl_.shflags[static_cast<std::size_t>(flag_at(c_.dummy, k))] == 'y')
        return internal("E-Dummy variable was shocked in approx sim");
    // This order fixes the meaning of the index chosen in accurate_run: 0 variable, 1 expression,
    // 2 lower difference, 3 upper difference.
    const std::array<int32_t, 4> vars{c_.var, c_.exp, lower_diff_ ? c_.lower_diff : 0,
                                      upper_diff_ ? c_.upper_diff : 0};
    for (std::size_t j = 0; j < 4; ++j) {
      ShockCursor& s = cursors_[j];
      s.var = vars[j];
      if (s.var == 0) continue;
      s.first = flag_at(s.var, 1);
      s.base = static_cast<int32_t>(count_marked(cl_.shflags.data(), s.first, 'y'));
    }
    return true;
  }

  // The element text of a component, formed when a message first needs it.
  const std::string& element(StateComponent& m) {
    // Formed at most once per component, and only for one that gets a message. A failure shows in
    // the status, which callers test before they use the text.
    if (!m.elem_done) {
      m.elem = element_text(et_, c_.var_number, c_.map[m.k], st_);
      m.elem_done = true;
    }
    return m.elem;
  }

  bool component(std::size_t k) {
    StateComponent m;
    m.k = k;
    m.x0 = c_.x0[k];
    m.e0 = c_.e0[k];
    // A missing bound is set to 0 without reading its section, which may be empty. state_of
    // ignores it for this type.
    m.l0 = lo_ ? c_.l0[k] : 0.0f;
    m.u0 = up_ ? c_.u0[k] : 0.0f;
    m.s0 = state_of(c_.bound_type, m.x0, m.e0, m.l0, m.u0);
    if (post_) {
      m.x1 = c_.x1[k];
      m.e1 = c_.e1[k];
      m.l1 = lo_ ? c_.l1[k] : 0.0f;
      m.u1 = up_ ? c_.u1[k] : 0.0f;
      m.s1 = state_of(c_.bound_type, m.x1, m.e1, m.l1, m.u1);
    }
    // Must come before compare_with_approximate, which reads these marks.
    if (act_ == Action::end_subint) mark_closeness(m);
    if (act_ == Action::rep_states && !report_state(m)) return false;
    // change_fraction must come before report_change, which prints the fraction it puts in m.f.
    if (!accurate_enough(m) || !change_fraction(m)) return false;
    if (post_) {
      ++rec_.counts[static_cast<std::size_t>(m.s0 - 1)][static_cast<std::size_t>(m.s1 - 1)];
      if (m.s0 != m.s1) ++rec_.change_count;
    }
    if (act_ == Action::end_subint && !compare_with_approximate(m)) return false;
    if (act_ == Action::end_step && m.s0 != m.s1 && !report_change(m)) return false;
    // Where states may change, a difference between pre and post state is a normal result and is
    // only counted.
    if (act_ == Action::end && m.s0 != m.s1 && !c_.states_may_change && !report_not_worked(m))
      return false;
    if ((act_ == Action::end || act_ == Action::end_subint) && !report_outside_bounds(m))
      return false;
    if (act_ == Action::end) store_states(m);
    return true;
  }

  // "end-subint": which states the post-sim values are close to.
  void mark_closeness(const StateComponent& m) {
    // The component's own state gets 'a' within the accuracy tolerance, another state 'c' within
    // the real one. With type 'L', L = 0, X = 0 and E = 0 the state is 2, and the marks are 'c',
    // 'a', 'n': the values fit state 1 equally well.
    char* cc = rec_.closeness.data() + m.k * 3;
    for (int s = 1; s <= 3; ++s) {
      if ((s == 1 && !lo_) || (s == 3 && !up_)) continue;
      if (s == m.s1) {
        if (within(s, m.x1, m.e1, m.l1, m.u1, acc_var_, acc_exp_)) cc[s - 1] = 'a';
      } else if (within(s, m.x1, m.e1, m.l1, m.u1, real_var_, real_exp_)) {
        cc[s - 1] = 'c';
      }
    }
  }

  bool report_state(StateComponent& m) {
    const std::string& e = element(m);
    if (st_.failed()) return false;
    QXTOG('t', 0, " Complementarity %t%t: Pre-step state is %i.", "\\x", "\\x", sig(c_.name), e,
          "", m.s0, 0, 0.0f, 0.0f, st_);
    return !trace_failed(st_, kStatesName);
  }

  // A state whose defining value is not close enough to what the state
  // implies: a warning naming the complementarity and its element.
  bool warn_inaccurate(StateComponent& m, const char* line, int state, float x, float e, float l,
                       float u, const char* status) {
    const std::string& el = element(m);
    if (st_.failed()) return false;
    QXTOG('t', 0, " \\%\\%WARNING for Complementarity %t%t:", line,
          "\\n   [Difference from expected value is %r.]", sig(c_.name), el, "", state, 0,
          static_cast<float>(defining(state, x, e, l, u)), 0.0f, st_);
    if (trace_failed(st_, kStatesName)) return false;
    // Counts the warning and sets a warning status, then returns true: an inaccurate state does
    // not stop the other components.
    QXWRN("in", 1);
    st_.set(status);
    return true;
  }

  bool accurate_enough(StateComponent& m) {
    // Pre-sim values are tested at step 1 only, where the approximate run starts. The next test
    // covers the values after the accurate run.
    if (act_ == Action::end_step && c_.step == 1 &&
        !within(m.s0, m.x0, m.e0, m.l0, m.u0, acc_var_, acc_exp_) &&
        !warn_inaccurate(m, "\\n   Pre-sim state %i is not very accurate.", m.s0, m.x0, m.e0,
                         m.l0, m.u0, "W-At least one pre-sim state not very accurate"))
      return false;
    if (act_ == Action::end_subint &&
        !within(m.s1, m.x1, m.e1, m.l1, m.u1, acc_var_, acc_exp_) &&
        !warn_inaccurate(m, "\\n   Post-sim state %i is not very accurate.", m.s1, m.x1, m.e1,
                         m.l1, m.u1, "W-At least one post-sim state not very accurate"))
      return false;
    return true;
  }

  // "end-step" with a change of state: the part of the step after which it
  // changes, which shortens the step of the approximate run.
  bool change_fraction(StateComponent& m) {
    if (act_ != Action::end_step || m.s0 == m.s1) return true;
    // D = X - E is taken as linear over the step, so the part at which it meets a bound follows
    // from its distances before and after.
    const double d0 = static_cast<double>(m.x0) - static_cast<double>(m.e0);
    const double d1 = static_cast<double>(m.x1) - static_cast<double>(m.e1);
    const double dl0 = d0 - static_cast<double>(m.l0), dl1 = d1 - static_cast<double>(m.l1);
    const double du0 = d0 - static_cast<double>(m.u0), du1 = d1 - static_cast<double>(m.u1);
    double& f = m.f;
    // Distances to the lower bound are used even when coming from state 3, so the part is where
    // state 1 begins and not where state 3 was left. With bounds 0 and 1, D going from 2 to -2
    // gives 2 / 4 = 0.5, although the upper bound is passed at 0.25.
    if (m.s1 == 1) {
      if (dl0 - dl1 == 0.0) return internal("E-Division by zero 1");
      f = dl0 / (dl0 - dl1);
    } else if (m.s1 == 2) {
      // With L = 0 and D going from -3 to 1 the part is 3 / 4 = 0.75. The factor below then makes
      // it 0.7500075, just beyond the bound.
      if (m.s0 == 1) {
        if (dl1 - dl0 == 0.0) return internal("E-Division by zero 2");
        f = -dl0 / (dl1 - dl0);
      } else {
        if (du0 - du1 == 0.0) return internal("E-Division by zero 2");
        f = du0 / (du0 - du1);
      }
      const double past = f * kPastBoundary;
      // Fails when the push beyond the boundary is lost in single precision.
      if (!(static_cast<float>(past) > static_cast<float>(f))) return internal("E-STFRA0 problem");
      f = past;
    } else {
      if (du1 - du0 == 0.0) return internal("E-Division by zero 3");
      f = -du0 / (du1 - du0);
    }
    // Keeps the earliest change among all components and complementarities. During a redo the
    // fraction is left as it is, because it belongs to the step being redone.
    if (!cplog2().redoing_step) cpdbl1() = std::min(cpdbl1(), f);
    return true;
  }

  bool bound_endogenous(bool is_var, int32_t bvar, std::span<const int32_t> bmap,
                        std::size_t k) const {
    // True only for a bound that is a variable and endogenous at this component. A flag position
    // outside the array counts as not endogenous.
    if (!is_var || bvar < 1) return false;
    const int64_t p = flag_at(bvar, bmap[k]);
    return p >= 0 && p < static_cast<int64_t>(cl_.xflags.size()) &&
           cl_.xflags[static_cast<std::size_t>(p)] == 'n';
  }

  // "acc", every component in one loop with the tables in locals (the
  // flag writes would otherwise make every table be fetched again): the
  // state the approximate run reached, the dummy made endogenous, and the
  // variable that becomes exogenous and shocked.  The counts are added up
  // here and stored on every way out.
  bool accurate_run() {
    const char type = c_.bound_type;
    const float* const x0 = c_.x0.data();
    const float* const e0 = c_.e0.data();
    const float* const x1 = c_.x1.data();
    const float* const e1 = c_.e1.data();
    const float* const l0 = c_.l0.data();
    const float* const l1 = c_.l1.data();
    const float* const u0 = c_.u0.data();
    const float* const u1 = c_.u1.data();
    const int32_t* const map = c_.map.data();
    char* const xflags = cl_.xflags.data();
    char* const shflags = cl_.shflags.data();
    char* const cpcst = cl_.cpcst.data() + cl_.cpcst_offset;
    const int64_t dummy = flag_at(c_.dummy, 1), exp = flag_at(c_.exp, 1);
    // Component 0 gives the position just before the variable's flags, so that adding map[k],
    // which counts from 1, lands on the right one.
    const int64_t var = flag_at(c_.var, 0);  // + the component
    const int64_t ldiff = lower_diff_ ? flag_at(c_.lower_diff, 1) : -1;
    const int64_t udiff = upper_diff_ ? flag_at(c_.upper_diff, 1) : -1;
    // The declared size and the real length of the shocks array both limit the new shocks.
    // merge_new_shocks does no such test and relies on this one.
    const int64_t room = std::min<int64_t>(cl_.mmshk, static_cast<int64_t>(cl_.shocks.size()));
    std::array<ShockCursor, 4> cursors = cursors_;
    std::array<std::array<int32_t, 3>, 3> counts{};
    std::array<int32_t, 4> gained{};  // new shocks of each of the four variables
    int32_t changes = 0, dummies = 0;
    const auto store = [&](bool ok) {
      cursors_ = cursors;
      for (std::size_t j = 0; j < 4; ++j) {
        if (gained[j] == 0) continue;
        const auto v = static_cast<std::size_t>(cursors[j].var - 1);
        // Each gained shock moves one component from endogenous to exogenous, while each dummy
        // component goes the other way below. After a full loop the two totals are equal, so the
        // closure keeps its number of exogenous components.
        cl_.lists.excmp[v] += gained[j];
        cl_.lists.endcmp[v] -= gained[j];
        cl_.lists.shcomp[v] += gained[j];
      }
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) rec_.counts[a][b] += counts[a][b];
      rec_.change_count += changes;
      cl_.lists.excmp[static_cast<std::size_t>(c_.dummy - 1)] -= dummies;
      cl_.lists.endcmp[static_cast<std::size_t>(c_.dummy - 1)] += dummies;
      return ok;
    };
    for (std::size_t k = 0; k < n_; ++k) {
      const float xa = x0[k], ea = e0[k], la = lo_ ? l0[k] : 0.0f, ua = up_ ? u0[k] : 0.0f;
      const float xb = x1[k], eb = e1[k], lb = lo_ ? l1[k] : 0.0f, ub = up_ ? u1[k] : 0.0f;
      const int s0 = state_of(type, xa, ea, la, ua), s1 = state_of(type, xb, eb, lb, ub);
      ++counts[static_cast<std::size_t>(s0 - 1)][static_cast<std::size_t>(s1 - 1)];
      changes += s0 != s1 ? 1 : 0;
      // Stored as '1', '2' or '3' for "end-subint", which compares the accurate run's state with
      // it.
      cpcst[k] = static_cast<char>('0' + s1);
      const auto kk = static_cast<int64_t>(k);
      char& dflag = xflags[dummy + kk];
      // The swap below assumes the approximate closure: dummy exogenous, variable and expression
      // endogenous. Anything else would upset the balance of the closure.
      if (dflag != 'x') return store(internal(std::string("E-Unexpected DPOS value ") + dflag));
      const char vflag = xflags[var + map[k]];
      const char eflag = xflags[exp + kk];
      if (vflag != 'n' || eflag != 'n')
        return store(internal(std::string("E-Unexpected VPOS/EPOS value ") + vflag + eflag));
      dflag = 'n';
      ++dummies;
      if (shflags[dummy + kk] == 'y')
        return store(internal("E-Expect no shock in approx run to dummy variable"));
      if (ldiff >= 0 && shflags[ldiff + kk] == 'y')
        return store(internal("E-Expect no shock in approx run to lower-bound-diff"));
      if (udiff >= 0 && shflags[udiff + kk] == 'y')
        return store(internal("E-Expect no shock in approx run to upper-bound-diff"));
      std::size_t chosen = 1;  // the expression variable
      int64_t comp = kk + 1;
      double shock = 0.0;
      if (s1 == 1 || s1 == 3) {
        const bool lower = s1 == 1;
        // An endogenous bound has no value fixed in advance, so the difference variable is shocked
        // instead. The shock takes X minus the bound from its starting value to 0: X = 5 and L = 2
        // give -3.
        if (lower ? bound_endogenous(c_.lower_is_var, c_.lower_var, c_.lower_map, k)
                  : bound_endogenous(c_.upper_is_var, c_.upper_var, c_.upper_map, k)) {
          chosen = lower ? 2 : 3;
          shock = lower ? static_cast<double>(la) - static_cast<double>(xa)
                        : static_cast<double>(ua) - static_cast<double>(xa);
        } else {
          // Otherwise the variable itself is shocked from its starting value to the bound's value
          // after the approximate run. Its component comes from the map, since it may have more
          // components than the complementarity.
          chosen = 0;
          comp = map[k];
          if (!shock_to(lower ? lb : ub, xa, c_.var_type,
                        "E-Division by zero getting Comp Var shock", shock, st_))
            return store(false);
        }
      } else if (!shock_to(c_.target, ea, c_.exp_type,
                           "E-Division by zero getting Comp Exp shock", shock, st_)) {
        return store(false);
      }
      // Component comp of the chosen variable becomes exogenous with the
      // shock, placed after the existing shocks before it.
      ShockCursor& cur = cursors[chosen];
      const int64_t pos = cur.first + comp - 1;
      xflags[pos] = 'x';
      ++gained[chosen];
      // Past the existing shocks of this variable before the component.
      for (; cur.cursor < comp - 1; ++cur.cursor)
        if (shflags[cur.first + cur.cursor] == 'y') ++cur.passed;
      shflags[pos] = 'y';
      // nshock still holds the old count during the loop, as the merge comes later in finish(), so
      // new shocks are added to it here.
      const int64_t total = int64_t{cl_.nshock} + (++n_added_);
      if (total > room) {
        // Called for its bookkeeping alone: the counts so far are written back before INCPAR
        // reports the size needed.
        store(false);
        INCPAR(sat32(total), cl_.mmshk, "MMSHK", st_);
        trace_failed(st_, kStatesName);
        return false;
      }
      std::vector<NewShock>& run = rec_.new_shocks[chosen];
      if (run.empty()) run.reserve(n_ - k);
      run.push_back({pos, cur.base + cur.passed, static_cast<float>(shock)});
      // The flag just set to 'y' must not be counted by the loop above for a later component, so
      // the cursor steps over it.
      ++cur.cursor;  // the new shock is not an existing one
    }
    return store(true);
  }

  // "end-subint": the accurate state against the approximate run's.
  bool compare_with_approximate(StateComponent& m) {
    // Written by "acc" for the same subinterval, so that call must have run before this one. Any
    // other character is an internal error.
    const char a = cl_.cpcst[static_cast<std::size_t>(cl_.cpcst_offset) + m.k];
    if (a < '1' || a > '3') return internal("E-Unexpected APRPST value");
    const int approx = a - '0';
    if (approx == m.s1) return true;
    const char* cc = rec_.closeness.data() + m.k * 3;
    const std::string& e = element(m);
    if (st_.failed()) return false;
    // A difference is accepted when the values fit the accurate state within the accuracy
    // tolerance and the approximate one within the real tolerance, as happens near a boundary
    // between states.
    if (cc[m.s1 - 1] == 'a' && cc[approx - 1] == 'c') {
      QXTOG('t', 0, " \\%\\%INFORMATION. Complementarity %t%t: State %i after",
            "\\n   accurate simulation is different from state %i after",
            "\\n    approx run, but states are sufficiently close to %t.", sig(c_.name), e,
            "be ok", m.s1, approx, 0.0f, 0.0f, st_);
    } else {
      QXTOG('t', 0, " \\%\\% Complementarity %t%t: State %i after accurate",
            "\\n   simulation is different from state %i after approx",
            "\\n    run (so complementarity simulation has not worked).\\n ", sig(c_.name), e, "",
            m.s1, approx, 0.0f, 0.0f, st_);
      // Recorded for the caller while the loop goes on, so each failing component gets its
      // message. It also makes finish() print the summaries.
      rec_.errors = true;
    }
    return !trace_failed(st_, kStatesName);
  }

  bool report_change(StateComponent& m) {
    const std::string& e = element(m);
    if (st_.failed()) return false;
    QXTOG('t', 0, " [Complementarity %t%t:", "\\n   State change from %i to %i during this step.",
          "\\n    Occurs after %r part of the step.]", sig(c_.name), e, "", m.s0, m.s1,
          static_cast<float>(m.f), 0.0f, st_);
    if (trace_failed(st_, kStatesName)) return false;
    // Set only in an approximate run, though the message appears for any "end-step".
    if (cplog1().approximate_run) cplog9().change_this_step = true;
    return true;
  }

  bool report_not_worked(StateComponent& m) {
    const std::string& e = element(m);
    if (st_.failed()) return false;
    QXTOG('t', 0, " \\%\\% Complementarity %t%t: Post-sim state %i",
          "\\n   is different from pre-sim state %i",
          "\\n    so complementarity simulation has not worked.\\n ", sig(c_.name), e, "", m.s1,
          m.s0, 0.0f, 0.0f, st_);
    if (trace_failed(st_, kStatesName)) return false;
    rec_.errors = true;
    return true;
  }

  // "end" and "end-subint": a variable beyond its bounds after the run.
  bool report_outside_bounds(StateComponent& m) {
    const bool subint = act_ == Action::end_subint;
    const std::string_view second = subint ? "\\n   %t after accurate simulation is %r."
                                           : "\\n   %t after simulation is %r.";
    const std::string_view last = subint ? "    (so complementarity simulation has not worked)."
                                         : "    so complementarity simulation has not worked.";
    // A variable outside its bound by no more than the relative tolerance is accepted. With L = 2
    // and a tolerance of 0.01, 1.985 passes and 1.97 is reported.
    const bool below = lo_ && static_cast<double>(m.x1) < lower_threshold(m.l1, c_.bactol);
    const bool above = up_ && static_cast<double>(m.x1) > upper_threshold(m.u1, c_.bactol);
    for (const bool lower : {true, false}) {
      if (lower ? !below : !above) continue;
      const std::string& e = element(m);
      if (st_.failed()) return false;
      const std::string who = std::string(sig(c_.var_name)) + e;
      QXTOG('t', 0, " \\%\\% Complementarity %t: Value of complementarity variable", second,
            lower ? "\\n  This is lower than specified lower bound of %r\\n%t\\n "
                  : "\\n  This is larger than specified upper bound of %r\\n%t\\n ",
            sig(c_.name), who, last, 0, 0, m.x1, lower ? m.l1 : m.u1, st_);
      if (trace_failed(st_, kStatesName)) return false;
      rec_.errors = true;
    }
    return true;
  }

  // "end": the component's values in the state table, in CPINFO's order.
  void store_states(const StateComponent& m) {
    // The order here is fixed, while elements_ may be in either order of cpinfo_elements. The
    // words are therefore matched to positions one by one.
    const float values[] = {static_cast<float>(m.s0), static_cast<float>(m.s1), m.x0, m.x1,
                            m.e0, m.e1, m.l0, m.l1, m.u0, m.u1};
    for (std::size_t j = 0; j < elements_.size(); ++j) {
      const std::string_view el = elements_[j];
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
      // The table holds all components of one element before the next element: with 5 components,
      // element 2 of component 3, both from 0, goes to 2 * 5 + 3 = 13.
      cl_.starr[j * n_ + m.k] = values[at];
    }
  }

  // After the components: the new shocks merged, the summaries, the
  // initial states and the decision to redo the step.
  void finish() {
    if (act_ == Action::acc) {
      // Each variable's new shocks are in flag order and the variables'
      // flags do not overlap: the runs one after another in the order of
      // the variables' first flags are in flag order.
      std::array<std::size_t, 4> order{0, 1, 2, 3};
      // Unused difference variables keep first = 0 and have empty runs, so it does not matter
      // where they are sorted.
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return cursors_[a].first < cursors_[b].first;
      });
      std::array<std::span<const NewShock>, 4> runs;
      for (std::size_t j = 0; j < 4; ++j) runs[j] = rec_.new_shocks[order[j]];
      // Changes the values and nshock together, after every component has been placed by the old
      // count.
      merge_new_shocks(runs, cl_.shocks, cl_.nshock);
    }
    // "end-subint" prints the summaries only after an error or when they are asked for; "acc" and
    // "end" print them in each call.
    if (act_ == Action::acc || act_ == Action::end ||
        (act_ == Action::end_subint && (rec_.errors || rec_.summary))) {
      summaries(c_, st_);
      if (trace_failed(st_, kStatesName)) return;
    }
    // Left out on a redo of step 1, which would print the same initial numbers again.
    if (act_ == Action::end_step && c_.step == 1 && !cplog2().redoing_step) {
      initial_states(c_, st_);
      if (trace_failed(st_, kStatesName)) return;
    }
    // The decision needs the smallest fraction and the change count over all complementarities, so
    // it waits for the last one.
    if (act_ == Action::end_step && c_.i == c_.ncomp) {
      redo_decision(st_);
      trace_failed(st_, kStatesName);
    }
  }

  const ComplementarityStep& c_;
  ComplementarityClosure& cl_;
  const ElementTextTables& et_;
  Status& st_;
  ComplementarityStateRecord& rec_;
  const Action act_;
  const bool lo_, up_;  // the bounds the complementarity has
  bool lower_diff_ = false, upper_diff_ = false;  // its bounds are variables
  int64_t esize_ = 1;
  std::size_t n_ = 0;  // its components
  bool post_ = false;  // the values after the step are given
  double real_var_ = 0, real_exp_ = 0, acc_var_ = 0, acc_exp_ = 0;  // the tolerances
  std::vector<std::string_view> elements_;  // CPINFO's elements, in order
  std::array<ShockCursor, 4> cursors_{};  // variable, expression, lower diff, upper diff
  int64_t n_added_ = 0;
};

}  // namespace

void KVCPS1(const ComplementarityStep& c, ComplementarityClosure& cl, const ElementTextTables& et,
            Status& st) {
  // The object keeps references to the arguments and lives for this one call. What must last is in
  // the records and in cl.
  ComplementarityStates(c, cl, et, st).run();
}

void KVCTRI(int32_t csno, int64_t length, std::span<float> vector, int64_t position,
            int64_t integer_length, std::span<int32_t> integer_vector, int64_t integer_first,
            Status& st) {
  // Does nothing outside a generated program.
  if (!kvbas1().generated_program) return;
  KVCUVTV("kv", "cs", csno, false, length, vector, position, integer_length, integer_vector,
          integer_first, st);
  trace_failed(st, "KVCTRI");
}

void KVUTV(int32_t csno, int64_t length, std::span<float> vector, int64_t position, Status& st) {
  if (!kvbas1().generated_program) return;
  // KVCUVTV takes an integer vector in either use. None is wanted here, so a single unused element
  // stands in for it.
  std::array<int32_t, 1> none{};
  KVCUVTV("kv", "cs", csno, true, length, vector, position, 1, none, 1, st);
  trace_failed(st, "KVUTV");
}

void KVCPLV(int32_t csno, bool use_map, int32_t n, std::span<const float> levels,
            int64_t dest_size, std::span<float> dest, int64_t p, const LevelsTables& t,
            std::span<const int32_t> map, Status& st) {
  constexpr std::string_view me = "KVCPLV";
  // The difference count is read only after the coefficient number is known to be in range. A
  // count below 1 is refused.
  if (csno < 1 || static_cast<std::size_t>(csno) > t.csdif.size() ||
      t.csdif[static_cast<std::size_t>(csno - 1)] < 1)
    return fail_internal("E-Unexpected CSDIF", me, st);
  if (n < 0 || (use_map && map.size() < static_cast<std::size_t>(n)))
    return fail_internal("E-Component map shorter than the values", me, st);
  // p counts from 0, so the last value goes to p + n - 1. Both the declared size and the span must
  // hold it.
  if (p < 0 || p + n > std::min<int64_t>(dest_size, static_cast<int64_t>(dest.size())))
    return fail_internal("E-DRCMX too small", me, st);
  int64_t offset = 0;
  int32_t found = 0;
  const int32_t nv = std::min<int32_t>(
      t.numvc, static_cast<int32_t>(std::min({t.vcstat.size(), t.ncp.size(), t.vclev.size()})));
  for (int32_t v = 0; v < nv && found == 0; ++v) {
    const auto o = static_cast<std::size_t>(v);
    // Only variables of status 'c' or 'b' with a levels coefficient take up room in the levels
    // vector, so the others add nothing to the offset. With 3, 5 and 2 components and the second
    // without a levels coefficient, the third starts at offset 3 and its component 2 is levels[4].
    if ((t.vcstat[o] != 'c' && t.vcstat[o] != 'b') || t.vclev[o] == 0) continue;
    if (t.vclev[o] == csno) found = v + 1;
    else offset += t.ncp[o];
  }
  if (found == 0) return fail_internal("E-VCSN not found in VCLEV", me, st);
  const int64_t ncp = t.ncp[static_cast<std::size_t>(found - 1)];
  for (int32_t k = 1; k <= n; ++k) {
    const int64_t c = use_map ? map[static_cast<std::size_t>(k - 1)] : k;
    const int64_t at = offset + c;
    // Tested for each value, since a map may point outside the variable. Values copied before a
    // failure stay in dest.
    if (c < 1 || c > ncp || at > static_cast<int64_t>(levels.size()))
      return fail_internal("E-Levels vector shorter than its variables", me, st);
    dest[static_cast<std::size_t>(p + k - 1)] = levels[static_cast<std::size_t>(at - 1)];
  }
}

}  // namespace morvick
