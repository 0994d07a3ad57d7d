// The run-control string, the run integers and the basic facts.
#include "runenv/run_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "runenv/fixed_text.h"
#include "runenv/run_records.h"
#include "tests/runenv/terminal_lines.h"
#include "tests/support/morvick_test.h"

namespace morvick {
namespace {

using test::nonblank;

// A position and a run integer are named: a bare number names neither.
static_assert(!std::is_invocable_v<decltype(&qxrcon), int>);
static_assert(!std::is_invocable_v<decltype(&qxruni), int>);

// Each test starts from the state the fill leaves, '?' in the positions and -1 in the run
// integers, with only the output state changed. A getter called before its setter therefore meets
// a letter it does not accept.
class RunControl : public test::MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    // The fill writes the whole string, so it has to come before the output state is set; the
    // other way round the 'n' would be lost.
    fill_run_control_at_start();
    qxrcon(run_control::output_state) = 'n';  // messages to the terminal
  }
};

// A yes/no position: its setter and a getter answering the flag.
struct FlagPosition {
  const char* name;
  RunControlPosition pos;
  char yes;
  char no;
  void (*set)(bool);
  // A std::function and not a plain pointer like set, because the getters that also return a unit
  // are wrapped in lambdas carrying a variable of their own. The setter lambdas capture nothing
  // and so still convert to a pointer.
  std::function<void(bool&, Status&)> get;
};

std::vector<FlagPosition> flag_positions() {
  // Captured by value, so each of the two lambdas owns a copy that outlives this function. They
  // are mutable because the getter writes the unit into that copy; the tests using this table do
  // not look at it.
  int32_t unit = 0;
  return {
      {"QXREC", run_control::recovery, 'r', 'n', QXSREC, QXREC},
      {"QXFPRT", run_control::full_prompts, 'f', 'b', QXSFPR, QXFPRT},
      {"QXCMDF", run_control::command_file, 'y', 'n', QXSCMF, QXCMDF},
      {"QXSIL", run_control::silent, 's', 'n', QXSSIL, QXSIL},
      {"QXTLF", run_control::test_record_layout, 'y', 'n', QXSTLF, QXTLF},
      {"QXEFO", run_control::echo_file_names, 'y', 'n', QXSEFO, QXEFO},
      {"QXECI", run_control::echo_creation_info, 'y', 'n', QXSECI, QXECI},
      {"QXSIF", run_control::store_inputs, 'y', 'n', [](bool f) { QXSSIF(f, 61); },
       [unit](bool& f, Status& st) mutable { QXSIF(f, unit, st); }},
      {"QXRPT", run_control::report_file, 'y', 'n', [](bool f) { QXSRPT(f, 62); },
       [unit](bool& f, Status& st) mutable { QXRPT(f, unit, st); }},
  };
}

TEST_F(RunControl, StartUpFill) {
  // Every position '?' but the output state, which SetUp sets.
  std::string others = qxrun().QXRCON;
  others[run_control::output_state.offset()] = '?';
  EXPECT_EQ(others, std::string(128, '?'));
  const auto& integers = ctx().part<QXRUNI>().value;
  // The array counts from 0 and the run integers from 1, hence the i + 1 in the message.
  for (std::size_t i = 0; i < integers.size(); ++i)
    EXPECT_EQ(integers[i], -1) << "run integer " << i + 1;
  EXPECT_EQ(qxrun().QXRCON.size(), 128u);
}

// Setting true and then false makes each getter change the flag: it is false before the first call
// and true before the second, so a getter that wrote nothing would fail one of the checks. The
// status is tested once, after both calls.
TEST_F(RunControl, FlagSettersAndGetters) {
  for (const FlagPosition& p : flag_positions()) {
    Status st;
    bool flag = false;
    p.set(true);
    EXPECT_EQ(qxrcon(p.pos), p.yes) << p.name;
    p.get(flag, st);
    EXPECT_TRUE(flag) << p.name;
    p.set(false);
    EXPECT_EQ(qxrcon(p.pos), p.no) << p.name;
    p.get(flag, st);
    EXPECT_FALSE(flag) << p.name;
    EXPECT_TRUE(st.blank()) << p.name;
  }
  // Positions without getters, and the stopping flag.
  QXSSCC(true);
  EXPECT_EQ(qxrcon(run_control::unread3), 'c');
  QXSSCC(false);
  EXPECT_EQ(qxrcon(run_control::unread3), 'n');
  QXSWER(true);
  EXPECT_EQ(qxrcon(run_control::write_error_reported), 'y');
  EXPECT_FALSE(QXISTP());  // '?' is not 'y': no checking
  QXSSTP(true);
  EXPECT_TRUE(QXISTP());
  QXSSTP(false);
  EXPECT_EQ(qxrcon(run_control::stopping), 'n');
  EXPECT_FALSE(QXISTP());
}

// A setter given "no" stores its letter but not the unit passed with it, so the run integer keeps
// the unit of the last "yes". The numbers passed with "no" (99, 64 and 66) must not turn up
// afterwards.
TEST_F(RunControl, UnitsTravelWithTheirPositions) {
  Status st;
  bool flag = false;
  int32_t unit = 0;
  QXSSIF(true, 61);
  QXSIF(flag, unit, st);
  EXPECT_TRUE(flag);
  EXPECT_EQ(unit, 61);
  QXSSIF(false, 99);  // the unit entry is left as it was
  EXPECT_EQ(qxruni(run_integer::store_inputs_unit), 61);
  QXSRPT(true, 62);
  QXRPT(flag, unit, st);
  EXPECT_EQ(unit, 62);
  EXPECT_EQ(qxruni(run_integer::report_unit), 62);

  char letter = ' ';
  QXSSTI('a', 63, st);
  QXSTI(letter, unit, st);
  EXPECT_EQ(letter, 'a');
  EXPECT_EQ(unit, 63);
  QXSSTI('n', 64, st);
  // Clears the 63 left by the previous call. The run integer still holds 63, so a result of 0
  // shows that the getter does not hand out the old unit when the letter is 'n'.
  unit = 0;
  QXSTI(letter, unit, st);
  EXPECT_EQ(letter, 'n');
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(qxruni(run_integer::stored_input_unit), 63);

  QXSLOG(true, 65, 'b', st);
  QXLOG(letter, unit, st);
  EXPECT_EQ(letter, 'b');
  EXPECT_EQ(unit, 65);
  // Without a LOG both the unit and the letter are ignored: the state becomes 'n' although 'l' is
  // passed, and the unit stays 65.
  QXSLOG(false, 66, 'l', st);
  QXLOG(letter, unit, st);
  EXPECT_EQ(letter, 'n');
  EXPECT_EQ(qxruni(run_integer::log_unit), 65);
  EXPECT_TRUE(st.blank());

  bool convert = false;
  bool report = false;
  const struct {
    bool convert;
    bool report;
    char letter;
  } layouts[] = {{true, true, 'Y'}, {true, false, 'y'}, {false, true, 'n'}, {false, false, 'n'}};
  // One letter carries two flags: 'Y' is convert and report, 'y' is convert alone, 'n' is neither.
  // Report without convert cannot be held, so false and true go in and false and false come back.
  for (const auto& c : layouts) {
    QXSCLF(c.convert, c.report);
    EXPECT_EQ(qxrcon(run_control::convert_record_layout), c.letter);
    QXCLF(convert, report, st);
    EXPECT_EQ(convert, c.convert);
    EXPECT_EQ(report, c.convert && c.report);
  }
}

// Puts a letter no getter accepts into each position and checks the status text, the
// internal-error mark and what is left in the position. The getters differ in the last two, so the
// table states both for each: QXREC resets without marking an internal error, QXCMDF marks one
// without resetting.
TEST_F(RunControl, IllegalLettersAreReported) {
  struct Case {
    const char* name;
    RunControlPosition pos;
    std::function<void(Status&)> get;
    const char* status;
    // True where the getter replaces the bad letter with 'n', so that the problem is reported
    // once; where false the letter stays and every later call fails again.
    bool resets;
    // True where the getter also sets internal_error to 1, which makes the program's exit code 4
    // at the stop.
    bool internal;
  };
  const Case cases[] = {
      {"QXREC", run_control::recovery, [](Status& st) { bool f; QXREC(f, st); },
       "E-UNEXPECTED VALUE OF QXRCON(1:1)", true, false},
      {"QXFPRT", run_control::full_prompts, [](Status& st) { bool f; QXFPRT(f, st); },
       "E-UNEXPECTED VALUE OF QXRCON(5:5)", false, false},
      {"QXCMDF", run_control::command_file, [](Status& st) { bool f; QXCMDF(f, st); },
       "E-UNEXPECTED VALUE OF QXRCON(7:7)", false, true},
      {"QXSIL", run_control::silent, [](Status& st) { bool f; QXSIL(f, st); },
       "E-Unexpected Report info in QXRCON(8:8)", true, true},
      {"QXSTI", run_control::stored_input, [](Status& st) { char c; int32_t u; QXSTI(c, u, st); },
       "E-Unexpected STI info in QXRCON(9:9)", true, true},
      {"QXTLF", run_control::test_record_layout, [](Status& st) { bool f; QXTLF(f, st); },
       "E-Unexpected Report info in QXRCON(10:10)", true, true},
      {"QXSIF", run_control::store_inputs, [](Status& st) { bool f; int32_t u; QXSIF(f, u, st); },
       "E-Unexpected SIF info in QXRCON(11:11)", true, true},
      {"QXCLF", run_control::convert_record_layout, [](Status& st) { bool c, r; QXCLF(c, r, st); },
       "E-Unexpected Report info in QXRCON(12:12)", true, true},
      {"QXEHA", run_control::echo_headers, [](Status& st) { std::string w(5, ' '); QXEHA(w, st); },
       "E-UNEXPECTED VALUE OF QXRCON(13:13)", false, true},
      {"QXEFO", run_control::echo_file_names, [](Status& st) { bool f; QXEFO(f, st); },
       "E-UNEXPECTED VALUE OF QXRCON(15:15)", false, true},
      {"QXECI", run_control::echo_creation_info, [](Status& st) { bool f; QXECI(f, st); },
       "E-UNEXPECTED VALUE OF QXRCON(17:17)", false, true},
      {"QXLOG", run_control::output_state, [](Status& st) { char c; int32_t u; QXLOG(c, u, st); },
       "E-Unexpected LOG info in QXRCON(19:19)", true, true},
      {"QXRPT", run_control::report_file, [](Status& st) { bool f; int32_t u; QXRPT(f, u, st); },
       "E-Unexpected Report info in QXRCON(23:23)", true, true},
  };
  for (const Case& c : cases) {
    // The mark stays set once a getter raises it, so it is cleared here or one case would decide
    // the next one's result.
    qxbas1().internal_error = 0;
    clear_terminal();
    qxrcon(c.pos) = '?';
    Status st;
    c.get(st);
    EXPECT_TRUE(st == c.status) << c.name << " gave " << st;
    EXPECT_EQ(qxbas1().internal_error, c.internal ? 1 : 0) << c.name;
    const std::vector<std::string> lines = nonblank(terminal_lines());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[lines.size() - 2], "   (ERROR RETURN FROM ROUTINE: " + std::string(c.name) + ")");
    EXPECT_EQ(qxrcon(c.pos), c.resets ? 'n' : '?') << c.name;
    // A second call: the resetting getters now answer 'n' quietly.
    st.clear();
    c.get(st);
    EXPECT_EQ(st.blank(), c.resets) << c.name;
    // With an error already in the status, a resetting getter keeps it.
    if (c.resets) {
      qxrcon(c.pos) = 'x';
      st.set("E-First problem");
      // Zero again after the calls above, so the check below shows that a getter entered with an
      // error raises no new mark, even one that does so with a blank status. It still resets the
      // letter.
      qxbas1().internal_error = 0;
      c.get(st);
      EXPECT_TRUE(st == "E-First problem") << c.name;
      EXPECT_EQ(qxbas1().internal_error, 0) << c.name;
      EXPECT_EQ(qxrcon(c.pos), 'n') << c.name;
    }
    // The QXLOG case overwrites the output state itself. Setting it again keeps the messages of a
    // following case on the terminal, whatever that getter left there.
    qxrcon(run_control::output_state) = 'n';
  }
}

// QXSSTI stores the letter before it rejects it, so the bad 'x' is in the string when QXSTI is
// called. That getter then reports it a second time, under its own status, and resets the position
// to 'n'.
TEST_F(RunControl, StoredInputSetterStoresThenFails) {
  Status st;
  QXSSTI('x', 70, st);
  EXPECT_TRUE(st == "E-Unexpected ISSTI");
  EXPECT_EQ(qxbas1().internal_error, 1);
  EXPECT_EQ(qxrcon(run_control::stored_input), 'x');
  // Needed because QXSTI keeps an error already in the status, which would hide its own message.
  st.clear();
  char letter = ' ';
  int32_t unit = 0;
  QXSTI(letter, unit, st);
  EXPECT_EQ(letter, 'n');
  EXPECT_EQ(qxrcon(run_control::stored_input), 'n');
  EXPECT_TRUE(st == "E-Unexpected STI info in QXRCON(9:9)");
}

// Unlike QXSSTI, this setter does not store a letter it rejects: the output state is still the 'n'
// from SetUp. The unit is stored all the same.
TEST_F(RunControl, LogSetterKeepsTheUnitOfABadLetter) {
  Status st;
  QXSLOG(true, 71, 'x', st);
  EXPECT_TRUE(st == "E-Unexpected OUTCH");
  EXPECT_EQ(qxruni(run_integer::log_unit), 71);
  EXPECT_EQ(qxrcon(run_control::output_state), 'n');
}

TEST_F(RunControl, EchoOfHeadersComparesWordsExactly) {
  const struct {
    const char* word;
    char letter;
    const char* status;
  } cases[] = {
      {"on", 'y', ""},
      {"off", 'n', ""},
      {"local", 'l', ""},
      {"on   ", 'y', ""},
      {"ON", '?', "E-Unexpected EHA"},
      {"onn", '?', "E-Unexpected EHA"},
      {"local ", '?', "E-LEN(EHA) problem"},
  };
  for (const auto& c : cases) {
    // Back to '?' so that a rejected word can be seen to leave the position untouched, and not
    // just to leave the letter of the case before.
    qxrcon(run_control::echo_headers) = '?';
    Status st;
    // Trailing blanks are accepted up to five characters, the length of "local": "on   " passes,
    // while "local " has six and fails on its length before its content matters. Capitals are not
    // folded.
    QXSEHA(c.word, st);
    EXPECT_TRUE(st == c.status) << c.word << " gave " << st;
    EXPECT_EQ(qxrcon(run_control::echo_headers), c.letter) << c.word;
    if (c.letter != '?') {
      std::string word(5, 'z');
      QXEHA(word, st);
      EXPECT_TRUE(fequal(word, c.word)) << c.word;
    }
  }
  Status st;
  // One character fewer than "local" needs; the getter refuses the text by its length, whatever
  // the word to be returned.
  std::string short_word(4, ' ');
  QXEHA(short_word, st);
  EXPECT_TRUE(st == "E-LLEHA problem");
}

// The first letter of the action says whether to store ('s') or ask ('?'), the second which
// registration is meant: 'o' for a run that ends well, 'e' for one that ends in error. The same
// arguments carry values in when storing and out when asking.
TEST_F(RunControl, DeletionRegistry) {
  Status st;
  bool flag = false;
  int32_t unit = 0;
  std::string name(512, 'z');
  // Start-up clears both registrations.
  QXDFRO("so", flag, unit, name, st);
  QXDFRO("se", flag, unit, name, st);
  // Set to true so that the false below must come from the inquiry. An empty registration answers
  // with unit -1000 and a cleared name.
  flag = true;
  QXDFRO("?o", flag, unit, name, st);
  EXPECT_FALSE(flag);
  EXPECT_EQ(unit, -1000);
  EXPECT_EQ(KRSLL(name), 1);
  EXPECT_EQ(name.size(), 512u);

  bool yes = true;
  int32_t u = 55;
  std::string file = fixed("/tmp/out.har", 512);
  QXDFRO("se", yes, u, file, st);
  EXPECT_EQ(qxrcon(run_control::delete_on_error), 'y');
  // Registering a file for the error case must leave the other registration empty.
  QXDFRO("?o", flag, unit, name, st);
  EXPECT_FALSE(flag);
  QXDFRO("?e", flag, unit, name, st);
  EXPECT_TRUE(flag);
  EXPECT_EQ(unit, 55);
  EXPECT_EQ(sig(name), "/tmp/out.har");
  // A shorter text receives what fits.
  std::string shorter(8, ' ');
  QXDFRO("?e", flag, unit, shorter, st);
  EXPECT_EQ(shorter, "/tmp/out");
  // Only the first two characters of the action count.
  QXDFRO("?exyz", flag, unit, name, st);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(st.blank());

  QXDFRO("xx", flag, unit, name, st);
  EXPECT_TRUE(st == "E-Unexpected ACTION xx");
  EXPECT_EQ(qxbas1().internal_error, 1);
  st.set("E-Earlier");
  QXDFRO("zz", flag, unit, name, st);
  EXPECT_TRUE(st == "E-Earlier");
}

// The name is put in capitals and made exactly eight characters, padded with blanks or cut:
// "kvprog" gives "KVPROG  " and "averylongname" gives "AVERYLON".
TEST_F(RunControl, ProgramNameKindAndVersion) {
  Status st;
  QXSPRN("kvprog", st);
  EXPECT_EQ(QXPRN(), "KVPROG  ");
  QXSPRN("averylongname", st);
  EXPECT_EQ(QXPRN(), "AVERYLON");
  // The position after the name's eight.
  const RunControlField name = run_control::program_name;
  EXPECT_EQ(qxrun().QXRCON[name.first.offset() + name.length], '?');
  QXSAPN(" ");
  EXPECT_EQ(QXAPN(), ' ');
  QXSAPN("zantex");
  EXPECT_EQ(QXAPN(), 'z');
  // The run integer still holds the -1 of the fill, yet the getter answers 1 as long as no version
  // has been set. A version of 0 that was set comes back as 0.
  EXPECT_EQ(QXPVI(), 1);
  QXSPVI(41000);
  EXPECT_EQ(QXPVI(), 41000);
  QXSPVI(0);
  EXPECT_EQ(QXPVI(), 0);
  EXPECT_TRUE(st.blank());
}

TEST_F(RunControl, CompilerCode) {
  Status st;
  QXSCMP(st);
  ASSERT_TRUE(st.blank());
  std::string code(8, 'z');
  QXCCMP(code, st);
  EXPECT_EQ(code, "MORVIK  ");
  EXPECT_EQ(build_compiler_code(), "MORVIK");
  EXPECT_EQ(compiler_code_group(sig(code)), BuildGroup::fixed_marker);
  EXPECT_EQ(compiler_code_group("VARMRK"), BuildGroup::variable_marker);
  EXPECT_EQ(compiler_code_group("UNIXB1"), BuildGroup::other);
  EXPECT_EQ(compiler_code_group("??????"), BuildGroup::other);

  std::string five(5, ' ');
  QXCCMP(five, st);
  EXPECT_TRUE(st == "E-CMPILE not long enough");
  st.clear();
  // Writes the field directly, past QXSCMP, to give the getter a code it does not know.
  set_run_control_text(run_control::compiler_code, "zq");
  QXCCMP(code, st);
  EXPECT_TRUE(st == "E-Unknown compiler:zq");
  EXPECT_EQ(qxbas1().internal_error, 1);

  std::string version(10, 'x');
  QXCCVER(version);
  EXPECT_EQ(version, std::string(10, ' '));
}

TEST_F(RunControl, FileLogicals) {
  // 256 has a low byte of zero, so it would come out as 0 if only one byte of the flag were looked
  // at.
  for (int32_t v : {0, 1, -1, 2, 256}) {
    int32_t flag = v;
    QXCLOG(flag);
    EXPECT_EQ(flag, v != 0 ? 1 : 0);
  }
}

// Keys may have trailing blanks ("tab    ") but must match in case ("TAB" is refused). The value
// starts at -5, which is no fact in the table, so an unwritten result shows up.
TEST_F(RunControl, NumericFacts) {
  const struct {
    const char* key;
    int32_t value;
  } cases[] = {
      {"ff", 12},           {"mmrli", 8000},        {"mmrlr", 8000},
      {"mmrlch", 30000},    {"mmrdr", 200},         {"tab", 9},
      {"page width", 132},  {"page length", 58},    {"chprl", 4},
      {"chpi", 4},          {"machf", 6},           {"mxrecl", 32000},
      {"max read length", 512}, {"case-sensitive file names", 1},
      {"ctrlz", 26},        {"dirsep", 47},         {"tab    ", 9},
  };
  for (const auto& c : cases) {
    Status st;
    int32_t value = -5;
    QXBNF1(c.key, value, st);
    EXPECT_EQ(value, c.value) << c.key;
    EXPECT_TRUE(st.blank()) << c.key;
  }
  Status st;
  int32_t value = -5;
  QXBNF1("TAB", value, st);
  EXPECT_TRUE(st == "E-Unexpected key");
  EXPECT_EQ(value, -5);
  EXPECT_EQ(qxbas1().internal_error, 1);
}

// The text keeps its 20 characters and the length says how many of them count. The smallest
// integer given is -2147483647, the negative of the largest, and not the -2147483648 that 32 bits
// can hold.
TEST_F(RunControl, CharacterFacts) {
  const struct {
    const char* key;
    std::string text;
  } cases[] = {{"npch", "\x01"},           {"max real", "3.39E38"},
               {"min real", "-3.39E38"},   {"max int", "2147483647"},
               {"min int", "-2147483647"}, {"min int   ", "-2147483647"}};
  for (const auto& c : cases) {
    Status st;
    std::string text(20, 'z');
    int32_t length = 0;
    QXBNFC(c.key, text, length, st);
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.text) << c.key;
    EXPECT_EQ(text.size(), 20u);
    EXPECT_TRUE(st.blank()) << c.key;
  }
  Status st;
  std::string text(20, ' ');
  int32_t length = 0;
  QXBNFC("max long", text, length, st);
  EXPECT_TRUE(st == "E-Unexpected key");
  EXPECT_EQ(nonblank(terminal_lines())[0], "  Unexpected KEY 'max long'.");
  // An unknown key is no internal error here, whereas QXBNF1 marks one for the same status.
  EXPECT_EQ(qxbas1().internal_error, 0);
}

TEST_F(RunControl, OperatingSystem) {
  EXPECT_EQ(QXWOPSYS(), "unix   ");
  Status st;
  QXEOPSYS(st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(nonblank(terminal_lines()), std::vector<std::string>{"  Operating system is Unix"});
  const struct {
    int32_t platform, major, minor;
    const char* name;
  } cases[] = {
      {2, 3, 51, "Windows NT 3.51"}, {2, 4, 0, "Windows NT 4.0"},
      {2, 5, 0, "Windows 2000"},     {2, 5, 1, "Windows XP"},
      {2, 5, 2, "Windows Server 2003"}, {2, 6, 0, "Windows Vista"},
      {2, 6, 1, "Windows 7"},        {2, 6, 2, "a successor to Windows 7"},
      {2, 10, 0, ""},                {1, 4, 0, "Windows 95"},
      {1, 4, 10, "Windows 98"},      {1, 4, 90, "Windows Me"},
      {1, 4, 1, ""},                 {0, 6, 1, ""},
  };
  // The function takes the numbers as arguments, so the Windows names can be tested on Unix. The
  // platform decides between equal versions: 4.0 is "Windows NT 4.0" on platform 2 and "Windows
  // 95" on platform 1. Unknown combinations give an empty name.
  for (const auto& c : cases)
    EXPECT_EQ(windows_version_name(c.platform, c.major, c.minor), c.name)
        << c.platform << ":" << c.major << ":" << c.minor;
}

TEST_F(RunControl, InstallationFolder) {
  Status st;
  // A text of 511 characters is refused and one of 600, further down, is accepted; the check is on
  // the room offered, not on the length of the folder's name.
  std::string folder(511, ' ');
  int32_t length = 0;
  GETQXDIR(folder, length, st);
  EXPECT_TRUE(st == "E-ENV too short");
  EXPECT_EQ(qxbas1().internal_error, 1);

  reset_context();
  // The reset also drops what SetUp put in the run-control string, so the output state has to be
  // set again.
  qxrcon(run_control::output_state) = 'n';
  st.clear();
  ::setenv("QXDIR", "/opt/quorlax", 1);
  folder.assign(600, ' ');
  GETQXDIR(folder, length, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(sig(folder), "/opt/quorlax");
  EXPECT_EQ(length, 12);
  // Kept for the rest of the run.
  ::setenv("QXDIR", "/elsewhere", 1);
  // The first successful call reads the environment and its answer is kept, so the changed
  // variable has no effect until the context is reset.
  GETQXDIR(folder, length, st);
  EXPECT_EQ(sig(folder), "/opt/quorlax");
  // Not set: blank on this system.
  reset_context();
  ::unsetenv("QXDIR");
  GETQXDIR(folder, length, st);
  EXPECT_EQ(KRSLL(folder), 1);
  // A length of 1 would also fit a name of one letter, so the character itself is checked: a blank
  // folder is reported with length 1, not 0.
  EXPECT_EQ(folder[0], ' ');
  EXPECT_EQ(length, 1);
}

}  // namespace
}  // namespace morvick
