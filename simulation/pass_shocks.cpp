#include "simulation/pass_shocks.h"

#include <cmath>
#include <string>

#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/run_records.h"
#include "tables/simulation_records.h"

namespace morvick {

namespace {

std::size_t at(int32_t i) { return static_cast<std::size_t>(i); }

// The run's switches that choose a share's formula.
struct ShareCase {
  bool aa = false;  // automatic accuracy
  bool cp = false;  // the accurate complementarity run
  bool vs = false;  // the approximate run controls its own step lengths
  bool equal_percentage = false;  // debug option 43
  double c1 = 0.0;  // CPStepFraction
  double c2 = 0.0;  // CPDoneFraction
};

ShareCase share_case() {
  return {kvrcw1(1) != 0, cplog1(1), cplog2(2), debg(43) != 0, cpdbl2(1), cpdbl2(2)};
}

// A pass share, or false when the formula's denominator is exactly zero.
// "inconsistent" is set for VS during the accurate run.
bool percentage_share(const ShareCase& c, const PassPlace& p, int32_t n, float xs,
                      double& share, bool& inconsistent) {
  const double x = xs;
  const double big_n = n;
  const double nsub = p.nsub;
  const double pm1 = p.pass - 1;
  const double f0 = p.start_fraction;
  const double s = p.length;
  inconsistent = false;
  if (!c.aa && !c.vs && c.equal_percentage && x > -100.0) {
    share = 100.0 * (std::pow(x * 0.01 + 1.0, 1.0 / (big_n * nsub)) - 1.0);
    return true;
  }
  if (!c.aa && !c.vs && !c.cp) {
    const double k = static_cast<double>(p.subinterval - 1) * big_n + pm1;
    share = (100.0 * x) / (100.0 * big_n * nsub + x * k);
    return true;
  }
  if (!c.aa && !c.vs) {
    share = (100.0 * x) / (100.0 * big_n + x * pm1);
    return true;
  }
  double d = 0.0;
  if (c.aa && !c.cp) {
    d = (x * f0 + 100.0) + x * s * pm1 / big_n;
    if (d == 0.0) return false;
    share = ((x * s) / big_n) * 100.0 / d;
    return true;
  }
  if (c.aa) {
    d = x * pm1 / big_n + 100.0;
    if (d == 0.0) return false;
    share = (x / big_n) * 100.0 / d;
    return true;
  }
  if (c.cp) {
    inconsistent = true;
    return true;
  }
  d = (x * f0 + 100.0) + (x * s) * c.c2;
  if (d == 0.0) return false;
  share = ((x * s) * c.c1 * 100.0) / d;
  return true;
}

// The share of an ordinary-change shock; false for VS during the accurate run.
bool change_share(const ShareCase& c, const PassPlace& p, int32_t n, float xs, double& share) {
  const double x = xs;
  const double big_n = n;
  if (!c.aa && !c.vs && !c.cp) {
    share = x / (big_n * p.nsub);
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

bool gragg_method() { return cpch1() == "gragg "; }

// A percentage shock x <= -100 must not bring its variable to exactly zero
// in levels before any pass of any subinterval and calculation.
void zero_levels_check(const PassPlace& p, float xs, std::string_view name, Status& st) {
  const double x = xs;
  const bool gragg = gragg_method();
  for (int32_t i = 1; i <= p.nsub; ++i) {
    for (int32_t c = 1; c <= p.ncalc && c <= 3; ++c) {
      const int32_t steps = p.calc_steps[at(c - 1)];
      const int32_t passes = gragg ? steps + 1 : steps;
      const int64_t first = static_cast<int64_t>(steps) * (i - 1);
      for (int64_t m = first + 1; m <= first + passes - 1; ++m) {
        if (100.0 * steps * p.nsub + x * static_cast<double>(m) != 0.0) continue;
        const auto done = static_cast<int32_t>(m - first);
        Status w;
        if (p.nsub == 1) {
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
  if (!(x >= -100.0 && x < static_cast<double>(-99.9f))) return;
  for (int32_t c = 1; c <= p.ncalc && c <= 3; ++c) {
    const double sn = static_cast<double>(p.calc_steps[at(c - 1)]) * p.nsub;
    const auto g = static_cast<float>((100.0 * (1.0 / sn)) /
                                      ((100.0 * sn + x * sn) / (100.0 * p.nsub * p.calc_steps[at(c - 1)])));
    if (std::fabs(g) < 200000.0f) continue;
    Status w;
    QXTOG('t', 0, R"(\n \%\% The shock of %r %s to one of the components of '%t')",
          R"(\n  would result in that variable being very close to zero)",
          R"(\n  (in levels) prior to the last Gragg step in %t %i.)", "per cent", name,
          "subinterval number", p.nsub, 0, xs, 0.0f, w);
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
    QXWRN("in", 1);
    st.set("W-Gragg not suitable this shock");
  }
}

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
  constexpr std::string_view kMe = "KVPSHK";
  if (which < 1 || which > 3 || numcvc < 0 || at(numcvc) > shcomp.size() ||
      at(numcvc) > cvctp.size() || at(numcvc) > cvcnam.size() || tshock < 0 ||
      at(tshock) > shock.size() || place.nsub < 1 || place.ncalc < 1)
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  const int32_t n = place.calc_steps[at(which - 1)];
  if (n < 1) return fail_internal("E-Unexpected number of steps", kMe, st);
  const ShareCase c = share_case();
  const bool first_pass = place.subinterval == 1 && which == 1 && place.pass_counter == 1;
  int64_t q = 0;
  for (int32_t v = 0; v < numcvc; ++v) {
    const int32_t ns = shcomp[at(v)];
    const char t = cvctp[at(v)];
    if (ns < 0 || q + ns > tshock) break;  // the count check below reports it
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
      float& x = shock[static_cast<std::size_t>(q + j)];
      double share = 0.0;
      if (t == 'c') {
        if (!change_share(c, place, n, x, share))
          return fail_internal("E-CPVRSL and CPCASE not consistent", kMe, st);
      } else {
        if (first_pass) {
          const std::string_view name = cvcnam[at(v)];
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
  TSTEQI(static_cast<int32_t>(q), tshock, "E 1 150", st);
  if (st.failed()) PERETM(kMe, st);
}

void KVNWSH(std::string_view action, int32_t numcvc, TextArrayView cvcnam,
            std::span<const int32_t> shcomp, int32_t tshock, std::span<float> shock, Status& st) {
  constexpr std::string_view kMe = "KVNWSH";
  if (numcvc < 0 || at(numcvc) > shcomp.size() || tshock < 0 || at(tshock) > shock.size())
    return fail_internal("E-Storage smaller than its declared size", kMe, st);
  bool found = false;
  int32_t index = 0;
  GICFD("$del_Newton", numcvc, cvcnam, 1, numcvc, found, index, st);
  if (trace_failed(st, kMe)) return;
  if (!found) return fail_internal("E-Newton variable not found", kMe, st);
  int64_t f = 0;
  for (int32_t v = 0; v < index - 1; ++v) f += shcomp[at(v)];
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
  constexpr std::string_view kMe = "KVCPSI";
  if (numcvc < 0 || at(numcvc) > shcomp.size() || at(numcvc) > cvctp.size() || mmshk < 0 ||
      at(mmshk) > shock.size())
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
    const int32_t ns = shcomp[at(v)];
    const char t = cvctp[at(v)];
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
        x = static_cast<float>(xd * s);
        continue;
      }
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
