// A READ and a WRITE statement of a real coefficient of side x side values
// (10000 x 10000 unless BENCH_DS_SIDE says otherwise, every value nonzero)
// from and to a Header Array file with its set and element information,
// through the data-statement executor KVSCRS from records written with the
// records writer of the tools (first pass, default check-on-read letters,
// matching element names), against:
//
//   - BM_ReadDirect: FGR7CESS called directly into the same storage, with
//     the set and element information read, and BM_WriteDirect: PUT7RE of
//     the same array with its set and element information (the executor
//     must be within 1.1 x of each);
//   - BM_ReadFread, BM_WriteFwrite: one fread / fwrite of as many bytes as
//     the file holds, stdio with a 1 MiB buffer (within 1.6 x).
//
// With BENCH_DS_MEMORY=read (or write) the program instead runs the
// executor's READ (WRITE) once and checks that it raises the peak resident
// memory (VmHWM) by at most 16 MiB over what the storage and the making of
// the data took: the values move straight between the file and the
// storage.  BENCH_DS_REPS sets the rounds (7): each round runs every
// benchmark once, so the executor and its baselines alternate, and each
// ratio is the median of the rounds' ratios (bench/ratio_check.h).  The
// reads run all their rounds first, the writes theirs after: a read that
// followed the writes of 400 MB files (the round before) copied more
// slowly, and the executor's read, the first of a round, paid for it.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "cmdfile/run_options.h"
#include "datafiles/real_finders.h"
#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "runenv/fixed_text.h"
#include "runenv/units.h"
#include "runenv/work_arrays.h"
#include "statements/model_storage.h"
#include "statements/statement_executor.h"
#include "tables/model_tables.h"
#include "tables/stores.h"
#include "tools/records/data_statement_records.h"

namespace {

using namespace morvick;
namespace fs = std::filesystem;
using I7 = std::array<int32_t, 7>;

int32_t side() {
  const char* e = std::getenv("BENCH_DS_SIDE");
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 10000;
}

int repetitions() {
  const char* e = std::getenv("BENCH_DS_REPS");
  return e != nullptr && std::atoi(e) > 0 ? std::atoi(e) : 7;
}

struct Data {
  int32_t side = 0;
  std::vector<float> storage;
  fs::path dir;
  std::string array_file, records_file, write_file, write_records;
  std::size_t file_bytes = 0;
  std::vector<char> raw;          // BM_ReadFread's destination
  std::vector<char> read_buffer;  // and its stdio buffer
};

Data& data() {
  static Data d;
  return d;
}

void storage_views(int32_t, RealViews& r, IntegerViews& i, Status&) {
  r = RealViews{};
  i = IntegerViews{};
  Data& d = data();
  r[1] = View7<float>(d.storage.data(), 2, {d.side, d.side});
}

int32_t open_unit(const std::string& path, io::OpenStatus status) {
  Status st;
  int32_t unit = 0;
  QXUNIT("new", unit, st);
  io::OpenRequest how;
  how.status = status;
  how.form = io::Form::unformatted;
  if (st.failed() || io::open(unit, path, how) != 0) return 0;
  QXBAS1_SETQXISHAFILE(unit, true, st);
  return st.failed() ? 0 : unit;
}

void close_unit(int32_t unit) {
  (void)io::close(unit);
  Status st;
  QXUNIT("end", unit, st);
}

// The model: sets COM and REG of side elements each, coefficient 1 EXPTS
// over them, one READ; the array file and the READ's records.
bool prepare() {
  bench::fresh_run();
  Data& d = data();
  d.side = side();
  const int32_t s = d.side;
  d.dir = bench::make_scratch_dir("ds");
  d.array_file = (d.dir / "in.har").string();
  d.records_file = (d.dir / "statements.axs").string();
  d.write_file = (d.dir / "out.har").string();
  d.write_records = (d.dir / "writes.axs").string();
  Status st;
  ZXINC5_ALLST('p', 2, st);
  ZXINC3_ALLEL('p', 2 * static_cast<int64_t>(s), st);
  ZXINC5_ALLIG(2, st);
  ZXINC5_ALLFL(2, st);
  ZXINC1_ALLCS(1, st);
  ZXINC1_ALLCSS(2, st);
  ZXINC1_ALLRD(1, st);
  if (st.failed()) return false;
  ZXINC5& z = zxinc5();
  ZXINC1& c = zxinc1();
  ZXINC3& e = zxinc3();
  z.NUMST = 2;
  z.NUMIG = 2;
  z.IGTP.assign(0, "rd");
  z.IGTP.assign(1, "wr");
  z.DOIG[0] = 'y';
  z.DOIG[1] = 'y';
  z.FLFM[0] = 'h';
  z.FLFM[1] = 'h';
  const char* names[] = {"COM", "REG"};
  for (int32_t k = 0; k < 2; ++k) {
    const auto i = static_cast<std::size_t>(k);
    z.STNM.assign(i, names[k]);
    z.SSZ[i] = s;
    z.ELAD[i] = k * s + 1;
    z.STELST[i] = 'k';
    z.STPOSTSIM[i] = 'n';
    for (int32_t j = 1; j <= s; ++j)
      e.STEL.assign(static_cast<std::size_t>(k * s + j - 1),
                    std::string(k == 0 ? "c" : "r") + std::to_string(j));
  }
  c.NUMCS = 1;
  c.NUMRD = 1;
  c.CSNAM.assign(0, "EXPTS");
  c.CSTP[0] = 'r';
  c.CSNIND[0] = 2;
  c.CSSTNP[0] = 1;
  c.CSSTN = {1, 2};
  c.CSPOSTSIM[0] = 'n';
  c.CSIUFM[0] = 'n';
  model_storage_services().coefficient = &storage_views;
  kvchel().letter = {'w', 'y', 'n', 'n'};

  const int64_t count = static_cast<int64_t>(s) * s;
  d.storage.resize(static_cast<std::size_t>(count));
  for (int64_t k = 0; k < count; ++k)
    d.storage[static_cast<std::size_t>(k)] = static_cast<float>(k % 997) + 1.5f;
  fs::remove(d.array_file);
  const int32_t unit = open_unit(d.array_file, io::OpenStatus::new_file);
  if (unit == 0) return false;
  const I7 n{s, s, 1, 1, 1, 1, 1}, ones{1, 1, 1, 1, 1, 1, 1};
  TextArray set_names(7, 12);
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  const std::vector<int32_t> positions{0, 0}, elad{1, s + 1};
  PUT7RE(unit, "EXPT", d.storage, n, ones, n, true, true, 2, "EXPTS       ", true, set_names, "kk",
         positions, elad, 2 * s, e.STEL, std::string(70, ' '), false, st);
  close_unit(unit);
  if (st.failed()) return false;
  d.file_bytes = static_cast<std::size_t>(fs::file_size(d.array_file));
  bench::flush_to_disk(d.array_file);

  test::ObjectRecord o;
  o.object = 1;
  o.sets = {1, 2};
  o.FLNO = 1;
  o.NWFLNO = 1;
  o.HEADER = "EXPT";
  o.updated_header = "EXPT";
  o.CSTP = 'r';
  o.CVNAME = "EXPTS";
  o.READNO = 1;
  test::RecordFile f;
  f.record(test::payload(test::DataHeadRecord{.IGTYPE = "rd", .statement = 1}))
      .record(test::payload(o));
  f.save(d.records_file);
  o.FLNO = 2;
  o.NWFLNO = 2;
  o.HEADER = "EXPO";
  test::RecordFile w;
  w.record(test::payload(test::DataHeadRecord{.IGTYPE = "wr", .statement = 2}))
      .record(test::payload(o))
      .record(test::payload(test::LongNameRecord{.text = " "}));
  w.save(d.write_records);
  return true;
}

bool read_through_executor() {
  Data& d = data();
  DataStatementRun run;
  run.first_pass = true;
  run.original_files = 1;
  run.read_unit = open_unit(d.array_file, io::OpenStatus::old_file);
  run.read_file = 1;  // open as the opening of the data files leaves it
  const int32_t records = test::open_records(d.records_file);
  bool wrote = false;
  int32_t number = 0;
  Status st;
  KVSCRS("kv", 1, records, run, wrote, number, st);
  test::close_records(records);
  close_unit(run.read_unit);
  return st.blank();
}

bool write_through_executor() {
  Data& d = data();
  DataStatementRun run;
  run.first_pass = true;
  run.write_switch = true;
  run.original_files = 2;
  std::error_code ec;
  fs::remove(d.write_file, ec);
  run.write_unit = open_unit(d.write_file, io::OpenStatus::new_file);
  run.write_file = 2;  // open as the opening of the data files leaves it
  run.write_form = 'h';
  const int32_t records = test::open_records(d.write_records);
  bool wrote = false;
  int32_t number = 0;
  Status st;
  KVSCRS("kv", 1, records, run, wrote, number, st);
  test::close_records(records);
  close_unit(run.write_unit);
  return st.blank();
}

// Like the reads (below), each write benchmark writes once untimed before
// its timed writes.
void BM_WriteThroughExecutor(benchmark::State& state) {
  if (!write_through_executor()) state.SkipWithError("the WRITE failed");
  for (auto _ : state)
    if (!write_through_executor()) state.SkipWithError("the WRITE failed");
}

// PUT7RE of the storage with its set and element information, on a new file.
bool write_direct() {
  Data& d = data();
  const int32_t s = d.side;
  const I7 n{s, s, 1, 1, 1, 1, 1}, ones{1, 1, 1, 1, 1, 1, 1};
  TextArray set_names(7, 12);
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  const std::vector<int32_t> positions{0, 0}, elad{1, s + 1};
  std::error_code ec;
  fs::remove(d.write_file, ec);
  const int32_t unit = open_unit(d.write_file, io::OpenStatus::new_file);
  Status st;
  PUT7RE(unit, "EXPO", d.storage, n, ones, n, true, true, 2, "EXPTS       ", true, set_names, "kk",
         positions, elad, 2 * s, zxinc3().STEL, std::string(70, ' '), false, st);
  close_unit(unit);
  return !st.failed();
}

void BM_WriteDirect(benchmark::State& state) {
  if (!write_direct()) state.SkipWithError("PUT7RE failed");
  for (auto _ : state)
    if (!write_direct()) state.SkipWithError("PUT7RE failed");
}

void BM_WriteFwrite(benchmark::State& state) {
  Data& d = data();
  const std::vector<char> raw(d.file_bytes, 'x');
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::FILE* f = std::fopen(d.write_file.c_str(), "wb");
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    const std::size_t put = std::fwrite(raw.data(), 1, raw.size(), f);
    std::fclose(f);
    if (put != raw.size()) state.SkipWithError("fwrite came short");
  }
}

// The first read after the plain fread (of the previous round) takes up to
// twice as long, whichever routine makes it: each read benchmark reads the
// file once untimed before its timed reads, so that ours and its baseline
// are measured in the same state.
void BM_ReadThroughExecutor(benchmark::State& state) {
  if (!read_through_executor()) state.SkipWithError("the READ failed");
  for (auto _ : state)
    if (!read_through_executor()) state.SkipWithError("the READ failed");
}

// FGR7CESS straight into the storage, with the set and element information.
bool read_direct() {
  Data& d = data();
  const I7 n{d.side, d.side, 1, 1, 1, 1, 1}, ones{1, 1, 1, 1, 1, 1, 1}, none{};
  const int32_t unit = open_unit(d.array_file, io::OpenStatus::old_file);
  Status st;
  std::string long_name(70, ' '), coef(12, ' ');
  bool dim_check = false, set_info = false;
  int32_t acdim = 0, blocks = 0, names = 0;
  TextArray set_names(7, 12), rdstel(2 * static_cast<std::size_t>(d.side), 12);
  std::array<int32_t, 7> first{}, positions{}, elad{}, block_sizes{};
  std::array<char, 7> codes{};
  FGR7CESS(unit, "EXPT", d.storage, n, ones, n, none, {}, {}, {}, {}, false, long_name, true,
           dim_check, acdim, coef, set_info, 7, set_names, first, codes, positions, elad, blocks,
           block_sizes, 2 * d.side, "MMRDEL", rdstel, names, st);
  close_unit(unit);
  return !st.failed();
}

void BM_ReadDirect(benchmark::State& state) {
  if (!read_direct()) state.SkipWithError("FGR7CESS failed");
  for (auto _ : state)
    if (!read_direct()) state.SkipWithError("FGR7CESS failed");
}

// The fread's destination is made once and kept for every round, as the
// storage of the reads above is: made afresh in each round, its first
// touch cost the fread a page fault a page, and its release at the end
// fell on the next round's first read.
bool fread_file() {
  Data& d = data();
  std::vector<char>& raw = d.raw;
  raw.resize(d.file_bytes);
  d.read_buffer.resize(1 << 20);
  std::FILE* f = std::fopen(d.array_file.c_str(), "rb");
  if (f == nullptr) return false;
  std::setvbuf(f, d.read_buffer.data(), _IOFBF, d.read_buffer.size());
  const std::size_t got = std::fread(raw.data(), 1, raw.size(), f);
  std::fclose(f);
  benchmark::DoNotOptimize(raw.data());
  return got == raw.size();
}

void BM_ReadFread(benchmark::State& state) {
  for (auto _ : state)
    if (!fread_file()) state.SkipWithError("fread came short");
}

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) {
    std::printf("bench_data_statements: could not make the data\n");
    return 1;
  }
  int result = 0;
  if (const char* m = std::getenv("BENCH_DS_MEMORY"); m != nullptr) {
    const int64_t before = bench::peak_resident_bytes();
    const bool ok = std::string(m) == "write" ? write_through_executor() : read_through_executor();
    const int64_t peak = bench::peak_resident_bytes();
    const int64_t limit = before + (16 << 20);
    std::printf("%s: peak %lld bytes, before %lld, limit %lld\n", m, static_cast<long long>(peak),
                static_cast<long long>(before), static_cast<long long>(limit));
    result = ok && peak <= limit ? 0 : 1;
  } else {
    struct Named {
      const char* name;
      void (*fn)(benchmark::State&);
    };
    for (const Named& b : {Named{"BM_ReadThroughExecutor", &BM_ReadThroughExecutor},
                           Named{"BM_ReadDirect", &BM_ReadDirect},
                           Named{"BM_ReadFread", &BM_ReadFread},
                           Named{"BM_WriteThroughExecutor", &BM_WriteThroughExecutor},
                           Named{"BM_WriteDirect", &BM_WriteDirect},
                           Named{"BM_WriteFwrite", &BM_WriteFwrite}}) {
      benchmark::RegisterBenchmark(b.name, b.fn)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
    // One untimed round of the reads before the first timed one: the
    // kernel's first copy into the fread's new 400 MB destination takes
    // some 0.5 s, and in the first round or two after the data is made
    // and after that copy the reads ran slower, the executor's (first in
    // each round) the most: 17 ms against 10.5 ms for the direct read in
    // the first two rounds of a whole scripts/bench, 10.4-11.5 ms against
    // 10.3-11.2 ms in the three after.  Seven rounds (BENCH_DS_REPS) leave
    // the median to the undisturbed ones.
    if (!read_through_executor() || !read_direct() || !fread_file()) {
      std::printf("bench_data_statements: a read before the timed rounds failed\n");
      result = 1;
    }
    result |= bench::run_with_ratio_checks(
        argc, argv,
        {{"BM_ReadThroughExecutor", "BM_ReadDirect", 1 / 1.1},
         {"BM_ReadThroughExecutor", "BM_ReadFread", 1 / 1.6},
         {"BM_WriteThroughExecutor", "BM_WriteDirect", 1 / 1.1},
         {"BM_WriteThroughExecutor", "BM_WriteFwrite", 1 / 1.6}},
        bench::Rounds{repetitions(),
                      {{"BM_ReadThroughExecutor", "BM_ReadDirect", "BM_ReadFread"},
                       {"BM_WriteThroughExecutor", "BM_WriteDirect", "BM_WriteFwrite"}}});
  }
  std::error_code ec;
  fs::remove_all(data().dir, ec);
  return result;
}
