#include "runenv/start_stop.h"

#include "runenv/messages.h"
#include "runenv/process_exit.h"
#include "runenv/run_records.h"

namespace morvick {

// Not built yet.  It cannot return, so instead of the usual placeholder it
// writes its line, raises the internal-error flag and ends the process with
// exit code 4.
void QXSTOP(Status& st) {
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', " %% QXSTOP is not yet built in this program.");
  QXTOWE('t', 0, 'x', "  (" + std::string(st.significant()) + ")");
  qxbas1().internal_error = 1;
  process_exit(4);
}

}  // namespace morvick
