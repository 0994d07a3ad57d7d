// The how-much-data line: reading it (TXHMDF) with every fault it
// explains, writing it with its comment lines (TXPHMD), the order question
// (TXORTR) and the headings of matrices (TXSMHD).
#include "datafiles/how_much_data.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "tests/datafiles/text_files.h"

namespace morvick {
namespace {

using Lines = std::vector<std::string>;
using test::I7;
using test::split_lines;

// What TXHMDF returned.
struct Read {
  // The fields start with values that no good line gives, such as -1 and '?', so a test sees
  // whether TXHMDF set them. The text lengths are those the routine is called with everywhere
  // here: 3 for the order, 4 for the header, 70 for the long name and 12 for the coefficient.
  I7 sizes{};
  int32_t nsizes = -1;
  char type = '?';
  std::string order = std::string(3, '?');
  // The flags nothing and ok are independent: an empty file gives both as true, so a caller has to
  // look at nothing before it uses the sizes.
  bool nothing = false, ok = false, header_found = false, long_name_found = false;
  bool coefficient_found = false;
  std::string header = std::string(4, '?');
  std::string long_name = std::string(70, '?');
  std::string coefficient = std::string(12, '?');
  Status st;
  std::string next_line;  // the line that follows on the file
};

// Each call of read makes a fresh input file, runs TXHMDF once on it and gathers all the results,
// including the line on which the file was left.
class HowMuchData : public test::TextFileTest {
 protected:
  Read read(const std::string& file, bool type_test = false, char expected = 'r') {
    Read r;
    // The type goes both ways: with the type test on it brings in the expected type, otherwise it
    // only receives the one found.
    r.type = type_test ? expected : '?';
    const int32_t unit = text_in("in.txt", file);
    std::array<int32_t, 7> arg_sets{};
    TextArray arg_elements(7, 12);
    // Set checking is off and no sets are passed, so a coefficient's list in brackets is taken as
    // text without looking its names up.
    TXHMDF(unit, r.sizes, r.nsizes, type_test, r.type, r.order, r.nothing, r.ok, r.header_found,
           r.header, r.long_name_found, r.long_name, false, r.coefficient_found, 0, 0, {},
           r.coefficient, arg_sets, arg_elements, r.st);
    // Reading one more line shows where TXHMDF stopped. It has to happen before the close, and at
    // the end of the file next_line just stays empty.
    std::string next(80, ' ');
    std::size_t n = 0;
    if (io::read_line(unit, next, &n) == 0) r.next_line = next.substr(0, n);
    close(unit);
    return r;
  }
};

TEST_F(HowMuchData, LinesThatRead) {
  struct Case {
    std::string file;
    I7 sizes;
    int32_t nsizes;
    char type;
    const char* order;
  };
  // Sizes not given come back as 1 and are not counted in nsizes, the type defaults to real and
  // the order to "row". For strings the length becomes the second size: "4 strings length 12"
  // gives {4, 12} and 2 sizes. The byte-order mark is a separate literal because a hex escape
  // takes in every hex digit that follows, so a "2" written directly after \xBF would become part
  // of it.
  const Case cases[] = {
      {"2 3 real row_order ;\n", {2, 3, 1, 1, 1, 1, 1}, 2, 'r', "row"},
      {"5 ;\n", {5, 1, 1, 1, 1, 1, 1}, 1, 'r', "row"},
      {"4 strings length 12 ;\n", {4, 12, 1, 1, 1, 1, 1}, 2, 'c', "row"},
      {"4 STRING Length 12 col_order;\n", {4, 12, 1, 1, 1, 1, 1}, 2, 'c', "col"},
      {"3 4 REAL Spreadsheet ;\n", {3, 4, 1, 1, 1, 1, 1}, 2, 'r', "sso"},
      {"3,4,real,spreadsheet;\n", {3, 4, 1, 1, 1, 1, 1}, 2, 'r', "sso"},
      {"3 , 4 ,integer , col_order ;\n", {3, 4, 1, 1, 1, 1, 1}, 2, 'i', "col"},
      {"3 4 real\nrow_order ;\n", {3, 4, 1, 1, 1, 1, 1}, 2, 'r', "row"},
      {"! a comment line\n\n  7 6 5 4 3 2 1 ! comment\n real ;\n", {7, 6, 5, 4, 3, 2, 1}, 7, 'r',
       "row"},
      {"0 2 ;\n", {0, 2, 1, 1, 1, 1, 1}, 2, 'r', "row"},
      {"2 3 ;\r\n", {2, 3, 1, 1, 1, 1, 1}, 2, 'r', "row"},
      // A byte-order mark at the very start of the file is passed over.
      {"\xEF\xBB\xBF" "2 3 ;\n", {2, 3, 1, 1, 1, 1, 1}, 2, 'r', "row"},
      {"\xEF\xBB\xBF! a comment line\n2 3 ;\n", {2, 3, 1, 1, 1, 1, 1}, 2, 'r', "row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The added line stands for the array's values; finding it as next_line shows that the
    // information was read up to its own last line and no further.
    const Read r = read(c.file + "1 2 3\n");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.nothing);
    EXPECT_TRUE(r.st.blank()) << r.st;
    EXPECT_EQ(r.sizes, c.sizes);
    EXPECT_EQ(r.nsizes, c.nsizes);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.order, c.order);
    EXPECT_EQ(r.next_line, "1 2 3");
    EXPECT_FALSE(r.header_found);
    // An absent header gives blanks, not the '?' fill, so the caller's text is overwritten even
    // when nothing was found.
    EXPECT_EQ(r.header, "    ");
  }
  // The terminal is not cleared in the loop, so this covers all the cases: a good line is read
  // without a word.
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(HowMuchData, HeadersLongNamesAndCoefficients) {
  // Quoted texts keep blanks, commas and ";"; text after the ";" is never
  // read and the values start on the next line.
  const Read r = read(
      "2 header \"A;,B\" longname \"Flows; by COM, REG\" coefficient X (COM,REG) ; 8 9\n"
      "1 2\n");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.header_found);
  // The text has exactly 4 characters, the longest header accepted, and two of them would be
  // separators outside the quotes.
  EXPECT_EQ(r.header, "A;,B");
  EXPECT_TRUE(r.long_name_found);
  EXPECT_EQ(r.long_name, test::pad("Flows; by COM, REG", 70));
  EXPECT_TRUE(r.coefficient_found);
  // The blank before "(" does not become part of the name, and the set list is left out of it.
  EXPECT_EQ(r.coefficient, test::pad("X", 12));
  // The "8 9" behind the semicolon is dropped along with the rest of its line.
  EXPECT_EQ(r.next_line, "1 2");
  // The coefficient with its list is echoed to the terminal as typed; it is the one thing a good
  // line makes the routine say.
  EXPECT_EQ(test::nonblank(terminal_lines()), (Lines{"  Coefficient = X (COM,REG)."}));
  // A coefficient name ends at "(" and may hold a comma; words after it
  // are passed over.
  const Read s = read("3 coefficient A,B(COM) whatever ;\n");
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.coefficient, test::pad("A,B", 12));
}

TEST_F(HowMuchData, NothingLeftOnTheFile) {
  // No text at all, blank lines alone and comments alone all count as an empty file. This is not a
  // fault: the status stays blank and nothing is printed.
  for (const std::string file : {"", "\n\n", "! only a comment\n   \n"}) {
    const Read r = read(file);
    EXPECT_TRUE(r.nothing);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.st.blank());
  }
  EXPECT_TRUE(terminal_lines().empty());
}

// The faults, each explained with the format help and the line.
TEST_F(HowMuchData, FaultsAreExplained) {
  struct Case {
    std::string file;
    std::string fault;
  };
  // Several cases lie just past a limit: 8 sizes where 7 are allowed, 3 for integer data where 2
  // are, a 5-character header and a long name of 71. The number 2147483648 is one more than the
  // largest 32-bit integer, so it is taken for a word, as is "-2", since a sign is not part of a
  // size. The sentences are compared whole, so a change of wording in the routine must be made
  // here too.
  const Case cases[] = {
      {"2 re ;", "encoutered unexpected word 're'"},
      {"2 real 3 ;", "found an integer after one of order, type etc was specified"},
      {"2 header \"AB\" 3 ;", "found an integer after one of order, type etc was specified"},
      {"2 3 4 integer ;", "more than 2 sizes were specified for integer data"},
      {"1 2 3 4 5 6 7 8 ;", "found more than 7 sizes"},
      {"2 3 strings length 4 ;", "more than one size was given before the word 'strings'"},
      {"strings length 4 ;", "no sizes were specified"},
      {"4 strings 12 ;", "expecting 'length'"},
      {"4 strings length x ;", "expecting integer to indicate length of each string"},
      {"2 real strings length 4 ;", "Type already specified in character case"},
      {"real ;", "no sizes were specified"},
      {"2 real integer ;", "type was specified twice"},
      {"2 row_order col_order ;", "order found specified twice"},
      {"2 header \"ABCDE\" ;", "found header name with more than 4 characters"},
      {"2 header \"\" ;", "did not expect two adjacent \""},
      {"2 header ABCD ;", "was expecting \""},
      {"2 header \"ABCD ;", "was expecting closing \""},
      {"2 longname \"" + std::string(71, 'x') + "\" ;",
       "found a long name with more than 70 characters"},
      {"2 coefficient ;", "no coefficient name was specified"},
      {"2 3 2147483648 ;", "encoutered unexpected word '2147483648'"},
      {"-2 ;", "encoutered unexpected word '-2'"},
      // Elsewhere than at the start of the file a byte-order mark is text.
      {"2 \xEF\xBB\xBF" "3 ;", "encoutered unexpected word '\xEF\xBB\xBF" "3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clear_terminal();
    const Read r = read(c.file + "\n1 2\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.st.blank()) << r.st;  // recovery mode: passed over
    // After a fault the type and the order are filled with 'x', values that name no real type or
    // order, in place of whatever had been read up to then.
    EXPECT_EQ(r.type, 'x');
    EXPECT_EQ(r.order, "xxx");
    const Lines lines = test::trimmed(terminal_lines());
    // The explanation begins with this fixed line and the fault must come directly after it.
    // Searching for it keeps the test independent of what is printed before.
    const auto when = std::find(lines.begin(), lines.end(),
                                "   When reading \"amount of data\" information from a text file,");
    // This has to stop the test, because the next line reads through the iterator one step further
    // on.
    ASSERT_TRUE(when != lines.end() && when + 1 != lines.end());
    EXPECT_EQ(*(when + 1), "   " + c.fault + ".");
    EXPECT_EQ(lines.back(), "");
    // Only the long name case is this long: 12 characters before the name, 71 in it and 3 after it
    // make 86.
    if (c.file.size() > 70) continue;  // a longer line is shown over more
    // The file's line is shown last, with only a blank line behind it.
    EXPECT_EQ(lines[lines.size() - 2], " Line: " + c.file);
  }
}

TEST_F(HowMuchData, FormatHelpByType) {
  // (Terminal lines: one blank in front of each text.)
  const Lines real_help = {
      "  For real or integer data, the expected format is",
      "    <sizes>  <type>  <order>  <header>  <longname> ;",
      "   where <sizes> is a list of 1 to 7 positive integers,",
      "         <type> is either 'real' or 'integer', and",
      "         <order> is either 'row_order', 'col_order' or 'spreadsheet'."};
  const Lines string_help = {
      "  For character string data, the expected format is",
      "    <n1>  strings length <n2>  <header> <longname> ;",
      "        where <n1> and <n2> are positive integers specifying respectively",
      "      the number of strings and the length of each string."};
  const Lines common = {
      "   <header> and <longname> are optional.",
      "  They take the form HEADER \"....\" and LONGNAME \".....\" respectively.",
      "  In all cases a semicolon ';' is required at the end.",
      "  The documentation has syntax details and examples.",
      "   [See Chapter 38 of the QUORLAX Manual, \"Text data files and writes to the",
      "    terminal\".][TopicID:qxd4.6]"};
  // std::search wants the lines next to each other and in the same order, so a help text with a
  // line missing, added or moved does not count as contained.
  auto contains = [](const Lines& all, const Lines& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
  };
  // Expected integer data: the help for real or integer data only.
  read("2 2 2 integer ;\n", true, 'i');
  // Three sizes for integer data are a fault, which is what brings the help out. What read
  // returned is not needed, as the help goes to the terminal.
  Lines lines = test::trimmed(terminal_lines());
  EXPECT_TRUE(contains(lines, real_help));
  EXPECT_FALSE(contains(lines, string_help));
  EXPECT_TRUE(contains(lines, common));
  // Character data expected: its help only.
  clear_terminal();
  // The word 'length' is missing, so this is a fault in a string line, and the expected type 'c'
  // picks the help.
  read("2 strings 5 ;\n", true, 'c');
  lines = test::trimmed(terminal_lines());
  EXPECT_FALSE(contains(lines, real_help));
  EXPECT_TRUE(contains(lines, string_help));
  // Nothing known about the type: both.
  clear_terminal();
  // The type test is off and the fault comes before any type word, so there is nothing to choose a
  // help by.
  read("2 junk ;\n");
  lines = test::trimmed(terminal_lines());
  EXPECT_TRUE(contains(lines, real_help));
  EXPECT_TRUE(contains(lines, string_help));
}

TEST_F(HowMuchData, TypeExpectedAndFound) {
  // The type test compares; a difference is explained by the comparison
  // alone (no format help).
  Read r = read("2 3 real ;\n", true, 'i');
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.type, 'i');  // the expected type is never changed
  // The line itself is well formed, so only the mismatch is worth telling.
  EXPECT_TRUE(test::has_line(terminal_lines(), " Expected integer data but found real data on the file."));
  EXPECT_FALSE(test::has_line(terminal_lines(), " For real or integer data, the expected format is"));
  r = read("2 3 ;\n", true, 'i');  // no type given: real
  EXPECT_FALSE(r.ok);
  // The same line passes once real data is expected, so the refusal before it came from the
  // default type and not from the line.
  r = read("2 3 ;\n", true, 'r');
  EXPECT_TRUE(r.ok);
  r = read("4 strings length 2 ;\n", true, 'c');
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.type, 'c');
}

TEST_F(HowMuchData, EndOfFileAndLongLines) {
  Read r = read("2 real\n");
  EXPECT_FALSE(r.ok);
  // Some information had been read before the file ended without a semicolon, so this is a fault
  // and not an empty file.
  EXPECT_FALSE(r.nothing);
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "   End of file reached unexpectedly while reading data from a text file."));

  // Characters 501 to 512 not blank (in the usable part) refuse the line;
  // so does anything usable further on, however far.
  for (const std::string& line :
       {"2 ;" + std::string(497, ' ') + "x", "2 ;" + std::string(700, ' ') + "x",
        "2 3 " + std::string(600, ' ') + "!!"}) {
    // In the first line "2 ;" and 497 blanks fill exactly 500 characters, so the x is number 501,
    // the first one past the limit. In the third line "!!" counts as usable text, where a single
    // "!" would start a comment.
    clear_terminal();
    r = read(line + "\n1 2\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(test::has_line(terminal_lines(),
                               "  above line from the file has more than 500 characters."));
  }
  // A comment or blanks beyond them do not.
  for (const std::string& line : {"2 ;" + std::string(600, ' ') + "! a comment",
                                 "2 ; ! " + std::string(600, 'c'), "2 ;" + std::string(900, ' ')}) {
    r = read(line + "\n1 2\n");
    EXPECT_TRUE(r.ok);
    // The overlong line must be consumed to its end; if the part past the limit were left over, it
    // would be read here in place of the values.
    EXPECT_EQ(r.next_line, "1 2");
  }
}

TEST_F(HowMuchData, ControlCharactersOnlyWarn) {
  // The control character stands behind the semicolon, where text is otherwise passed over, yet it
  // is counted. The sizes are still accepted: ok is true and the status begins with W, not E.
  const Read r = read("2 3 ;\x01\n1 2\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(text(r.st), "W-Is this really a text file?");
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  ?? The \"how much data\" line contains 1 control characters."));
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  %%WARNING. Is this really a text file (or perhaps a binary file)?"));
  // The warning also goes into the count that QXWRN returns, so it is noticed even by a caller who
  // ignores the status.
  EXPECT_EQ(QXWRN("hm", 0), 1);
}

TEST_F(HowMuchData, NonRecoveryModeFails) {
  // With recovery off, the fault that only gave ok = false in the earlier test also becomes an
  // error status, which the caller has to act on.
  QXSREC(false);
  const Read r = read("2 re ;\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(text(r.st), "E-Unexpected input in non-recovery mode");
  EXPECT_FALSE(internal_error());  // a user's fault: the run ends with exit code 1
  EXPECT_EQ(terminal_lines().back(), "   (E-Unexpected input in non-recovery mode)");
  // The call is written out here because read opens a file of its own and could not pass unit 0.
  Status st;
  int32_t n = 0;
  I7 sizes{};
  char type = 'r';
  std::string order(3, ' '), header(4, ' '), long_name(70, ' '), coefficient(12, ' ');
  bool nothing = false, ok = false, hf = false, lf = false, cf = false;
  std::array<int32_t, 7> args{};
  TextArray elements(7, 12);
  TXHMDF(0, sizes, n, false, type, order, nothing, ok, hf, header, lf, long_name, false, cf, 0, 0,
         {}, coefficient, args, elements, st);
  EXPECT_EQ(text(st), "E-Unexpected ACTUN");
  // An unusable unit number is the calling program's mistake, so it is marked as internal, unlike
  // the bad line above.
  EXPECT_TRUE(internal_error());
}

TEST_F(HowMuchData, SetListsAreCheckedByTheArgumentParser) {
  // Set checking with no sets: the coefficient is forgotten.
  int32_t n = 0;
  I7 sizes{};
  char type = 'r';
  std::string order(3, ' '), header(4, ' '), long_name(70, ' '), coefficient(12, ' ');
  bool nothing = false, ok = false, hf = false, lf = false, cf = false;
  std::array<int32_t, 7> args{};
  TextArray elements(7, 12);
  int32_t unit = text_in("c.txt", "2 coefficient X (COM) ;\n");
  Status st;
  // Set checking is on while the counts of sets are both 0. The line is still accepted, but the
  // coefficient is reported as not found, so a caller must test that flag and not just ok.
  TXHMDF(unit, sizes, n, false, type, order, nothing, ok, hf, header, lf, long_name, true, cf, 0, 0,
         {}, coefficient, args, elements, st);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(cf);
  EXPECT_TRUE(test::has_line(terminal_lines(), "  No sets defined for coefficients."));
  close(unit);
  // With sets, the list goes to the argument parser: a known set, an
  // element qualified by its set, an unknown set (its set names are wrong)
  // and a list cut off by the 100 characters the parser is given (its
  // syntax is wrong).
  TextArray set_names(2, 12);
  // Arguments come back as positions in this list counted from 1: COM is 1 and REG is 2.
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  // Recovery has to be on for the two wrong lists, so that they give ok = false and leave the
  // status blank.
  QXSREC(true);
  // An argument is the number of a set when positive; -1 marks a single element, whose name is
  // then returned separately. The message is null for lists that are accepted.
  struct SetCase {
    std::string line;
    bool ok;
    int32_t arg1, arg2;
    const char* message;
  };
  // Set names match without regard to case, so "reg" gives 2. In the third list COM is resolved
  // before TRD fails, which is why the first argument is already 1 there. In the last one the
  // closing bracket comes after "(COM" and 100 blanks, out of the parser's reach.
  const SetCase set_cases[] = {
      {"2 coefficient X (COM,reg) ;\n", true, 1, 2, nullptr},
      {"2 coefficient X (\"c1\":COM,REG) ;\n", true, -1, 2, nullptr},
      {"2 coefficient X (COM,TRD) ;\n", false, 1, 0,
       "  Error in set names for coefficient information"},
      {"2 coefficient X (COM" + std::string(100, ' ') + ") ;\n", false, 1, 0,
       "  Error in syntax for coefficient information"},
  };
  for (const SetCase& c : set_cases) {
    clear_terminal();
    unit = text_in("c.txt", c.line);
    st.clear();
    // The arguments are cleared so that a 1 left by an earlier list cannot pass for the result of
    // this one.
    args = {};
    TXHMDF(unit, sizes, n, false, type, order, nothing, ok, hf, header, lf, long_name, true, cf, 2,
           2, set_names, coefficient, args, elements, st);
    close(unit);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_EQ(ok, c.ok) << c.line;
    EXPECT_EQ(args[0], c.arg1) << c.line;
    // After a fault only the first argument and the message are checked; the second argument and
    // the elements count for accepted lists alone.
    if (c.ok) {
      EXPECT_EQ(args[1], c.arg2) << c.line;
      // For a whole set the element entry is blank, which sig gives back as a single blank.
      EXPECT_EQ(sig(elements[0]), c.arg1 < 0 ? "c1" : " ") << c.line;
    } else {
      EXPECT_TRUE(test::has_line(terminal_lines(), c.message)) << terminal_text();
    }
  }
  QXSREC(false);
  // Brackets faults are reported without the format help.
  for (const std::string file : {"2 coefficient X (COM ;\n", "2 coefficient X () ;\n"}) {
    clear_terminal();
    // Set checking is off in this call, so the brackets themselves are examined even when the
    // names inside are not.
    const Read r = read(file);
    EXPECT_FALSE(r.ok);
    // Either message satisfies the test for either file; it does not tie one to the unclosed
    // bracket and the other to the empty pair.
    EXPECT_TRUE(test::has_line(terminal_lines(), "  Expecting closing )") ||
                test::has_line(terminal_lines(), "  Did not expect adjacent brackets ()"));
    EXPECT_FALSE(test::has_line(terminal_lines(), " For real or integer data, the expected format is"));
  }
}

// ---- Writing the information ------------------------------------------------

class WritingHowMuchData : public test::TextFileTest {
 protected:
  // The file TXPHMD writes for a real (or other type) array.
  std::string written(const std::string& order, I7 sizes, bool header, char type = 'r',
                      bool solution = false, bool show = false, bool labelled = false,
                      char separator = ' ', bool keep_all = false) {
    // The file is written to a new unit, and finish hands back its whole text, so the tests
    // compare blanks and line ends as well.
    const int32_t unit = text_out("w.txt");
    // TXPHMD takes the order as a text of 3 characters, so the caller's word is fitted into one
    // first.
    std::string ord(3, ' ');
    fassign(ord, order);
    // The two flags checked below start with the opposite of what writing to a file must give, so
    // a call that left them alone would fail the test.
    bool reading = true, writing = false, terminal = true, match = false, ok = false;
    I7 shown{}, dimnum{};
    int32_t nshown = 0;
    Status st;
    // The fourth argument says that the sizes are known, which writing requires: without it the
    // call is refused with an error about KNOWSZ.
    TXPHMD('w', unit, type, true, keep_all, ord, separator, solution, show, sizes, reading,
           writing, terminal, shown, nshown, dimnum, labelled, match, ok, header, "ABCD",
           test::pad("Some long name", 70), st);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_TRUE(writing);
    EXPECT_FALSE(terminal);
    return finish(unit, "w.txt");
  }
};

TEST_F(WritingHowMuchData, TheThreeExamples) {
  // The text takes six lines with or without a header. Here the long name is moved to a line of
  // its own; without a header a blank line stands in that place, so the values start equally far
  // down.
  EXPECT_EQ(written("row", {3, 4, 1, 1, 1, 1, 1}, true),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 5 per line.)\n"
            " \n"
            " 3 4  real row_order header \"ABCD\" longname\n"
            " \"Some long name\" ;\n"
            " \n");
  EXPECT_EQ(written("row", {3, 4, 1, 1, 1, 1, 1}, false),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 5 per line.)\n"
            " \n"
            " \n"
            " 3 4  real row_order;\n"
            " \n");
  // The separator follows every size, the last one too, and a spreadsheet has no comment about
  // entries per line.
  EXPECT_EQ(written("sso", {3, 4, 1, 1, 1, 1, 1}, false, 'r', false, false, false, ','),
            " \n \n 3,4, real spreadsheet;\n \n");
  // One size, integer: " 5  integer ;".
  EXPECT_EQ(written("col", {5, 1, 1, 1, 1, 1, 1}, false, 'i'), " \n \n 5  integer ;\n \n");
}

TEST_F(WritingHowMuchData, CommentLinesByOrderAndFlags) {
  struct Case {
    const char* order;
    bool solution, labelled;
    char type;
    const char* comment;  // empty: none
  };
  // Labels lower the maximum from 5 to 4 values a line in the plain "row" case, but the labelled
  // integer solution keeps 5. Solutions get their own wording, which swaps the roles: for "col"
  // they stand in rows, for "row" in columns. Spreadsheets state no maximum.
  const Case cases[] = {
      {"col", false, false, 'r', " ! (Entries are written one \"column\" at a time - maximum of 5 per line.)"},
      {"col", true, false, 'r', " ! Solutions in rows, each column is a different component (max of 5/line),"},
      {"row", false, true, 'r', " ! (Entries are written one \"row\" at a time - maximum of 4 per line.)"},
      {"row", true, true, 'i', " ! Solutions in columns (max of 5/line) - each row is a different component"},
      {"sso", true, false, 'r', " ! Solutions in columns - each row is a different component"},
      {"sso", false, false, 'r', ""},
      {"sse", true, false, 'r', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + (c.solution ? " solution" : "") + (c.labelled ? " labelled" : ""));
    const std::string file = written(c.order, {2, 3, 1, 1, 1, 1, 1}, false, c.type, c.solution,
                                     false, c.labelled, ',');
    const Lines lines = split_lines(file);
    // Where no comment is expected the whole file is compared, because a look at one line would
    // miss a comment put somewhere else.
    if (*c.comment) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.comment);
    } else if (std::string(c.order) == "sso") {
      EXPECT_EQ(file, " \n \n 2,3, real spreadsheet;\n \n");
    } else {
      EXPECT_EQ(file, "");  // "sse": nothing at all
    }
  }
  // "sho" has its comment line, but no order word for more than one size.
  {
    // The helper written cannot be used here, since it insists on ok and on a blank status, and
    // this call ends with an error.
    const int32_t unit = text_out("sho.txt");
    std::string ord = "sho";
    bool reading = false, writing = false, terminal = false, match = false, ok = false;
    I7 shown{}, dimnum{};
    int32_t nshown = 0;
    Status st;
    TXPHMD('w', unit, 'r', true, false, ord, ' ', false, false, I7{2, 3, 1, 1, 1, 1, 1}, reading,
           writing, terminal, shown, nshown, dimnum, true, match, ok, false, "    ", "", st);
    EXPECT_EQ(text(st), "E-Unexpected DFTOPT");
    // The comment is already on the file when the call fails, so an error status does not mean
    // that nothing was written.
    EXPECT_EQ(split_lines(finish(unit, "sho.txt"))[1],
              " ! (A maximum of 4 entries are written per line.)");
  }
  // Spreadsheets of three or more sizes tell how many matrices follow.
  EXPECT_EQ(split_lines(written("sso", {2, 3, 4, 5, 1, 1, 1}, false, 'r', false, false, false, ','))[1],
            " ! (The next array is shown as 20 matrices - each of size 2x3.)");
  // The size shown, sizes of 1 dropped (all kept with keep-all).
  EXPECT_EQ(split_lines(written("row", {2, 1, 3, 1, 1, 1, 1}, false, 'r', false, true))[1],
            " ! Showing this as an array of size 2x3");
  // The same sizes with keep-all set: the middle 1 now stays, giving 2x1x3 where the call before
  // gave 2x3.
  EXPECT_EQ(split_lines(written("row", {2, 1, 3, 1, 1, 1, 1}, false, 'r', false, true, false, ' ',
                                true))[1],
            " ! Showing this as an array of size 2x1x3");
}

TEST_F(WritingHowMuchData, ReadingChecksTheSizes) {
  // The answer is the routine's ok. The other results come back through the references, which the
  // calls below share, so each check has to follow its own call directly.
  auto read_info = [&](const std::string& file, I7 expected, bool given, bool& match, I7& found,
                       int32_t& n, std::string& order) {
    const int32_t unit = text_in("r.txt", file);
    // For reading, the flags start the other way round from those in the writing helper.
    bool reading = false, writing = true, terminal = true, ok = false;
    I7 dimnum{};
    Status st;
    TXPHMD('r', unit, 'r', given, false, order, ' ', false, false, expected, reading, writing,
           terminal, found, n, dimnum, false, match, ok, false, "    ", "", st);
    EXPECT_TRUE(st.blank()) << st;
    close(unit);
    return ok;
  };
  bool match = false;
  I7 found{};
  int32_t n = 0;
  std::string order(3, ' ');
  // Sizes of 1 are left out of the comparison, so 2 1 3 agrees with the expected 2 by 3, while the
  // count returned is still the 3 sizes that stand on the file.
  EXPECT_TRUE(read_info("2 1 3 col_order ;\n", {2, 3, 1, 1, 1, 1, 1}, true, match, found, n, order));
  EXPECT_TRUE(match);
  EXPECT_EQ(order, "col");
  EXPECT_EQ(n, 3);
  // Both shapes hold 6 values, but equal totals are not enough: the sizes must agree in order. The
  // mismatch shows in match and ok while the status stays blank.
  EXPECT_FALSE(read_info("3 2 ;\n", {2, 3, 1, 1, 1, 1, 1}, true, match, found, n, order));
  EXPECT_FALSE(match);
  // Not given: the file's sizes come back.
  EXPECT_TRUE(read_info("4 5 ;\n", {1, 1, 1, 1, 1, 1, 1}, false, match, found, n, order));
  // With given false the seven ones passed as expected sizes are not compared with anything, so 4
  // by 5 is accepted.
  EXPECT_EQ(found, (I7{4, 5, 1, 1, 1, 1, 1}));
  clear_terminal();
  // Here an empty file is a failure, although TXHMDF by itself reports it as ok with nothing
  // found: a caller who expects given sizes cannot go on without them.
  EXPECT_FALSE(read_info("", {2, 3, 1, 1, 1, 1, 1}, true, match, found, n, order));
  EXPECT_TRUE(test::has_line(terminal_lines(), "  There is no \"how much data\" information on the file."));

  // Internal misuse.
  struct Bad {
    // The unit field is only a switch: 0 is passed on as it is, and any other value becomes 999 in
    // the call.
    char action, type;
    bool given;
    int32_t unit;
    const char* status;
  };
  // Each entry breaks one rule: an unknown action, an unknown type, writing without known sizes,
  // and reading from unit 0 without known sizes. The last two share a status.
  for (const Bad& b : {Bad{'x', 'r', true, 1, "E-Unexpected ACTTP"},
                       Bad{'w', 'x', true, 1, "E-Unexpected RQDTP"},
                       Bad{'w', 'r', false, 1, "E-Unexpected KNOWSZ"},
                       Bad{'r', 'r', false, 0, "E-Unexpected KNOWSZ"}}) {
    bool reading = false, writing = false, terminal = false, ok = false;
    I7 dimnum{};
    Status st;
    const I7 two_by_three{2, 3, 1, 1, 1, 1, 1};
    // This test opens no unit 999, so the first three calls have to be refused on their arguments
    // before the unit is used.
    TXPHMD(b.action, b.unit == 0 ? 0 : 999, b.type, b.given, false, order, ' ', false, false,
           two_by_three, reading, writing, terminal, found, n, dimnum, false, match, ok,
           false, "    ", "", st);
    EXPECT_EQ(text(st), b.status);
  }
}

TEST_F(WritingHowMuchData, OrderQuestion) {
  std::string order(3, ' ');
  Status st;
  // One dimension has no row or column order to choose, so "col" is returned without a question.
  TXORTR(1, order, st);
  EXPECT_EQ(order, "col");
  EXPECT_TRUE(terminal_lines().empty());
  // Answers must be queued before the call that reads them. An empty line takes the default, row
  // order.
  type_line("");
  TXORTR(2, order, st);
  EXPECT_EQ(order, "row");
  EXPECT_TRUE(test::has_line(terminal_lines(),
                             "  Are you going to input the data in row order [R]   (the default)"));
  type_line("C");
  TXORTR(3, order, st);
  EXPECT_EQ(order, "col");
  // An answer that is neither R nor C is not accepted and the question is put again, so a second
  // line has to be waiting. Small letters are as good as capitals.
  type_line("x");
  type_line("r");
  TXORTR(3, order, st);
  EXPECT_EQ(order, "row");
  EXPECT_TRUE(st.blank());
}

TEST_F(WritingHowMuchData, MatrixHeadings) {
  test::ThreeSets sets;
  // Each entry is the number, from 1, of the set a dimension runs over: COM, REG and COM again.
  // The zeros belong to dimensions that are not used.
  const I7 set_of{1, 2, 1, 0, 0, 0, 0};
  auto heading = [&](bool labels, I7 index, int32_t ndim, std::string& expression,
                     int32_t& length) {
    const int32_t unit = text_out("h.txt");
    Status st;
    // Dimensions 1 and 2 vary over the matrix, with 2 and 3 entries; a third one is held at its
    // value in index. In the heading %1 and %2 stand for the two that vary.
    TXSMHD(true, unit, ndim, labels, test::pad("X", 12), ',', set_of, index, 1, 2, 2, 3, sets.names,
           sets.flags, sets.first, sets.elements, expression, length, st);
    EXPECT_TRUE(st.blank()) << st;
    return split_lines(finish(unit, "h.txt"));
  };
  std::string expression(40, ' ');
  int32_t length = 0;
  const std::string with_labels = " ! The matrix X(%1,%2,\"c1\") with %1 in COM and %2 in REG. ";
  // The fixed third dimension has index 1 in COM, so it is shown as the element "c1". The text
  // takes 58 characters and 20 plus signs fill the line to 78.
  EXPECT_EQ(heading(true, {1, 1, 1, 1, 1, 1, 1}, 3, expression, length),
            (Lines{with_labels + std::string(78 - with_labels.size(), '+')}));
  // The expression names the sets where the heading has %1 and %2. Only its first length
  // characters are meant to be used; the text passed in is longer.
  EXPECT_EQ(expression.substr(0, static_cast<std::size_t>(length)), "X(COM,REG,\"c1\")");
  const std::string plain = " ! The (%1,%2,3) submatrix with %1=1-2, %2=1-3. ";
  // Without labels the fixed index is printed as the number 3, and ranges such as 1-2 take the
  // place of the set names. The text has 48 characters, so 30 plus signs follow.
  EXPECT_EQ(heading(false, {1, 1, 3, 1, 1, 1, 1}, 3, expression, length),
            (Lines{plain + std::string(78 - plain.size(), '+')}));
  // A heading too long for one line goes over two.
  const Lines two = heading(true, {1, 1, 2, 1, 1, 1, 1}, 3, expression, length);
  // With the name X and set names of three letters the heading still fits on one line; the longer
  // names below are what bring a second one.
  EXPECT_EQ(two.size(), 1u);
  // Both names use all 12 characters of an entry. The third entry can stay blank because the call
  // below has only two dimensions.
  TextArray long_names(3, 12);
  long_names.assign(0, "COMMODITIES1");
  long_names.assign(1, "REGIONSOFALL");
  const int32_t unit = text_out("h2.txt");
  Status st;
  I7 index{1, 1, 1, 1, 1, 1, 1};
  TXSMHD(true, unit, 2, true, test::pad("LONGNAMEOFCOEF", 40), ',', set_of, index, 1, 2, 2, 3,
         long_names, sets.flags, sets.first, sets.elements, expression, length, st);
  const Lines lines = split_lines(finish(unit, "h2.txt"));
  // Checked with an assertion because the second line is indexed next.
  ASSERT_EQ(lines.size(), 2u);
  // On one line the text would need more than the 78 characters available, so it is broken before
  // "with". The first line is compared whole and has no plus signs.
  EXPECT_EQ(lines[0], " ! The matrix LONGNAMEOFCOEF(%1,%2)");
  // The text is 52 characters long, so 54 take in the first two plus signs: the filling has moved
  // to the second line.
  EXPECT_EQ(lines[1].substr(0, 54), " !  with %1 in COMMODITIES1 and %2 in REGIONSOFALL. ++");
}

}  // namespace
}  // namespace morvick
