// Allocators of the solution and statistics arrays of unit ZXINC5 (the
// groups are in solution_groups.h), the memory-sharing records KVMEMWF and
// the swaps of five groups to their work files.
#ifndef MORVICK_TABLES_SOLUTION_ARRAYS_H
#define MORVICK_TABLES_SOLUTION_ARRAYS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// n is the count recorded as the group's dimension; S (NSUBTO) and M
// (NMSTSL) are taken from ZXINC5.
void ZXINC5_ALLBNC(int64_t n, Status& st);
void ZXINC5_ALLMNR(int64_t n, Status& st);
void ZXINC5_ALLMNC(int64_t n, Status& st);
void ZXINC5_ALLSRW(int64_t n, Status& st);                 // frees first when allocated
void ZXINC5_ALLLVA(int64_t n, bool zero_fill, Status& st);  // frees first when allocated
void ZXINC5_ALLFGA(int64_t n, Status& st);
void ZXINC5_ALLMV(int64_t n, Status& st);
void ZXINC5_ALL_LEVRES(int64_t n, Status& st);
void ZXINC5_ALL_SOL1(int64_t n, Status& st);
void ZXINC5_ALL_LSTSOL(int64_t n, Status& st);
void ZXINC5_ALL_MSTSOL(int64_t n, Status& st);
void ZXINC5_ALL_SCAL(int64_t n, Status& st);  // frees first when allocated
void ZXINC5_ALL_SIM1(int64_t n, Status& st);  // frees first when allocated
void ZXINC5_ALL_NEWTERR(int64_t n, Status& st);

// Free the group when it is allocated; nothing otherwise.
void ZXINC5_DALLBNC(Status& st);
void ZXINC5_DALFGA(Status& st);
void ZXINC5_DALLMV(Status& st);
void ZXINC5_DALL_LEVRES(Status& st);
void ZXINC5_DALL_SOL1(Status& st);
void ZXINC5_DALL_LSTSOL(Status& st);
void ZXINC5_DALL_MSTSOL(Status& st);  // also sets the recorded dimension to 0
void ZXINC5_DALL_NEWTERR(Status& st);

// ---------------------------------------------------------------- KVMEMWF

// One memory-sharing work file.
struct WorkFileRecord {
  bool on = false;                      // the group is swapped to its work file
  bool open = false;                    // the work file is open
  std::string name = std::string(512, ' ');
  int32_t unit = 0;
  bool written = false;                 // written since it was opened
};

struct KVMEMWF {
  // In this order: FGA, MV, SOL1, MSTSOL, SIMWK.
  WorkFileRecord FGA;
  WorkFileRecord MV;
  WorkFileRecord SOL1;
  WorkFileRecord MSTSOL;
  WorkFileRecord SIMWK;
  bool CSSHM = false;     // coefficients share memory too
  bool SHAREMEM = false;  // the run-wide memory-sharing switch
  bool UCSHM = false;     // the updated-value store shares memory
  bool SRSHM = false;     // the results store shares memory
  // The method of the last KVWDSOL1 with its switch on kept last
  // solutions ("gragg" or "midpt").
  bool sol1_kept_lstsol = false;
  // The CDK work file: its name (512 characters, blank when there is none)
  // and the flag that the closing of the run's files deletes it.
  std::string CDK_name = std::string(512, ' ');
  bool CDK_on = false;
  // Memory estimates in bytes (written by the memory planning).
  float CoefMem = 0, UpdCoefMem = 0, VarMem = 0, FormulasMem = 0, LUSolveMemExcMMNZ = 0,
        BacksolveMem = 0, SubmatricesMem = 0, UpdateMem = 0, ExtrapMem = 0,
        UnShareableKVMem1 = 0, VNFGAMEM = 0, DIMMVMEM = 0, SOL1MEM = 0, MSTSOLMEM = 0,
        KVMem1Total = 0, KVMem2Total = 0;
};
// Defined out of line, as zxinc5() (tables/model_tables.h).
KVMEMWF& kvmemwf();

// ---------------------------------------------------------------- swaps

void ZXINC5_KVWFGA(Status& st);
void ZXINC5_KVRFGA(Status& st);
void ZXINC5_KVARFGA(bool read, Status& st);
void ZXINC5_KVWMVK(Status& st);
void ZXINC5_KVRMVK(Status& st);
void ZXINC5_KVWDMV(Status& st);
void ZXINC5_KVARMV(bool read, Status& st);
void ZXINC5_KVWDSOL1(int32_t count, std::string_view method, Status& st);
void ZXINC5_KVARSOL1(bool read, int32_t& count, std::string_view method, Status& st);
void ZXINC5_KVWDMSTSOL(int32_t count, bool dump, Status& st);
void ZXINC5_KVARMSTSOL(bool read, int32_t& count, bool dump, Status& st);
// Delivers MSTSOL(1..MBNCOL, s, m) into w (whose size is the caller's L).
void ZXINC5_READPARTMSTSOL(int32_t s, int32_t m, std::span<float> w, Status& st);
void ZXINC5_KVWDSIMWK(int32_t columns, bool write, Status& st);
void ZXINC5_KVARSIMWK(int32_t columns, Status& st);

}  // namespace morvick

#endif
