// The run set-up's decisions (run_setup_decisions): the extra statements
// checked and compiled, the start-up decisions and the capability report.
#include "includes/run_setup.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "cmdfile/run_options.h"
#include "includes/run_setup_calls.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "simulation/closure_shocks.h"
#include "simulation/run_records.h"
#include "solution/closure_statements.h"
#include "tables/main_records.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"

namespace morvick {

namespace {

// A line of 50 "+" signs after a new line.
const std::string kPlusLine = R"(\n)" + std::string(50, '+');

// Debug option 81: the counts of the tables that take extra statements
// beside their allocated sizes.
Next report_table_sizes() {
  Status& st = errmes();
  const ZXINC5& z = zxinc5();
  const struct {
    const char* line;
    int32_t used;
    int32_t allocated;
  } lines[] = {{R"(\n [NUMST=%i, MMNST=%i])", z.NUMST, z.MMNST},
               {R"( [NUMSS=%i, MMNSS=%i])", z.NUMSS, z.MMNSS},
               {R"( [NUMIG=%i, MMNIG=%i])", z.NUMIG, z.MMNIG},
               {R"( [NUMFL=%i, MMNFL=%i])", z.NUMFL, z.MMNFL},
               {R"( [NUMWR=%i, MMNWR=%i])", z.NUMWR, z.MMNWR},
               {R"( [NUMTR=%i, MMNTR=%i]\n)", z.NUMTR, z.MMNTR}};
  for (const auto& l : lines) {
    QXTO2I(l.line, R"(\x)", l.used, l.allocated, st);
    if (st.failed()) return Next::failed_callee;
  }
  return Next::go_on;
}

}  // namespace

void after_extra_statements(int32_t model_files, int32_t NUMFL, char pseudo_letter) {
  ZXINC5& z = zxinc5();
  const auto next_subset = static_cast<std::size_t>(z.NUMSS);
  if (next_subset < z.SSMPST.size()) kvtpsi().NSSMP = z.SSMPST[next_subset] - 1;
  if (NUMFL <= model_files || model_files < 0) return;
  const auto last = static_cast<std::size_t>(NUMFL);
  if (last >= z.FLUDST.size()) return;
  z.FLUDST[last] = pseudo_letter;
  for (std::size_t f = static_cast<std::size_t>(model_files); f < last; ++f) z.FLUDST[f] = 'n';
}

Next refuse_equations() {
  Status& st = errmes();
  if (!setup_record().head.flag(2)) return Next::go_on;
  QXTO2(R"(\n \%\% This program cannot solve a model's equations.)",
        R"(\n   [Add "NEQ = yes ;" to the Command file to skip the equations.])", " ", " ", 0, 0,
        st);
  if (st.failed()) return Next::failed_callee;
  return own_error("E-This program cannot solve equations");
}

void approximate_subtotal() {
  SetupRecord& r = setup_record();
  const RunOptions& o = run_options();
  ZXINC5& z = zxinc5();
  char letter = ' ';
  if (r.approx_run && cplog8()) {
    const char option = o.approx_as_subtotal;
    if (option != ' ' && option != 'n') {
      letter = option;
    } else if (option == ' ' && z.NSUBTO >= 1 && o.cp_approx_run) {
      letter = 'f';
      QXTO(R"(\n (Approximate solution will be first subtotal.))", errmes());
    }
  }
  cpch2() = letter;
  if (letter != ' ') ++z.NSUBTO;
  if (mslave().servant && r.complementarities) z.NSUBTO = 0;
  // Kept aside: the complementarity runs set NSUBTO to 0 in the run that
  // does no subtotals and take it back from here.
  kvsubt1() = z.NSUBTO;
}

Next capability_report() {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const AuxiliaryHead& h = r.head;
  // Without equations there is no Equations file to offer.
  const bool equations = h.flag(2);
  QXTO(kPlusLine, st);
  if (st.failed()) return Next::failed_callee;
  QXTO2(R"(\n This program was written by the QUORLAX program KOVRA  )",
        R"(\n as described in the Information file\n '%t')", sig(h.information_file), " ", 0, 0,
        st);
  if (st.failed()) return Next::failed_callee;
  QXTO(R"(\n This run of the KOVRA-generated program)", st);
  if (st.failed()) return Next::failed_callee;
  RunCapabilities can = RunCapabilities::of(h, r.report_stop);
  if (!equations) {
    can.equations_file = 0;
    can.can_make_equations_file = false;
  }
  // The transfers are those the model's tables hold.
  can.transfers = zxinc5().NUMTR;
  setup_calls().KRCDPD(0, can, st);
  if (st.failed()) return Next::failed_callee;
  QXTO(kPlusLine, st);
  return after_call();
}

Next run_setup_decisions() {
  auto [st, m, r, call] = phase_records();
  AuxiliaryHead& h = r.head;
  ZXINC5& z = zxinc5();

  // The extra statements checked and compiled.
  kvlg1().exs_open = false;
  r.extra_actions = false;
  r.csrig_used = h.DCSRIG;
  if (m.command_file) {
    int32_t files = h.NUMFL;
    const auto pseudo_row = static_cast<std::size_t>(std::max(h.model_files, 0));
    const char pseudo_letter = pseudo_row < z.FLUDST.size() ? z.FLUDST[pseudo_row] : 'n';
    call.KVPEAC(run_file_unit(kExsFile), run_file_open(kExsFile), r.extra_actions, !h.flag(17),
                files, h.displays, qxcm(), true, r.csrig_used, r.el2_unit, st);
    if (st.failed()) return Next::failed_callee;
    after_extra_statements(h.model_files, files, pseudo_letter);
    h.NUMFL = z.NUMFL = files;
  }
  if (debg(81) != 0) {
    if (const Next next = report_table_sizes(); next != Next::go_on) return next;
  }

  // The element names back; what the run does; known sets.  The
  // counts the decisions read include the extra statements.
  call.KVTEM(model_set_view(), r.el2_unit, st);
  if (st.failed()) return Next::failed_callee;
  h.NUMDS = h.model_displays + r.extra.displays;
  h.NUMWR = z.NUMWR;
  h.NUMTR = z.NUMTR;
  r.multi_step_as_read = h.flag(5);
  call.KVPOP(h, r.complementarities, run_options(), r.decisions, st);
  if (st.failed()) return Next::failed_callee;
  r.doing_simulation = h.flag(5);
  call.KVMELS(z.NUMST, z.STELST, st);
  if (st.failed()) return Next::failed_callee;
  if (const Next next = refuse_equations(); next != Next::go_on) return next;

  // Closure and shocks, subtotals, the approximate run.
  StartupDecisions& d = r.decisions;
  d.closure = d.shock = d.data_shock = false;
  if (m.command_file && r.multi_step_as_read) {
    call.KVCLOS(d.closure, d.shock, d.data_shock, qxcm(), st);
    if (st.failed()) return Next::failed_callee;
    // Shocks with nothing to act on stop the run here, before any file
    // is written (the shock work file is made only from a closure).  The
    // reader of the closure and shocks makes the same check, over the same
    // statement words (cmdfile/closure_keywords.h), for its callers that
    // come without this set-up; in a run it is reached only after the
    // run's files are open, and only when KVCLOS found a closure, so the
    // check must be made here first.
    if (!d.closure) refuse_shocks_without_closure(qxcm(), st);
    if (st.failed()) return Next::failed_callee;
  }
  call.KVCSBT(m.command_file, h.flag(5), qxcm(), z.NSUBTO, st);
  if (st.failed()) return Next::failed_callee;
  approximate_subtotal();
  if (st.failed()) return Next::failed_callee;

  // What the run can do; a run with nothing to do stops unless it has a
  // closure or an SVI file to write.
  r.report_stop = !d.closure && !run_options().svi.found;
  return capability_report();
}

}  // namespace morvick
