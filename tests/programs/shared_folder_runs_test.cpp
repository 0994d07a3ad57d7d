// Runs of the program that meet in one folder, on morvick-gen's files beside
// a copy of the program.  A first run waits at the checkpoint at the end of
// its set-up (its LOG, scratch files and new data files made) by the
// program's test hook (MORVICK_TEST_CHECKPOINT naming a FIFO: the run opens
// it there and reads it to its end), while the test starts second runs
// beside it, or puts another file in the place of a new data file the first
// run made; then the first run goes on.  A run waiting at its last writes
// has an output removed or replaced under it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/support/folder_locks.h"
#include "tests/support/printed_text.h"

namespace fs = std::filesystem;
using morvick::test::file_hashes;
using morvick::test::file_text;
using morvick::test::Outcome;

// The names of this file in a namespace of their own: the files of the
// folder are compiled as one unit.
namespace shared_folder_runs {
namespace {

// A run of the program waiting at a checkpoint of the program's test hook (the
// end of its set-up unless another is named) until release().
class CheckpointRun {
 public:
  // Starts the program in dir with args; its FIFO and its terminal's copy
  // lie in side, not among the run's files.
  CheckpointRun(const fs::path& program, const fs::path& dir, const fs::path& side,
                std::vector<std::string> args, const std::string& point = "set-up")
      : fifo_(side / "checkpoint.fifo"), terminal_(side / "terminal.txt") {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, terminal_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {"MORVICK_TEST_CHECKPOINT=" + point + "=" + fifo_.string()};
    for (char** e = environ; *e != nullptr; ++e) settings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  CheckpointRun(const CheckpointRun&) = delete;
  CheckpointRun& operator=(const CheckpointRun&) = delete;
  ~CheckpointRun() {
    if (writer_ >= 0) ::close(writer_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // True once the run has opened the FIFO (it waits there); false when it
  // ended first or did not get there within a generous bound.
  bool at_checkpoint() {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (pid_ > 0 && std::chrono::steady_clock::now() < bound) {
      writer_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer_ >= 0) return true;
      if (errno != ENXIO) return false;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Lets the run go on to the next time it comes to the checkpoint, which
  // at_checkpoint() then waits for.  That time it opens a FIFO of its own,
  // put at the name while the run still waits at this one: the run's end
  // of this one is not taken for its arrival there.
  void go_on() {
    fs::remove(fifo_);
    (void)::mkfifo(fifo_.c_str(), 0600);
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

  // Lets the run go on and waits for its end.
  Outcome release() {
    Outcome o;
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      o.exited = WIFEXITED(status);
      o.code = o.exited ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    o.out = file_text(terminal_);
    o.lines = morvick::test::lines_of(o.out);
    return o;
  }

 private:
  fs::path fifo_;
  fs::path terminal_;
  pid_t pid_ = -1;
  int writer_ = -1;
};

// The bytes of a file with the clock's texts ("at 12:34:56 on
// 05-MAR-2026") blanked out: two runs' data files differ only there.
std::string without_times(const fs::path& p) {
  std::string bytes = file_text(p);
  for (std::size_t on = bytes.find(" on "); on != std::string::npos;
       on = bytes.find(" on ", on + 1)) {
    if (on < 11 || on + 15 > bytes.size()) continue;
    const std::size_t at = on - 11;
    if (bytes.compare(at, 3, "at ") == 0 && bytes[at + 5] == ':' && bytes[at + 8] == ':')
      bytes.replace(at, 26, 26, '#');
  }
  return bytes;
}

int containing(const Outcome& o, const std::string& part) {
  int n = 0;
  for (const std::string& l : o.lines)
    if (l.find(part) != std::string::npos) ++n;
  return n;
}

class SharedFolderRuns : public morvick::test::GeneratedFolderTest {
 protected:
  void SetUp() override {
    GeneratedFolderTest::SetUp();
    side_ = dir_.string() + "-side";
    fs::create_directories(side_);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      inputs_.insert(e.path().filename().string());
  }
  void TearDown() override {
    fs::remove_all(side_);
    GeneratedFolderTest::TearDown();
  }

  // Removes what the runs made, leaving the folder as SetUp left it.
  void clean() {
    std::vector<fs::path> made;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      if (!inputs_.contains(e.path().filename().string())) made.push_back(e.path());
    for (const fs::path& p : made) fs::remove(p);
  }
  // Writes a Command file of the example's inputs with the outputs named.
  void command_file(const std::string& name, const std::string& aggdata,
                    const std::string& weights, const std::string& log) {
    std::ofstream out(dir_ / name);
    out << "file DETAIL = detail.har ;\nfile INDICATORS = indicators.har ;\n"
        << "file AGGMAP = aggmap.har ;\nfile AGGDATA = " << aggdata << " ;\n"
        << "file WEIGHTS = " << weights << " ;\n";
    if (!log.empty()) out << "log file = " << log << " ;\n";
  }

  fs::path side_;
  std::set<std::string> inputs_;
};

// While a run waits at its checkpoint, a second run that would write or
// delete one of its files (the same Command file, the same LOG on the
// command line, another Command file that names one of its data files)
// stops with exit code 1, naming the file and saying that another run uses
// it, and leaves every file of the folder as it was (what it makes is its
// own: its temporary LOG, and the files of another Command file before it
// meets the shared one); a run of another Command file with outputs of its
// own runs as alone.  The waiting run then ends well, its outputs the bytes
// of a lone run's but for the clock.
TEST_F(SharedFolderRuns, ASecondRunStopsBeforeTouchingTheFilesOfARunInProgress) {
  command_file("b.cmf", "b-agg.har", "b-w.har", "");
  command_file("c.cmf", "aggdata.har", "c-w.har", "c.log");
  command_file("d.cmf", "d-agg.har", "d-w.har", "d.log");
  inputs_.insert({"b.cmf", "c.cmf", "d.cmf"});
  const Outcome lone = run();
  ASSERT_EQ(lone.code, 0) << lone.out;
  const std::string lone_aggdata = without_times(dir_ / "aggdata.har");
  const std::string lone_weights = without_times(dir_ / "weights.har");
  clean();

  CheckpointRun first(dir_ / "morvick", dir_, side_, {"-cmf", "run.cmf"});
  ASSERT_TRUE(first.at_checkpoint()) << first.release().out;
  struct Second {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string file;     // the file named as another run's
    bool only_temporary;  // makes nothing but its temporary LOG
  };
  const std::vector<Second> cases = {
      {"the same Command file", {"-cmf", "run.cmf"}, 1, "LOG file 'run.log'", true},
      {"the same LOG named on the command line",
       {"-cmf", "b.cmf", "-log", "run.log"}, 1, "LOG file 'run.log'", true},
      {"another Command file naming its data file", {"-cmf", "c.cmf"}, 1,
       "new data file with logical name 'AGGDATA' 'aggdata.har'", false},
      {"another Command file with outputs of its own", {"-cmf", "d.cmf"}, 0, "", false},
  };
  for (const Second& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::size_t> before = file_hashes(dir_, "morvick");
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), c.args, dir_);
    EXPECT_EQ(o.code, c.code) << o.out;
    const std::map<std::string, std::size_t> after = file_hashes(dir_, "morvick");
    for (const auto& [name, hash] : before) {
      const auto kept = after.find(name);
      EXPECT_TRUE(kept != after.end() && kept->second == hash) << name << " changed";
    }
    if (c.code == 0) {
      EXPECT_EQ(containing(o, "another run"), 0) << o.out;
      EXPECT_TRUE(after.contains("d-agg.har"));
      continue;
    }
    EXPECT_EQ(containing(o, "%% The " + c.file), 1) << o.out;
    EXPECT_EQ(containing(o, "is in use by another run of this program, or another program."), 1)
        << o.out;
    EXPECT_EQ(containing(o, "(E-File in use by another run)"), 1) << o.out;
    if (c.only_temporary) {
      for (const auto& [name, hash] : after)
        EXPECT_TRUE(before.contains(name) || name.starts_with("qxx")) << name << " made";
    }
  }
  const Outcome waited = first.release();
  EXPECT_EQ(waited.code, 0) << waited.out;
  EXPECT_EQ(containing(waited, "(The program has completed without error.)"), 1) << waited.out;
  EXPECT_EQ(without_times(dir_ / "aggdata.har"), lone_aggdata);
  EXPECT_EQ(without_times(dir_ / "weights.har"), lone_weights);
}

// A new data file made at set-up and put in another file's place before the
// run writes to it is not opened again: the run ends with exit code 1
// naming it, and the other file (an input reached through a link, a copy
// moved there) keeps its bytes.
TEST_F(SharedFolderRuns, ANewDataFileReplacedWhileTheRunWaitsAtACheckpointIsNotWrittenInto) {
  const std::string input = file_text(dir_ / "indicators.har");
  struct Case {
    const char* what;
    bool link;  // a link to the input; else a copy of it moved there
  };
  for (const Case c : {Case{"a link to an input", true}, Case{"a copy moved there", false}}) {
    SCOPED_TRACE(c.what);
    clean();
    CheckpointRun run(dir_ / "morvick", dir_, side_, {"-cmf", "run.cmf"});
    ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
    fs::remove(dir_ / "aggdata.har");
    if (c.link) {
      fs::create_symlink("indicators.har", dir_ / "aggdata.har");
    } else {
      fs::copy_file(dir_ / "indicators.har", side_ / "copy.har");
      fs::rename(side_ / "copy.har", dir_ / "aggdata.har");
    }
    const Outcome o = run.release();
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_GE(containing(o, "UNABLE TO OPEN EXISTING FILE 'aggdata.har'."), 1) << o.out;
    EXPECT_GE(containing(o, "The file is no longer the one this run made"), 1) << o.out;
    EXPECT_EQ(containing(o, "(The program terminated with an error.)"), 1) << o.out;
    EXPECT_EQ(file_text(dir_ / "indicators.har"), input);
    EXPECT_EQ(file_text(dir_ / "aggdata.har"), input);
    fs::remove(dir_ / "aggdata.har");
    fs::remove(side_ / "checkpoint.fifo");
  }
}

// An output removed or replaced while the run still writes it (the run
// waiting at its last writes: its data files, Display file and LOG still
// open), the file itself or the folder it was made in: the run ends with
// exit code 1, naming the file and what happened to it, and the status
// line, never as a success, and writes into no file put at its name, nor
// into the files of a folder put in its folder's place; when the output is
// the LOG, the terminal gets the report and the closing lines.  No input
// changes.
TEST_F(SharedFolderRuns, AnOutputRemovedOrReplacedAtTheLastWritesEndsTheRunNamingIt) {
  enum class Kind {
    link_to_input,
    removed,
    folder_put,  // removed and a folder made at its name
    folder_removed,
    folder_made_again,  // removed and made again, another file put in it
    folder_renamed,     // renamed, and another folder with another file put there
    folder_linked,      // renamed, and a link put there to a folder with another file
  };
  struct Change {
    const char* what;
    Kind kind;
    std::string says;
  };
  const std::string replaced_with_folder =
      "has been replaced with its folder since this run made it.";
  const std::vector<Change> changes = {
      {"a link to an input", Kind::link_to_input,
       "has been replaced by a symbolic link since this run made it."},
      {"removed", Kind::removed, "has been removed since this run made it."},
      {"a folder put at its name", Kind::folder_put,
       "has been replaced by a folder since this run made it."},
      {"its folder removed", Kind::folder_removed,
       "has been removed with its folder since this run made it."},
      {"its folder removed and made again", Kind::folder_made_again, replaced_with_folder},
      {"its folder renamed and another put there", Kind::folder_renamed, replaced_with_folder},
      {"its folder renamed and a link put there", Kind::folder_linked, replaced_with_folder},
  };
  // Each change, to the new data file and to the LOG.
  const auto cases_of = [](const std::vector<Change>& all) {
    std::vector<std::pair<bool, Change>> both;
    for (const bool in_log : {false, true})
      for (const Change& c : all) both.emplace_back(in_log, c);
    return both;
  };
  // The output in a folder of its own, so that changing that folder
  // changes nothing else of the run.
  const std::string aggdata = "out/aggdata.har";
  const std::string log = "out/run.log";
  const std::string another = "another program's file\n";
  for (const auto& [in_log, c] : cases_of(changes)) {
    SCOPED_TRACE(std::string(in_log ? "LOG, " : "data file, ") + c.what);
    for (const char* folder : {"out", "out.old", "elsewhere"}) fs::remove_all(dir_ / folder);
    clean();
    fs::create_directory(dir_ / "out");
    command_file("checkpoint.cmf", in_log ? "aggdata.har" : aggdata, "weights.har",
                 in_log ? log : "run.log");
    const std::map<std::string, std::size_t> inputs = file_hashes(dir_, "morvick");
    CheckpointRun run(dir_ / "morvick", dir_, side_, {"-cmf", "checkpoint.cmf"}, "last-writes");
    ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
    const std::string name = in_log ? log : aggdata;
    const fs::path output = dir_ / name;
    ASSERT_TRUE(fs::exists(output));
    const std::uintmax_t made_so_far = fs::file_size(output);
    // The folder now at the output's folder's path, holding another file
    // at the output's name.
    const auto another_folder = [&](const fs::path& folder) {
      fs::create_directory(folder);
      std::ofstream(folder / output.filename()) << another;
    };
    switch (c.kind) {
      case Kind::link_to_input:
        fs::remove(output);
        fs::create_symlink("../indicators.har", output);
        break;
      case Kind::removed: fs::remove(output); break;
      case Kind::folder_put:
        fs::remove(output);
        fs::create_directory(output);
        break;
      case Kind::folder_removed: fs::remove_all(dir_ / "out"); break;
      case Kind::folder_made_again:
        fs::remove_all(dir_ / "out");
        another_folder(dir_ / "out");
        break;
      case Kind::folder_renamed:
        fs::rename(dir_ / "out", dir_ / "out.old");
        another_folder(dir_ / "out");
        break;
      case Kind::folder_linked:
        fs::rename(dir_ / "out", dir_ / "out.old");
        another_folder(dir_ / "elsewhere");
        fs::create_directory_symlink("elsewhere", dir_ / "out");
        break;
    }
    const Outcome o = run.release();
    EXPECT_EQ(o.code, 1) << o.out;
    const std::string role = in_log ? "LOG file '" + log + "'"
                                    : "new data file with logical name 'AGGDATA' '" + aggdata + "'";
    EXPECT_EQ(containing(o, "%% The " + role), 1) << o.out;
    EXPECT_EQ(containing(o, c.says), 1) << o.out;
    EXPECT_EQ(containing(o, "(E-Output file removed or replaced)"), 1) << o.out;
    EXPECT_EQ(containing(o, "(The program terminated with an error.)"), 1) << o.out;
    EXPECT_EQ(containing(o, "completed without error"), 0) << o.out;
    if (in_log) {
      EXPECT_EQ(containing(o, "Output has also been written to log file"), 0) << o.out;
    }
    const std::map<std::string, std::size_t> after = file_hashes(dir_, "morvick");
    for (const auto& [input, hash] : inputs) {
      const auto kept = after.find(input);
      EXPECT_TRUE(kept != after.end() && kept->second == hash) << input << " changed";
    }
    // Nothing written into the file found at the name; the run's own file
    // went on in the folder it was made in.
    if (c.kind == Kind::folder_made_again || c.kind == Kind::folder_renamed ||
        c.kind == Kind::folder_linked) {
      EXPECT_EQ(file_text(output), another);
      EXPECT_EQ(fs::directory_iterator(output.parent_path())->path(), output);
    }
    if (c.kind == Kind::folder_renamed || c.kind == Kind::folder_linked) {
      EXPECT_GE(fs::file_size(dir_ / "out.old" / output.filename()), made_so_far);
    }
    fs::remove(side_ / "checkpoint.fifo");
  }
}
// The temporary LOG of the folder named in a run's closing line, whatever
// the line breaks in its long name ("" when none is).
std::string kept_log_named(const Outcome& o, const fs::path& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("qxx") && name.ends_with(".log") &&
        morvick::test::find_printed(
            o.out, "(Output has also been written to log file '" + e.path().string() + "'.)"))
      return e.path().string();
  }
  return {};
}
// How many LOG headings a file holds.
int headings_in(const fs::path& p) {
  const std::string text = file_text(p);
  int n = 0;
  for (std::size_t at = text.find("This QUORLAX log file was created"); at != std::string::npos;
       at = text.find("This QUORLAX log file was created", at + 1))
    ++n;
  return n;
}

// A file another program makes at the temporary LOG's name after the run
// chose that name (held for it, nothing there) and before the run makes
// its file: that file is left whole, and the run takes the next name.
TEST_F(SharedFolderRuns, AFileMadeAtTheTemporaryLogsNameBeforeTheRunMakesItIsLeftWhole) {
  // A Command file with an error: the run stops before it chooses a LOG,
  // keeping its temporary LOG and naming it.
  std::ofstream(dir_ / "wrong.cmf") << "no such statement ;\n";
  CheckpointRun run(dir_ / "morvick", dir_, side_, {"-cmf", "wrong.cmf"}, "temporary-log");
  ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
  const std::string another = "another program's qxxx1.log\n";
  std::ofstream(dir_ / "qxxx1.log") << another;
  // The next name's checkpoint finds no FIFO and does not wait.
  fs::remove(side_ / "checkpoint.fifo");
  const Outcome o = run.release();
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_EQ(file_text(dir_ / "qxxx1.log"), another);
  EXPECT_EQ(kept_log_named(o, dir_), (dir_ / "qxxx2.log").string()) << o.out;
  EXPECT_EQ(headings_in(dir_ / "qxxx2.log"), 1);
}

// A LOG named on the command line over an existing file, written under a
// staging name until the Command file is read, takes its own name once the
// file there is deleted, and only while the staging name still holds the
// file the run writes.  What another program puts in between is left as it
// put it, and the LOG is refused its name, saying so:
// - a file made at the LOG's own name is never replaced, and the LOG stays
//   the run's record under its staging name;
// - what is put at the staging name after the run's file there is removed
//   (a file, a folder, a FIFO, a link to an input) is neither renamed nor
//   written into, nothing is made at the LOG's name, and the closing lines
//   say that no file holds the LOG.  With output to the LOG alone the
//   terminal gets the same lines.
TEST_F(SharedFolderRuns, AFileMadeAtAStagedLogsNameBeforeItTakesItIsLeftWhole) {
  command_file("staged.cmf", "aggdata.har", "weights.har", "");
  inputs_.insert("staged.cmf");
  enum class Put { file_at_name, file, folder, fifo, link_to_input };
  const struct {
    const char* what;
    const char* key;  // naming the LOG
    Put put;
  } cases[] = {
      {"another program's file at the LOG's name", "-log", Put::file_at_name},
      {"another program's file at the staging name", "-log", Put::file},
      {"a folder at the staging name", "-log", Put::folder},
      {"a FIFO at the staging name", "-log", Put::fifo},
      {"a symbolic link to an input at the staging name", "-log", Put::link_to_input},
      {"another program's file at the staging name, output to the LOG alone", "-los", Put::file},
  };
  const fs::path log = dir_ / "x.log";
  const fs::path staging = dir_ / "x.log.qxnew";
  const std::string input = "detail.har";
  const std::string input_bytes = file_text(dir_ / input);
  const std::string another = "another program's file\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ", " + c.what);
    clean();
    std::ofstream(log) << "an earlier run's LOG\n";
    CheckpointRun run(dir_ / "morvick", dir_, side_, {"-cmf", "staged.cmf", c.key, "x.log"},
                      "staged-rename");
    ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(log)));
    if (c.put != Put::file_at_name) fs::remove(staging);
    // A FIFO put there is read from here, so that a run writing into it
    // neither waits for a reader nor goes unseen.
    int fifo_reader = -1;
    switch (c.put) {
      case Put::file_at_name: std::ofstream(log) << another; break;
      case Put::file: std::ofstream(staging) << another; break;
      case Put::folder: fs::create_directory(staging); break;
      case Put::fifo:
        ASSERT_EQ(::mkfifo(staging.c_str(), 0600), 0);
        fifo_reader = ::open(staging.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifo_reader, 0);
        break;
      case Put::link_to_input: fs::create_symlink(input, staging); break;
    }
    const Outcome o = run.release();
    EXPECT_EQ(o.code, 1) << o.out;
    for (const char* line : {"(Existing file 'x.log' has been deleted.)",
                             "%% UNABLE TO CREATE NEW FILE 'x.log'.",
                             "(E-Unable to open log file)"})
      EXPECT_TRUE(morvick::test::printed(o.out, line));
    // With output to the LOG alone the terminal got none of the run's
    // output before the refusal.
    if (std::string_view(c.key) == "-los") {
      EXPECT_TRUE(morvick::test::not_printed(o.out, "(Finished reading the command file.)"));
    }
    EXPECT_EQ(file_text(dir_ / input), input_bytes);
    EXPECT_FALSE(fs::exists(dir_ / "aggdata.har"));
    if (c.put == Put::file_at_name) {
      EXPECT_EQ(file_text(log), another);
      EXPECT_TRUE(morvick::test::printed(o.out, "File exists"));
      EXPECT_TRUE(morvick::test::printed(
          o.out, "(Output has also been written to log file '" + staging.string() + "'.)"));
      EXPECT_NE(file_text(staging).find(" This run ended "), std::string::npos);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(log)));
      EXPECT_TRUE(morvick::test::printed(
          o.out, "It was written under another name beside it, '" + staging.string() +
                     "', but the file at that name is no longer this run's: nothing has been "
                     "renamed."));
      EXPECT_TRUE(morvick::test::printed(
          o.out, "(No file holds the LOG file of this run: the file at '" + staging.string() +
                     "' is no longer this run's.)"));
      EXPECT_TRUE(morvick::test::not_printed(o.out, "(Output has also been written to log file"));
    }
    switch (c.put) {
      case Put::file_at_name: break;
      case Put::file: EXPECT_EQ(file_text(staging), another); break;
      case Put::folder:
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(staging)) && fs::is_empty(staging));
        break;
      case Put::fifo: {
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(staging)));
        char byte = 0;
        EXPECT_EQ(::read(fifo_reader, &byte, 1), 0) << "written into the FIFO";
        ::close(fifo_reader);
        break;
      }
      case Put::link_to_input:
        EXPECT_TRUE(fs::is_symlink(staging) && fs::read_symlink(staging) == input);
        break;
    }
    fs::remove(side_ / "checkpoint.fifo");
  }
}

// The temporary names of one kind (tail: what follows the stem), in the
// order a run tries them: "qxxx1" ... "qxxx9", "qxx10" ... "qxx99", then
// "qxxxx".
std::vector<std::string> temporary_names(const std::string& tail) {
  std::vector<std::string> names;
  for (int n = 1; n <= 99; ++n) {
    std::string stem = "qxxxx";
    const std::string digits = std::to_string(n);
    stem.replace(stem.size() - digits.size(), digits.size(), digits);
    names.push_back(stem + tail);
  }
  names.push_back("qxxxx" + tail);
  return names;
}

// A run that stops before it opens its LOG keeps its temporary LOG at the
// first free name in the order README.md gives, every name five characters
// before its suffix: with the first names of the order taken by another
// program's files, the next one ("qxx10.log" after "qxxx9.log"), and
// "qxxxx.log" last; the files at the names taken are left as they were.  (With every name taken the run stops:
// TemporaryStemRuns.ARunWhoseTemporaryStemsAreAllTakenStopsDeletingNothing.)
TEST_F(SharedFolderRuns, AFailedRunKeepsItsTemporaryLogAtTheFirstFreeNameInOrder) {
  const std::string readme = file_text(fs::path(MORVICK_SOURCE_DIR) / "README.md");
  std::ofstream(dir_ / "wrong.cmf") << "no such statement ;\n";
  inputs_.insert("wrong.cmf");
  const std::vector<std::string> names = temporary_names(".log");
  const struct {
    std::size_t taken;  // the first names of the order taken
    const char* kept;
  } cases[] = {{0, "qxxx1.log"}, {8, "qxxx9.log"}, {9, "qxx10.log"}, {98, "qxx99.log"},
               {99, "qxxxx.log"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    clean();
    for (std::size_t k = 0; k < c.taken; ++k)
      std::ofstream(dir_ / names[k]) << "another program's " << names[k];
    const Outcome o =
        morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", "wrong.cmf"}, dir_);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(kept_log_named(o, dir_), (dir_ / c.kept).string()) << o.out;
    EXPECT_EQ(headings_in(dir_ / c.kept), 1);
    for (std::size_t k = 0; k < c.taken; ++k)
      EXPECT_EQ(file_text(dir_ / names[k]), "another program's " + names[k]);
    EXPECT_TRUE(morvick::test::find_printed(readme, std::string("`") + c.kept + "`"))
        << "README.md does not name " << c.kept;
  }
}

// A LOG named on the command line that is a file the Command file reads
// (DETAIL's data file) is refused its name and keeps the run's record so
// far under the first free temporary LOG's name, renamed there only where
// nothing stands: a file another program puts at the name chosen, just
// before the rename, is left whole and the next name is tried; with no
// name left the record stays under the LOG's staging name.  The closing
// lines name the one file that holds it, and the refusal reaches the
// terminal though the run's output goes to the LOG alone.
TEST_F(SharedFolderRuns, ALogRefusedAsAnInputKeepsItsRecordOnlyWhereNothingStands) {
  const std::vector<std::string> names = temporary_names(".log");
  const struct {
    const char* what;
    std::size_t taken;  // the first names of the order taken before the run
    std::string put;    // the name another program takes just before the rename
    std::string kept;   // the file that holds the record
  } cases[] = {
      {"the first name taken at the rename", 0, "qxxx1.log", "qxxx2.log"},
      {"every name taken, the last at the rename", 99, "qxxxx.log", "detail.har.qxnew"},
  };
  const std::string input_bytes = file_text(dir_ / "detail.har");
  const auto another = [](const std::string& name) { return "another program's " + name + "\n"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    for (std::size_t k = 0; k < c.taken; ++k) std::ofstream(dir_ / names[k]) << another(names[k]);
    CheckpointRun run(dir_ / "morvick", dir_, side_, {"-cmf", "run.cmf", "-lon", "detail.har"},
                      "temporary-log-rename");
    ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
    // The name was free when chosen (the run's own temporary LOG of its
    // start gone with it) and is taken now.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / c.put)));
    std::ofstream(dir_ / c.put) << another(c.put);
    // The next name's checkpoint finds no FIFO and does not wait.
    fs::remove(side_ / "checkpoint.fifo");
    const Outcome o = run.release();
    EXPECT_EQ(o.code, 1) << o.out;
    for (const char* line : {"%% The LOG file 'detail.har'",
                             "is the same file as the data file with logical name 'DETAIL' of "
                             "this run.",
                             "(E-One file in two roles)"})
      EXPECT_TRUE(morvick::test::printed(o.out, line));
    EXPECT_EQ(morvick::test::count_printed(o.out, "(Output has also been written to log file"), 1)
        << o.out;
    EXPECT_TRUE(morvick::test::printed(
        o.out, "(Output has also been written to log file '" + (dir_ / c.kept).string() + "'.)"));
    EXPECT_EQ(headings_in(dir_ / c.kept), 1);
    EXPECT_NE(file_text(dir_ / c.kept).find("(E-One file in two roles)"), std::string::npos);
    for (std::size_t k = 0; k < c.taken; ++k)
      EXPECT_EQ(file_text(dir_ / names[k]), another(names[k]));
    EXPECT_EQ(file_text(dir_ / c.put), another(c.put));
    EXPECT_EQ(file_text(dir_ / "detail.har"), input_bytes);
    // No other file of the run's record is left, nor any output.
    std::set<std::string> expected = inputs_;
    expected.insert(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(c.taken));
    expected.insert({c.put, c.kept});
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      found.insert(e.path().filename().string());
    EXPECT_EQ(found, expected);
  }
}

// A run without a Command file names its scratch files after a temporary
// stem ("qxxx1.rdt", "qxxx1-assert-arith-fail.har"): where anything stands
// at a name derived from a stem (another program's file, a folder, a link
// that leads nowhere), that stem is passed over and what stands there is
// left as it is; the run takes the next stem and ends well.
TEST_F(SharedFolderRuns, AFileAtANameDerivedFromATemporaryStemIsLeftAndTheNextStemTaken) {
  const std::string derived = "qxxx1-assert-arith-fail.har";
  const std::string another = "another program's notes\n";
  const struct {
    const char* what;
    std::function<void(const fs::path&)> put;
  } cases[] = {
      {"another program's file", [&](const fs::path& p) { std::ofstream(p) << another; }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
  };
  // The answers of the run: no Command file, the example's files named at
  // the prompts.
  std::ofstream(dir_ / "a.sti")
      << "nds\n\ndetail.har\nindicators.har\naggmap.har\naggdata.har\nweights.har\n\n\n\n\n\n";
  inputs_.insert("a.sti");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    c.put(dir_ / derived);
    const auto kind = fs::symlink_status(dir_ / derived).type();
    const Outcome o =
        morvick::test::run_program((dir_ / "morvick").string(), {"-sti", "a.sti"}, dir_);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(morvick::test::not_printed(o.out, "(Existing file '" + derived))
        << "has been deleted";
    EXPECT_EQ(fs::symlink_status(dir_ / derived).type(), kind);
    if (kind == fs::file_type::regular) {
      EXPECT_EQ(file_text(dir_ / derived), another);
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "aggdata.har")) << o.out;
    // The next stem's scratch files are the run's own: gone with it.
    for (const char* own : {"qxxx1.rdt", "qxxx2.rdt", "qxxx2-assert-arith-fail.har"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / own))) << own;
    fs::remove(dir_ / derived);
  }
}

// The names of a run without a Command file ("-sti a.sti"): the example's
// files named at the prompts.  A run of a Command file whose name does not
// end with ".cmf" names its scratch files after temporary stems too.
constexpr std::string_view kStoredAnswers =
    "nds\n\ndetail.har\nindicators.har\naggmap.har\naggdata.har\nweights.har\n\n\n\n\n\n";
constexpr std::string_view kExtraCommandFile = "run.txt";

// The runs whose scratch files are named after temporary stems: without a
// Command file (stored_input), else of a Command file named without
// ".cmf" with an extra statement, which adds the extra statements'
// scratch files.
class TemporaryStemRuns : public SharedFolderRuns {
 protected:
  void SetUp() override {
    SharedFolderRuns::SetUp();
    std::ofstream(dir_ / "a.sti") << kStoredAnswers;
    std::ofstream(dir_ / kExtraCommandFile)
        << file_text(dir_ / "run.cmf") << "xwrite EXPTS to terminal ;\n";
    inputs_.insert({"a.sti", std::string(kExtraCommandFile)});
  }
  static std::vector<std::string> words(bool stored_input) {
    return stored_input ? std::vector<std::string>{"-sti", "a.sti"}
                        : std::vector<std::string>{"-cmf", std::string(kExtraCommandFile)};
  }
};

// Every temporary name of one kind, numbered and the last ("qxxxx"),
// taken by another program's file: the temporary LOG's, or those where the
// scratch files a run names after temporary stems are made.  The run
// stops, saying that each name tried is taken, and deletes none of them.
TEST_F(TemporaryStemRuns, ARunWhoseTemporaryStemsAreAllTakenStopsDeletingNothing) {
  const struct {
    std::string tail;  // after the stem
    const char* what;  // the file that cannot be made
    const char* status;
    bool stored_input;  // the run without a Command file, else of run.txt
  } kinds[] = {
      {".log", "temporary LOG file", "(E-Unable to open temporary log file)", true},
      {".el2", "EL2 scratch file", "(E-EL2UN not open)", true},
      {".rdt", "RDT scratch file", "(E-Unable to open RDT file)", true},
      {"-assert-arith-fail.har", "RDT scratch file", "(E-Unable to open RDT file)", true},
      {".exs", "EXS scratch file", "(E-Unable to open EXS file)", false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.tail);
    clean();
    const std::vector<std::string> names = temporary_names(k.tail);
    for (const std::string& n : names) std::ofstream(dir_ / n) << "another program's " << n;
    const Outcome o =
        morvick::test::run_program((dir_ / "morvick").string(), words(k.stored_input), dir_);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(morvick::test::printed(o.out, std::string("%% Unable to create the ") + k.what +
                                                  " in the current folder '" + dir_.string() +
                                                  "': each name tried is taken."));
    EXPECT_EQ(containing(o, k.status), 1) << o.out;
    EXPECT_EQ(containing(o, "has been deleted."), 0) << o.out;
    for (const std::string& n : names) EXPECT_EQ(file_text(dir_ / n), "another program's " + n);
    for (const std::string& n : names) fs::remove(dir_ / n);
  }
}

// What another program puts at a scratch file's name after the run chose
// its temporary stem (held for it, nothing there) and before the run makes
// its file, whichever file of the stem that is: a file of its own, or a
// symbolic or hard link to a file the run reads.  What stands there is
// left whole (and the file the run reads unchanged), the stem is passed
// over, no longer a name of the run's files, and the run takes the next
// stem and ends well, leaving none of its scratch files behind.
TEST_F(TemporaryStemRuns, AFileMadeAtATemporaryStemsNameBeforeTheRunMakesItIsLeftWhole) {
  const struct {
    const char* point;  // the checkpoint of the stem's choice
    const char* name;   // made there by another program
    const char* other;  // the other name of the stem's files, if it has two
    bool stored_input;
  } names[] = {
      {"temporary-stem.el2", "qxxx1.el2", "", true},
      {"temporary-stem.rdt", "qxxx1.rdt", "qxxx1-assert-arith-fail.har", true},
      {"temporary-stem.rdt", "qxxx1-assert-arith-fail.har", "qxxx1.rdt", true},
      {"temporary-stem.exs", "qxxx1.exs", "", false},
      {"temporary-stem.inx", "qxxx1.inx", "", false},
  };
  const std::string input = "detail.har";
  const std::string input_bytes = file_text(dir_ / input);
  enum class Put { file, symbolic_link, hard_link };
  const struct {
    Put put;
    const char* what;
  } puts[] = {{Put::file, "another program's file"},
              {Put::symbolic_link, "a symbolic link to an input"},
              {Put::hard_link, "a hard link to an input"}};
  for (const auto& [put, what] : puts) {
    for (const auto& c : names) {
      const fs::path at = dir_ / c.name;
      SCOPED_TRACE(std::string(c.name) + ": " + what);
      clean();
      CheckpointRun run(dir_ / "morvick", dir_, side_, words(c.stored_input), c.point);
      ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
      const std::string another = std::string("another program's ") + c.name + "\n";
      switch (put) {
        case Put::file: std::ofstream(at) << another; break;
        case Put::symbolic_link: fs::create_symlink(input, at); break;
        case Put::hard_link: fs::create_hard_link(dir_ / input, at); break;
      }
      // The run comes to the checkpoint again for the next stem, having
      // left nothing at the stem it passed over.
      run.go_on();
      ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
      if (*c.other != '\0') {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / c.other))) << c.other;
      }
      // The stems after it find no FIFO and do not wait.
      fs::remove(side_ / "checkpoint.fifo");
      const Outcome o = run.release();
      EXPECT_EQ(o.code, 0) << o.out;
      EXPECT_EQ(containing(o, "has been deleted."), 0) << o.out;
      switch (put) {
        case Put::file: EXPECT_EQ(file_text(at), another); break;
        case Put::symbolic_link:
          EXPECT_TRUE(fs::is_symlink(at));
          EXPECT_EQ(fs::read_symlink(at), input);
          break;
        case Put::hard_link: EXPECT_TRUE(fs::equivalent(at, dir_ / input)); break;
      }
      EXPECT_EQ(file_text(dir_ / input), input_bytes);
      // The run's own scratch files, at the next stem, went with it.
      for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(inputs_.contains(name) || name == c.name || !name.starts_with("qxx"))
            << name << " left\n"
            << o.out;
      }
    }
  }
}

// A run that has already failed (an arithmetic error in a formula) and
// whose LOG or Display file is removed or replaced while it runs, its
// folder with it or not: its closing lines name that output and what
// became of it, never as a LOG the output has been written to nor as a
// file retained, and the file found there is left.
TEST_F(SharedFolderRuns, AFailedRunWhoseLogOrDisplayIsRemovedOrReplacedSaysSo) {
  const fs::path tiny = dir_ / "tiny";
  fs::create_directory(tiny);
  ASSERT_TRUE(morvick::test::copy_generated({"tiny", "--arith-error"}, tiny));
  inputs_.insert("tiny");
  std::string cmf = file_text(tiny / "run.cmf");
  const std::size_t at = cmf.find("log file = run.log ;");
  ASSERT_NE(at, std::string::npos);
  cmf.replace(at, std::string("log file = run.log ;").size(), "log file = logs/run.log ;");
  std::ofstream(tiny / "run.cmf") << cmf << "xdisplay DTRADE ;\ndisplay file = run.dis ;\n";
  const std::string another = "another program's file\n";
  const fs::path log = tiny / "logs" / "run.log";
  const fs::path display = tiny / "run.dis";
  const auto put_another = [&](const fs::path& p) {
    fs::remove(p);
    std::ofstream(p) << another;
  };
  const struct {
    const char* what;
    std::function<void()> change;
    fs::path output;
    std::string role;
    const char* says;
    std::string never;  // how a kept output of the run is named
  } changes[] = {
      {"the LOG's folder removed", [&] { fs::remove_all(tiny / "logs"); }, log,
       "%% The LOG file 'logs/run.log'",
       "has been removed with its folder since this run made it.",
       "Output has also been written to log file"},
      {"the LOG's folder made again, empty",
       [&] {
         fs::remove_all(tiny / "logs");
         fs::create_directory(tiny / "logs");
       },
       log, "%% The LOG file 'logs/run.log'",
       "has been replaced with its folder since this run made it.",
       "Output has also been written to log file"},
      {"another program's file put in the LOG's place", [&] { put_another(log); }, log,
       "%% The LOG file 'logs/run.log'",
       "has been replaced by another file since this run made it.",
       "Output has also been written to log file"},
      {"another program's file put in the Display file's place", [&] { put_another(display); },
       display, "%% The Display file 'run.dis'",
       "has been replaced by another file since this run made it.",
       "Retained (possibly incomplete) file '" + display.string()},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    for (const char* made : {"logs", "aggdata.har", "weights.har", "run.dis"})
      fs::remove_all(tiny / made);
    fs::create_directory(tiny / "logs");
    CheckpointRun run(dir_ / "morvick", tiny, side_, {"-cmf", "run.cmf"});
    ASSERT_TRUE(run.at_checkpoint()) << run.release().out;
    c.change();
    const Outcome o = run.release();
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(containing(o, "(E-Unexpected division of nonzero by zero)"), 1) << o.out;
    EXPECT_EQ(containing(o, c.role), 1) << o.out;
    EXPECT_EQ(containing(o, c.says), 1) << o.out;
    EXPECT_TRUE(morvick::test::not_printed(o.out, c.never));
    EXPECT_EQ(containing(o, "(The program terminated with an error.)"), 1) << o.out;
    if (fs::exists(c.output)) {
      EXPECT_EQ(file_text(c.output), another);
    }
    fs::remove(side_ / "checkpoint.fifo");
  }
}

// Runs of one Command file started at once in one folder, again and
// again: the runs that find its files in use stop, each keeping its own
// temporary LOG: no two name one file, each named file holds one heading
// and that run's stop, and no other temporary LOG is left.
TEST_F(SharedFolderRuns, RunsStartedAtOnceEachKeepTheirOwnTemporaryLog) {
  constexpr int kRuns = 50;
  constexpr int kBursts = 2;
  for (int burst = 1; burst <= kBursts; ++burst) {
    SCOPED_TRACE("burst " + std::to_string(burst));
    clean();
    std::vector<Outcome> outcomes(kRuns);
    std::vector<std::thread> runs;
    for (Outcome& o : outcomes) runs.emplace_back([&] { o = run(); });
    for (std::thread& t : runs) t.join();
    std::set<std::string> named;
    int refused = 0;
    for (const Outcome& o : outcomes) {
      ASSERT_TRUE(o.code == 0 || o.code == 1) << o.out;
      if (o.code == 0) continue;
      ++refused;
      EXPECT_EQ(containing(o, "(E-File in use by another run)"), 1) << o.out;
      const std::string log = kept_log_named(o, dir_);
      ASSERT_FALSE(log.empty()) << o.out;
      EXPECT_TRUE(named.insert(log).second) << log << " named by two runs";
      EXPECT_EQ(headings_in(log), 1) << log;
      EXPECT_NE(file_text(log).find("(E-File in use by another run)"), std::string::npos) << log;
    }
    EXPECT_GE(refused, 1);
    int temporary = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().starts_with("qxx")) ++temporary;
    EXPECT_EQ(temporary, refused);
  }
}

// A read lock that another program holds over the whole of the current
// folder (an open-file-description lock, or a process's own record lock)
// is met at every name the temporary LOG could take: the run stops at
// once, saying that the folder is locked and naming it, and makes nothing.
TEST_F(SharedFolderRuns, AFolderLockedByAnotherProgramIsNamedAsLocked) {
  for (const int command : {F_OFD_SETLK, F_SETLK}) {
    SCOPED_TRACE(command == F_SETLK ? "record lock" : "open-file-description lock");
    clean();
    Outcome o;
    {
      const morvick::test::FolderLock lock(dir_, command);
      ASSERT_TRUE(lock.held());
      o = run();
    }
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(morvick::test::printed(
        o.out, "%% Unable to create the temporary LOG file in the current folder '" +
                   dir_.string() +
                   "': it is locked by another run of this program, or another program."));
    EXPECT_EQ(containing(o, "each name tried is taken"), 0) << o.out;
    EXPECT_EQ(containing(o, "(E-Unable to open temporary log file)"), 1) << o.out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      EXPECT_TRUE(inputs_.contains(e.path().filename().string())) << e.path() << " made";
  }
}

}  // namespace
}  // namespace shared_folder_runs
