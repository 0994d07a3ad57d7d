// The end of the run: the final CPU time, closing the logical data files,
// the sparse-LU advice and memory report of a simulation, the warning
// summaries, closing the run's files, the shock/solution check report, the
// servant's finished marker and the stop.
#include <string>
#include <vector>

#include "cmdfile/run_options.h"
#include "includes/run_loops.h"
#include "includes/run_setup.h"
#include "runenv/clocks.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/start_stop.h"
#include "runenv/test_checkpoints.h"
#include "runenv/text_helpers.h"
#include "simulation/accuracy_summaries.h"
#include "simulation/run_driver.h"
#include "simulation/servants.h"
#include "simulation/warning_counters.h"
#include "solution/run_files.h"
#include "sparse/lu_work_arrays.h"
#include "sparse/sparse_records.h"
#include "statements/logical_files.h"
#include "tables/main_records.h"
#include "tables/memory_estimates.h"
#include "tables/model_tables.h"
#include "tables/run_file_records.h"
#include "tables/servant_records.h"
#include "tables/simulation_records.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

// The reports of a run that is not a servant: the logical data files
// closed, the sparse-LU minimum sizes of a simulation, the memory report
// of a run that used equations, the sizes of the condensed and backsolved
// variables, and the range-check and assertion warnings.
Next reports() {
  Status& st = errmes();
  MainProgram& m = main_program();
  const SetupRecord& r = setup_record();
  const bool use_ma48 = run_options().use_ma48;
  if (m.file_table_ready) {
    KVCDFE(m.read_unit, m.read_file, m.write_unit, m.write_file, loop_record().extra_calculation,
           st);
    if (st.failed()) return Next::failed_callee;
  }
  PLNZ2& minimum = ctx().part<PLNZ2>();
  if (r.doing_simulation) {
    if (!use_ma48) minimum.MINNZ2 = minimum.MINNZ1;
    std::string digits(12, ' ');
    int32_t count = 0;
    QXPITC(minimum.MINNZ2, digits, count, st);
    if (st.failed()) return Next::failed_callee;
    QXTOG('t', 0, R"(\n (Minimum values for successful completion seem to be:)",
          R"(\n   MMNZ=%i, MMNZ1=%i, MMNZ2=%t.))", R"(\x)", digits.substr(0, count), " ", " ",
          minimum.MINNZ, minimum.MINNZ1, 0.0f, 0.0f, st);
    if (st.failed()) return Next::failed_callee;
    if (qxbas1().CompressMA48 != "no ") {
      QXTO1("  (But if you reset these parameters,\\n %t",
            "   ideally set them a few percent higher.)", 0, st);
      if (st.failed()) return Next::failed_callee;
    }
  }
  const bool equations_used = r.doing_simulation || r.decisions.equations_without_simulation;
  if (equations_used) {
    const KVNZBG& used = ctx().part<KVNZBG>();
    if (r.report_file) {
      const std::array<std::pair<const char*, int32_t>, 8> lines{{
          {"MINNZ = %i", minimum.MINNZ},
          {"MINNZ1 = %i", minimum.MINNZ1},
          {"MINNZ2 = %i", minimum.MINNZ2},
          {"NUMNWALNZ = %i", 0},
          {"MMNZUSE = %i", used.MMNZUSE},
          {"MMNZ1USE = %i", used.MMNZ1USE},
          {"MMNZ2USE = %i", used.MMNZ2USE},
          {"TotalCPUForReallocatesMA48 = %i", 0},
      }};
      for (std::size_t k = 0; k < lines.size(); ++k) {
        QXTOG('f', r.report_unit, lines[k].first, R"(\x)", R"(\x)", " ", " ", " ", lines[k].second,
              0, 0.0f, 0.0f, st);
        if (k + 1 < lines.size() && st.failed()) return Next::failed_callee;
      }
      st.clear();
    }
    const KVMNZ& nz = kvmnz();
    KVTMEM(kvrcw1().automatic_accuracy, kvpf1().subintervals, r.doing_simulation,
           r.decisions.equations_without_simulation, nz.MMNZ, nz.MMNZ1, nz.MMNZ2, used.MMNZUSE,
           used.MMNZ1USE, used.MMNZ2USE, use_ma48, used.LHSNZBIG, st);
    if (st.failed()) return Next::failed_callee;
    QXTO1(R"( [The likely maximum memory used in this run has \n%t.]\n)",
          R"(   been reported earlier - search for "most memory")", 0, st);
    if (st.failed()) return Next::failed_callee;
  }
  if (kvpf1().subintervals > 1 || kvrcw1().automatic_accuracy) {
    const bool on_file = kvmemwf().MV.on;
    if (on_file) ZXINC5_KVARMV(true, st);
    if (!st.failed()) {
      // The condensed and backsolved variables in order, with their sizes.
      const ZXINC1& z1 = zxinc1();
      std::vector<int32_t> variables;
      std::vector<int32_t> counts;
      for (int32_t v = 0; v < z1.NUMVC && static_cast<std::size_t>(v) < z1.VCSTAT.size(); ++v) {
        const char s = z1.VCSTAT[static_cast<std::size_t>(v)];
        if (s != 'c' && s != 'b' && s != 'B') continue;
        variables.push_back(v + 1);
        counts.push_back(z1.NCP[static_cast<std::size_t>(v)]);
      }
      const ZXINC5& z5 = zxinc5();
      KVWMVE(variables, counts, z5.DIMMVUSE, z5.MVSINT, st);
    }
    if (!st.failed() && on_file) ZXINC5_KVWDMV(st);
    if (st.failed()) return Next::failed_callee;
  }
  KVERWA(st);
  if (st.failed()) return Next::failed_callee;
  return Next::go_on;
}

// The shock/solution check report; fatal unless DEBG(30) suppresses it.
Next shock_check_report() {
  const SHSOLCHECK1& check = ctx().part<SHSOLCHECK1>();
  if (!check.problem) return Next::go_on;
  Status scratch;
  QXTO(" ", scratch);
  const SHSOLCHECK2& lines = ctx().part<SHSOLCHECK2>();
  for (int32_t i = 1; i <= 5; ++i) {
    const std::string line(lines.lines[static_cast<std::size_t>(i - 1)]);
    if (all_blank(line)) continue;
    scratch.clear();
    QXTO1("%t", line, 0, scratch);
  }
  scratch.clear();
  QXTOG('t', 0, " [Size of error is %r.]", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, check.error_size,
        0.0f, scratch);
  if (check.count > 1) {
    scratch.clear();
    QXTO2I("There were a total of %i such errors during the run.",
           R"(\nThe information above relates to the first of these.)", check.count, 0, scratch);
  }
  scratch.clear();
  QXTO1("%t above probably indicates a bug in this program.", "Sorry, the", 0, scratch);
  if (debg(30) == 0) {
    errmes().set("E-Shock/Solution check problem");
    return Next::internal_error;
  }
  scratch.clear();
  QXTO(" [Suppress the associated fatal error.]", scratch);
  return Next::go_on;
}

}  // namespace

Next main_program_end_of_run() {
  Status& st = errmes();
  MainProgram& m = main_program();
  const SetupRecord& r = setup_record();
  const bool servant = mslave().servant;
  // The run's last writes: its outputs are still open here.
  test_checkpoint("last-writes");
  if (!loop_record().end_at_servant_stop) {
    // The total CPU time, then the reports (a servant has none).  A
    // servant that its master told to stop starts after them.
    float cpu = 0.0f;
    QXCPU(cpu);
    if (kvpf1().report_cpu_times) {
      QXTOG('t', 0, " [Total CPU is %r seconds.]", R"(\x)", R"(\x)", " ", " ", " ", 0, 0,
            cpu - r.cpu_start, 0.0f, st);
      if (st.failed()) return Next::failed_callee;
    }
    if (!servant) {
      if (const Next next = reports(); next != Next::go_on) return next;
    }
  }
  // A servant keeps its Solution and extrapolation accuracy files; the
  // memory note of DEBG(95); the run's main files closed.
  if (servant) kvlg1().keep_solution = kvlg1().keep_xac = true;
  if (debg(95) != 0) {
    float megabytes = 0.0f;
    QXHMEM("at the end", megabytes, st);
    if (st.failed()) return Next::failed_callee;
  }
  KVCMF(kvpf1().existing_equations_and_bcv, m.doing_simulation, m.doing_updates,
        kvpf1().discard_solution, m.command_file, m.method, rdti().unit, rdti().open,
        m.levels_results, m.subtotals, kvpf1().subintervals, kvpf1().calculations,
        m.calculation_steps, m.complementarities, m.automatic_accuracy, st);
  // A failure of KVCMF or PLRENS is not tested here; it stays in
  // ERRMES and ends the run with an error at the stop, after the reports
  // below.  PLRENS starts on a blank status of its own, so that a failure
  // of KVCMF neither cuts its summary short nor is replaced by it.
  if (m.doing_simulation && kvpf1().warn_equations_solved) {
    Status summary;
    PLRENS(plwens().word1, kvrcw1().automatic_accuracy,
           loop_record().warnings_in_kept_subintervals, summary);
    if (summary.failed() && !st.failed()) st = summary;
  }
  // The shock/solution check report and a servant's finished marker and
  // elapsed time use a scratch status, so that ERRMES keeps what KVCMF and
  // PLRENS left in it.
  if (const Next next = shock_check_report(); next != Next::go_on) return next;
  if (servant) {
    Status scratch;
    MSLAVE_WRITESLAVEFINISHEDFILE(scratch);
    std::string digits(12, ' ');
    int32_t count = 0;
    scratch.clear();
    QXPITC(kvpf1().passes, digits, count, scratch);
    scratch.clear();
    const QXBAS1& start = qxbas1();
    QXRELAPS("Elapsed time for servant to do this",
             ' ' + digits.substr(0, count) + "-pass calculation is:", " ", " ", start.start_year,
             start.start_day, start.start_seconds, scratch);
  }
  QXSTOP(st);
}

}  // namespace morvick
