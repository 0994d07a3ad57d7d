// Reading a text line into a buffer of fixed length without losing sight
// of what lies beyond it.
//
// A line longer than the buffer gets its first characters in the buffer;
// the rest is looked at as it streams past, never held, and the reader
// learns how far the line's usable part runs: the column of its last
// non-blank character before the '!' comment ("!!" stands for one '!' and
// counts as one column), however long the line is.
//
//   char buffer[512];
//   std::size_t stored = 0;
//   bool longer = false;
//   int64_t usable_end = 0;
//   if (int32_t r = read_measured_line(unit, buffer, stored, longer, usable_end)) ...
//   if (longer && usable_end > 500) ... refuse the line ...
#ifndef MORVICK_RUNENV_MEASURED_LINES_H
#define MORVICK_RUNENV_MEASURED_LINES_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvick {

// One line into buffer (blank padded; stored characters kept), as
// io::read_line reads it.  longer tells whether the line held more than
// the buffer; only then is usable_end set (0 when the usable part is
// blank).  Returns the I/O status.
int32_t read_measured_line(int32_t unit, std::span<char> buffer, std::size_t& stored,
                           bool& longer, int64_t& usable_end);

}  // namespace morvick

#endif
