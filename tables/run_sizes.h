// Named records of the run's sizes: the totals the preliminary pass counts
// and the starting lengths of the sparse-LU work arrays (the pass flags
// KVPREI are in tables/pass_flags.h).
// Each is one context record; all zero (false) at load, as the run's named
// records are until code sets them.
#ifndef MORVICK_TABLES_RUN_SIZES_H
#define MORVICK_TABLES_RUN_SIZES_H

#include <cstdint>

#include "runenv/context.h"

namespace morvick {

// Totals of the coefficient memories counted on the preliminary pass.
struct KVTPRI {
  int64_t real_length = 0;     // word 1: entries of the real coefficient memory
  int64_t integer_length = 0;  // word 2: entries of the integer coefficient memory
  bool counted = false;        // word 3: the preliminary pass counts them
};
inline KVTPRI& kvtpri() { return ctx().part<KVTPRI>(); }

// Total of the subset maps counted on the preliminary pass.
struct KVTPSI {
  int32_t NSSMP = 0;     // word 1: subset-map entries reserved so far in SSMP
  bool counted = false;  // word 2: the preliminary pass counts them
};
inline KVTPSI& kvtpsi() { return ctx().part<KVTPSI>(); }

// Starting lengths of the three nonzero arrays of the sparse LU
// decomposition, from the Command file's "start with MMNZ" statements;
// -1 when the Command file did not set one (KVSNZ sets them).
struct KVSTMNZ {
  int32_t MMNZ = 0;   // row indices
  int32_t MMNZ1 = 0;  // nonzero values
  int32_t MMNZ2 = 0;  // column indices
};
inline KVSTMNZ& kvstmnz() { return ctx().part<KVSTMNZ>(); }

// The Command file asks for the MA48 routines in their published form
// ("ma48 use_original").
struct KV48OR {
  bool use_original = false;
};
inline KV48OR& kv48or() { return ctx().part<KV48OR>(); }

}  // namespace morvick

#endif
