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
#include "runenv/file_open.h"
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

// A LOG already chosen: a new file name opened on a unit of its own and
// recorded as the LOG with state letter ('b' or 'l'); its unit.
inline int32_t open_log_file(const std::string& name, char letter) {
  Status st;
  int32_t unit = 0;
  std::string description = "LOGUN ";
  QXUNI2("new", unit, description, st);
  bool opened = false;
  OPFLPN(unit, name, "nwk", "formatted", opened, st);
  if (!opened || st.failed()) return 0;
  QXSLOG(true, unit, letter, st);
  return unit;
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
