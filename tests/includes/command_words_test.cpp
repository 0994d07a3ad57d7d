// The main program's own command-line words taken one phase at a time:
// words that are not options, servant mode's file names, the switches that
// overrule the options, and the starting values of the shared records.
#include <array>
#include <string>
#include <vector>

#include "includes/main_program.h"
#include "cmdfile/run_options.h"
#include "tables/main_records.h"
#include "sparse/sparse_records.h"
#include "runenv/context.h"
#include "runenv/fixed_text.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "simulation/servants.h"
#include "solution/run_files.h"
#include "tables/solution_arrays.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick {
namespace {

using test::trimmed;

// Each test puts its input straight into the shared records, runs one phase of the main program
// and checks the Next it returns together with errmes(), the terminal lines and the records it
// changed. words() has to come before main_program_command_words(), which turns the words into
// main_program().settings. main_program_command_line_overrides() then weighs those settings
// against run_options(), so it needs both filled in. Since all of this state is shared, a test
// that loops over cases must clear errmes() or reset the context between them.
class CommandWordsTest : public test::StartedTest {
 protected:
  // The words the run environment left, as after start-up.
  void words(const std::vector<std::string>& list, bool cmf = true) {
    QXBAS1& b = qxbas1();
    b.cmf_given = cmf;
    b.extra_words.reset(15, 512);
    for (std::size_t i = 0; i < list.size(); ++i) b.extra_words.assign(i, list[i]);
    b.extra_count = static_cast<int32_t>(list.size());
    // The number of words is held in two records, and both must match the list.
    main_program().word_count = b.extra_count;
  }
};

TEST_F(CommandWordsTest, WordsThatAreNotOptionsGoFirstAndAreRefused) {
  // Both groups keep their own order when they are separated: -nps, first, -udc, second becomes
  // first, second, -nps, -udc. The known options do not save the run from being refused.
  words({"-nps", "first", "-udc", "second"});
  EXPECT_EQ(main_program_command_words(), Next::own_error);
  EXPECT_TRUE(errmes() == "E-Found unknown options on command line");
  const QXBAS1& b = qxbas1();
  EXPECT_EQ(sig(b.extra_words[0]), "first");
  EXPECT_EQ(sig(b.extra_words[1]), "second");
  EXPECT_EQ(sig(b.extra_words[2]), "-nps");
  EXPECT_EQ(sig(b.extra_words[3]), "-udc");
}

TEST_F(CommandWordsTest, AServantKeepsAnUntakenRedirection) {
  struct Case {
    bool servant;
    std::vector<std::string> list;
    Next next;
  };
  // Only a servant may have words left over, and then exactly two: "2>" followed by a file name. A
  // missing name, a third word or the reversed order is refused like any other unknown word.
  const std::vector<Case> cases = {
      {true, {"-nps", "2>", "err.txt"}, Next::go_on},
      {false, {"-nps", "2>", "err.txt"}, Next::own_error},
      {true, {"-nps", "2>"}, Next::own_error},
      {true, {"2>", "err.txt", "more"}, Next::own_error},
      {true, {"err.txt", "2>"}, Next::own_error},
  };
  for (const Case& c : cases) {
    // A refused case leaves its message behind, which must not reach the next case.
    errmes().clear();
    mslave().servant = c.servant;
    words(c.list);
    EXPECT_EQ(main_program_command_words(), c.next) << c.list.size() << c.servant;
  }
}

TEST_F(CommandWordsTest, KeysAreLowerCasedOnlyWithAValue) {
  // Without "=" the key keeps its capitals and matches no option, so -UDC is refused here while
  // -UDC=yes is accepted below.
  words({"-UDC", "-Nps=1"});
  EXPECT_EQ(main_program_command_words(), Next::own_error);
  EXPECT_TRUE(errmes() == "E-Unexpected option on command line: UDC");
  errmes().clear();
  words({"-UDC=yes", "-Nps=1", "-tr", "-m28", "-nosim", "-shm", "-aa"});
  EXPECT_EQ(main_program_command_words(), Next::go_on) << errmes();
  const CommandLineSettings& s = main_program().settings;
  EXPECT_TRUE(s.words.udc && s.nps && s.tr && s.m28 && s.nosim && s.shm &&
              s.words.automatic_accuracy);
  // The blank in fourth place shows that the key ends after "udc" and that neither the dash nor
  // the value is part of it.
  EXPECT_EQ(main_program().words[0].key.substr(0, 4), "udc ");
  EXPECT_EQ(sig(main_program().words[0].value), "yes");
}

TEST_F(CommandWordsTest, NoWordsChangeNothing) {
  words({}, false);
  EXPECT_EQ(main_program_command_words(), Next::go_on);
  EXPECT_TRUE(terminal_lines().empty());
  EXPECT_EQ(main_program().settings.servants, 0);
}

TEST_F(CommandWordsTest, TheServantsFilesAreNamedInItsFolder) {
  MSLAVE& s = mslave();
  // The folder has no closing slash; the routine must put one between it and each name.
  fassign(s.folder, "/runs/ms2");
  // The work files start as bare names and get the folder put before them in place.
  for (int i = 0; i < kServantWorkFiles; ++i)
    s.work_files.assign(static_cast<std::size_t>(i), "servant-output.w" + std::to_string(i));
  EXPECT_EQ(main_program_servant_files(), Next::go_on) << errmes();
  EXPECT_EQ(sig(s.set_file), "/runs/ms2/servant-set.ms0");
  EXPECT_EQ(sig(s.job_file), "/runs/ms2/servant-job.ms0");
  EXPECT_EQ(sig(s.master_stop_file), "/runs/ms2/master-stop");
  EXPECT_EQ(sig(s.finished_file), "/runs/ms2/servant-finished.ms0");
  EXPECT_EQ(sig(s.running_file), "/runs/ms2/servant-running.ms0");
  EXPECT_EQ(sig(s.work_files[6]), "/runs/ms2/servant-output.w6");
  const QXBAS1& b = qxbas1();
  EXPECT_EQ(sig(b.NZWKFILE), "/runs/ms2/qxxxx.w5k");
  // The servant reads the Command file its master wrote, in batch mode.
  EXPECT_TRUE(b.cmf_given);
  EXPECT_EQ(sig(b.cmf_name), "/runs/ms2/servant-cmf.cmf");
  // Starts as true so that the false expected below can only come from QXREC.
  bool recovery = true;
  Status st;
  QXREC(recovery, st);
  EXPECT_FALSE(recovery);
}

TEST_F(CommandWordsTest, CommandLineSwitchesOverruleTheOptions) {
  // use_ma48 and transpose_by_options are what the options chose before the switches are applied.
  // The clash is judged on the combined result: -tr is accepted with MA48, but refused once -m28
  // has overruled it, and the options alone can clash without any switch.
  struct Case {
    std::vector<std::string> list;
    bool use_ma48, transpose_by_options;
    Next next;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{}, false, false, Next::go_on, {}},
      {{"-tr"}, true, false, Next::go_on, {" [Will LU decompose transpose (command line)]"}},
      {{"-shm", "-nrp", "-nosim"},
       true,
       false,
       Next::go_on,
       {" [Will share memory (command line)]", " [Will not reuse pivots (command line)]",
        " [Not doing a simulation (command line)]"}},
      {{"-m28"}, true, false, Next::go_on, {" [Will use MA28 (command line)]"}},
      {{"-tr", "-m28"},
       true,
       false,
       Next::own_error,
       {" [Will LU decompose transpose (command line)]", " [Will use MA28 (command line)]", "",
        "  %% Sorry. You cannot LU decompose the tranpose of the LHS Matrix",
        "    when using the MA28 routines."}},
      // The options chose the transpose and MA28.
      {{}, false, true, Next::own_error,
       {"", "  %% Sorry. You cannot LU decompose the tranpose of the LHS Matrix",
        "    when using the MA28 routines."}},
  };
  for (const Case& c : cases) {
    // The reset comes first because it would wipe the defaults, words and options set after it.
    reset_context();
    test::set_start_defaults();
    words(c.list);
    // Even -tr with -m28 passes this phase; the clash is found only by the overrides.
    ASSERT_EQ(main_program_command_words(), Next::go_on);
    clear_terminal();
    MainProgram& m = main_program();
    RunOptions& o = run_options();
    o.use_ma48 = c.use_ma48;
    o.transpose = c.transpose_by_options;
    // Starts as true so that the effect of -nrp can be seen.
    kvpf1().reuse_pivots = true;
    EXPECT_EQ(main_program_command_line_overrides(), c.next);
    EXPECT_EQ(trimmed(terminal_lines()), c.lines);
    if (c.next == Next::own_error) {
      EXPECT_TRUE(errmes() == "E-Cannot LU decomp tranpose if using MA28") << errmes();
    }
    // These three must hold for the refused cases too. Only the row with -shm, -nrp and -nosim
    // turns them to false, true and true.
    EXPECT_EQ(kvpf1().reuse_pivots, !m.settings.nrp);
    EXPECT_EQ(kvmemwf().SHAREMEM, m.settings.shm);
    EXPECT_EQ(o.not_doing_simulation, m.settings.nosim);
  }
}

TEST_F(CommandWordsTest, StartingValuesOfTheSharedRecords) {
  // Dirt left by an earlier use is cleared; the values that are not zero
  // are set.
  kvlg1().equations_open = true;
  kvlg1().ens_open = true;
  debg(47) = 1;
  kvbas1().generated_program = true;
  main_program_initial_values();
  // Comparing the whole record also catches flags that were not dirtied above.
  EXPECT_EQ(kvlg1(), KVLG1{});
  EXPECT_EQ(debg(47), 0);
  Context& c = ctx();
  EXPECT_FALSE(cd9077().no_preliminary);
  EXPECT_TRUE(cd9077().preliminary_wanted);
  EXPECT_TRUE(e2wk().wanted);
  EXPECT_TRUE(c.part<DOLEVL>().word1);
  EXPECT_EQ(c.part<PLNZ2>().MINNZ, 1);
  EXPECT_EQ(c.part<PLNZ2>().MINNZ1, 1);
  EXPECT_TRUE(c.part<CPLOG5>().word1 && c.part<CPLOG6>().word1 && c.part<CPLOG8>().word1);
  EXPECT_TRUE(c.part<KVINCF>().fill);
  EXPECT_EQ(c.part<NEWTC>().word1, 'c');
  // A Newton run plans its corrections from these: 2 after each Euler step and 4 more after the
  // last, so 4 planned passes become 6 at step 1, and 1 planned pass becomes 1 + 2 + 4 = 7.
  EXPECT_EQ(newti(), (NEWTI{.steps_per_euler = 2, .extra_steps_at_end = 4}));
  EXPECT_EQ(newtrptlog(), (NEWTRPTLOG{true, false, false, false, false}));
  EXPECT_FALSE(c.part<CINRIL>().word1);
  EXPECT_EQ(main_program().caller, "kv");
  EXPECT_TRUE(main_program().ask_about_log);
}

}  // namespace
}  // namespace morvick
