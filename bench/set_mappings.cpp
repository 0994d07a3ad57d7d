// Set mappings and SET statements against hand-written baselines measured
// in the same run (files in the page cache):
//   - KVRMPE reading a mapping of 1,000,000 names into a codomain of
//     100,000 from a Header Array file, against GETCVN's read of the same
//     header plus a case-folded hash lookup of every name, at most 1.5 x;
//     2,000,000 names at most 2.5 x the time of 1,000,000;
//   - KVCHMR with onto "o" over that mapping against a counting pass, at
//     most 2.0 x;
//   - KVST with 1,000,000 names at a header and the naming rules on,
//     against GETCVN's read plus a hash-set duplicate pass, at most 2.0 x.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/char_arrays.h"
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
#include "tables/pass_records.h"
#include "tables/set_mappings.h"
#include "tables/set_statements.h"
#include "tables/stores.h"

namespace morvick {
namespace {

// Part of the shared state reset: mapping_file may run it too, so a benchmark calls mapping_file
// first and sets up its own tables and units after its own fresh_run.
void fresh_run() {
  bench::fresh_run();
  Status st;
  QXSEHA("off", st);
  QXSCMF(false);
}

// The directory is made on the first call and the same path is returned from then on, which lets
// benchmarks share files. main removes it at the end.
const std::string& folder() {
  static const std::string dir = bench::make_scratch_dir("mappings").string();
  return dir;
}

// Folds ASCII letters alone: 'e' (101) becomes 'E' (69), while digits, blanks and capitals pass
// unchanged.
inline char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Codomain name i (12 characters); the mapping's names in capitals.
std::string element(std::size_t i, bool upper) {
  // Two letters and ten padded digits make exactly 12 characters while i is below 10^10, so
  // element(7919, true) gives "EL0000007919". Even a 20-digit i fits the buffer with its
  // terminator.
  char name[24];
  std::snprintf(name, sizeof name, "%s%010zu", upper ? "EL" : "el", i);
  return std::string(name, 12);
}

// 100,000 shares no factor with 7919, so stepping by 7919 modulo this size meets each codomain
// name once in every 100,000 steps.
constexpr std::size_t kCodomain = 100'000;

// Returns an open unit that the caller must close. Failure aborts the program, since a benchmark
// without its input has nothing to time.
int32_t open_unit(const std::string& path, bool for_write) {
  Status st;
  int32_t unit = 0;
  std::string desc = "BENCH ";
  QXUNI2("new", unit, desc, st);
  io::OpenRequest how;
  how.status = for_write ? io::OpenStatus::replace_file : io::OpenStatus::old_file;
  how.form = io::Form::unformatted;
  if (!for_write) how.action = io::Action::read;
  if (io::open(unit, path, how) != 0) std::abort();
  QXBAS1_SETQXISHAFILE(unit, true, st);
  if (st.failed()) std::abort();
  return unit;
}

// A Header Array file with n names at header "DMAP": codomain names in a
// scattered order, in capitals; all distinct when distinct is set.
std::string mapping_file(std::size_t n, bool distinct) {
  // The size and the distinct flag are both in the file name, so map1000000.har and
  // map1000000d.har can exist side by side.
  const std::string path = folder() + "/map" + std::to_string(n) + (distinct ? "d" : "") + ".har";
  // A file built earlier in the run is reused, which gives a benchmark and its baseline the same
  // bytes. This path leaves the run state alone, while building the file resets it.
  if (std::filesystem::exists(path)) return path;
  fresh_run();
  TextArray names(n, 12);
  // Multiplying by the prime 7919 scatters the order. With distinct set, names stay unique as long
  // as n is no multiple of 7919: for n = 1,000,000, k = 127 gives 1,005,713 and so name 5,713.
  // Otherwise the names repeat after 100,000.
  for (std::size_t k = 0; k < n; ++k)
    names.assign(k, distinct ? element(k * 7919 % n, true)
                             : element(k * 7919 % kCodomain, true));
  const int32_t unit = open_unit(path, true);
  Status st;
  const auto count = static_cast<int32_t>(n);
  PUTCV(unit, "DMAP", names, count, 1, count, 12, std::string(70, ' '), st);
  io::close(unit);
  if (st.failed()) std::abort();
  return path;
}

// The codomain (set 1) in the element store; set 2 the domain.
void codomain_tables(std::size_t domain) {
  Status st;
  ZXINC5_ALLST('p', 2, st);
  ZXINC3_ALLEL('p', static_cast<int64_t>(kCodomain + 1), st);
  ZXINC5& z = zxinc5();
  z.NUMST = 2;
  for (std::size_t i = 0; i < kCodomain; ++i) zxinc3().STEL.assign(i, element(i, false));
  z.SSZ = {static_cast<int32_t>(kCodomain), static_cast<int32_t>(domain)};
  // Start positions count from 1, so set 1 begins at 1 although its first name was assigned at
  // index 0. The domain gets a size but no names in the store, hence its 0.
  z.ELAD = {1, 0};
  if (st.failed()) std::abort();
}

// The file has the names in capitals and the store has them in small letters, so a match depends
// on ignoring case.
void read_mapping(benchmark::State& state, std::size_t n) {
  const std::string path = mapping_file(n, false);
  fresh_run();
  codomain_tables(n);
  const int32_t unit = open_unit(path, false);
  // Allocated once outside the loop, so the timing leaves this allocation out.
  std::vector<int32_t> values(n, 0);
  const std::array<int32_t, 6> ones{1, 1, 1, 1, 1, 1};
  int32_t lfnord = 1;
  const std::string blank(12, ' ');
  Status st;
  const ZXINC5& z = zxinc5();
  for (auto _ : state) {
    KVRMPE(1, "DMAP", static_cast<int32_t>(n), static_cast<int32_t>(kCodomain),
           static_cast<int32_t>(n), "MAP         ", "DOM", "COD", static_cast<int32_t>(n), values,
           1, zxinc3().MMEL, zxinc3().STEL, 1, 0, 0, ones, blank, ' ', blank, 0, {}, 0, z.SSMPST,
           z.SSIOS, unit, lfnord, 1, 0, TextArrayView(), std::span<char>(), st);
    benchmark::DoNotOptimize(values.data());
  }
  // The second name in the file is number 7919 counting from 0, so its position counting from 1
  // must be 7920.
  if (st.failed() || values[1] != static_cast<int32_t>(7919 % kCodomain + 1))
    state.SkipWithError("the mapping went wrong");
  io::close(unit);
  reset_context();
}

// GETCVN's read and a hash of the codomain's folded names probed by the
// folded names read.
void read_mapping_baseline(benchmark::State& state, std::size_t n) {
  const std::string path = mapping_file(n, false);
  fresh_run();
  codomain_tables(n);
  const int32_t unit = open_unit(path, false);
  TextArray names(n, 12);
  std::vector<int32_t> values(n, 0);
  // The index below holds views into folded_codomain, so this buffer keeps its size and outlives
  // each pass's map.
  std::string folded_codomain(kCodomain * 12, ' '), probe(12, ' ');
  Status st;
  for (auto _ : state) {
    int32_t count = 0, length = 0;
    std::string long_name(70, ' ');
    GETCVN(unit, "DMAP", names, static_cast<int32_t>(n), 1, count, length, long_name, st);
    const char* from = zxinc3().STEL.data();
    // Names lie back to back, 12 characters each, so one flat loop folds the whole codomain.
    for (std::size_t k = 0; k < kCodomain * 12; ++k) folded_codomain[k] = fold(from[k]);
    // Built anew in each pass, so that the baseline's time includes hashing the codomain.
    std::unordered_map<std::string_view, int32_t> index;
    index.reserve(kCodomain);
    for (std::size_t i = 0; i < kCodomain; ++i)
      index.emplace(std::string_view(folded_codomain).substr(i * 12, 12),
                    static_cast<int32_t>(i + 1));
    for (std::size_t k = 0; k < n; ++k) {
      const char* p = names.data() + k * 12;
      for (std::size_t c = 0; c < 12; ++c) probe[c] = fold(p[c]);
      const auto it = index.find(probe);
      // 0 marks a name that was not found. It cannot be mistaken for a position, as those start at
      // 1.
      values[k] = it == index.end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(values.data());
  }
  if (st.failed() || values[1] != static_cast<int32_t>(7919 % kCodomain + 1))
    state.SkipWithError("the baseline went wrong");
  io::close(unit);
  reset_context();
}

// Runs through 1..kCodomain again and again, so the mapping is onto once n reaches kCodomain. With
// n = 1,000,000 each codomain element is hit ten times.
std::vector<int32_t> onto_values(std::size_t n) {
  std::vector<int32_t> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<int32_t>(k % kCodomain + 1);
  return v;
}

void check_onto(benchmark::State& state) {
  constexpr std::size_t n = 1'000'000;
  fresh_run();
  codomain_tables(n);
  const std::vector<int32_t> values = onto_values(n);
  const ZXINC5& z = zxinc5();
  Status st;
  for (auto _ : state) {
    KVCHMR(true, "MAP", 2, 1, z.MMNST, z.SSZ, values, 1, 'o', "DOM", "COD", zxinc3().MMEL,
           zxinc3().STEL, 0, st);
    // Makes the compiler assume memory may have been read and changed, so work is not dropped or
    // carried over between passes.
    benchmark::ClobberMemory();
  }
  if (st.failed()) state.SkipWithError("the check went wrong");
  reset_context();
}

void check_onto_baseline(benchmark::State& state) {
  constexpr std::size_t n = 1'000'000;
  const std::vector<int32_t> values = onto_values(n);
  std::size_t missed = 0, bad = 0;
  for (auto _ : state) {
    // One slot more than the codomain, so values counted from 1 index it directly; slot 0 stays
    // unused. It is cleared in each pass because old marks would hide missed elements.
    std::vector<uint8_t> hit(kCodomain + 1, 0);
    bad = 0;
    for (const int32_t v : values) {
      // The range test must come before the indexing below, as a value outside 1..kCodomain would
      // write to a wrong slot or past the end.
      if (v < 1 || v > static_cast<int32_t>(kCodomain)) {
        ++bad;
        continue;
      }
      hit[static_cast<std::size_t>(v)] = 1;
    }
    missed = 0;
    for (std::size_t j = 1; j <= kCodomain; ++j) missed += hit[j] == 0 ? 1 : 0;
    benchmark::DoNotOptimize(missed);
  }
  if (missed != 0 || bad != 0) state.SkipWithError("the baseline went wrong");
}

// The statement file of one SET statement reading its names at "DMAP".
std::string statement_file(int32_t bound) {
  const std::string path = folder() + "/statement.bin";
  std::string bytes;
  // Writes four bytes, lowest first, whatever the machine's own order: 6 becomes 06 00 00 00. The
  // unsigned cast keeps the shift well defined for negative values.
  const auto put_int = [&](int32_t v) {
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> s) & 0xFF));
  };
  // Frames a payload with its length before and after, as in a sequential unformatted file:
  // "SET1st" takes 4 + 6 + 4 = 14 bytes.
  const auto record = [&](const std::string& payload) {
    put_int(static_cast<int32_t>(payload.size()));
    bytes += payload;
    put_int(static_cast<int32_t>(payload.size()));
  };
  record("SET1st");
  std::string p = "SET1";
  // Appends to the payload p rather than to bytes, because the length in front of the record is
  // known only when the payload is complete.
  const auto int_of = [&](int32_t v) {
    for (int s = 0; s < 32; s += 8) p.push_back(static_cast<char>((static_cast<uint32_t>(v) >> s) & 0xFF));
  };
  int_of(1);
  // The fields follow one another without separators, so their order and widths matter. The name
  // is padded to 12 characters, and the finished payload is 75 bytes.
  p += "BIG         ";
  int_of(bound);
  p += "ner";
  int_of(1);
  p += "DMAP";
  for (int k = 0; k < 5; ++k) int_of(0);
  p += "      ";
  p += ' ';
  int_of(0);
  int_of(0);
  int_of(0);
  p += 'n';
  record(p);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void set_with_names(benchmark::State& state) {
  constexpr std::size_t n = 1'000'000;
  // Both files are made before fresh_run and the table setup, since building the names file resets
  // the run state.
  const std::string names_path = mapping_file(n, true);
  const std::string statements_path = statement_file(static_cast<int32_t>(n));
  fresh_run();
  const int32_t rdun = open_unit(names_path, false);
  const int32_t axsun = open_unit(statements_path, false);
  Status st;
  ZXINC5_ALLST('p', 1, st);
  ZXINC5_ALLSS('p', 1, st);
  ZXINC3_ALLEL('p', static_cast<int64_t>(n), st);
  ZXINC6_ALLSSM('p', 1, st);
  ZXINC5& z = zxinc5();
  z.NUMST = 1;
  // The same name as in the statement file, there padded with blanks.
  z.STNM.assign(0, "BIG");
  z.STELST[0] = 'k';
  z.STTP[0] = 'n';
  kvprei().wanted = kvprei().running = true;
  kvtpei().counted = true;
  int32_t lfnord = 1;
  for (auto _ : state) {
    // Puts back what a pass starts from, outside the timing: the statement file at its beginning,
    // the size unset, the bound n, and no elements stored. The store was allocated for one pass's
    // n names.
    state.PauseTiming();
    io::rewind(axsun);
    z.SSZ[0] = -1;
    z.SZUB[0] = static_cast<int32_t>(n);
    z.ELAD[0] = 0;
    kvtpei().NEL = 0;
    state.ResumeTiming();
    int32_t setno = 0;
    KVST("kv", axsun, setno, z.MMNST, z.NUMST, z.SSZ, z.SZUB, z.STIST, z.ELAD, z.STNM, z.STELST,
         z.STTP, 0, TextArrayView(), std::span<char>(), lfnord, 1, rdun, false, 0, {}, {}, 0, {},
         zxinc6().DSSMP, zxinc6().SSMP, z.MMNSS, z.SSMPST, true, st);
    // Leaves the loop on failure; the test after it then reports the error.
    if (st.failed()) break;
  }
  // The size was set to -1 before the call, so finding n here shows that KVST filled it in during
  // the last pass.
  if (st.failed() || z.SSZ[0] != static_cast<int32_t>(n)) state.SkipWithError("KVST went wrong");
  io::close(axsun);
  io::close(rdun);
  reset_context();
}

void set_with_names_baseline(benchmark::State& state) {
  constexpr std::size_t n = 1'000'000;
  const std::string path = mapping_file(n, true);
  fresh_run();
  const int32_t unit = open_unit(path, false);
  TextArray names(n, 12);
  // The set below keeps views into this buffer, so it has its full size from the start and is not
  // resized.
  std::string folded(n * 12, ' ');
  Status st;
  std::size_t duplicates = 0;
  for (auto _ : state) {
    int32_t count = 0, length = 0;
    std::string long_name(70, ' ');
    GETCVN(unit, "DMAP", names, static_cast<int32_t>(n), 1, count, length, long_name, st);
    for (std::size_t k = 0; k < n * 12; ++k) folded[k] = fold(names.data()[k]);
    std::unordered_set<std::string_view> seen;
    seen.reserve(n);
    duplicates = 0;
    // insert reports false in second for a key already present, which adds 1. The file was built
    // with distinct names, so the total must be 0.
    for (std::size_t k = 0; k < n; ++k)
      duplicates += seen.insert(std::string_view(folded).substr(k * 12, 12)).second ? 0 : 1;
    benchmark::DoNotOptimize(duplicates);
  }
  if (st.failed() || duplicates != 0) state.SkipWithError("the baseline went wrong");
  io::close(unit);
  reset_context();
}

}  // namespace
}  // namespace morvick

int main(int argc, char** argv) {
  using namespace morvick;
  // Names given here must match those in the ratio rules below, which pair the benchmarks by name.
  const auto add = [](const char* name, auto body) {
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->Repetitions(5);
  };
  add("BM_ReadMapping_1M", [](benchmark::State& s) { read_mapping(s, 1'000'000); });
  add("BM_ReadMapping_2M", [](benchmark::State& s) { read_mapping(s, 2'000'000); });
  add("BM_ReadMappingBaseline_1M", [](benchmark::State& s) { read_mapping_baseline(s, 1'000'000); });
  add("BM_CheckOnto", [](benchmark::State& s) { check_onto(s); });
  add("BM_CheckOntoBaseline", [](benchmark::State& s) { check_onto_baseline(s); });
  add("BM_SetNamesAtHeader", [](benchmark::State& s) { set_with_names(s); });
  add("BM_SetNamesAtHeaderBaseline", [](benchmark::State& s) { set_with_names_baseline(s); });
  // Each limit is the inverse of the allowed slowdown: with 1/1.5, a baseline of 300 ms allows 450
  // ms. The 2M read is held against the 1M read, which tests how the time grows.
  const int result = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_ReadMapping_1M", "BM_ReadMappingBaseline_1M", 1.0 / 1.5},
       {"BM_ReadMapping_2M", "BM_ReadMapping_1M", 1.0 / 2.5},
       {"BM_CheckOnto", "BM_CheckOntoBaseline", 0.5},
       {"BM_SetNamesAtHeader", "BM_SetNamesAtHeaderBaseline", 0.5}});
  // Done after all benchmarks have run, because they share the files in this folder. If none was
  // selected, this call creates the folder and removes it again.
  std::filesystem::remove_all(morvick::folder());
  return result;
}
