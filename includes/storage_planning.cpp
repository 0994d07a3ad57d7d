// The storage planning after the preliminary pass: storage positions,
// memory estimates and the run-time stores at their final lengths (one
// entry when a store is not needed); for a run that starts from existing
// Equations and BCV files, every coefficient and the sparse-LU arrays.
#include <algorithm>
#include <array>
#include <string>

#include "cmdfile/run_options.h"
#include "includes/model_routines.h"
#include "includes/run_loops.h"
#include "includes/run_setup.h"
#include "runenv/clocks.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_records.h"
#include "simulation/closure_shocks.h"
#include "simulation/run_driver.h"
#include "simulation/run_records.h"
#include "solution/description_readers.h"
#include "sparse/lu_work_arrays.h"
#include "sparse/sparse_records.h"
#include "tables/main_records.h"
#include "tables/memory_estimates.h"
#include "tables/model_set_view.h"
#include "tables/model_tables.h"
#include "tables/object_sizes.h"
#include "tables/result_positions.h"
#include "tables/run_file_records.h"
#include "tables/run_sizes.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"
#include "tables/solution_arrays.h"
#include "tables/storage_positions.h"
#include "tables/stores.h"

namespace morvick {

namespace {

int64_t at_least_one(int64_t n) { return std::max<int64_t>(1, n); }

// A run that starts from existing Equations and BCV files.
Step from_existing_files(int32_t rows, int32_t columns, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  ZXINC1& z1 = zxinc1();
  ModelRoutines& model = model_routines();
  // Only the coefficients that are not allocated yet: memory sharing or a
  // servant has allocated them already, after the stores.
  for (int32_t cs = 1; cs <= z1.NUMCS; ++cs) {
    const bool have = model.allocated(cs, st);
    if (failed(way)) return Step::failed;
    if (have) continue;
    model.allocate_one(cs, model_set_view(), st);
    if (failed(way)) return Step::failed;
  }
  ModelSizes model_sizes;
  EquationSizes equation_sizes;
  loop_calls().RDNEQ(kvun1().eqsun, false, "?", model_sizes, equation_sizes, st);
  if (failed(way)) return Step::failed;
  const int32_t variables = model_sizes.nvars;
  const int32_t file_rows = equation_sizes.nrows;
  const int32_t nonz = equation_sizes.nonzeros;
  const int32_t file_columns = equation_sizes.column_pointers;
  if (variables != z1.NUMCVC || file_rows != rows || file_columns != columns) {
    QXTO2(R"(\n Is count mismatch between some features of the)",
          R"(\n  Equations file being used and the Auxiliary files.)", " ", " ", 0, 0, st);
    if (failed(way)) return Step::failed;
    way = own_error("E-Eq file not compatible with Auxiliary files");
    return Step::failed;
  }
  const KVSTMNZ& start = kvstmnz();
  PLNZ2& minimum = ctx().part<PLNZ2>();
  const int64_t twice = 2 * static_cast<int64_t>(nonz);
  const int32_t first = sat32(std::max<int64_t>(twice, start.MMNZ));
  const auto allocation_failed = [&]() {
    kvmnz().MMNZ = first;
    Status report;
    KVTMEM(kvrcw1().automatic_accuracy, kvpf1().subintervals, r.doing_simulation,
           r.decisions.equations_without_simulation, first, first, first, first, first, first,
           run_options().use_ma48, 1, report);
    way = Next::failed_callee;
    return Step::failed;
  };
  if (r.doing_simulation && !cplog1().accurate_run) {
    KVMNZ_ALLMNZ2('p', first, sat32(std::max<int64_t>(twice, start.MMNZ1)),
                  sat32(std::max<int64_t>(twice, start.MMNZ2)), st);
    if (st.failed()) return allocation_failed();
    minimum.MINNZ = sat32(std::max<int64_t>(twice, minimum.MINNZ));
    minimum.MINNZ1 = sat32(std::max<int64_t>(twice, minimum.MINNZ1));
  } else if (!r.doing_simulation) {
    KVMNZ_ALLMNZ('p', nonz, nonz, st);
    if (st.failed()) return allocation_failed();
    minimum.MINNZ = std::max(minimum.MINNZ, nonz);
    minimum.MINNZ1 = std::max(minimum.MINNZ1, nonz);
  }
  if (!(r.doing_simulation && cplog1().accurate_run)) {
    const KVMNZ& nz = kvmnz();
    const KVNZBG& used = ctx().part<KVNZBG>();
    KVTMEM(kvrcw1().automatic_accuracy, kvpf1().subintervals, r.doing_simulation,
           r.decisions.equations_without_simulation, nz.MMNZ, nz.MMNZ1, nz.MMNZ2, used.MMNZUSE,
           used.MMNZ1USE, used.MMNZ2USE, run_options().use_ma48, used.LHSNZBIG, st);
    if (failed(way)) return Step::failed;
  }
  if (debg(95) != 0) {
    float megabytes = 0.0f;
    QXHMEM("after preliminary allocation of MMNZ,MMNZ1 (USOEBC case)", megabytes, st);
    if (failed(way)) return Step::failed;
  }
  loop_record().lu_planned = true;
  return Step::pass_test;
}

// What the steps of the storage planning hand on: the run's switches, the
// storage lengths and position counts, and the system's sizes.
struct StoragePlan {
  bool prelim = false, servant = false;  // the preliminary pass; a servant's run
  bool sim = false, equations = false;   // a simulation; the equations formed
  bool closure = false, shocks = false;  // the run's closure and shock decisions
  bool eq_system = false;                // equations, closure or SVI: the system's stores
  double rl = 0, il = 0, prl = 0, pil = 0;
  int32_t rows = 0, columns = 0, largest = 0;
  double rows_d = 0, columns_d = 0, largest_d = 0;
  int64_t updated = 0, results = 0, solution = 0, backsolve = 0, rcow = 0;
  int64_t newton_length = 1;
};

// Storage positions.
bool storage_positions(StoragePlan& p, Next& way) {
  Status& st = errmes();
  const AuxiliaryHead& h = setup_record().head;
  ZXINC5& z5 = zxinc5();
  ZXINC1& z1 = zxinc1();
  KVTPRI& totals = kvtpri();
  PostSimRealMemory& psr = psimmod2();
  PostSimIntegerMemory& psi = psimmod2();
  bool done = false;
  KVAPR1(CoefficientPlacement{.prelim = p.prelim, .done = done,
                              .real_length = totals.real_length,
                              .integer_length = totals.integer_length,
                              .ps_real_length = psr.DRCMEMPS, .ps_integer_length = psi.DICMEMPS,
                              .real_length_d = p.rl, .integer_length_d = p.il,
                              .ps_real_length_d = p.prl, .ps_integer_length_d = p.pil,
                              .nssmp = kvtpsi().NSSMP, .numss = z5.NUMSS, .ssmpst = z5.SSMPST,
                              .mmncs = z1.MMNCS, .numcs = z1.NUMCS, .cswkst = z1.CSWKST,
                              .csnind = z1.CSNIND, .csstnp = z1.CSSTNP, .cstp = z1.CSTP,
                              .csdim = z1.CSDIM, .cspostsim = z1.CSPOSTSIM, .csstn = z1.CSSTN},
         model_set_view(), st);
  if (failed(way)) return false;
  kvprei().done = kvprei().done || done;
  KVAPR2("kv", z1.MMNVC, z1.NUMVC, z1.VCNIND, z1.VCSTNP, z1.VCDIM, z1.VCSTAT, z1.VCSTN,
         model_set_view(), h.NUMEQ, z1.EQNIND, z1.EQSTNP, z1.EQSTAT, z1.EQSTN, p.eq_system, p.sim,
         p.rows, p.columns, p.largest, p.rows_d, p.columns_d, p.largest_d, st);
  if (failed(way)) return false;
  loop_record().MMNROW = p.rows;
  loop_record().MMNCOL = p.columns;
  KVAPR3(model_set_view(), "kv", p.prelim, kvprei().done, z1.NUMCS, z1.CSNIND, z1.CSSTNP, z1.CSTP,
         z1.CSIUFM, z1.UCWKST, z1.DWKPOS, z1.CSWKST, z1.CSPOSTSIM, z1.CSSTN, z1.NUMVC, z1.VCWKST,
         z1.VCNIND, z1.VCSTNP, z1.VCSTAT, z1.VCSTN, totals.counted, kvmemwf().UCSHM, p.rows,
         p.updated, p.results, p.solution, p.backsolve, p.rcow, st);
  if (failed(way)) return false;
  KVUCWKST(st);
  if (failed(way)) return false;
  zxinc7().DUCMEMExtrap = at_least_one(p.updated) + 1;
  z5.MBNCOL = sat32(p.solution);
  return true;
}

// The components of the variables, the backsolved ones and the levels kept.
bool variable_components(StoragePlan& p, Next& way) {
  Status& st = errmes();
  ZXINC5& z5 = zxinc5();
  ZXINC1& z1 = zxinc1();
  if (p.equations) {
    // The components of every variable whose sizes are counted ("y").
    KVOBSZ(z1.NUMVC, z1.VCNIND, z1.VCSTN, z1.VCPGCH, model_set_view(), z1.NCP, st);
    if (failed(way)) return false;
  }
  if (p.sim) {
    KVCVC(/*action=*/'b', z1.NUMVC, z1.VCNAM, z1.NCP, z1.VCSTAT, z1.NUMBVC, z1.BVCNAM,
          z1.BVCNCP, st);
    if (failed(way)) return false;
  }
  z5.TLVAL = 0;
  if (p.sim && ctx().part<DOLEVL>().word1) {
    // The levels values kept: the components of the condensed and
    // backsolved variables whose levels are stored.
    KVLEVC(z1.NUMVC, z1.VCSTAT, z1.NCP, z1.VCLEV, z1.NUMBVC, z1.VCLVC1, z5.TLVAL, st);
    if (failed(way)) return false;
  }
  const bool newton_errors = delnewtl().newton_variable;
  p.newton_length = newton_errors ? at_least_one(p.rows + 2) : 1;
  return true;
}

// Memory estimates.
bool memory_estimates(const StoragePlan& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  const AuxiliaryHead& h = r.head;
  ZXINC5& z5 = zxinc5();
  ZXINC1& z1 = zxinc1();
  KVMEM1("kv", p.sim, p.shocks, r.sim.method, p.equations, p.eq_system, r.sim.scale_equations,
         z5.TLVAL, p.rl, p.il, p.columns, p.rows, p.largest, static_cast<int32_t>(p.newton_length),
         p.rows_d, p.columns_d, p.largest_d, p.updated, p.results, p.solution, p.rcow, z5.NSUBTO,
         kvpf1().subintervals, kvrcw1().automatic_accuracy, kvpf1().calculations, st);
  if (failed(way)) return false;
  const ExtraCounts& x = r.extra;
  const std::array<int64_t, kMem2Counts> counts{
      h.DCSMVC,
      int64_t{h.NUMIG} + x.statements,
      int64_t{h.DCSRIG} + 2 * int64_t{x.sets} + x.writes + x.displays,
      int64_t{h.NUMST} + x.sets,
      int64_t{h.NUMSS} + x.subsets,
      h.NUMCS,
      z1.DCSSTN,
      int64_t{h.NUMWR} + x.writes,
      h.NUMRD,
      int64_t{h.NUMFL} + x.files + 3,
      h.NUMVC,
      z1.DVCSTN,
      h.NUMEQ,
      z1.DEQSTN,
      h.NCVC,
      int64_t{h.NCVC} + h.NBVC,
      h.DCVCSTN,
      h.DBVCSTN};
  KVMEM2("kv", p.equations, p.sim, counts, std::array<int64_t, kMem2SolverCounts>{}, st);
  if (failed(way)) return false;
  KVTMEM(kvrcw1().automatic_accuracy, kvpf1().subintervals, p.sim,
         r.decisions.equations_without_simulation, /*mmnz=*/1, /*mmnz1=*/1, /*mmnz2=*/1,
         /*mmnzuse=*/1, /*mmnz1use=*/1, /*mmnz2use=*/1, run_options().use_ma48, /*lhsnzbig=*/1,
         st);
  return !failed(way);
}

// The stores of the equation system, the closure lists and the shocks.
bool system_stores(const StoragePlan& p, Next& way) {
  Status& st = errmes();
  if (p.eq_system) {
    loop_record().component_length = static_cast<int32_t>(at_least_one(p.largest));
    ZXINC5_ALLMNR(at_least_one(int64_t{p.rows} + 1), st);
    if (!st.failed()) ZXINC5_ALL_NEWTERR(p.newton_length, st);
    if (!st.failed()) ZXINC5_ALLMNC(at_least_one(int64_t{p.columns} + 1), st);
    if (failed(way)) return false;
  }
  if (p.sim || p.shocks || p.closure) {
    ZXINC5_ALLMLI(static_cast<int32_t>(at_least_one(int64_t{p.columns} + 1)), st);
    if (failed(way)) return false;
  }
  const int64_t shock_length = at_least_one(2 * int64_t{p.largest} + p.columns - p.rows + 1);
  ZXINC5_ALLSH(p.sim || p.shocks ? static_cast<int32_t>(shock_length) : 1, st);
  return !failed(way);
}

// The stores of the solutions, at their lengths where the run needs them
// (one entry otherwise).
bool solution_stores(const StoragePlan& p, Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  ZXINC5& z5 = zxinc5();
  const KVMEMWF& share = kvmemwf();
  const bool sim = p.sim;
  const bool keeps_last = r.sim.method == "gragg " || r.sim.method == "midpt " ||
                          cpch1() == "gragg " || cpch1() == "midpt ";
  if (kvtpri().counted) {
    if (sim && !share.UCSHM) ZXINC7_ALLUCM('d', 1, st);
    if (!st.failed()) SIMRES0_ALLSMR(1, st);
    if (!st.failed()) ZXINC5_ALLBNC(sim || p.shocks ? at_least_one(p.solution + 1) : 1, st);
    if (failed(way)) return false;
    const int64_t end = z5.DimBNC;
    ZXINC5_ALL_SOL1(sim && !share.SOL1.on ? end : 1, st);
    if (!st.failed()) ZXINC5_ALL_LSTSOL(sim && !share.SOL1.on && keeps_last ? end : 1, st);
    if (!st.failed()) ZXINC5_ALL_MSTSOL(sim && !share.MSTSOL.on ? end : 1, st);
    if (!st.failed()) ZXINC5_ALL_LEVRES(sim ? end : 1, st);
    if (!st.failed())
      ZXINC5_ALLSRW(sim && !share.SHAREMEM ? at_least_one(5 * int64_t{p.rows}) : 1, st);
    if (!st.failed() && sim &&
        (r.sim.method == "gragg " || r.sim.method == "midpt " || cplog1().approximate_run))
      ZXINC8_ALLCOW('d', at_least_one(p.rcow), st);
    if (failed(way)) return false;
  }
  const bool subintervals = kvpf1().subintervals > 1 || cplog4();
  const int64_t end = z5.DimBNC;
  ZXINC5_ALLFGA(subintervals && sim && !share.FGA.on ? end : 1, st);
  if (!st.failed()) ZXINC5_ALLMV(subintervals && sim ? end : 1, st);
  if (failed(way)) return false;
  const int64_t row_length = z5.DimMNR;
  ZXINC5_ALL_SIM1(sim && !share.SHAREMEM ? at_least_one(row_length) : 1, st);
  if (!st.failed())
    ZXINC5_ALL_SCAL(sim && r.sim.scale_equations && !share.SHAREMEM ? at_least_one(row_length) : 1,
                    st);
  return !failed(way);
}

}  // namespace

Step storage_planning(Next& way) {
  Status& st = errmes();
  const SetupRecord& r = setup_record();
  ZXINC1& z1 = zxinc1();
  const KVMEMWF& share = kvmemwf();
  ModelRoutines& model = model_routines();
  StoragePlan p;
  p.prelim = kvprei().running;
  p.servant = mslave().servant;
  p.sim = r.doing_simulation;
  p.equations = r.head.flag(2);
  p.closure = r.decisions.closure;
  p.shocks = r.decisions.shock;
  p.eq_system = p.equations || p.closure || r.sim.WRSVI;

  // After the preliminary pass a servant reads its master's set tables,
  // and with shared coefficient memory every coefficient is released.
  if (p.prelim && p.servant) {
    KVRSSL(st);
    if (failed(way)) return Step::failed;
  }
  if (share.CSSHM && p.prelim) {
    model.release_all(st);
    if (failed(way)) return Step::failed;
  }
  if (!storage_positions(p, way) || !variable_components(p, way) || !memory_estimates(p, way) ||
      !system_stores(p, way) || !solution_stores(p, way))
    return Step::failed;
  // The closure and shocks of a simulation go to the shock work file once
  // the sets are sized; a servant reads its master's.
  if (p.prelim && p.sim && !p.servant && p.closure && !prepare_shock_work_file(p.rows, way))
    return Step::failed;
  // With shared coefficient memory, and in a servant, the coefficients
  // (all but the post-simulation ones) are allocated at the sizes now known.
  if (share.CSSHM || p.servant) {
    model.allocate_all(z1.NUMCS, z1.CSPOSTSIM, model_set_view(), st);
    if (failed(way)) return Step::failed;
  }
  // A run from existing Equations and BCV files reads them now; any other
  // goes to the pass-loop test.
  if (!kvpf1().existing_equations_and_bcv) return Step::pass_test;
  return from_existing_files(p.rows, p.columns, way);
}

}  // namespace morvick
