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
// A benchmark that ends with an error (state.SkipWithError: the routine
// under test, or the baseline, went wrong) fails the program, and a rule
// with such a side is missed; so is a rule whose sides were not measured
// unless a --benchmark_filter left them out.
#ifndef MORVICK_BENCH_RATIO_CHECK_H
#define MORVICK_BENCH_RATIO_CHECK_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

struct RatioRule {
  std::string ours;
  std::string baseline;
  double min_ratio;
};

class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  BestTimeReporter() : ConsoleReporter(isatty(1) != 0 ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        errors.emplace(run.benchmark_name(), run.error_message);
        failed.insert(run.run_name.function_name);
        continue;
      }
      if (run.iterations == 0) continue;
      const double t = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = best.emplace(run.run_name.function_name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> best;           // by function name
  std::set<std::string> failed;                 // function names with an error
  std::map<std::string, std::string> errors;   // full name: the error
};

// True when a --benchmark_filter (or BENCHMARK_FILTER) chose what runs.
inline bool filtered() {
  const std::string f = benchmark::GetBenchmarkFilter();
  return !f.empty() && f != "." && f != "all";
}

inline int run_with_ratio_checks(int argc, char** argv, const std::vector<RatioRule>& rules) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int missed = 0;
  for (const auto& [name, error] : reporter.errors) {
    std::printf("%s: ERROR %s\n", name.c_str(), error.c_str());
    ++missed;
  }
  for (const RatioRule& r : rules) {
    const auto ours = reporter.best.find(r.ours);
    const auto base = reporter.best.find(r.baseline);
    if (reporter.failed.count(r.ours) != 0 || reporter.failed.count(r.baseline) != 0) {
      std::printf("ratio %s / %s: a side ended with an error MISSED\n", r.ours.c_str(),
                  r.baseline.c_str());
      continue;  // counted with the errors above
    }
    if (ours == reporter.best.end() || base == reporter.best.end()) {
      if (filtered()) {
        std::printf("ratio %s / %s: not measured (left out by the filter)\n", r.ours.c_str(),
                    r.baseline.c_str());
      } else {
        std::printf("ratio %s / %s: not measured MISSED\n", r.ours.c_str(), r.baseline.c_str());
        ++missed;
      }
      continue;
    }
    const double ratio = base->second / ours->second;
    const bool ok = ratio >= r.min_ratio;
    std::printf("ratio %s / %s: %.2f (at least %.2f) %s\n", r.ours.c_str(), r.baseline.c_str(),
                ratio, r.min_ratio, ok ? "ok" : "MISSED");
    if (!ok) ++missed;
  }
  return missed == 0 ? 0 : 1;
}

}  // namespace bench

#endif
