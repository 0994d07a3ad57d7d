// The lines a file receives when the program echoes the file's own full
// name into it as a comment, as the head of the Display file does ("This
// Display file is" and the name): what a layout test expects, worked out
// from the rules of the echo and of the message formatter, for names of a
// length the test chose.
//
//   const std::vector<std::string> head = test::echoed_name_lines("This Display file is", name, 80);
//
// The echo is one line, " ! (<text> '<name>'.)", while the text (with the
// "! " that opens a comment) and the name together are shorter than 72
// characters.  Otherwise its first line is " ! (<text>" and the second,
// "! '<name>'.)", goes through the formatter behind one blank at the
// unit's record width: on one line with that blank when it fits; else the
// blank is a line of its own (written empty), and the second line follows
// alone when it fits the width, or cut into lines of the width, each at the
// last blank of its second half (at the width where there is none), every
// line after the first with a "!" of its own in front.
#ifndef MORVICK_TESTS_SUPPORT_ECHOED_NAME_H
#define MORVICK_TESTS_SUPPORT_ECHOED_NAME_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::test {

inline std::vector<std::string> echoed_name_lines(std::string_view text, std::string_view name,
                                                  std::size_t width) {
  const std::string opening = " ! (" + std::string(text);
  if (text.size() + 2 + name.size() < 72)
    return {opening + " '" + std::string(name) + "'.)"};
  std::string chunk = "! '" + std::string(name) + "'.)";
  std::vector<std::string> lines = {opening};
  if (1 + chunk.size() <= width) {
    lines.push_back(" " + chunk);
    return lines;
  }
  lines.emplace_back();  // the lone blank, without its trailing blank
  std::size_t p = 0;     // the first character not yet written
  for (bool comment = false;;) {
    const std::size_t room = comment ? width - 1 : width;
    if (chunk.size() - p <= room) {
      lines.push_back((comment ? "!" : "") + chunk.substr(p));
      return lines;
    }
    // One past the line's last character: found before the "!" goes in
    // front, and kept, so that a line after the first carries one
    // character of the chunk less.
    std::size_t cut = p + width;
    for (std::size_t j = p + width; j > p + width / 2 - 1; --j)
      if (chunk[j - 1] == ' ') {
        cut = j;
        break;
      }
    if (comment) chunk.insert(p, "!");
    std::string line = chunk.substr(p, cut - p);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    comment = true;  // every line of the chunk begins with "!"
    p = cut;
  }
}

}  // namespace morvick::test

#endif
