// The Command file's option statements: CMDBOP applies "debug options =
// <integers> ;" right after the Command file is stored; KVOPCF applies
// every other option statement once the auxiliary files are open.
#ifndef MORVICK_CMDFILE_OPTION_STATEMENTS_H
#define MORVICK_CMDFILE_OPTION_STATEMENTS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "cmdfile/run_options.h"
#include "runenv/status.h"
#include "tables/stores.h"

namespace morvick {

// What the main program hands KVOPCF besides the settings.
struct OptionInputs {
  // The program's identification line, for the heading of a new LOG.
  std::string_view program;
  // Servants named on the command line, and their number.
  bool servants_from_command_line = false;
  int32_t servants = 0;
};

// The statement "debug options = ... ;": each positive integer up to size
// sets its entry of debg (entry i is debg[i-1]).
void CMDBOP(QXCM& cm, int32_t size, std::span<int32_t> debg, Status& st);

// Every other option statement.  caller "kv" or "zx".
void KVOPCF(std::string_view caller, const OptionInputs& in, RunOptions& options, QXCM& cm,
            Status& st);

}  // namespace morvick

#endif
