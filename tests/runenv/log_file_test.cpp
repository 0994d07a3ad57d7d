// The temporary LOG, its copy into a chosen LOG, and the report file's
// file-name lines.
#include "runenv/log_file.h"

#include <linux/fs.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/file_holds.h"
#include "runenv/file_io.h"
#include "runenv/messages.h"
#include "runenv/os_services.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/folder_locks.h"
#include "tests/support/morvick_test.h"
#include "tests/support/nested_folders.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogIdentity = "<morvick 15-OCT-2013 (a KOVRA-generated program)>";

// Blank lines reach a file as one blank.
const std::string kHeading =
    " \n"
    " This QUORLAX log file was created at 14:05:09 on 05-MAR-2026 by the program\n"
    "  <morvick 15-OCT-2013 (a KOVRA-generated program)>\n"
    " which accesses some of the routines in the QUORLAX software release\n"
    "  <QUORLAX  Release 11.0-001   November 2011>\n"
    " \n";

// The text with the trailing blanks of every line removed.
std::string without_trailing_blanks(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t keep = end;
    while (keep > start && text[keep - 1] == ' ') --keep;
    out.append(text, start, keep - start);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

std::string log_file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogFileTest : public test::StartedTest {
 protected:
  void SetUp() override {
    StartedTest::SetUp();
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    enter_temp_dir();
  }

  // Opens the temporary LOG; its unit.
  int32_t temporary_log() {
    Status st;
    QXTLOG(kLogIdentity, st);
    EXPECT_TRUE(st.blank()) << st;
    char state = ' ';
    int32_t unit = 0;
    QXLOG(state, unit, st);
    EXPECT_EQ(state, 'b');
    return unit;
  }
  // A new text file on a unit from the table.
  int32_t new_text_unit(const std::string& name) {
    std::string desc = "TESTUN";
    int32_t unit = 0;
    Status st;
    QXUNI2("new", unit, desc, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    EXPECT_EQ(io::open(unit, (temp_dir() / name).string(), how), 0);
    return unit;
  }
  std::string flushed(int32_t unit, const std::string& name) {
    EXPECT_EQ(io::flush(unit), 0);
    return log_file_text(temp_dir() / name);
  }
  // A report file; its unit.
  int32_t report_file() {
    const int32_t unit = new_text_unit("run.rpt");
    QXSRPT(true, unit);
    return unit;
  }
};

TEST_F(LogFileTest, TemporaryLogIsOpenedAndHeaded) {
  const int32_t unit = temporary_log();
  EXPECT_TRUE(fs::exists(temp_dir() / "qxxx1.log"));
  // No echo line for the temporary LOG; the echo is on again afterwards.
  EXPECT_TRUE(terminal_lines().empty());
  bool echo = false;
  Status st;
  QXEFO(echo, st);
  EXPECT_TRUE(echo);
  EXPECT_EQ(flushed(unit, "qxxx1.log"), kHeading);

  // From now on terminal lines reach the LOG as well.
  QXTO(R"(\n A line for both.)", st);
  EXPECT_EQ(flushed(unit, "qxxx1.log"), kHeading + "  \n  A line for both.\n");
}

TEST_F(LogFileTest, TemporaryLogTakesTheNextFreeName) {
  std::ofstream(temp_dir() / "qxxx1.log") << "someone else's\n";
  const int32_t unit = temporary_log();
  EXPECT_EQ(flushed(unit, "qxxx2.log"), kHeading);
  EXPECT_EQ(log_file_text(temp_dir() / "qxxx1.log"), "someone else's\n");
}

// Names another run of the program holds for its own temporary LOG (made
// and since moved into its LOG, or chosen and about to be made) are passed
// over without being opened, which would delete that run's LOG, and
// without being chosen again: the first name neither taken nor held is
// used, and the other run's names are left alone.
TEST_F(LogFileTest, TemporaryLogPassesNamesAnotherRunHolds) {
  ASSERT_EQ(hold_file_name((temp_dir() / "qxxx1.log").string()), NameHold::held);
  ASSERT_EQ(hold_file_name((temp_dir() / "qxxx2.log").string()), NameHold::held);
  FileHolds other_run = std::exchange(file_holds(), FileHolds{});
  pause_count() = PauseCount{};
  const int32_t unit = temporary_log();
  EXPECT_EQ(flushed(unit, "qxxx3.log"), kHeading);
  EXPECT_FALSE(fs::exists(temp_dir() / "qxxx1.log"));
  EXPECT_FALSE(fs::exists(temp_dir() / "qxxx2.log"));
  EXPECT_EQ(pause_count().pauses, 0);
}

// A read lock another holds over the whole current folder meets every name
// the temporary LOG could take: when nothing is at any of them the folder
// is said to be locked, naming it; where something is at a name tried, the
// names are said to be taken.  Nothing is made, and nothing waits.
TEST_F(LogFileTest, AFolderLockedByAnotherIsNamedAsLocked) {
  const struct {
    const char* what;
    bool folder_at_first_name;
    const char* says;
  } cases[] = {
      {"nothing at the names", false,
       "': it is locked by another run of this program, or another program."},
      {"a folder at the first name", true, "': each name tried is taken."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = temp_dir() / (c.folder_at_first_name ? "taken" : "locked");
    fs::create_directory(folder);
    if (c.folder_at_first_name) fs::create_directory(folder / "qxxx1.log");
    clear_terminal();
    pause_count() = PauseCount{};
    Status st;
    {
      // Another open of the folder: its lock is another's to this process's.
      const test::FolderLock other(folder, F_OFD_SETLK);
      ASSERT_TRUE(other.held());
      test::InTempDir inside(folder);
      QXTLOG(kLogIdentity, st);
    }
    file_holds() = FileHolds{};
    EXPECT_EQ(st, "E-Unable to open temporary log file");
    EXPECT_EQ(pause_count().pauses, 0);
    EXPECT_TRUE(test::printed(terminal_lines(),
                              "Unable to create the temporary LOG file in the current folder '" +
                                  folder.string() + c.says));
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, c.folder_at_first_name ? std::vector<std::string>{"qxxx1.log"}
                                            : std::vector<std::string>{});
  }
}

// Another name is tried only where the last one is taken: a folder of the
// first name gives way to the next name; a current folder that is gone is
// refused before any name is tried, at once, naming the folder.
TEST_F(LogFileTest, TemporaryLogTriesAnotherNameOnlyForATakenName) {
  fs::create_directory(temp_dir() / "qxxx1.log");
  const int32_t unit = temporary_log();
  EXPECT_EQ(flushed(unit, "qxxx2.log"), kHeading);
  Status closed;
  QXSLOG(false, unit, 'n', closed);
  ASSERT_EQ(io::close(unit), 0);

  const fs::path gone = temp_dir() / "gone";
  fs::create_directory(gone);
  clear_terminal();
  pause_count() = PauseCount{};
  Status st;
  {
    test::InTempDir inside(gone);
    fs::remove(gone);
    QXTLOG(kLogIdentity, st);
  }
  EXPECT_EQ(st, "E-Unable to open temporary log file");
  EXPECT_EQ(pause_count().pauses, 0);
  const std::vector<std::string> lines = terminal_lines();
  EXPECT_TRUE(
      test::has_line(lines, "  %% Unable to create the temporary LOG file: the current folder"));
  EXPECT_TRUE(test::printed(lines, "the current folder '" + gone.string() + "' has been removed."));
  EXPECT_EQ(terminal_text().find("qxxx"), std::string::npos) << terminal_text();
}

// A current folder whose files cannot be named by their full names (its
// own name too long for the system, or leaving no room for the temporary
// LOG's name within PATH_MAX) is refused before any name is tried: at once,
// with the reason, and nothing made in it.  A folder that leaves just that
// room takes the temporary LOG.
TEST_F(LogFileTest, AFolderWhoseFilesCannotBeNamedIsRefusedAtOnce) {
  const std::size_t longest = std::string_view("qxxx1.log").size();
  const struct {
    std::string folder;
    std::size_t length;  // of the current folder's full name
    bool refused;
    bool named;  // the folder's name is in the refusal
  } cases[] = {
      {"nested-past-PATH_MAX", PATH_MAX + 400, true, false},
      {"no-room-for-the-name", PATH_MAX - longest - 1, true, true},
      {"room-for-the-name", PATH_MAX - longest - 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path base = temp_dir() / c.folder;
    fs::create_directory(base);
    const test::NestedFolders deep(base, test::NestedFolders::levels_of(base, c.length));
    ASSERT_TRUE(deep.made());
    ASSERT_EQ(deep.name().size(), c.length);
    clear_terminal();
    pause_count() = PauseCount{};
    Status st;
    {
      const test::NestedFolders::Inside inside(deep);
      ASSERT_TRUE(inside.ok());
      QXTLOG(kLogIdentity, st);
    }
    if (!c.refused) {
      EXPECT_TRUE(st.blank()) << st << terminal_text();
      EXPECT_EQ(deep.files(), std::vector<std::string>{"qxxx1.log"});
      char state = ' ';
      int32_t unit = 0;
      QXLOG(state, unit, st);
      QXSLOG(false, unit, 'n', st);
      EXPECT_EQ(io::close(unit), 0);
      continue;
    }
    EXPECT_EQ(st, "E-Unable to open temporary log file");
    EXPECT_EQ(pause_count().pauses, 0);
    EXPECT_TRUE(deep.files().empty());
    const std::vector<std::string> lines = terminal_lines();
    EXPECT_TRUE(test::has_line(
        lines, "  %% Unable to create the temporary LOG file: the name of the current"))
        << terminal_text();
    EXPECT_TRUE(test::has_line(lines, " File name too long")) << terminal_text();
    EXPECT_EQ(test::find_printed(terminal_text(), "'" + deep.name() + "'").has_value(), c.named)
        << terminal_text();
    EXPECT_TRUE(test::not_printed(lines, "qxx"));
  }
}

// A try that made its file and failed further on (here: the folder lets a
// file be made but not removed again) is not taken for a taken name: no
// other name is tried, and the file that stays is named with the reason.
TEST_F(LogFileTest, ATryThatFailsAfterMakingItsFileEndsTheTries) {
  const fs::path folder = temp_dir() / "append-only";
  fs::create_directory(folder);
  Status st;
  {
    const test::FolderFlag append_only(folder, FS_APPEND_FL);
    if (!append_only.set())
      GTEST_SKIP() << "no append-only folders here (needs root and a file system that keeps them)";
    test::InTempDir inside(folder);
    QXTLOG(kLogIdentity, st);
  }
  EXPECT_EQ(st, "E-Unable to open temporary log file");
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"qxxx1.log"});
  const std::vector<std::string> lines = terminal_lines();
  EXPECT_TRUE(test::has_line(
      lines, "  %% Unable to create the temporary LOG file in the current folder"))
      << terminal_text();
  EXPECT_TRUE(test::has_line(
      lines, "  %% The file 'qxxx1.log' made while trying could not be removed."))
      << terminal_text();
  EXPECT_TRUE(test::has_line(lines, " Operation not permitted")) << terminal_text();
  // OPSEQ2's own pauses between its tries of the one name, no more.
  EXPECT_LE(pause_count().pauses, 3);
}

TEST_F(LogFileTest, TemporaryLogFailsAfterTwoHundredNames) {
  // Every name the temporary LOG could take is a link to itself: no try
  // can open it.
  for (int k = 1; k <= 99; ++k) {
    std::string name = "qxxxx";
    const std::string digits = std::to_string(k);
    name.replace(5 - digits.size(), digits.size(), digits);
    fs::create_symlink(name + ".log", temp_dir() / (name + ".log"));
  }
  fs::create_symlink("qxxxx.log", temp_dir() / "qxxxx.log");
  Status st;
  QXTLOG(kLogIdentity, st);
  EXPECT_EQ(st, "E-Unable to open temporary log file");
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_EQ(terminal_text().find("A fatal error"), std::string::npos);
  EXPECT_TRUE(test::has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXTLOG)"));
  EXPECT_EQ(qxrcon(run_control::output_state), 'n');
}

TEST_F(LogFileTest, CopyIntoTheChosenLog) {
  const int32_t temp = temporary_log();
  Status st;
  QXTO(R"(\n Before the LOG was chosen.)", st);
  const std::string so_far = flushed(temp, "qxxx1.log");
  const int32_t chosen = new_text_unit("run.log");
  QXPLOG(chosen, st);
  EXPECT_TRUE(st.blank()) << st;
  // Every line once, its trailing blanks removed.
  EXPECT_EQ(flushed(chosen, "run.log"), without_trailing_blanks(so_far));
  EXPECT_NE(so_far, without_trailing_blanks(so_far));
  EXPECT_FALSE(fs::exists(temp_dir() / "qxxx1.log"));
  // The caller switches the LOG.
  char state = ' ';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  EXPECT_EQ(unit, temp);
  QXSLOG(true, chosen, 'b', st);
  QXTO(" After.", st);
  EXPECT_EQ(flushed(chosen, "run.log"), without_trailing_blanks(so_far) + "  After.\n");
}

// The LOG's lines are on disk as soon as they are written (nothing is
// flushed here), whichever writer wrote them: the temporary LOG, then the
// LOG chosen, and the LOG alone ('l').
TEST_F(LogFileTest, TheLogsLinesReachItsFileAsTheyAreWritten) {
  temporary_log();
  Status st;
  QXTO(R"(\n A message.)", st);
  PERET("SOMEWHERE");
  EXPECT_EQ(log_file_text(temp_dir() / "qxxx1.log"),
            kHeading + "  \n  A message.\n   (ERROR RETURN FROM ROUTINE: SOMEWHERE)\n");
  const int32_t chosen = new_text_unit("run.log");
  QXPLOG(chosen, st);
  ASSERT_TRUE(st.blank()) << st;
  QXSLOG(true, chosen, 'l', st);
  QXTO1(" Chosen %t.", "LOG", 0, st);
  QXTOWE('t', 0, 'x', "A report.");
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(log_file_text(temp_dir() / "run.log"),
            without_trailing_blanks(kHeading) +
                "\n  A message.\n   (ERROR RETURN FROM ROUTINE: SOMEWHERE)\n  Chosen LOG.\n"
                " A report.\n");
}

// A write of the LOG that fails (a full disk) gives the LOG up: the line
// writer reports it naming the file, the file keeps the run up to the line
// before, the lines after it reach the terminal instead, whatever the
// LOG's state was, and the closing lines' announcement of it as possibly
// incomplete is made once.
TEST_F(LogFileTest, AFailedWriteOfTheLogGivesItUp) {
  for (const char state : {'b', 'l'}) {
    SCOPED_TRACE(state);
    const std::string name = std::string("run-") + state + ".log";
    const std::string full = (temp_dir() / name).string();
    const int32_t log = new_text_unit(name);
    Status st;
    QXSLOG(true, log, state, st);
    QXTO(" Before.", st);
    ASSERT_TRUE(st.blank()) << st;
    clear_terminal();
    io::write_failure() = {static_cast<int64_t>(fs::file_size(full)), full, ENOSPC};
    QXTO(" Lost.", st);
    io::write_failure() = {};
    EXPECT_EQ(st, "E-WRITE ERROR in QXTOW ");
    EXPECT_EQ(log_file_text(full), "  Before.\n");
    EXPECT_EQ(qxrcon(run_control::output_state), 'n');
    EXPECT_FALSE(io::connected(log));
    EXPECT_TRUE(test::has_line(terminal_lines(), "   File is: " + full)) << terminal_text();
    EXPECT_TRUE(test::has_line(terminal_lines(), " No space left on device")) << terminal_text();
    EXPECT_TRUE(test::has_line(terminal_lines(), "   (E-WRITE ERROR in QXTOW)")) << terminal_text();
    clear_terminal();
    Status after;
    QXTO(" After.", after);
    EXPECT_TRUE(after.blank()) << after;
    EXPECT_EQ(terminal_lines(), std::vector<std::string>{"  After."});
    EXPECT_EQ(log_file_text(full), "  Before.\n");
    clear_terminal();
    EXPECT_TRUE(announce_failed_log());
    EXPECT_FALSE(announce_failed_log());
    EXPECT_TRUE(test::printed(
        terminal_lines(), "(%%Information. Retained (possibly incomplete) file '" + full + "'.)"));
  }
}

// A LOG chosen after the temporary LOG was given up at a failed write that
// its writer did not pass on (an informative line): nothing is left to copy,
// so the run ends there with its own error, the new LOG removed, rather
// than with an internal error on the LOG's state.  Without a LOG chosen,
// the end of the options keeps the temporary LOG as it stands.
TEST_F(LogFileTest, ALogChosenAfterTheTemporaryLogWasGivenUpEndsTheRun) {
  temporary_log();
  const std::string temp = (temp_dir() / "qxxx1.log").string();
  io::write_failure() = {static_cast<int64_t>(fs::file_size(temp)), temp, ENOSPC};
  Status informative;
  QXTO(" An echo line.", informative);
  io::write_failure() = {};
  EXPECT_TRUE(informative.failed());
  EXPECT_EQ(qxrcon(run_control::output_state), 'n');
  const int32_t chosen = new_text_unit("run.log");
  Status st;
  QXPLOG(chosen, st);
  EXPECT_EQ(st, "E-Cannot write LOG file");
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_FALSE(fs::exists(temp_dir() / "run.log"));
  EXPECT_TRUE(fs::exists(temp));
  bool temporary = true;
  Status resolved;
  QXTLG(temporary, /*keep=*/false, resolved);
  EXPECT_TRUE(resolved.blank()) << resolved;
  EXPECT_FALSE(temporary);
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(fs::exists(temp));
}

// The copy of the temporary LOG goes out whole before the new file becomes
// the LOG: a disk that fills under it is the copy's failed write, and the
// new LOG, which would hold only part of the run, is removed.
TEST_F(LogFileTest, ACopyThatCannotBeWrittenRemovesTheNewLog) {
  const int32_t temp = temporary_log();
  const int32_t chosen = new_text_unit("run.log");
  const std::string full = (temp_dir() / "run.log").string();
  io::write_failure() = {10, full, ENOSPC};
  Status st;
  QXPLOG(chosen, st);
  io::write_failure() = {};
  EXPECT_EQ(st, "E-WRITE ERROR");
  EXPECT_FALSE(fs::exists(full));
  EXPECT_TRUE(test::has_line(terminal_lines(), "     was not completed; it has been deleted."))
      << terminal_text();
  EXPECT_TRUE(test::has_line(terminal_lines(), " No space left on device")) << terminal_text();
  // The temporary LOG is still the LOG.
  char state = ' ';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  EXPECT_EQ(unit, temp);
}

TEST_F(LogFileTest, CopyStopsAtTheMarker) {
  const int32_t temp = temporary_log();
  Status st;
  QXTOWE('f', temp, 'a', "kept line   ");
  QXTOWE('f', temp, 'a', std::string(kLogEndMarker));
  QXTOWE('f', temp, 'a', "not copied");
  const int32_t chosen = new_text_unit("run.log");
  QXPLOG(chosen, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(flushed(chosen, "run.log"), without_trailing_blanks(kHeading) + "kept line\n");
}

TEST_F(LogFileTest, CopyChecksTheLogState) {
  const int32_t temp = temporary_log();
  const int32_t chosen = new_text_unit("run.log");
  Status st;
  // LOG only, as "-los" leaves it: fine.
  QXSSIL(true);
  QXSLOG(true, temp, 'l', st);
  QXPLOG(chosen, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(flushed(chosen, "run.log"), without_trailing_blanks(kHeading));

  // LOG only without the LOG-only flag: an internal error.
  const int32_t temp2 = temporary_log();
  QXSSIL(false);
  QXSLOG(true, temp2, 'l', st);
  QXPLOG(chosen, st);
  EXPECT_EQ(st, "E-Unexpected TLOGCH");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(LogFileTest, ResolvingTheTemporaryLog) {
  struct ResolveCase {
    bool flag;
    bool keep;
    bool file_after;
    char state_after;
  };
  for (const ResolveCase& c : {ResolveCase{true, false, false, 'n'},
                               ResolveCase{true, true, true, 'b'},
                               ResolveCase{false, false, true, 'b'}}) {
    SCOPED_TRACE(std::to_string(c.flag) + std::to_string(c.keep));
    test::set_start_defaults();
    temporary_log();
    const std::string name = "qxxx1.log";
    ASSERT_TRUE(fs::exists(temp_dir() / name));
    bool flag = c.flag;
    Status st;
    QXTLG(flag, c.keep, st);
    EXPECT_TRUE(st.blank()) << st;
    EXPECT_FALSE(flag);
    EXPECT_EQ(fs::exists(temp_dir() / name), c.file_after);
    EXPECT_EQ(qxrcon(run_control::output_state), c.state_after);
    io::close_all();
    for (const auto& e : fs::directory_iterator(temp_dir())) fs::remove(e.path());
  }
}

TEST_F(LogFileTest, ResolvingNeedsBothOutputs) {
  const int32_t temp = temporary_log();
  Status st;
  QXSLOG(true, temp, 'l', st);
  bool flag = true;
  QXTLG(flag, false, st);
  EXPECT_EQ(st, "E-Unexpected TLOGCH");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_TRUE(fs::exists(temp_dir() / "qxxx1.log"));
}

TEST_F(LogFileTest, ReportFileLines) {
  Status st;
  // No report file: nothing, not even for a unit without a file.
  QXFNRP("Log file", 77, st);
  QXLFRP(st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty());

  const int32_t report = report_file();
  // A report file but no LOG: QXLFRP writes nothing.
  QXLFRP(st);
  EXPECT_EQ(flushed(report, "run.rpt"), "");

  const int32_t temp = temporary_log();
  QXLFRP(st);
  const std::string log_name = (fs::current_path() / "qxxx1.log").string();
  EXPECT_EQ(flushed(report, "run.rpt"), "Log file = " + log_name + "\n");

  // QXTLG keeping the LOG names it; deleting it does not.
  bool flag = true;
  QXTLG(flag, true, st);
  EXPECT_EQ(flushed(report, "run.rpt"), "Log file = " + log_name + "\nLog file = " + log_name + "\n");
  QXFNRP("STI file", temp, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(flushed(report, "run.rpt"),
            "Log file = " + log_name + "\nLog file = " + log_name + "\nSTI file = " + log_name +
                "\n");
}

TEST_F(LogFileTest, ReportFileInquiryFailure) {
  const int32_t report = report_file();
  Status st;
  QXFNRP("Solution file", 200, st);
  EXPECT_EQ(st, "E-INQUIRE ERROR");
  EXPECT_TRUE(test::has_line(terminal_lines(), "    ** INQUIRE ERROR on unit number    200."));
  EXPECT_TRUE(test::has_line(terminal_lines(), "       (IOSTAT value is   2002.)"));
  EXPECT_EQ(flushed(report, "run.rpt"), "");

  // Quiet while stopping, and after an error.
  clear_terminal();
  QXSSTP(true);
  Status stopping;
  QXFNRP("Solution file", 200, stopping);
  EXPECT_TRUE(stopping.blank());
  QXSSTP(false);
  Status failed("E-Earlier");
  QXFNRP("Solution file", 200, failed);
  EXPECT_EQ(failed, "E-Earlier");
  EXPECT_TRUE(terminal_lines().empty());
}

}  // namespace
}  // namespace morvick
