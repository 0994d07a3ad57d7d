// The element names of the auxiliary table file through the EL2 scratch
// file: KVRFE (header STEL read, 12-byte records written) then KVTEM (the
// records read back into the element store) with 1 000 000 listed names,
// against a plain loop that writes the same records with one buffered
// fwrite each and reads them back with fread.  KVRFE and KVTEM must take
// at most twice the plain loop's time.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "cmdfile/auxiliary_tables.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/units.h"
#include "tables/model_tables.h"
#include "tables/pass_flags.h"
#include "tables/pass_records.h"
#include "tests/cmdfile/auxiliary_fixtures.h"

namespace {

using namespace morvick;

constexpr int32_t kNames = 1000000;
constexpr int32_t kSets = 4;  // listed sets of 250 000 names each
constexpr std::size_t kPlainBuffer = std::size_t{1} << 20;

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = bench::make_scratch_dir("element-names");
  return dir;
}

std::string element_name(int32_t k) {
  std::string name(1, 'e');
  name += std::to_string(bench::mix(static_cast<uint64_t>(k)) % 100000000000ull);
  return name;
}

// The table file: ELAD and STEL of four listed sets, written once.
const std::filesystem::path& table_file() {
  static const std::filesystem::path path = [] {
    bench::fresh_run();
    Status st;
    QXSEHA("off", st);
    const std::filesystem::path p = work_dir() / "names.axt";
    test::TableFile t;
    std::vector<int32_t> elad;
    for (int32_t s = 0; s < kSets; ++s) elad.push_back(1 + s * (kNames / kSets));
    t.ints("ELAD", elad);
    std::vector<std::string> names;
    names.reserve(kNames);
    for (int32_t k = 0; k < kNames; ++k) names.push_back(element_name(k));
    t.texts("STEL", 12, std::move(names));
    if (!t.write(p)) std::fprintf(stderr, "element_names: the table file was not written\n");
    return p;
  }();
  return path;
}

// A run with the set tables of the table file and the file open on a unit.
int32_t start_run() {
  bench::fresh_run();
  Status st;
  QXSEHA("off", st);
  QXSEFO(false);
  QXSCMF(false);
  ZXINC5_ALLST('p', kSets, st);
  ZXINC5& z = zxinc5();
  z.NUMST = kSets;
  for (int32_t s = 0; s < kSets; ++s) {
    z.STELST[static_cast<std::size_t>(s)] = 'f';
    z.SZUB[static_cast<std::size_t>(s)] = kNames / kSets;
  }
  kvprei().wanted = true;
  kvtpei().counted = true;
  int32_t unit = 0;
  std::string desc = "AXTUN ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.form = io::Form::unformatted;
  how.action = io::Action::read;
  if (st.failed() || io::open(unit, table_file().string(), how) != 0) return 0;
  return unit;
}

void BM_ElementNamesThroughEl2(benchmark::State& state) {
  table_file();
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(work_dir());
  const int32_t axt = start_run();
  if (axt == 0) return state.SkipWithError("table file not opened");
  ZXINC5& z = zxinc5();
  for (auto _ : state) {
    zxinc3() = ZXINC3{};
    int32_t el2 = 0;
    Status st;
    KVRFE(axt, z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
    KVTEM(z.MMNST, z.NUMST, z.STELST, z.ELAD, z.SZUB, el2, st);
    if (st.failed()) return state.SkipWithError("KVRFE or KVTEM failed");
    benchmark::DoNotOptimize(zxinc3().STEL.data());
  }
  if (zxinc3().STEL[kNames - 1].substr(0, element_name(kNames - 1).size()) !=
      element_name(kNames - 1))
    state.SkipWithError("the last name is not in the store");
  io::close(axt);
  std::filesystem::current_path(saved);
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_ElementNamesThroughEl2)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_PlainRecordsWrittenAndRead(benchmark::State& state) {
  std::vector<std::string> names;
  names.reserve(kNames);
  for (int32_t k = 0; k < kNames; ++k) {
    std::string n = element_name(k);
    n.resize(12, ' ');
    names.push_back(std::move(n));
  }
  std::vector<char> store(static_cast<std::size_t>(kNames) * 12);
  std::vector<char> buffer(kPlainBuffer);
  const std::string path = (work_dir() / "plain.el2").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (f == nullptr) return state.SkipWithError("fopen");
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    for (const std::string& n : names) std::fwrite(n.data(), 12, 1, f);
    std::fflush(f);
    std::rewind(f);
    for (int32_t k = 0; k < kNames; ++k)
      if (std::fread(store.data() + static_cast<std::size_t>(k) * 12, 12, 1, f) != 1)
        return state.SkipWithError("fread");
    std::fclose(f);
    std::remove(path.c_str());
    benchmark::DoNotOptimize(store.data());
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_PlainRecordsWrittenAndRead)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::run_with_ratio_checks(
      argc, argv, {{"BM_ElementNamesThroughEl2", "BM_PlainRecordsWrittenAndRead", 0.5}});
  std::error_code ec;
  std::filesystem::remove_all(work_dir(), ec);
  return result;
}
