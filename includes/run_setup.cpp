// The run set-up: its seven phases in order, and the first two of them
// (options and the Command file; random numbers and the CPU clock).
#include "includes/run_setup.h"

#include <algorithm>

#include "cmdfile/run_options.h"
#include "includes/run_setup_calls.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/test_checkpoints.h"
#include "tables/main_records.h"
#include "tables/pass_records.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"

namespace morvick {

SetupRecord& setup_record() { return ctx().part<SetupRecord>(); }

PhaseRecords phase_records() {
  return {errmes(), main_program(), setup_record(), setup_calls()};
}

Next main_program_run_setup() {
  for (Next (*phase)() : {&run_setup_options, &run_setup_clock, &run_setup_tables,
                          &run_setup_stamps, &run_setup_model_tables, &run_setup_decisions,
                          &run_setup_simulation}) {
    const Next next = phase();
    if (next != Next::go_on) return next;
  }
  test_checkpoint("set-up");
  return Next::go_on;
}

namespace {

// The Command-file store, sized by a counting read of the Command file and
// then filled; the debug statement.
Next read_command_file(bool command_file) {
  Status& st = errmes();
  SetupCalls& call = setup_calls();
  call.QXCM_QXALCM('p', 1, 1, st);
  if (st.failed() || !command_file) return after_call();
  QXCM& cm = qxcm();
  auto& debug = ctx().part<KVDEBG>().DEBG;
  const int32_t unit = setup_record().cmf_unit;
  call.KVRCMF(unit, cm, 1, debug, st);
  if (st.failed()) return Next::failed_callee;
  call.QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
  if (st.failed()) return Next::failed_callee;
  call.KVRCMF(unit, cm, 0, debug, st);
  if (st.failed()) return Next::failed_callee;
  call.CMDBOP(cm, static_cast<int32_t>(debug.size()), debug, st);
  return after_call();
}

// A servant starts with its accurate pass done (CPLOG1A) and does no
// displays at all steps of its own.
Next servant_display_switches() {
  Status& st = errmes();
  RunOptions& o = run_options();
  cplog1a() = true;
  if (!o.displays_all_steps) return Next::go_on;
  o.displays_all_steps = false;
  QXTO2(R"(\n [This servant program will not do Displays at all steps)",
        R"(\n   though the master program will do so for steps %t.])", "it carries out", " ", 0,
        0, st);
  if (st.failed()) return Next::failed_callee;
  if (o.terminal_writes_all_steps)
    QXTO2(R"( [However this program will do writes to the terminal)",
          R"(\n  for all steps it carries out.]\n)", " ", " ", 0, 0, st);
  else
    QXTO(" ", st);
  return after_call();
}

}  // namespace

Next run_setup_options() {
  auto [st, m, r, call] = phase_records();
  RunOptions& o = run_options();

  // The options menu or the Command file, Newton's method, the report file.
  bool command_file = false;
  call.KVCOP(m.caller, m.program_name, m.ask_about_log, o, command_file, r.cmf_unit,
             r.menu_cleared, st);
  if (st.failed()) return Next::failed_callee;
  m.command_file = command_file;
  if (o.newton) newtl().ask_at_terminal = newtl().newton_option = true;
  call.QXRPT(r.report_file, r.report_unit, st);
  if (st.failed()) return Next::failed_callee;

  // The Command file in memory, memory at the start, the extra statements
  // counted.
  if (const Next next = read_command_file(command_file); next != Next::go_on) return next;
  if (debg(95) != 0) {
    float megabytes = 0.0f;
    call.QXHMEM("at the start", megabytes, st);
    if (st.failed()) return Next::failed_callee;
  }
  ExtraCounts& x = r.extra;
  call.KVCEXS(command_file, qxcm(), x.files, x.sets, x.subsets, x.writes, x.displays,
              x.statements, x.transfers, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return Next::failed_callee;

  // The preliminary pass is always wanted.
  kvprei().wanted = cd9077().preliminary_wanted;
  kvprei().running = kvprei().done = false;
  kvtpri().counted = kvtpei().counted = kvtpsi().counted = kvprei().wanted;
  kvtpei().all_counted = kvtpri().counted && kvtpei().counted && kvtpsi().counted;

  // The auxiliary files, the program's identity, the option statements, the
  // command line's overrules.
  r.statement_stem = m.program_name;
  r.table_stem = m.program_name;
  call.KVOAXF(m.caller, r.statement_stem, r.table_stem, run_file_unit(kAxsFile),
              run_file_unit(kAxtFile), run_file_open(kAxsFile), run_file_open(kAxtFile),
              command_file, qxcm(), st);
  if (st.failed()) return Next::failed_callee;
  call.KVIPNV(m.caller, m.PROGNV, kvun1().axtun, r.name_version, st);
  if (st.failed()) return Next::failed_callee;
  if (command_file) {
    const OptionInputs in{sig(m.PROGNV), m.settings.servants_from_command_line,
                          m.settings.servants};
    call.KVOPCF(m.caller, in, o, qxcm(), st);
    if (st.failed()) return Next::failed_callee;
  }
  if (const Next next = call.command_line_overrides(); next != Next::go_on) return next;

  // No more figures required than the machine has.
  int32_t figures = 0;
  call.QXBNF1("machf", figures, st);
  if (st.failed()) return Next::failed_callee;
  o.required_figures = std::clamp(o.required_figures, 0, std::max(figures, 0));

  // The form of the run's solution-type work files.
  const char* form = debg(184) != 0 ? "4b" : "ha";
  QXBAS1& b = qxbas1();
  b.solution_write_type = b.equations_write_type = b.environment_write_type = form;

  // A servant's display switches; the approximate run of complementarity
  // runs.
  if (mslave().servant) {
    if (const Next next = servant_display_switches(); next != Next::go_on) return next;
  }
  r.approx_run = true;
  if (mslave().servant) o.cp_approx_run = false;
  if (!o.cp_approx_run) r.approx_run = false;
  r.approx_run_copy = r.approx_run;
  return Next::go_on;
}

Next run_setup_clock() {
  SetupCalls& call = setup_calls();
  call.QXSRND(0, run_options().randomize);
  call.QXCPU(setup_record().cpu_start);
  return Next::go_on;
}

}  // namespace morvick
