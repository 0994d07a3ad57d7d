// An index of element names by their letters without regard to case:
// names are equal as the list search GICFD finds them equal (ASCII letters
// compared without case, trailing blanks ignored, an all-blank name equal
// to nothing).  Names have at most 12 characters, as element names do.
//
// Open addressing over folded keys; the first position given for a name is
// kept, so a lookup answers the first match in list order, as the linear
// search does.  The bulk operations look many names up at once, fetching
// the table's slots ahead of use.
//
//   FoldedNameIndex index;
//   index.build(names);                        // positions 1..names.size()
//   int32_t p = index.find("AGRIC");           // 0 when absent
//   int32_t earlier = index.insert(name, 7);   // 0: stored; else the earlier position
//   index.find_all(probes, positions);         // find() of each probe
//
// Names longer than 12 characters are indexed by their first 12.
#ifndef MORVICK_TABLES_NAME_INDEX_H
#define MORVICK_TABLES_NAME_INDEX_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runenv/allocation.h"
#include "runenv/text_array.h"

namespace morvick {

// A name folded to upper case and blank padded to 12 characters.
struct FoldedName {
  uint64_t lo = 0;
  uint32_t hi = 0;
  bool operator==(const FoldedName&) const = default;
};

// Folds the first 12 characters of name.
FoldedName fold_name(std::string_view name);
// True for the folded key of a name that is all blank (the key of no
// name: it is never stored).
bool blank_key(const FoldedName& key);

class FoldedNameIndex {
 public:
  static constexpr std::size_t max_width = 12;

  // Empties the index and makes room for n names without growing.
  void reset(std::size_t n);
  // reset(names.size()), then insert every name at its 1-based position.
  void build(TextArrayView names);
  // insert(names[k], first_position + k) for each name in order, its
  // answer in earlier[k] when earlier is not empty.  With stop_at_repeat
  // the insertion stops at the first name already present and the answer
  // is its 0-based index; otherwise (or when none was) names.size().
  std::size_t insert_all(TextArrayView names, int32_t first_position, std::span<int32_t> earlier,
                         bool stop_at_repeat);

  // The position stored for name (or key); 0 when none or the name is
  // blank.
  int32_t find(std::string_view name) const { return find(fold_name(name)); }
  int32_t find(const FoldedName& key) const;
  // positions[k] = find(probes[k]).
  void find_all(TextArrayView probes, std::span<int32_t> positions) const;

  // Stores position for name when it is not there yet and answers 0;
  // otherwise answers the position stored before.  A blank name is never
  // stored (answer 0).
  int32_t insert(std::string_view name, int32_t position) {
    return insert(fold_name(name), position);
  }
  int32_t insert(const FoldedName& key, int32_t position);

  std::size_t size() const { return count_; }

 private:
  struct Slot {
    uint64_t lo = 0;
    uint32_t hi = 0;
    int32_t position = 0;  // 0: empty
  };
  // A table for n names holding the names stored so far.
  void rehash(std::size_t n);
  std::size_t home(const FoldedName& key) const;
  // home(key), its slot fetched into the cache meanwhile.
  std::size_t fetched_home(const FoldedName& key) const;
  int32_t insert_at(const FoldedName& key, std::size_t i, int32_t position);
  int32_t find_at(const FoldedName& key, std::size_t i) const;

  // Large tables on huge pages: a probe then rarely misses the address
  // translation cache as well as the data cache.
  StoreArray<Slot> slots_;
  std::size_t used_ = 0;  // the table is slots_[0 .. used_-1]
  std::size_t count_ = 0;
};

// The same answers for the names of one list, in half the room: a slot
// holds a 32-bit fingerprint of the folded name and the name's place in
// the list, and a fingerprint that matches is confirmed against the
// list's own name.  For large bulk look-ups (set expressions), where the
// table's size decides whether it stays in the cache.  The list must not
// change while the index is used.
//
//   FoldedListIndex index;
//   index.build(names);                // positions 1..names.size()
//   index.find_all(probes, positions); // as FoldedNameIndex::find
class FoldedListIndex {
 public:
  // Indexes names at positions 1..names.size(), the first of equal names
  // answering.
  void build(TextArrayView names);
  int32_t find(std::string_view name) const;
  // positions[k] = find(probes[k]).
  void find_all(TextArrayView probes, std::span<int32_t> positions) const;

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t place = 0;  // 1-based in names_; 0: empty
  };
  // The first slot from i on that is empty or holds a name equal to key;
  // tag is key's fingerprint.
  std::size_t probe_from(const FoldedName& key, uint32_t tag, std::size_t i) const;
  bool holds(const Slot& s, const FoldedName& key, uint32_t tag) const {
    return s.tag == tag && fold_name(names_[s.place - 1]) == key;
  }

  StoreArray<Slot> slots_;
  std::size_t used_ = 0;
  TextArrayView names_;
};

}  // namespace morvick

#endif
