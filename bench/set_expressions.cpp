// Set expressions, product names and subset maps against hand-written
// baselines measured in the same run:
//   - KVSTEXP union, intersection and relative complement of two sets of
//     200,000 names (half shared, in the other case) against hashing one
//     side case-folded and probing the other, at most 2.0 x; the same at
//     400,000 names at most 2.5 x the time at 200,000;
//   - KVELPR on 1000 x 1000 elements against forming the same names and
//     inserting them, case-folded, into a reserved hash set, at most 2.0 x;
//   - KVSSEL (500,000 names in a set of 1,000,000) against a hash of the big
//     set's folded names probed by the small set's, and KVSSC (the same
//     sizes) against a bitmap loop, at most 2.0 x each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/status.h"
#include "runenv/terminal.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/set_expressions.h"
#include "tables/set_statement_helpers.h"
#include "tables/stores.h"
#include "tables/subsets.h"

namespace morvick {
namespace {

inline char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Name i: 12 characters (the first 12 of "nm" and ten digits or more),
// the case of its letters by `upper`.
std::string name_of(std::size_t i, bool upper) {
  char name[24];
  std::snprintf(name, sizeof name, "nm%010zu", static_cast<std::size_t>(i * 7919 % 100000000000ULL));
  std::string s(name, 12);
  if (upper) s[0] = 'N', s[1] = 'M';
  return s;
}

// A folded copy of names (12 characters each) in one buffer.
void folded(const TextArray& names, std::size_t first, std::size_t n, std::string& out) {
  out.resize(n * 12);
  const char* from = names.data() + first * 12;
  for (std::size_t k = 0; k < n * 12; ++k) out[k] = fold(from[k]);
}

// ---- Set expressions ---------------------------------------------------

// Set 1 A: names 0..n-1; set 2 B: names n/2 .. 3n/2-1 in capitals (half
// shared); set 3: A <op> B, its names after theirs.
void set_up_expression(std::size_t n, int32_t op) {
  bench::fresh_run();
  Status st;
  ZXINC5_ALLST('p', 3, st);
  ZXINC3_ALLEL('p', static_cast<int64_t>(4 * n), st);
  ZXINC5& z = zxinc5();
  TextArray& stel = zxinc3().STEL;
  z.NUMST = 3;
  for (std::size_t i = 0; i < n; ++i) stel.assign(i, name_of(i, false));
  for (std::size_t i = 0; i < n; ++i) stel.assign(n + i, name_of(n / 2 + i, true));
  z.SSZ = {static_cast<int32_t>(n), static_cast<int32_t>(n), -1};
  z.ELAD = {1, static_cast<int32_t>(n + 1), static_cast<int32_t>(2 * n + 1)};
  KVBAS1_KVANTERMNSING(3, st);
  KVBAS1_KVASETEXPARRAY(3, st);
  KVBAS1_KVASETSINGLETONARRAY(1, st);
  KVBAS1_KVASETEXPSTACK(false, st);
  KVBAS1& b = kvbas1();
  b.NTermsSetExp[2] = 3;
  b.SetExpArray = {1, op, 2};
  if (st.failed()) std::abort();
}

void expression(benchmark::State& state, std::size_t n, int32_t op, std::size_t expected) {
  set_up_expression(n, op);
  const ZXINC5& z = zxinc5();
  int32_t size = 0;
  bool done = false;
  Status st;
  // The stacks grow to what this expression needs once per run; the loop
  // measures the evaluation itself.
  {
    std::string error_type(20, ' ');
    KVSTEXP("kv", 3, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, 0, true, false, 0, {}, done,
            error_type, size, st);
  }
  for (auto _ : state) {
    std::string error_type(20, ' ');
    KVSTEXP("kv", 3, z.MMNST, z.NUMST, z.SSZ, z.ELAD, z.STNM, 0, true, false, 0, {}, done,
            error_type, size, st);
    benchmark::DoNotOptimize(size);
  }
  if (!done || st.failed() || static_cast<std::size_t>(size) != expected)
    state.SkipWithError("the expression went wrong");
  reset_context();
}

// Hash one side folded, probe the other, copy the result's names.
void expression_baseline(benchmark::State& state, std::size_t n, char op, std::size_t expected) {
  TextArray names(2 * n, 12);
  for (std::size_t i = 0; i < n; ++i) names.assign(i, name_of(i, false));
  for (std::size_t i = 0; i < n; ++i) names.assign(n + i, name_of(n / 2 + i, true));
  TextArray result(2 * n, 12);
  std::string hashed, probed;
  std::size_t size = 0;
  for (auto _ : state) {
    // Union: hash A, add the names of B not in it.  Intersection and
    // relative complement: hash B, keep the names of A in it (not in it).
    const bool union_op = op == 'u';
    const std::size_t hash_first = union_op ? 0 : n;
    const std::size_t probe_first = union_op ? n : 0;
    folded(names, hash_first, n, hashed);
    folded(names, probe_first, n, probed);
    std::unordered_set<std::string_view> set;
    set.reserve(n);
    for (std::size_t i = 0; i < n; ++i) set.insert(std::string_view(hashed).substr(i * 12, 12));
    size = 0;
    if (union_op) {
      std::memcpy(result.data(), names.data(), n * 12);
      size = n;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const bool in = set.count(std::string_view(probed).substr(i * 12, 12)) != 0;
      const bool keep = union_op ? !in : (op == 'i' ? in : !in);
      if (keep) std::memcpy(result.entry(size++), names[probe_first + i].data(), 12);
    }
    benchmark::DoNotOptimize(result.data());
  }
  if (size != expected) state.SkipWithError("the baseline went wrong");
}

// ---- Product names -----------------------------------------------------

constexpr int32_t kSide = 1000;

void set_up_product() {
  bench::fresh_run();
  Status st;
  ZXINC3_ALLEL('p', 2 * kSide + kSide * kSide, st);
  TextArray& stel = zxinc3().STEL;
  char name[16];
  for (int32_t i = 0; i < kSide; ++i) {
    std::snprintf(name, sizeof name, "ag%04d", i);
    stel.assign(static_cast<std::size_t>(i), name);
    std::snprintf(name, sizeof name, "r%05d", i);
    stel.assign(static_cast<std::size_t>(kSide + i), name);
  }
}

void BM_ProductNames(benchmark::State& state) {
  set_up_product();
  bool ok = false;
  Status st;
  for (auto _ : state) {
    std::string n1(12, ' '), n2(12, ' ');
    int32_t i = 0, j = 0;
    KVELPR(0, zxinc3().STEL, "FIRST", "SECOND", 1, kSide + 1, 2 * kSide + 1, kSide, kSide, ok, n1,
           n2, i, j, st);
    benchmark::DoNotOptimize(zxinc3().STEL.data());
  }
  if (!ok || st.failed()) state.SkipWithError("the product went wrong");
  reset_context();
}

// The same names (both parts abbreviated to 6 and 5 characters), folded
// into a reserved hash set.
void BM_ProductNamesBaseline(benchmark::State& state) {
  TextArray out(static_cast<std::size_t>(kSide) * kSide, 12);
  std::string keys(out.size() * 12, ' ');
  for (auto _ : state) {
    std::vector<std::string> left(kSide), right(kSide);
    char part[32];
    for (int32_t i = 0; i < kSide; ++i) {
      std::snprintf(part, sizeof part, "F%dag%04d", i + 1, i);
      left[static_cast<std::size_t>(i)] = std::string(part).substr(0, 6) + "_";
      std::snprintf(part, sizeof part, "S%dr%05d", i + 1, i);
      right[static_cast<std::size_t>(i)] = std::string(part).substr(0, 5);
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(out.size());
    std::size_t k = 0;
    for (int32_t j = 0; j < kSide; ++j) {
      for (int32_t i = 0; i < kSide; ++i, ++k) {
        char* name = out.entry(k);
        std::memset(name, ' ', 12);
        const std::string& a = left[static_cast<std::size_t>(i)];
        const std::string& b = right[static_cast<std::size_t>(j)];
        std::memcpy(name, a.data(), a.size());
        std::memcpy(name + a.size(), b.data(), b.size());
        char* key = keys.data() + k * 12;
        for (int c = 0; c < 12; ++c) key[c] = fold(name[c]);
        seen.insert(std::string_view(key, 12));
      }
    }
    if (seen.size() != out.size()) state.SkipWithError("the baseline went wrong");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ProductNames)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ProductNamesBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- Subset maps -------------------------------------------------------

constexpr std::size_t kBig = 1'000'000;
constexpr std::size_t kSmall = 500'000;

// Set 1 BIG: names 0..kBig-1; set 2 SMALL: every other one, in capitals.
void set_up_subset() {
  bench::fresh_run();
  Status st;
  ZXINC5_ALLST('p', 3, st);
  ZXINC3_ALLEL('p', static_cast<int64_t>(kBig + 2 * kSmall), st);
  ZXINC5& z = zxinc5();
  z.NUMST = 3;
  TextArray& stel = zxinc3().STEL;
  for (std::size_t i = 0; i < kBig; ++i) stel.assign(i, name_of(i, false));
  for (std::size_t i = 0; i < kSmall; ++i) stel.assign(kBig + i, name_of(2 * i + 1, true));
  z.SSZ = {static_cast<int32_t>(kBig), static_cast<int32_t>(kSmall), static_cast<int32_t>(kSmall)};
  z.ELAD = {1, static_cast<int32_t>(kBig + 1), static_cast<int32_t>(kBig + kSmall + 1)};
  if (st.failed()) std::abort();
}

void BM_SubsetByNames(benchmark::State& state) {
  set_up_subset();
  std::vector<int32_t> map(kSmall);
  const ZXINC5& z = zxinc5();
  Status st;
  for (auto _ : state) {
    KVSSEL(2, 1, static_cast<int32_t>(kSmall), map, zxinc3().MMEL, zxinc3().STEL, z.STNM, z.SSZ,
           z.ELAD, st);
    benchmark::DoNotOptimize(map.data());
  }
  if (st.failed() || map[1] != 4) state.SkipWithError("the map went wrong");
  reset_context();
}

void BM_SubsetByNamesBaseline(benchmark::State& state) {
  TextArray names(kBig + kSmall, 12);
  for (std::size_t i = 0; i < kBig; ++i) names.assign(i, name_of(i, false));
  for (std::size_t i = 0; i < kSmall; ++i) names.assign(kBig + i, name_of(2 * i + 1, true));
  std::vector<int32_t> map(kSmall);
  std::string big, small;
  for (auto _ : state) {
    folded(names, 0, kBig, big);
    folded(names, kBig, kSmall, small);
    std::unordered_map<std::string_view, int32_t> where;
    where.reserve(kBig);
    for (std::size_t i = 0; i < kBig; ++i)
      where.emplace(std::string_view(big).substr(i * 12, 12), static_cast<int32_t>(i + 1));
    for (std::size_t i = 0; i < kSmall; ++i) {
      const auto it = where.find(std::string_view(small).substr(i * 12, 12));
      map[i] = it == where.end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(map.data());
  }
  if (map[1] != 4) state.SkipWithError("the baseline went wrong");
}
BENCHMARK(BM_SubsetByNames)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SubsetByNamesBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The complement of the odd positions (declaration 1, the map of set 2 in
// set 1) in set 1 is set 3, declaration 2.
void BM_ComplementMap(benchmark::State& state) {
  set_up_subset();
  Status st;
  ZXINC5_ALLSS('p', 2, st);
  ZXINC6_ALLSSM('p', static_cast<int64_t>(2 * kSmall), st);
  ZXINC5& z = zxinc5();
  z.NUMSS = 2;
  z.SSMPST = {1, static_cast<int32_t>(kSmall + 1), 0};
  auto& ssmp = zxinc6().SSMP;
  for (std::size_t i = 0; i < kSmall; ++i) ssmp[i] = static_cast<int32_t>(2 * i + 2);
  // The statement record: I1 = 1, I2 = 2, the chain (declaration 1), names.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morvick-bench-" + std::to_string(::getpid()));
  {
    std::string p = "SS02";
    const int32_t ints[] = {1, 2, 1, 1};
    p.append(reinterpret_cast<const char*>(ints), sizeof ints);
    p.append("REST        BIG         n");
    const auto len = static_cast<int32_t>(p.size());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(&len, 4, 1, f);
    std::fwrite(p.data(), 1, p.size(), f);
    std::fwrite(&len, 4, 1, f);
    std::fclose(f);
  }
  int32_t unit = 0;
  std::string desc = "BENCH ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.form = io::Form::unformatted;
  how.action = io::Action::read;
  if (io::open(unit, path.string(), how) != 0) std::abort();
  for (auto _ : state) {
    io::rewind(unit);
    KVSSC("zx", unit, true, 2, z.SSMPST, 3, z.SSZ, zxinc6().DSSMP, "DSSMP", ssmp, st);
    benchmark::DoNotOptimize(ssmp.data());
  }
  if (st.failed() || ssmp[kSmall] != 1 || ssmp[kSmall + 1] != 3)
    state.SkipWithError("the map went wrong");
  io::close(unit);
  std::filesystem::remove(path);
  reset_context();
}

void BM_ComplementMapBaseline(benchmark::State& state) {
  std::vector<int32_t> ssmp(2 * kSmall);
  for (std::size_t i = 0; i < kSmall; ++i) ssmp[i] = static_cast<int32_t>(2 * i + 2);
  for (auto _ : state) {
    std::vector<uint8_t> image(kBig + 1, 0);
    for (std::size_t k = 0; k < kSmall; ++k) image[static_cast<std::size_t>(ssmp[k])] = 1;
    std::size_t c = 0;
    for (std::size_t i = 1; i <= kBig; ++i)
      if (image[i] == 0) ssmp[kSmall + c++] = static_cast<int32_t>(i);
    benchmark::DoNotOptimize(ssmp.data());
  }
}
BENCHMARK(BM_ComplementMap)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ComplementMapBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5);

struct ExpressionCase {
  const char* name;
  int32_t op;
  char op_char;
};
constexpr ExpressionCase kExpressions[] = {
    {"Union", -3, 'u'}, {"Intersection", -4, 'i'}, {"Complement", -7, '\\'}};

std::size_t expected_size(char op, std::size_t n) {
  return op == 'u' ? n + n / 2 : n / 2;
}

void register_expressions() {
  for (const ExpressionCase& e : kExpressions) {
    for (const std::size_t n : {std::size_t{200'000}, std::size_t{400'000}}) {
      const std::string size = n == 200'000 ? "200k" : "400k";
      benchmark::RegisterBenchmark(("BM_" + std::string(e.name) + "_" + size).c_str(),
                                   [e, n](benchmark::State& s) {
                                     expression(s, n, e.op, expected_size(e.op_char, n));
                                   })
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(5);
    }
    benchmark::RegisterBenchmark(("BM_" + std::string(e.name) + "Baseline_200k").c_str(),
                                 [e](benchmark::State& s) {
                                   expression_baseline(s, 200'000, e.op_char,
                                                       expected_size(e.op_char, 200'000));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
  }
}

}  // namespace
}  // namespace morvick

int main(int argc, char** argv) {
  morvick::register_expressions();
  std::vector<bench::RatioRule> rules = {
      {"BM_ProductNames", "BM_ProductNamesBaseline", 0.5},
      {"BM_SubsetByNames", "BM_SubsetByNamesBaseline", 0.5},
      {"BM_ComplementMap", "BM_ComplementMapBaseline", 0.5},
  };
  for (const auto& e : morvick::kExpressions) {
    const std::string n = e.name;
    rules.push_back({"BM_" + n + "_200k", "BM_" + n + "Baseline_200k", 0.5});
    rules.push_back({"BM_" + n + "_400k", "BM_" + n + "_200k", 0.4});
  }
  return bench::run_with_ratio_checks(argc, argv, rules);
}
