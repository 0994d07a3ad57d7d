// The pass body: the model's statements, the extra statements, the
// switch-over of the data files, the coefficient-value files, the range
// check; the pass-loop test and the end of a multi-step calculation.
#include <algorithm>
#include <string>

#include "cmdfile/run_options.h"
#include "extra/stored_actions.h"
#include "includes/model_routines.h"
#include "includes/run_loops.h"
#include "includes/run_setup.h"
#include "runenv/clocks.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/run_driver.h"
#include "simulation/shock_check.h"
#include "simulation/run_records.h"
#include "solution/coefficient_files.h"
#include "statements/logical_files.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// The data statements' values of this pass, from the loops and the files
// open now.
void fill_run(DataStatementRun& run) {
  const LoopRecord& L = loop_record();
  const DataFileUnits& u = setup_record().units;
  run.first_pass = L.first_switch;
  // Writes of all sets go to new files: they run only when the run
  // produces its new files (their own rule picks the pass).
  run.write_switch = setup_record().data.WRNEW;
  run.later_pass = L.not_first_pass;
  run.read_unit = u.RDUN;
  run.write_unit = u.WRUN;
  run.display_unit = kvun1().dspun;
  run.read_file = u.LFNORD;
  run.write_file = u.LFNOWR;
  run.write_form = u.LFFOWR;
  run.read_kind = L.RDFSNO;
  // The write kind is the statement routine's second first-pass switch
  // taken as a number: kind 1 (the new file itself) on the first pass of a
  // run that does not start from existing files, else kind 2.
  run.write_kind = L.first_switch_bcv ? 1 : 2;
  const PassPosition position = pass_position();
  run.pass = position.pass;
  run.passes = L.planned_passes;
  run.subinterval = position.subinterval;
  run.subintervals = position.subintervals;
  run.iteration = position.calculation;
  run.real_record_limit = kvpf1().real_record_limit;
  // Writes to the terminal, the model's and the extra statements', are
  // laid out in the order the options chose ("TWC").
  run.terminal_layout = run_options().terminal_order;
}

// The files the data statements left open, kept where the switch-over and
// the fatal path find them.
void keep_files(const DataStatementRun& run) {
  DataFileUnits& u = setup_record().units;
  u.LFNORD = run.read_file;
  u.LFNOWR = run.write_file;
  u.LFFOWR = run.write_form;
  MainProgram& m = main_program();
  m.read_unit = u.RDUN;
  m.read_file = u.LFNORD;
  m.write_unit = u.WRUN;
  m.write_file = u.LFNOWR;
}

// The extra statements, one stored action after another.
bool extra_statements(Next& way) {
  LoopRecord& L = loop_record();
  const SetupRecord& r = setup_record();
  const DataFileUnits& u = r.units;
  ExtraActionRun x;
  x.FSTPAS = L.FSTPAS;
  x.LFNORD = u.LFNORD;
  x.RDFSNO = L.RDFSNO;
  x.RDUN = u.RDUN;
  x.CSPOS = {};
  x.data = &L.run;
  // A transfer: the write unit and its file, the kind a write file is
  // named with, whether the run produces new and final updated files (the
  // transfer itself acts on the first pass only), the pass's report switch.
  x.WRUN = u.WRUN;
  x.LFNOWR = u.LFNOWR;
  x.WRFSNO = L.run.write_kind;
  x.LFFOWR = u.LFFOWR;
  x.DOWR = r.data.WRNEW;
  x.DOUD = r.data.FINUPD;
  x.ECHO1 = zxinc1().pass_report;
  x.NUMFL = r.data.NUMFL;
  L.action_kind = "??";
  L.action_number = -4;
  run_extra_actions(kvun1().exsun, x, errmes());
  L.run.read_file = x.LFNORD;
  L.run.write_file = x.LFNOWR;
  L.run.write_form = x.LFFOWR;
  keep_files(L.run);
  return !failed(way);
}

// The coefficient-value files ("slc" on the run's first pass, when the
// coefficients still hold their pre-simulation values; "udctmp" after the
// extra pass).
bool value_files(std::string_view kind, std::string_view choice, Next& way) {
  const SetupRecord& r = setup_record();
  const CoefficientWrite w{.caller = "kv",
                           .selection = choice,
                           .action = kind,
                           .udc_unit = r.sim.udc.unit,
                           .udc_name = r.sim.udc.name,
                           .avc_unit = r.sim.avc.unit,
                           .calculation = kvpf1().calculation,
                           .NUCS = r.NUCS,
                           .all_coefficients = true,
                           .presim_pass = loop_record().FSTPAS && !loop_record().extra_pass,
                           .report_pass = zxinc1().pass_report,
                           .complementarities = r.head.NUMCP,
                           .cvl_wanted = r.sim.WRCVL};
  KVWACV(w, errmes());
  return !failed(way);
}

}  // namespace

Step pass_body(bool from_extra_loop, Next& way) {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  const ZXINC1& z1 = zxinc1();

  // The model's statements (the extra statements' loop enters after them).
  fill_run(L.run);
  if (!from_extra_loop) {
    model_routines().statement_routine(kvun1().axsun, false, L.run, st);
    keep_files(L.run);
    if (failed(way)) return Step::failed;
  }
  // The extra statements, when KVPEAC stored actions for them.
  if (r.extra_actions && !extra_statements(way)) return Step::failed;

  // The first pass of a model with equations must have set SZENDN.
  if (r.head.flag(2) && L.FSTPAS && !L.SZENDN) {
    st.set("E-Expect SZENDN  true");
    way = Next::internal_error;
    return Step::failed;
  }

  // The data files of the pass closed (the intermediate update files that
  // have served deleted); the accurate run of complementarities has done a
  // pass; the CPU time of the reads and formulas when it is reported.
  KVCDF('c', zxinc5(), r.data.NUMFL, r.units, r.data.EXTIF, r.data.IFK34, false, st);
  fill_run(L.run);
  keep_files(L.run);
  if (failed(way)) return Step::failed;
  if (cplog1().accurate_run && !cplog1a()) cplog1a() = true;
  float cpu = 0.0f;
  QXCPU(cpu);
  if (kvpf1().report_cpu_times) {
    QXTOG('t', 0, "[CPU for %t is %r seconds.]", R"(\x)", R"(\x)", "reads, formulas etc", " ", " ",
          0, 0, cpu - L.cpu_pass, 0.0f, st);
    if (!st.failed())
      QXRELAPS("Elapsed time for reads, formulas etc is:", " ", " ", " ", L.elapsed_pass[0],
               L.elapsed_pass[1], L.elapsed_pass[2], st);
    if (failed(way)) return Step::failed;
  }

  // The coefficient values before the simulation (SLC, CVL or UDC file),
  // written on the first pass of the first subinterval.
  const RunSetup& s = r.sim;
  if ((s.DOSLC || s.WRCVL || s.udc.wanted) && r.subinterval_entries == 1 && L.FSTPAS &&
      !value_files("slc", ctx().part<PSIMMOD1>().DoPostsim[2] ? "notstss" : "all", way))
    return Step::failed;

  // A run that starts from existing Equations and BCV files ends the first
  // pass of its first calculation here, before the updated values and the
  // range check.
  if (r.subinterval_entries == 1 && kvpf1().existing_equations_and_bcv && L.pass == 1 &&
      kvpf1().calculation == 1)
    return Step::pass_test;

  // The updated values after the extra pass; the calculation ends there
  // unless Newton errors are reported after the simulation.
  if (s.udc.wanted && L.extra_pass) {
    if (!value_files("udctmp", "all", way)) return Step::failed;
    if (!newtrptlog().after_simulation) return Step::calculation_end;
  }

  // A coefficient outside its required range ends the run.
  if (!L.range_ok) {
    QXTO2(R"(\n Values of at least one coefficient are not in the %s.)",
          R"(\n (See the earlier message.))", "required range", " ", 0, 0, st);
    if (failed(way)) return Step::failed;
    way = own_error("E-Coeff out of range");
    return Step::failed;
  }
  (void)z1;

  // The preliminary pass is followed by the storage planning.
  if (kvprei().running) return Step::planning;
  return Step::pass_test;
}

Step pass_loop_test(Next& way) {
  Status& st = errmes();
  LoopRecord& L = loop_record();
  const int32_t pass = kvpf1().pass;
  if (cplog2().variable_step_length) {
    L.planned_passes = std::max(L.planned_passes, pass + 1);
    if (cpdbl2().done_fraction < 1.0) {
      // Nothing in this program advances the fraction done: a pass that
      // did not advance it would repeat for ever.
      if (cpdbl2().done_fraction <= L.approx_done) {
        st.set("E-Approximate run made no progress");
        way = Next::internal_error;
        return Step::failed;
      }
      L.approx_done = cpdbl2().done_fraction;
      return Step::another_pass;
    }
  } else if (pass < kvpf1().passes) {
    return Step::another_pass;
  }
  if (debg(161) != 0 && !loop_record().extra_calculation &&
      (!cplog1().approximate_run || cplog7()) && !L.extra_pass) {
    QXTO1(R"(\n [Doing extra pass to get updated coefficient values\n%s)",
          "   from this solution.]", 0, st);
    if (failed(way)) return Step::failed;
    L.extra_pass = true;
    return Step::extra_pass;
  }
  return Step::calculation_end;
}

Step calculation_end(Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  const bool extra = loop_record().extra_calculation;
  const int32_t kmstsl = kvpf1().calculation;
  if (r.doing_simulation && !extra) {
    KVCSHS("endmstsl", kvun1().swkun, kmstsl, kvpf1().subinterval, r.subinterval_start,
           r.subinterval_length, st);
    if (failed(way)) return Step::failed;
  }
  if (r.doing_simulation && !mslave().servant && !extra) {
    std::string digits(12, ' ');
    int32_t count = 0;
    QXPITC(kvpf1().passes, digits, count, st);
    if (failed(way)) return Step::failed;
    const std::string text = " of this " + digits.substr(0, count) + "-pass calculation is:";
    QXRELAPS(mslave().master ? "Elapsed time for master to do after-first-LU-decomp part"
                             : "Elapsed time to do after-first-LU-decomp part",
             text, " ", " ", L.elapsed_after_lu[0], L.elapsed_after_lu[1], L.elapsed_after_lu[2],
             st);
    if (failed(way)) return Step::failed;
  }
  float cpu = 0.0f;
  QXCPU(cpu);
  if (!extra && kvpf1().report_cpu_times) {
    const int32_t steps = kmstsl >= 1 && kmstsl <= kMaxCalculations
                              ? r.sim.steps[static_cast<std::size_t>(kmstsl - 1)]
                              : 0;
    QXTOG('t', 0, "[CPU for all of this %i-step calculation is %r seconds.]", R"(\x)", R"(\x)", " ",
          " ", " ", steps, 0, cpu - L.cpu_calculation, 0.0f, st);
    std::string digits(12, ' ');
    int32_t count = 0;
    if (!st.failed()) QXPITC(steps, digits, count, st);
    if (!st.failed())
      QXRELAPS("Elapsed time for all this " + digits.substr(0, count) + "-step calculation is:",
               " ", " ", " ", L.elapsed_calculation[0], L.elapsed_calculation[1],
               L.elapsed_calculation[2], st);
    if (failed(way)) return Step::failed;
  }
  if (mslave().servant && kmstsl == mslave().ThisSlaveKMSTSL) {
    KVWSLO(setup_record().head.NUMCP, st);
    if (failed(way)) return Step::failed;
    SetupRecord& w = setup_record();
    w.subinterval_start = w.subinterval_end = 1.0;
    return Step::end_of_run;
  }
  return Step::next_calculation;
}

}  // namespace morvick
