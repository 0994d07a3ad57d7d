/*
 * Scans the stored Command file statements once and tallies them by first word, without changing
 * the store. An xset statement adds to two tallies: its own, and the subset tally through a
 * textual estimate of the subsets its definition implies. The tallies are kept in 64 bits and
 * narrowed only when they are handed to the output counts, which are set before the optional debug
 * output that may fail.
 */
#include "extra/extra_counts.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/positions.h"

namespace morvick {

namespace {

// The word must be given in lower case, since only the text is folded. The position must not
// exceed the text's length, or the unsigned subtraction wraps and the length test passes wrongly.
bool starts_blind(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(text[at + k]) != word[k]) return false;
  return true;
}

// The subsets an xset statement may imply; `rest` is its text after the
// keyword.  A set written as an expression ("=") implies one subset per
// operand of the expression and at least two; otherwise the first word
// that tells decides.
int64_t implied_subsets(std::string_view rest) {
  const std::size_t equal = rest.find('=');
  if (equal != std::string_view::npos) {
    int64_t k = 0;
    for (std::size_t p = equal + 1; p < rest.size(); ++p) {
      const char c = rest[p];
      if (c == '+' || c == '-' || c == '\\') {
        ++k;
      } else if (starts_blind(rest, p, "union")) {
        ++k;
        // Together with the loop's own step this passes the five letters of "union"; the 8 below
        // does the same for the nine of "intersect".
        p += 4;
      } else if (starts_blind(rest, p, "intersect")) {
        ++k;
        p += 8;
      }
    }
    // For "= a + b - c" k is 2, giving 3; for "= a" k is 0 and the minimum of 2 applies.
    return std::max<int64_t>(2, 1 + k);
  }
  std::size_t p = 0;
  while (p < rest.size()) {
    while (p < rest.size() && rest[p] == ' ') ++p;
    std::size_t q = p;
    while (q < rest.size() && rest[q] != ' ') ++q;
    const std::string_view word = rest.substr(p, q - p);
    p = q;
    if (word.empty()) continue;
    // The hyphen may stand alone or inside a word, and it is tested first, so a word holding one
    // gives 1 whatever it starts with.
    if (word.find('-') != std::string_view::npos) return 1;
    if (starts_blind(word, 0, "union") || starts_blind(word, 0, "intersect")) return 2;
    if (word == ";") return 0;
  }
  return 0;
}

}  // namespace

void KVCEXS(bool command_file, const QXCM& cm, int32_t& NEXFL, int32_t& NEXST, int32_t& NEXSS,
            int32_t& NEXWR, int32_t& NEXDS, int32_t& NEXIG, int32_t& NEXTR,
            std::span<const int32_t> debg, Status& st) {
  int64_t fl = 0, set = 0, ss = 0, wr = 0, ds = 0, tr = 0, ps = 0;
  // Each statement's first word and the count it adds to.
  const std::pair<std::string_view, int64_t*> kinds[] = {
      {"xfile", &fl},    {"xset", &set},     {"xsubset", &ss}, {"xwrite", &wr},
      {"xdisplay", &ds}, {"xtransfer", &tr}, {"xpostsim", &ps}};
  const int64_t n = command_file ? std::min<int64_t>(cm.NCM, static_cast<int64_t>(cm.CMST.size()))
                                 : 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t s = cm.CMST[static_cast<std::size_t>(k)];
    const int64_t e = cm.CMEN[static_cast<std::size_t>(k)];
    // Positions are 1-based and inclusive, so s = 5 and e = 9 give five characters from offset 4.
    if (s < 1 || e < s || e > static_cast<int64_t>(cm.CMCH.size())) continue;  // used
    const std::string_view text(cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1));
    // Without a blank the whole statement is the word, and the cut at its end stays valid, leaving
    // an empty rest.
    const std::size_t blank = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, blank);
    for (const auto& [kind, count] : kinds)
      if (word == kind) ++*count;
    if (word == "xset") ss += implied_subsets(text.substr(blank));
  }
  NEXFL = sat32(fl);
  NEXST = sat32(set);
  NEXSS = sat32(ss);
  NEXWR = sat32(wr);
  NEXDS = sat32(ds);
  NEXTR = sat32(tr);
  // Every xpostsim statement takes an entry of the statement table too.
  NEXIG = sat32(fl + set + ss + wr + ds + tr + ps);
  if (debg.size() < 81 || debg[80] == 0) return;
  QXTO2I(R"( NEXFL=%i, NEXIG=%i)", R"(\x)", NEXFL, NEXIG, st);
  if (trace_failed(st, "KVCEXS")) return;
  QXTO2I(R"( NEXST=%i, NEXSS=%i)", R"(\x)", NEXST, NEXSS, st);
  if (trace_failed(st, "KVCEXS")) return;
  QXTO2I(R"( NEXWR=%i, NEXDS=%i)", R"(\x)", NEXWR, NEXDS, st);
  if (trace_failed(st, "KVCEXS")) return;
  QXTO2I(R"( NEXTR=%i)", R"(\x)", NEXTR, 0, st);
  if (trace_failed(st, "KVCEXS")) return;
}

}  // namespace morvick
