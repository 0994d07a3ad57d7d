// The message formatter QXTOG, its short forms and the line writers.
#include "runenv/messages.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/text_data_writer.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::MorvickTest;
using Lines = std::vector<std::string>;

// Binary mode keeps the bytes as they were written, so a form feed or a newline in a file can be
// compared exactly. A file that cannot be opened yields an empty string, not an error.
std::string message_file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string rep(char c, std::size_t n) { return std::string(n, c); }

// The count in this text is fixed at 1, so it fits only messages in which exactly one control
// character was replaced.
const char* const kControlLine = " [[1 control characters replaced in above by ?]]";

class MessagesTest : public MorvickTest {
 protected:
  // A unit from the table with a new text file on it.
  int32_t open_text_unit(const std::string& name, const char* desc = "TESTUN") {
    std::string d = desc;
    int32_t unit = 0;
    Status st;
    QXUNI2("new", unit, d, st);
    EXPECT_TRUE(st.blank());
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    // EXPECT and not ASSERT, because gtest's ASSERT macros cannot stand in a function that returns
    // a value. The unit stays open, and the tests write to it through its number.
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    return unit;
  }
  std::string contents(int32_t unit, const std::string& name) {
    // The unit is still open, so its buffered output has to be flushed before the file is read by
    // name. The name must be the one given to open_text_unit.
    EXPECT_EQ(io::flush(unit), 0);
    return message_file_bytes(temp_dir() / name);
  }
  // The action is a width such as "w10". QXUNIT takes the unit as a variable, since "new" stores a
  // number there, so it gets a copy. A failed ASSERT leaves only this helper and the calling test
  // goes on.
  void set_width(int32_t unit, const char* action) {
    Status st;
    int32_t u = unit;
    QXUNIT(action, u, st);
    ASSERT_TRUE(st.blank());
  }
  // Uses the unit as the LOG with the output state letter.
  void use_log(int32_t unit, char letter) {
    Status st;
    // The letter 'n' switches the log off, 'l' sends terminal messages to the log alone and 'b' to
    // both. The first argument has to agree with the letter.
    QXSLOG(letter != 'n', unit, letter, st);
    ASSERT_TRUE(st.blank());
  }
  bool banner_written() const {
    return terminal_text().find("A fatal error has occurred") != std::string::npos;
  }
  // The whole line must match, leading blanks included, unlike banner_written, which looks for a
  // phrase anywhere in the text.
  bool has_line(const std::string& line) const {
    for (const std::string& l : terminal_lines())
      if (l == line) return true;
    return false;
  }
  // The lines written before the first line of the banner.
  Lines lines_before_banner() const {
    Lines out;
    for (std::size_t i = 0; i < terminal_lines().size(); ++i) {
      // The test looks one line ahead, so the line just above the row of percent signs is dropped
      // as part of the banner. Eight signs are asked for because ordinary notes contain "%%". With
      // no banner at all, every line is returned.
      if (i + 1 < terminal_lines().size() &&
          terminal_lines()[i + 1].find("%%%%%%%%") != std::string::npos)
        break;
      out.push_back(terminal_lines()[i]);
    }
    return out;
  }
};

// ---- Layout --------------------------------------------------------------

struct LayoutCase {
  const char* name;
  std::string piece1, piece2, piece3;
  std::string text1, text2;
  // Everything the terminal must hold after the one call, in order, including the blank that the
  // terminal form puts before each line.
  Lines want;
};

TEST_F(MessagesTest, TerminalLayout) {
  const std::string a50 = rep('a', 50), b20 = rep('b', 20), c20 = rep('c', 20);
  // The loop adds ten characters at a time to the first one and ends at 201. Cutting back to 200
  // removes the last blank, so the text ends in a full group and holds 20 groups.
  std::string groups = "!";  // "!" then "abcdefghi " groups, 200 characters
  while (groups.size() < 200) groups += "abcdefghi ";
  groups.resize(200);
  const std::string g7 =
      "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  const std::string g6 = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  // A terminal line is 80 wide and its first column is the form's blank, which leaves 79 for text.
  // So 150 x's split as 79 and 71. In the case with a50, b20 and c20 the last blank within reach
  // is character 72, so 71 characters stay, that blank is dropped and 31 follow. A blank at 31 is
  // too early to cut at, so that line is filled with 30 + 1 + 48 characters. Chunks of 60 and 30
  // make 90, so the second moves down whole.
  const LayoutCase cases[] = {
      {"new line first", R"(\n Hello)", R"(\x)", R"(\x)", " ", " ", {"  ", "  Hello"}},
      {"new line last", R"(Hello\n)", R"(\x)", R"(\x)", " ", " ", {" Hello", "  "}},
      {"empty pieces only", R"(\x)", R"(\x)", R"(\x)", " ", " ", {"  "}},
      {"two new lines", R"(\n\n)", R"(\x)", R"(\x)", " ", " ", {"  ", "  ", "  "}},
      {"pieces joined", "ab", "cd", "ef", " ", " ", {" abcdef"}},
      {"trailing blanks of a piece count", "ab  ", "cd", R"(\x)", " ", " ", {" ab  cd"}},
      {"%t cuts trailing blanks", "[%t]", R"(\x)", R"(\x)", "ab  ", " ", {" [ab]"}},
      {"%t all blank is one blank", "a%tb", R"(\x)", R"(\x)", "    ", " ", {" a b"}},
      {"%t empty is one blank", "a%tb", R"(\x)", R"(\x)", "", " ", {" a b"}},
      {"%s keeps the full length", "a%sb", R"(\x)", R"(\x)", "     ", " ", {" a     b"}},
      {"texts in order", "%t-%s", "-%t", R"(\x)", "x", "y ", {" x-y -"}},
      {"escaped characters", R"(100\% \\ done)", R"(\x)", R"(\x)", " ", " ", {R"( 100% \ done)"}},
      {"150 characters without a blank", "%t", R"(\x)", R"(\x)", rep('x', 150), " ",
       {" " + rep('x', 79), " " + rep('x', 71)}},
      {"cut at the last blank in the second half", "%t", R"(\x)", R"(\x)",
       a50 + " " + b20 + " " + c20 + " " + rep('d', 10), " ",
       {" " + a50 + " " + b20, " " + c20 + " " + rep('d', 10)}},
      {"a blank in the first half only", "%t", R"(\x)", R"(\x)", rep('a', 30) + " " + rep('b', 100),
       " ", {" " + rep('a', 30) + " " + rep('b', 48), " " + rep('b', 52)}},
      {"chunk that does not fit starts a new line", "%t", "%t", R"(\x)", rep('p', 60), rep('q', 30),
       {" " + rep('p', 60), " " + rep('q', 30)}},
      {"break at \\b", R"(%t\b)", " %t", R"(\x)", a50, rep('b', 40),
       {" " + a50, "  " + rep('b', 40)}},
      {"comment chunk split", "%t", R"(\x)", R"(\x)", groups, " ",
       {" !" + g7, " !" + g7, " ! " + g6}},
      {"comment broken at \\b", R"(!%t\b-tail)", "%t", R"(\x)", a50, rep('b', 30),
       {" !" + a50, "  !-tail" + rep('b', 30)}},
      // A continued comment that " !" would make wider than the line goes out
      // in pieces like a long chunk.
      {"continued comment wider than a line", R"(!\n%t)", R"(\x)", R"(\x)", rep('a', 78), " ",
       {" !", "  !" + rep('a', 77), " !a"}},
      {"carried-over comment wider than a line", R"(!\b%t)", "%t", R"(\x)", rep('a', 78),
       rep('b', 5), {" !", "  !" + rep('a', 77), " !a", " !bbbbb"}},
      {"third piece one blank after a full line", rep('a', 40), rep('b', 39), " ", " ", " ",
       {" " + rep('a', 40) + rep('b', 39), "  "}},
      {"page break on the terminal", R"(ab\fcd)", R"(\x)", R"(\x)", " ", " ",
       {" ab", "?", " cd", kControlLine}},
      {"tab on the terminal", R"(a\tb)", R"(\x)", R"(\x)", " ", " ", {" a?b", kControlLine}},
  };
  for (const LayoutCase& c : cases) {
    reset_context();
    // Set after the reset so that it is the state the call sees: with 'n' the message goes to the
    // terminal alone.
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    // Destination 't' with unit 0. The pieces are templates and the texts fill %t and %s in order.
    // An unused piece is given as \x, because a really empty piece is an error.
    QXTOG('t', 0, c.piece1, c.piece2, c.piece3, c.text1, c.text2, " ", 0, 0, 0.0f, 0.0f, st);
    EXPECT_TRUE(st.blank()) << c.name << ": " << st;
    EXPECT_EQ(terminal_lines(), c.want) << c.name;
  }
}

TEST_F(MessagesTest, NumbersInMessages) {
  struct Case {
    float value;
    const char* text;
  };
  // %r writes one digit, eight decimals and a two-digit exponent of the float as stored, so 0.1f
  // shows its rounding in the last digit. The table also holds the largest finite float, the
  // smallest one above zero, and the values that are not numbers.
  const Case reals[] = {
      {1.0f, "1.00000000E+00"},      {-0.25f, "-2.50000000E-01"},
      {0.0f, "0.00000000E+00"},      {0.1f, "1.00000001E-01"},
      {123.5f, "1.23500000E+02"},    {3.4028235e38f, "3.40282347E+38"},
      {1.0e-45f, "1.40129846E-45"},  {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const Case& c : reals) {
    clear_terminal();
    Status st;
    // The brackets show that no padding is written on either side of the number.
    QXTO2R("[%r]", R"(\x)", " ", " ", c.value, 0.0f, st);
    EXPECT_EQ(terminal_lines(), Lines{std::string(" [") + c.text + "]"}) << c.text;
  }
  clear_terminal();
  Status st;
  QXTO2I("%i %i", R"(\x)", -17, 2147483647, st);
  // The smallest integer has no positive counterpart in 32 bits, so it checks the sign handling.
  // The second integer has no %i to go to, and such a leftover value is not an error.
  QXTO2I("%i", R"(\x)", std::numeric_limits<int32_t>::min(), 0, st);
  EXPECT_EQ(terminal_lines(), (Lines{" -17 2147483647", " -2147483648"}));
}

TEST_F(MessagesTest, ShortForms) {
  Status st;
  // The blank inside the template comes on top of the form's own blank, hence two blanks in the
  // expected lines. QXTOL gives the same two blanks although its text has none.
  QXTO(R"( One)", st);
  QXTO1(R"( Two %t and %i)", "words  ", 2, st);
  QXTO2C(R"( Three %t)", R"( %t)", "x", "y", st);
  QXTOL("flag", true, st);
  QXTOL("flag", false, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(terminal_lines(),
            (Lines{"  One", "  Two words and 2", "  Three x y", "  flag is true", "  flag is false"}));
}

// ---- Template errors -----------------------------------------------------

TEST_F(MessagesTest, TemplateErrorsAreInternalErrors) {
  struct Case {
    const char* piece1;
    const char* piece2;
    const char* status;
  };
  // An empty piece fails where \x would not. Three texts are available, so the fourth %t fails,
  // while for reals the third %r already does.
  const Case cases[] = {
      {"", R"(\x)", "E - Error in format message"},
      {R"(abc\)", R"(\x)", "E Missing escape character"},
      {R"(abc\q)", R"(\x)", "E Error in escape character"},
      {"abc%", R"(\x)", "E Missing percent character"},
      {"abc%q", R"(\x)", "E - Error in percent character"},
      {"%t%t", "%t%t", "E -Too many character strings"},
      {"%r%r", "%r", "E - Too many real strings"},
  };
  for (const Case& c : cases) {
    // The reset clears what the case before left behind, so the internal error checked below
    // belongs to this case.
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st;
    QXTO2(c.piece1, c.piece2, " ", " ", 0, 0, st);
    EXPECT_EQ(st, c.status) << c.piece1;
    EXPECT_TRUE(banner_written()) << c.piece1;
    EXPECT_EQ(qxbas1().internal_error, 1);
    const Lines& l = terminal_lines();
    // This must hold before the lines are counted from the end: the size is unsigned, and size
    // minus 4 on a shorter list would wrap round to a huge index.
    ASSERT_GE(l.size(), 4u);
    // PERETM of QXTOG, then the short form's own trace.
    EXPECT_EQ(l[l.size() - 4], "  ") << c.piece1;
    EXPECT_EQ(l[l.size() - 3], "   (ERROR RETURN FROM ROUTINE: QXTOG)") << c.piece1;
    // The status is written once, by the inner routine. The short form that called it adds only
    // its own name below.
    EXPECT_EQ(l[l.size() - 2], std::string("   (") + c.status + ")");
    EXPECT_EQ(l.back(), "   (ERROR RETURN FROM ROUTINE: QXTO2)");
  }
}

TEST_F(MessagesTest, ThirdIntegerWritesThePendingLineFirst) {
  Status st;
  // Both integers are used up by the first piece. When the second piece reaches its %i, the text
  // built so far is "Values 1 2 and ", and it goes out without its last blank before the error is
  // reported.
  QXTO2(R"(Values %i %i)", R"( and %i)", " ", " ", 1, 2, st);
  EXPECT_EQ(st, "E - Too many integer strings");
  EXPECT_EQ(lines_before_banner(), Lines{" Values 1 2 and"});
  EXPECT_TRUE(banner_written());
  EXPECT_TRUE(has_line("   (ERROR RETURN FROM ROUTINE: QXTOG)"));
  EXPECT_EQ(terminal_lines().back(), "   (ERROR RETURN FROM ROUTINE: QXTO2)");
}

TEST_F(MessagesTest, ShortFormsTraceWithTheirOwnNames) {
  struct Case {
    const char* name;
    std::function<void(Status&)> call;
    // The routines named at the end of the output, innermost first. An empty list means that the
    // call must succeed.
    Lines trace;
  };
  // QXTO2I and QXTO2C work through QXTO2 and so leave two names. The other failing forms leave
  // just their own after that of QXTOG.
  const Case cases[] = {
      {"QXTO", [](Status& st) { QXTO("%q", st); }, {"QXTO"}},
      {"QXTO1", [](Status& st) { QXTO1("%q", " ", 0, st); }, {"QXTO1"}},
      {"QXTO2I", [](Status& st) { QXTO2I("%q", R"(\x)", 0, 0, st); }, {"QXTO2", "QXTO2I"}},
      {"QXTO2C", [](Status& st) { QXTO2C("%q", R"(\x)", " ", " ", st); }, {"QXTO2", "QXTO2C"}},
      {"QXTO2R", [](Status& st) { QXTO2R("%q", R"(\x)", " ", " ", 0, 0, st); }, {"QXTO2R"}},
      {"QXTO2RB", [](Status& st) { QXTO2RB("%r%r", "%r", 0, 0, st); }, {"QXTO2RB"}},
      {"QXTOL", [](Status& st) { QXTOL(std::string(6000, 'x'), true, st); }, {}},
  };
  for (const Case& c : cases) {
    clear_terminal();
    // Each case needs a blank status, because a message call that is given a failed one stops the
    // run.
    Status st;
    c.call(st);
    if (c.trace.empty()) {  // a text longer than the working copy is cut, not an error
      EXPECT_TRUE(st.blank()) << c.name;
      continue;
    }
    ASSERT_TRUE(st.failed()) << c.name;
    const Lines& l = terminal_lines();
    // Compares the last lines only: with two names, i = 0 is the line before the last and i = 1
    // the last.
    for (std::size_t i = 0; i < c.trace.size(); ++i)
      EXPECT_EQ(l[l.size() - c.trace.size() + i],
                "   (ERROR RETURN FROM ROUTINE: " + c.trace[i] + ")")
          << c.name;
  }
}

TEST_F(MessagesTest, BothWithUnitZeroFailsBeforeWriting) {
  Status st;
  // Destination 'b' needs a real file unit, and this is checked before the terminal half is
  // written, so no partial message appears. Destination 'u' accepts unit 0 and takes it as the
  // terminal.
  QXTOG('b', 0, "text", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_EQ(st, "E Unit number = 0 for 'b' output in QXTOG");
  EXPECT_TRUE(lines_before_banner().empty());
  EXPECT_FALSE(has_line(" text"));
  EXPECT_TRUE(banner_written());
}

TEST_F(MessagesTest, WidthNotPositive) {
  const int32_t unit = open_text_unit("w0.txt");
  // A width of 0 is accepted when it is set. The error comes only when a message is written to the
  // unit.
  set_width(unit, "w0");
  Status st;
  QXTOG('f', unit, "text", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_EQ(st, "E Output width not positive integer");
  EXPECT_TRUE(banner_written());
}

TEST_F(MessagesTest, ErrorStatusOnEntryStopsTheRun) {
  Status st("E-Earlier failure");
  // The call does not return normally: exit_code_of catches the end of the run and hands back its
  // code. The status is captured by reference, so it can still be read below.
  const auto code = exit_code_of([&] { QXTO("text", st); });
  EXPECT_EQ(code, 4);
  const Lines& l = terminal_lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "  ");
  EXPECT_EQ(l[1], " (Stopping because QXTOG called in a fatal error situation.)");
  EXPECT_EQ(l[2], " E-Earlier failure");
  // The terminal shows the status the caller came with, while the variable now holds the new one.
  EXPECT_EQ(st, "E-Fatal error at start of QXTOG");
}

// ---- Destinations and routing --------------------------------------------

TEST_F(MessagesTest, LogRoutingByRunControl) {
  struct Case {
    char letter;
    bool terminal, log;
  };
  for (const Case& c : {Case{'n', true, false}, Case{'l', false, true}, Case{'b', true, true}}) {
    reset_context();
    clear_terminal();
    // A file name for each letter, since the three cases share one temporary folder.
    const std::string name = std::string("log-") + c.letter;
    const int32_t log = open_text_unit(name, "LOGUN");
    use_log(log, c.letter);
    Status st;
    QXTO(R"(\n Tab\there)", st);
    ASSERT_TRUE(st.blank()) << c.letter;
    const Lines shown = {"  ", "  Tab?here", kControlLine};
    EXPECT_EQ(terminal_lines(), c.terminal ? shown : Lines{}) << c.letter;
    // The log gets the same lines as the terminal, with the tab replaced and the closing note
    // added. A file unit named as the destination gets the raw characters instead.
    const std::string logged = "  \n  Tab?here\n" + std::string(kControlLine) + "\n";
    EXPECT_EQ(contents(log, name), c.log ? logged : "") << c.letter;
  }
}

TEST_F(MessagesTest, FilesGetControlCharactersAsTheyAre) {
  const int32_t unit = open_text_unit("file.txt");
  Status st;
  // The form feed ends the line before it and takes a line of its own, so this message becomes
  // three lines: the one with the tab, the form feed and "end".
  QXTOG('f', unit, R"(a\tb)", R"(\fend)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  // Destination 'u' with a unit other than 0 writes to the file. The leading \n gives the line of
  // one blank, and %t cuts "x  " to "x".
  QXTOG('u', unit, R"(\n%t)", R"(\x)", R"(\x)", "x  ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty());
  // Form "a": no leading blank; a blank line is one blank.
  EXPECT_EQ(contents(unit, "file.txt"), "a\tb\n\f\nend\n \nx\n");
}

TEST_F(MessagesTest, BothDestinationsAndUnitZero) {
  const int32_t unit = open_text_unit("both.txt");
  Status st;
  QXTOG('b', unit, R"(x\ty)", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  // Unit 0 makes 'u' mean the terminal, so the tab is replaced here.
  QXTOG('u', 0, R"(u\tv)", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_TRUE(st.blank());
  // No "[[...]]" line but for destination "t".
  EXPECT_EQ(terminal_lines(), (Lines{" x?y", " u?v"}));
  EXPECT_EQ(contents(unit, "both.txt"), "x\ty\n");
}

TEST_F(MessagesTest, FileUnitsWrapAtTheirWidth) {
  const int32_t unit = open_text_unit("narrow.txt");
  set_width(unit, "w10");
  Status st;
  // Files have no leading blank, so all 10 columns carry text, and 26 letters without a blank
  // split as 10, 10 and 6. The next message fills the width exactly and must not leave an empty
  // line after it.
  QXTOG('f', unit, "%t", R"(\x)", R"(\x)", "abcdefghijklmnopqrstuvwxyz", " ", " ", 0, 0, 0, 0, st);
  QXTOG('f', unit, "0123456789", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(contents(unit, "narrow.txt"), "abcdefghij\nklmnopqrst\nuvwxyz\n0123456789\n");
}

// ---- Line writers --------------------------------------------------------

TEST_F(MessagesTest, LineTooWideForAFileUnit) {
  const int32_t unit = open_text_unit("w.txt");
  set_width(unit, "w10");
  Status st;
  QXTOW('f', unit, 'a', "0123456789   ", st);  // trailing blanks do not count
  EXPECT_TRUE(st.blank());
  // Form 'x' puts one blank in front, which makes 11 characters for a width of 10. Form 'a' above
  // adds nothing, and its text is 10 once the trailing blanks are gone.
  QXTOW('f', unit, 'x', "0123456789", st);  // the form's blank does
  EXPECT_EQ(st, "E - Character string too long");
  EXPECT_TRUE(banner_written());
  EXPECT_EQ(terminal_lines().back(), "   (E - Character string too long)");
}

TEST_F(MessagesTest, LogWidthOfOneIsTooShort) {
  const int32_t log = open_text_unit("log.txt");
  set_width(log, "w1");
  use_log(log, 'l');
  Status st;
  // The call names the terminal, but the state 'l' sends the line to the log, so the log's width
  // of 1 is the one that counts.
  QXTOW('t', 0, 'x', "abc", st);
  EXPECT_EQ(st, "E - Output line length too short");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(MessagesTest, WriteFailureOnAFileUnit) {
  // On Linux this device accepts an open and fails writes with "no space left", number 28, which
  // gives a real write error without filling a disk. Systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string desc = "FULLUN";
  int32_t unit = 0;
  Status st;
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  ASSERT_EQ(io::open(unit, "/dev/full", how), 0);
  QXTOG('f', unit, "abc", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  // The status ends in a blank, which the trace line below does not show.
  EXPECT_EQ(st, "E-WRITE ERROR in QXTOW ");
  EXPECT_EQ(terminal_lines(), (Lines{
                                  "   ** ERROR during write to unit number          51",
                                  "  ",
                                  "  ?? Is the disk full?",
                                  "      (IOSTAT value is           28.)",
                                  "   [Unit is FULLUN]",
                                  "   File is: /dev/full",
                                  "  ",
                                  "  ",
                                  " %% Tarnu error message is:",
                                  " No space left on device",
                                  "  ",
                                  "  ",
                                  "   (ERROR RETURN FROM ROUTINE: QXTOW)",
                                  "   (E-WRITE ERROR in QXTOW)",
                                  "   (ERROR RETURN FROM ROUTINE: QXTOG)",
                              }));
  // A failed write is an error of the surroundings and not of the program, so the internal error
  // mark stays 0 and the report has no banner.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(MessagesTest, WriteFailureOnTheTerminal) {
  term().fail_writes = true;
  const int32_t log = open_text_unit("log.txt");
  // The terminal refuses its lines here, so the report can be read only from the log. The state
  // must therefore be 'b'.
  use_log(log, 'b');
  Status st;
  QXTOW('t', 0, 'x', "lost", st);
  EXPECT_EQ(st, "E-WRITE ERROR in QXTOW ");
  const std::string logged = contents(log, "log.txt");
  EXPECT_NE(logged.find("   **ERROR during write to unit *\n"), std::string::npos);
  EXPECT_NE(logged.find("      (IOSTAT value is         2016.)\n"), std::string::npos);
  EXPECT_NE(logged.find("   (E-WRITE ERROR in QXTOW)"), std::string::npos);
}

TEST_F(MessagesTest, WriterInternalErrors) {
  struct Case {
    char dest, form;
    const char* status;
  };
  for (const Case& c : {Case{'z', 'x', "E-Unexpected ACT"}, Case{'t', 'q', "E-Unexpected SPACE"}}) {
    Status st;
    clear_terminal();
    QXTOW(c.dest, 0, c.form, "abc", st);
    EXPECT_EQ(st, c.status);
    EXPECT_TRUE(banner_written());
    EXPECT_TRUE(has_line("   (ERROR RETURN FROM ROUTINE: QXTOW)"));
  }
  Status st;
  // One line of 4097 characters is an error for the line writer, and the report gives the length
  // as N1. A long text handed to QXTOL is cut instead.
  QXTOW('t', 0, 'x', std::string(4097, 'x'), st);
  EXPECT_EQ(st, "E-TempString is too short");
  EXPECT_TRUE(has_line("  N1=4097"));
}

TEST_F(MessagesTest, PlainWriter) {
  const int32_t log = open_text_unit("log.txt");
  use_log(log, 'b');
  QXTOWE('t', 0, 'x', "both   ");
  QXTOWE('u', 0, 'a', "   ");
  // Destination 'f' with unit 0 writes to the console and passes the log by, while 't' and 'u'
  // with unit 0 follow the output state. That is why the terminal gets four lines and the log
  // three. Blank and empty texts both go out as one blank.
  QXTOWE('f', 0, 'x', "console only");
  QXTOWE('t', 0, 'a', "");
  EXPECT_EQ(terminal_lines(), (Lines{" both", " ", " console only", " "}));
  EXPECT_EQ(contents(log, "log.txt"), " both\n \n \n");
  // No width check and no filtering on a file unit.
  const int32_t unit = open_text_unit("raw.txt");
  set_width(unit, "w2");
  QXTOWE('f', unit, 'a', "a\tlonger line");
  QXTOWE('u', unit, 'x', "x");
  EXPECT_EQ(contents(unit, "raw.txt"), "a\tlonger line\n x\n");
}

TEST_F(MessagesTest, UnitAndIostatDescriptions) {
  const int32_t unit = open_text_unit("named.txt", "BCVUN");
  QXTUN(unit);
  // The description is shown six characters wide, so the five-letter one has a blank before the
  // bracket.
  EXPECT_EQ(terminal_lines(), (Lines{"   [Unit is BCVUN ]",
                                     "   File is: " + (temp_dir() / "named.txt").string(), "  "}));
  clear_terminal();
  QXTUN(0);   // the console: no description, no file
  QXTUN(400);
  EXPECT_TRUE(terminal_lines().empty());
  QXTIOS(ENOENT);
  EXPECT_EQ(terminal_lines(),
            (Lines{"  ", " %% Tarnu error message is:", " No such file or directory", "  "}));
  clear_terminal();
  // Neither number has a message, so not even the blank lines around one are written.
  QXTIOS(0);
  QXTIOS(141);
  EXPECT_TRUE(terminal_lines().empty());
  QXTIOS(io::kLengthMismatch);
  EXPECT_EQ(terminal_lines().size(), 4u);
}

TEST_F(MessagesTest, NoFileConnected) {
  std::string desc = "SOLUN";
  int32_t unit = 0;
  Status st;
  QXUNI2("new", unit, desc, st);
  // Starts as true so that the check for false proves the call has set it.
  bool connected = true;
  // Outside a fatal situation: an internal error unless the kind is "fatal".
  QXFLATUN(unit, true, "internal", connected, st);
  EXPECT_FALSE(connected);
  EXPECT_EQ(st, "E-No file connected to unit");
  EXPECT_EQ(lines_before_banner(),
            (Lines{"  ", "  [ %% There is no file connected to unit     51]", "   [Unit is SOLUN ]"}));
  EXPECT_TRUE(banner_written());
  EXPECT_EQ(terminal_lines().back(), "   (E-No file connected to unit)");
  for (const char* kind : {"fatal", "fatal-path"}) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    Status st2;
    // No unit 60 was taken from the table, so there is no description to show. Both kinds set the
    // status without the internal error banner.
    QXFLATUN(60, true, kind, connected, st2);
    EXPECT_EQ(st2, "E-No file connected to unit");
    EXPECT_FALSE(banner_written()) << kind;
  }
  // Already failing, or stopping: a note only, the status untouched.
  clear_terminal();
  Status failing("E-Before");
  QXFLATUN(60, true, "internal", connected, failing);
  EXPECT_EQ(failing, "E-Before");
  EXPECT_EQ(terminal_lines(), Lines{"  [QXFLATUN. %% There is no file connected to unit     60]"});
  clear_terminal();
  // From here on the run counts as stopping, so a missing file gives just the one note, even with
  // a blank status and the kind "internal".
  QXSSTP(true);
  Status quiet;
  QXFLATUN(60, true, "internal", connected, quiet);
  EXPECT_TRUE(quiet.blank());
  EXPECT_EQ(terminal_lines().size(), 1u);
  // Without the report: nothing written.
  clear_terminal();
  QXFLATUN(60, false, "internal", connected, quiet);
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_TRUE(quiet.blank());
  // Unit 0 counts as connected. The call before left the flag false, so this one must have set it.
  QXFLATUN(0, true, "internal", connected, quiet);
  EXPECT_TRUE(connected);
}

TEST_F(MessagesTest, NoFileOnAUnitForAFileMessage) {
  int32_t unit = 0;
  Status st;
  // Only the number is reserved and nothing is opened on it, so the line writer finds no file and
  // the error passes up through QXTOG.
  QXUNIT("new", unit, st);
  QXTOG('f', unit, "text", R"(\x)", R"(\x)", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_EQ(st, "E-No file connected to unit");
  const Lines& l = terminal_lines();
  EXPECT_EQ(l[l.size() - 2], "   (ERROR RETURN FROM ROUTINE: QXTOW)");
  EXPECT_EQ(l.back(), "   (ERROR RETURN FROM ROUTINE: QXTOG)");
}

// ---- Helpers -------------------------------------------------------------

TEST_F(MessagesTest, ControlCharacterFilter) {
  // The literals are split because a hex escape takes in each hex digit that follows, and the
  // letter c is one. The string has seven characters, with the control characters at 2, 4 and 6.
  const std::string text = std::string("a\tb\x01") + "c\x7f" + "\xe9";
  std::string out(10, '#');
  bool found = false;
  int32_t first = 0, count = 0;
  Status st;
  // The tab is listed as one to turn into a blank and \x01 as one to keep. Only \x7f is left to
  // become '?', so the count is 1 and the first position, counted from 1, is 6. The byte \xe9 is
  // no control character. The seven characters are padded to the ten of the output, which removes
  // every '#'.
  QXRMCC2(text, "\t", "\x01", '?', true, out, found, first, count, st);
  EXPECT_EQ(out, std::string("a b\x01") + "c?" + "\xe9" + "   ");
  EXPECT_TRUE(found);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(count, 1);
  std::string untouched = "keep";
  // With the flag false the text is only examined: the output stays as it was, and the position
  // and the count are still given.
  QXRMCC2("\x02\x03", "", "", '?', false, untouched, found, first, count, st);
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, 2);
  QXRMCC2("plain", "", "", '?', false, untouched, found, first, count, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(st.blank());
  std::string blanked(4, ' ');
  // QXRMCC takes no replacement character and puts a blank for both the tab and \x1b.
  QXRMCC("x\ty\x1b", "", "", blanked, found, first, st);
  EXPECT_EQ(blanked, "x y ");
  EXPECT_EQ(first, 2);
  // Three characters do not fit in an output of two. The output's length is fixed by the caller
  // and is not extended.
  std::string shorter(2, ' ');
  QXRMCC2("abc", "", "", '?', true, shorter, found, first, count, st);
  EXPECT_EQ(st, "E-OUTSTR not long enough");
  EXPECT_TRUE(banner_written());
}

TEST_F(MessagesTest, IntegerLists) {
  struct Case {
    std::string text;
    int32_t max;
    std::vector<int32_t> values;
    bool all_read;
    const char* status;
  };
  // A malformed list is no error: the values before the bad place are kept and all_read is false.
  // Trailing blanks are ignored, but a blank inside the list stops the reading. Too many values is
  // an error that still leaves the first three. The list with 126 nines is 128 characters once its
  // blanks are cut and is accepted as text, though the number is too big, while 129 characters are
  // refused.
  const Case cases[] = {
      {"1,2,3", 5, {1, 2, 3}, true, ""},
      {"7      ", 5, {7}, true, ""},
      {",1", 5, {}, false, ""},
      {"1,x", 5, {1}, false, ""},
      {"1,", 5, {1}, false, ""},
      {"1,,2", 5, {1}, false, ""},
      {"1, 2", 5, {1}, false, ""},
      {"2147483648", 5, {}, false, ""},
      {"1,2,3,4", 3, {1, 2, 3}, false, "E-MaxNumValues is not large enough"},
      {"1," + std::string(126, '9') + "   ", 70, {1}, false, ""},
      {std::string(129, '1'), 5, {}, false, "E-TempString is not long enough"},
  };
  for (const Case& c : cases) {
    reset_context();
    qxrcon(run_control::output_state) = 'n';
    clear_terminal();
    // The count starts at -1 and the flag at true, so a call that left either one alone would be
    // noticed.
    std::vector<int32_t> values(8, -9);
    int32_t count = -1;
    bool all_read = true;
    Status st;
    QXPLI(c.text, c.max, count, values, all_read, st);
    EXPECT_EQ(st, c.status) << c.text;
    EXPECT_EQ(count, static_cast<int32_t>(c.values.size())) << c.text;
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.begin() + count), c.values) << c.text;
    EXPECT_EQ(all_read, c.all_read) << c.text;
    EXPECT_EQ(banner_written(), *c.status != '\0') << c.text;
  }
}

TEST_F(MessagesTest, TextArrayLines) {
  TextArray names(3, 4);
  names.assign(0, "ab");
  names.assign(2, " c");
  Status st;
  // QXTOAC counts elements from 1, while assign counts from 0. The second element was never
  // assigned and comes out as a blank line.
  QXTOAC('t', 0, 3, names, 1, 3, st);
  // A count of 0 writes nothing and is no error, even with a valid first element.
  QXTOAC('t', 0, 3, names, 2, 0, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(terminal_lines(), (Lines{" ab", "  ", "  c"}));
  struct Case {
    int32_t first, count;
    const char* status;
  };
  // The array has three elements. A negative count, a first element below 1 and a range past the
  // end each have their own position number; the last case asks for elements 3 and 4.
  for (const Case& c : {Case{1, -1, "E--TYPE: 1  POSITION: 110"},
                        Case{0, 1, "E--TYPE: 1  POSITION: 120"},
                        Case{3, 2, "E--TYPE: 1  POSITION: 130"}}) {
    Status bad;
    clear_terminal();
    QXTOAC('t', 0, 3, names, c.first, c.count, bad);
    EXPECT_EQ(bad, c.status);
    EXPECT_EQ(terminal_lines().back(), "   (ERROR RETURN FROM ROUTINE: QXTOAC)");
  }
  // The array writer of reals goes through the text-form writer of data
  // files: 5 values a line.
  Status later;
  clear_terminal();
  // Each value takes 16 columns, so five fill a line of 80 and the other two go on a second line.
  const float values[7] = {1.0f, 2.0f, -0.5f, 3.0f, 4.0f, 5.0f, 6.0f};
  QXTOAR('t', 0, 7, values, later);
  EXPECT_TRUE(later.blank());
  EXPECT_EQ(terminal_lines(),
            (Lines{"  1.00000000E+00  2.00000000E+00 -5.00000000E-01  3.00000000E+00  "
                   "4.00000000E+00",
                   "  5.00000000E+00  6.00000000E+00"}));
}

}  // namespace
}  // namespace morvick
