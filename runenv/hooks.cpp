/*
 * Fails the caller's status for a call through an empty hook, after writing the reason to the
 * terminal or LOG through unit 0.
 */
#include "runenv/hooks.h"

#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

void report_empty_hook(std::string_view name, Status& st) {
  std::string line = " %% Hook ";
  line += name;
  line += " is not installed in this program.";
  QXTOWE('u', 0, 'x', "");
  QXTOWE('u', 0, 'x', line);
  st.set(std::string("E-Hook not installed: ") + std::string(name));
  QXPGER(0);
  PERETM(name, st);
}

}  // namespace morvick
