// The Command-file reader: what it stores, what it echoes and reports, and
// how it fails.  Every case writes a small Command file and reads it
// through both passes, the store sized by the first.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmdfile/command_file.h"
#include "cmdfile/statement_prototypes.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/support/command_file_support.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick::test {
namespace {

const std::string M(1, '\x01');  // the marker between lines of a verbal statement

// The statement error lines of the filling pass (" %% ..." lines).
std::vector<std::string> error_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // A line counts only if it starts with exactly two blanks and then "%% ". Dropping those two
  // blanks turns "  %% Unknown keyword 'bogus'" into "%% Unknown keyword 'bogus'", the form the
  // expected lists use. Echoed lines and the closing lines lack the prefix and are left out.
  for (const std::string& l : trimmed(lines))
    if (l.rfind("  %% ", 0) == 0) out.push_back(l.substr(2));
  return out;
}

// Tells a fault of the program from a fault in the user's file: the cases with a bad Command file
// expect false here even though the status is an error.
bool internal_error() { return qxbas1().internal_error != 0; }

}  // namespace

// ---- What is stored -------------------------------------------------------

TEST_F(CommandFileTest, StatementsAreStoredInCanonicalForm) {
  // Each case gives the lines of the file and the text the store must hold afterwards. The
  // canonical form has full keywords and one blank between words, also before the ";", so
  // "CPU=yes;NRP = y ;" becomes "CPU = yes ;" and "NRP = yes ;". Quotes stay around a quoted name,
  // and "!!" is stored as a single "!".
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> stored;
  } cases[] = {
      {"two statements on one line", {"CPU=yes;NRP = y ;"}, {"CPU = yes ;", "NRP = yes ;"}},
      {"abbreviations expand", {"eq f = x ;"}, {"equations file = x ;"}},
      {"comments between words over three lines",
       {"equations   ! the file", "  file =   ! of equations", "  x.eq4 ; ! done"},
       {"equations file = x.eq4 ;"}},
      {"quoted name keeps blanks and quotes",
       {"file input = \"my data;=.har\" ;"},
       {"file input = \"my data;=.har\" ;"}},
      {"doubled mark", {"model = x!!y ;"}, {"model = x!y ;"}},
      {"tab is a blank", {"CPU\t=\tyes\t;"}, {"CPU = yes ;"}},
      {"switch value abbreviated", {"NSC = y ;"}, {"NSC = yes ;"}},
      {"choice letters", {"WriteHAV2 = i ;", "WriteHAV2 = a ;", "writehav2=N;"},
       {"WriteHAV2 = IfNeeded ;", "WriteHAV2 = Always ;", "WriteHAV2 = Never ;"}},
      {"x statements", {"xw (all,c,COM) v(c) ;"}, {"xwrite (all,c,COM) v(c) ;"}},
      {"rest and one-word places may take the ;", {"steps = ;", "model = ;"},
       {"steps = ;", "model = ;"}},
      {"Newton keyword typed short", {"newt sh = 1 ;"}, {"Newton shock = 1 ;"}},
      {"codes 128-255 are ordinary", {"file x = d\xe9\xff.har ;"}, {"file x = d\xe9\xff.har ;"}},
      {"quote inside a word begun otherwise", {"model = a\"b ;"}, {"model = a\"b ;"}},
      {"quoted word right after a word", {"file in=\"a b\";"}, {"file in = \"a b\" ;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases of the loop run in one fixture object, so restart() has to come before each read;
    // otherwise the exact comparisons below would be open to whatever the case before left behind.
    restart();
    const Status st = read_lines(c.lines);
    // A failed read ends the whole test here, since the comparisons that follow mean nothing
    // without a filled store.
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(statements(), c.stored);
    // The count comes from the sizing pass and the stored list from the filling pass. They must
    // agree exactly, because the first decides how much room the second gets.
    EXPECT_EQ(sized_statements, static_cast<int64_t>(c.stored.size()));
    // Statements follow one another from position 1 with nothing between.
    int64_t next = 1;
    for (int64_t k = 1; k <= store().NCM; ++k) {
      // Positions count from 1 and both ends are inclusive, while the vectors count from 0, hence
      // k - 1. For "CPU = yes ;" and "NRP = yes ;", each 11 characters long, the first runs from 1
      // to 11 and the second has to start at 12 and end at 22.
      EXPECT_EQ(store().CMST[static_cast<std::size_t>(k - 1)], next);
      next = store().CMEN[static_cast<std::size_t>(k - 1)] + 1;
    }
    // After the loop next stands one past the last stored character, so next - 1 is the total
    // length, 22 in the example above. With no gaps allowed, the sizing pass must have counted
    // exactly that many.
    EXPECT_EQ(next - 1, sized_characters);
  }
}

TEST_F(CommandFileTest, EmptyAndCommentOnlyFiles) {
  // A file without a statement is valid input: the status stays blank and the counts of both
  // passes are zero. The second text mixes comments with empty and blank lines, and its last
  // comment is indented.
  for (const std::string& bytes : {std::string(), std::string("! only a comment\n\n   \n   ! indented!\n")}) {
    restart();
    const Status st = read(bytes);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(sized_statements, 0);
    EXPECT_EQ(sized_characters, 0);
    EXPECT_EQ(store().NCM, 0);
    EXPECT_TRUE(error_lines(terminal_lines()).empty());
  }
}

TEST_F(CommandFileTest, EchoAndClosingLines) {
  const Status st = read_lines({"CPU = yes ;   ", "! a comment", "", "model = m ;"});
  ASSERT_TRUE(st.blank()) << st;
  // Both passes go over the same lines, so the sizing pass must stay silent or the user would see
  // the echo twice.
  EXPECT_TRUE(sizing_lines.empty());
  // The echo shows every line of the file, comments and empty lines included, each moved right by
  // one blank. The heading comes before the first line and the closing message after the last.
  EXPECT_EQ(trimmed(terminal_lines()),
            (std::vector<std::string>{"", "  --> Reading the Command file.", "", " CPU = yes ;",
                                      " ! a comment", "", " model = m ;", "",
                                      "  (Finished reading the command file.)"}));
  // The file is closed: the unit has no file any more.
  EXPECT_FALSE(io::connected(unit));
}

TEST_F(CommandFileTest, VerbalStatements) {
  // 48 + 1 + 51 makes 100 characters without a blank. The single "b" is character 49, so a break
  // after the 49th leaves "b" at the end of the first part and only "c" in the second; a break one
  // place off would show at once.
  const std::string hundred = std::string(48, 'a') + "b" + std::string(51, 'c');
  // A break at a blank replaces that blank by the marker, while a break inside a solid run inserts
  // the marker. So the line of 60 + 1 + 30 characters keeps its length, and the line with the 100
  // solid characters grows by one.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string stored;
  } cases[] = {
      {"lines joined by markers; blank and comment lines vanish",
       {"verbal description =", "First line", "", "   ! nothing", "Second line ;"},
       "verbal description =First line" + M + "Second line ;"},
      {"quotes, = and ; inside a description line are text",
       {"verb desc =", "  a \"b ; c = d", "end ;"},
       "verbal description =  a \"b ; c = d" + M + "end ;"},
      {"no blank among characters 50 to 79: the marker follows the 49th",
       {"verbal description =", hundred + " ;"},
       "verbal description =" + hundred.substr(0, 49) + M + hundred.substr(49) + " ;"},
      {"a long line breaks at the blank nearest character 79",
       {"verbal description =", std::string(60, 'x') + " " + std::string(30, 'y') + " ;"},
       "verbal description =" + std::string(60, 'x') + M + std::string(30, 'y') + " ;"},
      {"words after = on the first line are kept apart from the next line",
       {"verbal description = First words", "Second line ;"},
       "verbal description = First words" + M + "Second line ;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Status st = read_lines(c.lines);
    ASSERT_TRUE(st.blank()) << st;
    // Guards the index 0 below, and shows that the lines of one description make one statement,
    // however many markers they hold.
    ASSERT_EQ(statements().size(), 1u);
    EXPECT_EQ(statements()[0], c.stored);
  }
  // The statement after a verbal one is read as usual.
  restart();
  // The "y" of the second line has to come out as "yes": once the ";" has closed the description,
  // text is again split into words and abbreviations expand.
  ASSERT_TRUE(read_lines({"verbal description = x ;", "CPU = y ;"}).blank());
  EXPECT_EQ(statements(), (std::vector<std::string>{"verbal description = x ;", "CPU = yes ;"}));
}

// A line is read to its end and kept to 512 characters (the rest is
// lost); the filling pass refuses more than 500 characters before the
// comment, after the echo.  A line that has not ended after 1 MiB is
// refused at once, in the sizing pass.
TEST_F(CommandFileTest, LineLengthsAndTheCommentRule) {
  // Names the pass that must refuse the line, if any. It decides below which captured output is
  // searched for the report and whether an echo is expected.
  enum class Refused { no, filling, sizing };
  struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> stored;  // when accepted
    Refused refused;
    std::string quoted;  // the end of the line the report quotes
  };
  const std::string mib_x(std::size_t{1} << 20, 'x');
  // 8 characters of "model = ", 490 letters and 2 for " ;" make exactly 500, the longest text
  // allowed. One more letter before the comment, as in the 501 case, is refused, and the last 41
  // characters quoted are then 38 letters and " ;m".
  const std::string line500 = "model = " + std::string(490, 'm') + " ;";
  const LineCase cases[] = {
      {"a comment from column 100 to 600",
       "model = m ;" + std::string(88, ' ') + "!" + std::string(500, 'c') + "\n", {"model = m ;"},
       Refused::no, ""},
      {"600 blanks after the text", "CPU = yes ;" + std::string(600, ' ') + "\n", {"CPU = yes ;"},
       Refused::no, ""},
      {"what lies beyond 512 characters is lost",
       "CPU = yes ;" + std::string(520, ' ') + "NRP = yes ;\n", {"CPU = yes ;"}, Refused::no, ""},
      {"500 characters before the comment", "CPU = yes ;\n" + line500 + "! comment\n",
       {"CPU = yes ;", "model = " + std::string(490, 'm') + " ;"}, Refused::no, ""},
      {"a comment from column 501", "model = m ;" + std::string(489, ' ') + "! " + std::string(2000, 'c') + "\n",
       {"model = m ;"}, Refused::no, ""},
      {"a comment line of exactly 1 MiB", "!" + mib_x.substr(1) + "\nCPU = yes ;\n",
       {"CPU = yes ;"}, Refused::no, ""},
      {"501 characters before the comment", "CPU = yes ;\n" + line500 + "m! comment\n", {},
       Refused::filling, std::string(38, 'm') + " ;m"},
      // The quoted end is blank: one blank shows it.
      {"the blanks before a comment count", "model = m ;" + std::string(490, ' ') + "! c\n", {},
       Refused::filling, " "},
      {"a comment without end", "CPU = yes ;\n!" + mib_x + mib_x, {}, Refused::sizing,
       std::string(41, 'x')},
      {"a statement without end", "model = " + mib_x + mib_x, {}, Refused::sizing,
       std::string(41, 'x')},
  };
  // The part of the report that is the same for every refusal; the line with the quoted end
  // differs by case and is added in the loop.
  const std::vector<std::string> report_head = {
      "  %% This line of the Command file is too long.",
      "   At most 500 characters are allowed in each line.", "  The line in question ends with"};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Status st = read(c.bytes);
    if (c.refused == Refused::no) {
      ASSERT_TRUE(st.blank()) << st;
      EXPECT_EQ(statements(), c.stored);
      // Accepted cases are done here; everything below is about the refusal and its report.
      continue;
    }
    EXPECT_EQ(st, "E-Line too long");
    EXPECT_FALSE(internal_error());
    std::vector<std::string> report = report_head;
    report.push_back("   '" + c.quoted + "'.");
    // The report appears in the output of the pass that refused the line, so the search has to
    // look at that pass alone.
    const std::vector<std::string>& out =
        c.refused == Refused::sizing ? sizing_lines : terminal_lines();
    EXPECT_TRUE(has_block(out, report)) << (c.refused == Refused::sizing ? "sizing" : "filling");
    // Unlike a statement error, a line that is too long ends the read, so the closing message must
    // not appear.
    EXPECT_FALSE(has_line(terminal_lines(), "  (Finished reading the command file.)"));
    if (c.refused == Refused::sizing) {
      // Nothing of the line is echoed: the filling pass never ran.
      EXPECT_TRUE(terminal_lines().empty());
      continue;
    }
    // The sizing pass went through; the line was echoed before the report.
    EXPECT_GT(sized_statements, 0);
    const std::vector<std::string> lines = trimmed(terminal_lines());
    // Finds the echo of the offending line by its start, as its full length does not matter here.
    // If there is no echo, find_if returns end(), which cannot lie before the report, and the
    // comparison below fails.
    const auto echo = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(" model = m", 0) == 0;
    });
    const auto at = std::find(lines.begin(), lines.end(), report_head[0]);
    EXPECT_LT(echo, at);
  }
}

// ---- Statement errors -----------------------------------------------------

TEST_F(CommandFileTest, StatementErrorsAreReportedOneByOne) {
  // After a bad word the reader passes over everything up to the next ";". If the bad word is
  // itself a ";", the search starts behind it and takes in the whole next statement: in "; bogus1
  // ; bogus2 ;" the word bogus1 goes unreported and bogus2 is the next to be checked. Quote
  // positions count from 1 within the line, so in "bogus \"a" the quote is at 7.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> reports;
  } cases[] = {
      {"ambiguous first word", {"e f = x ;"}, {"%% Ambiguous keyword 'e'"}},
      {"t fits three prototypes", {"t = 1 ;"}, {"%% Ambiguous keyword 't'"}},
      {"x fits eight prototypes", {"x = 1 ;"}, {"%% Ambiguous keyword 'x'"}},
      {"initiali fits both words of one prototype", {"initiali coefficients = 1 ;"},
       {"%% Unknown keyword 'initiali'"}},
      {"unknown word", {"bogus = 1 ;", "CPU = yes ;"}, {"%% Unknown keyword 'bogus'"}},
      {"surplus letter", {"NSC = ye s ;"}, {"%% Unexpected input 's'"}},
      {"s fits two alternatives of one Newton word", {"newt s = 1 ;"},
       {"%% Unexpected input 's'"}},
      {"path needs debug option 130", {"method = path ;"}, {"%% Unexpected input 'path'"}},
      {"a statement that stops early", {"CPU = ;"}, {"%% Unexpected input ';'"}},
      {"a surplus word", {"file in=\"a b\"c;"}, {"%% Unexpected input 'c'"}},
      {"a stray ; skips the next statement unchecked", {"; bogus1 ; bogus2 ;"},
       {"%% Unknown keyword ';'", "%% Unknown keyword 'bogus2'"}},
      {"an error on ; skips the next statement", {"CPU = ; NSC = maybe ; bogus ;"},
       {"%% Unexpected input ';'", "%% Unknown keyword 'bogus'"}},
      {"unfinished last statement", {"CPU = yes ;", "model = x"},
       {"%% Last command not complete 'x'"}},
      {"the word quoted is the last found, even above blank and comment lines",
       {"model = \"my x\"", "", "! nothing more"},
       {"%% Last command not complete '\"my x\"'"}},
      {"a comment takes the rest of the line", {"model = x ! y ;"},
       {"%% Last command not complete 'x'"}},
      {"end of file while passing over a bad statement adds nothing", {"bogus = 1"},
       {"%% Unknown keyword 'bogus'"}},
      // A double quote with no closing quote on its line: the word reader's
      // report (once: the sizing pass is silent), the statement passed
      // over up to its ";", whatever line that is on, and reading goes on.
      {"a name whose closing quote is on the next line",
       {"file AGGDATA = \"new", "line.har\" ;"},
       {"%% No matching quote for quote in position 16."}},
      {"an unclosed quote hides the ; after it on its line",
       {"file input = \"abc ; model = m ;", "\"abc.har\" ;", "bogus ;"},
       {"%% No matching quote for quote in position 14.", "%% Unknown keyword 'bogus'"}},
      {"an unclosed quote as the first word", {"\"CPU = yes ;", "; CPU = yes ;"},
       {"%% No matching quote for quote in position 1."}},
      {"an unclosed quote while passing over a bad statement",
       {"bogus \"a", "\" ;", "CPU = yes ;"},
       {"%% Unknown keyword 'bogus'", "%% No matching quote for quote in position 7.",
        "%% No matching quote for quote in position 1."}},
      {"on the first line of a description, whose words are split",
       {"verbal description = a \"b", "c ;"},
       {"%% No matching quote for quote in position 24."}},
      {"one report per bad word, reading goes on",
       {"bogus ;", "CPU = perhaps ;", "model = m ;", "e ;"},
       {"%% Unknown keyword 'bogus'", "%% Unexpected input 'perhaps'",
        "%% Ambiguous keyword 'e'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Status st = read_lines(c.lines);
    // All statement errors share this one status, which is given after the whole file has been
    // read; the closing message checked below shows that the read went on to the end.
    EXPECT_EQ(st, "E-Error in command file input");
    EXPECT_TRUE(sizing_lines.empty());
    // The lists are compared whole, so a report too many, one missing or a changed order fails the
    // case as much as a wrong text does.
    EXPECT_EQ(error_lines(terminal_lines()), c.reports);
    EXPECT_TRUE(has_line(terminal_lines(), "  There is at least one error in your Command file."));
    EXPECT_TRUE(has_line(terminal_lines(), "  (Finished reading the command file.)"));
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(CommandFileTest, MethodPathWithDebugOption130) {
  // The option has to be set before the read. Without it "method = path ;" is refused, as the
  // table of statement errors shows; with it even the short "p" is accepted and expands.
  debg(130) = 1;
  ASSERT_TRUE(read_lines({"method = p ;"}).blank());
  EXPECT_EQ(statements(), (std::vector<std::string>{"method = path ;"}));
}

TEST_F(CommandFileTest, ErrorSummaryNamesTheLog) {
  Status st;
  int32_t log_unit = 0;
  std::string desc = "LOGUN ";
  // The order matters: a unit number is obtained first, the file is opened on it, and only then is
  // the unit made the log. All of this has to be in place before the read, whose summary refers to
  // the log.
  QXUNI2("new", log_unit, desc, st);
  bool opened = false;
  OPFLPN(log_unit, (temp_dir() / "r.log").string(), "new", "formatted", opened, st);
  ASSERT_TRUE(opened);
  QXSLOG(true, log_unit, 'b', st);
  ASSERT_TRUE(st.blank()) << st;
  st = read_lines({"bogus ;"});
  EXPECT_EQ(st, "E-Error in command file input");
  const std::vector<std::string> out = trimmed(terminal_lines());
  const auto at = std::find(out.begin(), out.end(), "  There is at least one error in your Command file.");
  ASSERT_NE(at, out.end());
  std::string name;
  ASSERT_TRUE(io::full_name(log_unit, name));
  // The sentence about the log may run over more than one output line, so the two lines after the
  // summary are joined before the search.
  const std::string joined = *(at + 1) + (at + 2 < out.end() ? *(at + 2) : "");
  EXPECT_NE(joined.find("(To see the error(s), look at the LOG file"), std::string::npos);
  EXPECT_TRUE(has_line(out, " (Search for %% in this LOG file.)"));
}

// ---- Failures that end the read -------------------------------------------

TEST_F(CommandFileTest, ControlCharacters) {
  const struct {
    const char* name;
    std::string bytes;
    bool sizing_fails;
    std::vector<std::string> report;
  } cases[] = {
      {"code 7", "CPU = yes ;\nmodel\x07 = m ;\n", true,
       {"  %% Found a Control Character in the Command file",
        "    at character position 6 of line number 2.",
        "    Please remove this character and try again.", "    [The offending character has ICHAR value 7.]"}},
      {"a CR inside a line", "CPU\r= yes ;\n", true,
       {"  %% Found a Control Character in the Command file",
        "    at character position 4 of line number 1.",
        "    Please remove this character and try again.", "    [The offending character has ICHAR value 13.]"}},
      {"a final CR without LF", "CPU = yes ;\r", true,
       {"  %% Found a Control Character in the Command file",
        "    at character position 12 of line number 1.",
        "    Please remove this character and try again.", "    [The offending character has ICHAR value 13.]"}},
      {"Control-Z before the end of its line", "CPU\x1a = yes ;\n", true,
       {"  %% Found a Control-Z character in the Command file",
        "    at character position 4 of line number 1.",
        "    Please remove this character and try again.",
        " [Having such a character before the end of the file will",
        "   confuse some compilers and editors.]"}},
      {"a line after a Control-Z", "CPU = yes ;\n\x1a\n \t\nmodel = m ;\n", true,
       {"  %% Found a Control-Z character in the Command file",
        "    at character position 1 of line number 2.",
        "    Please remove this character and try again.",
        " [Having such a character before the end of the file will",
        "   confuse some compilers and editors.]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const Status st = read(c.bytes);
    EXPECT_EQ(st, "E-Control character in Command file");
    EXPECT_EQ(sized_statements >= 0, true);
    // Either pass reports it: here the sizing pass, which ends the read.
    const std::vector<std::string> out = nonblank(sizing_lines);
    // Makes sure there are enough lines for the range taken below, which would otherwise reach
    // past the end of the output.
    ASSERT_GE(out.size(), c.report.size());
    // Only the start of the output is compared, blank lines left out, because the lines that trace
    // the error return follow the report.
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.report.size())),
              c.report);
    EXPECT_TRUE(has_line(sizing_lines, "   (ERROR RETURN FROM ROUTINE: KVRCMF)"));
    EXPECT_FALSE(internal_error());
  }
}

TEST_F(CommandFileTest, ControlZAtTheEnd) {
  // The counterpart of the refused cases: with only line ends, blanks or tabs after it, the
  // Control-Z is accepted and leaves no trace in the store.
  ASSERT_TRUE(read("CPU = yes ;\n\x1a\n").blank());
  EXPECT_EQ(statements(), (std::vector<std::string>{"CPU = yes ;"}));
  restart();
  // The last non-blank character of a statement line; blank lines after it.
  ASSERT_TRUE(read("CPU = yes ;\x1a  \t\n\n \t \n").blank());
  EXPECT_EQ(statements(), (std::vector<std::string>{"CPU = yes ;"}));
}

TEST_F(CommandFileTest, ReadErrorOnTheUnit) {
  Status st;
  std::string desc = "CMDFUN";
  QXUNI2("new", unit, desc, st);
  const std::filesystem::path path = temp_dir() / "bin.cmf";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the file is opened below.
  std::ofstream(path) << "CPU = yes ;\n";
  bool opened = false;
  // Opening a text file as unformatted is how the error is provoked: the open itself succeeds, and
  // the first attempt to read a line from the unit then fails.
  OPFLPN(unit, path.string(), "old", "unformatted", opened, st);
  ASSERT_TRUE(opened);
  // A store of one statement and one character is enough here, since only the sizing pass runs and
  // it counts without storing.
  QXCM_QXALCM('p', 1, 1, st);
  // Drops what the set-up may have written, so that the report of the read error is the first
  // output checked below.
  clear_terminal();
  KVRCMF(unit, store(), 1, ctx().part<KVDEBG>().DEBG, st);
  EXPECT_EQ(st, "E--READ ERROR");
  const std::vector<std::string> out = nonblank(terminal_lines());
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "   **STOP since error during read from unit number " + std::to_string(unit) + ".");
  EXPECT_EQ(out[1], "      (IOSTAT value is 2006.)");
  EXPECT_FALSE(internal_error());
}

// ---- Both passes see one text ---------------------------------------------

TEST_F(CommandFileTest, CrLfFileGivesTheStoreAndOutputOfItsLfTwin) {
  // The lines cover a comment, a description, an empty line, an unknown keyword and a quoted name
  // with a blank. Because of "bogus ;" both reads end with an error status, so the error reports
  // are compared as well as the store.
  const std::vector<std::string> lines = {
      "CPU = yes ;  ! comment", "verbal description =", "A line", "end ;", "", "bogus ;",
      "file in = \"a b.har\" ;"};
  std::string lf;
  std::string crlf;
  for (const std::string& l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  const Status st_lf = read(lf);
  // This and the two vectors after it are copies, taken before the second read overwrites the
  // captured output and the store.
  const std::vector<std::string> out_lf = terminal_lines();
  const std::vector<char> chars_lf = store().CMCH;
  const std::vector<int64_t> starts_lf = store().CMST;
  restart();
  const Status st_crlf = read(crlf);
  EXPECT_EQ(st_lf, st_crlf);
  EXPECT_EQ(terminal_lines(), out_lf);
  EXPECT_EQ(store().CMCH, chars_lf);
  EXPECT_EQ(store().CMST, starts_lf);
}

TEST_F(CommandFileTest, TheFillingPassReadsWhatTheSizingPassRead) {
  const std::filesystem::path path = temp_dir() / "changing.cmf";
  std::ofstream(path) << "CPU = yes ;\n";
  Status st;
  std::string desc = "CMDFUN";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  OPFLPN(unit, path.string(), "old", "formatted", opened, st);
  ASSERT_TRUE(opened);
  QXCM_QXALCM('p', 1, 1, st);
  // The argument 1 asks for the sizing pass and the 0 further down for the filling pass. Here the
  // passes are called one by one, not through read(), so that the file can be changed between
  // them.
  KVRCMF(unit, store(), 1, ctx().part<KVDEBG>().DEBG, st);
  ASSERT_TRUE(st.blank()) << st;
  // The file grows between the passes: the store still fits.
  std::ofstream(path, std::ios::app) << "model = a-much-longer-name ;\n";
  // Sized from what the first pass counted, one statement and its 11 characters, so there would be
  // no room for the longer statement that has been added.
  QXCM_QXALCM('d', store().NCM, store().characters_needed, st);
  KVRCMF(unit, store(), 0, ctx().part<KVDEBG>().DEBG, st);
  ASSERT_TRUE(st.blank()) << st;
  // The added statement must be absent: the filling pass works on the text the sizing pass took
  // in, not on the file as it now stands.
  EXPECT_EQ(statements(), (std::vector<std::string>{"CPU = yes ;"}));
}

TEST_F(CommandFileTest, RoundTripOfTheStore) {
  // Takes the store back through the reader: canonical text, written out as a Command file, must
  // give the same canonical text again. The input mixes abbreviations, quoted names, doubled marks
  // and several statements on a line to make the first step a real change.
  const Status st = read_lines({
      "eq f = x.eq4 ; sol fil = \"out put.sl4\" ;", "CPU=y;nrp=n;", "shock v 2-3 = uniform 10 ;",
      "model = a!!b ;", "file input = \"x!!y.har\" ;", "xw (all,c,COM) v(c) ; xf=x; ",
      "range test upd val = warn ;", "complementarity redo_steps = 3 ;", "steps = 2 4 6 ;",
      "verbal description =", "skipped in the round trip ;"});
  ASSERT_TRUE(st.blank()) << st;
  std::vector<std::string> written;
  std::vector<std::string> expected;
  for (const std::string& s : statements()) {
    // A description is stored by lines rather than by words, so its stored form is not written
    // back as one line.
    if (s.rfind("verbal ", 0) == 0) continue;
    std::string line;
    // The store holds a single "!" where the file had "!!". Each one has to be doubled again,
    // "a!b" to "a!!b", or the reader would take the rest of the line for a comment and miss the
    // ";".
    for (char c : s) line += c == '!' ? std::string("!!") : std::string(1, c);
    written.push_back(line);
    expected.push_back(s);
  }
  // Twelve of the thirteen statements remain once the description is left out. Without this check,
  // a store that came out short would be compared only with itself.
  ASSERT_EQ(expected.size(), 12u);
  restart();
  ASSERT_TRUE(read_lines(written).blank());
  EXPECT_EQ(statements(), expected);
}

}  // namespace morvick::test

namespace morvick::test {

// ---- Internal inconsistencies ---------------------------------------------

TEST_F(CommandFileTest, FaultsOfTheCallerAreInternalErrors) {
  const std::filesystem::path path = temp_dir() / "f.cmf";
  // Three statements of 5, 11 and 11 characters, 27 in all. The two cases with a store that is too
  // small are set against these numbers.
  std::ofstream(path) << "a x ;\nCPU = yes ; model = m ;\n";
  // The lambda returns nothing because ASSERT_TRUE can only be used in a function returning void;
  // the status goes back through the parameter.
  const auto open_file = [&](Status& st) {
    std::string desc = "CMDFUN";
    unit = 0;
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, path.string(), "old", "formatted", opened, st);
    ASSERT_TRUE(opened);
  };
  // The first two cases have ample room and a malformed prototype table; the last two have a sound
  // table and a store that is too small. Two entries cannot take three statements, and 20
  // characters hold the first two (16) but not the third (27).
  const struct {
    const char* name;
    std::vector<std::string> table;
    int64_t statements;
    int64_t characters;
    const char* status;
  } cases[] = {
      {"a prototype without a first word", {"a * ;", "  "}, 5, 100,
       "E-first word of a prototype command not found"},
      {"a prototype without its ;", {"a *"}, 5, 100, "E-Word not found in prototype command"},
      {"too few statement entries", {"CPU = yes|no ;", "a * ;", "model = * ;"}, 2, 100,
       "E-Parameter value problem"},
      {"too few characters", {"CPU = yes|no ;", "a * ;", "model = * ;"}, 3, 20,
       "E-Parameter value problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    Status st;
    open_file(st);
    TextArray table(c.table.size(), 256);
    for (std::size_t k = 0; k < c.table.size(); ++k) table.assign(k, c.table[k]);
    // The store is sized by hand and CMRDF called directly with its own small table. The usual way
    // through both passes would size the store correctly, and the shortage could not arise.
    QXCM_QXALCM('p', c.statements, c.characters, st);
    bool all_correct = true;
    CMRDF(unit, static_cast<int32_t>(c.table.size()), table.view(), 0, store(), all_correct, st);
    EXPECT_EQ(st, c.status);
    // Here the flag must be set, in contrast to the tests with a bad Command file: a malformed
    // table or a short store is a mistake of the calling program, not of the user.
    EXPECT_TRUE(qxbas1().internal_error != 0);
  }
  // The last case of the table, the one short of characters, has just run, and its report must
  // name this parameter. Keep that case last if others are added.
  EXPECT_TRUE(has_line(terminal_lines(), "  (Parameter problem with 'MMCMCH'.)"));
}

}  // namespace morvick::test
