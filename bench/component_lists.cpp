// Component lists at size: a pointer list of 10^7 components over 10^5
// variables turned into a flag string and back (SSLTC, SSCTL), a pointer
// record of 10^7 list entries read from a "4b" file (RPTRD), and 100,000
// component numbers typed in decreasing order read by CLCMP2; each against
// a plain loop doing the same work.
//
// The program runs in rounds (bench/ratio_check.h): each round runs every
// benchmark once for at least 0.2 s, so a routine and its baseline are
// measured within a second of each other, and each ratio is the median of
// the rounds' ratios.  With each benchmark's five repetitions in a row,
// one side was measured wholly in a slow spell of the machine and the
// other in a fast one: in one run of this program the plain read of the
// pointer record went from 3.3 to 4.6 ms per read within its own five
// repetitions, the same page faults and context switches as RPTRD's (about
// 9 a read on both sides), and RPTRD / raw read came out 0.72, 0.98 and,
// in a whole scripts/bench, 0.56.  Both reads of the pointer record also
// put it into the same arrays, made once (below): made afresh for each
// run of a benchmark, their first touch by the kernel's copy cost some
// 50 ms, spread over however many reads that run made (about 1 ms a read
// at 0.2 s a run, 0.5 ms at 0.5 s), on both sides alike.
#include "simulation/component_lists.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "datafiles/chunk_records.h"
#include "runenv/file_io.h"
#include "runenv/units.h"
#include "simulation/component_numbers.h"

namespace {

using namespace morvick;

// 10^5 variables of 100 components: a third partly chosen (every other
// component), a third whole, a third not at all.
struct Lists {
  std::vector<int32_t> vncp, counts, list;
  int32_t npos = 0;
  Lists() {
    const int32_t nvar = 100000;
    for (int32_t v = 0; v < nvar; ++v) {
      vncp.push_back(100);
      const int kind = v % 3;
      counts.push_back(kind == 0 ? 50 : kind == 1 ? 100 : 0);
      if (kind == 0)
        for (int32_t c = 1; c <= 100; c += 2) list.push_back(c);
      npos += 100;
    }
  }
};
const Lists& lists() {
  static const Lists l;
  return l;
}

void BM_FlagStringRoundTrip(benchmark::State& state) {
  const Lists& l = lists();
  bench::fresh_run();
  std::string flags(static_cast<std::size_t>(l.npos), ' ');
  std::vector<int32_t> back(l.list.size());
  const int32_t nvar = static_cast<int32_t>(l.vncp.size());
  for (auto _ : state) {
    Status st;
    SSLTC('y', 'n', l.counts, l.list, l.vncp, l.npos, nvar, 1, flags, st);
    int32_t added = 0;
    SSCTL('y', 1, flags, nvar, l.vncp, 0, l.counts, static_cast<int32_t>(back.size()), "MMLIST", 0,
          back, added, st);
    if (!st.blank() || added != static_cast<int32_t>(l.list.size())) {
      state.SkipWithError("SSLTC/SSCTL failed");
      break;
    }
    benchmark::DoNotOptimize(back.data());
  }
}

void BM_PlainFillAndScan(benchmark::State& state) {
  const Lists& l = lists();
  std::string flags(static_cast<std::size_t>(l.npos), ' ');
  std::vector<int32_t> back(l.list.size());
  for (auto _ : state) {
    std::fill(flags.begin(), flags.end(), 'n');
    std::size_t j = 0;
    std::size_t p = 0;
    for (std::size_t v = 0; v < l.vncp.size(); ++v) {
      const int32_t n = l.vncp[v], k = l.counts[v];
      if (k == n) {
        std::fill_n(flags.begin() + static_cast<std::ptrdiff_t>(p), n, 'y');
      } else {
        for (int32_t i = 0; i < k; ++i) flags[p + static_cast<std::size_t>(l.list[j++]) - 1] = 'y';
      }
      p += static_cast<std::size_t>(n);
    }
    std::size_t out = 0;
    p = 0;
    for (std::size_t v = 0; v < l.vncp.size(); ++v) {
      const int32_t n = l.vncp[v];
      int32_t k = 0;
      for (int32_t c = 0; c < n; ++c) k += flags[p + static_cast<std::size_t>(c)] == 'y';
      if (k > 0 && k < n)
        for (int32_t c = 0; c < n; ++c)
          if (flags[p + static_cast<std::size_t>(c)] == 'y') back[out++] = c + 1;
      p += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(back.data());
    benchmark::DoNotOptimize(out);
  }
}

// A "4b" pointer record of 10^5 variables with 200 components, 100 of
// each listed: 10^7 list entries.
const std::string& record_file() {
  static const std::string path = [] {
    bench::fresh_run();
    const std::string p = (bench::make_scratch_dir("ptr") / "orex.bin").string();
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    io::OpenRequest how;
    how.status = io::OpenStatus::new_file;
    how.form = io::Form::unformatted;
    if (io::open(unit, p, how) != 0) std::abort();
    std::vector<int32_t> counts(100000, 100), list;
    list.reserve(10000000);
    for (int32_t v = 0; v < 100000; ++v)
      for (int32_t c = 1; c <= 200; c += 2) list.push_back(c);
    io::write_record(unit, {io::bytes_of(std::string_view("OREX"))});
    WR1I1B(unit, 100000, counts, 1, 100000, 8000, "    ", st);
    WR1I1B(unit, 10000000, list, 1, 10000000, 8000, "    ", st);
    if (!st.blank() || io::close(unit) != 0) std::abort();
    bench::flush_to_disk(p);
    return p;
  }();
  return path;
}

// Where both reads of the pointer record put it, made once: arrays made
// afresh for each run of a benchmark put the first touch of 40 MB of new
// memory into its first timed reads, a cost that varies with what the
// machine did just before and that neither read is about.
struct PointerRecordArrays {
  std::vector<int32_t> vncp = std::vector<int32_t>(100000, 200);
  std::vector<int32_t> counts = std::vector<int32_t>(100000);
  std::vector<int32_t> list = std::vector<int32_t>(10000000);
};
PointerRecordArrays& pointer_record_arrays() {
  static PointerRecordArrays a;
  return a;
}

void BM_ReadPointerRecord(benchmark::State& state) {
  const std::string& path = record_file();
  PointerRecordArrays& a = pointer_record_arrays();
  const std::vector<int32_t>& vncp = a.vncp;
  std::vector<int32_t>& counts = a.counts;
  std::vector<int32_t>& list = a.list;
  for (auto _ : state) {
    bench::fresh_run();
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    io::OpenRequest how;
    how.form = io::Form::unformatted;
    how.action = io::Action::read;
    if (io::open(unit, path, how) != 0) {
      state.SkipWithError("open");
      break;
    }
    int32_t nlist = 0;
    RPTRD(unit, "OREX", true, "4b", 100000, vncp, counts, nlist, 10000000, "MMLIST", list, st);
    (void)io::close(unit);
    if (!st.blank() || nlist != 10000000) {
      state.SkipWithError("RPTRD failed");
      break;
    }
    benchmark::DoNotOptimize(list.data());
  }
}

// The same records read raw through the record layer: every chunk record
// of both arrays into its place, nothing checked.
void BM_RawReadOfTheSameBytes(benchmark::State& state) {
  const std::string& path = record_file();
  PointerRecordArrays& a = pointer_record_arrays();
  std::vector<int32_t>& counts = a.counts;
  std::vector<int32_t>& list = a.list;
  for (auto _ : state) {
    bench::fresh_run();
    Status st;
    int32_t unit = 0;
    QXUNIT("new", unit, st);
    io::OpenRequest how;
    how.form = io::Form::unformatted;
    how.action = io::Action::read;
    if (io::open(unit, path, how) != 0) {
      state.SkipWithError("open");
      break;
    }
    char head[4];
    bool failed = io::read_record(unit, {io::bytes_into(head)}) != 0;
    for (std::vector<int32_t>* array : {&counts, &list}) {
      std::size_t at = 0;
      for (int32_t left = 2; left > 1 && !failed;) {
        char prefix[4];
        int32_t total = 0, n = 0;
        io::InBytes values;
        auto more = [&](int64_t) {
          values =
              io::bytes_into(std::span<int32_t>(array->data() + at, static_cast<std::size_t>(n)));
          return std::span<const io::InBytes>(&values, 1);
        };
        failed = io::read_record_then(unit,
                                      {io::bytes_into(prefix), io::bytes_into(left),
                                       io::bytes_into(total), io::bytes_into(n)},
                                      more) != 0;
        at += static_cast<std::size_t>(n);
      }
    }
    (void)io::close(unit);
    if (failed) {
      state.SkipWithError("read");
      break;
    }
    benchmark::DoNotOptimize(list.data());
  }
}

// 100,000 numbers from 100,000 down to 1, twenty to a line.
const std::vector<std::string>& typed_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    std::string line;
    for (int32_t n = 100000; n >= 1; --n) {
      line += std::to_string(n);
      line += ' ';
      if (n % 20 == 1) {
        out.push_back(line);
        line.clear();
      }
    }
    return out;
  }();
  return lines;
}

void BM_ReadTypedDecreasing(benchmark::State& state) {
  const auto& lines = typed_lines();
  std::vector<int32_t> comp(100000);
  for (auto _ : state) {
    bench::fresh_run();
    Status st;
    int32_t count = 0, end_pos = 0;
    bool ok = true, increasing = true, ended = false;
    for (std::size_t i = 0; i < lines.size() && ok; ++i)
      CLCMP(i == 0 ? 's' : (i + 1 == lines.size() ? 'e' : 'c'), lines[i], 100000, "MMCOMP", comp, 0,
            0, count, ok, increasing, ended, end_pos, false, true, false, st);
    if (!ok || !st.blank() || count != 100000 || increasing) {
      state.SkipWithError("CLCMP failed");
      break;
    }
    benchmark::DoNotOptimize(comp.data());
  }
}

void BM_PlainStrtolLoop(benchmark::State& state) {
  const auto& lines = typed_lines();
  std::vector<int32_t> comp;
  for (auto _ : state) {
    comp.clear();
    for (const std::string& line : lines) {
      const char* p = line.c_str();
      char* end = nullptr;
      for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
        comp.push_back(static_cast<int32_t>(v));
        p = end;
      }
    }
    benchmark::DoNotOptimize(comp.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Every benchmark, in its turn in each round, for at least 0.2 s.
  using Bench = void (*)(benchmark::State&);
  const std::pair<const char*, Bench> benches[] = {
      {"BM_FlagStringRoundTrip", BM_FlagStringRoundTrip},
      {"BM_PlainFillAndScan", BM_PlainFillAndScan},
      {"BM_ReadPointerRecord", BM_ReadPointerRecord},
      {"BM_RawReadOfTheSameBytes", BM_RawReadOfTheSameBytes},
      {"BM_ReadTypedDecreasing", BM_ReadTypedDecreasing},
      {"BM_PlainStrtolLoop", BM_PlainStrtolLoop}};
  for (const auto& [name, run] : benches)
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  const int rc =
      bench::run_with_ratio_checks(argc, argv,
                                   {{"BM_FlagStringRoundTrip", "BM_PlainFillAndScan", 1 / 1.5},
                                    {"BM_ReadPointerRecord", "BM_RawReadOfTheSameBytes", 1 / 1.5},
                                    {"BM_ReadTypedDecreasing", "BM_PlainStrtolLoop", 1 / 10.0}},
                                   bench::Rounds{7});
  std::filesystem::remove_all(bench::make_scratch_dir("ptr"));
  return rc;
}
