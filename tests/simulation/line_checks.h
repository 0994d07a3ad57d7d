// Checks shared by the tests of this folder: a line among the terminal's or
// a file's lines, and a status as the text the tests compare.
#ifndef MORVICK_TESTS_SIMULATION_LINE_CHECKS_H
#define MORVICK_TESTS_SIMULATION_LINE_CHECKS_H

#include <algorithm>
#include <string>
#include <vector>

#include "runenv/status.h"

namespace morvick::test {

// True when some line equals line exactly (trailing blanks count).
inline bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when some line holds part.
inline bool has_part(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The status's significant text, or "" when it is blank.
inline std::string status_of(const Status& st) {
  return st.blank() ? std::string() : std::string(st.significant());
}

}  // namespace morvick::test

#endif
