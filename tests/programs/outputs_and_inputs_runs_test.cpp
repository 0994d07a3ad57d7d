// Runs of the program, on morvick-gen's files beside a copy of it, in which
// an output of the run names a file the run reads or another of its
// outputs: every such run ends with exit code 1 before any input changes,
// and before any data is read, so each run is short.  The table is split
// into suites of their own (CTest runs each suite as one test), so that
// they run side by side.  Also the run that once ended by a signal: a
// file-size limit with SIGXFSZ at its default action.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/programs/bounded_runs.h"
#include "tests/programs/generated_folder.h"
#include "tests/support/bound_socket.h"
#include "tests/support/printed_text.h"

namespace fs = std::filesystem;
using morvick::test::content_hash;
using morvick::test::Bounded;
using morvick::test::file_text;
using morvick::test::has_part;
using morvick::test::lines_of;
using morvick::test::Outcome;
using morvick::test::run_bounded;

namespace {

// ---- Outputs against inputs ---------------------------------------------------

// The output of the run made to name a file of the run.
enum class Output { data_file, log_statement, log_key, display_file };
// The file it is made to name.
enum class Target { command_file, stored_input, statements, tables, program, old_data, output };
// How it is named.
enum class Form { same, dot, full, symbolic, hard };

// The inputs read at start-up, and the files named later.
constexpr Target kReadAtStart[] = {Target::command_file, Target::stored_input,
                                   Target::statements, Target::tables};
constexpr Target kNamedLater[] = {Target::program, Target::old_data, Target::output};
constexpr Form kForms[] = {Form::same, Form::dot, Form::full, Form::symbolic, Form::hard};

const char* target_text(Target t) {
  switch (t) {
    case Target::command_file: return "the Command file";
    case Target::stored_input: return "the Stored-input file";
    case Target::statements: return "the Auxiliary Statement file";
    case Target::tables: return "the Auxiliary Table file";
    case Target::program: return "the program";
    case Target::old_data: return "an original data file";
    case Target::output: return "another output";
  }
  return "";
}
const char* form_text(Form f) {
  switch (f) {
    case Form::same: return "same name";
    case Form::dot: return "./name";
    case Form::full: return "full path";
    case Form::symbolic: return "symbolic link";
    case Form::hard: return "hard link";
  }
  return "";
}

// Each output a user names, with the status of the run that cannot make it.
constexpr struct {
  Output out;
  const char* what;
  const char* status;
} kNamedOutputs[] = {
    {Output::data_file, "a data file", "(E-File not opened)"},
    {Output::log_statement, "a LOG named in the Command file", "(E-Unable to open log file)"},
    {Output::log_key, "a LOG named on the command line", "(E-Cannot open LOG file)"},
    {Output::display_file, "a Display file", "(E-Display file not opened)"}};

// The advice after the line that says no file can be made where a folder,
// a FIFO, a socket or a link to one stands; where a device stands, which is
// not the user's to remove, only another name is advised.  The advice for a
// file another application may have in use is not given there.
constexpr const char* kRemoveIt = " Remove it, or choose another name for this file.";
constexpr const char* kChooseAnother = " Choose another name for this file.";
constexpr const char* kInUse = "in use in another application";

// What a test puts at a name where no file can be made, the line that says
// why and the advice after it.
struct NoFileHere {
  const char* what;
  std::function<void(const fs::path&)> put;
  const char* reason;
  bool needs_root = false;  // mknod
  const char* advice = kRemoveIt;
  // The name of a device that stands already (such as /dev/null), which
  // the test neither makes nor removes (put only checks it is there); none
  // for a name beside the run, where put makes what stands there.
  const char* standing = nullptr;
};

// An existing device, which any user may name.
const auto kIsDevice = [](const fs::path& p) { ASSERT_TRUE(fs::is_character_file(p)) << p; };

const NoFileHere kSpecialFiles[] = {
    {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     " The name is a FIFO (a named pipe): no file can be made in its place."},
    {"a socket",
     [](const fs::path& p) { ASSERT_TRUE(morvick::test::leave_socket_at(p)); },
     " The name is a socket: no file can be made in its place."},
    {"a device",
     [](const fs::path& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0); },
     " The name is a device: no file can be made in its place.", true, kChooseAnother},
    {"the device /dev/null", kIsDevice, " The name is a device: no file can be made in its place.",
     false, kChooseAnother, "/dev/null"},
    {"a link to a FIFO",
     [](const fs::path& p) {
       ASSERT_EQ(::mkfifo((p.string() + ".fifo").c_str(), 0600), 0);
       fs::create_symlink(p.filename().string() + ".fifo", p);
     },
     " The name is a symbolic link to a FIFO (a named pipe): no file can be made in its place."},
    {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
     " The name is a symbolic link to a device: no file can be made in its place."},
};

class OutputsAndInputs : public morvick::test::GeneratedFolderTest {
 protected:
  void SetUp() override {
    GeneratedFolderTest::SetUp();
    command_file_ = file_text(dir_ / "run.cmf");
    // A Stored-input run takes the Command file from the options menu.
    std::ofstream(dir_ / "run.sti") << "cmf\nrun.cmf\n";
  }

  // The file of the target before any link is made to it; for another
  // output one that exists already, as after an earlier run.
  std::string target_file(Output out, Target t) {
    switch (t) {
      case Target::command_file: return "run.cmf";
      case Target::stored_input: return "run.sti";
      case Target::statements: return "morvick.axs";
      case Target::tables: return "morvick.axt";
      case Target::program: return "morvick";
      case Target::old_data: return "detail.har";
      case Target::output: {
        // The data file clashes with the LOG, the others with a new data file.
        const std::string other = out == Output::data_file ? "run.log" : "weights.har";
        std::ofstream(dir_ / other) << "an earlier run's " << other << "\n";
        return other;
      }
    }
    return "";
  }

  std::string name_for(const std::string& file, Form f) {
    switch (f) {
      case Form::same: return file;
      case Form::dot: return "./" + file;
      case Form::full: return (dir_ / file).string();
      case Form::symbolic:
        fs::create_symlink(file, dir_ / "link.out");
        return "link.out";
      case Form::hard:
        fs::create_hard_link(dir_ / file, dir_ / "hard.out");
        return "hard.out";
    }
    return file;
  }

  // Sets the Command file and the words of a run whose output names name.
  std::vector<std::string> prepare(Output out, const std::string& name, bool stored_input) {
    std::string cmf = command_file_;
    const auto replace = [&](const std::string& from, const std::string& to) {
      const std::size_t at = cmf.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      cmf.replace(at, from.size(), to);
    };
    std::vector<std::string> words;
    switch (out) {
      case Output::data_file: replace("aggdata.har", name); break;
      case Output::log_statement: replace("log file = run.log", "log file = " + name); break;
      case Output::log_key:
        replace("log file = run.log ;", "");
        words = {"-log", name};
        break;
      case Output::display_file:
        cmf += "xdisplay DTRADE ;\ndisplay file = " + name + " ;\n";
        break;
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
    std::vector<std::string> args =
        stored_input ? std::vector<std::string>{"-sti", "run.sti"}
                     : std::vector<std::string>{"-cmf", "run.cmf"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
  }

  // Every file of the folder with a hash of its contents; the program's
  // own (large) file only when a run names it.
  std::map<std::string, std::size_t> hashes(bool program = false) {
    return morvick::test::file_hashes(dir_, program ? "" : "morvick");
  }

  // Leaves the folder as morvick-gen made it.
  void clean() {
    for (const char* f : {"run.log", "aggdata.har", "weights.har", "link.out", "hard.out",
                          "run.log.qxnew", "weights.har.qxnew"})
      fs::remove(dir_ / f);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".qxnew") != std::string::npos ||
          e.path().filename().string().starts_with("qxx"))
        fs::remove(e.path());
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << command_file_;
  }

  void every_clash(Output out, std::span<const Target> targets) {
    for (const Target t : targets)
      for (const Form f : kForms) {
        clean();
        SCOPED_TRACE(std::string(target_text(t)) + ", " + form_text(f));
        const std::string file = target_file(out, t);
        const std::string name = name_for(file, f);
        const std::vector<std::string> args = prepare(out, name, t == Target::stored_input);
        // Inputs are every file there now but the target of another output.
        const bool program = t == Target::program;
        std::map<std::string, std::size_t> before = hashes(program);
        if (t == Target::output) before.erase(file);
        const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
        ASSERT_TRUE(o.exited) << o.out;
        EXPECT_EQ(o.code, 1) << o.out;
        EXPECT_TRUE(has_part(o, "%% ")) << o.out;
        const std::map<std::string, std::size_t> after = hashes(program);
        for (const auto& [input, hash] : before) {
          if (input == "run.log") continue;  // the LOG of the run itself
          const auto it = after.find(input);
          ASSERT_NE(it, after.end()) << input << " is gone\n" << o.out;
          EXPECT_EQ(it->second, hash) << input << " changed\n" << o.out;
        }
        // Nothing of the refused output was made on the input.  A Display
        // file given a data file's very name is refused where the data
        // files' names are checked against it, after the new ones are made.
        const bool after_data_files =
            out == Output::display_file && f == Form::same &&
            (t == Target::old_data || t == Target::output);
        EXPECT_EQ(fs::exists(dir_ / "aggdata.har"), after_data_files) << o.out;
      }
  }

  // An output named where a FIFO, a socket, a device or a link to one
  // stands is refused, saying what stands there and the advice of its row
  // (a device is never advised to be removed): the run ends with exit code
  // 1 and the special file (or link) stays as it was.
  void expect_special_file_refused(const NoFileHere& special) {
    const std::string name = special.standing ? special.standing : "special.out";
    for (const auto& c : kNamedOutputs) {
      clean();
      SCOPED_TRACE(std::string(c.what) + ", " + special.what);
      const fs::path at = special.standing ? fs::path(name) : dir_ / name;
      special.put(at);
      const fs::file_type type = fs::symlink_status(at).type();
      const Outcome o = morvick::test::run_program((dir_ / "morvick").string(),
                                                   prepare(c.out, name, false), dir_);
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_TRUE(morvick::test::printed(o.out, "%% UNABLE TO CREATE NEW FILE '" + name + "'."));
      EXPECT_TRUE(morvick::test::printed(o.out, special.reason));
      EXPECT_TRUE(has_part(o, special.advice)) << o.out;
      if (special.advice != kRemoveIt) {
        EXPECT_FALSE(has_part(o, kRemoveIt)) << o.out;
      }
      EXPECT_FALSE(has_part(o, kInUse)) << o.out;
      EXPECT_TRUE(has_part(o, c.status)) << o.out;
      EXPECT_EQ(fs::symlink_status(at).type(), type);
      if (special.standing) continue;
      fs::remove(at);
      fs::remove(dir_ / "special.out.fifo");
    }
  }

  std::string command_file_;
};

// Each output against the inputs read at start-up, and against the program,
// an original data file and another output: eight suites of the one test.
struct TableShare {
  Output output;
  std::span<const Target> targets;
};

class OutputOnARunFile : public OutputsAndInputs,
                         public ::testing::WithParamInterface<TableShare> {};

TEST_P(OutputOnARunFile, EndsTheRunAndChangesNoInput) {
  every_clash(GetParam().output, GetParam().targets);
}

INSTANTIATE_TEST_SUITE_P(DataFileOnAStartInput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::data_file, kReadAtStart}));
INSTANTIATE_TEST_SUITE_P(DataFileOnTheProgramDataOrAnOutput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::data_file, kNamedLater}));
INSTANTIATE_TEST_SUITE_P(LogStatementOnAStartInput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::log_statement, kReadAtStart}));
INSTANTIATE_TEST_SUITE_P(LogStatementOnTheProgramDataOrAnOutput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::log_statement, kNamedLater}));
INSTANTIATE_TEST_SUITE_P(LogKeyOnAStartInput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::log_key, kReadAtStart}));
INSTANTIATE_TEST_SUITE_P(LogKeyOnTheProgramDataOrAnOutput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::log_key, kNamedLater}));
INSTANTIATE_TEST_SUITE_P(DisplayFileOnAStartInput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::display_file, kReadAtStart}));
INSTANTIATE_TEST_SUITE_P(DisplayFileOnTheProgramDataOrAnOutput, OutputOnARunFile,
                         ::testing::Values(TableShare{Output::display_file, kNamedLater}));

// The run's scratch and result files (named after the Command file), each
// on an input or on an output made before it: the run ends before the file
// is made, and no input changes.  A Display file named like an extra data
// file is refused once the data files are named, by the check of their
// names against it, and the extra file is kept.
TEST_F(OutputsAndInputs, ScratchAndResultFilesAreCheckedBeforeTheyAreMade) {
  constexpr std::string_view kTwoRoles = "(E-One file in two roles)";
  const struct {
    std::string input;     // an input made beside the others, as a copy of detail.har
    std::string from, to;  // a change to the Command file
    std::string added;     // statements added to it
    std::string report;    // a piece of the report
    std::string_view status = kTwoRoles;
  } cases[] = {
      {"run.el2", "= detail.har", "= run.el2", "", "%% The EL2 scratch file 'run.el2'"},
      {"run.exs", "= detail.har", "= run.exs", "", "%% The EXS scratch file 'run.exs'"},
      {"run.inx", "= detail.har", "= run.inx", "", "%% The INF scratch file 'run.inx'"},
      {"run.rdt", "= detail.har", "= run.rdt", "", "%% The RDT scratch file 'run.rdt'"},
      {"run-assert-arith-fail.har", "= detail.har", "= run-assert-arith-fail.har", "",
       "%% The Assert Fail file 'run-assert-arith-fail.har'"},
      {"run.cvl", "= detail.har", "= run.cvl", "CVL file = yes ;\n", "%% The CVL file 'run.cvl'"},
      {"", "log file = run.log", "log file = run.rdt", "",
       "is the same file as the LOG file of this run."},
      {"extra.har", "", "",
       "xfile XIN \"extra.har\" ;\ndisplay file = extra.har ;\nxdisplay DTRADE ;\n",
       "%% The name of the original file with logical name 'XIN'",
       "(E-Display file is same as for another file)"},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(c.report);
    for (const char* f : {"run.el2", "run.exs", "run.inx", "run.rdt", "run.cvl",
                          "run-assert-arith-fail.har", "extra.har"})
      fs::remove(dir_ / f);
    if (!c.input.empty()) fs::copy_file(dir_ / "detail.har", dir_ / c.input);
    std::string cmf = command_file_ + c.added;
    if (!c.from.empty()) {
      const std::size_t at = cmf.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.from;
      cmf.replace(at, c.from.size(), c.to);
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
    const std::map<std::string, std::size_t> before = hashes();
    const std::vector<std::string> args = {"-cmf", "run.cmf"};
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
    ASSERT_TRUE(o.exited) << o.out;
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has_part(o, c.report)) << o.out;
    EXPECT_TRUE(has_part(o, std::string(c.status))) << o.out;
    const std::map<std::string, std::size_t> after = hashes();
    for (const auto& [input, hash] : before) {
      const auto it = after.find(input);
      ASSERT_NE(it, after.end()) << input << " is gone\n" << o.out;
      EXPECT_EQ(it->second, hash) << input << " changed\n" << o.out;
    }
    // Refused before the new data files are made; the Display file only
    // after them.
    EXPECT_EQ(fs::exists(dir_ / "aggdata.har"), c.status != kTwoRoles) << o.out;
  }
}

// The message names both roles and the file; a LOG named on the command
// line over an existing file takes that name only when it clashes with
// nothing, and the run's LOG is then whole; the line of its opening names
// it by that name, never by the staging name it was written under.
TEST_F(OutputsAndInputs, TheReportNamesBothRolesAndALogKeyTakesItsNameWhenFree) {
  const std::vector<std::string> args = prepare(Output::log_key, "detail.har", false);
  const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has_part(o, "  %% The LOG file 'detail.har'")) << o.out;
  EXPECT_TRUE(has_part(o, "is the same file as the data file with logical name 'DETAIL'"))
      << o.out;
  EXPECT_TRUE(has_part(o, "(E-One file in two roles)")) << o.out;

  clean();
  std::ofstream(dir_ / "run.log") << "an earlier run's LOG\n";
  const Outcome ok = morvick::test::run_program(
      (dir_ / "morvick").string(), prepare(Output::log_key, "run.log", false), dir_);
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_FALSE(fs::exists(dir_ / "run.log.qxnew"));
  EXPECT_FALSE(has_part(ok, ".qxnew")) << ok.out;
  EXPECT_TRUE(morvick::test::printed(
      ok.out, "(Opened new text file '" + (dir_ / "run.log").string() + "'.)"));
  const std::string log = file_text(dir_ / "run.log");
  EXPECT_EQ(log.find("an earlier run"), std::string::npos);
  EXPECT_NE(log.find("(Opening log file 'run.log')"), std::string::npos);
  EXPECT_NE(log.find(" This run ended "), std::string::npos);
}

// A LOG named over an existing file follows the rule of every new file,
// whether the command line names it (written under a staging name until the
// run knows its inputs) or the Command file does: a file the run may delete
// is deleted, saying so, and the LOG made in its place; one it may not is
// refused with the lines and the reason of any new file that cannot be
// made, the run ends before any data file is written, the file is left as
// it was and the run's record is kept under another name.
TEST_F(OutputsAndInputs, ALogOverAnExistingFileIsReplacedOrRefusedByTheRule) {
  const std::string notes = "my notes\n";
  const struct {
    Output out;
    const char* what;
    const char* record;  // where the refused run's LOG is kept
  } logs[] = {{Output::log_key, "a LOG named on the command line", "x.log.qxnew"},
              {Output::log_statement, "a LOG named in the Command file", "qxxx1.log"}};
  for (const auto& l : logs) {
    SCOPED_TRACE(l.what);
    clean();
    std::ofstream(dir_ / "x.log") << notes;
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(),
                                                 prepare(l.out, "x.log", false), dir_);
    EXPECT_EQ(o.code, 0) << o.out;
    const auto deleted = morvick::test::find_printed(o.out, "(Existing file 'x.log' has been deleted.)");
    ASSERT_TRUE(deleted) << o.out;
    EXPECT_TRUE(morvick::test::find_printed(
        o.out, "(Opened new text file '" + (dir_ / "x.log").string() + "'.)", deleted->end))
        << o.out;
    const std::string log = file_text(dir_ / "x.log");
    EXPECT_EQ(log.find("my notes"), std::string::npos);
    EXPECT_NE(log.find(" This run ended "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "x.log.qxnew"));

    clean();
    std::ofstream(dir_ / "x.log") << notes;
    fs::permissions(dir_ / "x.log", fs::perms::none);
    const Bounded b = run_bounded((dir_ / "morvick").string(), dir_, prepare(l.out, "x.log", false),
                                  RLIM_INFINITY, 60, {}, {.as_ordinary_user = true});
    fs::permissions(dir_ / "x.log", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(b.killed) << b.o.out;
    EXPECT_EQ(b.o.code, 1) << b.o.out;
    for (const char* line : {"%% UNABLE TO CREATE NEW FILE 'x.log'.",
                             " The existing file could not be opened to be deleted: Permission denied.",
                             " It seems that the file already exists but cannot be deleted.",
                             "(E-Unable to open log file)"})
      EXPECT_TRUE(morvick::test::printed(b.o.out, line));
    EXPECT_EQ(file_text(dir_ / "x.log"), notes);
    EXPECT_FALSE(fs::exists(dir_ / "aggdata.har")) << b.o.out;
    EXPECT_NE(file_text(dir_ / l.record).find("UNABLE TO CREATE NEW FILE 'x.log'"),
              std::string::npos);
    EXPECT_TRUE(morvick::test::printed(
        b.o.out,
        "(Output has also been written to log file '" + (dir_ / l.record).string() + "'.)"));
  }
}


// An output over an existing file is made as the opener makes any new file
// there: the file is opened and deleted, then the new one made.  A file the
// run may not open, or may open but not delete (its folder may not be
// written), is refused with the lines of a file that cannot be deleted and
// the step that failed with the system's reason; it stays as it was.  A
// file the run may only read, in a folder it may write, is deleted.
TEST_F(OutputsAndInputs, AnOutputOverAFileTheRunMayNotDeleteSaysWhichStepFailed) {
  const std::string theirs = "another's\n";
  const struct {
    const char* what;
    fs::perms file, folder;
    const char* reason;  // none: the file is deleted and the run succeeds
  } kinds[] = {
      {"a file the run may not open", fs::perms::none, fs::perms::owner_all,
       " The existing file could not be opened to be deleted: Permission denied."},
      {"a file in a folder the run may not write",
       fs::perms::owner_read | fs::perms::owner_write,
       fs::perms::owner_read | fs::perms::owner_exec,
       " The existing file could not be deleted: Permission denied."},
      {"a file the run may only read", fs::perms::owner_read, fs::perms::owner_all, nullptr},
  };
  for (const auto& k : kinds) {
    for (const auto& c : kNamedOutputs) {
      // A LOG named on the command line is written beside its name until the
      // Command file is read: in a folder it may not write, see the test of
      // the LOGs named on the command line.
      if (c.out == Output::log_key && k.folder != fs::perms::owner_all) continue;
      clean();
      SCOPED_TRACE(std::string(c.what) + ", " + k.what);
      fs::create_directory(dir_ / "sub");
      std::ofstream(dir_ / "sub" / "x.out") << theirs;
      fs::permissions(dir_ / "sub" / "x.out", k.file);
      fs::permissions(dir_ / "sub", k.folder);
      const Bounded b =
          run_bounded((dir_ / "morvick").string(), dir_, prepare(c.out, "sub/x.out", false),
                      RLIM_INFINITY, 60, {}, {.as_ordinary_user = true});
      fs::permissions(dir_ / "sub", fs::perms::owner_all);
      ASSERT_FALSE(b.killed) << b.o.out;
      if (k.reason == nullptr) {
        EXPECT_EQ(b.o.code, 0) << b.o.out;
        EXPECT_TRUE(morvick::test::printed(b.o.out, "(Existing file 'sub/x.out' has been deleted.)"));
        EXPECT_NE(file_text(dir_ / "sub" / "x.out"), theirs);
      } else {
        EXPECT_EQ(b.o.code, 1) << b.o.out;
        for (const char* line : {"%% UNABLE TO CREATE NEW FILE 'sub/x.out'.", k.reason,
                                 " It seems that the file already exists but cannot be deleted."})
          EXPECT_TRUE(morvick::test::printed(b.o.out, line));
        // A LOG named on the command line meets the file when it takes its
        // name, once the Command file is read.
        EXPECT_TRUE(has_part(b.o, c.out == Output::log_key ? "(E-Unable to open log file)"
                                                           : c.status))
            << b.o.out;
        fs::permissions(dir_ / "sub" / "x.out", fs::perms::owner_read);
        EXPECT_EQ(file_text(dir_ / "sub" / "x.out"), theirs);
      }
      fs::remove_all(dir_ / "sub");
    }
  }
}

// An output named by a symbolic link to a file the run does not read, to
// a file not made yet (an output of the run made after it), or to nothing
// at all is made as over any existing file: the link is deleted and the
// run's own file made in its place; nothing is made or changed where the
// link led.
TEST_F(OutputsAndInputs, AnOutputNamedByALinkToAnotherFileReplacesTheLink) {
  const struct {
    const char* what;
    const char* target;
  } links[] = {{"to a file the run does not read", "elsewhere.txt"},
               {"to an output not made yet", "weights.har"},
               {"to nothing", "nowhere.txt"}};
  const std::string elsewhere = "not a file of the run\n";
  for (const auto& out : kNamedOutputs) {
    for (const auto& link : links) {
      clean();
      SCOPED_TRACE(std::string(out.what) + ", a link " + link.what);
      std::ofstream(dir_ / "elsewhere.txt") << elsewhere;
      fs::create_symlink(link.target, dir_ / "link.out");
      const Outcome o = morvick::test::run_program((dir_ / "morvick").string(),
                                                   prepare(out.out, "link.out", false), dir_);
      EXPECT_EQ(o.code, 0) << o.out;
      EXPECT_FALSE(fs::is_symlink(dir_ / "link.out")) << o.out;
      EXPECT_GT(fs::file_size(dir_ / "link.out"), 0u) << o.out;
      EXPECT_EQ(file_text(dir_ / "elsewhere.txt"), elsewhere) << o.out;
      EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt")) << o.out;
    }
  }
}

// An output named by a symbolic link to a folder is refused, saying so and
// what to do: the run ends with exit code 1, the link and the folder stay
// as they were.
TEST_F(OutputsAndInputs, AnOutputNamedByALinkToAFolderIsRefused) {
  for (const auto& c : kNamedOutputs) {
    clean();
    SCOPED_TRACE(c.what);
    fs::create_directory(dir_ / "folder");
    fs::create_directory_symlink("folder", dir_ / "link.out");
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(),
                                                 prepare(c.out, "link.out", false), dir_);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has_part(o, "%% UNABLE TO CREATE NEW FILE 'link.out'.")) << o.out;
    EXPECT_TRUE(
        has_part(o, " The name is a symbolic link to a folder: no file can be made in its place."))
        << o.out;
    EXPECT_TRUE(has_part(o, kRemoveIt)) << o.out;
    EXPECT_FALSE(has_part(o, kInUse)) << o.out;
    EXPECT_TRUE(has_part(o, c.status)) << o.out;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.out"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    fs::remove(dir_ / "link.out");
    fs::remove(dir_ / "folder");
  }
}

// An output named where a folder stands is refused, saying that the name
// is a folder and what to do: the run ends with exit code 1, and the folder
// stays as it was, empty.
TEST_F(OutputsAndInputs, AnOutputNamedWhereAFolderStandsIsRefusedSayingSo) {
  for (const auto& c : kNamedOutputs) {
    clean();
    SCOPED_TRACE(c.what);
    fs::create_directory(dir_ / "folder.out");
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(),
                                                 prepare(c.out, "folder.out", false), dir_);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(morvick::test::printed(o.out, "%% UNABLE TO CREATE NEW FILE 'folder.out'."));
    EXPECT_TRUE(has_part(o, " The name is a folder: no file can be made in its place.")) << o.out;
    EXPECT_TRUE(has_part(o, kRemoveIt)) << o.out;
    EXPECT_FALSE(has_part(o, kInUse)) << o.out;
    EXPECT_TRUE(has_part(o, c.status)) << o.out;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir_ / "folder.out")));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.out"));
    fs::remove(dir_ / "folder.out");
  }
}

TEST_F(OutputsAndInputs, AnOutputNamedWhereAFifoASocketOrALinkToOneStandsIsRefusedSayingSo) {
  for (const NoFileHere& special : kSpecialFiles)
    if (!special.needs_root && !special.standing) expect_special_file_refused(special);
}

// A device that stands already (/dev/null) is named by any user; making one
// needs root.
TEST_F(OutputsAndInputs, AnOutputNamedWhereADeviceStandsIsRefusedSayingSo) {
  for (const NoFileHere& special : kSpecialFiles)
    if (special.standing) expect_special_file_refused(special);
  if (::geteuid() != 0) GTEST_SKIP() << "making a device needs root";
  for (const NoFileHere& special : kSpecialFiles)
    if (special.needs_root) expect_special_file_refused(special);
}

// The scratch files of the extra statements ("run.exs", "run.inx") and the
// EL2 file ("run.el2"), named where no file can be made there (a folder, a
// link to one, a FIFO, a file the run may not read, a link that leads to
// itself): the run ends with exit code 1, the status of that file, its
// name and why; what stands there stays.
TEST_F(OutputsAndInputs, AScratchFileWhereNoFileCanBeMadeIsNamedWithTheReason) {
  const auto folder = [](const fs::path& p) { fs::create_directory(p); };
  const NoFileHere kinds[] = {
      {"a folder", folder, " The name is a folder: no file can be made in its place."},
      {"a link to a folder",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "elsewhere");
         fs::create_directory_symlink("elsewhere", p);
       },
       " The name is a symbolic link to a folder: no file can be made in its place."},
      kSpecialFiles[0],
      {"a file the run may not read",
       [](const fs::path& p) {
         std::ofstream(p) << "another's\n";
         fs::permissions(p, fs::perms::none);
       },
       " The existing file could not be opened to be deleted: Permission denied."},
      {"a link that leads to itself",
       [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "Too many levels of symbolic links"},
  };
  const struct {
    const char* name;
    const char* opening;  // the opener's first line
    const char* status;
  } scratch[] = {
      {"run.exs", "%% UNABLE TO CREATE NEW FILE 'run.exs'.", "(E-Unable to open EXS file)"},
      {"run.inx", "%% UNABLE TO CREATE NEW FILE 'run.inx'.", "(E-Unable to open INF file)"},
      {"run.el2", "**UNABLE TO OPEN FILE 'run.el2'.", "(E-EL2UN not open)"},
  };
  for (const auto& f : scratch) {
    for (const NoFileHere& k : kinds) {
      clean();
      SCOPED_TRACE(std::string(f.name) + ", " + k.what);
      fs::remove_all(dir_ / "elsewhere");
      std::ofstream(dir_ / "run.cmf", std::ios::app) << "xwrite EXPTS to terminal ;\n";
      k.put(dir_ / f.name);
      const fs::file_type type = fs::symlink_status(dir_ / f.name).type();
      const Bounded b = run_bounded((dir_ / "morvick").string(), dir_, {"-cmf", "run.cmf"},
                                    RLIM_INFINITY, 60, {}, {.as_ordinary_user = true});
      ASSERT_FALSE(b.killed) << b.o.out;
      EXPECT_EQ(b.o.code, 1) << b.o.out;
      EXPECT_TRUE(morvick::test::printed(b.o.out, f.opening));
      EXPECT_TRUE(morvick::test::printed(b.o.out, k.reason));
      EXPECT_TRUE(has_part(b.o, f.status)) << b.o.out;
      EXPECT_EQ(fs::symlink_status(dir_ / f.name).type(), type);
      fs::remove(dir_ / f.name);
    }
  }
}

// A scratch file of the run (named after the Command file) whose name is
// a symbolic link that leads nowhere is made as over an existing file,
// whichever opener makes it: the link is deleted, saying so, and the run's
// own file made in its place; the link's target is never made.
TEST_F(OutputsAndInputs, AScratchFileNamedByALinkThatLeadsNowhereReplacesTheLink) {
  for (const char* scratch :
       {"run.el2", "run.rdt", "run.exs", "run.inx", "run-assert-arith-fail.har"}) {
    clean();
    SCOPED_TRACE(scratch);
    fs::create_symlink("nowhere.txt", dir_ / scratch);
    const Outcome o = run();
    EXPECT_EQ(o.code, 0) << o.out;
    const std::string deleted = std::string("(Existing file '") + scratch + "' has been deleted.)";
    EXPECT_TRUE(morvick::test::printed(o.out, deleted));
    EXPECT_FALSE(fs::is_symlink(dir_ / scratch)) << o.out;
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt")) << o.out;
    fs::remove(dir_ / scratch);
  }
}

// A name given at a prompt for a new file (the file that stores the
// inputs, a LOG chosen from the options) that is a file the run reads: the
// file is not made, the run ends, the input is kept.
TEST_F(OutputsAndInputs, ANameTypedForANewFileIsCheckedBeforeItIsMade) {
  const struct {
    std::string answers;  // of the Stored-input file run.sti
    std::string input;
    std::string role;
    std::string asked;  // the role of the file asked for
  } cases[] = {
      {"sif\nrun.sti\n\ncmf\nrun.cmf\n", "run.sti", "the Stored-input file",
       "store-inputs file"},
      {"log\nb\nmorvick.axt\n\ncmf\nrun.cmf\n", "morvick.axt", "the Auxiliary Table file",
       "LOG file"},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(c.answers);
    std::ofstream(dir_ / "run.sti") << c.answers;
    const std::size_t before = content_hash(dir_ / c.input);
    const Outcome o =
        morvick::test::run_program((dir_ / "morvick").string(), {"-sti", "run.sti"}, dir_);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has_part(o, "  %% The " + c.asked + " '" + c.input + "'")) << o.out;
    EXPECT_TRUE(has_part(o, "is the same file as " + c.role + " of this run.")) << o.out;
    EXPECT_EQ(content_hash(dir_ / c.input), before) << o.out;
  }
}

// A LOG named on the command line over a data file, in a run whose Command
// file has an error (so that the files it names are not all known): the
// LOG stays under its staging name and the data file as it was.
TEST_F(OutputsAndInputs, ALogKeyOverAFileWaitsWhileTheCommandFileHasAnError) {
  std::vector<std::string> args = prepare(Output::log_key, "detail.har", false);
  std::ofstream(dir_ / "run.cmf", std::ios::app) << "no such statement ;\n";
  const std::size_t before = content_hash(dir_ / "detail.har");
  const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_TRUE(has_part(o, "(E-Error in command file input)")) << o.out;
  EXPECT_EQ(content_hash(dir_ / "detail.har"), before) << o.out;
  EXPECT_TRUE(has_part(o, "detail.har.qxnew")) << o.out;
  EXPECT_NE(file_text(dir_ / "detail.har.qxnew").find("There is at least one error"),
            std::string::npos);
}

// ---- Outputs named before the run knows its inputs --------------------------------

// A LOG named on the command line, or a file chosen at the options menu,
// over an existing file: written under a staging name beside it until the
// Command file is read, never under its own name before then.
class StagedOutputRuns : public OutputsAndInputs {
 protected:
  // The names of the folder's files, with a hash of each.
  std::map<std::string, std::size_t> everything() { return hashes(); }
  // The temporary LOG kept as the run's record, and the line naming it.
  std::string record_line() {
    return "(Output has also been written to log file '" + (dir_ / "qxxx1.log").string() + "'.)";
  }
};

// A staging name is made only where nothing stands, and fits the folder's
// limit on a name: with every staging name taken by an earlier run's file
// the output is refused, saying so, and nothing there changes; the last
// staging name free is taken; the name of an input as long as the folder
// takes is never opened, however long its staging names would be.  A LOG
// refused because it names an input keeps the run's record under the
// temporary LOG's name, which the closing lines name.
TEST_F(StagedOutputRuns, AStagingNameIsMadeOnlyWhereNothingStandsAndFitsTheFolder) {
  // The longest name of an input in this folder: 250 bytes, or as many as
  // keep its full name within the 512 characters of a file name.
  const std::size_t room = 512 - dir_.string().size() - 1;
  const std::string long_input(std::min<std::size_t>(250, room), 'd');
  const std::string longest_other(std::min<std::size_t>(255, room), 'n');
  const struct {
    const char* what;
    int left;              // staging names an earlier run left: .qxnew ... of the LOG's name
    std::string log;       // the LOG named by -log
    bool input;            // the LOG's name is the data file DETAIL's
    int code;
    std::vector<std::string> said;
    // Answers of a Stored-input file that chooses a file at the options menu
    // instead; none: the LOG is named by -log.
    std::string answers = {};
  } cases[] = {
      {"every staging name taken", 99, "detail.har", true, 1,
       {"%% UNABLE TO CREATE NEW FILE 'detail.har'.",
        " It would be written under another name beside it until the run knows the files it "
        "reads, but every such name is taken: 'detail.har.qxnew' to 'detail.har.qxnew99'.",
        " Remove those files, or choose another name for this file.",
        "%% Cannot open the LOG file 'detail.har' named on the command line.",
        "(E-Cannot open LOG file)"}},
      {"every staging name taken, for a file chosen at the options menu", 99, "detail.har", true,
       1,
       {"%% UNABLE TO CREATE NEW FILE 'detail.har'.",
        "but every such name is taken: 'detail.har.qxnew' to 'detail.har.qxnew99'.",
        "(E-Unexpected input in non-recovery mode)"},
       "sif\ndetail.har\ncmf\nrun.cmf\n"},
      {"the last staging name free", 98, "detail.har", true, 1,
       {"%% The LOG file 'detail.har'", "(E-One file in two roles)"}},
      {"an input of the longest name", 0, long_input, true, 1, {"(E-One file in two roles)"}},
      {"a file of the longest name that the run does not read", 0, longest_other, false, 0,
       {"(The program has completed without error.)"}},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(c.what);
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().size() > 200) fs::remove(e.path());
    std::vector<std::string> args = prepare(Output::log_key, c.log, false);
    if (!c.answers.empty()) {
      args = {"-sti", "run.sti"};
      std::ofstream(dir_ / "run.sti") << c.answers;
    }
    if (c.input && c.log != "detail.har") {
      fs::copy_file(dir_ / "detail.har", dir_ / c.log);
      std::string cmf = file_text(dir_ / "run.cmf");
      const std::size_t at = cmf.find("= detail.har ;");
      ASSERT_NE(at, std::string::npos);
      cmf.replace(at, std::string("= detail.har ;").size(), "= " + c.log + " ;");
      std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
    }
    if (!c.input) std::ofstream(dir_ / c.log) << "my notes\n";
    for (int k = 1; k <= c.left; ++k)
      std::ofstream(dir_ / (c.log + ".qxnew" + (k > 1 ? std::to_string(k) : ""))) << k << "\n";
    std::map<std::string, std::size_t> before = everything();
    if (!c.input) before.erase(c.log);
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), args, dir_);
    EXPECT_EQ(o.code, c.code) << o.out;
    for (const std::string& line : c.said) EXPECT_TRUE(morvick::test::printed(o.out, line));
    // Nothing that stood in the folder changed, and no staging name is left.
    std::map<std::string, std::size_t> after = everything();
    for (const auto& [name, hash] : before) {
      const auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name.substr(0, 40) << " is gone\n" << o.out;
      EXPECT_EQ(it->second, hash) << name.substr(0, 40) << " changed\n" << o.out;
      after.erase(it);
    }
    // What is new: the run's outputs, or its record; never a staging file.
    for (const auto& [name, hash] : after) {
      const bool output = c.code == 0 && (name == c.log || name == "aggdata.har" ||
                                          name == "weights.har");
      EXPECT_TRUE(output || (c.code == 1 && name == "qxxx1.log"))
          << name.substr(0, 40) << "... left\n" << o.out;
    }
    if (c.code == 0) {
      EXPECT_NE(file_text(dir_ / c.log).find(" This run ended "), std::string::npos);
      EXPECT_TRUE(morvick::test::not_printed(o.out, ".qxnew"));
    } else {
      EXPECT_TRUE(morvick::test::printed(o.out, record_line()));
      EXPECT_NE(file_text(dir_ / "qxxx1.log").find(" This run ended "), std::string::npos);
    }
  }
}

// A LOG named on the command line that is not made, or is refused its
// name, or that a run stops before giving its name, in a run whose output
// goes to the LOG alone ("-los", "-lon", or "l" at the options menu): the
// lines that say why the run stopped reach the terminal too, and the
// closing lines name the file that holds the run's record; the lines the
// LOG got before (the start of the run, the Command file's echo) do not.
// A staging name that cannot be made is told under the name the user
// gave, saying that the folder may not be written ("-log" as "-los").  A
// run whose LOG works says nothing on the terminal.
TEST_F(StagedOutputRuns, ALogOnlyRunWhoseNamedLogFailsSaysWhyOnTheTerminal) {
  const std::string notes = "my notes\n";
  const auto write_protected_in_read_only_folder = [&] {
    fs::create_directory(dir_ / "ro");
    std::ofstream(dir_ / "ro" / "x.log") << notes;
    fs::permissions(dir_ / "ro" / "x.log", fs::perms::owner_read);
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  };
  const auto unreadable = [&] {
    std::ofstream(dir_ / "x.log") << notes;
    fs::permissions(dir_ / "x.log", fs::perms::none);
  };
  const auto earlier_log = [&] { std::ofstream(dir_ / "x.log") << notes; };
  const auto command_file_error = [&] {
    earlier_log();
    std::ofstream(dir_ / "run.cmf", std::ios::app) << "no such statement ;\n";
  };
  // The lines every run here writes to its LOG before any watch begins.
  const std::string started = "(Processing command line options.)";
  const std::string banner = "Current directory is:";
  const std::string echo = "--> Reading the Command file.";
  const struct {
    const char* what;
    const char* key;
    std::string log;
    std::function<void()> put;
    std::vector<std::string> said;  // the first is also in the record
    std::string record;             // empty: the run succeeds
    std::vector<std::string> unseen = {};  // written to the LOG alone, before the failure
    std::vector<std::string> args = {};    // in place of "-cmf run.cmf <key> <log>"
    std::string answers = {};              // the answers on the standard input
  } cases[] = {
      {"in a folder that does not exist", "-los", "nodir/x.log", [] {},
       {"%% UNABLE TO CREATE NEW FILE 'nodir/x.log'.", "No such file or directory",
        "(E-Cannot open LOG file)"},
       "qxxx1.log", {started}},
      {"a FIFO", "-los", "x.log", [&] { ASSERT_EQ(::mkfifo((dir_ / "x.log").c_str(), 0600), 0); },
       {"%% UNABLE TO CREATE NEW FILE 'x.log'.",
        " The name is a FIFO (a named pipe): no file can be made in its place.",
        "(E-Cannot open LOG file)"},
       "qxxx1.log", {started}},
      {"a folder", "-los", "x.log", [&] { fs::create_directory(dir_ / "x.log"); },
       {"%% UNABLE TO CREATE NEW FILE 'x.log'.",
        " The name is a folder: no file can be made in its place.", "(E-Cannot open LOG file)"},
       "qxxx1.log", {started}},
      {"a write-protected file in a folder it may not write", "-los", "ro/x.log",
       write_protected_in_read_only_folder,
       {"%% UNABLE TO CREATE NEW FILE 'ro/x.log'.",
        " It would be written under another name beside it until the run knows the files it "
        "reads, but its folder may not be written.",
        " Choose a name in a folder this run may write.", "Permission denied",
        "(E-Cannot open LOG file)"},
       "qxxx1.log", {started}},
      {"the same with -log", "-log", "ro/x.log", write_protected_in_read_only_folder,
       {"%% UNABLE TO CREATE NEW FILE 'ro/x.log'.",
        " It would be written under another name beside it until the run knows the files it "
        "reads, but its folder may not be written.",
        "(E-Cannot open LOG file)"},
       "qxxx1.log"},
      {"a file it may not delete, met as the LOG takes its name", "-los", "x.log", unreadable,
       {"%% UNABLE TO CREATE NEW FILE 'x.log'.",
        " The existing file could not be opened to be deleted: Permission denied.",
        "(E-Unable to open log file)"},
       "x.log.qxnew", {started, banner, echo}},
      {"a file the Command file reads", "-los", "detail.har", [] {},
       {"%% The LOG file 'detail.har'",
        "is the same file as the data file with logical name 'DETAIL' of this run.",
        "(E-One file in two roles)"},
       "qxxx1.log", {started, banner}},
      {"over an earlier run's LOG, in a run whose Command file has an error", "-los", "x.log",
       command_file_error,
       {"%% Unknown keyword 'no'", "There is at least one error in your Command file.",
        "(E-Error in command file input)"},
       "x.log.qxnew", {started, banner, echo}},
      {"the same with -lon", "-lon", "x.log", command_file_error,
       {"%% Unknown keyword 'no'", "(E-Error in command file input)"}, "x.log.qxnew",
       {banner, echo}},
      {"over an earlier run's LOG, in a run whose Command file is not there", "-los", "x.log",
       earlier_log,
       {"%% UNABLE TO OPEN EXISTING FILE 'nosuch.cmf'.", "It seems that the file does not exist.",
        "(E-Unable to open Command file)"},
       "x.log.qxnew", {started, banner}, {"-cmf", "nosuch.cmf", "-los", "x.log"}},
      {"over an earlier run's LOG, in a run whose answer at the options menu is refused", "-los",
       "x.log", earlier_log,
       {"Invalid option code", "(E-Unexpected input in non-recovery mode)"}, "x.log.qxnew",
       {started, banner, "Running in batch"}, {"-los", "x.log"}, "bat\nxyz\n"},
      {"over an earlier run's LOG, in a run whose answers end at the options menu", "-los",
       "x.log", earlier_log,
       {"**STOP since end of file reached during", "(E--END OF FILE DURING READ)"},
       "x.log.qxnew", {started, banner, "Running in batch"}, {"-los", "x.log"}, "bat\n"},
      {"LOG-only chosen at the options menu, in a run whose Command file has an error", "", "x.log",
       command_file_error,
       {"%% Unknown keyword 'no'", "(E-Error in command file input)"}, "x.log.qxnew", {echo},
       {"-sti", "answers.sti"}},
      {"LOG-only chosen at the options menu, named like a file the Command file reads", "",
       "detail.har", [] {},
       {"%% The LOG file 'detail.har'", "(E-One file in two roles)"}, "qxxx1.log", {echo},
       {"-sti", "answers.sti"}},
      {"a LOG that works", "-los", "x.log", earlier_log, {}, ""},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(std::string(c.key) + " " + c.what);
    std::vector<std::string> args = prepare(Output::log_key, c.log, false);
    args[args.size() - 2] = c.key;
    if (!c.args.empty()) args = c.args;
    std::ofstream(dir_ / "answers.sti") << "log\nl\n" << c.log << "\ncmf\nrun.cmf\n";
    std::ofstream(dir_ / "answers.txt") << c.answers;
    c.put();
    const std::size_t input = content_hash(dir_ / "detail.har");
    const Bounded b = run_bounded((dir_ / "morvick").string(), dir_, args, RLIM_INFINITY, 60,
                                  {.path = (dir_ / "answers.txt").string(), .head = {}, .repeated = {}},
                                  {.as_ordinary_user = true});
    std::error_code ec;
    fs::permissions(dir_ / "ro", fs::perms::owner_all, fs::perm_options::replace, ec);
    fs::remove(dir_ / "answers.sti");
    fs::remove(dir_ / "answers.txt");
    ASSERT_FALSE(b.killed) << b.o.out;
    EXPECT_EQ(content_hash(dir_ / "detail.har"), input);
    if (c.record.empty()) {
      EXPECT_EQ(b.o.code, 0) << b.o.out;
      EXPECT_EQ(b.o.out, "");
      EXPECT_NE(file_text(dir_ / c.log).find(" This run ended "), std::string::npos);
      continue;
    }
    EXPECT_EQ(b.o.code, 1) << b.o.out;
    for (const std::string& line : c.said) EXPECT_TRUE(morvick::test::printed(b.o.out, line));
    for (const std::string& line : c.unseen) EXPECT_TRUE(morvick::test::not_printed(b.o.out, line));
    EXPECT_TRUE(morvick::test::printed(
        b.o.out, "(Output has also been written to log file '" + (dir_ / c.record).string() + "'.)"));
    EXPECT_TRUE(morvick::test::printed(file_text(dir_ / c.record), c.said.front()));
    // An earlier run's LOG at the name is left as it was.
    if (c.record == "x.log.qxnew") {
      fs::permissions(dir_ / "x.log", fs::perms::owner_all, fs::perm_options::replace, ec);
      EXPECT_EQ(file_text(dir_ / "x.log"), notes);
    }
    // No name but the user's and the record's is told.
    if (c.record == "qxxx1.log") {
      EXPECT_TRUE(morvick::test::not_printed(b.o.out, ".qxnew"));
    }
    fs::remove_all(dir_ / "ro");
    fs::remove_all(dir_ / "x.log");
  }
}

// An output named before the run knows its inputs that never takes its
// name is never left under its staging name where nothing names it: the
// stored answers, part of the run's record, stay there and the closing
// lines name them; a report file is deleted as the run's own file.  So
// whether the run stops before the Command file is known (an error in it),
// another output is refused first (the LOG named like an input), or the
// report is refused its name (a file there it may not delete).  The files
// at the users' names are left as they were.
TEST_F(StagedOutputRuns, AnEarlyOutputThatNeverTakesItsNameIsNamedOrDeleted) {
  const std::string earlier = "an earlier run's file\n";
  const struct {
    const char* what;
    std::string answers;
    std::vector<std::string> keys;  // after "-sti answers.sti"
    bool command_file_error;
    bool unreadable_report;
    std::string status;
  } cases[] = {
      {"a Command file with an error", "rpt\nx.rpt\nsif\nx.sti\ncmf\nrun.cmf\n", {}, true, false,
       "(E-Error in command file input)"},
      {"a LOG named like an input, refused first", "rpt\nx.rpt\nsif\nx.sti\ncmf\nrun.cmf\n",
       {"-log", "detail.har"}, false, false, "(E-One file in two roles)"},
      {"a report file it may not delete at its name", "rpt\nx.rpt\ncmf\nrun.cmf\n", {}, false,
       true, "(E-Unable to open report file)"},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = prepare(Output::log_key, "run.log", true);
    args = {"-sti", "answers.sti"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    std::ofstream(dir_ / "answers.sti") << c.answers;
    if (c.command_file_error) std::ofstream(dir_ / "run.cmf", std::ios::app) << "no such ;\n";
    for (const char* f : {"x.rpt", "x.sti"}) std::ofstream(dir_ / f) << earlier;
    if (c.unreadable_report) fs::permissions(dir_ / "x.rpt", fs::perms::none);
    const std::size_t input = content_hash(dir_ / "detail.har");
    const Bounded b = run_bounded((dir_ / "morvick").string(), dir_, args, RLIM_INFINITY, 60, {},
                                  {.as_ordinary_user = true});
    fs::permissions(dir_ / "x.rpt", fs::perms::owner_all);
    ASSERT_FALSE(b.killed) << b.o.out;
    EXPECT_EQ(b.o.code, 1) << b.o.out;
    EXPECT_TRUE(morvick::test::printed(b.o.out, c.status));
    EXPECT_EQ(content_hash(dir_ / "detail.har"), input);
    for (const char* f : {"x.rpt", "x.sti"}) EXPECT_EQ(file_text(dir_ / f), earlier) << f;
    EXPECT_FALSE(fs::exists(dir_ / "x.rpt.qxnew")) << b.o.out;
    // Every staging file left is named where the run ends.
    bool stored = false;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.find(".qxnew") == std::string::npos) continue;
      EXPECT_TRUE(morvick::test::printed(b.o.out, "'" + e.path().string() + "'.)"))
          << name << " is left and not named\n" << b.o.out;
      stored = stored || name == "x.sti.qxnew";
    }
    if (c.answers.find("sif") != std::string::npos) {
      EXPECT_TRUE(stored) << b.o.out;
      EXPECT_TRUE(morvick::test::printed(
          b.o.out, "(Inputs are stored on file '" + (dir_ / "x.sti.qxnew").string() + "'.)"));
    }
    for (const char* f : {"x.rpt", "x.sti", "x.sti.qxnew", "answers.sti"}) fs::remove(dir_ / f);
  }
}

// ---- No signal death, no hang -------------------------------------------------

using RunsThatOnceDidNotEnd = morvick::test::GeneratedFolderTest;

// With SIGXFSZ at its default action a write past the file-size limit is a
// failed write: exit code 1, the file named, no scratch file left.  The
// limit lies beyond what the temporary LOG holds when the LOG of the
// Command file takes it over (its full names grow with the folder's), so
// that an output of the run meets it.
TEST_F(RunsThatOnceDidNotEnd, AFileSizeLimitIsAWriteFailureNotASignal) {
  std::ofstream(dir_ / "run.cmf", std::ios::app) << "xdisplay DTRADE ;\ndisplay file = run.dis ;\n";
  const Outcome whole = run();
  ASSERT_EQ(whole.code, 0) << whole.out;
  const std::size_t copied = file_text(dir_ / "run.log").find("[This KV-program was created");
  ASSERT_NE(copied, std::string::npos);
  const rlim_t limit = std::max<rlim_t>(4096, copied + 1024);
  for (const char* f : {"run.log", "run.dis", "aggdata.har", "weights.har"}) fs::remove(dir_ / f);
  std::vector<std::string> before;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_))
    before.push_back(e.path().filename().string());
  const Bounded b =
      run_bounded((dir_ / "morvick").string(), dir_, {"-cmf", "run.cmf"}, /*file_limit=*/limit);
  ASSERT_FALSE(b.killed) << b.o.out;
  ASSERT_TRUE(b.o.exited) << "ended by a signal\n" << b.o.out;
  EXPECT_EQ(b.o.code, 1) << b.o.out;
  EXPECT_TRUE(has_part(b.o, "File too large")) << b.o.out;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
    const std::string f = e.path().filename().string();
    const bool output = f == "run.log" || f == "run.dis" || f == "aggdata.har" ||
                        f == "weights.har";
    EXPECT_TRUE(output || std::find(before.begin(), before.end(), f) != before.end())
        << f << " left behind\n"
        << b.o.out;
  }
}

}  // namespace
