// The lexer of the extra statements on the Command file: each call gives
// the next token of the statement being checked (extra_checking()), reading
// its characters through KRSGNC from RDCPOS on.
//
//   char cls; int64_t pos; std::string text(80, ' '); int32_t len;
//   KRSNT2(0, cls, pos, text, len, st);
//   if (trace_failed(st, "KRSDEM")) return;
//   if (cls == 'e') ...   // already reported as a syntax error
//
// Classes: 'o' a delimiter, ";", a comparison or a reserved word (upper
// case); 'n' a name; 'd' digits; 'r' a real number; '$' $POS; 'q' a quoted
// text; 'i' a text between # marks; 'e' a bad token (reported); 'f' the end.
#ifndef MORVICK_EXTRA_LEXER_H
#define MORVICK_EXTRA_LEXER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The longest token text; a longer name or number keeps its first 80
// characters and the rest is consumed.
inline constexpr int32_t kTokenWidth = 80;

// text must hold kTokenWidth characters; it comes back blank padded, with
// length its significant part (1 and a blank for "e", "f" and "").
void KRSNT2(int32_t line_flags, char& cls, int64_t& position, std::string& text,
            int32_t& length, Status& st);

// One token as KRSNT2 gives it, for the checkers that keep it.
//   LexedToken t; KRSNT2(0, t.cls, t.position, t.text, t.length, st);
struct LexedToken {
  char cls = ' ';
  int64_t position = 0;
  std::string text = std::string(kTokenWidth, ' ');
  int32_t length = 0;
  std::string_view view() const { return {text.data(), static_cast<std::size_t>(length)}; }
  // Whether it is the delimiter (class "o") `delimiter`.
  bool is(std::string_view delimiter) const { return cls == 'o' && view() == delimiter; }
};

// KRSNT2 into t; answers the token's text (t.view()).
inline std::string_view next_token(int32_t line_flags, LexedToken& t, Status& st) {
  KRSNT2(line_flags, t.cls, t.position, t.text, t.length, st);
  return t.view();
}

}  // namespace morvick

#endif
