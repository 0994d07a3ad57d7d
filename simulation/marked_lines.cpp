/*
 * Echoes a user's line with a marker line beneath it, and leaves at the first step that
 * trace_failed or st reports as failed.
 */
#include "simulation/marked_lines.h"

#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"

namespace morvick {

void show_marker(std::string_view line, int32_t column, int32_t most, std::string_view routine,
                 Status& st) {
  TSTLEI(column, most, "E 1 410", st);
  if (trace_failed(st, routine)) return;
  if (column < 1) column = 1;
  QXTO1("%t", line, 0, st);
  if (trace_failed(st, routine)) return;
  std::string marker(static_cast<std::size_t>(column), ' ');
  // Tabs are copied so that "?" lines up under its character; column 5 copies from the first four
  // positions and keeps the fifth for "?".
  for (std::size_t i = 0; i + 1 < marker.size() && i < line.size(); ++i)
    if (line[i] == '\t') marker[i] = '\t';
  marker.back() = '?';
  QXTO1("%t", marker, 0, st);
  trace_failed(st, routine);
}

void show_marked_line(std::string_view line, int32_t column, std::string_view reason,
                      std::string_view routine, Status& st) {
  show_marker(line, column, 512, routine, st);
  if (st.failed()) return;
  QXTO1("%t", reason, 0, st);
  trace_failed(st, routine);
}

}  // namespace morvick
