// The run set-up's last phase (run_setup_simulation): the simulation
// options and the run's non-data files, post-simulation processing, the
// master decision and the servants' folders, the logical data files, the
// LOG, and the counts of the loops.
#include "includes/run_setup.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "cmdfile/display_options.h"
#include "cmdfile/run_options.h"
#include "includes/run_setup_calls.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/run_records.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

// The values the end of the run and the fatal path pass to the closing of
// the run's files, as decided so far.
void share_decisions() {
  // Copies the current values into the main program's record. The set-up repeats this as decisions
  // settle, because a later phase can change a value already copied: settle_calculations may still
  // clear r.sim.extrapolating, and levels_and_newton is what sets the levels flag. A new decision
  // that the closing of the files needs must be copied here too.
  MainProgram& m = main_program();
  const SetupRecord& r = setup_record();
  m.doing_simulation = r.doing_simulation;
  m.doing_updates = r.decisions.do_final_updates;
  m.levels_results = ctx().part<DOLEVL>().word1;
  m.automatic_accuracy = kvrcw1().automatic_accuracy;
  m.extra_calculation = r.sim.extrapolating;
  m.method = r.sim.method;
  m.subtotals = zxinc5().NSUBTO;
  m.complementarities = r.head.NUMCP;
  // The whole steps array is copied, so m.calculation_steps must have at least as many entries as
  // r.sim.steps.
  std::copy(r.sim.steps.begin(), r.sim.steps.end(), m.calculation_steps.begin());
  m.read_unit = kvun1().rdun;
  m.write_unit = kvun1().wrun;
}

// Which calculations go to servants.
std::array<bool, 3> calculations_for_servants(int32_t& servants, int32_t calculations) {
  // All three entries start false, so a servant count of 0 or less gives nothing away. Entry k - 1
  // stands for calculation k.
  std::array<bool, 3> given{};
  const bool alternative = debg(145) != 0;
  // A single servant gets the last calculation: with 3 calculations k is 3 and entry 2 is set.
  // Debug option 145 moves it one earlier, so 3 becomes 2 and 2 becomes 1.
  if (servants == 1) {
    int32_t k = calculations;
    if (alternative && calculations == 2) k = 1;
    if (alternative && calculations == 3) k = 2;
    // The range test keeps the index inside the array; a count outside 1 to 3 leaves every entry
    // false.
    if (k >= 1 && k <= 3) given[static_cast<std::size_t>(k - 1)] = true;
  } else if (servants >= 2) {
    // Two or more servants get calculations 2 and 3, or 1 and 2 under debug option 145. The number
    // of calculations is not looked at here, so decide_master must first bring the servants down
    // to 1 when there are only 2 calculations.
    given[alternative ? 0 : 1] = true;
    given[alternative ? 1 : 2] = true;
  }
  return given;
}

// The inputs of the data files' opening: which files are named and opened.
void data_file_switches() {
  // Must run after settle_postsim, because FIUD reads do_postsim, and after the steps are known,
  // because MULTIN is taken from them.
  SetupRecord& r = setup_record();
  const AuxiliaryHead& h = r.head;
  DataFileSetup& d = r.data;
  d.NUMFL = h.NUMFL;
  d.WRNEW = h.flag(8);
  d.ANYUPD = r.updates > 0;
  d.NUPDST = r.updates;
  d.FINUPD = r.decisions.do_final_updates;
  d.TERMUD = h.flag(10);
  d.FIUDMOD = h.flag(13);
  d.FIUD = d.FIUDMOD || ctx().part<PSIMMOD1>().do_postsim;
  d.FIFLAG = h.flag(12);
  d.EXTIF = h.flag(11);
  d.IFK34 = r.doing_simulation;
  // The largest step count over the calculations, so steps of 2, 4 and 6 give 6; 0 when there is
  // no simulation.
  d.MULTIN = r.doing_simulation ? *std::max_element(r.sim.steps.begin(), r.sim.steps.end()) : 0;
  d.method = r.sim.method;
  fassign(d.creation, r.name_version);
}

}  // namespace

// Works in a fixed order: find whether the model has post-simulation statements, drop them with a
// warning where the run cannot do them, derive do_postsim, stop on combinations that cannot work,
// and apply the command line last. Later steps read do_postsim and DoPostsim rather than
// has_postsim.
Next settle_postsim() {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const ZXINC5& z = zxinc5();
  PSIMMOD1& p = ctx().part<PSIMMOD1>();

  // Post-simulation statements a run cannot do are ignored.
  const auto statements = static_cast<std::size_t>(std::max(z.NUMIG, 0));
  p.has_postsim = false;
  // Bounded by both the count and the table's size, so a count larger than the table reads nothing
  // past its end.
  for (std::size_t k = 0; k < statements && k < z.IGPOSTSIM.size(); ++k)
    p.has_postsim |= z.IGPOSTSIM[k] == 'y';
  const char* why = nullptr;
  const char* warning = nullptr;
  // The two reasons are tried in turn and only the first is reported. A model with updates but no
  // equations passes the first test and is still caught by the second when no simulation is done.
  if (p.has_postsim && !r.head.flag(2) && r.updates == 0) {
    why = R"(\n    There are no EQUATIONs or UPDATEs so the postsim)";
    warning = "W-Postsim actions will be ignored (no Eq etc)";
  } else if (p.has_postsim && !r.doing_simulation) {
    why = R"(\n    Are not doing a simulation so the postsim)";
    warning = "W-Postsim actions will be ignored (not doing sim)";
  }
  if (why != nullptr) {
    QXTO2(why, R"(\n     statements will be ignored.)", " ", " ", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
    // A warning, not a stop: the function carries on. Clearing has_postsim makes do_postsim false
    // below, so neither of the error checks that follow can fire.
    QXWRN("in", 1);
    st.set(warning);
    p.has_postsim = false;
  }

  // Post-simulation statements need the updated data.
  p.do_postsim = p.has_postsim && !run_options().skip_postsim;
  if (r.doing_simulation && p.do_postsim && !r.decisions.do_final_updates) {
    QXTO2(R"(\n \%\% Cannot do postsim statements since you are %t.  \%\%WARNING.)",
          R"(  [Remove "nud = yes ;" from your Command file if %t.]  )",
          "not writing updated data", "it is there", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
    return own_error("E-Must do updated data for postsim statements");
  }

  // No post-simulation sets when starting from existing files.
  if (p.do_postsim && kvpf1().existing_equations_and_bcv) {
    const auto sets = static_cast<std::size_t>(std::max(z.NUMST, 0));
    for (std::size_t s = 0; s < sets && s < z.STPOSTSIM.size(); ++s) {
      if (z.STPOSTSIM[s] != 'y') continue;
      QXTO2(R"(\n \%\% Sorry, you cannot start from Equations %t       )",
            R"(\n   since there are postsim sets in the model.\n       )", "and BCV files", " ",
            0, 0, st);
      if (st.failed()) return Next::failed_callee;
      return own_error("E-Using Eq,SLC not allowed with postsim sets");
    }
  }

  // The command line may switch processing off.
  if (main_program().settings.nps) {
    p.do_postsim = false;
    QXTO("[Postsim processing suppressed (from command line)]", st);
    if (st.failed()) return Next::failed_callee;
  }
  // Turns on every pass. Entry 0 can still change later: run_shape may set it, and in a servant
  // the job file's answer replaces it.
  if (p.do_postsim) p.DoPostsim.fill(true);
  return Next::go_on;
}

// Sorts a would-be master into three outcomes: demoted with a message and the run goes on alone,
// stopped with an error, or kept as master with its calculations shared out and folders prepared.
// A run that is not a master leaves at once with nothing changed.
Next decide_master() {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  MSLAVE& ms = mslave();
  if (!ms.master) return Next::go_on;

  // Runs that cannot use servants.
  constexpr const char* kIgnoring =
      R"(\n \%\% INFORMATION. Ignoring servants statement in Command     )";
  const int32_t calculations = kvpf1().calculations;
  const char* reason = nullptr;
  const char* text = " ";
  if (!r.doing_simulation) {
    reason = R"( file since are not doing a simulation. %t      \n)";
    text = " [Will not be a master.]";
  } else if (calculations == 1) {
    reason = R"( file since only doing 1 multi-step calculation.)";
  } else if (kvmemwf().SHAREMEM) {
    reason = R"( file since are sharing memory. [Will not be a master.])";
  }
  // Demotion is settled before the error checks, so a run that does no simulation and also starts
  // from existing files goes on without servants instead of stopping.
  if (reason != nullptr) {
    ms.master = false;
    QXTO2(kIgnoring, reason, text, " ", 0, 0, st);
    return after_call();
  }

  // Masters that cannot be.
  if (kvpf1().existing_equations_and_bcv)
    return own_error("E-Cannot be a master since are using existing EQ/BCV files");
  if (r.complementarities) {
    if (!run_options().cp_approx_run)
      return own_error("E-Not be master. Are complementarities but not doing approx run");
    if (cplog7()) return own_error("E-Not a master. Complementarities but not doing accurate run");
    if (zxinc5().NSUBTO > 0 && !cplog8()) {
      QXTO2(R"(\n \%\% Cannot be a master. There are complementarities %t      )",
            R"(\n   but you are not doing subtotals on the %t.\n       )", "and subtotals",
            "approximate run", 0, 0, st);
      if (st.failed()) return Next::failed_callee;
      return own_error("E-When a master, complement subtots must be done on approx run");
    }
  }

  // The calculations given to servants, their folders.
  int32_t& servants = ms.servant_counts[0];
  // The variable servants is a reference into the MSLAVE record, so the reduced count is what
  // later readers see. With 2 calculations and 3 servants the count becomes 1, calculation_given
  // is {false, true, false} and calculation_numbers becomes {0, 2, 0}; calculation 1 is given to
  // no servant.
  if (calculations == 2 && servants >= 2) {
    servants = 1;
    QXTO1(R"( [Will only use one servant since only doing 2 %t.])", "multi-step calculations", 0,
          st);
    if (st.failed()) return Next::failed_callee;
  }
  ms.calculation_given = calculations_for_servants(servants, calculations);
  // Numbers are counted from 1, which leaves 0 free to mean that the calculation is not given
  // away.
  for (std::size_t k = 0; k < 3; ++k)
    ms.calculation_numbers[k] = ms.calculation_given[k] ? static_cast<int32_t>(k + 1) : 0;
  SetupCalls& call = setup_calls();
  call.MSLAVE_MASTERSLAVEFILENAMES(main_program().caller, r.sim.solution.name, st);
  if (st.failed()) return Next::failed_callee;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!ms.calculation_given[k]) continue;
    call.prepare_servant_folder(static_cast<int32_t>(k + 1), st);
    if (st.failed()) return Next::failed_callee;
  }
  return Next::go_on;
}

// Settles two separate matters: whether levels results are produced, and whether Newton's method
// has the variable it needs. The second part is skipped when flag 2 of the head is off.
Next levels_and_newton() {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  const ZXINC1& z = zxinc1();

  // Levels results need a simulation and variables with levels.
  const bool asked = run_options().levels_results;
  const auto variables = static_cast<std::size_t>(std::max(z.NUMVC, 0));
  bool with_levels = false;
  // One variable with a nonzero VCLEV entry is enough.
  for (std::size_t v = 0; v < variables && v < z.VCLEV.size(); ++v) with_levels |= z.VCLEV[v] != 0;
  bool levels = asked && r.doing_simulation && with_levels;
  // Existing files overrule the request in every case; the message appears only when levels
  // results were asked for.
  if (kvpf1().existing_equations_and_bcv) {
    if (asked) {
      QXTO1(R"(\n Levels results will not be available since are\n%s.)",
            " starting from existing Equations and BCV files", 0, st);
      if (st.failed()) return Next::failed_callee;
    }
    levels = false;
  }
  ctx().part<DOLEVL>().word1 = levels;

  // The approximate run needs a simulation; Newton's method needs
  // the variable $del_Newton.
  if (!r.doing_simulation) r.approx_run = false;
  delnewtl().newton_variable = false;
  if (!r.head.flag(2)) return Next::go_on;
  bool found = false;
  int32_t index = 0;
  GICFD("$del_Newton", static_cast<int32_t>(z.VCNAM.size()), z.VCNAM, 1, z.NUMVC, found, index,
        st);
  if (st.failed()) return Next::failed_callee;
  if (found) return Next::go_on;
  // A missing variable is an error only when Newton's method was chosen. Otherwise the Newton
  // record is reset and its reports are switched off below.
  if (r.sim.newton) {
    QXTO2(R"(\n \%\% The Newton variable "$del_Newton" is not %s.    )",
          R"(\n   Did you use option NWT when you ran KOVRA? )", "in the model", " ", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
    setup_calls().QXMANREF_MANREFTT("qxd3.7.5", "[See section 7.5 of QXD-3.]", st);
    if (st.failed()) return Next::failed_callee;
    return own_error("E-Newton variable not found");
  }
  newtl() = NEWTL{};
  NEWTRPTLOG& report = newtrptlog();
  report.at_start = report.after_each_subinterval = report.after_simulation =
      report.at_all_stages = false;
  return Next::go_on;
}

// Refuses SSL or SUP with several subintervals, then turns both off when there is just one
// calculation. The refusal comes first, so one calculation over several subintervals with either
// option set is still an error.
Next check_ssl_sup() {
  Status& st = errmes();
  RunOptions& o = run_options();
  if (kvpf1().subintervals > 1 && (o.ssl != 'n' || o.sup != 'n')) {
    QXTO2(R"(\n \%\% Options SSL and SUP %t)",
          R"(   allowed when you have more than one subinterval.)", "are not", " ", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
    setup_calls().QXMANREF_MANREFTT("qxd3.7.7.1", "[See section 7.7.1 of QXD-3.]", st);
    if (st.failed()) return Next::failed_callee;
    return own_error("E-SSL/SUP incompatible with more than one subinterval");
  }
  if (kvpf1().calculations == 1) o.ssl = o.sup = 'n';
  return Next::go_on;
}

// Three calculations give r.calculations = 4. Without equations or a simulation the count is 1 and
// extrapolation is off, which is why share_decisions must run again afterwards.
void settle_calculations() {
  SetupRecord& r = setup_record();
  r.calculations = kvpf1().calculations + 1;
  if (!r.head.flag(2) || !r.doing_simulation) {
    r.calculations = 1;
    r.sim.extrapolating = false;
  }
}

// Places the first subinterval on a scale from 0 to 1: with 4 subintervals the length is 0.25, the
// start 0 and the end 0.25. Without automatic accuracy all three stay 0.
void settle_subintervals() {
  SetupRecord& r = setup_record();
  r.subinterval_entries = 0;
  r.subinterval_length = r.subinterval_start = r.subinterval_end = 0.0;
  if (!kvrcw1().automatic_accuracy) return;
  // The lower bound of 1 avoids a division by zero when no subintervals are set.
  r.subinterval_length = 1.0 / static_cast<double>(std::max(kvpf1().subintervals, 1));
  r.subinterval_end = r.subinterval_length;
}

namespace {

// The simulation options and the run's non-data files.
Next simulation_options() {
  Status& st = errmes();
  MainProgram& m = main_program();
  SetupRecord& r = setup_record();
  const RunOptions& o = run_options();
  const AuxiliaryHead& h = r.head;
  RunSetup& s = r.sim;
  // The fields of s set from here on carry earlier decisions into KVONDF, so they have to be
  // filled before that call.
  s.forms_equations = h.flag(2);
  s.display_wanted = h.flag(1);
  s.doing_simulation = r.doing_simulation;
  s.newton = o.newton;
  s.program = r.name_version;
  s.subtotals = zxinc5().NSUBTO;
  s.WRSVI = o.svi.found;
  KVDSPI& display = kvdspi();
  s.display_width = display.DSPWID;
  r.words = m.settings.words;
  setup_calls().KVONDF(s, r.words, qxcm(), st);
  // Done before the status is tested, so that a failure in KVONDF still leaves the main program's
  // record up to date.
  share_decisions();
  if (st.failed()) return Next::failed_callee;
  // The Display file's heading and creation lines fill the top of its
  // first page: the displays go on from there.
  display.page = 1;
  display.lines_used = 15;
  return Next::go_on;
}

// The shape of the run for post-simulation and complementarity processing.
void run_shape() {
  SetupRecord& r = setup_record();
  const RunSetup& s = r.sim;
  // Can turn on the first pass even when settle_postsim left do_postsim false, so it must stay
  // after that function.
  if (s.udc.wanted) ctx().part<PSIMMOD1>().DoPostsim[0] = true;
  zxinc5().NMSTSL = kvpf1().calculations;
  cpch1() = fixed(s.method, 6);
  cpin1().user_calculations = kvpf1().calculations;
  if (r.doing_simulation) cpin1().user_steps = s.steps;
  cplog4() = kvrcw1().automatic_accuracy;
  r.automatic_accuracy_copy = cplog4();
  // Snapshots of the open flags as they stand before the data files are opened; later changes to
  // kvlg1 do not reach them.
  r.ens_open_at_setup = kvlg1().ens_open;
  r.pns_open_at_setup = kvlg1().pns_open;
}

// Accuracy summaries, a reused BCV file, automatic accuracy.
Next accuracy_and_bcv() {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const AuxiliaryHead& h = r.head;
  SetupCalls& call = setup_calls();
  if (r.doing_simulation) {
    call.QXWIACS("i", 0, 0, st);
    if (st.failed()) return Next::failed_callee;
  }
  // NUMIG includes the statements added from the Command file, while model_statements is the
  // model's own count. With 40 in the model and 42 in the table, two were added and the existing
  // BCV file cannot be used.
  if (kvpf1().existing_equations_and_bcv && zxinc5().NUMIG > h.model_statements) {
    QXTO1(R"(\n Using existing BCV file is not compatible with\n%s     )",
          "  extra KOVRA-like statements on Command file.", 0, st);
    if (st.failed()) return Next::failed_callee;
    return own_error("E-BCV and extra statements not compatible");
  }
  if (kvrcw1().automatic_accuracy) {
    const RunOptions& o = run_options();
    call.KVCAA(r.sim.newton, h.flag(7), h.flag(9), h.flag(13), /*ucs=*/false,
               r.decisions.do_final_updates, o.sup, o.ssl, st);
    if (st.failed()) return Next::failed_callee;
  }
  return Next::go_on;
}

// The logical data files, the Display file's name, the sparse arrays'
// starting sizes, the warning counters.
Next data_files() {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  SetupCalls& call = setup_calls();
  data_file_switches();
  call.KVOADF(r.data, r.units, st);
  // The units go into kvun1 before share_decisions, which reads them from there, and both happen
  // before the status test so that a failed opening still passes on the units obtained.
  kvun1().rdun = r.units.RDUN;
  kvun1().wrun = r.units.WRUN;
  share_decisions();
  if (st.failed()) return Next::failed_callee;
  ZXINC5& z = zxinc5();
  call.KVNTDS(z.MMNFL, r.data.NUMFL, z.AFN, z.FLLNAM, z.FLTYP, kvlg1().display_open,
              r.sim.display.name, r.sim.display.length, st);
  if (st.failed()) return Next::failed_callee;
  KVSTMNZ& nz = kvstmnz();
  call.KVSNZ(main_program().caller, run_options().use_ma48, nz.MMNZ, nz.MMNZ1, nz.MMNZ2, qxcm(),
             st);
  if (st.failed()) return Next::failed_callee;
  call.KVIRWA(st);
  if (st.failed()) return Next::failed_callee;
  return Next::go_on;
}

// The LOG as chosen.
Next chosen_log() {
  Status& st = errmes();
  SetupCalls& call = setup_calls();
  call.QXSEHA("off", st);
  if (st.failed()) return Next::failed_callee;
  RunOptions& log = run_options();
  call.QXTLG(log.temporary_log, log.keep_temporary_log, st);
  if (st.failed()) return Next::failed_callee;
  // Set only once QXTLG has succeeded.
  main_program().log_name_reported = true;
  call.QXSEHA("on", st);
  if (st.failed()) return Next::failed_callee;
  return Next::go_on;
}

}  // namespace

// The order matters: post-simulation is settled before data_files, which reads do_postsim;
// run_shape follows settle_postsim; and the loop counts come last, followed by a final
// share_decisions. Each step that fails ends the phase at once.
Next run_setup_simulation() {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  if (const Next next = simulation_options(); next != Next::go_on) return next;
  // Post-simulation processing, the master decision, the run's shape,
  // accuracy and a reused BCV file.
  if (const Next next = settle_postsim(); next != Next::go_on) return next;
  if (const Next next = decide_master(); next != Next::go_on) return next;
  run_shape();
  if (const Next next = accuracy_and_bcv(); next != Next::go_on) return next;

  // Levels results and Newton's method; a servant learns from its job
  // file whether the master does post-simulation pass 1.
  if (const Next next = levels_and_newton(); next != Next::go_on) return next;
  // Passes on the levels flag just settled, before the steps below that can fail.
  share_decisions();
  if (mslave().servant) {
    // The job file answers "y" when the master does post-simulation pass 1.
    std::string answer(512, ' ');
    // The answer buffer starts as blanks, so a reply that writes nothing reads as "no" in the test
    // of its first character.
    setup_calls().KVRJSL("psp1    ", answer, st);
    if (st.failed()) return Next::failed_callee;
    // Assigned, not combined: the master's answer replaces whatever settle_postsim and run_shape
    // put in entry 0.
    ctx().part<PSIMMOD1>().DoPostsim[0] = answer[0] == 'y';
  }

  // SSL and SUP, checked before any data file is opened.
  if (const Next next = check_ssl_sup(); next != Next::go_on) return next;
  if (const Next next = data_files(); next != Next::go_on) return next;

  // Variables described with their results; reading orders.
  ZXINC1& t = zxinc1();
  // The clamp keeps the fill inside the array and treats a negative count as 0. Tables are
  // allocated with at least one row, so the count may be smaller than the array.
  if (r.head.flag(2))
    std::fill_n(t.SMND.begin(), std::clamp<std::ptrdiff_t>(t.NUMVC, 0, std::ssize(t.SMND)), 'y');
  std::fill_n(t.RDTXOR.begin(), std::clamp<std::ptrdiff_t>(t.NUMRD, 0, std::ssize(t.RDTXOR)), ' ');

  if (const Next next = chosen_log(); next != Next::go_on) return next;

  // The calculations of the multi-step loop and the subintervals.
  settle_calculations();
  settle_subintervals();
  // The last copy, needed because settle_calculations may have switched extrapolation off since
  // the previous one.
  share_decisions();
  return Next::go_on;
}

}  // namespace morvick
