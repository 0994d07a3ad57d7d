// damage-campaign: reads damaged copies of Header Array files through the
// readers, or runs the program on damaged copies of the files of a run, and
// counts the outcomes (tools/damage_campaign/campaign.h, program_runs.h).
//
//   damage-campaign [--strict] [--seconds N] <file or folder>...
//
// Every regular file named, or found (not recursively) in a named folder,
// that holds a chain of records is a source.  Prints the number of copies
// by outcome and every internal error and crash by reader and status, with
// one example.  With --strict the exit status is 1 when any copy ended as
// an internal error or a crash.
//
//   damage-campaign --program <program> [--strict] [--seconds N] [--jobs J]
//                   [--most N] [--only records|values] [--files <name>,...]
//                   <example folder>
//
// Runs the program with "-cmf run.cmf" on copies of the example folder's
// files and the program's auxiliary files, one of them damaged in each run
// (at most N copies of each input with --most, spread evenly; of files of
// records only the damaged records or only the damaged values with --only;
// only the inputs named with --files; J runs at a time).  Prints the counts by outcome and every run
// that ended with exit status 4, crashed, hung, changed an input or failed
// without naming the damaged file; with --strict the exit status is then 1.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/damage_campaign/campaign.h"
#include "tools/damage_campaign/program_runs.h"

namespace fs = std::filesystem;
using namespace morvick::campaign;

namespace {

std::vector<std::string> names_of(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t s = 0; s <= list.size();) {
    std::size_t e = list.find(',', s);
    if (e == std::string::npos) e = list.size();
    if (e > s) names.push_back(list.substr(s, e - s));
    s = e + 1;
  }
  return names;
}

int run_programs(RunSettings settings, bool strict, const std::vector<fs::path>& sources) {
  if (sources.size() != 1 || !fs::is_directory(sources.front())) {
    std::fprintf(stderr, "damage-campaign: --program takes one example folder\n");
    return 2;
  }
  settings.example = sources.front().string();
  Tally tally;
  tally.names_required = true;
  if (!run_program_campaign(settings, tally)) return 2;
  std::printf("runs: %lld\n", static_cast<long long>(tally.total()));
  print_tally(tally);
  return strict && tally.faults_found() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool strict = false;
  int seconds = 20;
  std::vector<fs::path> sources;
  RunSettings runs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--strict") {
      strict = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::stoi(argv[++i]));
    } else if (a == "--program" && i + 1 < argc) {
      runs.program = argv[++i];
    } else if (a == "--jobs" && i + 1 < argc) {
      runs.jobs = std::max(1, std::stoi(argv[++i]));
    } else if (a == "--most" && i + 1 < argc) {
      runs.most = static_cast<std::size_t>(std::max(1, std::stoi(argv[++i])));
    } else if (a == "--only" && i + 1 < argc) {
      const std::string what = argv[++i];
      runs.damages = what == "values"    ? RunSettings::Damages::values
                     : what == "records" ? RunSettings::Damages::records
                                         : RunSettings::Damages::both;
    } else if (a == "--files" && i + 1 < argc) {
      runs.files = names_of(argv[++i]);
    } else if (!runs.program.empty()) {
      sources.emplace_back(a);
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
  if (!runs.program.empty()) {
    runs.seconds = seconds;
    return run_programs(runs, strict, sources);
  }
  if (sources.empty()) {
    std::fprintf(stderr,
                 "usage: damage-campaign [--strict] [--seconds N] <file or folder>...\n"
                 "       damage-campaign --program <program> [--strict] [--seconds N] [--jobs J]"
                 " [--most N] [--only records|values] [--files <name>,...] <example folder>\n");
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
