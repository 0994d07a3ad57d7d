// Arbitrary bytes as the record group of data statements, executed by
// KVSCRS over a small model (tests/fuzz/data_statement_fuzzing.h) with a
// fixed Header Array file open on the read unit and a new one on the write
// unit.
//
// The first byte chooses the pass: bit 0 the preliminary pass, bit 1 the
// first-pass flag, bit 2 a later pass, bit 3 the write switch, bits 4-5
// the number of statements to execute (1 to 4); the rest is the record
// file.  Nothing may crash and no record may be indexed outside its table;
// the status is blank, a check-on-read warning or a failure.
#include <cstdint>
#include <string>

#include "datafiles/real_writer.h"
#include "runenv/file_io.h"
#include "statements/statement_executor.h"
#include "tables/pass_flags.h"
#include "tests/fuzz/data_statement_fuzzing.h"
#include "tests/fuzz/text_fuzzing.h"

using namespace morvick;
using fuzzing::check;

namespace {

// A Header Array file with EXPTS at header "EXPT" (with its set and
// element information) and MAP at "MAPS".
void write_data_file(const std::string& path) {
  Status st;
  const int32_t unit = fuzzing::new_unit("FUZZHA");
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  check(io::open(unit, path, how) == 0);
  QXBAS1_SETQXISHAFILE(unit, true, st);
  const std::array<int32_t, 7> n{3, 3, 1, 1, 1, 1, 1}, ones{1, 1, 1, 1, 1, 1, 1};
  std::vector<float> values(9);
  for (std::size_t k = 0; k < 9; ++k) values[k] = static_cast<float>(k + 1);
  TextArray set_names(7, 12);
  set_names.assign(0, "COM");
  set_names.assign(1, "REG");
  const std::vector<int32_t> positions{0, 0}, elad{1, 4};
  PUT7RE(unit, "EXPT", values, n, ones, n, true, true, 2, "EXPTS       ", true, set_names, "kk",
         positions, elad, 6, zxinc3().STEL, std::string(70, ' '), false, st);
  check(!st.failed());
  fuzzing::close_input(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchFile records;
  static const fuzzing::ScratchFile input;
  static const fuzzing::ScratchFile output;
  if (size < 1) return 0;
  // The run control as start-up leaves it (a read from the terminal asks
  // the terminal, which has nothing to give).
  fuzzing::text_run(false);
  fuzzing::data_statement_model();
  const uint8_t mode = data[0];
  kvprei().running = (mode & 1) != 0;
  kvprei().done = (mode & 4) != 0;
  write_data_file(input.path);
  fuzzing::put_bytes(records.path,
                     std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  DataStatementRun run;
  run.first_pass = (mode & 2) != 0;
  run.later_pass = (mode & 4) != 0;
  run.pass = run.first_pass ? 1 : ((mode & 4) != 0 ? 2 : 0);
  run.write_switch = (mode & 8) != 0;
  run.original_files = 3;
  run.read_unit = fuzzing::open_input(input.path, true, true);
  run.read_file = 1;
  run.write_unit = fuzzing::new_unit("FUZZWR");
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = io::Form::unformatted;
  check(io::open(run.write_unit, output.path, how) == 0);
  Status st;
  QXBAS1_SETQXISHAFILE(run.write_unit, true, st);
  run.write_file = 2;
  run.write_form = 'h';
  const int32_t unit = fuzzing::open_input(records.path, true, false);
  bool wrote = false;
  int32_t number = 0;
  KVSCRS("kv", 1 + ((mode >> 4) & 3), unit, run, wrote, number, st);
  fuzzing::note(st);
  check(st.blank() || st.first() == 'W' || st.first() == 'E');
  if (wrote) check(number >= 0);
  // Storage keeps its size whatever was read.
  check(ctx().part<fuzzing::FuzzStorage>().reals[1].size() == 9);
  model_storage_services() = ModelStorageServices{};
  io::close(unit);
  io::close(run.read_unit);
  io::close(run.write_unit);
  return 0;
}
