// The run-control state start-up leaves, for tests of routines that read
// it (start-up itself is not run).
#ifndef MORVICK_TESTS_RUNENV_START_DEFAULTS_H
#define MORVICK_TESTS_RUNENV_START_DEFAULTS_H

#include <cstdint>
#include <optional>
#include <string>

#include "runenv/answers.h"
#include "runenv/error_reports.h"
#include "runenv/file_io.h"
#include "runenv/run_control.h"
#include "runenv/status.h"
#include "runenv/units.h"
#include "tests/support/morvick_test.h"

namespace morvick::test {

// Every position '?', then the defaults: terminal only, recovery mode, full
// prompts, no Command, Stored-input, store-inputs or report file, echoes on,
// not stopping; the unit table and the input counters started.
inline void set_start_defaults() {
  fill_run_control_at_start();
  Status st;
  QXSSTP(false);
  QXWRN("st", 0);
  int32_t unit = 0;
  QXUNIT("begin", unit, st);
  QXSLOG(false, 0, 'n', st);
  QXSREC(true);
  QXSSCC(false);
  QXSFPR(true);
  QXSCMF(false);
  QXSSIL(false);
  QXSSTI('n', 0, st);
  QXSSIF(false, 0);
  QXSEHA("on", st);
  QXSEFO(true);
  QXSECI(true);
  QXSRPT(false, 0);
  QXSWER(false);
  QXSTLF(true);
  QXSCLF(true, true);
  QXSCMP(st);
  char c = ' ';
  int32_t line = 0, position = 0, count = 0;
  QXSTIL("b", 'n', c, line, position, count, st);
}

// A test that starts from that state, in its temporary folder as the
// current folder when it asks for it; files left open are closed after it.
class StartedTest : public MorvickTest {
 protected:
  void SetUp() override {
    MorvickTest::SetUp();
    set_start_defaults();
    clear_terminal();
  }
  void TearDown() override {
    io::close_all();
    dir_.reset();
    MorvickTest::TearDown();
  }
  void enter_temp_dir() { dir_.emplace(temp_dir()); }

 private:
  std::optional<InTempDir> dir_;
};

}  // namespace morvick::test

#endif
