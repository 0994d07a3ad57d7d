// The last files KVONDF opens: extrapolation accuracy, Display, RDT,
// assertion failures, the work files, the AAL file, and the checks
// between the options and these files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/file_holds.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"
#include "tests/solution/run_files_fixture.h"
#include "tests/support/echoed_name.h"
#include "tests/support/exact_length_folder.h"
#include "tests/support/folder_locks.h"
#include "tests/support/printed_text.h"
#include "tests/support/whole_file.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs the opening of the program's last files on small command files and checks which files then
// stand in the temporary folder, which open flags and stored names are set, and what was printed.
// A test first puts its wishes into the shared setup and global records, then calls run, simulate
// or run_without_command_file, and then reads the returned status, the records and the folder.
// Tests with several cases call again() at the start of each one, so settings made earlier have to
// be made anew after it. Text still in buffers has to be flushed before a file's contents are
// compared.
class WorkFilesTest : public RunFilesTest {
 protected:
  void SetUp() override {
    RunFilesTest::SetUp();
    set_wall_clock({2010, 2, 3, 4, 5, 6});
  }
  // The flag has to be set before run() starts, because it decides which files are opened. A test
  // that also needs runs without a simulation sets it directly instead.
  Status simulate(const Lines& lines) {
    setup.doing_simulation = true;
    return run(lines);
  }
  bool is_file(const std::string& name) { return fs::is_regular_file(path(name)); }
  // The files of the temporary folder, but the Command and table files.
  Lines files() {
    // A folder's entries come in no particular order, so the names are sorted here and a test can
    // compare the whole list with a literal one. That comparison also catches files that should
    // not have been opened.
    Lines out;
    for (const auto& e : fs::directory_iterator(temp_dir())) {
      const std::string n = e.path().filename().string();
      if (n != "run.cmf" && n != "model.axt") out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// ---- RDT and assertion-failure files ---------------------------------------------------

TEST_F(WorkFilesTest, ARunWithoutSimulationOpensItsRdtAndAssertionFailureFilesOnly) {
  const Status st = run({"file IN = in.har ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(files(), (Lines{"run-assert-arith-fail.har", "run.rdt"}));
  EXPECT_TRUE(rdti().open);
  EXPECT_TRUE(kvbas1().assert_open);
  EXPECT_EQ(sig(kvbas1().assert_name), path("run-assert-arith-fail.har").string());
  // The count stays 0 when no Display file is opened; the Display tests below expect 1.
  EXPECT_EQ(niouf(), 0);
  EXPECT_FALSE(kvaal2().exists);
  // Without a simulation the CDK name is left blank, and sig() gives a blank name as one blank,
  // not as an empty string. A simulation sets it to run.cdk even though no such file is opened.
  EXPECT_EQ(sig(kvmemwf().CDK_name), " ");
  // Their opening is not echoed; the echo of opened files is on again.
  EXPECT_TRUE(lines_with("Opened").empty());
  // Starts as false, so the check can pass through QXEFO's answer alone.
  bool echo = false;
  Status q;
  QXEFO(echo, q);
  EXPECT_TRUE(echo);
}

TEST_F(WorkFilesTest, AStaleRdtFileIsReplaced) {
  // The unnamed stream closes at the end of this statement, so the old text is on disk before the
  // run looks at the name.
  std::ofstream(path("run.rdt")) << "left over";
  const Status st = run({"file IN = in.har ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(lines_with("has been deleted").size(), 1u);
  // Flushing first makes the size meaningful: anything the run had written to the new file would
  // be counted, and 0 bytes shows that the old text is gone too.
  flush_all();
  EXPECT_EQ(fs::file_size(path("run.rdt")), 0u);
}

TEST_F(WorkFilesTest, WithoutCommandFileTheRdtFileHasATemporaryName) {
  const fs::path folder = path("work");
  fs::create_directories(folder);
  // Even an empty file takes the name. The search then moves on from qxxx1 to qxxx2, and the
  // assertion-failure file follows with the same stem.
  std::ofstream(folder / "qxxx1.rdt") << "";
  InTempDir here(folder);
  const Status st = run_without_command_file();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(fs::is_regular_file(folder / "qxxx2.rdt"));
  EXPECT_TRUE(fs::is_regular_file(folder / "qxxx2-assert-arith-fail.har"));
  EXPECT_EQ(sig(kvbas1().assert_name), "qxxx2-assert-arith-fail.har");
  EXPECT_EQ(fs::file_size(folder / "qxxx1.rdt"), 0u);
}

// A temporary RDT name is one that nothing stands at and no other run
// holds (another run of the program in the same folder chooses among the
// same names): a folder, a link that leads nowhere, or another run's hold
// at the first name gives the next, and what is at the first is left as it
// is.
TEST_F(WorkFilesTest, ATemporaryRdtNameIsOneNothingStandsAtAndNoOtherRunHolds) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> take;  // takes the name qxxx1.rdt
  };
  // Keeps the pretended other runs' holds alive until the test ends. It is declared outside the
  // loop because a hold destroyed with its case could no longer stand in the way of the run.
  std::vector<FileHolds> other_runs;
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
      {"another run's hold",
       [&](const fs::path& p) {
         // The hold is first taken in this process's own table; the exchange then moves it out and
         // leaves an empty table. The run that follows therefore finds the name held by somebody
         // who is not itself.
         ASSERT_EQ(hold_file_name(p.string()), NameHold::held);
         other_runs.push_back(std::exchange(file_holds(), FileHolds{}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    again();
    // The address difference gives the case's index, so the folders are work-0, work-1 and work-2.
    // This needs c to be a reference into the vector; a copy would have an unrelated address.
    const fs::path folder = path(std::string("work-") + std::to_string(&c - cases.data()));
    fs::create_directories(folder);
    c.take(folder / "qxxx1.rdt");
    // symlink_status looks at the link itself. A plain exists() would follow the link that leads
    // nowhere and report nothing there. The value is noted before the run because the cases differ
    // in what they leave at the name.
    const bool there = fs::exists(fs::symlink_status(folder / "qxxx1.rdt"));
    InTempDir here(folder);
    const Status st = run_without_command_file();
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_TRUE(fs::is_regular_file(folder / "qxxx2.rdt"));
    EXPECT_EQ(sig(kvbas1().assert_name), "qxxx2-assert-arith-fail.har");
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / "qxxx1.rdt")), there);
    // This check does follow links. Had the run opened its file through the dangling link, the
    // target would now exist and the name would count as a regular file.
    EXPECT_FALSE(fs::is_regular_file(folder / "qxxx1.rdt"));
  }
}

// A temporary RDT stem is free only where the assertion-failure file's
// name derived from it is free too: another program's file, or another
// run's hold, at "qxxx1-assert-arith-fail.har" gives the stem "qxxx2", and
// the file at the derived name is left whole.
TEST_F(WorkFilesTest, ATemporaryStemIsOneWhoseDerivedNamesAreFreeToo) {
  std::vector<FileHolds> other_runs;
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"another program's file",
       [](const fs::path& p) { std::ofstream(p) << "another program's notes\n"; }},
      {"another run's hold",
       [&](const fs::path& p) {
         ASSERT_EQ(hold_file_name(p.string()), NameHold::held);
         other_runs.push_back(std::exchange(file_holds(), FileHolds{}));
       }},
  };
  // The obstacle is at the derived name, while qxxx1.rdt itself is free. The stem has to be given
  // up as a whole, so the run must not leave a qxxx1.rdt behind either.
  for (const auto& [what, take] : cases) {
    SCOPED_TRACE(what);
    again();
    const fs::path folder = path(std::string("derived-") + std::to_string(other_runs.size()));
    fs::create_directories(folder);
    take(folder / "qxxx1-assert-arith-fail.har");
    const bool file = fs::exists(folder / "qxxx1-assert-arith-fail.har");
    InTempDir here(folder);
    const Status st = run_without_command_file();
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_TRUE(fs::is_regular_file(folder / "qxxx2.rdt"));
    EXPECT_EQ(sig(kvbas1().assert_name), "qxxx2-assert-arith-fail.har");
    EXPECT_FALSE(fs::exists(folder / "qxxx1.rdt"));
    if (file) {
      EXPECT_EQ(whole_file(folder / "qxxx1-assert-arith-fail.har"), "another program's notes\n");
    }
  }
}

// A temporary name that is free but cannot be made (a folder that takes no
// new file) is not tried again when the search gives it again.
TEST_F(WorkFilesTest, ATemporaryRdtNameIsNotRetriedWhenTheSearchGivesItAgain) {
  const fs::path folder = path("work");
  fs::create_directories(folder);
  Status st;
  {
    // With this flag a folder takes no new entries, even from root, so a name can be free and
    // still impossible to create. The inner block ends the flag's life before the folder is
    // examined. Locals are destroyed in reverse order, so InTempDir goes first.
    const FolderFlag immutable(folder, FS_IMMUTABLE_FL);
    if (!immutable.set())
      GTEST_SKIP() << "no immutable folders here (needs root and a file system that keeps them)";
    InTempDir here(folder);
    st = run_without_command_file();
  }
  EXPECT_EQ(st, "E-Unable to open RDT file");
  // Running out of names is reported as an ordinary failure, so the count of internal errors stays
  // at 0. The servant test below shows the contrary case, where it becomes 1.
  EXPECT_EQ(qxbas1().internal_error, 0);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(WorkFilesTest, AFixedRdtNameIsTriedOnce) {
  // A folder at run.rdt blocks the name. The stem comes from the command file, so there is no
  // second name to go on to and the run has to fail.
  fs::create_directories(path("run.rdt"));
  const Status st = run({"file IN = in.har ;"});
  EXPECT_EQ(st, "E-Unable to open RDT file");
  EXPECT_FALSE(rdti().open);
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(WorkFilesTest, AssertionFailureFileOfAServant) {
  struct Case {
    int32_t calculation;
    // Null marks the case that must fail. The calculation number appears in the assertion-failure
    // file's name (-ms1, -ms3) but not in the RDT file's, which is servant-output.rdt for both.
    const char* file;
    const char* status;
  };
  for (const Case& c : {Case{1, "servant-output-assert-arith-fail-ms1.har", ""},
                        Case{3, "servant-output-assert-arith-fail-ms3.har", ""},
                        Case{4, nullptr, "E-Unexpected ThisSlaveKMSTSL value"}}) {
    SCOPED_TRACE(c.calculation);
    again();
    become_servant(c.calculation);
    const Status st = simulate({"method = euler ;", "steps = 4 ;"});
    EXPECT_EQ(st, std::string_view(c.status));
    if (c.file) {
      EXPECT_TRUE(is_file(c.file));
      EXPECT_TRUE(is_file("servant-output.rdt"));
    } else {
      // A calculation number of 4 cannot come from a user's input, so it is counted as an internal
      // error as well as returned in the status.
      EXPECT_EQ(qxbas1().internal_error, 1);
    }
  }
}

// ---- Extrapolation accuracy file ------------------------------------------------------------

TEST_F(WorkFilesTest, ExtrapolationAccuracyFile) {
  struct Case {
    const char* name;
    Lines statements;
    // Value for debg(1). With 1, the head also announces partial results, and a single calculation
    // can have the file; with 0, a single calculation gets none even when the statement says yes.
    int32_t debug1;
    Lines head;  // the file's first lines; empty: no file
  };
  const std::vector<Case> cases = {
      {"ThreeCalculations",
       {"steps = 2 4 6 ;", "extrapolation accuracy file = yes ;"},
       0,
       {"  Results shown in the extrapolation part of this file are",
        "   2-step,  4-step,  6-step  and extrapolated results."}},
      {"TwoCalculationsWithPartialResults",
       {"steps = 3 5 ;", "extrapolation accuracy file = yes ;"},
       1,
       {"  Results shown in the extrapolation part of this file are",
        "   3-step,  5-step  and extrapolated results.",
        " (Partial results from each step are also shown here.)"}},
      {"OneCalculationWithPartialResults",
       {"method = euler ;", "steps = 5 ;", "extrapolation accuracy file = yes ;"},
       1,
       {" (Partial results from each of the 5 steps are shown here.)"}},
      {"AnsweredNo", {"steps = 2 4 6 ;", "extrapolation accuracy file = no ;"}, 0, {}},
      {"NotAsked", {"steps = 2 4 6 ;"}, 0, {}},
      // Neither extrapolating nor debug option 1: the statement is not read.
      {"OneCalculation", {"method = euler ;", "steps = 5 ;", "extrapolation accuracy file = yes ;"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    set_wall_clock({2010, 2, 3, 4, 5, 6});
    // Set after again() and before the run, since the run decides from it whether the accuracy
    // statement is read.
    debg(1) = c.debug1;
    const Status st = simulate(c.statements);
    ASSERT_TRUE(st.blank()) << st;
    // An empty head doubles as the expectation that no file is opened, so the flag, the folder and
    // the terminal text are all checked against it.
    EXPECT_EQ(kvlg1().xac_open, !c.head.empty());
    if (c.head.empty()) {
      EXPECT_FALSE(is_file("run.xac"));
      EXPECT_TRUE(lines_with("Extrapolation Accuracy file").empty());
      continue;
    }
    flush_all();
    const Lines lines = text_lines_of(path("run.xac"));
    // Guards the reads below. The line at index n and the range from n + 1 need lines after the
    // head: the opening remark, the file's name and the creation information.
    ASSERT_GE(lines.size(), c.head.size() + 3);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.head.size())),
              c.head);
    const std::size_t n = c.head.size();
    EXPECT_EQ(lines[n], " ! (This Extrapolation Accuracy file is");
    // The file's name, on as many comment lines as it takes, then a blank
    // line and the creation information.
    const std::string rest =
        test::joined_lines(Lines(lines.begin() + static_cast<std::ptrdiff_t>(n + 1), lines.end()));
    const auto name = test::find_printed(rest, "! '" + path("run.xac").string() + "'.)");
    ASSERT_TRUE(name) << rest;
    // The name may be split over several lines, so its place is found in the joined text. Nothing
    // but blanks and line ends may come before it.
    EXPECT_EQ(name->begin, rest.find_first_not_of(" \n")) << rest;
    EXPECT_TRUE(rest.substr(name->end).starts_with(
        "\n\n ! This file was created at 04:05:06 on 03-FEB-2010 by the program\n"))
        << rest;
    EXPECT_EQ(lines_with("(Extrapolation Accuracy file is").size(), 1u);
  }
}

// ---- DWK, IWK, EWK, E2K, subtotals and the current-step subtotals ----------------------------

TEST_F(WorkFilesTest, WorkFilesOfASimulation) {
  struct Case {
    const char* name;
    Lines statements;
    // Changes the setup or a global record for one case; null when the statements alone are
    // enough.
    std::function<void(RunSetup&)> prepare;
    Lines expected;  // the files of the run, sorted
  };
  // Every simulation in this test opens these six files, so each case lists just what it adds.
  const Lines common = {"run-assert-arith-fail.har", "run.pwk", "run.rdt", "run.sl4", "run.slc",
                        "run.swk"};
  // Sorts after merging because files() returns sorted names. With run.dwk added, the order is
  // run-assert-arith-fail.har, run.dwk, run.pwk and so on: the hyphen sorts before the full stop.
  const auto with = [&](Lines extra) {
    extra.insert(extra.end(), common.begin(), common.end());
    std::sort(extra.begin(), extra.end());
    return extra;
  };
  // The cases come in contrasting pairs. Steps without a method statement open a DWK file and
  // Euler does not. An IWK file appears for two subintervals, for the Newton report or for
  // automatic accuracy. Subtotals of 2 give run.en0 and run.pn0 with two subintervals but add
  // nothing with one.
  const std::vector<Case> cases = {
      {"EulerOpensNoDwk", {"method = euler ;", "steps = 4 ;"}, nullptr, with({})},
      {"GraggOpensADwk", {"steps = 4 ;"}, nullptr, with({"run.dwk"})},
      {"MidpointOpensADwk", {"method = midpoint ;", "steps = 4 6 ;"}, nullptr, with({"run.dwk"})},
      {"TwoSubintervalsOpenAnIwk",
       {"method = euler ;", "steps = 4 6 ;", "subintervals = 2 ;"},
       nullptr,
       with({"run.iwk"})},
      {"TheNewtonReportOpensAnIwk",
       {"method = euler ;", "steps = 4 ;"},
       [](RunSetup&) { newtrptlog().after_simulation = true; },
       with({"run.iwk"})},
      {"SubtotalsWithTwoSubintervals",
       {"method = euler ;", "steps = 4 6 ;", "subintervals = 2 ;"},
       [](RunSetup& s) { s.subtotals = 2; },
       with({"run.en0", "run.iwk", "run.pn0"})},
      {"SubtotalsInOneSubinterval",
       {"method = euler ;", "steps = 4 ;"},
       [](RunSetup& s) { s.subtotals = 2; },
       with({})},
      {"CurrentStepSubtotals",
       {"method = euler ;", "steps = 4 ;"},
       [](RunSetup& s) { s.css_wanted = true; },
       with({"run.css"})},
      {"AutomaticAccuracy",
       {"method = euler ;", "automatic accuracy = yes ;"},
       nullptr,
       with({"run.aal", "run.iwk"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before prepare and has to clear what the last case set. A Newton report flag
    // left on would give SubtotalsInOneSubinterval a run.iwk that its list does not have.
    again();
    if (c.prepare) c.prepare(setup);
    const Status st = simulate(c.statements);
    ASSERT_TRUE(st.blank()) << st;
    EXPECT_EQ(files(), c.expected);
    // Each open flag is compared with the folder, so a flag set without a file, or a file opened
    // without its flag, fails in whichever case it happens.
    EXPECT_EQ(kvlg1().dwk_open, is_file("run.dwk"));
    EXPECT_EQ(kvlg1().iwk_open, is_file("run.iwk"));
    EXPECT_EQ(kvlg1().pns_open, is_file("run.pn0"));
    EXPECT_EQ(kvlg1().ens_open, is_file("run.en0"));
    EXPECT_EQ(setup.css_open, is_file("run.css"));
    // The EWK, UWK and CDK names are filled in for each of these simulations although none of the
    // expected lists contains such a file. A stored name therefore does not show that the file was
    // opened.
    EXPECT_EQ(sig(setup.ewk.name), path("run.ewk").string());
    EXPECT_EQ(sig(setup.uwk.name), path("run.uwk").string());
    EXPECT_EQ(sig(kvmemwf().CDK_name), path("run.cdk").string());
  }
}

TEST_F(WorkFilesTest, TheAalFileIsCreatedEmpty) {
  const Status st = simulate({"method = euler ;", "automatic accuracy = yes ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(kvaal2().exists);
  EXPECT_EQ(sig(kvaal1().name), path("run.aal").string());
  EXPECT_EQ(fs::file_size(path("run.aal")), 0u);
}

TEST_F(WorkFilesTest, EquationWorkFilesFollowTheEquationsFile) {
  // These wishes have to be in place before the run. The simulation flag is not set here: the run
  // just forms equations and keeps them on disk.
  setup.forms_equations = true;
  setup.equations_on_disk = true;
  e2wk().wanted = true;
  const Status st = run({"equations file = <cmf>-eqs ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(kvlg1().ewk_open);
  EXPECT_TRUE(e2wk().open);
  // The EWK file is looked up under the name the run stored, whereas the E2K file is expected
  // under the command file's stem.
  EXPECT_TRUE(fs::is_regular_file(std::string(sig(setup.ewk.name))));
  EXPECT_TRUE(is_file("run.e2k"));
}

// ---- The Display file --------------------------------------------------------------------------

TEST_F(WorkFilesTest, DisplayFileNames) {
  struct Case {
    const char* command_file;
    // In a statement, <cmf> becomes the command file's name without its ending, so run.cmf gives
    // run-d.txt. The sign @ is this test's own mark for the temporary folder. When empty, no
    // statement is added and the name has to come from the command file.
    std::string statement;
    const char* file;
    const char* status;
  };
  // Without a statement, run.cmf gives run.dis. The name run.txt does not end in .cmf, so it
  // yields no root name and the run fails after printing how to name the file. A name given in
  // full, such as shown, gets no ending added.
  for (const Case& c : {Case{"run.cmf", "", "run.dis", ""},
                        Case{"run.cmf", "display file = <cmf>-d.txt ;", "run-d.txt", ""},
                        Case{"run.cmf", "display file = @/shown ;", "shown", ""},
                        Case{"run.txt", "", nullptr, "E-Display file name not specified"}}) {
    SCOPED_TRACE(c.statement);
    again();
    command_file_name = c.command_file;
    setup.display_wanted = true;
    std::string statement = c.statement;
    if (const auto at = statement.find('@'); at != std::string::npos)
      statement.replace(at, 1, temp_dir().string());
    Lines lines = {"file IN = in.har ;"};
    if (!statement.empty()) lines.push_back(statement);
    const Status st = run(lines);
    EXPECT_EQ(st, std::string_view(c.status));
    EXPECT_EQ(kvlg1().display_open, c.file != nullptr);
    EXPECT_EQ(kvlg1().display_opened, c.file != nullptr);
    if (c.file) {
      EXPECT_TRUE(is_file(c.file));
      EXPECT_EQ(niouf(), 1);
    } else {
      EXPECT_EQ(lines_with("%% Display file name has not been specified.").size(), 1u);
      EXPECT_EQ(lines_with("Then Display file will be given same root name as the Command file.)")
                    .size(),
                1u);
    }
  }
}

// The Display file's head echoes its full name into it at its record
// width, the display width or 80 for a narrower display until the head is
// written: the name on the line after the text behind a blank, alone after
// an empty line, or cut at the width.  The names are of lengths chosen
// here, whatever the temporary folder's name (test::ExactLengthFolder).
// The report file records the name; the unit keeps the display width.
TEST_F(WorkFilesTest, DisplayFileWidthHeadAndReportLine) {
  struct Case {
    int32_t width;       // of the display
    std::size_t length;  // of the Display file's full name
  };
  // Comes to 3 + 3 = 6 characters. At width 200 the names are therefore 193, 194 and 195 long: 1 +
  // 6 + 193 = 200 just fits behind a blank, 6 + 194 = 200 just fits alone, and 6 + 195 = 201 is
  // one too many.
  const std::size_t echo = std::string("! '").size() + std::string("'.)").size();
  // A name longer than any line.
  const std::size_t cut = 300;
  for (const Case& c : {Case{200, 200 - 1 - echo}, Case{200, 200 - echo}, Case{200, 201 - echo},
                        Case{100, cut}, Case{70, cut}}) {
    SCOPED_TRACE(std::to_string(c.width) + ", " + std::to_string(c.length));
    again();
    set_wall_clock({2010, 2, 3, 4, 5, 6});
    // A name that fits one line of the widest display may be shorter than
    // the test's folder, and a longer one than a path component.
    const test::ExactLengthFolder folder(c.length - std::string("/run.dis").size(),
                                         "morvick-display-");
    if (folder.for_environment()) GTEST_SKIP() << folder.why();
    ASSERT_TRUE(folder.made()) << folder.why();
    const std::string name = (folder.path() / "run.dis").string();
    // The folder's path was made 8 characters shorter, the length of "/run.dis". A name of 193
    // thus needs a folder path of 185, and an error of one character would test the wrong side of
    // a limit.
    ASSERT_EQ(name.size(), c.length);
    // A report file records the Display file's name.
    Status st;
    int32_t report = 0;
    std::string desc = "REPORT";
    QXUNI2("new", report, desc, st);
    bool opened = false;
    OPFLPN(report, path("run.rpt").string(), "new", "formatted", opened, st);
    ASSERT_TRUE(opened);
    // Makes the unit just opened the report file. This has to precede the run, which writes the
    // Display file's name to it while opening.
    QXSRPT(true, report);
    setup.display_wanted = true;
    setup.display_width = c.width;
    st = run({"file IN = in.har ;", "display file = " + name + " ;"});
    ASSERT_TRUE(st.blank()) << st;
    // Entries are stored from kFirst on, so the unit number has to be reduced by it to give an
    // index.
    const auto& entry =
        unit_table().entries[static_cast<std::size_t>(kvun1().dspun - UnitTable::kFirst)];
    // For a display of width 70 the unit ends with 70, although the head was written at 80.
    EXPECT_EQ(entry.width, c.width);
    EXPECT_EQ(lines_with("(Display file is"), Lines{" (Display file is"});
    EXPECT_TRUE(test::printed(terminal_text(), "(Display file is '" + name + "'.)"));
    flush_all();
    // The report has this one line and the name is whole in it, even for the 300-character name
    // that the Display file's head cuts.
    EXPECT_EQ(text_lines_of(path("run.rpt")), Lines{"display file = " + name});
    const Lines head = text_lines_of(name);
    const Lines echoed = test::echoed_name_lines(
        "This Display file is", name, static_cast<std::size_t>(std::max(c.width, 80)));
    ASSERT_GE(head.size(), echoed.size() + 2);
    EXPECT_EQ(Lines(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(echoed.size())),
              echoed);
    // One line lies between the echoed name and the creation information, hence the index one past
    // the echo.
    EXPECT_EQ(head[echoed.size() + 1],
              " ! This file was created at 04:05:06 on 03-FEB-2010 by the program");
    EXPECT_EQ(sig(setup.display.name), name);
  }
}

TEST_F(WorkFilesTest, DisplayFileNamedAtTheTerminalWithoutCommandFile) {
  const fs::path folder = path("work");
  fs::create_directories(folder);
  InTempDir here(folder);
  setup.display_wanted = true;
  // The answer has to be waiting before the run starts, since the run asks for the name when there
  // is no command file to take it from.
  type_line("shown.dis");
  const Status st = run_without_command_file();
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(lines_with("Name of the Display file"), Lines{"  Name of the Display file"});
  EXPECT_EQ(lines_with("------------------------").size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(folder / "shown.dis"));
  EXPECT_TRUE(kvlg1().display_open);
  EXPECT_EQ(niouf(), 1);
}

// A servant's wish for a Display file is passed over without an error: the status stays blank and
// the file is simply not opened.
TEST_F(WorkFilesTest, NoDisplayFileForAServant) {
  become_servant(2);
  setup.display_wanted = true;
  const Status st = simulate({"method = euler ;", "steps = 4 ;"});
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_FALSE(kvlg1().display_open);
  EXPECT_FALSE(is_file("run.dis"));
}

// ---- Checks and memory sharing ------------------------------------------------------------------

TEST_F(WorkFilesTest, SkippingTheAccurateRunNeedsASingleEulerCalculation) {
  // Two step counts and no Euler statement break both conditions at once. The second run meets
  // both, with a single Euler calculation, and is accepted. The flag is set again there because
  // again() begins a new case.
  cplog7() = true;
  Status st = simulate({"steps = 2 4 ;"});
  EXPECT_EQ(st, "E-Problem setting up not to do accurate run");
  EXPECT_EQ(lines_with(R"("complementarity do_acc_run = no ;" is only allowed)").size(), 1u);
  EXPECT_EQ(lines_with("16.5.6").size(), 1u) << terminal_text();

  again();
  cplog7() = true;
  st = simulate({"method = euler ;", "steps = 4 ;"});
  EXPECT_TRUE(st.blank()) << st;
}

TEST_F(WorkFilesTest, MemorySharing) {
  struct Case {
    const char* name;
    bool simulation;
    bool save_equations;
    Lines statements;
    const char* status;
    Lines swaps;  // the swap files opened
  };
  const std::vector<Case> cases = {
      {"NotRelevant", false, false, {"file IN = in.har ;"}, "", {}},
      {"SimulationAndEquationsFile",
       true,
       true,
       {"method = euler ;", "steps = 4 ;", "equations file = <cmf>-eqs ;"},
       "E-Sharing memory. Do sim or save Eq file (not both)",
       {}},
      {"OneSubinterval", true, false, {"method = euler ;", "steps = 4 ;"}, "",
       {"run.msk", "run.s1k", "run.smk"}},
      {"AutomaticAccuracy", true, false, {"method = euler ;", "automatic accuracy = yes ;"}, "",
       {"run.fak", "run.msk", "run.mvk", "run.s1k", "run.smk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    // A reference to the global record, so the flags set here are what the run reads, and the
    // changes it makes can be checked through m afterwards.
    KVMEMWF& m = kvmemwf();
    m.SHAREMEM = true;
    m.CSSHM = true;
    setup.forms_equations = c.save_equations;
    setup.doing_simulation = c.simulation;
    const Status st = run(c.statements);
    EXPECT_EQ(st, std::string_view(c.status));
    Lines swaps;
    // files() is sorted and no name can end in two of these suffixes, so swaps comes out sorted
    // and without repeats, in the order the cases list them. Automatic accuracy adds run.fak and
    // run.mvk to the three files of one subinterval.
    for (const std::string& f : files())
      for (const char* suffix : {".fak", ".mvk", ".s1k", ".msk", ".smk"})
        if (f.ends_with(suffix)) swaps.push_back(f);
    EXPECT_EQ(swaps, c.swaps);
    // Compared as string_view because comparing the pointers would not compare the text. Without a
    // simulation, sharing is no failure: the run prints a remark and switches both flags off.
    if (std::string_view(c.name) == "NotRelevant") {
      EXPECT_EQ(lines_with("[Memory sharing not relevant since not doing").size(), 1u);
      EXPECT_FALSE(m.SHAREMEM);
      EXPECT_FALSE(m.CSSHM);
    }
    if (st.failed()) {
      EXPECT_EQ(lines_with("%% When sharing memory, cannot save an Equations file").size(), 1u);
    }
    // Cases that open swap files must also have the other sharing flags switched on by the run, as
    // the test itself sets just SHAREMEM and CSSHM.
    if (!c.swaps.empty()) {
      EXPECT_TRUE(m.UCSHM);
      EXPECT_TRUE(m.SRSHM);
      EXPECT_TRUE(m.SIMWK.open);
      EXPECT_EQ(sig(m.SIMWK.name), path("run.smk").string());
    }
  }
}

}  // namespace
}  // namespace morvick::test
