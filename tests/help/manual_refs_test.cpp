// Manual references: the date text, loading the local manual, the choice
// of section and title, the layout of the reference lines and printing.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "help/manual_refs.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/help/manual_refs_support.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// Has to agree character for character with the address the program prints in its notes and in the
// warning about a bad manual.
const std::string kArchive = "https://manual-archive.example.org/quorlax";

// The form-A note lines: the reference is for the built-in table's manual,
// and no local copy was found.
const std::vector<std::string> kNoLocalCopyNotes = {
    "  The reference given above is for the version of QXMANUAL.HTM dated",
    "  10 October 2011. A local copy of QXMANUAL.HTM was not found. Download",
    "  the appropriate version at:",
    "    " + kArchive + "."};

// Terminal lines as the writer shows them: one blank in front.
std::vector<std::string> shown(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(" " + l);
  return out;
}

// ---- Date text -----------------------------------------------------------

using DateText = ManualRefsTest;

TEST_F(DateText, WritesDayMonthNameAndYear) {
  struct Case {
    int32_t date;
    std::string text;
  };
  // The number is read as year, month and day: 20110101 gives day 01, month 01 and year 2011. The
  // month picks the name, while the day is copied as two digits, which is why 30 February and 99
  // December pass.
  const Case cases[] = {{20111010, "10 October 2011"},
                        {20110101, "01 January 2011"},
                        {20110930, "30 September 2011"},  // 17 characters, the most
                        {20110230, "30 February 2011"},   // day not checked
                        {99991299, "99 December 9999"}};
  for (const Case& c : cases) {
    Status st;
    // Filled with x so that the comparison below also proves the padding: "01 January 2011" has 15
    // characters and must be followed by two blanks, while len stays 15.
    std::string text(kMMLenPString, 'x');
    int32_t len = 0;
    QXMANREF_QXMRCDPS(c.date, text, len, st);
    EXPECT_TRUE(st.blank()) << c.date << ": " << st;
    EXPECT_EQ(text, fixed(c.text, 17)) << c.date;
    EXPECT_EQ(len, static_cast<int32_t>(c.text.size())) << c.date;
  }
}

TEST_F(DateText, RefusesWhatItCannotShowAsInternalErrors) {
  struct Case {
    int32_t date;
    std::size_t length;
    std::string status;
  };
  // Each case breaks one condition: seven digits, nine digits, month 13, month 00, and a text of
  // 16 characters where 17 are needed.
  const Case cases[] = {
      {2011101, 17, "E-DateInt must be exactly 8 digits"},
      {201110100, 17, "E-DateInt must be exactly 8 digits"},
      {20111310, 17, "E-Month identifier must be one of 01,...,12"},
      {20110010, 17, "E-Month identifier must be one of 01,...,12"},
      {20111010, 16, "E-Length PString must be at least MMLenPString"},
  };
  for (const Case& c : cases) {
    // Resets the count of internal errors, so that each case can expect exactly 1.
    restart();
    Status st;
    std::string text(c.length, 'x');
    int32_t len = -1;
    QXMANREF_QXMRCDPS(c.date, text, len, st);
    EXPECT_TRUE(st == c.status) << c.date << ": " << st;
    EXPECT_EQ(qxbas1().internal_error, 1) << c.date;
    // The output is blanked before the checks, so a caller that goes on after the error does not
    // print an old date.
    EXPECT_EQ(text, std::string(c.length, ' ')) << "blanked first";
    EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXMRCDPS)"), std::string::npos);
    if (c.length < 17) {
      EXPECT_EQ(terminal_lines().front(), "   Date string not long enough");
    }
  }
}

// ---- Loading and the local manual -----------------------------------------

using LocalManual = ManualRefsTest;

// Loads both tables.
#define LOAD_TABLES(st) QXMANREF_QXIMANREFS(st);

// A missing manual is an ordinary state, unlike a damaged one: no status, no warning, just
// HTM_Found false and the built-in table of 1349 rows ready for use.
TEST_F(LocalManual, NoneInEitherPlaceIsNoErrorAndWritesNothing) {
  Status st;
  LOAD_TABLES(st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(qxmanref().HTM_Found);
  EXPECT_EQ(qxmanref().NManRef, 1349);
  EXPECT_EQ(sig(qxmanref().ManRef_Date_PString), "10 October 2011");
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_TRUE(all_units_free());
}

TEST_F(LocalManual, SameTableWithLfOrCrLfLinesLoadsCompletely) {
  const std::vector<TableRow> rows = built_in_rows();
  for (const std::string eol : {"\n", "\r\n"}) {
    // Without a fresh context the second round could pass on rows left from the first.
    restart();
    write_file(install_dir() / "qxmanual.htm", local_manual(20111010, rows, eol));
    Status st;
    LOAD_TABLES(st);
    ASSERT_TRUE(st.blank()) << st;
    const QXMANREF& m = qxmanref();
    ASSERT_TRUE(m.HTM_Found);
    EXPECT_EQ(m.NHTM_ManRef, 1349);
    EXPECT_EQ(m.HTM_ManRef_Date, 20111010);
    EXPECT_EQ(sig(m.HTM_Date_PString), "10 October 2011");
    // These are the three numbers that local_manual writes after the date.
    EXPECT_EQ(m.HTM_Extra, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(sig(m.HTM_FileName), (install_dir() / "qxmanual.htm").string());
    EXPECT_EQ(m.HTM_FileName_Len, static_cast<int32_t>((install_dir() / "qxmanual.htm").string().size()));
    for (int32_t r = 1; r <= 1349; ++r) {
      ASSERT_EQ(manref_row(m.HTM_ManRef_ID, r), manref_row(m.ManRef_ID, r)) << r;
      ASSERT_EQ(manref_row(m.HTM_ManRef_SectionNo, r), manref_row(m.ManRef_SectionNo, r)) << r;
      // Titles are written without trailing blanks and must come back padded to 70. In the "\r\n"
      // round this also shows that the carriage return does not end up in the title.
      ASSERT_EQ(manref_row(m.HTM_ManRef_Text, r), manref_row(m.ManRef_Text, r)) << r;
    }
    EXPECT_TRUE(terminal_lines().empty());
    EXPECT_TRUE(all_units_free());
  }
}

// Both files hold the same three rows and differ in their dates, so the date tells which one was
// read. Once the first is removed, the restarted run must take the second and record its full
// name.
TEST_F(LocalManual, InstallationFolderComesFirstThenTheSecondPlace) {
  const std::vector<TableRow> all = built_in_rows();
  const std::vector<TableRow> rows(all.begin(), all.begin() + 3);
  write_file(install_dir() / "qxmanual.htm", local_manual(20120505, rows));
  write_file(second_dir() / "qxmanual.htm", local_manual(20130606, rows));
  Status st;
  LOAD_TABLES(st);
  ASSERT_TRUE(qxmanref().HTM_Found);
  EXPECT_EQ(qxmanref().HTM_ManRef_Date, 20120505);

  restart();
  fs::remove(install_dir() / "qxmanual.htm");
  QXMANREF_QXIMANREFS(st);
  ASSERT_TRUE(qxmanref().HTM_Found);
  EXPECT_EQ(qxmanref().HTM_ManRef_Date, 20130606);
  EXPECT_EQ(sig(qxmanref().HTM_FileName), (second_dir() / "qxmanual.htm").string());
  EXPECT_TRUE(all_units_free());
}

// Whatever has the manual's name in the first folder but is not a regular file counts as absent:
// the search goes on to the second place and no warning is written.
TEST_F(LocalManual, NamesThatAreNotRegularFilesAreNotThere) {
  const std::vector<TableRow> all = built_in_rows();
  const std::vector<TableRow> rows(all.begin(), all.begin() + 2);
  write_file(second_dir() / "qxmanual.htm", local_manual(20130606, rows));
  const fs::path name = install_dir() / "qxmanual.htm";
  const std::vector<std::string> kinds = {"folder", "fifo", "dangling link"};
  for (const std::string& kind : kinds) {
    restart();
    // Clears what the round before left under this name. remove_all deletes a link itself and not
    // what it points to.
    fs::remove_all(name);
    if (kind == "folder") fs::create_directory(name);
    if (kind == "fifo") {
      // Opening a fifo to read blocks until someone writes to it, so the kind of file has to be
      // checked before the open; otherwise this case would hang.
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    }
    if (kind == "dangling link") fs::create_symlink(temp_dir() / "nowhere.htm", name);
    Status st;
    LOAD_TABLES(st);
    EXPECT_TRUE(st.blank()) << kind << ": " << st;
    ASSERT_TRUE(qxmanref().HTM_Found) << kind;
    EXPECT_EQ(qxmanref().HTM_ManRef_Date, 20130606) << kind << ": the second place is used";
    EXPECT_TRUE(terminal_lines().empty()) << kind;
    EXPECT_TRUE(all_units_free()) << kind;
  }
}

// Together with the dangling link above this settles the rule for links: what the link leads to
// decides, not the link itself.
TEST_F(LocalManual, ALinkToARegularFileIsFollowed) {
  const std::vector<TableRow> all = built_in_rows();
  const std::vector<TableRow> rows(all.begin(), all.begin() + 2);
  write_file(temp_dir() / "real.htm", local_manual(20120202, rows));
  fs::create_symlink(temp_dir() / "real.htm", install_dir() / "qxmanual.htm");
  Status st;
  LOAD_TABLES(st);
  ASSERT_TRUE(qxmanref().HTM_Found);
  EXPECT_EQ(qxmanref().HTM_ManRef_Date, 20120202);
}

// The warning for a bad local manual, as the terminal shows it: its first
// lines, then the file's name however long it is, and the advice, which
// begins on the line the name ends on when it fits there.
::testing::AssertionResult corrupt_warning(const std::vector<std::string>& lines,
                                           const std::string& file) {
  // The name is compared as the terminal shows it, so a caller whose path has control characters
  // must pass question marks in their places.
  return printed_between(
      lines, {"  ", "  %%WARNING. Corrupt QXMANUAL.HTM file. An error occurred reading"},
      file + ".  To fix this please re-install the manual using the qxmanual.exe install\n" +
          "   program. You can download the QUORLAX manual from\n     " + kArchive + ".",
      {"  "});
}

// A damaged manual costs the run just the local table: the status stays blank, the warning names
// the file, no internal error is counted and no unit stays open.
TEST_F(LocalManual, ABadFileGivesTheWarningAndTheRunGoesOn) {
  const std::vector<TableRow> all = built_in_rows();
  const std::vector<TableRow> two(all.begin(), all.begin() + 2);
  const std::string row1 = two[0].id + two[0].section + std::string(sig(two[0].title));
  const std::string row2 = two[1].id + two[1].section + std::string(sig(two[1].title));
  struct Case {
    std::string what;
    std::string text;
  };
  // Most cases change one thing in a file of two rows. The marker must be in its exact case and
  // within the first 200 columns, the count must lie between 0 and 2000, a tab is not a blank, and
  // the end marker must follow directly on the last counted row. The 32-character row has id and
  // section but no title. The last letter of 2011101O is an O, not a zero.
  const std::vector<Case> cases = {
      {"no begin marker", "<html>\n   2  20111010\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
      {"begin marker in another case", "beginhelpids\n   2  20111010\n" + row1 + "\n"},
      {"begin marker past column 200",
       std::string(200, ' ') + "BeginHelpIDs\n   2  20111010\n" + row1 + "\n" + row2 +
           "\nEndHelpIDs\n"},
      {"no count line", "BeginHelpIDs\n"},
      {"count over 2000", "BeginHelpIDs\n2001  20111010\n" + row1 + "\n"},
      {"negative count", "BeginHelpIDs\n  -1  20111010\nEndHelpIDs\n"},
      {"sign without digits", "BeginHelpIDs\n   -  20111010\nEndHelpIDs\n"},
      {"tab in a field", "BeginHelpIDs\n\t  2  20111010\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
      {"letter in the date", "BeginHelpIDs\n   2  2011101O\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
      {"too few rows", "BeginHelpIDs\n   3  20111010\n" + row1 + "\n" + row2 + "\n"},
      {"row of 32 characters",
       "BeginHelpIDs\n   2  20111010\n" + row1 + "\n" + two[1].id + two[1].section + "\nEndHelpIDs\n"},
      {"end marker a line late",
       "BeginHelpIDs\n   2  20111010\n" + row1 + "\n" + row2 + "\n\nEndHelpIDs\n"},
      {"no end marker", "BeginHelpIDs\n   2  20111010\n" + row1 + "\n" + row2 + "\n"},
      {"month 13", "BeginHelpIDs\n   2  20111310\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
      {"date left blank", "BeginHelpIDs\n   2\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
      {"negative date", "BeginHelpIDs\n   2  -2011101\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n"},
  };
  const std::string file = (install_dir() / "qxmanual.htm").string();
  for (const Case& c : cases) {
    restart();
    write_file(file, c.text);
    Status st;
    LOAD_TABLES(st);
    EXPECT_TRUE(st.blank()) << c.what << ": " << st;
    EXPECT_FALSE(qxmanref().HTM_Found) << c.what;
    EXPECT_TRUE(corrupt_warning(terminal_lines(), file)) << c.what;
    // The date routine counts an internal error for month 13, but here the date comes from a
    // user's file, so the load must turn it into the warning without raising that count.
    EXPECT_EQ(qxbas1().internal_error, 0) << c.what;
    EXPECT_TRUE(all_units_free()) << c.what;
  }
}

TEST_F(LocalManual, FormsTheFileAllowsAreAccepted) {
  const std::vector<TableRow> all = built_in_rows();
  struct Case {
    std::string what, count_line;
    int32_t count, date;
    std::string date_text;
  };
  // In the second case columns 1-4 hold "+ 2 ", which reads as 2, columns 7-14 hold the date, and
  // the letters and points lie in the unread columns. The first case ends after the date, so the
  // three later numbers may be missing. A count of 0 is valid: the end marker then follows the
  // count line, and the manual counts as found.
  const std::vector<Case> cases = {
      {"fixed columns", "   2  20111010", 2, 20111010, "10 October 2011"},
      // Columns 5-6, 15-16, 19-20 and 23-24 are not read.
      {"signs, blanks inside fields, unread columns", "+ 2 ab20111010zz+1..-2.. 3", 2,
       20111010, "10 October 2011"},
      {"30 February", "   2  20110230", 2, 20110230, "30 February 2011"},
      {"no rows", "   0  20120101", 0, 20120101, "01 January 2012"},
  };
  for (const Case& c : cases) {
    restart();
    std::string text = "BeginHelpIDs\n" + c.count_line + "\n";
    for (int32_t r = 0; r < c.count; ++r)
      text += all[r].id + all[r].section + std::string(sig(all[r].title)) + "\n";
    write_file(install_dir() / "qxmanual.htm", text + "EndHelpIDs\n");
    Status st;
    LOAD_TABLES(st);
    EXPECT_TRUE(st.blank()) << c.what << ": " << st;
    ASSERT_TRUE(qxmanref().HTM_Found) << c.what;
    EXPECT_EQ(qxmanref().NHTM_ManRef, c.count) << c.what;
    EXPECT_EQ(qxmanref().HTM_ManRef_Date, c.date) << c.what;
    EXPECT_EQ(sig(qxmanref().HTM_Date_PString), c.date_text) << c.what;
    EXPECT_TRUE(terminal_lines().empty()) << c.what;
  }
}

// The first row has 32 + 118 = 150 characters, the second 32 + 268 = 300. Both titles keep 70
// characters. The 100 characters of row two beyond column 200 must be skipped and not taken as
// another line, or the end marker would not be where it is expected.
TEST_F(LocalManual, RowLinesKeepTitleColumns33To102AndLinesTheirFirst200) {
  std::string id = fixed("qxd1.1", 20), section = fixed("1", 12);
  std::string long_title;
  // Numbered words make the text differ along its length, so a title taken from a wrong column
  // would not compare equal.
  for (int i = 0; long_title.size() < 300; ++i) long_title += "w" + std::to_string(i) + " ";
  const std::string row1 = id + section + long_title.substr(0, 118);  // to column 150
  const std::string row2 = fixed("qxd1.2", 20) + fixed("2", 12) + long_title.substr(0, 268);
  write_file(install_dir() / "qxmanual.htm",
             "BeginHelpIDs\n   2  20120101\n" + row1 + "\n" + row2 + "\nEndHelpIDs\n");
  Status st;
  LOAD_TABLES(st);
  ASSERT_TRUE(qxmanref().HTM_Found);
  EXPECT_EQ(manref_row(qxmanref().HTM_ManRef_Text, 1), long_title.substr(0, 70));
  EXPECT_EQ(manref_row(qxmanref().HTM_ManRef_Text, 2), long_title.substr(0, 70));
  EXPECT_EQ(manref_row(qxmanref().HTM_ManRef_ID, 2), fixed("qxd1.2", 20));
}

// The odd byte is really in the folder's name, and the file must be opened with it. The
// replacement by a question mark concerns the printed text alone. The file has no table, so that
// the warning with the name gets printed.
TEST_F(LocalManual, ControlBytesInTheFolderNameShowAsQuestionMarks) {
  const fs::path odd = temp_dir() / "odd\x01name";
  fs::create_directories(odd);
  ::setenv("QXDIR", odd.c_str(), 1);
  write_file(odd / "qxmanual.htm", "no table here\n");
  Status st;
  LOAD_TABLES(st);
  EXPECT_FALSE(qxmanref().HTM_Found);
  const std::string shown_name = (temp_dir() / "odd?name" / "qxmanual.htm").string();
  ASSERT_FALSE(terminal_lines().empty());
  // The notice about replaced characters is the last line and not part of the warning, so it is
  // left off here and checked on its own.
  const std::vector<std::string> warning(terminal_lines().begin(), terminal_lines().end() - 1);
  EXPECT_TRUE(corrupt_warning(warning, shown_name));
  EXPECT_EQ(terminal_lines().back(), " [[1 control characters replaced in above by ?]]");
}

// ---- Choice of section and title -----------------------------------------

using Choice = ManualRefsTest;

struct Chosen {
  std::string section, title;
  bool has_notes = false;
  std::vector<std::string> notes;
  Status st;
};

// The outputs start out filled with marks and the tenth note with old text. What a test compares
// therefore shows that the call overwrote its outputs in full, including the notes it did not
// need.
Chosen choose(std::string_view id) {
  Chosen c;
  c.section.assign(12, '?');
  c.title.assign(70, '?');
  TextArray notes(kManRefNotes, kManRefNoteLength);
  notes.assign(9, "left over");
  QXMANREF_QXWHICHMANREF(id, c.section, c.title, c.has_notes, kManRefNotes, notes, c.st);
  for (std::size_t i = 0; i < notes.size(); ++i) c.notes.emplace_back(sig(notes[i]));
  return c;
}

std::vector<std::string> padded_notes(std::vector<std::string> lines) {
  for (std::string& l : lines) l = std::string(sig(l));
  // Unused notes are expected as a single blank, which is what sig gives for a blank text.
  lines.resize(kManRefNotes, " ");
  return lines;
}

// With no local copy the built-in row is the only source. The notes tell the reader which manual
// the number belongs to.
TEST_F(Choice, WithoutALocalManualTheBuiltInRowIsCitedWithFourNotes) {
  load_built_in_table();
  const Chosen c = choose("qxd3.13.3");
  EXPECT_TRUE(c.st.blank()) << c.st;
  EXPECT_EQ(c.section, fixed("32.3", 12));
  EXPECT_EQ(sig(c.title), "When a simulation runs out of memory");
  EXPECT_TRUE(c.has_notes);
  EXPECT_EQ(c.notes, padded_notes(kNoLocalCopyNotes));
}

// Equal dates mean that both tables should have the same row order, so the local row is taken at
// the built-in row's position without a search. Its section and title are used as they stand, and
// no notes are needed.
TEST_F(Choice, ALocalManualOfTheSameDateIsReadAtTheBuiltInRow) {
  load_built_in_table();
  std::vector<TableRow> rows = built_in_rows();
  const std::size_t r = static_cast<std::size_t>(
      std::find_if(rows.begin(), rows.end(), [](const TableRow& t) { return sig(t.id) == "qxd3.7.5"; }) -
      rows.begin());
  rows[r].section = fixed("99.9", 12);
  rows[r].title = fixed("The local manual's own title", 70);
  set_local_table(20111010, rows, "/opt/q/qxmanual.htm");
  Chosen c = choose("qxd3.7.5");
  EXPECT_EQ(c.section, fixed("99.9", 12));
  EXPECT_EQ(sig(c.title), "The local manual's own title");
  EXPECT_FALSE(c.has_notes);
  EXPECT_EQ(c.notes, padded_notes({}));

  // A shorter local table, or another id at that row: the built-in row,
  // still without notes.
  rows.resize(r);
  set_local_table(20111010, rows, "/opt/q/qxmanual.htm");
  c = choose("qxd3.7.5");
  EXPECT_EQ(c.section, fixed("26.5", 12));
  EXPECT_FALSE(c.has_notes);
  rows = built_in_rows();
  // Now the position exists but holds the neighbour's id. The wanted id is one row further on, yet
  // it is not looked for, and the built-in number 26.5 is cited.
  std::swap(rows[r], rows[r + 1]);
  set_local_table(20111010, rows, "/opt/q/qxmanual.htm");
  c = choose("qxd3.7.5");
  EXPECT_EQ(c.section, fixed("26.5", 12));
  EXPECT_EQ(sig(c.title), "Newton's method for levels models");
  EXPECT_FALSE(c.has_notes);
}

// With another date the id is searched for, here found in row 2 and not at the built-in position.
// Titles that agree apart from case count as the same section, so the local number 27.5 replaces
// 26.5, while the title keeps the built-in spelling.
TEST_F(Choice, ALocalManualOfAnotherDateWithTheSameTitleGivesItsNumber) {
  load_built_in_table();
  set_local_table(20120505,
                  {{fixed("qxd1.1", 20), fixed("1", 12), fixed("x", 70)},
                   {fixed("qxd3.7.5", 20), fixed("27.5", 12),
                    fixed("NEWTON'S METHOD for levels MODELS", 70)}},
                  "/opt/q/qxmanual.htm");
  const Chosen c = choose("qxd3.7.5");
  EXPECT_TRUE(c.st.blank());
  EXPECT_EQ(c.section, fixed("27.5", 12));
  EXPECT_EQ(sig(c.title), "Newton's method for levels models") << "the built-in title";
  EXPECT_FALSE(c.has_notes);
}

// The two ids reach the same notes by different ways: qxd3.7.5 is in the local table with a
// shorter title, qxd3.7.3 is not there. In both cases the built-in number is cited, because the
// local one could lead to another text.
TEST_F(Choice, ALocalManualOfAnotherDateThatDiffersOrLacksTheIdGivesSixNotes) {
  load_built_in_table();
  const std::vector<std::string> form_b = {
      "  The reference given above is for the version of QXMANUAL.HTM dated",
      "  10 October 2011. The local file",
      "    /opt/q/qxmanual.htm",
      "  is dated 05 May 2012 and may be significantly different at the",
      "  given reference. Download the appropriate version at:",
      "    " + kArchive + "."};
  set_local_table(20120505,
                  {{fixed("qxd3.7.5", 20), fixed("27.5", 12), fixed("Newton's method", 70)}},
                  "/opt/q/qxmanual.htm");
  for (const std::string id : {"qxd3.7.5", "qxd3.7.3"}) {
    const Chosen c = choose(id);
    EXPECT_TRUE(c.st.blank()) << id << ": " << c.st;
    EXPECT_EQ(c.section, fixed(id == "qxd3.7.5" ? "26.5" : "26.3", 12)) << id;
    EXPECT_TRUE(c.has_notes) << id;
    EXPECT_EQ(c.notes, padded_notes(form_b)) << id;
  }
}

TEST_F(Choice, ALongLocalFileNameShowsItsFirst76Characters) {
  load_built_in_table();
  // Made up of 1 + 86 + 13 = 100 characters. The note has four blanks and then 76 characters of
  // the name, 80 together. The local table is empty, so the id is missing there and the notes that
  // name the file are chosen.
  const std::string name = "/" + std::string(86, 'd') + "/qxmanual.htm";
  ASSERT_EQ(name.size(), 100u);
  set_local_table(20120505, {}, name);
  const Chosen c = choose("qxd3.7.5");
  EXPECT_EQ(c.notes[2], "    " + name.substr(0, 76));
}

// Trailing blanks do not count, whether the id is shorter or longer than 20 characters. Other
// characters after the 20th do: cutting "qxd3.14.4           x" to 20 would wrongly find
// qxd3.14.4. The status repeats at most 40 characters of the id, as the case of 60 shows.
TEST_F(Choice, IdsAreComparedAsTwentyCharacterTextsWithCaseCounting) {
  load_built_in_table();
  EXPECT_EQ(choose("qxd3.14.4      ").section, fixed("33.4", 12));
  EXPECT_EQ(choose(fixed("qxd3.14.4", 40)).section, fixed("33.4", 12));
  EXPECT_TRUE(choose("qxd3.14.4").st.blank());

  struct Case {
    std::string id, status;
  };
  const Case missing[] = {
      {"QXD3.14.4", "E-ManRef identifier not found:QXD3.14.4"},
      {"qxd3.14.4x", "E-ManRef identifier not found:qxd3.14.4x"},
      // An existing id of 20 characters or fewer, with a 21st character.
      {"qxd3.14.4           x", "E-ManRef identifier not found:qxd3.14.4           x"},
      {std::string(60, 'q'), "E-ManRef identifier not found:" + std::string(40, 'q')},
  };
  for (const Case& m : missing) {
    restart();
    load_built_in_table();
    const Chosen c = choose(m.id);
    EXPECT_TRUE(c.st == m.status) << c.st;
    EXPECT_EQ(qxbas1().internal_error, 1) << m.id;
    // The error is reported by the search and again by its caller, so both routine names must
    // appear in the trace.
    EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXFindManRefID)"),
              std::string::npos);
    EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: QXWhichManRef)"),
              std::string::npos);
  }
}

// Rows count from 1, and 0 means that the id is not there. The status stays blank because a local
// manual may lack an id, whereas an id missing from the built-in table is an internal error.
TEST_F(Choice, TheLocalSearchTakesTheFirstEqualRowAndNeverFails) {
  load_built_in_table();
  set_local_table(20120505,
                  {{fixed("qxd3.7.5", 20), fixed("1.1", 12), fixed("first", 70)},
                   {fixed("qxd3.7.5", 20), fixed("2.2", 12), fixed("second", 70)}},
                  "/q/qxmanual.htm");
  Status st;
  int32_t h = -1;
  QXMANREF_QXFINDHTMMANREFID("qxd3.7.5", h, st);
  EXPECT_EQ(h, 1);
  QXMANREF_QXFINDHTMMANREFID("qxd9.9.9", h, st);
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(st.blank());
}

// ---- Layout of the reference lines ---------------------------------------

using Layout = ManualRefsTest;

struct Laid {
  std::string line1, line2;
  int32_t len1 = -1, len2 = -1;
  bool two = false;
  Status st;
};

// The lines are 99 characters wide, more than the longest maximum of 79, so their width does not
// limit the layout. The marks in them must be gone afterwards. Section and title are padded to 12
// and 70, the widths the table delivers.
Laid lay_out(std::string_view id, std::string_view section, std::string_view title,
             int32_t max_length, int32_t indent1 = 2, int32_t indent2 = 3, bool topic = true) {
  Laid l;
  l.line1.assign(99, '?');
  l.line2.assign(99, '?');
  QXMANREF_QXFMTMRTTS(id, fixed(section, 12), fixed(title, 70), topic, max_length, indent1,
                      l.line1, l.len1, indent2, l.line2, l.len2, l.two, l.st);
  return l;
}

// "[See Section <number> of the QUORLAX Manual, "" after indent blanks.
std::string prefix(int32_t indent, const std::string& number, const std::string& word = "Section") {
  return std::string(indent, ' ') + "[See " + word + " " + number + " of the QUORLAX Manual, \"";
}

TEST_F(Layout, TheRulesDecideTheLinesOfAReference) {
  // Section 1.2 with indent 2 makes a prefix of 43 characters; the topic id
  // [TopicID:abcd] has 14.
  const std::string p = prefix(2, "1.2");
  const std::string K = "[TopicID:abcd]";
  const std::string E = "\".]";
  const std::string long_word = "Averyveryverylongwordwithoutanyblanks";  // 37 characters
  const std::string sixty = std::string(60, 'x');
  const std::string late_blank = "A " + std::string(63, 'y');              // 65, blank at 2
  struct Case {
    std::string rule, title;
    int32_t max_length;
    std::string line1, line2;
  };
  const std::vector<Case> cases = {
      {"1: all on one line", "Short title", 0, p + "Short title" + E + K, ""},
      {"2: topic id alone on line 2", "Title of thirty characters ok.", 0,
       p + "Title of thirty characters ok." + E, "  " + K},
      {"3a: no blank to break at", long_word, 0, p.substr(0, 41),
       "   \"" + long_word + E + K},
      {"3a: no room for the topic id", sixty, 0, p.substr(0, 41), "   \"" + sixty + E},
      {"3a: cut", sixty, 60, p.substr(0, 41),
       "   \"" + std::string(49, 'x') + "..." + E},
      {"3b: break at the last blank that fits", "Choosing the options of a model program", 0,
       p + "Choosing the options of a model", "   program" + E + K},
      {"3c: break inside a word", late_blank, 0, p + late_blank.substr(0, 36),
       "   " + late_blank.substr(36) + E + K},
      {"3e: no topic id and cut", "Ab " + std::string(57, 'z'), 48, p + "Ab",
       "   " + std::string(38, 'z') + "..." + E},
  };
  for (const Case& c : cases) {
    const Laid l = lay_out("abcd", "1.2", c.title, c.max_length);
    // A maximum of 0 stands for 79.
    const int32_t C = c.max_length == 0 ? 79 : c.max_length;
    EXPECT_TRUE(l.st.blank()) << c.rule << ": " << l.st;
    EXPECT_EQ(sig(l.line1), c.line1) << c.rule;
    EXPECT_EQ(sig(l.line2), c.line2.empty() ? " " : c.line2) << c.rule;
    EXPECT_EQ(l.line1.size(), 99u) << c.rule;
    EXPECT_EQ(l.len1, static_cast<int32_t>(c.line1.size())) << c.rule;
    // A blank second line has length 1, not 0, so callers must use the flag to learn whether there
    // are two lines.
    EXPECT_EQ(l.len2, c.line2.empty() ? 1 : static_cast<int32_t>(c.line2.size())) << c.rule;
    EXPECT_EQ(l.two, !c.line2.empty()) << c.rule;
    EXPECT_LE(l.len1, C) << c.rule;
    EXPECT_LE(l.len2, C) << c.rule;
    if (c.rule.find("cut") != std::string::npos) {
      EXPECT_EQ(l.len2, C - 1) << c.rule;
    }
  }
}

TEST_F(Layout, LongNumbersAndIdsLeaveOnlyTheTitleWithoutTopicId) {
  // Line 2 fits the rest of the title but not the topic id.
  const std::string id = "abcdefghijklmnopqrst";
  const std::string title = std::string(14, 'a') + " " + std::string(51, 'b');  // blank at 15
  const Laid l = lay_out(id, "12.34.56.78", title, 0, 10, 3);
  EXPECT_TRUE(l.st.blank()) << l.st;
  EXPECT_EQ(sig(l.line1), prefix(10, "12.34.56.78") + std::string(14, 'a'));
  EXPECT_EQ(sig(l.line2), "   " + std::string(51, 'b') + "\".]");
  EXPECT_TRUE(l.two);
}

TEST_F(Layout, WithoutTheTopicIdTheOldRulesHold) {
  const std::string p = prefix(2, "1.2");
  Laid l = lay_out("abcd", "1.2", "Short title", 0, 2, 3, false);
  EXPECT_EQ(sig(l.line1), p + "Short title\".]");
  EXPECT_FALSE(l.two);
  l = lay_out("abcd", "1.2", std::string(40, 'w'), 0, 2, 3, false);
  EXPECT_EQ(sig(l.line1), "  [See Section 1.2 of the QUORLAX Manual");
  EXPECT_EQ(sig(l.line2), "   \"" + std::string(40, 'w') + "\".]");
}

// A section number without a point stands for a whole chapter. The line comes to 42 + 13 + 3 + 16
// = 74 characters and stays in one piece.
TEST_F(Layout, ChaptersAreNamedChapter) {
  const Laid l = lay_out("qxd3.2", "20", "Command files", 0);
  EXPECT_EQ(sig(l.line1), prefix(2, "20", "Chapter") + "Command files\".][TopicID:qxd3.2]");
}

// Tries the values next to both limits and a negative one. A refusal first prints the value it was
// given, which is why each round needs an empty terminal.
TEST_F(Layout, MaximumLineLengthIsZeroOr48To79) {
  for (int32_t bad : {47, 80, -1}) {
    restart();
    const Laid l = lay_out("abcd", "1.2", "Title", bad);
    EXPECT_TRUE(l.st == "E-ReqMaxLL out of allowed range") << bad;
    EXPECT_EQ(terminal_lines().front(), " QXFMTMRTTS: ReqMaxLL=" + std::to_string(bad));
    EXPECT_EQ(qxbas1().internal_error, 1);
  }
  for (int32_t good : {0, 48, 79}) EXPECT_TRUE(lay_out("abcd", "1.2", "Title", good).st.blank());
}

TEST_F(Layout, LinesShorterThanTheMaximumAreRefused) {
  std::string line1(60, ' '), line2(79, ' ');
  int32_t len1 = 0, len2 = 0;
  bool two = false;
  Status st;
  QXMANREF_QXFMTMRTTS("abcd", fixed("1.2", 12), fixed("Title", 70), true, 67, 11, line1, len1,
                      12, line2, len2, two, st);
  EXPECT_TRUE(st == "E-length of ManRefMess1/2 too small") << st;
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(Layout, APrefixThatDoesNotFitIsAnInternalError) {
  const Laid l = lay_out("abcd", "123456789012", "Title", 48);
  EXPECT_TRUE(l.st == "E-lenManReffMess1/2 too big, something went wrong") << l.st;
  EXPECT_EQ(qxbas1().internal_error, 1);
  // Line 1 is the prefix without its quotation mark; the number has no
  // point, so the reference names a chapter.
  EXPECT_NE(terminal_text().find(" lenManRefMess1=50\n ManRefMess1=" +
                                 prefix(2, "123456789012", "Chapter").substr(0, 50) + "\n"),
            std::string::npos)
      << terminal_text();
}

// ---- Printing -------------------------------------------------------------

using Printing = ManualRefsTest;

// The prefix has 44 characters and the title 41, so with its ending the line would need 88. The
// title breaks at its 30th character, a blank that is dropped: 44 + 29 = 73, then 3 + 11 + 3 + 19
// = 36. The old reference text passed in is not printed while the lookup is on.
TEST_F(Printing, TheObsoleteOptionsReferenceBreaksItsTitleAtTheThirtiethCharacter) {
  load_built_in_table();
  Status st;
  QXMANREF_MANREFTT("qxd3.14.4", "[See section 14.4 of QXD-3.]", st);
  EXPECT_TRUE(st.blank()) << st;
  std::vector<std::string> expected = {
      "  [See Section 33.4 of the QUORLAX Manual, \"Options NSC and NSE and their",
      "   replacement\".][TopicID:qxd3.14.4]"};
  EXPECT_EQ(expected[0].size(), 73u);
  EXPECT_EQ(expected[1].size(), 36u);
  expected.insert(expected.end(), kNoLocalCopyNotes.begin(), kNoLocalCopyNotes.end());
  EXPECT_EQ(terminal_lines(), shown(expected));
}

// Leaves out load_built_in_table on purpose, so the first call has to load the tables itself. Six
// lines are two of reference and four of notes. The manual written later has the built-in date and
// would remove the notes if it were read, so six lines again show that it was not.
TEST_F(Printing, TheFirstReferenceLoadsTheTablesOnce) {
  Status st;
  QXMANREF_MANREFTT("qxd3.2", "[See chapter 2 of QXD-3.]", st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(qxmanref().ManRefTablesLoaded);
  ASSERT_EQ(terminal_lines().size(), 6u);
  EXPECT_EQ(terminal_lines()[0],
            "   [See Chapter 20 of the QUORLAX Manual, \"Command files for model programs\".]");
  EXPECT_EQ(terminal_lines()[1], "   [TopicID:qxd3.2]");
  // A local manual installed now is not seen: the tables stay as loaded.
  write_file(install_dir() / "qxmanual.htm", local_manual(20111010, built_in_rows()));
  clear_terminal();
  QXMANREF_MANREFTT("qxd3.2", "[See chapter 2 of QXD-3.]", st);
  EXPECT_EQ(terminal_lines().size(), 6u);
  EXPECT_FALSE(qxmanref().HTM_Found);
}

TEST_F(Printing, EveryMessageIdGivesItsSectionAndChaptersSayChapter) {
  load_built_in_table();
  const auto& ids = message_ids();
  ASSERT_EQ(ids.size(), 38u);
  for (const auto& [id, section] : ids) {
    clear_terminal();
    Status st;
    QXMANREF_MANREFTT(id, "[old]", st);
    ASSERT_TRUE(st.blank()) << id << ": " << st;
    const std::string word = section.find('.') == std::string::npos ? "Chapter" : "Section";
    // rfind with position 0 tests the start of the line alone. The blank after "of" is not part of
    // it, but the one before "of" is, so number 30.1 cannot pass for 30.1.3.
    EXPECT_EQ(terminal_lines().front().rfind("   [See " + word + " " + section + " of", 0), 0u)
        << id << ": " << terminal_lines().front();
  }
}

// Runs the whole built-in table through both uses: printed lines up to 79, and help text lines up
// to 67 with indents 11 and 12. A new title or a longer id that the layout cannot handle shows up
// here.
TEST_F(Printing, EveryTableIdLaysOutWithinItsLengthBothWays) {
  load_built_in_table();
  for (const TableRow& row : built_in_rows()) {
    clear_terminal();
    Status st;
    QXMANREF_MANREFTT(row.id, "[old]", st);
    ASSERT_TRUE(st.blank()) << row.id << ": " << st;
    // At least one reference line and the four notes about the missing local copy.
    ASSERT_GE(terminal_lines().size(), 5u) << row.id;
    // The limit is 80 because the terminal puts one blank before a line of up to 79.
    for (const std::string& line : terminal_lines()) ASSERT_LE(line.size(), 80u) << row.id;

    std::string line1(79, '?'), line2(79, '?');
    int32_t len1 = 0, len2 = 0;
    QXMANREF_MANREFR2L(row.id, "[old]", 67, 11, line1, len1, 12, line2, len2, st);
    ASSERT_TRUE(st.blank()) << row.id << ": " << st;
    ASSERT_LE(len1, 67) << row.id;
    ASSERT_LE(len2, 67) << row.id;
    ASSERT_EQ(line1.size(), 79u);
    ASSERT_EQ(KRSLL(line1), len1);
    ASSERT_EQ(KRSLL(line2), len2);
  }
}

TEST_F(Printing, AOneLineReferenceForAHelpTextLeavesLineTwoBlank) {
  load_built_in_table();
  std::string line1(79, '?'), line2(79, '?');
  int32_t len1 = 0, len2 = 0;
  Status st;
  QXMANREF_MANREFR2L("qxd1.5.4", "[See Section 5.4 in QXD-1]", 0, 2, line1, len1, 3, line2,
                     len2, st);
  EXPECT_TRUE(st.blank()) << st;
  const std::string one_line =
      "  [See Section 48.4 of the QUORLAX Manual, \"Brief prompts\".][TopicID:qxd1.5.4]";
  EXPECT_EQ(sig(line1), one_line);
  EXPECT_EQ(len1, static_cast<int32_t>(one_line.size()));
  EXPECT_EQ(line2, std::string(79, ' '));
  EXPECT_EQ(len2, 1);
  EXPECT_TRUE(terminal_lines().empty()) << "nothing printed, notes dropped";
}

// The id is looked up before anything is printed, so neither the old text nor part of a new
// reference may reach the terminal.
TEST_F(Printing, AnUnknownIdStopsWithAnInternalErrorAndPrintsNothingOfTheReference) {
  load_built_in_table();
  Status st;
  QXMANREF_MANREFTT("qxd7.1", "[See section 1 of QXD-7.]", st);
  EXPECT_TRUE(st == "E-ManRef identifier not found:qxd7.1");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_EQ(terminal_text().find("[See"), std::string::npos);
  EXPECT_NE(terminal_text().find("(ERROR RETURN FROM ROUTINE: MANREFTT)"), std::string::npos);
}

TEST_F(Printing, TheEnDashGoesOutUnchangedAndControlBytesBecomeQuestionMarks) {
  // A LOG that gets a copy of every terminal line.
  int32_t log = 0;
  std::string description = "LOGFIL";
  Status log_st;
  QXUNI2("new", log, description, log_st);
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(log, (temp_dir() / "run.log").string(), how), 0);
  QXSLOG(true, log, 'b', log_st);
  ASSERT_TRUE(log_st.blank()) << log_st;
  const auto log_text = [&]() {
    // The log is still open in the run, so its buffer has to be written out before the file is
    // read through a second stream.
    EXPECT_EQ(io::flush(log), 0);
    std::ifstream in(temp_dir() / "run.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  load_built_in_table();
  std::vector<TableRow> rows = built_in_rows();
  // The byte 0x96 is the en dash in Windows-1252. It lies above the ASCII range and must not be
  // treated as a control character.
  const TableRow dash = *std::find_if(rows.begin(), rows.end(), [](const TableRow& r) {
    return r.title.find('\x96') != std::string::npos;
  });
  Status st;
  QXMANREF_MANREFTT(dash.id, "[old]", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_NE(terminal_text().find(std::string(sig(dash.title))), std::string::npos)
      << terminal_text();
  EXPECT_NE(log_text().find(std::string(sig(dash.title))), std::string::npos) << log_text();

  // A local manual of the same date is cited as it stands, control
  // characters shown as "?".
  for (TableRow& r : rows)
    if (sig(r.id) == "qxd3.7.5") r.title = fixed("Newton\x01s method", 70);
  // Equal dates make the changed local title the one that is cited, so its control byte gets as
  // far as the writer.
  set_local_table(20111010, rows, "/q/qxmanual.htm");
  clear_terminal();
  QXMANREF_MANREFTT("qxd3.7.5", "[old]", st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(terminal_lines()[0], "   [See Section 26.5 of the QUORLAX Manual, \"Newton?s method\".]");
  // The notice follows the line it speaks of and so stands between the two lines of the reference.
  // There are two because 44 + 15 + 3 + 18 = 80 is one too many.
  EXPECT_EQ(terminal_lines()[1], " [[1 control characters replaced in above by ?]]");
  EXPECT_EQ(terminal_lines()[2], "   [TopicID:qxd3.7.5]");
  EXPECT_NE(log_text().find("\"Newton?s method\""), std::string::npos) << log_text();
  EXPECT_EQ(log_text().find('\x01'), std::string::npos);
}

// With the lookup off the caller's text is printed without its trailing blanks, and the tables are
// not even loaded.
TEST_F(Printing, WithTheLookupOffTheOldTextIsPrinted) {
  qxmanref().USE_QXMANREF = false;
  Status st;
  QXMANREF_MANREFTT("qxd3.7.5", "[See section 7.5 of QXD-3.]   ", st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(terminal_lines(), shown({"  [See section 7.5 of QXD-3.]"}));
  EXPECT_FALSE(qxmanref().ManRefTablesLoaded);

  QXMANREF_MANREFTT("qxd3.7.5", std::string(80, 'x'), st);
  EXPECT_TRUE(st == "E-Old manual reference string too long");
  EXPECT_EQ(qxbas1().internal_error, 1);

  std::string line1(79, '?'), line2(79, '?');
  int32_t len1 = 0, len2 = 0;
  // The failure from the call before would otherwise still stand in the status and spoil the next
  // check.
  st.clear();
  QXMANREF_MANREFR2L("qxd3.7.5", "[See Section 7.5 of QXD-3.]", 67, 11, line1, len1, 12, line2,
                     len2, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(sig(line1), "           [See Section 7.5 of QXD-3.]");
  EXPECT_EQ(sig(line2), " ");
  // With the indent of 11 these 69 characters would make a line of 80, one more than 79.
  QXMANREF_MANREFR2L("qxd3.7.5", std::string(69, 'x'), 67, 11, line1, len1, 12, line2, len2, st);
  EXPECT_TRUE(st == "E-Old manual ref string longer than defaultMaxLL");

  restart();
  load_built_in_table();
  // Set after the restart, which gives a fresh record. The choice of section must refuse to work
  // with the lookup off even though the table is loaded.
  qxmanref().USE_QXMANREF = false;
  std::string section(12, ' '), title(70, ' ');
  bool has_notes = false;
  TextArray notes(kManRefNotes, kManRefNoteLength);
  st.clear();
  QXMANREF_QXWHICHMANREF("qxd3.7.5", section, title, has_notes, kManRefNotes, notes, st);
  EXPECT_TRUE(st == "E-USE_QXMANREF is FALSE");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

}  // namespace
}  // namespace morvick::test
