// The command line of morvick-gen:
//
//   morvick-gen tables --out DIR [--force]
//                                  morvick.axs and morvick.axt
//       test-only overrides, for pairs that do not belong to the program:
//       [--version N] [--axs-stamp TEXT] [--axt-stamp TEXT] [--release N]
//       [--compiler XX] [--90cd L]
//   morvick-gen data --out DIR [--force] [--preset example|medium|large]
//       [--dreg N] [--dcomm N] [--reg N] [--comm N] [--seed N]
//                                  detail.har, indicators.har, aggmap.har, run.cmf
//   morvick-gen tiny --out DIR [--force] [--arith-error]
//                                  the hand-made set and run.cmf
//
// A file of the command that DIR already holds with the same bytes is left
// alone; one that differs (a run.cmf the user edited, data of other sizes)
// is replaced only with --force: otherwise each such file is named on err,
// nothing is written and the exit code is 1 (placed_files.h).
//
// Bad arguments give a message on err and exit code 1, and nothing is
// written; a failure while writing gives its message and 1, and leaves DIR
// as it was.
#ifndef MORVICK_TOOLS_MORVICK_GEN_TOOL_H
#define MORVICK_TOOLS_MORVICK_GEN_TOOL_H

#include <ostream>
#include <string>
#include <vector>

namespace morvick::gen {

// Runs one command (args without the program's name); returns the exit
// code.
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morvick::gen

#endif
