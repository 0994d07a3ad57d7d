// The coefficient-value files against plain I/O of the same bytes, on two
// real coefficients C1(S1,S2) and C2(S1,S2) of 10^8 values together
// (BENCH_COEFFICIENT_REALS sets another total):
//   - KVRWCV "w" then "r" of the Update Work file at most 1.5 x fwrite
//     then fread of the values' bytes;
//   - KVWAVC at most 1.5 x fread of the SLC and UDC values plus fwrite of
//     the averages;
//   - KVWACV writing the values at most 1.2 x PUT7RE writing the same
//     arrays with the same set information.
// Each benchmark's repetitions run in a row, not in rounds: a round would
// put the update right behind the previous round's large writes while
// they are still going to disk, and time that instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/fixed_text.h"
#include "runenv/log_file.h"
#include "runenv/run_control.h"
#include "runenv/text_array.h"
#include "runenv/units.h"
#include "solution/coefficient_files.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"
#include "tables/stores.h"

namespace morvick {
namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path d = bench::make_scratch_dir("coefficients");
  return d;
}
std::string at(const std::string& name) { return (folder() / name).string(); }

// The sides of S1 and S2: S1 x S2 x 2 is the total asked.
int32_t side1() {
  const char* e = std::getenv("BENCH_COEFFICIENT_REALS");
  const int64_t total = e ? std::max<int64_t>(std::atoll(e), 8) : 100'000'000;
  return static_cast<int32_t>(std::max<int64_t>(total / 2 / 5000, 1));
}
constexpr int32_t kSide2 = 5000;
int64_t per_coefficient() { return int64_t{side1()} * kSide2; }

// A fresh run with the two coefficients in place ("zx") in RCMEM.
void model() {
  bench::fresh_run();
  Status st;
  QXSEHA("off", st);
  QXSEFO(false);
  QXSRPT(false, 0);
  QXSCLF(false, false);
  QXSTLF(false);
  QXSECI(false);
  QXSWER(false);
  ZXINC5_ALLST('p', 2, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC3_ALLEL('p', 1, st);
  ZXINC1_ALLCS(2, st);
  ZXINC1_ALLCSS(4, st);
  ZXINC4_ALLRCM('p', 2 * per_coefficient(), st);
  ZXINC5& s = zxinc5();
  ZXINC1& z = zxinc1();
  s.NUMST = 2;
  s.STNM.assign(0, "S1");
  s.STNM.assign(1, "S2");
  s.SSZ[0] = s.SZUB[0] = side1();
  s.SSZ[1] = s.SZUB[1] = kSide2;
  s.STELST[0] = s.STELST[1] = 'u';
  z.NUMCS = 2;
  for (std::size_t c = 0; c < 2; ++c) {
    z.CSNAM.assign(c, c == 0 ? "C1" : "C2");
    z.CSTP[c] = 'r';
    z.CSNIND[c] = 2;
    z.CSSTNP[c] = 1 + 2 * static_cast<int32_t>(c);
    z.CSSTN[2 * c] = 1;
    z.CSSTN[2 * c + 1] = 2;
    z.CSWKST[c] = 1 + static_cast<int64_t>(c) * per_coefficient();
    z.CSOW[c] = 0;
    z.CSCALC[c] = 'y';
    z.CSPOSTSIM[c] = 'n';
  }
  StoreArray<float>& r = zxinc4().RCMEM;
  for (std::size_t k = 0; k < r.size(); ++k) r[k] = static_cast<float>(bench::mix(k) % 1000) * 0.25f;
}

int32_t new_unit(const char* description) {
  Status st;
  int32_t unit = 0;
  std::string d = description;
  QXUNI2("new", unit, d, st);
  return unit;
}
int32_t open_new(const std::string& name) {
  const int32_t unit = new_unit("BENCH ");
  bool opened = false;
  Status st;
  OPFLPN(unit, at(name), "new", "unformatted", opened, st);
  return unit;
}
void close_unit(int32_t unit) {
  io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

// The values only, on a new file (KVWACV "udc" "none" on an ordinary pass).
void write_values(const std::string& name, benchmark::State& state) {
  const int32_t unit = open_new(name);
  Status st;
  KVWACV({.caller = "zx", .selection = "none", .action = "udc", .udc_unit = unit, .NUCS = 2}, st);
  if (st.failed()) state.SkipWithError("KVWACV failed");
  close_unit(unit);
}

void BM_KVRWCV_UpdateWork(benchmark::State& state) {
  model();
  const std::string name = at("u.uwk");
  for (auto _ : state) {
    const int32_t unit = new_unit("UWUN  ");
    Status st;
    KVRWCV({.caller = "zx", .action = 'w', .unit = unit, .name = name}, st);
    if (!st.failed()) KVRWCV({.caller = "zx", .action = 'r', .unit = unit, .name = name}, st);
    if (st.failed()) state.SkipWithError("KVRWCV failed");
    int32_t u = unit;
    QXUNIT("end", u, st);
  }
}
BENCHMARK(BM_KVRWCV_UpdateWork)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

void BM_RawWriteRead(benchmark::State& state) {
  model();
  StoreArray<float>& r = zxinc4().RCMEM;
  const std::string name = at("raw.bin");
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    std::fwrite(r.data(), sizeof(float), r.size(), f);
    std::fclose(f);
    f = std::fopen(name.c_str(), "rb");
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    if (std::fread(r.data(), sizeof(float), r.size(), f) != r.size()) state.SkipWithError("short");
    std::fclose(f);
    std::filesystem::remove(name);
  }
}
BENCHMARK(BM_RawWriteRead)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

void BM_KVWAVC(benchmark::State& state) {
  model();
  write_values("a.slc", state);
  write_values("a.udc", state);
  for (auto _ : state) {
    const int32_t avc = open_new("a.avc");
    Status st;
    KVWAVC(at("a.slc"), at("a.udc"), avc, 2, st);
    if (st.failed()) state.SkipWithError(("KVWAVC failed: " + std::string(st.significant())).c_str());
    int32_t u = avc;
    QXUNIT("end", u, st);
  }
}
BENCHMARK(BM_KVWAVC)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

void BM_RawAverageIO(benchmark::State& state) {
  model();
  StoreArray<float>& r = zxinc4().RCMEM;
  write_values("b.slc", state);
  write_values("b.udc", state);
  std::vector<float> pre(static_cast<std::size_t>(per_coefficient()));
  std::vector<float> post(pre.size());
  std::vector<char> buffer(1 << 20);
  (void)r;
  for (auto _ : state) {
    std::FILE* in1 = std::fopen(at("b.slc").c_str(), "rb");
    std::FILE* in2 = std::fopen(at("b.udc").c_str(), "rb");
    std::FILE* out = std::fopen(at("b.avc").c_str(), "wb");
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    for (int c = 0; c < 2; ++c) {
      std::size_t got = std::fread(pre.data(), sizeof(float), pre.size(), in1);
      got += std::fread(post.data(), sizeof(float), post.size(), in2);
      for (std::size_t k = 0; k < pre.size(); ++k) pre[k] = (pre[k] + post[k]) * 0.5f;
      std::fwrite(pre.data(), sizeof(float), pre.size(), out);
      benchmark::DoNotOptimize(got);
    }
    std::fclose(in1);
    std::fclose(in2);
    std::fclose(out);
  }
}
BENCHMARK(BM_RawAverageIO)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

void BM_KVWACV_Values(benchmark::State& state) {
  model();
  for (auto _ : state) write_values("v.udc", state);
}
BENCHMARK(BM_KVWACV_Values)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_PUT7RE_Same(benchmark::State& state) {
  model();
  const std::array<int32_t, 7> d{side1(), kSide2, 1, 1, 1, 1, 1};
  const std::array<int32_t, 7> ones{1, 1, 1, 1, 1, 1, 1}, none{};
  TextArray sets(7, 12);
  sets.assign(0, "S1");
  sets.assign(1, "S2");
  const std::array<int32_t, 7> elad{};
  const std::string stelst = "uu     ";
  const std::span<const float> all(zxinc4().RCMEM.data(), zxinc4().RCMEM.size());
  for (auto _ : state) {
    const int32_t unit = open_new("p.udc");
    Status st;
    for (std::size_t c = 0; c < 2; ++c) {
      const std::span<const float> v =
          all.subspan(c * static_cast<std::size_t>(per_coefficient()),
                      static_cast<std::size_t>(per_coefficient()));
      std::string long_name(70, ' ');
      fassign(long_name, c == 0 ? "C1" : "C2");
      PUT7RE(unit, c == 0 ? "0001" : "0002", v, d, ones, d, true, true, 2, zxinc1().CSNAM[c], true,
             sets, stelst, none, elad, 1, zxinc3().STEL, long_name, false, st);
    }
    if (st.failed()) state.SkipWithError("PUT7RE failed");
    close_unit(unit);
  }
}
BENCHMARK(BM_PUT7RE_Same)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

}  // namespace
}  // namespace morvick

int main(int argc, char** argv) {
  const int rc = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_KVRWCV_UpdateWork", "BM_RawWriteRead", 1.0 / 1.5},
       {"BM_KVWAVC", "BM_RawAverageIO", 1.0 / 1.5},
       {"BM_KVWACV_Values", "BM_PUT7RE_Same", 1.0 / 1.2}});
  std::filesystem::remove_all(morvick::folder());
  return rc;
}
