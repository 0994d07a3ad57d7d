// KVCMF: which of the run's files stay, the reports of kept files, the
// solution settings on the report file, the internal errors reported only
// while no error has been seen, and the line that names the Command file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/units.h"
#include "simulation/servants.h"
#include "solution/run_files.h"
#include "tables/main_records.h"
#include "tables/servant_records.h"
#include "tables/solution_arrays.h"
#include "tests/solution/run_files_fixture.h"
#include "tests/support/printed_text.h"

namespace morvick::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// How a file ends up after the closing.
enum class End { kept, deleted, open };

// Turns an End into a word so that a failed comparison prints "kept" or "deleted" instead of a
// bare enum value.
const char* text_of(End e) {
  return e == End::kept ? "kept" : e == End::deleted ? "deleted" : "open";
}

// The tests here share one pattern: open files with open_new, attach their units to the run's
// global records, call close, then look at the disk, the records and the terminal. The attachment
// must come before close, because KVCMF learns of a file through those records and not from the
// test.
class ClosingTest : public RunFilesTest {
 protected:
  // A new file in the temporary folder on a unit of its own.
  int32_t open_new(const std::string& name) {
    Status st;
    int32_t unit = 0;
    std::string desc = "TESTUN";
    // The unit number has to be filled in here before OPFLPN can open the file on it. The checks
    // below are EXPECT and not ASSERT because ASSERT returns without a value, which a function
    // returning a unit cannot do.
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, path(name).string(), "new", "unformatted", opened, st);
    EXPECT_TRUE(opened && st.blank()) << name;
    return unit;
  }
  // Existence on disk is tested first, so a removed file counts as deleted whatever its unit says.
  // For a file still there, the unit tells closed (kept) from still connected (open), so unit must
  // be the one open_new gave for this name.
  End end_of(const std::string& name, int32_t unit) {
    if (!fs::exists(path(name))) return End::deleted;
    return io::connected(unit) ? End::open : End::kept;
  }
  // KVCMF with the run values of a three-calculation simulation.
  void close(Status& st, bool simulation = true, bool command_file = false,
             bool discard = false) {
    // Three calculations of 2, 4 and 6 steps. The report test expects exactly these numbers back,
    // together with the 2 subintervals and 3 solutions passed below, so a change here must be made
    // there too.
    const std::array<int32_t, 3> steps = {2, 4, 6};
    // The third argument, for updates, is fixed at false; a test that needs updates calls KVCMF
    // directly. The equations flag and the rdti values are read at the moment of the call, so
    // whatever a test attached beforehand takes effect.
    KVCMF(kvpf1().existing_equations_and_bcv, simulation, false, discard, command_file, "gragg ",
          rdti().unit, rdti().open, true, 1, 2, 3, steps, 0, true, st);
  }
  // A report file in the temporary folder.
  void open_report() {
    // The report has to be a formatted file, because its lines are read back as text; open_new
    // would open it unformatted.
    const int32_t unit = open_text("run.rpt");
    QXSRPT(true, unit);
  }
  int32_t open_text(const std::string& name) {
    Status st;
    int32_t unit = 0;
    std::string desc = "TESTUN";
    QXUNI2("new", unit, desc, st);
    bool opened = false;
    OPFLPN(unit, path(name).string(), "new", "formatted", opened, st);
    EXPECT_TRUE(opened);
    return unit;
  }
};

// ---- Keep or delete, file by file -------------------------------------------------------------

struct FileCase {
  // Also serves as the last part of the test's name, so it must be unique in the table and hold
  // just letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // Attaches the file on unit to its records (unit word, open flag, ...).
  std::function<void(int32_t unit)> attach;
  End clean;      // no error before the call
  End on_error;   // entered with "E"
  End debug124;   // no error, debug option 124 on
};

// Sets the unit and the open flag and nothing else. A file that also has a keep flag therefore
// counts as incomplete until the caller sets that flag, which is how the "Incomplete" cases arise.
void as_file(int32_t KVUN1::*unit_field, bool KVLG1::*open_flag, int32_t unit) {
  kvun1().*unit_field = unit;
  kvlg1().*open_flag = true;
}
// The attachment of a file to the unit and open flag named.
std::function<void(int32_t)> on(int32_t KVUN1::*unit_field, bool KVLG1::*open_flag) {
  // The two member pointers are captured by value because the returned function is called long
  // after on has returned; references to its parameters would dangle by then.
  return [=](int32_t unit) { as_file(unit_field, open_flag, unit); };
}

class KeepOrDeleteTest : public ClosingTest, public ::testing::WithParamInterface<FileCase> {};

// Each table entry goes through three closings: variant 0 is compared with clean, 1 with on_error
// and 2 with debug124.
TEST_P(KeepOrDeleteTest, Run) {
  const FileCase& c = GetParam();
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant == 0 ? "clean" : variant == 1 ? "on error" : "debug option 124");
    // The records are global and an attachment may set more than a unit, such as keep_equations or
    // debug option 9, so every variant starts over before it attaches its file.
    again();
    const int32_t unit = open_new("file.wk");
    c.attach(unit);
    if (variant == 2) debg(124) = 1;
    Status st;
    // The failure is set before the call, so KVCMF is entered with it; this is not an error
    // arising during the closing.
    if (variant == 1) st.set("E-Earlier failure");
    close(st);
    // The status is deliberately not compared here: some clean entries, such as
    // IncompleteEquationsFile, end with an internal error. Those statuses have their own test
    // further down.
    const End expected = variant == 0 ? c.clean : variant == 1 ? c.on_error : c.debug124;
    EXPECT_STREQ(text_of(end_of("file.wk", unit)), text_of(expected));
  }
}

// Swap files are described by a record of their own instead of a unit word and a flag. Both on and
// open are set, since a record with on false is passed over, as the SwapNotInUse case shows.
void as_memory_record(WorkFileRecord KVMEMWF::*record, int32_t unit) {
  WorkFileRecord& r = kvmemwf().*record;
  r.on = true;
  r.open = true;
  r.unit = unit;
}

// The three ends of an entry stand in the order clean, on error, debug option 124. For example,
// Swk is deleted, deleted, kept: the debug option saves it, an error does not. Cwk is deleted in
// all three, so the option does not cover every work file.
const std::vector<FileCase> kFileCases = {
    {"AuxiliaryStatementFile", on(&KVUN1::axsun, &KVLG1::axs_open), End::kept, End::kept,
     End::kept},
    {"AuxiliaryTableFile", on(&KVUN1::axtun, &KVLG1::axt_open), End::kept, End::kept, End::kept},
    {"Cwk", on(&KVUN1::cwkun, &KVLG1::cwk_open), End::deleted, End::deleted, End::deleted},
    {"Rdt",
     [](int32_t u) {
       // This file's unit and open flag live in rdti, and close hands both to KVCMF as arguments.
       rdti().unit = u;
       rdti().open = true;
     },
     End::deleted, End::deleted, End::deleted},
    {"AssertionFailuresNone",
     [](int32_t u) {
       kvbas1().assert_unit = u;
       kvbas1().assert_open = true;
     },
     End::deleted, End::deleted, End::deleted},
    {"AssertionFailuresSome",
     [](int32_t u) {
       kvbas1().assert_unit = u;
       kvbas1().assert_open = true;
       // The count of 2 is the sole difference from the case before, and it turns deleted into
       // kept in all three variants.
       kvbas1().assert_failures = 2;
     },
     End::kept, End::kept, End::kept},
    {"Dwk", on(&KVUN1::dwkun, &KVLG1::dwk_open), End::deleted, End::deleted, End::deleted},
    {"ExistingEquationsFile",
     [](int32_t u) {
       as_file(&KVUN1::eqsun, &KVLG1::equations_open, u);
       // This flag alone is enough to keep the file: keep_equations stays unset, and close passes
       // the flag on as KVCMF's first argument.
       kvpf1().existing_equations_and_bcv = true;
     },
     End::kept, End::kept, End::kept},
    {"NewEquationsFile",
     [](int32_t u) {
       as_file(&KVUN1::eqsun, &KVLG1::equations_open, u);
       kvlg1().keep_equations = true;
     },
     End::kept, End::kept, End::kept},
    {"NewEquationsFileDeletedByDebugOption9",
     [](int32_t u) {
       as_file(&KVUN1::eqsun, &KVLG1::equations_open, u);
       kvlg1().keep_equations = true;
       // Debug option 9 at 1 overrides keep_equations, so even a complete new file goes.
       debg(9) = 1;
     },
     End::deleted, End::deleted, End::deleted},
    {"NewEquationsFileLeftByDebugOption9",
     [](int32_t u) {
       as_file(&KVUN1::eqsun, &KVLG1::equations_open, u);
       kvlg1().keep_equations = true;
       // A negative value neither closes nor deletes: the file is still connected to its unit
       // after the call.
       debg(9) = -1;
     },
     End::open, End::open, End::open},
    {"IncompleteEquationsFile", on(&KVUN1::eqsun, &KVLG1::equations_open), End::deleted,
     End::deleted, End::deleted},
    {"ExistingSlcFile",
     [](int32_t u) {
       as_file(&KVUN1::bcvun, &KVLG1::bcv_open, u);
       // Without this flag the same open file is an inconsistency, and the next case expects it to
       // be left open.
       kvpf1().existing_equations_and_bcv = true;
     },
     End::kept, End::kept, End::kept},
    {"SlcFileWithoutExistingEquations", on(&KVUN1::bcvun, &KVLG1::bcv_open), End::open, End::open,
     End::open},
    {"CompleteSolutionFile",
     [](int32_t u) {
       as_file(&KVUN1::slnun, &KVLG1::solution_open, u);
       kvlg1().keep_solution = true;
     },
     End::kept, End::kept, End::kept},
    {"IncompleteSolutionFile", on(&KVUN1::slnun, &KVLG1::solution_open), End::open, End::deleted,
     End::open},
    {"Swk", on(&KVUN1::swkun, &KVLG1::swk_open), End::deleted, End::deleted, End::kept},
    {"Pwk", on(&KVUN1::pwkun, &KVLG1::pwk_open), End::deleted, End::deleted, End::kept},
    {"Exs", on(&KVUN1::exsun, &KVLG1::exs_open), End::deleted, End::deleted, End::deleted},
    {"CompleteExtrapolationAccuracyFile",
     [](int32_t u) {
       as_file(&KVUN1::slxun, &KVLG1::xac_open, u);
       kvlg1().keep_xac = true;
     },
     End::kept, End::kept, End::kept},
    {"IncompleteExtrapolationAccuracyFile", on(&KVUN1::slxun, &KVLG1::xac_open), End::deleted,
     End::deleted, End::deleted},
    {"CompleteWantedSlcFile",
     [](int32_t u) {
       // The last member separates a complete file from an incomplete one; the IncompleteSlcFile
       // case differs from this one in that value alone.
       kvslc1() = KVSLC1{u, true, true};
     },
     End::kept, End::kept, End::kept},
    {"CompleteUnwantedSlcFile",
     [](int32_t u) {
       kvslc1() = KVSLC1{u, true, true};
       // Discarding removes even a complete file, but debug option 124 still saves it.
       kvslc2().discard = true;
     },
     End::deleted, End::deleted, End::kept},
    {"IncompleteSlcFile",
     [](int32_t u) {
       kvslc1() = KVSLC1{u, true, false};
     },
     End::deleted, End::deleted, End::kept},
    {"DisplayFile", on(&KVUN1::dspun, &KVLG1::display_open), End::kept, End::kept, End::kept},
    {"Iwk", on(&KVUN1::iwkun, &KVLG1::iwk_open), End::deleted, End::deleted, End::kept},
    {"Ewk", on(&KVUN1::ewkun, &KVLG1::ewk_open), End::deleted, End::deleted, End::deleted},
    {"UpdateWork", on(&KVUN1::uwun, &KVLG1::update_work_open), End::deleted, End::deleted,
     End::kept},
    {"E2k",
     [](int32_t u) {
       e2wk().unit = u;
       e2wk().open = true;
     },
     End::deleted, End::deleted, End::deleted},
    {"Sbt", on(&KVUN1::sbtun, &KVLG1::sbt_open), End::deleted, End::deleted, End::kept},
    {"Pns", on(&KVUN1::pnsun, &KVLG1::pns_open), End::deleted, End::deleted, End::deleted},
    {"Ens", on(&KVUN1::ensun, &KVLG1::ens_open), End::deleted, End::deleted, End::kept},
    {"Environment", on(&KVUN1::envun, &KVLG1::environment_open), End::kept, End::kept, End::kept},
    {"SavedLuFile", on(&KVUN1::lu_unit, &KVLG1::save_lu), End::open, End::deleted, End::open},
    {"FgaSwap", [](int32_t u) { as_memory_record(&KVMEMWF::FGA, u); }, End::deleted, End::deleted,
     End::kept},
    {"MvSwap", [](int32_t u) { as_memory_record(&KVMEMWF::MV, u); }, End::deleted, End::deleted,
     End::kept},
    {"Sol1Swap", [](int32_t u) { as_memory_record(&KVMEMWF::SOL1, u); }, End::deleted,
     End::deleted, End::kept},
    {"MstsolSwap", [](int32_t u) { as_memory_record(&KVMEMWF::MSTSOL, u); }, End::deleted,
     End::deleted, End::kept},
    {"SimulationWorkSwap", [](int32_t u) { as_memory_record(&KVMEMWF::SIMWK, u); }, End::deleted,
     End::deleted, End::kept},
    {"SwapNotInUse",
     [](int32_t u) {
       as_memory_record(&KVMEMWF::MV, u);
       // Clears on again after the helper has set it. The record still names an open unit, yet the
       // file must be left connected.
       kvmemwf().MV.on = false;
     },
     End::open, End::open, End::open},
};

// The generator makes the case name part of the test name, as in Files/KeepOrDeleteTest.Run/Cwk,
// so a single file can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Files, KeepOrDeleteTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The variants are a clean run (0), an earlier error (1), debug option 124 (2) and a file that has
// already gone (3).
TEST_F(ClosingTest, TheCdkFileIsDeletedOnlyAfterACleanRun) {
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    again();
    // The unnamed stream closes at the end of this statement, so the file is finished on disk
    // before KVCMF looks for it. No unit is involved: the record knows this file by name.
    std::ofstream(path("run.cdk")) << "x";
    fassign(kvmemwf().CDK_name, path("run.cdk").string());
    kvmemwf().CDK_on = true;
    if (variant == 2) debg(124) = 1;
    Status st;
    if (variant == 1) st.set("E-Earlier failure");
    if (variant == 3) fs::remove(path("run.cdk"));
    close(st);
    // In variant 3 the test itself removed the file, so it is absent there as well as in variant
    // 0.
    EXPECT_EQ(fs::exists(path("run.cdk")), variant == 1 || variant == 2);
    // The flag goes off just where a file was really deleted. In variant 3 it stays on although
    // nothing is left to delete.
    EXPECT_EQ(kvmemwf().CDK_on, variant != 0);
    // A missing file is no error and is passed over without a line at the terminal.
    if (variant == 3) {
      EXPECT_TRUE(st.blank()) << st;
      EXPECT_TRUE(terminal_lines().empty());
    }
  }
}

// ---- Internal errors ------------------------------------------------------------------------

TEST_F(ClosingTest, InconsistenciesAreInternalErrorsOnlyWhileNoErrorHasBeenSeen) {
  struct Case {
    const char* status;
    std::function<void(int32_t unit)> attach;
  };
  // Each entry opens a file but leaves out the flag that would justify it at the end of a clean
  // run, for instance equations_open without keep_equations.
  const std::vector<Case> cases = {
      {"E-EQS should be kept", on(&KVUN1::eqsun, &KVLG1::equations_open)},
      {"E-BCVOP should not be true if USOEBC is false", on(&KVUN1::bcvun, &KVLG1::bcv_open)},
      {"E-SLN should be kept", on(&KVUN1::slnun, &KVLG1::solution_open)},
      {"E-SLX should be kept", on(&KVUN1::slxun, &KVLG1::xac_open)},
      {"E-SAVELU should be false", on(&KVUN1::lu_unit, &KVLG1::save_lu)},
  };
  for (const Case& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.status) + (earlier ? " after an error" : ""));
      again();
      c.attach(open_new("file.wk"));
      Status st;
      if (earlier) st.set("E-Earlier failure");
      close(st);
      // With an earlier error the first status must come back unchanged, and the three checks
      // below expect no internal error and no message; without one, exactly one of each.
      EXPECT_EQ(st, earlier ? std::string_view("E-Earlier failure") : std::string_view(c.status));
      EXPECT_EQ(qxbas1().internal_error, earlier ? 0 : 1);
      EXPECT_EQ(lines_with("A fatal error has occurred").size(), earlier ? 0u : 1u);
      EXPECT_EQ(lines_with("(ERROR RETURN FROM ROUTINE: KVCMF)").size(), earlier ? 0u : 1u);
    }
  }
}

// Both files lack their keep flag, so each alone would give an error. The equations file's status
// wins, and the second file is still deleted although the first has already failed.
TEST_F(ClosingTest, OnlyTheFirstInconsistencyIsReported) {
  as_file(&KVUN1::eqsun, &KVLG1::equations_open, open_new("eqs.wk"));
  as_file(&KVUN1::slxun, &KVLG1::xac_open, open_new("xac.wk"));
  Status st;
  close(st);
  EXPECT_EQ(st, "E-EQS should be kept");
  EXPECT_EQ(lines_with("A fatal error has occurred").size(), 1u);
  EXPECT_FALSE(fs::exists(path("xac.wk")));
}

// Neither keep flag is set, which without discard would give the SLN and SLX errors. With discard
// both files are simply deleted and the status stays blank.
TEST_F(ClosingTest, ADiscardedSolutionNeedsNoExtrapolationAccuracyFile) {
  as_file(&KVUN1::slnun, &KVLG1::solution_open, open_new("sol.wk"));
  as_file(&KVUN1::slxun, &KVLG1::xac_open, open_new("xac.wk"));
  Status st;
  close(st, true, false, /*discard=*/true);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(fs::exists(path("sol.wk")));
  EXPECT_FALSE(fs::exists(path("xac.wk")));
}

// The file has no keep flag, yet there is no error: with neither simulation nor updates KVCMF does
// not touch it, so both the flag and the connection survive.
TEST_F(ClosingTest, TheSolutionFileIsLeftAloneWithoutSimulationOrUpdates) {
  const int32_t unit = open_new("sol.wk");
  as_file(&KVUN1::slnun, &KVLG1::solution_open, unit);
  Status st;
  close(st, /*simulation=*/false);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(kvlg1().solution_open);
  EXPECT_TRUE(io::connected(unit));
}

// ---- After an error -----------------------------------------------------------------------------

TEST_F(ClosingTest, AfterAnErrorIncompleteFilesGoQuietly) {
  as_file(&KVUN1::slnun, &KVLG1::solution_open, open_new("sol.wk"));
  as_file(&KVUN1::slxun, &KVLG1::xac_open, open_new("xac.wk"));
  as_file(&KVUN1::eqsun, &KVLG1::equations_open, open_new("eqs.wk"));
  as_file(&KVUN1::lu_unit, &KVLG1::save_lu, open_new("lu.wk"));
  Status st("E-Earlier failure");
  fassign(qxbas1().cmf_name, "run.cmf");
  close(st, true, /*command_file=*/true);
  for (const char* f : {"sol.wk", "xac.wk", "eqs.wk", "lu.wk"}) EXPECT_FALSE(fs::exists(path(f))) << f;
  EXPECT_EQ(st, "E-Earlier failure");
  EXPECT_EQ(qxbas1().internal_error, 0);
  // The whole output is compared. The equations and LU files each get a line, while the solution
  // and extrapolation accuracy files vanish without one. The Command file then appears in the form
  // used after an error, with its name on a line of its own.
  EXPECT_EQ(terminal_lines(), (Lines{" (Incomplete new Equations file has been deleted.)",
                                     " (Incomplete new LU file has been deleted.)", "  ",
                                     " Inputs have been taken from the Command file",
                                     " run.cmf"}));
  EXPECT_FALSE(kvlg1().equations_open);
  EXPECT_FALSE(kvlg1().solution_open);
  EXPECT_FALSE(kvlg1().xac_open);
  EXPECT_FALSE(kvlg1().save_lu);
}

TEST_F(ClosingTest, AFailedStepDoesNotStopTheLaterOnes) {
  // The Display file's unit has no file: its echo fails.
  kvun1().dspun = 200;
  kvlg1().display_open = true;
  // These two work files are closed in spite of the failed echo; their removal shows that the
  // closing went on.
  as_file(&KVUN1::swkun, &KVLG1::swk_open, open_new("swk.wk"));
  const int32_t pns = open_new("pns.wk");
  as_file(&KVUN1::pnsun, &KVLG1::pns_open, pns);
  Status st;
  fassign(qxbas1().cmf_name, "run.cmf");
  close(st, true, /*command_file=*/true);
  EXPECT_TRUE(st.failed());
  EXPECT_FALSE(fs::exists(path("swk.wk")));
  EXPECT_FALSE(fs::exists(path("pns.wk")));
  // The line is the one used after an error, without bracket or file name, so a failure during the
  // closing counts just like one from before it.
  EXPECT_EQ(lines_with("Inputs have been taken from the Command file"),
            Lines{" Inputs have been taken from the Command file"});
}

// ---- Reports -------------------------------------------------------------------------------------

TEST_F(ClosingTest, AKeptSolutionFileIsReportedWithTheSolutionSettings) {
  // The report file must be in place before the call, because KVCMF writes the settings during it.
  open_report();
  as_file(&KVUN1::slnun, &KVLG1::solution_open, open_new("run.sl4"));
  kvlg1().keep_solution = true;
  as_file(&KVUN1::slxun, &KVLG1::xac_open, open_new("run.xac"));
  kvlg1().keep_xac = true;
  kvslc1() = KVSLC1{open_new("run.slc"), true, true};
  Status st;
  close(st);
  EXPECT_TRUE(st.blank()) << st;
  for (const char* f : {"run.sl4", "run.xac", "run.slc"}) EXPECT_TRUE(fs::exists(path(f))) << f;
  EXPECT_EQ(lines_with("(Solution file is").size(), 1u);
  EXPECT_EQ(lines_with("(Extrapolation accuracy file is").size(), 1u);
  EXPECT_EQ(lines_with("(SLC file is").size(), 1u);
  Status flushing;
  bool open = false;
  int32_t report = 0;
  // The report file stays open after the call, so its unit is fetched and flushed; otherwise lines
  // still in the buffer would be missing when the file is read below.
  QXRPT(open, report, flushing);
  (void)io::flush(report);
  // The order of the lines is checked too: the settings follow the solution file, and the XAC and
  // SLC files come last. The method was passed as "gragg " and is expected without its trailing
  // blank.
  EXPECT_EQ(text_lines_of(path("run.rpt")),
            (Lines{"Solution file = " + path("run.sl4").string(),
                   "Cumulative solutions = yes",
                   "Individual solutions = no",
                   "Subtotal solutions = yes",
                   "Levels solutions = yes",
                   "Levels STLV = yes",
                   "Number multistep solutions = 3",
                   "Solution steps 1 = 2",
                   "Solution steps 2 = 4",
                   "Solution steps 3 = 6",
                   "Number subintervals = 2",
                   "Solution method = gragg",
                   "Automatic accuracy = yes",
                   "Number complementarities = 0",
                   "XAC file = " + path("run.xac").string(),
                   "SLC file = " + path("run.slc").string()}));
}

TEST_F(ClosingTest, WithoutReportFileOnlyTheEchoes) {
  as_file(&KVUN1::slnun, &KVLG1::solution_open, open_new("run.sl4"));
  kvlg1().keep_solution = true;
  Status st;
  const std::array<int32_t, 1> steps = {4};
  // Called directly because close cannot ask for updates. With simulation false and updates true
  // the solution file is handled after all, unlike in
  // TheSolutionFileIsLeftAloneWithoutSimulationOrUpdates.
  KVCMF(false, false, /*doing_updates=*/true, false, false, "euler ", 0, false, false, 0, 1, 1,
        steps, 2, false, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_EQ(lines_with("(Solution file is").size(), 1u);
  EXPECT_FALSE(fs::exists(path("run.rpt")));
}

TEST_F(ClosingTest, TheDisplayFileIsKeptAndRemembered) {
  as_file(&KVUN1::dspun, &KVLG1::display_open, open_new("run.dis"));
  // Two flags with different lives: display_open goes off with the closing, while display_opened
  // must stay on to record that the run had such a file.
  kvlg1().display_opened = true;
  Status st;
  close(st);
  EXPECT_TRUE(fs::exists(path("run.dis")));
  EXPECT_FALSE(kvlg1().display_open);
  EXPECT_TRUE(kvlg1().display_opened);
  EXPECT_EQ(lines_with("(Display file is").size(), 1u);
}

TEST_F(ClosingTest, CommandFileLine) {
  struct Case {
    const char* stored;
    bool directory_known;
    const char* error;
    Lines lines;
  };
  const std::string dir = "/runs";
  // With a known directory the name is joined to it, and a leading "./" is dropped: "./run.cmf"
  // gives "/runs/run.cmf". With an unknown directory the name stands as stored. After an error the
  // directory is not used even when known.
  const std::vector<Case> cases = {
      {"run.cmf", true, nullptr, {" ", "  (Inputs have been taken from the Command file '" + dir + "/run.cmf')"}},
      {"./run.cmf", true, nullptr, {" ", "  (Inputs have been taken from the Command file '" + dir + "/run.cmf')"}},
      {"run.cmf", false, nullptr, {" ", "  (Inputs have been taken from the Command file 'run.cmf')"}},
      {"run.cmf", true, "E-Earlier failure",
       {" ", " Inputs have been taken from the Command file", " run.cmf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    again();
    QXBAS1& b = qxbas1();
    fassign(b.cmf_name, c.stored);
    b.directory_known = c.directory_known;
    fassign(b.directory, dir);
    Status st;
    if (c.error) st.set(c.error);
    close(st, true, /*command_file=*/true);
    Lines out;
    for (const std::string& l : terminal_lines()) {
      // Trailing blanks are cut before comparing, and a line of nothing but blanks becomes a
      // single one, so "  " matches the " " in the table.
      const std::size_t end = l.find_last_not_of(' ');
      out.push_back(end == std::string::npos ? " " : l.substr(0, end + 1));
    }
    EXPECT_EQ(out, c.lines);
  }
}

TEST_F(ClosingTest, NothingOpenAndNoCommandFileWritesNothing) {
  Status st;
  close(st);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(terminal_lines().empty());
  Status failed("E-Earlier failure");
  close(failed);
  EXPECT_EQ(failed, "E-Earlier failure");
  EXPECT_TRUE(terminal_lines().empty());
}

// ---- Servants -----------------------------------------------------------------------------------

TEST_F(ClosingTest, AMasterRemovesTheFoldersOfItsServants) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    MSLAVE& m = mslave();
    m.master = true;
    // The second and third entries are set, matching the loops over 2 and 3 and the folders
    // sim-ms2 and sim-ms3.
    m.calculation_given = {false, true, true};
    Status named;
    MSLAVE_MASTERSLAVEFILENAMES("kvzx", "sim.sl4", named);
    for (int k = 2; k <= 3; ++k) {
      // Must come before the marker file is written, since an output stream does not create the
      // folder it writes into.
      prepare_servant_folder(k, named);
      std::ofstream(fs::path("sim-ms" + std::to_string(k)) / "servant-finished.ms0") << "Finished\n";
    }
    ASSERT_TRUE(named.blank()) << named.text();
    clear_terminal();
    // Set back to 0 explicitly, because this loop does not call again() between its variants.
    debg(124) = variant == 2 ? 1 : 0;
    Status st;
    if (variant == 1) st.set("E-Earlier failure");
    close(st);
    // After a failure, or with debug option 124, the folders stay.
    for (int k = 2; k <= 3; ++k)
      EXPECT_EQ(fs::exists("sim-ms" + std::to_string(k)), variant != 0) << k;
    if (variant == 0) {
      EXPECT_TRUE(st.blank()) << st.text();
    }
    // The folders lie relative to the working directory, and variants 1 and 2 leave them behind,
    // so they are cleared before the next turn. Removing a folder that is already gone does no
    // harm.
    for (int k = 2; k <= 3; ++k) fs::remove_all("sim-ms" + std::to_string(k));
  }
}

// ---- A whole run ---------------------------------------------------------------------------------

TEST_F(ClosingTest, TheTypicalRunLeavesNoWorkFiles) {
  QXBAS1& b = qxbas1();
  Status st = run({"file IN = in.har ;"});
  ASSERT_TRUE(st.blank()) << st;
  ASSERT_TRUE(fs::exists(path("run.rdt")));
  clear_terminal();
  // The expected line holds the full path of run.cmf, so the name has to be printed as stored,
  // with no directory put in front.
  b.directory_known = false;
  const std::array<int32_t, 3> steps = {0, 0, 0};
  const KVPF1& d = kvpf1();
  KVCMF(d.existing_equations_and_bcv, false, false, d.discard_solution, true, setup.method,
        rdti().unit, rdti().open, false, 0, d.subintervals, d.calculations, steps, 0, false, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(fs::exists(path("run.rdt")));
  EXPECT_FALSE(fs::exists(path("run-assert-arith-fail.har")));
  EXPECT_TRUE(fs::exists(path("model.axt")));
  EXPECT_FALSE(kvlg1().axt_open);
  EXPECT_FALSE(rdti().open);
  EXPECT_FALSE(kvbas1().assert_open);
  // The Command file's line is the last; a long name goes on a line of
  // its own.
  EXPECT_EQ(terminal_lines().front(), "  ");
  EXPECT_EQ(lines_with("(Inputs have been taken from the Command file").size(), 1u);
  const std::string text = terminal_text();
  const auto named = test::find_printed(
      text, "(Inputs have been taken from the Command file '" + path("run.cmf").string() + "')");
  // An ASSERT, because named is dereferenced on the next line; there, a lone line end after the
  // match proves that nothing was printed later.
  ASSERT_TRUE(named) << text;
  EXPECT_EQ(text.substr(named->end), "\n") << text;

  // A second call closes nothing again.
  clear_terminal();
  // The first call has cleared the open flags, rdti's among them, so no file is left to close.
  // With the Command file argument false there is no closing line either, and the terminal stays
  // empty.
  KVCMF(false, false, false, false, false, setup.method, rdti().unit, rdti().open, false, 0, 1, 1,
        steps, 0, false, st);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_TRUE(terminal_lines().empty());
}

}  // namespace
}  // namespace morvick::test
