// Start-up and stop: what QXSTRT leaves, and QXSTOP's closing lines,
// files and exit codes.
#include "runenv/start_stop.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/command_line.h"
#include "runenv/context.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/exact_length_folder.h"
#include "tests/support/printed_text.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::read_file;
using test::trimmed;

constexpr std::string_view kStopIdentity = "<morvick 15-OCT-2013 (a KOVRA-generated program)>";

// ---- Start-up ------------------------------------------------------------

class StartUpTest : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    dir_.emplace(temp_dir());
  }
  void TearDown() override {
    io::close_all();
    dir_.reset();
    MorvickTest::TearDown();
  }
  Status start(const std::vector<std::string>& args) {
    set_program_arguments(args);
    qxbas1().max_extra = 15;
    Status st;
    QXSTRT(kStopIdentity, "1987-2010", 1, 0, "KVPROG", 41000, st);
    return st;
  }

 private:
  std::optional<test::InTempDir> dir_;
};

TEST_F(StartUpTest, LeavesTheRunControlDefaultsAndWritesTheBanner) {
  const Status st = start({"-cmf", "run.cmf"});
  ASSERT_TRUE(st.blank()) << st;

  // Positions of the run-control string (position, letter).
  namespace rc = run_control;
  const std::vector<std::pair<RunControlPosition, char>> positions = {
      {rc::recovery, 'r'},
      {rc::program_kind, ' '},
      {rc::unread3, 'n'},
      {rc::full_prompts, 'f'},
      {rc::command_file, 'n'},
      {rc::silent, 'n'},
      {rc::stored_input, 'n'},
      {rc::test_record_layout, 'y'},
      {rc::store_inputs, 'n'},
      {rc::convert_record_layout, 'Y'},
      {rc::echo_file_names, 'y'},
      {rc::duplicate_headers_policy, 'd'},
      {rc::echo_creation_info, 'y'},
      {rc::duplicate_headers_found, 'n'},
      {rc::output_state, 'b'},
      {rc::delete_on_success, 'n'},
      {rc::stopping, 'n'},
      {rc::delete_on_error, 'n'},
      {rc::report_file, 'n'},
      {rc::write_error_reported, 'n'}};
  for (const auto& [pos, letter] : positions)
    EXPECT_EQ(qxrcon(pos), letter) << pos.position();
  EXPECT_EQ(QXPRN(), "KVPROG  ");
  std::string code(6, ' ');
  Status s2;
  QXCCMP(code, s2);
  EXPECT_EQ(code, build_compiler_code());
  std::string echo(5, ' ');
  QXEHA(echo, s2);
  EXPECT_EQ(echo, "on   ");

  // Run integers: version, release, warnings, registrations, today.
  namespace ri = run_integer;
  EXPECT_EQ(qxruni(ri::program_version), 41000);
  EXPECT_EQ(qxruni(ri::release_integer), kReleaseInteger);
  EXPECT_EQ(qxruni(ri::warning_count), 0);
  EXPECT_EQ(qxruni(ri::delete_on_success_unit), -1000);
  EXPECT_EQ(qxruni(ri::delete_on_error_unit), -1000);
  EXPECT_EQ(qxruni(ri::start_day), QXDNO(3, 5, 2026));
  EXPECT_EQ(qxruni(ri::start_year), 2026);
  EXPECT_EQ(qxruni(ri::stored_input_unit), -1) << "no Stored-input unit";
  const QXBAS1& b = qxbas1();
  EXPECT_EQ(b.arith_fatal, 1);
  EXPECT_EQ(b.arith_count, 0);
  EXPECT_EQ(b.start_year, 2026);
  EXPECT_EQ(b.start_seconds, 14 * 3600 + 5 * 60 + 9);
  EXPECT_TRUE(b.cmf_given);

  // The banner, then the folder and the program (a long path may wrap).
  const std::vector<std::string> lines = trimmed(terminal_lines());
  const std::vector<std::string> banner = {
      "",
      " <morvick 15-OCT-2013 (a KOVRA-generated program)>",
      "   This program accesses some of the routines in the QUORLAX software release",
      " <QUORLAX  Release 11.0-001   November 2011>",
      "",
      "",
      "  Copyright 1987-2010 the authors of morvick.",
      "",
  };
  ASSERT_GE(lines.size(), banner.size() + 6);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), banner);
  // The current folder, on as many lines as its name takes, then two
  // blank lines.
  const std::string cwd = fs::current_path().string();
  const std::string after_banner =
      test::joined_lines(std::vector<std::string>(lines.begin() + 8, lines.end()));
  const auto folder = test::find_printed(after_banner, "Current directory is: " + cwd);
  ASSERT_TRUE(folder) << after_banner;
  EXPECT_EQ(after_banner.find_first_not_of(' '), folder->begin) << after_banner;
  EXPECT_TRUE(after_banner.substr(folder->end).starts_with("\n\n\n")) << after_banner;
  EXPECT_TRUE(b.directory_known);
  EXPECT_EQ(sig(b.directory), cwd);
  EXPECT_TRUE(b.exe_known);
  EXPECT_EQ(sig(b.exe_path), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(lines[lines.size() - 2], "  Pelmar compiler = " + std::string(build_compiler_code()));
  EXPECT_EQ(lines.back(), "  Operating system is Unix");

  // The temporary LOG holds the same lines.
  EXPECT_TRUE(fs::exists("qxxx1.log"));
}

TEST_F(StartUpTest, ACommandLineErrorStopsStartUpBeforeTheBanner) {
  const Status st = start({"-sti", "a.sti", "-cmf", "b.cmf"});
  EXPECT_TRUE(st == "E-sti and cmf both on command line") << st;
  const std::vector<std::string> expected = {
      "",
      R"(  %% Both "-sti" and "-cmf" appear on the command line.)",
      "",
      "   (ERROR RETURN FROM ROUTINE: QXPCML)",
      "   (E-sti and cmf both on command line)",
      "   (ERROR RETURN FROM ROUTINE: QXSTRT)",
  };
  EXPECT_EQ(trimmed(terminal_lines()), expected);
}

// ---- Stop ----------------------------------------------------------------

class StopTest : public test::StartedTest {
 protected:
  static constexpr ClockReading kStopClock{2026, 3, 5, 14, 5, 9};
  void SetUp() override {
    StartedTest::SetUp();
    set_wall_clock(kStopClock);
    enter_temp_dir();
    started();
  }
  // What start-up leaves besides the defaults.
  void started() {
    Status st;
    QXBAS1& b = qxbas1();
    QXIELAPS(b.start_year, b.start_day, b.start_seconds, st);
    b.arith_fatal = 1;
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  void restart() {
    io::close_all();
    reset_context();
    // The reset gives back the system's clock: fix it again, or a case
    // that ends just past a whole second reports one second elapsed.
    set_wall_clock(kStopClock);
    test::set_start_defaults();
    started();
    clear_terminal();
  }
  // Stops with the status; the exit code.
  int stop(Status& st) {
    const std::optional<int> code = exit_code_of([&] { QXSTOP(st); });
    EXPECT_TRUE(code.has_value());
    return code.value_or(-1);
  }
  // A text file on a unit of the table.
  int32_t open_text(const std::string& name, int32_t width = 0) {
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    if (width > 0) QXUNIT("w" + std::to_string(width), unit, st);
    bool opened = false;
    OPFLPN(unit, name, "nwk", "formatted", opened, st);
    EXPECT_TRUE(opened && st.blank()) << st;
    clear_terminal();
    return unit;
  }
};

TEST_F(StopTest, ExitCodeAndClosingLinesFollowTheStatus) {
  struct Case {
    std::string status;
    bool internal;
    int code;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"", false, 0, "  (The program has completed without error.)"},
      {"W-Trying", false, 0, "  (The program has completed without error.)"},
      {"E2-Second kind", false, 2, "  (The program terminated with an error.)"},
      {"E-Refused", false, 1, "  (The program terminated with an error.)"},
      {"E2-Second kind", true, 4, "  (The program terminated with an error.)"},
      {"", true, 4, "  (The program has completed without error.)"},
  };
  for (const Case& c : cases) {
    restart();
    if (c.internal) QXPGER(0);
    clear_terminal();
    Status st(c.status);
    EXPECT_EQ(stop(st), c.code) << c.status;
    const std::vector<std::string> expected = {
        "", c.outcome, "  Total elapsed time is: less than one second.", ""};
    EXPECT_EQ(trimmed(terminal_lines()), expected) << c.status;
    EXPECT_TRUE(QXISTP());
  }
}

TEST_F(StopTest, WarningsAndTheLastOfThem) {
  QXWRN("st", 3);
  Status st("W-Trying");
  EXPECT_EQ(stop(st), 0);
  const std::vector<std::string> expected = {
      "",
      "  (The program has completed without error.)",
      "  (There were         3 warnings.)",
      "  (If you have a LOG file, search for '%%W' to see them.)",
      "  (The last was:",
      "   'Trying')",
      "  Total elapsed time is: less than one second.",
      ""};
  EXPECT_EQ(trimmed(terminal_lines()), expected);
}

TEST_F(StopTest, ArithmeticProblemsAsWarnings) {
  qxbas1().arith_fatal = 0;
  qxbas1().arith_count = 25;
  Status st;
  EXPECT_EQ(stop(st), 0);
  EXPECT_TRUE(st == "W-Have been arithmetic problems") << st;
  const std::vector<std::string> expected = {
      "",
      "  %%WARNING. There have been   25 arithmetic problems.",
      R"(  Search for "arithmetic problem" in your LOG file)",
      "   to see the first    20 of these.",
      "",
      "  (The program has completed without error.)",
      "  (There were         1 warnings.)",
      "  (If you have a LOG file, search for '%%W' to see them.)",
      "  (The last was:",
      "   'Have been arithmetic problems')",
      "  Total elapsed time is: less than one second.",
      ""};
  EXPECT_EQ(trimmed(terminal_lines()), expected);

  // A few problems, and a count that needs nine columns.
  restart();
  qxbas1().arith_fatal = 0;
  qxbas1().arith_count = 3;
  Status few;
  stop(few);
  EXPECT_TRUE(has_line(terminal_lines(), "  %%WARNING. There have been    3 arithmetic problems."));
  EXPECT_TRUE(has_line(terminal_lines(),
                       R"(  Search for "arithmetic problem" in your LOG file to see them.)"));
  restart();
  qxbas1().arith_fatal = 0;
  qxbas1().arith_count = 123456;
  Status many;
  stop(many);
  EXPECT_TRUE(
      has_line(terminal_lines(), "  %%WARNING. There have been    123456 arithmetic problems."));
}

TEST_F(StopTest, PendingFloatingPointProblems) {
  // Fatal: the run fails; as warnings: a warning status.
  for (const int fatal : {1, 0}) {
    restart();
    qxbas1().arith_fatal = fatal;
    std::feraiseexcept(FE_OVERFLOW);
    Status st;
    EXPECT_EQ(stop(st), fatal ? 1 : 0);
    EXPECT_TRUE(st == (fatal ? "E-Arithmetic problem" : "W-Arithmetic problem")) << st;
    EXPECT_TRUE(has_line(terminal_lines(), fatal ? " %% Have encountered the arithmetic problem:"
                                                 : " %%WARNING. Have encountered the arithmetic "
                                                   "problem:"));
    EXPECT_TRUE(has_line(terminal_lines(), "  arithmetic overflow"));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT) & FE_OVERFLOW, 0) << "flags cleared";
  }
}

TEST_F(StopTest, RegisteredFilesAreDeletedByTheOutcome) {
  for (const bool failed : {false, true}) {
    restart();
    const fs::path on_ok = temp_dir() / "delete-if-ok.txt";
    const fs::path on_error = temp_dir() / "delete-if-error.txt";
    test::write_file(on_ok, "x\n");
    test::write_file(on_error, "y\n");
    Status st;
    for (const auto& [action, path] : {std::pair{"so", on_ok}, std::pair{"se", on_error}}) {
      int32_t unit = 0;
      QXUNIT("new", unit, st);
      bool opened = false;
      OPFLPN(unit, path.string(), "wro", "formatted", opened, st);
      ASSERT_TRUE(opened);
      bool flag = true;
      std::string name = fixed(path.string(), 512);
      QXDFRO(action, flag, unit, name, st);
    }
    clear_terminal();
    Status final_status(failed ? "E-Failed" : "");
    stop(final_status);
    EXPECT_EQ(fs::exists(on_ok), failed);
    EXPECT_EQ(fs::exists(on_error), !failed);
    // A blank line, the reason, then the file's name on as many lines as
    // it takes, up to the next line of the closing.
    const std::vector<std::string> lines = trimmed(terminal_lines());
    const std::vector<std::string> reason = {
        "", failed ? " (Ran with error so deleting specified file)"
                   : " (Ran ok so deleting specified file)"};
    ASSERT_GE(lines.size(), reason.size()) << terminal_text();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), reason);
    const std::string rest =
        test::joined_lines(std::vector<std::string>(lines.begin() + 2, lines.end()));
    const auto named =
        test::find_printed(rest, "(Specified file is " + (failed ? on_error : on_ok).string());
    ASSERT_TRUE(named) << rest;
    EXPECT_EQ(rest.find_first_not_of(' '), named->begin) << rest;
    EXPECT_EQ(rest[named->end], '\n') << rest;
  }
}

TEST_F(StopTest, TheLogGetsItsTrailerAndTheTerminalItsName) {
  const int32_t unit = open_text("run.log");
  Status st;
  QXSLOG(true, unit, 'b', st);
  const std::string full = (temp_dir() / "run.log").string();
  EXPECT_EQ(stop(st), 0);
  // The last lines name the LOG.
  const std::string shown = terminal_text();
  const auto named =
      test::find_printed(shown, "(Output has also been written to log file '" + full + "'.)");
  ASSERT_TRUE(named) << shown;
  EXPECT_EQ(shown.substr(named->end), "\n") << shown;
  const std::string log = read_file("run.log");
  EXPECT_NE(log.find("  (The program has completed without error.)\n"), std::string::npos);
  EXPECT_EQ(log.find("Output has also been written"), std::string::npos);
  const std::string trailer = "\n\n This run ended at 14:05:09 on 05-MAR-2026\n";
  ASSERT_GE(log.size(), trailer.size());
  EXPECT_EQ(log.substr(log.size() - trailer.size()), trailer);
}

TEST_F(StopTest, LogOnlyOutputKeepsTheClosingLinesOffTheTerminal) {
  // -los: LOG only and silent; LOG only without it: the closing lines reach
  // the terminal too.
  for (const bool silent : {true, false}) {
    restart();
    const int32_t unit = open_text("only.log");
    Status st;
    QXSLOG(true, unit, 'l', st);
    QXSSIL(silent);
    EXPECT_EQ(stop(st), 0);
    const std::string log = read_file("only.log");
    EXPECT_NE(log.find("  (The program has completed without error.)"), std::string::npos);
    EXPECT_EQ(has_line(terminal_lines(), "  (The program has completed without error.)"),
              !silent);
    EXPECT_EQ(terminal_text().find("Output has also been written") != std::string::npos, !silent);
  }
}

TEST_F(StopTest, TheReportFileGetsItsClosingLines) {
  const int32_t unit = open_text("run.rpt", 612);
  QXSRPT(true, unit);
  QXBAS1& b = qxbas1();
  b.exe_known = true;
  fassign(b.exe_path, "/opt/run/morvick");
  b.directory_known = false;
  Status st("E-Bad thing");
  EXPECT_EQ(stop(st), 1);
  const std::string expected =
      "TotalElapsedSeconds = 0\n"
      "Full path name of EXE known = yes\n"
      "Full path name of EXE = /opt/run/morvick\n"
      "Current directory known = no\n"
      "Internal error = no\n"
      "Status = error\n"
      "Error = E-Bad thing\n";
  EXPECT_EQ(read_file("run.rpt"), expected);

  restart();
  const int32_t again = open_text("ok.rpt", 612);
  QXSRPT(true, again);
  QXBAS1& b2 = qxbas1();
  b2.directory_known = true;
  fassign(b2.directory, "/work/here");
  QXPGER(0);
  Status ok;
  EXPECT_EQ(stop(ok), 4);
  const std::string report = read_file("ok.rpt");
  EXPECT_NE(report.find("Full path name of EXE known = no\n"
                        "Current directory known = yes\n"
                        "CurrentDirectory = /work/here\n"
                        "Internal error = yes\n"
                        "Status = ok\n"),
            std::string::npos)
      << report;
}

TEST_F(StopTest, StoredInputFilesAreClosedAndNamed) {
  const int32_t sif = open_text("answers.sif");
  QXSSIF(true, sif);
  Status st;
  EXPECT_EQ(stop(st), 0);
  EXPECT_NE(terminal_text().find("(Inputs are stored on file"), std::string::npos);
  EXPECT_FALSE(io::connected(sif));
}

TEST_F(StopTest, AWriterMeetingTheFinalErrorDoesNotStopTheStopAgain) {
  // Duplicate headers to warn about while the final status holds an error:
  // the warning is written once and the exit code stays that of the error.
  qxrcon(run_control::duplicate_headers_policy) = 'w';
  qxrcon(run_control::duplicate_headers_found) = 'y';
  Status st("E-Failed");
  EXPECT_EQ(stop(st), 1);
  EXPECT_NE(terminal_text().find("duplicate headers"), std::string::npos);
  EXPECT_EQ(terminal_text().find("QXTOG called in a fatal error situation"), std::string::npos);
}

// The files the stop writes and closes (the LOG, the store-inputs file,
// the report file) on a disk that fails under their last writes: the file
// is named with the system's reason, the exit code is 1 and the last word
// on the run's end is the error, even where the file closes after the
// closing lines.
TEST_F(StopTest, AFileTheStopCannotWriteNamesItAndEndsWithTheError) {
  enum class Kind { log, stored_inputs, report };
  const std::vector<std::pair<Kind, std::string>> cases = {
      {Kind::log, "run.log"}, {Kind::stored_inputs, "answers.sif"}, {Kind::report, "run.rpt"}};
  for (const auto& [kind, name] : cases) {
    SCOPED_TRACE(name);
    restart();
    const int32_t unit = open_text(name, kind == Kind::report ? 612 : 0);
    Status st;
    if (kind == Kind::log) QXSLOG(true, unit, 'b', st);
    if (kind == Kind::stored_inputs) {
      QXSSIF(true, unit);
      ASSERT_EQ(io::write_line(unit, "bat"), 0);  // an answer stored, still in the buffer
    }
    if (kind == Kind::report) QXSRPT(true, unit);
    const std::string full = (temp_dir() / name).string();
    io::write_failure() = {0, full, EIO};
    const int code = stop(st);
    io::write_failure() = {};
    EXPECT_EQ(code, 1);
    const std::vector<std::string> lines = trimmed(terminal_lines());
    const auto said = [&](const std::string& part) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != l.npos; });
    };
    EXPECT_TRUE(test::printed(lines, full));
    EXPECT_TRUE(said("Input/output error")) << terminal_text();
    // Reported as a failed write of the file, and announced as incomplete.
    EXPECT_TRUE(said("** ERROR during write to unit number")) << terminal_text();
    EXPECT_FALSE(said("ERROR rewinding")) << terminal_text();
    EXPECT_FALSE(said("ERROR closing")) << terminal_text();
    EXPECT_TRUE(test::printed(
        lines, "(%%Information. Retained (possibly incomplete) file '" + full + "'.)"));
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
      return l.find("(The program ") != l.npos;
    });
    ASSERT_NE(last, lines.rend()) << terminal_text();
    EXPECT_EQ(*last, "  (The program terminated with an error.)") << terminal_text();
  }
}

// A run that has already failed, whose LOG fails at the closing lines (a
// disk that fills at the last write): the LOG is still announced as
// possibly incomplete, after the closing lines, so that no LOG is left in
// the folder without a word of it, and the run's end is told last.
TEST_F(StopTest, ALogThatFailsAtTheClosingLinesOfAFailedRunIsAnnounced) {
  const int32_t unit = open_text("run.log");
  Status st;
  QXSLOG(true, unit, 'b', st);
  QXTO(" Before.", st);
  ASSERT_EQ(io::flush(unit), 0);
  const std::string full = (temp_dir() / "run.log").string();
  // Everything written so far reaches the file; the closing lines do not.
  io::write_failure() = {static_cast<int64_t>(fs::file_size(full)), full, ENOSPC};
  st.set("E-An earlier failure");
  const int code = stop(st);
  io::write_failure() = {};
  EXPECT_EQ(code, 1);
  EXPECT_EQ(read_file("run.log"), "  Before.\n");
  const std::vector<std::string> lines = trimmed(terminal_lines());
  EXPECT_TRUE(test::printed(
      lines, "(%%Information. Retained (possibly incomplete) file '" + full + "'.)"));
  // The run's end is told after the announcement, whatever the failed
  // write cut of the closing lines.
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
    return l.find("(The program ") != l.npos || l.find("(%%Information. Retained") != l.npos;
  });
  ASSERT_NE(last, lines.rend()) << terminal_text();
  EXPECT_EQ(*last, "  (The program terminated with an error.)") << terminal_text();
  EXPECT_TRUE(test::not_printed(lines, "(Output has also been written to log file"));
}

// A LOG whose name does not fit on the line of its announcement as
// incomplete is named on lines of its own, with both its quotes.
TEST_F(StopTest, ALongLogNameThatCannotBeWrittenKeepsItsQuotes) {
  // A folder of its own, so that the name is 300 characters long whatever
  // the temporary folder is called.
  const test::ExactLengthFolder folder(300 - std::string_view("/run.log").size(), "morvick-log-");
  if (folder.for_environment()) GTEST_SKIP() << folder.why();
  ASSERT_TRUE(folder.made()) << folder.why();
  const std::string full = (folder.path() / "run.log").string();
  ASSERT_EQ(full.size(), 300u);
  const int32_t unit = open_text(full);
  Status st;
  QXSLOG(true, unit, 'b', st);
  io::write_failure() = {0, full, EIO};
  const int code = stop(st);
  io::write_failure() = {};
  EXPECT_EQ(code, 1);
  const std::vector<std::string> lines = trimmed(terminal_lines());
  const auto at =
      std::find(lines.begin(), lines.end(), " (%%Information. Retained (possibly incomplete) file");
  ASSERT_NE(at, lines.end()) << terminal_text();
  // A blank line (the pending blank), then the name cut at the end of each
  // line of 79 characters.
  const std::vector<std::string> name_lines = {
      "", "  '" + full.substr(0, 77), " " + full.substr(77, 79), " " + full.substr(156, 79),
      " " + full.substr(235) + "'.)"};
  const auto count = static_cast<std::ptrdiff_t>(name_lines.size());
  ASSERT_GT(lines.end() - at, count) << terminal_text();
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + count), name_lines) << terminal_text();
  io::close_all();
}

TEST_F(StopTest, AFailedWriteOfTheClosingLinesIsNotASuccess) {
  term().fail_writes = true;
  Status st;
  EXPECT_EQ(stop(st), 1);
  EXPECT_TRUE(st.failed()) << st;
}

}  // namespace
}  // namespace morvick
