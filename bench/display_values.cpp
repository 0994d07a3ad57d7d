// The value writers and the Display file against plain baselines measured
// in the same run:
//   - KVTRSS "f" and "t" over N values with one positive subset step on
//     each of two dimensions, at most 1.5 x a hand-written loop over
//     precomputed per-dimension index vectors; without steps at most 1.2 x
//     a plain nested copy;
//   - KVCUVTV and KV1DATCV of N reals at most 1.2 x memcpy of the bytes;
//   - KVWCVVA "har" of N reals at most 1.1 x PUT7RESS called directly on
//     the same array (and it allocates nothing of the array's size);
//   - KVDSP of a 2000 x 2000 real coefficient (continuous mode, width 132,
//     6 decimals) at most 2 x a loop that formats the same values with
//     snprintf("%12.6f") into lines of the same length and writes them.
// N is 10^8 (BENCH_VALUES sets another, e.g. 10000000 on a small machine;
// the benchmarks over N values then run more iterations, as many more as N
// is smaller, at most ten times as many).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "cmdfile/display_options.h"
#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/units.h"
#include "statements/coefficient_copies.h"
#include "statements/display_file.h"
#include "statements/model_storage.h"
#include "statements/subarray_copies.h"
#include "statements/value_writers.h"
#include "tables/model_tables.h"

namespace morvick {
namespace {

using I7 = std::array<int32_t, 7>;
const I7 kOnes{1, 1, 1, 1, 1, 1, 1};

int64_t total_values() {
  const char* v = std::getenv("BENCH_VALUES");
  return v != nullptr ? std::atoll(v) : 100000000;
}
// A benchmark's iterations over N values: the count that suits 10^8 values,
// raised for a smaller N (at most ten times) so that each benchmark still
// runs long enough for its ratio to be steady.
int64_t iterations(int64_t at_full) {
  const int64_t n = std::max<int64_t>(total_values(), 1);
  return at_full * std::clamp<int64_t>(100000000 / n, 1, 10);
}
// The side of a square of about N values.
int32_t side() {
  int32_t s = 1;
  while (int64_t{s + 1} * (s + 1) <= total_values()) ++s;
  return s;
}

// ---- Sub-array copies --------------------------------------------------------

// A subset of side elements in a set of side + side / 100 along each of two
// dimensions: every 100th element of the big set is left out.
struct Stepped {
  int32_t n = side();
  int32_t big = n + n / 100;
  std::vector<int32_t> map;  // subset element p -> big-set position
  std::vector<float> array = std::vector<float>(static_cast<std::size_t>(int64_t{big} * big), 1.0f);
  std::vector<float> vect = std::vector<float>(static_cast<std::size_t>(int64_t{n} * n), 2.0f);
  Stepped() {
    for (int32_t p = 1, q = 1; p <= n; ++q) {
      if (q % 101 != 0) {
        map.push_back(q);
        ++p;
      }
    }
  }
};
Stepped& stepped() {
  static Stepped s;
  return s;
}

void kvtrss_steps(benchmark::State& state, char act) {
  bench::fresh_run();
  Stepped& s = stepped();
  const I7 n{s.n, s.n, 1, 1, 1, 1, 1}, bd{s.big, s.big, 1, 1, 1, 1, 1}, steps{1, 1};
  const std::vector<int32_t> list{0, 0};
  for (auto _ : state) {
    Status st;
    KVTRSS(act, static_cast<int64_t>(s.vect.size()), "DWA", s.vect, n, bd, s.array, kOnes, s.map,
           steps, list, {}, st);
    if (st.failed()) state.SkipWithError("KVTRSS failed");
    benchmark::ClobberMemory();
  }
}
void BM_KVTRSS_StepsFrom(benchmark::State& state) { kvtrss_steps(state, 'f'); }
void BM_KVTRSS_StepsTo(benchmark::State& state) { kvtrss_steps(state, 't'); }
BENCHMARK(BM_KVTRSS_StepsFrom)->Unit(benchmark::kMillisecond)->Iterations(iterations(16));
BENCHMARK(BM_KVTRSS_StepsTo)->Unit(benchmark::kMillisecond)->Iterations(iterations(15));

void hand_index_loop(benchmark::State& state, bool from) {
  Stepped& s = stepped();
  for (auto _ : state) {
    std::vector<int64_t> i1(static_cast<std::size_t>(s.n)), i2(static_cast<std::size_t>(s.n));
    for (int32_t j = 0; j < s.n; ++j) {
      i1[static_cast<std::size_t>(j)] = s.map[static_cast<std::size_t>(j)] - 1;
      i2[static_cast<std::size_t>(j)] = int64_t{s.map[static_cast<std::size_t>(j)] - 1} * s.big;
    }
    float* v = s.vect.data();
    for (int32_t j2 = 0; j2 < s.n; ++j2) {
      float* row = s.array.data() + i2[static_cast<std::size_t>(j2)];
      if (from) {
        for (int32_t j1 = 0; j1 < s.n; ++j1) v[j1] = row[i1[static_cast<std::size_t>(j1)]];
      } else {
        for (int32_t j1 = 0; j1 < s.n; ++j1) row[i1[static_cast<std::size_t>(j1)]] = v[j1];
      }
      v += s.n;
    }
    benchmark::ClobberMemory();
  }
}
void BM_HandLoopFrom(benchmark::State& state) { hand_index_loop(state, true); }
void BM_HandLoopTo(benchmark::State& state) { hand_index_loop(state, false); }
BENCHMARK(BM_HandLoopFrom)->Unit(benchmark::kMillisecond)->Iterations(iterations(15));
BENCHMARK(BM_HandLoopTo)->Unit(benchmark::kMillisecond)->Iterations(iterations(15));

void BM_KVTRSS_Plain(benchmark::State& state) {
  bench::fresh_run();
  Stepped& s = stepped();
  const I7 n{s.n, s.n, 1, 1, 1, 1, 1}, bd{s.big, s.big, 1, 1, 1, 1, 1};
  for (auto _ : state) {
    Status st;
    KVTRSS('f', static_cast<int64_t>(s.vect.size()), "DWA", s.vect, n, bd, s.array, kOnes, {},
           I7{}, {}, {}, st);
    if (st.failed()) state.SkipWithError("KVTRSS failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KVTRSS_Plain)->Unit(benchmark::kMillisecond)->Iterations(iterations(24));

void BM_NestedCopy(benchmark::State& state) {
  Stepped& s = stepped();
  for (auto _ : state) {
    float* v = s.vect.data();
    for (int32_t j2 = 0; j2 < s.n; ++j2) {
      const float* row = s.array.data() + int64_t{j2} * s.big;
      for (int32_t j1 = 0; j1 < s.n; ++j1) v[j1] = row[j1];
      v += s.n;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NestedCopy)->Unit(benchmark::kMillisecond)->Iterations(iterations(26));

// ---- Copies and writes of one coefficient --------------------------------------

// One real coefficient C(S1,S2) of side x side values behind the storage
// hooks.
std::vector<float>& coefficient_values() {
  static std::vector<float> v;
  return v;
}
void bench_coefficient(int32_t, RealViews& R, IntegerViews& I, Status&) {
  R = RealViews{};
  I = IntegerViews{};
  std::vector<float>& v = coefficient_values();
  R[1] = View7<float>(v.data(), 2, {side(), side()});
}

void model_tables(int32_t n1, int32_t n2) {
  bench::fresh_run();
  Status st;
  ZXINC5_ALLST('p', 2, st);
  ZXINC3_ALLEL('p', 1, st);
  ZXINC1_ALLCS(1, st);
  ZXINC1_ALLCSS(2, st);
  ZXINC5& s = zxinc5();
  s.NUMST = 2;
  s.SSZ = {n1, n2};
  s.ELAD = {1, 1};
  s.STNM.assign(0, "S1");
  s.STNM.assign(1, "S2");
  s.STELST = {'u', 'u'};
  s.STTP = {'n', 'n'};
  ZXINC1& z = zxinc1();
  z.NUMCS = 1;
  z.CSNAM.assign(0, "C");
  z.CSTP[0] = 'r';
  z.CSNIND[0] = 2;
  z.CSSTNP[0] = 1;
  z.CSSTN = {1, 2};
  z.CSIUFM[0] = 'n';
  z.CSPOSTSIM[0] = 'n';
  model_storage_services().coefficient = &bench_coefficient;
}

std::vector<float>& flat() {
  static std::vector<float> v;
  return v;
}
void prepare_values() {
  const int64_t n = int64_t{side()} * side();
  if (static_cast<int64_t>(coefficient_values().size()) != n) {
    coefficient_values().assign(static_cast<std::size_t>(n), 0.5f);
    for (int64_t k = 0; k < n; k += 7) coefficient_values()[static_cast<std::size_t>(k)] = static_cast<float>(k % 1000);
    flat().assign(static_cast<std::size_t>(n), 0.0f);
  }
}

void BM_KVCUVTV(benchmark::State& state) {
  model_tables(side(), side());
  prepare_values();
  std::vector<int32_t> none(1);
  for (auto _ : state) {
    Status st;
    KVCUVTV("kv", "cs", 1, false, static_cast<int64_t>(flat().size()), flat(), 1, 1, none, 1, st);
    if (st.failed()) state.SkipWithError("KVCUVTV failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KVCUVTV)->Unit(benchmark::kMillisecond)->Iterations(iterations(27));

void BM_KV1DATCV(benchmark::State& state) {
  model_tables(side(), side());
  prepare_values();
  const std::vector<int32_t> none(1);
  for (auto _ : state) {
    Status st;
    KV1DATCV("kv", "cs", 1, static_cast<int64_t>(flat().size()), flat(), 1, 1, none, 1, st);
    if (st.failed()) state.SkipWithError("KV1DATCV failed");
    benchmark::ClobberMemory();
  }
}

void BM_Memcpy(benchmark::State& state) {
  prepare_values();
  for (auto _ : state) {
    std::memcpy(flat().data(), coefficient_values().data(), flat().size() * sizeof(float));
    benchmark::ClobberMemory();
  }
}
// The baseline of both runs between them, next to each in every round.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->Iterations(iterations(28));
BENCHMARK(BM_KV1DATCV)->Unit(benchmark::kMillisecond)->Iterations(iterations(27));

const std::filesystem::path& folder() {
  static const std::filesystem::path d = bench::make_scratch_dir("display");
  return d;
}

int32_t open_unit(const std::string& name, bool text) {
  Status st;
  int32_t unit = 0;
  std::string desc = "BENCH ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = text ? io::Form::formatted : io::Form::unformatted;
  io::open(unit, (folder() / name).string(), how);
  if (text) {
    int32_t u = unit;
    QXUNIT("w200", u, st);
  } else {
    QXBAS1_SETQXISHAFILE(unit, true, st);
  }
  return unit;
}
void close_unit(int32_t unit) {
  io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

void BM_KVWCVVA_har(benchmark::State& state) {
  model_tables(side(), side());
  prepare_values();
  Status st;
  QXSEHA("off", st);
  const I7 none{};
  std::array<float, 1> out{};
  const auto write = [&] {
    const int32_t unit = open_unit("w.har", false);
    KVWCVVA("kv", "cs", 1, false, "har", unit, "CCCC", " ", false, false, 1, out, 1, false, none,
            none, false, 0, st);
    if (st.failed()) state.SkipWithError("KVWCVVA failed");
    close_unit(unit);
  };
  write();  // untimed, as for PUT7RESS: the first write of the file costs several times more
  for (auto _ : state) write();
}
BENCHMARK(BM_KVWCVVA_har)->Unit(benchmark::kMillisecond)->Iterations(iterations(5));

void BM_PUT7RESS(benchmark::State& state) {
  model_tables(side(), side());
  prepare_values();
  Status st;
  QXSEHA("off", st);
  const I7 d{side(), side(), 1, 1, 1, 1, 1};
  TextArray sets(7, 12);
  sets.assign(0, "S1");
  sets.assign(1, "S2");
  const std::array<int32_t, 7> zero{}, elad{1, 1, 0, 0, 0, 0, 0};
  TextArray stel(1, 12);
  std::string name(12, ' '), long_name(70, ' ');
  fassign(name, "C");
  fassign(long_name, "C");
  const auto write = [&] {
    const int32_t unit = open_unit("p.har", false);
    PUT7RESS(unit, "CCCC", false, 1, {}, 1, " ", d, coefficient_values(), d, kOnes, d, zero, {},
             {}, {}, {}, true, true, 2, name, true, sets, "uu     ", zero, elad, 1, stel,
             long_name, false, st);
    if (st.failed()) state.SkipWithError("PUT7RESS failed");
    close_unit(unit);
  };
  write();  // untimed, as for KVWCVVA
  for (auto _ : state) write();
}
BENCHMARK(BM_PUT7RESS)->Unit(benchmark::kMillisecond)->Iterations(iterations(5));

// ---- The Display file ------------------------------------------------------------

constexpr int32_t kShow = 2000;
std::vector<float>& shown() {
  static std::vector<float> v;
  if (v.empty()) {
    v.resize(static_cast<std::size_t>(kShow) * kShow);
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(bench::mix(k) % 2000000) / 7.0f - 100000.0f;
  }
  return v;
}

void BM_KVDSP(benchmark::State& state) {
  model_tables(kShow, kShow);
  const TextArray names(2, 12);
  TextArray stel(1, 12);
  const std::vector<int32_t> first{1, 1};
  std::vector<float> work(static_cast<std::size_t>(kShow) * kShow);
  for (auto _ : state) {
    const int32_t unit = open_unit("d.txt", true);
    DisplayRequest r;
    r.unit = unit;
    r.reals = shown();
    r.real_extents = {kShow, kShow, 1, 1, 1, 1, 1};
    r.name = "C";
    r.acdim = 2;
    r.size = r.set_size = r.real_extents;
    r.declared_set = r.display_set = {1, 2, 0, 0, 0, 0, 0};
    r.sets = SetTableView{.names = names,
                          .first_positions = first,
                          .element_status = std::string_view("uu"),
                          .elements = stel};
    KVDSPI settings{132, 58, 6, 1, 15};
    const KVDSPL switches{};
    Status st;
    KVDSP(r, switches, settings, st);
    if (st.failed()) state.SkipWithError("KVDSP failed");
    close_unit(unit);
  }
}
BENCHMARK(BM_KVDSP)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SnprintfLines(benchmark::State& state) {
  bench::fresh_run();
  const std::vector<float>& v = shown();
  const int32_t per_line = (132 - 17) / 13;
  for (auto _ : state) {
    const int32_t unit = open_unit("s.txt", true);
    char line[256];
    for (int32_t c0 = 0; c0 < kShow; c0 += per_line) {
      for (int32_t i = 0; i < kShow; ++i) {
        int k = std::snprintf(line, sizeof line, "%10d       ", i + 1);
        for (int32_t c = c0; c < std::min(c0 + per_line, kShow); ++c) {
          k += std::snprintf(line + k, sizeof line - static_cast<std::size_t>(k), "%12.6f ",
                             static_cast<double>(v[static_cast<std::size_t>(i + int64_t{kShow} * c)]));
        }
        io::write_line(unit, std::string_view(line, static_cast<std::size_t>(k)));
      }
    }
    close_unit(unit);
  }
}
BENCHMARK(BM_SnprintfLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace morvick

// Three rounds, each running every benchmark once, so that each routine and its
// baseline alternate; each ratio is the median of the rounds' ratios
// (bench/ratio_check.h).  Iteration counts are fixed (about half a second
// each on a quiet machine) so that no round spends time finding them.
int main(int argc, char** argv) {
  const int rc = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_KVTRSS_StepsFrom", "BM_HandLoopFrom", 1.0 / 1.5},
       {"BM_KVTRSS_StepsTo", "BM_HandLoopTo", 1.0 / 1.5},
       {"BM_KVTRSS_Plain", "BM_NestedCopy", 1.0 / 1.2},
       {"BM_KVCUVTV", "BM_Memcpy", 1.0 / 1.2},
       {"BM_KV1DATCV", "BM_Memcpy", 1.0 / 1.2},
       {"BM_KVWCVVA_har", "BM_PUT7RESS", 1.0 / 1.1},
       {"BM_KVDSP", "BM_SnprintfLines", 1.0 / 2.0}},
      bench::Rounds{3});
  std::filesystem::remove_all(morvick::folder());
  return rc;
}
