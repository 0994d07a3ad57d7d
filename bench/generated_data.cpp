// morvick-gen's data of the large preset (DREG 200, DTRAD_COMM 300, REG 20,
// TRAD_COMM 30: DTAU alone is 36 million reals) against the writer of the
// same files from arrays already in memory:
//
//   - BM_GenerateLarge: "morvick-gen data --preset large", every array made
//     and written in turn;
//   - BM_WriteLarge: the same three data files written from the arrays,
//     names and set information read back beforehand (creation information,
//     1C names, RE arrays through PUT7RE).
//
// The generation must take at most 2 x the writing.  With
// BENCH_GEN_MEMORY=large the program instead makes the large preset once
// and checks its peak resident memory (VmHWM) against the largest array's
// bytes + 64 MiB.  BENCH_GEN_REPS sets the repetitions (7; the best counts).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/char_arrays.h"
#include "datafiles/creation_info.h"
#include "datafiles/new_files.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/text_array.h"
#include "tools/morvick-gen/data_files.h"
#include "tools/morvick-gen/output_files.h"

namespace {

using namespace morvick;
namespace fs = std::filesystem;
using I7 = std::array<int32_t, 7>;

constexpr I7 kOnes{1, 1, 1, 1, 1, 1, 1};
constexpr I7 kNoMaps{};

int repetitions() {
  const char* e = std::getenv("BENCH_GEN_REPS");
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 7;
}

const fs::path& work_dir() {
  static const fs::path dir = bench::make_scratch_dir("gen");
  return dir;
}

// One header of a data file as the baseline writes it: 1C names, or an RE
// array with its set information.
struct Header {
  std::string name;
  bool names = false;
  I7 sizes = kOnes;
  TextArray strings;
  std::string long_name = std::string(70, ' ');
  std::vector<float> values;
  int32_t acdim = 0;
  std::string coefficient = std::string(12, ' ');
  TextArray set_names = TextArray(7, 12);
  std::array<char, 7> stelst{};
  std::array<int32_t, 7> positions{};
  std::array<int32_t, 7> elad{};
  TextArray stel = TextArray(1000, 12);
  int32_t tpstel = 0;
};

struct DataFile {
  std::string file;
  std::vector<Header> headers;
};

I7 dims(std::initializer_list<int32_t> given) {
  I7 d = kOnes;
  std::copy(given.begin(), given.end(), d.begin());
  return d;
}

// The large preset read back from the files morvick-gen wrote.
std::vector<DataFile>& in_memory() {
  static std::vector<DataFile> files = [] {
    const gen::DataSizes z = gen::kLargePreset;
    const auto names = [](const char* h) {
      Header x;
      x.name = h;
      x.names = true;
      return x;
    };
    const auto array = [](const char* h, I7 sizes) {
      Header x;
      x.name = h;
      x.sizes = sizes;
      return x;
    };
    std::vector<DataFile> f = {
        {"detail.har",
         {names("DRGN"), names("DCMN"), array("DTRD", dims({z.dcomm, z.dreg, z.dreg})),
          array("DTAU", dims({3, z.dcomm, z.dreg, z.dreg}))}},
        {"indicators.har",
         {array("IM07", dims({z.dreg, 4})), array("IX07", dims({z.dreg, 4})),
          array("IM12", dims({z.dreg, 4})), array("IX12", dims({z.dreg, 4}))}},
        {"aggmap.har", {names("AREG"), names("ACOM"), names("DCOM"), names("DREG")}},
    };
    bench::fresh_run();
    std::string error;
    if (!gen::write_data(work_dir() / "source", z, gen::kDefaultSeed, error)) {
      std::printf("morvick-gen data failed: %s\n", error.c_str());
      std::exit(2);
    }
    for (DataFile& df : f) {
      Status st;
      int32_t unit = 0;
      std::string desc = "BENCHR";
      QXUNI2("new", unit, desc, st);
      io::OpenRequest how;
      how.form = io::Form::unformatted;
      io::open(unit, (work_dir() / "source" / df.file).string(), how);
      QXBAS1_SETQXISHAFILE(unit, true, st);
      for (Header& h : df.headers) {
        if (h.names) {
          h.strings.reset(5000, 12);
          int32_t count = 0;
          int32_t length = 0;
          GETCVN(unit, h.name, h.strings, 5000, 1, count, length, h.long_name, st);
          h.strings.resize(static_cast<std::size_t>(count));
          continue;
        }
        std::size_t n = 1;
        for (int32_t x : h.sizes) n *= static_cast<std::size_t>(x);
        h.values.resize(n);
        bool dim_check = false;
        bool set_info = false;
        std::array<int32_t, 7> first_arg{};
        std::array<int32_t, 7> block_sizes{};
        int32_t blocks = 0;
        FGR7CESS(unit, h.name, h.values, h.sizes, kOnes, h.sizes, kNoMaps, {}, {}, {}, {}, false,
                 h.long_name, true, dim_check, h.acdim, h.coefficient, set_info, 7, h.set_names,
                 first_arg, h.stelst, h.positions, h.elad, blocks, block_sizes, 1000, "MMEL",
                 h.stel, h.tpstel, st);
      }
      io::close(unit);
      QXUNIT("end", unit, st);
      if (st.failed()) {
        std::printf("reading %s failed: %s\n", df.file.c_str(), std::string(st.significant()).c_str());
        std::exit(2);
      }
    }
    return f;
  }();
  return files;
}

bool write_from_memory(const fs::path& dir) {
  std::string error;
  for (const DataFile& df : in_memory()) {
    gen::OutputFile file;
    if (!file.open(dir / df.file, true, error)) return false;
    Status st;
    WRCREF(file.unit(), gen::kDataProgramLine, "header", st);
    for (const Header& h : df.headers) {
      if (h.names) {
        const auto n = static_cast<int32_t>(h.strings.size());
        PUTCV(file.unit(), h.name, h.strings, n, 1, n, 12, h.long_name, st);
        continue;
      }
      PUT7RE(file.unit(), h.name, h.values, h.sizes, kOnes, h.sizes, true, true, h.acdim,
             h.coefficient, true, h.set_names, std::string_view(h.stelst.data(), static_cast<std::size_t>(h.acdim)),
             std::span<const int32_t>(h.positions.data(), static_cast<std::size_t>(h.acdim)),
             std::span<const int32_t>(h.elad.data(), static_cast<std::size_t>(h.acdim)), h.tpstel,
             h.stel, h.long_name, false, st);
    }
    if (!file.check(st, error) || !file.close(error)) return false;
  }
  return true;
}

void BM_GenerateLarge(benchmark::State& state) {
  in_memory();  // made before either is timed
  for (auto _ : state) {
    std::string error;
    if (!gen::write_data(work_dir() / "ours", gen::kLargePreset, gen::kDefaultSeed, error))
      state.SkipWithError(error.c_str());
  }
}

void BM_WriteLarge(benchmark::State& state) {
  in_memory();
  gen::prepare_context();
  fs::create_directories(work_dir() / "baseline");
  for (auto _ : state)
    if (!write_from_memory(work_dir() / "baseline")) state.SkipWithError("writing failed");
}

int memory_case(const std::string& name) {
  if (name != "large") {
    std::printf("memory %s: unknown case\n", name.c_str());
    return 2;
  }
  bench::fresh_run();
  const gen::DataSizes z = gen::kLargePreset;
  std::string error;
  const bool ok = gen::write_data(work_dir() / "memory", z, gen::kDefaultSeed, error);
  // DTAU, 3 x DTRAD_COMM x DREG x DREG reals, is the largest array.
  const int64_t array_bytes = int64_t{3} * z.dcomm * z.dreg * z.dreg * 4;
  const int64_t limit = array_bytes + (int64_t{64} << 20);
  const int64_t peak = bench::peak_resident_bytes();
  const bool within = ok && peak > 0 && peak <= limit;
  std::printf("memory %s: peak %lld MiB, limit %lld MiB (largest array %lld MiB) %s%s\n",
              name.c_str(), static_cast<long long>(peak >> 20), static_cast<long long>(limit >> 20),
              static_cast<long long>(array_bytes >> 20), within ? "ok" : (ok ? "MISSED" : "FAILED "),
              ok ? "" : error.c_str());
  return within ? 0 : 1;
}

}  // namespace

BENCHMARK(BM_GenerateLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions());
BENCHMARK(BM_WriteLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions());

int main(int argc, char** argv) {
  int rc = 0;
  if (const char* m = std::getenv("BENCH_GEN_MEMORY"); m != nullptr && *m != '\0') {
    rc = memory_case(m);
  } else {
    rc = bench::run_with_ratio_checks(argc, argv, {{"BM_GenerateLarge", "BM_WriteLarge", 1 / 2.0}});
  }
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return rc;
}
