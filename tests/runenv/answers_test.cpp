// Answers from the terminal, a Stored-input file and text files.
#include "runenv/answers.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The status is the same for Control-Z and for other control characters, and for input from the
// file and from the terminal. Only the printed report tells them apart.
constexpr std::string_view kControlStatus =
    "E-Control character in Stored-input file/terminal input";

// Read in binary, so the line ends in the file are compared as they stand. A file that cannot be
// opened gives an empty string, which then fails the comparison in the test.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets up input for the readers under test: file_unit puts given bytes on a unit, stored_input
// makes such a unit the source of answers, and answers reads them back. Terminal input needs no
// helper, since the tests queue it with type_line.
class AnswersTest : public test::StartedTest {
 protected:

  // A text file with these bytes on a unit from the table.
  int32_t file_unit(const std::string& name, const std::string& bytes,
                    io::Action action = io::Action::read) {
    // Binary mode keeps "\r\n", "\x1a" and "\x01" as the tests wrote them. The unnamed stream is
    // destroyed at the end of this statement, so the bytes are in the file before io::open reads
    // it.
    std::ofstream(temp_dir() / name, std::ios::binary) << bytes;
    std::string desc = "TESTUN";
    int32_t unit = 0;
    Status st;
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.action = action;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns the unit.
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    return unit;
  }
  // The Stored-input file in state 'u' (or 'a').
  int32_t stored_input(const std::string& bytes, char state = 'u') {
    // State 'a' needs write access as well: once the file is used up, the answers typed at the
    // terminal are added to the same file.
    const int32_t unit =
        file_unit("run.sti", bytes, state == 'a' ? io::Action::read_write : io::Action::read);
    Status st;
    QXSSTI(state, unit, st);
    return unit;
  }
  // The answers read until the first error (or `most` answers).
  std::vector<std::string> answers(Status& st, int most = 20, std::size_t length = 20) {
    // The status must come in blank, or nothing is read at all. The read that fails adds no
    // answer, so the result holds just the accepted ones.
    std::vector<std::string> out;
    for (int i = 0; i < most && !st.failed(); ++i) {
      // The width of this string is the width of the answer: a line of 500 characters comes back
      // as its first 20. The '#' filling would show up in the result if the reader left part of it
      // unwritten.
      std::string a(length, '#');
      QXINCS(a, st);
      // A blank answer comes out of sig as one blank; it is stored as "" so the tables can write
      // it that way.
      if (!st.failed()) out.push_back(std::string(sig(a)) == " " ? "" : std::string(sig(a)));
    }
    return out;
  }
};

// ---- Comments --------------------------------------------------------------------

TEST_F(AnswersTest, CommentRemoval) {
  // The pairs "!!" are taken from left to right, each leaving one "!", and the first single "!"
  // starts the comment. In "x!!!y!z" the first two give "!", the third begins the comment, and
  // "x!" with length 2 is left. Blanks before a comment count: "   ! c" has length 3.
  struct CommentCase {
    std::string line;
    std::string kept;
    int32_t length;
  };
  for (const CommentCase& c : {CommentCase{"a!!b", "a!b ", 3}, CommentCase{"a!!", "a! ", 2},
                               CommentCase{"a! b", "a   ", 1}, CommentCase{"!", " ", 0},
                               CommentCase{"!!x", "!x ", 2}, CommentCase{"abc", "abc", 3},
                               CommentCase{"   ! c", "      ", 3},
                               CommentCase{"a!", "a ", 1}, CommentCase{"x!!!y!z", "x!    ", 2},
                               CommentCase{"!!!!", "!!  ", 2}}) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    // Goes in as the size of the whole line and comes back as the number of characters kept.
    int32_t length = static_cast<int32_t>(line.size());
    Status st;
    QXISEX(line, length, st);
    EXPECT_EQ(length, c.length);
    // The line keeps its size and the removed part is blanked, so the expected text is padded to
    // the same width.
    EXPECT_EQ(line, fixed(c.kept, c.line.size()));
  }
}

// ---- Stored-input files ------------------------------------------------------------

TEST_F(AnswersTest, StoredInputTable) {
  struct StiCase {
    std::string file;
    Lines answers;
    std::string status;  // empty: the answers end at the end of the file
  };
  // The longest text accepted. The rows built from it lie on both sides of the limit: 500
  // characters pass, while one more "y", a "!" left by "!!", or a blank before the comment makes
  // 501 and is refused.
  const std::string five_hundred(500, 'x');
  // A line that starts with its comment gives no answer, but one with blanks before the comment
  // gives an empty answer: "!" is skipped, " !" is not. A Control-Z at the end of a line is
  // accepted while nothing but blank lines follow. With "xyz" after it, "abc" has already been
  // handed out when the error comes.
  const StiCase cases[] = {
      {"a!!b\na!!\na! b\n!\nx\n!!x\n", {"a!b", "a!", "a", "x", "!x"}, ""},
      {"   ! three blanks\n\n !\nlast\n", {"", "", "", "last"}, ""},
      {"a\tb\n", {"a b"}, ""},
      {"no end of line", {"no end of line"}, ""},
      {"crlf\r\nline\r\n", {"crlf", "line"}, ""},
      {"abc\x1a\n\n  \n", {"abc", "", ""}, ""},
      {"abc\x1a\nxyz\n", {"abc"}, std::string(kControlStatus)},
      {"ab\x1a" "cd\n", {}, std::string(kControlStatus)},
      {"a\x01" "b\n", {}, std::string(kControlStatus)},
      {five_hundred + "\n", {five_hundred.substr(0, 20)}, ""},
      {five_hundred + "y\n", {}, "E-Terminal input too long"},
      {five_hundred + "!! comment\n", {}, "E-Terminal input too long"},
      {five_hundred + "! comment\n", {five_hundred.substr(0, 20)}, ""},
      // The blank before the comment counts.
      {five_hundred + " ! comment\n", {}, "E-Terminal input too long"},
      // A line is read to its end but kept to 512 characters: blanks past
      // them, and whatever lies beyond, leave the answer as it stands.
      {"cmf" + std::string(600, ' ') + "\nnext\n", {"cmf", "next"}, ""},
      {"a" + std::string(520, ' ') + "lost\n", {"a"}, ""},
      {"a ! " + std::string(2000, 'c') + "\nnext\n", {"a", "next"}, ""},
      // 512 characters kept, more than 500 of them before the comment.
      {std::string(600, 'x') + "\n", {}, "E-Terminal input too long"},
      // Lines that have not ended after 1 MiB: refused, comment or not.
      {std::string(std::size_t{2} << 20, 'x'), {}, "E-Terminal input too long"},
      {"!" + std::string(std::size_t{2} << 20, 'x') + "\nnext\n", {}, "E-Terminal input too long"},
  };
  for (const StiCase& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 30) + " (" + std::to_string(c.file.size()) + " bytes)");
    // The rows share one fixture object and one file name, so settings, open units and terminal
    // text of the row before must go before run.sti is written and opened again.
    test::set_start_defaults();
    io::close_all();
    clear_terminal();
    stored_input(c.file);
    Status st;
    EXPECT_EQ(answers(st), c.answers);
    // The rows have far fewer than 20 answers, so the loop in answers runs until an error: the end
    // of the file when the row names no other status.
    if (c.status.empty()) {
      EXPECT_EQ(st, "E--END OF FILE DURING READ");
    } else {
      EXPECT_EQ(st, c.status);
    }
  }
}

TEST_F(AnswersTest, EchoOfEachLine) {
  const int32_t unit = stored_input("first ! a comment\n! only a comment\nsecond\n");
  Status st;
  // Stopping after two answers keeps the end-of-file report out of the terminal lines, so they can
  // be compared as a whole.
  answers(st, 2);
  EXPECT_TRUE(st.blank());
  // The echo is the line as it stands in the file, comment included, after one blank. The line
  // with just a comment is echoed too, although it gives no answer.
  EXPECT_EQ(terminal_lines(),
            (Lines{" first ! a comment", " ! only a comment", " second"}));
  (void)unit;
}

TEST_F(AnswersTest, EndOfTheStoredInputFile) {
  const int32_t unit = stored_input("only\n");
  Status st;
  answers(st);
  EXPECT_EQ(st, "E--END OF FILE DURING READ");
  // The inner routine reports first: QXINC2 names itself and the status, then QXINCS adds its own
  // name. The unit number comes from the table at run time, so it is put into the expected text
  // here.
  const Lines expected = {" only",
                          "",
                          "   ** END OF FILE reached during a read from",
                          "     the Stored-input file on unit number " + std::to_string(unit) + ".",
                          "",
                          "   (ERROR RETURN FROM ROUTINE: QXINC2)",
                          "   (E--END OF FILE DURING READ)",
                          "   (ERROR RETURN FROM ROUTINE: QXINCS)"};
  EXPECT_EQ(test::trimmed(terminal_lines()), expected);
}

TEST_F(AnswersTest, EndOfTerminalInput) {
  type_line("typed");
  Status st;
  EXPECT_EQ(answers(st), Lines{"typed"});
  // The status is the same as at the end of a Stored-input file; the report differs and names the
  // unit as "*".
  EXPECT_EQ(st, "E--END OF FILE DURING READ");
  EXPECT_TRUE(test::has_line(terminal_lines(), "   **STOP since end of file reached during"));
  EXPECT_TRUE(
      test::has_line(terminal_lines(), "     a read statement from default input unit *."));
}

TEST_F(AnswersTest, ControlCharacterReports) {
  struct ControlCase {
    std::string file;
    Lines lines;  // the report, trailing blanks and lines removed
  };
  const ControlCase cases[] = {
      {"abc\x1a\n\nxyz\n",
       {"  %% Found a Control-Z character in the Stored-input file",
        "    at character position 4 in line 1.",
        "    Please remove this character and try again.", "",
        " [Having such a character before the end of the file will",
        "   confuse some compilers and editors.]"}},
      {"ab\x1a" "cd\n",
       {"  %% Found a Control-Z character in the Stored-input file",
        "    at character position 3 in line 1", " ab?cd",
        "    Please remove this character and try again.", "",
        " [[1 control characters replaced in above by ?]]",
        " [Having such a character before the end of the file will",
        "   confuse some compilers and editors.]"}},
      {"ok\na\x01" "b\n",
       {"  %% Found a Control Character in the Stored-input file",
        "    at character position 2 in line 2", " a?b",
        "    Please remove this character and try again.", "",
        " [[1 control characters replaced in above by ?]]",
        "    [The offending character has ICHAR value 1.]"}},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.file);
    test::set_start_defaults();
    io::close_all();
    stored_input(c.file);
    Status st;
    answers(st);
    EXPECT_EQ(st, kControlStatus);
    Lines report;
    bool in_report = false;
    // Cuts the report out of the terminal text: it starts at the "%% Found" line, which leaves out
    // the echoes before it, and ends before the first "ERROR RETURN" line.
    for (const std::string& l : test::trimmed(terminal_lines())) {
      if (l.find("%% Found a Control") != std::string::npos) in_report = true;
      if (l.find("ERROR RETURN") != std::string::npos) break;
      if (in_report) report.push_back(l);
    }
    while (!report.empty() && report.back().empty()) report.pop_back();
    EXPECT_EQ(report, c.lines);
    // Without this the search in the next row could start at the report of this one.
    clear_terminal();
  }
}

// Terminal lines are bounded as Stored-input lines are: a line that has
// not ended after 1 MiB is refused without an echo, one that ends is taken
// as its first 512 characters stand.
TEST_F(AnswersTest, LongLinesAtTheTerminal) {
  struct TypedCase {
    std::string typed;
    std::string answer;  // when accepted
    Lines report;        // when refused: the lines that say why
    bool echoed;
  };
  const std::size_t mib = std::size_t{1} << 20;
  // Two reasons for refusal share one status, so the report has to show which limit was met: too
  // many characters outside the comment, or no end of line within 1 MiB.
  const Lines part_limit = {"  %% Problem reading input from terminal (or STI file).",
                            "   Maximum number of characters accepted is 500 but",
                            "    input line has at least 512 non-comment characters."};
  const Lines unended = {"  %% Problem reading input from terminal (or STI file).",
                         "   Maximum number of characters accepted is 500 but",
                         "    input line has not ended after 1048576 characters."};
  // The limit of 1048576 characters is met exactly: "a ! " and mib - 4 more make 1 MiB and are
  // accepted, and mib times "x" is read to its end but fails on its 512 kept characters. One
  // character more counts as not ended, even when the whole line is a comment.
  const TypedCase cases[] = {
      {"cmf" + std::string(600, ' '), "cmf", {}, true},
      {"a ! " + std::string(mib - 4, 'x'), "a", {}, true},
      {std::string(mib, 'x'), "", part_limit, true},
      {std::string(mib + 1, 'x'), "", unended, false},
      {"!" + std::string(mib, 'x'), "", unended, false},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 10) + " (" + std::to_string(c.typed.size()) + ")");
    clear_terminal();
    type_line(c.typed);
    Status st;
    const Lines got = answers(st);
    // After an accepted line the next read finds the terminal empty, so the status is the end of
    // file and not blank.
    if (c.report.empty()) {
      EXPECT_EQ(got, Lines{c.answer});
      EXPECT_EQ(st, "E--END OF FILE DURING READ");
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(st, "E-Terminal input too long");
      EXPECT_TRUE(test::has_block(terminal_lines(), c.report)) << terminal_text().substr(0, 2000);
    }
    // The first three characters are enough to find the echo, since neither refusal report
    // contains "xxx" or "!xx".
    bool echoed = false;
    for (const std::string& l : terminal_lines())
      echoed = echoed || l.find(c.typed.substr(0, 3)) != std::string::npos;
    EXPECT_EQ(echoed, c.echoed);
  }
}

TEST_F(AnswersTest, ControlCharacterAtTheTerminal) {
  type_line("a\x01");
  Status st;
  answers(st);
  EXPECT_EQ(st, kControlStatus);
  // The status does not say where the character came from, but the wording of the report differs
  // from that for a Stored-input file.
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  %% Found a Control Character in the terminal data (or input file)"));
}

TEST_F(AnswersTest, IncompleteStoredInputFileAsksAtTheTerminal) {
  const int32_t unit = stored_input("first\n", 'a');
  // Typed lines wait in a queue, so they can be given before the file has run out. Asking for
  // three answers stops the loop before the queue runs out and sets an error.
  type_line("second");
  type_line("third ! note");
  Status st;
  EXPECT_EQ(answers(st, 3), (Lines{"first", "second", "third"}));
  EXPECT_TRUE(st.blank()) << st;
  const std::string full = (temp_dir() / "run.sti").string();
  EXPECT_TRUE(test::printed_between(
      test::trimmed(terminal_lines()), {" first"},
      "(Finished reading incomplete Stored-input file '" + full + "'.)",
      {"", "   Please respond to the previous prompt and to all that follow.",
       "   Your answers will be added to this Stored-input file.", " second", " third ! note"}));
  // After the switch no Stored-input file is being read (state 'n'), and the unit that was read
  // now stores the inputs.
  char state = ' ';
  int32_t sti_unit = 0;
  QXSTI(state, sti_unit, st);
  EXPECT_EQ(state, 'n');
  bool storing = false;
  int32_t store_unit = 0;
  QXSIF(storing, store_unit, st);
  EXPECT_TRUE(storing);
  EXPECT_EQ(store_unit, unit);
  // The file is read back through a separate stream, so what the unit still holds must be written
  // out first.
  ASSERT_EQ(io::flush(unit), 0);
  // The typed lines follow the old content, and they are stored with their comments, not as the
  // shortened answers.
  EXPECT_EQ(file_text(temp_dir() / "run.sti"), "first\nsecond\nthird ! note\n");

  // The lines after the switch count on the terminal's counter.
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("L", 'n', c, line, position, count, st);
  EXPECT_EQ(count, 2);
  QXSTIL("L", 'u', c, line, position, count, st);
  EXPECT_EQ(count, 2);
}

TEST_F(AnswersTest, StoreInputsFileReceivesEveryLine) {
  stored_input("one\n! a comment line\n\ntwo ! why\n");
  const int32_t store = file_unit("run.sif", "", io::Action::read_write);
  QXSSIF(true, store);
  Status st;
  EXPECT_EQ(answers(st, 3), (Lines{"one", "", "two"}));
  ASSERT_EQ(io::flush(store), 0);
  // The line with just a comment is stored although it gives no answer, and the empty line is
  // stored as one blank.
  EXPECT_EQ(file_text(temp_dir() / "run.sif"), "one\n! a comment line\n \ntwo ! why\n");
}

TEST_F(AnswersTest, ReadErrorsInRecoveryAndBatch) {
  // A unit open for binary records cannot give lines: a read error.
  std::string desc = "BINARY";
  int32_t unit = 0;
  Status st;
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  how.form = io::Form::unformatted;
  ASSERT_EQ(io::open(unit, (temp_dir() / "b.bin").string(), how), 0);
  QXSSTI('u', unit, st);
  // Without recovery the first read error ends the read; nothing is asked again.
  QXSREC(false);
  answers(st);
  EXPECT_EQ(st, "E-Unexpected input in non-recovery mode");
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Error reading your input."));

  // In recovery mode the question is asked again; an error that never goes
  // away ends the read all the same.
  clear_terminal();
  QXSREC(true);
  // A fresh status is needed, because answers does not read at all when the one passed in has
  // already failed.
  Status again;
  answers(again);
  EXPECT_EQ(again, "E-Unexpected input in non-recovery mode");
  // The question is repeated four times before the error is returned. Without such a bound a
  // lasting read error would keep the run here.
  int asked = 0;
  for (const std::string& l : terminal_lines())
    if (l == "  Please input it again.") ++asked;
  EXPECT_EQ(asked, 4);
}

// ---- Text files ----------------------------------------------------------------------

TEST_F(AnswersTest, LinesOfATextFile) {
  // Four lines give three results: the empty line counts as a line, the one with just a comment is
  // skipped. Leading blanks stay, and "last!!" becomes "last!".
  const int32_t unit = file_unit("data.txt", "\n! comment only\n  abc ! note\nlast!!\n");
  Status st;
  std::vector<std::string> got_lines;
  for (int i = 0; i < 3; ++i) {
    std::string line(10, '#');
    bool got = false;
    QXINC2(unit, line, got, st);
    EXPECT_TRUE(got);
    got_lines.push_back(line);
  }
  EXPECT_EQ(got_lines, (Lines{std::string(10, ' '), "  abc     ", "last!     "}));
  EXPECT_TRUE(st.blank());
  // Nothing is echoed from a text file.
  EXPECT_TRUE(terminal_lines().empty());

  // End of file: in recovery mode got is false; in batch mode an error.
  std::string line(10, ' ');
  // Set to true first, so the check shows that the call itself wrote false.
  bool got = true;
  QXINC2(unit, line, got, st);
  EXPECT_FALSE(got);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(test::trimmed(terminal_lines()), (Lines{"", "  Error reading from file."}));
  QXSREC(false);
  QXINC2(unit, line, got, st);
  EXPECT_FALSE(got);
  EXPECT_EQ(st, "E-Unexpected input in non-recovery mode");
}

TEST_F(AnswersTest, LongLinesOfATextFileAreNotLimited) {
  // 510 characters are more than the 500 accepted from the terminal or a Stored-input file; a text
  // file has no such limit.
  const std::string long_line(510, 'v');
  const int32_t unit = file_unit("data.txt", long_line + "\n");
  std::string line(510, ' ');
  bool got = false;
  Status st;
  QXINC2(unit, line, got, st);
  EXPECT_TRUE(got);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(line, long_line);
}

// ---- Small readers -------------------------------------------------------------------

TEST_F(AnswersTest, ChoiceOfOneCharacter) {
  struct ChoiceCase {
    Lines typed;
    std::string choices;
    char answer;
    int refusals;
  };
  // The first character decides and its case does not matter: "no" gives 'n' and "Y" gives 'y'. An
  // empty line counts as a blank, which is accepted here because the choices contain one.
  for (const ChoiceCase& c : {ChoiceCase{{"Y"}, "yn", 'y', 0}, ChoiceCase{{"no"}, "yn", 'n', 0},
                              ChoiceCase{{"x", "y"}, "yn", 'y', 1},
                              ChoiceCase{{""}, " yn", ' ', 0},
                              ChoiceCase{{"q", "Z", "u"}, "uc", 'u', 2},
                              ChoiceCase{{"C"}, "uc", 'c', 0}}) {
    SCOPED_TRACE(c.typed[0]);
    clear_terminal();
    for (const std::string& t : c.typed) type_line(t);
    std::string answer(1, '#');
    Status st;
    ANSCK(answer, c.choices, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(answer[0], c.answer);
    int refused = 0;
    for (const std::string& l : terminal_lines())
      if (l.find("is not one of those expected") != std::string::npos) ++refused;
    EXPECT_EQ(refused, c.refusals);
  }
  // The rows together used up all typed lines, so none of them left an answer for the next to
  // read.
  EXPECT_TRUE(term().input.empty());
}

TEST_F(AnswersTest, RefusedChoice) {
  type_line("x");
  type_line("n");
  std::string answer(1, ' ');
  Status st;
  ANSCK(answer, "yn", st);
  EXPECT_EQ(terminal_lines(),
            (Lines{" x", "  Your choice 'x' is not one of those expected.",
                   "  Your choice must be one of the following:", "   y  n",
                   " Please enter your choice again.", " n"}));

  // In batch mode the same answer ends the read.
  clear_terminal();
  QXSREC(false);
  type_line("x");
  Status batch;
  ANSCK(answer, "yn", batch);
  EXPECT_EQ(batch, "E-Unexpected choice in batch");

  // The answer must have room for one character only, checked before
  // anything is read.
  type_line("y");
  std::string two(2, ' ');
  Status wrong;
  ANSCK(two, "yn", wrong);
  EXPECT_EQ(wrong, "E--TYPE: 1  POSITION: 130");
  // The "y" is still waiting; the "x" before it was taken by the batch read.
  EXPECT_EQ(term().input.size(), 1u);
}

TEST_F(AnswersTest, AnotherFileName) {
  struct NameCase {
    std::string typed;
    bool again;
  };
  for (const NameCase& c : {NameCase{"y", true}, NameCase{"", true}, NameCase{"YES", true},
                            NameCase{"n", false}}) {
    SCOPED_TRACE(c.typed);
    clear_terminal();
    type_line(c.typed);
    // Starts as the opposite of the expected value, so a call that left it unset would fail.
    bool again = !c.again;
    Status st;
    QXDFNM(again, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(again, c.again);
    EXPECT_TRUE(
        test::has_line(terminal_lines(), "  Do you wish to enter a different file name?    [Y/n]"));
    EXPECT_EQ(test::has_line(terminal_lines(), "   (Not attempting again to open the file.)"),
              !c.again);
  }
  // No line is queued here, yet the status is that of non-recovery mode and not that of an end of
  // file.
  QXSREC(false);
  bool again = true;
  Status st;
  QXDFNM(again, st);
  EXPECT_EQ(st, "E-Unexpected input in non-recovery mode");
}

TEST_F(AnswersTest, InputCounters) {
  Status st;
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  // "i" steps the counter of the given state and returns it. State 'n' and state 'u' have separate
  // counters: after two steps of 'n' the first step of 'u' gives 1.
  QXSTIL("i", 'n', c, line, position, count, st);
  QXSTIL("i", 'n', c, line, position, count, st);
  EXPECT_EQ(count, 2);
  QXSTIL("i", 'u', c, line, position, count, st);
  EXPECT_EQ(count, 1);
  c = '\x1a';
  line = 7;
  position = 3;
  QXSTIL("s", 'a', c, line, position, count, st);
  c = ' ';
  // Cleared so that the values checked below must come from what "s" stored. They were stored with
  // 'a' and are read with 'u', so these two states share them.
  line = position = count = 0;
  QXSTIL("?", 'u', c, line, position, count, st);
  EXPECT_EQ(c, '\x1a');
  EXPECT_EQ(line, 7);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(count, 1);
  QXSTIL("L", 'n', c, line, position, count, st);
  EXPECT_EQ(count, 2);
  // Given with 'n', "b" also clears the 'u' counter, which stood at 1, and the stored character.
  QXSTIL("b", 'n', c, line, position, count, st);
  QXSTIL("?", 'u', c, line, position, count, st);
  EXPECT_EQ(c, ' ');
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(st.blank());
  // An unknown action is an error of the calling program, not of the input, so it also raises the
  // count of internal errors.
  QXSTIL("x", 'n', c, line, position, count, st);
  EXPECT_EQ(st, "E-Unexpected ACTION=x");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(AnswersTest, TwoDigitYears) {
  // The century changes at 90: 0 to 89 belong to 2000 and later, 90 to 99 to the 1900s.
  EXPECT_EQ(QXYNO(89), 2089);
  EXPECT_EQ(QXYNO(90), 1990);
  EXPECT_EQ(QXYNO(0), 2000);
  EXPECT_EQ(QXYNO(99), 1999);
}

// ---- Integer answers (read through the free-format integer reader) ------------------

TEST_F(AnswersTest, IntegerAnswers) {
  type_line("42");
  int32_t v = 0;
  Status st;
  QXINNT(v, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(v, 42);

  type_line("3");
  type_line("12");
  QXINIM(v, 10, st);
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  Your response must be greater than or equal to 10."));

  // One answer on either side of the range 1 to 10 and then one within it, so both messages appear
  // before the call returns 5.
  type_line("0");
  type_line("11");
  type_line("5");
  QXBET(1, 10, v, st);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Your input 0 is lower than expected."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  Your input 11 is larger than expected."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (It must be between 1 and 10.)"));

  QXSREC(false);
  type_line("11");
  QXBET(1, 10, v, st);
  EXPECT_EQ(st, "E-INVALID INPUT IN NON-RECOVERY MODE");
  // The first status has failed by now, so the next call gets its own. The two routines refuse in
  // batch mode with different texts.
  Status st2;
  type_line("3");
  QXINIM(v, 10, st2);
  EXPECT_EQ(st2, "E-Unexpected input in non-recovery mode");

  std::vector<int32_t> values(7, -1);
  type_line("1 2 3");
  Status st3;
  // The three numbers go to positions 2, 4 and 6, counted from 1. The -1 elsewhere shows that the
  // places between them are not touched.
  QXINIA(7, values, 2, 3, 2, st3);
  EXPECT_EQ(values, (std::vector<int32_t>{-1, 1, -1, 2, -1, 3, -1}));
}

// In recovery mode a prompt asks again after an invalid answer, but the
// hundredth invalid answer in a row stops the run: input that repeats one
// wrong answer is not asked again without end.
TEST_F(AnswersTest, InvalidAnswersInARow) {
  // The routines take different arguments, so each call is wrapped to take just a status, and one
  // loop can test them all.
  struct Prompt {
    const char* name;
    std::string invalid;
    std::string valid;
    std::function<void(Status&)> ask;
  };
  const Prompt prompts[] = {
      {"ANSCK", "x", "y",
       [](Status& st) {
         std::string answer(1, ' ');
         ANSCK(answer, "yn", st);
       }},
      {"QXBET", "11", "5",
       [](Status& st) {
         int32_t v = 0;
         QXBET(1, 10, v, st);
       }},
      {"QXINIM", "3", "12",
       [](Status& st) {
         int32_t v = 0;
         QXINIM(v, 10, st);
       }},
  };
  const Lines stop = {"  %% Stopping after 100 invalid answers in a row to the same question."};
  for (const Prompt& p : prompts) {
    SCOPED_TRACE(p.name);
    // The two sides of the limit: after 99 invalid answers the valid one is still read, while the
    // hundredth invalid one ends the call.
    for (const int invalid : {99, 100}) {
      clear_terminal();
      // A round with 100 invalid answers leaves its valid answer in the queue, where the next
      // prompt would read it first.
      term().input.clear();
      for (int i = 0; i < invalid; ++i) type_line(p.invalid);
      type_line(p.valid);
      Status st;
      p.ask(st);
      if (invalid == 99) {
        EXPECT_TRUE(st.blank()) << st;
        EXPECT_TRUE(term().input.empty());
        EXPECT_FALSE(test::has_block(terminal_lines(), stop));
        continue;
      }
      EXPECT_EQ(st, "E-Too many invalid answers");
      EXPECT_TRUE(test::has_block(terminal_lines(), stop)) << terminal_text().substr(0, 2000);
      // The valid answer after them is not read.
      EXPECT_EQ(term().input.size(), 1u);
      // Reaching the limit is a fault of the input, so unlike an unknown action it is not counted
      // as an internal error.
      EXPECT_EQ(qxbas1().internal_error, 0);
    }
  }
}

TEST_F(AnswersTest, BoundsCheckedBeforeReading) {
  type_line("5");
  int32_t v = 0;
  Status st;
  // The lower bound is above the upper one, so no answer could ever fit. The call fails at once
  // and the typed line stays in the queue.
  QXBET(10, 1, v, st);
  EXPECT_EQ(st, "E--TYPE: 1  POSITION: 110");
  EXPECT_EQ(term().input.size(), 1u);
}

// ---- Typing a file name after a failed open -------------------------------------------

class TypedFileNameTest : public AnswersTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the steps below use what it sets up.
    AnswersTest::SetUp();
    enter_temp_dir();
    std::string desc = "TYPED ";
    Status st;
    QXUNI2("new", unit_, desc, st);
  }
  // OPSFL asking for the name of a new text file.
  bool open_typed(bool has_default, std::string_view default_name, Status& st) {
    int32_t width_used = 0;
    std::string full(512, ' ');
    int32_t length = 0;
    bool opened = false;
    OPSFL(unit_, false, "", "new", "formatted", false, "", has_default, default_name, 0,
          width_used, full, length, false, opened, st);
    // Set after a failed open as well, so full_ means something only when the call returned true.
    full_ = std::string(sig(full));
    return opened;
  }
  int32_t unit_ = 0;
  std::string full_;
};

TEST_F(TypedFileNameTest, AnotherNameAfterAFailedOpen) {
  // The folder does not exist, so the open fails; "y" answers the question about another name, and
  // the third line is that name.
  type_line("no-such-folder/a.txt");
  type_line("y");
  type_line("good.txt");
  Status st;
  EXPECT_TRUE(open_typed(false, "", st));
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(full_, "good.txt");
  EXPECT_TRUE(fs::exists(temp_dir() / "good.txt"));
  EXPECT_TRUE(
      test::has_line(terminal_lines(), "  Do you wish to enter a different file name?    [Y/n]"));
}

TEST_F(TypedFileNameTest, NoMoreTries) {
  type_line(" starts with a blank");
  type_line("n");
  Status st;
  EXPECT_FALSE(open_typed(false, "", st));
  // Giving up is a choice and not an error: the file is not opened, but the status stays blank.
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(
      test::has_line(terminal_lines(), "  Filenames should not begin with a blank character."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (Not attempting again to open the file.)"));
}

// Names that cannot be used, each followed by a wish to try again: the
// hundredth stops the run before it asks again.
TEST_F(TypedFileNameTest, NamesRefusedWithoutEnd) {
  // Of the 200 lines, 100 names and 99 "y" are read; the last "y" is left over. The "y" between
  // two refused names does not start the count again.
  for (int i = 0; i < 100; ++i) {
    type_line("");
    type_line("y");
  }
  Status st;
  EXPECT_FALSE(open_typed(false, "", st));
  EXPECT_EQ(st, "E-Too many invalid answers");
  EXPECT_EQ(term().input.size(), 1u);
  EXPECT_TRUE(test::has_line(
      terminal_lines(), "  %% Stopping after 100 invalid answers in a row to the same question."));
}

TEST_F(TypedFileNameTest, DefaultNameAndBatchMode) {
  type_line("");
  Status st;
  EXPECT_TRUE(open_typed(true, "default.txt", st));
  EXPECT_EQ(full_, "default.txt");
  // The unit still has default.txt open and is used again for the next name.
  io::close_all();

  QXSREC(false);
  type_line("no-such-folder/a.txt");
  Status batch;
  // In batch mode a failed open ends the call with an error instead of a question about another
  // name.
  EXPECT_FALSE(open_typed(false, "", batch));
  EXPECT_EQ(batch, "E-Unexpected input in non-recovery mode");
}

}  // namespace
}  // namespace morvick
