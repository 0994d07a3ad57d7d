// Allocators of the flat stores and the accuracy-summary texts.
#include "tables/stores.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "tables/group_arrays.h"

namespace morvick {

// Allocates and frees the flat stores of a run, whose arrays, lengths and allocated flags sit in
// groups fetched from the run context, so callers share them without passing arrays. The
// allocators hand a group, a length and, where one applies, an action letter and a fill to shared
// helpers, and report failure through st. The coefficient memories take their fill from KVINCF at
// the time of the call, so that setting must be in place first. The accuracy-summary allocator
// keeps the flag and length of its two text stores itself.
QXCM& qxcm() { return ctx().part<QXCM>(); }

int32_t integer_fill(float value) {
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
  // which is undefined for NaN and for values out of range.
  if (std::isnan(value)) return 0;
  const float t = std::trunc(value);
  // 2147483648 is the first float beyond the 32-bit range.
  if (t >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  // This limit is exact as a float, so -3e9 gives -2147483648 and nothing below the 32-bit range
  // reaches the cast.
  if (t <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

float real_fill() {
  // KVCP growth in store_growth.cpp calls this too, so added entries match newly allocated ones as
  // long as KVINCF has not changed in between.
  const KVINCF& f = kvincf();
  return f.fill ? f.value : 0.0f;
}

int32_t integer_coefficient_fill() {
  const KVINCF& f = kvincf();
  return f.fill ? integer_fill(f.value) : 0;
}

void ZXINC4_ALLRCM(char action, int64_t n, Status& st) {
  // ZXINC4 inherits two members called allocated; naming the base type picks the flag that belongs
  // to RCMEM and leaves ICMEM's alone.
  allocate_store<RealCoefficientMemory, float>(zxinc4(), &RealCoefficientMemory::RCMEM,
                                               &RealCoefficientMemory::DRCMEM, action, "dp?", n,
                                               real_fill(), "ALLRCM", st);
}

void ZXINC4_ALLICM(char action, int64_t n, Status& st) {
  allocate_store<IntegerCoefficientMemory, int32_t>(
      zxinc4(), &IntegerCoefficientMemory::ICMEM, &IntegerCoefficientMemory::DICMEM, action,
      "dp?", n, integer_coefficient_fill(), "ALLICM", st);
}

void PSIMMOD2_ALLRCMPS(char action, int64_t n, Status& st) {
  allocate_store<PostSimRealMemory, float>(psimmod2(), &PostSimRealMemory::RCMEMPS,
                                           &PostSimRealMemory::DRCMEMPS, action, "dp?", n,
                                           real_fill(), "ALLRCMPS", st);
}

void PSIMMOD2_ALLICMPS(char action, int64_t n, Status& st) {
  allocate_store<PostSimIntegerMemory, int32_t>(
      psimmod2(), &PostSimIntegerMemory::ICMEMPS, &PostSimIntegerMemory::DICMEMPS, action, "dp?",
      n, integer_coefficient_fill(), "ALLICMPS", st);
}

void ZXINC7_ALLUCM(char action, int64_t n, Status& st) {
  // Updated values start at zero even when KVINCF asks for another fill.
  allocate_store<UpdatedValues, float>(zxinc7(), &UpdatedValues::UCMEM, &UpdatedValues::DUCMEM,
                                       action, "dp?", n, 0.0f, "ALLUCM", st);
}

void ZXINC7_ALLUCMEXTRAP(int64_t n, Status& st) {
  // Binding to this base keeps UCMEM, with its own flag and length, out of the call.
  UpdatedValuesByCalculation& g = zxinc7();
  allocate_group(g, n, "ALLUCMExtrap", st, [](auto& t, int64_t n) {
    make_array(t.UCMEMUD5, n);
    make_array(t.UCMEMUD6, n);
    make_array(t.UCMEMUD7, n);
    make_array(t.UCMEMExtrap, n);
    t.DUCMEMExtrap = n;
    t.present = {true, true, true, true};
  });
}

void ZXINC6_ALLSSM(char action, int64_t n, Status& st) {
  allocate_store<ZXINC6, int32_t>(zxinc6(), &ZXINC6::SSMP, &ZXINC6::DSSMP, action, "dp", n, 0,
                                  "ALLSSM", st);
}

void SIMRES0_ALLSMR(int64_t n, Status& st) {
  allocate_store<SIMRES0, float>(simres0(), &SIMRES0::SIMRES, &SIMRES0::DSMRES, 'p', "p", n,
                                 0.0f, "ALLSMR", st);
}

void SIMRES0_DALLSMR(Status&) { free_group(simres0()); }

void SMVLST0_ALL_SMVLST(int32_t n, Status& st) {
  allocate_array(smvlst0(), &SMVLST0::SMVLST, &SMVLST0::DSMVLST, n, "ALL_SMVLST", st, -1);
}

void ZXCOMP_KVALCP(char action, int32_t n, Status& st) {
  // The base reference leaves NUMCP and CPCST of ZXCOMP untouched.
  ComplementarityTables& g = zxcomp();
  allocate_group(g, action, "dp", n, "KVALCP", st, [](auto& t, int32_t n) {
    // The product is taken in 64 bits: n = 200000000 needs 2200000000 entries, more than a 32-bit
    // integer holds.
    make_array(t.CPINT, int64_t{11} * n);
    make_array(t.CPREAL, int64_t{2} * n);
    t.CPCHAR = make_texts(n, 63);
    make_array(t.CPEACTOL, n);
    make_array(t.CPBACTOL, n);
    t.DimCP = n;
  });
}

void ZXINC5B_ALLMCO1(int64_t n, Status& st) {
  ZXINC5B& g = zxinc5b();
  free_group(g);
  // A negative length counts as zero; the builder below captures the corrected n.
  n = std::max<int64_t>(n, 0);
  build_group(g, "ALLMCO", st, [n](ZXINC5B& t) {
    make_array(t.LRW, n);
    make_array(t.ADR, n);
    make_array(t.ICN, n);
    make_array(t.ENT, n);
    t.DimMCO = n;
  });
}

void ZXINC8_ALLCOW(char action, int64_t n, Status& st) {
  allocate_store<ZXINC8, float>(zxinc8(), &ZXINC8::RCOW, &ZXINC8::DRCOW, action, "dp", n, 0.0f,
                                "ALLCOW", st);
}

void QXCM_QXALCM(char action, int64_t mmcm, int64_t mmcmch, Status& st) {
  QXCM& g = qxcm();
  if (!group_action(g, action, "dp", "QXALCM", st)) return;
  mmcm = std::max<int64_t>(mmcm, 0);
  mmcmch = std::max<int64_t>(mmcmch, 0);
  // CMST and CMEN share the statement count, while the characters have a length of their own.
  build_group(g, "QXALCM", st, [mmcm, mmcmch](QXCM& t) {
    make_array(t.CMST, mmcm);
    make_array(t.CMEN, mmcm);
    make_array(t.CMCH, mmcmch, ' ');
    t.MMCM = mmcm;
    t.MMCMCH = mmcmch;
  });
}

// ---------------------------------------------------------------- QXACCSUM

void QXACCSUM_KVACSALL(char kind, int64_t n, Status& st) {
  QXACCSUM& a = qxaccsum();
  if (kind != 'v' && kind != 'd') {
    st.set("E-Unexpected SumType");
    QXPGER(0);
    PERETM("KVACSALL", st);
    return;
  }
  const bool var = kind == 'v';
  TextArray& lines = var ? a.VarAccSumStrings : a.DataAccSumStrings;
  int64_t& dim = var ? a.DimVarAccSumStrings : a.DimDataAccSumStrings;
  bool& allocated = var ? a.var_allocated : a.data_allocated;
  // The flag and length are cleared before the new array is tried, so after a failed allocation
  // they still describe a freed store.
  free_array(lines);
  allocated = false;
  dim = 0;
  n = std::max<int64_t>(n, 0);
  if (!allocate_or_report("KVACSALL", st, [&] { lines = make_texts(n, kAccuracyLineWidth); }))
    return;
  allocated = true;
  dim = n;
  (var ? a.NVarAccSumStrings : a.NDataAccSumStrings) = 0;
  (var ? a.VarAccSumState : a.DataAccSumState) = ' ';
}

}  // namespace morvick
