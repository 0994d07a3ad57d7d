// The verdict of the benchmark programs on their speed ratios: rounds
// paired, the median ratio against the limit, sides unmeasured or failed;
// and the filter that runs one phase of a program's benchmarks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_rules.h"

namespace {

// NaN compares unequal even to itself, so the loops below find this mark with std::isnan rather
// than with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* what;
  // The index is the round number, so the sides pair by position. The lengths may differ, and an
  // empty vector is a side without a time.
  std::vector<double> ours, baseline;  // ms per round; kNone: not measured then
  std::set<std::string> failed;
  // Excuses a side without times from counting as a miss, but not a side that ended with an error.
  bool filtered;
  double limit;
  const char* line;  // after "ratio BM_Plain / BM_Ours: "
  int missed;
};

// The ratio is the baseline's time over ours, so a value above 1 means ours is faster: 12 ms / 10
// ms gives 1.20.
TEST(BenchRatioRules, VerdictOfARule) {
  // In the slow-spell case the rounds give 0.95, 0.95, 10 / 10.6 = 0.94, 9 / 20 = 0.45 and 0.95,
  // so the median is 0.95 and passes 0.91. The best time of each side would give 9 / 10.6 = 0.85
  // and a miss. The times printed there are medians too, 19 ms and 20 ms. With a single paired
  // round the line leaves the median and the times out.
  const Case cases[] = {
      {"one round, ratio above the limit", {10}, {12}, {}, false, 1.0, "1.20 (at least 1.00) ok", 0},
      {"one round, ratio below the limit", {10}, {8}, {}, false, 0.91, "0.80 (at least 0.91) MISSED",
       1},
      {"sides alternate through a slow spell: each round's ratio counts, not each side's best",
       {20, 20, 10.6, 20, 20},
       {19, 19, 10, 9, 19},
       {},
       false,
       0.91,
       "0.95 (at least 0.91; median of 5 rounds, 19 ms / 20 ms) ok",
       0},
      {"most rounds below the limit", {10, 10, 10}, {8, 12, 8.5}, {}, false, 0.91,
       "0.85 (at least 0.91; median of 3 rounds, 8.5 ms / 10 ms) MISSED", 1},
      {"only rounds with both sides are paired", {10, kNone, 10}, {kNone, 9, 9}, {}, false, 0.85,
       "0.90 (at least 0.85) ok", 0},
      {"the sides never measured in one round", {10, kNone}, {kNone, 9}, {}, false, 0.5,
       "not measured MISSED", 1},
      {"a side not measured", {10}, {}, {}, false, 0.5, "not measured MISSED", 1},
      {"a side left out by the filter", {}, {9}, {}, true, 0.5,
       "not measured (left out by the filter)", 0},
      {"the baseline ended with an error", {10}, {}, {"BM_Plain"}, false, 0.5,
       "a side ended with an error MISSED", 1},
      {"ours ended with an error, even under a filter", {}, {9}, {"BM_Ours"}, true, 0.5,
       "a side ended with an error MISSED", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench::RatioTimes run;
    // The times go in as seconds, hence the division by 1e3. A skipped round still advances k, so
    // later rounds keep their numbers.
    for (std::size_t k = 0; k < c.ours.size(); ++k)
      if (!std::isnan(c.ours[k])) run.add("BM_Ours", k, c.ours[k] / 1e3);
    for (std::size_t k = 0; k < c.baseline.size(); ++k)
      if (!std::isnan(c.baseline[k])) run.add("BM_Plain", k, c.baseline[k] / 1e3);
    run.failed = c.failed;
    std::vector<std::string> lines;
    const int missed =
        bench::judge_ratios(run, {{"BM_Ours", "BM_Plain", c.limit}}, c.filtered, lines);
    EXPECT_EQ(missed, c.missed);
    // Fatal on failure, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("ratio BM_Plain / BM_Ours: ") + c.line);
  }
}

TEST(BenchRatioRules, BestRepetitionWithinARound) {
  // Repetitions within one round: the best of each side counts (14 ms and
  // 10 ms for ours, so 11 / 10, not 11 / 14).
  bench::RatioTimes run;
  run.add("BM_Ours", 0, 0.014);
  // The better time comes second, so keeping the first one would show: 11 / 14 = 0.79 would miss
  // the limit of 1.00.
  run.add("BM_Ours", 0, 0.010);
  run.add("BM_Plain", 0, 0.011);
  std::vector<std::string> lines;
  EXPECT_EQ(bench::judge_ratios(run, {{"BM_Ours", "BM_Plain", 1.0}}, false, lines), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ratio BM_Plain / BM_Ours: 1.10 (at least 1.00) ok");
}

TEST(BenchRatioRules, EveryRuleJudged) {
  // Misses add up over the rules, one line each in the rules' order.
  bench::RatioTimes run;
  run.add("BM_A", 0, 0.010);
  run.add("BM_B", 0, 0.005);
  std::vector<std::string> lines;
  // The same pair is judged under two limits: 5 ms / 10 ms = 0.50 passes 0.4 and misses 0.6. BM_C
  // has no time, which is a miss however low its limit.
  const int missed = bench::judge_ratios(
      run, {{"BM_A", "BM_B", 0.4}, {"BM_A", "BM_B", 0.6}, {"BM_A", "BM_C", 0.1}}, false, lines);
  EXPECT_EQ(missed, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"ratio BM_B / BM_A: 0.50 (at least 0.40) ok",
                                             "ratio BM_B / BM_A: 0.50 (at least 0.60) MISSED",
                                             "ratio BM_C / BM_A: not measured MISSED"}));
}

TEST(BenchRatioRules, Median) {
  // The values need not be sorted. An even count takes the mean of the middle two: {4, 1, 3, 2}
  // gives (2 + 3) / 2 = 2.5.
  const struct {
    std::vector<double> values;
    double median;
  } cases[] = {{{3}, 3}, {{5, 1, 3}, 3}, {{4, 1, 3, 2}, 2.5}, {{0.9, 0.45, 0.95, 0.95, 0.94}, 0.94}};
  for (const auto& c : cases) EXPECT_EQ(bench::median(c.values), c.median);
  EXPECT_TRUE(std::isnan(bench::median({})));
}

TEST(BenchRatioRules, PhaseFilterRunsExactlyThePhasesChosenBenchmarks) {
  // Names that begin with one another: a filter that matched a name's
  // prefix would run BM_ReadFread with BM_Read.
  const std::vector<std::string> phase = {"BM_Read", "BM_ReadFread", "BM_Read5", "BM_Write"};
  // BM_WriteLoop begins with a name of the phase and XBM_Read ends with one, so the filter has to
  // hold at both ends of a name.
  const std::vector<std::string> registered = {"BM_Read",  "BM_ReadFread", "BM_Read5",
                                               "BM_Write", "BM_WriteLoop", "XBM_Read"};
  // An empty filter, "." and "all" choose the whole phase, and a leading "-" takes the matching
  // names out. "Loop" matches just BM_WriteLoop, which is not in the phase, so nothing is left to
  // run.
  const struct {
    const char* chosen;  // the user's filter
    std::set<std::string> runs;
  } cases[] = {
      {"", {"BM_Read", "BM_ReadFread", "BM_Read5", "BM_Write"}},
      {".", {"BM_Read", "BM_ReadFread", "BM_Read5", "BM_Write"}},
      {"all", {"BM_Read", "BM_ReadFread", "BM_Read5", "BM_Write"}},
      {"Read", {"BM_Read", "BM_ReadFread", "BM_Read5"}},
      {"Read$", {"BM_Read"}},
      {"Fread|Write", {"BM_ReadFread", "BM_Write"}},
      {"-Read", {"BM_Write"}},
      {"Loop", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string phase_regex = bench::phase_filter(phase, c.chosen);
    // An empty result means that no benchmark is to run, so it is not tried as a pattern.
    if (c.runs.empty()) {
      EXPECT_EQ(phase_regex, "");
      continue;
    }
    // The filter is matched against each benchmark's full name.
    const std::regex filter(phase_regex, std::regex::extended | std::regex::nosubs);
    std::set<std::string> runs;
    for (const std::string& name : registered) {
      // Settings may follow the name after a slash. "Read$" must therefore still run
      // BM_Read/iterations:1, although that full name does not end in "Read".
      for (const std::string& full : {name, name + "/iterations:1", name + "/repeats:3"}) {
        const bool run = std::regex_search(full, filter);
        EXPECT_EQ(run, c.runs.count(name) != 0) << full;
        if (run) runs.insert(name);
      }
    }
    EXPECT_EQ(runs, c.runs);
  }
}

}  // namespace
