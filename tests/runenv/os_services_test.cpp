// Operating-system services: environment, folders, existence, processes,
// version, and the refusal of any command but "rmdir <folder>".
#include "runenv/os_services.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::MorvickTest;

// Exercises the operating-system services against the real system, with files and folders made
// below temp_dir(). The tests check what a service returns and also its side effects: the Status,
// the lines written to the terminal and what is left on disk. Many names are passed padded with
// blanks through fixed, since callers hold them in texts of fixed length; blanks inside a name
// must survive. Several failures are deliberately not reported, and for those the tests require a
// blank Status and, for the folder services, an empty terminal.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

class OsServicesTest : public MorvickTest {
 protected:
  // The environment belongs to the whole process, so a variable left set would reach the tests
  // that run later.
  void TearDown() override {
    ::unsetenv("MORVICK_TEST_VALUE");
    MorvickTest::TearDown();
  }

  // Searches whatever the terminal holds so far, so a loop that expects a banner each time must
  // clear the terminal between rounds.
  bool banner_written() const {
    return terminal_text().find("A fatal error has occurred") != std::string::npos;
  }

  // Passed to successive calls without being cleared in between. A test that goes on after an
  // expected error takes a fresh Status, so that the old message cannot pass for the new one.
  Status st_;
};

// ---- Environment -----------------------------------------------------------------

TEST_F(OsServicesTest, EnvironmentVariables) {
  struct Case {
    const char* value;  // nullptr: not set
    std::size_t room;
    const char* expected;
    int32_t length;
  };
  // Not set, empty and blank look the same to the caller: a blank value and length -1. Blanks at
  // the end are not counted but leading ones are, so " lead" has length 5. In the last row a room
  // of 10 leaves 8 characters of the 20.
  const Case cases[] = {
      {nullptr, 20, "", -1},
      {"", 20, "", -1},
      {"   ", 20, "", -1},
      {"abcde", 20, "abcde", 5},
      {"abcde  ", 20, "abcde", 5},
      {" lead", 20, " lead", 5},
      // Longer than the value's length less 2: cut.
      {"abcdefghijklmnopqrst", 10, "abcdefgh", 8},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("MORVICK_TEST_VALUE");
    } else {
      ::setenv("MORVICK_TEST_VALUE", c.value, 1);
    }
    std::string value(c.room, 'z');
    int32_t length = 0;
    // The name is given with trailing blanks, which must be dropped before the lookup.
    QXGETENV("MORVICK_TEST_VALUE   ", value, length, st_);
    EXPECT_EQ(value, fixed(c.expected, c.room)) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(length, c.length) << (c.value ? c.value : "(unset)");
  }
  EXPECT_TRUE(st_.blank());

  // A value beyond the work text of 5120 characters.
  ::setenv("MORVICK_TEST_VALUE", std::string(6000, 'v').c_str(), 1);
  // The receiving text has room for all 6000 characters, so the caller's length cannot be what
  // stops the call.
  std::string big(6000, ' ');
  int32_t length = 0;
  QXGETENV("MORVICK_TEST_VALUE", big, length, st_);
  EXPECT_EQ(st_, "E-ENV2 too short");
  EXPECT_TRUE(banner_written());
}

TEST_F(OsServicesTest, OperatingSystemEnvironmentReader) {
  std::string value(20, 'z');
  int32_t length = 0;
  bool ok = false;
  ::unsetenv("MORVICK_TEST_VALUE");
  // Unlike QXGETENV, this reader reports a variable that is not set as a success, with a blank
  // value and length 1 instead of -1.
  QXJOBS_QXGETENVWIN32("MORVICK_TEST_VALUE", value, length, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, std::string(20, ' '));
  EXPECT_EQ(length, 1);
  EXPECT_TRUE(has_line(terminal_lines(), " Calling QXGetEnvWin32"));

  ::setenv("MORVICK_TEST_VALUE", "xyz", 1);
  QXJOBS_QXGETENVWIN32("MORVICK_TEST_VALUE", value, length, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(sig(value), "xyz");
  EXPECT_EQ(length, 3);

  std::string small(2, ' ');
  // Three characters do not fit in two. The value is not cut: the caller gets a question mark,
  // length 1 and a false ok.
  QXJOBS_QXGETENVWIN32("MORVICK_TEST_VALUE", small, length, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(small, "? ");
  EXPECT_EQ(length, 1);
}

TEST_F(OsServicesTest, ReplacingCharacters) {
  std::string text = "a b c   ";
  QXRCST(text, " ", "@", st_);
  EXPECT_EQ(text, "a@b@c   ");  // only up to the last non-blank
  EXPECT_TRUE(st_.blank());
  QXRCST(text, "ab", "x", st_);
  EXPECT_EQ(st_, "E-Expect InChar and OutChar to be single characters");
  EXPECT_EQ(text, "a@b@c   ");
  Status st;
  // The check comes before any change, so the text still holds the result of the first call.
  QXRCST(text, "a", "", st);
  EXPECT_EQ(st, "E-Expect InChar and OutChar to be single characters");
}

// ---- Existence, current folder, program path -------------------------------------

TEST_F(OsServicesTest, ExistenceOfFilesAndFolders) {
  const fs::path file = temp_dir() / "f x.txt";
  touch(file);
  struct Case {
    std::string name;
    bool file;
    bool folder;
  };
  // Each name is put to both services. A folder does not count as an existing file, nor a file as
  // a folder, and a blank or empty name simply does not exist.
  const Case cases[] = {
      {fixed(file.string(), 512), true, false},
      {temp_dir().string(), false, true},
      {(temp_dir() / "none").string(), false, false},
      {"   ", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    bool done = false;
    bool exists = true;
    QXJOBS_QXFILEEXISTS(c.name, done, exists, st_);
    // done tells that the question was answered, not that the answer was yes, so it is true for
    // missing and blank names as well.
    EXPECT_TRUE(done);
    EXPECT_EQ(exists, c.file) << c.name;
    // Reset so that the second service has to set it again; otherwise the first call's answer
    // would satisfy the check.
    done = false;
    QXJOBS_QXDIREXISTS(c.name, done, exists, st_);
    EXPECT_TRUE(done);
    EXPECT_EQ(exists, c.folder) << c.name;
  }
  EXPECT_TRUE(st_.blank());
}

TEST_F(OsServicesTest, CurrentFolder) {
  test::InTempDir here(temp_dir());
  std::string text(512, 'z');
  bool ok = false;
  QXJOBS_QXGETCURRENTDIRECTORY(text, ok);
  EXPECT_TRUE(ok);
  // Compared with the system's own answer rather than temp_dir(), whose spelling would differ if
  // the path ran through a link.
  EXPECT_EQ(sig(text), fs::current_path().string());

  // Longer than the caller's text: nothing, never a cut path.
  std::string small(5, 'z');
  QXJOBS_QXGETCURRENTDIRECTORY(small, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(small, "     ");
}

TEST_F(OsServicesTest, CurrentFolderDeeperThan512Characters) {
  // The path is built from names of 50 characters, because a single name may not exceed 255 on
  // common file systems. It passes 600 in total and would fit the text of 1024, so the refusal
  // comes from the service's own limit and not from the caller's text.
  fs::path deep = temp_dir();
  while (deep.string().size() <= 600) deep /= std::string(50, 'd');
  fs::create_directories(deep);
  test::InTempDir here(deep);
  std::string text(1024, 'z');
  bool ok = true;
  QXJOBS_QXGETCURRENTDIRECTORY(text, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, std::string(1024, ' '));
}

TEST_F(OsServicesTest, ProgramPath) {
  std::string text(512, ' ');
  bool ok = false;
  bool relative = true;
  QXJOBS_QXGETPROGRAMPATHNAME(text, ok, relative);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(relative);
  // /proc/self/exe is the kernel's link to the running program, which gives an answer independent
  // of how the test was started.
  EXPECT_EQ(sig(text), fs::read_symlink("/proc/self/exe").string());
}

// ---- Folders and the command runner -----------------------------------------------

TEST_F(OsServicesTest, MakingAFolder) {
  const fs::path folder = temp_dir() / "servant 1";
  QXMKDIR(fixed(folder.string(), 512), st_);
  EXPECT_TRUE(fs::is_directory(folder));
  QXMKDIR(folder.string(), st_);  // already there: not reported
  // Only the last folder of a path is made. With its parent missing nothing is created, and this
  // too goes unreported.
  QXMKDIR((temp_dir() / "no" / "parent").string(), st_);
  EXPECT_FALSE(fs::exists(temp_dir() / "no"));
  EXPECT_TRUE(st_.blank());
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(OsServicesTest, EmptyingAFolder) {
  const fs::path folder = temp_dir() / "a folder";
  fs::create_directories(folder / "sub");
  touch(folder / "one.txt");
  touch(folder / "two words.txt");
  touch(folder / "sub" / "kept.txt");
  const fs::path outside = temp_dir() / "outside.txt";
  touch(outside);
  // Removing the link must not touch what it points to, so the target lies outside the folder and
  // is checked afterwards.
  fs::create_symlink(outside, folder / "link");
  // On Linux, removing a file needs write permission on its folder, not on the file itself.
  fs::permissions(folder / "one.txt", fs::perms::owner_read);  // read-only too
  QXSEFO(true);
  QXDFLD(fixed(folder.string(), 512), st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_FALSE(fs::exists(folder / "one.txt"));
  EXPECT_FALSE(fs::exists(folder / "two words.txt"));
  // symlink_status looks at the link itself, so a link left behind would be seen even if its
  // target had gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
  EXPECT_TRUE(fs::exists(outside));
  // Only the entries directly in the folder are removed; subfolders stay with their contents.
  EXPECT_TRUE(fs::exists(folder / "sub" / "kept.txt"));
  bool echo = false;
  // Reads back the setting made by QXSEFO before the call, which emptying the folder must not
  // change.
  QXEFO(echo, st_);
  EXPECT_TRUE(echo);
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(OsServicesTest, EmptyingABlankFolderName) {
  // The current folder is one with a file in it, so a blank name taken to mean "here" would delete
  // stays.txt.
  test::InTempDir here(temp_dir());
  touch("stays.txt");
  QXSEFO(false);
  QXDFLD("   ", st_);
  EXPECT_EQ(st_, "E-Blank folder name in QXDFLD");
  EXPECT_TRUE(banner_written());
  EXPECT_TRUE(fs::exists("stays.txt"));
}

TEST_F(OsServicesTest, RemovingAFolderByCommandLine) {
  const fs::path empty = temp_dir() / "a b";
  fs::create_directory(empty);
  // The quotes hold together a folder name with a blank in it.
  QXSYST("rmdir \"" + empty.string() + "\"", st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_FALSE(fs::exists(empty));

  // Unquoted, and a folder that is not empty (kept, not reported).
  const fs::path full = temp_dir() / "full";
  fs::create_directory(full);
  touch(full / "x");
  // Without quotes a second word gets the line refused, so this works only while the path of
  // temp_dir() has no blank. The padding at the end does not count as a word.
  QXSYST(fixed("rmdir " + full.string(), 600), st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_TRUE(fs::exists(full / "x"));
  QXSYST("rmdir " + (temp_dir() / "missing").string(), st_);
  EXPECT_TRUE(st_.blank());
  EXPECT_TRUE(terminal_lines().empty());
}

TEST_F(OsServicesTest, AnyOtherCommandLineIsRefused) {
  const fs::path folder = temp_dir() / "x";
  fs::create_directory(folder);
  touch(folder / "data");
  const std::string f = folder.string();
  // The lines differ from the accepted form in one way or another: another command, a second word,
  // text after the closing quote, capitals, or no folder name. Options and shell separators get no
  // special meaning; they are just more words.
  const std::string lines[] = {"rm -rf " + f,
                               "rmdir " + f + "; rm -rf " + f,
                               "rmdir /s /q " + f,
                               "rmdir " + f + " " + f,
                               "rmdir \"" + f + "\" x",
                               "RMDIR " + f,
                               "mkdir " + f + "/y",
                               "rmdir",
                               "rmdir    ",
                               "rmdir \"\"",
                               std::string()};
  for (const std::string& line : lines) {
    // Makes the banner found below belong to this line and not to the one before.
    clear_terminal();
    Status st;
    QXSYST(line, st);
    EXPECT_EQ(st, "E-Routine should not be called") << line;
    EXPECT_TRUE(banner_written()) << line;
  }
  EXPECT_TRUE(fs::exists(folder / "data"));
  EXPECT_FALSE(fs::exists(folder / "y"));
}

// ---- Processes ---------------------------------------------------------------------

TEST_F(OsServicesTest, StartingAndWaitingForAProgram) {
  int32_t thread_handle = 0;
  int32_t process_handle = 0;
  // An ASSERT, because the calls below need a real process to wait for. The program sleeps long
  // enough for the first look to find it still running.
  ASSERT_EQ(QXJOBS_QXLAUNCHJOB("sleep 0.3", "", 1, thread_handle, process_handle), 0);
  EXPECT_GT(process_handle, 0);
  EXPECT_EQ(thread_handle, process_handle);
  // A process group of its own.
  EXPECT_EQ(::getpgid(process_handle), process_handle);
  int32_t flag = 7;
  // A wait of 0 only looks: the result is 0 while the program runs. The next call allows a longer
  // wait and gives 1 once the program has ended.
  EXPECT_EQ(QXJOBS_QXISJOBDONE(thread_handle, process_handle, 0, flag, st_), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(QXJOBS_QXISJOBDONE(thread_handle, process_handle, 20000, flag, st_), 1);
  EXPECT_TRUE(st_.blank());
  // Reaped: waiting again is not possible.
  EXPECT_EQ(QXJOBS_QXISJOBDONE(thread_handle, process_handle, 0, flag, st_), -1);
  EXPECT_EQ(st_, "E-Wait for job failed");
  EXPECT_TRUE(has_line(terminal_lines(), "   (ERROR RETURN FROM ROUTINE: QXIsJobDone)"));
}

TEST_F(OsServicesTest, ProgramInAFolderWithQuotedWords) {
  const fs::path folder = temp_dir() / "work folder";
  fs::create_directory(folder);
  // Quotes make one argument of "made here.txt", so two files appear and not three. Their names
  // are relative, which shows that the program ran in the given folder, and they can be checked at
  // once because the call waits for its end.
  EXPECT_EQ(QXJOBS_WINEXECWAIT(fixed("touch \"made here.txt\" second", 600),
                               fixed(folder.string(), 512), 1),
            0);
  EXPECT_TRUE(fs::exists(folder / "made here.txt"));
  EXPECT_TRUE(fs::exists(folder / "second"));
}

TEST_F(OsServicesTest, ProgramThatCannotBeStarted) {
  // Starting from 5 shows that a failed start sets both handles to 0.
  int32_t thread_handle = 5;
  int32_t process_handle = 5;
  EXPECT_EQ(QXJOBS_QXLAUNCHJOB("no-such-program-of-morvick", "", 1, thread_handle, process_handle),
            -1);
  EXPECT_EQ(thread_handle, 0);
  EXPECT_EQ(process_handle, 0);
  // The program itself exists here; the missing folder alone makes the start fail.
  EXPECT_EQ(
      QXJOBS_QXLAUNCHJOB("true", (temp_dir() / "none").string(), 1, thread_handle, process_handle),
      -1);
  EXPECT_EQ(QXJOBS_QXLAUNCHJOB("   ", "", 1, thread_handle, process_handle), -1);
  // The shell's words mean nothing here: ";" is an argument of "true".
  EXPECT_EQ(QXJOBS_WINEXECWAIT("true ; touch " + (temp_dir() / "bad").string(), "", 1), 0);
  // A shell would have run the touch as a second command and created this file.
  EXPECT_FALSE(fs::exists(temp_dir() / "bad"));
}

// ---- Pauses, processors, memory, version ------------------------------------------

TEST_F(OsServicesTest, PausesAreCounted) {
  QXJOBS_QXSLEEP(3);
  // A pause of 0 adds nothing to the milliseconds but is still counted as a pause.
  QXJOBS_QXSLEEP(0);
  EXPECT_EQ(pause_count().pauses, 2);
  EXPECT_EQ(pause_count().milliseconds, 3);
}

TEST_F(OsServicesTest, ProcessorsAndMemory) {
  EXPECT_GE(QXJOBS_GETNUMLOGICALPROC(), 1);
  MemoryStatus m;
  QXJOBS_MEM_STAT(m);
  // The record carries its own size in bytes in its length field.
  EXPECT_EQ(m.length, static_cast<int32_t>(sizeof(MemoryStatus)));
  EXPECT_GT(m.total_physical, 0);
  EXPECT_LE(m.available_physical, m.total_physical);
  EXPECT_GE(m.memory_load, 0);
  EXPECT_LE(m.memory_load, 100);
  int32_t bytes = 0;
  QXJOBS_QXGETPHYSICALRAM(bytes);
  // The total can be compared between two calls because it does not change while the test runs;
  // the available memory could.
  EXPECT_EQ(bytes, m.total_physical);
}

TEST_F(OsServicesTest, OperatingSystemVersion) {
  int32_t platform = 0, major = 0, minor = 0, build = 0;
  bool ok = false;
  QXJOBS_QXOSVERSION(platform, major, minor, build, ok);
  struct utsname u {};
  ASSERT_EQ(::uname(&u), 0);
  int32_t a = -1, b = -1, c = -1;
  // The expected numbers are read from the running kernel's release, so the test holds on any
  // machine. It relies on parse_os_release, which has its own table below. If the release cannot
  // be read, the service must report failure with platform -1.
  if (parse_os_release(u.release, a, b, c)) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(platform, 0);
    EXPECT_EQ(major, a);
    EXPECT_EQ(minor, b);
    EXPECT_EQ(build, c);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(platform, -1);
  }
}

TEST_F(OsServicesTest, KernelReleaseNumbers) {
  struct Case {
    const char* release;
    bool ok;
    int32_t major, minor, build;
  };
  // Three numbers are required and whatever follows them is ignored, as with the .1 after
  // 5.15.153. With "5.15" the third is missing, and all three results are -1 even though two
  // numbers could be read.
  const Case cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0}, {"5.15.153.1-microsoft-standard", true, 5, 15, 153},
      {"4.19.0", true, 4, 19, 0},        {"5.15", false, -1, -1, -1},
      {"abc", false, -1, -1, -1},        {"6..1", false, -1, -1, -1},
      {"", false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t major = -1, minor = -1, build = -1;
    EXPECT_EQ(parse_os_release(c.release, major, minor, build), c.ok) << c.release;
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
    EXPECT_EQ(build, c.build) << c.release;
  }
}

}  // namespace
}  // namespace morvick
