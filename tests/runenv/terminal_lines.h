// Terminal output as the tests of the run environment compare it.
#ifndef MORVICK_TESTS_RUNENV_TERMINAL_LINES_H
#define MORVICK_TESTS_RUNENV_TERMINAL_LINES_H

#include <algorithm>
#include <string>
#include <vector>

namespace morvick::test {

// The lines with trailing blanks removed.
inline std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& l : lines) {
    const std::size_t end = l.find_last_not_of(' ');
    out.push_back(end == std::string::npos ? std::string() : l.substr(0, end + 1));
  }
  return out;
}

// The non-blank lines, trailing blanks removed.
inline std::vector<std::string> nonblank(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::string& l : trimmed(lines))
    if (!l.empty()) out.push_back(std::move(l));
  return out;
}

// True when some line, trailing blanks removed, equals text.
inline bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : trimmed(lines))
    if (l == text) return true;
  return false;
}

// True when the lines, trailing blanks removed, hold block as consecutive
// lines: a message compared whole, so an extra or missing line fails.
inline bool has_block(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  const std::vector<std::string> all = trimmed(lines);
  return std::search(all.begin(), all.end(), block.begin(), block.end()) != all.end();
}

// The first count lines, trailing blanks removed (fewer when there are
// fewer).
inline std::vector<std::string> first_lines(const std::vector<std::string>& lines,
                                            std::size_t count) {
  std::vector<std::string> all = trimmed(lines);
  all.resize(std::min(count, all.size()));
  return all;
}

}  // namespace morvick::test

#endif
