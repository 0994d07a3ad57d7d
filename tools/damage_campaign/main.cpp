// damage-campaign: reads damaged copies of Header Array files through the
// readers and counts the outcomes (tools/damage_campaign/campaign.h).
//
//   damage-campaign [--strict] [--seconds N] <file or folder>...
//
// Every regular file named, or found (not recursively) in a named folder,
// that holds a chain of records is a source.  Prints the number of copies
// by outcome and every internal error and crash by reader and status, with
// one example.  With --strict the exit status is 1 when any copy ended as
// an internal error or a crash.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/damage_campaign/campaign.h"

namespace fs = std::filesystem;
using namespace morvick::campaign;

int main(int argc, char** argv) {
  bool strict = false;
  int seconds = 20;
  std::vector<fs::path> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--strict") {
      strict = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::stoi(argv[++i]));
    } else if (fs::is_directory(a)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::directory_iterator(a))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      sources.insert(sources.end(), found.begin(), found.end());
    } else {
      sources.emplace_back(a);
    }
  }
  if (sources.empty()) {
    std::fprintf(stderr, "usage: damage-campaign [--strict] [--seconds N] <file or folder>...\n");
    return 2;
  }
  const std::string scratch =
      (fs::temp_directory_path() / ("morvick-damage-" + std::to_string(::getpid()))).string();
  Tally tally;
  int used = 0;
  for (const fs::path& p : sources) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto part = header_array_part(bytes);
    if (!part) continue;
    ++used;
    run_source(p.string(), *part, scratch, seconds, tally);
  }
  fs::remove(scratch);
  fs::remove(scratch + ".err");
  std::printf("sources: %d, damaged copies: %lld\n", used, static_cast<long long>(tally.total()));
  print_tally(tally);
  const bool faults = tally.faults_found();
  return strict && faults ? 1 : 0;
}
