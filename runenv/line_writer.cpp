// Line writers.  Minimal: terminal only, until the unit table and the LOG
// copy exist.
#include <string>

#include "runenv/messages.h"
#include "runenv/terminal.h"

namespace morvick {

void QXTOWE(char dest, int32_t unit, char form, std::string_view text) {
  (void)dest;
  (void)unit;
  std::string line;
  if (form == 'x') line = " ";
  line += text;
  terminal().write_line(line);
}

}  // namespace morvick
