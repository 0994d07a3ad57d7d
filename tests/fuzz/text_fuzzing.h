// What the fuzz targets of the text data files share: the state start-up
// leaves for readers of answers and text files, recovery mode chosen by the
// input, and a second scratch file for what a target writes.
#ifndef MORVICK_TESTS_FUZZ_TEXT_FUZZING_H
#define MORVICK_TESTS_FUZZ_TEXT_FUZZING_H

#include <cstdint>
#include <string>

#include "cmdfile/command_file.h"
#include "runenv/allocation.h"
#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/run_records.h"
#include "tables/stores.h"
#include "tests/fuzz/datafile_fuzzing.h"

namespace morvick::fuzzing {

// A fresh run as start-up leaves it (terminal only, no Stored input), in
// recovery mode or not; allocations above 64 MiB fail as when memory runs
// out.
inline void text_run(bool recovery) {
  fresh_run();
  Status st;
  QXSSTP(false);
  QXWRN("st", 0);
  QXSLOG(false, 0, 'n', st);
  QXSREC(recovery);
  QXSFPR(true);
  QXSSIL(false);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSEFO(true);
  QXSRPT(false, 0);
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("b", 'n', c, line, position, count, st);
  allocation_limit().fail_above_bytes = int64_t{64} << 20;
}

// A unit with the file at path opened for writing (replaced), binary or
// text; with record_length above 0 a text file of fixed-length records.
inline int32_t open_output(const std::string& path, bool binary, int32_t record_length = 0) {
  Status st;
  const int32_t unit = new_unit("FUZZOUT");
  io::OpenRequest how;
  how.status = io::OpenStatus::replace_file;
  how.form = binary ? io::Form::unformatted : io::Form::formatted;
  if (record_length > 0) {
    how.access = io::Access::direct;
    how.record_length = record_length;
  }
  how.buffer_bytes = 4096;
  check(io::open(unit, path, how) == 0);
  QXBAS1_SETQXISHAFILE(unit, binary, st);
  return unit;
}

// User text never ends in an internal error.
inline void no_internal_error() { check(qxbas1().internal_error == 0); }

// The Command file open on unit read into the store through both passes of
// its reader (the filling pass closes it); false when the reader refused it.
inline bool read_command_file(int32_t unit) {
  Status st;
  QXCM& cm = qxcm();
  QXCM_QXALCM('p', 1, 1, st);
  KVRCMF(unit, cm, 1, ctx().part<KVDEBG>().DEBG, st);
  if (st.failed()) return false;
  QXCM_QXALCM('d', cm.NCM, cm.characters_needed, st);
  KVRCMF(unit, cm, 0, ctx().part<KVDEBG>().DEBG, st);
  return !st.failed();
}

}  // namespace morvick::fuzzing

#endif
