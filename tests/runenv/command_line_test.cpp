// The command line: its words (QXGNW3), the joined line (QXCML) and the
// keys of the run environment (QXPCML).
#include "runenv/command_line.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::MorvickTest;
using Words = std::vector<std::string>;
using Lines = std::vector<std::string>;

// ---- QXGNW3 ------------------------------------------------------------------

class WordsTest : public MorvickTest {};

// Positions count from 1, and both ends of a word belong to it: "abc" in "  abc def" is 3 to 5.
TEST_F(WordsTest, NextWordTable) {
  struct WordCase {
    std::string line;
    int32_t pos;
    bool separators;
    bool quotes;
    bool found;
    int32_t first, last;
  };
  // A start beyond the text finds nothing and is no error. With separators on, "file=a;" splits
  // into "file", "=", "a" and ";", each separator a word of its own. A quote groups words just
  // when it opens one: the quoted name runs from 2 to 13, quotes included, while -in="a b" ends at
  // 6, before the blank.
  const WordCase cases[] = {
      {"  abc def", 1, false, false, true, 3, 5},
      {"  abc def", 6, false, false, true, 7, 9},
      {"  abc def", 10, false, false, false, 0, 0},
      {"  abc def   ", 10, false, false, false, 0, 0},
      {"", 1, false, false, false, 0, 0},
      {"\tab\tcd", 1, false, false, true, 2, 3},
      {"\tab\tcd", 4, false, false, true, 5, 6},
      {"x=1;", 1, true, false, true, 1, 1},
      {"file=a;", 1, true, false, true, 1, 4},
      {"file=a;", 5, true, false, true, 5, 5},
      {"file=a;", 6, true, false, true, 6, 6},
      {"file=a;", 1, false, false, true, 1, 7},
      {R"( "my run.cmf" x)", 1, false, true, true, 2, 13},
      {R"( "my run.cmf" x)", 1, false, false, true, 2, 4},
      {R"(ab"c d)", 1, false, true, true, 1, 4},
      {R"(-in="a b" x)", 1, false, true, true, 1, 6},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.line + " @" + std::to_string(c.pos));
    Status st;
    // Starts as the opposite of the expected answer, so a call that left it unset would fail.
    bool found = !c.found;
    int32_t first = 0, last = 0;
    // The separators "=;" are passed in each case but take effect just when c.separators is true.
    QXGNW3(c.line, c.pos, c.separators, "=;", c.quotes, found, first, last, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(found, c.found);
    if (c.found) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(WordsTest, UnmatchedQuote) {
  Status st;
  bool found = true;
  int32_t first = 0, last = 0;
  // The search starts at the blank in position 2, so the open quote is the first thing it meets.
  QXGNW3(R"(a "open end)", 2, false, "", true, found, first, last, st);
  EXPECT_FALSE(found);
  // An open quote is reported on the terminal and by found, not by the status.
  EXPECT_TRUE(st.blank());
  // The line is echoed behind one blank, so the "?" in column 4 stands under the quote in position
  // 3.
  EXPECT_EQ(test::trimmed(terminal_lines()),
            (Lines{"", R"( a "open end)", "", "   ?", "",
                   "  %% No matching quote for quote in position 3."}));
}

// ---- QXCML -------------------------------------------------------------------------

TEST_F(WordsTest, JoinedCommandLine) {
  // The empty word vanishes from the joined line, and words with a blank or a tab are put in
  // quotes.
  const Words args = {"-cmf", "", "my run.cmf", "tab\there", "-deb=47"};
  set_program_arguments(args);
  // Filled with "x" to show that the rest of the line is overwritten with blanks.
  std::string line(kCommandLineLength, 'x');
  QXCML(line);
  EXPECT_EQ(line, fixed(R"(-cmf "my run.cmf" "tab	here" -deb=47)", kCommandLineLength));

  // The first entry, the program's name, does not become part of the line.
  const char* argv[] = {"morvick", "-cmf", "run.cmf"};
  set_program_arguments(3, argv);
  // A line too short for the words is cut without an error.
  std::string short_line(6, ' ');
  QXCML(short_line);
  EXPECT_EQ(short_line, "-cmf r");
}

// ---- QXPCML --------------------------------------------------------------------------

constexpr const char* kTrace = "   (ERROR RETURN FROM ROUTINE: QXPCML)";

class CommandLineTest : public test::StartedTest {
 protected:
  // The temporary directory is entered before QXTLOG opens the LOG, because log_text() looks for
  // the file there. The terminal is cleared last, so that the tests see just what QXPCML prints.
  void SetUp() override {
    StartedTest::SetUp();
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    enter_temp_dir();
    // The main program's maxima, then start-up's temporary LOG.
    qxbas1().max_extra = 15;
    Status st;
    QXTLOG("<morvick test>", st);
    ASSERT_TRUE(st.blank()) << st;
    QXLOG(state_, log_unit_, st);
    clear_terminal();
  }

  // Puts the words in place and parses them with a fresh status. It does not clear the records of
  // an earlier run, so tests that call it repeatedly also check that QXPCML starts them anew.
  Status run(const Words& words, std::string_view kind = "KVPROG") {
    set_program_arguments(words);
    Status st;
    QXPCML(kind, st);
    return st;
  }
  std::string log_text() {
    // Flushed first, since lines still in the buffer would be missing from the file. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(io::flush(log_unit_), 0);
    std::ifstream in(temp_dir() / "qxxx1.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  char state_ = ' ';
  int32_t log_unit_ = 0;
};

TEST_F(CommandLineTest, EmptyCommandLine) {
  // A value that QXPCML has to replace: without "-los" the state becomes 'n'.
  qxrcon(run_control::silent) = '?';
  EXPECT_TRUE(run({}).blank());
  const QXBAS1& b = qxbas1();
  EXPECT_EQ(qxrcon(run_control::silent), 'n');
  EXPECT_FALSE(b.sti_given || b.cmf_given || b.log_given || b.lon_given);
  EXPECT_EQ(b.extra_count + b.in_count + b.out_count, 0);
  // Parsing clears the counts but leaves the maximum that the main program set.
  EXPECT_EQ(b.max_extra, 15);
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(CommandLineTest, AcceptedCommandLines) {
  struct Accepted {
    Words words;
    // A null name means the key is absent; for the LOG it means that the name is not checked.
    const char* sti;  // nullptr: not given
    const char* cmf;
    const char* log;
    bool log_key, lon_key;
    Words extra;
  };
  // The longest words with a blank, which the joined line holds in quotes.
  const std::string long_name = std::string(254, 'a') + " " + std::string(255, 'b');
  // Both long words have 510 characters, 254 + 1 + 255 and 509 + 1. The two quotes bring them to
  // the 512 that a word may take.
  const std::string long_word = std::string(509, 'w') + "\t";
  // Keys match in either case, while file names keep theirs. "%sti" takes the name given with
  // "-sti" and turns its ending into ".log", adding one if there is none: "a/run" gives
  // "a/run.log". "#sti.txt" puts its own ending there instead, so "run.sti" gives "run.txt". Words
  // that are no known key are kept as extra words in their order, and "a b" is stored without
  // quotes.
  const Accepted cases[] = {
      {{"-cmf", long_name}, nullptr, long_name.c_str(), nullptr, false, false, {}},
      {{"-cmf", "x.cmf", long_word}, nullptr, "x.cmf", nullptr, false, false, {long_word}},
      {{"-STI", "run.sti", "-log", "%sti"}, "run.sti", nullptr, "run.log", true, false, {}},
      {{"-sti", "run.sti", "-log", "#sti.txt"}, "run.sti", nullptr, "run.txt", true, false, {}},
      {{"-sti", "a/run", "-lon", "%STI"}, "a/run", nullptr, "a/run.log", false, true, {}},
      {{"-cmf", "model.cmf", "-lon", "#CMF.lg"}, nullptr, "model.cmf", "model.lg", false, true,
       {}},
      {{"-cmf", "my run.cmf"}, nullptr, "my run.cmf", nullptr, false, false, {}},
      {{"-cmf", "Run.CMF", "-log", "Out.LOG"}, nullptr, "Run.CMF", "Out.LOG", true, false, {}},
      {{"-steps=2", "-cmf", "x.cmf", "-NRP", "a b"}, nullptr, "x.cmf", nullptr, false, false,
       {"-steps=2", "-NRP", "a b"}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const Status st = run(c.words);
    EXPECT_TRUE(st.blank()) << st;
    const QXBAS1& b = qxbas1();
    EXPECT_EQ(b.sti_given, c.sti != nullptr);
    if (c.sti) {
      EXPECT_EQ(sig(b.sti_name), c.sti);
    }
    EXPECT_EQ(b.cmf_given, c.cmf != nullptr);
    if (c.cmf) {
      EXPECT_EQ(sig(b.cmf_name), c.cmf);
    }
    if (c.log) {
      EXPECT_EQ(sig(b.log_name), c.log);
    }
    EXPECT_EQ(b.log_given, c.log_key);
    EXPECT_EQ(b.lon_given, c.lon_key);
    // Fatal on failure, as the loop below reads extra_words by this count.
    ASSERT_EQ(b.extra_count, static_cast<int32_t>(c.extra.size()));
    for (std::size_t i = 0; i < c.extra.size(); ++i) EXPECT_EQ(sig(b.extra_words[i]), c.extra[i]);
    EXPECT_EQ(qxrcon(run_control::silent), 'n');
    EXPECT_EQ(qxrcon(run_control::output_state), 'b');
    EXPECT_TRUE(terminal_lines().empty());
  }
}

TEST_F(CommandLineTest, LogOnly) {
  EXPECT_TRUE(run({"-los", "run.log"}).blank());
  // "-los" sets the same flag as "-lon"; the silent and output states below are what tell them
  // apart.
  EXPECT_TRUE(qxbas1().lon_given);
  EXPECT_FALSE(qxbas1().log_given);
  EXPECT_EQ(sig(qxbas1().log_name), "run.log");
  EXPECT_EQ(qxrcon(run_control::silent), 's');
  EXPECT_EQ(qxrcon(run_control::output_state), 'l');

  // "-los" needs both outputs going (the temporary LOG of start-up).
  test::set_start_defaults();
  // The defaults have just been restored, so the LOG that SetUp started no longer counts as going.
  const Status st = run({"-los", "run.log"});
  EXPECT_EQ(st, "E-Unexpected TLOGCH");
  // A wrong output state is an internal error, unlike the refused command lines of the next test.
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(CommandLineTest, RefusedCommandLines) {
  struct Refused {
    Words words;
    const char* status;
    Lines lines;  // the message lines before the trace, trailing blanks removed
    // The kind of program decides whether "-cmf" is allowed; the one case that refuses it
    // overrides this default.
    std::string kind = "KVPROG";
  };
  // One word more than the maximum of 15 that SetUp sets, so "w16" is the word reported.
  Words sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.push_back("w" + std::to_string(i));
  // "-sti" or "-cmf" must come before a LOG name built from it. "-los" and "-lon" count as one
  // key, so giving both is a repetition. A plain word may have 512 characters, one with a blank or
  // a tab 510, because its quotes take two. The last case passes those limits but joins to 4 + 512
  // + 512 + 69 characters and 3 blanks, 1100 in all.
  const Refused cases[] = {
      {{"-log", "%sti", "-STI", "run.sti"},
       R"(E-Need "-sti" first)",
       {"", R"(  %% "-log %sti" can only appear after "-sti" part of the command line.)"}},
      {{"-lon", "#CMF.x"},
       R"(E-Need "-cmf" first)",
       {"", R"(  %% "-log #CMF.x" can only appear after "-cmf" part of the command line.)"}},
      {{"-sti", "a", "-cmf", "b"},
       "E-sti and cmf both on command line",
       {"", R"(  %% Both "-sti" and "-cmf" appear on the command line.)"}},
      {{"-cmf", "b", "-sti", "a"},
       "E-sti and cmf both on command line",
       {"", R"(  %% Both "-sti" and "-cmf" appear on the command line.)"}},
      {{"-cmf", "x", "-cmf", "y"},
       "E-Repeated key on command line",
       {"", R"(  %% "-cmf" appears twice on the command line.)"}},
      {{"-sti", "x", "-STI", "y"},
       "E-Repeated key on command line",
       {"", R"(  %% "-sti" appears twice on the command line.)"}},
      {{"-los", "x", "-lon", "y"},
       "E-Repeated key on command line",
       {"", R"(  %% "-lon" appears twice on the command line.)"}},
      {{"-sti"},
       "E-File name missing on command line",
       {"", "  %% Expected a file name to follow '-sti' on the command line."}},
      {{"-cmf", "a", "-LOG"},
       "E-File name missing on command line",
       {"", "  %% Expected a file name to follow '-log' on the command line."}},
      {{"-log", "a", "-lon", "b"},
       "E-log and lon both on command line",
       {"", R"(  %% Both "-log" and "-lon" appear on the command line.)"}},
      {{"-los", "a", "-log", "b"},
       "E-log and lon both on command line",
       {"", R"(  %% Both "-log" and "-lon" appear on the command line.)"}},
      {{"-in=a.har"},
       "E-No -in=<filename> allowed on the Command line here",
       {"  %% Found -in=a.har on the Command line"}},
      {{"-OUT=b.har"},
       "E-No -out=<filename> allowed on the Command line here",
       {"  %% Found -OUT=b.har on the Command line"}},
      {sixteen, "E-Too many extra words on the Command line",
       {"  %% Found w16 on the Command line"}},
      {{"-cmf", "x"},
       R"(E-"-cmf" not allowed here on command line)",
       {"", R"(  %% "-cmf" cannot appear on the command line with this program.)"},
       "OTHER"},
      {{"-cmf", R"(a"b.cmf)"},
       "E-Double quote in command-line word",
       {"", R"(  %% A command-line word holds a double quote: a"b.cmf)"}},
      {{"-cmf", std::string(513, 'c')},
       "E-Command-line word too long",
       {"", "  %% A command-line word has 513 characters; at most 512 are allowed."}},
      // With a blank or a tab the word stands in quotes on the joined line:
      // cut to its field it would keep one quote and lose a character.
      {{"-cmf", std::string(255, 'c') + " " + std::string(255, 'c')},
       "E-Command-line word too long",
       {"", "  %% A command-line word has 511 characters; at most 510 are allowed."}},
      {{"-cmf", "x.cmf", std::string(511, 'e') + "\t"},
       "E-Command-line word too long",
       {"", "  %% A command-line word has 512 characters; at most 510 are allowed."}},
      {{"-cmf", std::string(512, 'c'), std::string(512, 'd'), std::string(69, 'e')},
       "E-Command line too long",
       {"", "  %% The command line has 1100 characters; at most 1024 are allowed."}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.status);
    clear_terminal();
    // Set to zero so that the check after the run shows that a refused command line, the user's
    // mistake, is not counted as an internal error.
    qxbas1().internal_error = 0;
    // The LOG grows from case to case, so its text before the run is kept and what follows it is
    // compared.
    const std::string log_before = log_text();
    const Status st = run(c.words, c.kind);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(qxbas1().internal_error, 0);
    Lines expected = c.lines;
    // A refusal ends with a blank line, the trace and the status text in parentheses.
    expected.insert(expected.end(), {"", kTrace, "   (" + std::string(st.significant()) + ")"});
    EXPECT_EQ(test::trimmed(terminal_lines()), expected);
    // The same lines reach the temporary LOG.
    std::string copied;
    // Untrimmed, so the LOG has to match the terminal down to the trailing blanks.
    for (const std::string& l : terminal_lines()) copied += l + "\n";
    EXPECT_EQ(log_text(), log_before + copied);
  }
}

TEST_F(CommandLineTest, ExtraWordsUpToTheMaximum) {
  // Exactly the maximum, which must still be accepted; the last word lands at index 14.
  Words fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back("-opt" + std::to_string(i) + "=1");
  EXPECT_TRUE(run(fifteen).blank());
  EXPECT_EQ(qxbas1().extra_count, 15);
  EXPECT_EQ(sig(qxbas1().extra_words[14]), "-opt15=1");

  // With no extra words allowed.
  qxbas1().max_extra = 0;
  // A maximum of zero has a status and message of its own, different from those for one word too
  // many.
  const Status st = run({"foo"});
  EXPECT_EQ(st, "E-No extra words allowed on the Command line");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  %% Found unexpected word foo on the Command line."));
}

TEST_F(CommandLineTest, InAndOutFilesWhenAllowed) {
  // Raising these maxima is what lets "-in=" and "-out=" through; with SetUp's values they are
  // refused, as tested above.
  qxbas1().max_in = 2;
  qxbas1().max_out = 1;
  EXPECT_TRUE(run({"-IN=A.har", "-in=b.har", "-out=c.har"}).blank());
  EXPECT_EQ(qxbas1().in_count, 2);
  // These names are stored in lower case, "A.har" as "a.har", unlike the names after "-cmf" and
  // "-log".
  EXPECT_EQ(sig(qxbas1().in_names[0]), "a.har");
  EXPECT_EQ(sig(qxbas1().in_names[1]), "b.har");
  EXPECT_EQ(sig(qxbas1().out_names[0]), "c.har");
  // Three names against a maximum of two.
  const Status st = run({"-in=a", "-in=b", "-in=c"});
  EXPECT_EQ(st, "E-Too many -in=<filename> on the Command line");
}

}  // namespace
}  // namespace morvick
