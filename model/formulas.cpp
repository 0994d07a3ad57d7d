#include "model/formulas.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "datafiles/skip_arrays.h"
#include "formulas/arithmetic_error_record.h"
#include "formulas/zero_division_report.h"
#include "model/formula_kernels.h"
#include "runenv/allocation.h"
#include "runenv/arithmetic.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/positions.h"

namespace morvick {

namespace {

using formula_kernels::Divisions;
using formula_kernels::ShareSizes;
using formula_kernels::TradeSizes;

// The loops are the pure kernels of model/formula_kernels.h; around them
// each routine keeps the protocol below.

// The compile-time texts of one formula.
struct Formula {
  std::string_view routine;  // "S00001"
  std::string_view name;     // the coefficient's name
  int32_t line;              // in the WEP file
  int32_t IG;                // statement number
};

std::string quoted(std::string_view name) {
  // Appended piece by piece: "\"" + std::string(name) draws a false
  // -Wrestrict warning from g++ 12 at -O3.
  std::string q = "\"";
  q += name;
  q += '"';
  return q;
}
std::string where_text(const Formula& fm) { return "at line " + std::to_string(fm.line) + " in the WEP file"; }

int32_t size_of(const FormulaCall& f, int32_t set) {
  const bool held = set >= 1 && static_cast<std::size_t>(set) <= f.sets.sizes.size();
  return held ? f.sets.size(set) : -1;
}

// The array's extents are the sizes of its sets now.
template <class T>
bool fits(const FormulaCall& f, const View7<T>& v, std::initializer_list<int32_t> sets) {
  if (!v.associated() || v.rank() != static_cast<int>(sets.size())) return false;
  int k = 1;
  for (int32_t s : sets)
    if (v.extent(k++) != size_of(f, s)) return false;
  return true;
}

// The context of an error report and the arithmetic check before the
// formula.
// False (with the trace) on failure, or when extents_ok is false.
bool enter(const Formula& fm, bool extents_ok, Status& st) {
  if (!extents_ok) {
    fail_internal("E-Coefficient extents differ from set sizes", fm.routine, st);
    return false;
  }
  ARITHERROR& a = aritherror();
  fassign(a.CurrentAction, "formula for coefficient " + quoted(fm.name));
  fassign(a.CurrentAction2, where_text(fm));
  a.CurrentIGNO = fm.IG;
  fassign(a.currentIGTP, "fm");
  QXAPRW(" before calculating formula for coefficient " + quoted(fm.name), where_text(fm), st);
  return !trace_failed(st, fm.routine);
}

// The end of a formula with an error: the record of the first error, the
// report (which leaves a fatal status) and the trace.
struct ActiveIndex {
  std::string_view name;
  int32_t set;
};
void report_division(const Formula& fm, const FormulaCall& f, const Divisions& d,
                     std::initializer_list<ActiveIndex> indices, Status& st) {
  ARITHERROR& a = aritherror();
  a.NumActiveInd = static_cast<int32_t>(indices.size());
  std::size_t k = 0;
  for (const ActiveIndex& ix : indices) {
    a.ErrorIndVal[k] = d.at[k];
    a.ErrorIndSetNo[k] = ix.set;
    a.ErrorIndName.assign(k, ix.name);
    ++k;
  }
  a.ErrorRVal1 = d.numerator;
  a.ErrorRVal2 = d.denominator;
  a.ErrorDivNo = 1;
  // The report reads the formula's stored records from AXSUN; tests put a
  // double in its hook.
  const int32_t IER = 4;
  arithmetic_report_services().formula_report(IER, f.AXSUN, st);
  PERET(fm.routine);
}

// Past the formula's stored token records (one stored array).
void skip_records(const Formula& fm, const FormulaCall& f, Status& st) {
  std::string work(4, ' ');
  SKARB(f.AXSUN, 1, "    ", work, st);
  trace_failed(st, fm.routine);
}

// The end of a formula without error: the report of divisions of zero by
// zero, the arithmetic check after the formula, its stored records
// skipped.
void leave(const Formula& fm, const FormulaCall& f, const Divisions* d, float zero_default,
           float nonzero_default, Status& st) {
  if (d != nullptr && f.report) {
    const auto count = sat32(d->zero_by_zero);
    KREDZ(count, zero_default, 0, nonzero_default, "fm", st);
    if (trace_failed(st, fm.routine)) return;
  }
  QXAPRW2(1, f.AXSUN, 0, 0, " while calculating formula for coefficient " + quoted(fm.name),
          where_text(fm), st);
  if (trace_failed(st, fm.routine)) return;
  skip_records(fm, f, st);
}

// The positions in set 2 of the elements of subset ssno (the small set
// has np elements), read from the maps of the formula's view: false, with
// the internal error, when the map lies outside the maps or names an
// element outside set 2.
bool superset_positions(const Formula& fm, const FormulaCall& f, int32_t ssno, int64_t np,
                        int64_t n2, const int32_t*& map, Status& st) {
  const std::span<const int32_t> maps = f.sets.maps;
  const int64_t start = f.sets.map_start(ssno);
  bool ok = np == 0 || (start >= 1 && start - 1 + np <= static_cast<int64_t>(maps.size()));
  for (int64_t p = 0; ok && p < np; ++p) {
    const int32_t entry = maps[static_cast<std::size_t>(start - 1 + p)];
    ok = entry >= 1 && entry <= n2;
  }
  if (!ok) {
    fail_internal("E-Subset map entry out of range", fm.routine, st);
    return false;
  }
  map = np == 0 ? nullptr : maps.data() + (start - 1);
  return true;
}

constexpr Formula kS00001{"S00001", "EXPTS", 106, 31};
constexpr Formula kS00002{"S00002", "IMPTS", 113, 33};
constexpr Formula kS00003{"S00003", "CVIWS", 119, 35};
constexpr Formula kS00004{"S00004", "ATAU", 130, 37};
constexpr Formula kS00005{"S00005", "AEXPDB07", 140, 39};
constexpr Formula kS00006{"S00006", "AEXPDB12", 146, 41};
constexpr Formula kS00007{"S00007", "AIMPDB07", 153, 43};
constexpr Formula kS00008{"S00008", "AIMPDB12", 159, 45};

// The formula's loops, run by `kernel`: false, with the report of memory run
// out and the trace, when the kernel's work arrays cannot be had.
template <class Kernel>
bool computed(const Formula& fm, Status& st, Kernel&& kernel) {
  try {
    kernel();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  report_no_memory(fm.routine, st);
  return false;
}

// S00001 and S00002.
void flow_totals(const Formula& fm, bool by_source, const FormulaCall& f, const RealArray& c3,
                 const RealArray& out, Status& st) {
  if (!enter(fm, fits(f, c3, {6, 5, 5}) && fits(f, out, {5}), st)) return;
  if (f.DOIG != 'n') {
    const int64_t n6 = size_of(f, 6);
    const int64_t n5 = size_of(f, 5);
    if (!computed(fm, st,
                  [&] { formula_kernels::flow_sums(c3.data(), n6, n5, by_source, out.data()); }))
      return;
    leave(fm, f, nullptr, 0.0f, 0.0f, st);
    return;
  }
  skip_records(fm, f, st);
}

// S00005 to S00008: p over set `small` (subset ssno of set 2).
void shares(const Formula& fm, int32_t small, int32_t ssno, const FormulaCall& f,
            const IntegerArray& c2, const RealArray& share, const RealArray& flows,
            const RealArray& out, float zero_default, float nonzero_default, Status& st) {
  if (!enter(fm,
             fits(f, c2, {5}) && fits(f, share, {5, 2}) && fits(f, flows, {5}) &&
                 fits(f, out, {7, small}),
             st))
    return;
  if (f.DOIG == 'n') return skip_records(fm, f, st);
  const ShareSizes z{size_of(f, 5), size_of(f, 7), size_of(f, small), size_of(f, 2)};
  const int32_t* map = nullptr;
  if (!superset_positions(fm, f, ssno, z.np, z.n2, map, st)) return;
  Divisions d;
  if (!computed(fm, st, [&] {
        formula_kernels::destination_shares(c2.data(), share.data(), flows.data(), map, z,
                                            zero_default, out.data(), d);
      }))
    return;
  if (d.error)
    return report_division(fm, f, d, {{"a", 7}, {"p", small}, {"i", 5}}, st);
  leave(fm, f, &d, zero_default, nonzero_default, st);
}

}  // namespace

void S00001(const FormulaCall& f, const RealArray& C00003, const RealArray& C00007,
            Status& ERRMES) {
  flow_totals(kS00001, false, f, C00003, C00007, ERRMES);
}

void S00002(const FormulaCall& f, const RealArray& C00003, const RealArray& C00008,
            Status& ERRMES) {
  flow_totals(kS00002, true, f, C00003, C00008, ERRMES);
}

void S00003(const FormulaCall& f, const IntegerArray& C00001, const IntegerArray& C00002,
            const RealArray& C00003, const RealArray& C00009, Status& ERRMES) {
  if (!enter(kS00003,
             fits(f, C00001, {6}) && fits(f, C00002, {5}) && fits(f, C00003, {6, 5, 5}) &&
                 fits(f, C00009, {8, 7, 7}),
             ERRMES))
    return;
  if (f.DOIG == 'n') return skip_records(kS00003, f, ERRMES);
  const TradeSizes z{1, size_of(f, 5), size_of(f, 6), size_of(f, 7), size_of(f, 8)};
  if (!computed(kS00003, ERRMES, [&] {
        formula_kernels::regional_sums(C00001.data(), C00002.data(), C00003.data(), z,
                                       C00009.data());
      }))
    return;
  leave(kS00003, f, nullptr, 0.0f, 0.0f, ERRMES);
}

void S00004(const FormulaCall& f, const IntegerArray& C00001, const IntegerArray& C00002,
            const RealArray& C00003, const RealArray& C00004, const RealArray& C00009,
            const RealArray& C00010, float zero_default, float nonzero_default, Status& ERRMES) {
  if (!enter(kS00004,
             fits(f, C00001, {6}) && fits(f, C00002, {5}) && fits(f, C00003, {6, 5, 5}) &&
                 fits(f, C00004, {1, 6, 5, 5}) && fits(f, C00009, {8, 7, 7}) &&
                 fits(f, C00010, {1, 8, 7, 7}),
             ERRMES))
    return;
  if (f.DOIG == 'n') return skip_records(kS00004, f, ERRMES);
  const TradeSizes z{size_of(f, 1), size_of(f, 5), size_of(f, 6), size_of(f, 7), size_of(f, 8)};
  Divisions d;
  if (!computed(kS00004, ERRMES, [&] {
        formula_kernels::regional_shares(C00001.data(), C00002.data(), C00003.data(),
                                         C00004.data(), C00009.data(), z, zero_default,
                                         C00010.data(), d);
      }))
    return;
  if (d.error)
    return report_division(kS00004, f, d, {{"t", 1}, {"c", 8}, {"q", 7}, {"n", 7}}, ERRMES);
  leave(kS00004, f, &d, zero_default, nonzero_default, ERRMES);
}

void S00005(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00005,
            const RealArray& C00007, const RealArray& C00011, float zero_default,
            float nonzero_default, Status& ERRMES) {
  shares(kS00005, 4, 2, f, C00002, C00005, C00007, C00011, zero_default, nonzero_default, ERRMES);
}

void S00006(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00006,
            const RealArray& C00007, const RealArray& C00012, float zero_default,
            float nonzero_default, Status& ERRMES) {
  shares(kS00006, 4, 2, f, C00002, C00006, C00007, C00012, zero_default, nonzero_default, ERRMES);
}

void S00007(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00005,
            const RealArray& C00008, const RealArray& C00013, float zero_default,
            float nonzero_default, Status& ERRMES) {
  shares(kS00007, 3, 1, f, C00002, C00005, C00008, C00013, zero_default, nonzero_default, ERRMES);
}

void S00008(const FormulaCall& f, const IntegerArray& C00002, const RealArray& C00006,
            const RealArray& C00008, const RealArray& C00014, float zero_default,
            float nonzero_default, Status& ERRMES) {
  shares(kS00008, 3, 1, f, C00002, C00006, C00008, C00014, zero_default, nonzero_default, ERRMES);
}

}  // namespace morvick
