// The LU work arrays of the sparse solution (unit KVMNZ): EQROW (row
// indices, MMNZ long), EQCOEF (values, MMNZ1) and EQCOL (column indices,
// MMNZ2), with their allocation, enlargement and shrinking.
//
//   KVMNZ_ALLMNZ2('p', n1, n2, n3, st);   // exactly n1, n2, n3; EQCOEF -246.123
//   bool compressed = false;
//   KVMNZ_KVSVRAMNZ("ma48ag", "3", true, need, compressed, st);
//
// An enlargement never holds two copies of an array: the contents go to a
// work file, the array is freed, the larger one allocated and the contents
// read back into its leading positions.  The work file is created
// exclusively under a name of its own (the stem of NZWKFILE and a unique
// part), readable by its owner only, and removed on every way out.
// Allocations go through the table-allocation seam (allocation_limit(),
// runenv/allocation.h), so every try and fall-back can be tested.
#ifndef MORVICK_SPARSE_LU_WORK_ARRAYS_H
#define MORVICK_SPARSE_LU_WORK_ARRAYS_H

#include <array>
#include <cstdint>
#include <string_view>

#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

struct KVMNZ {
  bool allocated = false;
  StoreArray<int32_t> EQROW;
  StoreArray<float> EQCOEF;
  StoreArray<int32_t> EQCOL;
  int32_t MMNZ = 0;
  int32_t MMNZ1 = 0;
  int32_t MMNZ2 = 0;
  int32_t MMNZMIN = 0;                // min(MMNZ, MMNZ1)
  int32_t MMNZMIN3 = 0;               // min(MMNZMIN, MMNZ2)
  int32_t NMNZINC = 0;                // successful enlargements by KVSVRAMNZ
  std::array<int32_t, 3> NTRYFAIL{};  // failed first, second and third tries
  int32_t work_files = 0;             // work files made so far (their unique part)
};
inline KVMNZ& kvmnz() { return ctx().part<KVMNZ>(); }

// MNZNOX, cleared by every allocation.
struct PLNZNX {
  bool MNZNOX = false;
};
inline PLNZNX& plnznx() { return ctx().part<PLNZNX>(); }

// The fill values: after an allocation, and beyond the restored contents
// after an enlargement.
inline constexpr float kFreshCoefficient = -246.123f;     // bits 0xC3761F7D
inline constexpr float kEnlargedCoefficient = -123.123f;  // bits 0xC2F63EFA

// Action 'p' allocate, 'd' free and allocate, 'e' free and allocate with a
// margin.
void KVMNZ_ALLMNZ2(char action, int32_t N1, int32_t N2, int32_t N3, Status& st);
void KVMNZ_ALLMNZ(char action, int32_t N1, int32_t N2, Status& st);
// dowhich "3" all three arrays, "fr" EQCOEF and EQROW.
void KVMNZ_KVSVRAMNZ(std::string_view caller, std::string_view dowhich, bool margin,
                     int32_t new_minimum, bool& compressed, Status& st);
void KVMNZ_KVSVRAMNZXX(int32_t increase1, int32_t increase, int32_t increase2, Status& st);
void KVMNZ_KVSVRAEQCOL(int32_t new_value, Status& st);

}  // namespace morvick

#endif
