// Fixed-length texts.
//
// A text whose declared length matters (a 512-character file name, a
// 40-character header argument, a record field) is a std::string or
// std::string_view whose size() IS the declared length, blank padded.
// Inside a routine plain strings are used; these helpers sit where texts
// meet their declared lengths.
//
//   std::string name(512, ' ');       // a 512-character name field
//   fassign(name, "run.cmf");          // "run.cmf" and 505 blanks
//   sig(name) == "run.cmf"             // up to the last non-blank
//   KRSLL(name) == 7
//   fequal("ab", "ab   ")              // true: the shorter is blank padded
//   all_blank(name)                    // false: it holds "run.cmf"
//   ascii_upper('x') == 'X'            // ASCII letters only; other bytes kept
#ifndef MORVICK_RUNENV_FIXED_TEXT_H
#define MORVICK_RUNENV_FIXED_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvick {

// Significant length: up to the last non-blank character; 1 for an
// all-blank text of positive length; 0 only for an empty text.
int32_t KRSLL(std::string_view text);

// The text up to its significant length.
std::string_view sig(std::string_view text);

// A text of declared length n: src cut or padded with blanks.
std::string fixed(std::string_view src, std::size_t n);

// Assignment to a fixed-length text: dst keeps its size; src is cut or
// blank padded to it.
void fassign(std::string& dst, std::string_view src);

// Text comparison: equal when equal after padding the shorter with blanks.
bool fequal(std::string_view a, std::string_view b);

// Whether text holds nothing but blanks (an empty text does).
inline bool all_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The text up to its last non-blank character; empty when it is all blank
// (unlike sig(), which keeps one blank of an all-blank text).
inline std::string_view without_trailing_blanks(std::string_view text) {
  const std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : text.substr(0, n + 1);
}

// An ASCII capital letter in lower case; any other character unchanged.
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An ASCII small letter in upper case; any other character unchanged.
inline char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A word that is a lower-case keyword in full, whatever the word's case:
// the same length, no blanks ignored.
inline bool is_keyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (ascii_lower(word[i]) != keyword[i]) return false;
  return true;
}

}  // namespace morvick

#endif
