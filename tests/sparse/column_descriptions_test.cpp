// EQDVLH: finding the variable and component of a column (variables
// without columns, wholly and partly included ones and their CMPLIST
// entries), the element and the plain forms, and the failures.
#include <string>
#include <vector>

#include "runenv/text_array.h"
#include "sparse/column_descriptions.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// Variables a (3 components, no columns), b (2, only component 2), c (2,
// both) and d (6, components 5 and 3), each with one argument over a set
// of six elements e1..e6.
class ColumnDescriptions : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    const char* names[] = {"a", "b", "c", "d"};
    for (std::size_t i = 0; i < 4; ++i) vcnam.assign(i, names[i]);
    for (std::size_t i = 0; i < 6; ++i) stel.assign(i, "e" + std::to_string(i + 1));
  }
  ColumnTables tables() const {
    ColumnTables t;
    t.NVAR = 4;
    t.VCNAM = vcnam;
    t.NCP = ncp;
    t.NCOL = ncol;
    t.CMPLIST = cmplist;
    t.CVCTP = types;
    t.VCNIND = nind;
    t.VCSTN = argsets;
    t.sets = {.sizes = ssz, .first_positions = elad, .element_status = stelst, .elements = stel};
    return t;
  }
  TextArray vcnam{4, 15};
  TextArray stel{6, 12};
  std::vector<int32_t> ncp{3, 2, 2, 6}, ncol{0, 1, 2, 2}, cmplist{2, 5, 3};
  std::vector<char> types{'p', 'p', 'c', 'c'};
  std::vector<int32_t> nind{1, 1, 1, 1}, argsets{1, 1, 1, 1};
  std::vector<char> stelst{'k'};
  std::vector<int32_t> ssz{6}, elad{1};
};

TEST_F(ColumnDescriptions, ElementAndPlainForms) {
  struct Case {
    int32_t column;
    std::string element, plain;
  };
  const Case cases[] = {
      {1, "b(e2)", "Variable \"b\", component number 2"},
      {2, "c(e1)", "Variable \"c\", component number 1"},
      {3, "c(e2)", "Variable \"c\", component number 2"},
      {4, "d(e5)", "Variable \"d\", component number 5"},
      {5, "d(e3)", "Variable \"d\", component number 3"},
  };
  const ColumnTables t = tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    for (bool element : {true, false}) {
      std::string d(160, ' ');
      int32_t len = -1;
      Status st;
      EQDVLH(c.column, t, true, element, true, d, len, st);
      ASSERT_TRUE(st.blank()) << st.significant();
      const std::string& want = element ? c.element : c.plain;
      EXPECT_EQ(d.substr(0, static_cast<std::size_t>(len)), want);
      EXPECT_EQ(d.find_first_not_of(' ', want.size()), std::string::npos);
    }
  }
  // A plain description shorter than its first piece.
  std::string shorter(6, ' ');
  int32_t len = 0;
  Status st;
  EQDVLH(5, t, false, false, false, shorter, len, st);
  EXPECT_EQ(shorter, "Variab");
  EXPECT_EQ(len, 6);
}

TEST_F(ColumnDescriptions, ColumnsOutsideTheVariablesAreInternalErrors) {
  for (int32_t column : {0, 6, -1}) {
    SCOPED_TRACE(column);
    std::string d(160, ' ');
    int32_t len = 0;
    Status st;
    EQDVLH(column, tables(), true, true, true, d, len, st);
    EXPECT_EQ(st.significant(), "E-variable number not found");
  }
  ColumnTables none = tables();
  none.NVAR = 0;
  std::string d(160, ' ');
  int32_t len = 0;
  Status st;
  EQDVLH(1, none, true, true, true, d, len, st);
  EXPECT_EQ(st.significant(), "E-variable number not found");
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: EQDVLH)"), std::string::npos);
}

}  // namespace
}  // namespace morvick::test
