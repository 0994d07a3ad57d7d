// Lookups in the Command-file store and the reports of faulty statements.
#include "cmdfile/statement_lookups.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/statement_words.h"
#include "datafiles/record_checks.h"
#include "help/manual_refs.h"
#include "runenv/error_reports.h"
#include "runenv/fixed_text.h"
#include "runenv/messages.h"
#include "runenv/text_helpers.h"

namespace morvick {

namespace {

// Finds statements in the Command-file store by their leading words, reads and checks their
// values, and shows a faulty statement with its place marked. CMGNCK does the search and marks
// what it takes by turning the sign of its start. value_statement builds on it, fetching the value
// with locate_word and checking the closing ";" with CMEXWD; the typed wrappers, CMPSOC and CMPYN
// all end up there. Store positions and offsets within a statement both count from 1 and both ends
// are included, so positions 5 to 8 are four characters.
std::string_view statement_text(const QXCM& cm, int64_t s, int64_t e) {
  return {cm.CMCH.data() + (s - 1), static_cast<std::size_t>(e - s + 1)};
}

// Words of statement num from offset pos: word nskip+1, its first and
// last offsets.  None: the internal error "E-Word not found" of CMGNWC.
bool locate_word(const QXCM& cm, int64_t num, int64_t pos, int32_t nskip, int64_t& first,
                 int64_t& last, Status& st) {
  std::string_view word;
  int64_t next = 0;
  int64_t p = pos < 1 ? 1 : pos;
  // Each pass reads one word and left counts those still to skip. In "log file = abc ;" with nskip
  // 3 the words "log", "file" and "=" are passed over, and "abc" gives first 12 and last 14. A
  // negative nskip counts as 0.
  for (int32_t left = nskip < 0 ? 0 : nskip; next_word(cm, num, p, word, first, next); --left) {
    if (left == 0) {
      last = next - 1;
      return true;
    }
    p = next;
  }
  fail_internal("E-Word not found", "CMGNWC", st);
  return false;
}

// The words of a keyword, blank-separated, with their letters folded to
// lower case once for all the statements compared.
struct Keywords {
  // The entries of words are views into keyword, so that text must outlive the object; folded
  // holds its own copies. Runs of blanks or tabs make no empty words, and a blank keyword leaves
  // both lists empty.
  explicit Keywords(std::string_view keyword) {
    std::size_t i = 0;
    while (i < keyword.size()) {
      while (i < keyword.size() && (keyword[i] == ' ' || keyword[i] == '\t')) ++i;
      if (i >= keyword.size()) break;
      std::size_t j = i;
      while (j < keyword.size() && keyword[j] != ' ' && keyword[j] != '\t') ++j;
      words.push_back(keyword.substr(i, j - i));
      folded.emplace_back(keyword.substr(i, j - i));
      for (char& c : folded.back()) c = ascii_lower(c);
      i = j;
    }
  }
  std::vector<std::string_view> words;
  std::vector<std::string> folded;
};

// Whether the statement's leading words equal the keywords: same length,
// letters compared without regard to case.  Compared in place, each word
// character by character so that most statements fail on their first.
bool leading_words_equal(const char* text, int64_t length, const Keywords& keys) {
  int64_t p = 0;
  for (const std::string& key : keys.folded) {
    while (p < length && text[p] == ' ') ++p;
    const int64_t n = static_cast<int64_t>(key.size());
    // Too little text left for this key, which also covers a statement that has run out of words.
    if (length - p < n) return false;
    for (int64_t i = 0; i < n; ++i)
      if (ascii_lower(text[p + i]) != key[static_cast<std::size_t>(i)]) return false;
    p += n;
    // The word has to end where the key ends, so "log" does not match "logs". Words after the last
    // key are not looked at, and without any keys every statement matches.
    if (p < length && text[p] != ' ') return false;
  }
  return true;
}

std::string number_text(int64_t v) {
  char buf[24];
  // The longest value, the smallest int64_t, takes 20 characters with its sign, so 24 are enough.
  // No terminator is written; r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

void CMGNCK(std::string_view keywrd, int64_t& num, QXCM& cm, Status&) {
  num = 0;
  const Keywords keys(keywrd);
  // The loop reads both position tables, so it stops at the shortest of NCM and the two table
  // sizes.
  const int64_t n = std::min<int64_t>(
      cm.NCM, static_cast<int64_t>(std::min(cm.CMST.size(), cm.CMEN.size())));
  const int64_t size = static_cast<int64_t>(cm.CMCH.size());
  const int64_t* starts = cm.CMST.data();
  const int64_t* ends = cm.CMEN.data();
  const char* text = cm.CMCH.data();
  // Most statements differ in their first character: test it before the
  // words.
  const bool any = !keys.folded.empty();
  const char first = any ? keys.folded.front().front() : ' ';
  for (int64_t k = 0; k < n; ++k) {
    const int64_t s = starts[k];
    // A start that is zero or negative is passed over, and this is how used statements drop out of
    // the search. A start beyond the text is skipped as well, before text[s - 1] is read.
    if (s <= 0 || s > size) continue;
    // The test relies on the start position holding the first letter of the statement rather than
    // a leading blank.
    if (any && ascii_lower(text[s - 1]) != first) continue;
    const int64_t e = std::min(ends[k], size);
    if (e < s) continue;
    if (!leading_words_equal(text + (s - 1), e - s + 1, keys)) continue;
    // Turning the sign marks the statement used and still keeps its place: 41 becomes -41.
    // Repeated calls with one keyword therefore walk through all its matches in store order.
    cm.CMST[static_cast<std::size_t>(k)] = -s;
    num = k + 1;
    return;
  }
}

void CMGNWC(std::string& word, int64_t num, int64_t pos, int64_t& next, int32_t nskip,
            const QXCM& cm, Status& st) {
  int64_t first = 0;
  int64_t last = 0;
  // On failure both word and next keep the values they came in with.
  if (!locate_word(cm, num, pos, nskip, first, last, st)) return;
  int64_t s = 0;
  int64_t e = 0;
  statement_place(cm, num, s, e);
  fassign(word, statement_text(cm, s, e)
                    .substr(static_cast<std::size_t>(first - 1),
                            static_cast<std::size_t>(last - first + 1)));
  next = last + 1;
}

void CMPSC(std::string_view keywrd, char exval, int32_t nw, bool& found, std::string& cval,
           int32_t& ival, float& rval, QXCM& cm, Status& st) {
  // The place is needed by value_statement's reports but not by callers of CMPSC, so it is dropped
  // here.
  StatementAt where;
  value_statement(keywrd, exval, nw, found, cval, ival, rval, where, cm, st);
}

void value_statement(std::string_view keywrd, char exval, int32_t nw, bool& found,
                     std::string& cval, int32_t& ival, float& rval, StatementAt& where, QXCM& cm,
                     Status& st) {
  found = false;
  where = {};
  fassign(cval, "");
  ival = -1;
  rval = -1.0f;
  const std::string_view key = without_trailing_blanks(keywrd);
  // The loop looks for the statement once more after a good one has been read. Usually the second
  // search finds nothing and returns with found still true; a second match is refused as a repeat.
  for (;;) {
    int64_t num = 0;
    CMGNCK(keywrd, num, cm, st);
    if (trace_failed(st, "CMPSC")) return;
    if (num == 0) return;
    int64_t s = 0;
    int64_t e = 0;
    statement_place(cm, num, s, e);
    if (found) {
      statement_fault(cm, num, FaultPlace::offset(1),
                      {{.piece1 = R"(\%\% Found more than one command beginning with \n '%t')",
                        .piece2 = R"(\n This should not happen.)",
                        .text1 = keywrd}},
                      "E-Repeated command not allowed here", "CMPSC", st);
      return;
    }
    found = true;
    // The reports of a value mark the place after the keyword.
    where = {num, static_cast<int64_t>(key.size()) + 2};
    int64_t first = 0;
    int64_t last = 0;
    // nw counts words from 1 and locate_word wants the number to skip, hence nw - 1. Both the "="
    // and each word of the keyword count.
    if (!locate_word(cm, num, 1, nw - 1, first, last, st)) return PERET("CMPSC");
    const std::string_view value = statement_text(cm, s, e).substr(
        static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    auto wrong = [&](std::string_view line, std::string_view status) {
      statement_fault(cm, num, FaultPlace::offset(where.value_offset),
                      {{.piece1 = line, .text1 = keywrd}}, status, "CMPSC", st);
    };
    if (exval == 'c') {
      // When the value is left out, the closing ";" stands in its place and would otherwise be
      // taken as the word.
      if (value == ";")
        return wrong(R"(Expected word after \b"%t".)", "E-Expected word in Command file statement");
      fassign(cval, value);
    } else if (exval == 'i') {
      bool all_digits = false;
      bool too_large = false;
      std::string explanation(128, ' ');
      int32_t v = -1;
      QXCTIP2(value, all_digits, too_large, explanation, v, st);
      if (trace_failed(st, "CMPSC")) return;
      // This test comes before the one for size, so text that is not a number gets the report with
      // the marked statement. An integer out of range gets the explanation from QXCTIP2 instead.
      if (!all_digits)
        return wrong(R"(Expected integer after \b"%t".)",
                     "E-Expected integer in Command file statement");
      if (too_large) {
        QXTOG('t', 0, R"(  After "%t", %t.)", R"(\x)", R"(\x)", keywrd, explanation, "", 0, 0,
              0.0f, 0.0f, st);
        if (trace_failed(st, "CMPSC")) return;
        QXMANREF_MANREFTT("qxd9.4.1.1", "[See section 4.1.1 of QXD-9.]", st);
        if (trace_failed(st, "CMPSC")) return;
        return fail_traced("E-Integer is too large", "CMPSC", st);
      }
      ival = v;
    } else if (exval == 'r') {
      bool valid = false;
      float v = 0.0f;
      QXCHTR(value, valid, v, st);
      if (trace_failed(st, "CMPSC")) return;
      if (!valid)
        return wrong(R"(Expected real number after \b"%t".)",
                     "E-Expected real number in Command file statement");
      rval = v;
    } else {
      return fail_internal("E-Unexpected EXVAL", "CMPSC", st);
    }
    int64_t next = 0;
    // The word after the value must be ";", so a statement with a surplus word is refused although
    // its value has already been stored.
    CMEXWD(";", last + 1, next, 0, cm, num, st);
    if (trace_failed(st, "CMPSC")) return;
  }
}

void word_statement(std::string_view keywrd, int32_t nw, bool& found, std::string& word, QXCM& cm,
                    Status& st) {
  // CMPSC fills all three value outputs whatever exval is, so the two not wanted here need
  // somewhere to go. The other wrappers do the same.
  int32_t ival = 0;
  float rval = 0.0f;
  CMPSC(keywrd, 'c', nw, found, word, ival, rval, cm, st);
}

void integer_statement(std::string_view keywrd, int32_t nw, bool& found, int32_t& value,
                       QXCM& cm, Status& st) {
  StatementAt where;
  integer_statement(keywrd, nw, found, value, where, cm, st);
}

void integer_statement(std::string_view keywrd, int32_t nw, bool& found, int32_t& value,
                       StatementAt& where, QXCM& cm, Status& st) {
  std::string word;
  float rval = 0.0f;
  value_statement(keywrd, 'i', nw, found, word, value, rval, where, cm, st);
}

void real_statement(std::string_view keywrd, int32_t nw, bool& found, float& value, QXCM& cm,
                    Status& st) {
  std::string word;
  int32_t ival = 0;
  CMPSC(keywrd, 'r', nw, found, word, ival, value, cm, st);
}

void CMPYN(std::string_view keywrd, bool& flag, std::string_view yes_text,
           std::string_view no_text, QXCM& cm, Status& st) {
  // The value follows the words of keywrd and the "=", so keywrd is given without the "=": for
  // "nud" the value is word 3.
  const int32_t nw = 2 + static_cast<int32_t>(Keywords(keywrd).words.size());
  bool found = false;
  char ch = ' ';
  CMPSOC(keywrd, nw, "yn", found, ch, cm, st);
  if (trace_failed(st, "CMPYN")) return;
  if (!found) return;
  if (ch == 'y') {
    flag = true;
    QXTO1(R"(\n (%t.))", yes_text, 0, st);
    trace_failed(st, "CMPYN");
    return;
  }
  flag = false;
  if (!without_trailing_blanks(no_text).empty()) {
    QXTO1(R"(\n (%t.))", no_text, 0, st);
    trace_failed(st, "CMPYN");
    return;
  }
  std::string text = "Not ";
  text += yes_text;
  // Index 4 is the first character after "Not ", so "Doing updates" is echoed as "Not doing
  // updates". The size test covers an empty yes_text.
  if (text.size() > 4) CHCS1(text[4], text[4], st);
  QXTO1(R"(\n (%t.))", text, 0, st);
  trace_failed(st, "CMPYN");
}

void CMPSOC(std::string_view keywrd, int32_t nw, std::string_view allowed, bool& found, char& ch,
            QXCM& cm, Status& st) {
  std::string word(256, ' ');
  int32_t ival = 0;
  float rval = 0.0f;
  CMPSC(keywrd, 'c', nw, found, word, ival, rval, cm, st);
  if (trace_failed(st, "CMPSOC")) return;
  if (!found) return;
  // Only the first character counts. With allowed "yn" the word "Yes" fits through the other case
  // of 'y', and ch becomes 'y', so callers need to test one form only.
  for (char letter : allowed) {
    char other = letter;
    CHCS1(letter, other, st);
    if (word[0] == letter || word[0] == other) {
      ch = letter;
      return;
    }
  }
  QXTOG('t', 0, R"(\n \%\% Unexpected word number %i "%t" in Command file)",
        R"(\n    statement beginning "%t".)", R"(\x)", word, keywrd, "", nw, 0, 0.0f, 0.0f, st);
  if (trace_failed(st, "CMPSOC")) return;
  QXMANREF_MANREFTT("qxd3.18", "[See QXD-3 for allowed options for this statement.]", st);
  if (trace_failed(st, "CMPSOC")) return;
  QXMANREF_MANREFTT("qxd3.14", "[See chapter 14 of QXD-3]", st);
  if (trace_failed(st, "CMPSOC")) return;
  // The word is padded to 256 characters, and the padding is cut so that the status stays
  // readable.
  std::string status = "E-Unexpected option ";
  status += without_trailing_blanks(word);
  status += " in Command file statement";
  fail_traced(status, "CMPSOC", st);
}

void CMEXWD(std::string_view expected, int64_t pos, int64_t& next, int32_t nskip,
            const QXCM& cm, int64_t num, Status& st) {
  int64_t first = 0;
  int64_t last = 0;
  if (!locate_word(cm, num, pos, nskip, first, last, st)) return PERET("CMEXWD");
  int64_t s = 0;
  int64_t e = 0;
  statement_place(cm, num, s, e);
  const std::string_view found = statement_text(cm, s, e).substr(
      static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  // Set before the comparison, so next is past the word even when the word is not the expected
  // one.
  next = last + 1;
  bool equal = false;
  ICCEQ2(found, expected, equal, st);
  if (trace_failed(st, "CMEXWD")) return;
  if (equal) return;
  // The mark goes under the first character of the word found.
  statement_fault(
      cm, num, FaultPlace::offset(first),
      {{.piece1 = R"( Expected '%t' but found '%t'.)", .text1 = expected, .text2 = found}},
      "E-Error in Command file statement", "CMEXWD", st);
}

void CMSEP(std::string_view kind, const QXCM& cm, int64_t num, int64_t cmchps, Status& st) {
  std::string_view name;
  if (fequal(kind, "sy")) {
    name = "Syntax";
  } else if (fequal(kind, "sm")) {
    name = "Semantic";
  } else {
    return fail_internal("E-Unexpected TYPE", "CMSEP", st);
  }
  int64_t s = 0;
  int64_t e = 0;
  const bool placed = statement_place(cm, num, s, e);
  int64_t f = cmchps;
  // A place up to three positions past the end is moved back to the last character. With e = 120,
  // 122 becomes 120, while 124 is refused below as out of range.
  if (placed && f > e && f <= e + 3) f = e;
  if (!placed || f < s || f > e) {
    QXTOG('t', 0, R"(\n \%\% START=%t, END=%t)", R"( but CMCHPS=%t)", R"(\x)", number_text(s),
          number_text(e), number_text(cmchps), 0, 0, 0.0f, 0.0f, st);
    if (trace_failed(st, "CMSEP")) return;
    return fail_internal("E-CMCHPS is out of range", "CMSEP", st);
  }
  constexpr int64_t kWidth = 76;
  int64_t from = s;
  int64_t column = f - s + 1;
  // A longer statement is cut to 76 columns around the mark. With s = 1 and e = 200, f = 20 shows
  // from 1 with the mark in column 20; f = 100 shows from 63 with it in column 38; f = 190 shows
  // the last 76 characters, from 125, with it in column 66.
  if (e - s + 1 > kWidth) {
    if (e - f > 38 && f - s < 39) {
      from = s;
      column = f - s + 1;
    } else if (e - f > 38) {
      from = f - 37;
      column = 38;
    } else {
      from = e - kWidth + 1;
      column = f - e + kWidth;
    }
  }
  // Guards the index into marker, which has exactly kWidth places.
  if (column < 1 || column > kWidth) return fail_internal("E-Unexpected LNPOS", "CMSEP", st);
  const int64_t to = std::min(e, from + kWidth - 1);
  const std::string_view line = statement_text(cm, from, to);
  std::array<char, kWidth> marker;
  marker.fill(' ');
  marker[static_cast<std::size_t>(column - 1)] = '?';
  QXTO2(R"(\n %t\n %t)", R"(\x)", line, std::string_view(marker.data(), marker.size()), 0, 0,
        st);
  if (trace_failed(st, "CMSEP")) return;
  // The character number is counted from the start of the statement, not of the store, so it
  // agrees with the offsets used elsewhere here.
  QXTO2(R"( \%\% %t error in Command file statement number %i near)",
        R"(\n      character number %i.)", name, "", sat32(num), sat32(f - s + 1), st);
  trace_failed(st, "CMSEP");
}

}  // namespace morvick
