// The model's coefficient storage unit.
//
// Every coefficient of morvick has an array of its own, C00001 .. C00014,
// of the coefficient's type (32-bit real, or 32-bit integer for the two
// set mappings) and rank, first index fastest.  Extents come from the set
// sizes of the set-table view (runenv/set_table_view.h) when the array is
// allocated; sets 1 to 4 have sizes the model fixes (3, 8, 4, 4), which
// are the extents used for them, and the allocation checks them against
// the sizes of the coefficient table (KVCVSIZ) so that an array and its
// sets never disagree.
//
//   allocate_coefficient(5, model_set_view(), st);  // allocate C00005
//   CoefficientViews v;
//   MORVICK_C3_SSCTP(5, v.real, v.integer, st);     // v.real[1] is C00005
//   View7<float> c5 = real_coefficient(5);          // the same, by number
//
// The data statements reach the arrays only through SSCTP (statements/
// model_storage.h, installed by install_model_hooks(), model/model_hooks.h); the statement and
// formula routines take them as views.  The routines of updated values,
// variables and equations do nothing: the model has none.
#ifndef MORVICK_MODEL_COEFFICIENT_STORAGE_H
#define MORVICK_MODEL_COEFFICIENT_STORAGE_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/set_table_view.h"
#include "runenv/status.h"
#include "statements/model_storage.h"
#include "tables/array_view.h"

namespace morvick {

inline constexpr int32_t kModelCoefficients = 14;

// One coefficient's array.
struct CoefficientArray {
  bool allocated = false;
  std::array<int64_t, 7> extents{1, 1, 1, 1, 1, 1, 1};
  StoreArray<float> real;       // a real coefficient
  StoreArray<int32_t> integer;  // an integer coefficient
};

// MORVICK_C1: the arrays, C00001 at [0].
struct MORVICK_C1 {
  std::array<CoefficientArray, kModelCoefficients> C;
  // Storage a view of an unallocated array points at: associated, no
  // elements.
  float no_real = 0.0f;
  int32_t no_integer = 0;
};
inline MORVICK_C1& morvick_c1() { return ctx().part<MORVICK_C1>(); }

// The type ('r' or 'i') and rank of coefficient csno (1..14).
char coefficient_type(int32_t csno);
int coefficient_rank(int32_t csno);

// Whether coefficient csno is allocated now (false outside 1..14).
bool coefficient_allocated(int32_t csno);

// The view of coefficient csno of its own type (a view without elements
// while the array is unallocated).
View7<float> real_coefficient(int32_t csno);
View7<int32_t> integer_coefficient(int32_t csno);

// MORVICK_C3.SSCTP: clears R1..R7 and I1..I7, then sets the one of the
// coefficient's type and rank.  Another number: "E-Unexpected CSNO".
void MORVICK_C3_SSCTP(int32_t CSNO, RealViews& R, IntegerViews& I, Status& ERRMES);
// Updated values and variables: the model has none; nothing is done.
void MORVICK_C3_SSUTP(int32_t N, RealViews& R, Status& ERRMES);
void MORVICK_C3_SSVTP(int32_t N, RealViews& R, Status& ERRMES);

// Allocates coefficient CSNO with the extents of its sets, their sizes
// read from `sets` now, filled with the starting value of KVINCF when it
// asks for one (zeros otherwise).  A number the coefficient table knows
// but the model has not allocates nothing.
void allocate_coefficient(int32_t CSNO, const SetTableView& sets, Status& ERRMES);
// MORVICK_C5.SSAL1C: the same with the set sizes SSZ.
inline void MORVICK_C5_SSAL1C(int32_t CSNO, int32_t /*MMNST*/, std::span<const int32_t> SSZ,
                              Status& ERRMES) {
  allocate_coefficient(CSNO, SetTableView{.sizes = SSZ}, ERRMES);
}
// Allocates coefficients 1..count that are not post-simulation
// coefficients ("y" in CSPOSTSIM), with the set sizes of `sets`; stops at
// the first failure.
void allocate_coefficients(int32_t count, std::span<const char> CSPOSTSIM,
                           const SetTableView& sets, Status& ERRMES);
// MORVICK_C0.SSALAC: the same with the set sizes SSZ.
inline void MORVICK_C0_SSALAC(int32_t count, std::span<const char> CSPOSTSIM,
                              int32_t /*MMNST*/, std::span<const int32_t> SSZ,
                              Status& ERRMES) {
  allocate_coefficients(count, CSPOSTSIM, SetTableView{.sizes = SSZ}, ERRMES);
}
// MORVICK_C6.SSDAAC: frees every allocated coefficient.
void MORVICK_C6_SSDAAC(Status& ERRMES);

// Whether the coefficient table loaded from the Auxiliary Table file on
// unit AXTUN describes the coefficients this code is built for: as many
// coefficients (CSNM), each with its number of arguments (CNIN), argument
// sets (CSTN) and type (CSTP), and sets 1 to 4 of the sizes the model fixes
// (SZUB).  Any other value is a damaged table file (fail_table_damaged,
// datafiles/record_checks.h), refused before the storage is sized from it.
void check_coefficient_table(int32_t AXTUN, Status& ERRMES);

// The storage of updated coefficients and variables: the model has none;
// nothing is done.  (Its equation descriptions, none either, are
// model/equation_descriptions.h.)
void SSDAUC(Status& ERRMES);
// The variables' storage, sized from the sets of `sets`: none.
void allocate_variables(const SetTableView& sets, Status& ERRMES);
// SSALVC: the same with the set sizes SSZ (nothing is done either).
inline void SSALVC(int32_t /*MMNST*/, std::span<const int32_t> SSZ, Status& ERRMES) {
  allocate_variables(SetTableView{.sizes = SSZ}, ERRMES);
}

}  // namespace morvick

#endif
