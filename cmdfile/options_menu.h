// The options menu of a generated program.
//
//   bool command_file = false, cleared = false;
//   int32_t cmf_unit = 0;
//   KVCOP("kv", program_name, main_program().ask_about_log, run_options(),
//         command_file, cmf_unit, cleared, st);
#ifndef MORVICK_CMDFILE_OPTIONS_MENU_H
#define MORVICK_CMDFILE_OPTIONS_MENU_H

#include <cstdint>
#include <string_view>

#include "cmdfile/run_options.h"
#include "runenv/status.h"

namespace morvick {

// The options menu.  caller "kv" or "zx"; program is the program's name;
// ask_about_log false when the command line chose the LOG.  Out: whether a
// Command file is in use and its unit; cleared, a switch of the main
// program that the menu clears when it ends.
void KVCOP(std::string_view caller, std::string_view program, bool ask_about_log,
           RunOptions& options, bool& command_file, int32_t& cmf_unit, bool& cleared, Status& st);

}  // namespace morvick

#endif
