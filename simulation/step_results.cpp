// Step results, solutions carried between work files and the Newton
// decision.
#include "simulation/step_results.h"

#include <algorithm>
#include <array>
#include <string>

#include "datafiles/chunk_records.h"
#include "help/manual_refs.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "statements/coefficient_copies.h"
#include "tables/main_records.h"
#include "tables/object_sizes.h"
#include "tables/set_expressions.h"

namespace morvick {

// Spreads ENDSOL over the simulation results, which also have places for the B variables that
// ENDSOL leaves out. Hence two 1-based positions: for c of size 3, B of size 2 and b of size 4,
// the third variable is read from position 4 of ENDSOL but belongs at position 6 of the results.
void KVETSP(int32_t numvc, std::span<const char> vcstat, std::span<const int64_t> vcwkst,
            std::span<const float> endsol, std::span<float> simres, Status& st) {
  constexpr std::string_view kMe = "KVETSP";
  const bool interpreting = kvbas1().interpreting_solver;
  int64_t from = 1;  // position in ENDSOL
  int64_t to = 1;    // position in the results
  const auto n = static_cast<std::size_t>(std::max(numvc, 0));
  for (std::size_t v = 0; v < n && v < vcstat.size(); ++v) {
    const char s = vcstat[v];
    if (s != 'c' && s != 'b' && s != 'B') continue;
    int32_t size = 0;
    KVCVSIZ("vc", static_cast<int32_t>(v + 1), size, st);
    if (st.failed()) return PERET(kMe);
    // vcwkst holds the 1-based start laid down for each variable. Comparing it with the running
    // total shows up a size or status that disagrees with that layout before anything is stored
    // for this variable.
    if (v >= vcwkst.size() || vcwkst[v] != to)
      return fail_internal("E-VCWKST/SimResStart problem", kMe, st);
    const auto count = static_cast<std::size_t>(size);
    if (s != 'B') {
      if (static_cast<std::size_t>(from - 1) + count > endsol.size())
        return fail_internal("E-ENDSOL shorter than its variables", kMe, st);
      const std::span<const float> part = endsol.subspan(static_cast<std::size_t>(from - 1), count);
      // The interpreting solver keeps its results in simres; otherwise each variable's values go
      // to KV1DATCV by variable number and simres is left alone.
      if (interpreting) {
        if (static_cast<std::size_t>(to - 1) + count > simres.size())
          return fail_internal("E-SIMRES shorter than its variables", kMe, st);
        std::copy(part.begin(), part.end(), simres.begin() + (to - 1));
      } else {
        const std::array<int32_t, 1> none{};
        KV1DATCV("kv", "vc", static_cast<int32_t>(v + 1), size, part, 1, 1, none, 1, st);
        if (st.failed()) return PERET(kMe);
      }
      from += size;
    } else if (interpreting) {
      // A B variable has no solution values, so its places are set to zero and from stays put.
      // When not interpreting, nothing is stored for it and only to moves on.
      if (static_cast<std::size_t>(to - 1) + count > simres.size())
        return fail_internal("E-SIMRES shorter than its variables", kMe, st);
      std::fill_n(simres.begin() + (to - 1), count, 0.0f);
    }
    to += size;
  }
}

namespace {

// The marker record of a solution: 4 blanks, subtotal, subinterval.
bool write_marker(int32_t unit, int32_t subtotal, int32_t subinterval, Status& st) {
  // KVCEPS reads its markers from ENSUN with this same field order and these widths, so the two
  // must change together.
  const int32_t r = io::write_record(
      unit, {io::bytes_of("    "), io::bytes_of(subtotal), io::bytes_of(subinterval)});
  if (r != 0) {
    QXWERR(unit, r, st);
    return false;
  }
  return true;
}

}  // namespace

// Sets up on PNSUN one marker and one value record set for each subtotal and for the cumulative
// solution. The first subinterval gets zeros, and later ones get a copy of ENSUN, unless
// complementarities is set, when PNSUN is left untouched. copy_always overrides both exceptions
// and forces the copy.
void KVCEPS(std::span<float> values, int32_t ensun, int32_t pnsun, bool ensun_open,
            bool pnsun_open, int32_t values_per_solution, int32_t nsubtotals,
            bool complementarities, bool copy_always, int32_t subinterval, Status& st) {
  constexpr std::string_view kMe = "KVCEPS";
  if (!ensun_open || !pnsun_open) return fail_traced("E - ENSUN,PNSUN not open", kMe, st);
  const int32_t n = std::max(values_per_solution, 0);
  const auto dim = dim_of(values.size());
  if (n > dim) return fail_internal("E-Value array shorter than a solution", kMe, st);
  int32_t limit = 0;
  QXBNF1("mmrlr", limit, st);
  if (st.failed()) return PERET(kMe);
  // With two subtotals there are three solutions, numbered 1, 2, 0; with none there is just the
  // cumulative one, numbered 0.
  const int32_t solutions = std::max(nsubtotals, 0) + 1;
  // Subtotals 1..S, then the cumulative solution as 0.
  const auto number_of = [&](int32_t i) { return i < solutions ? i : 0; };
  if (subinterval == 1 && !copy_always) {
    std::fill_n(values.begin(), n, 0.0f);
    QXREW(pnsun, st);
    if (st.failed()) return PERET(kMe);
    for (int32_t i = 1; i <= solutions; ++i) {
      if (!write_marker(pnsun, number_of(i), 0, st)) return PERET(kMe);
      WR1R1B(pnsun, std::max(dim, 1), values, 1, n, limit, "    ", st);
      if (st.failed()) return PERET(kMe);
    }
    return;
  }
  if (complementarities && !copy_always) return;
  QXREW(ensun, st);
  if (!st.failed()) QXREW(pnsun, st);
  if (st.failed()) return PERET(kMe);
  // The mark is worked out here rather than taken from ENSUN's marker: in subinterval 3 the copies
  // are marked 2, or 3 with complementarities.
  const int32_t mark = complementarities ? subinterval : subinterval - 1;
  for (int32_t i = 1; i <= solutions; ++i) {
    char blanks[4] = {};
    int32_t subtotal = -1;
    int32_t from_subinterval = 0;
    const int32_t r = io::read_record(ensun, {io::bytes_into(blanks), io::bytes_into(subtotal),
                                              io::bytes_into(from_subinterval)});
    if (r == io::kEndOfFile) {
      QXEOFE(ensun, st);
      return PERET(kMe);
    }
    if (r != 0) {
      QXRERR(ensun, r, st);
      return PERET(kMe);
    }
    // The copy is sequential, so ENSUN must hold the solutions in the order they are written here,
    // the cumulative one last.
    if (subtotal != number_of(i))
      return fail_internal("E-Unexepcted SubtNoRead (ENSUN)", kMe, st);
    int32_t count = 0;
    std::string work(4, ' ');
    R1R1BD(ensun, dim, "MBNCOL", values, 1, count, "    ", work, st);
    if (st.failed()) return PERET(kMe);
    // values is reused for each solution, so a shorter record would otherwise be written out with
    // its tail filled from the solution before.
    if (count != n) return fail_internal("E-Expect TBCOL values on ENSUN", kMe, st);
    if (!write_marker(pnsun, number_of(i), mark, st)) return PERET(kMe);
    WR1R1B(pnsun, std::max(dim, 1), values, 1, n, limit, "    ", st);
    if (st.failed()) return PERET(kMe);
  }
}

// Settles whether this step is done, with which shocks, and how many corrections follow. The tests
// run in order: the method is refused first, then come the cases needing no Newton choice, then
// the preset counts, and the terminal is asked last. planned_passes grows by the corrections
// chosen.
void KVNEWT(bool no_newton, bool wanted, bool active, int32_t pass, int32_t& planned_passes,
            std::string_view method, int32_t kmstsl, int32_t nmstsl, bool preliminary,
            bool newton_run, NewtonDecision& decision, Status& st) {
  constexpr std::string_view kMe = "KVNEWT";
  decision.this_step = true;
  decision.answer.letter = ' ';
  // Trailing blanks are cut so that a padded "euler   " still matches; an all-blank method becomes
  // empty and is refused when Newton is active.
  const std::size_t end = method.find_last_not_of(' ');
  const std::string_view name = method.substr(0, end == std::string_view::npos ? 0 : end + 1);
  if (newton_run && active && name != "euler") {
    QXTO2(R"(\n For Newton solution, you must select Newton's  method)", " or Euler's method.",
          " ", " ", 0, 0, st);
    if (st.failed()) return PERET(kMe);
    QXMANREF_MANREFTT("qxd3.7.5", "[See section 7.5 of QXD-3.]", st);
    if (st.failed()) return PERET(kMe);
    return fail_traced("E - Newton solution needs Euler method", kMe, st);
  }
  if (!newton_run || !active || preliminary) {
    decision.corrections = 0;
    decision.answer.letter = 'u';
    return;
  }
  if (no_newton || kmstsl > nmstsl || !wanted) {
    decision.this_step = false;
    decision.answer.letter = 'n';
    return;
  }
  if (!newtl().ask_at_terminal) {
    const NEWTI& counts = newti();
    decision.answer.letter = ctx().part<NEWTC>().word1;
    // The extra steps go to the pass that is last as planned so far, so the comparison must come
    // before planned_passes is raised. With 1 per step, 2 extra and 4 passes planned, pass 3 gets
    // 1 correction, while pass 4 would get 3.
    decision.corrections =
        counts.steps_per_euler + (pass == planned_passes ? counts.extra_steps_at_end : 0);
    planned_passes += decision.corrections;
    return;
  }
  QXTO2(R"(\n Do you want to )", R"(\n    give the usual shocks                        [u] or)",
        " ", " ", 0, 0, st);
  if (st.failed()) return PERET(kMe);
  QXTO("    add a Newton correction to the usual shocks  [c], or", st);
  if (st.failed()) return PERET(kMe);
  std::string answer(1, ' ');
  ANSCK(answer, "uc", st);
  if (st.failed()) return PERET(kMe);
  // The letter is folded to lower case because shock_mode_of compares with a small c.
  decision.answer.letter = static_cast<char>(answer[0] == 'C' ? 'c' : answer[0] == 'U' ? 'u' : answer[0]);
  QXTO2(R"(\n How many (if any) %s)", "subsequent Newton corrections do you want?", " ", " ", 0,
        0, st);
  if (st.failed()) return PERET(kMe);
  int32_t wanted_corrections = 0;
  QXINNT(wanted_corrections, st);
  if (st.failed()) return PERET(kMe);
  // A negative reply counts as none, so planned_passes can't shrink.
  decision.corrections = std::max(wanted_corrections, 0);
  planned_passes += decision.corrections;
}

// Every letter but c gives u, including the n of a step that is not to be done, so this_step has
// to be tested separately.
NewtonMode shock_mode_of(NewtonAnswer answer) {
  return NewtonMode{answer.letter == 'c' ? 'c' : 'u'};
}

}  // namespace morvick
