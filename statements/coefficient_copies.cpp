/*
 * Moves the values of one coefficient or variable out of the model into a flat vector (KVCUVTV) or
 * from a vector back into the model (KV1DATCV); the SS entries call these two with fixed
 * arguments. On the way out, the global tables give the object's arguments and set sizes, one of
 * two helpers finds the source values as a span, and a library routine copies them. On the way in,
 * the shape comes from the storage view itself, not from the set tables. Both directions test the
 * object number before indexing a table with it, and report failures through st. The tables must
 * be filled before any of these calls.
 */
#include "statements/coefficient_copies.h"

#include <algorithm>
#include <string>

#include "datafiles/real_writer.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"
#include "statements/model_storage.h"
#include "tables/components.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {
namespace {

// The room report of a copy into a vector, before anything moves.
void no_room(int64_t dim, int64_t first, int64_t size, std::string_view me, Status& st) {
  // The figures are printed first and the failure is raised last. If a message itself fails, the
  // function returns with that failure and does not add its own.
  QXTO2I(R"(DimOutArray=%i and)", R"( OutArrayStartPos=%i)", sat32(dim), sat32(first), st);
  if (trace_failed(st, me)) return;
  QXTO1(R"( So not enough room for array of size %i.)", "", sat32(size), st);
  if (trace_failed(st, me)) return;
  fail_internal("E-DimOutArray is too small", me, st);
}

// The argument sets of an object: its number of arguments and, per
// argument, the set.
struct Arguments {
  // At most 7, so that it can index the seven-position arrays; a set entry stays 0 where no set is
  // known.
  int32_t n = 0;
  Extents7 sets{0, 0, 0, 0, 0, 0, 0};
};

// The sets of all objects stand one after another in a shared list, and each object has a 1-based
// start in it. With start 5 and two arguments, positions 5 and 6 are read, which are indices 4 and
// 5. A position outside the list gives set 0, which counts_of takes as a set of size 0.
Arguments arguments_of(bool coefficient, int32_t number) {
  const ZXINC1& z = zxinc1();
  Arguments a;
  const std::size_t o = static_cast<std::size_t>(number - 1);
  a.n = std::clamp(coefficient ? z.CSNIND[o] : z.VCNIND[o], 0, 7);
  for (int32_t k = 0; k < a.n; ++k) {
    const int64_t at = (coefficient ? z.CSSTNP[o] : z.VCSTNP[o]) + k;
    const std::vector<int32_t>& list = coefficient ? z.CSSTN : z.VCSTN;
    a.sets[static_cast<std::size_t>(k)] =
        at >= 1 && at <= static_cast<int64_t>(list.size()) ? list[static_cast<std::size_t>(at - 1)] : 0;
  }
  return a;
}

// Counts (set sizes) and extents (at least 1) of the seven positions.
void counts_of(const Arguments& a, Extents7& count, Extents7& extent, int64_t& values) {
  // Count and extent differ only for an empty set: sizes 3 and 0 give counts 3, 0, extents 3, 1
  // and values 0. The unused positions stay 1, so an object without arguments has one value.
  const ZXINC5& s = zxinc5();
  count = kUnitExtents;
  extent = kUnitExtents;
  values = 1;
  for (int32_t k = 0; k < a.n; ++k) {
    const int32_t set = a.sets[static_cast<std::size_t>(k)];
    const int32_t size =
        set >= 1 && set <= static_cast<int32_t>(s.SSZ.size()) ? std::max(s.SSZ[static_cast<std::size_t>(set - 1)], 0) : 0;
    count[static_cast<std::size_t>(k)] = size;
    extent[static_cast<std::size_t>(k)] = std::max(size, 1);
    values *= size;
  }
}

// The product is formed in 64 bits because extents that each fit 32 bits can exceed them together:
// 70000 by 70000 is 4,900,000,000.
int64_t product(const Extents7& e) {
  int64_t p = 1;
  for (const int32_t x : e) p *= x;
  return p;
}

// The values of an object as they are copied: from its own storage view
// or from a flat memory, with the seven extents.
struct ObjectValues {
  // Only the span that matches the object's type is meant to be read. Neither owns its values;
  // they point into the model's memory.
  std::span<const float> reals;
  std::span<const int32_t> integers;
};

// The source in the model's own storage: the view of the object's rank
// (of the updated values, the variable, or the coefficient), holding the
// `stored` values.  False on failure (status set).
bool storage_source(int32_t number, bool updated, bool vc, bool integer, int32_t n,
                    int64_t stored, ObjectValues& source, Status& st) {
  constexpr std::string_view me = "KVCUVTV";
  // An object without arguments shares the rank 1 view, at index 0; three arguments use index 2.
  const int rank = std::max(n, 1);
  RealViews R;
  IntegerViews I;
  if (updated) {
    model_storage_services().updated(number, R, st);
  } else if (vc) {
    model_storage_services().variable(number, R, st);
  } else {
    model_storage_services().coefficient(number, R, I, st);
  }
  if (trace_failed(st, me)) return false;
  // The view tested must be of the object's own type, since the coefficient call is handed both
  // the real and the integer views.
  const bool set = integer ? I[static_cast<std::size_t>(rank - 1)].associated()
                           : R[static_cast<std::size_t>(rank - 1)].associated();
  std::string_view fault;
  if (!set) {
    fault = "E-No storage view for object";
  } else if (integer) {
    const View7<int32_t>& v = I[static_cast<std::size_t>(rank - 1)];
    // The size is compared before the span is made, because the span takes `stored` values from
    // data() on without looking at the view's end.
    if (v.size() >= stored) {
      source.integers = std::span<const int32_t>(v.data(), static_cast<std::size_t>(stored));
    } else {
      fault = "E-Storage smaller than its declared size";
    }
  } else {
    const View7<float>& v = R[static_cast<std::size_t>(rank - 1)];
    if (v.size() >= stored) {
      source.reals = std::span<const float>(v.data(), static_cast<std::size_t>(stored));
    } else {
      fault = "E-Storage smaller than its declared size";
    }
  }
  if (fault.empty()) return true;
  fail_internal(fault, me, st);
  return false;
}

// The source in the flat memories, from the work position of the object
// in table row o.  False when the memory does not hold it.
bool memory_source(std::size_t o, bool updated, bool vc, bool integer, int64_t stored,
                   ObjectValues& source) {
  const ZXINC1& z = zxinc1();
  // A false result sets no status here; KVCUVTV turns it into the failure report.
  bool ok = false;
  std::span<float> rp;
  std::span<int32_t> ip;
  if (updated) {
    ok = flat_part(zxinc7().UCMEM, z.UCWKST[o], stored, rp);
  } else if (vc) {
    ok = flat_part(simres0().SIMRES, z.VCWKST[o], stored, rp);
  } else if (integer) {
    // The post-simulation letter picks the memory: 'n' reads the ordinary one, any other letter
    // its post-simulation twin. The work position counts within that memory, so the two must not
    // be mixed.
    ok = z.CSPOSTSIM[o] != 'n' ? flat_part(psimmod2().ICMEMPS, z.CSWKST[o], stored, ip)
                               : flat_part(zxinc4().ICMEM, z.CSWKST[o], stored, ip);
  } else {
    ok = z.CSPOSTSIM[o] != 'n' ? flat_part(psimmod2().RCMEMPS, z.CSWKST[o], stored, rp)
                               : flat_part(zxinc4().RCMEM, z.CSWKST[o], stored, rp);
  }
  source.reals = rp;
  source.integers = ip;
  return ok;
}

}  // namespace

void KVCUVTV(std::string_view caller, std::string_view kind, int32_t number, bool updated,
             int64_t real_length, std::span<float> real_values, int64_t real_first,
             int64_t integer_length, std::span<int32_t> integer_values, int64_t integer_first,
             Status& st) {
  constexpr std::string_view me = "KVCUVTV";
  const ZXINC1& z = zxinc1();
  const bool cs = fequal(kind, "cs");
  const bool vc = fequal(kind, "vc");
  if (cs) {
    if (number < 1 || number > z.NUMCS) return fail_internal("E - csno out of range", me, st);
  } else if (vc) {
    if (number < 1 || number > z.NUMVC) return fail_internal("E - vcno out of range", me, st);
    const char stat = z.VCSTAT[static_cast<std::size_t>(number - 1)];
    // These three status letters mark a variable as present in the condensed model; any other is
    // reported by name and refused before storage is looked up.
    if (stat != 'b' && stat != 'c' && stat != 'B') {
      QXTO1(R"( Variable "%t" number %i is not in condensed model)",
            z.VCNAM[static_cast<std::size_t>(number - 1)], number, st);
      if (trace_failed(st, me)) return;
      return fail_internal("E-Variable not in condensed model", me, st);
    }
  } else {
    return fail_internal("E - bad csvctp (cs/vc)", me, st);
  }
  const bool kv = fequal(caller, "kv");
  if (!kv && !fequal(caller, "zx")) return fail_internal("E - caller should be kv or zx", me, st);
  const std::size_t o = static_cast<std::size_t>(number - 1);
  // Variables are real here, so only a coefficient can select the integer vector.
  const bool integer = cs && z.CSTP[o] == 'i';
  if (updated) {
    if (!cs) return fail_internal("E-Expect CS when are copying updated values", me, st);
    // Updated values are accepted only for a real coefficient that is not post-simulation and
    // whose CSIUFM is 'y'. This also rules out the integer branches below for updated copies.
    if (z.CSTP[o] != 'r' || z.CSPOSTSIM[o] != 'n' || z.CSIUFM[o] != 'y') {
      QXTO1(R"(Coefficient is "%t" - not updated)", z.CSNAM[o], 0, st);
      if (trace_failed(st, me)) return;
      return fail_internal("E-Invalid CSNO", me, st);
    }
  }
  const Arguments a = arguments_of(cs, number);
  Extents7 count, extent;
  int64_t values = 0;
  counts_of(a, count, extent, values);
  // Equals values unless a set is empty, and that case returns before `stored` is used.
  const int64_t stored = product(extent);

  // Room in the vector, before anything moves.
  const int64_t length = integer ? integer_length : real_length;
  const int64_t first = integer ? integer_first : real_first;
  const int64_t held = static_cast<int64_t>(integer ? integer_values.size() : real_values.size());
  // The last position needed is first + values - 1: five values from position 6 end at 10 and fit
  // a length of 10, while from position 7 they need 11. For a real object, the length and first
  // position are handed on to WR7RBSS.
  if (integer && values > 0 && length < first + values - 1) {
    return no_room(length, first, values, me, st);
  }
  // The declared length is the caller's word; the span's size is what is really there.
  if (length > held) return fail_internal("E-Storage smaller than its declared size", me, st);
  // An argument over an empty set: nothing to copy.
  if (values < 1) return;

  ObjectValues source;
  // "kv" reads the views of the model's storage, "zx" the flat memories.
  if (kv) {
    if (!storage_source(number, updated, vc, integer, a.n, stored, source, st)) return;
  } else if (!memory_source(o, updated, vc, integer, stored, source)) {
    return fail_internal("E-Storage smaller than its declared size", me, st);
  }
  if (integer) {
    QXEQAI(extent, source.integers,
           integer_values.subspan(static_cast<std::size_t>(first - 1),
                                  static_cast<std::size_t>(stored)),
           kUnitExtents, count, st);
    trace_failed(st, me);
    return;
  }
  int64_t nz = 0;
  // With copy true the values go to real_values from real_first on. The call requires nz, but its
  // result is not used.
  WR7RBSS(/*unit=*/0, "seq", extent, source.reals, kUnitExtents, count, /*copy=*/true, real_length,
          real_values, real_first, "nogaps", kUnitExtents, /*copy7=*/false, {}, kUnitExtents,
          Extents7{0, 0, 0, 0, 0, 0, 0}, {}, {}, {}, {}, /*count=*/false, /*sparse=*/false, nz, st);
  trace_failed(st, me);
}

void KV1DATCV(std::string_view caller, std::string_view kind, int32_t number, int64_t real_length,
              std::span<const float> in_real, int64_t real_first, int64_t integer_length,
              std::span<const int32_t> in_int, int64_t integer_first, Status& st) {
  constexpr std::string_view me = "KV1DATCV";
  // Values are put back only through the storage views, so "zx" is refused here although KVCUVTV
  // accepts it.
  if (!fequal(caller, "kv")) {
    return fail_internal("E-Unexpected CALLER: " + std::string(caller), me, st);
  }
  const ZXINC1& z = zxinc1();
  const bool cs = fequal(kind, "cs");
  const bool vc = fequal(kind, "vc");
  if (!cs && !vc) return fail_internal("E-Unexpected CSVCTP:" + std::string(kind), me, st);
  // The number indexes the tables: checked as KVCUVTV checks it.
  if (cs && (number < 1 || number > z.NUMCS)) return fail_internal("E - csno out of range", me, st);
  if (vc && (number < 1 || number > z.NUMVC)) return fail_internal("E - vcno out of range", me, st);
  const std::size_t o = static_cast<std::size_t>(number - 1);
  const int32_t n = std::clamp(cs ? z.CSNIND[o] : z.VCNIND[o], 0, 7);
  const bool integer = cs && z.CSTP[o] == 'i';
  RealViews R;
  IntegerViews I;
  if (cs) {
    model_storage_services().coefficient(number, R, I, st);
  } else {
    model_storage_services().variable(number, R, st);
  }
  if (trace_failed(st, me)) return;
  const std::size_t rank = static_cast<std::size_t>(std::max(n, 1) - 1);
  const bool set = integer ? I[rank].associated() : R[rank].associated();
  if (!set) return fail_internal("E-No storage view for object", me, st);
  Extents7 extent = kUnitExtents;
  for (int k = 1; k <= n; ++k) {
    const int64_t e = integer ? I[rank].extent(k) : R[rank].extent(k);
    // Raised to at least 1 for the copy routines; the true extents are multiplied separately
    // below, so an empty dimension still gives zero values.
    extent[static_cast<std::size_t>(k - 1)] = static_cast<int32_t>(std::max<int64_t>(e, 1));
  }
  int64_t values = 1;
  for (int k = 1; k <= n; ++k) values *= integer ? I[rank].extent(k) : R[rank].extent(k);
  const int64_t length = integer ? integer_length : real_length;
  const int64_t first = integer ? integer_first : real_first;
  const int64_t held = static_cast<int64_t>(integer ? in_int.size() : in_real.size());
  // A first position below 1 is refused as well, since first - 1 becomes an unsigned offset
  // further down. The test comes before the return for empty objects: with no values and first 1,
  // a length of 0 passes.
  if (length < first + values - 1 || first < 1) {
    return fail_internal(integer ? "E-Not enough values in InIntArray"
                                 : "E-Not enough values in InRealArray",
                         me, st);
  }
  if (length > held) return fail_internal("E-Storage smaller than its declared size", me, st);
  if (values < 1) return;
  const std::size_t f = static_cast<std::size_t>(first - 1);
  const std::size_t nv = static_cast<std::size_t>(values);
  if (integer) {
    // The slice taken from the vector has exactly as many values as the view's extents multiply
    // to.
    QXEQI7(extent, in_int.subspan(f, nv), I[rank].flat(), st);
  } else {
    QXEQR7(extent, in_real.subspan(f, nv), R[rank].flat(), st);
  }
  trace_failed(st, me);
}

void SSCTRI(int32_t CSNO, int64_t real_length, std::span<float> real_values,
            int64_t integer_length, std::span<int32_t> integer_values, Status& st) {
  // The coefficient's type decides which vector is filled; the other is left untouched and its
  // length is not tested.
  KVCUVTV("kv", "cs", CSNO, false, real_length, real_values, 1, integer_length, integer_values, 1,
          st);
  trace_failed(st, "SSCTRI");
}

void SSRITC(int32_t CSNO, int64_t real_length, std::span<const float> real_values,
            int64_t integer_length, std::span<const int32_t> integer_values, Status& st) {
  // As in SSCTRI, only the vector of the coefficient's own type is read and has its length tested.
  KV1DATCV("kv", "cs", CSNO, real_length, real_values, 1, integer_length, integer_values, 1, st);
  trace_failed(st, "SSRITC");
}

void SSCTU(int32_t CSNO, int64_t real_length, std::span<float> real_values, Status& st) {
  // Fills the integer arguments of the call. KVCUVTV refuses an updated copy of an integer
  // coefficient, so nothing is written to it.
  int32_t dummy[1] = {0};
  KVCUVTV("kv", "cs", CSNO, true, real_length, real_values, 1, 1, dummy, 1, st);
  trace_failed(st, "SSCTU");
}

}  // namespace morvick
