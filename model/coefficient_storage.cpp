/*
 * Ties a compiled-in table of types, ranks and argument sets to the coefficient arrays held in the
 * run context. Allocation works out extents from that table and the current set sizes, compares
 * their product with the size KVCVSIZ reports, and only then creates the array. The accessors
 * return views built from the same table and the recorded extents, and an unallocated array gives
 * a view without elements. The table check compares the loaded tables with the compiled shapes, so
 * it belongs before any allocation that relies on those tables. Releasing resets the arrays so
 * that they can be allocated again.
 */
#include "model/coefficient_storage.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "datafiles/record_checks.h"
#include "runenv/error_reports.h"
#include "tables/object_sizes.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {

namespace {

// What the model compiler fixes of each coefficient: its type, its rank and
// the set of each argument.  Sets 1 to 4 have sizes the model fixes.
struct Shape {
  char type;
  int rank;
  std::array<int32_t, 4> sets;
};
// Entries of sets beyond the rank are zero and name no set, so loops over them must stop at rank.
// The order of rows is the coefficient number: row 0 is coefficient 1.
constexpr std::array<Shape, kModelCoefficients> kShapes{{
    {'i', 1, {6}},           // C00001 COM
    {'i', 1, {5}},           // C00002 REGD
    {'r', 3, {6, 5, 5}},     // C00003
    {'r', 4, {1, 6, 5, 5}},  // C00004
    {'r', 2, {5, 2}},        // C00005
    {'r', 2, {5, 2}},        // C00006
    {'r', 1, {5}},           // C00007 EXPTS
    {'r', 1, {5}},           // C00008 IMPTS
    {'r', 3, {8, 7, 7}},     // C00009 CVIWS
    {'r', 4, {1, 8, 7, 7}},  // C00010 ATAU
    {'r', 2, {7, 4}},        // C00011 AEXPDB07
    {'r', 2, {7, 4}},        // C00012 AEXPDB12
    {'r', 2, {7, 3}},        // C00013 AIMPDB07
    {'r', 2, {7, 3}},        // C00014 AIMPDB12
}};
// Indexed by set number less one, so set 2 has 8 elements.
constexpr std::array<int32_t, 4> kFixedSizes{3, 8, 4, 4};

// Trace names are passed with their declared lengths.
constexpr std::string_view kSSCTP = "SSCTP     ";
constexpr std::string_view kSSAL1C = "SSAL1C    ";

bool known(int32_t csno) { return csno >= 1 && csno <= kModelCoefficients; }
// No range check here or in array_of: callers test known() first, directly or through
// coefficient_type, since 0 or 15 would index outside the arrays.
const Shape& shape(int32_t csno) { return kShapes[static_cast<std::size_t>(csno - 1)]; }
CoefficientArray& array_of(int32_t csno) {
  return morvick_c1().C[static_cast<std::size_t>(csno - 1)];
}

// The extent of an argument over set s: the model's constant for sets 1 to
// 4, the set's present size for the others (an unknown size, -1, as 0).
int64_t extent_of(int32_t s, const SetTableView& sets) {
  if (s <= 4) return kFixedSizes[static_cast<std::size_t>(s - 1)];
  return std::max(sets.size(s), 0);
}

template <class T>
View7<T> view_of(const CoefficientArray& a, T* data, T* none, int rank) {
  // The extents are all zero but the pointer is not null, so the view counts as associated while
  // holding nothing.
  if (!a.allocated) return View7<T>(none, rank, {0, 0, 0, 0, 0, 0, 0});
  // An allocated array without elements is associated too.
  return View7<T>(data != nullptr ? data : none, rank, a.extents);
}

}  // namespace

char coefficient_type(int32_t csno) { return known(csno) ? shape(csno).type : ' '; }
int coefficient_rank(int32_t csno) { return known(csno) ? shape(csno).rank : 0; }

bool coefficient_allocated(int32_t csno) { return known(csno) && array_of(csno).allocated; }

View7<float> real_coefficient(int32_t csno) {
  // An unknown number has type ' ', so this one test rejects both a wrong type and a number out of
  // range before array_of indexes with it.
  if (coefficient_type(csno) != 'r') return {};
  CoefficientArray& a = array_of(csno);
  return view_of(a, a.real.data(), &morvick_c1().no_real, shape(csno).rank);
}

View7<int32_t> integer_coefficient(int32_t csno) {
  if (coefficient_type(csno) != 'i') return {};
  CoefficientArray& a = array_of(csno);
  return view_of(a, a.integer.data(), &morvick_c1().no_integer, shape(csno).rank);
}

void MORVICK_C3_SSCTP(int32_t CSNO, RealViews& R, IntegerViews& I, Status& ERRMES) {
  // Cleared before the number is checked, so a failed call does not leave views of an earlier
  // coefficient behind.
  R.fill(View7<float>());
  I.fill(View7<int32_t>());
  if (!known(CSNO)) return fail_internal("E-Unexpected CSNO", kSSCTP, ERRMES);
  // Slots go by rank: coefficient 3, real with rank 3, lands in R[2], and coefficient 1, integer
  // with rank 1, in I[0].
  const auto slot = static_cast<std::size_t>(shape(CSNO).rank - 1);
  if (shape(CSNO).type == 'r')
    R[slot] = real_coefficient(CSNO);
  else
    I[slot] = integer_coefficient(CSNO);
}

void MORVICK_C3_SSUTP(int32_t, RealViews&, Status&) {}
void MORVICK_C3_SSVTP(int32_t, RealViews&, Status&) {}

void allocate_coefficient(int32_t CSNO, const SetTableView& sets, Status& ERRMES) {
  int32_t size = 0;
  KVCVSIZ("cs", CSNO, size, ERRMES);
  if (trace_failed(ERRMES, kSSAL1C)) return;
  if (!known(CSNO)) return;

  const Shape& s = shape(CSNO);
  // Dimensions past the rank keep extent 1.
  std::array<int64_t, 7> extents{1, 1, 1, 1, 1, 1, 1};
  int64_t count = 1;
  // For coefficient 5, over sets 5 and 2, a set 5 of 10 elements gives extents 10 and 8 and a
  // count of 80. An empty set makes the count 0, and the array is still marked allocated.
  for (int k = 0; k < s.rank; ++k) {
    extents[static_cast<std::size_t>(k)] = extent_of(s.sets[static_cast<std::size_t>(k)], sets);
    count *= extents[static_cast<std::size_t>(k)];
  }
  // The constant extents of sets 1 to 4 must be the sizes the tables give.
  if (count != size) return fail_internal("E-Coefficient extents differ from set sizes", kSSAL1C, ERRMES);

  CoefficientArray& a = array_of(CSNO);
  // A second allocation is an error and leaves the existing array and its values untouched.
  if (a.allocated) return report_already_allocated(kSSAL1C, ERRMES);
  const KVINCF& start = kvincf();
  try {
    if (s.type == 'r')
      make_array(a.real, count, start.fill ? start.value : 0.0f);
    else
      make_array(a.integer, count, start.fill ? integer_fill(start.value) : 0);
  } catch (const std::bad_alloc&) {
    return report_no_memory(kSSAL1C, ERRMES);
  } catch (const std::length_error&) {
    // A length the container cannot represent is reported in the same way as exhausted memory.
    return report_no_memory(kSSAL1C, ERRMES);
  }
  // Set only once the array exists, so after a failed allocation the coefficient still reads as
  // unallocated.
  a.extents = extents;
  a.allocated = true;
}

void allocate_coefficients(int32_t count, std::span<const char> CSPOSTSIM,
                           const SetTableView& sets, Status& ERRMES) {
  for (int32_t csno = 1; csno <= count; ++csno) {
    const auto i = static_cast<std::size_t>(csno - 1);
    // Only an explicit 'n' is allocated; any other letter, or a number past the end of CSPOSTSIM,
    // is skipped.
    if (i >= CSPOSTSIM.size() || CSPOSTSIM[i] != 'n') continue;
    allocate_coefficient(csno, sets, ERRMES);
    // Coefficients allocated before the failure stay allocated.
    if (trace_failed(ERRMES, "SSALAC")) return;
  }
}

void MORVICK_C6_SSDAAC(Status&) {
  // Freeing memory cannot fail here, so QXDERR and the trace kSSDAAC are
  // never reached ("SSDAAC" padded to 10 would be its trace); arrays that
  // are not allocated are passed over.
  for (CoefficientArray& a : morvick_c1().C) {
    if (!a.allocated) continue;
    // Assigning a fresh record also restores the unit extents and clears the flag. Views taken
    // earlier must be fetched again.
    a = CoefficientArray{};
  }
}

void check_coefficient_table(int32_t AXTUN, Status& ERRMES) {
  constexpr std::string_view kName = "check_coefficient_table";
  const ZXINC1& c = zxinc1();
  const ZXINC5& z = zxinc5();
  const auto damaged = [&](std::string_view header, const std::string& what) {
    fail_table_damaged(AXTUN, header, what, kTableDamaged, kName, ERRMES);
  };
  // Checked first because the loop below reads the table entries of all the compiled coefficients.
  if (c.NUMCS != kModelCoefficients)
    return damaged("CSNM", "describes " + std::to_string(c.NUMCS) + " coefficients; this program has " +
                               std::to_string(kModelCoefficients));
  for (int32_t csno = 1; csno <= kModelCoefficients; ++csno) {
    const auto i = static_cast<std::size_t>(csno - 1);
    const Shape& s = shape(csno);
    const std::string which = "coefficient " + std::to_string(csno);
    // The rank has to agree before the argument sets are compared, as the next loop runs over the
    // compiled rank.
    if (c.CSNIND[i] != s.rank)
      return damaged("CNIN", "entry " + std::to_string(csno) + " is " + std::to_string(c.CSNIND[i]) +
                                 "; " + which + " of this program has " + std::to_string(s.rank) +
                                 " arguments");
    for (int k = 0; k < s.rank; ++k) {
      // Table positions count from 1: with CSSTNP 3 and rank 3, entries 3, 4 and 5 are read at
      // indexes 2, 3 and 4.
      const int64_t at = int64_t{c.CSSTNP[i]} + k;
      const int32_t set = c.CSSTN[static_cast<std::size_t>(at - 1)];
      if (set != s.sets[static_cast<std::size_t>(k)])
        return damaged("CSTN", "entry " + std::to_string(at) + " is " + std::to_string(set) +
                                   "; argument " + std::to_string(k + 1) + " of " + which +
                                   " ranges over set " +
                                   std::to_string(s.sets[static_cast<std::size_t>(k)]));
    }
    if (c.CSTP[i] != s.type)
      return damaged("CSTP", "entry " + std::to_string(csno) + " is \"" + std::string(1, c.CSTP[i]) +
                                 "\"; " + which + " of this program is of type \"" +
                                 std::string(1, s.type) + "\"");
  }
  for (int32_t set = 1; set <= static_cast<int32_t>(kFixedSizes.size()); ++set) {
    const auto i = static_cast<std::size_t>(set - 1);
    // The count of sets is tested first, so SZUB is not read for a set the table lacks; the
    // message makes the same test to say "missing".
    if (static_cast<int32_t>(i) >= z.NUMST || z.SZUB[i] != kFixedSizes[i])
      return damaged("SZUB", "entry " + std::to_string(set) + " is " +
                                 (static_cast<int32_t>(i) < z.NUMST ? std::to_string(z.SZUB[i])
                                                                    : std::string("missing")) +
                                 "; set " + std::to_string(set) + " of this program has " +
                                 std::to_string(kFixedSizes[i]) + " elements");
  }
}

void SSDAUC(Status&) {}
void allocate_variables(const SetTableView&, Status&) {}

}  // namespace morvick
