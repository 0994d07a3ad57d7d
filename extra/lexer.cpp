/*
 * Splits an extra statement into tokens, one per call. KRSNT2 sets up a Lexer on the caller's
 * variables; run skips blanks and tabs and picks a reader by the first character. The readers
 * share the read position RDCPOS, the 1-based place of the last character used, so the next call
 * carries on after it. Names and numbers are read through next, while quoted texts and the
 * look-ahead for comparisons go to the command store directly. A token ends in finish, which sets
 * its class; a failed read returns without one.
 */
#include "extra/lexer.h"

#include <array>
#include <string_view>

#include "extra/checking_context.h"
#include "extra/semantic_errors.h"
#include "extra/statement_reading.h"
#include "runenv/fixed_text.h"
#include "tables/stores.h"

namespace morvick {

namespace {

constexpr std::string_view kDelimiters = ",()+-*/=[]{}^:<>&\\";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
  return is_digit(c) || c == '_' || c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only word is folded, so upper_word must be given in upper case.
bool equal_upper(std::string_view word, std::string_view upper_word) {
  if (word.size() != upper_word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_upper(word[k]) != upper_word[k]) return false;
  return true;
}

// These words have 2 to 4 characters, and name() looks up only words of those lengths; a longer
// entry would need that test widened.
constexpr std::array<std::string_view, 14> kReserved = {
    "LT", "LE", "GT", "GE", "EQ", "NE", "OR", "IF", "AND", "NOT", "SUM", "PROD", "MAXS", "MINS"};

// The state of one call: the token being built and where results go.
class Lexer {
 public:
  Lexer(int32_t flags, char& cls, int64_t& position, std::string& text, int32_t& length,
        Status& st)
      : flags_(flags), cls_(cls), position_(position), text_(text), length_(length), st_(st) {}

  void run() {
    // Blanking first lets the readers write from the left and leaves the rest padded. A length of
    // 1 is also what an empty quoted text keeps.
    text_.assign(static_cast<std::size_t>(kTokenWidth), ' ');
    length_ = 1;
    ReadPosition& r = extra_checking().read;
    for (;;) {
      char c = ' ';
      bool end = false;
      if (!next(c, end)) return;
      if (end) {
        position_ = r.RDCPOS;
        return finish('f');
      }
      if (c == ' ' || c == '\t') continue;
      // Taken again for each character that is not blank, so it marks the first character of the
      // token.
      position_ = r.RDCPOS;
      if (kDelimiters.find(c) != std::string_view::npos) return delimiter(c);
      if (c == ';') return single(';');
      if (c == '!') {
        return error(r.RDCPOS,
                     R"( KOVRA-like comments are not allowed in "extra" statements.)", "", "", 0);
      }
      if (c == '#' || c == '"') return quoted(c);
      if (c == '.') {
        append(c);
        return number();
      }
      // A "$" is accepted only as the first character, so "A$B" splits into "A" and "$B". Digits
      // start here too; name() sorts them out.
      if (is_name_char(c) || c == '$') {
        append(c);
        return name();
      }
      const char shown[1] = {c};
      // The cast keeps the reported value from being negative for characters above 127.
      return error(r.RDCPOS, R"( Unexpected character '%s'.)", R"(\n   [ICHAR value is %i.])",
                   std::string_view(shown, 1), static_cast<unsigned char>(c));
    }
  }

 private:
  // One character through KRSGNC; false on a failed status.
  bool next(char& c, bool& end) {
    bool end_line = false;
    KRSGNC(flags_, end, end_line, c, st_);
    return !trace_failed(st_, "KRSNT2");
  }
  // Stepping back one place makes the next read deliver the same character again.
  void give_back() { --extra_checking().read.RDCPOS; }
  void append(char c) {
    // Characters past the width are counted but not stored; stored() caps the count again.
    if (count_ < kTokenWidth) text_[static_cast<std::size_t>(count_)] = c;
    ++count_;
  }
  int32_t stored() const { return count_ < kTokenWidth ? count_ : kTokenWidth; }
  std::string_view word() const { return {text_.data(), static_cast<std::size_t>(stored())}; }

  void finish(char cls) {
    cls_ = cls;
    // Drops text already collected, so a bad token never shows a partial word.
    if (cls == 'e' || cls == 'f') {
      text_.assign(static_cast<std::size_t>(kTokenWidth), ' ');
      length_ = 1;
    }
  }
  void single(char c) {
    text_[0] = c;
    length_ = 1;
    finish('o');
  }
  void error(int64_t at, std::string_view piece1, std::string_view piece2, std::string_view text,
             int32_t value) {
    report(at, piece1, piece2, text, value);
    finish('e');
  }
  void report(int64_t at, std::string_view piece1, std::string_view piece2, std::string_view text,
              int32_t value) {
    error_at(/*semantic=*/false, at,
             {.piece1 = piece1, .piece2 = piece2, .text1 = text, .int1 = value}, st_);
    trace_failed(st_, "KRSNT2");
  }

  void delimiter(char c) {
    if (c != '<' && c != '>') return single(c);
    // A comparison: look at the next character without taking it.
    const ExtraChecking& x = extra_checking();
    const QXCM& cm = qxcm();
    const int64_t at = x.read.RDCPOS;
    char following = ' ';
    // At the end of the statement or store, following stays blank and the sign counts as a single
    // one.
    if (x.command_file_flag != 0 && at < x.statement.end &&
        at < static_cast<int64_t>(cm.CMCH.size()))
      following = cm.CMCH[static_cast<std::size_t>(at)];
    std::string_view op = c == '<' ? "LT" : "GT";
    if (c == '<' && following == '=') op = "LE";
    if (c == '>' && following == '=') op = "GE";
    if (c == '<' && following == '>') op = "NE";
    // The second character is consumed only when it is part of the comparison: "<=" gives "LE",
    // while "<A" gives "LT" and leaves "A". The two-letter result is spelled like the reserved
    // word, so both forms look alike to the caller.
    if (op != "LT" && op != "GT") ++extra_checking().read.RDCPOS;
    text_.replace(0, 2, op);
    length_ = 2;
    finish('o');
  }

  // A text up to the same closing character, taken from the store directly.
  void quoted(char opener) {
    ExtraChecking& x = extra_checking();
    const QXCM& cm = qxcm();
    const char mark[1] = {opener};
    const std::string_view mark_text(mark, 1);
    const int64_t end = std::min<int64_t>(x.statement.end, static_cast<int64_t>(cm.CMCH.size()));
    // RDCPOS is the 1-based place of the opening mark, so as a 0-based index it already points at
    // the next character.
    int64_t p = x.read.RDCPOS;
    int32_t n = 0;
    while (p < end) {
      const char c = cm.CMCH[static_cast<std::size_t>(p)];
      if (c == opener) {
        x.read.RDCPOS = p + 1;
        if (n > 0) length_ = n;
        return finish(opener == '#' ? 'i' : 'q');
      }
      // Tested after the closing mark, so a text of exactly 80 characters is still accepted; an
      // 81st is refused.
      if (n == kTokenWidth) {
        x.read.RDCPOS = p;  // the last character stored
        return error(p, R"( Expected '%s'.)", "", mark_text, 0);
      }
      text_[static_cast<std::size_t>(n++)] = c;
      ++p;
    }
    x.read.RDCPOS = end;
    return error(end, R"( Expected '%s'.)", "", mark_text, 0);
  }

  void name() {
    for (;;) {
      char c = ' ';
      bool end = false;
      if (!next(c, end)) return;
      if (end) break;
      // In "12.5" the digits "12" are already stored when the dot arrives, and number() goes on
      // from there. In "A1.5" the dot ends the name instead.
      if (c == '.' && all_digits()) {
        append(c);
        return number();
      }
      if (!is_name_char(c)) {
        give_back();
        break;
      }
      append(c);
    }
    length_ = stored();
    const std::string_view w = word();
    if (all_digits()) return finish('d');
    if (w.size() >= 2 && w.size() <= 4) {
      for (std::string_view r : kReserved) {
        if (equal_upper(w, r)) {
          // Same length, so only the case changes: "sum" becomes "SUM".
          text_.replace(0, r.size(), r);
          return finish('o');
        }
      }
    }
    if (w[0] == '$') {
      if (equal_upper(w, "$POS")) {
        text_.replace(0, 4, "$POS");
        return finish('$');
      }
      return error(extra_checking().read.RDCPOS, R"( Unexpected word.)", "", "", 0);
    }
    finish('n');
  }
  bool all_digits() const {
    // True for an empty word as well, but callers have stored at least one character.
    for (char c : word())
      if (!is_digit(c)) return false;
    return true;
  }

  void number() {
    for (;;) {
      char c = ' ';
      bool end = false;
      if (!next(c, end)) return;
      if (end || c == ' ' || c == '\t') {
        if (!end) give_back();
        break;
      }
      if (is_digit(c)) {
        append(c);
      } else if (c == '.') {
        // The first dot was stored before number() was entered, so one met here is the second.
        return error(extra_checking().read.RDCPOS, R"( Two decimal points.)", "", "", 0);
      } else {
        // Other characters end the number without an error: "1.5E3" gives "1.5" and then the name
        // "E3".
        give_back();
        break;
      }
    }
    length_ = stored();
    if (word() == ".") {
      report(position_, R"( Not a real number. (No digit before or after dot.))", "", "", 0);
      if (st_.failed()) return;
    }
    finish('r');
  }

  int32_t flags_;
  // These references are the caller's own variables, written in place, so a Lexer must not outlive
  // the call that made it.
  char& cls_;
  int64_t& position_;
  std::string& text_;
  int32_t& length_;
  Status& st_;
  int32_t count_ = 0;
};

}  // namespace

void KRSNT2(int32_t line_flags, char& cls, int64_t& position, std::string& text,
            int32_t& length, Status& st) {
  Lexer(line_flags, cls, position, text, length, st).run();
}

}  // namespace morvick
