// Opening and closing files: the sequential opener with its retries, the
// opener by name with its explanations and echo, fixed-length-record files,
// closing, positioning.
#include "runenv/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "datafiles/creation_info.h"
#include "datafiles/record_layout.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/open_failures.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/exact_length_folder.h"
#include "tests/support/morvick_test.h"
#include "tests/support/nested_folders.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::MorvickTest;
using test::read_file;
using test::trimmed;
using test::write_file;


// Counts lines and not occurrences: a line that holds the text twice adds 1. has_line cannot tell
// one message from two, which this is used for.
int count_lines_containing(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// The echo of a file's name, as printed_only looks for it.
std::string echo(const std::string& text, const std::string& name) {
  // Adds 6 characters around text and name. Tests that use names in the temporary folder compare
  // against this one-line form, because the breaks in the real output move with the length of that
  // folder's name.
  return "(" + text + " '" + name + "'.)";
}

// A name of n characters, "/" and then the digits 1 to 9 and 0 over and
// over (a place in it reads off its digit), with blanks where asked.
std::string digits_name(std::size_t n, const std::vector<std::size_t>& blanks = {}) {
  // For example, n = 12 with a blank at 5 gives "/1234 678901". Places count from 0, and place 0
  // is the '/', so a cut in the output can be read directly as an index for substr.
  std::string name(n, ' ');
  for (std::size_t i = 0; i < n; ++i) name[i] = static_cast<char>('0' + i % 10);
  name[0] = '/';
  for (const std::size_t b : blanks) name[b] = ' ';
  return name;
}

// Starts each test with the echo, the creation information, the layout test and the conversion
// switched off, and with one unit already handed out in unit_. That unit is number 51 and entry 0
// of the unit table; expected messages quote the number, and some tests look at the entry.
class FileOpenTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    int32_t unused = 0;
    QXUNIT("begin", unused, st_);
    QXSEFO(false);
    QXSECI(false);
    QXSREC(true);
    // The test for the other record layout and the conversion are off, so a file is opened as it
    // stands. The tests of OtherLayoutTest switch them on again as they need.
    QXSTLF(false);
    QXSCLF(false, false);
    QXSCMP(st_);
    // Taken after "begin", which starts the numbering, so that it is the first unit.
    unit_ = new_unit();
  }

  // Hands out a unit besides unit_, for tests that need two files open at once or a unit without
  // the settings of an earlier open.
  int32_t new_unit() {
    int32_t unit = 0;
    std::string description = "TEST  ";
    QXUNI2("new", unit, description, st_);
    return unit;
  }

  bool banner_written() const {
    return terminal_text().find("A fatal error has occurred") != std::string::npos;
  }

  // Gives a full name in the temporary folder. Tests that compare whole message lines move into
  // that folder and use short relative names instead, so that the lines read the same wherever the
  // folder is.
  std::string path(const std::string& name) { return (temp_dir() / name).string(); }

  Status st_;
  int32_t unit_ = 0;
};

// ---- The sequential opener -----------------------------------------------------

TEST_F(FileOpenTest, OldFileThatDoesNotExistTakesFourTries) {
  test::InTempDir here(temp_dir());
  const std::string name = "none.har";
  int32_t width_used = -1;
  bool opened = true;
  // The name is padded to 512 characters, yet the messages below must show it without the blanks.
  OPSFPN(unit_, fixed(name, 512), "old", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(st_.blank());
  // oseq() keeps the reason of the last failed sequential open, and the explanation on the
  // terminal follows from it: 4 goes with the text that the file does not exist. No IOSTAT is
  // recorded for this reason.
  EXPECT_EQ(oseq().omess, 4);
  EXPECT_EQ(oseq().iostat_known, 0);
  // Four tries have three pauses between them, 60 ms in all. No pause follows the last try.
  EXPECT_EQ(pause_count().pauses, 3);
  EXPECT_EQ(pause_count().milliseconds, 60);
  EXPECT_TRUE(has_line(terminal_lines(), "  %% UNABLE TO OPEN EXISTING FILE 'none.har'."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   It seems that the file does not exist."))
      << terminal_text();
  EXPECT_FALSE(io::connected(unit_));
}

TEST_F(FileOpenTest, NewOverAnExistingFileDeletesItOnce) {
  test::InTempDir here(temp_dir());
  const std::string name = "sim.txt";
  for (const char* form : {"formatted", "unformatted"}) {
    write_file(name, "old contents\n");
    // Clears the output of the round before, so that the single deletion notice counted below
    // belongs to this form.
    clear_terminal();
    // Starts at -1 so that the 0 expected below must have been stored by the opener.
    int32_t width_used = -1;
    bool opened = false;
    OPSEQ2(unit_, fixed(name, 512), "new", form, 0, width_used, opened, st_);
    ASSERT_TRUE(opened) << form;
    EXPECT_TRUE(st_.blank());
    EXPECT_EQ(width_used, 0);
    // Written even though the echo of opened files is off.
    EXPECT_EQ(count_lines_containing(terminal_lines(), "has been deleted"), 1);
    EXPECT_TRUE(has_line(terminal_lines(), "   (Existing file 'sim.txt' has been deleted.)"))
        << terminal_text();
    EXPECT_EQ(pause_count().pauses, 0);  // a normal open never pauses
    CLSEQ(unit_, "keep", st_);
    EXPECT_TRUE(st_.blank());
    // The test record never stays in the file.
    EXPECT_EQ(read_file(name), "") << form;
  }
}

TEST_F(FileOpenTest, NewFileInAReadOnlyFolder) {
  // Root may write in any ordinary folder, but not in the kernel's /sys.
  fs::path folder = temp_dir() / "locked";
  if (::geteuid() == 0) {
    folder = "/sys";
    // /sys/kernel is there when the kernel's file system is mounted. Without it /sys may be an
    // ordinary folder in which root can create files, and the test would prove nothing.
    if (::access("/sys/kernel", F_OK) != 0) GTEST_SKIP() << "no read-only folder for root";
  } else {
    fs::create_directory(folder);
    // Read and search are allowed and writing is not, so looking the name up succeeds and creating
    // it is what fails.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::string name = (folder / "new.txt").string();
  int32_t width_used = 0;
  bool opened = true;
  OPSFPN(unit_, name, "new", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(oseq().omess, 3);
  EXPECT_NE(terminal_text().find("  %% UNABLE TO CREATE NEW FILE"), std::string::npos);
  EXPECT_TRUE(has_line(terminal_lines(), "  Unable to write to new file")) << terminal_text();
  // The name's length depends on the temporary folder, so it is looked for across line breaks and
  // not as one whole line.
  EXPECT_TRUE(test::printed(terminal_lines(), "Unable to write to new file\n " + name + "\n"));
  EXPECT_TRUE(has_line(terminal_lines(), "  Is this file open in another application or"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  is writing not permitted in this directory?"))
      << terminal_text();
  // 13 is EACCES, permission denied, on Linux.
  EXPECT_TRUE(has_line(terminal_lines(), "      [IOSTAT value is 13.]")) << terminal_text();
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(FileOpenTest, RecordWidthOfTextFiles) {
  struct Case {
    const char* form;
    int32_t request;
    int32_t used;
    int32_t unit_width;
  };
  // A request below 80 is raised to 80 and one above 32000 is cut to 32000. The unit's own width
  // stops at 999, so 5000 is reported as used while the unit has 999. A request of 0 stays 0 and
  // leaves the unit at 80, and an unformatted file ignores the request.
  const Case cases[] = {
      {"formatted", 40, 80, 80},        {"formatted", 5000, 5000, 999},
      {"formatted", 40000, 32000, 999}, {"formatted", 999, 999, 999},
      {"formatted", 0, 0, 80},          {"unformatted", 5000, 0, 80},
  };
  for (const Case& c : cases) {
    // A new unit for each case, so that a width set by the case before cannot pass for the result
    // of this one.
    const int32_t unit = new_unit();
    int32_t width_used = -1;
    bool opened = false;
    OPSEQ2(unit, path("w.txt"), "nwk", c.form, c.request, width_used, opened, st_);
    ASSERT_TRUE(opened);
    EXPECT_EQ(width_used, c.used) << c.request;
    // Carries the unit number into QXUNIT and the width out of it.
    int32_t width = unit;
    QXUNIT("width", width, st_);
    EXPECT_EQ(width, c.unit_width) << c.request;
    CLSEQ(unit, "delete", st_);
    EXPECT_TRUE(st_.blank());
  }
}

TEST_F(FileOpenTest, StatusAndFormWords) {
  const std::string name = path("words.txt");
  write_file(name, "x\n");
  int32_t width_used = 0;
  bool opened = false;
  // The words for opening are taken in capitals or small letters, unlike those for closing, which
  // CloseWordsMustBeLowerCase covers.
  OPSEQ2(unit_, name, "OLD", "Formatted", 0, width_used, opened, st_);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(st_.blank());
  CLSEQ(unit_, "keep", st_);

  struct Case {
    const char* status;
    const char* form;
  };
  // The words must match whole: one letter too many or too few is refused. "header" is a type for
  // the opener by name, which OPSEQ2 does not accept.
  for (const Case& c : {Case{"olde", "formatted"}, Case{"ol", "formatted"}, Case{"old", "formatte"},
                        Case{"old", "header"}}) {
    clear_terminal();
    Status st;
    OPSEQ2(unit_, name, c.status, c.form, 0, width_used, opened, st);
    // At the first word the variable is still true from the good open above, so the opener has to
    // reset it even when it refuses its arguments.
    EXPECT_FALSE(opened);
    EXPECT_EQ(st, "E-Unexpected STATUS or FORM") << c.status << " " << c.form;
    EXPECT_TRUE(banner_written());
  }
  Status st;
  // OPSEQ adds its own name to the trace of routines when the error passes through it.
  OPSEQ(unit_, name, "olde", "formatted", 0, width_used, opened, st);
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: OPSEQ)"))
      << terminal_text();
}

TEST_F(FileOpenTest, SuccessAfterARetryIsReported) {
  test::InTempDir here(temp_dir());
  const std::string name = "late.txt";
  // The file appears while the opener pauses after its first try.
  pause_count().during_pause = [&] { write_file(name, "x\n"); };
  int32_t width_used = 0;
  bool opened = false;
  OPSEQ2(unit_, name, "old", "formatted", 0, width_used, opened, st_);
  EXPECT_TRUE(opened);
  // The first try finds nothing, the file is written during the pause, and the second try
  // succeeds, so a second pause would mean that the opener did not stop at its success.
  EXPECT_EQ(pause_count().pauses, 1);
  // Reported although the echo of opened files is off: a late success is a hint about the file
  // system and not part of the echo.
  EXPECT_TRUE(has_line(terminal_lines(), "  [OPSEQ2. Success with ThisTry=2. File=\"late.txt\"]"))
      << terminal_text();
}

TEST_F(FileOpenTest, ReadAndWriteOpenStartsAtTheBeginning) {
  const std::string name = path("wro.txt");
  write_file(name, "one\ntwo\n");
  int32_t width_used = 0;
  bool opened = false;
  OPSEQ2(unit_, name, "wro", "formatted", 0, width_used, opened, st_);
  ASSERT_TRUE(opened);
  // Writing a line to a sequential file makes it the last one, so of "one" and "two" nothing is
  // left after the new line. An open that stood at the end would have kept both.
  ASSERT_EQ(io::write_line(unit_, "new"), 0);
  CLSEQ(unit_, "keep", st_);
  EXPECT_EQ(read_file(name), "new\n");
}

TEST_F(FileOpenTest, BlankAndEmptyNames) {
  int32_t width_used = 0;
  bool opened = true;
  // An empty name ends the call at once, with no error in the status; opened was true before and
  // has to be reset.
  OPSEQ2(unit_, "", "new", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_EQ(pause_count().pauses, 0);  // nothing tried
  // An all-blank name has length 1 and goes on to the open.
  OPSEQ2(unit_, "   ", "old", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_EQ(oseq().omess, 4);
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileOpenTest, AFailingOpenRecordsItsIostat) {
  // A folder exists but cannot be opened as a file.
  const std::string name = path("folder");
  // The existence inquiry succeeds for a folder and the open then fails, which gives an IOSTAT to
  // record, here EISDIR, 21 on Linux. The reason code stays 0, so the general explanation is
  // printed in place of the one for a missing file.
  fs::create_directory(name);
  int32_t width_used = 0;
  bool opened = true;
  OPSFPN(unit_, name, "old", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_EQ(oseq().omess, 0);
  EXPECT_EQ(oseq().iostat_known, 1);
  EXPECT_EQ(oseq().iostat, EISDIR);
  // An open that fails is tried four times like a missing file, with three pauses between.
  EXPECT_EQ(pause_count().pauses, 3);
  EXPECT_TRUE(has_line(terminal_lines(), "  This may be because this file does not exist, or"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   proceeding here.]")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "      [IOSTAT value is 21.]")) << terminal_text();
  EXPECT_TRUE(st_.blank());
}

TEST_F(FileOpenTest, AFailingInquiryEndsAllTries) {
  // A name too long for the file system: the existence inquiry itself fails.
  const std::string name = "/" + std::string(300, 'a');
  int32_t width_used = 0;
  bool opened = true;
  OPSFPN(unit_, name, "old", "formatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  // Tells a failed inquiry from a failed open, and the message says so after the number. Waiting
  // cannot shorten a name, which fits with there being no pause.
  EXPECT_EQ(oseq().inquiry, 1);
  EXPECT_EQ(oseq().iostat, ENAMETOOLONG);
  EXPECT_EQ(pause_count().pauses, 0);
  EXPECT_TRUE(has_line(terminal_lines(), "      [IOSTAT value is 36, an Inquire error.]"))
      << terminal_text();
}

// A name that opens in the current folder but whose full name, with the
// folder's, is longer than the system takes: the run could make the file
// but never remove or rename it by that full name, so nothing is made and
// the reason is given.
TEST_F(FileOpenTest, AFileWhoseFullNameIsTooLongIsNotMade) {
  // 19 characters. The length asked of the nested folders is PATH_MAX less these 19, so with the
  // '/' between them the full name is too long by itself, while the short name alone opens from
  // inside the folder.
  const std::string name = "aggregated-data.har";
  const fs::path base = temp_dir() / "deep";
  fs::create_directory(base);
  const test::NestedFolders deep(base,
                                 test::NestedFolders::levels_of(base, PATH_MAX - name.size()));
  ASSERT_TRUE(deep.made());
  for (const char* status : {"new", "nwk"}) {
    SCOPED_TRACE(status);
    clear_terminal();
    int32_t width_used = 0;
    bool opened = true;
    {
      // The deep folder is the current one just for the open. The block ends before the checks, so
      // these run from the folder the test started in.
      const test::NestedFolders::Inside inside(deep);
      ASSERT_TRUE(inside.ok());
      OPSFPN(unit_, name, status, "header", 0, width_used, opened, st_);
    }
    EXPECT_FALSE(opened);
    EXPECT_TRUE(st_.blank()) << st_;
    EXPECT_EQ(oseq().iostat, ENAMETOOLONG);
    // Nothing may be left behind, not even an empty file from testing whether the name can be
    // written.
    EXPECT_TRUE(deep.files().empty());
    EXPECT_TRUE(has_line(terminal_lines(), " File name too long")) << terminal_text();
  }
}

// A file made only where nothing is: whatever is found at the name (a
// file, a folder, a link to a file, a link that leads nowhere) is taken:
// nothing is opened, deleted or changed, and no other try is made; a name
// with nothing at it is made as "nwk" makes it.
TEST_F(FileOpenTest, AFileMadeOnlyWhereNothingIsLeavesWhatItFindsAlone) {
  // Each case puts one kind of thing at the name. The last two matter most: a link must count as
  // taken by itself, whether or not it leads to something.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> put;
  } cases[] = {
      {"a file", [](const fs::path& p) { write_file(p, "another program's"); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a link to a file",
       [&](const fs::path& p) {
         write_file(temp_dir() / "target", "another program's");
         fs::create_symlink("target", p);
       }},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path name = temp_dir() / "qxxx1.log";
    // Clears away what the case before put there. remove_all takes a link and not what it leads
    // to.
    fs::remove_all(name);
    c.put(name);
    // Takes the kind of the link and not that of its target, so a link replaced by a plain file
    // would be noticed below.
    const auto kind = fs::symlink_status(name).type();
    // is_regular_file follows links, so for the link to a file this holds the target's contents,
    // and the later comparison shows that nothing was written through the link.
    const std::string before = fs::is_regular_file(name) ? read_file(name) : "";
    // The counts add up over a test, so they start again for each case.
    pause_count() = PauseCount{};
    clear_terminal();
    // Both results start with the opposite of what is expected, so the call has to set each of
    // them.
    bool opened = true;
    bool taken = false;
    make_sequential_file(unit_, name.string(), "formatted", io::Making::replace_own, opened,
                         taken, st_);
    EXPECT_TRUE(st_.blank()) << st_;
    EXPECT_FALSE(opened);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(io::connected(unit_));
    EXPECT_EQ(fs::symlink_status(name).type(), kind);
    if (fs::is_regular_file(name)) {
      EXPECT_EQ(read_file(name), before);
    }
    // An ordinary creating open follows a link that leads nowhere and makes the file at its other
    // end; this shows that it did not happen.
    EXPECT_FALSE(fs::exists(temp_dir() / "nowhere"));
    EXPECT_EQ(pause_count().pauses, 0);
    EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
  }
  // The counterpart with a free name: both results start reversed again and must come back as
  // opened and not taken.
  const fs::path free = temp_dir() / "qxxx2.log";
  bool opened = false;
  bool taken = true;
  make_sequential_file(unit_, free.string(), "formatted", io::Making::replace_own, opened, taken,
                       st_);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(fs::is_regular_file(free));
  ASSERT_EQ(io::close(unit_), 0);
}

// ---- The opener by name -----------------------------------------------------------

TEST_F(FileOpenTest, WrongWordsOfTheOpenerByName) {
  int32_t width_used = 0;
  bool opened = false;
  // "header" is a correct type here; the message names both words because it does not say which
  // one was wrong.
  OPSFPN(unit_, path("x"), "olde", "header", 0, width_used, opened, st_);
  EXPECT_EQ(st_, "E-UNEXPECTED STATUS: olde OR TYPE: header");
  EXPECT_TRUE(banner_written());
  // A print file can be made but not read again or reopened for writing, and capitals do not get
  // round the rule.
  for (const char* status : {"old", "wro", "OLD"}) {
    Status st;
    OPSFPN(unit_, path("x"), status, "print", 0, width_used, opened, st);
    EXPECT_EQ(st, "E-PRINT FILES CANNOT BE OLD FILES") << status;
  }
  Status st;
  // One character more than the 512 a file name may have is refused before any open.
  OPSFPN(unit_, std::string(513, 'a'), "new", "print", 0, width_used, opened, st);
  EXPECT_EQ(st, "E-CONVNM not long enough");
}

TEST_F(FileOpenTest, EchoOfEveryKindAndStatus) {
  QXSEFO(true);
  struct Case {
    const char* type;
    const char* status;
    const char* text;
  };
  // Each kind of file has its own wording, in which unformatted is called binary and formatted
  // text. Print files appear with a new status only, since an old one is refused. The old header
  // file is tested with its rewind further down.
  const Case cases[] = {
      {"header", "new", "Opened new header file"},
      {"unformatted", "nwk", "Opened new binary file"},
      {"formatted", "new", "Opened new text file"},
      {"print", "NWK", "Opened new print file"},
      {"unformatted", "old", "Opened, as binary, existing file"},
      {"formatted", "old", "Opened, as text, existing file"},
      {"header", "wro", "Opened, for writing, header file"},
      {"unformatted", "WRO", "Opened, for writing, binary file"},
      {"formatted", "wro", "Opened, for writing, text file"},
  };
  test::InTempDir here(temp_dir());
  // The file is opened by its short name, yet the echo shows the full one.
  const std::string full = (fs::current_path() / "e.dat").string();
  for (const Case& c : cases) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so WRO and wro are treated
    // alike.
    const char first = static_cast<char>(c.status[0] | 0x20);
    // An old file must exist before the open. For a new one it must not, since the notice about
    // deleting it would be further output that printed_only does not accept.
    if (first == 'o' || first == 'w') write_file("e.dat", "");
    clear_terminal();
    bool opened = false;
    OPFLPN(unit_, "e.dat", c.status, c.type, opened, st_);
    ASSERT_TRUE(opened) << c.type << " " << c.status << st_;
    EXPECT_TRUE(test::printed_only(terminal_lines(), echo(c.text, full)))
        << c.type << " " << c.status;
    // The mark for header files belongs to the unit, which all cases share, so it must be set for
    // "header" and cleared by the closes and the other types.
    bool ha = true;
    QXBAS1_GETQXISHAFILE(unit_, ha, st_);
    EXPECT_EQ(ha, std::string(c.type) == "header");
    CLSEQ(unit_, "delete", st_);
    EXPECT_TRUE(st_.blank());
  }
  EXPECT_EQ(qxcvnm().converted, 'n');
}

// The echo lays a name out by its length and the text's: on the text's
// line while both fit in 71 characters (2 more for the "! (" of a file
// unit), else on a line of its own, which the formatter starts afresh
// (after the pending blank) when the name does not fit after its blank,
// and cuts at the last blank in the second half of a line, or at the
// line's end, when it is longer than a line.  A comment in a file stays
// one on every line.  The names here have the lengths of those limits;
// each is found again whatever the breaks.
TEST_F(FileOpenTest, EchoOfANameLaidOutByItsLength) {
  const std::string text = "Opened new text file";  // 20 characters
  // With its first blank a line takes 80 characters. A name of 73 fills it: 4 characters before
  // the name, 73 and 3 after make 80. One of 74 would need 81 and so moves to a fresh line, where
  // 3 + 74 + 3 is 80 again.
  const std::string n51 = digits_name(51), n52 = digits_name(52), n73 = digits_name(73),
                    n74 = digits_name(74), n150 = digits_name(150),
                    // Cut at the blanks at 50 and 120; not at 20 nor at 140,
                    // each in the first half of its line.
      blanks = digits_name(250, {20, 50, 120, 140});
  // For the name with blanks: the first line has room for 77 characters, and its last blank, at
  // 50, is in the second half, so the cut is there and the blank is dropped. The next line starts
  // at 51 and is cut at 120, after 69 characters. From 121 the only blank in reach, at 140, is in
  // the first half, so the line runs its full 79 up to 200.
  const struct {
    const char* what;
    bool to_file;
    std::string name;
    std::vector<std::string> lines;
  } cases[] = {
      {"text and name 71 long", false, n51, {" (" + text + " '" + n51 + "'.)"}},
      {"text and name 72 long", false, n52, {" (" + text, "   '" + n52 + "'.)"}},
      {"the name's line full", false, n73, {" (" + text, "   '" + n73 + "'.)"}},
      {"the name's line one over", false, n74, {" (" + text, "  ", "  '" + n74 + "'.)"}},
      {"a name longer than a line", false, n150,
       {" (" + text, "  ", "  '" + n150.substr(0, 77), " " + n150.substr(77) + "'.)"}},
      {"a name longer than a line, with blanks", false, blanks,
       {" (" + text, "  ", "  '" + blanks.substr(0, 50), " " + blanks.substr(51, 69),
        " " + blanks.substr(121, 79), " " + blanks.substr(200) + "'.)"}},
      {"to a file, text and name 71 long", true, digits_name(49),
       {" ! (" + text + " '" + digits_name(49) + "'.)"}},
      {"to a file, text and name 72 long", true, digits_name(50),
       {" ! (" + text, " ! '" + digits_name(50) + "'.)"}},
      {"to a file, a name longer than a line", true, n150,
       {" ! (" + text, " ", "! '" + n150.substr(0, 77), "!" + n150.substr(77) + "'.)"}},
  };
  int files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_terminal();
    std::vector<std::string> lines;
    if (c.to_file) {
      // A file of its own for each such case, so that the contents read back come from this echo
      // alone.
      const std::string file = path("echo" + std::to_string(++files) + ".txt");
      const int32_t target = new_unit();
      io::OpenRequest how;
      how.status = io::OpenStatus::new_file;
      ASSERT_EQ(io::open(target, file, how), 0);
      echo_file_name(target, text, c.name, /*quiet=*/false);
      ASSERT_EQ(io::close(target), 0);
      EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
      const std::string written = read_file(file);
      // Splits the text at its newlines and keeps blank lines, since they are part of the layout.
      // If the last line has no newline, find gives npos and the minimum turns it into the end of
      // the text.
      for (std::size_t at = 0, end; at < written.size(); at = end + 1) {
        end = std::min(written.find('\n', at), written.size());
        lines.push_back(written.substr(at, end - at));
      }
    } else {
      echo_file_name(0, text, c.name, /*quiet=*/false);
      lines = terminal_lines();
    }
    EXPECT_EQ(lines, c.lines);
    // Also checks the helper itself: printed_only must recognise the echo through each of these
    // breaks, because other tests rely on it for names whose length they do not control.
    EXPECT_TRUE(test::printed_only(lines, (c.to_file ? "! " : "") + echo(text, c.name)));
  }
}

// The opener's echo of a name longer than a line, made 300 characters
// long whatever the test folder is: the text alone, a blank line, then the
// name cut at the end of each line of 79 characters.
TEST_F(FileOpenTest, EchoOfALongNameTakesTwoLines) {
  QXSEFO(true);
  // 294 characters of folder and the 6 of /r.txt make 300.
  const test::ExactLengthFolder folder(300 - std::string_view("/r.txt").size(), "morvick-echo-");
  // A place where such a folder cannot be made skips the test; a different failure to make it
  // counts as an error on the next line.
  if (folder.for_environment()) GTEST_SKIP() << folder.why();
  ASSERT_TRUE(folder.made()) << folder.why();
  const std::string name = (folder.path() / "r.txt").string();
  ASSERT_EQ(name.size(), 300u);
  int32_t width_used = 0;
  bool opened = false;
  OPSFPN(unit_, name, "new", "formatted", 0, width_used, opened, st_);
  ASSERT_TRUE(opened);
  // The 300 characters fall into 77 + 79 + 79 + 65. The first line of the name has two fewer
  // because a further blank and the opening quote stand on it.
  EXPECT_EQ(terminal_lines(),
            (std::vector<std::string>{" (Opened new text file", "  ", "  '" + name.substr(0, 77),
                                      " " + name.substr(77, 79), " " + name.substr(156, 79),
                                      " " + name.substr(235) + "'.)"}));
}

// To a file unit the echo is a comment: every line of it begins with "!",
// or with " !", but the blank one before the name's lines; a name longer
// than the file's width (made 300 characters long) goes on over lines that
// each begin with "!".
TEST_F(FileOpenTest, EchoToAFileUnitIsAComment) {
  const test::ExactLengthFolder folder(300 - std::string_view("/named.txt").size(),
                                       "morvick-echo-");
  if (folder.for_environment()) GTEST_SKIP() << folder.why();
  ASSERT_TRUE(folder.made()) << folder.why();
  const std::string name = (folder.path() / "named.txt").string();
  ASSERT_EQ(name.size(), 300u);
  write_file(name, "");
  const int32_t target = new_unit();
  io::OpenRequest how;
  how.status = io::OpenStatus::new_file;
  ASSERT_EQ(io::open(target, path("out.txt"), how), 0);
  // Opened through the record layer and for reading, so the opener by name has no part in this:
  // QXIEFN has to find the name from the unit alone.
  io::OpenRequest old;
  old.action = io::Action::read;
  ASSERT_EQ(io::open(unit_, name, old), 0);
  QXIEFN(target, unit_, "Data read from", st_);
  EXPECT_TRUE(st_.blank());
  ASSERT_EQ(io::close(target), 0);
  // The same cuts at 77, 156 and 235 as on the terminal. The "!" takes the place of the first
  // blank on the lines that carry the name.
  EXPECT_EQ(read_file(path("out.txt")), " ! (Data read from\n \n! '" + name.substr(0, 77) + "\n!" +
                                            name.substr(77, 79) + "\n!" + name.substr(156, 79) +
                                            "\n!" + name.substr(235) + "'.)\n");
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(FileOpenTest, EchoOfAUnitWithoutFile) {
  // unit_ is handed out but has no file, so there is no name to ask for. An echo that fails is
  // reported as an error and not passed over.
  QXIEFN(0, unit_, "Opened new text file", st_);
  EXPECT_EQ(st_, "E-INQUIRE ERROR");
  EXPECT_TRUE(has_line(terminal_lines(), "    ** INQUIRE ERROR on unit number     51."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXIEFN)"))
      << terminal_text();
  // With an error already in the status nothing is written.
  clear_terminal();
  Status failed("E-Earlier");
  QXIEFN(0, unit_, "Opened new text file", failed);
  EXPECT_EQ(failed, "E-Earlier");
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(FileOpenTest, NoHandleAdviceOnThisBuild) {
  // 141 alone means nothing here: the advice needs both that number and the build whose runtime
  // uses it.
  OPNOFH("x.har", 5, 141, st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_TRUE(terminal_lines().empty());
  // The build whose runtime reports a lack of handles as 141.
  set_run_control_text(run_control::compiler_code, "f2");
  // The right build with another number, 13, stays silent as well; the next call brings both
  // conditions together.
  OPNOFH("x.har   ", 5, 13, st_);
  EXPECT_TRUE(st_.blank());
  OPNOFH("x.har   ", 5, 141, st_);
  EXPECT_EQ(st_, "E - Not enough file handles");
  EXPECT_TRUE(has_line(terminal_lines(), " %% Unable to open file x.har")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  Not enough file handles (IOSTAT = 141, FXMRK2)"))
      << terminal_text();
  EXPECT_TRUE(
      has_line(terminal_lines(), "     C:\\WINNT\\SYSTEM32), reboot and try running again."))
      << terminal_text();
}

// ---- Old files: creation information and the other record layout ------------------

TEST_F(FileOpenTest, OldTextFileWithCreationInformation) {
  test::InTempDir here(temp_dir());
  bool opened = false;
  OPFLPN(unit_, "made.txt", "new", "formatted", opened, st_);
  ASSERT_TRUE(opened);
  // Puts the creation information at the front of the file, and the line after it is the first
  // data. The echo is still off, so this part adds nothing that the checks below could mistake for
  // their own output.
  WRCREF(unit_, "TESTPROG test run", "formatted", st_);
  ASSERT_EQ(io::write_line(unit_, "data line"), 0);
  CLSEQ(unit_, "keep", st_);
  ASSERT_TRUE(st_.blank()) << st_;

  QXSEFO(true);
  QXSECI(true);
  clear_terminal();
  OPFLPN(unit_, "made.txt", "old", "formatted", opened, st_);
  ASSERT_TRUE(opened) << st_ << terminal_text();
  EXPECT_TRUE(st_.blank()) << st_;
  // The echo first, then the creation information.
  const std::string full = (fs::current_path() / "made.txt").string();
  const std::string shown = terminal_text();
  // Finds the echo wherever its lines break and returns where it begins and ends. The begin shows
  // that nothing but blanks and newlines comes before it, and the search from the end on shows
  // that the creation information follows it.
  const auto at = test::find_printed(shown, echo("Opened, as text, existing file", full));
  ASSERT_TRUE(at) << shown;
  EXPECT_EQ(at->begin, shown.find_first_not_of(" \n")) << shown;
  EXPECT_NE(shown.find("This file was created", at->end), std::string::npos) << shown;
  EXPECT_EQ(qxcvnm().converted, 'n');
  // The file is left after its creation lines.
  char line[9];
  ASSERT_EQ(io::read_line(unit_, line), 0);
  EXPECT_EQ(std::string_view(line, 9), "data line");
  CLSEQ(unit_, "keep", st_);
}

TEST_F(FileOpenTest, OldHeaderArrayFileIsRewound) {
  test::InTempDir here(temp_dir());
  bool opened = false;
  OPFLPN(unit_, "made.har", "new", "header", opened, st_);
  ASSERT_TRUE(opened);
  WRCREF(unit_, "TESTPROG test run", "header", st_);
  CLSEQ(unit_, "keep", st_);
  ASSERT_TRUE(st_.blank()) << st_;
  QXSEFO(true);
  clear_terminal();
  // Status and type in capitals must choose the same path as the small letters.
  OPFLPN(unit_, "made.har", "OLD", "HEADER", opened, st_);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(st_.blank()) << st_;
  // The creation information is still switched off, so the echo is the whole output.
  EXPECT_TRUE(test::printed_only(terminal_lines(),
                                  echo("Opened, as header, existing file",
                                       (fs::current_path() / "made.har").string())));
  bool ha = false;
  QXBAS1_GETQXISHAFILE(unit_, ha, st_);
  EXPECT_TRUE(ha);
  char first[4];
  // Nothing was written after the creation information, so a file left behind it would give end of
  // file here. Reading a record shows that it stands at its beginning.
  ASSERT_EQ(io::read_record(unit_, {io::bytes_into(first)}), 0);  // from the start
  CLSEQ(unit_, "keep", st_);
}

TEST_F(FileOpenTest, CreationInformationThatCannotBeRead) {
  test::InTempDir here(temp_dir());
  // A first line that looks like the start of creation information, with nothing after it to read.
  write_file("broken.txt", "CREI\n");
  bool opened = true;
  OPFLPN(unit_, "broken.txt", "old", "formatted", opened, st_);
  EXPECT_FALSE(opened);
  // The status starts with W, a warning, and still the file counts as not opened, so a caller must
  // look at both.
  EXPECT_EQ(st_, "W-Problem reading Creation Information");
  EXPECT_EQ(QXWRN("hm", 0), 1);
  EXPECT_TRUE(has_line(terminal_lines(),
                       "   %% WARNING. Problem in reading the Creation Information from this "
                       "file.."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  Despite that, continue executing the program."));
  // This question belongs to files opened as header files; the next test, which opens a text file
  // as one, expects it.
  EXPECT_FALSE(has_line(terminal_lines(), "     (Is this file really a Header Array file?)"));
  // The unit is closed again but stays handed out: the caller may reopen on it.
  EXPECT_FALSE(io::connected(unit_));
  EXPECT_EQ(unit_table().entries[0].in_use, 1);
  write_file("good.txt", "x\n");
  Status st;
  // The same unit serves again, with a fresh Status because st_ still holds the warning.
  OPFLPN(unit_, "good.txt", "old", "formatted", opened, st);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(st.blank());
}

TEST_F(FileOpenTest, HeaderArrayFileThatIsNotOne) {
  test::InTempDir here(temp_dir());
  // Plain text opened as a header file: the failure comes up while the creation information is
  // read, so it has the same status as a broken text file and only the added question tells them
  // apart.
  write_file("text.har", "This is not a Header Array file\n");
  QXSEFO(true);
  QXSECI(true);
  bool opened = true;
  OPFLPN(unit_, "text.har", "old", "header", opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_EQ(st_, "W-Problem reading Creation Information");
  EXPECT_TRUE(has_line(terminal_lines(), "     (Is this file really a Header Array file?)"))
      << terminal_text();
  EXPECT_FALSE(io::connected(unit_));
}

// Adds a pair of files with equal contents in the two record layouts. The tests open the second
// file with the layout test and the conversion set in different ways.
class OtherLayoutTest : public FileOpenTest {
 protected:
  // A binary file of three records in this build's layout, and its copy in
  // the other layout.
  void SetUp() override {
    // Has to run first: it starts the unit table and hands out unit_, which the lines below write
    // with.
    FileOpenTest::SetUp();
    qxruni(run_integer::start_day) = 45;  // the day of the year the run started: names the copies
    own_ = path("own.bin");
    other_ = path("other.bin");
    int32_t width_used = 0;
    bool opened = false;
    OPSEQ2(unit_, own_, "new", "unformatted", 0, width_used, opened, st_);
    ASSERT_TRUE(opened);
    // The records hold the numbers 1, 2 and 3, so a converted copy can be checked by value and by
    // order.
    for (int32_t k = 1; k <= 3; ++k) ASSERT_EQ(io::write_record(unit_, {io::bytes_of(k)}), 0);
    CLSEQ(unit_, "keep", st_);
    bool done = false;
    bool answer = false;
    QXTCLF("fmk", own_, "vmk", other_, true, done, answer, st_);
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on both
    // files.
    ASSERT_TRUE(done && answer && st_.blank()) << st_;
    // Drops what the preparation printed, so that the tests see their own messages.
    clear_terminal();
  }

  std::string own_;
  std::string other_;
};

TEST_F(OtherLayoutTest, RefusedWhenNotConverted) {
  // Looks for the other layout but does not allow a conversion. The file can then not be used, and
  // the caller gets opened as false with a blank status, the reason being left in oseq() as 22.
  QXSTLF(true);
  QXSCLF(false, false);
  int32_t width_used = 0;
  bool opened = true;
  OPSFPN(unit_, other_, "old", "unformatted", 0, width_used, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(st_.blank());
  EXPECT_EQ(oseq().omess, 22);
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  This is a binary file in the other record layout. You must convert it"))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  to the layout of this program before this program can read it."));
  // Without the test the file is opened as it is.
  QXSTLF(false);
  // The opener by itself does not look into the records: with the test off, the wrong layout would
  // first show when something is read.
  OPSFPN(unit_, other_, "old", "unformatted", 0, width_used, opened, st_);
  EXPECT_TRUE(opened);
}

TEST_F(OtherLayoutTest, ConvertedCopyIsOpenedAndDeletedOnClose) {
  QXSTLF(true);
  QXSCLF(true, false);
  int32_t width_used = 0;
  bool opened = false;
  OPSFPN(unit_, fixed(other_, 512), "old", "unformatted", 0, width_used, opened, st_);
  ASSERT_TRUE(opened) << st_ << terminal_text();
  EXPECT_TRUE(st_.blank()) << st_;
  // qxcvnm() remembers both names of the last open: the one the caller gave, and the copy that was
  // really opened. An open without conversion leaves 'n' there.
  EXPECT_EQ(qxcvnm().converted, 'y');
  EXPECT_EQ(sig(qxcvnm().given), other_);
  const std::string copy(sig(qxcvnm().opened));
  EXPECT_NE(copy, other_);
  EXPECT_TRUE(fs::exists(copy));
  std::string mark(6, ' ');
  // QXUNI2 takes the unit by reference, so it gets a copy and unit_ cannot be changed by it.
  int32_t u = unit_;
  // The answer comes back in the text argument: 'y' says that the unit has a temporary copy.
  QXUNI2("tempc?", u, mark, st_);
  EXPECT_EQ(mark[0], 'y');
  // Reading the numbers through the normal record calls shows that the copy is in this program's
  // layout.
  for (int32_t k = 1; k <= 3; ++k) {
    int32_t value = 0;
    ASSERT_EQ(io::read_record(unit_, {io::bytes_into(value)}), 0);
    EXPECT_EQ(value, k);
  }
  // "keep" is the caller's wish for the file it named. The unit carries the mark of a temporary
  // copy, so the copy goes and the caller's own file stays.
  CLSEQ(unit_, "keep", st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(other_));
}

// ---- Fixed-length records ------------------------------------------------------------

TEST_F(FileOpenTest, DirectAccessRecordLengths) {
  struct Case {
    const char* form;
    int32_t characters, integers, reals;
    int64_t length;
  };
  // A formatted record has as many bytes as characters asked for, 12, and the numbers do not
  // count. An unformatted one adds 4 bytes for each integer and real: 4 + 2 * 4 + 3 * 4 = 24. The
  // last case is a single integer, 4, with the form in capitals.
  const Case cases[] = {
      {"formatted", 12, 5, 5, 12}, {"unformatted", 4, 2, 3, 24}, {"UNFORMATTED", 0, 1, 0, 4}};
  for (const Case& c : cases) {
    const std::string name = path("direct.dat");
    bool opened = false;
    OPDIR(unit_, name, "new", c.form, c.characters, c.integers, c.reals, opened, st_);
    ASSERT_TRUE(opened) << c.form;
    // Only record 2 is written, with 2 characters. The file must still come out two full records
    // long, which gives the record length away: 48 bytes for the length of 24.
    ASSERT_EQ(io::write_direct(unit_, 2, io::bytes_of("ab")), 0);
    CLFILE(unit_, "keep", st_);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(name)), 2 * c.length) << c.form;
    OPDIR(unit_, name, "old", c.form, c.characters, c.integers, c.reals, opened, st_);
    ASSERT_TRUE(opened);
    char two[2];
    // Reading fewer bytes than the record holds is allowed.
    EXPECT_EQ(io::read_direct(unit_, 2, io::bytes_into(two)), 0);
    CLFILE(unit_, "delete", st_);
    EXPECT_TRUE(st_.blank());
  }
}

TEST_F(FileOpenTest, DirectAccessNewOverAnExistingFile) {
  test::InTempDir here(temp_dir());
  const std::string name = "direct.dat";
  // 100 bytes are no whole number of records of 12, but the old contents do not matter: the file
  // is deleted and made afresh, and it ends with 0 bytes because nothing is written to it.
  write_file(name, std::string(100, 'x'));
  bool opened = false;
  OPDIR(unit_, fixed(name, 512), "new", "unformatted", 12, 0, 0, opened, st_);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(has_line(terminal_lines(), "   (Existing file 'direct.dat' has been deleted.)"))
      << terminal_text();
  CLFILE(unit_, "keep", st_);
  EXPECT_EQ(fs::file_size(name), 0u);
}

TEST_F(FileOpenTest, DirectAccessWords) {
  bool opened = false;
  // Direct access knows no "wro". OPDIR returns a plain error for it, while OPDPFN treats a wrong
  // word as an internal error, with the banner.
  OPDIR(unit_, path("d"), "wro", "formatted", 1, 0, 0, opened, st_);
  EXPECT_EQ(st_, "E-Unexpected STATUS or FORM");
  EXPECT_FALSE(banner_written());
  Status st;
  OPDPFN(unit_, path("d"), "old", "print", 1, 0, 0, opened, st);
  EXPECT_EQ(st, "E-UNEXPECTED STATUS OR TYPE");
  EXPECT_TRUE(banner_written());
}

TEST_F(FileOpenTest, DirectAccessEchoAndExplanation) {
  QXSEFO(true);
  test::InTempDir here(temp_dir());
  bool opened = false;
  // Records of three integers. The echo says "file" without a kind, unlike that of the sequential
  // opener.
  OPDPFN(unit_, "d.dat", "new", "unformatted", 0, 3, 0, opened, st_);
  ASSERT_TRUE(opened);
  const std::string full = (fs::current_path() / "d.dat").string();
  EXPECT_TRUE(test::printed_only(terminal_lines(), echo("Opened new file", full)));
  CLFILE(unit_, "keep", st_);
  clear_terminal();
  const std::string missing = "none.dat";
  // A missing old file is explained at once, with IOSTAT 2, ENOENT. The sequential opener would
  // have tried four times.
  OPDPFN(unit_, missing, "old", "unformatted", 0, 3, 0, opened, st_);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(st_.blank());
  EXPECT_TRUE(has_line(terminal_lines(), "      (IOSTAT value is 2.)")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "  **UNABLE TO OPEN FILE 'none.dat'.")) << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "    for one of several other reasons."))
      << terminal_text();
  EXPECT_EQ(pause_count().pauses, 0);  // no retries
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(FileOpenTest, CloseWordsMustBeLowerCase) {
  const std::string name = path("c.txt");
  int32_t width_used = 0;
  bool opened = false;
  OPSEQ2(unit_, name, "new", "formatted", 0, width_used, opened, st_);
  ASSERT_TRUE(opened);
  // Refused and still open: with a wrong word it is not clear whether the file should stay, so
  // nothing is done to it.
  CLFILE(unit_, "KEEP", st_);
  EXPECT_EQ(st_, "E-Unexpected status");
  EXPECT_TRUE(banner_written());
  EXPECT_TRUE(has_line(terminal_lines(), "  Status must be lowercase 'keep' or 'delete'"))
      << terminal_text();
  EXPECT_TRUE(io::connected(unit_));  // not closed

  // In a fatal situation the file is kept, with a notice.
  clear_terminal();
  // st_ now holds the error of the first call, and that makes this the fatal situation. The word
  // is wrong again, but the file is closed and kept, so that an error does not also cost the user
  // the file.
  CLFILE(unit_, "DELETE", st_);
  EXPECT_EQ(st_, "E-Unexpected status");
  EXPECT_FALSE(io::connected(unit_));
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(
      trimmed(terminal_lines()),
      (std::vector<std::string>{"  (In subroutine CLFILE,",
                                "   status set to 'keep' for file in fatal error situation.)"}));
}

TEST_F(FileOpenTest, ClosingAUnitWithoutFile) {
  CLFILE(unit_, "keep", st_);
  EXPECT_EQ(st_, "E-No file connected to unit");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: CLFILE)"))
      << terminal_text();
  // Quiet while stopping.
  clear_terminal();
  // Once the program is stopping, a unit without a file is nothing to complain about: no message,
  // no error, no pause.
  QXSSTP(true);
  Status st;
  CLFILE(unit_, "keep", st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(pause_count().pauses, 0);
}

TEST_F(FileOpenTest, TemporaryCopyIsDeletedOnKeep) {
  const std::string name = path("copy.tmg");
  int32_t width_used = 0;
  bool opened = false;
  OPSEQ2(unit_, name, "new", "unformatted", 0, width_used, opened, st_);
  ASSERT_TRUE(opened);
  int32_t u = unit_;
  std::string unused(6, ' ');
  // Marks the file on this unit as a temporary copy, as a conversion would, so that the close can
  // be tested without one.
  QXUNI2("tempcopy", u, unused, st_);
  CLFILE(unit_, "keep", st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_FALSE(fs::exists(name));
  std::string answer(6, ' ');
  QXUNI2("tempc?", u, answer, st_);
  EXPECT_EQ(answer[0], 'n');  // the mark is cleared; the unit stays handed out
  EXPECT_EQ(unit_table().entries[0].in_use, 1);
}

// A close, a rewind or a backspace that fails on the file's last writes (a
// full disk shows there) is that file's failed write: the write-error
// report names the unit, the file and the system's reason, once, and the
// file is not tried again into a false success on a unit already closed.
// A write failure already reported is not reported again.
TEST_F(FileOpenTest, AStepFailingOnTheLastWritesIsTheFilesFailedWrite) {
  struct Case {
    std::string step;
    std::string routine;
  };
  // The four steps that have to bring the waiting output to the disk first, each with the routine
  // whose name must appear in the trace.
  const std::vector<Case> cases = {
      {"close", "CLFILE"}, {"rewind", "QXREW"}, {"backspace", "QXBSP"}, {"end-of-file", "QXWNDF"}};
  for (const Case& c : cases) {
    for (const bool told_before : {false, true}) {
      SCOPED_TRACE(c.step + (told_before ? ", reported before" : ""));
      clear_terminal();
      // The round before ended with an error in the status, and this one must start without it.
      st_.clear();
      const std::string name = path("full.txt");
      int32_t width_used = 0;
      bool opened = false;
      OPSEQ2(unit_, name, "new", "formatted", 0, width_used, opened, st_);
      ASSERT_TRUE(opened);
      ASSERT_EQ(io::write_line(unit_, "a line the disk has no room for"), 0);
      // Set after the line is written: the line is still waiting, and the failure, ENOSPC or 28,
      // comes up when the next step sends it out.
      io::write_failure() = {4, name, ENOSPC};
      if (told_before) {
        // A Status of its own keeps st_ blank, so the error checked below must come from the step
        // itself even when its message is left out.
        Status reported;
        QXWERR(unit_, io::flush(unit_), reported);
        clear_terminal();
      }
      if (c.step == "close") CLFILE(unit_, "keep", st_);
      if (c.step == "rewind") QXREW(unit_, st_);
      if (c.step == "backspace") QXBSP(unit_, 1, st_);
      if (c.step == "end-of-file") QXWNDF(unit_, st_);
      // Switched off before the checks, so that it does not reach into the next round.
      io::write_failure() = {};
      EXPECT_EQ(st_, "E-WRITE ERROR");
      const std::vector<std::string> lines = terminal_lines();
      if (told_before) {
        // The user has read about this failure once already; the step still returns the error, so
        // the caller does not take the file for complete.
        EXPECT_TRUE(lines.empty()) << terminal_text();
      } else {
        EXPECT_TRUE(test::has_block(lines, {"   ** ERROR during write to unit number " +
                                          std::to_string(unit_) + ".",
                                      "      (IOSTAT value is 28.)", "  Is the disk full?"}))
            << terminal_text();
        EXPECT_TRUE(has_line(lines, "   File is: " + name)) << terminal_text();
        EXPECT_TRUE(has_line(lines, " No space left on device")) << terminal_text();
        EXPECT_TRUE(has_line(lines, "   (ERROR RETURN FROM ROUTINE: " + c.routine + ")"))
            << terminal_text();
        // The step must not add its own message to the write report, which would make one failure
        // look like two.
        EXPECT_EQ(terminal_text().find("ERROR rewinding"), std::string::npos) << terminal_text();
        EXPECT_EQ(terminal_text().find("ERROR closing"), std::string::npos) << terminal_text();
        EXPECT_EQ(terminal_text().find("ERROR backspacing"), std::string::npos)
            << terminal_text();
      }
      // After a failed close the unit is free, so trying to close it again would find no file. The
      // other steps leave the file connected.
      EXPECT_EQ(io::connected(unit_), c.step != "close");
      EXPECT_EQ(pause_count().pauses, 0);  // no retries
      // Frees the unit for the next round. The result is dropped, since the failed write has been
      // checked already.
      if (io::connected(unit_)) (void)io::close(unit_);
    }
  }
}

TEST_F(FileOpenTest, CloseAfterAnErrorAttemptsEveryStep) {
  const std::string name = path("s.har");
  int32_t width_used = 0;
  bool opened = false;
  OPSFPN(unit_, name, "new", "header", 0, width_used, opened, st_);
  ASSERT_TRUE(opened);
  // The status holds an error before the close begins. CLSEQ still closes and deletes the file and
  // clears the header mark, and leaves the first error in place.
  Status failed("E-Something went wrong");
  CLSEQ(unit_, "delete", failed);
  EXPECT_EQ(failed, "E-Something went wrong");
  EXPECT_FALSE(io::connected(unit_));
  EXPECT_FALSE(fs::exists(name));
  bool ha = true;
  QXBAS1_GETQXISHAFILE(unit_, ha, st_);
  EXPECT_FALSE(ha);
  EXPECT_TRUE(terminal_lines().empty()) << terminal_text();
  // Again on the now closed unit: still quiet, still every step.
  CLSEQ(unit_, "keep", failed);
  EXPECT_EQ(failed, "E-Something went wrong");
}

// ---- Positioning -----------------------------------------------------------------------

TEST_F(FileOpenTest, PositionAfterTheLastRecord) {
  for (const char* type : {"unformatted", "header", "formatted"}) {
    const bool text = std::string(type) == "formatted";
    const std::string name = path("three");
    {
      int32_t width_used = 0;
      bool opened = false;
      OPSEQ2(unit_, name, "new", text ? "formatted" : "unformatted", 0, width_used, opened, st_);
      ASSERT_TRUE(opened);
      for (int32_t k = 1; k <= 3; ++k) {
        if (text) {
          ASSERT_EQ(io::write_line(unit_, std::to_string(k)), 0);
        } else {
          ASSERT_EQ(io::write_record(unit_, {io::bytes_of(k)}), 0);
        }
      }
      // Back to the beginning, so that ENDSEQ has to move over the three records and does not find
      // itself at the end by chance.
      ASSERT_EQ(io::rewind(unit_), 0);
    }
    bool done = false;
    ENDSEQ(unit_, type, done, st_);
    EXPECT_TRUE(done) << type;
    EXPECT_TRUE(st_.blank());
    const int32_t four = 4;
    if (text) {
      // The fourth record shows the position: at a wrong place it would overwrite one of the three
      // or cut off those after it.
      ASSERT_EQ(io::write_line(unit_, "4"), 0);
    } else {
      ASSERT_EQ(io::write_record(unit_, {io::bytes_of(four)}), 0);
    }
    CLSEQ(unit_, "keep", st_);
    if (text) {
      EXPECT_EQ(read_file(name), "1\n2\n3\n4\n");
    } else {
      // Each record takes 12 bytes, its 4 of data with a length of 4 bytes before and after them,
      // so four records make 48.
      EXPECT_EQ(fs::file_size(name), 4u * 12u) << type;
    }
  }
}

TEST_F(FileOpenTest, PositionAfterTheLastRecordChecksEveryFrame) {
  // Builds a record as it lies in the file: the length in 4 bytes, the data, the same length
  // again. For "abc" that is 11 bytes, 3 in front and 3 behind.
  const auto framed = [](const std::string& payload) {
    const auto n = static_cast<int32_t>(payload.size());
    std::string field(4, '\0');
    std::memcpy(field.data(), &n, 4);
    return field + payload + field;
  };
  // Two good records of 12 and 3000 bytes, 3028 bytes with their lengths, stand before each kind
  // of damage, so the faults are met only after a good beginning.
  const std::string two = framed("first record") + framed(std::string(3000, 'x'));
  struct Case {
    const char* what;
    std::string bytes;
    bool done;
  };
  // The cut record keeps 7 of 13 bytes: its length and 3 letters of "later". In the next case the
  // last byte of the closing length is changed, so it no longer equals 3000. In the last one the
  // length says 65535 and 4 bytes follow; the 8 is given because the text contains zeros.
  const Case cases[] = {
      {"whole records", two, true},
      {"an empty record last", two + framed(""), true},
      {"a tail shorter than a frame", two + "abc", false},
      {"a record cut short", two + framed("later").substr(0, 7), false},
      {"lengths that differ", two.substr(0, two.size() - 1) + "\x7f", false},
      {"a length beyond the end", two + std::string("\xff\xff\x00\x00\x00\x00\x00\x00", 8),
       false},
  };
  const std::string name = path("frames");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(name, c.bytes);
    io::OpenRequest how;
    how.form = io::Form::unformatted;
    ASSERT_EQ(io::open(unit_, name, how), 0);
    Status st;
    // Starts as the opposite of what is expected, so ENDSEQ has to set it both ways.
    bool done = !c.done;
    ENDSEQ(unit_, "header", done, st);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(st.failed(), !c.done);
    if (c.done) {
      // A record is added only behind a sound file. After a failure the position means nothing,
      // and the file is compared unchanged.
      const int32_t four = 4;
      ASSERT_EQ(io::write_record(unit_, {io::bytes_of(four)}), 0);
    }
    ASSERT_EQ(io::close(unit_), 0);
    if (c.done) {
      // The added record must follow directly on the last byte, with the number 4 stored lowest
      // byte first.
      EXPECT_EQ(read_file(name), c.bytes + framed(std::string("\x04\0\0\0", 4)));
    } else {
      EXPECT_EQ(read_file(name), c.bytes);
    }
  }
}

TEST_F(FileOpenTest, PositionInAnEmptyFile) {
  const std::string name = path("empty");
  write_file(name, "");
  io::OpenRequest how;
  ASSERT_EQ(io::open(unit_, name, how), 0);
  // In an empty file the end is already reached: that counts as done and is not an error.
  bool done = false;
  ENDSEQ(unit_, "formatted", done, st_);
  EXPECT_TRUE(done);
  EXPECT_TRUE(st_.blank());
  // "text" is not a type; the word for such files is "formatted".
  ENDSEQ(unit_, "text", done, st_);
  EXPECT_FALSE(done);
  EXPECT_EQ(st_, "E-UNEXPECTED FILE TYPE");
}

TEST_F(FileOpenTest, PositionWhenTheSecondPassEndsEarly) {
  // A pipe cannot be read twice: the second pass meets its end at once.
  const std::string name = path("pipe");
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  // Opening a pipe waits until its other end is opened too, so the writer needs a thread of its
  // own. It takes a copy of the name, so it does not depend on the test's variable.
  std::thread writer([name] {
    const int fd = ::open(name.c_str(), O_WRONLY);
    if (fd < 0) return;
    // The array has an ending null, which the length given to write leaves out.
    const char lines[] = "1\n2\n3\n";
    (void)!::write(fd, lines, sizeof lines - 1);
    ::close(fd);
  });
  io::OpenRequest how;
  how.action = io::Action::read;
  const int32_t opened = io::open(unit_, name, how);
  // Joined before the result is checked: a failed check leaves the function, and destroying a
  // thread that is not joined ends the program. The 6 bytes fit in the pipe, so the writer
  // finishes without being read.
  writer.join();
  ASSERT_EQ(opened, 0);
  bool done = true;
  // ENDSEQ goes through the file twice, and the first pass uses up what the pipe held. The second
  // then ends before it has seen as many records, which must be an error and not a position.
  ENDSEQ(unit_, "formatted", done, st_);
  EXPECT_FALSE(done);
  EXPECT_EQ(st_, "E-Premature EOF");
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  Premature end-of-file on second pass  (Unit number is 51, IOSTAT "
                       "value is -1.)"))
      << terminal_text();
}

TEST_F(FileOpenTest, PositioningFailures) {
  // No file is connected to unit_ here, which is the simplest way to make a rewind fail.
  QXREW(unit_, st_);
  EXPECT_EQ(st_, "E-ERROR REWINDING FILE");
  EXPECT_TRUE(
      has_line(terminal_lines(), "    ** ERROR rewinding file attached to unit number     51."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "       (IOSTAT value is   2002.)")) << terminal_text();

  // Backspacing a fixed-length-record file is not possible.
  bool opened = false;
  Status st;
  OPDIR(unit_, path("d.dat"), "new", "formatted", 10, 0, 0, opened, st);
  ASSERT_TRUE(opened);
  clear_terminal();
  // Going back by 0 records does nothing, so it is no error even on a file that cannot be
  // backspaced; the next call shows that 2 is one.
  QXBSP(unit_, 0, st);
  EXPECT_TRUE(st.blank());
  QXBSP(unit_, 2, st);
  EXPECT_EQ(st, "E-ERROR backspacing file");
  EXPECT_TRUE(
      has_line(terminal_lines(), "   ** ERROR backspacing file attached to unit number 51."))
      << terminal_text();
  EXPECT_TRUE(has_line(terminal_lines(), "      (IOSTAT value is 2007.)")) << terminal_text();
  CLFILE(unit_, "keep", st);

  // An end-of-file record on a file open for reading only.
  write_file(path("r.txt"), "x\n");
  io::OpenRequest how;
  // Marking the end of the file is a kind of writing, so it must fail on a file opened for
  // reading. It has a Status of its own, because st already holds the backspace error.
  how.action = io::Action::read;
  ASSERT_EQ(io::open(unit_, path("r.txt"), how), 0);
  Status end;
  QXWNDF(unit_, end);
  EXPECT_EQ(end, "E-ENDFILE error");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXWNDF)"))
      << terminal_text();
}

}  // namespace
}  // namespace morvick
