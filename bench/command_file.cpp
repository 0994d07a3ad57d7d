// The Command-file reader and its statement lookup, each against a plain
// loop measured in the same run.
//
// 1. The silent sizing pass (it reads, splits and matches every statement;
//    the filling pass adds only the echo and the copy) over a generated
//    Command file of 50,000 lines, against std::getline splitting each line
//    into blank-separated words copied into a vector of strings: at most
//    15 times slower.
// 2. Taking 10,000 "shock" statements one by one with CMGNCK from a store
//    of 20,000 statements, against a loop making the same scans from
//    statement 1, skipping used statements and comparing the first word in
//    place: at most 3 times slower.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/ratio_check.h"
#include "cmdfile/command_file.h"
#include "cmdfile/statement_lookups.h"
#include "runenv/context.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/run_records.h"
#include "runenv/terminal.h"
#include "runenv/units.h"
#include "tables/stores.h"

namespace {

using namespace morvick;

constexpr int kFileLines = 50000;
constexpr int kStoreStatements = 20000;
constexpr int kShocksTaken = 10000;

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = bench::make_scratch_dir("cmdfile");
  return dir;
}

// File statements, switches and shock statements of about ten words, with
// a comment line now and then.
std::string statement_line(int i) {
  char line[200];
  switch (i % 6) {
    case 0:
      std::snprintf(line, sizeof line, "file input%d = \"data/input %d.har\" ;", i, i);
      break;
    case 1:
      std::snprintf(line, sizeof line, "CPU = yes ;  NSC = n ;");
      break;
    case 2:
      std::snprintf(line, sizeof line, "! comment line %d", i);
      break;
    case 3:
      std::snprintf(line, sizeof line, "tshock p_xcom %d-%d = uniform %d ;", i % 40, i % 40 + 5,
                    i % 11);
      break;
    default:
      std::snprintf(line, sizeof line,
                    "shock p_xcom %d-%d = select from file shocks.har header \"X%03d\" ;",
                    i % 40, i % 40 + 5, i % 1000);
      break;
  }
  return line;
}

std::string write_file(const char* name, int lines, std::string (*make)(int)) {
  const std::string path = (work_dir() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < lines; ++i) out << make(i) << '\n';
  return path;
}

const std::string& reader_file() {
  static const std::string path = write_file("run.cmf", kFileLines, statement_line);
  return path;
}

// A fresh run with the file open on a unit.
bool open_fresh(const std::string& path, int32_t& unit) {
  reset_context();
  qxrcon(run_control::output_state) = 'n';
  Status st;
  int32_t unused = 0;
  QXUNIT("begin", unused, st);
  QXUNIT("new", unit, st);
  io::OpenRequest how;
  how.action = io::Action::read;
  return st.blank() && io::open(unit, path, how) == 0;
}

void BM_SizingPass(benchmark::State& state) {
  bench::QuietTerminal quiet;
  Terminal* saved = set_terminal(&quiet);
  for (auto _ : state) {
    int32_t unit = 0;
    if (!open_fresh(reader_file(), unit)) {
      state.SkipWithError("open");
      break;
    }
    Status st;
    QXCM_QXALCM('p', 1, 1, st);
    KVRCMF(unit, qxcm(), 1, ctx().part<KVDEBG>().DEBG, st);
    if (!st.blank() || qxcm().NCM == 0) {
      state.SkipWithError("sizing pass failed");
      break;
    }
    benchmark::DoNotOptimize(qxcm().characters_needed);
    (void)io::close(unit);
  }
  reset_context();
  set_terminal(saved);
}

void BM_GetlineSplit(benchmark::State& state) {
  std::vector<std::string> words;
  for (auto _ : state) {
    std::ifstream in(reader_file(), std::ios::binary);
    std::string line;
    std::size_t total = 0;
    while (std::getline(in, line)) {
      words.clear();
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        words.emplace_back(line, i, j - i);
        i = j;
      }
      total += words.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

// Every other statement is a shock; the others are alike at first sight.
std::string store_line(int i) {
  if (i % 2 == 0) return "shock p_x(\"c" + std::to_string(i) + "\") = 1 ;";
  switch (i % 6) {
    case 1:
      return "tshock p_y = 2 ;";
    case 3:
      return "ashock p_z = 3 ;";
    default:
      return "file f" + std::to_string(i) + " = f.har ;";
  }
}

// The store read once; each iteration clears the used marks first.
bool load_store() {
  static const std::string path = write_file("store.cmf", kStoreStatements, store_line);
  int32_t unit = 0;
  if (!open_fresh(path, unit)) return false;
  Status st;
  QXCM_QXALCM('p', 1, 1, st);
  KVRCMF(unit, qxcm(), 1, ctx().part<KVDEBG>().DEBG, st);
  QXCM_QXALCM('d', qxcm().NCM, qxcm().characters_needed, st);
  KVRCMF(unit, qxcm(), 0, ctx().part<KVDEBG>().DEBG, st);
  return st.blank() && qxcm().NCM == kStoreStatements;
}

void clear_marks(QXCM& cm) {
  for (int64_t& s : cm.CMST) s = s < 0 ? -s : s;
}

void BM_CmgnckShocks(benchmark::State& state) {
  bench::QuietTerminal quiet;
  Terminal* saved = set_terminal(&quiet);
  if (!load_store()) state.SkipWithError("store");
  QXCM& cm = qxcm();
  for (auto _ : state) {
    clear_marks(cm);
    Status st;
    int64_t taken = 0;
    for (int j = 0; j < kShocksTaken; ++j) {
      int64_t num = 0;
      CMGNCK("shock", num, cm, st);
      taken += num != 0 ? 1 : 0;
    }
    if (taken != kShocksTaken) {
      state.SkipWithError("CMGNCK");
      break;
    }
  }
  reset_context();
  set_terminal(saved);
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void BM_PlainFirstWordScan(benchmark::State& state) {
  bench::QuietTerminal quiet;
  Terminal* saved = set_terminal(&quiet);
  if (!load_store()) state.SkipWithError("store");
  QXCM& cm = qxcm();
  const std::string_view key = "shock";
  for (auto _ : state) {
    clear_marks(cm);
    int64_t taken = 0;
    for (int j = 0; j < kShocksTaken; ++j) {
      for (int64_t k = 0; k < cm.NCM; ++k) {
        const int64_t s = cm.CMST[static_cast<std::size_t>(k)];
        if (s <= 0) continue;
        const char* text = cm.CMCH.data() + (s - 1);
        const int64_t length = cm.CMEN[static_cast<std::size_t>(k)] - s + 1;
        if (length <= static_cast<int64_t>(key.size()) ||
            text[key.size()] != ' ')
          continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) same = fold(text[i]) == key[i];
        if (!same) continue;
        cm.CMST[static_cast<std::size_t>(k)] = -s;
        ++taken;
        break;
      }
    }
    if (taken != kShocksTaken) {
      state.SkipWithError("scan");
      break;
    }
  }
  reset_context();
  set_terminal(saved);
}

BENCHMARK(BM_SizingPass)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_GetlineSplit)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CmgnckShocks)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PlainFirstWordScan)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const int code = bench::run_with_ratio_checks(
      argc, argv,
      {{"BM_SizingPass", "BM_GetlineSplit", 1.0 / 15.0},
       {"BM_CmgnckShocks", "BM_PlainFirstWordScan", 1.0 / 3.0}});
  std::error_code ec;
  std::filesystem::remove_all(work_dir(), ec);
  return code;
}
