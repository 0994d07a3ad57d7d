// Sizes of coefficients and variables, and the records a coefficient takes
// on a work file.
#ifndef MORVICK_TABLES_OBJECT_SIZES_H
#define MORVICK_TABLES_OBJECT_SIZES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"

namespace morvick {

// Number of components of coefficient ("cs") or variable ("vc") `number`:
// the product of the sizes of its argument sets, 1 without arguments,
// refused when larger than the largest integer.
void KVCVSIZ(std::string_view kind, int32_t number, int32_t& size, Status& st);

// Number of records coefficient csno takes on a work file so that each
// record fits the record limit.
int32_t KVCSMR(int32_t csno, std::span<const int32_t> csnind, std::span<const int32_t> csstnp,
               std::span<const int32_t> csstn, std::span<const int32_t> ssz, Status& st);

// The two size services as KVAPR3 reaches them.  Tests of KVAPR3 put
// doubles here; in the program they are KVCVSIZ and KVCSMR.
struct ObjectSizeServices {
  void (*cvsiz)(std::string_view, int32_t, int32_t&, Status&) = &KVCVSIZ;
  int32_t (*csmr)(int32_t, std::span<const int32_t>, std::span<const int32_t>,
                  std::span<const int32_t>, std::span<const int32_t>, Status&) = &KVCSMR;
};
inline ObjectSizeServices& object_size_services() { return ctx().part<ObjectSizeServices>(); }

}  // namespace morvick

#endif
