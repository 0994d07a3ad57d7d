// The damage campaign over a fuzz target: damaged copies of the target's
// seeds run through the target, each in a child process with a time bound,
// under this build's sanitizers, and the outcomes counted.
//
//   fuzz_campaign fuzz_<name> [--strict] [--seconds N] [--lines N]
//                 [--seeds N] [--every K] [--copies N] <file or folder>...
//
// One program holds every campaigned target (each target's entry point
// renamed morvick_fuzz_<name>, listed with how its input is damaged in the
// table that tests/fuzz/CMakeLists.txt writes); the first argument names
// the target.  Each regular file named, or found (not recursively) in a
// named folder, is a seed.  The target's leading choice bytes are kept; the
// rest is damaged
// as the target reads it: as text (tools/damage_campaign damaged_text_copies,
// at most --lines lines per seed, 24 by default), or, for a target reading
// records, as a chain of records (damaged_copies, as many records as
// --lines; a seed without a chain is skipped); for the readers of text data every copy is run again with
// recovery mode switched.  --seeds N takes at most N seeds spread
// evenly over those found; --every K runs only every K-th copy; --copies N
// runs at most N copies of each seed, spread evenly over those --every
// leaves.  Outcomes:
//   success         the target's readers answered without failure;
//   own error       a reader failed with a user's error (noted by the
//                   target, or an error trace on the terminal);
//   internal error  the internal-error flag went up (exit status 4 in a run);
//   crash           a sanitizer report, a signal or a failed check of the
//                   target;
//   hang            more than --seconds (5 by default).
// Prints the counts, then each internal error, crash and hang with one
// example; with --strict exits 1 when there was any.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/datafile_fuzzing.h"
#include "tools/damage_campaign/campaign.h"

// A campaigned target (campaign_targets.cpp, generated).
struct CampaignTarget {
  const char* name;
  int (*one_input)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
  bool records;       // its input is a chain of records, else text
  std::size_t keep;   // leading choice bytes kept before the text
  int flip;           // bits of the first byte flipped for a second round
                      // (recovery mode on and off), 0: none
};
extern const CampaignTarget kCampaignTargets[];
extern const std::size_t kCampaignTargetCount;

// Many short children: no leak check at their ends nor at the campaign's.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:max_allocation_size_mb=2048:hard_rss_limit_mb=2048";
}

namespace {

namespace fs = std::filesystem;
using namespace morvick;
using namespace morvick::campaign;

// The target the campaign runs.
const CampaignTarget* g_target = nullptr;

// The first line that reads as a failure's status among the lines written.
std::string failure_line() {
  const std::string& text = fuzzing::input_outcome().lines;
  for (std::size_t s = 0; s < text.size();) {
    std::size_t e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    const std::string_view line(text.data() + s, e - s);
    if (line.find("E-") != std::string_view::npos || line.find("E -") != std::string_view::npos) {
      std::string l(line.substr(line.find_first_not_of(" (")));
      return l.substr(0, 100);
    }
    s = e + 1;
  }
  return "";
}

// A failed check of the target: an internal error when the flag is up.
void on_trap(int) {
  const bool internal =
      fuzzing::input_outcome().internal || morvick::qxbas1().internal_error != 0;
  if (internal) child_reports({Outcome::internal_error, "flag up, then " + failure_line(), false});
  child_reports({Outcome::crash, "failed check of the target", false});
}

// In the child: the target on the input, from a buffer of exactly its size.
CaseResult run_target(const std::string& input) {
  ::signal(SIGILL, on_trap);
  ::signal(SIGTRAP, on_trap);
  fuzzing::InputOutcome& o = fuzzing::input_outcome();
  o = fuzzing::InputOutcome();
  o.keep_lines = true;
  {
    std::unique_ptr<uint8_t[]> data(new uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), data.get());
    g_target->one_input(data.get(), input.size());
  }
  if (o.internal || morvick::qxbas1().internal_error != 0) {
    const std::string line = failure_line();
    return {Outcome::internal_error,
            line.empty() ? std::string(o.first_failure.significant()) : line, false};
  }
  if (o.first_failure.failed())
    return {Outcome::own_error, std::string(o.first_failure.significant()), false};
  if (o.refused) return {Outcome::own_error, "refused in recovery mode", false};
  // A target that notes nothing: a failure shows in the error trace.
  if (o.lines.find("(ERROR RETURN FROM ROUTINE:") != std::string::npos)
    return {Outcome::own_error, failure_line(), false};
  return {};
}

CaseResult run_copy(const std::string& input, const std::string& work, int seconds) {
  const CaseResult result = run_in_child(
      [&] {
        if (::chdir(work.c_str()) != 0) return CaseResult{Outcome::crash, "chdir", false};
        return run_target(input);
      },
      work + ".err", seconds);
  // What the child left in its folder goes before the next copy.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(work, ec)) fs::remove_all(e.path(), ec);
  return result;
}

// The damaged copies of a seed, each with the seed's leading choices.
std::vector<Damage> copies_of(const std::string& seed, std::size_t lines) {
  std::size_t keep = 0;
  std::vector<Damage> copies;
  if (g_target->records) {
    const auto start = chain_start(seed);
    if (!start) return copies;
    keep = *start;
    copies = damaged_copies(std::string_view(seed).substr(keep), lines);
  } else {
    keep = std::min<std::size_t>(g_target->keep, seed.size());
    copies = damaged_text_copies(std::string_view(seed).substr(keep), lines);
  }
  for (Damage& d : copies) d.bytes.insert(0, seed, 0, keep);
  if (g_target->flip != 0 && keep > 0) {
    const std::size_t n = copies.size();
    for (std::size_t k = 0; k < n; ++k) {
      Damage d = copies[k];
      d.bytes[0] = static_cast<char>(d.bytes[0] ^ g_target->flip);
      d.label += " (first byte ^ " + std::to_string(g_target->flip) + ")";
      copies.push_back(std::move(d));
    }
  }
  return copies;
}

}  // namespace

int main(int argc, char** argv) {
  for (std::size_t k = 0; argc > 1 && k < kCampaignTargetCount; ++k) {
    if (std::string(kCampaignTargets[k].name) == argv[1]) g_target = &kCampaignTargets[k];
  }
  if (g_target == nullptr) {
    std::fprintf(stderr, "usage: %s fuzz_<name> [options] <file or folder>...; targets:", argv[0]);
    for (std::size_t k = 0; k < kCampaignTargetCount; ++k)
      std::fprintf(stderr, " %s", kCampaignTargets[k].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  // The target sees the program's name and the rest, as on its own.
  argv[1] = argv[0];
  ++argv;
  --argc;
  if (g_target->initialize) g_target->initialize(&argc, &argv);
  bool strict = false;
  int seconds = 5;
  std::size_t lines = 24, every = 1, most_seeds = 0, most_copies = 0;
  std::vector<fs::path> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--strict") {
      strict = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--lines" && i + 1 < argc) {
      lines = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (a == "--seeds" && i + 1 < argc) {
      most_seeds = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (a == "--every" && i + 1 < argc) {
      every = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (a == "--copies" && i + 1 < argc) {
      most_copies = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (fs::is_directory(a)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::directory_iterator(a))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      seeds.insert(seeds.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(a)) {
      seeds.emplace_back(a);
    } else {
      std::fprintf(stderr, "campaign: no such file or folder: %s\n", a.c_str());
      return 2;
    }
  }
  if (seeds.empty()) {
    std::fprintf(stderr,
                 "usage: %s %s [--strict] [--seconds N] [--lines N] [--seeds N] [--every K] "
                 "[--copies N] <file or folder>...\n",
                 argv[0], g_target->name);
    return 2;
  }
  if (most_seeds > 0 && seeds.size() > most_seeds) {
    std::vector<fs::path> spread;
    for (std::size_t k = 0; k < most_seeds; ++k) spread.push_back(seeds[k * seeds.size() / most_seeds]);
    seeds = spread;
  }
  const fs::path work =
      fs::temp_directory_path() / ("morvick-campaign-" + std::to_string(::getpid()));
  fs::create_directories(work);
  Tally tally;
  int used = 0;
  bool warm = false;
  for (const fs::path& p : seeds) {
    std::ifstream in(p, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Damage> copies = copies_of(seed, lines);
    if (copies.empty()) continue;
    if (!warm) {
      // The target's own scratch files are made once, here, so the
      // children (which end without clean-up) share them and leave none.
      g_target->one_input(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
      warm = true;
    }
    ++used;
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < copies.size(); k += every) chosen.push_back(k);
    if (most_copies > 0 && chosen.size() > most_copies) {
      std::vector<std::size_t> spread;
      for (std::size_t j = 0; j < most_copies; ++j) spread.push_back(chosen[j * chosen.size() / most_copies]);
      chosen = spread;
    }
    for (std::size_t k : chosen)
      tally.add(run_copy(copies[k].bytes, work.string(), seconds),
                p.filename().string() + ": " + copies[k].label);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::remove(work.string() + ".err", ec);
  std::printf("%s: seeds %d, damaged copies %lld\n", g_target->name, used,
              static_cast<long long>(tally.total()));
  print_tally(tally);
  return strict && tally.faults_found() ? 1 : 0;
}
