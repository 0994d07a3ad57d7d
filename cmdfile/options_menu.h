// The options menu of a generated program: shown once at every start,
// then a selection loop over three-letter codes until an empty line or
// the choice of a Command file.
//
// With "-cmf <file>" on the command line the menu is shown once and the
// Command file is chosen at once, so nothing is asked:
//
//   bool command_file = false, cleared = false;
//   int32_t cmf_unit = 0;
//   KVCOP("kv", program_name, main_program().ask_about_log, run_options(),
//         command_file, cmf_unit, cleared, st);
//
// The basic options of the run environment share the prompt (QXBOP,
// QXPBOP); DTO opens the display-options screen (cmdfile/display_options.h).
#ifndef MORVICK_CMDFILE_OPTIONS_MENU_H
#define MORVICK_CMDFILE_OPTIONS_MENU_H

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdfile/display_options.h"
#include "cmdfile/run_options.h"
#include "runenv/status.h"

namespace morvick {

// The state of the basic options while the menu runs.
struct BasicChoices {
  bool batch = false;
  bool brief = false;
  char sti = 'n';            // Stored input: 'n' none, 'u' use, 'a' add
  bool store_inputs = false;
  bool log = false;          // a LOG file is chosen
  bool report = false;
};

// The menu's own flags, which become settings when it ends.
struct MenuChoices {
  bool nwe = false;          // don't warn how well equations are solved
  bool ssi = false;          // several subintervals
  bool m28 = false;          // MA28 rather than MA48
  bool cr_changed = false;   // a check-on-read code was chosen
  DisplayChoices display;
};

// The options menu.  caller "kv" or "zx"; program is the program's name
// (for the heading of a LOG the basic options open); ask_about_log false
// when the command line chose the LOG ("-log", "-lon").  Out: whether a
// Command file is in use and its unit; cleared, a switch of the main
// program that the menu clears when it ends.  Settings go to options and
// to the shared records (KVPF1's subintervals and its switches from
// report_cpu_times to warn_equations_solved, KVDSPI, KVDSPL, KVCHEL, DEBG).
void KVCOP(std::string_view caller, std::string_view program, bool ask_about_log,
           RunOptions& options, bool& command_file, int32_t& cmf_unit, bool& cleared, Status& st);

// Prints the menu with "-->" before the options in effect.
void KVDOP(std::string_view caller, const RunOptions& options, const MenuChoices& menu,
           const BasicChoices& basic, bool command_file, Status& st);

}  // namespace morvick

#endif
