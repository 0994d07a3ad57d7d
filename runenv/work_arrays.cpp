/*
 * Allocates and frees the integer, real and text work arrays held in the context, through the
 * pairs of functions from which the header's guards are built.
 */
#include "runenv/work_arrays.h"

#include <algorithm>
#include <string_view>

namespace morvick {

void QXIWK_QXAIW(int64_t n, Status& st) {
  allocate_store<QXIWK, int32_t>(qxiwk(), &QXIWK::IWORK, &QXIWK::DimIWORK, 'p', "p", n, 0,
                                 "QXAIW", st);
}

void QXRWK_QXARW(int64_t n, Status& st) {
  allocate_store<QXRWK, float>(qxrwk(), &QXRWK::RWORK, &QXRWK::DimRWORK, 'p', "p", n, 0.0f,
                               "QXARW", st);
}

void QXCWK_QXACW(int64_t n, Status& st) {
  QXCWK& g = qxcwk();
  allocate_group(g, n, "QXACW", st, [](auto& t, int64_t n) {
    // n texts of 1024 characters each, with DimCWORK holding the same n.
    t.CWORK = make_texts(n, 1024);
    t.DimCWORK = n;
  });
}

namespace {
template <class Group>
void free_work_array(Group& g, std::string_view trace, Status& st) {
  // Freeing an array that is not allocated is reported through st and leaves the group untouched.
  if (!g.allocated) {
    report_not_allocated(trace, st);
    return;
  }
  free_group(g);
}
}  // namespace

void QXIWK_QXDIW(Status& st) { free_work_array(qxiwk(), "QXDIW", st); }
void QXRWK_QXDRW(Status& st) { free_work_array(qxrwk(), "QXDRW", st); }
void QXCWK_QXDCW(Status& st) { free_work_array(qxcwk(), "QXDCW", st); }

}  // namespace morvick
