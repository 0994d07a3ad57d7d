// The allocators of the evaluator's stacks: creation, growth that keeps
// the entries, the fall-back to the minimum, failures through the table
// allocation seam, and the load state after a reset.
#include "formulas/evaluator_stacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "formulas/token_records.h"
#include "runenv/status.h"
#include "runenv/allocation.h"
#include "tests/formulas/token_test.h"

namespace morvick {
namespace {

using test::TokenTest;
using Records = std::vector<std::string>;
using Allocator = void (*)(char, int32_t, int32_t, Status&);

// Entry i of every array of a group gets a value made from i.
void put(std::vector<char>& a, std::size_t i) { a[i] = static_cast<char>('a' + i % 26); }
void put(std::vector<int32_t>& a, std::size_t i) { a[i] = static_cast<int32_t>(i) + 1; }
void put(std::vector<float>& a, std::size_t i) { a[i] = static_cast<float>(i) + 0.5f; }
void put(TextArray& a, std::size_t i) { a.assign(i, std::to_string(i + 1)); }
bool holds(const std::vector<char>& a, std::size_t i) { return a[i] == static_cast<char>('a' + i % 26); }
bool holds(const std::vector<int32_t>& a, std::size_t i) { return a[i] == static_cast<int32_t>(i) + 1; }
bool holds(const std::vector<float>& a, std::size_t i) { return a[i] == static_cast<float>(i) + 0.5f; }
bool holds(const TextArray& a, std::size_t i) {
  return a[i] == fixed(std::to_string(i + 1), a.width());
}

template <class Group>
void fill(Group& g, std::size_t n) {
  std::apply([n](auto&... array) { (([&] { for (std::size_t i = 0; i < n; ++i) put(array, i); })(), ...); },
             g.arrays());
}

// Every array has `size` entries and holds the values of fill in 0..n-1.
template <class Group>
bool holds_entries(Group& g, std::size_t size, std::size_t n) {
  bool ok = true;
  std::apply(
      [&](auto&... array) {
        (([&] {
           ok = ok && array.size() == size;
           for (std::size_t i = 0; ok && i < n; ++i) ok = holds(array, i);
         })(),
         ...);
      },
      g.arrays());
  return ok;
}

// The bytes of one entry of the group's widest array.
std::size_t entry_bytes(const std::vector<char>&) { return 1; }
std::size_t entry_bytes(const std::vector<int32_t>&) { return 4; }
std::size_t entry_bytes(const std::vector<float>&) { return 4; }
std::size_t entry_bytes(const TextArray& a) { return a.width(); }
template <class Group>
int64_t widest_entry(Group& g) {
  std::size_t widest = 0;
  std::apply([&](auto&... array) { ((widest = std::max(widest, entry_bytes(array))), ...); },
             g.arrays());
  return static_cast<int64_t>(widest);
}

class EvaluatorStacksTest : public TokenTest {
 protected:
  // The behaviour of "p", "d" and the failures on one group.
  template <class Group>
  void exercise(Group& (*group)(), Allocator allocate, const std::string& name) {
    SCOPED_TRACE(name);
    fresh();
    allocate('p', 4, 0, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    EXPECT_TRUE(group().allocated);
    EXPECT_EQ(group().capacity(), 4);
    fill(group(), 4);

    // Twice the size keeps entries 1..4.
    allocate('d', 8, 4, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(group().capacity(), 8);
    EXPECT_TRUE(holds_entries(group(), 8, 4));

    // A size and minimum below the capacity lose nothing.
    fill(group(), 8);
    allocate('d', 2, 1, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(group().capacity(), 8);
    EXPECT_TRUE(holds_entries(group(), 8, 8));

    // 80 entries cannot be had, 10 can: the minimum, entries kept.
    const int64_t widest = widest_entry(group());
    allocation_limit().fail_above_bytes = 10 * widest;
    allocate('d', 80, 10, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(group().capacity(), 10);
    EXPECT_TRUE(holds_entries(group(), 10, 8));

    // "p" on the allocated group: the allocation error, the group as it was.
    allocate('p', 20, 0, st_);
    EXPECT_EQ(st_, "E-Trying to allocate something already allocated");
    EXPECT_TRUE(internal_error());
    EXPECT_EQ(traces().back(), name);
    EXPECT_TRUE(holds_entries(group(), 10, 8));

    // An unknown action: internal error, the group as it was.
    fresh();
    allocate('p', 3, 0, st_);
    fill(group(), 3);
    allocate('x', 30, 30, st_);
    EXPECT_EQ(st_, "E-Unexpected ACTION");
    EXPECT_TRUE(internal_error());
    EXPECT_EQ(traces(), Records{name});
    EXPECT_TRUE(holds_entries(group(), 3, 3));

    // Neither size can be had.
    fresh();
    allocate('p', 3, 0, st_);
    allocation_limit().fail_above_bytes = 3 * widest;
    allocate('d', 80, 40, st_);
    EXPECT_EQ(st_, "E-Insufficient memory");
    EXPECT_EQ(traces().back(), name);
    EXPECT_FALSE(group().allocated);
    EXPECT_EQ(group().capacity(), 0);
    EXPECT_TRUE(holds_entries(group(), 0, 0));

    // "d" before "p".
    fresh();
    allocate('d', 8, 4, st_);
    EXPECT_EQ(st_, "E-Trying to deallocate something not allocated");
    EXPECT_FALSE(group().allocated);
  }
};

TEST_F(EvaluatorStacksTest, DataAndInertGroups) {
  exercise<VeskGroup>([]() -> VeskGroup& { return krstack(); }, KRAVEK, "KRAVEK");
  exercise<ValueStackGroup>([]() -> ValueStackGroup& { return krstack(); }, KRAVTK, "KRAVTK");
  exercise<OperatorStackGroup>([]() -> OperatorStackGroup& { return krstack(); }, KRAOPK,
                               "KRAOPK");
  exercise<ZxskGroup>([]() -> ZxskGroup& { return krzxim(); }, KRAGSK, "KRAGSK");
  exercise<ZxrcGroup>([]() -> ZxrcGroup& { return krzxim(); }, KRAGRC, "KRAGRC");
}

// Each allocator creates its own group, and only that one, and reports
// under its own name.
TEST_F(EvaluatorStacksTest, EachAllocatorOwnsItsGroup) {
  struct Case {
    const char* name;
    Allocator allocate;
    int32_t (*capacity)();
  };
  const Case cases[] = {
      {"KRAVTK", KRAVTK, [] { return krstack().MMVTSK; }},
      {"KRAOPK", KRAOPK, [] { return krstack().MMOPSK; }},
      {"KRAMOK", KRAMOK, [] { return krstack().MMMOSK; }},
      {"KRANCK", KRANCK, [] { return krstack().MMNCSK; }},
      {"KRAINK", KRAINK, [] { return krstack().MMINSK; }},
      {"KRALBK", KRALBK, [] { return krstack().MMLBSK; }},
      {"KRAVEK", KRAVEK, [] { return krstack().MMVESK; }},
      {"KRAVNK", KRAVNK, [] { return krstack().MMVNSK; }},
      {"KRAOEK", KRAOEK, [] { return krstack().MMOESK; }},
      {"KRAXVK", KRAXVK, [] { return krstack().MMXVSK; }},
      {"KRAGOP", KRAGOP, [] { return krzxim().MMZXOP; }},
      {"KRAGIN", KRAGIN, [] { return krzxim().MMZXIN; }},
      {"KRAGRC", KRAGRC, [] { return krzxim().MMZXRC; }},
      {"KRAGIC", KRAGIC, [] { return krzxim().MMZXIC; }},
      {"KRAGSK", KRAGSK, [] { return krzxim().MMZXSK; }},
      {"KRAFSK", KRAFSK, [] { return krzxim().MMFNSK; }},
      {"KRAFXK", KRAFXK, [] { return krzxim().MMFXSK; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.allocate('p', 5, 0, st_);
    ASSERT_TRUE(st_.blank()) << st_;
    int32_t total = 0;
    for (const Case& other : cases) total += other.capacity();
    EXPECT_EQ(c.capacity(), 5);
    EXPECT_EQ(total, 5);
    c.allocate('q', 5, 0, st_);
    EXPECT_EQ(traces(), Records{c.name});
  }
  // The arrays that several users share an index on have the group's size.
  fresh();
  KRAOPK('p', 6, 0, st_);
  KRAINK('p', 7, 0, st_);
  KRAFSK('p', 8, 0, st_);
  const KRSTACK& s = krstack();
  EXPECT_EQ(s.OPSK.size(), 6u);
  EXPECT_EQ(s.OPSK.width(), 6u);
  EXPECT_EQ(s.OELSK.size(), 6u);
  EXPECT_EQ(s.INNISK.size(), 7u);
  EXPECT_EQ(s.STISK.width(), 12u);
  EXPECT_EQ(krzxim().FNSK.size(), 8u);
  EXPECT_EQ(krzxim().FNSK.width(), 12u);
}

TEST_F(EvaluatorStacksTest, ResetGivesTheLoadState) {
  KRAVEK('p', 10, 0, st_);
  KRAOEK('p', 10, 0, st_);
  KRAMOK('p', 10, 0, st_);
  KRAFSK('p', 10, 0, st_);
  krstack().TPVESK = 4;
  krzxim().TPFSK = 2;
  krrw().AreFixing = 1;
  fresh();
  const KRSTACK& s = krstack();
  EXPECT_FALSE(s.VeskGroup::allocated);
  EXPECT_FALSE(s.OeskGroup::allocated);
  EXPECT_FALSE(s.ConstructStackGroup::allocated);
  EXPECT_FALSE(krzxim().FunctionStackGroup::allocated);
  EXPECT_EQ(s.MMVESK, 0);
  EXPECT_EQ(s.VESK.size(), 0u);
  EXPECT_EQ(s.TPVESK, 0);
  EXPECT_EQ(krzxim().TPFSK, 0);
  EXPECT_EQ(krrw().AreFixing, 0);

  // LENGTHS holds the records the writer makes of its ten tokens.
  const LENGTHS& l = lengths();
  struct Case {
    const std::string& record;
    const char* tktp;
    const char* tkcha;
  };
  const Case cases[] = {
      {l.open_parenthesis, "op", "("},  {l.close_parenthesis, "op", ")"},
      {l.begin_condition, "op", "BCOND"}, {l.end_condition, "op", "ECOND"},
      {l.and_operator, "op", "AND"},    {l.begin_ce, "op", "BCE"},
      {l.end_ce, "op", "ECE"},          {l.end_sum, "op", "ESUM"},
      {l.real_negation, "op", "RN"},    {l.real_one, "rc", "1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tkcha);
    TextArray rec(1, 4);
    int32_t nrec = 0;
    KRTTK1(0, TokenArray(rec, "MMREC"), 1, c.tktp, 0, c.tkcha, nrec, st_);
    EXPECT_EQ(nrec, 1);
    EXPECT_EQ(c.record, rec[0]);
  }
}

}  // namespace
}  // namespace morvick
