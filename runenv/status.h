// The status text and the error trace.
//
// Every operation that can fail takes a Status& as its last argument.  It is
// a 70-character text: blank when all is well, "E-<short text>" after a
// failure, "W-<short text>" for a warning.  A callee leaves it untouched on
// success; only its first character steers control flow.  Texts longer than
// 70 characters are cut.
//
// The caller's side of the convention is one line:
//
//   QXTO1(R"(\n %t)", name, 0, st);
//   if (trace_failed(st, "QXSTOP")) return;
//
// trace_failed() tests the first character and, on "E", writes the trace
// line of the routine (PERET) and answers true.
#ifndef MORVICK_RUNENV_STATUS_H
#define MORVICK_RUNENV_STATUS_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace morvick {

class Status {
 public:
  static constexpr std::size_t kLength = 70;

  Status() { clear(); }
  explicit Status(std::string_view text) { set(text); }

  // All blank.
  void clear();
  // The text cut at 70 characters and padded with blanks.
  void set(std::string_view text);

  char first() const { return text_[0]; }
  bool failed() const { return text_[0] == 'E'; }
  bool blank() const;

  // Character at 1-based position pos (1..70), for the few routines that
  // set a single character ("character 1 of the status is set to E").
  char& at(std::size_t pos) { return text_[pos - 1]; }
  char at(std::size_t pos) const { return text_[pos - 1]; }

  // The whole 70 characters.
  std::string_view text() const { return {text_, kLength}; }
  // Up to the last non-blank character, at least one character.
  std::string_view significant() const;

  // Compares as texts do: the shorter side padded with blanks.
  bool operator==(std::string_view other) const;
  bool operator==(const Status& other) const { return text() == other.text(); }

 private:
  char text_[kLength];
};

std::ostream& operator<<(std::ostream& os, const Status& st);

// Writes the trace line "  (ERROR RETURN FROM ROUTINE: <name>)".
void PERET(std::string_view name);
// Writes a blank line, the trace line and "  (<status>)".
void PERETM(std::string_view name, const Status& st);

// The caller's half of the convention: on an "E" status write the trace
// line of `name` and answer true; otherwise answer false.
inline bool trace_failed(const Status& st, std::string_view name) {
  if (!st.failed()) return false;
  PERET(name);
  return true;
}

}  // namespace morvick

#endif
