// The terminal: unit 0 of the program.
//
// Output lines go to the process's standard output and input lines come
// from its standard input; nothing is written to standard error.  Tests
// replace the terminal with one that records and answers (see
// tests/support/morvick_test.h).
#ifndef MORVICK_RUNENV_TERMINAL_H
#define MORVICK_RUNENV_TERMINAL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace morvick {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes the text and a line end.  False when the write failed.
  virtual bool write_line(std::string_view text) = 0;
  // Reads the next line without its line end; a CR right before the LF is
  // dropped.  Returns 0, -1 at end of input, or a positive I/O code.
  virtual int read_line(std::string& line) = 0;
  // The same, keeping no more than limit characters of the line: a line
  // that goes on past them is read no further and ended is false (line
  // holds the limit's characters), so that input without line ends is
  // never waited on without end.  This form, for terminals that hold whole
  // lines (as the tests' do), reads the whole line and cuts it.
  virtual int read_line_within(std::string& line, std::size_t limit, bool& ended);
  virtual void flush() {}
};

// The terminal in use.
Terminal& terminal();
// Puts t in place of the terminal; nullptr restores the process's own.
// Returns the one replaced.
Terminal* set_terminal(Terminal* t);

}  // namespace morvick

#endif
