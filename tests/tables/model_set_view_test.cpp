#include "tables/model_set_view.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "runenv/fixed_text.h"
#include "runenv/status.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tests/support/morvick_test.h"
#include "tests/tables/set_fixtures.h"

namespace morvick {
namespace {

class ModelSetView : public test::MorvickTest {};

// Sets COM (food, mfg, svc), NONE (empty), REG (two elements, names not
// known) and SUB (mfg, svc), declared a subset of COM.
void load_model() {
  test::load_sets({{"COM", {"food", "mfg", "svc"}}, {"NONE", {}}, {"REG", {}},
                   {"SUB", {"mfg", "svc"}}});
  ZXINC5& z = zxinc5();
  z.SSZ[2] = 2;
  z.ELAD[2] = 0;
  z.STELST[2] = 'u';
  z.STTP[2] = 'i';
  z.STLB.assign(0, "Commodities");
  z.STELHD.assign(0, "CCOM");
  z.STPOSTSIM[3] = 'y';
  Status st;
  ZXINC5_ALLSS('p', 1, st);
  ZXINC6_ALLSSM('p', 2, st);
  ASSERT_FALSE(st.failed()) << st;
  z.NUMSS = 1;
  z.SSLTSN[0] = 4;
  z.SSBGSN[0] = 1;
  z.SSIOS[0] = 1;
  z.SSMPST[0] = 1;
  zxinc6().SSMP[0] = 2;
  zxinc6().SSMP[1] = 3;
}

// Per set: first, last and one past each set; an empty set; a set whose
// names are not known; numbers outside the sets.
TEST_F(ModelSetView, AccessorsOfEachSetAndBeyond) {
  load_model();
  const SetTableView v = model_set_view();
  EXPECT_EQ(v.count, 4);
  struct Case {
    int32_t set;
    bool valid;
    std::string_view name;
    int32_t size;
    bool known;
    int32_t first;
  } sets[] = {{1, true, "COM", 3, true, 1},    {2, true, "NONE", 0, true, 4},
              {3, true, "REG", 2, false, 0},   {4, true, "SUB", 2, true, 4},
              {0, false, "", 0, false, 0},     {5, false, "", 0, false, 0},
              {-1, false, "", 0, false, 0}};
  for (const Case& c : sets) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(v.valid(c.set), c.valid);
    EXPECT_EQ(sig(v.name(c.set)), c.name);
    EXPECT_EQ(v.size(c.set), c.size);
    EXPECT_EQ(v.known(c.set), c.known);
    EXPECT_EQ(v.first(c.set), c.first);
  }
  struct Element {
    int32_t set;
    int64_t k;
    std::string_view name;
  } elements[] = {
      {1, 1, "food"}, {1, 3, "svc"}, {1, 4, ""}, {1, 0, ""},  // first, last, one past, before
      {2, 1, ""},                                              // the empty set
      {3, 1, ""},     {3, 2, ""},                              // names not known
      {4, 1, "mfg"},  {4, 2, "svc"}, {4, 3, ""},
      {5, 1, ""},     {0, 1, ""},                              // no such set
  };
  for (const Element& e : elements) {
    SCOPED_TRACE(testing::Message() << e.set << ',' << e.k);
    EXPECT_EQ(sig(v.element(e.set, e.k)), e.name);
  }
  // The element names by position, one past the list included.
  EXPECT_EQ(sig(v.element_at(5)), "svc");
  EXPECT_EQ(v.element_at(6), "");
  EXPECT_EQ(v.element_at(0), "");
  EXPECT_EQ(v.position(4, 2), 5);
}

TEST_F(ModelSetView, OtherColumnsAndSubsetMaps) {
  load_model();
  const SetTableView v = model_set_view();
  EXPECT_EQ(sig(v.label(1)), "Commodities");
  EXPECT_EQ(v.header(1), "CCOM");
  EXPECT_TRUE(v.intertemporal(3));
  EXPECT_FALSE(v.intertemporal(1));
  EXPECT_TRUE(v.postsim(4));
  EXPECT_FALSE(v.postsim(1));
  EXPECT_FALSE(v.postsim(9));
  EXPECT_EQ(v.size_bound(1), 3);
  EXPECT_EQ(v.subset_count, 1);
  EXPECT_TRUE(v.valid_subset(1));
  EXPECT_FALSE(v.valid_subset(2));
  EXPECT_EQ(v.small_set(1), 4);
  EXPECT_EQ(v.big_set(1), 1);
  EXPECT_EQ(v.offset(1), 1);
  // SUB's k-th element is element map(1, k) of COM; one past the map and
  // an unknown declaration read 0.
  EXPECT_EQ(v.map(1, 1), 2);
  EXPECT_EQ(v.map(1, 2), 3);
  EXPECT_EQ(v.map(1, 3), 0);
  EXPECT_EQ(v.map(1, 0), 0);
  EXPECT_EQ(v.map(2, 1), 0);
  EXPECT_EQ(v.small_set(2), 0);
}

// A view a caller builds with some columns only: the missing ones read
// as empty, and count alone decides what is valid.
TEST(SetTableViewByHand, MissingColumnsReadEmpty) {
  TextArray names(2, 12);
  names.assign(0, "A");
  names.assign(1, "B");
  const SetTableView v{.count = 1, .names = names};
  EXPECT_TRUE(v.valid(1));
  EXPECT_FALSE(v.valid(2));
  EXPECT_EQ(sig(v.name(2)), "B");  // in the column, though beyond count
  EXPECT_EQ(v.size(1), 0);
  EXPECT_FALSE(v.known(1));
  EXPECT_EQ(v.element(1, 1), "");
  EXPECT_EQ(v.map(1, 1), 0);
}

// A column as a fixed argument list declares it: its first `declared`
// entries, never more than it holds, none for a dimension below 1.
TEST(SetTableViewByHand, DeclaredColumnsHoldTheirFirstEntries) {
  const int32_t sizes[] = {4, 0, 7};
  TextArray names(3, 12);
  for (std::size_t i = 0; i < 3; ++i) names.assign(i, std::string(1, static_cast<char>('A' + i)));
  struct Case {
    int32_t declared;
    std::size_t held;
  } cases[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    const std::span<const int32_t> column = declared_column(std::span<const int32_t>(sizes),
                                                            c.declared);
    EXPECT_EQ(column.size(), c.held);
    EXPECT_EQ(column.data(), sizes);
    const TextArrayView texts = declared_column(TextArrayView(names), c.declared);
    EXPECT_EQ(texts.size(), c.held);
    EXPECT_EQ(texts.width(), 12u);
    if (c.held > 0) {
      EXPECT_EQ(sig(texts[c.held - 1]), std::string(1, static_cast<char>('A' + c.held - 1)));
    }
  }
}

}  // namespace
}  // namespace morvick
