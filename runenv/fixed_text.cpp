/*
 * Measures, pads, copies and compares texts whose size is their declared length. KRSLL finds the
 * significant length and sig cuts by it; fixed and fassign fill what the source leaves over with
 * blanks, and fequal compares without copying.
 */
#include "runenv/fixed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morvick {

int32_t KRSLL(std::string_view text) {
  if (text.empty()) return 0;
  // Blank tails of wide fields are skipped eight characters at a time.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    // memcpy reads the eight bytes at any alignment; a word that is not all blanks is left to the
    // byte loop.
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return n == 0 ? 1 : static_cast<int32_t>(n);
}

std::string_view sig(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(KRSLL(text)));
}

std::string fixed(std::string_view src, std::size_t n) {
  std::string out(n, ' ');
  src.substr(0, n).copy(out.data(), n);
  return out;
}

void fassign(std::string& dst, std::string_view src) {
  const std::size_t n = std::min(dst.size(), src.size());
  // src may alias dst; copy through a temporary when it does.
  if (n > 0 && src.data() >= dst.data() && src.data() < dst.data() + dst.size()) {
    std::string tmp(src.substr(0, n));
    tmp.copy(dst.data(), n);
  } else {
    src.copy(dst.data(), n);
  }
  std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

bool fequal(std::string_view a, std::string_view b) {
  // With a the shorter, whatever b holds beyond it must be blank.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.substr(0, a.size()) != a) return false;
  return b.find_first_not_of(' ', a.size()) == std::string_view::npos;
}

}  // namespace morvick
