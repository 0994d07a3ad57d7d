// Swapping groups of the solution arrays to their memory-sharing work
// files.  Each swap rewinds its work file first, so the file holds only the
// latest copy; the records are one-dimensional chunk records.
#include <algorithm>
#include <span>

#include "datafiles/chunk_records.h"
#include "datafiles/text_data_writer.h"
#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "runenv/run_control.h"
#include "tables/model_tables.h"
#include "tables/solution_arrays.h"

namespace morvick {

namespace {

// The record limit of a kind of value: "mmrlr" reals, "mmrli" integers,
// "mmrlch" characters.
bool limit(std::string_view key, int32_t& value, std::string_view routine, Status& st) {
  QXBNF1(key, value, st);
  return !trace_failed(st, routine);
}

bool rewind(const WorkFileRecord& file, std::string_view routine, Status& st) {
  QXREW(file.unit, st);
  return !trace_failed(st, routine);
}

// Whether a group is read back from its work file, rewound for the read.
// A work file written to nothing since it was opened holds no group yet:
// nothing is read and the group's count stays as it is.  False also on a
// failed rewind (with the routine's trace).
bool ready_to_read(const WorkFileRecord& file, std::string_view routine, Status& st) {
  if (!file.on || !file.written) return false;
  return rewind(file, routine, st);
}

// Frees a group, allocates it anew for `used` entries (at least one) and,
// with read_back, reads it back from its work file.
void reallocate_group(void (*free)(Status&), void (*allocate)(int64_t, Status&), int32_t used,
                      bool read_back, void (*read_group)(Status&), std::string_view routine,
                      Status& st) {
  free(st);
  // The size was passed by value before the free, so nothing the free does to the stored count can
  // change it. A count of 0 still gives one entry.
  allocate(std::max(used, 1), st);
  if (trace_failed(st, routine)) return;
  if (read_back) {
    read_group(st);
    trace_failed(st, routine);
  }
}

// Chunk writers and readers over whole arrays, with the routine's trace.
bool write(const WorkFileRecord& f, std::span<const float> a, int32_t count, int32_t lim,
           std::string_view routine, Status& st) {
  // Writes entries 1 to count, not the whole array; the array may be longer than the part in use.
  WR1R1(f.unit, dim_of(a.size()), a, 1, count, lim, st);
  return !trace_failed(st, routine);
}
bool write(const WorkFileRecord& f, std::span<const int32_t> a, int32_t count, int32_t lim,
           std::string_view routine, Status& st) {
  WR1I1(f.unit, dim_of(a.size()), a, 1, count, lim, st);
  return !trace_failed(st, routine);
}
bool write_chars(const WorkFileRecord& f, std::span<const char> a, int32_t count, int32_t lim,
                 std::string_view routine, Status& st) {
  // The characters are passed as a text array of width 1, so count and limit are in single
  // characters.
  WR1C1(f.unit, dim_of(a.size()), TextArrayView(a.data(), a.size(), 1), 1, count, lim, st);
  return !trace_failed(st, routine);
}
bool read(const WorkFileRecord& f, std::span<float> a, int32_t& count, std::string_view routine,
          Status& st) {
  // count is an output: the number of values found on the file. Callers either keep it as the
  // group's count or compare it through expect_count.
  RD1R1(f.unit, dim_of(a.size()), a, 1, count, st);
  return !trace_failed(st, routine);
}
bool read(const WorkFileRecord& f, std::span<int32_t> a, int32_t& count,
          std::string_view routine, Status& st) {
  RD1I1(f.unit, dim_of(a.size()), a, 1, count, st);
  return !trace_failed(st, routine);
}
bool read_chars(const WorkFileRecord& f, std::span<char> a, int32_t& count,
                std::string_view routine, Status& st) {
  RD1C1(f.unit, dim_of(a.size()), TextArraySpan(a.data(), a.size(), 1), 1, count, st);
  return !trace_failed(st, routine);
}

// A count read back must be the one expected.
bool expect_count(int32_t read, int32_t expected, std::string_view problem,
                  std::string_view routine, Status& st) {
  if (read == expected) return true;
  fail_internal(problem, routine, st);
  return false;
}

// Methods that keep the last solutions of each step.
bool keeps_last_solutions(std::string_view method) {
  // Any other method gives false, and its SOL1 work file then holds FULSOL and CPMSOL alone.
  const std::string_view m = sig(method);
  return m == "gragg" || m == "midpt";
}

// NSUBTO = 2 gives 3 columns; zero or a negative value gives 1, so loops over the columns run at
// least once. The result is 64-bit so that the offsets and sizes built from it are too.
int64_t subtotal_columns() { return int64_t{std::max(zxinc5().NSUBTO, 0)} + 1; }

// Slice (s, m) of MSTSOL, 1-based, with the group's dimension as its length.
std::span<float> mstsol_slice(int64_t s, int64_t m) {
  MultiStepSolutions& g = zxinc5();
  const int64_t n = g.DimMSTSOL;
  // s runs fastest in memory. With n = 100, three columns, s = 2 and m = 3 the slice starts at 100
  // * (1 + 3 * 2) = 700. Nothing is checked here: s and m must be in range and MSTSOL must be
  // allocated for n.
  const int64_t at = n * ((s - 1) + subtotal_columns() * (m - 1));
  return std::span<float>(g.MSTSOL).subspan(static_cast<std::size_t>(at),
                                            static_cast<std::size_t>(n));
}

// Column s of LSTSOL, counted from 1. With DimLSTSOL = 50, column 3 covers offsets 100 to 149. The
// caller must keep s within subtotal_columns().
std::span<float> lstsol_column(int64_t s) {
  LastSolutions& g = zxinc5();
  const int64_t n = g.DimLSTSOL;
  return std::span<float>(g.LSTSOL).subspan(static_cast<std::size_t>(n * (s - 1)),
                                            static_cast<std::size_t>(n));
}

// The first values of MSTSOL written through the message array writer.
void dump_mstsol(std::string_view routine, Status& st) {
  const ZXINC5& z = zxinc5();
  const int64_t wanted = int64_t{std::max(z.MBNCOL, 0)} * std::max(z.NMSTSL, 0) *
                         subtotal_columns();
  // The stored counts can call for more than is in memory, for instance after KVWDMSTSOL has
  // reallocated MSTSOL for length 1, so the number is cut to what the array holds.
  const int64_t count = std::min<int64_t>(wanted, static_cast<int64_t>(z.MSTSOL.size()));
  QXTOAR('t', 0, dim_of(static_cast<std::size_t>(count)), z.MSTSOL, st);
  trace_failed(st, routine);
}

}  // namespace

// ---------------------------------------------------------------- FGA

void ZXINC5_KVWFGA(Status& st) {
  WorkFileRecord& f = kvmemwf().FGA;
  // With the work file off nothing is written and the group simply stays in memory.
  if (!f.on) return;
  int32_t lim = 0;
  if (!limit("mmrlch", lim, "KVWFGA", st) || !rewind(f, "KVWFGA", st)) return;
  const ColumnTexts& g = zxinc5();
  WR1C1(f.unit, dim_of(g.VNFGA.size()), g.VNFGA, 1, zxinc5().DIMFGAUSE, lim, st);
  if (trace_failed(st, "KVWFGA")) return;
  // Set only once the whole group is out; until then ready_to_read refuses the file.
  f.written = true;
}

void ZXINC5_KVRFGA(Status& st) {
  WorkFileRecord& f = kvmemwf().FGA;
  if (!ready_to_read(f, "KVRFGA", st)) return;
  ColumnTexts& g = zxinc5();
  // Read into a local first, so that a failed read leaves DIMFGAUSE as it was.
  int32_t count = 0;
  RD1C1(f.unit, dim_of(g.VNFGA.size()),
        TextArraySpan(g.VNFGA.data(), g.VNFGA.size(), g.VNFGA.width()), 1, count, st);
  if (trace_failed(st, "KVRFGA")) return;
  zxinc5().DIMFGAUSE = count;
}

// The values in memory do not survive this call, whether or not the work file is on. Whatever is
// still needed must have gone out through KVWFGA before.
void ZXINC5_KVARFGA(bool read_back, Status& st) {
  reallocate_group(ZXINC5_DALFGA, ZXINC5_ALLFGA, zxinc5().DIMFGAUSE, read_back, ZXINC5_KVRFGA,
                   "KVARFGA", st);
}

// ---------------------------------------------------------------- MV

void ZXINC5_KVWMVK(Status& st) {
  WorkFileRecord& f = kvmemwf().MV;
  if (!f.on) return;
  int32_t lr = 0, li = 0, lc = 0;
  // Reals, integers and characters each have their own record limit. All three are fetched before
  // the rewind, so a failed lookup does not move the file.
  if (!limit("mmrlr", lr, "KVWMVK", st) || !limit("mmrli", li, "KVWMVK", st) ||
      !limit("mmrlch", lc, "KVWMVK", st) || !rewind(f, "KVWMVK", st))
    return;
  const ConvergenceStatistics& g = zxinc5();
  const int32_t n = zxinc5().DIMMVUSE;
  // The order of these writes is the file's layout: four real arrays, then MVSINT, then MVXTPC.
  // KVRMVK must read them in the same order.
  for (const StoreArray<float>* a : {&g.MVMAXP, &g.MVMAXC, &g.MVMEAP, &g.MVMEAC})
    if (!write(f, *a, n, lr, "KVWMVK", st)) return;
  if (!write(f, g.MVSINT, n, li, "KVWMVK", st)) return;
  if (!write_chars(f, g.MVXTPC, n, lc, "KVWMVK", st)) return;
  f.written = true;
}

void ZXINC5_KVRMVK(Status& st) {
  WorkFileRecord& f = kvmemwf().MV;
  if (!ready_to_read(f, "KVRMVK", st)) return;
  ConvergenceStatistics& g = zxinc5();
  // A reference, so each read stores its count straight into DIMMVUSE and the last one read
  // stands.
  int32_t& n = zxinc5().DIMMVUSE;
  for (StoreArray<float>* a : {&g.MVMAXP, &g.MVMAXC, &g.MVMEAP, &g.MVMEAC})
    if (!read(f, *a, n, "KVRMVK", st)) return;
  if (!read(f, g.MVSINT, n, "KVRMVK", st)) return;
  read_chars(f, g.MVXTPC, n, "KVRMVK", st);
}

// A failed write returns with the group still in memory. With the work file off, KVWMVK writes
// nothing and the group is freed all the same.
void ZXINC5_KVWDMV(Status& st) {
  ZXINC5_KVWMVK(st);
  if (trace_failed(st, "KVWDMV")) return;
  ZXINC5_DALLMV(st);
}

// As with KVARFGA, the old values are gone after this call unless they are read back from the
// file.
void ZXINC5_KVARMV(bool read_back, Status& st) {
  reallocate_group(ZXINC5_DALLMV, ZXINC5_ALLMV, zxinc5().DIMMVUSE, read_back, ZXINC5_KVRMVK,
                   "KVARMV", st);
}

// ---------------------------------------------------------------- SOL1

void ZXINC5_KVWDSOL1(int32_t count, std::string_view method, Status& st) {
  KVMEMWF& w = kvmemwf();
  WorkFileRecord& f = w.SOL1;
  if (f.on) {
    // Remembered beyond the call: the reallocation at the end depends on it, and with the work
    // file off it keeps the value set by an earlier call.
    w.sol1_kept_lstsol = keeps_last_solutions(method);
    int32_t lr = 0;
    if (!limit("mmrlr", lr, "KVWDSOL1", st) || !rewind(f, "KVWDSOL1", st)) return;
    const CalculationSolution& g = zxinc5();
    if (!write(f, g.FULSOL, count, lr, "KVWDSOL1", st)) return;
    if (!write(f, g.CPMSOL, count, lr, "KVWDSOL1", st)) return;
    // Each column follows as its own set of records, after FULSOL and CPMSOL. KVARSOL1 repeats
    // this loop, so NSUBTO must be the same at both times.
    if (w.sol1_kept_lstsol)
      for (int64_t s = 1; s <= subtotal_columns(); ++s)
        if (!write(f, lstsol_column(s), count, lr, "KVWDSOL1", st)) return;
    f.written = true;
  }
  // Outside the work file test, so the group is freed even when nothing was written.
  ZXINC5_DALL_SOL1(st);
  if (w.sol1_kept_lstsol) {
    ZXINC5_DALL_LSTSOL(st);
    // LSTSOL is brought down to length 1 rather than left without storage.
    ZXINC5_ALL_LSTSOL(1, st);
    trace_failed(st, "KVWDSOL1");
  }
}

// Allocates the group at the full length MBNCOL and, on request, refills it. The method must be of
// the same kind as in the KVWDSOL1 call that wrote the file, since it decides whether LSTSOL
// columns are expected after CPMSOL. With the work file off it changes nothing.
void ZXINC5_KVARSOL1(bool read_back, int32_t& count, std::string_view method, Status& st) {
  KVMEMWF& w = kvmemwf();
  WorkFileRecord& f = w.SOL1;
  if (!f.on) return;
  const bool last = keeps_last_solutions(method);
  w.sol1_kept_lstsol = last;
  const int32_t n = zxinc5().MBNCOL;
  ZXINC5_DALL_SOL1(st);
  ZXINC5_ALL_SOL1(n, st);
  if (trace_failed(st, "KVARSOL1")) return;
  if (last) {
    ZXINC5_DALL_LSTSOL(st);
    ZXINC5_ALL_LSTSOL(n, st);
    if (trace_failed(st, "KVARSOL1")) return;
  }
  if (!read_back) return;
  // The written mark is not consulted here, so read_back should be asked for only after KVWDSOL1
  // has written the group.
  if (!rewind(f, "KVARSOL1", st)) return;
  CalculationSolution& g = zxinc5();
  if (!read(f, g.FULSOL, count, "KVARSOL1", st)) return;
  if (!read(f, g.CPMSOL, count, "KVARSOL1", st)) return;
  if (last)
    for (int64_t s = 1; s <= subtotal_columns(); ++s)
      if (!read(f, lstsol_column(s), count, "KVARSOL1", st)) return;
}

// ---------------------------------------------------------------- MSTSOL

void ZXINC5_KVWDMSTSOL(int32_t count, bool dump, Status& st) {
  // The dump comes first because MSTSOL is cut down at the end of this routine. It is made even
  // when the work file is off.
  if (dump) {
    dump_mstsol("KVWDMSTSOL", st);
    if (st.failed()) return;
  }
  WorkFileRecord& f = kvmemwf().MSTSOL;
  if (!f.on) return;
  int32_t lr = 0;
  if (!limit("mmrlr", lr, "KVWDMSTSOL", st) || !rewind(f, "KVWDMSTSOL", st)) return;
  const int64_t columns = subtotal_columns();
  const int64_t calculations = std::max(zxinc5().NMSTSL, 0);
  // On the file m runs fastest, the reverse of the order in memory: two columns and three
  // calculations go out as (1,1), (1,2), (1,3), (2,1), (2,2), (2,3). KVARMSTSOL and READPARTMSTSOL
  // count on this order.
  for (int64_t s = 1; s <= columns; ++s)
    for (int64_t m = 1; m <= calculations; ++m)
      if (!write(f, mstsol_slice(s, m), count, lr, "KVWDMSTSOL", st)) return;
  f.written = true;
  ZXINC5_DALL_MSTSOL(st);
  // From here on MSTSOL has length 1 only; KVARMSTSOL must restore it before slices of full length
  // are used in memory.
  ZXINC5_ALL_MSTSOL(1, st);
  trace_failed(st, "KVWDMSTSOL");
}

void ZXINC5_KVARMSTSOL(bool read_back, int32_t& count, bool dump, Status& st) {
  WorkFileRecord& f = kvmemwf().MSTSOL;
  if (f.on) {
    ZXINC5_DALL_MSTSOL(st);
    // Must come before the reads, because mstsol_slice takes its offsets and lengths from the
    // dimension of the group as allocated.
    ZXINC5_ALL_MSTSOL(zxinc5().MBNCOL, st);
    if (trace_failed(st, "KVARMSTSOL")) return;
    if (read_back) {
      if (!rewind(f, "KVARMSTSOL", st)) return;
      const int64_t columns = subtotal_columns();
      const int64_t calculations = std::max(zxinc5().NMSTSL, 0);
      for (int64_t s = 1; s <= columns; ++s)
        for (int64_t m = 1; m <= calculations; ++m)
          if (!read(f, mstsol_slice(s, m), count, "KVARMSTSOL", st)) return;
    }
  }
  // Comes last so that it shows the restored values; with the work file off it shows what is in
  // memory.
  if (dump) dump_mstsol("KVARMSTSOL", st);
}

// Fetches one slice into w without bringing the whole group back into memory. With the work file
// on it reads from there, otherwise it copies from MSTSOL.
void ZXINC5_READPARTMSTSOL(int32_t s, int32_t m, std::span<float> w, Status& st) {
  ZXINC5& z = zxinc5();
  if (static_cast<int64_t>(w.size()) < z.MBNCOL) {
    fail_internal("E-DimWorkArray is too small", "ReadPartMSTSOL", st);
    return;
  }
  if (m < 1 || m > z.NMSTSL || s < 1 || s > subtotal_columns()) {
    fail_internal("E-ThisSubto or ThisMSTSL out of expected range", "ReadPartMSTSOL", st);
    return;
  }
  WorkFileRecord& f = kvmemwf().MSTSOL;
  if (f.on) {
    if (!rewind(f, "ReadPartMSTSOL", st)) return;
    // The file can only be read from the front, so each slice before the wanted one is read into w
    // and overwritten by the next. With NMSTSL = 4, s = 2 and m = 3 the seventh read is the one
    // that stays.
    for (int64_t ss = 1; ss <= subtotal_columns(); ++ss) {
      for (int64_t mm = 1; mm <= z.NMSTSL; ++mm) {
        if (!read(f, w, z.MBNCOL, "ReadPartMSTSOL", st)) return;
        if (ss == s && mm == m) return;
      }
    }
    return;
  }
  // The slice in memory; MSTSOL must hold the solution length in use.
  const int64_t n = std::max(z.MBNCOL, 0);
  // The first test keeps the copy inside one slice, the second makes sure that storage for every
  // slice is there before mstsol_slice forms its span.
  if (z.DimMSTSOL < n ||
      static_cast<int64_t>(z.MSTSOL.size()) < z.DimMSTSOL * subtotal_columns() * z.NMSTSL) {
    fail_internal("E-MSTSOL shorter than the solution length", "ReadPartMSTSOL", st);
    return;
  }
  const std::span<const float> slice = mstsol_slice(s, m);
  std::copy_n(slice.begin(), n, w.begin());
}

// ---------------------------------------------------------------- SIMWK

void ZXINC5_KVWDSIMWK(int32_t columns, bool write_out, Status& st) {
  // Writes and frees in turn, group by group, so each group's memory is released as soon as it is
  // on the file. Each write must stay ahead of the step that frees its arrays. Without write_out
  // the arrays are freed just the same and the file is not touched.
  WorkFileRecord& f = kvmemwf().SIMWK;
  if (!f.on) return;
  ZXINC5& z = zxinc5();
  int32_t lr = 0, li = 0, lc = 0;
  if (write_out) {
    if (!limit("mmrlr", lr, "KVWDSIMWK", st) || !limit("mmrli", li, "KVWDSIMWK", st) ||
        !limit("mmrlch", lc, "KVWDSIMWK", st) || !rewind(f, "KVWDSIMWK", st))
      return;
    // KVARSIMWK makes the same test to know whether level records are there, so TLVAL must not
    // change between the two calls.
    if (z.TLVAL > 0)
      for (const StoreArray<float>* a : {&z.PRELEV, &z.PSTLEV, &z.PRELVI, &z.PSTLVI})
        if (!write(f, *a, z.TLVAL, lr, "KVWDSIMWK", st)) return;
  }
  ZXINC5_ALLLVA(1, false, st);
  if (trace_failed(st, "KVWDSIMWK")) return;
  if (write_out) {
    if (!write(f, z.ENDSOL, z.MBNCOL, lr, "KVWDSIMWK", st)) return;
    if (!write(f, z.PNDSOL, z.MBNCOL, lr, "KVWDSIMWK", st)) return;
  }
  free_group<EndOfStepSolution>(z);
  if (write_out) {
    if (!write(f, z.LHSMAP, columns, li, "KVWDSIMWK", st)) return;
    if (!write(f, z.CPFSOL, columns, lr, "KVWDSIMWK", st)) return;
    if (!write_chars(f, z.CPXNAP, columns, lc, "KVWDSIMWK", st)) return;
    if (!write_chars(f, z.CPSHAP, columns, lc, "KVWDSIMWK", st)) return;
    f.written = true;
  }
  // COLPTR and SHENV stay.
  for (StoreArray<char>* a : {&z.ENV, &z.BGSET1, &z.SBSET1, &z.CPXNAP, &z.CPSHAP}) free_array(*a);
  for (StoreArray<float>* a : {&z.XSHOCK, &z.XSHOC2, &z.XSHOC3, &z.CPFSOL}) free_array(*a);
  free_array(z.LHSMAP);
}

// Rebuilds what KVWDSIMWK released, reading in the order it wrote: levels, ENDSOL and PNDSOL, then
// LHSMAP, CPFSOL, CPXNAP and CPSHAP. It needs an earlier call with write_out and the same columns,
// and each count read is compared with the one expected.
void ZXINC5_KVARSIMWK(int32_t columns, Status& st) {
  WorkFileRecord& f = kvmemwf().SIMWK;
  if (!f.on) return;
  ZXINC5& z = zxinc5();
  if (!rewind(f, "KVARSIMWK", st)) return;
  // At least one entry is allocated even when there are no levels to read.
  ZXINC5_ALLLVA(std::max(z.TLVAL, 1), false, st);
  if (trace_failed(st, "KVARSIMWK")) return;
  int32_t count = 0;
  if (z.TLVAL > 0) {
    for (StoreArray<float>* a : {&z.PRELEV, &z.PSTLEV, &z.PRELVI, &z.PSTLVI}) {
      if (!read(f, *a, count, "KVARSIMWK", st)) return;
      if (!expect_count(count, z.TLVAL, "E-NHERE,TLVAL problem", "KVARSIMWK", st)) return;
    }
  }
  free_group<EndOfStepSolution>(z);
  ZXINC5_ALLBNC(z.MBNCOL, st);
  if (trace_failed(st, "KVARSIMWK")) return;
  for (StoreArray<float>* a : {&z.ENDSOL, &z.PNDSOL}) {
    if (!read(f, *a, count, "KVARSIMWK", st)) return;
    if (!expect_count(count, z.MBNCOL, "E-NHERE,TBCOL problem", "KVARSIMWK", st)) return;
  }
  // The arrays get the full dimension DimMNC, while only the first columns entries are filled from
  // the file; the rest keep the blank or zero they start with.
  const int64_t n = z.DimMNC;
  const bool made = allocate_or_report("KVARSIMWK", st, [&] {
    for (StoreArray<char>* a : {&z.ENV, &z.BGSET1, &z.SBSET1, &z.CPXNAP, &z.CPSHAP})
      make_array(*a, n, ' ');
    for (StoreArray<float>* a : {&z.XSHOCK, &z.XSHOC2, &z.XSHOC3, &z.CPFSOL})
      make_array(*a, n, 0.0f);
    make_array(z.LHSMAP, n, 0);
  });
  if (!made) return;
  if (!read(f, z.LHSMAP, count, "KVARSIMWK", st) ||
      !expect_count(count, columns, "E-NHERE,TOTCOL problem", "KVARSIMWK", st))
    return;
  if (!read(f, z.CPFSOL, count, "KVARSIMWK", st) ||
      !expect_count(count, columns, "E-NHERE,TOTCOL problem", "KVARSIMWK", st))
    return;
  if (!read_chars(f, z.CPXNAP, count, "KVARSIMWK", st) ||
      !expect_count(count, columns, "E-NHERE,TOTCOL problem", "KVARSIMWK", st))
    return;
  if (!read_chars(f, z.CPSHAP, count, "KVARSIMWK", st)) return;
  expect_count(count, columns, "E-NHERE,TOTCOL problem", "KVARSIMWK", st);
}

}  // namespace morvick
