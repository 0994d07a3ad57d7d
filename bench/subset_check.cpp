// The element check of an xsubset statement (KRSSS): a listed set of
// 200 000 elements checked against a listed set of 400 000, both with their
// names on the EL2 scratch file, against a plain loop that reads the same
// records, hashes the big set's names case-folded and probes the small
// set's.  KRSSS must take at most twice the plain loop's time, and doubling
// both sets at most 2.5 times its own first time.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "extra/checking_context.h"
#include "extra/extra_checking.h"
#include "extra/file_subset_transfer.h"
#include "runenv/file_io.h"
#include "runenv/file_open.h"
#include "runenv/text_helpers.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tests/support/store_statements.h"

namespace {

using namespace morvick;

constexpr int32_t kBig = 400000;

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = bench::make_scratch_dir("subset-check");
  return dir;
}

// Element k of the big set; the small set holds every second one, in
// another case.
std::string element_name(int32_t k) {
  return 'e' + std::to_string(bench::mix(static_cast<uint64_t>(k)) % 10000000000ull);
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The EL2 file of one size: the big set's names, then the small set's.
std::filesystem::path el2_file(int32_t big) {
  return work_dir() / ("names" + std::to_string(big) + ".el2");
}

// A run with the two sets and the statement, the EL2 file open on a unit;
// the file is written on the first call of its size.
int32_t start_run(int32_t big) {
  bench::fresh_run();
  Status st;
  QXSEFO(false);
  const int32_t small = big / 2;
  const bool fresh = !std::filesystem::exists(el2_file(big));
  int32_t unit = 0;
  std::string desc = "EL2UN ";
  QXUNI2("new", unit, desc, st);
  bool opened = false;
  OPDIR(unit, el2_file(big).string(), fresh ? "new" : "old", "unformatted", 12, 0, 0, opened,
        st);
  if (!opened || st.failed()) return 0;
  if (fresh) {
    for (int32_t k = 0; k < big; ++k) KRPTRC(unit, k + 1, element_name(k), st);
    for (int32_t k = 0; k < small; ++k) KRPTRC(unit, big + k + 1, upper(element_name(2 * k)), st);
  }
  ZXINC5_ALLST('p', 2, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC5& z = zxinc5();
  z.NUMST = 2;
  const char* names[] = {"BIG", "SMALL"};
  const int32_t sizes[] = {big, small};
  const int32_t starts[] = {1, big + 1};
  for (std::size_t s = 0; s < 2; ++s) {
    z.STNM.assign(s, names[s]);
    z.STTP[s] = 'n';
    z.STELST[s] = 'f';
    z.STPOSTSIM[s] = 'n';
    z.SZUB[s] = z.SSZ[s] = sizes[s];
    z.ELAD[s] = starts[s];
  }
  test::put_statements({"xsubset small is subset of big ;"});
  ExtraChecking& x = extra_checking();
  x.ELTUN = unit;
  x.SEMCHK = x.NOERRX = true;
  return st.failed() ? 0 : unit;
}

// The statement checked once; false when the subset was not accepted.
bool check_once() {
  zxinc5().NUMSS = 0;
  begin_extra_statement(1);
  bool eof = false;
  char kind = ' ';
  int32_t enfn = 0;
  std::string enhd;
  Status st;
  KRSSS(eof, kind, enfn, enhd, st);
  return !st.failed() && extra_checking().QXOK && zxinc5().NUMSS == 1;
}

void check_subset(benchmark::State& state, int32_t big) {
  const int32_t unit = start_run(big);
  if (unit == 0) return state.SkipWithError("EL2 file not made");
  // One check untimed first: the check's work space is made at the first
  // check of a run and kept for the next ones.  Its first touch, paid once
  // a run, would otherwise be spread over as many timed checks as fit in
  // the benchmark's time: fewer for the larger sets.
  if (!check_once()) return state.SkipWithError("the subset was not accepted");
  for (auto _ : state) {
    if (!check_once()) return state.SkipWithError("the subset was not accepted");
  }
  io::close(unit);
  state.SetItemsProcessed(state.iterations() * (big + big / 2));
}

void BM_SubsetCheck(benchmark::State& state) { check_subset(state, kBig); }
BENCHMARK(BM_SubsetCheck)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_SubsetCheckDoubled(benchmark::State& state) { check_subset(state, 2 * kBig); }
BENCHMARK(BM_SubsetCheckDoubled)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The plain loop: the same 12-byte records read one by one, the big set's
// names folded into a hash, the small set's probed.
void BM_PlainHashAndProbe(benchmark::State& state) {
  if (start_run(kBig) == 0) return state.SkipWithError("EL2 file not made");
  const int fd = ::open(el2_file(kBig).c_str(), O_RDONLY);
  if (fd < 0) return state.SkipWithError("open");
  const auto name = [&](int32_t record) {
    char buf[12];
    if (::pread(fd, buf, 12, static_cast<off_t>(record - 1) * 12) != 12) return std::string();
    std::string s(buf, 12);
    s.erase(s.find_last_not_of(' ') + 1);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (auto _ : state) {
    std::unordered_map<std::string, int32_t> places;
    places.reserve(kBig);
    for (int32_t k = 1; k <= kBig; ++k) places.try_emplace(name(k), k);
    int32_t missing = 0;
    for (int32_t k = 1; k <= kBig / 2; ++k) missing += places.count(name(kBig + k)) == 0 ? 1 : 0;
    if (missing != 0) return state.SkipWithError("names missing");
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * (kBig + kBig / 2));
}
BENCHMARK(BM_PlainHashAndProbe)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_SubsetCheck", "BM_PlainHashAndProbe", 0.5},
       {"BM_SubsetCheckDoubled", "BM_SubsetCheck", 0.4}});
  std::error_code ec;
  std::filesystem::remove_all(work_dir(), ec);
  return result;
}
