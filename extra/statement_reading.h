// The reading primitives every checker of extra statements stands on: the
// character source of the lexer, the keyword check, the look-ahead for a
// quantifier and the one saved read position.  They read the statement
// being checked from the checking context (extra/checking_context.h).
//
//   KRSSRP(st);
//   KRSIQ(3, bad, quantifier, st);          // "(all," ahead?
//   if (!bad) KRSRRP(st);                   // read the same tokens again
#ifndef MORVICK_EXTRA_STATEMENT_READING_H
#define MORVICK_EXTRA_STATEMENT_READING_H

#include <cstdint>
#include <string_view>

#include "runenv/status.h"

namespace morvick {

// The next character of the statement: while RDCPOS is before the
// statement's end it steps on and hands out the character there; at the
// end a blank with end_text set, RDCPOS unchanged.  line_flags matters only
// when statements are read line by line from a model file (never here).
void KRSGNC(int32_t line_flags, bool& end_text, bool& end_line, char& ch, Status& st);

// Whether the token (class cls) is a name equal to word without regard to
// case.
bool is_name(std::string_view token, char cls, std::string_view word, Status& st);

// not_found 0 when the token (text at its length, class cls) is a name
// equal to keyword without regard to case; otherwise a syntax error at
// position, " Expecting '<keyword>'." and not_found 1.
void KRSXW(std::string_view token, char cls, int64_t position, std::string_view keyword,
           int32_t& not_found, Status& st);

// Reads up to NMCHRQ (1 to 3) tokens of "(", ALL, "," and tells whether
// they came (found 1); bad 1 when the lexer gave a bad token.  The read
// position stays after the last token read.
void KRSIQ(int32_t NMCHRQ, int32_t& bad, int32_t& found, Status& st);

// Saves the read position (one slot; a second save overwrites the first).
void KRSSRP(Status& st);
// Restores the saved read position once; "E-values not stored" without one.
void KRSRRP(Status& st);

}  // namespace morvick

#endif
