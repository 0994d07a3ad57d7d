/*
 * Looks names up in a hash table with linear probing, and separately manages an array of kept
 * names. Both groups live in one process-wide record but are allocated and freed independently.
 * The table must be allocated before a lookup. A lookup that finds nothing hands back an empty
 * slot, which the caller fills through SETSLOT before looking up the next name. Single entries are
 * not removed, so a search may end at the first empty slot.
 */
#include "runenv/duplicate_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runenv/allocation.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"

namespace morvick {

namespace {

// Names kept in DupTestStrings have 12 characters.
constexpr std::size_t kTestNameWidth = 12;

}  // namespace

void QXDUP1_ALLHST(char action, int32_t n, Status& st) {
  DuplicateHashTable& g = qxdup1();
  if (!group_action(g, action, "pd", "ALLHST", st)) return;
  // At least one slot, so the modulo in the hash has a nonzero divisor.
  const int32_t slots = n >= 2 ? n : 1;
  build_group(g, "ALLHST", st, [slots](DuplicateHashTable& t) {
    make_array(t.HashTable, slots, -1);
    t.DimHashTable = slots;
  });
}

void QXDUP1_DALLHST(Status&) { free_group<DuplicateHashTable>(qxdup1()); }

void QXDUP1_ALLDUP1(char action, int32_t n, Status& st) {
  DuplicateTestStrings& g = qxdup1();
  if (!group_state_ok(g, action, "pd", "ALLDUP1", st)) return;
  n = std::max(n, 0);
  // "d" keeps the names (as many as the new size holds).
  TextArray kept = std::move(g.DupTestStrings);
  // The names were moved out above, so freeing the group does not lose them.
  free_group(g);
  build_group(g, "ALLDUP1", st, [n, &kept](DuplicateTestStrings& t) {
    t.DupTestStrings = make_texts(n, kTestNameWidth);
    // Shrinking from 10 names to 4 keeps the first 4. With nothing kept, the copy is skipped.
    const std::size_t keep = std::min<std::size_t>(kept.size(), static_cast<std::size_t>(n));
    if (keep > 0) std::memcpy(t.DupTestStrings.data(), kept.data(), keep * kept.width());
    t.DimDupTestStrings = n;
  });
}

void QXDUP1_DALLDUP1(Status&) { free_group<DuplicateTestStrings>(qxdup1()); }

void QXDUP1_QXEDP1(Status& st) {
  QXDUP1_DALLHST(st);
  if (trace_failed(st, "QXEDP1")) return;
  QXDUP1_DALLDUP1(st);
  trace_failed(st, "QXEDP1");
}

// The result depends on the significant characters only, so blank padding does not move a name.
// With 9 slots, "AB" takes 'B' (66) first, then 66 * 16 + 65 = 1121; 1121 mod 9 is 5, giving slot
// 6. The number of slots must be at least 1.
int32_t QXDUP1_QXELFHSH(std::string_view name, int32_t slots) {
  uint32_t h = 0;
  for (int32_t i = KRSLL(name); i >= 1; --i) {
    h = (h << 4) + static_cast<unsigned char>(name[static_cast<std::size_t>(i - 1)]);
    // The top four bits are folded into lower ones and then cleared, so the next shift by four
    // pushes nothing out of the 32 bits.
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return static_cast<int32_t>(h % static_cast<uint32_t>(slots)) + 1;
}

void QXDUP1_QXHASHPR(std::string_view name, TextArrayView list, bool upper_case,
                     int32_t& result, bool& found, int32_t& probes, Status& st) {
  const DuplicateHashTable& t = qxdup1();
  const int32_t slots = t.DimHashTable;
  const std::size_t width = list.width();

  // The work copy of the name at the list's width, upper-cased when asked.
  char small[64];
  std::string large;
  char* copy = small;
  if (width > sizeof small) {
    large.resize(width);
    copy = large.data();
  }
  // A name longer than the list's width is cut and a shorter one is blank padded, so the key
  // compares directly with list entries.
  const std::size_t n = std::min(width, name.size());
  std::memcpy(copy, name.data(), n);
  std::memset(copy + n, ' ', width - n);
  if (upper_case)
    for (std::size_t i = 0; i < width; ++i) copy[i] = ascii_upper(copy[i]);
  const std::string_view key(copy, width);

  found = false;
  if (slots < 1) {
    fail_internal("E-Inx out of range", "QXHASHPR", st);
    return;
  }
  const int32_t start = QXDUP1_QXELFHSH(key, slots);
  int32_t slot = start;
  for (;;) {
    if (slot < 1 || slot > slots) {
      fail_internal("E-Inx out of range", "QXHASHPR", st);
      return;
    }
    const int32_t v = t.HashTable[static_cast<std::size_t>(slot - 1)];
    // Names are stored along this same probe order, so an empty slot proves the name is absent.
    if (v == -1) {
      result = slot;
      return;
    }
    // v is a position in the list; the table has three slots per name in
    // its use by QXCDA, so a valid position is also a valid slot.
    if (v < 1 || v > slots || static_cast<std::size_t>(v) > list.size()) {
      fail_internal("E-Q out of range", "QXHASHPR", st);
      return;
    }
    const std::string_view other = list[static_cast<std::size_t>(v - 1)];
    bool equal;
    // The key is already in upper case; list entries are converted as they are compared, leaving
    // the caller's list unchanged.
    if (upper_case) {
      equal = true;
      for (std::size_t i = 0; i < width; ++i) {
        if (ascii_upper(other[i]) != key[i]) {
          equal = false;
          break;
        }
      }
    } else {
      equal = other == key;
    }
    if (equal) {
      found = true;
      result = v;
      return;
    }
    // The search wraps round: with 9 slots and start 8 it visits 8, 9, 1 and so on to 7. Coming
    // back to 8 means the table is full.
    slot = slot == slots ? 1 : slot + 1;
    if (slot == start) {
      fail_internal("E-Hash table full", "QXHASHPR", st);
      return;
    }
    // The count is added to and not reset here, so a caller can total it over many lookups. A hit
    // in the start slot adds nothing.
    ++probes;
  }
}

void QXDUP1_SETSLOT(int32_t slot, int32_t position, Status& st) {
  DuplicateHashTable& t = qxdup1();
  // Only the slot is checked here; the position is checked when a lookup reads it.
  if (slot < 1 || slot > t.DimHashTable) {
    fail_internal("E-Inx out of range", "SETSLOT", st);
    return;
  }
  t.HashTable[static_cast<std::size_t>(slot - 1)] = position;
}

}  // namespace morvick
