// The flat stores of the run and their allocators: the real and integer
// coefficient memories (with post-simulation twins and the updated-value
// store), the subset maps, the results store, the index of stored
// set-mapping values, the complementarity tables, arrays the main program
// only allocates, the in-memory Command file and the texts of the accuracy
// summaries.  The general work arrays are in runenv/work_arrays.h.
//
// Store lengths are 64-bit.  Action letters: "p" allocate, "d" free and
// allocate anew (contents lost), "?" keep an allocated store that is long
// enough (contents and all), else allocate it at the length asked.
#ifndef MORVICK_TABLES_STORES_H
#define MORVICK_TABLES_STORES_H

#include <array>
#include <cstdint>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"
#include "runenv/work_arrays.h"

namespace morvick {

// The option "initialise coefficients": newly allocated coefficient
// memories (and the model's own coefficients) are filled with `value`
// when `fill` is on.
struct KVINCF {
  bool fill = false;
  float value = 0.0f;
};
inline KVINCF& kvincf() { return ctx().part<KVINCF>(); }

// The fill value of an integer coefficient: truncated toward zero (2.9
// gives 2, -2.9 gives -2); a value beyond the 32-bit range gives the
// nearest limit, NaN gives 0.
int32_t integer_fill(float value);
// What new entries of the real and integer coefficient memories hold: the
// KVINCF value when "initialise coefficients" is on, else zero.
float real_fill();
int32_t integer_coefficient_fill();

// ---------------------------------------------------------------- ZXINC4

struct RealCoefficientMemory {
  bool allocated = false;
  int64_t DRCMEM = 0;
  StoreArray<float> RCMEM;  // coefficient c from CSWKST(c)
};
struct IntegerCoefficientMemory {
  bool allocated = false;
  int64_t DICMEM = 0;
  StoreArray<int32_t> ICMEM;
};
struct ZXINC4 : RealCoefficientMemory, IntegerCoefficientMemory {};
inline ZXINC4& zxinc4() { return ctx().part<ZXINC4>(); }

void ZXINC4_ALLRCM(char action, int64_t n, Status& st);
void ZXINC4_ALLICM(char action, int64_t n, Status& st);

// ---------------------------------------------------------------- PSIMMOD2

struct PostSimRealMemory {
  bool allocated = false;
  int64_t DRCMEMPS = 0;
  StoreArray<float> RCMEMPS;
};
struct PostSimIntegerMemory {
  bool allocated = false;
  int64_t DICMEMPS = 0;
  StoreArray<int32_t> ICMEMPS;
};
struct PSIMMOD2 : PostSimRealMemory, PostSimIntegerMemory {};
inline PSIMMOD2& psimmod2() { return ctx().part<PSIMMOD2>(); }

void PSIMMOD2_ALLRCMPS(char action, int64_t n, Status& st);
void PSIMMOD2_ALLICMPS(char action, int64_t n, Status& st);

// ---------------------------------------------------------------- ZXINC7

struct UpdatedValues {
  bool allocated = false;
  int64_t DUCMEM = 0;
  StoreArray<float> UCMEM;  // positions UCWKST
};
struct UpdatedValuesByCalculation {
  bool allocated = false;
  int64_t DUCMEMExtrap = 0;  // one length for the four
  // Which of UCMEMUD5, UCMEMUD6, UCMEMUD7 and UCMEMExtrap are allocated:
  // the group's allocator makes all four, the extrapolation also one at a
  // time and frees the three copies.
  std::array<bool, 4> present{};
  StoreArray<float> UCMEMUD5;
  StoreArray<float> UCMEMUD6;
  StoreArray<float> UCMEMUD7;
  StoreArray<float> UCMEMExtrap;
};
struct ZXINC7 : UpdatedValues, UpdatedValuesByCalculation {};
inline ZXINC7& zxinc7() { return ctx().part<ZXINC7>(); }

void ZXINC7_ALLUCM(char action, int64_t n, Status& st);
void ZXINC7_ALLUCMEXTRAP(int64_t n, Status& st);

// ---------------------------------------------------------------- ZXINC6

struct ZXINC6 {
  bool allocated = false;
  int64_t DSSMP = 0;
  StoreArray<int32_t> SSMP;  // subset maps; subset s from SSMPST(s)
};
inline ZXINC6& zxinc6() { return ctx().part<ZXINC6>(); }

void ZXINC6_ALLSSM(char action, int64_t n, Status& st);

// ---------------------------------------------------------------- SIMRES0

struct SIMRES0 {
  bool allocated = false;
  int64_t DSMRES = 0;
  StoreArray<float> SIMRES;  // results of the simulation by component
};
inline SIMRES0& simres0() { return ctx().part<SIMRES0>(); }

void SIMRES0_ALLSMR(int64_t n, Status& st);
// Frees SIMRES when allocated (the main program frees it before each
// re-allocation).
void SIMRES0_DALLSMR(Status& st);

// ---------------------------------------------------------------- SMVLST0

struct SMVLST0 {
  bool allocated = false;
  int32_t DSMVLST = 0;
  std::vector<int32_t> SMVLST;  // start of each kept set mapping's values; -1 none
};
inline SMVLST0& smvlst0() { return ctx().part<SMVLST0>(); }

void SMVLST0_ALL_SMVLST(int32_t n, Status& st);

// ---------------------------------------------------------------- ZXCOMP

struct ComplementarityTables {
  bool allocated = false;
  int32_t DimCP = 0;                // one length for the group
  std::vector<int32_t> CPINT;       // 11 x n
  std::vector<float> CPREAL;        // 2 x n
  TextArray CPCHAR;                 // n texts of 63
  std::vector<float> CPEACTOL;      // n
  std::vector<float> CPBACTOL;      // n
};
struct ZXCOMP : ComplementarityTables {
  int32_t NUMCP = 0;             // complementarities of the model
  std::vector<char> CPCST;       // state letters; allocated by the simulation driver
};
inline ZXCOMP& zxcomp() { return ctx().part<ZXCOMP>(); }

void ZXCOMP_KVALCP(char action, int32_t n, Status& st);

// ---------------------------------------------------------------- ZXINC5B, ZXINC8

struct ZXINC5B {
  bool allocated = false;
  int64_t DimMCO = 0;
  StoreArray<int32_t> LRW;
  StoreArray<int32_t> ADR;
  StoreArray<int32_t> ICN;
  StoreArray<int32_t> ENT;
};
inline ZXINC5B& zxinc5b() { return ctx().part<ZXINC5B>(); }

// Frees the four arrays when allocated, then allocates them.
void ZXINC5B_ALLMCO1(int64_t n, Status& st);

struct ZXINC8 {
  bool allocated = false;
  int64_t DRCOW = 0;
  StoreArray<float> RCOW;  // sized to the largest coefficient with updated values
};
inline ZXINC8& zxinc8() { return ctx().part<ZXINC8>(); }

void ZXINC8_ALLCOW(char action, int64_t n, Status& st);

// ---------------------------------------------------------------- QXCM

// The Command file held in memory: statement k (1-based) is
// CMCH(|CMST(k)| .. CMEN(k)), 1-based positions; CMST(k) is negated once a
// lookup has taken the statement.  NCM statements are stored.  The
// reader's sizing pass leaves the statement count in NCM and the number of
// characters the statements need in characters_needed (the main program
// sizes the store from the two).
struct QXCM {
  bool allocated = false;
  int64_t MMCM = 0;
  int64_t MMCMCH = 0;
  int64_t NCM = 0;
  int64_t characters_needed = 0;
  std::vector<int64_t> CMST;
  std::vector<int64_t> CMEN;
  std::vector<char> CMCH;
};
// Defined out of line, as zxinc5() (tables/model_tables.h).
QXCM& qxcm();

void QXCM_QXALCM(char action, int64_t mmcm, int64_t mmcmch, Status& st);

// ---------------------------------------------------------------- QXACCSUM

inline constexpr std::size_t kAccuracyLineWidth = 132;

struct QXACCSUM {
  int64_t DimVarAccSumStrings = 0;
  TextArray VarAccSumStrings;   // lines of the accuracy summary of variables
  int32_t NVarAccSumStrings = 0;  // lines in use
  char VarAccSumState = ' ';
  bool var_allocated = false;
  int64_t DimDataAccSumStrings = 0;
  TextArray DataAccSumStrings;  // lines of the accuracy summary of data
  int32_t NDataAccSumStrings = 0;
  char DataAccSumState = ' ';
  bool data_allocated = false;
};
inline QXACCSUM& qxaccsum() { return ctx().part<QXACCSUM>(); }

// Kind "v" the variables' summary, "d" the data's: frees it when
// allocated, then allocates n blank lines, none in use.
void QXACCSUM_KVACSALL(char kind, int64_t n, Status& st);

}  // namespace morvick

#endif
