// The lexer of the extra statements, the reading primitives under it, the
// error reports and the stubs of the model compiler's routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "extra/checking_context.h"
#include "extra/compiler_stubs.h"
#include "extra/lexer.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "formulas/token_records.h"
#include "tests/extra/extra_fixture.h"

namespace morvick {
namespace {

using test::Token;

// Splits statement texts into tokens, compares class, start position and text with hand-written
// lists, and then drives the routines under the lexer directly. tokens_of stores a text as a
// statement and lex() returns its tokens, while the direct tests store statements, pick one with
// begin() and call routines such as KRSGNC or KRSIQ. These work on the state behind
// extra_checking(), where the read position moves on and reports clear QXOK and NOERRX. Several
// loops therefore call restart() before each case and put their statements again.
class LexerTest : public test::ExtraTest {
 protected:
  // The five characters of "xset " come first, so the text itself starts at position 6: in "a<=b;"
  // the a is at 6, LE at 7, b at 9 and the semicolon at 10.
  std::vector<Token> tokens_of(const std::string& text) {
    put_statements({"xset " + text});
    return lex();
  }
};

TEST_F(LexerTest, TokensOfTheSpecifiedInputs) {
  struct Case {
    std::string input;
    std::vector<Token> tokens;  // the end token "f" left out
  };
  // A position is that of the token's first character, an opening quote or # included. Keywords
  // and $ words come back in upper case while names keep their spelling, and a keyword must match
  // as a whole, so ANDY stays a name. A blank splits an operator: "< >" gives LT and GT where "<>"
  // gives NE. Exponents are not read: 1.5e3 is the real 1.5 at 16 and the name e3 at 19. Empty
  // quotes yield one blank.
  const std::vector<Case> cases = {
      {"a<=b;", {{'n', 6, "a"}, {'o', 7, "LE"}, {'n', 9, "b"}, {'o', 10, ";"}}},
      {"a <> b", {{'n', 6, "a"}, {'o', 8, "NE"}, {'n', 11, "b"}}},
      {"a < > b", {{'n', 6, "a"}, {'o', 8, "LT"}, {'o', 10, "GT"}, {'n', 12, "b"}}},
      {"a>=b>c", {{'n', 6, "a"}, {'o', 7, "GE"}, {'n', 9, "b"}, {'o', 10, "GT"}, {'n', 11, "c"}}},
      {"x=y", {{'n', 6, "x"}, {'o', 7, "="}, {'n', 8, "y"}}},
      {"and Sum pRoD if upper ANDY",
       {{'o', 6, "AND"}, {'o', 10, "SUM"}, {'o', 14, "PROD"}, {'o', 19, "IF"},
        {'n', 22, "upper"}, {'n', 28, "ANDY"}}},
      {"maxs MINS lt le gt ge eq ne or not",
       {{'o', 6, "MAXS"}, {'o', 11, "MINS"}, {'o', 16, "LT"}, {'o', 19, "LE"}, {'o', 22, "GT"},
        {'o', 25, "GE"}, {'o', 28, "EQ"}, {'o', 31, "NE"}, {'o', 34, "OR"}, {'o', 37, "NOT"}}},
      {"123 12abc 1.5e3 5. .5",
       {{'d', 6, "123"}, {'n', 10, "12abc"}, {'r', 16, "1.5"}, {'n', 19, "e3"}, {'r', 22, "5."},
        {'r', 25, ".5"}}},
      {"$pos $POS(", {{'$', 6, "$POS"}, {'$', 11, "$POS"}, {'o', 15, "("}}},
      {"#a b, c# \"q 'x\"", {{'i', 6, "a b, c"}, {'q', 15, "q 'x"}}},
      {"a\tb", {{'n', 6, "a"}, {'n', 8, "b"}}},
      {"\"\"", {{'q', 6, " "}}},
      {",()+-*/=[]{}^:&\\",
       {{'o', 6, ","}, {'o', 7, "("}, {'o', 8, ")"}, {'o', 9, "+"}, {'o', 10, "-"},
        {'o', 11, "*"}, {'o', 12, "/"}, {'o', 13, "="}, {'o', 14, "["}, {'o', 15, "]"},
        {'o', 16, "{"}, {'o', 17, "}"}, {'o', 18, "^"}, {'o', 19, ":"}, {'o', 20, "&"},
        {'o', 21, "\\"}}},
      {"a_b@c.5", {{'n', 6, "a_b@c"}, {'r', 11, ".5"}}},
  };
  for (const Case& c : cases) {
    std::vector<Token> got = tokens_of(c.input);
    // back() and pop_back() need a non-empty vector, so an empty result has to end the test here.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().cls, 'f') << c.input;
    got.pop_back();
    EXPECT_EQ(got, c.tokens) << c.input;
  }
  EXPECT_EQ(reports(), 0) << terminal_text();
}

TEST_F(LexerTest, BadTokensAreReportedOnceEach) {
  struct Case {
    std::string input;
    int64_t position;  // of the report's "?"
    std::vector<std::string> explanation;
  };
  // The position is where reading stopped, not where the token began. For "abc without its closing
  // quote the token starts at 6 but the report names 9, the last character; in 1.2.3 it names the
  // second dot, also at 9.
  const std::vector<Case> cases = {
      {"a %", 8, {" Unexpected character '%'.", "   [ICHAR value is 37.]"}},
      {"! note", 6, {R"( KOVRA-like comments are not allowed in "extra" statements.)"}},
      {"1.2.3", 9, {" Two decimal points."}},
      {"$del_newton", 16, {" Unexpected word."}},
      {"$x", 7, {" Unexpected word."}},
      {"\"abc", 9, {" Expected '\"'."}},
      {"#abc", 9, {" Expected '#'."}},
  };
  for (const Case& c : cases) {
    // A report leaves both flags false and its lines on the terminal; without a fresh start the
    // checks below would also see the earlier cases.
    restart();
    const std::vector<Token> got = tokens_of(c.input);
    int errors = 0;
    for (const Token& t : got) {
      // A refused token stays in the list with class e and a single blank as its text, so one bad
      // token gives one entry and one report.
      if (t.cls != 'e') continue;
      ++errors;
      EXPECT_EQ(t.text, " ");
    }
    EXPECT_EQ(errors, 1) << c.input;
    EXPECT_EQ(reports(), 1) << c.input << "\n" << terminal_text();
    EXPECT_TRUE(shown("character number " + std::to_string(c.position) + "."))
        << c.input << "\n" << terminal_text();
    for (const std::string& line : c.explanation)
      EXPECT_TRUE(says( line)) << c.input << "\n" << terminal_text();
    EXPECT_FALSE(extra_checking().QXOK);
    EXPECT_FALSE(extra_checking().NOERRX);
    // A mistake in the user's text clears the two flags but must not count as an internal error.
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(LexerTest, LoneDotIsReportedAndStillAReal) {
  // Four tokens are expected because the end token counts too. The dot is reported but keeps class
  // r instead of becoming an e.
  const std::vector<Token> got = tokens_of("a . b");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1], (Token{'r', 8, "."}));
  EXPECT_EQ(reports(), 1);
  EXPECT_TRUE(says( " Not a real number. (No digit before or after dot.)"))
      << terminal_text();
}

TEST_F(LexerTest, TextsAndNamesOfEightyCharacters) {
  const std::string eighty(80, 'k');
  // The opening quote is at 6, so the 80 characters fill 7 to 86 and the closing quote falls on
  // 87.
  std::vector<Token> got = tokens_of("\"" + eighty + "\" x");
  EXPECT_EQ(got[0], (Token{'q', 6, eighty}));
  EXPECT_EQ(got[1].text, "x");
  EXPECT_EQ(reports(), 0);

  // One more: refused at the 80th character, where reading goes on (the
  // rest, k and an opening quote, is refused again).
  got = tokens_of("\"" + eighty + "k\"");
  EXPECT_EQ(got[0].cls, 'e');
  EXPECT_TRUE(shown("character number 86.")) << terminal_text();  // the last stored
  EXPECT_EQ(reports(), std::count_if(got.begin(), got.end(), [](const Token& t) {
              return t.cls == 'e';
            }));
  EXPECT_TRUE(says( " Expected '\"'.")) << terminal_text();

  // A longer name keeps its first 80 characters; the rest is consumed.
  clear_terminal();
  // The 95 letters run from 6 to 100 and the blank is 101. The 7 at 102 shows that the cut-off
  // letters were read past and did not become a second name.
  got = tokens_of(std::string(95, 'n') + " 7");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (Token{'n', 6, std::string(80, 'n')}));
  EXPECT_EQ(got[1], (Token{'d', 102, "7"}));
  // The ninety digits fill the kept text before the dot arrives. The class must still become r,
  // though the stored text shows no dot.
  got = tokens_of(std::string(90, '9') + ".5");
  EXPECT_EQ(got[0].cls, 'r');
  EXPECT_EQ(got[0].text, std::string(80, '9'));
  EXPECT_EQ(reports(), 0);
}

TEST_F(LexerTest, CharacterSourceStopsAtTheStatementEnd) {
  put_statements({"xset ab", "xset zz"});
  begin(1);
  ExtraChecking& x = extra_checking();
  x.read.RDCPOS = 6;  // one before the end
  bool end = false, end_line = false;
  char c = '?';
  Status st;
  KRSGNC(0, end, end_line, c, st);
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(end);
  EXPECT_EQ(x.read.RDCPOS, 7);
  // Asking again at the end must give a blank and the end flag without moving, since position 8
  // would already belong to the second statement.
  for (int k = 0; k < 2; ++k) {
    KRSGNC(0, end, end_line, c, st);
    EXPECT_EQ(c, ' ');
    EXPECT_TRUE(end);
    EXPECT_FALSE(end_line);
    EXPECT_EQ(x.read.RDCPOS, 7);
  }
  EXPECT_TRUE(st.blank());
}

TEST_F(LexerTest, LineModeEndsInTheStub) {
  put_statements({"xset a"});
  begin(1);
  ExtraChecking& x = extra_checking();
  // With the flag at 0, KRSGNC works by lines. Position and length are both 0, so the line is used
  // up: the first call tells of its end, and the second asks KRSGNL for a new line, which is a
  // stub here.
  x.command_file_flag = 0;
  x.read.RDCPOS = 0;
  x.read.line_length = 0;
  bool end = false, end_line = false;
  char c = '?';
  Status st;
  KRSGNC(0, end, end_line, c, st);
  EXPECT_TRUE(end_line);
  EXPECT_EQ(c, ' ');
  KRSGNC(0, end, end_line, c, st);
  EXPECT_EQ(std::string(st.significant()), "E-Routine should not be called");
  EXPECT_TRUE(shown("Subroutine 'KRSGNL' should not be called in this setting."));

  restart();
  put_statements({"xset a"});
  begin(1);
  extra_checking().command_file_flag = 0;
  extra_checking().read.RDCPOS = 5;
  // A new status is used because st still holds the error of the stub.
  Status bad;
  KRSGNC(0, end, end_line, c, bad);
  EXPECT_EQ(std::string(bad.significant()), "E-Unexpected value of RDCPOS");
  EXPECT_TRUE(internal_error());
}

TEST_F(LexerTest, KeywordCheck) {
  put_statements({"xfile too"});
  begin(1);
  struct Case {
    std::string token;
    char cls;
    int32_t not_found;
  };
  // The comparison ignores case but needs the whole word and class n, so TOO and a quoted TO are
  // refused. not_found is also the number of reports expected, 0 or 1.
  for (const Case& c : std::vector<Case>{{"to", 'n', 0}, {"TOO", 'n', 1}, {"TO", 'q', 1}}) {
    clear_terminal();
    int32_t not_found = -1;
    Status st;
    KRSXW(c.token, c.cls, 7, "TO", not_found, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(not_found, c.not_found) << c.token;
    EXPECT_EQ(reports(), c.not_found) << c.token;
    EXPECT_EQ(says( " Expecting 'TO'."), c.not_found == 1) << c.token;
  }
}

TEST_F(LexerTest, QuantifierLookAhead) {
  struct Case {
    std::string text;
    int32_t bad, found;
  };
  // A quantifier is recognised from its beginning: "( ALL , c" counts although no bracket closes
  // it, whereas (All) has no comma and allx is another word. An unreadable character after the
  // bracket sets bad instead.
  const std::vector<Case> cases = {
      {"(all,c,COM) v(c);", 0, 1}, {"( ALL , c", 0, 1}, {"(All)", 0, 0},
      {"(allx, c)", 0, 0},         {"(", 0, 0},         {"( %", 1, 0},
      {"v(c)", 0, 0},
  };
  for (const Case& c : cases) {
    restart();
    put_statements({"xwrite " + c.text});
    begin(1);
    int32_t bad = -1, found = -1;
    Status st;
    KRSIQ(3, bad, found, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(bad, c.bad) << c.text;
    EXPECT_EQ(found, c.found) << c.text;
  }
  // Values on both sides of the accepted 3 are refused, even though the text is a correct
  // quantifier.
  for (int32_t wrong : {0, 4}) {
    restart();
    put_statements({"xwrite (all,c,COM)"});
    begin(1);
    int32_t bad = 0, found = 0;
    Status st;
    KRSIQ(wrong, bad, found, st);
    EXPECT_EQ(std::string(st.significant()), "E-Unexpected value of NMCHRQ");
    EXPECT_TRUE(internal_error());
  }
}

TEST_F(LexerTest, SaveAndRestoreTheReadPosition) {
  put_statements({"xset abcdef"});
  begin(1);
  ExtraChecking& x = extra_checking();
  x.read.RDCPOS = 5;
  bool end = false, end_line = false;
  char c = ' ';
  Status st;
  KRSGNC(0, end, end_line, c, st);  // 'a'
  KRSSRP(st);
  char first = ' ';
  KRSGNC(0, end, end_line, first, st);
  for (int k = 0; k < 2; ++k) KRSGNC(0, end, end_line, c, st);
  // The first save was made at position 6, after the a; reading b, c and d takes it to 9 for this
  // one. After the e it is 10, and the restore must return to 9, not to 6.
  KRSSRP(st);  // a second save overwrites the first
  const int64_t second = x.read.RDCPOS;
  KRSGNC(0, end, end_line, c, st);
  KRSRRP(st);
  EXPECT_EQ(x.read.RDCPOS, second);
  ASSERT_TRUE(st.blank());
  // A restore uses the saved values up, so a second one without a new save is an internal error.
  KRSRRP(st);
  EXPECT_EQ(std::string(st.significant()), "E-values not stored");
  EXPECT_TRUE(internal_error());
  EXPECT_EQ(first, 'b');
}

TEST_F(LexerTest, ErrorReportsNameTheStatementAndCharacter) {
  put_statements({"xfile a ;", "xpostsim (start) ;"});
  begin(2);
  CheckedStatement at = extra_checking().statement;
  // Positions count through the joined statements: the first takes 9 characters, so character 11
  // of the second is 20. The report turns this back into 11 and sets the question mark after the
  // margin of two and ten more blanks.
  at.position = 9 + 11;  // "s" of start
  Status st;
  KRSSE2(at, st);
  ASSERT_TRUE(st.blank()) << st;
  const std::vector<std::string> want = {
      "", "  xpostsim (start) ;", "  " + std::string(10, ' ') + "?",
      "  %% Semantic error in Command file statement number 2 near",
      "       character number 11."};
  std::vector<std::string> got(terminal_lines().begin(), terminal_lines().end());
  // For a line of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line
  // is erased and can match an empty entry.
  for (std::string& l : got) l.erase(l.find_last_not_of(' ') + 1);
  EXPECT_EQ(got, want) << terminal_text();
  EXPECT_FALSE(extra_checking().QXOK);
  EXPECT_FALSE(extra_checking().NOERRX);

  // Semantic errors need semantic checks on.
  begin(2);
  extra_checking().SEMCHK = false;
  KRSME2(at, st);
  EXPECT_EQ(std::string(st.significant()), "E-Cannot be semantic error if SEMCHK is FALSE");
  EXPECT_TRUE(internal_error());
}

TEST_F(LexerTest, StubsStopWithAnInternalError) {
  const std::vector<std::pair<std::string, std::function<void(Status&)>>> stubs = {
      {"KRCDFA", KRCDFA}, {"KRCDSC", KRCDSC}, {"KRSAOR", KRSAOR}, {"KRSCVI", KRSCVI},
      {"KRSEL", KRSEL},   {"KRSESC", KRSESC}, {"KRSGNL", KRSGNL}, {"KRSGNT", KRSGNT},
      {"KRSGSC", KRSGSC}, {"KRSME", KRSME},   {"KRSSE", KRSSE},   {"KRSSNM", KRSSNM},
      {"KRINCP", KRINCP}, {"KRTMO", KRTMO},
      {"KRTTK9",
       [](Status& st) {
         // KRTTK9 takes more than a status, so the lambda adds a small record array and dummy
         // values to fit the signature shared by the table.
         TextArray records(4, 4);
         int32_t n = 0;
         KRTTK9(0, TokenArray(records, "OTHER"), 1, "op", 0, "ALL", n, st);
       }},
  };
  for (const auto& [name, stub] : stubs) {
    // Each stub leaves an internal error behind; if it stayed, the next stub would pass that check
    // without setting one itself.
    restart();
    Status st;
    stub(st);
    EXPECT_EQ(std::string(st.significant()), "E-Routine should not be called") << name;
    EXPECT_TRUE(internal_error()) << name;
    EXPECT_TRUE(says(
                               " Subroutine '" + name + "' should not be called in this setting."))
        << terminal_text();
    EXPECT_TRUE(says( "  (ERROR RETURN FROM ROUTINE: QXNCAL)"));
    EXPECT_TRUE(says( "  (ERROR RETURN FROM ROUTINE: " + name + ")"))
        << name << "\n" << terminal_text();
  }
}

}  // namespace
}  // namespace morvick
