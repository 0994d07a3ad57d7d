/*
 * Sets up the closure lists and the run settings for the two runs of a subinterval. KVCPEP checks
 * and counts the flag strings variable by variable and passes them to list_flagged for the
 * component lists. KVCPPR "approx" overwrites the settings with one Euler calculation, and
 * "accurate" puts the user's back. The two share the record complementarity_saved(), filled by
 * "approx" at subinterval entry 1, so that call must come before an "accurate" one and before the
 * "approx" calls of later subintervals.
 */
#include "simulation/complementarity_runs.h"

#include <algorithm>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "simulation/component_lists.h"
#include "simulation/run_records.h"

namespace morvick {

namespace {

// Counts per variable of the characters `ones` (and `others`, when not
// null) in the flags of each variable; the characters allowed are those two.
bool count_flags(std::string_view flags, std::string_view name, char one, char other,
                 std::span<int32_t> ones, std::span<int32_t> others, ClosureLists& l, Status& st) {
  // The position runs on from variable to variable: with 3 and 2 components, the second variable
  // reads flags 3 and 4.
  std::size_t p = 0;
  for (int32_t v = 0; v < l.ncvc; ++v) {
    const auto vi = static_cast<std::size_t>(v);
    ones[vi] = 0;
    if (!others.empty()) others[vi] = 0;
    const int32_t n = std::max(l.cvcncp[vi], 0);
    if (p + static_cast<std::size_t>(n) > flags.size()) {
      fail_internal("E-Flag string shorter than its components", "KVCPEP", st);
      return false;
    }
    for (int32_t c = 0; c < n; ++c, ++p) {
      const char f = flags[p];
      if (f == one) {
        ++ones[vi];
      } else if (f == other) {
        if (!others.empty()) ++others[vi];
      } else {
        std::string text = "E-Unexpected ";
        text += name;
        text += " character ";
        text += f;
        fail_internal(text, "KVCPEP", st);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void KVCPEP(std::string_view cpxnap, std::string_view cpshap, ClosureLists& l, Status& st) {
  constexpr std::string_view me = "KVCPEP";
  const auto nv = static_cast<std::size_t>(std::max(l.ncvc, 0));
  if (l.cvcncp.size() < nv || l.excmp.size() < nv || l.endcmp.size() < nv || l.shcomp.size() < nv)
    return fail_internal("E-Storage smaller than its declared size", me, st);
  if (!count_flags(cpxnap, "CPXNAP", 'x', 'n', l.excmp, l.endcmp, l, st)) return;
  list_flagged('x', cpxnap, l, st);
  if (trace_failed(st, me)) return;
  list_flagged('n', cpxnap, l, st);
  if (trace_failed(st, me)) return;
  // The empty span means that 'n' is accepted here without being counted; shcomp holds the shocked
  // components alone.
  if (!count_flags(cpshap, "CPSHAP", 'y', 'n', l.shcomp, {}, l, st)) return;
  list_flagged('y', cpshap, l, st);
  trace_failed(st, me);
}

void KVCPPR(std::string_view which, const ComplementarityRunInputs& in,
            ComplementarityRunSettings& s, Status& st) {
  constexpr std::string_view me = "KVCPPR";
  ComplementaritySaved& saved = complementarity_saved();
  const std::string_view w = sig(which);
  if (w == "approx") {
    // The tests and the saving happen at entry 1 only. Later the settings may already hold values
    // written below, and saving those would lose the user's.
    if (in.subinterval_entries == 1) {
      if (in.existing_equations_and_bcv) {
        QXTO1(R"(\n \%\% Cannot use existing Equations and BCV file\n%t.)",
              "   when model contains complementarities", 0, st);
        if (trace_failed(st, me)) return;
        return fail_traced("E-Using old Eq/BCV not allowed with complementarities", me, st);
      }
      if (!in.levels_results) {
        QXTO2(R"(\n \%\% You must calculate levels results \n%s.)",
              R"(\n  Remove "levels results = no ;" statement from CMF file.)",
              "   when model contains complementarities", " ", 0, 0, st);
        if (trace_failed(st, me)) return;
        return fail_traced("E-Ignoring levels results not allowed with complementarities", me,
                           st);
      }
      saved.calculations = s.calculations;
      saved.final_one_pass = s.final_one_pass;
      saved.writes = s.writes;
      saved.displays = s.displays;
      // Step counts are 32-bit; their sum wraps as 32-bit arithmetic would.
      uint32_t total = 0;
      // Bounds the loop by the array, whatever nsteps says. Step counts 2, 4 and 6 give a total of
      // 12.
      const int32_t k = std::clamp(s.nsteps, 0, static_cast<int32_t>(s.steps.size()));
      for (int32_t i = 0; i < k; ++i) total += static_cast<uint32_t>(s.steps[static_cast<std::size_t>(i)]);
      saved.total_steps = static_cast<int32_t>(total);
    }
    s.method = "euler ";
    s.nsteps = 1;
    // Without an accurate run the user's number of calculations stands, since nothing would
    // restore it afterwards.
    if (!in.no_accurate_run) s.calculations = 1;
    // A given number of steps wins. The default of -1 falls back on the saved total, so user steps
    // 2, 4, 6 become one 12-step Euler run.
    s.steps[0] = in.approx_steps >= 1 ? in.approx_steps : saved.total_steps;
    s.auto_accuracy = false;
    s.final_one_pass = false;
    // With an accurate run to follow, writes and displays are left out unless asked for in all
    // steps. "accurate" brings back the saved switches.
    if (!in.no_accurate_run) {
      if (!in.terminal_writes_all_steps) s.writes = false;
      if (!in.displays_all_steps) s.displays = false;
    }
    QXTO1(R"(\n ===> Beginning approximate %t run (%i-step Euler).)", "complementarity", s.steps[0],
          st);
    trace_failed(st, me);
    return;
  }
  if (w == "accurate") {
    s.method = cpch1();
    s.method.resize(6, ' ');
    // The step array has three places, so the count is held to 0..3 before the copy.
    s.nsteps = std::clamp(cpin1().user_calculations, 0, 3);
    for (int i = 0; i < s.nsteps; ++i)
      s.steps[static_cast<std::size_t>(i)] = cpin1().user_steps[static_cast<std::size_t>(i)];
    s.auto_accuracy = cplog4();
    s.calculations = saved.calculations;
    s.final_one_pass = saved.final_one_pass;
    s.writes = saved.writes;
    s.displays = saved.displays;
    s.first_calculation = false;
    QXTO(R"(\n ===> Beginning accurate complementarity calculation.\n)", st);
    trace_failed(st, me);
    return;
  }
  fail_internal("E-Unexpected WHICH", me, st);
}

}  // namespace morvick
