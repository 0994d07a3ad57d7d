#include "tables/name_index.h"

#include <algorithm>
#include <bit>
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

// How far ahead the bulk operations fetch slots.
constexpr std::size_t kAhead = 16;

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

bool is_blank(const FoldedName& key) {
  return key.lo == kBlanks && key.hi == static_cast<uint32_t>(kBlanks);
}

std::size_t FoldedNameIndex::home(const FoldedName& key) const { return mix(key) & mask_; }

void FoldedNameIndex::reset(std::size_t n) {
  // At most about two thirds full.
  const std::size_t want = std::bit_ceil(std::max<std::size_t>(n + n / 2, 16));
  if (slots_.size() == want) {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  } else {
    std::vector<Slot>(want).swap(slots_);
  }
  mask_ = want - 1;
  count_ = 0;
}

int32_t FoldedNameIndex::insert_at(const FoldedName& key, std::size_t i, int32_t position) {
  for (;; i = (i + 1) & mask_) {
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
  for (;; i = (i + 1) & mask_) {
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
  if (slots_.empty() || 3 * (count_ + n) > 2 * slots_.size()) {
    // Room for all of them at the index's fill.
    std::vector<Slot> old;
    old.swap(slots_);
    const std::size_t kept = count_;
    reset(kept + n);
    for (const Slot& s : old)
      if (s.position != 0) insert_at(FoldedName{s.lo, s.hi}, home(FoldedName{s.lo, s.hi}), s.position);
    count_ = kept;
  }
  FoldedName keys[kAhead];
  std::size_t homes[kAhead];
  for (std::size_t k = 0; k < n + kAhead; ++k) {
    if (k >= kAhead) {
      const std::size_t j = k - kAhead;
      const FoldedName& key = keys[j % kAhead];
      const int32_t found =
          is_blank(key) ? 0
                        : insert_at(key, homes[j % kAhead], first_position + static_cast<int32_t>(j));
      if (j < earlier.size()) earlier[j] = found;
      if (found != 0 && stop_at_repeat) return j;
    }
    if (k < n) {
      const FoldedName key = fold_name(names[k]);
      const std::size_t h = home(key);
      __builtin_prefetch(&slots_[h]);
      keys[k % kAhead] = key;
      homes[k % kAhead] = h;
    }
  }
  return n;
}

int32_t FoldedNameIndex::find(const FoldedName& key) const {
  if (slots_.empty() || is_blank(key)) return 0;
  return find_at(key, home(key));
}

void FoldedNameIndex::find_all(TextArrayView probes, std::span<int32_t> positions) const {
  const std::size_t n = std::min(probes.size(), positions.size());
  if (slots_.empty()) {
    std::fill_n(positions.begin(), n, 0);
    return;
  }
  FoldedName keys[kAhead];
  std::size_t homes[kAhead];
  for (std::size_t k = 0; k < n + kAhead; ++k) {
    if (k >= kAhead) {
      const std::size_t j = k - kAhead;
      const FoldedName& key = keys[j % kAhead];
      positions[j] = is_blank(key) ? 0 : find_at(key, homes[j % kAhead]);
    }
    if (k < n) {
      const FoldedName key = fold_name(probes[k]);
      const std::size_t h = home(key);
      __builtin_prefetch(&slots_[h]);
      keys[k % kAhead] = key;
      homes[k % kAhead] = h;
    }
  }
}

int32_t FoldedNameIndex::insert(const FoldedName& key, int32_t position) {
  if (is_blank(key)) return 0;
  if (slots_.empty() || 3 * (count_ + 1) > 2 * slots_.size()) grow();
  return insert_at(key, home(key), position);
}

void FoldedNameIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  const std::size_t kept = count_;
  reset(std::max<std::size_t>(2 * kept + 1, old.size()));
  for (const Slot& s : old)
    if (s.position != 0) insert_at(FoldedName{s.lo, s.hi}, home(FoldedName{s.lo, s.hi}), s.position);
  count_ = kept;
}

}  // namespace morvick
