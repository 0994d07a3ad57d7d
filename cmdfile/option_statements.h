// The Command file's option statements.
//
// CMDBOP applies "debug options = <integers> ;" to the debug table right
// after the Command file is stored; KVOPCF applies every other option
// statement once the auxiliary files are open.  Both run only when a
// Command file is in use.  Each statement is taken from the store through
// the lookups (cmdfile/statement_lookups.h), which mark it used and refuse
// a repeated one; an accepted choice is echoed; an absent statement leaves
// its setting as it was, apart from the few values KVOPCF always derives
// (the assertion mode, the check-on-read letters, the terminal-write
// order, the displays-at-all-steps copy, CPLOG8, the approximate-run
// subtotal letter, a servant's LOG and the servants of the command line).
//
//   CMDBOP(qxcm(), 400, ctx().part<KVDEBG>().DEBG, st);
//   ...
//   KVOPCF("kv", PROGNV, OptionInputs{...}, run_options(), qxcm(), st);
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

// Every other option statement.  caller "kv" or "zx".  The settings are
// options and the shared records (through their accessors).
void KVOPCF(std::string_view caller, const OptionInputs& in, RunOptions& options, QXCM& cm,
            Status& st);

// The largest number of share_memory statements a Command file may hold.
inline constexpr int32_t kShareMemoryStatements = 10;

}  // namespace morvick

#endif
