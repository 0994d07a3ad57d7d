// Runs of the program however it is started (a Stored-input file whose
// answers choose the Command file at the options menu, answers typed on
// standard input, a menu without a Command file, "-cmf"), on morvick-gen's
// files beside a copy of the program, in which an output of the run names
// a file the run reads: the Command file, the Stored-input file, an
// auxiliary file, the program's own file or an original data file.  Every
// such run ends with exit code 1, a report naming both roles, and every
// input byte for byte as it was.  The table is one suite per way of
// starting (CTest runs each suite as one test), so that they run side by
// side.  Also the Command file chosen at the menu named as the run's own
// in a run that ends well.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/programs/generated_folder.h"
#include "tests/support/printed_text.h"

namespace fs = std::filesystem;
using morvick::test::file_text;
using morvick::test::Outcome;

// The names of this file in a namespace of their own: the files of the
// folder are compiled as one unit.
namespace started_runs {
namespace {

// How the run is started.
enum class Start {
  stored_input,  // -sti run.sti, whose answers choose the Command file
  terminal,      // no words; the answers, choosing the Command file, on standard input
  menu,          // no words; the menu's "sti" takes the answers from run.sti; no Command file
  cmf_key,       // -cmf run.cmf
};
// The output made to name an input.
enum class Output { data_file, log_statement, log_answer, sif_answer, display_file };
// The input it names.
enum class Input { command_file, stored_input, statements, tables, program, old_data };

struct Named {
  const char* file;      // the input's file in the folder
  const char* fragment;  // what the report says of its role
};
Named named(Input i) {
  switch (i) {
    case Input::command_file: return {"run.cmf", "Command file"};
    case Input::stored_input: return {"run.sti", "Stored-input file"};
    case Input::statements: return {"morvick.axs", "Auxiliary Statement file"};
    case Input::tables: return {"morvick.axt", "Auxiliary Table file"};
    case Input::program: return {"morvick", "program's own file"};
    case Input::old_data: return {"detail.har", "'DETAIL'"};
  }
  return {"", ""};
}
const char* output_fragment(Output o) {
  switch (o) {
    case Output::data_file: return "'AGGDATA'";
    case Output::log_statement:
    case Output::log_answer: return "LOG file";
    case Output::sif_answer: return "store-inputs file";
    case Output::display_file: return "Display file";
  }
  return "";
}
const char* start_text(Start s) {
  switch (s) {
    case Start::stored_input: return "-sti, cmf answered";
    case Start::terminal: return "cmf typed";
    case Start::menu: return "menu only";
    case Start::cmf_key: return "-cmf";
  }
  return "";
}
const char* output_text(Output o) {
  switch (o) {
    case Output::data_file: return "data file";
    case Output::log_statement: return "LOG by statement";
    case Output::log_answer: return "LOG by answer";
    case Output::sif_answer: return "store-inputs file by answer";
    case Output::display_file: return "Display file";
  }
  return "";
}

// Which outputs and inputs a start can have: the outputs a Command file
// names need one, those the menu names need a menu; a Stored-input file is
// an input only where one is read, the Command file only where one is.
bool exists(Start s, Output o, Input i) {
  const bool by_statement = o == Output::data_file || o == Output::log_statement ||
                            o == Output::display_file;
  if (by_statement && s == Start::menu) return false;
  if (!by_statement && s == Start::cmf_key) return false;
  if (i == Input::stored_input && (s == Start::terminal || s == Start::cmf_key)) return false;
  if (i == Input::command_file && s == Start::menu) return false;
  return true;
}

class StartedRuns : public morvick::test::GeneratedFolderTest {
 protected:
  void SetUp() override {
    GeneratedFolderTest::SetUp();
    // The program's own file is a copy of its own here, not the build's.
    fs::remove(dir_ / "morvick");
    fs::copy_file(MORVICK_EXE, dir_ / "morvick");
    command_file_ = file_text(dir_ / "run.cmf");
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      start_files_.push_back(e.path().filename().string());
  }

  // Leaves the folder as it was after SetUp.
  void clean() {
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
      const std::string f = e.path().filename().string();
      if (std::find(start_files_.begin(), start_files_.end(), f) == start_files_.end())
        fs::remove(e.path());
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << command_file_;
  }


  // The Command file with output o naming name.
  void write_command_file(Output o, const std::string& name) {
    std::string cmf = command_file_;
    const auto replace = [&](const std::string& from, const std::string& to) {
      const std::size_t at = cmf.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      cmf.replace(at, from.size(), to);
    };
    switch (o) {
      case Output::data_file: replace("= aggdata.har", "= " + name); break;
      case Output::log_statement: replace("log file = run.log", "log file = " + name); break;
      case Output::display_file: cmf += "xdisplay DTRADE ;\ndisplay file = " + name + " ;\n"; break;
      default: break;
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
  }

  // The answers that name the output at the menu: from a Stored-input file
  // (batch: the LOG's destination is asked) or typed.
  static std::string menu_answers(Output o, const std::string& name, bool batch) {
    if (o == Output::log_answer) return batch ? "log\nb\n" + name + "\n" : "log\n" + name + "\n";
    if (o == Output::sif_answer) return "sif\n" + name + "\n";
    return "";
  }

  // Makes the files of the run and gives its words; input is what the
  // program reads on standard input.
  std::vector<std::string> prepare(Start s, Output o, const std::string& name, fs::path& input) {
    write_command_file(o, name);
    const std::string answers = menu_answers(o, name, s != Start::terminal);
    input = dir_ / "typed.txt";
    std::ofstream typed(input);
    switch (s) {
      case Start::stored_input:
        std::ofstream(dir_ / "run.sti") << answers << "cmf\nrun.cmf\n";
        return {"-sti", "run.sti"};
      case Start::terminal:
        // With a LOG chosen, the Command file's choice asks where output goes.
        typed << answers << (o == Output::log_answer ? "cmf\nb\nrun.cmf\n" : "cmf\nrun.cmf\n");
        return {};
      case Start::menu:
        // The menu ends, then the original data files are named at the prompts.
        typed << "sti\nrun.sti\n";
        std::ofstream(dir_ / "run.sti") << answers << "\ndetail.har\nindicators.har\naggmap.har\n";
        return {};
      case Start::cmf_key: return {"-cmf", "run.cmf"};
    }
    return {};
  }

  void every_clash(Start s) {
    for (const Output o : {Output::data_file, Output::log_statement, Output::log_answer,
                           Output::sif_answer, Output::display_file})
      for (const Input i : {Input::command_file, Input::stored_input, Input::statements,
                            Input::tables, Input::program, Input::old_data}) {
        if (!exists(s, o, i)) continue;
        clean();
        SCOPED_TRACE(std::string(start_text(s)) + ", " + output_text(o) + " on " +
                     named(i).file);
        fs::path input;
        const std::vector<std::string> args = prepare(s, o, named(i).file, input);
        const bool program = i == Input::program;
        const std::map<std::string, std::size_t> before =
            morvick::test::file_hashes(dir_, program ? "" : "morvick");
        const Outcome r =
            morvick::test::run_program((dir_ / "morvick").string(), args, dir_, true, input);
        ASSERT_TRUE(r.exited) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        // The report: its first line and the two after it name both roles.
        std::string report;
        for (std::size_t k = 0; k < r.lines.size() && report.empty(); ++k)
          if (r.lines[k].find("%% The ") != std::string::npos)
            for (std::size_t j = k; j < std::min(k + 3, r.lines.size()); ++j)
              report += r.lines[j] + "\n";
        EXPECT_NE(report.find(output_fragment(o)), std::string::npos) << r.out;
        EXPECT_NE(report.find(named(i).fragment), std::string::npos) << r.out;
        // A file the run has written is refused as its Command file before
        // it is read.
        if ((o == Output::log_answer || o == Output::sif_answer) && i == Input::command_file) {
          EXPECT_EQ(report.find("%% The Command file 'run.cmf'"), 2u) << r.out;
        }
        // A Display file given a data file's name gets the refusal of the
        // data files' names against it.
        if (o == Output::display_file && i == Input::old_data) {
          EXPECT_NE(r.out.find("(E-Display file is same as for another file)"), std::string::npos)
              << r.out;
        }
        const std::map<std::string, std::size_t> after =
            morvick::test::file_hashes(dir_, program ? "" : "morvick");
        for (const auto& [file, hash] : before) {
          const auto it = after.find(file);
          ASSERT_NE(it, after.end()) << file << " is gone\n" << r.out;
          EXPECT_EQ(it->second, hash) << file << " changed\n" << r.out;
        }
      }
  }

  std::string command_file_;
  std::vector<std::string> start_files_;
};

class OutputOnAnInput : public StartedRuns, public ::testing::WithParamInterface<Start> {};

TEST_P(OutputOnAnInput, EndsTheRunAndChangesNoInput) { every_clash(GetParam()); }

INSTANTIATE_TEST_SUITE_P(StoredInputChoosesTheCommandFile, OutputOnAnInput,
                         ::testing::Values(Start::stored_input));
INSTANTIATE_TEST_SUITE_P(TerminalChoosesTheCommandFile, OutputOnAnInput,
                         ::testing::Values(Start::terminal));
INSTANTIATE_TEST_SUITE_P(MenuWithoutACommandFile, OutputOnAnInput, ::testing::Values(Start::menu));
INSTANTIATE_TEST_SUITE_P(CommandFileOnTheCommandLine, OutputOnAnInput,
                         ::testing::Values(Start::cmf_key));

// A Command file chosen at the options menu is the run's own, as if "-cmf"
// named it: "<cmf>" in a file name stands for its stem and the closing line
// names it.  A LOG or a store-inputs file chosen there over an existing
// file of no other role takes its name once the Command file is read.
TEST_F(StartedRuns, TheCommandFileChosenAtTheMenuIsTheRunsOwn) {
  const struct {
    std::string what;
    std::vector<std::string> args;
    std::string answers;   // of run.sti with "-sti", else typed
    std::string existing;  // a file there before the run, which the run replaces
  } cases[] = {
      {"answered in a Stored-input file", {"-sti", "run.sti"}, "cmf\nrun.cmf\n", ""},
      {"typed, with a LOG over an earlier one", {}, "log\nmenu.log\ncmf\nb\nrun.cmf\n",
       "menu.log"},
      {"answered, storing the inputs over an earlier file",
       {"-sti", "run.sti"},
       "sif\nstored.sti\ncmf\nrun.cmf\n",
       "stored.sti"},
  };
  for (const auto& c : cases) {
    clean();
    SCOPED_TRACE(c.what);
    std::string cmf = command_file_;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"= aggdata.har", "= <cmf>-agg.har"},
                                   {"log file = run.log ;", ""}}) {
      const std::size_t at = cmf.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      cmf.replace(at, from.size(), to);
    }
    std::ofstream(dir_ / "run.cmf", std::ios::binary) << cmf;
    const fs::path typed = dir_ / "typed.txt";
    std::ofstream(c.args.empty() ? typed : dir_ / "run.sti") << c.answers;
    if (!c.existing.empty()) std::ofstream(dir_ / c.existing) << "an earlier run's file\n";
    const Outcome r = morvick::test::run_program((dir_ / "morvick").string(), c.args, dir_, true,
                                                 c.args.empty() ? typed : fs::path("/dev/null"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(morvick::test::printed(
        r.out, "(Inputs have been taken from the Command file '" + (dir_ / "run.cmf").string() +
                   "')"));
    EXPECT_TRUE(fs::exists(dir_ / "run-agg.har")) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "aggdata.har")) << r.out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      EXPECT_NE(e.path().extension(), ".qxnew") << r.out;
    if (c.existing.empty()) continue;
    const std::string text = file_text(dir_ / c.existing);
    EXPECT_EQ(text.find("an earlier run's"), std::string::npos) << text;
    EXPECT_NE(text.find(c.existing == "menu.log" ? " This run ended " : "\nrun.cmf\n"),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace started_runs
