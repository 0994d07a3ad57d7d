/*
 * Fills, trims and compares the fixed 70-character status, which keeps no length or terminator, so
 * blank padding alone marks where a text ends.
 */
#include <algorithm>
#include <cstring>

#include "runenv/status.h"

namespace morvick {

void Status::clear() { std::memset(text_, ' ', kLength); }

// text must not view this status's own characters, since memcpy does not allow overlap.
void Status::set(std::string_view text) {
  const std::size_t n = std::min(text.size(), kLength);
  std::memcpy(text_, text.data(), n);
  std::memset(text_ + n, ' ', kLength - n);
}

bool Status::blank() const {
  return std::all_of(text_, text_ + kLength, [](char c) { return c == ' '; });
}

std::string_view Status::significant() const {
  std::size_t n = kLength;
  while (n > 1 && text_[n - 1] == ' ') --n;
  return {text_, n};
}

bool Status::operator==(std::string_view other) const {
  // Characters past 70 match only if blank, so a longer text cut by set() does not equal its own
  // status.
  if (other.size() > kLength) {
    if (other.substr(0, kLength) != text()) return false;
    return other.find_first_not_of(' ', kLength) == std::string_view::npos;
  }
  if (text().substr(0, other.size()) != other) return false;
  return std::all_of(text_ + other.size(), text_ + kLength,
                     [](char c) { return c == ' '; });
}

std::ostream& operator<<(std::ostream& os, const Status& st) {
  return os << '"' << st.significant() << '"';
}

}  // namespace morvick
