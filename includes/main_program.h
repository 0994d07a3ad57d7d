// The main program's text common to every generated program: its phases,
// its own command-line words and its fatal path.
//
// The generated main program (model/main_program.cpp) sets its
// model-specific values and runs the phases in order; each phase answers
// how the run goes on, and every failure leaves by the fatal path, which
// ends in QXSTOP:
//
//   main_program_initial_values();
//   Next next = main_program_start_up();
//   if (next == Next::go_on) next = main_program_command_words();
//   if (next == Next::go_on) next = main_program_run_setup();
//   ...
//   main_program_fatal(next);
//
// The main program's status is ERRMES (tables/main_records.h); every
// call passes it last.
#ifndef MORVICK_INCLUDES_MAIN_PROGRAM_H
#define MORVICK_INCLUDES_MAIN_PROGRAM_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/context.h"
#include "runenv/status.h"
#include "solution/simulation_options.h"

namespace morvick {

// How the run goes on after a phase: on, or into the fatal path after a
// failed call (the callee has reported), an internal error or an own error
// (ERRMES holds the text).
enum class Next { go_on, failed_callee, internal_error, own_error };

// The program-kind word: the routine name of the main program's traces.
inline constexpr std::string_view kMainProgramName = "KVPROG";
// What the main program passes to start-up.
inline constexpr std::string_view kBannerYears = "1987-2010";
inline constexpr int32_t kProgramVersion = 41000;
// The number of command-line words the main program can examine.
inline constexpr int32_t kLocalDimOtherWords = 15;

// One command-line word left over by the run environment.
struct CommandWord {
  bool is_option = false;                       // begins with "-"
  std::string key = std::string(511, ' ');      // after "-" (up to "=", lower-cased)
  bool has_value = false;                       // holds "="
  std::string value = std::string(512, ' ');    // after the first "="
  bool value_is_integer = false;
  int32_t integer = 0;
};

// The settings of the main program's own command-line words.
struct CommandLineSettings {
  // The words the simulation options honour ("-si", "-meth", "-aa",
  // "-ap", "-af", "-ac", "-steps", "-msc", "-udc").
  OptionWords words;
  bool shm = false;
  bool nrp = false;
  bool aaflsi = false;
  int32_t aaflsi_value = 0;
  bool aaflsia = false;
  int32_t aaflsia_value = 0;
  bool aafllast = false;
  bool csifludexsi = false;
  int32_t csifludexsi_value = 0;
  bool csiflud = false;
  int32_t csiflud_ksint = 0;
  int32_t csiflud_kmstsl = 0;
  bool tr = false;
  bool m28 = false;
  bool nosim = false;
  bool nps = false;
  bool servants_from_command_line = false;
  int32_t servants = 0;
  bool likeserv1 = false;
  bool likeserv2 = false;
};

// The main program's own values, kept for the whole run.
struct MainProgram {
  // Model-specific: the program's name (and a copy) and identity text.
  std::string program_name = std::string(512, ' ');
  std::string program_name_copy = std::string(512, ' ');
  std::string PROGNV = std::string(70, ' ');
  std::string caller = "  ";  // "kv" in a generated program, "zx" in the solver
  // Model-specific: when the model compiler wrote the program (40
  // characters), and the version of the auxiliary statement file it reads.
  std::string creation_text = std::string(40, ' ');
  int32_t RQVNO = 0;

  // The LOG was chosen on the command line: its name is already in the
  // report file, and the options menu does not ask about it.
  bool log_name_reported = false;
  bool ask_about_log = false;
  // The run set-up has initialised every logical file: the fatal path
  // closes them.
  bool file_table_ready = false;
  // The fatal path has begun.
  bool fatal_entered = false;

  int32_t word_count = 0;
  std::array<CommandWord, kLocalDimOtherWords> words{};
  CommandLineSettings settings{};

  // The switches the command line overrules after the options are in the
  // run options (cmdfile/run_options.h).

  // Values the run set-up decides; passed to the closing of files.
  bool command_file = false;
  bool doing_simulation = false;
  bool doing_updates = false;
  bool levels_results = false;
  bool automatic_accuracy = false;
  bool extra_calculation = false;
  std::string method = std::string(6, ' ');
  int32_t subtotals = 0;
  int32_t complementarities = 0;
  std::array<int32_t, 3> calculation_steps{};
  int32_t read_unit = 0;
  int32_t read_file = 0;
  int32_t write_unit = 0;
  int32_t write_file = 0;
};
// Defined out of line, as zxinc5() (tables/model_tables.h).
MainProgram& main_program();

// The main program's own error: ERRMES holds the text.
Next own_error(std::string_view text);
// The way on after a call that passed ERRMES.
Next after_call();

// The common part of the starting values (after the model's own
// lines): the named records, the run-file flags (KVIPFL) and the debug
// table.
void main_program_initial_values();
// The command-line maxima and start-up (QXSTRT).
Next main_program_start_up();
// The main program's own command-line words (first whether any are
// allowed, then each word's parts and meaning), servant mode, the words
// that are not options, and the debug notes.
Next main_program_command_words();
// The servant's file names in its folder, the servant's Command file and
// batch mode (the last steps of servant mode).
Next main_program_servant_files();
// The command-line switches that overrule the options; the run set-up
// calls it right after the Command file's options.
Next main_program_command_line_overrides();

// The later phases: run set-up, the subinterval, multi-step and pass loops
// with the storage planning, and the end of the run (which ends in QXSTOP
// unless it fails).
Next main_program_run_setup();
Next main_program_loops();
Next main_program_end_of_run();

// The fatal path: the trace of "KVPROG" as the way in says, the closing of
// files, the servant's stop files, QXSTOP.
[[noreturn]] void main_program_fatal(Next way);

}  // namespace morvick

#endif
