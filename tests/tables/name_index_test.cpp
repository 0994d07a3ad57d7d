// The indexes of a list's names answer as the list search does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runenv/status.h"
#include "runenv/text_array.h"
#include "runenv/text_helpers.h"
#include "tables/name_index.h"

namespace morvick {
namespace {

template <class Index>
class NameIndexTest : public ::testing::Test {};
using Indexes = ::testing::Types<FoldedNameIndex, FoldedListIndex>;
TYPED_TEST_SUITE(NameIndexTest, Indexes);

// Lists of changing sizes through one index (a smaller list reuses the
// slots of a larger one: nothing of an earlier list may answer), names of
// few letters so that many repeat in either case, blank ones among them.
TYPED_TEST(NameIndexTest, FindsWhatTheListSearchFinds) {
  std::mt19937 random(7);
  const std::string letters = "aAbB1 _";
  const auto name = [&] {
    std::string s(12, ' ');
    const int len = static_cast<int>(random() % 5);
    for (int k = 0; k < len; ++k) s[static_cast<std::size_t>(k)] = letters[random() % letters.size()];
    return s;
  };
  std::vector<int32_t> sizes = {300, 1, 60, 0, 2000, 17};
  for (int trial = 0; trial < 50; ++trial) sizes.push_back(static_cast<int32_t>(1 + random() % 60));
  TypeParam index;
  for (const int32_t n : sizes) {
    TextArray list(static_cast<std::size_t>(n), 12);
    for (std::size_t k = 0; k < list.size(); ++k) list.assign(k, name());
    index.build(list);
    TextArray probes(100, 12);
    for (std::size_t q = 0; q < probes.size(); ++q) probes.assign(q, name());
    std::vector<int32_t> all(probes.size(), -1);
    index.find_all(probes, all);
    for (std::size_t q = 0; q < probes.size(); ++q) {
      const std::string probe(probes[q]);
      bool found = false;
      int32_t at = 0;
      Status st;
      if (n > 0) GICFD(probe, n, list, 1, n, found, at, st);
      ASSERT_FALSE(st.failed()) << st;
      EXPECT_EQ(index.find(probe), found ? at : 0) << n << " names, '" << probe << "'";
      EXPECT_EQ(all[q], found ? at : 0) << n << " names, '" << probe << "'";
    }
  }
}

// Many distinct names: the table's searches wrap round its end and pass
// slots of other names; every name answers its own first position and
// names that are not there answer 0.
TYPED_TEST(NameIndexTest, ManyNames) {
  constexpr std::size_t kNames = 50000;
  TextArray list(kNames, 12);
  for (std::size_t k = 0; k < kNames; ++k) list.assign(k, "n" + std::to_string(k % 40000));
  TypeParam index;
  index.build(list);
  TextArray probes(kNames, 12);
  for (std::size_t k = 0; k < kNames; ++k) probes.assign(k, "N" + std::to_string(k));
  std::vector<int32_t> all(kNames);
  index.find_all(probes, all);
  for (std::size_t k = 0; k < kNames; ++k)
    ASSERT_EQ(all[k], k < 40000 ? static_cast<int32_t>(k + 1) : 0) << k;
}

TEST(FoldedNameIndex, KeepsTheFirstPositionAndGrows) {
  FoldedNameIndex index;
  for (int32_t k = 1; k <= 1000; ++k) EXPECT_EQ(index.insert("n" + std::to_string(k), k), 0);
  EXPECT_EQ(index.insert("N17", 2000), 17);
  EXPECT_EQ(index.find("N17"), 17);
  EXPECT_EQ(index.insert("            ", 5), 0);
  EXPECT_EQ(index.find(""), 0);
  EXPECT_EQ(index.size(), 1000u);
}

}  // namespace
}  // namespace morvick
