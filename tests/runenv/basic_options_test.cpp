// The basic options: applying codes, the start-up selection with answers
// from the terminal and from a Stored-input file, the menu, settling a
// selection and the DEBUG options.
#include "runenv/basic_options.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "runenv/clocks.h"
#include "runenv/file_io.h"
#include "runenv/file_roles.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/open_failures.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/staged_outputs.h"
#include "tests/runenv/file_contents.h"
#include "tests/runenv/start_defaults.h"
#include "tests/runenv/terminal_lines.h"

namespace morvick {
namespace {

namespace fs = std::filesystem;
using test::has_line;
using test::read_file;
using test::trimmed;

// This text is expected word for word in the heading of a log file.
constexpr std::string_view kIdentity = "<morvick 15-OCT-2013 (a KOVRA-generated program)>";

// The caller's selection state.
struct Selection {
  // QXPBOP reads and changes these fields, so successive calls on one Selection build on each
  // other. The defaults stand for a run with nothing selected yet and its temporary LOG still
  // open.
  bool batch = false, brief = false, store = false, log = false;
  bool temporary_log = true, report = false, keep = false;
  // 'n' means that no Stored-input file is in use, 'u' that inputs are being taken from one.
  char mode = 'n';
  std::string outcome = std::string(70, ' ');
};

class BasicOptionsTest : public test::StartedTest {
 protected:
  void SetUp() override {
    StartedTest::SetUp();
    // The clock is fixed because log headings carry the time: this reading appears as 14:05:09 on
    // 05-MAR-2026.
    set_wall_clock(ClockReading{2026, 3, 5, 14, 5, 9});
    // The tests create and delete files by bare name, so each works in a temporary folder.
    enter_temp_dir();
    // The report file shows this number as "PRVer Integer = 41000".
    QXSPVI(41000);
  }
  // Each call gets a fresh status, so a refusal in one step cannot be mistaken for the result of
  // the next.
  Status apply(char sign, std::string_view code, Selection& s) {
    Status st;
    QXPBOP(sign, code, s.batch, s.brief, s.mode, s.store, s.log, s.outcome, kIdentity,
           s.temporary_log, s.report, s.keep, st);
    return st;
  }
  // The temporary LOG of start-up.
  void temporary_log() {
    Status st;
    QXTLOG(kIdentity, st);
    ASSERT_TRUE(st.blank()) << st;
    // What start-up wrote is dropped, so the tests see only the output of the selection itself.
    clear_terminal();
  }
};

TEST_F(BasicOptionsTest, TheFourteenCodesAreBasic) {
  Status st;
  for (const std::string code : {"bat", "bpr", "asi", "sti", "sif", "log", "rpt", "klg", "dro",
                                 "dre", "sh2", "rh2", "whs", "esh"}) {
    bool basic = false;
    QXBOP(code, basic, st);
    EXPECT_TRUE(basic) << code;
  }
  // Only lower case is recognised, so the caller has to convert the code first, as QXCBOP does.
  // Trailing blanks do not matter: "bat " is the one entry of this list that is basic.
  for (const std::string code : {"BAT", "ba", "cmf", "bat ", "   ", "+ba"}) {
    bool basic = true;
    QXBOP(code, basic, st);
    EXPECT_EQ(basic, code == "bat ") << code;
  }
  EXPECT_TRUE(st.blank());
}

TEST_F(BasicOptionsTest, SimpleCodesAndTheirOutcomes) {
  struct Case {
    char sign;
    std::string code, outcome;
  };
  // These codes ask for nothing further, so they must leave the terminal empty. An invalid code is
  // also just an outcome with a blank status here, because the selection is neither in batch nor
  // reading from a file.
  const std::vector<Case> cases = {
      {'+', "bat", "Running in batch"},
      {'-', "bat", "Not running in batch"},
      {'+', "bpr", "Brief prompts"},
      {'-', "bpr", "Full prompts"},
      {'-', "sti", "Not taking inputs from a Stored-input file"},
      {'-', "asi", "Not adding to an incomplete Stored-input file"},
      {'-', "sif", "Not storing inputs on a file"},
      {'-', "log", "Not sending output to a log file"},
      {'-', "rpt", "Not writing a Report file"},
      {'+', "klg", "Keeping temporary log file"},
      {'-', "klg", "Not keeping temporary log file"},
      {'-', "whs", "Not writing Header Arrays in sparse format"},
      {'+', "whs", "Writing Header Arrays in sparse format"},
      {'+', "esh", "Echoing sparse header reads and writes"},
      {'-', "esh", "Not echoing sparse header reads and writes"},
      {'+', "rh2", "Never writing V2 header arrays"},
      // Not codes of this sign, or not codes at all.
      {'-', "dro", "Invalid option"},
      {'-', "dre", "Invalid option"},
      {'-', "sh2", "Invalid option"},
      {'-', "rh2", "Invalid option"},
      {'+', "xyz", "Invalid option"},
      {'+', "+ba", "Invalid option"},
  };
  Selection s;
  for (const Case& c : cases) {
    // The first case turns batch on, and in batch the invalid codes further down would be fatal
    // instead of being reported in the outcome.
    s.batch = false;
    clear_terminal();
    const Status st = apply(c.sign, c.code, s);
    EXPECT_TRUE(st.blank()) << c.code << ": " << st;
    EXPECT_EQ(sig(s.outcome), c.outcome) << c.sign << c.code;
    EXPECT_TRUE(terminal_lines().empty()) << c.code;
  }
  // The last case for each option decides: "-esh" comes after "+esh", and "+whs" after "-whs".
  EXPECT_FALSE(qxbas1().sparse_echo);
  EXPECT_TRUE(qxbas1().sparse_write);
}

TEST_F(BasicOptionsTest, RefusalsInBatchOrFromAFileAreFatal) {
  Selection s;
  // In batch nobody can be asked again, so a bad code ends in an error; the reason still goes to
  // the terminal.
  s.batch = true;
  Status st = apply('+', "xyz", s);
  EXPECT_TRUE(st == "E-Unexpected input in non-recovery mode") << st;
  EXPECT_TRUE(has_line(terminal_lines(), "  Invalid option"));
  // A wrong code is the user's mistake and does not count as an internal error, unlike the wrong
  // sign tested below.
  EXPECT_EQ(qxbas1().internal_error, 0);

  // A Stored-input file in use cannot be turned off, nor another one taken.
  s = Selection{};
  // Mode 'u' has the same effect as batch: the refusal fails the status although batch is false.
  s.mode = 'u';
  st = apply('-', "sti", s);
  EXPECT_TRUE(st == "E-Unexpected input in non-recovery mode") << st;
  EXPECT_TRUE(has_line(terminal_lines(), "  Cannot turn off Stored-input file input."));
  st = apply('+', "asi", s);
  EXPECT_TRUE(st.failed());
  EXPECT_TRUE(has_line(terminal_lines(), "  Input is already being taken from a Stored-input file."));
}

TEST_F(BasicOptionsTest, AWrongSignIsAnInternalError) {
  Selection s;
  const Status st = apply('*', "bat", s);
  EXPECT_TRUE(st == "E-Unexpcted ONOFF") << st;
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(BasicOptionsTest, StoringInputsStartsTheFileWithBatch) {
  Selection s;
  // The name must be waiting before the call, since QXPBOP asks for it and reads the answer
  // itself.
  type_line("inputs.sti");
  const Status st = apply('+', "sif", s);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(s.outcome), "Storing inputs on a file");
  // Storing inputs switches batch on as well and writes "bat" as the first stored line, so a run
  // that reads the file back is in batch too.
  EXPECT_TRUE(s.batch);
  EXPECT_TRUE(s.store);
  EXPECT_TRUE(has_line(terminal_lines(), "  FILE TO STORE INPUTS ON"));
  bool storing = false, recovery = true;
  int32_t unit = 0;
  Status s2;
  QXSIF(storing, unit, s2);
  QXREC(recovery, s2);
  EXPECT_TRUE(storing);
  EXPECT_FALSE(recovery);
  // The file has to be closed before its contents can be read back reliably.
  io::close_all();
  EXPECT_EQ(read_file("inputs.sti"), "bat  !  This runs the program in \"batch\" mode\n");
}

// A file chosen over an existing one, before the run knows which files it
// reads, is written under a staging name: it takes its own name once the
// run's files are known, and deselecting it deletes only what it wrote.
// Refused then (it is a file the run reads), it is removed and stores
// nothing more.
TEST_F(BasicOptionsTest, AFileChosenOverAnExistingOneWaitsForItsName) {
  for (const std::string name : {"dropped.sti", "refused.sti", "kept.sti"}) {
    // The three names stand for the three ways a waiting file can end: deselected, refused when
    // the run's files are settled, or given its own name.
    const bool deselect = name == "dropped.sti";
    SCOPED_TRACE(name);
    test::write_file(name, "an earlier file\n");
    Selection s;
    type_line(name);
    Status st = apply('+', "sif", s);
    ASSERT_TRUE(st.blank()) << st;
    // Choosing the file leaves the earlier one untouched; the new text goes to the name with
    // ".qxnew" added.
    EXPECT_EQ(read_file(name), "an earlier file\n");
    ASSERT_TRUE(fs::exists(name + ".qxnew"));
    if (name == "refused.sti") {
      // The same name is now also a file the run reads. Settling returns true for the failure,
      // removes the staging file and leaves the input as it was.
      note_run_file("Command file", name, FileUse::input, FileGroup::command_file);
      EXPECT_TRUE(settle_waiting_outputs("TEST", st));
      EXPECT_TRUE(st == "E-One file in two roles") << st;
      EXPECT_FALSE(fs::exists(name + ".qxnew"));
      EXPECT_EQ(read_file(name), "an earlier file\n");
      EXPECT_TRUE(waiting_outputs().list.empty());
      bool storing = true;
      int32_t unit = 0;
      Status mine;
      // The refusal also ends the storing, so later inputs are not sent to a file that has been
      // removed.
      QXSIF(storing, unit, mine);
      EXPECT_FALSE(storing);
      EXPECT_TRUE(has_line(terminal_lines(), "  %% The store-inputs file 'refused.sti'"));
    } else if (deselect) {
      st = apply('-', "sif", s);
      ASSERT_TRUE(st.blank()) << st;
      EXPECT_FALSE(fs::exists(name + ".qxnew"));
      EXPECT_EQ(read_file(name), "an earlier file\n");
      EXPECT_TRUE(waiting_outputs().list.empty());
      // Deselecting also takes the name off the record of the run's files, so it can be read later
      // without a clash.
      EXPECT_EQ(clashing_run_file(name, FileUse::input, FileGroup::command_file), nullptr);
    } else {
      // While the file waits it is already on record under its final name, although that name
      // still holds the earlier text on disk.
      EXPECT_NE(clashing_run_file(name, FileUse::input, FileGroup::command_file), nullptr);
      // False means success: the staging file takes over the final name and replaces the earlier
      // file.
      EXPECT_FALSE(settle_waiting_outputs("TEST", st));
      ASSERT_TRUE(st.blank()) << st;
      EXPECT_FALSE(fs::exists(name + ".qxnew"));
      io::close_all();
      EXPECT_EQ(read_file(name), "bat  !  This runs the program in \"batch\" mode\n");
    }
  }
}

// A staging name fits its folder: the last part of a name as long as the
// folder takes is shortened to leave room for ".qxnew" and its number,
// never inside a character of several bytes.  Each name is made only where
// nothing stands: the 99th is made with the first 98 taken, and with all 99
// taken none is, the refusal naming the first and the last, and every file
// found is left as it was.
TEST_F(BasicOptionsTest, AStagingNameFitsItsFolderAndIsMadeOnlyWhereNothingStands) {
  const long limit = ::pathconf(".", _PC_NAME_MAX);
  // pathconf gives -1 when it fails or there is no limit. The name built below also needs some
  // room, so a small value stops the test.
  ASSERT_GT(limit, 20);
  // "aaa...aé" and a tail, as long as the folder takes: "é" (two bytes)
  // stands where the cut for ".qxnew" falls.
  const std::size_t as = static_cast<std::size_t>(limit) - 7;
  // With a limit of 255 this is 248 letters "a", two bytes of "é" and five letters "b". Making
  // room for the six bytes of ".qxnew" leaves 249, which would split the "é", so the stem has to
  // go back to 248.
  const std::string name = std::string(as, 'a') + "\xC3\xA9" + "bbbbb";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(limit));
  test::write_file(name, "an input\n");
  std::vector<std::string> made;
  for (int k = 1; k <= 100; ++k) {
    SCOPED_TRACE(k);
    int32_t unit = 0;
    Status st;
    QXUNIT("new", unit, st);
    std::string staging;
    StagingRefusal why;
    const bool ok = make_staging_file(unit, name, staging, why, st);
    ASSERT_TRUE(st.blank()) << st;
    // The hundredth attempt finds all 99 names taken. It returns false with a blank status and
    // gives its reason in the refusal record.
    if (k == 100) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(why.omess, OSEQ::kStagingNamesTaken);
      EXPECT_EQ(why.first, made.front());
      EXPECT_EQ(why.last, made.back());
      break;
    }
    ASSERT_TRUE(ok);
    // The first name carries no number; the next ones are ".qxnew2", ".qxnew3" and so on up to
    // ".qxnew99".
    const std::string suffix = ".qxnew" + (k > 1 ? std::to_string(k) : std::string());
    EXPECT_LE(staging.size(), static_cast<std::size_t>(limit));
    ASSERT_TRUE(staging.ends_with(suffix)) << staging;
    // The stem is the name's start, and holds no part of "é".
    const std::string stem = staging.substr(0, staging.size() - suffix.size());
    EXPECT_EQ(stem, std::string(stem.size(), 'a'));
    // The stem may not be cut more than needed. At 255 the first name has 248 + 6 = 254 bytes, one
    // short because of the "é", and from ".qxnew10" on it is 247 + 8 = 255.
    EXPECT_GE(stem.size() + suffix.size(), static_cast<std::size_t>(limit) - 2);
    ASSERT_EQ(io::close(unit), 0);
    // Each file gets its own number as contents, so the loop at the end would notice if a later
    // attempt had overwritten it.
    test::write_file(staging, std::to_string(k));
    made.push_back(staging);
    QXUNIT("end", unit, st);
  }
  EXPECT_EQ(made.size(), 99u);
  EXPECT_EQ(read_file(name), "an input\n");
  for (std::size_t k = 0; k < made.size(); ++k) EXPECT_EQ(read_file(made[k]), std::to_string(k + 1));
}

TEST_F(BasicOptionsTest, VersionTwoPolicyIsAskedAndReported) {
  Selection s;
  // An empty answer takes the default, Y.
  type_line("");
  Status st = apply('+', "sh2", s);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(s.outcome), "Set WriteHAV2Char=y");
  const std::vector<std::string> question = {"", "  Enter N if never write V2 arrays,",
                                             "  enter A if always write V2 arrays, or",
                                             "  enter Y (the default) if write V2 arrays if needed."};
  const std::vector<std::string> lines = trimmed(terminal_lines());
  ASSERT_GE(lines.size(), question.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), question);
  // "rh2" asks nothing; it puts the policy now in force into the outcome.
  st = apply('+', "rh2", s);
  EXPECT_EQ(sig(s.outcome), "Only writing V2 header arrays if needed");
  type_line("A");
  st = apply('+', "sh2", s);
  // The answer is kept in lower case although it was typed as "A".
  EXPECT_EQ(qxbas1().write_ha_v2, 'a');
  apply('+', "rh2", s);
  EXPECT_EQ(sig(s.outcome), "Always writing V2 header arrays");
}

TEST_F(BasicOptionsTest, TheLogCannotBeTurnedOffWhenTheCommandLineChoseIt) {
  qxbas1().lon_given = true;
  Selection s;
  s.log = true;
  const Status st = apply('-', "log", s);
  EXPECT_TRUE(st.blank());
  // The refusal is only an outcome: the status stays blank and the log stays selected.
  EXPECT_EQ(sig(s.outcome), "Cannot turn off since -LOG or -LON was on command line");
  EXPECT_TRUE(s.log);
}

TEST_F(BasicOptionsTest, ALogChosenLaterGetsAHeadingAndOnlyOneLogAtATime) {
  Selection s;
  // With the temporary LOG out of the way, the chosen file has to be given a heading of its own.
  s.temporary_log = false;
  type_line("later.log");
  Status st = apply('+', "log", s);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(s.outcome), "Sending output to a log file (and the terminal)");
  // No name is queued for this call, as the refusal comes before any question. Outside batch it
  // does not fail the status.
  st = apply('+', "log", s);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(has_line(terminal_lines(), "  There is already a log file in use."));
  // Deselecting it deletes it.
  st = apply('-', "log", s);
  EXPECT_TRUE(st.blank()) << st;
  EXPECT_FALSE(fs::exists("later.log"));
  char state = ' ';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  EXPECT_EQ(state, 'n');

  // The heading of a LOG chosen after the temporary one was resolved.
  type_line("second.log");
  st = apply('+', "log", s);
  ASSERT_TRUE(st.blank()) << st;
  io::close_all();
  const std::string log = read_file("second.log");
  // Position 0 means that nothing may be written to the log ahead of its heading.
  EXPECT_EQ(log.find(" \n This QUORLAX log file was created at 14:05:09 on 05-MAR-2026 by the program\n"
                     "  <morvick 15-OCT-2013 (a KOVRA-generated program)>\n"),
            0u)
      << log;
}

TEST_F(BasicOptionsTest, FilesToDeleteAreRegisteredOnce) {
  test::write_file("old.dat", "x\n");
  Selection s;
  type_line("old.dat");
  Status st = apply('+', "dre", s);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(sig(s.outcome), "Deleting specified file if run with errors");
  EXPECT_TRUE(has_line(terminal_lines(), "  FILE TO DELETE IF RUN WITH ERRORS"));
  bool registered = false;
  int32_t unit = 0;
  std::string name(512, ' ');
  // The question is put for the file to be deleted after errors; the name comes back padded with
  // blanks to the width of 512.
  QXDFRO("?e", registered, unit, name, st);
  EXPECT_TRUE(registered);
  EXPECT_EQ(sig(name), "old.dat");
  // A second choice is turned down without asking for a name, and the first file stays registered.
  st = apply('+', "dre", s);
  EXPECT_EQ(sig(s.outcome), "DRE already chosen");
  // The list for runs that end well is separate, so the same file can stand on both.
  type_line("old.dat");
  st = apply('+', "dro", s);
  EXPECT_EQ(sig(s.outcome), "Deleting specified file if run ok");
  EXPECT_TRUE(has_line(terminal_lines(), "  FILE TO DELETE IF RUN OK"));
}

TEST_F(BasicOptionsTest, TheMenu) {
  Status st;
  // The two parts together make up the whole menu. The arrows follow the arguments: batch on gives
  // BAT, mode 'u' gives STI and log on gives LOG, while BPR and SIF stay unmarked.
  QXDBOP("QUORLAX", "top", true, false, 'u', false, true, st);
  QXDBOP("QUORLAX", "bot", true, false, 'u', false, true, st);
  ASSERT_TRUE(st.blank()) << st;
  const std::vector<std::string> expected = {
      "",
      "",
      "  " + std::string(60, '+'),
      "",
      "",
      "                    QUORLAX OPTIONS",
      "               ( --> indicates those in effect )",
      "",
      "   --> BAT Run in batch          --> STI Take inputs from a Stored-input file",
      "       BPR Brief prompts             SIF Store inputs on a file",
      "   --> LOG Output to log file        ASI Add to incomplete Stored-input file",
      "",
      "  Select an option   :  <opt>      Deselect an option      : -<opt>",
      "  Help for an option : ?<opt>      Help on all options     : ??",
      "  Redisplay options  : /           Finish option selection : Carriage return",
      ""};
  EXPECT_EQ(trimmed(terminal_lines()), expected);
  QXDBOP("QUORLAX", "mid", false, false, 'n', false, false, st);
  EXPECT_TRUE(st == "E-Unexpected PART");
  EXPECT_EQ(qxbas1().internal_error, 1);
}

TEST_F(BasicOptionsTest, InteractiveSelectionLowerCasesAndTakesThreeLetters) {
  temporary_log();
  // "BAT" and "-bat" work as on and off. "+bat" is cut to "+ba" and is invalid, as are "xyz" and
  // "-dro". "/" only shows the menu again, "batch" is cut to "bat", and the empty line ends the
  // selection.
  for (const char* line : {"BAT", "-bat", "+bat", "xyz", "/", "-dro", "batch", ""})
    type_line(line);
  Status st;
  QXCBOP(kIdentity, false, false, st);
  ASSERT_TRUE(st.blank()) << st;
  const std::vector<std::string> lines = trimmed(terminal_lines());
  // Collecting only the outcome lines, in order, leaves prompts and menus out of the comparison.
  // The indent is stripped because it can be one blank or two.
  std::vector<std::string> outcomes;
  for (const std::string& l : lines)
    if (l == " Running in batch" || l == " Not running in batch" || l == "  Invalid option" ||
        l == " Invalid option")
      outcomes.push_back(l.substr(l.find_first_not_of(' ')));
  const std::vector<std::string> expected = {"Running in batch", "Not running in batch",
                                             "Invalid option",   "Invalid option",
                                             "Invalid option",   "Running in batch"};
  EXPECT_EQ(outcomes, expected);
  int menus = 0;
  for (const std::string& l : lines) menus += l == "                    QUORLAX OPTIONS";
  EXPECT_EQ(menus, 2) << "shown first and after /";
  EXPECT_TRUE(has_line(lines, " Your selection >"));
  // Settled: batch turns recovery off; the temporary LOG is gone.
  bool recovery = true;
  QXREC(recovery, st);
  EXPECT_FALSE(recovery);
  EXPECT_FALSE(fs::exists("qxxx1.log"));
}

TEST_F(BasicOptionsTest, HelpFromTheSelection) {
  temporary_log();
  type_line("?xyz");
  // Asking for help on an unknown code is no error; the selection goes on until this empty line.
  type_line("");
  Status st;
  QXCBOP(kIdentity, false, false, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_TRUE(has_line(terminal_lines(),
                       "  Either 'xyz' is not an option or no help is available yet."));
}

TEST_F(BasicOptionsTest, CommandLineLogAndStoredInputWithoutAMenu) {
  temporary_log();
  // The Stored-input file holds just an empty line, which finishes the selection as soon as input
  // switches to it.
  test::write_file("a.sti", "\n");
  QXBAS1& b = qxbas1();
  b.sti_given = true;
  fassign(b.sti_name, "a.sti");
  b.log_given = true;
  fassign(b.log_name, "run.log");
  Status st;
  QXCBOP(kIdentity, true, true, st);
  ASSERT_TRUE(st.blank()) << st;
  const std::vector<std::string> lines = trimmed(terminal_lines());
  const std::vector<std::string> in_order = {
      "  (Processing command line options.)", "  (Opening log file 'run.log')",
      " Sending output to a log file (and the terminal)",
      "  (Opening Stored-input file 'a.sti')", " Taking inputs from a Stored-input file"};
  // The search for each line starts where the previous one was found and does not go back, so a
  // line that comes too early counts as missing.
  std::size_t at = 0;
  for (const std::string& want : in_order) {
    while (at < lines.size() && lines[at] != want) ++at;
    ASSERT_LT(at, lines.size()) << want << " missing or out of order";
  }
  EXPECT_EQ(terminal_text().find("QUORLAX OPTIONS"), std::string::npos);
  char state = ' ';
  int32_t unit = 0;
  QXLOG(state, unit, st);
  EXPECT_EQ(state, 'b');
  char mode = ' ';
  QXSTI(mode, unit, st);
  EXPECT_EQ(mode, 'u');
  bool recovery = true;
  QXREC(recovery, st);
  // No "bat" was given; taking inputs from a Stored-input file is enough to turn recovery off.
  EXPECT_FALSE(recovery) << "batch";
  EXPECT_FALSE(fs::exists("qxxx1.log")) << "moved into run.log";
  io::close_all();
  const std::string log = read_file("run.log");
  // The first and the last match being at the same place shows that moving the temporary LOG into
  // run.log does not repeat the heading.
  EXPECT_EQ(log.find(" This QUORLAX log file was created"), log.rfind(" This QUORLAX log file"));
  EXPECT_NE(log.find("Taking inputs from a Stored-input file"), std::string::npos);
}

TEST_F(BasicOptionsTest, ASelectionDrivenFromAStoredInputFile) {
  temporary_log();
  // Once "sti" has been answered, codes and file names alike come from here. Text after "!" is a
  // comment, so the first line is simply "bpr", and the empty line ends the selection.
  test::write_file("answers.sti",
                   "bpr          ! brief\n"
                   "rpt\n"
                   "report.txt\n"
                   "sif\n"
                   "stored.sti\n"
                   "\n");
  type_line("sti");
  type_line("answers.sti");
  Status st;
  QXCBOP(kIdentity, false, false, st);
  ASSERT_TRUE(st.blank()) << st;
  for (const std::string outcome :
       {"Taking inputs from a Stored-input file", "Brief prompts", "Writing a report file",
        "Storing inputs on a file"})
    EXPECT_TRUE(has_line(terminal_lines(), " " + outcome)) << outcome;
  EXPECT_TRUE(has_line(terminal_lines(), "  STORED-INPUT FILE TO USE"));
  Status s2;
  bool full = true;
  QXFPRT(full, s2);
  EXPECT_FALSE(full) << "brief prompts settled";
  io::close_all();
  const std::string report = read_file("report.txt");
  // The Stored-input file is reported with its full path although only its bare name was typed.
  const std::string expected =
      "[Result]\n"
      "QXVer Large = 110001\n"
      "PRVer Integer = 41000\n"
      "Compiler code = " +
      std::string(build_compiler_code()) +
      "\n"
      "Release = 11.0-001   November 2011>\n"
      "STI file = " +
      (temp_dir() / "answers.sti").string() + "\n";
  EXPECT_EQ(report, expected);
  const std::string stored = read_file("stored.sti");
  EXPECT_EQ(stored.substr(0, stored.find('\n')),
            R"(bat  !  This runs the program in "batch" mode)");
}

TEST_F(BasicOptionsTest, AnInvalidCodeFromAStoredInputFileStopsTheSelection) {
  temporary_log();
  // Typed at the terminal, this code would only bring a message and another prompt. From a file it
  // ends the selection before the empty line is reached.
  test::write_file("answers.sti", "xyz\n\n");
  type_line("sti");
  type_line("answers.sti");
  Status st;
  QXCBOP(kIdentity, false, false, st);
  EXPECT_TRUE(st == "E-Unexpected input in non-recovery mode") << st;
  EXPECT_TRUE(has_line(terminal_lines(), "  Invalid option"));
}

TEST_F(BasicOptionsTest, DebugOptions) {
  std::array<int32_t, 400> flags{};
  // The 7 is neither of the values expected below, so a flag that was not cleared shows up.
  flags.fill(7);
  Status st;
  // 501 options do not fit the 400 flags, so the call is refused, but only after the flags have
  // been cleared.
  QXDBSL(501, flags, st);
  EXPECT_TRUE(st == "E-Must increase DDNO");
  EXPECT_EQ(flags[399], 0) << "cleared first";

  flags.fill(7);
  st.clear();
  // The first answer says how many numbers follow. Option n sets flags[n - 1]: 1 sets the first
  // flag, 400 the last, and 401 is out of range.
  type_line("3");
  type_line("1 400 401");
  QXSREC(true);
  QXDBSL(400, flags, st);
  ASSERT_TRUE(st.blank()) << st;
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[399], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_TRUE(has_line(terminal_lines(), "  DEBUG option number 401 is invalid and has been ignored."));

  // In batch mode the same number is fatal.
  type_line("1");
  // Options are numbered from 1, so 0 is out of range at the lower end.
  type_line("0");
  QXSREC(false);
  QXDBSL(400, flags, st);
  EXPECT_TRUE(st == "E-Unexpected input in non-recovery mode") << st;
}

}  // namespace
}  // namespace morvick
