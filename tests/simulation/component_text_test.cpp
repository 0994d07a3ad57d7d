// Name texts of components for messages.
#include "simulation/component_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tables/model_tables.h"
#include "tests/simulation/com_reg_model.h"
#include "tests/simulation/line_checks.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

// Sets COM (food, agri, manu, serv) and REG (r1, r2, r3); variables xp
// over COM, xp2 a scalar and y over COM and REG; coefficient V over REG;
// condensed variables xp and y, backsolved y.
class ComponentText : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    com_reg_variables();
    Status st;
    ZXINC1_ALLCS(1, st);
    ZXINC1_ALLCSS(1, st);
    ZXINC1_ALLCVC(2, st);
    ZXINC1_ALLCVS(3, st);
    ZXINC1_ALLBVC(1, st);
    ZXINC1_ALLBVS(2, st);
    ASSERT_TRUE(st.blank()) << st;
    ZXINC1& z = zxinc1();
    // The name lists are filled from index 0, while KVCVAC takes object numbers from 1, so V here
    // is number 1 of kind "cs".
    z.CSNAM.assign(0, "V");
    z.CSNIND[0] = 1;
    z.CSSTNP[0] = 1;
    z.CSSTN = {2};
    z.CVCNAM.assign(0, "xp");
    z.CVCNAM.assign(1, "y");
    z.CVCNIN = {1, 2};
    // Set numbers lie end to end in variable order: the first entry is xp's COM, the next two are
    // y's COM and REG. The counts in CVCNIN (1 + 2) must add up to the 3 allocated above.
    z.CVCSTN = {1, 1, 2};
    z.BVCNAM.assign(0, "y");
    z.BVCNIN = {2};
    z.BVCSTN = {1, 2};
  }
  struct Out {
    std::string text;
    // Starts at a value no name can have, so a length left unset fails the comparison.
    int32_t len = -1;
    Status st;
  };
  Out name(std::string_view kind, int32_t number, bool given, int64_t component,
           std::array<int32_t, 7> positions = {}, std::size_t capacity = 30) {
    Out o;
    // Filled with question marks so that positions KVCVAC leaves unwritten show up; only trailing
    // spaces are stripped before comparing.
    o.text.assign(capacity, '?');
    KVCVAC(kind, number, given, component, positions, ",", false, o.text, o.len, o.st);
    return o;
  }
};

TEST_F(ComponentText, NamesOfComponents) {
  struct Case {
    std::string kind;
    int32_t number;
    bool given;
    int64_t component;
    std::array<int32_t, 7> positions;
    std::string text;
  };
  // Components count from 1 with the first set running fastest: y's component 6 is 2 + (2 - 1) *
  // 4, hence agri and r2. Component 0 gives the set names, and with given false the positions are
  // used instead.
  const Case cases[] = {
      {"va", 1, true, 1, {}, "xp(food)"},
      {"va", 1, false, 0, {3}, "xp(manu)"},
      {"va", 2, true, 1, {}, "xp2"},
      {"va", 3, true, 6, {}, "y(agri,r2)"},
      {"va", 3, true, 0, {}, "y(COM,REG)"},
      {"va", 1, true, 0, {}, "xp(COM)"},
      {"cs", 1, true, 3, {}, "V(r3)"},
      {"vc", 2, true, 12, {}, "y(serv,r3)"},
      {"vb", 1, false, 0, {1, 1}, "y(food,r1)"},
  };
  for (const Case& c : cases) {
    const Out o = name(c.kind, c.number, c.given, c.component, c.positions);
    EXPECT_TRUE(o.st.blank()) << c.text << " " << o.st;
    EXPECT_EQ(o.text.substr(0, o.text.find_last_not_of(' ') + 1), c.text) << c.kind;
    EXPECT_EQ(o.len, static_cast<int32_t>(c.text.size())) << c.text;
  }
  // Cut to the text's size; the length is the whole one.
  const Out cut = name("va", 3, true, 6, {}, 4);
  EXPECT_EQ(cut.text, "y(ag");
  EXPECT_EQ(cut.len, 10);
}

TEST_F(ComponentText, InternalErrors) {
  EXPECT_EQ(name("xx", 1, true, 1).st, "E-Unexpected CSVCTP:xx");
  EXPECT_EQ(name("va", 1, true, -1).st, "E-Unexpected Cmpno");
  // Drops output of the two calls above, so the lines found below come from the next call.
  clear_terminal();
  // y has 4 * 3 = 12 components, so 13 is the first number past the end.
  EXPECT_EQ(name("va", 3, true, 13).st, "E-CMPNO out of range");
  EXPECT_TRUE(has(terminal_lines(), " ThisName=y, cmpno=13, ThisSize=12")) << terminal_text();
  EXPECT_TRUE(has(terminal_lines(), " CSVCNO=3, CSVCTP=va")) << terminal_text();
  EXPECT_EQ(name("va", 4, true, 1).st, "E-Object number out of range");
}

}  // namespace
}  // namespace morvick::test
