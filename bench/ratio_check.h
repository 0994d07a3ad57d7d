// Benchmarks measured against a baseline in the same run.
//
// A bench program that promises a speed relative to a plain baseline
// (stdio, snprintf, ...) registers both benchmarks and lists the rules;
// run_with_ratio_checks() runs them and fails when a rule is missed:
//
//   int main(int argc, char** argv) {
//     return bench::run_with_ratio_checks(argc, argv, {{"BM_Ours", "BM_Plain", 0.8}});
//   }
//
// The ratio is the baseline's time per iteration over ours, each the best
// of its repetitions (the least disturbed by other work on the machine).
//
// Run so, each benchmark's repetitions follow one another, and on a machine
// whose speed changes for seconds at a time (a virtual machine: its
// neighbours, the clock frequency) one side can be measured wholly in a
// slow spell and the other in a fast one.  A program with a tight limit
// therefore runs in rounds instead:
//
//   BENCHMARK(BM_Ours)->Iterations(1);     // no repetitions of its own
//   BENCHMARK(BM_Plain)->Iterations(1);
//   ...
//   return bench::run_with_ratio_checks(argc, argv, rules, bench::Rounds{5});
//
// Each round runs every chosen benchmark once, in the order of
// registration, so the two sides of a rule alternate (A B A B ...) and
// see the same spells; a rule's ratio is the median over the rounds of its
// ratio within each round (bench/ratio_rules.h).  A benchmark that keeps
// repetitions of its own runs them all in each round, its best counting.
//
// What one benchmark leaves behind can slow the next one down: a benchmark
// that writes and removes files of hundreds of megabytes leaves the kernel
// with dirty pages to write back and freed memory to take back, and a copy
// that runs in the seconds after it gets less of the memory's bandwidth,
// the more so the more threads it copies with.  A program whose rounds
// would set such cases before the others gives them phases instead:
//
//   bench::Rounds{5, {{"BM_Read", "BM_Fread"}, {"BM_Write", "BM_Fwrite"}}}
//
// runs every round of the first list's benchmarks (each round in their
// order of registration), then every round of the second's; the two sides
// of a rule belong in the same phase.  With phases, only the benchmarks
// listed run.
//
// A benchmark that ends with an error (state.SkipWithError: the routine
// under test, or the baseline, went wrong) fails the program, and a rule
// with such a side is missed; so is a rule whose sides were not measured
// unless a --benchmark_filter left them out.
#ifndef MORVICK_BENCH_RATIO_CHECK_H
#define MORVICK_BENCH_RATIO_CHECK_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_rules.h"

namespace bench {

// How many times run_with_ratio_checks() runs the chosen benchmarks in turn,
// and in which phases (none: all of them in each round).
struct Rounds {
  Rounds() = default;
  // (A constructor rather than an aggregate, so that Rounds{5} names no
  // phases without a missing-initializer warning.)
  Rounds(int count_, std::vector<std::vector<std::string>> phases_ = {})  // NOLINT
      : count(count_), phases(std::move(phases_)) {}
  int count = 1;
  std::vector<std::vector<std::string>> phases;
};

class RoundTimeReporter : public benchmark::ConsoleReporter {
 public:
  RoundTimeReporter() : ConsoleReporter(isatty(1) != 0 ? OO_ColorTabular : OO_Tabular) {}
  // The machine's description once, not once a round.
  bool ReportContext(const Context& context) override {
    if (described_) return true;
    described_ = true;
    return ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        errors.emplace(run.benchmark_name(), run.error_message);
        times.failed.insert(run.run_name.function_name);
        continue;
      }
      if (run.iterations == 0) continue;
      times.add(run.run_name.function_name, round,
                run.real_accumulated_time / static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::size_t round = 0;
  RatioTimes times;
  std::map<std::string, std::string> errors;  // full name: the error

 private:
  bool described_ = false;
};

// True when a --benchmark_filter (or BENCHMARK_FILTER) chose what runs.
inline bool filtered() {
  const std::string f = benchmark::GetBenchmarkFilter();
  return !f.empty() && f != "." && f != "all";
}

inline int run_with_ratio_checks(int argc, char** argv, const std::vector<RatioRule>& rules,
                                 Rounds rounds = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RoundTimeReporter reporter;
  if (rounds.phases.empty()) {
    for (int k = 0; k < rounds.count; ++k) {
      reporter.round = static_cast<std::size_t>(k);
      if (rounds.count > 1) std::printf("-- round %d of %d\n", k + 1, rounds.count);
      std::fflush(stdout);
      benchmark::RunSpecifiedBenchmarks(&reporter);
    }
  }
  const std::size_t phases = rounds.phases.size();
  for (std::size_t p = 0; p < phases; ++p) {
    const std::string chosen_filter =
        phase_filter(rounds.phases[p], benchmark::GetBenchmarkFilter());
    if (chosen_filter.empty()) continue;
    for (int k = 0; k < rounds.count; ++k) {
      reporter.round = static_cast<std::size_t>(k);
      std::printf("-- phase %zu of %zu, round %d of %d\n", p + 1, phases, k + 1, rounds.count);
      std::fflush(stdout);
      benchmark::RunSpecifiedBenchmarks(&reporter, chosen_filter);
    }
  }
  benchmark::Shutdown();
  int missed = 0;
  for (const auto& [name, error] : reporter.errors) {
    std::printf("%s: ERROR %s\n", name.c_str(), error.c_str());
    ++missed;
  }
  std::vector<std::string> lines;
  missed += judge_ratios(reporter.times, rules, filtered(), lines);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return missed == 0 ? 0 : 1;
}

}  // namespace bench

#endif
