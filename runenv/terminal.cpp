#include "runenv/terminal.h"

#include <cerrno>
#include <cstdio>

namespace morvick {

namespace {

class ProcessTerminal final : public Terminal {
 public:
  bool write_line(std::string_view text) override {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
      return false;
    return std::fputc('\n', stdout) != EOF;
  }

  int read_line(std::string& line) override {
    bool ended = true;
    return read_line_within(line, std::string::npos, ended);
  }

  int read_line_within(std::string& line, std::size_t limit, bool& ended) override {
    line.clear();
    ended = true;
    std::fflush(stdout);  // a question is seen before its answer is read
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      // One character past the limit ends the read, unless it is a CR that
      // the next character may show to be the line's end.
      if (line.size() > limit && !(line.size() == limit + 1 && c == '\r')) break;
    }
    if (c == EOF) {
      if (std::ferror(stdin)) return errno != 0 ? errno : 5;
      if (line.empty()) return -1;
    }
    if (!line.empty() && line.back() == '\r' && c == '\n') line.pop_back();
    if (line.size() > limit) {
      line.resize(limit);
      ended = false;
    }
    return 0;
  }

  void flush() override { std::fflush(stdout); }
};

ProcessTerminal g_process_terminal;
Terminal* g_terminal = &g_process_terminal;

}  // namespace

int Terminal::read_line_within(std::string& line, std::size_t limit, bool& ended) {
  const int r = read_line(line);
  ended = r != 0 || line.size() <= limit;
  if (!ended) line.resize(limit);
  return r;
}

Terminal& terminal() { return *g_terminal; }

Terminal* set_terminal(Terminal* t) {
  Terminal* old = g_terminal;
  g_terminal = t != nullptr ? t : &g_process_terminal;
  return old;
}

}  // namespace morvick
