// The error trace and the fatal-error banner.
#include <string>

#include "runenv/error_reports.h"
#include "runenv/messages.h"
#include "runenv/run_records.h"
#include "runenv/status.h"

#ifndef MORVICK_SUPPORT_EMAIL
#define MORVICK_SUPPORT_EMAIL "morvick-support@example.org"
#endif

namespace morvick {

namespace {
// The trace line is formed in a 79-character line, as the program's other
// internal writes are; a longer routine name is cut there.
std::string trace_line(std::string_view name) {
  std::string line = "  (ERROR RETURN FROM ROUTINE: ";
  line += name;
  line += ')';
  // The fixed text takes 30 characters, so a name of 48 still keeps its closing parenthesis (30 +
  // 48 + 1 = 79); at 49 the parenthesis is cut, and beyond that the end of the name. Blanks can be
  // left at the end only by such a cut.
  if (line.size() > 79) line.resize(79);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
}  // namespace

void PERET(std::string_view name) { QXTOWE('t', 0, 'x', trace_line(name)); }

void PERETM(std::string_view name, const Status& st) {
  QXTOWE('t', 0, 'x', " ");
  QXTOWE('t', 0, 'x', trace_line(name));
  std::string line = "  (";
  line += st.significant();
  line += ')';
  QXTOWE('t', 0, 'x', line);
}

ScopedInternalErrorSuppression::ScopedInternalErrorSuppression() {
  // A count and not a flag, so that scopes can nest: when an inner one ends, 2 drops to 1 and
  // QXPGER stays silent until the outer one ends too.
  ++qxbas1().internal_errors_suppressed;
}
ScopedInternalErrorSuppression::~ScopedInternalErrorSuppression() {
  --qxbas1().internal_errors_suppressed;
}

void QXPGER(int32_t unit) {
  // Suppression skips the internal_error mark as well as the banner; fail_internal still sets its
  // status and writes its trace.
  if (qxbas1().internal_errors_suppressed > 0) return;
  qxbas1().internal_error = 1;
  const std::string rule = "  " + std::string(56, '%');
  // The array keeps pointers into rule, which must stay alive and unchanged until the loop has
  // written the lines.
  const char* const lines[] = {
      " ",
      rule.c_str(),
      "  A fatal error has occurred while running this program.",
      " This is probably the result of an internal program error.",
      " Please notify the suppliers of the code (the Ostrel Project",
      "  and HOLVIK) about this error.",
      " To do this, please send email to",
      "   " MORVICK_SUPPORT_EMAIL,
      " Please keep a copy of all relevant files EXACTLY as they",
      "  are now in case they are needed to reproduce the error.",
      "  (Ideally ZIP them into a single ZIP file now",
      "   and attach that ZIP file to your email.)",
      rule.c_str(),
      " ",
  };
  for (const char* l : lines) QXTOWE('u', unit, 'x', l);
}

void fail_internal(std::string_view status_text, std::string_view routine, Status& st) {
  // Set before the trace, because PERETM prints the status text it finds in st.
  st.set(status_text);
  QXPGER(0);
  PERETM(routine, st);
}

void fail_traced(std::string_view status_text, std::string_view routine, Status& st) {
  st.set(status_text);
  PERETM(routine, st);
}

}  // namespace morvick
