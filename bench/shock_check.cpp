// The shock check at size: KVCSHS at the end of a multi-step calculation
// over 10^7 result components (10^5 condensed variables of 100), every
// tenth variable exogenous and shocked whole (10^6 shocks), the one after
// it exogenous in its odd components (each checked for an exact 0), the
// rest endogenous, every solution as it should be.  The baseline reads what
// the check needs from the same file with the plain readers (the starting
// closure's exogenous and shocked lists, the shocks) and compares the
// solutions with the shocks (and the unshocked exogenous ones with 0) in a
// plain loop over the variables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "bench/closure_at_size.h"
#include "bench/ratio_check.h"
#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "datafiles/matrices.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "simulation/shock_check.h"
#include "solution/shock_work_file.h"
#include "tables/main_records.h"
#include "tables/model_tables.h"

namespace {

using namespace morvick;

constexpr int32_t kVars = 100000;
constexpr int32_t kComps = 100;
constexpr int32_t kAll = kVars * kComps;

struct Simulation : bench::ClosureAtSize {
  std::vector<float> shocks;
  std::vector<float> solution = std::vector<float>(kAll, 0.0f);
  std::string swk;
  Simulation() : ClosureAtSize(kVars, kComps) {
    // Shocks above and below the 0.0002 that separates the two tests; the
    // solutions reproduce them, endogenous components have values.
    for (int32_t v = 0; v < kVars; ++v) {
      for (int32_t j = 0; j < kComps; ++j) {
        const std::size_t c = static_cast<std::size_t>(v) * kComps + static_cast<std::size_t>(j);
        if (v % 10 == 0) {
          const float s = (j % 5 == 0 ? 1.0e-4f : 1.0f) * static_cast<float>(1 + j % 7);
          shocks.push_back(s);
          solution[c] = s;
        } else if (v % 10 != 1 || j % 2 == 1) {
          solution[c] = 0.5f + static_cast<float>(j);
        }
      }
    }
    swk = (bench::make_scratch_dir("shock_check") / "run.swk").string();
    quiet_run();
    Status st;
    const int32_t unit = open(swk, io::OpenStatus::new_file);
    write_shock_work_file(unit,
                          {.ncp = ncp, .exogenous = {exo, exlst}, .endogenous = {endo, endlst},
                           .shocked = {shocked, shlst}, .u_parameter = 0.1f, .shocks = shocks},
                          st);
    if (!st.blank() || io::close(unit) != 0) std::abort();
  }
  static void quiet_run() {
    bench::fresh_run();
    Status st;
    QXSEHA("off", st);
  }
  static int32_t open(const std::string& path, io::OpenStatus status) {
    return bench::open_unit(path, status, true);
  }
  // The model's tables and the solution of calculation 1 in MSTSOL.
  void tables() const {
    Status st;
    ZXINC1_ALLVC(kVars, st);
    ZXINC1_ALLCVC(kVars, st);
    if (!st.blank()) std::abort();
    ZXINC1& z = zxinc1();
    z.NUMVC = kVars;
    z.NUMCVC = kVars;
    std::fill_n(z.VCSTAT.begin(), kVars, 'c');
    std::copy(ncp.begin(), ncp.end(), z.NCP.begin());
    std::copy(ncp.begin(), ncp.end(), z.CVCNCP.begin());
    std::fill_n(z.CVCTP.begin(), kVars, 'c');
    std::copy(exo.begin(), exo.end(), z.EXCMP.begin());
    std::copy(shocked.begin(), shocked.end(), z.SHCOMP.begin());
    ZXINC5& z5 = zxinc5();
    z5.MMNSH = static_cast<int32_t>(shocks.size());
    z5.MMNLI = static_cast<int32_t>(exlst.size());
    z5.MBNCOL = kAll;
    z5.NSUBTO = 0;
    z5.DimMSTSOL = kAll;
    z5.MSTSOL.assign(solution.begin(), solution.end());
    z5.EXLST = exlst;
    z5.SHLST = {0};
  }
};
const Simulation& simulation() {
  static const Simulation s;
  return s;
}

void BM_ShockCheck(benchmark::State& state) {
  const Simulation& s = simulation();
  Simulation::quiet_run();
  s.tables();
  const int32_t unit = Simulation::open(s.swk, io::OpenStatus::old_file);
  for (auto _ : state) {
    Status st;
    KVCSHS("endmstsl", unit, 1, 1, 0.0, 1.0, st);
    if (!st.blank() || ctx().part<SHSOLCHECK1>().count != 0) {
      state.SkipWithError("KVCSHS failed or found a problem");
      break;
    }
  }
  (void)io::close(unit);
}

void BM_PlainReadAndCompare(benchmark::State& state) {
  const Simulation& s = simulation();
  Simulation::quiet_run();
  const int32_t unit = Simulation::open(s.swk, io::OpenStatus::old_file);
  std::vector<float> shock(s.shocks.size());
  std::vector<int32_t> exo(kVars), shocked(kVars), exlst(s.exlst.size() + 1), shlst(1);
  std::string long_name(70, ' ');
  for (auto _ : state) {
    Status st;
    int32_t rows = 0, cols = 0;
    for (const auto& [header, counts, list] :
         {std::tuple{"OREX", &exo, &exlst}, std::tuple{"SHCK", &shocked, &shlst}}) {
      QXREW(unit, st);
      GETIMC(unit, header, *counts, kVars, 1, kVars, 1, long_name, st);
      std::string list_header(header);
      list_header[3] = 'L';
      GETIVN(unit, list_header, *list, static_cast<int32_t>(list->size()), 1, rows, cols,
             long_name, st);
    }
    QXREW(unit, st);
    std::string work(4, ' ');
    POSFIL(unit, "SHOC", work, st);
    int32_t n = 0;
    R1R1BD(unit, static_cast<int32_t>(shock.size()), "MMSHK", shock, 1, n, "    ", work, st);
    int64_t problems = 0;
    float largest = 0.0f;
    std::size_t q = 0, e = 0, c = 0;
    for (std::size_t v = 0; v < exo.size(); ++v, c += kComps) {
      if (shocked[v] == kComps) {
        for (std::size_t j = 0; j < kComps; ++j) {
          const float sh = shock[q++], sol = s.solution[c + j];
          if (std::fabs(sh) < 0.0002f) {
            problems += std::fabs(sol - sh) > 0.0002f;
          } else {
            largest = std::max(largest, std::fabs(1.0f - sol / sh));
            problems += sh > 0 ? (sol < 0.99f * sh || sol > 1.01f * sh)
                               : (sol < 1.01f * sh || sol > 0.99f * sh);
          }
        }
      } else if (exo[v] > 0) {
        for (int32_t j = 0; j < exo[v]; ++j) {
          const float sol = s.solution[c + static_cast<std::size_t>(exlst[e++]) - 1];
          problems += sol != 0.0f;
          largest = std::max(largest, std::fabs(sol));
        }
      }
    }
    if (!st.blank() || problems != 0) {
      state.SkipWithError("baseline failed");
      break;
    }
    benchmark::DoNotOptimize(largest);
  }
  (void)io::close(unit);
}

BENCHMARK(BM_ShockCheck)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PlainReadAndCompare)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::run_with_ratio_checks(
      argc, argv, {{"BM_ShockCheck", "BM_PlainReadAndCompare", 1 / 2.0}});
  std::filesystem::remove_all(bench::make_scratch_dir("shock_check"));
  return rc;
}
