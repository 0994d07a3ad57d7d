// The shocks of a step pass at size: KVPRS without full vectors over 10^7
// components (10^5 variables of 100) with 10^6 shocks and 2 subtotals,
// reading the shock work file and the subtotals file, against a plain
// baseline that reads the same records with the chunk readers, applies the
// usual share formula in a loop and fills the flag columns by a scatter.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/closure_at_size.h"
#include "bench/ratio_check.h"
#include "datafiles/chunk_records.h"
#include "datafiles/header_records.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "simulation/pass_shocks.h"
#include "solution/shock_work_file.h"

namespace {

using namespace morvick;

constexpr int32_t kVars = 100000;
constexpr int32_t kComps = 100;
constexpr int32_t kAll = kVars * kComps;

// A fresh run with the echo of headers off.
void quiet_run() {
  bench::fresh_run();
  Status st;
  QXSEHA("off", st);
}

// Every tenth variable exogenous and shocked whole (10^6 shocks), the one
// after it exogenous in its odd components, the rest endogenous; every
// twentieth variable a percentage-change one.  Subtotal 1 takes every
// other shocked variable whole, subtotal 2 the odd components of all.
struct Simulation : bench::ClosureAtSize {
  std::vector<float> shocks;
  std::string types;
  // Each count gives how many components of a variable belong to the subtotal, and a list holds
  // component numbers only for the variables taken in part. Subtotal 1 takes whole variables or
  // none, so sub1_list stays empty.
  std::vector<int32_t> sub1, sub1_list, sub2, sub2_list;
  std::string swk, sbt;
  Simulation() : ClosureAtSize(kVars, kComps) {
    std::vector<int32_t> odd;
    for (int32_t c = 1; c <= kComps; c += 2) odd.push_back(c);
    for (int32_t v = 0; v < kVars; ++v) {
      const int kind = v % 10;
      types.push_back(v % 20 == 0 ? 'p' : 'c');
      // Variables 0, 20, 40 and so on count as whole; 10, 30, 50 are shocked too but stay out of
      // subtotal 1.
      sub1.push_back(kind == 0 && v % 20 == 0 ? kComps : 0);
      // 50 components in each of 10,000 variables, so sub2_list ends with 500,000 entries,
      // appended in variable order because the reader walks counts and list together.
      sub2.push_back(kind == 0 ? kComps / 2 : 0);
      if (kind == 0) sub2_list.insert(sub2_list.end(), odd.begin(), odd.end());
    }
    // One value per shocked component, cycling through 1 to 7; the count must equal the 10,000
    // shocked variables times 100 components.
    for (int32_t i = 0; i < kAll / 10; ++i) shocks.push_back(1.0f + static_cast<float>(i % 7));
    const auto dir = bench::make_scratch_dir("pass_shocks");
    swk = (dir / "run.swk").string();
    sbt = (dir / "run.sbt").string();
    quiet_run();
    Status st;
    // The shock work file is opened as a Header Array file and the subtotals file below as plain
    // records; both benchmarks must reopen them with the same flags.
    const int32_t unit = open(swk, io::OpenStatus::new_file, true);
    write_shock_work_file(unit,
                          {.ncp = ncp, .exogenous = {exo, exlst}, .endogenous = {endo, endlst},
                           .shocked = {shocked, shlst}, .u_parameter = 0.1f, .shocks = shocks},
                          st);
    if (!st.blank() || io::close(unit) != 0) fail("shock work file", st);
    const int32_t sub = open(sbt, io::OpenStatus::new_file, false);
    const std::string desc(77, ' ');
    int32_t k = 0;
    // Per subtotal the file holds its number, a 77-character description, the list length, the
    // counts per variable and then the list. The baseline reads the records back in just this
    // order.
    for (const auto* s : {&sub1, &sub2}) {
      ++k;
      const std::vector<int32_t>& list = s == &sub1 ? sub1_list : sub2_list;
      const auto len = static_cast<int32_t>(list.size());
      io::write_record(sub, {io::bytes_of(k)});
      io::write_record(sub, {io::bytes_of(std::string_view(desc))});
      io::write_record(sub, {io::bytes_of(len)});
      WR1I1B(sub, kVars, *s, 1, kVars, 8000, "    ", st);
      const std::vector<int32_t> one{0};
      WR1I1B(sub, std::max(len, 1), list.empty() ? one : list, 1, len, 8000, "    ", st);
    }
    if (!st.blank() || io::close(sub) != 0) fail("subtotals file", st);
  }
  // Ends the program, since the benchmarks have nothing to measure without both files.
  [[noreturn]] static void fail(const char* what, const Status& st) {
    std::fprintf(stderr, "writing the %s: %.*s\n", what, static_cast<int>(st.significant().size()),
                 st.significant().data());
    std::abort();
  }
  static int32_t open(const std::string& path, io::OpenStatus status, bool header_array) {
    return bench::open_unit(path, status, header_array);
  }
};
const Simulation& simulation() {
  // Built on the first call and then shared, so both benchmarks read the same files. They call it
  // before their timing loops, which keeps the writing of the files out of the measured time.
  static const Simulation s;
  return s;
}

// The place of the second pass of a 4-step calculation.
const PassPlace kPlace{.position = {.pass = 2, .steps = 4},
                       .pass_counter = 2,
                       .calc_steps = {4, 1, 1}};

void BM_PassShocks(benchmark::State& state) {
  const Simulation& s = simulation();
  TextArray names(kVars, 15);
  std::vector<float> shock(s.shocks.size());
  // One flag column for the whole simulation and one for each of the two subtotals, 10^7
  // characters each. The buffers are made once, outside the timed loop, as in the baseline.
  std::vector<std::string> shenv(3, std::string(kAll, ' '));
  std::vector<int32_t> sbcomp(kVars), sblist(kAll);
  for (auto _ : state) {
    // The reset and the opening and closing of both files are timed, here and in the baseline
    // alike, so they weigh on both sides of the ratio.
    quiet_run();
    PassShockWork w;
    w.swk_unit = Simulation::open(s.swk, io::OpenStatus::old_file, true);
    w.sbt_unit = Simulation::open(s.sbt, io::OpenStatus::old_file, false);
    w.nsubtotals = 2;
    w.ncomp = kAll;
    w.lists.ncvc = kVars;
    w.lists.cvcncp = s.ncp;
    w.cvctp = {s.types.data(), s.types.size()};
    w.cvcnam = names.view();
    w.lists.mmlist = kAll;
    w.lists.excmp = s.exo;
    w.lists.exlst = s.exlst;
    w.lists.endcmp = s.endo;
    w.lists.shcomp = s.shocked;
    w.lists.shlst = s.shlst;
    // Room for exactly the 10^6 shocks in the file; the total expected is the same number.
    w.mmshk = static_cast<int32_t>(shock.size());
    w.tshock = w.mmshk;
    w.shock = shock;
    w.shenv = shenv;
    w.sbcomp = sbcomp;
    w.sblist = sblist;
    Status st;
    KVPRS(kPlace, 1, w, st);
    (void)io::close(w.swk_unit);
    (void)io::close(w.sbt_unit);
    // Checked after the closes, so that a failed pass still gives its units back before the loop
    // ends.
    if (!st.blank()) {
      state.SkipWithError("KVPRS failed");
      break;
    }
    benchmark::DoNotOptimize(shenv[2].data());
  }
}

// Marks the listed or whole components of a pointer list in flags.
void scatter(const std::vector<int32_t>& counts, const std::vector<int32_t>& list, char mark,
             std::string& flags) {
  // m is where the current variable's components start in flags, and r is the next unused entry of
  // list.
  std::size_t m = 0, r = 0;
  for (std::size_t v = 0; v < counts.size(); ++v) {
    // A whole variable has no entries in list, so r must not move here; advancing it would shift
    // the components of every later partial variable.
    if (counts[v] == kComps) {
      std::fill_n(flags.begin() + static_cast<std::ptrdiff_t>(m), kComps, mark);
    } else {
      // Entries count from 1 within their variable: for the second variable m is 100, and entry 3
      // marks flags[102].
      for (int32_t j = 0; j < counts[v]; ++j) flags[m + static_cast<std::size_t>(list[r++]) - 1] = mark;
    }
    m += kComps;
  }
}

void BM_PlainReadShareAndScatter(benchmark::State& state) {
  const Simulation& s = simulation();
  std::vector<float> shock(s.shocks.size());
  std::vector<std::string> shenv(3, std::string(kAll, ' '));
  std::vector<int32_t> sbcomp(kVars), sblist(kAll);
  for (auto _ : state) {
    quiet_run();
    const int32_t swk = Simulation::open(s.swk, io::OpenStatus::old_file, true);
    const int32_t sbt = Simulation::open(s.sbt, io::OpenStatus::old_file, false);
    Status st;
    std::string work(4, ' ');
    POSFIL(swk, "SHOC", work, st);
    int32_t n = 0;
    // Reading fills shock afresh in each iteration, so the shares computed in place below never
    // build on those of the iteration before.
    R1R1BD(swk, static_cast<int32_t>(shock.size()), "MMSHK", shock, 1, n, "    ", work, st);
    std::size_t q = 0;
    for (std::size_t v = 0; v < s.shocked.size(); ++v) {
      const bool pct = s.types[v] == 'p';
      for (int32_t j = 0; j < s.shocked[v]; ++j, ++q) {
        const double x = shock[q];
        // The share for the second of 4 steps. A change variable moves by x / 4. A percentage one
        // moves by the same amount taken relative to its level after the first step: for x = 4 the
        // level has gone from 100 to 101, and the next 1 is 400 / 404 = 0.990 percent.
        shock[q] = static_cast<float>(pct ? (100.0 * x) / (400.0 + x) : x / 4.0);
      }
    }
    // The order matters: 'n' everywhere, 'x' over the exogenous components, and last 's' over the
    // shocked ones, which are exogenous too and would otherwise end as 'x'.
    for (std::size_t k = 0; k < 3; ++k) {
      std::fill(shenv[k].begin(), shenv[k].end(), 'n');
      scatter(s.exo, s.exlst, 'x', shenv[k]);
    }
    scatter(s.shocked, s.shlst, 's', shenv[0]);
    // Blocks are taken in file order, so the first goes to column 1 and the second to column 2;
    // the number read from the file is not used to choose the column.
    for (std::size_t k = 1; k <= 2; ++k) {
      int32_t number = 0, len = 0, count = 0;
      std::string desc(77, ' ');
      io::read_record(sbt, {io::bytes_into(number)});
      io::read_record(sbt, {io::bytes_into(desc)});
      io::read_record(sbt, {io::bytes_into(len)});
      R1I1BD(sbt, kVars, "MMNCVC", sbcomp, 1, count, "    ", work, st);
      R1I1BD(sbt, kAll, "MMLIST", sblist, 1, count, "    ", work, st);
      scatter(sbcomp, sblist, 's', shenv[k]);
    }
    (void)io::close(swk);
    (void)io::close(sbt);
    if (!st.blank()) {
      state.SkipWithError("baseline failed");
      break;
    }
    benchmark::DoNotOptimize(shenv[2].data());
  }
}

BENCHMARK(BM_PassShocks)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlainReadShareAndScatter)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // The limit is on the baseline's time over that of KVPRS: with a baseline of 100 ms, KVPRS may
  // take up to 200 ms.
  const int rc = bench::run_with_ratio_checks(
      argc, argv, {{"BM_PassShocks", "BM_PlainReadShareAndScatter", 1 / 2.0}});
  // Only after the run, because every iteration of both benchmarks opens the files again.
  std::filesystem::remove_all(bench::make_scratch_dir("pass_shocks"));
  return rc;
}
