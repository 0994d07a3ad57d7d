// The simulation options and the run's files of a typical run, tried as a
// new user would: a copy of the program in a fresh folder, morvick-gen's
// auxiliary files and example data beside it, "morvick -cmf run.cmf" run
// there, with a few option statements added to the Command file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/programs/generated_copies.h"
#include "tests/programs/program_runs.h"
#include "tests/support/printed_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using morvick::test::Outcome;

class RunFileRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = morvick::test::make_temp_folder("morvick-runfiles-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(morvick::test::place_program(MORVICK_EXE, dir_ / "morvick"), "");
    generate({"data"});
    generate({"tables"});
    command_file_ = morvick::test::file_text(dir_ / "run.cmf");
    if (!command_file_.empty() && command_file_.back() != '\n') command_file_ += '\n';
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts the files of "morvick-gen <words> --out dir_" into the folder.
  void generate(const std::vector<std::string>& words) {
    ASSERT_TRUE(morvick::test::copy_generated(words, dir_));
  }
  // Runs on the generated Command file with one statement added.
  Outcome run_with(const std::string& statement) {
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << command_file_ << statement << "\n";
    return run();
  }
  Outcome run(const std::string& cmf = "run.cmf") {
    return morvick::test::run_program((dir_ / "morvick").string(), {"-cmf", cmf}, dir_);
  }
  static std::size_t index_of(const Outcome& o, const std::string& line) {
    for (std::size_t k = 0; k < o.lines.size(); ++k)
      if (o.lines[k] == line) return k;
    return o.lines.size();
  }
  static bool has(const Outcome& o, const std::string& line) { return index_of(o, line) < o.lines.size(); }
  static long count(const Outcome& o, const std::string& line) {
    return std::count(o.lines.begin(), o.lines.end(), line);
  }
  static long count_containing(const Outcome& o, const std::string& part) {
    return std::count_if(o.lines.begin(), o.lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // The lines from the last one that starts with start (leading blanks
  // aside) to the line at end, as printed, without the blanks and empty
  // lines before and after them.
  static std::string closing_text(const Outcome& o, const std::string& start, std::size_t end) {
    std::size_t from = end;
    for (std::size_t k = 0; k < end; ++k) {
      const std::size_t first = o.lines[k].find_first_not_of(' ');
      if (first != std::string::npos && o.lines[k].compare(first, start.size(), start) == 0) from = k;
    }
    std::string text;
    for (std::size_t k = from; k < end; ++k) text += o.lines[k] + "\n";
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \n") + 1 - first);
  }
  bool exists(const char* name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
  std::string command_file_;
};

TEST_F(RunFileRuns, ATypicalRunClosesItsFilesAndNamesTheCommandFile) {
  // A stale RDT file of an earlier run is replaced and gone afterwards.
  std::ofstream(dir_ / "run.rdt") << "stale";
  for (const char* cmf : {"run.cmf", "./run.cmf"}) {
    SCOPED_TRACE(cmf);
    const Outcome o = run(cmf);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    // The options are read once, and the Command file is named once.
    EXPECT_EQ(count(o, " (Range test of initial values will produce warnings.)"), 1) << o.out;
    EXPECT_EQ(count_containing(o, "(Inputs have been taken from the Command file"), 1) << o.out;
    const std::size_t done = index_of(o, "  (The program has completed without error.)");
    ASSERT_LT(done, o.lines.size()) << o.out;
    // The last lines before the program's closing lines name the Command
    // file in full; a long name may be wrapped onto a line of its own.
    EXPECT_TRUE(morvick::test::printed_only(closing_text(o, "(Inputs have been taken from the Command file", done),
                           "(Inputs have been taken from the Command file '" +
                               (dir_ / "run.cmf").string() + "')"))
        << o.out;
    if (cmf == std::string("run.cmf")) {
      EXPECT_NE(o.out.find("(Existing file"), std::string::npos) << o.out;
    }
    EXPECT_FALSE(exists("run.rdt"));
    EXPECT_FALSE(exists("run-assert-arith-fail.har"));
  }
}

TEST_F(RunFileRuns, TheRangeTestOfInitialValuesFollowsItsStatement) {
  struct Case {
    const char* statement;
    const char* echo;
  };
  const std::vector<Case> cases = {
      {"range test initial values = no ;", " (Will not range test initial values.)"},
      {"range test initial values = w ;", " (Range test of initial values will produce warnings.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome o = run_with(c.statement);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(has(o, c.echo)) << o.out;
  }
}

TEST_F(RunFileRuns, RefusedOptionsEndTheRunWithTheErrorFormOfTheCommandFileLines) {
  struct Case {
    const char* statement;
    std::vector<std::string> message;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"range test initial values = both ;",
       {R"(  %% Unexpected "range test initial values =" value.)", "     Expect 'yes' or 'no' or 'warn'."},
       "   (E-Unexpected range test initial values)"},
      {"BCV file = x.bcv ;",
       {R"( %% BCV files are no longer produced so "BCV file =")",
        "     statements are no lonber allowed on a Command file.", "      Please delete that statement."},
       "   (E-BCV files no longer produced)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome o = run_with(c.statement);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 1) << o.out;
    const std::size_t at = index_of(o, c.message[0]);
    ASSERT_LT(at + c.message.size(), o.lines.size()) << o.out;
    EXPECT_EQ(std::vector<std::string>(o.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                       o.lines.begin() + static_cast<std::ptrdiff_t>(at + c.message.size())),
              c.message);
    EXPECT_TRUE(has(o, c.status)) << o.out;
    const std::size_t named = index_of(o, " Inputs have been taken from the Command file");
    ASSERT_LT(named + 1, o.lines.size()) << o.out;
    ASSERT_GT(named, 0u);
    EXPECT_EQ(o.lines[named - 1], "");
    EXPECT_EQ(o.lines[named + 1], " run.cmf");
    EXPECT_LT(named, index_of(o, "  (The program terminated with an error.)"));
    EXPECT_FALSE(exists("run.rdt"));
  }
}

// README.md's temporary LOG of a failed run without a LOG: kept where the
// run stops before its files are open, none where it fails once they are
// (the temporary LOG is deleted as the run's LOG is settled, after its
// files are opened), and kept as the LOG with the menu's "klg".  Each
// run's words stand in the README's sentence on its side.
TEST_F(RunFileRuns, AFailedRunKeepsItsTemporaryLogOnlyWhenItStopsBeforeItsFilesAreOpen) {
  const std::string readme =
      morvick::test::file_text(fs::path(MORVICK_SOURCE_DIR) / "README.md");
  enum class Said { kept, none, klg };
  // The README's sentence of each side: its first and last words.
  const auto sentence = [&](Said s) -> std::pair<std::string, std::string> {
    switch (s) {
      case Said::kept:
        return {"A run that stops with an error before its LOG has opened and before it has "
                "opened its files keeps its temporary LOG",
                "named in the Command file or at a prompt."};
      case Said::none:
        return {"deletes its temporary LOG once its files are open",
                "keeps no temporary LOG, and what the terminal showed is its only record."};
      case Said::klg:
        return {"The options menu's `klg` (\"Keeping temporary log file\") keeps the temporary "
                "LOG as the run's LOG instead",
                "whether the run fails or not."};
    }
    return {};
  };
  const std::string xset_missing = "xset DNAMES read elements from file DETAIL header \"ZZZZ\" ;";
  const std::string klg_menu = "klg\ncmf\nrun.cmf\n";
  struct Case {
    const char* words;  // the README's words for the run
    Said side;
    std::vector<std::string> args;  // empty: the options menu, answered from /dev/null
    std::string statements;         // added to the Command file
    std::string detail;             // the name of the file DETAIL in the Command file
    std::string stored_input;       // the Stored-input file run.sti
    bool arithmetic_error;          // on the data of morvick-gen tiny --arith-error
    int code;
    std::string said;  // a piece of the run's output showing why it ended
  };
  const std::vector<Case> cases = {
      {"a mistyped command line", Said::kept, {"-cmf", "run.cmf", "-foo"}, "", "", "", false, 1,
       "(E-Unexpected option on command line: foo)"},
      {"`-h`", Said::kept, {"-h"}, "", "", "", false, 1,
       "(E-Options on command line allowed only if also have \"-cmf\")"},
      {"a missing Command file", Said::kept, {"-cmf", "missing.cmf"}, "", "", "", false, 1,
       "(E-Unable to open Command file)"},
      {"one with an error", Said::kept, {"-cmf", "run.cmf"}, "no such statement ;\n", "", "",
       false, 1, "(E-Error in command file input)"},
      {"an options menu session cut short", Said::kept, {}, "", "", "", false, 1,
       "(E--END OF FILE DURING READ)"},
      {"a LOG named on the command line that is a file the Command file reads", Said::kept,
       {"-cmf", "run.cmf", "-log", "detail.har"}, "", "", "", false, 1,
       "is the same file as the data file with logical name 'DETAIL' of this run."},
      {"a data file", Said::kept, {"-cmf", "run.cmf"}, "", "missing.har", "", false, 1,
       "%% UNABLE TO OPEN EXISTING FILE 'missing.har'."},
      {"at a prompt", Said::kept, {"-sti", "run.sti"}, "", "", "\nmissing.har\n", false, 1,
       "%% UNABLE TO OPEN EXISTING FILE 'missing.har'."},
      {"the Display file that cannot be opened", Said::kept, {"-cmf", "run.cmf"},
       "display file = missing/run.dis ;\nxdisplay DTRADE ;\n", "", "", false, 1,
       "(E-Display file not opened)"},
      {"a set read from a file", Said::none, {"-cmf", "run.cmf"}, xset_missing + "\n", "", "",
       false, 1, "There is no header 'ZZZZ' on the file."},
      {"klg", Said::klg, {"-sti", "run.sti"}, xset_missing + "\n", "", klg_menu, false, 1,
       "There is no header 'ZZZZ' on the file."},
      {"whether the run fails or not", Said::klg, {"-sti", "run.sti"}, "", "", klg_menu, false, 0,
       "(The program has completed without error.)"},
      // Last: it puts the data of the tiny set in place of the example's.
      {"an arithmetic error in a formula", Said::none, {"-cmf", "run.cmf"}, "", "", "", true, 1,
       "(E-Unexpected division of nonzero by zero)"},
  };
  const std::string log_statement = "log file = run.log ;\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // The README names the run on its side.
    const auto [first, last] = sentence(c.side);
    const auto from = morvick::test::find_printed(readme, first);
    const auto to = from ? morvick::test::find_printed(readme, last, from->end) : std::nullopt;
    ASSERT_TRUE(from && to) << "README.md no longer says: " << first << " ... " << last;
    const auto named = morvick::test::find_printed(readme, c.words, from->begin);
    EXPECT_TRUE(named && named->end <= to->end) << "README.md does not name the run there";

    if (c.arithmetic_error) {
      generate({"tiny", "--arith-error"});
      command_file_ = morvick::test::file_text(dir_ / "run.cmf");
    }
    // The Command file without its LOG statement.
    std::string cmf = command_file_;
    const std::size_t at = cmf.find(log_statement);
    ASSERT_NE(at, std::string::npos);
    cmf.erase(at, log_statement.size());
    if (!c.detail.empty()) {
      const std::string detail = "file DETAIL = detail.har ;";
      const std::size_t named_at = cmf.find(detail);
      ASSERT_NE(named_at, std::string::npos);
      cmf.replace(named_at, detail.size(), "file DETAIL = " + c.detail + " ;");
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf << c.statements;
    std::ofstream(dir_ / "run.sti", std::ios::binary) << c.stored_input;
    const Outcome o = morvick::test::run_program((dir_ / "morvick").string(), c.args, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, c.code) << o.out;
    EXPECT_NE(o.out.find(c.said), std::string::npos) << o.out;

    std::vector<std::string> temporary;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().starts_with("qxxx")) temporary.push_back(e.path().string());
    const fs::path kept = dir_ / "qxxx1.log";
    const std::string named_log =
        "(Output has also been written to log file '" + kept.string() + "'.)";
    if (c.side == Said::none) {
      EXPECT_TRUE(temporary.empty()) << o.out;
      EXPECT_TRUE(morvick::test::not_printed(o.out, "(Output has also been written to log file"));
    } else {
      EXPECT_EQ(temporary, std::vector<std::string>{kept.string()}) << o.out;
      EXPECT_TRUE(morvick::test::printed(o.out, named_log)) << o.out;
      // It holds the run to its end.
      EXPECT_NE(morvick::test::file_text(kept).find(c.said), std::string::npos);
    }
    for (const std::string& f : temporary) fs::remove(f);
  }
}

}  // namespace
