// The built program, run as a user runs it: in a fresh folder, with its
// words on the command line, its standard output read back.  A run that
// passes its start-up enters the run set-up and stops there, in this empty
// folder, where the folder lacks the run's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::file_text;
using morvick::test::lines_of;
using morvick::test::Outcome;

class MorvickRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-run-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the folder; with read_output false its standard
  // output is a pipe nobody reads.
  Outcome run(const std::vector<std::string>& args, bool read_output = true) {
    return morvick::test::run_program(MORVICK_EXE, args, dir_, read_output);
  }

  const fs::path& dir() const { return dir_; }

  // The output ends naming the LOG kept (a long name laid out over the
  // lines after the first).
  static ::testing::AssertionResult ends_naming(const Outcome& o, const fs::path& log) {
    const std::string said = "(Output has also been written to log file '" + log.string() + "'.)";
    const auto at = morvick::test::find_printed(o.out, said);
    if (at && o.out.find_first_not_of(" \n", at->end) == std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the output does not end with " << said;
  }

 private:
  fs::path dir_;
};

// The line of the current folder, and the closing lines of a failed run.
std::vector<std::string> failure_closing() {
  return {"", "  (The program terminated with an error.)",
          "  Total elapsed time is: ...", ""};
}

bool has(const Outcome& o, const std::string& line) {
  for (const std::string& l : o.lines)
    if (l == line) return true;
  return false;
}

TEST_F(MorvickRuns, ACommandFileRunWritesTheBannerAndEntersTheRunSetUp) {
  const Outcome o = run({"-cmf", "run.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0);
  const std::vector<std::string> banner = {
      "",
      " <morvick 15-OCT-2013 (a KOVRA-generated program)>",
      "   This program accesses some of the routines in the QUORLAX software release",
      " <QUORLAX  Release 11.0-001   November 2011>",
      "",
      "",
      "  Copyright 1987-2010 the authors of morvick.",
      ""};
  ASSERT_GT(o.lines.size(), banner.size() + 3);
  EXPECT_EQ(std::vector<std::string>(o.lines.begin(), o.lines.begin() + 8), banner) << o.out;
  // The current folder, two empty lines, the program's path, then the
  // compiler and the system; the full names laid out over as many lines
  // as they take.
  std::string rest;
  for (std::size_t k = 8; k < o.lines.size(); ++k) rest += o.lines[k] + "\n";
  const std::string program = fs::canonical(MORVICK_EXE).string();
  const auto folder =
      morvick::test::find_printed(rest, "  Current directory is: " + dir().string());
  ASSERT_TRUE(folder && folder->begin == 0) << rest;
  const auto path = morvick::test::find_printed(
      rest, "\n\n\n  Full path name of running EXE is: " + program +
                "\n  Pelmar compiler = MORVIK\n  Operating system is Unix\n");
  EXPECT_TRUE(path && path->begin == folder->end) << rest;
  EXPECT_TRUE(has(o, "   (ERROR RETURN FROM ROUTINE: KVPROG)"));
  EXPECT_TRUE(has(o, "  (The program terminated with an error.)"));
  EXPECT_TRUE(ends_naming(o, dir() / "qxxx1.log")) << o.out;

  // The temporary LOG is kept with the run's lines and its trailer.
  const std::vector<std::string> log = lines_of(file_text(dir() / "qxxx1.log"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[log.size() - 1].starts_with(" This run ended at "));
  EXPECT_EQ(log[log.size() - 2], "");
  EXPECT_NE(file_text(dir() / "qxxx1.log").find("  Operating system is Unix\n"), std::string::npos);
}

TEST_F(MorvickRuns, BothStoredInputAndCommandFileIsRefusedWithoutTheBanner) {
  const Outcome o = run({"-sti", "a.sti", "-cmf", "b.cmf"});
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  std::vector<std::string> expected = {
      "",
      R"(  %% Both "-sti" and "-cmf" appear on the command line.)",
      "",
      "   (ERROR RETURN FROM ROUTINE: QXPCML)",
      "   (E-sti and cmf both on command line)",
      "   (ERROR RETURN FROM ROUTINE: QXSTRT)",
      "   (ERROR RETURN FROM ROUTINE: KVPROG)"};
  for (const std::string& l : failure_closing()) expected.push_back(l);
  ASSERT_GE(o.lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(o.lines.begin(), o.lines.begin() + 11), expected) << o.out;
  EXPECT_TRUE(ends_naming(o, dir() / "qxxx1.log")) << o.out;
  const std::vector<std::string> log = lines_of(file_text(dir() / "qxxx1.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with(" This run ended at "));
  EXPECT_EQ(log.back().size(), std::string(" This run ended at HH:MM:SS on DD-MON-YYYY").size());
}

// A stray word (not an option) is named on a line of its own before the
// status, as an unknown key is in its status.
TEST_F(MorvickRuns, AnOwnWordErrorEndsWithItsStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string status;
    std::vector<std::string> named = {};  // lines before the status, in order
  };
  const std::vector<Case> cases = {
      {{"-steps=2"}, R"(E-Options on command line allowed only if also have "-cmf")"},
      {{"-cmf", "r.cmf", "-deb=401"}, R"(E-"-deb=" value out of range)"},
      {{"-cmf", "r.cmf", "foo"},
       "E-Found unknown options on command line",
       {"  %% Unexpected word on command line: foo"}},
      {{"-cmf", "r.cmf", "run.log", "-nrp", "x y"},
       "E-Found unknown options on command line",
       {"  %% Unexpected word on command line: run.log",
        "  %% Unexpected word on command line: x y"}},
  };
  for (const Case& c : cases) {
    fs::remove(dir() / "qxxx1.log");
    const Outcome o = run(c.args);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << c.status;
    std::vector<std::string> expected = {"   (ERROR RETURN FROM ROUTINE: KVPROG)",
                                         "   (" + c.status + ")"};
    for (const std::string& l : failure_closing()) expected.push_back(l);
    std::size_t at = 0;
    while (at < o.lines.size() && o.lines[at] != expected[0]) ++at;
    ASSERT_LE(at + expected.size(), o.lines.size()) << o.out;
    EXPECT_EQ(std::vector<std::string>(o.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                       o.lines.begin() + static_cast<std::ptrdiff_t>(at) + 6),
              expected);
    std::vector<std::string> named;
    for (std::size_t k = 0; k < at; ++k)
      if (o.lines[k].find("Unexpected word") != std::string::npos) named.push_back(o.lines[k]);
    EXPECT_EQ(named, c.named) << o.out;
  }
}

TEST_F(MorvickRuns, ALogFromTheCommandLineTakesOverTheTemporaryLog) {
  const Outcome o = run({"-cmf", "run.cmf", "-log", "run.log"});
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0) << "the run stops in the set-up";
  EXPECT_TRUE(has(o, "  (Processing command line options.)"));
  EXPECT_TRUE(has(o, "  (Opening log file 'run.log')"));
  EXPECT_TRUE(has(o, " Sending output to a log file (and the terminal)"));
  EXPECT_TRUE(ends_naming(o, dir() / "run.log")) << o.out;
  EXPECT_FALSE(fs::exists(dir() / "qxxx1.log"));

  // The LOG: its heading once, every terminal line but the one naming it,
  // the trailer.
  const std::vector<std::string> log = lines_of(file_text(dir() / "run.log"));
  ASSERT_GT(log.size(), 8u);
  EXPECT_EQ(log[1].substr(0, 35), " This QUORLAX log file was created ");
  int headings = 0;
  for (const std::string& l : log) headings += l.starts_with(" This QUORLAX log file was created");
  EXPECT_EQ(headings, 1);
  std::vector<std::string> terminal = o.lines;
  while (!terminal.empty() && !terminal.back().starts_with(" (Output has also")) terminal.pop_back();
  terminal.pop_back();
  const std::vector<std::string> body(log.begin() + 6, log.end() - 2);
  EXPECT_EQ(body, terminal);
  EXPECT_TRUE(log.back().starts_with(" This run ended at "));
}

TEST_F(MorvickRuns, StoredInputAndLogFromTheCommandLine) {
  std::ofstream(dir() / "a.sti") << "\n";
  const Outcome o = run({"-sti", "a.sti", "-log", "run.log"});
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0) << "the run stops in the set-up";
  EXPECT_TRUE(has(o, "  (Opening log file 'run.log')"));
  EXPECT_TRUE(has(o, " Sending output to a log file (and the terminal)"));
  EXPECT_TRUE(has(o, "  (Opening Stored-input file 'a.sti')"));
  EXPECT_TRUE(has(o, " Taking inputs from a Stored-input file"));
  EXPECT_NE(file_text(dir() / "run.log").find(" Taking inputs from a Stored-input file\n"),
            std::string::npos);
}

TEST_F(MorvickRuns, AClosedStandardOutputIsAnErrorNotASignal) {
  const Outcome o = run({"-cmf", "run.cmf"}, false);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  // The temporary LOG still records the run.
  EXPECT_TRUE(fs::exists(dir() / "qxxx1.log"));
}

}  // namespace

TEST_F(MorvickRuns, AServantInAnEmptyFolder) {
  // Started as a servant in an empty folder: the running marker is made
  // at once; the run ends on its fatal path (no Command file there), which
  // writes the stop file with the run's status and the finished marker,
  // each whole.
  const fs::path folder = dir() / "servant one";
  fs::create_directory(folder);
  const Outcome o = run({"-servant1=" + folder.string()});
  ASSERT_TRUE(o.exited);
  EXPECT_NE(o.code, 0);
  bool created = false;
  for (const std::string& l : o.lines)
    if (l.starts_with("  [Servant Running file created at ")) created = true;
  EXPECT_TRUE(created) << o.out;
  EXPECT_EQ(file_text(folder / "servant-running.ms0"), "Running\n");
  EXPECT_EQ(file_text(folder / "servant-finished.ms0"), "Finished\n");
  std::string last_status;
  for (const std::string& l : o.lines)
    if (l.starts_with("   (E-")) last_status = l.substr(4, l.size() - 5);
  ASSERT_FALSE(last_status.empty()) << o.out;
  EXPECT_EQ(file_text(folder / "master-stop"), last_status + "\n");
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  bool banner = false;
  for (const std::string& l : o.lines)
    if (l.find("%%%%%%%%%%") != std::string::npos) banner = true;
  EXPECT_EQ(o.code == 4, banner) << o.out;
}
