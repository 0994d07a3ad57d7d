// The set, coefficient and variable lookups of the extra-statement checkers
// and the post-simulation letters they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/name_lookups.h"
#include "statements/postsim_flags.h"
#include "tests/extra/extra_fixture.h"

namespace morvick {
namespace {

// Looks up sets, coefficients and variables by name in the model's tables and checks the numbers,
// letters and reports that come back. The fixture puts a statement, sets up the model and then
// begins the statement. set() wraps KRSMST with the tables of zxinc5(); the later tests change
// entries of zxinc1() and zxinc5() directly before they call KRSMCV and the letter lookups.
class NameLookupTest : public test::ExtraTest {
 protected:
  void SetUp() override {
    ExtraTest::SetUp();
    put_statements({"xsubset x is subset of y ;"});
    size_model();
    begin(1);
  }
  struct Found {
    // None of the results expected here is -5, so an output left unwritten shows up.
    int32_t setno = -5;
    int32_t listed = -5;
    Status st;
  };
  Found set(const std::string& name, char postsim, bool record = true) {
    Found f;
    std::vector<int32_t> list(3, -5);
    const ZXINC5& z = zxinc5();
    // The 2 is a place counted from 1, so the recorded number lands in list[1].
    KRSMST(name, 10, z.MMNST, z.NUMST, z.STNM, record, 2, list, postsim, f.setno, f.st);
    f.listed = list[1];
    return f;
  }
};

TEST_F(NameLookupTest, SetsByNameAndThePostSimulationRule) {
  struct Case {
    std::string name;
    char postsim;
    int32_t setno;
    int reports;
    std::string message;
  };
  // Case and trailing blanks do not matter, but COMX is not taken for COM. In an ordinary
  // statement PS is reported, yet its number 3 is still returned and recorded.
  const std::vector<Case> cases = {
      {"com", 'n', 1, 0, ""},
      {"Ind  ", 'n', 2, 0, ""},
      {"COMX", 'n', 0, 1, " Unknown set."},
      {"PS", 'n', 3, 1, R"( This set "PS" is a Postsim one, so is  only allowed in Postsim statements.)"},
      {"ps", 'y', 3, 0, ""},
  };
  for (const Case& c : cases) {
    clear_terminal();
    // The accepted "ps" follows the refused "PS", so the statement is begun again to keep a
    // cleared QXOK from reaching the next case.
    begin(1);
    const Found f = set(c.name, c.postsim);
    EXPECT_TRUE(f.st.blank()) << f.st;
    EXPECT_EQ(f.setno, c.setno) << c.name;
    // An unknown set gives the result 0 but is recorded as -1.
    EXPECT_EQ(f.listed, c.setno == 0 ? -1 : c.setno) << c.name;
    EXPECT_EQ(reports(), c.reports) << c.name << "\n" << terminal_text();
    EXPECT_EQ(extra_checking().QXOK, c.reports == 0) << c.name;
    if (!c.message.empty()) {
      EXPECT_TRUE(says(c.message)) << c.name << "\n" << terminal_text();
    }
  }
  // Without the record switch the list is left alone.
  EXPECT_EQ(set("IND", 'n', false).listed, -5);
  EXPECT_FALSE(internal_error());
}

TEST_F(NameLookupTest, UnexpectedStatementLetterIsInternal) {
  const Found f = set("COM", 'x');
  EXPECT_EQ(std::string(f.st.significant()), "E-Unexpected value of CurrentPostsim:x");
  EXPECT_TRUE(internal_error());
}

TEST_F(NameLookupTest, CoefficientsBeforeVariables) {
  ZXINC1& c = zxinc1();
  c.VCNAM.assign(1, "all_set");  // a variable of a coefficient's name
  struct Case {
    std::string name;
    bool found;
    char kind;
    int32_t number;
    char postsim;
  };
  const std::vector<Case> cases = {
      {"ALL_SET", true, 'c', 1, 'n'},
      {"some_set", true, 'c', 2, 'y'},
      {"V1", true, 'c', 3, 'n'},  // coefficient V1 before variable v1
      {"all_se", false, ' ', 0, ' '},
      {"nothing", false, ' ', 0, ' '},
  };
  for (const Case& k : cases) {
    // The outputs start with values that differ from the expected ones, so each has to be written,
    // also when nothing is found.
    bool found = !k.found;
    char kind = '?', postsim = '?';
    int32_t number = -1;
    Status st;
    KRSMCV(k.name, found, kind, number, c.MMNCS, c.NUMCS, c.CSNAM, c.MMNVC, c.NUMVC, c.VCNAM,
           postsim, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(found, k.found) << k.name;
    EXPECT_EQ(kind, k.kind) << k.name;
    EXPECT_EQ(number, k.number) << k.name;
    EXPECT_EQ(postsim, k.postsim) << k.name;
  }
  // Lowering the count to 2 hides the third coefficient, V1, so the search goes on to the variable
  // v1, which has number 1. For a variable the post-simulation letter comes back blank.
  c.NUMCS = 2;
  bool found = false;
  char kind = ' ', postsim = '?';
  int32_t number = 0;
  Status st;
  KRSMCV("v1", found, kind, number, c.MMNCS, c.NUMCS, c.CSNAM, c.MMNVC, c.NUMVC, c.VCNAM, postsim,
         st);
  EXPECT_EQ(kind, 'v');
  EXPECT_EQ(number, 1);
  EXPECT_EQ(postsim, ' ');
  EXPECT_EQ(reports(), 0);
}

TEST_F(NameLookupTest, PostSimulationLetters) {
  using Lookup = void (*)(int32_t, char&, Status&);
  struct Case {
    Lookup lookup;
    // Lambdas without captures convert to this plain function pointer. They return references, so
    // a write to letters[0] changes the table that the lookup reads.
    std::vector<char>& (*letters)();
    std::string status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {KRSSTP, []() -> std::vector<char>& { return zxinc5().STPOSTSIM; }, "E-Invalid value for STPOSTSIM", R"(PSIMCH="x", SETNO=1)"},
      {KRSSSP, []() -> std::vector<char>& { return zxinc5().SSPOSTSIM; }, "E-Invalid value for SSPOSTSIM", R"(PSIMCH="x", SSNO=1)"},
      {KRSCSP, []() -> std::vector<char>& { return zxinc1().CSPOSTSIM; }, "E-Invalid value for CSPOSTSIM", R"(PSIMCH="x", CSNO=1)"},
  };
  for (const Case& c : cases) {
    // Each round ends in an internal error, so the next one starts afresh and sets up the model
    // again before it touches letters[0].
    restart();
    size_model();
    std::vector<char>& letters = c.letters();
    // Numbers of 0 or below give the letter n without an error.
    for (int32_t none : {0, -3}) {
      char letter = '?';
      Status st;
      c.lookup(none, letter, st);
      EXPECT_EQ(letter, 'n');
      EXPECT_TRUE(st.blank());
    }
    letters[0] = 'y';
    char letter = '?';
    Status st;
    c.lookup(1, letter, st);
    EXPECT_EQ(letter, 'y');
    // The bad letter is still handed back, together with the error status.
    letters[0] = 'x';
    c.lookup(1, letter, st);
    EXPECT_EQ(letter, 'x');
    EXPECT_EQ(std::string(st.significant()), c.status);
    EXPECT_TRUE(internal_error());
    EXPECT_TRUE(says(c.message)) << terminal_text();
    // The subset lookup also names the numbers of the small and the big set in its message.
    if (c.lookup == KRSSSP) {
      EXPECT_TRUE(says("LitSetNo=2, BigSetNo=1")) << terminal_text();
    }
  }
}

}  // namespace
}  // namespace morvick
