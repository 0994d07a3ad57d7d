// Room, pushes and record moves on the walker's stacks.
#include "formulas/walk_stacks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runenv/allocation.h"
#include "runenv/positions.h"

namespace morvick::walk {

namespace {

// Makes room on the walker's stacks, pushes entries and moves 4-character records within and
// between VESK and OESK. Each room function calls an allocator only when the capacity is too small
// and lets grown_to confirm the result; the pushes ask for room before they raise a top. The
// record moves check no bounds, so a caller needs vesk_room, oesk_room or tops_hold beforehand.
// Positions are 1-based, and the record tops TPVESK and TPOESK are left to the caller.
constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();

// The allocators keep at least the fallback when they succeed; a group
// still short of it (a size beyond 32 bits) is reported as no memory.
bool grown_to(int64_t needed, int32_t capacity, std::string_view trace, Status& st) {
  // A failure the allocator reported is kept and not replaced by the no-memory message.
  if (st.failed()) return false;
  if (needed <= capacity) return true;
  report_no_memory(trace, st);
  return false;
}

// Makes entry top + 1 exist: "d" to twice the top, at least top + 1.
template <class Capacity, class Grow>
bool entry_room(int32_t top, Capacity capacity, Grow grow, std::string_view trace, Status& st) {
  const int64_t needed = int64_t{top} + 1;
  if (needed <= capacity()) return true;
  // With top 100 this asks for 200 and accepts 101; with top 0 twice the top is 0, so the maximum
  // picks 1.
  grow('d', sat32(std::max<int64_t>(2 * int64_t{top}, needed)), sat32(needed), st);
  // The capacity is passed as a function so that it is read again after growing; a value saved
  // earlier would be out of date.
  return grown_to(needed, capacity(), trace, st);
}

// Fetched at each use, because growing a stack may move its storage.
char* vesk_data() { return krstack().VESK.data(); }
char* oesk_data() { return krstack().OESK.data(); }
constexpr std::size_t kWidth = 4;

std::size_t bytes(int32_t count) { return static_cast<std::size_t>(count) * kWidth; }

}  // namespace

bool value_room(Status& st) {
  return entry_room(krstack().TPVTSK, [] { return krstack().MMVTSK; }, KRAVTK, "KRAVTK", st);
}

bool operator_room(Status& st) {
  return entry_room(krstack().TPOPSK, [] { return krstack().MMOPSK; }, KRAOPK, "KRAOPK", st);
}

bool mark_room(Status& st) {
  return entry_room(krstack().TPMOSK, [] { return krstack().MMMOSK; }, KRAMOK, "KRAMOK", st);
}

bool function_room(Status& st) {
  return entry_room(krzxim().TPFSK, [] { return krzxim().MMFNSK; }, KRAFSK, "KRAFSK", st);
}

bool index_room(int32_t position, Status& st) {
  // Takes the position itself, not a top, so no 1 is added as in entry_room.
  if (position <= krstack().MMINSK) return true;
  KRAINK('d', sat32(2 * int64_t{position}), position, st);
  return grown_to(position, krstack().MMINSK, "KRAINK", st);
}

bool vesk_room(int64_t needed, Status& st) {
  if (needed <= krstack().MMVESK) return true;
  // A need beyond 32 bits skips the allocator, and grown_to then reports it as no memory.
  if (needed <= kMaxInt) KRAVEK('d', sat32(2 * needed), static_cast<int32_t>(needed), st);
  return grown_to(needed, krstack().MMVESK, "KRAVEK", st);
}

bool oesk_room(int64_t needed, Status& st) {
  if (needed <= krstack().MMOESK) return true;
  if (needed <= kMaxInt) KRAOEK('d', sat32(2 * needed), static_cast<int32_t>(needed), st);
  return grown_to(needed, krstack().MMOESK, "KRAOEK", st);
}

void move_vesk(int32_t from, int32_t to, int32_t count) {
  if (count <= 0 || from == to) return;
  // Source and target may overlap, as when three records move from 8 to 10, so memmove is required
  // here.
  std::memmove(vesk_data() + bytes(to - 1), vesk_data() + bytes(from - 1), bytes(count));
}

void copy_oesk_to_vesk(int32_t from, int32_t to, int32_t count) {
  if (count <= 0) return;
  std::memcpy(vesk_data() + bytes(to - 1), oesk_data() + bytes(from - 1), bytes(count));
}

void copy_vesk_to_oesk(int32_t from, int32_t to, int32_t count) {
  if (count <= 0) return;
  std::memcpy(oesk_data() + bytes(to - 1), vesk_data() + bytes(from - 1), bytes(count));
}

int32_t token_records(std::string_view tktp, std::string_view tkcha, Status& st) {
  int32_t n = 0;
  // Position 1 is accepted even for an empty stack, since KRTTK0 allows DIM + 1. A refused token
  // gives 0, so the caller must look at st.
  KRTTK0(0, TokenArray::vesk(), 1, tktp, 0, tkcha, n, /*count_only=*/true, st);
  return n;
}

void write_vesk_token(int32_t pos, std::string_view tktp, std::string_view tkcha, int32_t& nrec,
                      Status& st) {
  KRTTK(0, TokenArray::vesk(), pos, tktp, 0, tkcha, nrec, st);
}

bool push_value(char type, int32_t records, char kind, Status& st) {
  if (!value_room(st)) return false;
  KRSTACK& s = krstack();
  ++s.TPVTSK;
  vt(s.TPVTSK) = type;
  velsk(s.TPVTSK) = records;
  ecsk(s.TPVTSK) = kind;
  // Blanked so that the entry does not keep the text of a value that held this place before.
  s.EISK.assign(at(s.TPVTSK), "    ");
  return true;
}

bool push_operator(std::string_view name, Status& st) {
  if (!operator_room(st)) return false;
  KRSTACK& s = krstack();
  ++s.TPOPSK;
  s.OPSK.assign(at(s.TPOPSK), name);
  // The new operator owns no records on OESK until its count is set.
  oelsk(s.TPOPSK) = 0;
  return true;
}

bool tops_hold(int32_t values, int32_t operators) {
  const KRSTACK& s = krstack();
  const auto within = [](int32_t top, int32_t capacity) { return top >= 0 && top <= capacity; };
  if (!within(s.TPVTSK, s.MMVTSK) || !within(s.TPOPSK, s.MMOPSK) ||
      !within(s.TPVESK, s.MMVESK) || !within(s.TPOESK, s.MMOESK) ||
      !within(s.TPMOSK, s.MMMOSK))
    return false;
  if (values > s.TPVTSK || operators > s.TPOPSK) return false;
  // Summed in 64 bits, with negative lengths taken as zero so they cannot hide an excess. Two
  // values of 3 and 4 records need TPVESK to be at least 7.
  int64_t records = 0;
  for (int32_t k = s.TPVTSK - values + 1; k <= s.TPVTSK; ++k)
    records += std::max(s.VELSK[at(k)], 0);
  if (records > s.TPVESK) return false;
  if (operators > 0) {
    const int32_t n1 = s.OELSK[at(s.TPOPSK)];
    if (n1 < 0 || n1 > s.TPOESK) return false;
  }
  return true;
}

}  // namespace morvick::walk
