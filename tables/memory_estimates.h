// Memory estimates after the preliminary pass and the user's memory
// report.  KVMEM1 and KVMEM2 keep their estimates (bytes, 32-bit reals) in
// the fields of KVMEMWF (tables/solution_arrays.h); KVTMEM adds the
// sparse-LU work arrays and writes
//
//   Total memory currently used for all arrays is approximately 1.23 megabytes.
//    [Add about 5-10 megabytes for the memory used by the code.]
//
// Integer and real entries take the basic facts "chpi" and "chprl" bytes,
// a character one; a megabyte is 1048576 bytes.  Debug option 96 adds a
// breakdown.
#ifndef MORVICK_TABLES_MEMORY_ESTIMATES_H
#define MORVICK_TABLES_MEMORY_ESTIMATES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// Coefficient memories and every array tied to the equation system and
// the simulation.  method is the 6-character solution method ("gragg "
// and "midpt " keep last solutions).  nlev levels values; rl, il the
// coefficient-memory lengths; ncol, nrow, maxv (and their 64-bit real
// forms cold, rowd, maxvd) the equation system; newt the Newton-error
// length; uc, sv, cb, rc the updated-value, results, end-of-step and RCOW
// lengths; nsubt subtotals, nsubint subintervals, nmstsl multi-step
// calculations.
void KVMEM1(std::string_view caller, bool doing_simulation, bool shocks, std::string_view method,
            bool has_equations, bool eq_system, bool scaling, int32_t nlev, double rl, double il,
            int32_t ncol, int32_t nrow, int32_t maxv, int32_t newt, double rowd, double cold,
            double maxvd, int64_t uc, int64_t sv, int64_t cb, int64_t rc, int32_t nsubt,
            int32_t nsubint, bool auto_accuracy, int32_t nmstsl, Status& st);

// The counts KVMEM2 takes, in this order: lengths of CSMVC; model
// statements; length of CSRIG; sets; subsets; coefficients; length of
// CSSTN; WRITE statements; READ statements; logical files; variables;
// length of VCSTN; equation blocks; length of EQSTN; variables of the
// condensed model; condensed and backsolved variables; lengths of CVCSTN
// and BVCSTN.
inline constexpr std::size_t kMem2Counts = 18;
inline constexpr std::size_t kMem2SolverCounts = 7;

// Arrays sized from the model description and its condensation.  The
// seven solver counts are read only for caller "zx".
void KVMEM2(std::string_view caller, bool has_equations, bool doing_simulation,
            std::span<const int64_t, kMem2Counts> counts,
            std::span<const int64_t, kMem2SolverCounts> solver, Status& st);

// The memory report: the estimates plus the three sparse-LU arrays of
// lengths mmnz, mmnz1, mmnz2 (mmnzuse ... when memory is shared).  Before
// those arrays exist the caller passes 1 for the six lengths and for
// lhsnzbig.  Entered with an "E" status it writes its report on a blank
// one, with the debug lines, and leaves the status as it came.
void KVTMEM(bool auto_accuracy, int32_t nsubint, bool doing_simulation, bool eq_without_sim,
            int32_t mmnz, int32_t mmnz1, int32_t mmnz2, int32_t mmnzuse, int32_t mmnz1use,
            int32_t mmnz2use, bool use_ma48, int32_t lhsnzbig, Status& st);

}  // namespace morvick

#endif
