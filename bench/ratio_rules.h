// The verdict on speed ratios between benchmarks of one run, apart from
// running them (bench/ratio_check.h runs them and feeds this), so that it
// can be checked on made-up times:
//
//   bench::RatioTimes t;
//   t.add("BM_Ours", 0, 0.012);     // round 0: 12 ms per iteration
//   t.add("BM_Plain", 0, 0.011);
//   std::vector<std::string> lines;
//   const int missed = bench::judge_ratios(t, {{"BM_Ours", "BM_Plain", 0.9}}, false, lines);
//
// A run is made of rounds.  Within a round the two sides of a rule are
// measured close together in time, so they see the same state of the
// machine; the rule's ratio is the median over the rounds of the
// baseline's time over ours in that round.  A run of one round is the
// plain case: each side's best repetition.
//
// A run may also be made of phases, each a list of benchmarks that run all
// their rounds before the next phase starts (bench/ratio_check.h);
// phase_filter() gives the benchmark filter that runs one phase's
// benchmarks, those the user's own filter chooses among them.
#ifndef MORVICK_BENCH_RATIO_RULES_H
#define MORVICK_BENCH_RATIO_RULES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The baseline's time over ours must be at least min_ratio.
struct RatioRule {
  std::string ours;
  std::string baseline;
  double min_ratio;
};

// Times per iteration (seconds) by benchmark function name and round.
struct RatioTimes {
  // times[name][round]: the best time of that benchmark in that round;
  // NaN for a round in which it was not measured.
  std::map<std::string, std::vector<double>> times;
  std::set<std::string> failed;  // function names that ended with an error

  void add(const std::string& name, std::size_t round, double t) {
    std::vector<double>& v = times[name];
    if (v.size() <= round) v.resize(round + 1, std::numeric_limits<double>::quiet_NaN());
    v[round] = std::isnan(v[round]) ? t : std::min(v[round], t);
  }
};

// The middle value (the mean of the two middle ones for an even count); NaN
// for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 != 0) return upper;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

// One line per rule in `lines`, "ratio <baseline> / <ours>: ..." (the
// ratio it gives, the baseline's time over ours) ending in "ok" or
// "MISSED" (or saying the filter left it out); returns the number of rules
// missed.  A rule is missed when a side ended with an error, when
// no round measured both sides (unless `filtered`: a --benchmark_filter
// chose what runs) or when its ratio is below the limit.  With more than
// one round the line also gives the number of rounds paired and each
// side's median time, the baseline's first as in the label.
inline int judge_ratios(const RatioTimes& run, const std::vector<RatioRule>& rules, bool filtered,
                        std::vector<std::string>& lines) {
  int missed = 0;
  char text[512];
  for (const RatioRule& r : rules) {
    const std::string head = "ratio " + r.baseline + " / " + r.ours + ": ";
    if (run.failed.count(r.ours) != 0 || run.failed.count(r.baseline) != 0) {
      lines.push_back(head + "a side ended with an error MISSED");
      ++missed;
      continue;
    }
    std::vector<double> ratios, ours, base;
    const auto o = run.times.find(r.ours);
    const auto b = run.times.find(r.baseline);
    if (o != run.times.end() && b != run.times.end()) {
      const std::size_t rounds = std::min(o->second.size(), b->second.size());
      for (std::size_t k = 0; k < rounds; ++k) {
        const double to = o->second[k], tb = b->second[k];
        if (std::isnan(to) || std::isnan(tb)) continue;
        ratios.push_back(tb / to);
        ours.push_back(to);
        base.push_back(tb);
      }
    }
    if (ratios.empty()) {
      if (filtered) {
        lines.push_back(head + "not measured (left out by the filter)");
      } else {
        lines.push_back(head + "not measured MISSED");
        ++missed;
      }
      continue;
    }
    const double ratio = median(ratios);
    const bool ok = ratio >= r.min_ratio;
    if (ratios.size() == 1) {
      std::snprintf(text, sizeof text, "%.2f (at least %.2f) %s", ratio, r.min_ratio,
                    ok ? "ok" : "MISSED");
    } else {
      std::snprintf(text, sizeof text,
                    "%.2f (at least %.2f; median of %zu rounds, %.4g ms / %.4g ms) %s", ratio,
                    r.min_ratio, ratios.size(), median(base) * 1e3, median(ours) * 1e3,
                    ok ? "ok" : "MISSED");
    }
    lines.push_back(head + text);
    if (!ok) ++missed;
  }
  return missed;
}

// The benchmark filter (an extended regular expression, as
// --benchmark_filter takes) that runs exactly those of `names` (function
// names) that `chosen` selects; empty when it selects none of them.
// `chosen` is the user's filter: empty, "." or "all" select every name; a
// leading '-' selects the names it does not match.
inline std::string phase_filter(const std::vector<std::string>& names, const std::string& chosen) {
  const bool every = chosen.empty() || chosen == "." || chosen == "all";
  const bool negated = !every && chosen[0] == '-';
  const std::regex pattern(every ? std::string(".") : chosen.substr(negated ? 1 : 0),
                           std::regex::extended | std::regex::nosubs);
  std::string picked;
  for (const std::string& name : names) {
    if (!every && std::regex_search(name, pattern) == negated) continue;
    if (!picked.empty()) picked += '|';
    for (const char c : name) {
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) picked += '\\';
      picked += c;
    }
  }
  // A name is followed by nothing or by its arguments ("/iterations:1").
  return picked.empty() ? picked : "^(" + picked + ")(/|$)";
}

}  // namespace bench

#endif
