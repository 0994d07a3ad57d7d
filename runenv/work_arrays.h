// The general work arrays (units QXIWK, QXRWK, QXCWK): one integer, one
// real and one text array of 1024-character texts, lent to one operation at
// a time by every layer from the data files up.  Their allocators report as
// the table allocators do (runenv/allocation.h).
#ifndef MORVICK_RUNENV_WORK_ARRAYS_H
#define MORVICK_RUNENV_WORK_ARRAYS_H

#include <cstdint>

#include "runenv/allocation.h"
#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// General work arrays, lent to one operation at a time.  Use them through
// the guards below, which free them on every way out.
struct QXIWK {
  bool allocated = false;
  int64_t DimIWORK = 0;
  StoreArray<int32_t> IWORK;
};
struct QXRWK {
  bool allocated = false;
  int64_t DimRWORK = 0;
  StoreArray<float> RWORK;
};
struct QXCWK {
  bool allocated = false;
  int64_t DimCWORK = 0;
  TextArray CWORK;  // texts of 1024
};
inline QXIWK& qxiwk() { return ctx().part<QXIWK>(); }
inline QXRWK& qxrwk() { return ctx().part<QXRWK>(); }
inline QXCWK& qxcwk() { return ctx().part<QXCWK>(); }

void QXIWK_QXAIW(int64_t n, Status& st);
void QXIWK_QXDIW(Status& st);
void QXRWK_QXARW(int64_t n, Status& st);
void QXRWK_QXDRW(Status& st);
void QXCWK_QXACW(int64_t n, Status& st);
void QXCWK_QXDCW(Status& st);

// Allocates a work array for the life of the guard and frees it when the
// guard ends, whatever way the user leaves.  The status tells whether the
// allocation succeeded (the allocator has written its report and trace).
//
//   RealWorkArray work(n, st);
//   if (trace_failed(st, "KVDEMO")) return;
//   std::vector<float>& w = qxrwk().RWORK;
template <void (*Allocate)(int64_t, Status&), void (*Free)(Status&)>
class WorkArrayGuard {
 public:
  WorkArrayGuard(int64_t n, Status& st) {
    Allocate(n, st);
    owned_ = !st.failed();
  }
  ~WorkArrayGuard() {
    if (owned_) {
      Status quiet;
      Free(quiet);
    }
  }
  WorkArrayGuard(const WorkArrayGuard&) = delete;
  WorkArrayGuard& operator=(const WorkArrayGuard&) = delete;

 private:
  bool owned_ = false;
};
using IntegerWorkArray = WorkArrayGuard<QXIWK_QXAIW, QXIWK_QXDIW>;
using RealWorkArray = WorkArrayGuard<QXRWK_QXARW, QXRWK_QXDRW>;
using CharacterWorkArray = WorkArrayGuard<QXCWK_QXACW, QXCWK_QXDCW>;

}  // namespace morvick

#endif
