// Growth of the named dynamic stores of the model tables, keeping their
// contents.
//
//   KVINCP(needed, zxinc4().DRCMEM, "DRCMEM", st);   // RCMEM holds >= needed
//   if (trace_failed(st, "KVDEMO")) return;
//
// The store is named by its size variable: "MMEL" (element names STEL),
// "DRCMEM", "DICMEM" (coefficient memories), "DRCMEMPS", "DICMEMPS" (their
// post-simulation twins), "DSSMP" (subset maps), "Dim_IINS_Values_Stack".
// A store grows to max(needed, current + current / 2), at most 2147483647
// entries (the largest position a 32-bit table entry can hold).  Added
// entries get the allocator's fill (blank names, zero maps, the
// coefficient initial value).  A failed growth leaves the store, its
// contents and its size variable as they were.
#ifndef MORVICK_TABLES_STORE_GROWTH_H
#define MORVICK_TABLES_STORE_GROWTH_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The most entries a store grown here may have.
inline constexpr int64_t kMaxStoreEntries = 2147483647;

// The length a store of `current` entries grows to when it must hold
// `needed` (above current, at most kMaxStoreEntries).
int64_t grown_length(int64_t needed, int64_t current);

// Makes the store named `name` hold at least `needed` entries; entries 1
// to current stay as they are.  current is the store's size variable as
// the caller sees it.  Nothing happens (and nothing is checked) when
// needed is not above current.
void KVINCP(int64_t needed, int64_t current, std::string_view name, Status& st);

}  // namespace morvick

#endif
