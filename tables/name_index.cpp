#include "tables/name_index.h"

#include <algorithm>
#include <cstring>

namespace morvick {

namespace {

constexpr uint64_t kBlanks = 0x2020202020202020ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Upper-cases the ASCII letters among 8 characters at once: a byte is a
// lower-case letter when it lies in 0x61..0x7A with its high bit clear.
inline uint64_t upper8(uint64_t x) {
  const uint64_t low7 = x & ~kHighBits;
  const uint64_t at_least_a = low7 + 0x1F1F1F1F1F1F1F1FULL;  // high bit: >= 0x61
  const uint64_t above_z = low7 + 0x0505050505050505ULL;     // high bit: > 0x7A
  const uint64_t lower = (at_least_a & ~above_z) & ~x & kHighBits;
  return x ^ (lower >> 2);  // 0x80 >> 2 == 0x20
}

inline uint64_t load_blank_padded(const char* p, std::size_t n) {
  uint64_t v = kBlanks;
  std::memcpy(&v, p, n);
  return v;
}

inline uint64_t mix(const FoldedName& key) {
  uint64_t h = key.lo * 0x9E3779B97F4A7C15ULL ^ (uint64_t{key.hi} * 0xC2B2AE3D27D4EB4FULL);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return h;
}

// An empty table for n names at most two thirds full; answers its size in
// slots.  The slots of an earlier, larger table are reused (its first
// slots only, the only ones cleared), so that an index built for many
// operations allocates only when it meets a larger one.
template <class Slot>
std::size_t empty_table(StoreArray<Slot>& slots, std::size_t n) {
  const std::size_t want = std::max<std::size_t>(n + n / 2 + 1, 16);
  if (slots.size() < want) {
    StoreArray<Slot>(want).swap(slots);
  } else {
    std::fill_n(slots.begin(), want, Slot{});
  }
  return want;
}

// A hash scaled to 0..used-1 (a multiply, no division), so that a table
// need not have a power-of-two size.
inline std::size_t scaled(uint64_t h, std::size_t used) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * used) >> 64);
}

// How far ahead the bulk operations fetch slots.
constexpr std::size_t kAhead = 16;

// Visits the first n names in order with their folded key and the slot
// `locate` gives for it (locate also fetches that slot; it may answer more
// than the slot, such as the key's fingerprint), each key formed
// kAhead names before its visit so that the fetch has arrived by then.
// visit(j, key, slot) answers false to stop; the result is the index it
// stopped at, or n.
template <class Locate, class Visit>
std::size_t visit_ahead(TextArrayView names, std::size_t n, Locate&& locate, Visit&& visit) {
  FoldedName keys[kAhead];
  decltype(locate(keys[0])) slots[kAhead];
  for (std::size_t k = 0; k < n + kAhead; ++k) {
    if (k >= kAhead) {
      const std::size_t j = k - kAhead;
      if (!visit(j, keys[j % kAhead], slots[j % kAhead])) return j;
    }
    if (k < n) {
      keys[k % kAhead] = fold_name(names[k]);
      slots[k % kAhead] = locate(keys[k % kAhead]);
    }
  }
  return n;
}

}  // namespace

FoldedName fold_name(std::string_view name) {
  const std::size_t n = std::min(name.size(), FoldedNameIndex::max_width);
  FoldedName key;
  if (n >= FoldedNameIndex::max_width) {
    std::memcpy(&key.lo, name.data(), 8);
    std::memcpy(&key.hi, name.data() + 8, 4);
  } else {
    key.lo = load_blank_padded(name.data(), std::min<std::size_t>(n, 8));
    key.hi = static_cast<uint32_t>(n > 8 ? load_blank_padded(name.data() + 8, n - 8) : kBlanks);
  }
  key.lo = upper8(key.lo);
  key.hi = static_cast<uint32_t>(upper8(key.hi));
  return key;
}

bool blank_key(const FoldedName& key) {
  return key.lo == kBlanks && key.hi == static_cast<uint32_t>(kBlanks);
}

std::size_t FoldedNameIndex::home(const FoldedName& key) const { return scaled(mix(key), used_); }

std::size_t FoldedNameIndex::fetched_home(const FoldedName& key) const {
  const std::size_t h = home(key);
  __builtin_prefetch(&slots_[h]);
  return h;
}

void FoldedNameIndex::reset(std::size_t n) {
  used_ = empty_table(slots_, n);
  count_ = 0;
}

int32_t FoldedNameIndex::insert_at(const FoldedName& key, std::size_t i, int32_t position) {
  for (;; i = i + 1 == used_ ? 0 : i + 1) {
    Slot& s = slots_[i];
    if (s.position == 0) {
      s.lo = key.lo;
      s.hi = key.hi;
      s.position = position;
      ++count_;
      return 0;
    }
    if (s.lo == key.lo && s.hi == key.hi) return s.position;
  }
}

int32_t FoldedNameIndex::find_at(const FoldedName& key, std::size_t i) const {
  for (;; i = i + 1 == used_ ? 0 : i + 1) {
    const Slot& s = slots_[i];
    if (s.position == 0) return 0;
    if (s.lo == key.lo && s.hi == key.hi) return s.position;
  }
}

void FoldedNameIndex::build(TextArrayView names) {
  reset(names.size());
  insert_all(names, 1, {}, false);
}

std::size_t FoldedNameIndex::insert_all(TextArrayView names, int32_t first_position,
                                        std::span<int32_t> earlier, bool stop_at_repeat) {
  const std::size_t n = names.size();
  if (used_ == 0 || 3 * (count_ + n) > 2 * used_) rehash(count_ + n);  // room for all of them
  const auto locate = [this](const FoldedName& key) { return fetched_home(key); };
  return visit_ahead(names, n, locate, [&](std::size_t j, const FoldedName& key, std::size_t h) {
    const int32_t found =
        blank_key(key) ? 0 : insert_at(key, h, first_position + static_cast<int32_t>(j));
    if (j < earlier.size()) earlier[j] = found;
    return found == 0 || !stop_at_repeat;
  });
}

int32_t FoldedNameIndex::find(const FoldedName& key) const {
  if (used_ == 0 || blank_key(key)) return 0;
  return find_at(key, home(key));
}

void FoldedNameIndex::find_all(TextArrayView probes, std::span<int32_t> positions) const {
  const std::size_t n = std::min(probes.size(), positions.size());
  if (used_ == 0) {
    std::fill_n(positions.begin(), n, 0);
    return;
  }
  const auto locate = [this](const FoldedName& key) { return fetched_home(key); };
  visit_ahead(probes, n, locate, [&](std::size_t j, const FoldedName& key, std::size_t h) {
    positions[j] = blank_key(key) ? 0 : find_at(key, h);
    return true;
  });
}

int32_t FoldedNameIndex::insert(const FoldedName& key, int32_t position) {
  if (blank_key(key)) return 0;
  if (used_ == 0 || 3 * (count_ + 1) > 2 * used_) rehash(std::max(2 * count_ + 1, used_));
  return insert_at(key, home(key), position);
}

void FoldedNameIndex::rehash(std::size_t n) {
  StoreArray<Slot> old;
  old.swap(slots_);
  const std::size_t old_used = used_;
  const std::size_t kept = count_;
  reset(n);
  for (std::size_t k = 0; k < old_used; ++k) {
    const Slot& s = old[k];
    if (s.position != 0) insert_at(FoldedName{s.lo, s.hi}, home(FoldedName{s.lo, s.hi}), s.position);
  }
  count_ = kept;
}

// ---- FoldedListIndex ---------------------------------------------------------

namespace {

// Where a key's search starts and its fingerprint, both from one hash: the
// slot from the high bits (scaled to the table), the fingerprint from the
// low ones.
struct ListHome {
  std::size_t slot;
  uint32_t tag;
};

inline ListHome list_home(const FoldedName& key, std::size_t used) {
  const uint64_t h = mix(key);
  return {scaled(h, used), static_cast<uint32_t>(h)};
}

}  // namespace

std::size_t FoldedListIndex::probe_from(const FoldedName& key, uint32_t tag, std::size_t i) const {
  for (;; i = i + 1 == used_ ? 0 : i + 1) {
    const Slot& s = slots_[i];
    if (s.place == 0 || holds(s, key, tag)) return i;
  }
}

void FoldedListIndex::build(TextArrayView names) {
  names_ = names;
  const std::size_t n = names.size();
  used_ = empty_table(slots_, n);
  const auto locate = [this](const FoldedName& key) {
    const ListHome h = list_home(key, used_);
    __builtin_prefetch(&slots_[h.slot]);
    return h;
  };
  visit_ahead(names, n, locate, [&](std::size_t j, const FoldedName& key, const ListHome& h) {
    if (blank_key(key)) return true;
    Slot& s = slots_[probe_from(key, h.tag, h.slot)];
    if (s.place == 0) s = {h.tag, static_cast<uint32_t>(j + 1)};  // else an earlier equal name
    return true;
  });
}

int32_t FoldedListIndex::find(std::string_view name) const {
  const FoldedName key = fold_name(name);
  if (used_ == 0 || blank_key(key)) return 0;
  const ListHome h = list_home(key, used_);
  return static_cast<int32_t>(slots_[probe_from(key, h.tag, h.slot)].place);
}

// Three steps kStep probes apart: the key is formed and its first slot
// fetched; the slots are scanned for the first that is empty or carries
// the key's fingerprint, and the name that slot names is fetched; the name
// is compared (rarely a fingerprint of another name: the scan goes on).
void FoldedListIndex::find_all(TextArrayView probes, std::span<int32_t> positions) const {
  const std::size_t n = std::min(probes.size(), positions.size());
  if (used_ == 0) {
    std::fill_n(positions.begin(), n, 0);
    return;
  }
  constexpr std::size_t kStep = 8;
  constexpr std::size_t kRing = 2 * kStep;
  FoldedName keys[kRing];
  ListHome homes[kRing];
  std::size_t found[kRing];  // the slot the scan stopped at
  for (std::size_t k = 0; k < n + kRing; ++k) {
    if (k >= kRing) {
      const std::size_t j = k - kRing;
      const std::size_t r = j % kRing;
      const Slot& s = slots_[found[r]];
      if (blank_key(keys[r]) || s.place == 0) {
        positions[j] = 0;
      } else {
        const std::size_t at = fold_name(names_[s.place - 1]) == keys[r]
                                   ? found[r]
                                   : probe_from(keys[r], homes[r].tag, found[r] + 1 == used_ ? 0 : found[r] + 1);
        positions[j] = static_cast<int32_t>(slots_[at].place);
      }
    }
    if (k >= kStep && k - kStep < n) {
      const std::size_t r = (k - kStep) % kRing;
      std::size_t i = homes[r].slot;
      while (slots_[i].place != 0 && slots_[i].tag != homes[r].tag) i = i + 1 == used_ ? 0 : i + 1;
      found[r] = i;
      if (slots_[i].place != 0) __builtin_prefetch(names_[slots_[i].place - 1].data());
    }
    if (k < n) {
      const std::size_t r = k % kRing;
      keys[r] = fold_name(probes[k]);
      homes[r] = list_home(keys[r], used_);
      __builtin_prefetch(&slots_[homes[r].slot]);
    }
  }
}

}  // namespace morvick
