// The command line of morvick-gen:
//
//   morvick-gen tables --out DIR   morvick.axs and morvick.axt
//       test-only overrides, for pairs that do not belong to the program:
//       [--version N] [--axs-stamp TEXT] [--axt-stamp TEXT] [--release N]
//       [--compiler XX] [--90cd L]
//   morvick-gen data --out DIR [--preset example|medium|large]
//       [--dreg N] [--dcomm N] [--reg N] [--comm N] [--seed N]
//                                  detail.har, indicators.har, aggmap.har, run.cmf
//   morvick-gen tiny --out DIR [--arith-error]
//                                  the hand-made set and run.cmf
//
// Bad arguments give a message on err and exit code 1, and nothing is
// written; a failure while writing gives its message and 1, and leaves none
// of the command's files.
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
