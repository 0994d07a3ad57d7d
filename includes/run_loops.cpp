// The subinterval block, the multi-step loop, the pass loop and each
// pass's preparations up to the model's statements.
#include "includes/run_loops.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "datafiles/header_records.h"
#include "includes/model_routines.h"
#include "includes/run_setup.h"
#include "runenv/file_io.h"
#include "runenv/answers.h"
#include "runenv/clocks.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "simulation/closure_lists.h"
#include "simulation/closure_shocks.h"
#include "simulation/complementarity_runs.h"
#include "simulation/pass_plan.h"
#include "simulation/pass_shocks.h"
#include "simulation/run_driver.h"
#include "simulation/run_records.h"
#include "simulation/servants.h"
#include "simulation/step_results.h"
#include "solution/coefficient_files.h"
#include "sparse/sparse_records.h"
#include "tables/bcv_sets.h"
#include "tables/main_records.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/pass_records.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"
#include "tables/solution_arrays.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {

int32_t passes_of_calculation(bool equations_and_simulation, int32_t kmstsl, int32_t calculations,
                              bool extrapolating, int32_t nmstsl, int32_t steps,
                              std::string_view method, bool& extra_calculation) {
  extra_calculation = false;
  if (!equations_and_simulation) return 1;
  if (kmstsl == calculations && extrapolating) {
    extra_calculation = true;
    return 1;
  }
  if (nmstsl == 1 && kmstsl == 2) return 1;
  return method == "gragg " ? steps + 1 : steps;
}

void subinterval_fractions(int32_t ksint, int32_t nsubint, double& start, double& length,
                           double& end) {
  const double n = nsubint;
  start = (ksint - 1) * 1.0 / n;
  length = 1.0 / n;
  end = ksint < nsubint ? ksint * 1.0 / n : 1.0;
}

void automatic_accuracy_end(int32_t ksint, double& end, int32_t& nsubint) {
  // 1 - 2^-21: an end this close to 1 is the end of the shock.
  if (end >= 0.99999952316284180) {
    nsubint = ksint;
    end = 1.0;
  } else {
    nsubint = ksint + 1;
  }
}

int32_t read_kind_of_pass(bool preliminary, int32_t pass, int32_t ksint) {
  if (preliminary || pass == 1) return ksint == 1 ? 1 : 8 + ksint % 2;
  return pass % 2 == 0 ? 3 : 4;
}

bool pass_report(bool preliminary, bool doing_simulation, bool servant, int32_t entries,
                 int32_t pass, int32_t kmstsl, bool report_every_pass) {
  if (preliminary) return true;
  if (!doing_simulation) return report_every_pass;
  if (servant) return (entries == 1 && pass == 1) || report_every_pass;
  return (entries == 1 && pass == 1 && kmstsl == 1) || report_every_pass;
}

bool failed(Next& way) {
  if (!errmes().failed()) return false;
  way = Next::failed_callee;
  return true;
}

namespace {

Step own(Next& way, std::string_view text) {
  way = own_error(text);
  return Step::failed;
}

Step internal(Next& way, std::string_view text) {
  errmes().set(text);
  way = Next::internal_error;
  return Step::failed;
}

// The run has complementarities and makes their approximate run.
bool complementarity_runs() {
  const SetupRecord& r = setup_record();
  return r.approx_run_copy && r.approx_run && r.complementarities;
}

bool equations_and_simulation() {
  const SetupRecord& r = setup_record();
  return r.head.flag(2) && r.doing_simulation;
}

void start_clock(float& cpu, std::array<int32_t, 3>& point, Status& st) {
  QXCPU(cpu);
  QXIELAPS(point[0], point[1], point[2], st);
}

// A servant's subinterval, read from its job file in subinterval 1.
struct ServantSubinterval {
  int32_t number = 1;
};

// The closure's lists in the unit tables, with the lengths in use.
ClosureLists model_closure_lists() {
  ZXINC1& c1 = zxinc1();
  ZXINC5& c5 = zxinc5();
  const ClosureCounts& counts = closure_counts();
  return {.ncvc = c1.NUMCVC,
          .cvcncp = c1.CVCNCP,
          .mmlist = c5.MMNLI,
          .excmp = c1.EXCMP,
          .endcmp = c1.ENDCMP,
          .shcomp = c1.SHCOMP,
          .exlst = c5.EXLST,
          .endlst = c5.ENDLST,
          .shlst = c5.SHLST,
          .nexlst = counts.nexlst,
          .nendlst = counts.nendlst,
          .nshlst = counts.nshlst};
}

// The approximate run's closure lists rebuilt from its flag strings into
// the unit tables.
void restore_approximate_closure(Status& st) {
  ZXINC5& c5 = zxinc5();
  ClosureCounts& counts = closure_counts();
  ClosureLists lists = model_closure_lists();
  KVCPEP(std::string_view(c5.CPXNAP.data(), c5.CPXNAP.size()),
         std::string_view(c5.CPSHAP.data(), c5.CPSHAP.size()), lists, st);
  if (st.failed()) return;
  counts.nexlst = lists.nexlst;
  counts.nendlst = lists.nendlst;
  counts.nshlst = lists.nshlst;
}

// The main program's settings switched into the approximate run.
void switch_to_approximate_run(LoopRecord& L, Status& st) {
  SetupRecord& r = setup_record();
  RunOptions& o = run_options();
  ComplementarityRunInputs in{.approx_steps = o.cp_approx_steps,
                              .no_accurate_run = cplog7(),
                              .displays_all_steps = o.displays_all_steps,
                              .terminal_writes_all_steps = o.terminal_writes_all_steps,
                              .levels_results = ctx().part<DOLEVL>().word1,
                              .existing_equations_and_bcv = kvpf1().existing_equations_and_bcv,
                              .subinterval_entries = r.subinterval_entries};
  ComplementarityRunSettings s;
  s.method = r.sim.method;
  s.nsteps = kvpf1().calculations;
  std::copy_n(r.sim.steps.begin(), s.steps.size(), s.steps.begin());
  s.calculations = r.calculations;
  s.final_one_pass = orsng().final_one_pass;
  s.auto_accuracy = kvrcw1().automatic_accuracy;
  s.first_calculation = L.first_switch;
  s.writes = !o.no_writes;
  s.displays = !o.no_displays;
  KVCPPR("approx", in, s, st);
  if (st.failed()) return;
  r.sim.method = s.method;
  kvpf1().calculations = s.nsteps;
  std::copy_n(s.steps.begin(), s.steps.size(), r.sim.steps.begin());
  r.calculations = s.calculations;
  orsng().final_one_pass = s.final_one_pass;
  kvrcw1().automatic_accuracy = s.auto_accuracy;
  L.first_switch = s.first_calculation;
  o.no_writes = !s.writes;
  o.no_displays = !s.displays;
}

}  // namespace

// The head of the subinterval block: the subinterval's number and
// fractions, a servant's own subinterval, the switch between the
// approximate and accurate runs of complementarities and their subtotals.
Step subinterval_head(Next& way) {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  const bool servant = mslave().servant;
  ServantSubinterval& own_subinterval = ctx().part<ServantSubinterval>();
  const int32_t ksint = ++kvpf1().subinterval;
  const bool automatic = kvrcw1().automatic_accuracy;

  if ((kvpf1().subintervals > 1 || automatic) && !cplog1().approximate_run &&
      (!servant || ksint == own_subinterval.number)) {
    QXTO1(R"(\n +++>  Beginning subinterval number %i.)", "", ksint, st);
    if (failed(way)) return Step::failed;
  }
  if (!automatic)
    subinterval_fractions(ksint, std::max(kvpf1().subintervals, 1), r.subinterval_start,
                          r.subinterval_length, r.subinterval_end);
  L.rewind_equations = automatic && debg(74) == 0 && ksint != 1;

  ++r.subinterval_entries;
  L.warnings_at_subinterval = plwens().word1;
  QXTO1("KVZXEI1. Reset NWENSStartThisSubint to %i", "", L.warnings_at_subinterval, st);
  if (failed(way)) return Step::failed;

  UpdatedValuesByCalculation& copies = zxinc7();
  if (copies.allocated) copies = UpdatedValuesByCalculation{};

  if (servant) {
    if (ksint == 1) {
      ServantJob job;
      KVRJSL("ksint", 0, job, st);
      if (failed(way)) return Step::failed;
      own_subinterval.number = std::max(1, job.KSINT);
    }
    if (ksint != own_subinterval.number) {
      if (ksint == 1) {
        QXTO1(R"(Is a servant but will do preliminary pass\n%t.)",
              "   and then skip rest of subinterval number 1", 0, st);
        if (failed(way)) return Step::failed;
      } else {
        QXTO2I("Is a servant, only doing subinterval number %i.",
               R"(\n So are skipping subinterval number %i.)", own_subinterval.number, ksint, st);
        if (failed(way)) return Step::failed;
        return Step::new_subinterval;
      }
    }
  }
  if (automatic) automatic_accuracy_end(ksint, r.subinterval_end, kvpf1().subintervals);

  // The complementarity runs: only a simulation of a model with
  // complementarities has them (the switch is cleared without a
  // simulation, and the model's flag without complementarities).
  if (complementarity_runs()) {
    if (cplog1().approximate_run) {
      cplog1().approximate_run = false;
      cplog1().accurate_run = true;
    } else {
      if (r.subinterval_entries > 1) {
        restore_approximate_closure(st);
        if (failed(way)) return Step::failed;
      }
      switch_to_approximate_run(L, st);
      if (failed(way)) return Step::failed;
      cplog1().approximate_run = true;
      cplog1().accurate_run = false;
      cplog2().variable_step_length = debg(182) == 0;
      if (cplog2().variable_step_length)
        cpdbl2().done_fraction = cpdbl2().end_fraction = 0.0;
    }
  }
  if ((cplog8() && cplog1().approximate_run) || (!cplog8() && cplog1().accurate_run)) {
    // The run that does the subtotals gets them back, with the subtotal
    // work files of the set-up.
    zxinc5().NSUBTO = kvsubt1();
    if (zxinc5().NSUBTO > 0) {
      kvlg1().pns_open = r.pns_open_at_setup;
      kvlg1().ens_open = r.ens_open_at_setup;
    }
  } else if (cplog1().accurate_run || cplog1().approximate_run) {
    zxinc5().NSUBTO = 0;
    kvlg1().pns_open = kvlg1().ens_open = false;
  }

  float cpu = 0.0f;
  std::array<int32_t, 3> point{};
  start_clock(cpu, point, st);
  if (failed(way)) return Step::failed;
  if (kvmemwf().SHAREMEM) {
    model_routines().release_updated(st);
    if (failed(way)) return Step::failed;
  }
  return Step::go_on;
}

namespace {

// The sets, their elements and the subset maps, listed with debug
// option 141 on the first pass of the run.
bool list_sets(Next& way) {
  Status& st = errmes();
  const SetTableView v = model_set_view();
  QXTO2I(" NUMST=%i, NUMSS=%i", R"(\x)", v.count, v.subset_count, st);
  if (!st.failed()) QXTO2I(" TPSTEL=%i, NSSMP=%i", R"(\x)", kvtpei().NEL, kvtpsi().NSSMP, st);
  if (failed(way)) return false;
  const int32_t sets = std::min<int32_t>(v.count, dim_of(v.sizes.size()));
  for (int32_t i = 1; i <= sets && i <= dim_of(v.first_positions.size()); ++i) {
    QXTOG('t', 0, R"(I=%i, STNM(I)="%t", ELAD(I)=%i)", R"(\x)", R"(\x)", v.name(i), " ", " ", i,
          v.first(i), 0.0f, 0.0f, st);
    if (failed(way)) return false;
    for (int32_t j = 1; j <= v.size(i); ++j) {
      const int64_t k = v.position(i, j);
      if (k < 1 || k > static_cast<int64_t>(v.elements.size())) break;
      QXTOG('t', 0, R"(J=%i, STEL(TMPI1)="%t")", R"(\x)", R"(\x)", v.element_at(k), " ", " ", j,
            0, 0.0f, 0.0f, st);
      if (failed(way)) return false;
    }
  }
  const int32_t subsets = std::min<int32_t>(v.subset_count, dim_of(v.map_starts.size()));
  for (int32_t i = 1; i <= subsets; ++i) {
    const int32_t small = v.small_set(i), big = v.big_set(i);
    if (small < 1 || big < 1 || small > sets || big > sets) continue;
    QXTOG('t', 0, "Subset mapping from %t to %t", R"(\x)", R"(\x)", v.name(small), v.name(big),
          " ", 0, 0, 0.0f, 0.0f, st);
    if (!st.failed())
      QXTO2I("This is subset mapping %i. SSMPST=%i", R"(\x)", i, v.map_start(i), st);
    if (failed(way)) return false;
    for (int32_t j = 1; j <= v.size(small); ++j) {
      const int64_t k = int64_t{v.map_start(i)} + j - 1;
      if (k < 1 || k > static_cast<int64_t>(v.maps.size())) break;
      QXTO2I("J=%i, SSMP(TMPI1)=%i", R"(\x)", j, v.map(i, j), st);
      if (failed(way)) return false;
    }
  }
  return true;
}

// A servant's closure and the shocks of its first pass.  The condensed
// system is sized against the rows and columns the storage planning
// allowed, the closure and shocks are read from the shock work file, and
// the pass's shares are made without the full vectors, with the multi-step
// solutions in memory.  The Newton mode is "u": a servant's first pass ends
// here, before the pass's Newton decision.
bool servant_closure_and_shocks(int32_t kmstsl, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const LoopRecord& L = loop_record();
  ZXINC1& z1 = zxinc1();
  ZXINC5& z5 = zxinc5();
  const CondensedObjects vars{z1.NUMVC,  z1.VCNIND, z1.VCSTN, z1.VCPGCH,
                              z1.VCSTAT, z1.NCP,    z1.COLBF};
  const CondensedObjects eqs{r.head.NUMEQ, z1.EQNIND, z1.EQSTN, z1.EQPGCH,
                             z1.EQSTAT,    z1.NEQ,    z1.ROWBF};
  int32_t ncol = 0, nrow = 0;
  KVPREQ(vars, eqs, model_set_view(), L.MMNCOL, L.MMNROW, ncol, nrow, st);
  if (!st.failed())
    KVCVC('c', z1.NUMVC, z1.VCNAM, z1.NCP, z1.VCSTAT, z1.NUMCVC, z1.CVCNAM, z1.CVCNCP, st);
  if (!st.failed()) KVBVC1(st);
  if (!st.failed()) KVRESL(kvun1().swkun, kvpf1().u_parameter, st);
  if (failed(way)) return false;
  // The solutions of the calculations are in memory while the shares are
  // made (they come back from their work file when memory is shared) and
  // go back to it after them; the count is the solution's length.
  int32_t solutions = z5.MBNCOL;
  ZXINC5_KVARMSTSOL(false, solutions, debg(123) != 0, st);
  if (failed(way)) return false;

  PassPlace place;
  place.position = pass_position();
  place.pass_counter = L.pass;
  place.calc_steps = r.sim.steps;
  place.start_fraction = r.subinterval_start;
  place.length = r.subinterval_length;

  // SHENV runs its component index fastest: each column of the store is
  // one flag string for the pass and goes back after it.
  const auto rows = static_cast<std::size_t>(std::max<int64_t>(z5.DimMNC, 0));
  const std::size_t ncolumns = rows > 0 ? z5.SHENV.size() / rows : 0;
  std::vector<std::string> shenv(ncolumns);
  for (std::size_t k = 0; k < ncolumns; ++k)
    shenv[k].assign(z5.SHENV.data() + k * rows, rows);

  PassShockWork w;
  w.nrows = nrow;
  w.ncomp = ncol;
  w.swk_unit = kvun1().swkun;
  w.sbt_unit = kvun1().sbtun;
  w.nsubtotals = z5.NSUBTO;
  w.newton = L.newton_mode;
  w.full_vectors = false;
  w.lists = model_closure_lists();
  w.cvctp = z1.CVCTP;
  w.cvcnam = z1.CVCNAM;
  w.mmshk = z5.MMNSH;
  w.tshock = closure_counts().TSHOCK;
  w.shock = z5.SHOCK;
  w.shenv = shenv;
  w.sbcomp = z1.SBCOMP;
  w.sblist = z5.SBLIST;
  w.cumcol_rows = sat32(z5.DimMNR);
  w.numvc = z1.NUMVC;
  w.vcstat = z1.VCSTAT;
  w.smnd = z1.SMND;
  KVPRS(place, kmstsl, w, st);
  for (std::size_t k = 0; k < ncolumns; ++k)
    std::copy_n(shenv[k].data(), rows, z5.SHENV.data() + k * rows);
  if (failed(way)) return false;
  ZXINC5_KVWDMSTSOL(solutions, debg(123) != 0, st);
  return !failed(way);
}

// A model with the variable "$del_Newton".  Outside the preliminary
// pass its error array starts empty; whether this pass reports the Newton
// errors follows the report switches, and the variable's letter SMND says
// whether its results are wanted.
bool newton_errors_of_pass(bool preliminary, Next& way) {
  Status& st = errmes();
  const LoopRecord& L = loop_record();
  DELNEWTL& newton = delnewtl();
  const NEWTRPTLOG& report = newtrptlog();
  ZXINC1& z1 = zxinc1();
  if (!preliminary) {
    NewtonErrors& errors = zxinc5();
    std::fill(errors.NewtErr.begin(), errors.NewtErr.end(), 0.0f);
  }
  const bool first_of_subinterval = L.pass == 1 && kvpf1().calculation == 1;
  newton.report_this_pass =
      (report.at_start && first_of_subinterval && kvpf1().subinterval == 1) ||
      (report.after_each_subinterval && first_of_subinterval && kvpf1().subinterval > 1) ||
      (report.after_simulation && report.solution_stage) || report.at_all_stages;
  bool found = false;
  int32_t v = 0;
  GICFD("$del_Newton", static_cast<int32_t>(z1.VCNAM.size()), z1.VCNAM, 1, z1.NUMVC, found, v,
        st);
  if (failed(way)) return false;
  if (!found || static_cast<std::size_t>(v) > z1.SMND.size()) {
    internal(way, "E-Newton variable not found");
    return false;
  }
  z1.SMND[static_cast<std::size_t>(v - 1)] =
      newton.report_this_pass || setup_record().sim.newton ? 'y' : 'n';
  return true;
}

// The letters SMND on the first pass of calculation 1 of a complementarity
// run: "y" for a condensed variable with endogenous or shocked components,
// "n" for every other variable.
bool complementarity_letters(Next& way) {
  ZXINC1& z1 = zxinc1();
  const auto variables = static_cast<std::size_t>(std::max(z1.NUMVC, 0));
  const auto too_small = [&way] {
    internal(way, "E-Storage smaller than its declared size");
    return false;
  };
  if (variables > std::min(z1.VCSTAT.size(), z1.SMND.size())) return too_small();
  std::size_t k = 0;  // condensed variables so far
  for (std::size_t v = 0; v < variables; ++v) {
    if (z1.VCSTAT[v] != 'c') {
      z1.SMND[v] = 'n';
      continue;
    }
    if (k >= std::min(z1.ENDCMP.size(), z1.SHCOMP.size())) return too_small();
    z1.SMND[v] = z1.ENDCMP[k] > 0 || z1.SHCOMP[k] > 0 ? 'y' : 'n';
    ++k;
  }
  return true;
}

// A run that starts from existing Equations and BCV files takes its
// sets, subsets, subset maps and element names from the BCV file
// (kvun1().bcvun); the tables grow to what the file holds.  echo: the header echo
// of the pass.
bool sets_from_bcv(bool echo, Next& way) {
  Status& st = errmes();
  ZXINC5& z = zxinc5();
  ZXINC6& maps = zxinc6();
  ZXINC3& elements = zxinc3();
  const int32_t unit = kvun1().bcvun;
  int32_t numstf = 0, numssf = 0, nssmpf = 0;
  KVNTB1(unit, z.NUMST, z.NUMSS, numstf, numssf, nssmpf, st);
  if (failed(way)) return false;
  if (numstf > z.MMNST) ZXINC5_ALLST('d', numstf, st);
  if (!st.failed()) INCPAR(numstf, z.MMNST, "MMNST", st);
  if (failed(way)) return false;
  if (numssf > z.MMNSS) ZXINC5_ALLSS('d', numssf, st);
  if (!st.failed()) INCPAR(numssf, z.MMNSS, "MMNSS", st);
  if (failed(way)) return false;
  kvtpsi().NSSMP = nssmpf;
  if (nssmpf > maps.DSSMP) ZXINC6_ALLSSM('d', nssmpf, st);
  if (!st.failed())
    INCPAR(nssmpf, sat32(maps.DSSMP), "DSSMP", st);
  if (failed(way)) return false;
  // The file's size bounds come into ELAD, which KVRTB2 fills with the
  // element positions afterwards.
  int32_t known = 0;
  KVRTB1(unit, z.MMNST, numstf, z.SSZ, z.ELAD, z.STELST, z.STIST, z.STNM, z.STTP, z.MMNSS,
         z.NUMSS, z.SSIOS, z.SSMPST, z.SSLTSN, z.SSBGSN, maps.DSSMP, nssmpf,
         std::span<int32_t>(maps.SSMP.data(), maps.SSMP.size()), echo, known, st);
  if (!st.failed()) KVSZUB('e', z.MMNST, z.NUMST, numstf, z.SSZ, z.SZUB, z.ELAD, st);
  if (!st.failed() && known > elements.MMEL) ZXINC3_ALLEL('d', known, st);
  if (!st.failed())
    KVRTB2(unit, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STELST, elements.MMEL, elements.STEL, echo,
           st);
  return !failed(way);
}

// What the phases of a pass's preparations share: who runs the pass and
// where it stands, and the per-pass report switch once it is settled.
struct PassStart {
  bool servant = false;
  bool master = false;
  int32_t ksint = 0;
  int32_t kmstsl = 0;
  bool preliminary = false;
  bool report = false;
};

// A servant does its own subinterval and calculation only, and stops when
// its master says so.
Step servant_gate(PassStart& p, Next& way) {
  Status& st = errmes();
  if (p.servant && !p.preliminary) {
    const int32_t own = ctx().part<ServantSubinterval>().number;
    if (p.ksint != own) {
      QXTO2I("Is a servant, only doing subinterval number %i.",
             R"(\n So are skipping rest of subinterval number %i.)", own, p.ksint, st);
      if (failed(way)) return Step::failed;
      return Step::new_subinterval;
    }
    if (p.kmstsl < mslave().ThisSlaveKMSTSL) return Step::next_calculation;
    if (p.kmstsl > mslave().ThisSlaveKMSTSL)
      return internal(way, "E-Should not get here with servant program");
  }
  if (!p.servant) return Step::go_on;
  if (debg(142) != 0) {
    QXTO1("Is servant doing KMSTSL=%i. C/R to continue", "", p.kmstsl, st);
    std::string line;
    if (!failed(way)) QXINCS(line, st);
    if (failed(way)) return Step::failed;
  }
  bool stop = false;
  loop_calls().KVSLST(stop, st);
  if (failed(way)) return Step::failed;
  return stop ? Step::servant_stop : Step::go_on;
}

// A master answers its servants' stop files and skips the calculations
// they do; the clock of its first pass starts here.
Step master_gate(PassStart& p, Next& way) {
  Status& st = errmes();
  LoopRecord& L = loop_record();
  if (p.master) {
    if (debg(142) != 0) {
      QXTO("Is master. C/R to continue", st);
      std::string line;
      if (!failed(way)) QXINCS(line, st);
      if (failed(way)) return Step::failed;
    }
    // A stop file found (now or while waiting) asks for a jump, named in
    // MasterJumpsTo.
    ServantStops stops;
    loop_calls().KVMSSE(cplog4(), stops, st);
    if (failed(way)) return Step::failed;
    if (L.extra_calculation || stops.found) {
      loop_calls().KVMWSF(kvpf1().calculations, cplog4(), kvpf1().report_cpu_times, stops, st);
      if (failed(way)) return Step::failed;
    }
    if (stops.found) {
      L.master_jumps_to = stops.jumps_to;
      L.master_jumps_to.resize(10, ' ');
      if (L.master_jumps_to.substr(0, 4) == "8260" &&
          L.master_jumps_to.find_first_not_of(' ', 4) == std::string::npos)
        return Step::pass_test;
      return internal(way, "E-Unexpected MasterJumpsTo:" + L.master_jumps_to);
    }
    if (L.extra_calculation) {
      for (int32_t k = 1; k <= 3; ++k) {
        if (!mslave().calculation_given[static_cast<std::size_t>(k - 1)]) continue;
        loop_calls().KVRSLO(k, setup_record().head.NUMCP, st);
        if (failed(way)) return Step::failed;
      }
    } else if (p.kmstsl >= 1 && p.kmstsl <= 3 &&
               mslave().calculation_given[static_cast<std::size_t>(p.kmstsl - 1)] &&
               !(p.kmstsl == 1 && L.pass <= 1)) {
      return Step::next_calculation;
    }
  }
  if (!p.servant && L.pass == 1 && p.master) {
    start_clock(L.cpu_pass, L.elapsed_after_lu, st);
    if (failed(way)) return Step::failed;
  }
  return Step::go_on;
}

// The preliminary pass sizes every coefficient and starts its storage
// small; a later pass may rewind the Equations file.
Step pass_storage(PassStart& p, Next& way) {
  Status& st = errmes();
  LoopRecord& L = loop_record();
  ZXINC1& z1 = zxinc1();
  if (!p.preliminary) {
    L.rewind_equations = L.rewind_equations && L.pass == 1 && p.kmstsl == 1;
    if (L.rewind_equations) {
      QXREW(kvun1().ewkun, st);
      if (failed(way)) return Step::failed;
    }
    return Step::go_on;
  }
  if (!kvpf1().existing_equations_and_bcv) {
    // Every coefficient's size is counted in the preliminary pass.
    const std::string counted(static_cast<std::size_t>(std::max(z1.NUMCS, 0)), 'y');
    ZXINC5& z5 = zxinc5();
    KVBPRE({.ncoef = z1.NUMCS,
            .letters = counted,
            .cswkst = z1.CSWKST,
            .csnind = z1.CSNIND,
            .csdim_rows = z1.MMNCS,
            .csdim = z1.CSDIM,
            .nsubsets = z5.NUMSS,
            .map_starts = z5.SSMPST},
           st);
    if (failed(way)) return Step::failed;
  }
  ZXINC4_ALLRCM('p', 1, st);
  if (!st.failed()) ZXINC4_ALLICM('p', 1, st);
  if (!st.failed()) PSIMMOD2_ALLRCMPS('p', 1, st);
  if (!st.failed()) PSIMMOD2_ALLICMPS('p', 1, st);
  if (!st.failed()) ZXINC7_ALLUCM('p', 1, st);
  if (!st.failed()) ZXINC8_ALLCOW('p', 1, st);
  if (!st.failed()) ZXINC6_ALLSSM('p', 1, st);
  if (failed(way)) return Step::failed;
  return Step::go_on;
}

// The announcement of the pass: the preliminary pass, the reads and
// formulas of a run without simulation, or the pass of its calculation.
Step announce_pass(PassStart& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const LoopRecord& L = loop_record();
  if (p.preliminary) {
    QXTO1(R"(\n --->  Beginning the preliminary %s)", "pass (aimed at sets and subsets).", 0, st);
  } else if (!(p.kmstsl > kvpf1().calculations || L.extra_calculation)) {
    if (!r.doing_simulation) {
      QXTO(R"(\n --->  Beginning the reads, formulas (etc).)", st);
    } else if (kvpf1().subintervals == 1) {
      QXTO2I(R"(\n --->  Beginning pass number %i       )", " of %i-pass calculation.", L.pass,
             L.planned_passes, st);
      if (!st.failed() && r.sim.newton)
        QXTO1(" [This is actual Euler step number %i.]", "", kvpf1().pass, st);
    } else {
      std::string digits(12, ' ');
      int32_t count = 0;
      QXPITC(p.ksint, digits, count, st);
      if (!st.failed())
        QXTOG(/*dest=*/'t', /*unit=*/0, R"(\n --->  Beginning pass number %i       )",
              " of %i-pass calculation, %s %t.", R"(\x)", "subinterval", digits.substr(0, count),
              " ", L.pass, L.planned_passes, /*real1=*/0.0f, /*real2=*/0.0f, st);
    }
  }
  if (failed(way)) return Step::failed;
  return Step::go_on;
}

// The pass's clock and first-pass flags, the stored values cleared; a
// servant's first pass takes its closure and shocks and goes to the test.
Step pass_flags(PassStart& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  ZXINC1& z1 = zxinc1();
  start_clock(L.cpu_pass, L.elapsed_pass, st);
  if (failed(way)) return Step::failed;
  L.not_first_pass = p.ksint > 1 || L.pass > 1;
  L.FSTPAS = L.pass == 1 && p.kmstsl == 1 && p.ksint == 1;
  if (debg(141) != 0 && L.FSTPAS && !list_sets(way)) return Step::failed;

  if (p.preliminary || L.FSTPAS) kvsmvl().NSTMVAL = 0;
  if (p.preliminary) {
    SMVLST0_ALL_SMVLST(z1.MMNCS, st);
    if (failed(way)) return Step::failed;
  }
  if (p.servant && p.preliminary) return Step::planning;
  if (!p.servant || L.pass != 1) return Step::go_on;
  if (p.kmstsl != mslave().ThisSlaveKMSTSL)
    return internal(way, "E-Expect KMSTSL=ThisSlaveKMSTSL");
  if (!servant_closure_and_shocks(p.kmstsl, way)) return Step::failed;
  z1.pass_echo = (r.subinterval_entries == 1 && L.pass == 1) || r.decisions.echo_all_activity;
  L.first_switch = false;
  return Step::pass_test;
}

// The complementarity state change of the last step (from the second
// pass), the Newton decision, the approximate run's progress.
Step newton_and_progress(PassStart& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  if (L.pass >= 2) {
    // The complementarity state change of the last step.
    cplog9().change_last_step = cplog9().change_this_step;
    cplog9().change_this_step = false;
  }
  if (r.head.flag(2)) {
    // Every pass of a model with equations, the preliminary pass included,
    // has its Newton decision: a method other than Euler's is refused on
    // the first pass of the run, and the corrections after step 1 are
    // planned before it.  The Newton switches: the run's flag from the
    // options, active when "method = newton" chose it (NEWTL's method_newton);
    // neither the no-Newton switch nor a refusal exists in this program's
    // options.
    NewtonDecision newton;
    KVNEWT(/*no_newton=*/false, /*wanted=*/true, newtl().method_newton, L.pass,
           L.planned_passes, r.sim.method, p.kmstsl, kvpf1().calculations, p.preliminary,
           r.sim.newton, newton, st);
    if (failed(way)) return Step::failed;
    L.newton_mode = shock_mode_of(newton.answer);
  }
  if (cplog2().variable_step_length && L.pass >= 2) {
    QXTOG(/*dest=*/'t', /*unit=*/0, R"(\n Have completed %r of the approximate run so far)",
          R"(\n If do not redo this next step, will have done)",
          R"(\n  %r by the end of this next step.)", " ", " ", " ", /*int1=*/0, /*int2=*/0,
          static_cast<float>(cpdbl2().done_fraction), static_cast<float>(cpdbl2().end_fraction),
          st);
    if (failed(way)) return Step::failed;
    if (cplog1().approximate_run && cpdbl2().end_fraction == 1.0 && L.pass < L.planned_passes) {
      QXTO2I(R"(\n  [Reducing number of steps from %i to %i.]\n)", R"(\x)", L.planned_passes,
             L.pass, st);
      if (failed(way)) return Step::failed;
      L.planned_passes = L.pass;
    }
  }
  if (delnewtl().newton_variable && !newton_errors_of_pass(p.preliminary, way))
    return Step::failed;
  return Step::go_on;
}

// The per-pass report switch and what follows from it.
Step pass_report_switch(PassStart& p, Next& way) {
  const SetupRecord& r = setup_record();
  const LoopRecord& L = loop_record();
  ZXINC1& z1 = zxinc1();
  p.report = pass_report(p.preliminary, r.doing_simulation, p.servant, r.subinterval_entries,
                         L.pass, p.kmstsl, r.decisions.echo_all_activity);
  z1.pass_report = p.report;
  z1.pass_echo = p.report;
  if (zxinc5().NSUBTO > 0) {
    if (kvpf1().existing_equations_and_bcv)
      return own(way, "E-Subtotals and reusing old Eq file not compatible");
    if (r.sim.newton) return own(way, "E-Subtotals and Newton's method not compatible");
  }
  if (complementarity_runs() && (!L.FSTPAS || (cplog1().accurate_run && !cplog7())) &&
      L.pass == 1 && p.kmstsl == 1 && !complementarity_letters(way))
    return Step::failed;
  QXSEFO(p.report);
  return Step::go_on;
}

// The solutions of the last subinterval copied for the next calculation;
// the extrapolation and the second calculation of a one-step run go to the
// test.
Step copied_solutions(PassStart& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  L.copy_solutions = (kvpf1().calculations == 1 && p.kmstsl == 2) || L.extra_calculation;
  if (complementarity_runs() && cplog8() && kvsubt1() >= 1) {
    // The approximate run does the subtotals: its solutions are copied.
    L.copy_solutions = cplog1().approximate_run;
    if (L.copy_solutions && zxinc5().NSUBTO != kvsubt1())
      return internal(way, "E-Expect NSUBTO=NSUBTOAC here");
  }
  if (p.preliminary) L.copy_solutions = false;
  if (L.copy_solutions && r.pns_open_at_setup) {
    // The end-of-subinterval solutions (ENS) to the previous-solution work
    // file (PNS), one solution length each.
    ZXINC5& z5s = zxinc5();
    std::vector<float> values(static_cast<std::size_t>(std::max(z5s.MBNCOL, 1)));
    const int32_t ensun = kvun1().ensun;
    const int32_t pnsun = kvun1().pnsun;
    KVCEPS(values, ensun, pnsun, io::connected(ensun), io::connected(pnsun), z5s.MBNCOL,
           z5s.NSUBTO, cplog4(), /*copy_always=*/false, kvpf1().subinterval, st);
    if (failed(way)) return Step::failed;
  }
  if (L.extra_calculation) {
    QXTO(R"(\n ---> Beginning the extrapolation.)", st);
    if (failed(way)) return Step::failed;
    return Step::pass_test;
  }
  if (kvpf1().calculations == 1 && p.kmstsl == 2) return Step::pass_test;
  return Step::go_on;
}

// The read kind of the pass; a run from an existing BCV file takes its sets
// and coefficient values from it and goes to the extra statements.
Step reads_of_pass(PassStart& p, Next& way) {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  L.first_switch = L.pass == 1 && p.kmstsl == 1;
  L.first_switch_bcv = L.first_switch && !kvpf1().existing_equations_and_bcv;
  L.RDFSNO = read_kind_of_pass(p.preliminary, L.pass, p.ksint);
  QXSEHA(p.report ? "on" : "off", st);
  if (failed(way)) return Step::failed;
  if (L.pass == 1 && p.kmstsl > 1) return Step::pass_test;
  if (!kvpf1().existing_equations_and_bcv ||
      !((r.subinterval_entries == 1 && L.pass == 1) || p.preliminary))
    return Step::go_on;
  if (!kvprei().done && !sets_from_bcv(p.report, way)) return Step::failed;
  if (p.preliminary) return Step::planning;
  // The coefficient values from the BCV file (the existing SLC file on
  // its own unit), which is then closed.
  KVRWCV({.caller = "kv",
          .action = 'r',
          .kind = 'b',
          .unit = run_file_unit(kBcvFile),
          .name = r.sim.existing_slc.name,
          .subinterval = p.ksint,
          .interval_unit = kvun1().iwkun,
          .report_pass = p.report},
         st);
  if (!st.failed()) CLSEQ(run_file_unit(kBcvFile), "keep", st);
  if (failed(way)) return Step::failed;
  run_file_open(kBcvFile) = false;
  return Step::extra_loop;
}

// The pass's plan of statements.
Step plan_of_pass(PassStart& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  QXSEHA(p.report ? "on" : "off", st);
  if (failed(way)) return Step::failed;
  L.FSTPAS = L.pass == 1 && p.kmstsl == 1 && p.ksint == 1;
  if (L.extra_calculation ||
      (L.FSTPAS && kvpf1().existing_equations_and_bcv && !p.preliminary && !L.extra_pass))
    return Step::go_on;
  PassPlanInput plan;
  plan.do_all_reads = debg(14) != 0;
  plan.table_unit = kvun1().axtun;
  plan.range_check = kvrcw2().initial_range_test;
  plan.pass = pass_position().pass;
  plan.calculation = p.kmstsl;
  plan.subinterval = p.ksint;
  const RunOptions& o = run_options();
  plan.writes_wanted = !o.no_writes;
  plan.displays_wanted = !o.no_displays;
  plan.assertions_wanted = !o.no_assertions;
  plan.terminal_writes_all_steps = o.terminal_writes_all_steps;
  plan.displays_all_steps = o.displays_all_steps;
  plan.simulating = r.doing_simulation;
  plan.equations_done = r.head.flag(2);
  plan.model_statements = r.head.model_statements;
  plan.model_displays_wanted = !o.no_displays;
  plan.model_writes_wanted = !o.no_writes;
  plan.declared_before_postsim = r.NUCS;
  plan.levels_wanted = ctx().part<DOLEVL>().word1;
  KVRFTD(plan, st);
  if (failed(way)) return Step::failed;
  return Step::go_on;
}

// The Equations file's place, the pass's clock and counts, and on the
// first pass the last writes of the model's statements.
Step statements_start(PassStart&, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  ZXINC1& z1 = zxinc1();
  std::string work(4, ' ');
  POSFIL(kvun1().axsun, "BCBC", work, st);
  if (failed(way)) return Step::failed;
  start_clock(L.cpu_pass, L.elapsed_pass, st);
  if (failed(way)) return Step::failed;
  z1.zero_by_zero = z1.nonzero_by_zero = 0.0f;

  if ((r.head.flag(2) || r.decisions.closure) && L.FSTPAS) {
    LastWriteInput last;
    last.model_statements = r.head.model_statements;
    bool none = false;
    KVLSSW(last, L.last_write_code, L.last_write_index, none, st);
    if (failed(way)) return Step::failed;
    last.after_all = r.decisions.data_shock;
    KVLSSW(last, L.last_write_code_all, L.last_write_index_all, none, st);
    if (failed(way)) return Step::failed;
  }
  L.action_kind = "1 ";
  L.action_number = 0;
  return Step::go_on;
}

}  // namespace

// The preparations of a pass, up to the model's statements, phase by phase;
// a phase that ends them gives the step that follows.
Step pass_preparations(Next& way) {
  LoopRecord& L = loop_record();
  const PassPosition position = pass_position();
  PassStart p{.servant = mslave().servant,
              .master = mslave().master,
              .ksint = position.subinterval,
              .kmstsl = position.calculation,
              .preliminary = position.pass == 0};
  kvsin1().word1 = 0;
  kvprei().running = p.preliminary;
  ++L.pass;
  using Phase = Step (*)(PassStart&, Next&);
  for (const Phase phase :
       {servant_gate, master_gate, pass_storage, announce_pass, pass_flags, newton_and_progress,
        pass_report_switch, copied_solutions, reads_of_pass, plan_of_pass, statements_start}) {
    const Step s = phase(p, way);
    if (s != Step::go_on) return s;
  }
  return Step::statements;
}

namespace {

// One pass from its head; entered after the head's clearing for the
// extra pass.
Step one_pass(bool extra_pass, Next& way) {
  LoopRecord& L = loop_record();
  if (!extra_pass) L.extra_pass = false;
  ++kvpf1().pass;
  kvpostsim1().pass1 = kvpostsim1().pass2 = kvpostsim1().pass3 = false;
  if (kvpf1().pass >= 2) newtrptlog().solution_stage = false;
  Step s = pass_preparations(way);
  if (s == Step::statements || s == Step::extra_loop) s = pass_body(s == Step::extra_loop, way);
  if (s == Step::planning) s = storage_planning(way);
  if (s == Step::pass_test) s = pass_loop_test(way);
  return s;
}

// One calculation of the multi-step loop: its passes and their count,
// then the pass loop up to the calculation's end.
Step one_calculation(int32_t calculations, Next& way) {
  Status& st = errmes();
  SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  const int32_t kmstsl = kvpf1().calculation;
  start_clock(L.cpu_calculation, L.elapsed_calculation, st);
  if (failed(way)) return Step::failed;
  const int32_t steps = kmstsl >= 1 && kmstsl <= kMaxCalculations
                            ? r.sim.steps[static_cast<std::size_t>(kmstsl - 1)]
                            : 0;
  kvpf1().passes =
      passes_of_calculation(equations_and_simulation(), kmstsl, calculations, r.sim.extrapolating,
                            kvpf1().calculations, steps, r.sim.method, L.extra_calculation);
  if (equations_and_simulation() && !L.extra_calculation &&
      !(kvpf1().calculations == 1 && kmstsl == 2))
    kvpf1().steps = steps;
  main_program().extra_calculation = L.extra_calculation;
  L.planned_passes = kvpf1().passes;
  const bool preliminary_first =
      kmstsl == 1 && r.subinterval_entries == 1 && kvprei().wanted && !cplog1().accurate_run;
  L.first_pass = preliminary_first ? 0 : 1;
  L.pass = L.first_pass - 1;
  if (cplog2().variable_step_length) {
    cpdbl2().step_fraction = 1.0 / std::max(kvpf1().steps, 1);
    if (cplog1().approximate_run && r.subinterval_entries == 1 && kmstsl == 1 &&
        L.first_pass == 0 && cpdbl2().end_fraction == 0.0)
      cpdbl2().end_fraction = cpdbl2().step_fraction;
    cpdbl3() = cpdbl2().step_fraction;
  }
  kvpf1().pass = L.first_pass - 1;
  L.extra_pass_done = false;

  bool extra = false;
  for (;;) {
    const Step s = one_pass(extra, way);
    extra = s == Step::extra_pass;
    if (s == Step::another_pass || s == Step::extra_pass) continue;
    if (s == Step::calculation_end) return calculation_end(way);
    return s;
  }
}

}  // namespace

Next main_program_loops() {
  SetupRecord& r = setup_record();
  LoopRecord& L = loop_record();
  kvpf1().subinterval = 0;
  r.subinterval_entries = 0;
  L.range_ok = true;
  for (;;) {
    Next way = Next::go_on;
    Step s = subinterval_head(way);
    if (s == Step::failed) return way;
    if (s == Step::new_subinterval) continue;
    // The number of calculations is taken once; 0 goes to the end at once.
    const int32_t calculations = r.calculations;
    s = Step::end_of_run;
    for (int32_t k = 1; k <= calculations; ++k) {
      kvpf1().calculation = k;
      if (orsng().final_one_pass && k > calculations) continue;
      s = one_calculation(calculations, way);
      if (s == Step::next_calculation) {
        s = Step::end_of_run;
        continue;
      }
      break;
    }
    if (s == Step::failed) return way;
    if (s == Step::new_subinterval) continue;
    L.end_at_servant_stop = s == Step::servant_stop;
    return Next::go_on;
  }
}

}  // namespace morvick
