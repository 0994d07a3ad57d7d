// Lookups in the Command-file store: finding statements by their leading
// words, reading values and switches, and the reports of faulty ones.
#include <string>
#include <vector>

#include "cmdfile/statement_lookups.h"
#include "cmdfile/statement_words.h"
#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tests/support/command_file_support.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick::test {
namespace {

class StatementLookupsTest : public CommandFileTest {
 protected:
  // Reads the lines into the store and clears the terminal record.
  void load(const std::vector<std::string>& lines) {
    const Status st = read_lines(lines);
    ASSERT_TRUE(st.blank()) << st;
    clear_terminal();
  }
  std::vector<std::string> out() const { return nonblank(terminal_lines()); }
  bool internal_error() const { return qxbas1().internal_error != 0; }
  // CMPSC into the members below.
  void take(std::string_view keyword, char kind, int32_t nw, Status& st) {
    CMPSC(keyword, kind, nw, found, cval, ival, rval, store(), st);
  }
  bool found = false;
  std::string cval = std::string(20, ' ');
  int32_t ival = 0;
  float rval = 0;
};

// The statement's text with the mark line below it, as CMSEP shows them.
std::vector<std::string> marked(const std::string& text, int32_t column) {
  return {"  " + text, "  " + std::string(static_cast<std::size_t>(column - 1), ' ') + "?"};
}

// The report of a fault in statement 2, "display width = 69 ;", marked in
// column.
std::vector<std::string> marked_width_statement(int32_t column) {
  std::vector<std::string> lines = marked("display width = 69 ;", column);
  lines.push_back("  %% Semantic error in Command file statement number 2 near");
  lines.push_back("       character number " + std::to_string(column) + ".");
  return lines;
}

}  // namespace

// ---- CMGNCK -----------------------------------------------------------------

TEST_F(StatementLookupsTest, StatementsAreFoundByWholeLeadingWords) {
  load({"display width = 80 ;", "newt sh = 1 ;", "xw a ;", "xw b ;", "CPU = yes ;"});
  Status st;
  const struct {
    const char* keyword;
    int64_t num;
  } cases[] = {
      {"displ width", 0},         // only the beginning of a stored word
      {"width display", 0},       // the right words in another order
      {"display width = 80 ; x", 0},  // more words than the statement
      {"DISPLAY  width", 1},      // any case, any spacing
      {"display width", 0},       // taken already
      {"newton shock =", 2},      // canonical words find what was typed short
      {"newt", 0},                // an abbreviation finds nothing
      {"xwrite", 3},
      {"xwrite", 4},              // the next such statement
      {"xwrite", 0},
      {"", 5},                    // a blank keyword takes the next unused one
      {"   ", 0},
  };
  for (const auto& c : cases) {
    int64_t num = -1;
    CMGNCK(c.keyword, num, store(), st);
    EXPECT_EQ(num, c.num) << c.keyword;
  }
  EXPECT_TRUE(st.blank());
  for (int64_t k = 1; k <= 5; ++k) EXPECT_LT(store().CMST[static_cast<std::size_t>(k - 1)], 0);
  // A caller may clear the mark again.
  store().CMST[2] = -store().CMST[2];
  int64_t num = 0;
  CMGNCK("xwrite", num, store(), st);
  EXPECT_EQ(num, 3);
}

// ---- CMGNWC and CMEXWD -------------------------------------------------------

TEST_F(StatementLookupsTest, WordsOfAStatement) {
  load({"file input = \"my data.har\" ;"});
  Status st;
  const struct {
    int64_t pos;
    int32_t nskip;
    const char* word;
    int64_t next;
  } cases[] = {
      {1, 0, "file", 5}, {5, 0, "input", 11}, {1, 3, "\"my data.har\"", 27},
      {3, 0, "le", 5},   {27, 0, ";", 29},
  };
  for (const auto& c : cases) {
    std::string word(20, 'z');
    int64_t next = 0;
    CMGNWC(word, 1, c.pos, next, c.nskip, store(), st);
    EXPECT_EQ(sig(word), c.word);
    EXPECT_EQ(next, c.next);
  }
  ASSERT_TRUE(st.blank());
  // The word is cut to the field.
  std::string short_word(4, ' ');
  int64_t next = 0;
  CMGNWC(short_word, 1, 1, next, 3, store(), st);
  EXPECT_EQ(short_word, "\"my ");
  // No such word: an internal error.
  CMGNWC(short_word, 1, 1, next, 5, store(), st);
  EXPECT_EQ(st, "E-Word not found");
  EXPECT_TRUE(internal_error());
}

TEST_F(StatementLookupsTest, ExpectedWord) {
  load({"steps = 2 4 ;"});
  Status st;
  int64_t next = 0;
  CMEXWD("STEPS", 1, next, 0, store(), 1, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(next, 6);
  CMEXWD(";", 10, next, 0, store(), 1, st);
  EXPECT_EQ(st, "E-Error in Command file statement");
  std::vector<std::string> expected = marked("steps = 2 4 ;", 11);
  expected.insert(expected.end(),
                  {"  %% Semantic error in Command file statement number 1 near",
                   "       character number 11.", "  Expected ';' but found '4'.",
                   "   (ERROR RETURN FROM ROUTINE: CMEXWD)", "   (E-Error in Command file statement)"});
  EXPECT_EQ(out(), expected);
  EXPECT_FALSE(internal_error());
}

// ---- CMPSC ------------------------------------------------------------------

TEST_F(StatementLookupsTest, ValuesOfEachKind) {
  load({"subintervals = 12 ;", "Harwell parameter = 0.25 ;", "log file = \"a b.log\" ;",
        "model = ;"});
  Status st;
  take("subintervals =", 'i', 3, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(ival, 12);
  EXPECT_EQ(rval, -1.0f);
  take("harwell parameter =", 'r', 4, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(rval, 0.25f);
  EXPECT_EQ(ival, -1);
  take("log file =", 'c', 4, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(cval, "\"a b.log\"           ");
  // Absent: the defaults.
  take("servants =", 'i', 3, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(cval, std::string(20, ' '));
  EXPECT_EQ(ival, -1);
  EXPECT_EQ(rval, -1.0f);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(out().empty());
  // ";" in the value's place.
  take("model =", 'c', 3, st);
  EXPECT_EQ(st, "E-Expected word in Command file statement");
  std::vector<std::string> expected = marked("model = ;", 9);
  expected.insert(expected.end(),
                  {"  %% Semantic error in Command file statement number 4 near",
                   "       character number 9.", " Expected word after \"model =\".",
                   "   (ERROR RETURN FROM ROUTINE: CMPSC)",
                   "   (E-Expected word in Command file statement)"});
  EXPECT_EQ(out(), expected);
  // Any other kind of value is the caller's fault.
  restart();
  load({"model = m ;"});
  Status misuse;
  take("model =", 'x', 3, misuse);
  EXPECT_EQ(misuse, "E-Unexpected EXVAL");
  EXPECT_TRUE(internal_error());
}

TEST_F(StatementLookupsTest, ValuesOfTheWrongKind) {
  const struct {
    const char* value;
    char kind;
    const char* line;
    const char* status;
  } cases[] = {
      {"2.5", 'i', " Expected integer after \"subintervals =\".",
       "E-Expected integer in Command file statement"},
      {"-3", 'i', " Expected integer after \"subintervals =\".",
       "E-Expected integer in Command file statement"},
      {"x1", 'r', " Expected real number after \"subintervals =\".",
       "E-Expected real number in Command file statement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    restart();
    load({"CPU = no ;", std::string("subintervals = ") + c.value + " ;"});
    Status st;
    take("subintervals =", c.kind, 3, st);
    EXPECT_EQ(st, c.status);
    std::vector<std::string> expected = marked(std::string("subintervals = ") + c.value + " ;", 16);
    expected.insert(expected.end(),
                    {"  %% Semantic error in Command file statement number 2 near",
                     "       character number 16.", c.line,
                     "   (ERROR RETURN FROM ROUTINE: CMPSC)", std::string("   (") + c.status + ")"});
    EXPECT_EQ(out(), expected);
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(StatementLookupsTest, IntegerTooLarge) {
  load({"subintervals = 99999999999 ;"});
  Status st;
  take("subintervals =", 'i', 3, st);
  EXPECT_EQ(st, "E-Integer is too large");
  const std::vector<std::string> lines = out();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   After \"subintervals =\", largest integer allowed is 2147483647.");
  EXPECT_EQ(lines[1].rfind("   [See ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "   (E-Integer is too large)");
  EXPECT_FALSE(internal_error());
}

TEST_F(StatementLookupsTest, RepeatedStatement) {
  load({"log file = first.log ;", "CPU = yes ;", "log file = second.log ;"});
  Status st;
  take("log file =", 'c', 4, st);
  EXPECT_EQ(st, "E-Repeated command not allowed here");
  EXPECT_TRUE(found);
  EXPECT_EQ(sig(cval), "first.log");
  std::vector<std::string> expected = marked("log file = second.log ;", 1);
  expected.insert(expected.end(),
                  {"  %% Semantic error in Command file statement number 3 near",
                   "       character number 1.", " %% Found more than one command beginning with",
                   "  'log file ='", "  This should not happen.",
                   "   (ERROR RETURN FROM ROUTINE: CMPSC)",
                   "   (E-Repeated command not allowed here)"});
  EXPECT_EQ(out(), expected);
  EXPECT_FALSE(internal_error());
}

TEST_F(StatementLookupsTest, ValueFollowedByASecondWord) {
  load({"steps = 2 4 ;"});
  Status st;
  take("steps =", 'i', 3, st);
  EXPECT_EQ(st, "E-Error in Command file statement");
  EXPECT_EQ(ival, 2);
  EXPECT_TRUE(has_line(terminal_lines(), "  Expected ';' but found '4'."));
}

// ---- CMPYN and CMPSOC ---------------------------------------------------------

TEST_F(StatementLookupsTest, YesNoSwitches) {
  const struct {
    const char* line;
    const char* no_text;
    bool before;
    bool flag;
    std::vector<std::string> echo;
  } cases[] = {
      {"CPU = yes ;", "", false, true, {"  (Reporting CPU times.)"}},
      {"cpu = n ;", "", true, false, {"  (Not reporting CPU times.)"}},
      {"CPU = no ;", "CPU times are not reported", true, false,
       {"  (CPU times are not reported.)"}},
      {"model = m ;", "", true, true, {}},  // absent: flag unchanged, nothing written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    restart();
    load({c.line});
    Status st;
    bool flag = c.before;
    CMPYN("CPU", flag, "Reporting CPU times", c.no_text, store(), st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(out(), c.echo);
  }
  restart();
  load({"NIR = no ;"});
  Status st;
  bool flag = true;
  CMPYN("NIR", flag, "Not doing iterative refinement of solutions",
        "Doing iterative refinement of solutions", store(), st);
  EXPECT_FALSE(flag);
  EXPECT_EQ(out(), std::vector<std::string>{"  (Doing iterative refinement of solutions.)"});
}

TEST_F(StatementLookupsTest, OneLetterChoices) {
  load({"RQF = Yes ;", "RQF = YES ;", "RQF = y ;"});
  Status st;
  for (int i = 0; i < 3; ++i) {
    // Each statement is taken by its own lookup; a second one in the same
    // lookup would be refused, so clear the marks of the others first.
    for (int64_t k = 1; k <= 3; ++k) {
      int64_t& s = store().CMST[static_cast<std::size_t>(k - 1)];
      s = k - 1 == i ? (s < 0 ? -s : s) : -(s < 0 ? -s : s);
    }
    char ch = ' ';
    CMPSOC("RQF =", 3, "ny", found, ch, store(), st);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_TRUE(found);
    EXPECT_EQ(ch, 'y');
  }
  // A letter listed in capitals is returned as listed.
  restart();
  load({"RQF = warn ;"});
  char ch = ' ';
  CMPSOC("RQF =", 3, "YNW", found, ch, store(), st);
  EXPECT_EQ(ch, 'W');
}

TEST_F(StatementLookupsTest, UnexpectedChoice) {
  load({"RQF = maybe ;"});
  Status st;
  char ch = ' ';
  CMPSOC("RQF =", 3, "yn", found, ch, store(), st);
  EXPECT_EQ(st, "E-Unexpected option maybe in Command file statement");
  const std::vector<std::string> lines = out();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "  %% Unexpected word number 3 \"maybe\" in Command file");
  EXPECT_EQ(lines[1], "     statement beginning \"RQF =\".");
  EXPECT_EQ(lines[2].rfind("   [See ", 0), 0u) << lines[2];
  EXPECT_FALSE(internal_error());

  // The status is cut to its 70 characters.
  restart();
  const std::string word(60, 'w');
  load({"RQF = " + word + " ;"});
  Status cut;
  CMPSOC("RQF =", 3, "yn", found, ch, store(), cut);
  EXPECT_EQ(cut.text(), ("E-Unexpected option " + word).substr(0, 70));
}

// ---- CMSEP ------------------------------------------------------------------

TEST_F(StatementLookupsTest, ErrorReportWindows) {
  const std::string name(190, 'n');
  std::string statement = "model = " + name + " ;";  // 200 characters
  for (std::size_t i = 0; i < name.size(); ++i) statement[8 + i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(statement.size(), 200u);
  load({"CPU = yes ;", statement});
  const int64_t s = store().CMST[1];
  const struct {
    const char* kind;
    int64_t offset;   // within the statement, 1-based
    std::size_t from;  // first character shown, 1-based
    int32_t column;
    int64_t reported;
  } cases[] = {
      {"sm", 150, 113, 38, 150},  // far from both ends: the mark in column 38
      {"sy", 10, 1, 10, 10},      // near the start: the window starts there
      {"sm", 190, 125, 66, 190},  // near the end: the last 76 characters
      {"sm", 202, 125, 76, 200},  // just after the end: the last character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    clear_terminal();
    Status st;
    CMSEP(c.kind, store(), 2, s + c.offset - 1, st);
    ASSERT_TRUE(st.blank()) << st;
    std::vector<std::string> expected = marked(statement.substr(c.from - 1, 76), c.column);
    expected.push_back(std::string("  %% ") + (c.kind[1] == 'y' ? "Syntax" : "Semantic") +
                       " error in Command file statement number 2 near");
    expected.push_back("       character number " + std::to_string(c.reported) + ".");
    EXPECT_EQ(out(), expected);
  }
  // A short statement is shown whole.
  clear_terminal();
  Status st;
  CMSEP("sm", store(), 1, 7, st);
  std::vector<std::string> expected = marked("CPU = yes ;", 7);
  expected.push_back("  %% Semantic error in Command file statement number 1 near");
  expected.push_back("       character number 7.");
  EXPECT_EQ(out(), expected);
  EXPECT_FALSE(internal_error());
}

TEST_F(StatementLookupsTest, ErrorReportMisuse) {
  load({"CPU = yes ;", "NRP = no ;"});
  const struct {
    const char* kind;
    int64_t position;
    const char* status;
  } cases[] = {
      {"xx", 13, "E-Unexpected TYPE"},
      {"sm", 11, "E-CMCHPS is out of range"},  // before the statement
      {"sm", 26, "E-CMCHPS is out of range"},  // four after its end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Status st;
    qxbas1().internal_error = 0;
    CMSEP(c.kind, store(), 2, c.position, st);
    EXPECT_EQ(st, c.status);
    EXPECT_TRUE(internal_error());
  }
  EXPECT_TRUE(has_line(terminal_lines(), "  %% START=12, END=21 but CMCHPS=26"));
}

// ---- The report of a fault (cmdfile/statement_words.h) -----------------------

// A statement written over two lines and taken by a lookup (its start then
// stored negative): an offset and the store position of the same character
// mark the same column, up to the ";" and, for a place just past the end,
// its last character.
TEST_F(StatementLookupsTest, AnOffsetAndAStorePositionMarkTheSameCharacter) {
  load({"CPU = yes ;", "display", "  width = 69 ;"});
  Status st;
  int64_t num = 0;
  CMGNCK("display width =", num, store(), st);
  ASSERT_EQ(num, 2);
  ASSERT_LT(store().CMST[1], 0);
  const int64_t start = -store().CMST[1];
  const struct {
    int64_t offset;
    int32_t column;
  } cases[] = {{1, 1}, {17, 17}, {20, 20}, {22, 20}};
  for (const auto& c : cases) {
    for (const bool stored : {false, true}) {
      SCOPED_TRACE(std::to_string(c.offset) + (stored ? " in the store" : " as an offset"));
      clear_terminal();
      const FaultPlace place =
          stored ? FaultPlace::stored(start + c.offset - 1) : FaultPlace::offset(c.offset);
      EXPECT_TRUE(show_fault(store(), num, place,
                             {{.piece1 = " The width %i is refused.", .int1 = 69}}, "KVDEMO", st));
      ASSERT_TRUE(st.blank()) << st;
      std::vector<std::string> expected = marked_width_statement(c.column);
      expected.push_back("  The width 69 is refused.");
      EXPECT_EQ(out(), expected);
    }
  }
}

// A refusal: every message in order under the statement (an empty piece
// being none), then the status with the routine's trace; with no statement
// (number 0) the messages alone.
TEST_F(StatementLookupsTest, ARefusalWritesItsMessagesThenItsStatus) {
  load({"CPU = yes ;", "display width = 69 ;"});
  const std::vector<std::string> messages = {"  The width 69 is refused:",
                                             "  it must be between 70 and 200."};
  for (const int64_t num : {2, 0}) {
    SCOPED_TRACE(num);
    clear_terminal();
    Status st;
    EXPECT_FALSE(statement_fault(store(), num, FaultPlace::offset(17),
                                 {{.piece1 = " The width %i is refused:", .int1 = 69},
                                  {.piece1 = " it must be between %i", .piece2 = " and %i.",
                                   .int1 = 70, .int2 = 200}},
                                 "E-Display width out of range", "KVDEMO", st));
    EXPECT_EQ(st, "E-Display width out of range");
    std::vector<std::string> expected;
    if (num != 0) expected = marked_width_statement(17);
    expected.insert(expected.end(), messages.begin(), messages.end());
    expected.push_back("   (ERROR RETURN FROM ROUTINE: KVDEMO)");
    expected.push_back("   (E-Display width out of range)");
    EXPECT_EQ(out(), expected);
  }
}

// A report that cannot be written answers false, and a refusal then keeps
// the status of the failed write rather than setting its own over it.
TEST_F(StatementLookupsTest, AFailedWriteEndsTheReport) {
  load({"CPU = yes ;", "display width = 69 ;"});
  term().fail_writes = true;
  Status shown, refused;
  EXPECT_FALSE(show_fault(store(), 2, FaultPlace::offset(17), {{.piece1 = " Refused."}}, "KVDEMO",
                          shown));
  EXPECT_FALSE(statement_fault(store(), 2, FaultPlace::offset(17), {{.piece1 = " Refused."}},
                               "E-Display width out of range", "KVDEMO", refused));
  term().fail_writes = false;
  EXPECT_TRUE(shown.failed());
  EXPECT_EQ(refused, shown);
}

}  // namespace morvick::test
