// The generated main program: the model's own lines and the phases of the
// common text.
#include "model/main_program.h"

#include <exception>
#include <string>

#include "includes/main_program.h"
#include "model/coefficient_storage.h"
#include "tables/main_records.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/start_stop.h"
#include "tables/model_tables.h"

namespace morvick {

namespace {

// The text of an exception.
std::string text_of(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "an unknown exception";
  }
}

// One way out after an exception escaped the main program, each further
// along than the last: the internal-error report and the fatal path; the
// stop alone (the fatal path has begun); the exit alone (the stop has
// begun).
[[noreturn]] void stop_after_exception(std::string_view what) {
  if (stop_stage() != StopStage::not_begun || main_program().fatal_entered) QXSTOP(errmes());
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', " %% Internal error: " + std::string(what.substr(0, 200)));
  errmes().set("E-Unexpected exception");
  main_program_fatal(Next::internal_error);
}

// Takes the ways out in turn until one ends the process.  An exception
// thrown by the exit itself (a test's exit) goes on.
[[noreturn]] void after_exception(const std::string& what) {
  for (;;) {
    try {
      stop_after_exception(what);
    } catch (...) {
      if (stop_stage() == StopStage::exiting) throw;
    }
  }
}

}  // namespace

void KVPROG() {
  // The model's own lines: the hooks of its coefficient storage (the
  // common start-up installs the others).
  install_model_hooks();
  KVBAS1& kind = kvbas1();
  kind.generated_program = true;
  kind.interpreting_solver = !kind.generated_program;
  ZXINC1& counts = zxinc1();
  counts.NUMCS = counts.NUMRD = counts.NUMVC = counts.NUMCVC = counts.NUMBVC = 0;
  MainProgram& m = main_program();
  fassign(m.program_name, kProgramName);
  m.program_name_copy = m.program_name;
  fassign(m.PROGNV, kProgramIdentity);
  fassign(m.creation_text, kCreationText);
  m.RQVNO = kRQVNO;

  // The common text.
  main_program_initial_values();
  Next next = main_program_start_up();
  if (next == Next::go_on) next = main_program_command_words();
  if (next == Next::go_on) next = main_program_run_setup();
  if (next == Next::go_on) next = main_program_loops();
  if (next == Next::go_on) next = main_program_end_of_run();
  main_program_fatal(next);
}

void enter_main_program() {
  try {
    KVPROG();
  } catch (...) {
    if (stop_stage() == StopStage::exiting) throw;
    after_exception(text_of(std::current_exception()));
  }
}

}  // namespace morvick
