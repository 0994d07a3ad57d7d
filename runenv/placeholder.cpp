/*
 * Turns a call to an unbuilt operation into a visible failure; the status is set before PERETM
 * receives it with the name.
 */
#include "runenv/placeholder.h"

#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

void not_yet_built(std::string_view name, Status& st) {
  std::string line = " %% ";
  line += name;
  line += " is not yet built in this program.";
  QXTOWE('u', 0, 'x', "");
  QXTOWE('u', 0, 'x', line);
  st.set(std::string("E-Not yet built: ") + std::string(name));
  QXPGER(0);
  PERETM(name, st);
}

}  // namespace morvick
