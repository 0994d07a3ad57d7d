// Master and servant runs: folder and file names, the marker and stop
// files, the master's look at the stop files and its wait, the servant's
// stop request, and the preparation and clean-up of servant folders.
#include "simulation/servants.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/file_io.h"
#include "runenv/file_names.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder and a clock that stands still. become_master and
// become_servant then fill the MSLAVE record for one role; they don't clear the other, so a test
// can play both in one process.
class ServantsTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    // The waiting messages print the time, and a fixed clock lets the tests compare these lines
    // whole.
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    in_dir_.emplace(temp_dir());
  }
  void TearDown() override {
    in_dir_.reset();
    MorvickTest::TearDown();
  }
  // A master whose Solution file is results.sl4.
  void become_master() {
    MSLAVE& m = mslave();
    m.master = true;
    Status st;
    // Fills in the folder and file names of the three calculations, here results-ms1 to
    // results-ms3.
    MSLAVE_MASTERSLAVEFILENAMES("kvzx", fixed("results.sl4", 512), st);
    ASSERT_TRUE(st.blank()) << st.text();
  }
  // A servant of calculation k in folder, named as the main program names
  // it.
  static void become_servant(int32_t k, const std::string& folder) {
    // Sets the calculation number, the folder and the five file names that these tests use. The
    // folder isn't created, which MarkerFailures relies on.
    MSLAVE& m = mslave();
    m.servant = true;
    m.ThisSlaveKMSTSL = k;
    fassign(m.folder, folder);
    Status st;
    // The calls share one status, so a single check after the last covers them all.
    const auto name = [&](std::string_view short_name, std::string& full) {
      QXFLFN(folder, short_name, full, st);
    };
    name("servant-running.ms0", m.running_file);
    name("servant-finished.ms0", m.finished_file);
    name("master-stop", m.master_stop_file);
    name("servant-stop", m.servant_stop_file);
    name("servant-log.ms0", m.log_file);
    ASSERT_TRUE(st.blank()) << st.text();
  }
  static std::string file(const std::string& folder, const std::string& name) {
    return read_file(fs::path(folder) / name);
  }
  static bool no_part_files(const fs::path& folder) {
    // The extension is the last suffix, so "servant-finished.ms0.part" is caught as well. Such a
    // name left behind would mean that a marker was not brought to its final name.
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".part") return false;
    return true;
  }
  // Compares a whole terminal line, while mentions accepts a part of one, for lines whose
  // remainder the test leaves open.
  bool has(const std::string& line) const { return has_line(terminal_lines(), line); }
  bool mentions(const std::string& piece) const {
    for (const std::string& l : terminal_lines())
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }

 private:
  std::optional<InTempDir> in_dir_;
};

// ---- Names -------------------------------------------------------------------

TEST_F(ServantsTest, FolderNamesFromTheSolutionFile) {
  struct Case {
    std::string solution;
    std::string folder1;
    // Blank means success. With an error status the loop checks the first folder name and leaves
    // the other two out.
    std::string status = "";
  };
  const std::string long_name(600, 'a');
  // The directory and the last four characters are dropped, blanks become "@" and "-ms" with the
  // number is added. "abc" has fewer than four characters, so nothing remains before "-ms1". Of
  // the 600 letters 596 remain, cut to 508 so that the four added characters end at 512.
  const std::vector<Case> cases = {
      {"results.sl4", "results-ms1"},
      {"/runs/a b c.sl4", "a@b@c-ms1"},
      {"results", "res-ms1"},  // the last four characters go, suffix or not
      {"abc", "-ms1"},
      {"sub/x\\y.sl4", "x\\y-ms1"},  // "\" is an ordinary character
      // The folder is cut at 512 characters; no name fits in it.
      {long_name, std::string(508, 'a') + "-ms1", "E-Output name too long"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty record, so that no name of an earlier case can pass for a new
    // one. The reference m is taken after this for the same reason.
    reset_context();
    Status st;
    MSLAVE_MASTERSLAVEFILENAMES("kvzx", c.solution, st);
    EXPECT_EQ(st, c.status) << c.solution;
    EXPECT_FALSE(mslave().job_handle) << "never waits on process handles on unix";
    if (!c.status.empty()) {
      EXPECT_EQ(sig(mslave().servant_folders[0]), c.folder1);
      continue;
    }
    const MSLAVE& m = mslave();
    EXPECT_EQ(sig(m.servant_folders[0]), c.folder1) << c.solution;
    // Drops the final digit, so "results-ms1" gives the stem "results-ms" for the other two
    // folders.
    const std::string stem = c.folder1.substr(0, c.folder1.size() - 1);
    EXPECT_EQ(sig(m.servant_folders[1]), stem + "2");
    EXPECT_EQ(sig(m.servant_folders[2]), stem + "3");
  }
}

TEST_F(ServantsTest, FullNamesOfEveryCalculation) {
  become_master();
  const MSLAVE& m = mslave();
  for (int k = 1; k <= 3; ++k) {
    // Calculations count from 1 and the array from 0.
    const ServantFolderFiles& f = m.calculation_files[static_cast<std::size_t>(k - 1)];
    const std::string d = "results-ms" + std::to_string(k) + "/";
    EXPECT_EQ(sig(f.set_file), d + "servant-set.ms0");
    EXPECT_EQ(sig(f.slc_file), d + "servant-slc.ms0");
    EXPECT_EQ(sig(f.topsol_file), d + "servant-topsol.ms0");
    EXPECT_EQ(sig(f.output_file), d + "servant-output");
    EXPECT_EQ(sig(f.job_file), d + "servant-job.ms0");
    EXPECT_EQ(sig(f.log_file), d + "servant-log.ms0");
    EXPECT_EQ(sig(f.cmf_file), d + "servant-cmf.cmf");
    EXPECT_EQ(sig(f.xs_file), d + "servant-xs");
    EXPECT_EQ(sig(f.xt_file), d + "servant-xt");
    EXPECT_EQ(sig(f.servant_stop_file), d + "servant-stop");
    EXPECT_EQ(sig(f.master_stop_file), d + "master-stop");
    EXPECT_EQ(sig(f.finished_file), d + "servant-finished.ms0");
    EXPECT_EQ(sig(f.running_file), d + "servant-running.ms0");
    EXPECT_EQ(sig(f.stderror_file), d + "servant-stderror.ms0");
    // The master's entry carries the folder, unlike the servant's own work names checked below.
    EXPECT_EQ(sig(f.work_files[0]), d + "servant-output.swk");
  }
  // The servant's own work names, short.
  const std::vector<std::string> work = {"servant-output.swk", "servant-output.pwk",
                                         "servant-output.sbt", "servant-output.bcv",
                                         "servant-output.iwk", "servant-output.en0",
                                         "servant-output.pn0"};
  for (std::size_t i = 0; i < work.size(); ++i) EXPECT_EQ(sig(m.work_files[i]), work[i]) << i;
  // A servant given the second folder's names.
  MSLAVE_SLAVEFILENAMES(2);
  // m refers to the live record, so it shows the names that the call has just put in.
  EXPECT_EQ(sig(m.folder), "results-ms2");
  EXPECT_EQ(sig(m.output_file), "results-ms2/servant-output");
  EXPECT_EQ(sig(m.master_stop_file), "results-ms2/master-stop");
}

// ---- Markers and stop files ----------------------------------------------------

TEST_F(ServantsTest, MarkersAndStopFilesHoldOneWholeLine) {
  // The folder has to exist first, because the writers don't create it.
  fs::create_directory("s");
  become_servant(2, "s");
  Status st;
  MSLAVE_WRITESLAVERUNNINGFILE(st);
  MSLAVE_WRITESLAVEFINISHEDFILE(st);
  // "outrange" is written as it stands. "fatal" writes the text of the status instead, and a
  // reason that isn't known is refused, as MarkerFailures shows.
  KVCMSF("outrange", st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_EQ(file("s", "servant-running.ms0"), "Running\n");
  EXPECT_EQ(file("s", "servant-finished.ms0"), "Finished\n");
  EXPECT_EQ(file("s", "master-stop"), "outrange\n");
  // "fatal" writes the status passed in, which stays.
  Status fatal("E-Something went wrong");
  KVCMSF("fatal", fatal);
  EXPECT_EQ(fatal, "E-Something went wrong");
  // The second stop file replaces the first; "outrange" is gone, not followed by another line.
  EXPECT_EQ(file("s", "master-stop"), "E-Something went wrong\n");
  // The master's stop request.
  mslave().master = true;
  // The master's names were never built in this test, so the two that the stop request may need
  // are set by hand. Index 1 belongs to calculation 2.
  fassign(mslave().servant_folders[1], "s");
  QXFLFN("s", "servant-stop", mslave().calculation_files[1].servant_stop_file, st);
  KVCSSF(2, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_EQ(file("s", "servant-stop"), "slave-stop\n");
  EXPECT_TRUE(no_part_files("s"));
}

TEST_F(ServantsTest, MarkerFailures) {
  // The folder does not exist: nothing can be opened.
  become_servant(1, "missing");
  struct Case {
    const char* what;
    std::function<void(Status&)> call;
    std::string status;
    // The name printed in the error trace, which for the two markers is not the C++ name of the
    // function.
    std::string trace;
  };
  // The third case fails on the reason word itself, so its status says nothing of the folder that
  // isn't there.
  const std::vector<Case> cases = {
      {"running", [](Status& st) { MSLAVE_WRITESLAVERUNNINGFILE(st); },
       "E-Could not open Servant Running file", "WriteSlaveRunningFile"},
      {"finished", [](Status& st) { MSLAVE_WRITESLAVEFINISHEDFILE(st); },
       "E-Could not open Servant Finished file", "WriteSlaveFinishFile"},
      {"reason", [](Status& st) { KVCMSF("later", st); }, "E-Unexpected StopReason: later",
       "KVCMSF"},
  };
  for (const Case& c : cases) {
    clear_terminal();
    Status st;
    c.call(st);
    EXPECT_EQ(st, c.status) << c.what;
    EXPECT_TRUE(has("   (ERROR RETURN FROM ROUTINE: " + c.trace + ")")) << c.what;
  }
  // On the fatal path both write one line and keep the status passed in.
  clear_terminal();
  Status fatal("E-First failure");
  // The status passed to both calls is already an error. They must report their own failure on the
  // terminal and leave the first error in place, since that is the one that explains the stop.
  KVCMSF("fatal", fatal);
  MSLAVE_WRITESLAVEFINISHEDFILE(fatal);
  EXPECT_EQ(fatal, "E-First failure");
  EXPECT_TRUE(has("  %% Unable to write missing/master-stop."));
  EXPECT_TRUE(has("  %% Unable to write missing/servant-finished.ms0."));
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(ServantsTest, ServantToldToStop) {
  fs::create_directory("s");
  Status st;
  // Starts as true so that the false expected below must be the answer of KVSLST and not the
  // starting value.
  bool told = true;
  KVSLST(told, st);
  EXPECT_EQ(st, "E-Non-servant should not call this routine");
  become_servant(3, "s");
  // The refusal above left an error in st.
  st.clear();
  KVSLST(told, st);
  EXPECT_FALSE(told);
  write_file("s/servant-stop", "slave-stop\n");
  KVSLST(told, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_TRUE(told);
  // The request is taken once: KVSLST deletes the file when it reports it, so a stale request
  // can't stop a later servant.
  EXPECT_FALSE(fs::exists("s/servant-stop"));
  EXPECT_TRUE(has("  [Servant running KMSTSL=3 has been told to stop by the master program.]"));
}

// ---- The master's look at the stop files -------------------------------------------

class MasterTest : public ServantsTest {
 protected:
  // The folders are made directly and not by prepare_servant_folder, which would mark the servants
  // as active. Each test chooses its active servants with activate.
  void SetUp() override {
    ServantsTest::SetUp();
    become_master();
    for (int k = 1; k <= 3; ++k) fs::create_directory("results-ms" + std::to_string(k));
  }
  // Switches servants on but never off; flags set earlier in the test stay as they are.
  static void activate(std::initializer_list<int> ks) {
    for (int k : ks) mslave().servant_active[static_cast<std::size_t>(k - 1)] = true;
  }
  static bool active(int k) { return mslave().servant_active[static_cast<std::size_t>(k - 1)]; }
  // Writes the text with no line end of its own, so a test can try other endings or an empty file.
  static void stop_file(int k, const std::string& text) {
    write_file("results-ms" + std::to_string(k) + "/master-stop", text);
  }
  // A LOG on a file of the temporary folder.
  static void open_log() {
    std::string desc = "LOGUN ";
    int32_t log = 0;
    Status st;
    QXUNI2("new", log, desc, st);
    // A new file is asked for, so this can be called once in a test's folder.
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    ASSERT_EQ(io::open(log, "master.log", how), 0);
    // With this LOG the tests find the servant log headings on the terminal as well as in
    // master.log.
    QXSLOG(true, log, 'b', st);
    QXSEFO(false);
    ASSERT_TRUE(st.blank());
  }
};

TEST_F(MasterTest, OutrangeUnderAutomaticAccuracyJumpsToTheEndOfTheSubinterval) {
  activate({2, 3});
  open_log();
  // The two files end differently, one with a carriage return and one with trailing blanks. Both
  // must be read as plain "outrange".
  stop_file(2, "outrange\r\n");
  stop_file(3, "outrange   \n");
  write_file("results-ms2/servant-log.ms0", "log of servant 2\n");
  write_file("results-ms3/servant-log.ms0", "log of servant 3\n");
  ServantStops s;
  // Set so that the test can see KVMSSE clear them.
  s.flag1 = s.flag2 = true;
  Status st;
  KVMSSE(true, s, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_TRUE(s.found);
  EXPECT_EQ(sig(s.stop_reason), "outrange");
  // Compared with its padding, so the field must be exactly ten characters long.
  EXPECT_EQ(s.jumps_to, "8260      ");
  EXPECT_FALSE(s.flag1 || s.flag2);
  EXPECT_FALSE(active(2) || active(3));
  EXPECT_TRUE(has("  %% Servant running KMSTSL=2 has encountered"));
  EXPECT_TRUE(has("      Coefficient out of range, so must stop."));
  // Servant 3 was told to stop when servant 2's file was seen.
  EXPECT_TRUE(has(" Master telling servant 3 to stop ASAP"));
  EXPECT_EQ(file("results-ms3", "servant-stop"), "slave-stop\n");
  // Servant 2 has already stopped by itself and gets no request.
  EXPECT_FALSE(fs::exists("results-ms2/servant-stop"));
  // Both servants' LOGs are appended to the master's.
  EXPECT_TRUE(has(" Appending servant log from KMSTSL=2 to master log file"));
  EXPECT_TRUE(has(" Appending servant log from KMSTSL=3 to master log file"));
  // The LOG must be closed before it is read, so that everything written to it is in the file.
  io::close_all();
  const std::string log = read_file("master.log");
  EXPECT_NE(log.find("log of servant 2"), std::string::npos);
  EXPECT_NE(log.find("log of servant 3"), std::string::npos);
}

TEST_F(MasterTest, StopFileFailures) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> files;
    bool automatic_accuracy;
    std::string status;
  };
  // The first two cases put the fatal error after and before an "outrange", so the result can't
  // depend on which servant is looked at first. The last one shows that "outrange" is accepted
  // only under automatic accuracy.
  const std::vector<Case> cases = {
      {"fatal beats outrange", {{1, "outrange\n"}, {2, "E-Bad data\n"}}, true,
       "E-Stopping because a servant has stopped with fatal error"},
      {"fatal first", {{1, "E-Bad data\n"}, {3, "outrange\n"}}, true,
       "E-Stopping because a servant has stopped with fatal error"},
      {"unknown word", {{2, "finished\n"}}, true, "E-Unexpected word in stop file: finished"},
      {"empty file", {{2, ""}}, true, "E--END OF FILE DURING READ"},
      {"no automatic accuracy", {{1, "outrange\n"}}, false, "E-Expect AUTAC0 true here"},
  };
  for (const Case& c : cases) {
    // Stop files of the case before would otherwise be found again.
    for (int k = 1; k <= 3; ++k) fs::remove("results-ms" + std::to_string(k) + "/master-stop");
    // KVMSSE switches off servants that it has dealt with, so all three are made active anew for
    // each case.
    activate({1, 2, 3});
    clear_terminal();
    for (const auto& [k, text] : c.files) stop_file(k, text);
    ServantStops s;
    Status st;
    KVMSSE(c.automatic_accuracy, s, st);
    EXPECT_EQ(st, c.status) << c.what;
    // A stop file counts as found even if its content is refused.
    EXPECT_TRUE(s.found) << c.what;
    EXPECT_TRUE(has("   (ERROR RETURN FROM ROUTINE: KVMSSE)")) << c.what;
    if (c.status.starts_with("E-Stopping")) {
      EXPECT_EQ(sig(s.stop_reason), "fatal") << c.what;
      EXPECT_TRUE(has("  %% Servant running KMSTSL=2 has had fatal error") ||
                  has("  %% Servant running KMSTSL=1 has had fatal error"))
          << c.what;
    }
  }
  // A non-master is refused; nothing found leaves a blank status.
  mslave().master = false;
  ServantStops s;
  Status st;
  KVMSSE(true, s, st);
  EXPECT_EQ(st, "E-Non-master should not call this routine");
  mslave().master = true;
  // With all three active, a blank status means that their folders were looked at and held no stop
  // file, not that there was nobody to look for.
  mslave().servant_active = {true, true, true};
  for (int k = 1; k <= 3; ++k) fs::remove("results-ms" + std::to_string(k) + "/master-stop");
  st.clear();
  // False is accepted here: the accuracy setting matters once an "outrange" has been read.
  KVMSSE(false, s, st);
  EXPECT_TRUE(st.blank());
  EXPECT_FALSE(s.found);
}

TEST_F(MasterTest, ServantLogAppendedOnlyWithALog) {
  write_file("results-ms2/servant-log.ms0", "servant line 1\nservant line 2\n");
  Status st;
  // Without a LOG the call succeeds and does nothing, so the headings must not appear on the
  // terminal either.
  KVASLF(2, st);
  ASSERT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty()) << "no LOG: not even the headings";
  open_log();
  KVASLF(2, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_TRUE(has(" Appending servant log from KMSTSL=2 to master log file"));
  EXPECT_TRUE(has("  &&& SERVANT LOG && Begin servant log file for multi-step calculation number 2."));
  EXPECT_TRUE(mentions("  &&& SERVANT LOG && End of servant log file for multi-step calculation number 2"));
  Status closing;
  io::close_all();
  const std::string log = read_file("master.log");
  const std::size_t begin = log.find("Begin servant log");
  const std::size_t body = log.find("servant line 1\nservant line 2\n");
  const std::size_t end = log.find("End of servant log");
  // find gives npos, the largest value, when nothing matches, and body < npos would then hold.
  // Ruling npos out for end makes the chain of comparisons prove that all three texts are there
  // and in this order.
  EXPECT_TRUE(begin < body && body < end && end != std::string::npos) << log;
  // The search starts just past the first copy, so a hit would be a second one.
  EXPECT_EQ(log.find("servant line 1", body + 1), std::string::npos) << "appended once";
  mslave().master = false;
  KVASLF(2, st);
  EXPECT_EQ(st, "E-Non-master should not call this routine");
}

// ---- The master's wait -------------------------------------------------------------

TEST_F(MasterTest, WaitsForAServantThatStartsLate) {
  activate({2});
  // KVMWSF calls pause between two polls. Replacing it lets the test act as the servant at a
  // chosen pause, without real waiting and without a second process.
  int polls = 0;
  int holder = -1;  // the lock a running servant holds
  servant_polling().pause = [&] {
    ++polls;
    // What is written in the 4th pause is seen by the 5th poll, and what is written in the 20th by
    // the 21st.
    if (polls == 4) {
      write_file("results-ms2/servant-running.ms0", "Running\n");
      // A flock belongs to the open file, not to the process. The lock taken through this
      // descriptor therefore also counts against another opening of the file in the same process,
      // just as a real servant's would.
      holder = ::open("results-ms2/servant-running.ms0", O_RDONLY);
      ::flock(holder, LOCK_EX);
    }
    if (polls == 20) write_file("results-ms2/servant-finished.ms0", "Finished\n");
  };
  ServantStops s;
  Status st;
  // This is the one call in these tests with a true third argument, and the one whose start,
  // finish and elapsed time lines are checked.
  KVMWSF(3, true, true, s, st);
  // Closing gives up the lock. It comes before the ASSERT, which may leave the test early.
  if (holder >= 0) ::close(holder);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_EQ(polls, 20) << "running marker at the 5th poll, finished at the 21st";
  EXPECT_FALSE(active(2));
  EXPECT_TRUE(has("  [Waiting for multi-step calculation 2 to finish.]"));
  EXPECT_TRUE(has("  [Started waiting at 14:05:09 on 05-MAR-2026 ]"));
  EXPECT_TRUE(has("  [Waiting finished at 14:05:09 on 05-MAR-2026 ]"));
  EXPECT_TRUE(mentions("Elapsed time for this wait is:"));
  EXPECT_FALSE(s.found);
}

TEST_F(MasterTest, AlreadyFinishedAtTheFirstPoll) {
  activate({2});
  write_file("results-ms2/servant-running.ms0", "Running\n");
  write_file("results-ms2/servant-finished.ms0", "Finished\n");
  // The first poll must settle the matter, so any pause at all is a failure.
  servant_polling().pause = [] { FAIL() << "no pause"; };
  ServantStops s;
  Status st;
  bool running = false;
  MSLAVE_ISSLAVEJOBRUNNING(2, running, st);
  // The answer is true although the servant has finished and nobody holds the lock, so this
  // routine alone doesn't tell that a servant is alive.
  EXPECT_TRUE(running);
  KVMWSF(2, true, false, s, st);
  ASSERT_TRUE(st.blank()) << st.text();
  EXPECT_TRUE(has("  [Servant doing multi-step calculation 2 has already finished.]"));
  EXPECT_FALSE(mentions("Waiting"));
  EXPECT_FALSE(active(2));
}

TEST_F(MasterTest, AServantThatNeverRuns) {
  activate({1});
  int polls = 0;
  // Counts without sleeping, so the whole wait takes hardly any time.
  servant_polling().pause = [&] { ++polls; };
  ServantStops s;
  Status st;
  KVMWSF(3, true, false, s, st);
  EXPECT_EQ(st, "E-Servant job did not actually run");
  // A servant gets ten pauses to show its running marker. The one in the late start test appears
  // in the 4th and so is in time.
  EXPECT_EQ(polls, 10) << "fails at the 11th poll";
  EXPECT_TRUE(has("  %% Sorry, it seems that the servant to run KMSTSL=1 did not"));
  EXPECT_TRUE(has("   actually run. (A run-time error in the servant may be the cause.)"));
  EXPECT_TRUE(has("   (ERROR RETURN FROM ROUTINE: KVMWSF)"));
}

TEST_F(MasterTest, AServantThatDiesWithoutFinishing) {
  // A running marker whose lock nobody holds: the servant's process ended.
  activate({3});
  write_file("results-ms3/servant-running.ms0", "Running\n");
  // An unlocked running marker without a finished marker is decided at the first poll, with no
  // grace period like the one for a servant that hasn't started.
  servant_polling().pause = [] { FAIL() << "no pause"; };
  ServantStops s;
  Status st;
  KVMWSF(3, true, false, s, st);
  EXPECT_EQ(st, "E-Servant job has terminated abnormally");
  EXPECT_TRUE(has("  %% Sorry, it seems that the servant running multi-step calculation 3"));
  EXPECT_TRUE(has("   has terminated. (A run-time error in the servant may be the cause.)"));
  // Debug option 143 takes the ended process as finished.
  clear_terminal();
  debg(143) = 1;
  // Made active again so that the second wait looks at servant 3 whatever the failed one did to
  // its flag.
  activate({3});
  st.clear();
  KVMWSF(3, true, false, s, st);
  EXPECT_TRUE(st.blank()) << st.text();
  EXPECT_TRUE(has("  [Servant doing multi-step calculation 3 has already finished.]"));
}

TEST_F(MasterTest, AStopSeenWhileWaitingForAnotherServant) {
  // Servant 1 runs on; servant 2 stops with a fatal error while the
  // master waits for servant 1.
  activate({1, 2});
  write_file("results-ms1/servant-running.ms0", "Running\n");
  // The lock is kept until KVMWSF returns, so servant 1 counts as running throughout and can't be
  // what ends the wait.
  const int holder = ::open("results-ms1/servant-running.ms0", O_RDONLY);
  ::flock(holder, LOCK_EX);
  int polls = 0;
  servant_polling().pause = [&] {
    // Written in the 2nd pause and seen at the next poll, hence the two pauses expected below.
    if (++polls == 2) stop_file(2, "E-Servant failed\n");
  };
  ServantStops s;
  Status st;
  KVMWSF(2, true, false, s, st);
  ::close(holder);
  EXPECT_EQ(st, "E-Stopping because a servant has stopped with fatal error");
  EXPECT_EQ(polls, 2);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(sig(s.stop_reason), "fatal");
  // Servant 1 was still running, so the master asks it to stop before giving up.
  EXPECT_EQ(file("results-ms1", "servant-stop"), "slave-stop\n");
  // The status is the one KVMSSE gives for a fatal stop file; KVMWSF passes it on and adds its own
  // line to the trace.
  EXPECT_TRUE(has("   (ERROR RETURN FROM ROUTINE: KVMWSF)"));
}

// ---- Two processes -------------------------------------------------------------------

// Runs body in a child process (a servant); returns its process id.
pid_t start_servant(const std::function<void()>& body) {
  // The child starts with a copy of the test's memory, including the master's record and the
  // current folder. What it changes there doesn't reach the parent; the two meet only through
  // files and locks. The caller has to wait for the child with waitpid.
  const pid_t pid = ::fork();
  // The child ends with _exit, so it never returns into the test or runs the fixture's TearDown,
  // which would act on the folder the parent still uses.
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  return pid;
}

void wait_for(const fs::path& p) {
  // Gives up after 500 x 10 ms, about 5 seconds, without reporting a failure; the checks that
  // follow in the test show it.
  for (int i = 0; i < 500 && !fs::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(MasterTest, TwoProcesses) {
  struct Case {
    const char* what;
    bool kill;
    std::string status;
  };
  for (const Case& c : std::vector<Case>{{"normal end", false, ""},
                                         {"killed", true, "E-Servant job has terminated abnormally"}}) {
    // The normal end leaves a finished marker, which the killed case must not find.
    fs::remove_all("results-ms2");
    fs::create_directory("results-ms2");
    activate({2});
    clear_terminal();
    const pid_t pid = start_servant([] {
      // Runs in the child's copy of the record, so the parent stays a pure master.
      become_servant(2, "results-ms2");
      Status st;
      MSLAVE_WRITESLAVERUNNINGFILE(st);
      bool told = false;
      // The limit of 1000 rounds of 5 ms, at least 5 seconds, makes the child end even if no stop
      // request arrives.
      for (int i = 0; i < 1000 && !told; ++i) {
        KVSLST(told, st);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      MSLAVE_WRITESLAVEFINISHEDFILE(st);
    });
    // The child must have written its marker before it is killed. Otherwise the master would
    // report a servant that did not run instead of one that terminated abnormally.
    wait_for("results-ms2/servant-running.ms0");
    // SIGKILL leaves the child no chance to write its finished marker. Waiting for it here makes
    // sure that the process is gone, and its lock with it, before KVMWSF looks; hence the 0 pauses
    // expected below.
    if (c.kill) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    } else {
      Status st;
      KVCSSF(2, st);  // tells it to finish
    }
    int polls = 0;
    // A real pause this time, since another process needs time to notice the request and finish.
    servant_polling().pause = [&] {
      ++polls;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    ServantStops s;
    Status st;
    KVMWSF(2, true, false, s, st);
    EXPECT_EQ(st, c.status) << c.what;
    if (!c.kill) {
      ::waitpid(pid, nullptr, 0);
      EXPECT_FALSE(fs::exists("results-ms2/servant-stop")) << "the servant deleted it";
      EXPECT_EQ(file("results-ms2", "servant-finished.ms0"), "Finished\n");
    } else {
      EXPECT_EQ(polls, 0) << "seen at the next poll";
    }
  }
}

// ---- Preparing and cleaning up servant folders ---------------------------------------

TEST_F(ServantsTest, PreparingAndRemovingFolders) {
  // Names a shell would act on are only names here.
  for (const std::string stem : {"a;b", "$(touch x)", "st*r", "a&b", "two words"}) {
    // Clears the names and flags of the stem before, so the master flag is set again below.
    reset_context();
    clear_terminal();
    mslave().master = true;
    Status st;
    MSLAVE_MASTERSLAVEFILENAMES("kvzx", stem + ".sl4", st);
    // Taken from the record and not built from the stem, because blanks are replaced: "two words"
    // gives "two@words-ms1". The copy keeps the name through the later calls.
    const std::string folder(sig(mslave().servant_folders[0]));
    prepare_servant_folder(1, st);
    ASSERT_TRUE(st.blank()) << stem << st.text();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    // The folder is open to its owner and to nobody else.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(mslave().servant_active[0]);
    // What a servant leaves, and a file of the user's.
    for (const char* name : {"servant-running.ms0", "servant-finished.ms0", "servant-output",
                             "servant-log.ms0", "servant-job.ms0", "servant-xs.axs",
                             "servant-output.swk", "master-stop.part", "notes.txt"})
      write_file(fs::path(folder) / name, "x");
    MSLAVE_MASTERDELETESLAVEWORKFILES(1);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      left.push_back(e.path().filename().string());
    // The user's file survives, and the folder with it; everything that a servant leaves is gone,
    // the ".part" file included.
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"}) << stem;
    fs::remove(fs::path(folder) / "notes.txt");
    // A second clean-up finds the folder empty and may now remove it.
    MSLAVE_MASTERDELETESLAVEWORKFILES(1);
    EXPECT_FALSE(fs::exists(folder)) << "made by this run, removed once empty";
    // A shell given "$(touch x)" would have made this file.
    EXPECT_FALSE(fs::exists("x"));
  }
}

TEST_F(ServantsTest, FoldersThatExistedBefore) {
  mslave().master = true;
  Status st;
  MSLAVE_MASTERSLAVEFILENAMES("kvzx", "results.sl4", st);
  // Made before the preparation, so the run counts the folder as found and the clean-up must leave
  // it standing.
  fs::create_directory("results-ms1");
  fs::create_directory("outside");
  write_file("outside/target", "keep me");
  // The starter's inputs may be there.
  write_file("results-ms1/servant-job.ms0", "job");
  write_file("results-ms1/notes.txt", "mine");
  prepare_servant_folder(1, st);
  ASSERT_TRUE(st.blank()) << st.text();
  // The target is absolute because a relative one would be taken from the link's own folder. The
  // link stands at a name that the clean-up removes: the link has to go, and the file it points to
  // has to stay.
  fs::create_symlink(fs::absolute("outside/target"), "results-ms1/servant-output");
  write_file("results-ms1/servant-finished.ms0", "Finished\n");
  MSLAVE_MASTERDELETESLAVEWORKFILES(1, st);
  EXPECT_TRUE(fs::exists("results-ms1/notes.txt"));
  EXPECT_TRUE(fs::exists("results-ms1/servant-job.ms0")) << "only signal and result files go";
  // symlink_status looks at the link itself, where a plain exists would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status("results-ms1/servant-output")));
  EXPECT_EQ(read_file("outside/target"), "keep me");
  EXPECT_FALSE(fs::exists("results-ms1/servant-finished.ms0"));

  // A leftover marker is refused and kept.
  write_file("results-ms1/servant-finished.ms0", "Finished\n");
  clear_terminal();
  // A finished marker from an earlier run would make the master believe that the new servant is
  // done, so the preparation stops here and leaves the removal to the user.
  prepare_servant_folder(1, st);
  EXPECT_EQ(st, "E-Servant folder holds files of an earlier run");
  EXPECT_TRUE(mentions(
      "  %% The servant folder 'results-ms1' holds 'servant-finished.ms0"));
  EXPECT_TRUE(has("   Remove it and run again."));
  EXPECT_TRUE(fs::exists("results-ms1/servant-finished.ms0"));

  // A file where the folder should be.
  write_file("results-ms2", "a file");
  st.clear();
  // The name is taken by an ordinary file, so no folder can be made there.
  prepare_servant_folder(2, st);
  EXPECT_EQ(st, "E-Unable to create servant folder");
  EXPECT_TRUE(has("  %% Unable to create the servant folder 'results-ms2'."));
}

// A folder, even an empty one, standing at a name the clean-up removes is
// not a file of the servant's: it stays, and so does the servant folder
// that holds it, whether the run made that folder (every name of a
// servant's is cleaned up) or found it (only the signal files and the
// markers' ".part" files).  The servant's files beside it go.
TEST_F(ServantsTest, AFolderAtANameTheCleanUpRemovesStays) {
  mslave().master = true;
  Status st;
  MSLAVE_MASTERSLAVEFILENAMES("kvzx", "results.sl4", st);
  struct Case {
    int32_t k;
    bool found;                        // the servant folder was there before the run
    std::vector<std::string> folders;  // empty folders put at names the clean-up removes
  };
  // Servant folder 1 is made by the run, so job and work file names are tried too. Servant folder
  // 2 is there before, so its two names come from the smaller set that is cleaned up in that case.
  const std::vector<Case> cases = {
      {1, false,
       {"master-stop", "servant-finished.ms0.part", "servant-job.ms0", "servant-output.swk"}},
      {2, true, {"servant-stop", "servant-running.ms0.part"}},
  };
  for (const Case& c : cases) {
    const fs::path folder = "results-ms" + std::to_string(c.k);
    SCOPED_TRACE(folder.string());
    if (c.found) fs::create_directory(folder);
    prepare_servant_folder(c.k, st);
    ASSERT_TRUE(st.blank()) << st.text();
    // Made after the preparation, which refuses a servant folder that holds leftover markers.
    for (const std::string& name : c.folders) fs::create_directory(folder / name);
    write_file(folder / "servant-finished.ms0", "Finished\n");
    MSLAVE_MASTERDELETESLAVEWORKFILES(c.k, st);
    for (const std::string& name : c.folders) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder / name))) << name;
    }
    // The folders in the way must not end the clean-up early: the ordinary file beside them still
    // goes.
    EXPECT_FALSE(fs::exists(folder / "servant-finished.ms0"));
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST_F(ServantsTest, ARunningServantKeepsItsFolder) {
  mslave().master = true;
  Status st;
  MSLAVE_MASTERSLAVEFILENAMES("kvzx", "results.sl4", st);
  prepare_servant_folder(3, st);
  ASSERT_TRUE(st.blank());
  // This process plays the servant too: its lock is held.
  become_servant(3, "results-ms3");
  // The lock on the marker stays held after this call returns, and the clean-up goes by it. The
  // same marker without a lock would stand for a servant that has ended.
  MSLAVE_WRITESLAVERUNNINGFILE(st);
  ASSERT_TRUE(st.blank()) << st.text();
  // This run made the folder, so without the lock the clean-up would remove the marker and then
  // the empty folder.
  MSLAVE_MASTERDELETESLAVEWORKFILES(3);
  EXPECT_TRUE(has("  [Servant folder 'results-ms3' kept: its servant is still running.]"));
  EXPECT_TRUE(fs::exists("results-ms3/servant-running.ms0"));
}

}  // namespace
}  // namespace morvick::test
