/*
 * Turns the shocks of a simulation into what a single pass needs. KVPRS drives this for a pass: it
 * marks every component's status in flag strings, rereads the whole shocks from the work file, has
 * KVPSHK replace them by the pass's shares and KVNWSH set the Newton shock, then marks the shocked
 * components and reads the subtotals. When full vectors are wanted it also spreads the values over
 * all components, prepares calculations 2 and 3 and numbers the left-hand side rows. KVCPSI
 * rescales whole shocks to a single subinterval. Shares overwrite the values they came from, so
 * the shocks must be read afresh before each partitioning.
 */
#include "simulation/pass_shocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/component_lists.h"
#include "simulation/header_echo.h"
#include "simulation/run_records.h"
#include "tables/simulation_records.h"

namespace morvick {

namespace {

// The run's switches that choose a share's formula.
struct ShareCase {
  bool aa = false;  // automatic accuracy
  bool cp = false;  // the accurate complementarity run
  bool vs = false;  // the approximate run controls its own step lengths
  bool equal_percentage = false;  // debug option 43
  double c1 = 0.0;  // CPStepFraction
  double c2 = 0.0;  // CPDoneFraction
};

// Gathers the switches once per KVPSHK call, so that all shocks of a pass are shared out by the
// same formula.
ShareCase share_case() {
  return {.aa = kvrcw1().automatic_accuracy,
          .cp = cplog1().accurate_run,
          .vs = cplog2().variable_step_length,
          .equal_percentage = debg(43) != 0,
          .c1 = cpdbl2().step_fraction,
          .c2 = cpdbl2().done_fraction};
}

// A pass share, or false when the formula's denominator is exactly zero.
// "inconsistent" is set for VS during the accurate run.
bool percentage_share(const ShareCase& c, const PassPlace& p, int32_t n, float xs,
                      double& share, bool& inconsistent) {
  // The work is done in double; the caller rounds the share to float only when storing it. pm1 is
  // the number of passes already done in this subinterval.
  const double x = xs;
  const double big_n = n;
  const double nsub = p.position.subintervals;
  const double pm1 = p.position.pass - 1;
  const double f0 = p.start_fraction;
  const double s = p.length;
  inconsistent = false;
  // Equal percentages compound to the whole shock: 21 per cent over 2 steps and 1 subinterval
  // gives 10 each pass, as 1.1 * 1.1 = 1.21. The root needs a positive base, so a shock of -100 or
  // below falls through to the formulas that follow.
  if (!c.aa && !c.vs && c.equal_percentage && x > -100.0) {
    share = 100.0 * (std::pow(x * 0.01 + 1.0, 1.0 / (big_n * nsub)) - 1.0);
    return true;
  }
  if (!c.aa && !c.vs && !c.cp) {
    // k counts the steps completed since the start of the simulation. Each pass adds the same
    // change in levels, expressed as a percentage of the level already reached. A shock of 20 with
    // 2 steps in each of 2 subintervals gives 5, 4.76, 4.55 and 4.35, taking the level from 100
    // through 105, 110 and 115 to 120.
    const double k = static_cast<double>(p.position.subinterval - 1) * big_n + pm1;
    share = (100.0 * x) / (100.0 * big_n * nsub + x * k);
    return true;
  }
  if (!c.aa && !c.vs) {
    // In the accurate run the n passes share out the whole value handed in, so neither the number
    // of subintervals nor the earlier ones enter the formula.
    share = (100.0 * x) / (100.0 * big_n + x * pm1);
    return true;
  }
  double d = 0.0;
  if (c.aa && !c.cp) {
    // d is the level before this pass, taking 100 as the level at the start of the simulation: the
    // part reached before the subinterval, then the passes done within it. With x = 10, f0 = 0.5,
    // s = 0.5 and n = 2, pass 2 has d = 107.5 and a share of 2.5 * 100 / 107.5 = 2.33.
    d = (x * f0 + 100.0) + x * s * pm1 / big_n;
    // From a level of exactly zero no percentage can express a further change, so the caller gets
    // false and reports the error.
    if (d == 0.0) return false;
    share = ((x * s) / big_n) * 100.0 / d;
    return true;
  }
  if (c.aa) {
    // Algebraically the same share as in the accurate run without automatic accuracy, with
    // numerator and denominator divided by n; here a zero level is reported.
    d = x * pm1 / big_n + 100.0;
    if (d == 0.0) return false;
    share = (x / big_n) * 100.0 / d;
    return true;
  }
  if (c.cp) {
    // No share is set here although the result is true, so the caller must look at inconsistent
    // before it uses share.
    inconsistent = true;
    return true;
  }
  // With variable step lengths the position inside the subinterval comes from the fraction done
  // (c2) and the size of this step from c1, not from pass and step counts. With x = 10, f0 = 0, s
  // = 1, c1 = 0.25 and c2 = 0.5, d is 105 and the share 2.38.
  d = (x * f0 + 100.0) + (x * s) * c.c2;
  if (d == 0.0) return false;
  share = ((x * s) * c.c1 * 100.0) / d;
  return true;
}

// The share of an ordinary-change shock; false for VS during the accurate run.
bool change_share(const ShareCase& c, const PassPlace& p, int32_t n, float xs, double& share) {
  const double x = xs;
  const double big_n = n;
  // The cases match those of percentage_share, but an ordinary change does not depend on the level
  // reached. There is thus no denominator that can vanish, and with fixed steps every pass gets an
  // equal part: 6 over 3 steps and 2 subintervals gives 1 each time.
  if (!c.aa && !c.vs && !c.cp) {
    share = x / (big_n * p.position.subintervals);
  } else if (!c.aa && !c.vs) {
    share = x / big_n;
  } else if (c.aa && !c.cp) {
    share = (x * p.length) / big_n;
  } else if (c.aa) {
    share = x / big_n;
  } else if (!c.cp) {
    share = (x * p.length) * c.c1;
  } else {
    return false;
  }
  return true;
}

// The method name is compared with its trailing blank, six characters in all; without the blank
// the test would not match.
bool gragg_method() { return cpch1() == "gragg "; }

// A percentage shock x <= -100 must not bring its variable to exactly zero
// in levels before any pass of any subinterval and calculation.
void zero_levels_check(const PassPlace& p, float xs, std::string_view name, Status& st) {
  // Runs through the step counts of all calculations, up to 3, and all subintervals at once, so a
  // hopeless shock is refused before any solving is done. The first hit ends the search.
  const double x = xs;
  const bool gragg = gragg_method();
  for (int32_t i = 1; i <= p.position.subintervals; ++i) {
    for (int32_t c = 1; c <= p.position.calculations && c <= 3; ++c) {
      const int32_t steps = p.calc_steps[at(c)];
      // Gragg's method makes one pass more than it has steps, so one more level has to be tested.
      const int32_t passes = gragg ? steps + 1 : steps;
      // Steps completed before subinterval i. m below counts on from there, so m - first is the
      // number of passes done inside the subinterval.
      const int64_t first = static_cast<int64_t>(steps) * (i - 1);
      for (int64_t m = first + 1; m <= first + passes - 1; ++m) {
        // The sum is proportional to the level after m steps. For a shock of -200 with 2 steps and
        // 1 subinterval it is 200 - 200 * 1 = 0 at m = 1, so pass 2 would have nothing to take a
        // percentage of.
        if (100.0 * steps * p.position.subintervals + x * static_cast<double>(m) != 0.0) continue;
        const auto done = static_cast<int32_t>(m - first);
        // Messages go through a status of their own; st receives just the final error code.
        Status w;
        if (p.position.subintervals == 1) {
          QXTOG('t', 0, R"(\n The shock of %r %s to one of the components of '%t')",
                R"(\n  would result in that variable being exactly zero (in)",
                R"(\n  levels) after %i passes of the %i-pass simulation.)", "per cent", name,
                "", done, passes, xs, 0.0f, w);
        } else {
          QXTOG('t', 0, R"(\n The shock of %r %s to one of the components of '%t')",
                R"(\n  would result in that variable being exactly zero (in)",
                R"(\n  levels) during subinterval number %i,)", "per cent", name, "", i, 0, xs,
                0.0f, w);
          QXTO2I(R"(  after %i passes of the %i-pass simulation.)", R"(\x)", done, passes, w);
        }
        QXTO2I(R"( This would make it impossible to assign a shock to this)",
               R"(\n  percentage-change variable on pass number %i.)", done + 1, 0, w);
        QXTO2I(R"(\n To rectify this, either change the number of passes)",
               R"(\n  in this simulation or change the shock slightly.)", 0, 0, w);
        // The zero level comes just before Gragg's additional pass, which the midpoint method does
        // not make. A shock of -100 with 4 steps and 1 subinterval ends here: 400 - 100 * 4 = 0 at
        // m = 4, with 5 passes.
        if (gragg && done + 1 == passes) {
          QXTO2I(R"(\n You may be able to apply this shock if you use the)",
                 R"(\n  midpoint method rather than Gragg's method.)", 0, 0, w);
          QXMANREF_MANREFTT("qxd3.12.2", "[See section 12.2 of QXD-3.]", w);
        }
        st.set("E-Will not be able to partition shock");
        return;
      }
    }
  }
}

// With Gragg's method a shock just above -100 per cent leaves the last
// Gragg step a huge share; refused unless debug option 223 insists.
void gragg_check(const PassPlace& p, float xs, std::string_view name, Status& st) {
  if (!gragg_method()) return;
  const double x = xs;
  // The limit is the float nearest -99.9, widened. Shocks are floats, so one given as -99.9 equals
  // the limit and is not caught; compared with the double -99.9 it would count as smaller.
  if (!(x >= -100.0 && x < static_cast<double>(-99.9f))) return;
  for (int32_t c = 1; c <= p.position.calculations && c <= 3; ++c) {
    const double sn = static_cast<double>(p.calc_steps[at(c)]) * p.position.subintervals;
    // Reduces to 10000 / (sn * (100 + x)), the percentage share of the last Gragg step. With sn =
    // 4, a shock of -99.95 gives about 50000 and is accepted, while -99.99 gives about 250000 and
    // is reported.
    const auto g = static_cast<float>(
        (100.0 * (1.0 / sn)) /
        ((100.0 * sn + x * sn) / (100.0 * p.position.subintervals * p.calc_steps[at(c)])));
    if (std::fabs(g) < 200000.0f) continue;
    Status w;
    QXTOG('t', 0, R"(\n \%\% The shock of %r %s to one of the components of '%t')",
          R"(\n  would result in that variable being very close to zero)",
          R"(\n  (in levels) prior to the last Gragg step in %t %i.)", "per cent", name,
          "subinterval number", p.position.subintervals, 0, xs, 0.0f, w);
    QXTOG('t', 0, R"( That would result in a very large shock of %r to)",
          R"(\n  that component on this last Gragg step.)",
          R"(\n As a consequence, numerical results after that step\n%t.)",
          "  would be completely unreliable", "", "", 0, 0, g, 0.0f, w);
    QXTOG('t', 0, R"(\n Hence Gragg's method is not suitable for this simulation.)",
          R"(\n We STRONGLY recommend that you change to the \n%t\n%t.)", R"(\x)",
          R"(  midpoint method ["method = midpoint ;"] or)",
          R"(  to Euler's method ["method = Euler ;"])", "", 0, 0, 0.0f, 0.0f, w);
    QXTOG('t', 0, R"( [If you want to insist on Gragg, you can put the statement)",
          R"(   "debug options = 223 ;" in your Command file\n%t.])", R"(\x)",
          "   but we STRONGLY recommend against doing that", "", "", 0, 0, 0.0f, 0.0f, w);
    if (debg(223) == 0) {
      st.set("E-Gragg not suitable this shock");
      return;
    }
    // With option 223 the loop goes on, so the warning can appear once for each calculation whose
    // share is too large.
    QXWRN("in", 1);
    st.set("W-Gragg not suitable this shock");
  }
}

// Shows the message given in where, sets the error in st and adds the trace for me. The caller
// still has to return.
void partition_error(std::string_view where, std::string_view me, Status& st) {
  Status w;
  QXTO2(where, R"(\n Levels value is zero before this substep.)", "", "", 0, 0, w);
  st.set("E-Partition shock error");
  PERET(me);
}

}  // namespace

void KVPSHK(const PassPlace& place, int32_t which, int32_t numcvc,
            std::span<const int32_t> shcomp, std::span<const char> cvctp, TextArrayView cvcnam,
            int32_t tshock, std::span<float> shock, Status& st) {
  // On entry shock holds the whole shocks, variable after variable with shcomp values each; on
  // return it holds this pass's shares in the same places. A second call on the same array would
  // take shares of shares. The sizes are checked first because the loops index the spans directly.
  constexpr std::string_view kMe = "KVPSHK";
  if (which < 1 || which > 3 || numcvc < 0 || count_of(numcvc) > shcomp.size() ||
      count_of(numcvc) > cvctp.size() || count_of(numcvc) > cvcnam.size() || tshock < 0 ||
      count_of(tshock) > shock.size() || place.position.subintervals < 1 ||
      place.position.calculations < 1)
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  const int32_t n = place.position.steps;
  if (n < 1) return fail_internal("E-Unexpected number of steps", kMe, st);
  const ShareCase c = share_case();
  // The level checks need the whole shocks and look at all calculations and subintervals
  // themselves, so one run at the very start is enough. Calls for calculations 2 and 3 skip them
  // because which is not 1.
  const bool first_pass = place.position.subinterval == 1 && which == 1 && place.pass_counter == 1;
  int64_t q = 0;
  for (int32_t v = 0; v < numcvc; ++v) {
    const int32_t ns = shcomp[count_of(v)];
    const char t = cvctp[count_of(v)];
    if (ns < 0 || q + ns > tshock) break;  // the count check below reports it
    // Values of type 'n' stay as they are but still occupy places in shock, so the offset must
    // move past them.
    if (t == 'n') {
      q += ns;
      continue;
    }
    if (t != 'p' && t != 'c') {
      st.set("E-Cannot shock this type of variable");
      PERET(kMe);
      return;
    }
    for (int32_t j = 0; j < ns; ++j) {
      // A reference into shock: the checks below must see the whole value before the share
      // replaces it at the end of the loop body.
      float& x = shock[static_cast<std::size_t>(q + j)];
      double share = 0.0;
      if (t == 'c') {
        if (!change_share(c, place, n, x, share))
          return fail_internal("E-CPVRSL and CPCASE not consistent", kMe, st);
      } else {
        if (first_pass) {
          const std::string_view name = cvcnam[count_of(v)];
          if (x <= -100.0f) zero_levels_check(place, x, name, st);
          if (!st.failed()) gragg_check(place, x, name, st);
          if (st.failed()) {
            PERET(kMe);
            return;
          }
        }
        bool inconsistent = false;
        if (!percentage_share(c, place, n, x, share, inconsistent)) {
          partition_error(R"(\n Error partitioning shock in automatic accuracy case.)", kMe, st);
          return;
        }
        if (inconsistent) return fail_internal("E-CPVRSL and CPCASE not consistent", kMe, st);
      }
      x = static_cast<float>(share);
    }
    q += ns;
  }
  // The counts must use up exactly the tshock values; a difference means that the counts and the
  // shocks do not belong together.
  TSTEQI(static_cast<int32_t>(q), tshock, "E 1 150", st);
  if (st.failed()) PERETM(kMe, st);
}

void KVNWSH(std::string_view action, int32_t numcvc, TextArrayView cvcnam,
            std::span<const int32_t> shcomp, int32_t tshock, std::span<float> shock, Status& st) {
  // Gives the first shocked component of $del_Newton the value 1. "add" leaves the other shocks as
  // they are, "only" sets them to zero; another action is an internal error.
  constexpr std::string_view kMe = "KVNWSH";
  if (numcvc < 0 || count_of(numcvc) > shcomp.size() || tshock < 0 ||
      count_of(tshock) > shock.size())
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  bool found = false;
  int32_t index = 0;
  GICFD("$del_Newton", numcvc, cvcnam, 1, numcvc, found, index, st);
  if (trace_failed(st, kMe)) return;
  if (!found) return fail_internal("E-Newton variable not found", kMe, st);
  int64_t f = 0;
  // Offset of the variable's first value, the sum of the counts before it. index starts at 1: with
  // counts 3, 0, 2 and index 3, f is 3 and the fourth value is set.
  for (int32_t v = 0; v < index - 1; ++v) f += shcomp[count_of(v)];
  // At least one value must lie at or after the offset, otherwise the store below would fall
  // outside the shocks in use.
  if (tshock < f + 1) return fail_internal("E-NBEF problem", kMe, st);
  if (action == "add") {
    shock[static_cast<std::size_t>(f)] = 1.0f;
  } else if (action == "only") {
    std::fill_n(shock.begin(), tshock, 0.0f);
    shock[static_cast<std::size_t>(f)] = 1.0f;
  } else {
    return fail_internal("E-Unexpected ACTION", kMe, st);
  }
}

void KVCPSI(int32_t unit, int32_t numcvc, std::span<const int32_t> shcomp,
            std::span<const char> cvctp, int32_t mmshk, int32_t& nread, std::span<float> shock,
            double f0, double s, Status& st) {
  // Reads the whole shocks again and converts them to shocks for the subinterval that starts at
  // fraction f0 and has length s. nread returns the number of values read, and the counts in
  // shcomp must add up to it.
  constexpr std::string_view kMe = "KVCPSI";
  if (numcvc < 0 || count_of(numcvc) > shcomp.size() || count_of(numcvc) > cvctp.size() ||
      mmshk < 0 || count_of(mmshk) > shock.size())
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  QXREW(unit, st);
  if (trace_failed(st, kMe)) return;
  std::string work(4, ' ');
  POSFIL(unit, "SHOC", work, st);
  if (trace_failed(st, kMe)) return;
  nread = 0;
  R1R1BD(unit, mmshk, "MMSHK", shock, 1, nread, "    ", work, st);
  if (trace_failed(st, kMe)) return;
  int64_t q = 0;
  for (int32_t v = 0; v < numcvc; ++v) {
    const int32_t ns = shcomp[count_of(v)];
    const char t = cvctp[count_of(v)];
    if (ns < 0 || q + ns > nread) break;  // the count check below reports it
    if (t != 'p' && t != 'c' && t != 'n') {
      st.set("E-Cannot shock this type of variable");
      PERET(kMe);
      return;
    }
    for (int32_t j = 0; j < ns && t != 'n'; ++j) {
      float& x = shock[static_cast<std::size_t>(q + j)];
      const double xd = x;
      if (t == 'c') {
        // An ordinary change is proportional to the length of the subinterval, wherever it starts.
        x = static_cast<float>(xd * s);
        continue;
      }
      // e is the level at the start of the subinterval when the simulation starts from 100. A
      // shock of 10 with f0 = 0.5 and s = 0.5 becomes 100 * 5 / 105 = 4.76, since the change of 5
      // is now measured from 105.
      const double e = 100.0 + f0 * xd;
      if (e == 0.0) {
        Status w;
        QXTO2(R"(\n Error partitioning shock.)",
              R"(\n Levels value is zero before this subinterval.)", "", "", 0, 0, w);
        st.set("E-Partition shock error");
        PERET(kMe);
        return;
      }
      x = static_cast<float>((100.0 * (xd * s)) / e);
    }
    q += ns;
  }
  TSTEQI(static_cast<int32_t>(q), nread, "E 1 150", st);
  if (st.failed()) PERETM(kMe, st);
}

}  // namespace morvick

namespace morvick {

namespace {


// Marks the shocked components of a pointer list: a variable whose count
// equals its components has all of them, otherwise its list entries.
// flags (when given) get "s"; vector (when given) gets the values in
// order.  Returns the component offset reached, or -1 when a count or an
// entry does not fit.
int64_t mark_shocked(std::span<const int32_t> ncp, std::span<const int32_t> counts,
                     std::span<const int32_t> list, std::string* flags,
                     std::span<const float> values, std::span<float> vector) {
  // Three offsets run side by side: m over all components, q over the shock values, r over the
  // list. With components 3, 2, counts 3, 1 and list 2, the first three values go to components 1
  // to 3 and the fourth to component 5; the result is 5.
  int64_t m = 0, q = 0, r = 0;
  const int64_t nflags = flags != nullptr ? static_cast<int64_t>(flags->size()) : -1;
  const auto nvec = static_cast<int64_t>(vector.size());
  const auto nval = static_cast<int64_t>(values.size());
  auto put = [&](int64_t pos, int64_t value_at) {
    if (flags != nullptr) (*flags)[static_cast<std::size_t>(pos)] = 's';
    // An empty vector means that no values are wanted. A position without a matching value keeps
    // what the vector held before.
    if (nvec > 0 && value_at < nval) vector[static_cast<std::size_t>(pos)] = values[static_cast<std::size_t>(value_at)];
  };
  for (std::size_t v = 0; v < counts.size(); ++v) {
    const int32_t nc = ncp[v];
    const int32_t ns = counts[v];
    if (ns < 0 || ns > nc) return -1;
    // Only the targets actually given limit the positions, and the smaller of them decides.
    const int64_t limit = std::min(flags != nullptr ? nflags : INT64_MAX, nvec > 0 ? nvec : INT64_MAX);
    if (ns == nc) {
      if (m + nc > limit) return -1;
      for (int32_t j = 0; j < nc; ++j) put(m + j, q + j);
    } else {
      if (r + ns > static_cast<int64_t>(list.size())) return -1;
      for (int32_t j = 0; j < ns; ++j) {
        const int32_t c = list[static_cast<std::size_t>(r + j)];
        if (c < 1 || c > nc || m + c > limit) return -1;
        put(m + c - 1, q + j);
      }
      // Fully shocked variables have no list entries, so r moves in this branch alone. Moving it
      // for the others too would pair later variables with the wrong entries.
      r += ns;
    }
    m += nc;
    q += ns;
  }
  return m;
}

// One raw record holding a single 32-bit integer.
bool read_integer_record(int32_t unit, int32_t& value, Status& st) {
  const int32_t r = io::read_record(unit, {io::bytes_into(value)});
  if (r != 0) report_read(unit, r, st);
  return r == 0;
}

// Reads the shock values after marker into shock.
bool read_shocks(int32_t unit, std::string_view marker, int32_t mmshk, std::span<float> shock,
                 Status& st) {
  // Rewinding first makes the read independent of where the file stands, so the same shocks can be
  // read once for this pass and again for calculations 2 and 3.
  QXREW(unit, st);
  if (st.failed()) return false;
  std::string work(4, ' ');
  POSFIL(unit, marker, work, st);
  if (st.failed()) return false;
  int32_t nread = 0;
  R1R1BD(unit, mmshk, "MMSHK", shock, 1, nread, "    ", work, st);
  return !st.failed();
}

constexpr std::string_view kKvprs = "KVPRS";

// What the phases of KVPRS share: the pass, its work record, the Newton
// mode, the marker of the shocks on the work file and the sizes.
struct PassShockRun {
  // place and w are references to the caller's objects, so a run record must not outlive the KVPRS
  // call that built it.
  const PassPlace& place;
  int32_t which;
  PassShockWork& w;
  char mode;
  std::string_view marker;
  // Numbers of variables and of components, already checked as not negative and converted for
  // indexing.
  std::size_t nv, ncomp;
  std::span<const int32_t> ncp;
  bool first_of_calc1;            // the first pass of calculation 1
  // Empty until pass_shocks sets it to the first tshock values of w.shock; later_calculation takes
  // its value count from it.
  std::span<const float> shares;  // this pass's shares of the shocks
};

// The result is false in every case, so a bool phase can report the error and leave in one
// statement.
bool storage_too_small(Status& st) {
  fail_internal("E-Storage smaller than its declared size", kKvprs, st);
  return false;
}

bool work_fits(const PassShockWork& w, Status& st) {
  // Has to pass before anything takes the first nv entries of a span, which is undefined when the
  // span is shorter. shenv needs one string more than there are subtotals, as string 0 belongs to
  // the simulation as a whole. The vectors used only with full_vectors are checked where they are
  // used.
  const auto nv = static_cast<std::size_t>(std::max(w.lists.ncvc, 0));
  if (w.lists.ncvc < 0 || w.ncomp < 0 || w.nrows < 0 || w.nsubtotals < 0 ||
      nv > w.lists.cvcncp.size() || nv > w.cvctp.size() || nv > w.cvcnam.size() ||
      nv > w.lists.excmp.size() || nv > w.lists.endcmp.size() || nv > w.lists.shcomp.size() ||
      nv > w.sbcomp.size() || w.shenv.size() < static_cast<std::size_t>(w.nsubtotals) + 1 ||
      w.mmshk < 0 || static_cast<std::size_t>(w.mmshk) > w.shock.size() || w.lists.mmlist < 0 ||
      static_cast<std::size_t>(w.lists.mmlist) > w.sblist.size() || w.sbdesc.size() != 77)
    return storage_too_small(st);
  return true;
}

// A coded check that failed ends the call with its trace.
bool holds(bool failed, Status& st) {
  // Gives true when the check passed, the reverse of its argument, so callers go on with a plain
  // test.
  if (!failed) return true;
  PERETM(kKvprs, st);
  return false;
}

// The exogenous components marked in the flags of every subtotal; the
// shock vectors cleared.
bool mark_exogenous(const PassShockRun& r, Status& st) {
  PassShockWork& w = r.w;
  // The base state must be in place before mark_shocked writes 's' over part of it. Afterwards 'n'
  // is left on the components that are neither exogenous nor shocked, which is what the row
  // numbering relies on.
  for (int32_t k = 0; k <= w.nsubtotals; ++k) {
    SSLTC(/*mark=*/'x', /*clear=*/'n', w.lists.excmp.first(r.nv), w.lists.exlst, r.ncp, w.ncomp,
          w.lists.ncvc, /*start=*/1, w.shenv[static_cast<std::size_t>(k)], st);
    if (trace_failed(st, kKvprs)) return false;
  }
  if (!w.full_vectors) return true;
  if (w.xshock.size() < r.ncomp || w.lhsmap.size() < r.ncomp ||
      (r.first_of_calc1 && (w.xshoc2.size() < r.ncomp || w.xshoc3.size() < r.ncomp)))
    return storage_too_small(st);
  // Cleared because mark_shocked writes only the shocked positions; the others would keep values
  // of an earlier pass.
  std::fill_n(w.xshock.begin(), r.ncomp, 0.0f);
  if (r.first_of_calc1) {
    std::fill_n(w.xshoc2.begin(), r.ncomp, 0.0f);
    std::fill_n(w.xshoc3.begin(), r.ncomp, 0.0f);
  }
  return true;
}

// The shocks of this pass: read, their shares taken, the Newton shocks
// added; the shocked components marked.
bool pass_shocks(PassShockRun& r, Status& st) {
  PassShockWork& w = r.w;
  // The file is read on every pass because SHOCK still holds the previous pass's shares. Mode 'u'
  // takes shares only, 'c' also sets the Newton shock, and any other mode has the Newton shock
  // alone, so no shares are needed for it.
  read_shocks(w.swk_unit, r.marker, w.mmshk, w.shock, st);
  if (trace_failed(st, kKvprs)) return false;
  if (r.mode == 'u' || r.mode == 'c') {
    KVPSHK(r.place, r.which, w.lists.ncvc, w.lists.shcomp, w.cvctp, w.cvcnam, w.tshock, w.shock,
           st);
    if (trace_failed(st, kKvprs)) return false;
  }
  // Comes after the partitioning, so that the value 1 goes in whole and is not divided among the
  // passes.
  if (r.mode != 'u') {
    KVNWSH(r.mode == 'c' ? "add" : "only", w.lists.ncvc, w.cvcnam, w.lists.shcomp, w.tshock,
           w.shock, st);
    if (trace_failed(st, kKvprs)) return false;
  }
  // Each mode has run at least one of KVPSHK and KVNWSH, and both refuse a tshock larger than the
  // array, so the first tshock values exist.
  r.shares = w.shock.first(static_cast<std::size_t>(std::max(w.tshock, 0)));
  const int64_t m =
      mark_shocked(r.ncp, w.lists.shcomp.first(r.nv), w.lists.shlst, &w.shenv[0], r.shares,
                   w.full_vectors ? w.xshock.first(r.ncomp) : std::span<float>());
  // Also catches the -1 of mark_shocked, since ncomp is known not to be negative.
  TSTEQI(static_cast<int32_t>(m), w.ncomp, "E 1 345", st);
  return holds(st.failed(), st);
}

// Subtotal k from the SBT file: its description and the components it
// shocks, marked in its flags.
bool subtotal_shocks(const PassShockRun& r, int32_t k, std::string& work, Status& st) {
  PassShockWork& w = r.w;
  // The subtotals are read in sequence with no rewind between them, so the calls must come in the
  // order 1, 2, 3 and so on. The number stored in front of each one proves that the file is still
  // in step.
  int32_t number = 0;
  if (!read_integer_record(w.sbt_unit, number, st)) return (PERET(kKvprs), false);
  TSTEQI(number, k, "E 2 310", st);
  if (!holds(st.failed(), st)) return false;
  // The record fills the string's existing length, which work_fits has fixed at 77 characters.
  const int32_t rc = io::read_record(w.sbt_unit, {io::bytes_into(w.sbdesc)});
  if (rc != 0) report_read(w.sbt_unit, rc, st);
  if (trace_failed(st, kKvprs)) return false;
  if (!read_integer_record(w.sbt_unit, w.sblen, st)) return (PERET(kKvprs), false);
  int32_t count = 0;
  RD1I1B(w.sbt_unit, w.lists.ncvc, w.sbcomp, 1, count, "    ", work, st);
  if (trace_failed(st, kKvprs)) return false;
  TSTEQI(count, w.lists.ncvc, "E 2 460", st);
  if (!holds(st.failed(), st)) return false;
  RD1I1B(w.sbt_unit, w.lists.mmlist, w.sblist, 1, count, "    ", work, st);
  if (trace_failed(st, kKvprs)) return false;
  // The list length was stored in a record of its own; the number of entries really read must
  // agree with it.
  TSTEQI(count, w.sblen, "E 2 470", st);
  if (!holds(st.failed(), st)) return false;
  // Only flags are wanted for a subtotal, so no values and no vector are passed.
  const int64_t m =
      mark_shocked(r.ncp, w.sbcomp.first(r.nv), w.sblist.first(static_cast<std::size_t>(count)),
                   &w.shenv[static_cast<std::size_t>(k)], {}, {});
  TSTEQI(static_cast<int32_t>(m), w.ncomp, "E 1 345", st);
  return holds(st.failed(), st);
}

// The shocks of calculation c (2 or 3) at the first pass of calculation
// 1, partitioned in a copy so that SHOCK keeps the shares of this pass;
// the calculation's solutions cleared.
bool later_calculation(const PassShockRun& r, int32_t c, std::vector<float>& scratch,
                       Status& st) {
  PassShockWork& w = r.w;
  read_shocks(w.swk_unit, r.marker, w.mmshk, scratch, st);
  if (trace_failed(st, kKvprs)) return false;
  if (r.mode == 'u' || r.mode == 'c') {
    PassPlace other = r.place;
    // Only the step count changes; the rest of the place stays that of the current pass. Passing c
    // as which keeps KVPSHK from repeating the level checks.
    other.position.steps = r.place.calc_steps[static_cast<std::size_t>(c - 1)];
    KVPSHK(other, c, w.lists.ncvc, w.lists.shcomp, w.cvctp, w.cvcnam, w.tshock, scratch, st);
    if (trace_failed(st, kKvprs)) return false;
  }
  std::span<float> target = c == 2 ? w.xshoc2 : w.xshoc3;
  // No flags are passed, because the shocked components are the same for every calculation and are
  // marked already.
  const int64_t m =
      mark_shocked(r.ncp, w.lists.shcomp.first(r.nv), w.lists.shlst, nullptr,
                   std::span<const float>(scratch).first(r.shares.size()), target.first(r.ncomp));
  TSTEQI(static_cast<int32_t>(m), w.ncomp, c == 2 ? "E 1 355" : "E 1 365", st);
  if (!holds(st.failed(), st)) return false;
  const auto nrows = static_cast<std::size_t>(w.nrows);
  const auto ncols = static_cast<std::size_t>(w.nsubtotals) + 1;
  if (w.mstsol_rows < w.nrows || static_cast<std::size_t>(w.mstsol_cols) < ncols ||
      w.mstsol.size() < static_cast<std::size_t>(w.mstsol_rows) * w.mstsol_cols * 3)
    return storage_too_small(st);
  // mstsol holds three planes, one per calculation, each stored column by column. With 10 rows and
  // 2 columns, the second column of calculation 3 starts at 20 * 2 + 10 = 50. Just the nrows rows
  // in use are cleared in each column.
  const std::size_t plane = static_cast<std::size_t>(w.mstsol_rows) * w.mstsol_cols;
  for (std::size_t j = 0; j < ncols; ++j)
    std::fill_n(w.mstsol.begin() +
                    static_cast<std::ptrdiff_t>(plane * static_cast<std::size_t>(c - 1) +
                                                j * static_cast<std::size_t>(w.mstsol_rows)),
                nrows, 0.0f);
  return true;
}

// The full vectors of the pass: the later calculations' shocks (at the
// first pass), the rows of the left-hand side, the cumulated columns
// cleared, and (at the very first pass) which variables move.
void full_vectors(const PassShockRun& r, Status& st) {
  PassShockWork& w = r.w;
  const auto nrows = static_cast<std::size_t>(w.nrows);
  const auto ncols = static_cast<std::size_t>(w.nsubtotals) + 1;
  // The scratch array is made once and reused for both later calculations; SHOCK itself must go on
  // holding this pass's shares.
  if (r.first_of_calc1 && r.place.position.calculations >= 2) {
    std::vector<float> scratch(static_cast<std::size_t>(w.mmshk));
    for (int32_t c = 2; c <= std::min(r.place.position.calculations, 3); ++c)
      if (!later_calculation(r, c, scratch, st)) return;
  }
  int32_t next = 0;
  // Components flagged 'n' get consecutive row numbers from 1, the others 0: flags "nxns" give 1,
  // 0, 2, 0. This needs the final flags, so it must follow pass_shocks.
  for (std::size_t i = 0; i < r.ncomp; ++i) w.lhsmap[i] = w.shenv[0][i] == 'n' ? ++next : 0;
  if (w.cumcol.size() < static_cast<std::size_t>(w.cumcol_rows) * ncols) {
    storage_too_small(st);
    return;
  }
  // Columns lie cumcol_rows apart. KVPRS has checked that nrows is no larger, so clearing one
  // column cannot run into the next.
  for (std::size_t j = 0; j < ncols; ++j)
    std::fill_n(w.cumcol.begin() +
                    static_cast<std::ptrdiff_t>(j * static_cast<std::size_t>(w.cumcol_rows)),
                nrows, 0.0f);
  if (!r.first_of_calc1 || r.place.position.subinterval != 1) return;
  if (static_cast<std::size_t>(w.numvc) > std::min(w.vcstat.size(), w.smnd.size())) {
    storage_too_small(st);
    return;
  }
  // cv counts the variables with status 'c' and indexes the condensed lists, so it must advance
  // for each of them, whether it moves or not. If the statuses are 'c', another letter, 'c', with
  // endcmp 0, 4 and no shocks, smnd becomes n, n, y.
  std::size_t cv = 0;
  for (std::size_t v = 0; v < static_cast<std::size_t>(w.numvc); ++v) {
    bool moves = false;
    if (w.vcstat[v] == 'c') {
      if (cv < r.nv) moves = w.lists.endcmp[cv] > 0 || w.lists.shcomp[cv] > 0;
      ++cv;
    }
    w.smnd[v] = moves ? 'y' : 'n';
  }
}

}  // namespace

void KVPRS(const PassPlace& place, int32_t which, PassShockWork& w, Status& st) {
  // The order of the phases matters: sizes are checked first, then the exogenous flags are set,
  // the shocks marked over them, the subtotals marked likewise, and last the vectors that read the
  // finished flags are built. After a failure no further phase runs.
  const char mode = w.newton.letter;
  if (mode != 'u' && mode != 'c' && mode != 'n') {
    return fail_internal(std::string("E-Unexpected Newton mode:") + mode, kKvprs, st);
  }
  if (!work_fits(w, st)) return;
  // The accurate run finds its shocks under a marker of its own in the same work file.
  const std::string_view marker = cplog1().accurate_run ? "SHCI" : "SHOC";
  // A named object, so it lasts until KVPRS returns and covers all the reads below.
  HeaderEchoOff echo(st);
  if (trace_failed(st, kKvprs)) return;
  TSTLEI(w.ncomp, static_cast<int32_t>(w.shenv[0].size()), "E 1 123", st);
  if (!holds(st.failed(), st)) return;
  TSTLEI(w.nrows, w.cumcol_rows, "E 1 134", st);
  if (!holds(st.failed(), st)) return;

  const auto nv = static_cast<std::size_t>(std::max(w.lists.ncvc, 0));
  PassShockRun r{place,
                 which,
                 w,
                 mode,
                 marker,
                 nv,
                 static_cast<std::size_t>(w.ncomp),
                 w.lists.cvcncp.first(nv),
                 place.pass_counter == 1 && which == 1,
                 {}};
  if (!mark_exogenous(r, st) || !pass_shocks(r, st)) return;
  if (w.nsubtotals > 0) {
    // One rewind before the loop; from here on the subtotals are read one after the other.
    QXREW(w.sbt_unit, st);
    if (trace_failed(st, kKvprs)) return;
    std::string work(4, ' ');
    for (int32_t k = 1; k <= w.nsubtotals; ++k)
      if (!subtotal_shocks(r, k, work, st)) return;
  }
  if (w.full_vectors) full_vectors(r, st);
}

}  // namespace morvick
