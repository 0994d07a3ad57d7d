// "The program printed (or wrote) this text": finds a text in what the
// program printed on the terminal or wrote to a file, wherever the layout
// broke its lines.
//
// The program lays a long name out over several lines: the message
// formatter moves a piece that does not fit to the next line, or cuts a
// piece longer than a line; the echo of a file's name starts a second line
// for a long one.  Between any two characters of a long name there may
// then stand a break: blanks at the end of a line, one or more line ends,
// the next line's leading blanks, and the "!" that continues a comment
// line of a file.  Where the text looked for has a blank, the break may
// stand in its place (the formatter cuts at a blank and the line writer
// drops the blanks that end a line).  How long a name is depends on where
// the test runs (TMPDIR, the process id, the checkout's path), so every
// test that looks for a file's or folder's name in a message looks for it
// with these, never with a plain find on the joined text.
//
//   EXPECT_TRUE(test::printed(terminal_text(), "(Opened file '" + p.string() + "'.)"));
//   EXPECT_TRUE(test::printed(terminal_lines(), "'" + p.string() + "'"));
//   const auto at = test::find_printed(log, name);   // where, for what follows
//   // the echo and nothing else; a message's fixed lines around a name:
//   EXPECT_TRUE(test::printed_only(terminal_lines(), "(Opened new file '" + p.string() + "'.)"));
//   EXPECT_TRUE(test::printed_between(lines, {" first"}, p.string() + ".", {"", " last"}));
//
// A test whose subject is the layout itself (where a line breaks, how wide
// a line is) compares lines, with names of a length the test chose.
#ifndef MORVICK_TESTS_SUPPORT_PRINTED_TEXT_H
#define MORVICK_TESTS_SUPPORT_PRINTED_TEXT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvick::test {

// Where a text was found: its first character and one past its last, in
// the text searched (a break inside it included).
struct PrintedSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

namespace printed_detail {

// The end of a break that starts at j (before any "!" that follows
// it), or j itself when none starts there: blanks, then at least one line
// end, then blanks and line ends.
inline std::size_t break_end(std::string_view text, std::size_t j) {
  std::size_t k = j;
  while (k < text.size() && text[k] == ' ') ++k;
  if (k == text.size() || text[k] != '\n') return j;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\n')) ++k;
  return k;
}

// The end of wanted[i..] matched at text[j..], or nothing.  A break is
// taken only where the text has one, and only between two characters of
// wanted (never before its first or after its last), so only a few
// branches arise at each line end.
inline std::optional<std::size_t> match_from(std::string_view text, std::string_view wanted,
                                             std::size_t i, std::size_t j) {
  while (i < wanted.size()) {
    if (const std::size_t k = break_end(text, j); i > 0 && k != j) {
      // After the break, with or without the "!" that continues a
      // comment line; the break stands between two characters of wanted
      // or in place of some or all of the blanks of wanted there.
      const bool comment = k < text.size() && text[k] == '!';
      for (std::size_t b = i; b < wanted.size(); ++b) {
        if (auto end = match_from(text, wanted, b, k)) return end;
        if (comment)
          if (auto end = match_from(text, wanted, b, k + 1)) return end;
        if (wanted[b] != ' ') break;
      }
    }
    if (j >= text.size() || text[j] != wanted[i]) return std::nullopt;
    ++i;
    ++j;
  }
  return j;
}

}  // namespace printed_detail

// The first place at or after from where wanted was printed, breaks
// allowed; nothing when it was not.
inline std::optional<PrintedSpan> find_printed(std::string_view text, std::string_view wanted,
                                               std::size_t from = 0) {
  if (wanted.empty()) return PrintedSpan{from, from};
  for (std::size_t j = text.find(wanted.front(), from); j != std::string_view::npos;
       j = text.find(wanted.front(), j + 1))
    if (auto end = printed_detail::match_from(text, wanted, 0, j)) return PrintedSpan{j, *end};
  return std::nullopt;
}

// How many times wanted was printed, no two overlapping.
inline std::size_t count_printed(std::string_view text, std::string_view wanted) {
  std::size_t n = 0;
  for (auto at = find_printed(text, wanted); at && !wanted.empty();
       at = find_printed(text, wanted, at->end))
    ++n;
  return n;
}

// The lines joined as written: each followed by a line end.
inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return text;
}

// Success when wanted was printed; the failure shows what was looked for
// and the text looked in.
inline ::testing::AssertionResult printed(std::string_view text, std::string_view wanted) {
  if (find_printed(text, wanted)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not printed, whatever the line breaks: \""
                                       << wanted << "\"\nin:\n"
                                       << text;
}
inline ::testing::AssertionResult printed(const std::vector<std::string>& lines,
                                          std::string_view wanted) {
  return printed(joined_lines(lines), wanted);
}

namespace printed_detail {

// Blanks, then at most the last line's end.
inline bool rest_of_last_line(std::string_view text) {
  const std::size_t k = text.find_first_not_of(' ');
  return k == std::string_view::npos || (text[k] == '\n' && k + 1 == text.size());
}

inline std::string shown_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  [" + l + "]\n";
  return out;
}

}  // namespace printed_detail

// Success when wanted was printed and nothing else was, apart from blanks
// and blank lines before it (the formatter writes out a pending line of
// blanks before a text that does not fit after them) and blanks after it:
// a message that names a file, compared whole.
inline ::testing::AssertionResult printed_only(std::string_view text, std::string_view wanted) {
  const std::size_t first = std::min(text.find_first_not_of(" \n"), text.size());
  const auto at = find_printed(text, wanted, first);
  if (at && at->begin == first && printed_detail::rest_of_last_line(text.substr(at->end)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (at ? "printed with more around it" : "not printed")
                                       << ", whatever the line breaks: \"" << wanted
                                       << "\"\nin:\n"
                                       << text;
}
inline ::testing::AssertionResult printed_only(const std::vector<std::string>& lines,
                                               std::string_view wanted) {
  return printed_only(joined_lines(lines), wanted);
}

// Success when the lines are head, then lines that hold nothing but wanted
// (printed_only), then tail: a message compared line by line whose middle
// names a file or folder, however its name is laid out.
inline ::testing::AssertionResult printed_between(const std::vector<std::string>& lines,
                                                  const std::vector<std::string>& head,
                                                  std::string_view wanted,
                                                  const std::vector<std::string>& tail) {
  const auto failure = [&](std::string_view what) {
    return ::testing::AssertionFailure()
           << what << "\nexpected the lines\n"
           << printed_detail::shown_lines(head) << "then \"" << wanted << "\", then\n"
           << printed_detail::shown_lines(tail) << "found\n"
           << printed_detail::shown_lines(lines);
  };
  if (lines.size() < head.size() + tail.size()) return failure("too few lines");
  const auto middle_begin = lines.begin() + static_cast<std::ptrdiff_t>(head.size());
  const auto middle_end = lines.end() - static_cast<std::ptrdiff_t>(tail.size());
  if (!std::equal(head.begin(), head.end(), lines.begin())) return failure("other first lines");
  if (!std::equal(tail.begin(), tail.end(), middle_end)) return failure("other last lines");
  if (!printed_only(std::vector<std::string>(middle_begin, middle_end), wanted))
    return failure("other lines between");
  return ::testing::AssertionSuccess();
}

// Success when wanted was not printed, whatever the line breaks.
inline ::testing::AssertionResult not_printed(std::string_view text, std::string_view wanted) {
  if (const auto at = find_printed(text, wanted))
    return ::testing::AssertionFailure()
           << "printed at " << at->begin << ": \"" << wanted << "\"\nin:\n"
           << text;
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult not_printed(const std::vector<std::string>& lines,
                                              std::string_view wanted) {
  return not_printed(joined_lines(lines), wanted);
}

}  // namespace morvick::test

#endif
