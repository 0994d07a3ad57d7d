// The location clause of writes and reads: states, results and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/location_clause.h"
#include "runenv/fixed_text.h"
#include "tests/extra/clause_fixture.h"

namespace morvick {
namespace {

// Feeds the words of write and read statements one by one to KRSLOC and checks the location it
// builds, its flags and its messages. run() plays the caller: it keeps the state number and the
// Location between calls, hands over each token from next() and stops once the clause is complete,
// a token is wrong or the text ends. Mistakes of meaning, such as a header for a text file, are
// reported while the clause goes on; a token that does not fit sets wrong and stops it.
class LocationTest : public test::ClauseTest {
 protected:
  struct Outcome {
    Location where;
    bool complete = false;
    bool wrong = false;
    // False when the last token merely showed that the clause had ended, like the semicolon after
    // a header; the token then still belongs to whatever follows the clause.
    bool used = true;
    std::string last;  // the text of the last token given
    int32_t state = 0;
  };
  // Feeds the clause of `text` (after its first word) to KRSLOC.
  Outcome run(const std::string& text, char kind, bool ha_required = false) {
    statement(text);
    Outcome o;
    // KRSLOC starts from state 1 and moves the number on itself, so the state has to outlive each
    // turn of the loop.
    o.state = 1;
    // The bound keeps the test from hanging if no call ends the clause.
    for (int n = 0; n < 20; ++n) {
      const Next t = next();
      o.last = t.text;
      // KRSLOC writes to its kind argument, turning S into w. Each token gets a new copy, or the
      // calls after the first would be treated as an ordinary write.
      char k = kind;
      Status st;
      KRSLOC(k, o.state, t.text, t.cls, t.position, ha_required, o.where, o.complete, o.wrong,
             o.used, st);
      EXPECT_TRUE(st.blank()) << st;
      if (kind == 'S') {
        EXPECT_EQ(k, 'w');
      }
      if (o.complete || o.wrong || t.cls == 'f') break;
    }
    return o;
  }
};

TEST_F(LocationTest, CompleteClauses) {
  struct Case {
    std::string text;
    char kind;
    int32_t file;
    std::string header, long_name, last;
    bool used;
  };
  // OUT is file 1, TXT 2, OLD 3, and the terminal is -1. After a write's header a long name may
  // follow, so the next token decides: in the second case the semicolon is last and unused. A read
  // is complete with the header itself. An empty long name arrives as one blank and is replaced by
  // a fixed text.
  const std::vector<Case> cases = {
      {R"(xwrite to file OUT header "ABCD" longname "my text" ;)", 'w', 1, "ABCD", "my text",
       "my text", true},
      {R"(xwrite to file out header "ABCD" ;)", 'w', 1, "ABCD", "", ";", false},
      {R"(xwrite TO Terminal ;)", 'w', -1, "", "", "Terminal", true},
      {R"(xwrite to file TXT ;)", 'w', 2, "", "", ";", false},
      {R"(xwrite to file OUT header "ab" longname "" ;)", 'w', 1, "ab", " % Blank long name %",
       " ", true},
      {R"(xread from file OLD header "h1" ;)", 'r', 3, "h1", "", "h1", true},
      // All sets: complete after the logical name, whatever follows.
      {R"(xwrite to file OUT header "ABCD" ;)", 'S', 1, "", "", "header", false},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.text, c.kind);
    EXPECT_TRUE(o.complete) << c.text;
    EXPECT_FALSE(o.wrong) << c.text;
    EXPECT_EQ(o.where.file, c.file) << c.text;
    // fixed() pads the expected texts to the field widths, so a header that was not given has to
    // be four blanks.
    EXPECT_EQ(o.where.header, fixed(c.header, 4)) << c.text;
    EXPECT_EQ(o.where.long_name, fixed(c.long_name, 70)) << c.text;
    EXPECT_EQ(o.last, c.last) << c.text;
    EXPECT_EQ(o.used, c.used) << c.text;
    EXPECT_EQ(reports(), 0) << c.text << "\n" << terminal_text();
  }
}

TEST_F(LocationTest, UserErrors) {
  struct Case {
    std::string text;
    char kind;
    bool ha_required;
    std::vector<std::string> lines;
    bool wrong;
    int32_t file;
    std::string header;
  };
  // wrong is true where the token cannot continue the clause and false where reading goes on in
  // spite of the report. A refused header is still kept, cut to its field: "abcde" is stored as
  // abcd. An unknown file has number 0 and draws no second report about its header.
  const std::vector<Case> cases = {
      {"xwrite to terminal ;", 'S', true,
       {" Header Array file required here.", " Expecting 'FILE' or 'TERMINAL'."}, true, -1, ""},
      {"xread from file OLD ;", 'r', false,
       {" Header not specified but file is Header Array file."}, false, 3, ""},
      {R"(xwrite to file OLD header "abcd" ;)", 'w', false, {" Wrong file type to write to."},
       false, 3, "abcd"},
      {R"(xread from file OUT header "abcd" ;)", 'r', false, {" Wrong file type to read from."},
       false, 1, "abcd"},
      {R"(xwrite to file NONE header "abcd" ;)", 'w', false, {" Unknown logical file."}, false,
       0, "abcd"},
      {R"(xwrite to file TXT header "abcd" ;)", 'w', false,
       {" Header specified but file is not Header Array file."}, false, 2, "abcd"},
      {R"(xwrite to file TXT ;)", 'S', true, {" Header Array file expected."}, false, 2, ""},
      {R"(xwrite to file OUT header "abcde" ;)", 'w', false,
       {" Headers must not have more than 4 characters."}, false, 1, "abcd"},
      {R"(xwrite to file OUT header "" ;)", 'w', false,
       {" Headers must contain an nonblank character."}, false, 1, ""},
      {R"(xwrite to file OUT header "    " ;)", 'w', false,
       {" Headers must contain an nonblank character."}, false, 1, ""},
      {R"(xwrite to file OUT header "xX1" ;)", 'w', false,
       {" Headers beginning with XX are reserved for system use."}, false, 1, "xX1"},
      {R"(xwrite to file OUT header "XX" ;)", 'w', false,
       {" Headers beginning with XX are reserved for system use."}, false, 1, "XX"},
      {R"(xwrite to file OUT header " % r" ;)", 'w', false,
       {R"( Header " % r" is reserved for UNREAD and UNWRITTEN transfers.)"}, false, 1, " % r"},
      {R"(xwrite to file TXT header "ab" longname "t" ;)", 'w', false,
       {" Header specified but file is not Header Array file.",
        " Longname specified but file is not Header Array file."},
       false, 2, "ab"},
      {"xwrite to file OUT header \"ab\" longname \"" + std::string(71, 'L') + "\" ;", 'w',
       false, {" Long names must not have more than 70 characters."}, false, 1, "ab"},
      {"xwrite to ( ;", 'w', false, {" Expecting 'FILE' or 'TERMINAL'."}, true, 0, ""},
      {"xwrite to file ( ;", 'w', false, {" Expecting a logical file name."}, true, 0, ""},
      {"xwrite to file OUT header abcd ;", 'w', false, {" Expecting a header."}, true, 1, ""},
      {"xwrite to file OUT header \"a\" longname b ;", 'w', false, {" Expecting a long name."},
       true, 1, "a"},
      {"xwrite into file OUT ;", 'w', false, {" Expecting 'TO'."}, true, 0, ""},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.text, c.kind, c.ha_required);
    EXPECT_EQ(o.wrong, c.wrong) << c.text;
    EXPECT_EQ(o.where.file, c.file) << c.text;
    EXPECT_EQ(o.where.header, fixed(c.header, 4)) << c.text;
    // The count catches additional messages, which the search for the expected lines would pass
    // over.
    EXPECT_EQ(reports(), static_cast<int>(c.lines.size())) << c.text << "\n" << terminal_text();
    for (const std::string& l : c.lines) EXPECT_TRUE(says(l)) << c.text << "\n" << terminal_text();
    EXPECT_FALSE(extra_checking().QXOK) << c.text;
  }
}

TEST_F(LocationTest, LongNameCutAndAllSetsStopsAfterTheName) {
  const std::string long_text(71, 'L');
  Outcome o = run("xwrite to file OUT header \"ab\" longname \"" + long_text + "\" ;", 'w');
  EXPECT_TRUE(o.complete);
  EXPECT_EQ(o.where.long_name, std::string(70, 'L'));
  // A wrong token leaves the state where it was.
  o = run("xwrite to file OUT header abcd ;", 'w');
  // Four accepted words, from to up to header, bring the state from 1 to 5, where abcd without
  // quotes is refused.
  EXPECT_EQ(o.state, 5);
}

TEST_F(LocationTest, InternalErrors) {
  statement("xwrite to file OUT ;");
  const Next t = next();
  Location where;
  bool complete = false, wrong = false, used = false;
  // Neither an unknown kind nor an unknown state can come from the user's text, so the status
  // carries the error.
  char kind = 'x';
  int32_t state = 1;
  Status st;
  KRSLOC(kind, state, t.text, t.cls, t.position, false, where, complete, wrong, used, st);
  EXPECT_EQ(st.significant(), "E-Unexpected type");
  kind = 'w';
  state = 9;
  // The status still holds the first error and is replaced, so that the second call is judged
  // alone.
  st = Status{};
  KRSLOC(kind, state, t.text, t.cls, t.position, false, where, complete, wrong, used, st);
  EXPECT_EQ(st.significant(), "E-Unexpected substate");
}

}  // namespace
}  // namespace morvick
