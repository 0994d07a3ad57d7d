// morvick-gen: writes the auxiliary files of morvick and data for its runs
// (tools/morvick-gen/tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/morvick-gen/tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return morvick::gen::run_tool(args, std::cout, std::cerr);
}
