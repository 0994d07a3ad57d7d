// Case, character classes, searching in a text, and words of lines and of
// stored Command-file statements.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "runenv/command_line.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// If upper-casing changes c, it was a small letter and the capital is the answer. Otherwise
// lower-casing turns a capital and leaves the rest alone: 'a' gives 'A', 'A' gives 'a', '7' stays.
char swap_case(char c) {
  const char up = ascii_upper(c);
  return up != c ? up : ascii_lower(c);
}

}  // namespace

// The type is settled before the first character changes, so a failure leaves text as it was. An
// empty text returns before the type is looked at, so a wrong type is not reported for it.
void KRTRCS(std::span<char> text, std::string_view type, Status& st) {
  if (text.empty()) return;
  if (type.empty()) return fail_traced("E - Empty TYPE", "KRTRCS", st);
  bool upper;
  if (fequal(type, "UPPER") || fequal(type, "upper")) {
    upper = true;
  } else if (fequal(type, "LOWER") || fequal(type, "lower")) {
    upper = false;
  } else {
    return fail_traced("E - Invalid TYPE of case translation", "KRTRCS", st);
  }
  for (char& c : text) c = upper ? ascii_upper(c) : ascii_lower(c);
}

void CHCS1(char in, char& out, Status&) { out = swap_case(in); }

// The count is cut to the shorter of in and out, without an error; characters of out past that
// point keep their old values.
void CHCS(std::string_view in, std::span<char> out, int32_t count, Status&) {
  if (count <= 0) return;
  std::size_t n = static_cast<std::size_t>(count);
  n = std::min({n, in.size(), out.size()});
  for (std::size_t i = 0; i < n; ++i) out[i] = swap_case(in[i]);
}

// Comparing the significant lengths first settles most of the work: "Ab  " and "AB" both measure 2
// and go on to the comparison ignoring case, while "AB" and "ABC" are unequal at once.
void ICCEQ2(std::string_view a, std::string_view b, bool& equal, Status& st) {
  const int32_t la = KRSLL(a);
  const int32_t lb = KRSLL(b);
  equal = false;
  if (la != lb) return;
  ICCHEQ(a.substr(0, static_cast<std::size_t>(la)), b.substr(0, static_cast<std::size_t>(lb)),
         equal, st);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  Status scratch;
  bool equal = false;
  ICCEQ2(a, b, equal, scratch);
  return equal;
}

bool QXISLT(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool QXISDG(char c) { return c >= '0' && c <= '9'; }

void QXFPLC(std::string_view text, std::string_view pattern, bool& found, int32_t& position,
            Status&) {
  found = false;
  position = 0;
  // An empty pattern counts as not found; find would otherwise match it at each position.
  if (pattern.empty()) return;
  std::size_t from = 0;
  for (;;) {
    const std::size_t hit = text.find(pattern, from);
    if (hit == std::string_view::npos) return;
    found = true;
    position = static_cast<int32_t>(hit + 1);
    // The search goes on one character after the hit, not after the whole pattern, so overlapping
    // hits count. For "aa" in "aaaa" the hits are 1, 2 and 3, and the last one stays in position.
    from = hit + 1;
  }
}

void QXGNWL(std::string_view line, int32_t start, bool& found, int32_t& first, int32_t& last,
            Status& st) {
  QXGNW3(line, start, false, " ", false, found, first, last, st);
  trace_failed(st, "QXGNWL");
}

void QXGNW2(std::string_view line, int32_t start, bool use_specials, std::string_view specials,
            bool& found, int32_t& first, int32_t& last, Status& st) {
  QXGNW3(line, start, use_specials, specials, false, found, first, last, st);
  trace_failed(st, "QXGNW2");
}

// A word is counted at its first character and tested against n when a blank ends it. Only blanks
// separate here, so a tab is part of a word.
void CMSUBW(std::string_view line, int32_t n, bool& found, int32_t& first, int32_t& last,
            Status& st) {
  found = false;
  TSTLEI(1, n, "E 1 110", st);
  if (trace_failed(st, "CMSUBW")) return;
  int32_t count = 0;
  int32_t word_start = 0;
  bool in_word = false;
  const int32_t length = static_cast<int32_t>(line.size());
  for (int32_t i = 1; i <= length; ++i) {
    if (line[static_cast<std::size_t>(i - 1)] != ' ') {
      if (!in_word) {
        in_word = true;
        ++count;
        word_start = i;
      }
    } else if (in_word) {
      in_word = false;
      if (count == n) {
        found = true;
        first = word_start;
        last = i - 1;
        return;
      }
    }
  }
  // A word that runs to the end of the line has no blank after it to close it. In "ab  cde" with n
  // = 2 the loop ends inside the word, and first 5 and last 7 are set here.
  if (in_word && count == n) {
    found = true;
    first = word_start;
    last = length;
  }
}

void CMRFPC(int64_t k, int64_t q, std::string& text, std::string_view store,
            std::span<const int64_t> starts, std::span<const int64_t> ends) {
  fassign(text, "");
  if (k < 1 || static_cast<std::size_t>(k) > starts.size() ||
      static_cast<std::size_t>(k) > ends.size())
    return;
  const int64_t start = starts[static_cast<std::size_t>(k - 1)];
  // The offset q is 1-based within the statement: a start of 40, or -40, with q = 3 gives 42.
  const int64_t from = (start < 0 ? -start : start) + q - 1;
  int64_t to = ends[static_cast<std::size_t>(k - 1)];
  if (to > static_cast<int64_t>(store.size())) to = static_cast<int64_t>(store.size());
  // An offset past the statement's end is no error; text stays blank.
  if (from < 1 || from > to) return;
  fassign(text, store.substr(static_cast<std::size_t>(from - 1),
                             static_cast<std::size_t>(to - from + 1)));
}

void CMMAT(std::string_view word, std::string_view pattern, bool& matched, std::string& match,
           int32_t& match_length, Status& st) {
  // The results are set to "no match" first, so each early return leaves matched false, match
  // blank and match_length 1.
  matched = false;
  fassign(match, " ");
  match_length = 1;
  std::string_view result;
  if (fequal(pattern, "*") || fequal(pattern, "...")) {
    result = word;
  } else {
    int hits = 0;
    std::size_t from = 0;
    for (;;) {
      const std::size_t bar = pattern.find('|', from);
      const std::string_view alternative =
          pattern.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
      if (alternative.size() >= word.size()) {
        bool equal = false;
        ICCHEQ(word, alternative.substr(0, word.size()), equal, st);
        if (equal) {
          // An exact match gets no preference: "add" against "add|addall" hits both alternatives
          // and is not matched.
          if (++hits > 1) return;  // the word abbreviates two alternatives
          result = alternative;
        }
      }
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    if (hits != 1) return;
  }
  // An alternative that does not fit is reported rather than cut, and matched is still false at
  // this point.
  if (result.size() > match.size()) return fail_internal("E-MATCH too short", "CMMAT", st);
  matched = true;
  fassign(match, result);
  match_length = static_cast<int32_t>(result.size());
}

void QXCSCA(std::string_view text, int64_t dim, std::string_view dim_name, std::span<char> array,
            int64_t last_used, int64_t count, Status& st) {
  // Only the sign matters to this check, so a 64-bit last_used is passed as 0 or -1 instead of
  // being narrowed.
  TSTLEI(0, last_used < 0 ? -1 : 0, "E 1 110", st);
  if (trace_failed(st, "QXCSCA")) return;
  if (count <= 0) return;
  const int64_t needed = last_used + count;
  // The room is the smaller of the stated dimension and the real size of array. With last_used 10
  // and count 5, needed is 15, the last position to be filled.
  const int64_t usable = std::min<int64_t>(dim, static_cast<int64_t>(array.size()));
  if (needed > usable) {
    // The report shows the values the 32-bit parameter check can carry.
    INCPAR(needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed),
           usable > INT32_MAX ? INT32_MAX - 1 : static_cast<int32_t>(usable), dim_name, st);
    if (trace_failed(st, "QXCSCA")) return;
  }
  const std::size_t n = static_cast<std::size_t>(count);
  const std::size_t copied = std::min(n, text.size());
  // As a 1-based position, last_used is also the 0-based index of the character after it, where
  // the copy begins.
  char* out = array.data() + static_cast<std::size_t>(last_used);
  if (copied > 0) std::memcpy(out, text.data(), copied);
  // When count exceeds the text, the rest is made blank so that no old characters remain: "ab"
  // with count 4 stores "ab" and two blanks.
  if (n > copied) std::memset(out + copied, ' ', n - copied);
}

}  // namespace morvick
