// The program run on bad files and unusual file names, as a new user might:
// a LOG named like an input, a pipe or a FIFO where a file is expected, a
// file that cannot be opened, damaged data and a disk that fills.  Each run
// must end with a clear message and exit 1, leave the inputs as they were
// and never hang.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/programs/program_runs.h"
#include "tests/support/own_mounts.h"
#include "tests/support/printed_text.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

// The files the typical run writes, and those it reads.
const std::vector<std::string> kOutputs = {"run.log", "x.log", "aggdata.har", "weights.har",
                                           "run.dis"};
const std::vector<std::string> kInputs = {"run.cmf", "detail.har", "indicators.har",
                                          "aggmap.har"};

class BadFileRuns : public morvick::test::GeneratedFolderTest {
 protected:
  Outcome run_args(const std::vector<std::string>& args) {
    return morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
  }
  // The typical run with every file the program writes limited to `limit`
  // bytes (SIGXFSZ ignored, so a write past it fails with "File too large").
  Outcome run_with_file_limit(rlim_t limit, const std::vector<std::string>& words = {}) {
    rlimit old {};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lower = old;
    lower.rlim_cur = limit;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    const Outcome o = run(words);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    return o;
  }
  static long containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Whether the run said that file f was kept though possibly incomplete
  // (the name on the same line, or laid out over the lines after it).
  static ::testing::AssertionResult announced_incomplete(const Outcome& o, const fs::path& f) {
    return morvick::test::printed(o.out,
                                  "Retained (possibly incomplete) file '" + f.string() + "'.)");
  }
  // Whether the announcement of f was begun and cut by a failed write of
  // the LOG (on a full disk, at the announcement's own lines): its first
  // words, then as much of f's name as was written before the failure,
  // then the report of the failed write, as the LOG is given up with the
  // rest of the message.
  static bool announcement_cut(const Outcome& o, const fs::path& f) {
    const std::string head = "Retained (possibly incomplete) file";
    const std::string name = "'" + f.string();
    const auto failure_follows = [&](std::size_t from) {
      const std::size_t k = std::min(o.out.find_first_not_of(" \n", from), o.out.size());
      return o.out.compare(k, 36, "** ERROR during write to unit number") == 0;
    };
    for (auto at = morvick::test::find_printed(o.out, head); at;
         at = morvick::test::find_printed(o.out, head, at->end)) {
      if (failure_follows(at->end)) return true;
      const std::size_t named = std::min(o.out.find_first_not_of(" \n", at->end), o.out.size());
      for (std::size_t k = name.size(); k > 0; --k) {
        const auto part = morvick::test::find_printed(o.out, name.substr(0, k), named);
        if (part && part->begin == named && failure_follows(part->end)) return true;
      }
    }
    return false;
  }
  // Whether `wanted` was printed among the `count` lines before (count < 0)
  // or from (count > 0) the line at `at`, whatever the line breaks.
  static ::testing::AssertionResult printed_near(const Outcome& o,
                                                 std::vector<std::string>::const_iterator at,
                                                 std::ptrdiff_t count, const std::string& wanted) {
    const auto first = count < 0 ? at - std::min(-count, at - o.lines.begin()) : at;
    const auto last = count < 0 ? at : at + std::min(count, o.lines.end() - at);
    return morvick::test::printed(std::vector<std::string>(first, last), wanted);
  }
  // The report of a failed write of the LOG f: the line writer's, naming the
  // file, and the closing lines' announcement of it as possibly incomplete.
  static void expect_log_write_failed(const Outcome& o, const fs::path& f) {
    EXPECT_EQ(containing(o, "(E-WRITE ERROR in QXTOW)"), 1) << o.out;
    EXPECT_TRUE(morvick::test::printed(o.out, "   File is: " + f.string()));
    EXPECT_TRUE(announced_incomplete(o, f));
  }
  // The last word on the run's end.
  static std::string run_end(const Outcome& o) {
    const auto last = std::find_if(o.lines.rbegin(), o.lines.rend(), [](const std::string& l) {
      return l.find("(The program ") != std::string::npos;
    });
    return last == o.lines.rend() ? std::string() : *last;
  }
  static std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A small disk of the given pages (a tmpfs) mounted at `at`, made if
  // need be.  The mounts are made in a mount namespace of this test
  // process, so none outlives it.  False, with why, where that cannot be
  // done (not root, no namespaces of its own, no tmpfs).
  static bool mount_small_disk(const fs::path& at, std::uintmax_t pages, std::string& why) {
    if (::geteuid() != 0) {
      why = "mounting a small disk needs root";
      return false;
    }
    if (!morvick::test::own_mount_namespace(why)) return false;
    fs::create_directories(at);
    const std::string size = "size=" + std::to_string(4 * pages) + "k";
    if (const int error = morvick::test::own_mount("tmpfs", at.c_str(), "tmpfs",
                                                   MS_NOSUID | MS_NODEV, size.c_str());
        error != 0) {
      why = std::string("cannot mount a small disk: ") + std::strerror(error);
      return false;
    }
    return true;
  }
  struct SmallDisk {
    fs::path at;
    ~SmallDisk() { morvick::test::own_unmount(at.c_str()); }
  };
  // After a run on a disk that failed: nothing new is left in the folder
  // but the run's outputs, and every output but a LOG that is shorter than
  // a whole run leaves it (whole_size, in the order of kOutputs) is
  // announced as possibly incomplete.
  static void expect_outputs_settled(const Outcome& o, const fs::path& folder,
                                     const std::vector<std::string>& names_before,
                                     const std::vector<std::uintmax_t>& whole_size) {
    for (const std::string& name : folder_names(folder)) {
      if (std::binary_search(names_before.begin(), names_before.end(), name)) continue;
      // A temporary LOG still the run's LOG when the run failed (the LOG
      // of the Command file could not be made) is kept and named as the
      // LOG; one that could not be written is kept as it stands and
      // announced as possibly incomplete.
      if (name.starts_with("qxx") && name.ends_with(".log")) {
        const bool named_as_log = morvick::test::find_printed(
            o.out, "(Output has also been written to log file '" + (folder / name).string() +
                       "'.)").has_value();
        EXPECT_TRUE(named_as_log || announced_incomplete(o, folder / name)) << name << " left";
        continue;
      }
      const auto k = static_cast<std::size_t>(
          std::find(kOutputs.begin(), kOutputs.end(), name) - kOutputs.begin());
      ASSERT_LT(k, kOutputs.size()) << name << " left:\n" << o.out;
      if (name.ends_with(".log") || fs::file_size(folder / name) == whole_size[k]) continue;
      EXPECT_TRUE(announced_incomplete(o, folder / name) || announcement_cut(o, folder / name))
          << name << " cut short\n"
          << o.out;
    }
  }
};

// The runs on a disk that fills at each point where a file is written: a
// suite of their own, so that it runs beside the others.
class DiskFillingRuns : public BadFileRuns {};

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
    // The message names the file and its role; a long name moves the
    // role's words to other lines.
    EXPECT_EQ(morvick::test::count_printed(o.out, "' is the " + c.role + " the run reads;"), 1)
        << o.out;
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
// the Stored-input file or the LOG never keeps the run waiting.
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
// were.  The LOG's lines reach its file as they are written, so a limit
// below what the LOG (before it opens, the temporary LOG) reaches fails the
// LOG first.  The limit just below the LOG's size fails only the LOG's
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
    // A timing line of the LOG reads "less than one second." in a quick
    // run and " 1 seconds." in a slower one: a run slowed by a loaded
    // machine writes up to ten bytes less a timing line, and its LOG must
    // still reach the limit.
    std::uintmax_t shrink = 0;
    if (outputs[k] == "run.log") {
      const std::string whole_text = morvick::test::file_text(dir_ / outputs[k]);
      const std::string quick = "less than one second.";
      for (std::size_t at = whole_text.find(quick); at != std::string::npos;
           at = whole_text.find(quick, at + 1))
        shrink += quick.size() - std::string(" 1 seconds.").size();
    }
    for (const std::string& f : outputs) fs::remove(dir_ / f);
    const rlim_t limit = static_cast<rlim_t>(sizes[k] - 1 - shrink);
    SCOPED_TRACE(outputs[k] + " limited to " + std::to_string(limit) + " bytes");
    const Outcome o = run_with_file_limit(limit);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, "File too large"), 1) << o.out;
    // The temporary LOG or an output named.
    std::size_t named = morvick::test::count_printed(o.out, (dir_ / "qxx").string());
    for (const std::string& f : outputs)
      named += morvick::test::count_printed(o.out, (dir_ / f).string());
    EXPECT_GE(named, 1u) << o.out;
    if (outputs[k] == "run.log") {
      expect_log_write_failed(o, dir_ / "run.log");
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
      EXPECT_TRUE(announced_incomplete(o, f)) << outputs[j] << " cut short";
    }
    for (std::size_t i = 0; i < inputs.size(); ++i)
      EXPECT_EQ(morvick::test::file_text(dir_ / inputs[i]), before[i]) << inputs[i];
  }
}

// The disk filling at each point of the typical run where a file is
// written, one case each: files are limited (RLIMIT_FSIZE, SIGXFSZ
// ignored) to a size that every earlier write of the run stays within and
// the write named does not.  The limit comes from a whole run of the same
// kind, so each case first checks that only its own file reaches it.  The
// run must end with exit 1 and the system's reason, name the file, leave
// no file behind but the run's own outputs, announce every output left
// short as possibly incomplete, and leave the inputs as they were.
TEST_F(DiskFillingRuns, TheDiskFillingAtEachWriteOfTheRunEndsWithTheFileNamed) {
  const std::string command_file = morvick::test::file_text(dir_ / "run.cmf");
  std::string without_log;  // the Command file without its LOG
  for (const std::string& l : morvick::test::lines_of(command_file))
    if (l.find("log file") == std::string::npos) without_log += l + "\n";
  const auto size_of = [&](const std::string& f) {
    return fs::exists(dir_ / f) ? fs::file_size(dir_ / f) : std::uintmax_t{0};
  };
  const auto offset_of = [&](const std::string& f, const std::string& text) {
    const std::size_t at = morvick::test::file_text(dir_ / f).find(text);
    return at == std::string::npos ? std::uintmax_t{0} : static_cast<std::uintmax_t>(at);
  };
  struct Case {
    std::string point;
    std::string command_file;
    std::vector<std::string> words;  // after "-cmf run.cmf"
    std::vector<std::string> data;   // morvick-gen data options; empty: the example data
    std::string file;                // the file whose write fails; empty: the temporary LOG
    std::function<std::uintmax_t()> limit;  // from the files of the whole run
  };
  // The LOG's lines reach its file as they are written, so the write of a
  // data file is the first to reach a limit only where the file outgrows
  // what the LOG holds by then: those cases run on data that makes their
  // file large (new data, so the last cases).
  const std::vector<std::string> large = {"--reg", "40", "--comm", "40",
                                          "--dreg", "40", "--dcomm", "40"};
  const std::vector<Case> cases = {
      {"the temporary LOG, at its open", command_file, {}, {}, "",
       [] { return std::uintmax_t{0}; }},
      {"the Display file", command_file + "xdisplay DTRADE ;\ndisplay file = run.dis ;\n", {}, {},
       "run.dis", [&] { return size_of("run.dis") - 1; }},
      {"the LOG, at the stop before its closing lines", command_file, {}, {}, "run.log",
       [&] { return offset_of("run.log", "(The program has completed without error.)") - 8; }},
      // The first bytes of AGGDATA to reach its file (a large array) cross a
      // limit that the whole LOG stays within.
      {"AGGDATA, at its first write", without_log, {"-log", "x.log"}, large, "aggdata.har",
       [&] { return size_of("x.log") + 1024; }},
      // The run fails before its displays: the Display file is left short.
      {"AGGDATA, at its last write, with a Display file", command_file + "xdisplay DTRADE ;\n",
       {}, large, "aggdata.har", [&] { return size_of("aggdata.har") - 1; }},
      // Few aggregates and many detailed regions: WEIGHTS, written last,
      // outgrows AGGDATA and the LOG.
      {"WEIGHTS, at its last write", command_file, {},
       {"--reg", "1", "--comm", "1", "--dreg", "300", "--dcomm", "1"}, "weights.har",
       [&] { return size_of("weights.har") - 1; }},
  };
  // What the whole run of a case leaves: the limit of the case and the
  // size of each output.  Cases with the same Command file, words and data
  // share one whole run, made for the first of them.
  struct Whole {
    std::uintmax_t limit = 0;
    std::vector<std::uintmax_t> sizes;
  };
  std::vector<std::optional<Whole>> wholes(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.point);
    if (!c.data.empty()) {
      std::vector<std::string> args = {"data"};
      args.insert(args.end(), c.data.begin(), c.data.end());
      generate(args);
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << c.command_file;
    if (!wholes[i]) {
      for (const std::string& f : kOutputs) fs::remove(dir_ / f);
      const Outcome whole = run(c.words);
      ASSERT_EQ(whole.code, 0) << whole.out;
      std::vector<std::uintmax_t> sizes;
      for (const std::string& f : kOutputs) sizes.push_back(size_of(f));
      // A later case that writes new data runs on other files.
      for (std::size_t j = i; j < cases.size() && (j == i || cases[j].data.empty()); ++j) {
        const Case& other = cases[j];
        if (other.command_file != c.command_file || other.words != c.words ||
            other.data != c.data)
          continue;
        const std::uintmax_t limit = other.limit();
        if (!other.file.empty()) {
          ASSERT_LT(limit, size_of(other.file)) << other.point << ": " << other.file;
        }
        wholes[j] = Whole{limit, sizes};
      }
    }
    const std::uintmax_t limit = wholes[i]->limit;
    const std::vector<std::uintmax_t>& whole_size = wholes[i]->sizes;
    std::vector<std::string> before;
    for (const std::string& f : kInputs) before.push_back(morvick::test::file_text(dir_ / f));
    for (const std::string& f : kOutputs) fs::remove(dir_ / f);
    const std::vector<std::string> names_before = folder_names(dir_);

    const Outcome o = run_with_file_limit(static_cast<rlim_t>(limit), c.words);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(run_end(o), "  (The program terminated with an error.)") << o.out;
    // The first failure reported is the case's own, with its file named
    // shortly before (a long name laid out over several lines).
    const auto failure = std::find_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
      return l.ends_with(" File too large") && l.find_first_not_of(' ') == l.size() - 14;
    });
    ASSERT_NE(failure, o.lines.end()) << o.out;
    const std::string named =
        c.file.empty() ? "%% Unable to create the temporary LOG file in the current folder"
                       : (dir_ / c.file).string();
    EXPECT_TRUE(printed_near(o, failure, -12, named));
    if (c.file == "run.log") expect_log_write_failed(o, dir_ / c.file);
    expect_outputs_settled(o, dir_, names_before, whole_size);
    for (std::size_t i = 0; i < kInputs.size(); ++i)
      EXPECT_EQ(morvick::test::file_text(dir_ / kInputs[i]), before[i]) << kInputs[i];
  }
}

// A write that fails where nothing is written but where the file is
// closed (a data file's last bytes, which go out at its close) or at a line
// of the LOG (whose lines reach its file as they are written) is reported
// as a failed write of that file, never as a rewind or a close: the unit,
// the file, the system's text, the failed write's status, exit 1.  The
// closing lines announce the file as possibly incomplete, the run's end is
// the error, and a LOG cut short holds the run up to the line that failed.
TEST_F(DiskFillingRuns, AWriteFailingAtACloseOrAtALineIsTheFilesFailedWrite) {
  // Data whose AGGDATA outgrows the LOG, and is held whole until its close.
  generate({"data", "--reg", "30", "--comm", "30", "--dreg", "30", "--dcomm", "30"});
  const Outcome whole = run();
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::string whole_log = morvick::test::file_text(dir_ / "run.log");
  const std::size_t formula = whole_log.find("Formula for 'EXPTS'");
  ASSERT_NE(formula, std::string::npos);
  struct Case {
    std::string file;
    std::uintmax_t limit;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"aggdata.har", fs::file_size(dir_ / "aggdata.har") - 1, "(E-WRITE ERROR)"},
      {"run.log", formula, "(E-WRITE ERROR in QXTOW)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " limited to " + std::to_string(c.limit) + " bytes");
    for (const std::string& f : kOutputs) fs::remove(dir_ / f);
    const Outcome o = run_with_file_limit(static_cast<rlim_t>(c.limit));
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    const fs::path file = dir_ / c.file;
    const auto report = std::find_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
      return l.find("** ERROR during write to unit number") != std::string::npos;
    });
    ASSERT_NE(report, o.lines.end()) << o.out;
    const std::vector<std::string> next(report, std::min(report + 12, o.lines.end()));
    EXPECT_TRUE(printed_near(o, report, 12, "   File is: " + file.string()));
    EXPECT_NE(std::find(next.begin(), next.end(), " File too large"), next.end()) << o.out;
    EXPECT_EQ(containing(o, c.status), 1) << o.out;
    EXPECT_EQ(containing(o, "ERROR rewinding"), 0) << o.out;
    EXPECT_EQ(containing(o, "ERROR closing"), 0) << o.out;
    EXPECT_TRUE(announced_incomplete(o, file));
    EXPECT_EQ(run_end(o), "  (The program terminated with an error.)") << o.out;
    ASSERT_TRUE(fs::exists(file)) << o.out;
    EXPECT_EQ(fs::file_size(file), c.limit);
    if (c.file == "run.log") {
      // The LOG's heading tells when it was made; the rest is the whole
      // run's LOG up to the limit.
      const std::string cut = morvick::test::file_text(file);
      const std::size_t body = whole_log.find("\n", whole_log.find("created at"));
      ASSERT_LT(body, cut.size());
      EXPECT_EQ(cut.substr(body), whole_log.substr(body, c.limit - body));
    }
  }
}

// Files limited to a size below what the temporary LOG holds by the time
// the LOG named in the Command file opens: the temporary LOG's lines reach
// its file as they are written, so the line that crosses the limit fails.
// The failure names the temporary LOG; the rest of the run reaches the
// terminal; the temporary LOG is kept as it stands (the run up to that
// line) and announced as possibly incomplete; no LOG of the Command file
// is made, and the run ends with exit 1.
TEST_F(BadFileRuns, ATemporaryLogThatCannotBeWrittenIsKeptAndAnnounced) {
  const Outcome o = run_with_file_limit(1024);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_FALSE(fs::exists(dir_ / "run.log")) << o.out;
  std::vector<fs::path> temporary;
  for (const std::string& name : folder_names(dir_))
    if (name.starts_with("qxx") && name.ends_with(".log")) temporary.push_back(dir_ / name);
  ASSERT_EQ(temporary.size(), 1u) << o.out;
  EXPECT_EQ(fs::file_size(temporary[0]), 1024u);
  expect_log_write_failed(o, temporary[0]);
  EXPECT_EQ(run_end(o), "  (The program terminated with an error.)") << o.out;
}

// A small disk that fills for real: a tmpfs of a few pages (4 KiB each),
// where a write beyond it fails with "No space left on device".  Mounting
// needs root; the disk is mounted in a mount namespace of this test
// process, so it never outlives the process.  Elsewhere the test is skipped
// (the file-size limit above covers the same points).
TEST_F(DiskFillingRuns, ASmallDiskThatFillsEndsTheRunWithTheFileNamed) {
  const fs::path disk = dir_ / "disk";
  std::string why;
  if (!mount_small_disk(disk, 1, why)) GTEST_SKIP() << why;
  morvick::test::own_unmount(disk.c_str());

  const std::string command_file = morvick::test::file_text(dir_ / "run.cmf");
  // The LOG that outgrows the disk must first take the temporary LOG's
  // lines, whose length follows the folder's name (the full names in
  // them): the disk holds those and a page less than the whole LOG.
  const Outcome whole = run();
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::string whole_log = morvick::test::file_text(dir_ / "run.log");
  const std::size_t copied = whole_log.find("[This KV-program was created");
  ASSERT_NE(copied, std::string::npos);
  const std::uintmax_t log_pages = (copied + 512) / 4096 + 1;
  ASSERT_GT(whole_log.size(), log_pages * 4096);

  const auto on_disk = [&](const std::string& statement, const std::string& plain) {
    std::string text;
    for (const std::string& l : morvick::test::lines_of(command_file))
      text += (l.find(statement) != std::string::npos ? plain : l) + "\n";
    return text;
  };
  struct Case {
    std::string point;
    std::string command_file;
    std::string file;  // on the disk
    bool full_before;  // the disk is full before the run
    std::string said;  // a line naming the file
    std::uintmax_t pages = 1;
  };
  const std::string data = (disk / "aggdata.har").string();
  const std::string log = (disk / "run.log").string();
  const std::vector<Case> cases = {
      {"a data file outgrowing the disk", on_disk("AGGDATA", "file AGGDATA = disk/aggdata.har ;"),
       "aggdata.har", false, "File is: " + data},
      {"the LOG outgrowing the disk", on_disk("log file", "log file = disk/run.log ;"), "run.log",
       false, "   File is: " + log, log_pages},
      {"a data file on a disk already full",
       on_disk("AGGDATA", "file AGGDATA = disk/aggdata.har ;"), "aggdata.har", true,
       "UNABLE TO CREATE NEW FILE 'disk/aggdata.har'"},
      {"the LOG on a disk already full", on_disk("log file", "log file = disk/run.log ;"),
       "run.log", true, "UNABLE TO CREATE NEW FILE 'disk/run.log'"},
  };
  std::vector<std::string> before;
  for (const std::string& f : kInputs) before.push_back(morvick::test::file_text(dir_ / f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ASSERT_TRUE(mount_small_disk(disk, c.pages, why)) << why;
    const SmallDisk unmount{disk};
    for (const std::string& f : kOutputs) fs::remove(dir_ / f);
    if (c.full_before) std::ofstream(disk / "filler", std::ios::binary) << std::string(4096, 'x');
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << c.command_file;
    before[0] = c.command_file;
    const Outcome o = run();
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, "No space left on device"), 1) << o.out;
    EXPECT_TRUE(morvick::test::printed(o.out, c.said));
    EXPECT_EQ(run_end(o), "  (The program terminated with an error.)") << o.out;
    const fs::path left = disk / c.file;
    if (c.full_before) {
      EXPECT_FALSE(fs::exists(left)) << o.out;
    } else {
      ASSERT_TRUE(fs::exists(left)) << o.out;
      EXPECT_TRUE(announced_incomplete(o, left));
    }
    for (std::size_t i = 0; i < kInputs.size(); ++i)
      EXPECT_EQ(morvick::test::file_text(dir_ / kInputs[i]), before[i]) << kInputs[i];
  }
}

// The whole typical run in a folder on a small disk, one page (4 KiB)
// larger each time, from a disk that holds just the inputs to one where the
// run succeeds: wherever the disk fills (the temporary LOG, scratch files,
// a data file at its open or its writes, the LOG), the run ends with exit 1
// and "No space left on device" after a line naming a file it writes there,
// leaves nothing but its outputs (and the temporary LOG where it was still
// the run's LOG, named as such), announces those left short and keeps the
// inputs; or it succeeds with its data files whole.
TEST_F(DiskFillingRuns, TheRunOnADiskOnePageLargerEachTime) {
  const fs::path disk = dir_ / "disk";
  std::string why;
  if (!mount_small_disk(disk, 1, why)) GTEST_SKIP() << why;
  morvick::test::own_unmount(disk.c_str());
  const Outcome whole = run();
  ASSERT_EQ(whole.code, 0) << whole.out;
  std::vector<std::uintmax_t> whole_size;
  for (const std::string& f : kOutputs)
    whole_size.push_back(fs::exists(dir_ / f) ? fs::file_size(dir_ / f) : 0);
  std::uintmax_t pages = 0;
  for (const std::string& f : kInputs) pages += (fs::file_size(dir_ / f) + 4095) / 4096;
  // What names a file the run writes there.
  std::vector<std::string> naming = {disk.string() + "/",
                                     "temporary LOG file in the current folder",
                                     "UNABLE TO CREATE NEW FILE '"};
  for (const std::string& f : kOutputs) naming.push_back("'" + f + "'");
  bool finished = false;
  int failed = 0;
  for (int more = 0; more <= 16 && !finished; ++more) {
    SCOPED_TRACE(std::to_string(pages + more) + " pages");
    ASSERT_TRUE(mount_small_disk(disk, pages + more, why)) << why;
    const SmallDisk unmount{disk};
    for (const std::string& f : kInputs) fs::copy_file(dir_ / f, disk / f);
    const std::vector<std::string> names_before = folder_names(disk);
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "run.cmf"},
                                                 disk);
    ASSERT_TRUE(o.exited) << o.out;
    for (const std::string& f : kInputs)
      EXPECT_EQ(morvick::test::file_text(disk / f), morvick::test::file_text(dir_ / f)) << f;
    if (o.code == 0) {
      finished = true;
      for (std::size_t k = 0; k < kOutputs.size(); ++k)
        if (kOutputs[k].ends_with(".har")) {
          EXPECT_EQ(fs::file_size(disk / kOutputs[k]), whole_size[k]) << kOutputs[k];
        }
      continue;
    }
    ++failed;
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(run_end(o), "  (The program terminated with an error.)") << o.out;
    const auto failure = std::find_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
      return l.ends_with(" No space left on device") &&
             l.find_first_not_of(' ') == l.size() - 23;
    });
    ASSERT_NE(failure, o.lines.end()) << o.out;
    EXPECT_TRUE(std::any_of(naming.begin(), naming.end(), [&](const std::string& n) {
      return static_cast<bool>(printed_near(o, failure, -12, n));
    })) << o.out;
    expect_outputs_settled(o, disk, names_before, whole_size);
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(failed, 3);
}

}  // namespace
