// Memory estimates and the memory report.
#include "tables/memory_estimates.h"

#include <algorithm>
#include <string>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/text_helpers.h"
#include "tables/size_limits.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

// Both factors are exact powers of two, so scaling a float by them adds no rounding of its own.
constexpr float kMB = 9.5367431640625E-7f;  // bytes to megabytes (1 / 1048576)
constexpr float kKB = 0.0009765625f;        // bytes to kilobytes (1 / 1024)

// The byte sizes of an integer and of a real entry.
bool entry_bytes(std::string_view routine, int32_t& chpi, int32_t& chprl, Status& st) {
  // The callers use the two sizes only after a true return; a failed first request leaves chpi as
  // the caller set it.
  QXBNF1("chprl", chprl, st);
  if (trace_failed(st, routine)) return false;
  QXBNF1("chpi", chpi, st);
  return !trace_failed(st, routine);
}

// A figure left-justified in a 10-character field: with `decimals`, or
// (decimals < 0) one decimal from 10000 on and two below.
bool figure_text(float value, int32_t decimals, std::string& text, std::string_view routine,
                 Status& st) {
  text.assign(10, ' ');
  // 12345.67 gets one decimal and 9999.5 gets two, which keeps large figures within the ten
  // characters.
  if (decimals < 0) decimals = value >= 10000.0f ? 1 : 2;
  int32_t length = 0;
  KVR2DNC(value, "F", 10, decimals, 0, text, length, st);
  return !trace_failed(st, routine);
}

// A report line of up to two pieces with texts, integers and reals.
bool line(std::string_view piece1, std::string_view piece2, std::string_view text1,
          int32_t int1, float real1, float real2, std::string_view routine, Status& st) {
  // The raw strings hand \n, \b and %r to the message routine as typed characters, so it is that
  // routine, not the compiler, that interprets them.
  QXTOG('t', 0, piece1, piece2, R"(\x)", text1, " ", " ", int1, 0, real1, real2, st);
  return !trace_failed(st, routine);
}

// The real comes before the integer here, the reverse of the longer overload; both convert
// silently, so a swapped pair would still compile.
bool line(std::string_view piece, float real1, int32_t int1, std::string_view routine,
          Status& st) {
  return line(piece, R"(\x)", " ", int1, real1, 0.0f, routine, st);
}

// A count for a report line (the counts are within the 32-bit range once
// the sizes have been checked).
int32_t as_count(double v) {
  // Converting an out-of-range double to int32_t is undefined, so the value is limited first:
  // 3.0e9 becomes 2147483647.
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Run before any figure is computed or stored, so an unknown caller leaves the shared memory
// record as it was.
bool caller_ok(std::string_view caller, std::string_view routine, Status& st) {
  if (fequal(caller, "kv") || fequal(caller, "zx")) return true;
  fail_internal("E-Unexpected CALLER", routine, st);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- KVMEM1

namespace {

constexpr std::string_view kMem1 = "KVMEM1";

// KVMEM1's arguments, as given.
struct Mem1Args {
  // The text members are views of the caller's strings, so this struct must not outlive the call
  // that built it.
  std::string_view caller;
  bool doing_simulation, shocks;
  std::string_view method;
  bool has_equations, eq_system, scaling;
  int32_t nlev;
  double rl, il;
  int32_t ncol, nrow, maxv, newt;
  // The estimate multiplies these doubles, while the report prints the 32-bit ncol, nrow and maxv
  // as counts.
  double rowd, cold, maxvd;
  int64_t uc, sv, cb, rc;
  int32_t nsubt, nsubint;
  bool auto_accuracy;
  int32_t nmstsl;
};

// The figures of the estimate that its report shows.
struct Mem1Figures {
  // KVMEM1 fills these two before estimate_memory, which reads them for every conversion from
  // entries to bytes.
  double chpi = 0.0, chprl = 0.0;  // bytes of an integer and of a real
  double subtotals = 0.0, levels = 0.0, cbd = 0.0;
  bool sim_or_shocks = false;
  // These two stay zero unless there is a simulation or shocks, the one case in which their report
  // lines are written.
  double statistics = 0.0, levels_results = 0.0;
  float sim1 = 0.0f, simwk = 0.0f;
  std::string total_text;  // the total in megabytes
};

// The estimate: the entries counted as reals (real entries R, integer
// entries I, bytes B) and the memory of each group of arrays, kept in
// KVMEMWF.
void estimate_memory(const Mem1Args& a, Mem1Figures& f) {
  // The sizes are worked out in double, so a product of several large counts cannot wrap as a
  // 32-bit integer product would.
  const double chpi = f.chpi, chprl = f.chprl;
  f.subtotals = a.nsubt;
  f.levels = a.nlev;
  const double calculations = a.nmstsl;
  const double ucd = static_cast<double>(a.uc), svd = static_cast<double>(a.sv);
  f.cbd = static_cast<double>(a.cb);
  const double cbd = f.cbd, subtotals = f.subtotals, cold = a.cold, rowd = a.rowd,
               maxvd = a.maxvd;
  f.sim_or_shocks = a.doing_simulation || a.shocks;
  // These two methods need more solution columns and, in a simulation, the rc entries as well.
  const bool keeps_last = fequal(a.method, "gragg ") || fequal(a.method, "midpt ");

  // Three running tallies: reals and integers count entries and are weighted by their byte sizes
  // at the end, while bytes is added as it stands.
  double reals = a.rl, integers = a.il, bytes = 0.0, submatrices = 0.0;
  if (a.eq_system) {
    // With 2 subtotals and 100 columns this is 800 bytes, and the integers below grow by 200 + 1 +
    // 404 = 605.
    bytes = (subtotals + 6.0) * cold;
    reals += rowd * (subtotals + 1.0) + 4.0 * cold + 2.0 * maxvd;
    integers += 2.0 * cold + 1.0 + 4.0 * (cold + 1.0);
    submatrices = maxvd * (3.0 * chpi + chprl);
  }
  if (f.sim_or_shocks) {
    // 500 columns, 400 rows and a maxvd of 300 give 100 + 300 + 1 = 401 entries, the count that
    // the MMSHKMEM line reports.
    reals += (cold - rowd) + maxvd + 1.0;
    if (a.doing_simulation) reals += ucd;
  }
  double mstsol = 0.0, vnfga = 0.0, dimmv = 0.0, sol1 = 0.0;
  if (f.sim_or_shocks) {
    // One real for each cbd entry, calculation and total or subtotal: 1000 entries, 3 calculations
    // and 1 subtotal make 6000 reals, or 24000 bytes at 4 bytes each.
    mstsol = cbd * calculations * (subtotals + 1.0) * chprl;
    // A single subinterval without automatic accuracy needs just one entry; otherwise there is one
    // for each cbd entry.
    f.statistics = (a.nsubint < 2 && !a.auto_accuracy) ? 1.0 : cbd;
    vnfga = 6.0 * f.statistics;
    dimmv = f.statistics * (1.0 + chpi + 4.0 * chprl);
    // The tallies take in the same arrays as vnfga and dimmv: the 7 bytes are 6 + 1, and the
    // integer and four reals are those of dimmv. A change to either group must be made here too.
    bytes += 7.0 * f.statistics;
    integers += f.statistics;
    reals += 4.0 * f.statistics;
    f.levels_results = a.doing_simulation ? cbd : 1.0;
    // With 1000 cbd entries and 2 subtotals, gragg or midpt takes 5000 reals and the other methods
    // 2000.
    const double solution_entries = keeps_last ? cbd * (subtotals + 3.0) : 2.0 * cbd;
    sol1 = solution_entries * chprl;
    // The multi-step and solution entries counted here are those of mstsol and sol1, so that
    // subtracting the groups from the total later removes exactly what was added.
    reals += svd + 2.0 * cbd + a.newt + cbd * calculations * (subtotals + 1.0) +
             f.levels_results + solution_entries;
  }
  // The LU solve apart from its nonzero arrays.
  double sim_reals = 5.0, sim_integers = 26.0;
  if (a.doing_simulation) {
    // Scaling costs two more reals a row: 13000 instead of 11000 for 1000 rows. Without a
    // simulation the small fixed counts above stand.
    sim_reals = (a.scaling ? 13.0 : 11.0) * rowd;
    sim_integers = 19.0 * rowd + 7.0;
    if (keeps_last) reals += static_cast<double>(a.rc);
  }
  // These counts also enter the total below, so sim1 is a part of it and not an addition to it.
  f.sim1 = static_cast<float>(sim_reals * chprl + sim_integers * chpi);
  f.simwk = static_cast<float>(cold * (5.0 + chpi + 4.0 * chprl) + 4.0 * f.levels * chprl +
                               2.0 * cbd * chprl);

  // The results go to a record in shared state that KVTMEM reads later, so this estimate has to
  // run before that report.
  KVMEMWF& m = kvmemwf();
  // The levels are added here, not in the tally of reals: four reals for each, as the MMLVALMEM
  // line shows.
  m.KVMem1Total = static_cast<float>(bytes + chprl * (reals + sim_reals + 4.0 * f.levels) +
                                     chpi * (integers + sim_integers));
  const auto chprl_i = static_cast<int32_t>(chprl);
  m.CoefMem = static_cast<float>(a.rl * chprl + a.il * chpi);
  // Zero without a simulation, in step with the tally above, which adds uc only when one is done.
  m.UpdCoefMem = a.doing_simulation ? static_cast<float>(capped_product(a.uc, chprl_i)) : 0.0f;
  m.VarMem = static_cast<float>(capped_product(a.sv, chprl_i));
  m.FormulasMem = m.UpdCoefMem + m.CoefMem;
  m.SubmatricesMem = static_cast<float>(submatrices);
  m.MSTSOLMEM = static_cast<float>(mstsol);
  m.VNFGAMEM = static_cast<float>(vnfga);
  m.DIMMVMEM = static_cast<float>(dimmv);
  m.SOL1MEM = static_cast<float>(sol1);
  // The nonzero arrays are left out because their lengths are arguments of KVTMEM, which adds them
  // there.
  m.LUSolveMemExcMMNZ = f.sim1 + m.MSTSOLMEM;
  // This and the next two figures are the needs of separate stages and overlap: VarMem, for one,
  // is in both BacksolveMem and UpdateMem. KVTMEM takes the largest of them; adding them up would
  // count arrays twice.
  m.BacksolveMem = m.VarMem + m.CoefMem + m.DIMMVMEM + m.SOL1MEM + m.MSTSOLMEM;
  m.UpdateMem = m.VarMem + m.FormulasMem;
  m.ExtrapMem = m.VNFGAMEM + m.DIMMVMEM + m.MSTSOLMEM;
  // A remainder rather than a sum: an array newly added to the total ends up here unless its group
  // is subtracted as well.
  m.UnShareableKVMem1 = m.KVMem1Total - (m.UpdCoefMem + m.CoefMem + m.VarMem) -
                        (m.VNFGAMEM + m.DIMMVMEM + m.SOL1MEM + m.MSTSOLMEM) - (f.simwk + f.sim1) -
                        m.SubmatricesMem;
}

// The report's lines on the arrays of the equation system.
bool report_equation_arrays(const Mem1Args& a, const Mem1Figures& f, Status& st) {
  const KVMEMWF& m = kvmemwf();
  // 1000 rows with 1 subtotal, at 4 bytes an entry, give 4 + 8000 = 8004 bytes.
  const float rowmem = static_cast<float>(f.chpi + a.rowd * (f.subtotals + 1.0) * f.chprl);
  const float colmem =
      static_cast<float>(a.cold * (f.subtotals + 6.0 + 2.0 * f.chpi + 3.0 * f.chprl) + 1.0);
  const float listmem = static_cast<float>(4.0 * (a.cold + 1.0) * f.chpi);
  // The chain stops at the first line that fails, so no further output is tried on a failed
  // status.
  return line(R"(\n  [XMNROWMEM=%r MB (MMNROW=%i).])", kMB * rowmem, a.nrow, kMem1, st) &&
         line(R"(  [XMNCOLMEM=%r MB (MMNCOL=%i).])", kMB * colmem, a.ncol, kMem1, st) &&
         line(R"(  [MMLISTMEM=%r MB (MMLIST=%i).])", kMB * listmem, as_count(a.ncol + 1.0),
              kMem1, st) &&
         line(R"(  [MCOMEM=%r MB (MMCOMP=%i).])", kMB * m.SubmatricesMem, a.maxv, kMem1, st);
}

// The report's lines on the arrays of a simulation or of shocks.
bool report_simulation_arrays(const Mem1Args& a, const Mem1Figures& f, Status& st) {
  const KVMEMWF& m = kvmemwf();
  const double cbd = f.cbd, chpi = f.chpi, chprl = f.chprl;
  const int32_t columns = as_count(cbd);
  // Printed for comparison only; it enters no total.
  const float release8 =
      static_cast<float>(cbd * (28.0 + 2.0 * chpi + 17.0 * chprl + 4.0 * f.subtotals * chprl));
  // The count is that of the estimate, in bytes here and as entries in the line that prints it.
  const float shocks_mem = static_cast<float>((a.cold - a.rowd + a.maxvd + 1.0) * chprl);
  return line(R"(  [XBNCOLMEM=%r MB (MBNCOL=%i).])", kMB * static_cast<float>(2.0 * cbd * chprl),
              columns, kMem1, st) &&
         line(R"(  [XBNCOLMEM was %r MB for Release 8.0.])", kMB * release8, 0, kMem1, st) &&
         line(R"(  [MMSHKMEM=%r MB (MMSHKUSE=%i).])", kMB * shocks_mem,
              as_count(static_cast<double>(a.ncol) - a.nrow + a.maxv + 1.0), kMem1, st) &&
         line(R"(  [DIMMVMEM=%r MB (DIMMVUSE=%i).])", kMB * m.DIMMVMEM, as_count(f.statistics),
              kMem1, st) &&
         line(R"(  [VNFGAMEM=%r MB (DVNFGAUSE=%i).])", kMB * m.VNFGAMEM, as_count(f.statistics),
              kMem1, st) &&
         line(R"(  [LEVRESMEM is %r MB (DLEVRESUSE=%i).])",
              kMB * static_cast<float>(f.levels_results * chprl), as_count(f.levels_results),
              kMem1, st) &&
         line(R"(  [SOL1MEM is %r MB (MBNCOL=%i).])", kMB * m.SOL1MEM, columns, kMem1, st) &&
         line(R"(  [MSTSOLMEM is %r MB (MBNCOL=%i).])", kMB * m.MSTSOLMEM, columns, kMem1, st) &&
         line(R"(  [MMLVALMEM is %r MB (TLVAL=%i).])",
              kMB * static_cast<float>(4.0 * f.levels * chprl), a.nlev, kMem1, st) &&
         line(R"(  [SIMWKMEM is %r MB.])", kMB * f.simwk, 0, kMem1, st);
}

// The report of the estimate (debug option 96).
void report_memory(const Mem1Args& a, const Mem1Figures& f, Status& st) {
  const KVMEMWF& m = kvmemwf();
  QXTOG('t', 0, R"(\n Memory required for coefficient and sim-related)",
        R"(\n  arrays (KVMEM1 part) in this program will be)",
        R"(\n   approximately %t MB (megabytes).)", f.total_text, " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, kMem1)) return;
  if (!line(R"(  [This includes %r MB for the Coefficients and)",
            R"(\n   %r MB for the Updated Coefficients.])", " ", 0, kMB * m.CoefMem,
            kMB * m.UpdCoefMem, kMem1, st))
    return;
  if (a.doing_simulation) {
    // For "kv" the line shows sv twice over: 1000000 variables of 4 bytes print as 8000000 bytes,
    // about 7.63 MB. The doubling affects this line alone.
    const double variables =
        (fequal(a.caller, "kv") ? 2.0 : 1.0) * static_cast<double>(a.sv) * f.chprl;
    if (!line(R"(  [It also includes %r MB for the Variables.])",
              kMB * static_cast<float>(variables), 0, kMem1, st))
      return;
  }
  if (a.has_equations &&
      !line(R"(  [This does NOT include memory related to MMNZ,MMNZ1.])", 0.0f, 0, kMem1, st))
    return;
  if (!line(R"(  [Some of the associated arrays may not have been allocated memory at this\n   point.])",
            0.0f, 0, kMem1, st))
    return;
  if (a.eq_system && !report_equation_arrays(a, f, st)) return;
  if (f.sim_or_shocks && !report_simulation_arrays(a, f, st)) return;
  if (!line(R"(  [FormulasMem is %r MB, LUSolveMemExcMMNZ is %r MB.])", R"(\x)", " ", 0,
            kMB * m.FormulasMem, kMB * m.LUSolveMemExcMMNZ, kMem1, st) ||
      !line(R"(  [BacksolveMem is %r MB, UpdateMem is %r MB.])", R"(\x)", " ", 0,
            kMB * m.BacksolveMem, kMB * m.UpdateMem, kMem1, st) ||
      !line(R"(  [ExtrapMem is %r MB, UnShareableKVMem1 is %r MB.])", R"(\x)", " ", 0,
            kMB * m.ExtrapMem, kMB * m.UnShareableKVMem1, kMem1, st))
    return;
  // The result can be dropped because nothing follows; a failure is still in st for the caller.
  line(R"(  [SubmatricesMem is %r MB, Sim1Mem is %r MB.])", R"(\x)", " ", 0,
       kMB * m.SubmatricesMem, kMB * f.sim1, kMem1, st);
}

}  // namespace

// The estimate is made and stored on every successful call, while the report depends on debug
// option 96. A return before estimate_memory leaves the figures of an earlier call in the record.
void KVMEM1(std::string_view caller, bool doing_simulation, bool shocks, std::string_view method,
            bool has_equations, bool eq_system, bool scaling, int32_t nlev, double rl, double il,
            int32_t ncol, int32_t nrow, int32_t maxv, int32_t newt, double rowd, double cold,
            double maxvd, int64_t uc, int64_t sv, int64_t cb, int64_t rc, int32_t nsubt,
            int32_t nsubint, bool auto_accuracy, int32_t nmstsl, Status& st) {
  if (!caller_ok(caller, kMem1, st)) return;
  int32_t chpi_i = 0, chprl_i = 0;
  if (!entry_bytes(kMem1, chpi_i, chprl_i, st)) return;
  // The members are filled by position, so this list must follow the order of Mem1Args; two
  // neighbours of one type would swap without a compile error.
  const Mem1Args a{caller, doing_simulation, shocks, method, has_equations, eq_system, scaling,
                   nlev, rl, il, ncol, nrow, maxv, newt, rowd, cold, maxvd, uc, sv, cb, rc, nsubt,
                   nsubint, auto_accuracy, nmstsl};
  Mem1Figures f;
  f.chpi = chpi_i;
  f.chprl = chprl_i;
  estimate_memory(a, f);
  // The text is made even when no report follows, so a formatting failure reaches st with the
  // debug option off too.
  if (!figure_text(kvmemwf().KVMem1Total * kMB, -1, f.total_text, kMem1, st)) return;
  if (debg(96) == 0) return;
  report_memory(a, f, st);
}

// ---------------------------------------------------------------- KVMEM2

namespace {

// What one unit of a count costs: the integers are weighted by their byte size later, and each
// character is one byte.
struct Mem2Row {
  int32_t integers;
  int32_t characters;
  char counted;  // 'a' always, 'e' with equations, 's' with a simulation
};
// Row r belongs to counts[r], so the two orders must change together: a count of 10 for the fourth
// row adds 80 integers and 1040 characters. A table with too few rows would still compile, its
// missing rows adding nothing.
constexpr Mem2Row kMem2Rows[kMem2Counts] = {
    {1, 0, 'a'},    {1, 3, 'a'},  {1, 0, 'a'},    {8, 104, 'a'}, {4, 0, 'a'},   {16, 96, 'a'},
    {1, 0, 'a'},    {1, 4, 'a'},  {10, 72, 'a'},  {2, 1231, 'a'}, {14, 114, 'e'}, {1, 0, 'e'},
    {4, 102, 'e'},  {1, 0, 'e'},  {7, 31, 'e'},   {3, 29, 's'},  {1, 0, 's'},   {1, 0, 's'},
};

}  // namespace

// Weights each count by its table row, adds the solver arrays for one caller, and stores the byte
// total for KVTMEM before any reporting. The spans have a fixed length, so the indexing needs no
// size check.
void KVMEM2(std::string_view caller, bool has_equations, bool doing_simulation,
            std::span<const int64_t, kMem2Counts> counts,
            std::span<const int64_t, kMem2SolverCounts> solver, Status& st) {
  constexpr std::string_view kName = "KVMEM2";
  if (!caller_ok(caller, kName, st)) return;
  int32_t chpi = 0, chprl = 0;
  if (!entry_bytes(kName, chpi, chprl, st)) return;
  int64_t integers = 0, characters = 0, reals = 0;
  for (std::size_t r = 0; r < kMem2Counts; ++r) {
    const Mem2Row& row = kMem2Rows[r];
    // Rows marked 'a' pass both tests and are counted in every run.
    if ((row.counted == 'e' && !has_equations) || (row.counted == 's' && !doing_simulation))
      continue;
    integers = capped_sum(integers, capped_product(counts[r], row.integers));
    characters = capped_sum(characters, capped_product(counts[r], row.characters));
  }
  // The solver counts are read for "zx" alone; for "kv" their values do not matter.
  if (fequal(caller, "zx")) {
    const int64_t c1 = solver[0], c2 = solver[1], c3 = solver[2], c4 = solver[3],
                  c5 = solver[4], c6 = solver[5], c7 = solver[6];
    // With c1 = 3, c2 = 100, c3 = 10 and c4 = 20, this adds 90 integers, and the reals below come
    // to 100 * 4 = 400.
    integers = capped_sum(integers, capped_product(capped_sum(c3, c4), c1));
    integers = capped_sum(capped_sum(integers, c6), c7);
    reals = capped_product(c2, capped_sum(1, c1));
    characters = capped_sum(characters, capped_product(2, c5));
  }
  const int64_t total = capped_sum(
      capped_sum(capped_product(chpi, integers), capped_product(chprl, reals)), characters);
  KVMEMWF& m = kvmemwf();
  // A float holds every whole number only up to 16777216, so larger totals may be rounded; the
  // choice of unit below therefore tests the integer.
  m.KVMem2Total = static_cast<float>(total);
  // The change comes at a million bytes, not at 1048576: 999999 prints as 976.56 KB and 1000000 as
  // 0.95 MB.
  const bool kilobytes = total <= 999999;
  std::string figure;
  if (!figure_text(m.KVMem2Total * (kilobytes ? kKB : kMB), -1, figure, kName, st)) return;

  if (debg(96) == 0) return;
  QXTO1(R"(\n Memory required for arrays whose size is \n%s)",
        "   determined by the KOVRA file and condensation", 0, st);
  if (trace_failed(st, kName)) return;
  QXTO1(kilobytes
            ? R"(\n  (the KVMEM2 part) in this program will be approximately %s KB (kilobytes).)"
            : R"(\n  (the KVMEM2 part) in this program will be approximately %s MB (megabytes).)",
        figure, 0, st);
  if (trace_failed(st, kName)) return;
  if (has_equations) {
    QXTO(R"(  [This does NOT include memory related to MMNZ,MMNZ1.])", st);
    if (trace_failed(st, kName)) return;
  }
  QXTO(R"(  [Some of the associated arrays may not have been allocated memory at this\n   point.])",
       st);
  // Called for its trace; the result has no further use at the end of the routine.
  trace_failed(st, kName);
}

// ---------------------------------------------------------------- KVTMEM

namespace {

constexpr std::string_view kTmem = "KVTMEM";

// KVTMEM's arguments, as given.
struct TotalMemoryArgs {
  // Filled by position in KVTMEM, with several neighbours of one type, so the order here and there
  // must agree.
  bool auto_accuracy;
  int32_t nsubint;
  bool doing_simulation, eq_without_sim;
  int32_t mmnz, mmnz1, mmnz2, mmnzuse, mmnz1use, mmnz2use;
  bool use_ma48;
  int32_t lhsnzbig;
  bool after_error;  // the run has failed: the debug lines are written too
};

// The totals of the report, in megabytes, with and without memory sharing.
struct TotalMemory {
  // 64-bit, so the byte products cannot wrap: two lengths of 400000000 at 4 bytes make 3200000000,
  // beyond a 32-bit integer.
  int64_t n = 0, n1 = 0, n2 = 0;  // the nonzero lengths counted
  float no_share_nz = 0.0f, if_share_nz = 0.0f, ma48a = 0.0f, ma48b = 0.0f;
  float lu_no_share = 0.0f, lu_if_share = 0.0f, lu_use = 0.0f;
  bool sharing = false;  // memory is shared
  float no_share_total = 0.0f, kvmem1_if_share = 0.0f, total_if_share = 0.0f;
};

// Combines the stored figures of KVMEM1 and KVMEM2 with the nonzero lengths; both must have run
// for the totals to mean anything. The stored figures are in bytes and the results in megabytes,
// hence kMB on each of them.
TotalMemory total_memory(const TotalMemoryArgs& a, int32_t chpi, int32_t chprl) {
  const KVMEMWF& m = kvmemwf();
  const bool share = m.SHAREMEM;
  TotalMemory t;
  t.n = share ? a.mmnzuse : a.mmnz;
  t.n1 = share ? a.mmnz1use : a.mmnz1;
  t.n2 = share ? a.mmnz2use : a.mmnz2;
  // n and n2 count integers and n1 counts reals. With n and n2 at 1000000, n1 at 2000000 and
  // 4-byte entries, this is 16000000 bytes, or 15.26 MB.
  t.no_share_nz = kMB * static_cast<float>(chpi * (t.n + t.n2) + chprl * t.n1);
  t.if_share_nz = t.no_share_nz;
  // The two MA48 stages can use the same memory, so the larger decides. In the example above, an
  // lhsnzbig of 500000 makes the second stage 14000000 bytes, and the first stays the larger.
  if (a.use_ma48) {
    t.ma48a = t.no_share_nz;
    t.ma48b = kMB * static_cast<float>(chpi * (int64_t{a.lhsnzbig} + t.n1) + chprl * t.n);
    t.if_share_nz = std::max(t.ma48a, t.ma48b);
  }
  t.lu_no_share = kMB * m.LUSolveMemExcMMNZ + t.no_share_nz;
  t.lu_if_share = kMB * m.LUSolveMemExcMMNZ + t.if_share_nz;
  t.lu_use = share ? t.lu_if_share : t.lu_no_share;

  t.sharing = share && m.CSSHM;
  // The flags alone are not enough: a zero unit for an array that this kind of run uses turns
  // sharing off.
  if (a.doing_simulation) t.sharing = t.sharing && m.SOL1.unit != 0 && m.MSTSOL.unit != 0;
  if (a.auto_accuracy || a.nsubint > 1) t.sharing = t.sharing && m.MV.unit != 0 && m.FGA.unit != 0;

  // Updated coefficients and variables count only in a simulation, and a run with neither a
  // simulation nor equations has no LU part.
  if (a.doing_simulation) {
    t.no_share_total = kMB * (m.UnShareableKVMem1 + m.KVMem2Total + m.CoefMem + m.UpdCoefMem +
                              m.VarMem + m.DIMMVMEM + m.VNFGAMEM + m.SOL1MEM + m.MSTSOLMEM) +
                       t.lu_no_share;
  } else if (a.eq_without_sim) {
    t.no_share_total = kMB * (m.UnShareableKVMem1 + m.KVMem2Total + m.CoefMem + m.DIMMVMEM +
                              m.VNFGAMEM + m.SOL1MEM + m.MSTSOLMEM) +
                       t.lu_no_share;
  } else {
    t.no_share_total = kMB * (m.UnShareableKVMem1 + m.KVMem2Total + m.CoefMem);
  }
  if (a.doing_simulation) {
    // Shared memory need only fit the largest stage: stages of 50, 80, 60 and 40 MB against an LU
    // solve of 120 give 120, to which the unshareable part is added.
    const float largest = std::max({m.FormulasMem, m.BacksolveMem, m.UpdateMem, m.ExtrapMem});
    t.kvmem1_if_share = std::max(kMB * largest, t.lu_if_share) + kMB * m.UnShareableKVMem1;
  } else if (a.eq_without_sim) {
    t.kvmem1_if_share =
        std::max(kMB * m.FormulasMem, t.lu_if_share) + kMB * m.UnShareableKVMem1;
  }
  t.total_if_share = kMB * m.KVMem2Total + t.kvmem1_if_share;
  return t;
}

// The total, what it includes, and the total without sharing.
bool report_total(const TotalMemoryArgs& a, const TotalMemory& t, Status& st) {
  std::string total_text;
  if (!figure_text(t.sharing ? t.total_if_share : t.no_share_total, -1, total_text, kTmem, st))
    return false;
  // The wording follows SHAREMEM, whereas the figure follows t.sharing, which has further
  // conditions.
  if (kvmemwf().SHAREMEM) {
    QXTO2(R"(\n Total memory estimate %s is approximately %t megabytes.)", R"(\x)",
          "for all arrays", total_text, 0, 0, st);
  } else {
    QXTO2(R"(\n Total memory currently %s is approximately %t megabytes.)", R"(\x)",
          "used for all arrays", total_text, 0, 0, st);
  }
  if (trace_failed(st, kTmem)) return false;
  if (a.doing_simulation || a.eq_without_sim) {
    // The message has room for two integers, so the third length goes in as text; 12 characters
    // hold any 32-bit value with its sign.
    std::string digits(12, ' ');
    int32_t count = 0;
    QXPITC(static_cast<int32_t>(t.n2), digits, count, st);
    if (trace_failed(st, kTmem)) return false;
    // Lengths of 1 in all three places stand for arrays that have not been allocated.
    if (t.n == 1 && t.n1 == 1 && t.n2 == 1) {
      QXTO(R"( [This does NOT include memory related to MMNZ, MMNZ1 and MMNZ2. The\n  associated arrays are not allocated.])",
           st);
    } else {
      QXTOG('t', 0, R"( [This includes %t values: \b   MMNZ=%i, MMNZ1=%i and MMNZ2=%t.])",
            R"(\x)", R"(\x)", "memory relating to current", digits, " ",
            static_cast<int32_t>(t.n), static_cast<int32_t>(t.n1), 0.0f, 0.0f, st);
    }
    if (trace_failed(st, kTmem)) return false;
  }
  QXTO1(R"( [Add about %s for the memory used by the code.])", "5-10 megabytes", 0, st);
  if (trace_failed(st, kTmem)) return false;
  // Without sharing, the total already printed is the unshared one, so there is nothing to
  // compare.
  if (!t.sharing) return true;
  std::string no_share_text;
  if (!figure_text(t.no_share_total, -1, no_share_text, kTmem, st)) return false;
  QXTO2(R"( [If memory sharing was not %s %t megabytes.])", R"(\x)",
        "being used, this would be approx", no_share_text, 0, 0, st);
  return !trace_failed(st, kTmem);
}

// The figures behind the total (debug option 96, or after an error).
bool report_details(const TotalMemoryArgs& a, const TotalMemory& t, Status& st) {
  const KVMEMWF& m = kvmemwf();
  auto reals = [&](std::string_view p1, std::string_view p2, float r1, float r2) {
    QXTO2RB(p1, p2, r1, r2, st);
    return !trace_failed(st, kTmem);
  };
  constexpr const char* kNone = R"(\x)";
  if (!reals(R"( [FormulasMem=%r MB, LUSolveMemExcMMNZ=%r MB.])", kNone, kMB * m.FormulasMem,
             kMB * m.LUSolveMemExcMMNZ) ||
      !reals(R"( [BacksolveMem=%r MB, UpdateMem=%r MB.])", kNone, kMB * m.BacksolveMem,
             kMB * m.UpdateMem) ||
      !reals(R"( [ExtrapMem=%r MB.])", kNone, kMB * m.ExtrapMem, 0.0f))
    return false;
  if (a.use_ma48) {
    QXTO1(R"( [LHSNZBIG=%i.])", " ", a.lhsnzbig, st);
    if (trace_failed(st, kTmem)) return false;
  }
  if (!reals(R"( In megabytes, LUSolveMemUse_RMB = %r)", kNone, t.lu_use, 0.0f) ||
      !reals(R"( In megabytes, TmemUseIfShare_RMB = %r)", kNone, t.total_if_share, 0.0f) ||
      !reals(R"( In megabytes, KVMem1UseIfShare_RMB= %r)", kNone, t.kvmem1_if_share, 0.0f))
    return false;
  // Without MA48 the shared and unshared nonzero figures are equal, and the lines below would add
  // nothing.
  if (!a.use_ma48) return true;
  return reals(R"( In megabytes, LUSolveMemUseIfShare_RMB = %r,)",
               R"(\n               LUSolveMemUseNoShare_RMB = %r)", t.lu_if_share,
               t.lu_no_share) &&
         reals(R"( In megabytes, MA48AMMNZMemUseIfShare_RMB= %r)",
               R"(\n               MA48BMMNZMemUseIfShare_RMB= %r)", t.ma48a, t.ma48b) &&
         reals(R"( In megabytes, MMNZMemUseIfShare_RMB = %r,)",
               R"(\n               MMNZMemUseNoShare_RMB = %r)", t.if_share_nz, t.no_share_nz);
}

// The size of the work files that memory sharing uses.
void report_work_files(const TotalMemory& t, Status& st) {
  const KVMEMWF& m = kvmemwf();
  // A tenth is added on top: 50 MB of groups and 16 MB of nonzero arrays give 72.6 MB.
  const float work_files =
      1.1f *
      (kMB * (m.DIMMVMEM + m.VNFGAMEM + m.SOL1MEM + m.MSTSOLMEM + m.CoefMem) + t.if_share_nz);
  // Sizes up to a tenth of a megabyte are not worth a line.
  if (work_files <= 0.1f) return;
  std::string text;
  if (!figure_text(work_files, 1, text, kTmem, st)) return;
  QXTO2(R"( [Total size of work files used to share memory)", R"( is about %t MB.])", text, " ",
        0, 0, st);
  trace_failed(st, kTmem);
}

// The report proper; KVTMEM puts a failing status back around it.
void memory_report(const TotalMemoryArgs& a, Status& st) {
  int32_t chpi = 0, chprl = 0;
  if (!entry_bytes(kTmem, chpi, chprl, st)) return;
  const TotalMemory t = total_memory(a, chpi, chprl);
  if (!report_total(a, t, st)) return;
  // A failed run gets the details without the debug option, since memory may be what it ran short
  // of.
  if ((debg(96) != 0 || a.after_error) && !report_details(a, t, st)) return;
  if (t.sharing) report_work_files(t, st);
}

}  // namespace

void KVTMEM(bool auto_accuracy, int32_t nsubint, bool doing_simulation, bool eq_without_sim,
            int32_t mmnz, int32_t mmnz1, int32_t mmnz2, int32_t mmnzuse, int32_t mmnz1use,
            int32_t mmnz2use, bool use_ma48, int32_t lhsnzbig, Status& st) {
  // On the fatal path the report is written on a blank status and the
  // failing one is put back afterwards.
  const bool after_error = st.failed();
  // The copy must be taken before the status is cleared, or the original error would be lost.
  const Status kept = st;
  if (after_error) st.clear();
  memory_report({auto_accuracy, nsubint, doing_simulation, eq_without_sim, mmnz, mmnz1, mmnz2,
                 mmnzuse, mmnz1use, mmnz2use, use_ma48, lhsnzbig, after_error},
                st);
  // A failure of the report itself is overwritten here, so the first error is what the caller
  // sees; on the normal path a report failure stays in st.
  if (after_error) st = kept;
}

}  // namespace morvick
