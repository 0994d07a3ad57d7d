// The program run on bad files and unusual file names, as a new user might:
// a LOG named like an input, a pipe or a FIFO where a file is expected, a
// file that cannot be opened, damaged data and a disk that fills.  Each run
// must end with a clear message and exit 1, leave the inputs as they were
// and never hang.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class BadFileRuns : public morvick::test::GeneratedFolderTest {
 protected:
  Outcome run_args(const std::vector<std::string>& args) {
    return morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
  }
  // The typical run with every file the program writes limited to `limit`
  // bytes (SIGXFSZ ignored, so a write past it fails with "File too large").
  Outcome run_with_file_limit(rlim_t limit) {
    rlimit old {};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lower = old;
    lower.rlim_cur = limit;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    const Outcome o = run();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    return o;
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// A LOG that names the Command file or the Stored-input file, however it is
// spelt, is refused before anything is opened: the input stays as it was.
TEST_F(BadFileRuns, LogNamingAnInputIsRefusedAndTheInputKept) {
  std::ofstream(dir_ / "run.sti", std::ios::binary) << "bat\n";
  fs::create_symlink("run.cmf", dir_ / "link.cmf");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string role;
  };
  const std::vector<Case> cases = {
      {{"-cmf", "run.cmf", "-log", "run.cmf"}, "run.cmf", "Command file"},
      {{"-log", "./run.cmf", "-cmf", "run.cmf"}, "run.cmf", "Command file"},
      {{"-cmf", "run.cmf", "-lon", "#cmf.cmf"}, "run.cmf", "Command file"},
      {{"-cmf", "run.cmf", "-log", "link.cmf"}, "run.cmf", "Command file"},
      {{"-cmf", "run.cmf", "-log", dir_.string() + "/run.cmf"}, "run.cmf", "Command file"},
      {{"-sti", "run.sti", "-log", "run.sti"}, "run.sti", "Stored-input file"},
      {{"-sti", "run.sti", "-los", "#sti.sti"}, "run.sti", "Stored-input file"},
  };
  for (const Case& c : cases) {
    const std::string before = morvick::test::file_text(dir_ / c.input);
    ASSERT_FALSE(before.empty());
    const Outcome o = run_args(c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2] + " " + c.args[3]);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(containing(o, "is the " + c.role), 1) << o.out;
    EXPECT_EQ(containing(o, "E-LOG file is an input file"), 1) << o.out;
    EXPECT_EQ(morvick::test::file_text(dir_ / c.input), before);
  }
  // A LOG beside the Command file, not it, still works.
  const Outcome fine = run({"-log", "other.log"});
  EXPECT_EQ(containing(fine, "E-LOG file is an input file"), 0) << fine.out;
  EXPECT_TRUE(fs::exists(dir_ / "other.log"));
}

// A data file that is a pipe, a FIFO or a device is refused when it is
// opened, naming the file, instead of reading as empty; a FIFO named for
// the Stored-input file or the LOG never holds the run.
TEST_F(BadFileRuns, WhatIsNotARegularFileIsRefusedAndNothingWaits) {
  struct Case {
    std::string name;   // the file made a FIFO or a link to a device
    bool fifo;
    std::vector<std::string> args;
    std::string expected;  // a piece of one output line
  };
  const std::vector<Case> cases = {
      {"detail.har", true, {"-cmf", "run.cmf"}, "is not a regular file (a pipe or FIFO"},
      {"detail.har", false, {"-cmf", "run.cmf"}, "is not a regular file (a pipe or FIFO"},
      {"in.sti", true, {"-sti", "in.sti"}, "E--END OF FILE DURING READ"},
      {"x.log", true, {"-cmf", "run.cmf", "-log", "x.log"}, "UNABLE TO CREATE NEW FILE 'x.log'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.fifo ? " as a FIFO" : " as /dev/null"));
    const fs::path real = dir_ / (c.name + ".real");
    if (fs::exists(dir_ / c.name)) fs::rename(dir_ / c.name, real);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo((dir_ / c.name).c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/null", dir_ / c.name);
    }
    const Outcome o = run_args(c.args);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, c.expected), 1) << o.out;
    EXPECT_EQ(containing(o, "internal program error"), 0) << o.out;
    if (c.name == "detail.har") {
      EXPECT_EQ(containing(o, "UNABLE TO OPEN EXISTING FILE 'detail.har'"), 1) << o.out;
    }
    fs::remove(dir_ / c.name);
    if (fs::exists(real)) fs::rename(real, dir_ / c.name);
  }
}

// A LOG or Stored-input file named on the command line that cannot be
// opened ends the run with a status naming the file's role, after the
// opener's own lines with the system's reason.
TEST_F(BadFileRuns, ANamedFileThatCannotBeOpenedEndsWithItsRole) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // a line of the opener's own report
    std::string status;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{"-cmf", "run.cmf", "-log", "nofolder/x.log"}, "No such file or directory",
       "E-Cannot open LOG file", "nofolder/x.log"},
      {{"-cmf", "run.cmf", "-lon", "detail.har/x.log"}, "Not a directory",
       "E-Cannot open LOG file", "detail.har/x.log"},
      {{"-sti", "missing.sti"}, "It seems that the file does not exist.",
       "E-Cannot open Stored-input file", "missing.sti"},
      {{"-sti", "missing.sti", "-log", "y.log"}, "It seems that the file does not exist.",
       "E-Cannot open Stored-input file", "missing.sti"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " " + c.name);
    const Outcome o = run_args(c.args);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, c.reason), 1) << o.out;
    EXPECT_EQ(containing(o, "'" + c.name + "' named on the command line."), 1) << o.out;
    EXPECT_EQ(containing(o, "(" + c.status + ")"), 1) << o.out;
    EXPECT_EQ(containing(o, "non-recovery mode"), 0) << o.out;
  }
}

// The typical run with the disk filling: every file the run writes is
// limited (RLIMIT_FSIZE, with SIGXFSZ ignored so that writes fail with
// EFBIG) to just below the size it reaches in a whole run.  The run ends
// with exit 1 and a message naming a file it writes, a data file cut short
// is announced as possibly incomplete, and the inputs are left as they
// were.  The limit just below the LOG's size fails only the LOG's
// last writes, at the end of a run that has otherwise succeeded.
TEST_F(BadFileRuns, AFillingDiskEndsTheRunWithExit1NamingTheFile) {
  const std::vector<std::string> inputs = {"run.cmf", "detail.har", "indicators.har",
                                           "aggmap.har"};
  std::vector<std::string> before;
  for (const std::string& f : inputs) before.push_back(morvick::test::file_text(dir_ / f));
  const Outcome whole = run();
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::vector<std::string> outputs = {"run.log", "aggdata.har", "weights.har"};
  std::vector<std::uintmax_t> sizes;
  for (const std::string& f : outputs) sizes.push_back(fs::file_size(dir_ / f));

  for (std::size_t k = 0; k < outputs.size(); ++k) {
    for (const std::string& f : outputs) fs::remove(dir_ / f);
    const rlim_t limit = static_cast<rlim_t>(sizes[k] - 1);
    SCOPED_TRACE(outputs[k] + " limited to " + std::to_string(limit) + " bytes");
    const Outcome o = run_with_file_limit(limit);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, "File too large"), 1) << o.out;
    long named = 0;
    for (const std::string& f : outputs) named += containing(o, (dir_ / f).string());
    EXPECT_GE(named, 1) << o.out;
    if (outputs[k] == "run.log") {
      EXPECT_EQ(containing(o, "The LOG file '" + (dir_ / "run.log").string() +
                                  "' could not be written:"),
                1)
          << o.out;
      // The last word on the run's end is the error.
      const auto last_end = std::find_if(o.lines.rbegin(), o.lines.rend(), [](const std::string& l) {
        return l.find("(The program ") != std::string::npos;
      });
      ASSERT_NE(last_end, o.lines.rend()) << o.out;
      EXPECT_EQ(*last_end, "  (The program terminated with an error.)") << o.out;
    }
    // A data file cut short is announced as possibly incomplete.
    for (std::size_t j = 1; j < outputs.size(); ++j) {
      const fs::path f = dir_ / outputs[j];
      if (!fs::exists(f) || fs::file_size(f) == sizes[j]) continue;
      bool announced = false;
      for (std::size_t i = 0; i + 1 < o.lines.size(); ++i)
        announced = announced ||
                    (o.lines[i].find("Retained (possibly incomplete) file") != std::string::npos &&
                     o.lines[i + 1].find("'" + f.string() + "'") != std::string::npos);
      EXPECT_TRUE(announced) << outputs[j] << " cut short:\n" << o.out;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
      EXPECT_EQ(morvick::test::file_text(dir_ / inputs[i]), before[i]) << inputs[i];
  }
}

// Files limited to a size below what the temporary LOG must hold by the time
// the LOG named in the Command file opens: the copy of the temporary LOG into
// the new LOG fails.  The new LOG would hold only part of the run, so it is
// removed and the removal said; the run ends with exit 1.
TEST_F(BadFileRuns, ALogThatCannotTakeTheTemporaryLogIsRemoved) {
  const std::string log = (dir_ / "run.log").string();
  const Outcome o = run_with_file_limit(1024);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_FALSE(fs::exists(dir_ / "run.log")) << o.out;
  const auto said =
      std::find(o.lines.begin(), o.lines.end(), "  %% The LOG file '" + log + "'");
  ASSERT_NE(said, o.lines.end()) << o.out;
  ASSERT_NE(said + 1, o.lines.end()) << o.out;
  EXPECT_EQ(*(said + 1), "     was not completed; it has been deleted.") << o.out;
}

}  // namespace
