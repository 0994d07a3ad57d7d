// Arbitrary texts through the text and number helpers.  Number texts come
// from users (Command-file values, typed answers): their conversions must
// answer with a flag, never with an error status.  The other helpers must
// not crash on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runenv/status.h"
#include "runenv/text_helpers.h"

using namespace morvick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  Status st;
  bool valid = false;
  float real = 0.0f;
  QXCHTR(input, valid, real, st);
  if (!st.blank()) std::abort();
  int32_t value = 0;
  QXCTAI(input, valid, value, st);
  if (!st.blank()) std::abort();
  bool all_digits = false;
  bool too_large = false;
  std::string message(128, ' ');
  QXCTIP2(input, all_digits, too_large, message, value, st);
  if (!st.blank() || message.size() != 128) std::abort();
  if (all_digits && !too_large) {
    // Accepted exactly when the digits are at most 2147483647.
    const std::string_view digits = sig(input);
    std::size_t k = 0;
    while (k + 1 < digits.size() && digits[k] == '0') ++k;
    const std::string_view significant = digits.substr(k);
    if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647"))
      std::abort();
  }

  // A word and a pattern, split at the first NUL.
  const std::size_t cut = input.find('\0');
  const std::string_view word = input.substr(0, cut);
  const std::string_view pattern = cut == std::string_view::npos ? "" : input.substr(cut + 1);
  bool matched = false;
  std::string match(1024, ' ');
  int32_t length = 0;
  st.clear();
  CMMAT(word, pattern, matched, match, length, st);
  if (matched && (length < 0 || static_cast<std::size_t>(length) > match.size())) std::abort();

  for (const char placement : {'l', 'c', 'r'}) {
    for (const char elision : {'l', 'c', 'r', 'd'}) {
      for (std::size_t width = 3; width <= 20; width += 17) {
        std::string field(width, ' ');
        st.clear();
        QXPTCS2(placement, input, field, elision, st);
        if (!st.blank() || field.size() != width) std::abort();
      }
    }
  }

  bool found = false;
  int32_t first = 0;
  int32_t last = 0;
  st.clear();
  CMSUBW(input, 2, found, first, last, st);
  if (found && (first < 1 || last < first || static_cast<std::size_t>(last) > size)) std::abort();

  if (size >= 4) {
    float x;
    std::memcpy(&x, data, 4);
    std::string text(40, ' ');
    for (const char* edit : {"F", "E", "D", "G", "EN", "ES"}) {
      st.clear();
      KVR2DNC(x, edit, 30, 9, 2, text, length, st);
      if (!st.blank() || length < 1 || length > 30) std::abort();
    }
  }
  return 0;
}
