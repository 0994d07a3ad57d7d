// The duplicate-name hash table (unit QXDUP1): open addressing over a
// caller's list of names; the table stores positions in the list, never
// names.
#ifndef MORVICK_TABLES_DUPLICATE_NAMES_H
#define MORVICK_TABLES_DUPLICATE_NAMES_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

// Allocates HashTable: "p" allocate, "d" free then allocate; n slots (at
// least 1), every slot -1.
void QXDUP1_ALLHST(char action, int32_t n, Status& st);
// Frees HashTable when allocated.
void QXDUP1_DALLHST(Status& st);
// Start slot 1..S of the name.
int32_t QXDUP1_QXELFHSH(std::string_view name, int32_t slots);
// Looks name up among the entries of the table, which hold 1-based
// positions in list.  found: result is the earlier position; not found:
// result is the free slot where the caller may store the name's position.
void QXDUP1_QXHASHPR(std::string_view name, TextArrayView list, bool upper, int32_t& result,
                     bool& found, int32_t& probes, Status& st);

// Stores a 1-based list position in slot (1..slots) of the table: what the
// caller does with the free slot QXHASHPR found.
void QXDUP1_SETSLOT(int32_t slot, int32_t position, Status& st);

}  // namespace morvick

#endif
