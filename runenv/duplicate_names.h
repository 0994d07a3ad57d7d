// The duplicate-name hash table (unit QXDUP1): open addressing over a
// caller's list of names; the table stores positions in the list, never
// names.  The duplicate finder QXCDA drives it:
//
//   QXDUP1_ALLHST('p', 3 * n, st);                  // a third full at most
//   for each name h: QXDUP1_QXHASHPR(list[h-1], list, upper, r, found, probes, st);
//                    found ? (pair r, h) : QXDUP1_SETSLOT(r, h, st);
//   QXDUP1_DALLHST(st);
#ifndef MORVICK_RUNENV_DUPLICATE_NAMES_H
#define MORVICK_RUNENV_DUPLICATE_NAMES_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "runenv/context.h"
#include "runenv/status.h"
#include "runenv/text_array.h"

namespace morvick {

struct DuplicateHashTable {
  bool allocated = false;
  int32_t DimHashTable = 0;
  std::vector<int32_t> HashTable;  // -1 empty, else a 1-based position in the list
};

struct DuplicateTestStrings {
  bool allocated = false;
  int32_t DimDupTestStrings = 0;
  TextArray DupTestStrings;  // names to be tested, for callers that keep them here (12)
};

struct QXDUP1 : DuplicateHashTable, DuplicateTestStrings {};
inline QXDUP1& qxdup1() { return ctx().part<QXDUP1>(); }

// Allocates HashTable: "p" allocate, "d" free then allocate; n slots (at
// least 1), every slot -1.
void QXDUP1_ALLHST(char action, int32_t n, Status& st);
// Frees HashTable when allocated.
void QXDUP1_DALLHST(Status& st);
// "p" allocates DupTestStrings with n blank names; "d" grows it to n
// keeping its names.
void QXDUP1_ALLDUP1(char action, int32_t n, Status& st);
// Frees DupTestStrings when allocated.
void QXDUP1_DALLDUP1(Status& st);
// End of duplicate testing: frees both.
void QXDUP1_QXEDP1(Status& st);
// Start slot 1..S of the name: the ELF hash of its characters up to its
// significant length, taken from the last to the first.
int32_t QXDUP1_QXELFHSH(std::string_view name, int32_t slots);
// Looks name up among the entries of the table, which hold 1-based
// positions in list.  found: result is the earlier position; not found:
// result is the free slot where the caller may store the name's position.
// With upper set, names are compared in upper case.  probes grows by the
// slots passed over.
void QXDUP1_QXHASHPR(std::string_view name, TextArrayView list, bool upper, int32_t& result,
                     bool& found, int32_t& probes, Status& st);

// Stores a 1-based list position in slot (1..slots) of the table: what the
// caller does with the free slot QXHASHPR found.
void QXDUP1_SETSLOT(int32_t slot, int32_t position, Status& st);

}  // namespace morvick

#endif
